#include "shell/KeptTexts.h"

#include "editor/CustomVeEdit.h"
#include "settings/MessageBoxes.h"
#include "shell/CustomMainForm.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "text/VeKeptText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextStream>

#include <algorithm>
#include <future>
#include <system_error>
#include <vector>

namespace {

TVeKeptDisk DiskOf(const TEditorForm::TDiskStamp &stamp)
{
    TVeKeptDisk disk;
    if (!stamp.Time.isValid())
        return disk;
    disk.TimeMs = stamp.Time.toMSecsSinceEpoch();
    disk.Size = stamp.Size;
    disk.Inode = stamp.Inode;
    disk.TimeNs = stamp.TimeNs;
    return disk;
}

TEditorForm::TDiskStamp DiskStampOf(const TVeKeptDisk &disk)
{
    return TEditorForm::TDiskStamp{QDateTime::fromMSecsSinceEpoch(disk.TimeMs, Qt::UTC), disk.Size, disk.Inode,
                                   disk.TimeNs};
}

// The window that shows the remote file, if any.
TEditorForm *KeptRemoteWindow(TCustomMainForm &mainForm, const TVeKeptRemote &remote)
{
    const QUuid account(remote.Account);
    for (TEditorForm *form : mainForm.DocumentWindows())
        if (!form->IsLocalFile() && form->Session() == account && form->RemoteFile() == remote.Path)
            return form;
    return nullptr;
}

TRemoteStamp RemoteStampOf(const TVeKeptRemote &remote)
{
    TRemoteStamp stamp;
    stamp.Size = remote.Size;
    stamp.Time = remote.Time.toStdString();
    stamp.Exact = remote.Exact;
    stamp.Digest = remote.Digest.toHex().toStdString();
    return stamp;
}

// Where a kept text goes: the window of its file when that holds nothing
// unsaved of its own (a new window when none shows the file), else a new
// document, so that no text that is in a window is put over. A remote
// document's text goes into a window of its remote file, which its save
// uploads to (and which asks first where the server's file changed since).
TEditorForm *WindowFor(TCustomMainForm &mainForm, const TVeKeptText &kept, TVeKeptFileState state)
{
    if (kept.Remote.IsRemote()) {
        if (TEditorForm *open = KeptRemoteWindow(mainForm, kept.Remote))
            return open->Editor->Modified() || !open->TextComplete() ? mainForm.NewDocument() : open;
        return mainForm.RemoteDocument(kept.Remote.Path, QUuid(kept.Remote.Account), RemoteStampOf(kept.Remote));
    }
    if (state == kfsNoFile || state == kfsGone)
        return mainForm.NewDocument();
    if (TEditorForm *open = mainForm.LocalFileWindow(kept.FileName))
        return open->Editor->Modified() || !open->TextComplete() ? mainForm.NewDocument() : open;
    return mainForm.LoadFile(kept.FileName);
}

void PutBack(TEditorForm &form, const TVeKeptText &kept, TVeKeptFileState state)
{
    const bool ownFile = !form.IsNewDocument() && form.IsLocalFile();
    if (form.IsNewDocument() && !kept.Caption.isEmpty() && !kept.Caption.startsWith(u'{'))
        form.SetNewDocument(kept.Caption);
    PutKeptText(kept, *form.Editor->Lines());
    // The undo history of the window's text does not apply to this one.
    form.Editor->ClearUndo();
    TVeCustomHighlighter *highlighter = nullptr;
    if (EditorModule)
        for (TVeCustomHighlighter *candidate : EditorModule->Highlighters())
            if (TEditorModule::ComponentName(candidate) == kept.Highlighter)
                highlighter = candidate;
    // The document's own highlighter (none where it had none); one this
    // program no longer has leaves the window's choice.
    if (kept.HasForm && (highlighter || kept.Highlighter.isEmpty()))
        form.Editor->SetHighlighter(highlighter);
    if (ownFile && state == kfsChanged) {
        // The text was based on the file as it was: its save asks before it
        // writes over what another program changed since, as for any such
        // change. That change is not offered for reloading (the offer told
        // of it, and a reload would drop the text just put back).
        TEditorForm::TDiskStamp stamp = DiskStampOf(kept.Disk);
        if (!stamp.Time.isValid() || stamp == form.ReadDiskStamp())
            stamp = TEditorForm::TDiskStamp{form.ReadDiskStamp().Time, -1, 0, 0}; // no file has this stamp
        form.SetLoadedDiskStamp(stamp);
        form.DeclineDiskChange();
    }
    form.Editor->SetModified(true);
    form.DoEditorChange();
    form.UpdateStatusBar();
}

} // namespace

