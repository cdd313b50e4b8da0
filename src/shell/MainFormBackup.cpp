// The scheduled backup of the open documents and the check, each time the
// program becomes the active application, for files that other programs have
// changed.

#include "shell/CustomMainForm.h"

#include "editor/CustomVeEdit.h"
#include "settings/Configuration.h"
#include "settings/MessageBoxes.h"
#include "shell/EditorForm.h"
#include "shell/LongWork.h"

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

} // namespace

void TCustomMainForm::DoScheduledBackup()
{
    // An upload runs the event loop, where the next tick could come: that one
    // does nothing.
    if (m_backupRunning)
        return;
    // Long work (a save, a Replace All) is done first.
    if (TLongWork::Running()) {
        ++m_backupsPutOff;
        TLongWork::WhenDone(this, [this] { DoScheduledBackup(); });
        return;
    }
    // While a dialog is open the backup waits for it: a save now could ask a
    // question of its own over it, or save what the dialog is changing.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        ++m_backupsPutOff;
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
    // A timed save comes while the user types: it asks nothing and opens no
    // box (a key meant for the text would answer or close it), and what it
    // cannot save unasked waits for the user's own save. The status bar says
    // what was left, and a backup copy that could not be made.
    QStringList notes;
    for (const QPointer<TEditorForm> &form : forms) {
        if (!form || form->TransferRunning())
            continue;
        if (form->IsLocalFile()) {
            const bool hasFile = !form->IsNewDocument() && QFileInfo(form->LocalFile()).isFile();
            if (skipUntitled && !hasFile)
                continue;
        } else if (skipRemote) {
            continue;
        }
        try {
            const QString note = form->SaveUnasked();
            if (!note.isEmpty())
                notes.append(note);
        } catch (const std::exception &error) {
            notes.append(QString::fromUtf8(error.what()));
        }
    }
    if (!notes.isEmpty())
        ApplicationHint(QStringLiteral("Timed save: %1.").arg(notes.join(QStringLiteral("; "))));
    m_backupRunning = false;
}

void TCustomMainForm::ApplicationActivate()
{
    // A question below takes the activation away and gives it back.
    if (m_activating)
        return;
    // Long work runs (a save: the file being written is changing): the files
    // are looked at once it is done.
    if (TLongWork::Running()) {
        TLongWork::WhenDone(this, [this] { ApplicationActivate(); });
        return;
    }
    const int policy = Setting(kGeneral, QStringLiteral("Reload"), int(rpPrompt));
    if (policy == rpIgnore)
        return;
    m_activating = true;
    QList<QPointer<TEditorForm>> forms;
    for (TEditorForm *form : DocumentWindows())
        forms.append(form);
    for (const QPointer<TEditorForm> &form : forms) {
        // A change the user chose to keep the text over is asked about once;
        // the file's next change is asked about again.
        if (!form || !form->LastWriteDateTime().isValid() || !form->IsLocalFile() ||
            !QFileInfo(form->LocalFile()).isFile() || !form->TextComplete() || !form->IsModifiedExternally() ||
            form->TransferRunning() || form->DiskChangeDeclined() || form->Editor->TextFrozen())
            continue; // a text under a full-window view waits until the view ends
        // Unsaved edits are never dropped without asking, and Enter keeps them.
        const bool edited = form->Editor->Modified();
        if (policy == rpPrompt || edited) {
            QString text =
                QStringLiteral("%1 has been modified by another application.\r\nDo you want to reload this file ?")
                    .arg(form->LocalFile());
            if (edited)
                text += QStringLiteral("\r\nThe changes made here and not saved will be lost.");
            const int answer = edited ? QuestionDefaultNo(text) : Question(text);
            if (!form)
                continue;
            if (answer != mrYes) {
                form->DeclineDiskChange();
                continue;
            }
        }
        form->DoLoadFile(); // says itself why it could not
    }
    m_activating = false;
}
