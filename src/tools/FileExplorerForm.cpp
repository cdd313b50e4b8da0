/*
 * Hosts a dockable window with a folder-only tree over a list of one folder's entries. SetFolder
 * is the one place that moves the list, selects the matching tree node and stores LastPath. The
 * tree's selection feeds back into SetFolder, and a comparison with m_folder stops the loop. File
 * system reading is put off: the constructor only resolves the starting folder, and StartListing
 * roots the tree once, the first time showEvent or SetFolder runs. The context menu is rebuilt for
 * each clicked path. Its commands are public methods, and rename and trash move m_folder when it
 * lies inside the changed entry.
 */
#include "tools/FileExplorerForm.h"
#include "controls/FilterCombo.h"
#include "controls/ShellColumnsModel.h"
#include "controls/ThemeIconCache.h"

#include "platform/IniFile.h"
#include "settings/Configuration.h"
#include "settings/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Section and key in SettingsIni that hold the last folder shown.
const QString kApplication = QStringLiteral("Application");
const QString kLastPath = QStringLiteral("LastPath");

// Returns an empty string when the dialog is cancelled, which the caller treats like an unchanged
// name.
QString AskNewName(QWidget *parent, const QString &oldName)
{
    bool ok = false;
    const QString name = QInputDialog::getText(parent, QStringLiteral("Rename"), QStringLiteral("New name:"),
                                               QLineEdit::Normal, oldName, &ok);
    return ok ? name : QString();
}

} // namespace

TFileExplorerForm::TFileExplorerForm(QWidget *parent)
    : TDockableForm(QStringLiteral("FileExplorerForm"), QStringLiteral("File Explorer"), parent)
{
    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    ToolBar = new QToolBar(client);
    ToolBar->setObjectName(QStringLiteral("FileExplorerToolBar"));
    ToolBar->setIconSize(QSize(16, 16));
    acContextMenu = ToolBar->addAction(QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                       QStringLiteral("Enable / Disable System Context Menu"));
    acContextMenu->setObjectName(QStringLiteral("acContextMenu"));
    acContextMenu->setCheckable(true);
    connect(acContextMenu, &QAction::triggered, this, [this] {
        // The action has checked itself already; ExecContextMenu inverts it.
        acContextMenu->setChecked(!acContextMenu->isChecked());
        ExecContextMenu();
    });

    // Folders only, from the root of the file system.
    TreeModel = new QFileSystemModel(this);
    // Both models share FileListIcons as their icon provider.
    TreeModel->setIconProvider(&FileListIcons());
    // AllDirs without Files keeps the tree to folders; Hidden includes hidden folders.
    TreeModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
    LocalTreeView = new QTreeView(client);
    LocalTreeView->setObjectName(QStringLiteral("LocalTreeView"));
    LocalTreeView->setModel(TreeModel);
    // Only the name column shows in the tree.
    for (int column = 1; column < TreeModel->columnCount(); ++column)
        LocalTreeView->hideColumn(column);
    LocalTreeView->setHeaderHidden(true);

    // Files and folders of one folder; folders pass every filter.
    ListModel = new TShellColumnsModel(this);
    ListModel->setIconProvider(&FileListIcons());
    ListModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // With disables off, files that fail the masks are hidden rather than shown greyed.
    ListModel->setNameFilterDisables(false);
    LocalListView = new QTreeView(client);
    LocalListView->setObjectName(QStringLiteral("LocalListView"));
    LocalListView->setModel(ListModel);
    LocalListView->setRootIsDecorated(false);
    LocalListView->setItemsExpandable(false);
    LocalListView->setSortingEnabled(true);
    LocalListView->sortByColumn(0, Qt::AscendingOrder);
    LocalListView->setSelectionMode(QAbstractItemView::SingleSelection);
    // No in-place editing: renames go only through the context menu's Rename.
    LocalListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LocalListView->header()->setStretchLastSection(false);
    LocalListView->header()->setSectionResizeMode(0, QHeaderView::Stretch);

    auto *splitter = new QSplitter(Qt::Vertical, client);
    splitter->setObjectName(QStringLiteral("FileExplorerSplitter"));
    splitter->addWidget(LocalTreeView);
    splitter->addWidget(LocalListView);
    // The list gets twice the tree's share of extra height.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);

    FilterEdit = new QComboBox(client);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    connect(FilterEdit, &QComboBox::currentIndexChanged, this, [this] { FilterEdit_OnChange(); });

    layout->addWidget(ToolBar);
    layout->addWidget(splitter, 1);
    layout->addWidget(FilterEdit);
    setWidget(client);

    ContextMenu = new QMenu(this);
    ContextMenu->setObjectName(QStringLiteral("FileExplorerContextMenu"));
    // Each view reports its own pointer, so ShowContextMenu can hit-test in the right view and
    // PathOf can tell which model the index belongs to.
    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(LocalTreeView), static_cast<QAbstractItemView *>(LocalListView)}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &at) { ShowContextMenu(view, at); });
    }

    // The tree's selection drives the list; the m_folder comparison stops the loop when SetFolder
    // itself selected the node.
    connect(LocalTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                const QString path = TreeModel->filePath(current);
                if (!path.isEmpty() && path != m_folder)
                    SetFolder(path);
            });
    // A double click, or Enter.
    connect(LocalListView, &QAbstractItemView::activated, this, [this] { LocalListViewDblClick(); });

    // The tree fills in as its folders are read: the chosen one is kept in view.
    connect(TreeModel, &QFileSystemModel::directoryLoaded, this, [this] {
        // QFileSystemModel fills in folders as they load, so the selected node is scrolled back
        // into view after each load.
        if (LocalTreeView->currentIndex().isValid())
            LocalTreeView->scrollTo(LocalTreeView->currentIndex());
    });

    // An all-files filter is in place before any folder is listed.
    SetFilterText(QStringLiteral("All Formats|*.*"));
    // Without SettingsIni, or when LastPath is empty or no longer a folder, the list starts in the
    // home folder.
    QString folder = SettingsIni ? SettingsIni->ReadString(kApplication, kLastPath, QString()) : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // The folders are read when the window is first shown (or asked for
    // another folder): a hidden window reads nothing while the program starts.
    m_folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The context menus start on, with the action checked.
    ExecContextMenu();
}

