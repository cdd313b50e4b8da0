/*
 * Builds the Project Explorer dock. Its local page holds a read-only root path, a filtered file
 * tree and a note for names the tree cannot list. Its remote page hosts the FTP browser frame, and
 * a combo box switches between the two pages. The active project's id, a GUID section of the
 * projects ini, decides the local root, the HTTP server's state and the FTP account.
 * SetActiveProject rereads that record, and LocalPathChange writes a new root back to wherever the
 * mode keeps it. Actions go to frame operations or to callbacks the main window assigns, and
 * DoUpdateUI enables the remote actions only while the frame is connected.
 */
#include "projects/ProjectExplorerForm.h"
#include "controls/FilterCombo.h"
#include "controls/LazyIcon.h"
#include "controls/ShellColumnsModel.h"
#include "controls/ThemeIconCache.h"

#include "ftpui/FtpBrowserFrame.h"
#include "http/HttpModule.h"
#include "platform/FileNameText.h"
#include "platform/Guid.h"
#include "platform/IniFile.h"
#include "settings/MessageBoxes.h"
#include "shell/ActiveProject.h"
#include "workspace/AccountManager.h"
#include "workspace/ProjectManager.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QIcon ThemeIcon(const char *name, QStyle::StandardPixmap fallback)
{
    // The lambda given to LazyIcon prefers the cached theme icon by name and falls back to the
    // style's standard pixmap when the theme has none.
    return LazyIcon([name, fallback] {
        const QIcon icon = CachedThemeIcon(QString::fromLatin1(name));
        return icon.isNull() ? CachedStyleIcon(fallback) : icon;
    });
}

} // namespace

