#pragma once
// The address a preview opens for a document, by how the active project is
// previewed, and the request parameters it carries. Addresses are built as
// URLs, never pasted together as text, so that names with spaces, "#", "?" or
// characters outside ASCII reach the server as the file's own name.

#include "workspace/ProjectManager.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

struct TPreviewSource {
    THttpServerMode Mode = hsmInternal;
    // A local document: the file to run (the document's file, or its
    // temporary copy) and the document root it is served from.
    QString File;
    QString DocumentRoot;
    int Port = 0;         // the built-in server's current port
    QString LocalURL;     // the project's "LocalURL"
    QString ServerUrl;    // settings "HttpServer" "ServerUrl" (another server)
    // A remote document: its path on the FTP server, previewed on the site.
    bool Remote = false;
    QString RemoteFile;
    QString RemoteURL;  // the project's "RemoteURL"
    QString RemotePath; // the project's "RemotePath"
};

// The address; invalid for a mode outside the three.
QUrl GetTestingURL(const TPreviewSource &source);

// The host part of a project's local URL ("http://name:81/site" -> "name").
QString LocalUrlHost(const QString &localUrl);

// Why the built-in server cannot serve previews at a project's local URL
// (it serves the document root at the top of a plain "http" address): a
// sentence for the user, empty when it can.
QString BuiltInServerUrlProblem(const QString &localUrl);

// "name=value" entries, form-encoded from UTF-8 ("a b" -> "a+b", "é" ->
// "%C3%A9"), joined with "&". An entry without "=" is a name with an empty value.
QByteArray EncodeRequestParameters(const QStringList &parameters);
// The address with the parameters as its query (a GET preview).
QUrl WithRequestParameters(QUrl url, const QStringList &parameters);
