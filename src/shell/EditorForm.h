#pragma once
// TEditorForm: one open document. A widget holding the editor control
// `Editor` (the main window puts it into a child window of its area). It knows
// where its text comes from (a local file, or a path on an FTP server reached
// through a stored account), how it is saved (encoding, byte-order mark,
// line-break style), when the local file was last written, and the request
// parameters of a preview. Everything it needs of the main window goes through
// a TDocumentHost.

#include "editcore/VeEditCoreTypes.h"
#include "platform/Color.h"
#include "platform/OwnedFile.h"
#include "platform/ShiftState.h"
#include "platform/VirtualKeys.h"
#include "shell/DocumentHost.h"
#include "text/VeEditStringList.h"
#include "text/VeEditTypes.h"
#include "text/VeStoredForm.h"
#include "text/VeTextFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TVeBackgroundRead;
class TVeTypingAids;
class TVeEdit;
class TVeCustomHighlighter;
class QLabel;
class QMdiSubWindow;
class QTimer;
class QCloseEvent;
class QPainter;

// How a preview passes the document's parameters.
enum TRequestMethod { rmGet, rmPost };

// The FTP account of a remote document; all zero for a local one.
using TFtpSession = QUuid;

class TEditorForm : public QWidget
{
public:
    // Creates the window (FormCreate): the editor, its settings, and tells the
    // host that a document was opened.
    explicit TEditorForm(TDocumentHost &host, QWidget *parent = nullptr);
    ~TEditorForm() override;

    TDocumentHost &Host() const { return m_host; }
    TVeEdit *Editor = nullptr;

    // Where the text comes from.
    const QString &LocalFile() const { return m_localFile; }
    void SetLocalFile(const QString &name);
    // A new document is only named (for the caption and the Save As dialog)
    // and has no file until Save As gives it one.
    void SetNewDocument(const QString &name);
    bool IsNewDocument() const { return m_newDocument; }
    const QString &RemoteFile() const { return m_remoteFile; }
    void SetRemoteFile(const QString &path);
    // The remote file as this document read or last wrote it.
    const TRemoteStamp &RemoteStamp() const { return m_remoteStamp; }
    void SetRemoteStamp(const TRemoteStamp &stamp) { m_remoteStamp = stamp; }
    const TFtpSession &Session() const { return m_session; }
    void SetSession(const TFtpSession &session);
    bool IsLocalFile() const { return m_session.isNull(); }
    // The document's name: LocalFile, or "{host}remote path".
    QString DocumentName() const;
    // The window's caption: DocumentName, with "*" behind it while modified.
    QString Caption() const { return windowTitle(); }

    // How it is saved: the stored form of the editor's buffer.
    const TVeStoredForm &StoredForm() const;
    TVeEncoding Encoding() const { return StoredForm().Encoding; }
    void SetEncoding(TVeEncoding value);
    bool WithBOM() const { return StoredForm().WithBOM; }
    void SetWithBOM(bool value);
    TVeEditFileFormat GetLineEndings() const { return StoredForm().FileFormat; }
    void SetLineEndings(TVeEditFileFormat value);

    // The local file's last-write time when the window last loaded or saved
    // it (invalid for a new window), and the file's time now.
    const QDateTime &LastWriteDateTime() const { return m_lastWriteDateTime; }
    void SetLastWriteDateTime(const QDateTime &value) { m_lastWriteDateTime = value; }
    QDateTime GetLastWriteDateTime() const;
    bool IsModifiedExternally() const;
    // The user chose to keep this text over the file as another program left
    // it: that change is not offered for reloading again. Whether the file is
    // still as it was then (a further change of it is asked about anew).
    void DeclineDiskChange();
    bool DiskChangeDeclined() const;
    // A local file's time, size and identity.
    struct TDiskStamp {
        QDateTime Time;
        qint64 Size = -1;
        quint64 Inode = 0;
        qint64 TimeNs = 0;
        bool operator==(const TDiskStamp &) const = default;
    };
    // The file as it is now (no Time: not there).
    TDiskStamp ReadDiskStamp() const;
    // The file as the window last loaded or saved it, which the check for
    // another program's change compares with. A text put back into the
    // window that was based on an older state of the file takes that state,
    // so that its save asks before it writes over the change.
    TDiskStamp LoadedDiskStamp() const;
    void SetLoadedDiskStamp(const TDiskStamp &stamp);

    // Preview parameters ("name=value" entries).
    TRequestMethod RequestMethod = rmGet;
    QStringList RequestParameters;
    QString GetRequestData() const;
    QByteArray GetPostData() const;
    static QString URLEncode(const QString &text);

    // The line marked by the last jump to a line.
    int MatchedLine = 0;
    TColor MatchedLineBG = clNone;
    TColor MatchedLineFG = clNone;

