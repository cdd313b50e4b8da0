#pragma once
// The editor's own whole-file transfers: a client configured from a stored
// account, one connection per transfer, and a way to run the blocking client
// on a worker thread while the calling thread's event loop goes on.

#include "ftp/FtpClient.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
// Every connection through a stored account takes its account here, so that
// none is made through one deleted since: false, with the client left as it
// was, when the store no longer holds the account (MissingAccountMessage says
// so).
[[nodiscard]] bool LoadSession(TFtpClient &client, const QUuid &session, const TIniFile &accounts,
                               const TIniFile *settings);

// The folder of a remote path (up to and including its last "/") and its name.
QString RemoteFolder(const QString &remotePath);
QString RemoteName(const QString &remotePath);

// The size of a file of the current folder as the server gives it: SIZE, or
// else its entry in a listing of that name; -1 when neither tells.
std::int64_t RemoteFileSize(TFtpClient &client, const std::string &name);

// What the server tells of a file: its size and its modification time (the
// MDTM answer, or else the listing's date). A document keeps the stamp of the
// file as it read or last wrote it, so that a change made on the server since
// is noticed before an upload overwrites it.
// A server without MDTM shows the time only to the minute of its listing (or
// not at all), so a change of the same size within that minute looks the
// same: the stamp of a file read or written also holds a digest of its bytes,
// which an upload compares with the server's bytes in that case.
struct TRemoteStamp {
    std::int64_t Size = -1; // -1: unknown, or no such file
    std::string Time;       // empty: unknown, or no such file
    bool Exact = false;     // Time is the server's MDTM answer
    std::string Digest;     // SHA-256 of the bytes as read or written; empty: unknown
    bool Known() const { return Size >= 0 || !Time.empty(); }
    // The same size and time (what the server shows of a file).
    bool SameAs(const TRemoteStamp &other) const { return Size == other.Size && Time == other.Time; }
    bool operator==(const TRemoteStamp &) const = default;
};
TRemoteStamp RemoteFileStamp(TFtpClient &client, const std::string &name);
// The digest a stamp holds of those bytes.
std::string RemoteDigest(const QByteArray &bytes);

// RETR of a file of the current folder into dest. As many bytes must arrive as
// the server said the file holds (RemoteFileSize): a transfer that ends short
// or runs long raises EFtpError even when the server reported success. The
// file's stamp as it was read goes to stamp when given.
void GetWholeFile(TFtpClient &client, const std::string &name, QIODevice &dest, TRemoteStamp *stamp = nullptr);

// Connect, change to the folder, fetch the whole file (GetWholeFile) into
// data, quit. On failure data is left as it was and the error is raised.
void DownloadRemoteFile(TFtpClient &client, const QString &remotePath, QByteArray &data,
                        TRemoteStamp *stamp = nullptr);

// Asked, on the thread that runs the upload, before a file is written over
// directly because the server allows no new file in its folder; false stops.
using TAllowDirectWrite = std::function<bool(const std::string &name)>;

// The question asked before a file is written over in place.
QString DirectWriteQuestion(const QString &name);

// What an upload checks and asks on its way.
struct TUploadOptions {
    // Asked before the file is written over in place (see StoreRemoteFile).
    TAllowDirectWrite AllowDirect;
    // The file as the document last read or wrote it. When it is known and
    // the server's file differs from it (changed, or gone), AllowChanged is
    // asked first; without it, or when it says no, nothing is written and
    // EFtpDeclined is raised.
    const TRemoteStamp *Expected = nullptr;
    std::function<bool(const std::string &name)> AllowChanged;
};

// What a successful upload did besides storing the bytes.
struct TUploadResult {
    TRemoteStamp Stamp;               // the file as written
    std::vector<std::string> Removed; // copies left by earlier broken uploads of the file, now removed
};

// Connect, change to the folder, store the bytes (StoreRemoteFile), quit.
TUploadResult UploadRemoteFile(TFtpClient &client, const QString &remotePath, const QByteArray &data,
                               const TUploadOptions &options = {});
void UploadRemoteFile(TFtpClient &client, const QString &remotePath, const QByteArray &data,
                      const TAllowDirectWrite &allowDirect);

// Stores the bytes as name on a connection already in the target's folder,
// so that a whole copy of them is on the server before the old file goes:
// 1. STOR under a temporary name (UploadTemporaryName) and give it the mode
//    of the file it replaces;
// 2. rename it over the target; where the server refuses to rename over an
//    existing file, rename the target aside (UploadBackupName), rename the new
//    copy in, then delete the old one; where it renames nothing, write the
//    target directly and delete the temporary copy only once the target is
//    whole.
// Where the server allows no new file in the folder at all, the target is
// written directly, and only when allowDirect (asked first) agrees.
// Each copy written is checked against the server's size of it before
// anything else happens: a server that kept fewer bytes than were sent (and
// still reported success) fails the upload, and the old file stays.
// A failure raises EFtpError whose message says what is on the server. Where
// the connection broke, the upload connects again to look (unless the user
// cancelled): a partial temporary copy is removed, and the names that still
// hold a copy (the whole new text, or the previous content) are named. Those
// copies are noted, and the next successful upload of the file removes them
// and lists them in TUploadResult::Removed.
TUploadResult StoreRemoteFile(TFtpClient &client, const std::string &name, const QByteArray &data,
                              const TUploadOptions &options = {});
void StoreRemoteFile(TFtpClient &client, const std::string &name, const QByteArray &data,
                     const TAllowDirectWrite &allowDirect);

// The temporary name an upload of that name goes to first, and the name the
// previous file is kept under while the new one is renamed in. Where the
// folder already holds a file of that name (the user's own, or one left by a
// broken upload), the upload takes the first free one of name.1, name.2...
std::string UploadTemporaryName(const std::string &name);
std::string UploadBackupName(const std::string &name);
// The first of base, base.1, base.2... that the server says names nothing in
// the current folder (SIZE or MDTM answer that there is no such file, and no
// listing shows it). Where the server cannot say so (it has neither command,
// and its listings may hide names such as dot names), a name with a random
// part that no listing shows: base, a dot and twelve random letters and
// digits. Without SIZE, base loses its leading dot: a copy's size is then
// checked in a listing, which may hide dot names.
std::string FreeRemoteName(TFtpClient &client, const std::string &base);

// Runs job on a worker thread; the calling thread keeps processing its events
// until the job ends. An exception from the job is raised here.
void RunFtpJob(const std::function<void()> &job);
