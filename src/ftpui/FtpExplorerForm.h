#pragma once
// TFtpExplorerForm ("FTP Explorer"): pick a stored FTP account, connect,
// browse the remote folders, open files into documents and manage remote
// entries. A dockable tool window in the browse style; the main window's
// "Open From FTP..." and "Save As To FTP..." show the same window (its
// connection included) as a modal dialog in the open or save style.

#include "ftp/FtpTransfer.h"
#include "shell/DockableForm.h"

#include <QByteArray>
#include <QUuid>

#include <functional>

class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolBar;
class TFtpBrowserFrame;

enum TFtpDialogStyle { fdsBrowse = 0, fdsOpen = 1, fdsSave = 2 };

class TFtpExplorerForm : public TDockableForm
{
public:
    explicit TFtpExplorerForm(QWidget *parent = nullptr);
    ~TFtpExplorerForm() override;

    void SetDialogStyle(TFtpDialogStyle style);
    TFtpDialogStyle DialogStyle() const { return m_style; }
    // Shows the window as a modal dialog in the open or save style; returns
    // whether a file was opened or saved.
    bool ShowModal(TFtpDialogStyle style, const QString &fileName = QString());
    // The modal dialog while ShowModal runs, else null.
    QDialog *ModalDialog() const { return m_dialog; }

    void PopulateAccountList(bool clearOnly = false);
    // The accounts store changed: the list shows it as it is now.
    void AccountsChanged();
    void SetActiveSession(const QUuid &account);
    const QUuid &ActiveSession() const { return m_account; }
    void UpdateUserInterface();
    void GetDirectoryContent();

    void ExecConnectFTP();
    void ExecOpenRemote();
    bool ExecSaveAsRemote();
    void ExecSessionManager();

    TFtpBrowserFrame *Frame = nullptr;
    QComboBox *AccountBox = nullptr;
    QLineEdit *FileNameEdit = nullptr;
    QLineEdit *FilterEdit = nullptr;
    QPushButton *ActionButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QWidget *BottomPanel = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *StatusPanels[3] = {};
    QToolBar *ToolBar = nullptr;
    QAction *acSessionManager = nullptr, *acConnectFTP = nullptr, *acRefresh = nullptr, *acChangeParentDir = nullptr,
            *acMKD = nullptr, *acDelete = nullptr, *acRename = nullptr, *acCHMOD = nullptr, *acViewList = nullptr,
            *acViewReport = nullptr;

    // The main window's part: open a downloaded copy as a remote document;
    // the active document's bytes for an upload (false: nothing to save);
    // bind the active document to what it was saved as; the FTP accounts
    // dialog (true when applied).
    std::function<void(const QString &localCopy, const QString &remotePath, const QUuid &account,
                       const TRemoteStamp &stamp)>
        OnOpenFile;
    std::function<bool(QByteArray &data)> OnDocumentBytes;
    std::function<void(const QUuid &account, const QString &remotePath, const QString &name,
                       const TRemoteStamp &stamp)>
        OnSaved;
    std::function<bool()> OnEditAccounts;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void RemoteViewSelectionChanged();
    void UpdateCaption();

    QWidget *m_body = nullptr;
    QDialog *m_dialog = nullptr;
    TFtpDialogStyle m_style = fdsBrowse;
    QUuid m_account;
    bool m_opened = false;
};
