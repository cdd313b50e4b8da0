#pragma once
// What a document window asks of the main window that holds it. The main
// window implements it; tests of the document window give a scripted one.

#include "ftp/FtpTransfer.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <functional>

class QMdiArea;
class QMenu;
class QWidget;
class TMdiTabControl;

// How the number of open documents changed (UpdateUserInterface).
enum TDocumentChange { dcReset, dcOpened, dcClosed };

// What a document's editor allows at the moment; the actions that act on the
// text follow the active document's state.
struct TDocumentState {
    bool CanUndo = false;
    bool CanRedo = false;
    bool Selection = false;
    bool Modified = false;
};

class TDocumentHost
{
public:
    virtual ~TDocumentHost() = default;

    // The document actions follow the number of open documents.
    virtual void UpdateUserInterface(TDocumentChange change) = 0;
    // A document's state changed; the host applies it while that document
    // is the active one (or about to become it).
    virtual void UpdateDocumentState(const QWidget *document, const TDocumentState &state)
    {
        (void)document;
        (void)state;
    }
    // Writes one panel of the status bar (0 position, 1 line breaks,
    // 2 encoding, 3 insert mode, 4 modified, 5 highlighter).
    virtual void UpdateStatusPanel(int index, const QString &text) = 0;
    // Writes the status bar's message panel (6) and has it on the screen at
    // once: before work that keeps this thread busy for a while.
    virtual void ShowStatusNow(const QString &text) { UpdateStatusPanel(6, text); }
    // A message panel text about one document (its load, its save), with now
    // as in ShowStatusNow. It is shown while that document is the active one
    // and goes when another becomes active or the document closes.
    virtual void ShowDocumentMessage(const QWidget *document, const QString &text, bool now)
    {
        (void)document;
        if (now)
            ShowStatusNow(text);
        else
            UpdateStatusPanel(6, text);
    }
    // The checked state of the Word Wrap action.
    virtual bool WordWrapChecked() const = 0;
    // The editor's pop-up menu shared by every document (may be null).
    virtual QMenu *TextEditorPopup() const = 0;
    // The child-window area and the tab strip over it.
    virtual QMdiArea *MdiArea() const = 0;
    virtual TMdiTabControl *FileTabs() const = 0;

    // The save dialog: default extension "php", asks before overwriting,
    // filters from the editor data module. Returns the chosen file name, or
    // an empty string when the user cancels.
    virtual QString PromptSaveFileName(const QString &proposedName, const QString &startFolder) = 0;
    // The folder shown in the project explorer's local-path field (empty
    // while there is none).
    virtual QString ProjectExplorerLocalPath() const = 0;

    // Remote documents: the host name of an FTP account ("ftp" when it has
    // none), and the transfers of the FTP module. A transfer that fails has
    // already been shown to the user and returns false. stamp is the file on
    // the server as the document read or last wrote it: a download or upload
    // sets it; an upload first compares it with the server's file and, where
    // that has changed, writes only when the call's AllowChanged (called on
    // this thread) says yes. An unasked upload (the timed save's) shows no
    // window, takes no focus and asks nothing: its failure is raised, with
    // its reason, instead of shown.
    struct TUploadCall {
        const QWidget *Document = nullptr; // whose status-bar message the outcome is
        bool Unasked = false;
        std::function<bool()> AllowChanged;
    };
    virtual QString AccountHostName(const QUuid &session) const = 0;
    virtual bool DownloadFile(const QUuid &session, const QString &remoteFile, QByteArray &data,
                              TRemoteStamp &stamp) = 0;
    virtual bool UploadFile(const QUuid &session, const QString &remoteFile, const QByteArray &data,
                            TRemoteStamp &stamp, const TUploadCall &call) = 0;

    // A file read in the background into a document could not be read: the
    // document is empty and cannot be saved; the host takes it away (later,
    // not from within this call) and shows the message.
    virtual void DocumentLoadFailed(QWidget *document, const QString &message) = 0;

    // Whether a full-window view shows: the documents' texts are frozen
    // meanwhile, also that of a document opened behind the view.
    virtual bool TextFrozen() const { return false; }
};
