#pragma once
// TFileExplorerForm ("File Explorer"): the local folders as a tree over the
// list of the chosen folder's entries (hidden ones included, sortable by
// name, size, type and date), filtered by a file type from the filter list at
// the bottom. A double click opens a file in the editor or enters a folder.
// Both views have the window's own context menu (Open, Copy Path, Open
// Containing Folder, Rename, Move to Trash), which the tool bar's check action
// turns on and off. The folder the list shows is kept in "Application"
// "LastPath".

#include "shell/DockableForm.h"

#include <QString>

#include <functional>

class QAbstractItemView;
class QAction;
class QComboBox;
class QFileSystemModel;
class QMenu;
class QModelIndex;
class QToolBar;
class QTreeView;

class TFileExplorerForm : public TDockableForm
{
public:
    explicit TFileExplorerForm(QWidget *parent = nullptr);

    QToolBar *ToolBar = nullptr;
    QAction *acContextMenu = nullptr;
    QTreeView *LocalTreeView = nullptr;
    QTreeView *LocalListView = nullptr;
    QComboBox *FilterEdit = nullptr;
    QFileSystemModel *TreeModel = nullptr;
    QFileSystemModel *ListModel = nullptr;
    QMenu *ContextMenu = nullptr;

    // The filter list: "text|masks" pairs joined by "|" (masks separated by
    // ";"; "*.*" lets every file through). The first entry is applied.
    void SetFilterText(const QString &filters);
    void FilterEdit_OnChange();
    // The masks of the chosen filter entry.
    QString CurrentMasks() const;

    // The folder the list shows; the tree follows it.
    QString Folder() const { return m_folder; }
    void SetFolder(const QString &folder);

    void LocalListViewDblClick();
    // Turns the context menus of both views on or off.
    void ExecContextMenu();

    // The context menu's commands, on a full path.
    void OpenEntry(const QString &path);
    void CopyPath(const QString &path);
    void OpenContainingFolder(const QString &path);
    // Renames to newName (a name, not a path); false, with the reason shown,
    // when that cannot be done.
    bool RenameEntry(const QString &path, const QString &newName);
    // Asks first; false when the user declined or the move failed (shown).
    bool TrashEntry(const QString &path);

    // Opens a file in the editor.
    std::function<void(const QString &file)> OnOpenFile;
    // An entry changed its name (so that open documents can follow).
    std::function<void(const QString &oldPath, const QString &newPath)> OnRenamed;
    // Asks for the new name of an entry; empty: cancelled. Tests replace it.
    std::function<QString(const QString &oldName)> OnAskNewName;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Reads the folder tree from the root, once.
    void StartListing();
    void ShowContextMenu(QAbstractItemView *view, const QPoint &at);
    QString PathOf(const QModelIndex &index) const;
    QString m_folder;
    bool m_listing = false;
};
