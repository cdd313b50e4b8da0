// The scheduled backup of the open documents and the check, each time the
// program becomes the active application, for files that other programs have
// changed.

#include "shell/CustomMainForm.h"

#include "editor/CustomVeEdit.h"
#include "settings/Configuration.h"
#include "settings/MessageBoxes.h"
#include "shell/EditorForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

const QString kBackup = QStringLiteral("Backup");
const QString kGeneral = QStringLiteral("General");

// How often a backup that waits for a dialog to close looks again.
constexpr int kBackupRetry = 1000;

enum TReloadPolicy { rpPrompt = 0, rpAlwaysReload = 1, rpIgnore = 2 };

template <class T> T Setting(const QString &section, const QString &key, const T &defaultValue)
{
    return Configuration ? Configuration->Read(section, key, defaultValue) : defaultValue;
}

// The file was written (or removed) by someone else since the window loaded
// or saved it.
bool ChangedOnDisk(const TEditorForm &form)
{
    return form.LastWriteDateTime().isValid() &&
           (form.GetLastWriteDateTime() != form.LastWriteDateTime() || form.IsModifiedExternally());
}

} // namespace

void TCustomMainForm::DoScheduledBackup()
{
    // A save may ask (a name, an encoding) and so run the event loop, where
    // the next tick could come: that one does nothing.
    if (m_backupRunning)
        return;
    // While a dialog is open the backup waits for it: a save now could ask a
    // question of its own over it, or save what the dialog is changing.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        if (!m_backupWaiting) {
            m_backupWaiting = true;
            QTimer::singleShot(kBackupRetry, this, [this] {
                m_backupWaiting = false;
                DoScheduledBackup();
            });
        }
        return;
    }
    m_backupRunning = true;
    const bool skipUntitled = Setting(kBackup, QStringLiteral("DisableAutoSaveUntitled"), true);
    const bool skipRemote = Setting(kBackup, QStringLiteral("DisableAutoSaveFTP"), true);
    QList<QPointer<TEditorForm>> forms;
    for (TEditorForm *form : DocumentWindows())
        forms.append(form);
    for (const QPointer<TEditorForm> &form : forms) {
        if (!form || form->TransferRunning())
            continue;
        try {
            if (form->IsLocalFile()) {
                const bool hasFile = !form->IsNewDocument() && QFileInfo(form->LocalFile()).isFile();
                if (skipUntitled && !hasFile)
                    continue;
                // Saving now would write over what the other program wrote;
                // the check on activation offers to reload it instead.
                if (ChangedOnDisk(*form))
                    continue;
                form->DoSaveFile(true);
            } else if (!skipRemote && form->Editor->Modified()) {
                // Only a changed text goes up: an unchanged one may be older
                // than the server's copy.
                form->DoUploadFile();
            }
        } catch (const std::exception &error) {
            Error(QString::fromUtf8(error.what()));
        }
    }
    m_backupRunning = false;
}

void TCustomMainForm::ApplicationActivate()
{
    // A question below takes the activation away and gives it back.
    if (m_activating)
        return;
    const int policy = Setting(kGeneral, QStringLiteral("Reload"), int(rpPrompt));
    if (policy == rpIgnore)
        return;
    m_activating = true;
    QList<QPointer<TEditorForm>> forms;
    for (TEditorForm *form : DocumentWindows())
        forms.append(form);
    for (const QPointer<TEditorForm> &form : forms) {
        if (!form || !form->LastWriteDateTime().isValid() || !form->IsLocalFile() ||
            !QFileInfo(form->LocalFile()).isFile() || !form->TextComplete() || !form->IsModifiedExternally() ||
            form->TransferRunning())
            continue;
        // Unsaved edits are never dropped without asking.
        const bool edited = form->Editor->Modified();
        if (policy == rpPrompt || edited) {
            QString text =
                QStringLiteral("%1 has been modified by another application.\r\nDo you want to reload this file ?")
                    .arg(form->LocalFile());
            if (edited)
                text += QStringLiteral("\r\nThe changes made here and not saved will be lost.");
            if (Question(text) != mrYes || !form)
                continue;
        }
        try {
            form->DoLoadFile();
        } catch (const std::exception &error) {
            Error(QString::fromUtf8(error.what()));
        }
    }
    m_activating = false;
}
