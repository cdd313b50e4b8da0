// The project and FTP commands of the main window: the project explorer and
// the FTP explorer (created with the other tool windows), remote open and
// save, the project dialogs and the FTP accounts dialog.

#include "platform/Guid.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "settings/Configuration.h"
#include "settings/MessageBoxes.h"
#include "shell/CustomMainForm.h"
#include "shell/EditorForm.h"
#include "ftpui/FtpBrowserFrame.h"
#include "ftpui/FtpExplorerForm.h"
#include "ftpui/FtpManagerForm.h"
#include "projects/ProjectExplorerForm.h"
#include "projects/ProjectManagerForm.h"
#include "projects/ProjectOptionsForm.h"
#include "workspace/AccountManager.h"
#include "workspace/Credentials.h"
#include "workspace/ProjectManager.h"

#include <QAction>
#include <QFileInfo>

// Builds the project explorer and the FTP explorer, docks them and routes their callbacks to the
// main window's file loading and dialogs; SettingsIni and ProjectsIni are dereferenced, so they
// must be set before this runs.
void TCustomMainForm::CreateProjectTools()
{
    // Stored credentials are read under the passphrase of the settings.
    SetCredentialPassphrase(ReadCredentialPassphrase(*SettingsIni));

    ProjectExplorer = new TProjectExplorerForm(*ProjectsIni, *SettingsIni, Paths.ProjectPath, this);
    ProjectExplorer->OnOpenLocalFile = [this](const QString &fileName) { LoadFile(fileName, false, 0); };
    // A remote open passes the local copy together with its remote path, account and stamp to
    // LoadFile, so the document keeps its remote origin.
    ProjectExplorer->OnOpenRemoteFile = [this](const QString &localCopy, const QString &remotePath,
                                               const QUuid &account, const TRemoteStamp &stamp) {
        LoadFile(localCopy, remotePath, account, stamp);
    };
    ProjectExplorer->OnProjectManager = [this] { ExecOpenProject(); };
    ProjectExplorer->OnProjectOptions = [this] { ExecProjectOptions(); };
    AddDockableForm(ProjectExplorer, Qt::LeftDockWidgetArea);
    // The active project kept in the settings is restored once the explorer is docked.
    ProjectExplorer->SetActiveProject(ReadActiveProject(*SettingsIni));

    FtpExplorer = new TFtpExplorerForm(this);
    FtpExplorer->OnOpenFile = [this](const QString &localCopy, const QString &remotePath, const QUuid &account,
                                     const TRemoteStamp &stamp) { LoadFile(localCopy, remotePath, account, stamp); };
    // When saving remotely, the explorer asks for the active document's bytes; it gets false when
    // no document is active or SaveToBytes fails.
    FtpExplorer->OnDocumentBytes = [this](QByteArray &data) {
        TEditorForm *form = GetActiveFrame();
        return form && form->SaveToBytes(data);
    };
    FtpExplorer->OnSaved = [this](const QUuid &account, const QString &remotePath, const QString &name,
                                  const TRemoteStamp &stamp) {
        // After a remote save, the active document is bound to the account, remote path, stamp and
        // local name it was saved under, then PostSaveFile runs; the active frame is looked up
        // again here.
        if (TEditorForm *form = GetActiveFrame()) {
            form->SetSession(account);
            form->SetRemoteFile(remotePath);
            form->SetRemoteStamp(stamp);
            form->SetLocalFile(name);
            form->PostSaveFile();
        }
    };
    FtpExplorer->OnEditAccounts = [this] { return ShowFtpAccounts(); };
    AddDockableForm(FtpExplorer, Qt::RightDockWidgetArea);
    // Docked but hidden; ExecFTPExplorer or a modal open or save brings it up.
    FtpExplorer->hide();
}

bool TCustomMainForm::ShowFtpAccounts()
{
    // The dialog edits AccountsIni; the result is true only when the user accepts it.
    TFtpManagerForm dialog(*AccountsIni, *SettingsIni, this);
    return dialog.exec() == QDialog::Accepted;
}

bool TCustomMainForm::ShowProjectOptions(const QUuid &project)
{
    // ExecProjectOptions and ExecNewProject both come through here, the latter with a fresh GUID
    // as the selected project.
    TProjectOptionsForm dialog(*ProjectsIni, *AccountsIni, *SettingsIni, Paths.ProjectPath, this);
    dialog.SetProposedFolder(ProposedFolder());
    // A project activated in the dialog becomes the explorer's active project at once, before the
    // dialog closes.
    dialog.OnActivate = [this](const QUuid &id) { ProjectExplorer->SetActiveProject(id); };
    dialog.SetSelProject(project);
    const bool applied = dialog.exec() == QDialog::Accepted;
    // Its account dialog may have changed accounts.
    if (FtpExplorer)
        FtpExplorer->AccountsChanged();
    return applied;
}

void TCustomMainForm::ExecProjectExplorer()
{
    ShowToolWindow(ProjectExplorer);
}

void TCustomMainForm::ExecFTPExplorer()
{
    // While the explorer is running as a modal open or save dialog, the browse command leaves it
    // alone.
    if (FtpExplorer->ModalDialog())
        return;
    FtpExplorer->SetDialogStyle(fdsBrowse);
    ShowToolWindow(FtpExplorer);
}

void TCustomMainForm::ExecOpenRemote()
{
    FtpExplorer->ShowModal(fdsOpen);
}

void TCustomMainForm::ExecSaveAsRemote()
{
    TEditorForm *form = GetActiveFrame();
    if (!form)
        return;
    // The save dialog proposes the name part of the active document's local file, for example
    // "index.php" for "/srv/site/index.php".
    FtpExplorer->ShowModal(fdsSave, QFileInfo(form->LocalFile()).fileName());
}

void TCustomMainForm::ExecProjectOptions()
{
    ShowProjectOptions(ProjectExplorer->ActiveProjectId());
}

void TCustomMainForm::ExecNewProject()
{
    ShowProjectOptions(CreateGUID());
}

void TCustomMainForm::ExecOpenProject()
{
    TProjectManagerForm dialog(*ProjectsIni, this);
    // Editing goes through ShowProjectOptions, so account changes made from there also reach the
    // FTP explorer.
    dialog.OnEditProject = [this](const QUuid &project) { return ShowProjectOptions(project); };
    dialog.OnActivate = [this](const QUuid &project) { ProjectExplorer->SetActiveProject(project); };
    dialog.exec();
}

void TCustomMainForm::ExecFTPAccounts()
{
    ShowFtpAccounts();
    // The FTP explorer is refreshed whether or not the dialog was accepted.
    if (FtpExplorer)
        FtpExplorer->AccountsChanged();
}
