#pragma once
// The base of the tool windows that dock at the main window's left, right and
// bottom edges (never the top), tabbed with each other. Closing one only hides
// it. Each tool window has a fixed object name, under which the dock layout
// file stores its place.

#include <QDockWidget>

class TDockableForm : public QDockWidget
{
public:
    TDockableForm(const QString &objectName, const QString &caption, QWidget *parent = nullptr);

protected:
    // A panel hidden while it holds the keyboard focus gives it back to the
    // document that was active, rather than to whatever widget comes next
    // (another document's text, which would then take the keys).
    void hideEvent(QHideEvent *event) override;

private:
    // Docking areas, features and font; descendants set up their contents
    // in their own constructors, after this.
    void FormCreate();
};