TProjectExplorerForm::TProjectExplorerForm(TIniFile &projects, TIniFile &settings, const QString &projectPath,
                                           QWidget *parent)
    : TDockableForm(QStringLiteral("ProjectExplorerForm"), QStringLiteral("Project Explorer"), parent),
      m_projects(projects), m_settings(settings), m_projectPath(projectPath)
{
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto *top = new QToolBar(body);
    top->setIconSize(QSize(16, 16));
    // Item order matters: index 0 is the local view and 1 the remote view, matching PageControl's
    // pages and the activated handler.
    cmViewPort = new QComboBox(top);
    cmViewPort->setObjectName(QStringLiteral("cmViewPort"));
    cmViewPort->addItem(ThemeIcon("folder", QStyle::SP_DirIcon), QStringLiteral("Local View"));
    cmViewPort->addItem(ThemeIcon("folder-remote", QStyle::SP_DriveNetIcon), QStringLiteral("Remote View"));
    top->addWidget(cmViewPort);
    // The actions are parented to the form, so they live as long as it does and can be shared by
    // both toolbars and the popup menu.
    const auto action = [this](const char *name, const QString &caption, const QIcon &icon) {
        auto *a = new QAction(icon, caption, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    acRefresh = action("acRefresh", QStringLiteral("&Refresh"), ThemeIcon("view-refresh", QStyle::SP_BrowserReload));
    acFTPconnect =
        action("acFTPconnect", QStringLiteral("Connect to FTP"), ThemeIcon("network-connect", QStyle::SP_DriveNetIcon));
    // Checkable so that its checked state can mirror the connection; DoUpdateUI sets it.
    acFTPconnect->setCheckable(true);
    acProjectManager =
        action("acProjectManager", QStringLiteral("Project Manager"), ThemeIcon("folder-open", QStyle::SP_DirOpenIcon));
    acProjectOptions = action("acProjectOptions", QStringLiteral("Project Options..."),
                              ThemeIcon("document-properties", QStyle::SP_FileDialogInfoView));
    top->addActions({acRefresh, acFTPconnect, acProjectManager, acProjectOptions});
    layout->addWidget(top);

    PageControl = new QStackedWidget(body);
    auto *localPage = new QWidget(PageControl);
    localPage->setObjectName(QStringLiteral("LocalPage"));
    auto *localLayout = new QVBoxLayout(localPage);
    localLayout->setContentsMargins(0, 0, 0, 0);
    auto *pathRow = new QHBoxLayout;
    LocalPath = new QLineEdit(localPage);
    LocalPath->setObjectName(QStringLiteral("LocalPath"));
    // Read-only: the root changes only through the browse button or SetActiveProject, and both go
    // through LocalPathChange.
    LocalPath->setReadOnly(true);
    LocalPathButton = new QToolButton(localPage);
    LocalPathButton->setText(QStringLiteral("..."));
    LocalPathButton->setToolTip(QStringLiteral("Select the document root for internal HTTP server"));
    pathRow->addWidget(LocalPath, 1);
    pathRow->addWidget(LocalPathButton);
    localLayout->addLayout(pathRow);
    LocalModel = new TShellColumnsModel(this);
    LocalModel->setIconProvider(&FileListIcons());
    LocalModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    // With name filters not disabling, files that do not match the masks are hidden rather than
    // shown greyed out.
    LocalModel->setNameFilterDisables(false);
    LocalView = new QTreeView(localPage);
    LocalView->setObjectName(QStringLiteral("LocalView"));
    LocalView->setModel(LocalModel);
    LocalView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    localLayout->addWidget(LocalView, 1);
    NotListedNote = new QLabel(localPage);
    NotListedNote->setObjectName(QStringLiteral("NotListedNote"));
    NotListedNote->setWordWrap(true);
    NotListedNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    NotListedNote->hide();
    localLayout->addWidget(NotListedNote);
    // Each folder the model finishes reading is checked for names it cannot list.
    connect(LocalModel, &QFileSystemModel::directoryLoaded, this,
            [this](const QString &folder) { NoteNamesNotListed(folder); });
    FilterEdit = new QComboBox(localPage);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    localLayout->addWidget(FilterEdit);
    PageControl->addWidget(localPage);

    auto *remotePage = new QWidget(PageControl);
    remotePage->setObjectName(QStringLiteral("RemotePage"));
    auto *remoteLayout = new QVBoxLayout(remotePage);
    remoteLayout->setContentsMargins(0, 0, 0, 0);
    auto *remoteBar = new QToolBar(remotePage);
    remoteBar->setIconSize(QSize(16, 16));
    acChangeParentDir =
        action("acChangeParentDir", QStringLiteral("Up One Level"), ThemeIcon("go-up", QStyle::SP_FileDialogToParent));
    acMKD =
        action("acMKD", QStringLiteral("New Directory..."), ThemeIcon("folder-new", QStyle::SP_FileDialogNewFolder));
    acRename = action("acRename", QStringLiteral("&Rename"), ThemeIcon("edit-rename", QStyle::SP_FileLinkIcon));
    acDelete = action("acDelete", QStringLiteral("&Delete"), ThemeIcon("edit-delete", QStyle::SP_TrashIcon));
    acCHMOD = action("acCHMOD", QStringLiteral("Change Permissions"),
                     ThemeIcon("document-properties", QStyle::SP_FileDialogInfoView));
    acViewReport = action("acViewReport", QStringLiteral("Details"),
                          ThemeIcon("view-list-details", QStyle::SP_FileDialogDetailedView));
    acViewList =
        action("acViewList", QStringLiteral("List"), ThemeIcon("view-list-text", QStyle::SP_FileDialogListView));
    acDownloadFile =
        action("acDownloadFile", QStringLiteral("&Open"), ThemeIcon("document-open", QStyle::SP_DialogOpenButton));
    remoteBar->addActions({acChangeParentDir, acMKD, acRename, acDelete, acCHMOD, acViewReport, acViewList});
    remoteLayout->addWidget(remoteBar);
    Frame = new TFtpBrowserFrame(remotePage);
    remoteLayout->addWidget(Frame, 1);
    // The menu shares its actions with the toolbars, so enabling or disabling an action affects
    // both.
    auto *popup = new QMenu(Frame->RemoteView);
    popup->addActions({acDownloadFile, acRefresh, acMKD, acDelete, acRename, acCHMOD});
    Frame->RemoteView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Frame->RemoteView, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &at) { popup->popup(Frame->RemoteView->viewport()->mapToGlobal(at)); });
    PageControl->addWidget(remotePage);
    layout->addWidget(PageControl, 1);
    setWidget(body);

    // activated fires only on the user's choice, so setCurrentIndex in ShowLocalView and
    // ShowRemoteView does not re-enter this handler.
    connect(cmViewPort, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            ShowLocalView();
        else
            ShowRemoteView();
    });
    connect(acRefresh, &QAction::triggered, this, [this] { acRefreshExecute(); });
    connect(acFTPconnect, &QAction::triggered, this, [this] { acFTPconnectExecute(); });
    connect(acProjectManager, &QAction::triggered, this, [this] {
        // Each callback is optional; while one is unset, its action does nothing.
        if (OnProjectManager)
            OnProjectManager();
    });
    connect(acProjectOptions, &QAction::triggered, this, [this] {
        if (OnProjectOptions)
            OnProjectOptions();
    });
    connect(acChangeParentDir, &QAction::triggered, this, [this] { Frame->ChangeParentDir(); });
    Frame->ConnectActions(acMKD, acDelete, acRename, acCHMOD, acViewList, acViewReport);
    connect(acDownloadFile, &QAction::triggered, this, [this] { Frame->OpenSelected(); });
    connect(LocalPathButton, &QToolButton::clicked, this, [this] {
        const QString folder = OnBrowseFolder(LocalPath->text());
        if (!folder.isEmpty())
            LocalPathChange(folder);
    });
    connect(LocalView, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        const QFileInfo info = LocalModel->fileInfo(index);
        // Only regular files are opened; folders and symbolic links are not.
        if (info.isFile() && !info.isSymLink() && OnOpenLocalFile)
            OnOpenLocalFile(info.absoluteFilePath());
    });
    connect(FilterEdit, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    // The frame calls back when the connection changes, so the actions follow it. The destructor
    // clears this callback because the callback captures this.
    Frame->OnConnectionChange = [this] { DoUpdateUI(); };
    // The account passed on is read from the project when the file opens, not kept from the
    // connection.
    Frame->OnOpenFile = [this](const QString &localCopy, const QString &remotePath, const TRemoteStamp &stamp) {
        if (OnOpenRemoteFile)
            OnOpenRemoteFile(localCopy, remotePath, GetSession(), stamp);
    };
    // The default folder chooser. The click handler ignores an empty result (a cancel), which
    // leaves the root as it was.
    OnBrowseFolder = [this](const QString &current) {
        return QFileDialog::getExistingDirectory(
            this, QStringLiteral("Select the document root for internal HTTP server"), current);
    };

    // Until the editor data module hands over the highlighters' masks.
    SetFilterText(QStringLiteral("All Formats|*.*"));
    // The form starts on the local page, with the remote actions matching the frame's state.
    ShowLocalView();
    DoUpdateUI();
}

