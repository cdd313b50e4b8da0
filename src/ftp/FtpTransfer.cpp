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

std::int64_t RemoteFileSize(TFtpClient &client, const std::string &name)
{
    const std::int64_t size = client.Size(name);
    if (size >= 0)
        return size;
    try {
        client.List(name);
    } catch (const EFtpError &) {
        if (!client.Connected())
            throw;
        return -1;
    }
    const TFtpListEntry *entry = FindFtpEntry(client.DirectoryListing().Entries, name);
    return entry && entry->ItemType == ditFile ? entry->Size : -1;
}

void GetWholeFile(TFtpClient &client, const std::string &name, QIODevice &dest)
{
    const std::int64_t expected = RemoteFileSize(client, name);
    const std::int64_t received = client.Get(name, dest);
    if (expected >= 0 && received != expected)
        throw EFtpError(QStringLiteral("%1: the server sent %2 of the file's %3 bytes; the download is incomplete")
                            .arg(QString::fromStdString(name))
                            .arg(received)
                            .arg(expected));
}

void DownloadRemoteFile(TFtpClient &client, const QString &remotePath, QByteArray &data)
{
    try {
        const std::string name = Prepare(client, remotePath);
        client.LogStatus("Downloading " + remotePath.toStdString());
        QByteArray received;
        QBuffer sink(&received);
        sink.open(QIODevice::WriteOnly);
        GetWholeFile(client, name, sink);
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

std::string UploadBackupName(const std::string &name)
{
    return "." + name + ".previous";
}

QString DirectWriteQuestion(const QString &name)
{
    return QStringLiteral("The server allows no new file in this folder, so %1 can only be written over in place: "
                          "if the transfer breaks off, the file is left cut short.\r\nWrite it anyway?")
        .arg(name);
}

namespace {

QString Utf8(const std::string &text)
{
    return QString::fromStdString(text);
}

// The error with a sentence on where the texts are now.
[[noreturn]] void FailWithNote(const EFtpError &error, const QString &note)
{
    throw EFtpError(error.Message() + QLatin1Char(' ') + note, error.ReplyCode());
}

// Runs a step whose refusal by the server is an answer, not a failure: false
// when the server refused; a lost connection raises.
template <typename Step> bool Refusable(TFtpClient &client, Step step)
{
    try {
        step();
        return true;
    } catch (const EFtpError &) {
        if (!client.Connected())
            throw;
        return false;
    }
}

// Whether the current folder holds an entry of that name.
bool RemoteExists(TFtpClient &client, const std::string &name)
{
    if (client.Size(name) >= 0)
        return true;
    bool found = false;
    Refusable(client, [&] {
        client.List(name);
        found = FindFtpEntry(client.DirectoryListing().Entries, name) != nullptr;
    });
    return found;
}

} // namespace

std::string FreeRemoteName(TFtpClient &client, const std::string &base)
{
    std::string candidate = base;
    for (int number = 1; RemoteExists(client, candidate); ++number) {
        if (number > 999)
            throw EFtpError(QStringLiteral("No free name beside %1 for the upload").arg(Utf8(base)));
        candidate = base + "." + std::to_string(number);
    }
    return candidate;
}

void StoreRemoteFile(TFtpClient &client, const std::string &name, const QByteArray &data,
                     const TAllowDirectWrite &allowDirect)
{
    QByteArray bytes = data;
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);

    // The file being replaced: whether it exists, and its mode, which the new
    // one keeps.
    const TFtpListEntry *existing = nullptr;
    Refusable(client, [&] {
        client.List(name);
        existing = FindFtpEntry(client.DirectoryListing().Entries, name);
    });
    const bool replacing = existing != nullptr;
    const int mode = existing ? FtpEntryMode(*existing) : -1;

    // The names the upload uses beside the file are free ones: a file of the
    // user's that happens to bear one is never written over or deleted.
    const std::string temporary = FreeRemoteName(client, UploadTemporaryName(name));
    try {
        client.Put(source, temporary);
    } catch (const EFtpError &error) {
        if (client.LastTransferRefused() && client.Connected() && error.ReplyCode() >= 500) {
            // No new file may be made here: the target can only be written
            // over in place, and a broken transfer would leave it cut short.
            if (!allowDirect || !allowDirect(name))
                throw EFtpError(
                    QStringLiteral("%1 was not written: the server allows no new file in this folder").arg(Utf8(name)),
                    error.ReplyCode());
            client.LogStatus("Writing " + name + " directly: the server allows no new file here");
            source.seek(0);
            client.Put(source, name);
            return;
        }
        // The target is untouched; a partial copy goes.
        if (client.Connected())
            Refusable(client, [&] { client.Delete(temporary); });
        throw;
    }

    const QString whole =
        QStringLiteral("The new text is whole in %1; %2 is unchanged.").arg(Utf8(temporary), Utf8(name));
    try {
        if (mode >= 0)
            Refusable(client, [&] { client.Chmod(mode, temporary); });
        if (Refusable(client, [&] { client.Rename(temporary, name); }))
            return;
    } catch (const EFtpError &error) {
        FailWithNote(error, whole);
    }

    if (replacing) {
        // No rename over an existing file here: the old one steps aside first.
        bool aside = false;
        std::string backup;
        try {
            backup = FreeRemoteName(client, UploadBackupName(name));
            aside = Refusable(client, [&] { client.Rename(name, backup); });
        } catch (const EFtpError &error) {
            if (backup.empty())
                FailWithNote(error, whole);
            // Unknown whether the rename aside happened before the connection broke.
            FailWithNote(error, QStringLiteral("The new text is whole in %1; the previous content is in %2 or in %3.")
                                    .arg(Utf8(temporary), Utf8(name), Utf8(backup)));
        }
        if (aside) {
            try {
                client.Rename(temporary, name);
            } catch (const EFtpError &error) {
                if (client.Connected() && Refusable(client, [&] { client.Rename(backup, name); }))
                    FailWithNote(error, whole);
                FailWithNote(error, QStringLiteral("The new text is whole in %1, the previous content in %2.")
                                        .arg(Utf8(temporary), Utf8(backup)));
            }
            try {
                if (!Refusable(client, [&] { client.Delete(backup); }))
                    client.LogStatus("The previous content of " + name + " stays in " + backup);
            } catch (const EFtpError &) {
                // The new file is in place; only the old copy is left behind.
            }
            return;
        }
    }

    // The server renames nothing: the target is written directly while the
    // whole copy stays under the temporary name until the target is whole.
    client.LogStatus("Writing " + name + " directly: the server does not rename it; the new text stays in " +
                     temporary + " until then");
    source.seek(0);
    try {
        client.Put(source, name);
    } catch (const EFtpError &error) {
        FailWithNote(
            error,
            QStringLiteral("The new text is whole in %1; %2 may be incomplete.").arg(Utf8(temporary), Utf8(name)));
    }
    Refusable(client, [&] { client.Delete(temporary); });
}

void UploadRemoteFile(TFtpClient &client, const QString &remotePath, const QByteArray &data,
                      const TAllowDirectWrite &allowDirect)
{
    try {
        const std::string name = Prepare(client, remotePath);
        client.LogStatus("Uploading " + remotePath.toStdString());
        StoreRemoteFile(client, name, data, allowDirect);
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
