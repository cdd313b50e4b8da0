#include "ftp/FtpTransfer.h"

#include "platform/IniFile.h"
#include "ftp/FtpError.h"
#include "workspace/AccountManager.h"
#include "workspace/Credentials.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QMetaObject>
#include <QStringList>

#include <exception>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

bool LoadSession(TFtpClient &client, const QUuid &session, const TIniFile &accounts, const TIniFile *settings)
{
    if (!AccountExists(accounts, session))
        return false;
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
        return true;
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
    return true;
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

std::string RemoteDigest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

namespace {

// Passes what is written on to another device and keeps a digest of it.
class TDigestingSink : public QIODevice
{
public:
    explicit TDigestingSink(QIODevice &inner) : m_inner(inner), m_hash(QCryptographicHash::Sha256)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    std::string Digest() const { return m_hash.result().toHex().toStdString(); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        const qint64 written = m_inner.write(data, length);
        if (written > 0)
            m_hash.addData(QByteArrayView(data, written));
        if (written != length)
            setErrorString(m_inner.errorString());
        return written;
    }

private:
    QIODevice &m_inner;
    QCryptographicHash m_hash;
};

} // namespace

TRemoteStamp RemoteFileStamp(TFtpClient &client, const std::string &name)
{
    TRemoteStamp stamp;
    stamp.Size = client.Size(name);
    const TFtpReply reply = client.Quote("MDTM " + name);
    if (reply.Code == 213) {
        stamp.Time = reply.Text();
        stamp.Exact = true;
    }
    if (stamp.Size >= 0 && !stamp.Time.empty())
        return stamp;
    // The listing tells what SIZE or MDTM did not.
    try {
        client.List(name);
    } catch (const EFtpError &) {
        if (!client.Connected())
            throw;
        return stamp;
    }
    const TFtpListEntry *entry = FindFtpEntry(client.DirectoryListing().Entries, name);
    if (!entry || entry->ItemType != ditFile)
        return stamp;
    if (stamp.Size < 0)
        stamp.Size = entry->Size;
    if (stamp.Time.empty() && entry->ModifiedDate.isValid())
        stamp.Time = entry->ModifiedDate.toString(Qt::ISODate).toStdString();
    return stamp;
}

void GetWholeFile(TFtpClient &client, const std::string &name, QIODevice &dest, TRemoteStamp *stamp)
{
    TRemoteStamp before = stamp ? RemoteFileStamp(client, name) : TRemoteStamp();
    const std::int64_t expected = stamp ? before.Size : RemoteFileSize(client, name);
    TDigestingSink sink(dest);
    const std::int64_t received = client.Get(name, sink);
    if (expected >= 0 && received != expected)
        throw EFtpError(QStringLiteral("%1: the server sent %2 of the file's %3 bytes; the download is incomplete")
                            .arg(QString::fromStdString(name))
                            .arg(received)
                            .arg(expected));
    if (stamp) {
        before.Digest = sink.Digest();
        *stamp = before;
    }
}

void DownloadRemoteFile(TFtpClient &client, const QString &remotePath, QByteArray &data, TRemoteStamp *stamp)
{
    try {
        const std::string name = Prepare(client, remotePath);
        client.LogStatus("Downloading " + remotePath.toStdString());
        QByteArray received;
        QBuffer sink(&received);
        sink.open(QIODevice::WriteOnly);
        TRemoteStamp read;
        GetWholeFile(client, name, sink, stamp ? &read : nullptr);
        client.Quit();
        data = received;
        if (stamp)
            *stamp = read;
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

// A message and a note on what the failure left, as sentences.
QString WithNote(const QString &message, const QString &note)
{
    const bool ended = message.endsWith(QLatin1Char('.')) || message.endsWith(QLatin1Char('?')) ||
                       message.endsWith(QLatin1Char('!'));
    return message + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + note;
}

// The error (being handled) with a sentence on where the texts are now. A lost connection
// leaves that unknown until the server has been looked at again: the bare
// error goes on to the upload's handler of breaks.
[[noreturn]] void FailWithNote(TFtpClient &client, const EFtpError &error, const QString &note)
{
    if (!client.Connected())
        throw; // called from a handler: the error as it came, with its kind
    throw EFtpError(WithNote(error.Message(), note), error.ReplyCode());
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

// What the server says of a name in the current folder.
enum TNameState { nsTaken, nsFree, nsUnknown };

// A reply that says there is no such file (rather than that the command is
// not known or not allowed).
bool SaysNoSuchFile(const TFtpReply &reply)
{
    return reply.Code == 550;
}

TNameState RemoteNameState(TFtpClient &client, const std::string &name)
{
    if (client.Size(name) >= 0)
        return nsTaken;
    bool saysFree = SaysNoSuchFile(client.LastReply());
    const TFtpReply modified = client.Quote("MDTM " + name);
    if (modified.Code == 213)
        return nsTaken;
    saysFree = saysFree || SaysNoSuchFile(modified);
    bool listed = false;
    Refusable(client, [&] {
        client.List(name);
        listed = FindFtpEntry(client.DirectoryListing().Entries, name) != nullptr;
    });
    if (listed)
        return nsTaken;
    return saysFree ? nsFree : nsUnknown;
}

// Whether the bytes of the server's file are those of the digest.
bool SameRemoteBytes(TFtpClient &client, const std::string &name, const std::string &digest)
{
    QBuffer ignored;
    ignored.open(QIODevice::WriteOnly);
    TDigestingSink sink(ignored);
    client.Get(name, sink);
    return sink.Digest() == digest;
}

// The copies broken uploads left on servers, by server, folder and file, each
// with its size when it was last seen (-1: not seen). Only names an upload
// made itself (free names, see FreeRemoteName) are noted, and a copy is
// removed later only while it still has that size, so that nothing of the
// user's goes.
using TLeftoverList = std::map<std::string, std::int64_t>;

class TLeftovers
{
public:
    static std::string Key(const TFtpClient &client, const std::string &folder, const std::string &name)
    {
        return client.Username + '@' + client.Host + ' ' + folder + '/' + name;
    }
    static void Add(const std::string &key, const TLeftoverList &names)
    {
        const std::lock_guard lock(s_mutex);
        for (const auto &[name, size] : names)
            if (!name.empty())
                s_names[key][name] = size;
    }
    static TLeftoverList Take(const std::string &key)
    {
        const std::lock_guard lock(s_mutex);
        const auto it = s_names.find(key);
        if (it == s_names.end())
            return {};
        TLeftoverList names = std::move(it->second);
        s_names.erase(it);
        return names;
    }

private:
    static inline std::mutex s_mutex;
    static inline std::map<std::string, TLeftoverList> s_names;
};

// How far an upload has gone: what each name may hold.
struct TUploadState {
    std::string Folder;
    std::string Name;
    std::int64_t Size = 0;        // of the new text
    std::string Temporary;        // the whole copy's name
    bool TemporaryStarted = false; // STOR of it sent
    bool TargetTouched = false;   // a rename onto the target, or a write of it, sent
    bool TargetDirect = false;    // the target was being written in place
    std::string Backup;           // the name the previous file was to step aside to
};

// The size of a name, -1 when it is not there (or the server cannot tell).
std::int64_t SizeOrMissing(TFtpClient &client, const std::string &name)
{
    return name.empty() ? -1 : RemoteFileSize(client, name);
}

// The connection broke: what is on the server now, looked at over a new
// connection (unless the user cancelled), goes into the message. A partial
// temporary copy is removed; the copies that stay are noted for the next
// upload to remove.
[[noreturn]] void FailAfterBreak(TFtpClient &client, const TUploadState &state, const EFtpError &error)
{
    QStringList notes;
    TLeftoverList left;
    bool checked = false;
    if (!dynamic_cast<const EFtpCancelled *>(&error)) {
        try {
            client.Connect();
            if (!state.Folder.empty())
                client.ChangeDir(state.Folder);
            const std::int64_t temporary = state.TemporaryStarted ? SizeOrMissing(client, state.Temporary) : -1;
            const std::int64_t target = SizeOrMissing(client, state.Name);
            const std::int64_t backup = SizeOrMissing(client, state.Backup);
            if (temporary == state.Size) {
                notes << QStringLiteral("The new text is whole in %1.").arg(Utf8(state.Temporary));
                left[state.Temporary] = temporary;
            } else if (temporary >= 0) {
                if (Refusable(client, [&] { client.Delete(state.Temporary); })) {
                    notes << QStringLiteral("The partial copy %1 was removed.").arg(Utf8(state.Temporary));
                } else {
                    notes << QStringLiteral("%1 holds part of the new text.").arg(Utf8(state.Temporary));
                    left[state.Temporary] = temporary;
                }
            }
            if (!state.TargetTouched)
                notes << QStringLiteral("%1 is unchanged.").arg(Utf8(state.Name));
            else if (target < 0)
                notes << QStringLiteral("%1 is not on the server.").arg(Utf8(state.Name));
            else if (target == state.Size && (state.TargetDirect || temporary < 0))
                notes << QStringLiteral("%1 holds the new text (%2 bytes).").arg(Utf8(state.Name)).arg(target);
            else if (state.TargetDirect)
                notes << QStringLiteral("%1 holds only %2 of the new text's %3 bytes.")
                             .arg(Utf8(state.Name))
                             .arg(target)
                             .arg(state.Size);
            else
                notes << QStringLiteral("%1 is unchanged.").arg(Utf8(state.Name));
            if (backup >= 0) {
                notes << QStringLiteral("The previous content is in %1.").arg(Utf8(state.Backup));
                left[state.Backup] = backup;
            }
            client.Quit();
            checked = true;
        } catch (const EFtpError &) {
            client.Disconnect();
        }
    }
    if (!checked) {
        // Unknown: every name the upload had reached may hold a copy.
        notes.clear();
        notes << QStringLiteral("What is on the server could not be checked:");
        if (state.TemporaryStarted) {
            notes << QStringLiteral("%1 may hold the new text, whole or in part;").arg(Utf8(state.Temporary));
            left[state.Temporary] = -1;
        }
        if (!state.Backup.empty()) {
            notes << QStringLiteral("%1 may hold the previous content;").arg(Utf8(state.Backup));
            left[state.Backup] = -1;
        }
        notes << (state.TargetTouched ? QStringLiteral("%1 may be changed or incomplete.")
                                      : QStringLiteral("%1 is unchanged."))
                     .arg(Utf8(state.Name));
    }
    TLeftovers::Add(TLeftovers::Key(client, state.Folder, state.Name), left);
    if (!left.empty())
        notes << QStringLiteral("The next upload of %1 removes what it left.").arg(Utf8(state.Name));
    throw EFtpError(WithNote(error.Message(), notes.join(QLatin1Char(' '))), error.ReplyCode());
}

// The server's size of a copy just written must be the size sent.
void CheckStored(TFtpClient &client, const std::string &copy, std::int64_t size, const QString &note)
{
    const std::int64_t stored = RemoteFileSize(client, copy);
    if (stored == size)
        return;
    if (stored < 0)
        throw EFtpError(QStringLiteral("The server does not tell the size of %1, so the upload cannot be checked. %2")
                            .arg(Utf8(copy), note));
    throw EFtpError(
        QStringLiteral("The server kept %1 of the %2 bytes sent to %3. %4").arg(stored).arg(size).arg(Utf8(copy), note));
}

// Removes the copies earlier broken uploads of the file left; the names removed.
std::vector<std::string> RemoveLeftovers(TFtpClient &client, const std::string &key)
{
    std::vector<std::string> removed;
    TLeftoverList kept;
    for (const auto &leftover : TLeftovers::Take(key)) {
        const std::string &name = leftover.first;
        const std::int64_t size = leftover.second;
        try {
            const std::int64_t now = RemoteFileSize(client, name);
            if (now < 0 || (size >= 0 && now != size))
                continue; // gone, or no longer the copy that was left
            if (Refusable(client, [&] { client.Delete(name); })) {
                client.LogStatus("Removed " + name + ", left by an earlier upload that broke off");
                removed.push_back(name);
            } else {
                kept[name] = size;
            }
        } catch (const EFtpError &) {
            kept[name] = size; // the connection went; the next upload tries again
        }
    }
    TLeftovers::Add(key, kept);
    return removed;
}

} // namespace

std::string FreeRemoteName(TFtpClient &client, const std::string &base)
{
    // Without SIZE a copy's size is checked in a listing, and listings may
    // hide dot names: the names are then ones a listing shows.
    client.Size(base);
    const int sizeReply = client.LastReply().Code;
    const std::string stem =
        sizeReply != 213 && sizeReply != 550 && base.starts_with('.') ? base.substr(1) : base;
    std::string candidate = stem;
    for (int number = 1;; ++number) {
        const TNameState state = RemoteNameState(client, candidate);
        if (state == nsFree)
            return candidate;
        if (state == nsUnknown)
            break;
        if (number > 999)
            throw EFtpError(QStringLiteral("No free name beside %1 for the upload").arg(Utf8(base)));
        candidate = stem + "." + std::to_string(number);
    }
    // The server cannot tell a free name from one it does not show: a name
    // of the upload's own, which no file of the user's bears.
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string name = stem + ".";
        for (int i = 0; i < 12; ++i)
            name += kLetters[random() % (sizeof(kLetters) - 1)];
        if (RemoteNameState(client, name) != nsTaken)
            return name;
    }
    throw EFtpError(QStringLiteral("No free name beside %1 for the upload").arg(Utf8(base)));
}

TUploadResult StoreRemoteFile(TFtpClient &client, const std::string &name, const QByteArray &data,
                              const TUploadOptions &options)
{
    QByteArray bytes = data;
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);

    TUploadState state;
    state.Name = name;
    state.Size = data.size();
    state.Folder = client.RetrieveCurrentDir();
    const std::string key = TLeftovers::Key(client, state.Folder, name);

    // Another change on the server since the document read or wrote the file
    // is overwritten only when the user says so. Where the server shows no
    // exact time, a change of the same size looks the same: the bytes tell
    // (and without a digest to compare them with, the user). So do they where
    // one time is the server's MDTM answer and the other a listing's (it
    // answered MDTM then and not now, or the other way round): the two cannot
    // be compared.
    if (options.Expected && options.Expected->Known()) {
        const TRemoteStamp now = RemoteFileStamp(client, name);
        const bool comparable = now.Exact == options.Expected->Exact;
        bool changed = comparable ? !now.SameAs(*options.Expected) : now.Size != options.Expected->Size;
        if (!changed && !(now.Exact && options.Expected->Exact))
            changed = options.Expected->Digest.empty() || !SameRemoteBytes(client, name, options.Expected->Digest);
        if (changed && (!options.AllowChanged || !options.AllowChanged(name)))
            throw EFtpDeclined(
                QStringLiteral("%1 was not uploaded: it has changed on the server since it was opened or saved")
                    .arg(Utf8(name)));
    }

    TUploadResult result;
    try {
        // The file being replaced: whether it exists, and its mode, which the
        // new one keeps.
        const TFtpListEntry *existing = nullptr;
        Refusable(client, [&] {
            client.List(name);
            existing = FindFtpEntry(client.DirectoryListing().Entries, name);
        });
        const bool replacing = existing != nullptr;
        const int mode = existing ? FtpEntryMode(*existing) : -1;

        // The names the upload uses beside the file are free ones: a file of
        // the user's that happens to bear one is never written over or deleted.
        state.Temporary = FreeRemoteName(client, UploadTemporaryName(name));
        const QString unchanged = QStringLiteral("%1 is unchanged.").arg(Utf8(name));
        try {
            state.TemporaryStarted = true;
            client.Put(source, state.Temporary);
        } catch (const EFtpError &error) {
            if (client.LastTransferRefused() && client.Connected() && error.ReplyCode() >= 500) {
                // No new file may be made here: the target can only be written
                // over in place, and a broken transfer would leave it cut short.
                state.TemporaryStarted = false;
                if (!options.AllowDirect || !options.AllowDirect(name))
                    throw EFtpError(
                        QStringLiteral("%1 was not written: the server allows no new file in this folder").arg(Utf8(name)),
                        error.ReplyCode());
                client.LogStatus("Writing " + name + " directly: the server allows no new file here");
                source.seek(0);
                state.TargetTouched = state.TargetDirect = true;
                client.Put(source, name);
                CheckStored(client, name, state.Size, QStringLiteral("%1 is incomplete.").arg(Utf8(name)));
                result.Stamp = RemoteFileStamp(client, name);
                result.Stamp.Digest = RemoteDigest(data);
                result.Removed = RemoveLeftovers(client, key);
                return result;
            }
            // The target is untouched; a partial copy goes.
            if (client.Connected())
                Refusable(client, [&] { client.Delete(state.Temporary); });
            throw;
        }
        // A copy the server cut short never replaces the file.
        try {
            CheckStored(client, state.Temporary, state.Size, unchanged);
        } catch (const EFtpError &) {
            if (client.Connected())
                Refusable(client, [&] { client.Delete(state.Temporary); });
            throw;
        }

        const QString whole = QStringLiteral("The new text is whole in %1; %2 is unchanged.")
                                   .arg(Utf8(state.Temporary), Utf8(name));
        bool renamed = false;
        try {
            if (mode >= 0)
                Refusable(client, [&] { client.Chmod(mode, state.Temporary); });
            state.TargetTouched = true;
            renamed = Refusable(client, [&] { client.Rename(state.Temporary, name); });
            state.TargetTouched = renamed;
        } catch (const EFtpError &error) {
            TLeftovers::Add(key, {{state.Temporary, state.Size}});
            FailWithNote(client, error, whole);
        }

        bool aside = false;
        if (!renamed && replacing) {
            // No rename over an existing file here: the old one steps aside first.
            try {
                state.Backup = FreeRemoteName(client, UploadBackupName(name));
                aside = Refusable(client, [&] { client.Rename(name, state.Backup); });
                if (!aside)
                    state.Backup.clear();
            } catch (const EFtpError &error) {
                TLeftovers::Add(key, {{state.Temporary, state.Size}});
                FailWithNote(client, error, whole);
            }
            if (aside) {
                try {
                    state.TargetTouched = true;
                    client.Rename(state.Temporary, name);
                    renamed = true;
                } catch (const EFtpError &error) {
                    if (!client.Connected())
                        throw;
                    TLeftovers::Add(key, {{state.Temporary, state.Size}});
                    if (Refusable(client, [&] { client.Rename(state.Backup, name); }))
                        FailWithNote(client, error, whole);
                    TLeftovers::Add(key, {{state.Backup, -1}});
                    FailWithNote(client, error,
                                 QStringLiteral("The new text is whole in %1, the previous content in %2.")
                                     .arg(Utf8(state.Temporary), Utf8(state.Backup)));
                }
                if (!Refusable(client, [&] { client.Delete(state.Backup); })) {
                    client.LogStatus("The previous content of " + name + " stays in " + state.Backup);
                    TLeftovers::Add(key, {{state.Backup, -1}});
                }
            }
        }

        if (!renamed) {
            // The server renames nothing: the target is written directly
            // while the whole copy stays under the temporary name until the
            // target is whole.
            client.LogStatus("Writing " + name + " directly: the server does not rename it; the new text stays in " +
                             state.Temporary + " until then");
            source.seek(0);
            const QString incomplete = QStringLiteral("The new text is whole in %1; %2 may be incomplete.")
                                           .arg(Utf8(state.Temporary), Utf8(name));
            try {
                state.TargetTouched = state.TargetDirect = true;
                client.Put(source, name);
                CheckStored(client, name, state.Size, incomplete);
            } catch (const EFtpError &error) {
                TLeftovers::Add(key, {{state.Temporary, state.Size}});
                FailWithNote(client, error, incomplete);
            }
            if (!Refusable(client, [&] { client.Delete(state.Temporary); }))
                TLeftovers::Add(key, {{state.Temporary, state.Size}});
        }
        result.Stamp = RemoteFileStamp(client, name);
        result.Stamp.Digest = RemoteDigest(data);
        result.Removed = RemoveLeftovers(client, key);
    } catch (const EFtpError &error) {
        if (dynamic_cast<const EFtpDeclined *>(&error))
            throw;
        if (!client.Connected())
            FailAfterBreak(client, state, error);
        throw;
    }
    return result;
}

void StoreRemoteFile(TFtpClient &client, const std::string &name, const QByteArray &data,
                     const TAllowDirectWrite &allowDirect)
{
    TUploadOptions options;
    options.AllowDirect = allowDirect;
    StoreRemoteFile(client, name, data, options);
}

TUploadResult UploadRemoteFile(TFtpClient &client, const QString &remotePath, const QByteArray &data,
                               const TUploadOptions &options)
{
    try {
        const std::string name = Prepare(client, remotePath);
        client.LogStatus("Uploading " + remotePath.toStdString());
        TUploadResult result = StoreRemoteFile(client, name, data, options);
        client.Quit();
        return result;
    } catch (...) {
        client.Disconnect();
        throw;
    }
}

void UploadRemoteFile(TFtpClient &client, const QString &remotePath, const QByteArray &data,
                      const TAllowDirectWrite &allowDirect)
{
    TUploadOptions options;
    options.AllowDirect = allowDirect;
    UploadRemoteFile(client, remotePath, data, options);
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
