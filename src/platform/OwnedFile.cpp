#include "platform/OwnedFile.h"

#include "platform/ByteHash.h"
#include "platform/ExistingFile.h"
#include "platform/NewFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// ---------------------------------------------------------------- the record
//
// One record per running program, "<six letters>.made", locked for as long
// as the program runs. A line "made <device> <inode> <size> <time> <digest>
// <name>" is added once a file is written, "gone <device> <inode>" once it is
// removed; the record goes when nothing it names is left.

constexpr char kRecordEnd[] = ".made";

std::mutex g_ownedRecordMutex;
QString g_ownedRecordFolder;
int g_ownedRecordFd = -1;
QByteArray g_ownedRecordPath;
std::set<std::pair<dev_t, ino_t>> g_ownedLive;

QString RecordFolderLocked();

qint64 NanosecondsOf(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// A digest of the whole file behind fd; false when it cannot be read.
bool DigestOf(int fd, quint64 &digest)
{
    std::vector<char> block(1 << 16);
    digest = 0;
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        digest = ByteHash(block.data(), size_t(n), digest ^ quint64(at));
        at += n;
    }
}

void AppendLine(int fd, const QByteArray &line)
{
    // One write each: lines of a record never mix.
    for (;;) {
        const ssize_t n = ::write(fd, line.constData(), size_t(line.size()));
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

void NoteMade(const TOwnedFile &file)
{
    struct stat made {};
    quint64 digest = 0;
    if (::fstat(*file.Handle, &made) != 0 || !DigestOf(*file.Handle, digest))
        return;
    std::lock_guard lock(g_ownedRecordMutex);
    if (g_ownedRecordFd < 0) {
        const QString folder = RecordFolderLocked();
        if (!QDir().mkpath(folder))
            return;
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        g_ownedRecordFd =
            CreateNewFileNamed(folder + u'/', kRecordEnd, TNewFileMode::Private(), g_ownedRecordPath, O_WRONLY | O_APPEND);
        if (g_ownedRecordFd < 0)
            return;
        ::flock(g_ownedRecordFd, LOCK_EX);
    }
    g_ownedLive.insert({made.st_dev, made.st_ino});
    AppendLine(g_ownedRecordFd, "made " + QByteArray::number(quint64(made.st_dev)) + ' ' +
                                    QByteArray::number(quint64(made.st_ino)) + ' ' +
                                    QByteArray::number(qint64(made.st_size)) + ' ' +
                                    QByteArray::number(NanosecondsOf(made.st_mtim)) + ' ' +
                                    QByteArray::number(digest, 16) + ' ' +
                                    QFile::encodeName(file.Path).toPercentEncoding() + '\n');
}

void NoteGone(const TOwnedFile &file)
{
    struct stat made {};
    if (!file.Valid() || ::fstat(*file.Handle, &made) != 0)
        return;
    std::lock_guard lock(g_ownedRecordMutex);
    if (g_ownedRecordFd < 0 || g_ownedLive.erase({made.st_dev, made.st_ino}) == 0)
        return;
    if (!g_ownedLive.empty()) {
        AppendLine(g_ownedRecordFd, "gone " + QByteArray::number(quint64(made.st_dev)) + ' ' +
                                        QByteArray::number(quint64(made.st_ino)) + '\n');
        return;
    }
    ::unlink(g_ownedRecordPath.constData());
    ::close(g_ownedRecordFd);
    g_ownedRecordFd = -1;
}

struct TMadeEntry {
    quint64 Device = 0, Inode = 0, Digest = 0;
    qint64 Size = -1, Time = -1;
    QByteArray Path;
};

// The files a record (open at fd) names that were not removed.
std::vector<TMadeEntry> LiveEntries(int fd)
{
    std::vector<TMadeEntry> live;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return live;
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeLast(); // no whole line follows the last line break
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        bool ok[5] = {};
        if (fields.size() == 7 && fields[0] == "made") {
            TMadeEntry entry;
            entry.Device = fields[1].toULongLong(&ok[0]);
            entry.Inode = fields[2].toULongLong(&ok[1]);
            entry.Size = fields[3].toLongLong(&ok[2]);
            entry.Time = fields[4].toLongLong(&ok[3]);
            entry.Digest = fields[5].toULongLong(&ok[4], 16);
            entry.Path = QByteArray::fromPercentEncoding(fields[6]);
            if (ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && entry.Path.startsWith('/'))
                live.push_back(entry);
        } else if (fields.size() == 3 && fields[0] == "gone") {
            const quint64 device = fields[1].toULongLong(&ok[0]), inode = fields[2].toULongLong(&ok[1]);
            std::erase_if(live, [&](const TMadeEntry &e) { return e.Device == device && e.Inode == inode; });
        }
    }
    return live;
}

// Removes the file when the name still holds it exactly as it was made.
bool RemoveIfAsMade(const TMadeEntry &entry)
{
    const TExistingFile opened = OpenExistingFile(entry.Path, O_RDONLY);
    if (!opened)
        return false;
    const int fd = opened.Fd;
    const struct stat &now = opened.Stat;
    quint64 digest = 0;
    const bool same = quint64(now.st_dev) == entry.Device && quint64(now.st_ino) == entry.Inode &&
                      qint64(now.st_size) == entry.Size && NanosecondsOf(now.st_mtim) == entry.Time &&
                      DigestOf(fd, digest) && digest == entry.Digest;
    struct stat named {};
    const bool removed = same && ::lstat(entry.Path.constData(), &named) == 0 && named.st_dev == now.st_dev &&
                         named.st_ino == now.st_ino && ::unlink(entry.Path.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

TOwnedFile CreateOwnedFile(const std::function<QString(int attempt)> &candidate, int attempts, int mode, int group,
                           const std::function<bool(QIODevice &out)> &write, QString *error)
{
    QString reason = QStringLiteral("no free name");
    // Until the group is given, the file is the owner's alone.
    const TNewFileMode made = mode < 0 ? TNewFileMode::Shared() : TNewFileMode::Becoming(mode_t(mode));
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString name = candidate(attempt);
        if (name.isEmpty())
            break;
        const QByteArray encoded = QFile::encodeName(name);
        const int fd = CreateNewFile(encoded, made, O_RDWR);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            reason = SystemReason(errno);
            break;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            reason = SystemReason(errno);
            ::close(fd);
            ::unlink(encoded.constData());
            break;
        }
        TOwnedFile result;
        result.Path = name;
        result.Handle = std::shared_ptr<const int>(new int(fd), [](const int *handle) {
            ::close(*handle);
            delete handle;
        });
        // The group first, then the bits: widened to what was asked, never
        // narrowed. A group that cannot be given (one we are not in) gets no
        // access: its members are not the ones the bits were meant for.
        mode_t bits = mode_t(mode) & 0777;
        if (group >= 0 && gid_t(group) != st.st_gid && ::fchown(fd, uid_t(-1), gid_t(group)) != 0)
            bits &= ~mode_t(070);
        if (mode >= 0)
            (void)::fchmod(fd, bits);
        QFile file;
        bool written = file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
        try {
            written = written && write(file) && file.flush() && file.error() == QFileDevice::NoError;
        } catch (...) {
            file.close();
            RemoveOwnedFile(result);
            throw;
        }
        if (written) {
            NoteMade(result);
            return result;
        }
        reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                       : QStringLiteral("the text could not be written");
        file.close();
        // Only what was made here goes.
        RemoveOwnedFile(result);
        break;
    }
    if (error)
        *error = reason;
    return TOwnedFile();
}

bool StillOwned(const TOwnedFile &file)
{
    if (!file.Valid())
        return false;
    struct stat made {}, now {};
    if (::fstat(*file.Handle, &made) != 0 || ::lstat(QFile::encodeName(file.Path).constData(), &now) != 0)
        return false;
    return now.st_dev == made.st_dev && now.st_ino == made.st_ino;
}

bool RemoveOwnedFile(const TOwnedFile &file)
{
    const bool removed = StillOwned(file) && ::unlink(QFile::encodeName(file.Path).constData()) == 0;
    NoteGone(file);
    return removed;
}

void SetOwnedFileRecordFolder(const QString &folder)
{
    std::lock_guard lock(g_ownedRecordMutex);
    g_ownedRecordFolder = folder;
}

QString OwnedFileRecordFolder()
{
    std::lock_guard lock(g_ownedRecordMutex);
    return RecordFolderLocked();
}

namespace {

QString RecordFolderLocked()
{
    if (!g_ownedRecordFolder.isEmpty())
        return g_ownedRecordFolder;
    QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/made");
}

} // namespace

QStringList RemoveLeftOwnedFiles()
{
    QStringList removed;
    QByteArray folder;
    QByteArray own;
    {
        std::lock_guard lock(g_ownedRecordMutex);
        folder = QFile::encodeName(RecordFolderLocked());
        own = g_ownedRecordPath;
    }
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return removed;
    std::vector<QByteArray> records;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.endsWith(kRecordEnd) && name.size() > qsizetype(sizeof kRecordEnd - 1))
            records.push_back(folder + '/' + name);
    }
    ::closedir(dir);
    for (const QByteArray &record : records) {
        if (record == own)
            continue;
        // Only a record of the user's own: what another put at such a name
        // (a named pipe would hold the open for good) is left alone.
        const TExistingFile opened = OpenExistingFile(record, O_RDONLY);
        if (!opened)
            continue;
        const int lock = opened.Fd;
        // A program that still runs holds its record locked.
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            for (const TMadeEntry &entry : LiveEntries(lock))
                if (RemoveIfAsMade(entry))
                    removed.append(QFile::decodeName(entry.Path));
            // What was changed since stays the user's; the record goes.
            ::unlink(record.constData());
        }
        ::close(lock);
    }
    return removed;
}