TProjectExplorerForm::~TProjectExplorerForm()
{
    // Frame is a child widget and is destroyed after this body runs; clearing the callback keeps
    // it from calling into a form being destroyed.
    Frame->OnConnectionChange = nullptr;
}

void TProjectExplorerForm::SetFilterText(const QString &filters)
{
    // The tree's filter is then applied again from the new current entry.
    SetFilterItems(FilterEdit, filters);
    ApplyFilter();
}

QString TProjectExplorerForm::CurrentMasks() const
{
    // The masks come from the current item's data, not from its displayed text.
    return FilterEdit->currentData().toString();
}

void TProjectExplorerForm::ApplyFilter()
{
    // Folders always show. A file shows when it matches one of the masks,
    // whatever the case of its name.
    LocalModel->setNameFilters(NameFilterMasks(CurrentMasks()));
}

// ---- the active project

void TProjectExplorerForm::SetActiveProject(const QUuid &project)
{
    m_project = project;
    // The id is written first. The settings read next come from the stored records, not from this
    // form's earlier state.
    WriteActiveProject(m_settings, project);
    // Everything the previews and the server use comes from the project as
    // stored now: its addresses and paths apply at once.
    ActiveProject = ReadActiveProjectSettings(m_settings, m_projects, m_projectPath);
    const THttpServerMode mode = ActiveProject.Mode;
    switch (mode) {
    case hsmInternal:
    case hsmThirdParty: {
        // The internal server serves the project's folder, a third-party one its own.
        const bool internal = mode == hsmInternal;
        const QString path = ActiveProject.LocalPath;
        // An empty stored root falls back to the program's project folder. LocalPathChange also
        // writes the folder back where the mode keeps it.
        LocalPathChange(path.isEmpty() ? m_projectPath : path);
        if (HttpModule)
            HttpModule->ActivateServer(internal);
        break;
    }
    default:
        if (HttpModule)
            HttpModule->ActivateServer(false);
        // The tree and the path box keep showing the previous folder; only the project's root is
        // cleared.
        ActiveProject.LocalPath.clear();
        break;
    }
    if (Frame->Connected()) {
        // The remote view belongs to the project that was active: the
        // connection ends, as "Connect to FTP" ends it, and the log says why.
        Frame->Disconnect();
        Frame->Log(QStringLiteral("STATUS:> Disconnected: another project is active. "
                                  "Connect to FTP shows its remote folder."));
        // The view returns to the local page, since the remote page would only show a closed
        // connection.
        ShowLocalView();
    }
    DoUpdateUI();
}

