#include "ftp/FtpTransfer.h"

#include "platform/IniFile.h"
#include "ftp/FtpError.h"
#include "workspace/AccountManager.h"
#include "workspace/Credentials.h"

#include <QBuffer>
#include <QEventLoop>
#include <QMetaObject>

#include <exception>
#include <thread>

void LoadSession(TFtpClient &client, const QUuid &session, const TIniFile &accounts, const TIniFile *settings)
{
    const QString section = session.toString(QUuid::WithBraces).toUpper();
    client.Host = accounts.ReadString(section, kAccountHost, QString()).toStdString();
    const QString user = accounts.ReadString(section, kAccountUser, QString());
    const QString pass = accounts.ReadString(section, kAccountPass, QString());
    client.Username = user.isEmpty() ? std::string(kFtpAnonymousUser) : DecryptSerpentMD5Base64(user).toStdString();
    client.Password = pass.isEmpty() ? std::string(kFtpAnonymousPassword) : DecryptSerpentMD5Base64(pass).toStdString();
    client.Port = accounts.ReadInteger(section, kAccountPort, 21);
    client.Passive = accounts.ReadBool(section, kAccountPasv, true);
    client.ProxySettings = TFtpProxySettings();
    if (!accounts.ReadBool(section, kAccountPrxy, false) || !settings)
        return;
    const int type = settings->ReadInteger(kFtpClientSection, kFtpProxyType, 0);
    client.ProxySettings.ProxyType = type >= fpcmNone && type <= fpcmTransparent ? TFtpProxyType(type) : fpcmNone;
    client.ProxySettings.Host = settings->ReadString(kFtpClientSection, kFtpProxyHost, QString()).toStdString();
    const QString proxyUser = settings->ReadString(kFtpClientSection, kFtpProxyUser, QString());
    const QString proxyPass = settings->ReadString(kFtpClientSection, kFtpProxyPass, QString());
    client.ProxySettings.UserName =
        proxyUser.isEmpty() ? std::string() : DecryptSerpentMD5Base64(proxyUser).toStdString();
    client.ProxySettings.Password =
        proxyPass.isEmpty() ? std::string() : DecryptSerpentMD5Base64(proxyPass).toStdString();
    client.ProxySettings.Port = settings->ReadInteger(kFtpClientSection, kFtpProxyPort, 21);
}

QString RemoteFolder(const QString &remotePath)
{
    return remotePath.left(remotePath.lastIndexOf(QLatin1Char('/')) + 1);
}

QString RemoteName(const QString &remotePath)
{
    return remotePath.mid(remotePath.lastIndexOf(QLatin1Char('/')) + 1);
}

namespace {

// Connects and changes to the path's folder; returns the file's name.
std::string Prepare(TFtpClient &client, const QString &remotePath)
{
    const QString name = RemoteName(remotePath);
    if (name.isEmpty())
        throw EFtpError(QStringLiteral("%1 names no file").arg(remotePath));
    client.LogStatus("Connecting to " + client.Host);
    client.Connect();
    const QString folder = RemoteFolder(remotePath);
    if (!folder.isEmpty()) {
        client.LogStatus("Changing directory to " + folder.toStdString());
        client.ChangeDir(folder.toStdString());
    }
    return name.toStdString();
}

} // namespace

void DownloadRemoteFile(TFtpClient &client, const QString &remotePath, QByteArray &data)
{
    try {
        const std::string name = Prepare(client, remotePath);
        client.LogStatus("Downloading " + remotePath.toStdString());
        QByteArray received;
        QBuffer sink(&received);
        sink.open(QIODevice::WriteOnly);
        client.Get(name, sink);
        client.Quit();
        data = received;
    } catch (...) {
        client.Disconnect();
        throw;
    }
}

std::string UploadTemporaryName(const std::string &name)
{
    return "." + name + ".upload";
}

void StoreRemoteFile(TFtpClient &client, const std::string &name, const QByteArray &data)
{
    std::string temporary;
    try {
        QByteArray bytes = data;
        QBuffer source(&bytes);
        source.open(QIODevice::ReadOnly);

        // The mode of the file being replaced, so that the new one keeps it.
        int mode = -1;
        try {
            client.List(name);
            if (const TFtpListEntry *entry = FindFtpEntry(client.DirectoryListing().Entries, name))
                mode = FtpEntryMode(*entry);
        } catch (const EFtpError &) {
            if (!client.Connected())
                throw;
        }

        // Best effort: a temporary file that may exist goes away.
        const auto removeTemporary = [&] {
            if (temporary.empty())
                return;
            try {
                client.Delete(temporary);
            } catch (const EFtpError &) {
                if (!client.Connected())
                    throw;
            }
            temporary.clear();
        };
        temporary = UploadTemporaryName(name);
        bool direct = false;
        try {
            client.Put(source, temporary);
        } catch (const EFtpError &error) {
            if (!client.Connected() || error.ReplyCode() == 0)
                throw;
            direct = true; // no new files allowed here: write the target itself
        }
        if (!direct) {
            if (mode >= 0) {
                try {
                    client.Chmod(mode, temporary);
                } catch (const EFtpError &) {
                    if (!client.Connected())
                        throw;
                }
            }
            try {
                client.Rename(temporary, name);
                temporary.clear();
            } catch (const EFtpError &) {
                if (!client.Connected())
                    throw;
                direct = true; // no rename over an existing file here
            }
        }
        if (direct) {
            removeTemporary();
            source.seek(0);
            client.Put(source, name);
        }
    } catch (...) {
        if (!temporary.empty() && client.Connected()) {
            try {
                client.Delete(temporary);
            } catch (const EFtpError &) {
            }
        }
        throw;
    }
}

void UploadRemoteFile(TFtpClient &client, const QString &remotePath, const QByteArray &data)
{
    try {
        const std::string name = Prepare(client, remotePath);
        client.LogStatus("Uploading " + remotePath.toStdString());
        StoreRemoteFile(client, name, data);
        client.Quit();
    } catch (...) {
        client.Disconnect();
        throw;
    }
}

void RunFtpJob(const std::function<void()> &job)
{
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
