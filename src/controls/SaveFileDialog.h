#pragma once
// The dialogs that choose a file to write. The question before an existing
// file is replaced is the program's own (MayReplaceFile), so that no typed
// key answers it; the dialog's built-in one is never shown.

#include <QString>

class QFileDialog;
class QWidget;

// Runs the dialog (in save mode) until a name is chosen that may be written,
// or the dialog is cancelled (an empty name). A No to the overwrite question
// goes back to the dialog.
QString ExecSaveFileDialog(QFileDialog &dialog);

// A save dialog over parent starting at proposed, with the given filters
// (as QFileDialog takes them).
QString GetSaveFileName(QWidget *parent, const QString &proposed, const QString &filter = QString());
