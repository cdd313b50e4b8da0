/*
 * Maps project records to and from sections of the projects store, and stores the active project's
 * identifier in the settings. ReadProject starts from a default TProjectRecord and replaces each
 * field whose key is present, checking the mode number and the account identifier. WriteProject
 * writes the fields back under the section named by the identifier. Listing goes through the
 * shared store helpers.
 */
#include "workspace/ProjectManager.h"

#include "platform/Guid.h"
#include "platform/IniFile.h"
#include "platform/VeAssert.h"

#include <QDebug>

// Set while a TProjectManager lives, through the reference that TStoreFile publishes to.
TIniFile *ProjectsIni = nullptr;
TProjectManager *ProjectManager = nullptr;

namespace {

QUuid ReadGuid(const TIniFile &ini, const QString &section, const QString &key)
{
    // The default is the null identifier's own text, so a missing key reads as none without a
    // warning; only a present, malformed value warns.
    const QString text = ini.ReadString(section, key, GUIDToString(GUID_NULL));
    QUuid id;
    if (TryStringToGUID(text, id))
        return id;
    qWarning().noquote() << QStringLiteral("%1: [%2] %3: '%4' is not a valid GUID value")
                                .arg(ini.FileName(), section, key, text);
    return GUID_NULL;
}

} // namespace

TProjectRecord ReadProject(const TIniFile &ini, const QUuid &id, const QString &projectPath)
{
    const QString section = GUIDToString(id);
    const TProjectRecord defaults;
    TProjectRecord project;
    project.ProjectName = ini.ReadString(section, kProjectName, defaults.ProjectName);
    const int mode = ini.ReadInteger(section, kProjectHttpServer, defaults.HttpServer);
    // Only 0 to 2 are kept; a stored 7, for example, reads as hsmInternal.
    project.HttpServer = mode >= hsmInternal && mode <= hsmNone ? THttpServerMode(mode) : hsmInternal;
    project.LocalURL = ini.ReadString(section, kProjectLocalURL, defaults.LocalURL);
    // Unlike the other fields, LocalPath falls back to the caller's project folder rather than a
    // record default.
    project.LocalPath = ini.ReadString(section, kProjectLocalPath, projectPath);
    project.RemoteURL = ini.ReadString(section, kProjectRemoteURL, defaults.RemoteURL);
    project.RemotePath = ini.ReadString(section, kProjectRemotePath, defaults.RemotePath);
    project.FTPAccount = ReadGuid(ini, section, kProjectFTPAccount);
    return project;
}

void WriteProject(TIniFile &ini, const QUuid &id, const TProjectRecord &project)
{
    VE_ASSERT(!id.isNull());
    const QString section = GUIDToString(id);
    ini.WriteString(section, kProjectName, project.ProjectName);
    ini.WriteInteger(section, kProjectHttpServer, project.HttpServer);
    // In the other modes these keys are not written, and any already in the section are left
    // there.
    if (project.HttpServer == hsmInternal) {
        ini.WriteString(section, kProjectLocalURL, project.LocalURL);
        ini.WriteString(section, kProjectLocalPath, project.LocalPath);
    }
    ini.WriteString(section, kProjectRemoteURL, project.RemoteURL);
    ini.WriteString(section, kProjectRemotePath, project.RemotePath);
    ini.WriteString(section, kProjectFTPAccount, GUIDToString(project.FTPAccount));
}

QList<TStoreRecord> ReadProjectList(const TIniFile &ini)
{
    // Passing the record default makes a section without "ProjectName" list as "Untitled Project".
    return ReadStoreRecords(ini, kProjectName, TProjectRecord().ProjectName);
}

QUuid ReadActiveProject(const TIniFile &settings)
{
    return ReadGuid(settings, kApplicationSection, kActiveProjectKey);
}

void WriteActiveProject(TIniFile &settings, const QUuid &id)
{
    settings.WriteString(kApplicationSection, kActiveProjectKey, GUIDToString(id));
}
