/*
 * The FTP explorer window puts a toolbar with an account picker and actions above a
 * TFtpBrowserFrame, with a file-name and filter panel and a status bar below. Docked, it is a
 * plain browser; ShowModal lends its body to a modal dialog that opens or saves a remote file and
 * closes only when that succeeds. The account picked in the box (m_account) is what Connect uses,
 * and the frame's callbacks come back here to update the enabled actions, the caption and the
 * status panels. PopulateAccountList reads the account store again whenever the list may be stale,
 * and keeps a connected account that has since been deleted.
 */
#include "ftpui/FtpExplorerForm.h"

#include "platform/Guid.h"
#include "platform/IniFile.h"
#include "settings/MessageBoxes.h"
#include "ftpui/FtpBrowserFrame.h"
#include "controls/ThemeIconCache.h"
#include "workspace/AccountManager.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The first entry of the account box, with a null id; picking it leaves no account chosen, so
// Connect stays disabled until another is picked.
const QString kNoAccount = QStringLiteral("-- None --");

QIcon ThemeIcon(const char *name, QStyle::StandardPixmap fallback)
{
    // Prefers the desktop theme's icon of that name and falls back to the style's standard pixmap
    // when the theme has none.
    const QIcon icon = CachedThemeIcon(QString::fromLatin1(name));
    return icon.isNull() ? CachedStyleIcon(fallback) : icon;
}

// The account list reads the store again each time it opens, so that it shows
// the accounts as they are whoever changed them.
class TAccountBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> OnPopup;
    // OnPopup runs before the list opens, so the entries shown have just been refilled.
    void showPopup() override
    {
        if (OnPopup)
            OnPopup();
        QComboBox::showPopup();
    }
};

bool AccountExists(const QUuid &account)
{
    // False when no store is loaded; otherwise whether the account's GUID string names a section
    // of the store.
    return AccountsIni && AccountsIni->SectionExists(GUIDToString(account));
}

} // namespace

