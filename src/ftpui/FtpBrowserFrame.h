#pragma once
// TFtpBrowserFrame: a remote folder as a list (name, size, date, permissions,
// type) over a transfer log, with the FTP connection behind it. The FTP
// explorer and the project explorer's remote view each hold one, and share
// the operations on it: connect, list, open files into documents, save a
// document under a name, new folder, delete, rename in place, permissions.
//
// The client runs on the frame's worker thread; each operation hands it a
// job and waits with the event loop going (transfers behind the progress
// window, which can cancel them). Every FTP failure is written to the
// transfer log as "EXCEPTION:> " and the message; the frame stays usable.
//
// Names typed by the user (new folder, rename, Save As) are refused when they
// hold one of \ / : * ? " < > | or a CR, LF or NUL, or are "." or "..";
// names from a listing are already checked by the listing parser.

#include "ftp/FtpListParser.h"
#include "ftp/FtpListRows.h"
#include "ftp/FtpTransfer.h"

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QModelIndex;
class QPlainTextEdit;
class QSplitter;
class QTreeView;
class TFtpKeepAlive;
class TFtpListModel;
class TFtpWorker;

class TFtpBrowserFrame : public QWidget
{
public:
    explicit TFtpBrowserFrame(QWidget *parent = nullptr);
    ~TFtpBrowserFrame() override;

    TFtpWorker &Worker() { return *m_worker; }
    TFtpKeepAlive &KeepAlive() { return *m_keepAlive; }
    // Whether the keep-alive runs while connected (on by default; the FTP
    // explorer switches it off).
    void SetKeepAliveEnabled(bool enabled);

    // Configures the client from the account (accounts.dat and the proxy
    // settings). False, with the reason in the log, when its stored
    // credentials cannot be read with the passphrase in use.
    bool LoadSession(const QUuid &account);
    const QUuid &Account() const { return m_account; }
    QString HostName() const;

    bool Connected() const;
    // Connects, logs in, changes to startFolder and lists it.
    bool Connect(const QString &startFolder);
    // Quits; clears the list and the log.
    void Disconnect();
    // Connected (a connection the server has closed meanwhile counts as
    // closed), or asks "Connection closed.\r\nDo you want to reconnect ?" and
    // connects on Yes.
    bool CheckConnection();

    // PWD, then a detailed listing (with the specifier) into the list. A
    // specifier the server refuses (a 5xx reply) is logged, and the whole
    // folder is listed and filtered here by the specifier as a mask. The rows
    // show in pieces while the listing arrives.
    bool GetDirectoryContent(const QString &specifier = QString());
    const QString &CurrentFolder() const { return m_folder; }
    int ItemCount() const;
    std::int64_t TotalSize() const;
    // The rows of the list, as shown.
    TFtpListModel &ListModel() const { return *m_model; }
    QString Specifier; // the listing specifier (a filter such as "*.php")

    void ChangeDir(const QString &name);
    void ChangeParentDir();
    void Refresh();
    // The selected files (folders and links are left out), each downloaded
    // into a temporary folder of its own and handed to OnOpenFile, then
    // removed. A failed download, or one whose size differs from the size the
    // server gives, opens nothing and leaves nothing behind.
    void OpenSelected();
    // Stores data as name in the current folder (StoreRemoteFile); asks
    // before replacing an existing file, and before writing over it directly
    // where the server allows no new file. Returns the remote path, empty
    // when nothing was stored (refused name, No, or failure). The stored
    // file's stamp goes to stamp when given.
    QString SaveAs(const QString &name, const QByteArray &data, TRemoteStamp *stamp = nullptr);
    void MakeDirectory();
    void DeleteSelected();
    void RenameSelected();
    void ChangePermissions();
    void ViewAsList();
    void ViewAsReport();
    // Lets a window's actions work on this frame: a new folder, delete,
    // rename, permissions, and the list and report views.
    void ConnectActions(QAction *makeDirectory, QAction *deleteSelected, QAction *renameSelected,
                        QAction *changePermissions, QAction *viewAsList, QAction *viewAsReport);