void TFileExplorerForm::SetFilterText(const QString &filters)
{
    SetFilterItems(FilterEdit, filters);
    // Called directly, so the first entry's masks apply whether or not filling the combo emitted a
    // change.
    FilterEdit_OnChange();
}

QString TFileExplorerForm::CurrentMasks() const
{
    // Each combo item carries its masks as item data.
    return FilterEdit->currentData().toString();
}

void TFileExplorerForm::FilterEdit_OnChange()
{
    // Masks are matched as masks, without regard to case.
    ListModel->setNameFilters(NameFilterMasks(CurrentMasks()));
}

void TFileExplorerForm::showEvent(QShowEvent *event)
{
    TDockableForm::showEvent(event);
    // Only the first show starts reading; later shows, or a show after SetFolder already started
    // listing, do nothing more.
    if (m_listing)
        return;
    // The tree is read even where the remembered folder has gone meanwhile.
    StartListing();
    SetFolder(m_folder);
}

void TFileExplorerForm::StartListing()
{
    if (m_listing)
        return;
    m_listing = true;
    // Setting the root path is what makes QFileSystemModel begin reading and watching from "/".
    TreeModel->setRootPath(QStringLiteral("/"));
    LocalTreeView->setRootIndex(TreeModel->index(QStringLiteral("/")));
}

void TFileExplorerForm::SetFolder(const QString &folder)
{
    // Paths are stored clean and absolute, so the equality and prefix tests in the rename and
    // trash code compare like forms: "/a/b/../c/" becomes "/a/c".
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // A path that is not a folder changes nothing: the list, the tree and LastPath stay as they
    // were.
    if (!QFileInfo(clean).isDir())
        return;
    StartListing();
    // m_folder is set before the tree selection moves, so the tree's currentChanged handler sees
    // an equal path and does not call back in.
    m_folder = clean;
    // setRootPath returns the folder's index in the list model, which becomes the list's root.
    LocalListView->setRootIndex(ListModel->setRootPath(clean));
    const QModelIndex inTree = TreeModel->index(clean);
    if (inTree.isValid() && LocalTreeView->currentIndex() != inTree) {
        LocalTreeView->setCurrentIndex(inTree);
        LocalTreeView->scrollTo(inTree);
    }
    // Every successful change is saved at once.
    if (SettingsIni)
        SettingsIni->WriteString(kApplication, kLastPath, clean);
}

QString TFileExplorerForm::PathOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return QString();
    // An invalid index gives an empty path, which callers treat as nothing clicked.
    if (index.model() == TreeModel)
        return TreeModel->filePath(index);
    return ListModel->filePath(index);
}

void TFileExplorerForm::LocalListViewDblClick()
{
    const QString path = PathOf(LocalListView->currentIndex());
    if (!path.isEmpty())
        OpenEntry(path);
}