TFtpExplorerForm::TFtpExplorerForm(QWidget *parent)
    : TDockableForm(QStringLiteral("FtpExplorerForm"), QStringLiteral("FTP Explorer"), parent)
{
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("FtpExplorerBody"));
    m_body->setMinimumSize(600, 400);
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    ToolBar = new QToolBar(m_body);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->addWidget(new QLabel(QStringLiteral("Session Name "), ToolBar));
    auto *accountBox = new TAccountBox(ToolBar);
    accountBox->OnPopup = [this] { PopulateAccountList(); };
    AccountBox = accountBox;
    AccountBox->setObjectName(QStringLiteral("AccountBox"));
    AccountBox->setMinimumWidth(180);
    ToolBar->addWidget(AccountBox);
    // Each action is parented to the form, not to m_body, so it stays with the form while the body
    // is moved into a dialog.
    const auto action = [this](const QString &name, const QString &caption, QIcon icon) {
        auto *a = new QAction(icon, caption, this);
        a->setObjectName(name);
        return a;
    };
    acSessionManager = action(QStringLiteral("acSessionManager"), QStringLiteral("FTP Accounts"),
                              ThemeIcon("system-users", QStyle::SP_FileDialogDetailedView));
    acConnectFTP = action(QStringLiteral("acConnectFTP"), QStringLiteral("Connect"),
                          ThemeIcon("network-connect", QStyle::SP_DriveNetIcon));
    acRefresh = action(QStringLiteral("acRefresh"), QStringLiteral("&Refresh"),
                       ThemeIcon("view-refresh", QStyle::SP_BrowserReload));
    acChangeParentDir = action(QStringLiteral("acChangeParentDir"), QStringLiteral("Up One Level"),
                               ThemeIcon("go-up", QStyle::SP_FileDialogToParent));
    acMKD = action(QStringLiteral("acMKD"), QStringLiteral("New Directory..."),
                   ThemeIcon("folder-new", QStyle::SP_FileDialogNewFolder));
    acDelete =
        action(QStringLiteral("acDelete"), QStringLiteral("&Delete"), ThemeIcon("edit-delete", QStyle::SP_TrashIcon));
    acRename = action(QStringLiteral("acRename"), QStringLiteral("&Rename"), QIcon());
    acCHMOD = action(QStringLiteral("acCHMOD"), QStringLiteral("Change Permissions"), QIcon());
    acViewReport = action(QStringLiteral("acViewReport"), QStringLiteral("Details"),
                          ThemeIcon("view-list-details", QStyle::SP_FileDialogDetailedView));
    acViewList = action(QStringLiteral("acViewList"), QStringLiteral("List"),
                        ThemeIcon("view-list-text", QStyle::SP_FileDialogListView));
    // Checkable so that its checked state shows the connection; UpdateUserInterface sets both the
    // check and the text.
    acConnectFTP->setCheckable(true);
    ToolBar->addActions(
        {acSessionManager, acConnectFTP, acRefresh, acChangeParentDir, acMKD, acViewReport, acViewList});
    layout->addWidget(ToolBar);

    Frame = new TFtpBrowserFrame(m_body);
    // No keep-alive here: the explorer's connection stays idle between the
    // user's own commands.
    Frame->SetKeepAliveEnabled(false);
    layout->addWidget(Frame, 1);
    // The popup belongs to the view; Delete, Rename and Change Permissions are reached only here,
    // not from the toolbar.
    auto *popup = new QMenu(Frame->RemoteView);
    popup->addAction(acRefresh);
    popup->addSeparator();
    popup->addActions({acMKD, acDelete, acRename, acCHMOD});
    Frame->RemoteView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, so it is mapped from the viewport, not the
    // view, to the screen.
    connect(Frame->RemoteView, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &at) { popup->popup(Frame->RemoteView->viewport()->mapToGlobal(at)); });

    BottomPanel = new QWidget(m_body);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setFixedHeight(60);
    auto *bottom = new QGridLayout(BottomPanel);
    bottom->setContentsMargins(4, 2, 4, 2);
    FileNameEdit = new QLineEdit(BottomPanel);
    FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    FilterEdit = new QLineEdit(BottomPanel);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    ActionButton = new QPushButton(QStringLiteral("&Open"), BottomPanel);
    ActionButton->setObjectName(QStringLiteral("ActionButton"));
    CloseButton = new QPushButton(QStringLiteral("&Close"), BottomPanel);
    bottom->addWidget(new QLabel(QStringLiteral("File Name(s)"), BottomPanel), 0, 0);
    bottom->addWidget(FileNameEdit, 0, 1);
    bottom->addWidget(ActionButton, 0, 2);
    bottom->addWidget(new QLabel(QStringLiteral("Filter"), BottomPanel), 1, 0);
    bottom->addWidget(FilterEdit, 1, 1);
    bottom->addWidget(CloseButton, 1, 2);
    layout->addWidget(BottomPanel);

    StatusBar = new QStatusBar(m_body);
    StatusBar->setSizeGripEnabled(false);
    // Minimum widths of the three status panels; OnListed writes the item count into the first and
    // the size in Kb into the second.
    const int widths[] = {100, 100, 50};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(StatusBar);
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusBar->addWidget(StatusPanels[i]);
    }
    layout->addWidget(StatusBar);
    setWidget(m_body);

    connect(acConnectFTP, &QAction::triggered, this, [this] { ExecConnectFTP(); });
    connect(acRefresh, &QAction::triggered, this, [this] { Frame->Refresh(); });
    connect(acChangeParentDir, &QAction::triggered, this, [this] {
        // The name is cleared before going up, so it no longer shows a file picked in the folder
        // being left.
        FileNameEdit->clear();
        Frame->ChangeParentDir();
    });
    // The order follows ConnectActions: the list view action comes before the report view action.
    Frame->ConnectActions(acMKD, acDelete, acRename, acCHMOD, acViewList, acViewReport);
    connect(acSessionManager, &QAction::triggered, this, [this] { ExecSessionManager(); });
    // activated is emitted only for the user's own choice, and PopulateAccountList blocks the
    // box's signals while refilling, so refilling never changes the session.
    connect(AccountBox, &QComboBox::activated, this,
            [this](int index) { SetActiveSession(AccountBox->itemData(index).toUuid()); });
    connect(FilterEdit, &QLineEdit::returnPressed, this, [this] { GetDirectoryContent(); });
    connect(ActionButton, &QPushButton::clicked, this, [this] {
        // Save mode uploads; Open and Browse (where the panel is hidden) open the selection.
        if (m_style == fdsSave)
            ExecSaveAsRemote();
        else
            ExecOpenRemote();
    });
    connect(CloseButton, &QPushButton::clicked, this, [this] {
        // Inside ShowModal, Close rejects the dialog so ShowModal returns false; docked, it only
        // hides the form.
        if (m_dialog)
            m_dialog->reject();
        else
            hide();
    });
    connect(Frame->RemoteView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { RemoteViewSelectionChanged(); });
    Frame->OnConnectionChange = [this] { UpdateUserInterface(); };
    Frame->OnListed = [this] {
        StatusPanels[0]->setText(QStringLiteral("%1 Items").arg(Frame->ItemCount()));
        // Integer division: 1500 bytes shows as "1 Kb", and anything under 1024 bytes as "0 Kb".
        StatusPanels[1]->setText(QStringLiteral("%1 Kb").arg(Frame->TotalSize() / 1024));
        UpdateCaption();
    };
    Frame->OnFileActivated = [this] {
        // In Save mode a double-click opens nothing; the selection alone fills the name.
        if (m_style != fdsSave)
            ExecOpenRemote();
    };
    Frame->OnOpenFile = [this](const QString &localCopy, const QString &remotePath, const TRemoteStamp &stamp) {
        // m_opened tells ExecOpenRemote that at least one file was handed on; the account id is
        // added because the frame's callback carries none.
        m_opened = true;
        if (OnOpenFile)
            OnOpenFile(localCopy, remotePath, m_account, stamp);
    };

    SetDialogStyle(fdsBrowse);
    PopulateAccountList();
    UpdateUserInterface();
}