    // Loading. LoadFromFile and LoadFromFileIn raise the file's error and leave
    // the text as it was when the file cannot be read.
    void LoadFromFile(const QString &fileName, const TBufferCoord &position);
    void LoadFromFileIn(const QString &fileName);
    // LoadFromFile for the main window: a large file is read on a thread of
    // its own while the window shows that it is loading (the editor empty and
    // read-only, the progress in the status bar) and stays usable; the text
    // arrives through the event loop. A failure of such a read reaches the
    // host (DocumentLoadFailed) and leaves the window empty, read-only and
    // unable to save. A small file loads at once, as LoadFromFile.
    void BeginLoadFromFile(const QString &fileName, const TBufferCoord &position);
    // What a failed load of fileName says: a file that could not be opened
    // in the open error's own words, any other failure after the file's name.
    static QString LoadFailure(const QString &fileName, const std::exception &error);
    // Whether a file is still being read into this window.
    bool Loading() const { return m_read != nullptr; }
    // Whether the text is what the window should hold: not still loading,
    // and no load into it failed. Saves and reloads are refused otherwise.
    bool TextComplete() const { return !m_read && !m_loadFailed; }
    // Files from this size on are read in the background (4 MiB unless set;
    // a small file paints sooner read at once). Returns the old size.
    static qint64 SetBackgroundLoadSize(qint64 bytes);
    // Starts reading a large file before any window is there for it (the
    // files named on the command line, while the main window is built); the
    // window that loads it later takes the read over. DropPreReads cancels
    // those that no window took.
    static void PreRead(const QString &fileName);
    static void DropPreReads();
    // Reads the file again over the text; where it cannot (gone, or a named
    // pipe, a socket or a folder put at its name), says why in a box and
    // keeps the text. Returns whether the text was replaced.
    bool DoLoadFile();
    // Returns whether the download succeeded (the text was replaced).
    bool DoDownloadFile();
    void DoReloadFile();
    // Brings the window to the front of the document windows.
    void ActivateThis();
    // Whether this window shows the file (a local one: whether the names
    // lead to one file now, SameDocumentFile); when it does, asks to reload
    // a modified text or brings the window to the front.
    bool AlreadyOpened(const QString &fileName, const QString &remoteFile, const TFtpSession &session);

    // Saving. Each returns whether the document was saved (false when the
    // user cancelled or an upload failed); a file that cannot be written
    // raises its error and leaves the old file and the document as they were.
    bool DoSaveFile(bool forceBackup = false);
    bool DoSaveFileAs();
    // The timed save: saves a changed text (with its backup) only where that
    // needs no question, and otherwise says why it did not (empty when the
    // text was saved or had nothing to save). It never asks anything.
    QString SaveUnasked();
    // Whether the user has answered this document's close: its window is
    // closing, or the user said No to saving this very text when asked at a
    // close (a close that went on or was given up). The timed save leaves
    // such a text alone.
    bool CloseAnswered() const;
    bool SaveACopy();
    // Returns false when nothing was written: the text holds characters that
    // the encoding cannot carry and the user cancelled. beforeWrite (the
    // backup copy) runs under the save's pulse once the text is known to be
    // saved, before it is written.
    bool SaveToFile(const QString &fileName, const std::function<void()> &beforeWrite = {});
    // The bytes a save would write (for an upload); false as SaveToFile.
    bool SaveToBytes(QByteArray &data);
    void PostSaveFile();
    // Copies the local file to its backup name; returns why that could not
    // be done (empty when it was). The save goes on either way.
    QString BackupFile();
    bool DoUploadFile();
    // Whether a download or upload of this document runs; meanwhile the
    // window cannot close.
    bool TransferRunning() const { return m_transfers > 0; }
    // Whether a save of this document to a file runs: a long one lets the
    // window repaint meanwhile, and the window cannot close.
    bool SaveRunning() const { return m_saving; }
    // The file a preview runs: the document's own file while it is saved,
    // else a copy of the text named "~tmp~" beside it (a new document's in
    // folder), made at a name nobody held ("~tmp1~" and on when that one is
    // taken) with the document's permission bits. The copy made before is
    // removed first. Raises EFCreateError when no copy can be made.
    QString SaveToTemporaryFile(const QString &folder);
    // Removes the copy made last, if its name still holds it.
    void DropTemporaryCopy();

    // Names used by the above.
    static QString BackupFileName(const QString &folder, const QString &localFile);
    // The name in the shared backup folder: marked with the file's folder.
    static QString SharedBackupFileName(const QString &folder, const QString &localFile);
    static QString CopyFileName(const QString &localFile, const QDateTime &time);
    static QString TemporaryFileName(const QString &fileName, int attempt = 0);

    // Puts the caret at position and marks its line in the matched-line
    // colours until the caret moves on, the text is clicked or edited.
    void GotoLine(const TBufferCoord &position);
    void ClearMatchedLine();
    QString GetSelectedWord() const;
    void UpdateStatusBar();
    void UpdateStatusPanel(int index, const QString &text);
    QString GetHighlighterName() const;
    void LoadEditorOptions();