int KeepUnsavedTexts(const QList<TEditorForm *> &forms)
{
    // What is kept of each changed document. The digest of a file is read
    // on a thread of its own while the texts before it are written, so that
    // reading the files and writing the texts both go at the disk's pace.
    struct TToKeep {
        TEditorForm *Form = nullptr;
        TVeKeptText Text;
        bool NeedsDigest = false;
        std::future<QByteArray> Digest;
    };
    std::vector<TToKeep> toKeep;
    for (TEditorForm *form : forms) {
        if (!form->Editor->Modified() || !form->TextComplete())
            continue;
        const bool ownFile = form->IsLocalFile() && !form->IsNewDocument();
        TToKeep &entry = toKeep.emplace_back();
        entry.Form = form;
        TVeKeptText &text = entry.Text;
        text.FileName = ownFile ? form->LocalFile() : QString();
        if (!form->IsLocalFile()) {
            const TRemoteStamp &stamp = form->RemoteStamp();
            text.Remote.Account = form->Session().toString(QUuid::WithBraces).toUpper();
            text.Remote.Path = form->RemoteFile();
            text.Remote.Size = stamp.Size;
            text.Remote.Time = QString::fromStdString(stamp.Time);
            text.Remote.Exact = stamp.Exact;
            text.Remote.Digest = QByteArray::fromHex(QByteArray::fromStdString(stamp.Digest));
        }
        text.Caption = form->Caption();
        if (text.Caption.endsWith(u'*'))
            text.Caption.chop(1); // the mark of a changed document
        if (TVeCustomHighlighter *highlighter = form->Editor->Highlighter())
            text.Highlighter = TEditorModule::ComponentName(highlighter);
        if (ownFile) {
            // What the text is based on: the file as the window loaded or
            // saved it, with its bytes where it is still so.
            const TEditorForm::TDiskStamp loaded = form->LoadedDiskStamp();
            text.Disk = DiskOf(loaded);
            entry.NeedsDigest = text.Disk.Known() && form->ReadDiskStamp() == loaded;
        }
    }
    // A few digests ahead of the writing, not one thread per document.
    constexpr std::size_t kDigestsAhead = 3;
    std::size_t started = 0;
    const auto startDigests = [&](std::size_t upTo) {
        for (; started < std::min(upTo, toKeep.size()); ++started)
            if (toKeep[started].NeedsDigest) {
                try {
                    toKeep[started].Digest = std::async(std::launch::async, FileDigest, toKeep[started].Text.FileName);
                } catch (const std::system_error &) {
                    // No thread to be had: read when its text is kept.
                }
            }
    };
    int kept = 0;
    for (std::size_t i = 0; i < toKeep.size(); ++i) {
        startDigests(i + 1 + kDigestsAhead);
        TToKeep &entry = toKeep[i];
        TVeKeptText &text = entry.Text;
        if (entry.Digest.valid())
            text.Disk.Digest = entry.Digest.get();
        else if (entry.NeedsDigest)
            text.Disk.Digest = FileDigest(text.FileName);
        QString failure;
        if (!KeepLinesText(*entry.Form->Editor->Lines(), text, &failure).isEmpty()) {
            ++kept;
            continue;
        }
        // Nobody may be there to see a window: the terminal hears of it, and
        // the next start says it where a note still fits.
        QTextStream(stderr) << QStringLiteral("The unsaved text of \"%1\" could not be kept: %2\n")
                                   .arg(text.Caption, failure);
        NoteTextNotKept(text.Caption, failure);
    }
    return kept;
}

void OfferKeptTexts(TCustomMainForm &mainForm)
{
    for (const TVeKeptText &kept : FindKeptTexts()) {
        if (!kept.Lost.isEmpty()) {
            // The note goes once it has been read (not when the box was
            // closed unread because the program is ending).
            if (Warning(QStringLiteral("The program ended before \"%1\" was saved: the terminal or the display it "
                                       "ran on went away. Its unsaved text could not be kept: %2")
                            .arg(kept.Caption, kept.Lost)) == mrOk)
                DropKeptText(kept);
            continue;
        }
        // A remote document is named as its window will be: by its account's
        // host as the account store has it now.
        const QString name = kept.Remote.IsRemote()
                                 ? QStringLiteral("{%1}%2").arg(mainForm.AccountHostName(QUuid(kept.Remote.Account)),
                                                                kept.Remote.Path)
                             : kept.FileName.isEmpty() ? kept.Caption
                                                       : kept.FileName;
        TVeKeptFileState state = KeptFileState(kept);
        QString since;
        if (state == kfsChanged)
            since = QStringLiteral("\n\n\"%1\" has been changed by another program since then: the kept text does not "
                                   "hold that change, and saving it over the file asks first.")
                        .arg(kept.FileName);
        else if (state == kfsGone)
            since = QStringLiteral("\n\n\"%1\" is no longer on disk: the text opens as a new document.")
                        .arg(kept.FileName);
        const int answer =
            QuestionDefaultNo(QStringLiteral("The program ended before \"%1\" was saved: the terminal or the display it ran "
                                    "on went away. Its unsaved text was kept.%3\n\n"
                                    "Do you want to open it now?\n"
                                    "Yes: open it, changed and not yet saved.\n"
                                    "No: leave it for the next start (it stays in \"%2\").")
                         .arg(name, kept.Path, since));
        if (answer != mrYes)
            continue;
        // The file may have changed while the question was on screen: what
        // counts is the file as it is when the answer comes, and again when
        // the window takes the text.
        state = KeptFileState(kept);
        QPointer<TEditorForm> form = WindowFor(mainForm, kept, state);
        // A large file is read in the background: the kept text goes in once
        // the read is done.
        while (form && form->Loading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!form || !form->TextComplete())
            continue; // the text stays kept; the failure was shown
        if (state != kfsNoFile && state != kfsGone)
            state = KeptFileState(kept);
        PutBack(*form, kept, state);
        // Only now is the text in a window that holds it.
        DropKeptText(kept);
    }
}