void TFileExplorerForm::ExecContextMenu()
{
    // Flips the check and applies it: NoContextMenu stops customContextMenuRequested, so the menu
    // stays off for both views.
    acContextMenu->setChecked(!acContextMenu->isChecked());
    const Qt::ContextMenuPolicy policy = acContextMenu->isChecked() ? Qt::CustomContextMenu : Qt::NoContextMenu;
    LocalTreeView->setContextMenuPolicy(policy);
    LocalListView->setContextMenuPolicy(policy);
}

void TFileExplorerForm::ShowContextMenu(QAbstractItemView *view, const QPoint &at)
{
    // A click on empty space shows no menu. The menu is rebuilt each time, and its lambdas capture
    // the path by value.
    const QString path = PathOf(view->indexAt(at));
    if (path.isEmpty())
        return;
    ContextMenu->clear();
    ContextMenu->addAction(QStringLiteral("&Open"), this, [this, path] { OpenEntry(path); });
    ContextMenu->addAction(QStringLiteral("&Copy Path"), this, [this, path] { CopyPath(path); });
    ContextMenu->addAction(QStringLiteral("Open Containing &Folder"), this,
                           [this, path] { OpenContainingFolder(path); });
    ContextMenu->addSeparator();
    ContextMenu->addAction(QStringLiteral("&Rename..."), this, [this, path] {
        const QString oldName = QFileInfo(path).fileName();
        // OnAskNewName, when set, replaces the input dialog.
        const QString name = OnAskNewName ? OnAskNewName(oldName) : AskNewName(this, oldName);
        // A cancelled or unchanged name does nothing.
        if (!name.isEmpty() && name != oldName)
            RenameEntry(path, name);
    });
    ContextMenu->addAction(QStringLiteral("Move to &Trash"), this, [this, path] { TrashEntry(path); });
    ContextMenu->popup(view->viewport()->mapToGlobal(at));
}

void TFileExplorerForm::OpenEntry(const QString &path)
{
    const QFileInfo info(path);
    // Folders are entered, and files go to OnOpenFile as absolute paths; a path that is neither,
    // or a file with no handler, is ignored.
    if (info.isDir())
        SetFolder(path);
    else if (info.isFile() && OnOpenFile)
        OnOpenFile(info.absoluteFilePath());
}

void TFileExplorerForm::CopyPath(const QString &path)
{
    QApplication::clipboard()->setText(QDir::toNativeSeparators(path));
}

void TFileExplorerForm::OpenContainingFolder(const QString &path)
{
    // Opens the entry's parent folder through the desktop's handler for local URLs.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool TFileExplorerForm::RenameEntry(const QString &path, const QString &newName)
{
    const QString name = newName.trimmed();
    // The name is trimmed first (" a.txt " becomes "a.txt"), and a name with a slash or one that
    // is "." or ".." is refused. The message shows the name as typed.
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String("..")) {
        Error(QStringLiteral("%1 is not a valid filename").arg(newName));
        return false;
    }
    const QFileInfo info(path);
    const QString target = info.absoluteDir().filePath(name);
    // An existing entry is never replaced.
    if (QFileInfo::exists(target)) {
        Error(QStringLiteral("%1 already exists.").arg(target));
        return false;
    }
    if (!QDir().rename(info.absoluteFilePath(), target)) {
        Error(QStringLiteral("%1 could not be renamed.").arg(info.absoluteFilePath()));
        return false;
    }
    // OnRenamed fires only after a successful rename, with the old and new absolute paths.
    if (OnRenamed)
        OnRenamed(info.absoluteFilePath(), target);
    // If the renamed folder is or contains the shown one, the list follows: with m_folder
    // "/x/old/sub" and "/x/old" renamed to "new", it moves to "/x/new/sub". The added '/' keeps
    // "/x/older" from matching "/x/old".
    if (info.isDir() && (m_folder == info.absoluteFilePath() || m_folder.startsWith(info.absoluteFilePath() + u'/')))
        SetFolder(target + m_folder.mid(info.absoluteFilePath().size()));
    return true;
}

bool TFileExplorerForm::TrashEntry(const QString &path)
{
    const QFileInfo info(path);
    if (Question(QStringLiteral("Move %1 to the trash?").arg(info.absoluteFilePath())) != mrYes)
        return false;
    const QString entry = info.absoluteFilePath();
    if (!QFile::moveToTrash(entry)) {
        Error(QStringLiteral("%1 could not be moved to the trash.").arg(entry));
        return false;
    }
    // If the trashed entry is or contains the shown folder, the list moves to the entry's parent;
    // the '/' suffix guards prefix matches as in RenameEntry.
    if (m_folder == entry || m_folder.startsWith(entry + u'/'))
        SetFolder(info.absolutePath());
    return true;
}
