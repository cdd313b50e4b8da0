#pragma once
// TDialogForm: the base of the program's small dialogs: a tool window in the
// dialogs' font, centred over its parent.

#include <QDialog>
#include <QFont>

class TDialogForm : public QDialog
{
public:
    explicit TDialogForm(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Tool) : QDialog(parent, flags)
    {
        setFont(QFont(QStringLiteral("Verdana"), 8));
    }
};
