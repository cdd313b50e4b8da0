#pragma once
// TProjectExplorerForm ("Project Explorer"): the dockable window that owns the
// active project. It starts or stops the built-in HTTP server to match the
// project's preview mode and hands it the document root; it shows the local
// document root as a tree of files and the project's remote folder on its FTP
// account.

#include "ftp/FtpTransfer.h"
#include "shell/DockableForm.h"

#include <QMap>
#include <QStringList>
#include <QUuid>

#include <functional>

class QAction;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class TFtpBrowserFrame;
class TIniFile;

class TProjectExplorerForm : public TDockableForm
{
public:
    // projectPath: the program's "project/" folder.
    TProjectExplorerForm(TIniFile &projects, TIniFile &settings, const QString &projectPath, QWidget *parent = nullptr);
    ~TProjectExplorerForm() override;

    // Makes the project active: its mode starts or stops the built-in
    // server, its root becomes the local path. Written to settings
    // "Application" "Project" at once.
    void SetActiveProject(const QUuid &project);
    const QUuid &ActiveProjectId() const { return m_project; }
    // The document root: the local path when that folder exists, else the
    // program's project folder; ending in "/".
    QString GetDocumentPath() const;
    QString LocalPathText() const;
    // A new root folder chosen by the user (or set by SetActiveProject).
    void LocalPathChange(const QString &folder);
    QUuid GetSession() const;
    QString ReadSettings(const QString &key, const QString &defaultValue) const;

    void ShowLocalView();
    void ShowRemoteView();
    bool RemoteViewShown() const;
    void acFTPconnectExecute();
    void acRefreshExecute();
    void DoUpdateUI();
    // The file-type list: "Name|masks|Name|masks..." as the editor data
    // module builds it from the highlighters (masks separated by ";"). The
    // first entry is applied.
    void SetFilterText(const QString &filters);
    QString CurrentMasks() const;

    TFtpBrowserFrame *Frame = nullptr;
    QComboBox *cmViewPort = nullptr;
    QLineEdit *LocalPath = nullptr;
    QToolButton *LocalPathButton = nullptr;
    QTreeView *LocalView = nullptr;
    QFileSystemModel *LocalModel = nullptr;
    // Names the list cannot show (not valid UTF-8) in the folders it has
    // read, said below it; hidden while there are none.
    QLabel *NotListedNote = nullptr;
    QComboBox *FilterEdit = nullptr;
    QStackedWidget *PageControl = nullptr;
    QAction *acRefresh = nullptr, *acFTPconnect = nullptr, *acProjectManager = nullptr, *acProjectOptions = nullptr,
            *acChangeParentDir = nullptr, *acMKD = nullptr, *acRename = nullptr, *acDelete = nullptr,
            *acCHMOD = nullptr, *acViewList = nullptr, *acViewReport = nullptr, *acDownloadFile = nullptr;

    // The main window's part.
    std::function<void(const QString &fileName)> OnOpenLocalFile;
    std::function<void(const QString &localCopy, const QString &remotePath, const QUuid &account,
                       const TRemoteStamp &stamp)>
        OnOpenRemoteFile;
    std::function<void()> OnProjectManager;
    std::function<void()> OnProjectOptions;
    std::function<QString(const QString &current)> OnBrowseFolder;

private:
    void ApplyFilter();

    TIniFile &m_projects;
    TIniFile &m_settings;
    // Notes the names of a folder the list read that it cannot show.
    void NoteNamesNotListed(const QString &folder);
    void ClearNamesNotListed();

    QMap<QString, QStringList> m_notListed; // by folder
    QString m_projectPath;
    QUuid m_project;
};
