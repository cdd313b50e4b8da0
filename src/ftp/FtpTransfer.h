#pragma once
// The editor's own whole-file transfers: a client configured from a stored
// account, one connection per transfer, and a way to run the blocking client
// on a worker thread while the calling thread's event loop goes on.

#include "ftp/FtpClient.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <functional>

class TIniFile;

// The settings section and keys of the proxy options.
inline const QString kFtpClientSection = QStringLiteral("FTP Client");
inline const QString kFtpProxyType = QStringLiteral("ProxyType");
inline const QString kFtpProxyHost = QStringLiteral("ProxyHost");
inline const QString kFtpProxyUser = QStringLiteral("ProxyUser");
inline const QString kFtpProxyPass = QStringLiteral("ProxyPass");
inline const QString kFtpProxyPort = QStringLiteral("ProxyPort");

// Host, credentials (decrypted; "anonymous" and the conventional password
// when empty), port and passive mode from the account's section of
// accounts.dat; the proxy from settings when the account's "Prxy" is set.
void LoadSession(TFtpClient &client, const QUuid &session, const TIniFile &accounts, const TIniFile *settings);

// The folder of a remote path (up to and including its last "/") and its name.
QString RemoteFolder(const QString &remotePath);
QString RemoteName(const QString &remotePath);

// Connect, change to the folder, RETR the whole file into data, quit. On
// failure data is left as it was and the error is raised.
void DownloadRemoteFile(TFtpClient &client, const QString &remotePath, QByteArray &data);

// Connect, change to the folder, STOR the bytes under a temporary name in that
// folder, give it the mode of the file it replaces, rename it over the target,
// quit. A server that refuses the temporary file or the rename gets the bytes
// stored under the target name directly. On failure the temporary file is
// removed where the connection still allows it, and the error is raised.
void UploadRemoteFile(TFtpClient &client, const QString &remotePath, const QByteArray &data);

// The STOR part of the above on a connection already in the target's folder:
// temporary name, mode, rename. On failure the temporary file is removed
// where the connection allows it; the connection stays as it is.
void StoreRemoteFile(TFtpClient &client, const std::string &name, const QByteArray &data);

// The temporary name an upload of that name goes to first.
std::string UploadTemporaryName(const std::string &name);

// Runs job on a worker thread; the calling thread keeps processing its events
// until the job ends. An exception from the job is raised here.
void RunFtpJob(const std::function<void()> &job);
