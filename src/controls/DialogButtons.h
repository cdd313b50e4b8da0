#pragma once
// The Apply and Cancel buttons at the foot of the program's dialogs.

#include <QString>

#include <functional>

class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QPushButton;
class QWidget;

// A button box with an Apply button (runs apply, then accepts the dialog) and
// a Cancel button (rejects it), captions as given.
QDialogButtonBox *ApplyCancelButtonBox(QDialog *dialog, const QString &applyCaption, const QString &cancelCaption,
                                       std::function<void()> apply);

// A right-aligned row of "&Apply" and "&Cancel" buttons (children of owner)
// added to layout; what they do is the caller's.
void AddApplyCancelRow(QWidget *owner, QBoxLayout *layout, QPushButton *&apply, QPushButton *&cancel);
