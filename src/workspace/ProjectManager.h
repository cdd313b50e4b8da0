#pragma once
// The project store "projects.dat": one section per project, named by the
// project's identifier. The all-zero identifier has no section: reading it
// gives every default, the default project served by the built-in server
// from the program's project folder. The file is written with owner-only
// permissions.

#include "workspace/StoreRecord.h"

#include <QString>
#include <QUuid>

class TIniFile;

// How a project is previewed (stored as its number).
// Stored as a number; a value outside the three (a hand-edited file) is kept as read.
enum THttpServerMode : int { hsmInternal, hsmThirdParty, hsmNone };

inline const QString kProjectsFileName = QStringLiteral("projects.dat");

inline const QString kProjectName = QStringLiteral("ProjectName");
inline const QString kProjectHttpServer = QStringLiteral("HttpServer");
inline const QString kProjectLocalURL = QStringLiteral("LocalURL");
inline const QString kProjectLocalPath = QStringLiteral("LocalPath");
inline const QString kProjectRemoteURL = QStringLiteral("RemoteURL");
inline const QString kProjectRemotePath = QStringLiteral("RemotePath");
inline const QString kProjectFTPAccount = QStringLiteral("FTPAccount");
// The label of the project's account, written when that account is deleted
// (DeleteAccountRecord) and dropped when Project Options sets the account anew.
inline const QString kProjectFTPAccountName = QStringLiteral("FTPAccountName");

// The active project in "settings.dat".
inline const QString kApplicationSection = QStringLiteral("Application");
inline const QString kActiveProjectKey = QStringLiteral("Project");

extern TIniFile *ProjectsIni;

// Owns the INI object on the file and publishes it as ProjectsIni.
class TProjectManager : public TStoreFile
{
public:
    explicit TProjectManager(const QString &fileName) : TStoreFile(fileName, ProjectsIni) {}
};

extern TProjectManager *ProjectManager;

// One project with the defaults of a missing key (LocalPath defaults to the
// program's project folder, given when reading).
struct TProjectRecord {
    QString ProjectName = QStringLiteral("Untitled Project");
    THttpServerMode HttpServer = hsmInternal;
    QString LocalURL = QStringLiteral("http://127.0.0.1");
    QString LocalPath;
    QString RemoteURL = QStringLiteral("http://www.");
    QString RemotePath = QStringLiteral("/public_html/");
    QUuid FTPAccount;   // none
};

// Missing keys give the defaults above. A mode number outside the three
// modes reads as hsmInternal; an "FTPAccount" that is not an identifier in
// registry form reads as none, with a warning.
TProjectRecord ReadProject(const TIniFile &ini, const QUuid &id, const QString &projectPath);
// Writes the keys in the dialog's order; "LocalURL" and "LocalPath" only in
// mode hsmInternal (the other modes keep them in the settings or have none).
void WriteProject(TIniFile &ini, const QUuid &id, const TProjectRecord &project);
// The projects in file order, shown by "ProjectName" ("Untitled Project"
// when missing).
QList<TStoreRecord> ReadProjectList(const TIniFile &ini);

// [Application] "Project" of the settings: the active project, none when
// missing or not an identifier.
QUuid ReadActiveProject(const TIniFile &settings);
void WriteActiveProject(TIniFile &settings, const QUuid &id);