    // Window events.
    void FormActivate();
    // Returns whether the window may close.
    bool FormCloseQuery();
    void FormClose();

    // The questions with Yes, No and Cancel ("Save changes to %s ?", and what
    // to do with characters the encoding cannot carry); returns mrYes, mrNo or
    // mrCancel. Tests replace it; the default is QuestionCancel, whose Enter
    // keeps the work and whom no typed letter answers.
    using TSaveQuestion = std::function<int(const QString &text, const QString &caption)>;
    static TSaveQuestion SetSaveQuestion(TSaveQuestion question);

    // The document's change handling: the editor's modified state reaches the
    // caption, the tab and the status bar.
    void DoEditorChange();

    // Editing behaviour (EditorFormEditing.cpp): brackets and quotes closed as
    // they are typed, the "{" block, "<br>" on Shift+Enter, line bookmarks,
    // cut and copy that append to the clipboard, the date and time, and the
    // question of a replace that prompts. Nothing here changes the text of a
    // read-only editor.
    bool CanEditText() const;
    void DoEditorKeyPress(QChar &key);
    void DoEditorKeyDown(TVirtualKey &key, TShiftState shift);
    void DoEditorPaintTransient(QPainter &canvas, TTransientType transientType);
    TVeReplaceAction DoEditorReplaceText(const QString &search, const QString &replace, int line, int column);
    void ToggleBookmark();
    void NextBookmark();
    void PreviousBookmark();
    void RemoveBookmarks();
    bool LineHasBookmark(int line) const;
    void CutAndAppend();
    void CopyAndAppend();
    void InsertDateTime();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Says why a save failed once it and the long work it is part of are done.
    static void TellAfterSave(const QString &message);
    void UpdateCaption();
    // The settings that override a loaded file's line breaks and encoding.
    void ApplyLoadSettings();
    // What a load does once the text is in: marks, undo, highlighter, caret.
    void LoadFinished(const QString &fileName, const TBufferCoord &position);
    // The background read ended: its text goes in, or its failure out.
    void BackgroundReadEnded();
    void ShowLoadProgress();
    static std::unique_ptr<TVeBackgroundRead> TakePreRead(const QString &fileName);
    // Notes the local file's time, size and identity as loaded or saved.
    void RememberDiskState();
    // Asks what to do with characters the encoding cannot carry; false when
    // the user cancelled. Only a code page's text is walked for them (under
    // the save's pulse); a UTF-8 write meets an unpaired surrogate as it goes,
    // and then ConfirmLoss asks whether to replace it (true: yes).
    bool ConfirmEncoding(TVeLossPolicy &loss);
    bool ConfirmLoss();
    // A local document with a file of its own that exists.
    bool HasLocalFile() const;
    void ChooseHighlighter(const QString &fileName);
    // Moves to the first mark of the nearest other line with one, stepping
    // by step (1 or -1) and wrapping around.
    void GotoNearestBookmark(int step);
    void AppendToClipboard(bool cut);

    TDocumentHost &m_host;
    QString m_localFile;
    TOwnedFile m_temporaryCopy; // the copy SaveToTemporaryFile made last
    QString m_remoteFile;
    TRemoteStamp m_remoteStamp;
    TFtpSession m_session;
    QDateTime m_lastWriteDateTime;
    qint64 m_diskSize = -1;
    quint64 m_diskInode = 0;
    qint64 m_diskTimeNs = 0;
    bool m_closing = false;
    // The text the user declined to save at a close, by its stamp.
    std::optional<std::uint64_t> m_declinedText;
    bool m_newDocument = false;
    // The file as it was when the user kept the text over another program's
    // change of it (no Time: nothing declined).
    TDiskStamp m_declinedDisk;
    // Set while the timed save runs: a question that a save would ask is
    // answered No instead.
    bool m_unasked = false;
    // What the timed save has to say about this document (a save that
    // failed, a backup copy that could not be made); the status bar shows it.
    QString m_unaskedNote;
    // The timed save met characters that the encoding cannot carry.
    bool m_unaskedUncarried = false;
    // A backup copy that could not be made is told once in a box, at the
    // user's own save; until a copy is made again the status bar says it.
    bool m_backupFailureTold = false;
    // The closing characters and blocks typed for the user.
    std::unique_ptr<TVeTypingAids> m_typingAids;
    int m_transfers = 0;
    bool m_saving = false;
    // Where Go To Line left the caret.
    TBufferCoord m_matchedCaret;
    // A background read and what it is for.
    std::unique_ptr<TVeBackgroundRead> m_read;
    QString m_readName;
    TBufferCoord m_readPosition;
    bool m_loadFailed = false;
    QTimer *m_progressTimer = nullptr;
    // What the load's progress last showed.
    int m_shownPercent = -1;
    const QMdiSubWindow *m_shownFront = nullptr;
    QLabel *m_loadingLabel = nullptr;
};