void TProjectExplorerForm::LocalPathChange(const QString &folder)
{
    LocalPath->setText(folder);
    ClearNamesNotListed();
    // A folder that does not exist shows nothing (not the whole file system).
    if (QFileInfo(folder).isDir()) {
        // cleanPath drops trailing slashes and "." or ".." parts, so the root matches what
        // NoteNamesNotListed compares against.
        const QString root = QDir::cleanPath(folder);
        // The model is reattached because a missing folder earlier may have detached it.
        LocalView->setModel(LocalModel);
        LocalModel->setRootPath(root);
        LocalView->setRootIndex(LocalModel->index(root));
        // The root is checked at once rather than waiting for the model's directoryLoaded signal.
        NoteNamesNotListed(root);
    } else {
        LocalView->setModel(nullptr);
    }
    if (m_project.isNull()) {
        // The default project gets a record of its own the first time its
        // root is set.
        m_project = CreateGUID();
        // The section is the GUID's text. The record gets the root and the internal mode, and the
        // file is flushed before the settings point at the record.
        const QString section = GUIDToString(m_project);
        m_projects.WriteString(section, kProjectLocalPath, folder);
        m_projects.WriteInteger(section, kProjectHttpServer, hsmInternal);
        m_projects.UpdateFile();
        WriteActiveProject(m_settings, m_project);
        ActiveProject.Id = m_project;
        ActiveProject.Mode = hsmInternal;
    } else if (ActiveProject.Mode == hsmInternal) {
        // Internal mode keeps the root in the project's own record.
        m_projects.WriteString(GUIDToString(m_project), kProjectLocalPath, folder);
        m_projects.UpdateFile();
    } else if (ActiveProject.Mode == hsmThirdParty) {
        // Third-party mode keeps the document path in the external server section of settings, not
        // in the project record.
        m_settings.WriteString(kExternalServerSection, kExternalDocumentPathKey, folder);
    }
    // With no server mode the project has no root, whatever the box shows.
    ActiveProject.LocalPath = ActiveProject.Mode == hsmNone ? QString() : folder;
    // The server is told only after ActiveProject is updated, so it reads the new root.
    if (HttpModule)
        HttpModule->UpdateServerSettings();
}

QString TProjectExplorerForm::GetDocumentPath() const
{
    // The qualified name reaches the free function, which this member of the same name would
    // otherwise hide.
    return ::GetDocumentPath(ActiveProject, m_projectPath);
}

QString TProjectExplorerForm::LocalPathText() const
{
    return LocalPath->text();
}

QUuid TProjectExplorerForm::GetSession() const
{
    QUuid account;
    // account starts null and the default value is the null GUID's text, so a project with no
    // account yields a null id, which callers treat as no account.
    TryStringToGUID(ReadSettings(kProjectFTPAccount, GUIDToString(QUuid())), account);
    return account;
}

QString TProjectExplorerForm::ReadSettings(const QString &key, const QString &defaultValue) const
{
    // Reads from the active project's section; with no active project, that is the null GUID's
    // section.
    return m_projects.ReadString(GUIDToString(m_project), key, defaultValue);
}

// ---- views and the remote side

void TProjectExplorerForm::ShowLocalView()
{
    PageControl->setCurrentIndex(0);
    // The combo is set too, because this is also called from code and not only from the combo.
    cmViewPort->setCurrentIndex(0);
}

void TProjectExplorerForm::ShowRemoteView()
{
    // The actions are refreshed before the remote page shows.
    DoUpdateUI();
    PageControl->setCurrentIndex(1);
    cmViewPort->setCurrentIndex(1);
}

bool TProjectExplorerForm::RemoteViewShown() const
{
    return PageControl->currentIndex() == 1;
}

