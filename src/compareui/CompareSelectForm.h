#pragma once
// The "Select Files" dialog of the compare window: the two files to compare,
// chosen through file dialogs.

#include <QDialog>

class QLineEdit;

class TCompareSelectForm : public QDialog
{
public:
    explicit TCompareSelectForm(QWidget *parent = nullptr);

    QLineEdit *File1 = nullptr;
    QLineEdit *File2 = nullptr;
};
