#pragma once
// TProjectOptionsForm ("Project Options"): one project of "projects.dat" —
// its name, how it is previewed, its local root and address, its FTP
// account, remote root and address. Apply validates (invalid fields turn
// red), writes and makes the project the active one (OnActivate). Addresses
// are stored as typed: paths on a web server are case-sensitive.

#include <QDialog>
#include <QUuid>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TIniFile;
class THeaderBand;

class TProjectOptionsForm : public QDialog
{
public:
    // projectPath: the program's "project/" folder.
    TProjectOptionsForm(TIniFile &projects, TIniFile &accounts, TIniFile &settings, const QString &projectPath,
                        QWidget *parent = nullptr);

    void SetSelProject(const QUuid &project);
    // The root folder proposed for a project not yet stored (the program's
    // project folder when none is set).
    void SetProposedFolder(const QString &folder) { m_proposedFolder = folder; }
    const QUuid &Project() const { return m_project; }
    bool DoApply();
    void PopulateAccountList(bool clearOnly = false);

    // Makes the applied project active (the project explorer's SetActiveProject).
    std::function<void(const QUuid &project)> OnActivate;
    // The account dialog on an identifier; returns whether it wrote.
    std::function<bool(const QUuid &account)> OnEditAccount;
    // The folder picker; returns the chosen folder, empty when cancelled.
    std::function<QString(const QString &current)> OnBrowseFolder;

    THeaderBand *Header = nullptr;
    QLineEdit *edProjectName = nullptr;
    QComboBox *cmbxHTTPServer = nullptr;
    QLineEdit *edLocalPath = nullptr, *edLocalURL = nullptr;
    QToolButton *LocalPathButton = nullptr;
    QComboBox *cmbxFTPAccount = nullptr;
    QToolButton *AccountButton = nullptr;
    QLineEdit *edRemotePath = nullptr, *edRemoteURL = nullptr;
    QPushButton *ApplyButton = nullptr, *CancelButton = nullptr;

private:
    void cmbxHTTPServerChange();
    void DoEditFTPAccount();
    void ShowMode(int mode);

    TIniFile &m_projects;
    TIniFile &m_accounts;
    TIniFile &m_settings;
    QString m_projectPath;
    QString m_proposedFolder;
    QUuid m_project;
    bool m_loaded = false;
    QUuid m_account;
    int m_mode = 0;
    QString m_ownURL, m_ownPath, m_serverURL, m_serverPath;
};