void TProjectExplorerForm::acFTPconnectExecute()
{
    // The action toggles: a click while connected disconnects and returns to the local page.
    if (Frame->Connected()) {
        Frame->Disconnect();
        ShowLocalView();
        DoUpdateUI();
        return;
    }
    const QUuid account = GetSession();
    // With no account chosen, the project options open so that one can be picked.
    if (account.isNull()) {
        DoUpdateUI();
        if (OnProjectOptions)
            OnProjectOptions();
        return;
    }
    if (!AccountsIni || !AccountsIni->SectionExists(GUIDToString(account))) {
        // Said with the project's name and the account's as the user knew it
        // (the project remembers it from the account's deletion), and the
        // account chosen anew.
        const QString project = ReadSettings(kProjectName, QString());
        const QString label = ReadSettings(kProjectFTPAccountName, QString());
        Error(label.isEmpty()
                  ? QStringLiteral("The project %1 uses an FTP account that no longer exists (it was deleted in "
                                   "Tools > FTP Accounts). Choose another one in Project Options.")
                        .arg(project)
                  : QStringLiteral("The project %1 uses the FTP account %2, which no longer exists (it was deleted "
                                   "in Tools > FTP Accounts). Choose another one in Project Options.")
                        .arg(project, label));
        DoUpdateUI();
        if (OnProjectOptions)
            OnProjectOptions();
        return;
    }
    ShowRemoteView();
    // Connect runs only when the account's session loads, and the remote folder defaults to "/".
    if (Frame->LoadSession(account))
        Frame->Connect(ReadSettings(kProjectRemotePath, QStringLiteral("/")));
    // This runs on every path, so the checked state matches the outcome, including a failed
    // connect.
    DoUpdateUI();
}

void TProjectExplorerForm::acRefreshExecute()
{
    if (!RemoteViewShown()) {
        const QString root = QDir::cleanPath(LocalPath->text());
        ClearNamesNotListed();
        // Setting the root to empty and then back makes the model start over at the folder.
        LocalModel->setRootPath(QString());
        LocalModel->setRootPath(root);
        LocalView->setRootIndex(LocalModel->index(root));
        NoteNamesNotListed(root);
        return;
    }
    // A remote refresh with no account opens the options instead.
    if (GetSession().isNull()) {
        if (OnProjectOptions)
            OnProjectOptions();
        return;
    }
    Frame->Refresh();
}

void TProjectExplorerForm::NoteNamesNotListed(const QString &folder)
{
    const QString root = QDir::cleanPath(LocalPath->text());
    const QString clean = QDir::cleanPath(folder);
    // Folders outside the current root are ignored. The added slash keeps "/a/bc" from counting as
    // inside "/a/b".
    if (clean != root && !clean.startsWith(root + u'/'))
        return;
    const QStringList names = NamesNotUtf8(clean);
    // A folder that now reads cleanly drops its earlier entry.
    if (names.isEmpty())
        m_notListed.remove(clean);
    else
        m_notListed[clean] = names;
    QStringList shown;
    // The note is rebuilt from every noted folder each time. A subfolder's names carry their path
    // relative to the root: root /r and folder /r/a/b give "a/b/name".
    for (auto at = m_notListed.cbegin(); at != m_notListed.cend(); ++at) {
        const QString prefix = at.key() == root ? QString() : QDir(root).relativeFilePath(at.key()) + u'/';
        for (const QString &name : at.value())
            shown.append(prefix + name);
    }
    NotListedNote->setText(
        QStringLiteral("Not listed, as their names are not valid UTF-8 (rename them to open them): %1")
            .arg(shown.join(QStringLiteral(", "))));
    // The note is hidden when no folder has such names.
    NotListedNote->setVisible(!shown.isEmpty());
}

void TProjectExplorerForm::ClearNamesNotListed()
{
    // Emptied whenever the root changes or is refreshed, so names from an old root do not linger.
    m_notListed.clear();
    NotListedNote->hide();
}

void TProjectExplorerForm::DoUpdateUI()
{
    const bool connected = Frame->Connected();
    acFTPconnect->setChecked(connected);
    // acRefresh, acViewList and acViewReport stay enabled, since refresh also works on the local
    // page.
    for (QAction *a : {acChangeParentDir, acDelete, acMKD, acDownloadFile, acRename, acCHMOD})
        a->setEnabled(connected);
}
