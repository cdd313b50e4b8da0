/*
 * Builds the active project from the settings store and the project store, and works out the
 * folder its documents are served from, falling back to the program's project folder.
 */
#include "shell/ActiveProject.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

TActiveProject ActiveProject;

TActiveProject ReadActiveProjectSettings(const TIniFile &settings, const TIniFile &projects, const QString &projectPath)
{
    TActiveProject project;
    project.Id = ReadActiveProject(settings);
    const TProjectRecord record = ReadProject(projects, project.Id, projectPath);
    project.Mode = record.HttpServer;
    project.LocalURL = record.LocalURL;
    project.RemoteURL = record.RemoteURL;
    project.RemotePath = record.RemotePath;
    // Where the root comes from depends on the mode. The built-in server takes it from the project
    // record. A third-party server takes the key shared by all projects, with projectPath when
    // that key is unset. Any other mode leaves LocalPath empty.
    if (project.Mode == hsmInternal)
        project.LocalPath = record.LocalPath;
    else if (project.Mode == hsmThirdParty)
        project.LocalPath = settings.ReadString(kExternalServerSection, kExternalDocumentPathKey, projectPath);
    return project;
}

QString GetDocumentPath(const TActiveProject &project, const QString &projectPath)
{
    // A root that is no longer a folder falls back to projectPath. For example, LocalPath
    // "/srv/site/./" is cleaned to "/srv/site", and the step below turns it into "/srv/site/".
    QString path = !project.LocalPath.isEmpty() && QFileInfo(project.LocalPath).isDir()
                       ? QDir::cleanPath(QDir(project.LocalPath).absolutePath())
                       : QDir::cleanPath(projectPath);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}