TFtpExplorerForm::~TFtpExplorerForm()
{
    // Dropped first, so that a connection change reported while the form's children are destroyed
    // no longer reaches this form.
    Frame->OnConnectionChange = nullptr;
    // With clearOnly the box is only emptied, and the store is not read.
    PopulateAccountList(true);
}

void TFtpExplorerForm::showEvent(QShowEvent *event)
{
    TDockableForm::showEvent(event);
    // The list is read again only while disconnected; while connected the box is disabled.
    if (!Frame->Connected())
        PopulateAccountList();
    UpdateUserInterface();
}

void TFtpExplorerForm::SetDialogStyle(TFtpDialogStyle style)
{
    m_style = style;
    // Browse hides the name and filter panel; Open makes the name read-only, so only the selection
    // fills it.
    BottomPanel->setVisible(style != fdsBrowse);
    FileNameEdit->setReadOnly(style == fdsOpen);
    ActionButton->setText(style == fdsSave ? QStringLiteral("&Save") : QStringLiteral("&Open"));
    ActionButton->setObjectName(style == fdsSave ? QStringLiteral("acSaveAsRemote") : QStringLiteral("acOpenRemote"));
    UpdateUserInterface();
}

bool TFtpExplorerForm::ShowModal(TFtpDialogStyle style, const QString &fileName)
{
    // A second ShowModal while one runs returns false at once.
    if (m_dialog)
        return false;
    const bool wasVisible = isVisible();
    SetDialogStyle(style);
    FileNameEdit->setText(fileName);
    // The dialog lives on the stack; m_body goes into its layout and has to be given back through
    // setWidget before the dialog is destroyed at the end, or it would be deleted along with the
    // dialog.
    QDialog dialog(parentWidget() ? parentWidget()->window() : nullptr);
    dialog.setObjectName(QStringLiteral("FtpExplorerDialog"));
    dialog.setWindowTitle(windowTitle());
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // The docked form is hidden while its body is lent out; wasVisible brings it back afterwards.
    hide();
    layout->addWidget(m_body);
    m_body->show();
    m_dialog = &dialog;
    m_opened = false;
    PopulateAccountList();
    UpdateUserInterface();
    // exec runs a nested event loop; ExecOpenRemote or ExecSaveAsRemote accept on success, and
    // Close rejects.
    const bool done = dialog.exec() == QDialog::Accepted;
    m_dialog = nullptr;
    layout->removeWidget(m_body);
    setWidget(m_body);
    // The form goes back to Browse whatever style the caller asked for.
    SetDialogStyle(fdsBrowse);
    if (wasVisible)
        show();
    return done;
}

