/*
 * Runs a save-mode QFileDialog in a loop and accepts a chosen name only once MayReplaceFile allows
 * it.
 */
#include "controls/SaveFileDialog.h"

#include "settings/MessageBoxes.h"

#include <QFileDialog>

QString ExecSaveFileDialog(QFileDialog &dialog)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog's own overwrite question is turned off because MayReplaceFile asks instead.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString name = dialog.selectedFiles().constFirst();
        if (MayReplaceFile(name))
            return name;
        // After a No, the dialog reopens with the same name still selected.
        dialog.selectFile(name);
    }
    return QString();
}

QString GetSaveFileName(QWidget *parent, const QString &proposed, const QString &filter)
{
    QFileDialog dialog(parent, QString(), proposed, filter);
    return ExecSaveFileDialog(dialog);
}