    // The selected items: name and kind (TFtpItemType).
    struct TSelected {
        QString Name;
        TFtpItemType Kind;
    };
    std::vector<TSelected> Selection() const;
    void SelectByName(const QStringList &names);
    // The row of that name (its Name column); invalid when there is none.
    QModelIndex FindItem(const QString &name) const;

    void Log(const QString &line);
    void LogException(const std::exception &error);
    QStringList LogLines() const;

    // A document of the account was uploaded to remotePath: where that is a
    // file of the folder shown, its row is listed again (size and date).
    void RemoteFileChanged(const QUuid &account, const QString &remotePath);
    // What is said of an account that is no longer in accounts.dat: its name
    // and host as the store last had them.
    static QString MissingAccountMessage(const QUuid &account);

    // Whether a typed name may name a remote entry.
    static bool IsValidRemoteName(const QString &name);

    QTreeView *RemoteView = nullptr;
    QSplitter *Splitter = nullptr;
    QPlainTextEdit *TransferLog = nullptr;

    // A downloaded copy, its remote path and the file's stamp as it was read
    // (the main window opens it).
    std::function<void(const QString &localCopy, const QString &remotePath, const TRemoteStamp &stamp)> OnOpenFile;
    // The connection opened or closed.
    std::function<void()> OnConnectionChange;
    // A folder was listed.
    std::function<void()> OnListed;
    // Prompts; tests replace them. The folder name: empty when cancelled.
    std::function<QString()> OnAskDirectoryName;
    // The permission dialog on a mode (-1 unknown); the new mode, -1 when cancelled.
    std::function<int(int mode)> OnAskMode;
    // A file was double-clicked (default: OpenSelected).
    std::function<void()> OnFileActivated;

protected:
    // Sizes the columns again when the list is shown in another font than
    // they were measured in, or for the first time since they were measured.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Each column as wide as its widest text among the rows, in the view's
    // font; notes what they were measured for.
    void FitColumns();
    // Runs a job on the worker; a failure goes to the log. Returns whether
    // it succeeded.
    bool Try(const std::function<void()> &uiSide);
    bool RunJob(const std::function<void(class TFtpClient &)> &job);
    // A transfer behind the progress window.
    bool RunTransfer(const QString &text, std::int64_t size, const std::function<void(class TFtpClient &)> &job);
    void ConnectionMayHaveChanged();
    // Asks the user (on this thread) before an upload writes a file over in place.
    TAllowDirectWrite AskDirectWrite();
    // Whether a listed entry is shown: not "." or "..", and matching the mask
    // when the mask is applied here.
    static bool Listed(const TFtpListEntry &entry, const std::string &mask, bool applyMask);
    // GetDirectoryContent, in a job that runs before first on the worker.
    bool List(const QString &specifier, const std::function<void(class TFtpClient &)> &before);
    // Frees rows no longer shown on the worker thread.
    void LetGo(TFtpRows rows);
    void ItemActivated(const QModelIndex &index);
    // A name edited in place: renames the entry on the server.
    bool Rename(const QString &from, const QString &to);
    void SortBy(int column);

    std::unique_ptr<TFtpWorker> m_worker;
    TFtpKeepAlive *m_keepAlive = nullptr;
    QUuid m_account;
    QString m_folder = QStringLiteral("/");
    TFtpListModel *m_model = nullptr;
    bool m_wasConnected = false;
    bool m_busy = false;
    bool m_keepAliveEnabled = true;
    // The font the columns were measured in, and whether the list was hidden
    // then (a hidden view may not show in the font it has now).
    QFont m_columnsFont;
    bool m_columnsMeasured = false;
    bool m_columnsMeasuredHidden = false;
};