void TFtpExplorerForm::PopulateAccountList(bool clearOnly)
{
    // Blocks the box's signals, so clearing and refilling emit no index changes.
    const QSignalBlocker block(AccountBox);
    AccountBox->clear();
    if (clearOnly)
        return;
    AccountBox->addItem(kNoAccount, QUuid());
    // Without a store, the box holds only "-- None --".
    QList<TStoreRecord> records = AccountsIni ? ReadAccountList(*AccountsIni) : QList<TStoreRecord>();
    std::sort(records.begin(), records.end(), [](const TStoreRecord &a, const TStoreRecord &b) {
        return QString::localeAwareCompare(a.Text, b.Text) < 0;
    });
    for (const TStoreRecord &record : records)
        AccountBox->addItem(record.Text, record.Id);
    int index = AccountBox->findData(m_account);
    // An account that is gone from the store but still connected is kept as an extra last entry
    // ("..., deleted", or "host (deleted)" without a store), so the box still names the live
    // connection.
    if (index < 0 && Frame->Connected()) {
        // The connection goes on with the account it was made with.
        AccountBox->addItem(
            AccountsIni ? QStringLiteral("%1, deleted").arg(AccountLabel(*AccountsIni, m_account))
                        : QStringLiteral("%1 (deleted)").arg(Frame->HostName()),
            m_account);
        index = AccountBox->count() - 1;
    }
    // Otherwise the box falls back to "-- None --" and m_account is cleared, which disables
    // Connect.
    AccountBox->setCurrentIndex(index < 0 ? 0 : index);
    if (index < 0)
        m_account = QUuid();
}

void TFtpExplorerForm::AccountsChanged()
{
    PopulateAccountList();
    UpdateUserInterface();
}

void TFtpExplorerForm::SetActiveSession(const QUuid &account)
{
    // A null account (the None entry) is taken without checks; a missing one is reported and the
    // box refilled, which resets m_account.
    if (!account.isNull() && !AccountExists(account)) {
        Error(TFtpBrowserFrame::MissingAccountMessage(account));
        AccountsChanged();
        return;
    }
    m_account = account;
    // The result is not used here: a credential failure stays in the log, and ExecConnectFTP loads
    // the session again before connecting.
    if (!account.isNull())
        Frame->LoadSession(account);
    UpdateUserInterface();
}

