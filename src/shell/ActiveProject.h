#pragma once
// The active project as the built-in server and the previews need it: the
// project that the settings name ("Application" "Project"; the default project
// when none), how it is previewed, and its document root. Start-up reads it;
// the project explorer takes it over when it changes projects.

#include "workspace/ProjectManager.h"

#include <QString>
#include <QUuid>

class TIniFile;

// The external server's settings, shared by every project previewed through it.
inline const QString kExternalServerSection = QStringLiteral("HttpServer");
inline const QString kExternalDocumentPathKey = QStringLiteral("DocumentPath");
inline const QString kExternalServerUrlKey = QStringLiteral("ServerUrl");
inline const QString kDefaultServerUrl = QStringLiteral("http://127.0.0.1:80/");

struct TActiveProject {
    QUuid Id; // all-zero: the default project
    THttpServerMode Mode = hsmInternal;
    QString LocalPath; // the root folder as stored; may name a folder that is gone
    // Where previews go: the built-in server's base address, and the remote site.
    QString LocalURL = QStringLiteral("http://127.0.0.1");
    QString RemoteURL;
    QString RemotePath = QStringLiteral("/public_html/");
};

// settings: "settings.dat"; projects: "projects.dat"; projectPath: the
// program's "project/" folder. A project served by the built-in server keeps
// its root in the project store, one served by another server in settings
// "HttpServer" "DocumentPath"; one without preview has none.
TActiveProject ReadActiveProjectSettings(const TIniFile &settings, const TIniFile &projects,
                                         const QString &projectPath);

// The document root: LocalPath when that folder exists, else projectPath;
// ending in "/".
QString GetDocumentPath(const TActiveProject &project, const QString &projectPath);

// The active project while the program runs.
extern TActiveProject ActiveProject;
