/*
 * Edits one project's record: its name, HTTP server mode, local root and address, FTP account, and
 * remote root and address. SetSelProject loads a record into the fields and must run before Apply.
 * The local fields show one of two cached pairs: the project's own URL and path for the internal
 * server, or the shared server settings for a third-party one. cmbxHTTPServerChange saves the pair
 * being left before ShowMode shows the next. DoApply validates, writes the project section and,
 * for a third-party server, the shared settings. It then activates the project and accepts.
 */
#include "projects/ProjectOptionsForm.h"

#include "http/PreviewUrl.h"
#include "settings/MessageBoxes.h"

#include "platform/Guid.h"
#include "platform/IniFile.h"
#include "shell/ActiveProject.h"
#include "controls/DialogButtons.h"
#include "ftpui/FtpAccountForm.h"
#include "controls/HeaderBand.h"
#include "workspace/AccountManager.h"
#include "workspace/ProjectManager.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The first account entry, carrying a null identifier, stands for a project without an FTP
// account.
const QString kNoAccount = QStringLiteral("-- None --");

} // namespace

TProjectOptionsForm::TProjectOptionsForm(TIniFile &projects, TIniFile &accounts, TIniFile &settings,
                                         const QString &projectPath, QWidget *parent)
    : QDialog(parent), m_projects(projects), m_accounts(accounts), m_settings(settings), m_projectPath(projectPath)
{
    setObjectName(QStringLiteral("ProjectOptionsForm"));
    setWindowTitle(QStringLiteral("Project Options"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    Header = new THeaderBand(QStringLiteral("Project:"), QString(), this);
    layout->addWidget(Header);

    // A line edit in a group's form, with the hint the header shows for it.
    const auto lineEdit = [this](QFormLayout *form, const QString &name, const QString &caption,
                                 const QString &hint) {
        auto *edit = new QLineEdit(form->parentWidget());
        edit->setObjectName(name);
        form->addRow(caption, edit);
        Header->WatchHint(edit, hint);
        return edit;
    };

    auto *projectGroup = new QGroupBox(QStringLiteral("Project"), this);
    auto *projectForm = new QFormLayout(projectGroup);
    edProjectName = lineEdit(projectForm, QStringLiteral("edProjectName"), QStringLiteral("Project Name"),
                             QStringLiteral("Project name"));

    auto *localGroup = new QGroupBox(QStringLiteral("Local Side"), this);
    auto *localForm = new QFormLayout(localGroup);
    cmbxHTTPServer = new QComboBox(localGroup);
    cmbxHTTPServer->setObjectName(QStringLiteral("cmbxHTTPServer"));
    // The item order is the stored mode number: index 0 internal, 1 third party, 2 none.
    // SetSelProject, ShowMode and DoApply all use the combo index directly as that mode.
    cmbxHTTPServer->addItems({QStringLiteral("-- Internal HTTP Server --"),
                              QStringLiteral("-- 3rd Party HTTP Server --"), QStringLiteral("-- None --")});
    localForm->addRow(QStringLiteral("HTTP Server"), cmbxHTTPServer);
    Header->WatchHint(cmbxHTTPServer, QStringLiteral("Select the server which you want to use"));
    auto *pathRow = new QHBoxLayout;
    edLocalPath = new QLineEdit(localGroup);
    edLocalPath->setObjectName(QStringLiteral("edLocalPath"));
    LocalPathButton = new QToolButton(localGroup);
    LocalPathButton->setText(QStringLiteral("..."));
    pathRow->addWidget(edLocalPath, 1);
    pathRow->addWidget(LocalPathButton);
    localForm->addRow(QStringLiteral("Root Directory"), pathRow);
    Header->WatchHint(edLocalPath, QStringLiteral("Local document root"));
    edLocalURL =
        lineEdit(localForm, QStringLiteral("edLocalURL"), QStringLiteral("Base URL"), QStringLiteral("Local URL"));

    auto *remoteGroup = new QGroupBox(QStringLiteral("Remote Side"), this);
    auto *remoteForm = new QFormLayout(remoteGroup);
    auto *accountRow = new QHBoxLayout;
    cmbxFTPAccount = new QComboBox(remoteGroup);
    cmbxFTPAccount->setObjectName(QStringLiteral("cmbxFTPAccount"));
    AccountButton = new QToolButton(remoteGroup);
    AccountButton->setObjectName(QStringLiteral("AccountButton"));
    AccountButton->setText(QStringLiteral("..."));
    accountRow->addWidget(cmbxFTPAccount, 1);
    accountRow->addWidget(AccountButton);
    remoteForm->addRow(QStringLiteral("FTP Account"), accountRow);
    Header->WatchHint(cmbxFTPAccount, QStringLiteral("Select the server FTP account"));
    edRemotePath = lineEdit(remoteForm, QStringLiteral("edRemotePath"), QStringLiteral("Remote Path"),
                            QStringLiteral("Remote document root"));
    edRemoteURL =
        lineEdit(remoteForm, QStringLiteral("edRemoteURL"), QStringLiteral("Base URL"), QStringLiteral("Remote URL"));

    auto *groups = new QVBoxLayout;
    groups->setContentsMargins(8, 4, 8, 4);
    for (QGroupBox *group : {projectGroup, localGroup, remoteGroup})
        groups->addWidget(group);
    layout->addLayout(groups);
    AddApplyCancelRow(this, layout, ApplyButton, CancelButton);
    ApplyButton->setDefault(true);

    connect(cmbxHTTPServer, &QComboBox::currentIndexChanged, this, [this] { cmbxHTTPServerChange(); });
    // Keeps m_account in step with whatever the user picks. Refills done under a signal blocker
    // set m_account themselves.
    connect(cmbxFTPAccount, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_account = cmbxFTPAccount->itemData(index).toUuid(); });
    connect(AccountButton, &QToolButton::clicked, this, [this] { DoEditFTPAccount(); });
    // An empty result from the picker means a cancel, so the typed path is kept.
    connect(LocalPathButton, &QToolButton::clicked, this, [this] {
        const QString folder = OnBrowseFolder(edLocalPath->text());
        if (!folder.isEmpty())
            edLocalPath->setText(folder);
    });
    connect(ApplyButton, &QPushButton::clicked, this, [this] { DoApply(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Default handlers. They are public members, so a caller may replace them after construction,
    // for example to avoid modal dialogs.
    OnEditAccount = [this](const QUuid &account) {
        TFtpAccountForm dialog(m_accounts, this);
        dialog.SetAccount(account);
        return dialog.exec() == QDialog::Accepted;
    };
    OnBrowseFolder = [this](const QString &current) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Root Directory"), current);
    };
    // Fixed width, and the height the laid-out groups need.
    resize(460, sizeHint().height());
}

void TProjectOptionsForm::SetSelProject(const QUuid &project)
{
    // Reloading the project already shown would overwrite whatever the user has typed, so that
    // call is ignored.
    if (m_loaded && project == m_project)
        return;
    m_loaded = true;
    m_project = project;
    const QString section = GUIDToString(project);
    const TProjectRecord defaults;
    m_ownURL = m_projects.ReadString(section, kProjectLocalURL, defaults.LocalURL);
    m_serverURL = m_settings.ReadString(kExternalServerSection, kExternalServerUrlKey, kDefaultServerUrl);
    m_ownPath = m_projects.ReadString(section, kProjectLocalPath, QString());
    if (m_ownPath.isEmpty())
        m_ownPath = m_projects.SectionExists(section) || m_proposedFolder.isEmpty() ? m_projectPath : m_proposedFolder;
    m_serverPath = m_settings.ReadString(kExternalServerSection, kExternalDocumentPathKey, QString());
    if (m_serverPath.isEmpty())
        m_serverPath = m_projectPath;
    int mode = m_projects.ReadInteger(section, kProjectHttpServer, hsmInternal);
    // An out-of-range stored mode, for example 7, is treated as internal, so the combo index and
    // ShowMode stay within the three items.
    if (mode < hsmInternal || mode > hsmNone)
        mode = hsmInternal;
    edProjectName->setText(m_projects.ReadString(section, kProjectName, defaults.ProjectName));
    edRemoteURL->setText(m_projects.ReadString(section, kProjectRemoteURL, defaults.RemoteURL));
    edRemotePath->setText(m_projects.ReadString(section, kProjectRemotePath, defaults.RemotePath));
    // m_mode is set first and the combo's signal is blocked. Otherwise cmbxHTTPServerChange would
    // file the previous project's field texts into this project's cached pairs. ShowMode is then
    // called by hand instead.
    m_mode = mode;
    {
        const QSignalBlocker block(cmbxHTTPServer);
        cmbxHTTPServer->setCurrentIndex(mode);
    }
    ShowMode(mode);
    QUuid account;
    TryStringToGUID(m_projects.ReadString(section, kProjectFTPAccount, GUIDToString(QUuid())), account);
    m_account = account;
    PopulateAccountList();
}

void TProjectOptionsForm::PopulateAccountList(bool clearOnly)
{
    // The refill below changes the combo's selection, so the wanted identifier is taken before the
    // combo is cleared.
    const QUuid account = m_account;
    const QSignalBlocker block(cmbxFTPAccount);
    cmbxFTPAccount->clear();
    if (clearOnly)
        return;
    cmbxFTPAccount->addItem(kNoAccount, QUuid());
    for (const TStoreRecord &record : ReadAccountList(m_accounts))
        cmbxFTPAccount->addItem(record.Text, record.Id);
    // An identifier no longer among the accounts, for example one deleted elsewhere, selects the
    // None entry. m_account becomes null because the blocked signal cannot update it.
    const int index = cmbxFTPAccount->findData(account);
    cmbxFTPAccount->setCurrentIndex(index < 0 ? 0 : index);
    m_account = cmbxFTPAccount->currentData().toUuid();
}

void TProjectOptionsForm::ShowMode(int mode)
{
    // In mode none the local fields are blanked and disabled. Otherwise they show the internal or
    // third-party cached pair.
    const bool none = mode == hsmNone;
    edLocalURL->setText(none ? QString() : mode == hsmInternal ? m_ownURL : m_serverURL);
    edLocalPath->setText(none ? QString() : mode == hsmInternal ? m_ownPath : m_serverPath);
    edLocalURL->setEnabled(!none);
    edLocalPath->setEnabled(!none);
    LocalPathButton->setEnabled(!none);
}

void TProjectOptionsForm::cmbxHTTPServerChange()
{
    // Saves the texts of the mode being left before they are replaced. Leaving none saves nothing,
    // because its fields were blank. Example: from internal to third party, the typed URL goes
    // into m_ownURL and the field then shows m_serverURL.
    if (m_mode == hsmInternal) {
        m_ownURL = edLocalURL->text();
        m_ownPath = edLocalPath->text();
    } else if (m_mode == hsmThirdParty) {
        m_serverURL = edLocalURL->text();
        m_serverPath = edLocalPath->text();
    }
    m_mode = cmbxHTTPServer->currentIndex();
    ShowMode(m_mode);
}

void TProjectOptionsForm::DoEditFTPAccount()
{
    const QUuid before = m_account;
    // With no account chosen, a new identifier is handed to the account dialog, so a new account
    // is created.
    const QUuid account = m_account.isNull() ? CreateGUID() : m_account;
    if (OnEditAccount(account)) {
        // After a successful edit, the refill re-selects this identifier, which may be a newly
        // created account. On cancel the previous choice is restored.
        m_account = account;
        PopulateAccountList();
    } else {
        m_account = before;
    }
}

bool TProjectOptionsForm::DoApply()
{
    const int mode = cmbxHTTPServer->currentIndex();
    // Every failing field is marked before returning, so the user sees all problems at once rather
    // than the first.
    bool valid = true;
    const auto check = [&](QWidget *field, bool ok) {
        if (!ok) {
            MarkInvalid(field);
            valid = false;
        }
    };
    check(edProjectName, !edProjectName->text().trimmed().isEmpty());
    if (mode != hsmNone) {
        check(edLocalURL, !edLocalURL->text().trimmed().isEmpty());
        // The root must name an existing directory. Unlike the other fields it is not trimmed, so
        // surrounding spaces count as part of the path.
        check(edLocalPath, !edLocalPath->text().isEmpty() && QFileInfo(edLocalPath->text()).isDir());
    }
    check(edRemoteURL, !edRemoteURL->text().trimmed().isEmpty());
    check(edRemotePath, !edRemotePath->text().trimmed().isEmpty());
    if (!valid)
        return false;
    // An address the built-in server cannot answer would make every preview fail.
    if (mode == hsmInternal) {
        const QString problem = BuiltInServerUrlProblem(edLocalURL->text());
        if (!problem.isEmpty()) {
            MarkInvalid(edLocalURL);
            Error(problem);
            return false;
        }
    }

    // A new project gets its identifier only when it is first applied.
    if (m_project.isNull())
        m_project = CreateGUID();
    m_account = cmbxFTPAccount->currentData().toUuid();
    const QString section = GUIDToString(m_project);
    // Only the active mode's pair is written. For a third-party server it goes to the shared
    // settings, which every project in that mode reads, and that file is flushed at once. In mode
    // none the project's stored local fields are left as they were.
    if (mode == hsmInternal) {
        m_projects.WriteString(section, kProjectLocalURL, edLocalURL->text());
        m_projects.WriteString(section, kProjectLocalPath, edLocalPath->text());
    } else if (mode == hsmThirdParty) {
        m_settings.WriteString(kExternalServerSection, kExternalServerUrlKey, edLocalURL->text());
        m_settings.WriteString(kExternalServerSection, kExternalDocumentPathKey, edLocalPath->text());
        m_settings.UpdateFile();
    }
    m_projects.WriteString(section, kProjectName, edProjectName->text());
    m_projects.WriteString(section, kProjectRemoteURL, edRemoteURL->text());
    m_projects.WriteString(section, kProjectRemotePath, edRemotePath->text());
    m_projects.WriteString(section, kProjectFTPAccount, GUIDToString(m_account));
    m_projects.DeleteKey(section, kProjectFTPAccountName); // the name of an account no longer chosen
    m_projects.WriteInteger(section, kProjectHttpServer, mode);
    // Flushes the project store before activation, so whatever OnActivate does next reads the
    // written record.
    m_projects.UpdateFile();
    if (OnActivate)
        OnActivate(m_project);
    accept();
    return true;
}