void TFtpExplorerForm::UpdateUserInterface()
{
    const bool connected = Frame->Connected();
    AccountBox->setEnabled(!connected);
    acSessionManager->setEnabled(!connected);
    // Enabled to disconnect, or to connect once an account is chosen.
    acConnectFTP->setEnabled(connected || !m_account.isNull());
    acConnectFTP->setChecked(connected);
    acConnectFTP->setText(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    for (QAction *a : {acChangeParentDir, acDelete, acMKD, acRefresh, acRename, acCHMOD})
        a->setEnabled(connected);
    ActionButton->setEnabled(connected);
    // The item count and size belong to the listing, which is gone once disconnected.
    if (!connected) {
        for (QLabel *panel : StatusPanels)
            panel->clear();
    }
    UpdateCaption();
}

void TFtpExplorerForm::UpdateCaption()
{
    const QString caption = Frame->Connected()
                                ? QStringLiteral("ftp://%1%2").arg(Frame->HostName(), Frame->CurrentFolder())
                                : QStringLiteral("FTP Explorer");
    setWindowTitle(caption);
    if (m_dialog)
        m_dialog->setWindowTitle(caption);
}

void TFtpExplorerForm::GetDirectoryContent()
{
    // A filter the server refuses is applied by the frame as a mask over the whole folder.
    Frame->Specifier = FilterEdit->text();
    if (Frame->CheckConnection())
        Frame->GetDirectoryContent(Frame->Specifier);
}

void TFtpExplorerForm::ExecConnectFTP()
{
    // Connect works as a toggle: while connected it disconnects and clears the file name.
    if (Frame->Connected()) {
        Frame->Disconnect();
        FileNameEdit->clear();
        UpdateUserInterface();
        return;
    }
    // With no account chosen or no store loaded there is nothing to connect to, so only the
    // actions are refreshed.
    if (m_account.isNull() || !AccountsIni) {
        UpdateUserInterface();
        return;
    }
    // The account may have been deleted after it was picked, since the box is refilled only on
    // popup, show or account changes.
    if (!AccountExists(m_account)) {
        Error(TFtpBrowserFrame::MissingAccountMessage(m_account));
        AccountsChanged();
        return;
    }
    // The start folder is the account's stored remote folder, or "/" when it has none; a
    // LoadSession failure leaves its reason in the log and skips connecting.
    if (Frame->LoadSession(m_account)) {
        Frame->Specifier = FilterEdit->text();
        Frame->Connect(AccountsIni->ReadString(GUIDToString(m_account), kAccountRdir, QStringLiteral("/")));
    }
    UpdateUserInterface();
}

void TFtpExplorerForm::RemoteViewSelectionChanged()
{
    // While the user types a Save name, selection changes leave it alone.
    if (m_style == fdsSave && FileNameEdit->hasFocus())
        return;
    QStringList files;
    for (const TFtpBrowserFrame::TSelected &entry : Frame->Selection())
        if (entry.Kind == ditFile)
            files.append(entry.Name);
    // One file gives its bare name; several are each quoted and joined by spaces, e.g. a.php and
    // b.css give "a.php" "b.css" with the quotes; folders only leave the text as it was.
    if (files.size() == 1) {
        FileNameEdit->setText(files.front());
    } else if (files.size() > 1) {
        for (QString &name : files)
            name = QLatin1Char('"') + name + QLatin1Char('"');
        FileNameEdit->setText(files.join(QLatin1Char(' ')));
    }
}

void TFtpExplorerForm::ExecOpenRemote()
{
    // Reset before the call; the frame's OnOpenFile sets it for each file that was handed on.
    m_opened = false;
    Frame->OpenSelected();
    if (m_opened && m_dialog)
        m_dialog->accept();
}

bool TFtpExplorerForm::ExecSaveAsRemote()
{
    // May ask to reconnect; No ends the save with nothing stored.
    if (!Frame->CheckConnection())
        return false;
    const QString name = FileNameEdit->text();
    if (!TFtpBrowserFrame::IsValidRemoteName(name)) {
        Error(QStringLiteral("%1 is not a valid filename").arg(name));
        return false;
    }
    QByteArray data;
    // OnDocumentBytes fills data with the document's bytes; without a handler, or when it returns
    // false, nothing is stored.
    if (!OnDocumentBytes || !OnDocumentBytes(data))
        return false;
    TRemoteStamp stamp;
    const QString remotePath = Frame->SaveAs(name, data, &stamp);
    if (remotePath.isEmpty())
        return false; // declined or failed: the dialog stays open
    // The typed name goes along with the remote path and the stamp that the frame filled in.
    if (OnSaved)
        OnSaved(m_account, remotePath, name, stamp);
    if (m_dialog)
        m_dialog->accept();
    return true;
}

void TFtpExplorerForm::ExecSessionManager()
{
    // Accounts are added, changed and deleted in the dialog whether it ends
    // with OK or not.
    if (OnEditAccounts)
        OnEditAccounts();
    // Refilled however the dialog ended; if the chosen account was deleted there, m_account is
    // cleared.
    AccountsChanged();
}
