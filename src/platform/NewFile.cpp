/*
 * Makes files that must not exist yet: openat with O_CREAT, O_EXCL and O_NOFOLLOW creates each one
 * with its narrow starting bits, then fchmod widens them where the mode asks. The named variants
 * build random six-character names and retry on EEXIST. The QFile variant wraps the descriptor. A
 * test hook, swapped under a mutex, is shown each new file's bits as first made.
 */
#include "platform/NewFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_newFileWatchMutex;
// Read and written only under g_newFileWatchMutex; empty means no hook.
std::function<void(const QByteArray &, mode_t)> g_newFileWatch;

} // namespace

mode_t TNewFileMode::SharedBits()
{
    // The umask is read, not set: setting it to learn it would change it for
    // every thread for a moment.
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // Skips the six characters of "Umask:" and parses the rest as octal, so
                // "Umask:\t0027" gives 027.
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(value);
                break;
            }
        }
    }
    // With the default 022 this gives 0644; with 027 it gives 0640.
    return 0666 & ~mask & 0777;
}

int CreateNewFileIn(int folder, const QByteArray &name, const QByteArray &path, TNewFileMode mode, int access)
{
    // O_EXCL with O_CREAT refuses any existing name, a dangling link
    // included; O_NOFOLLOW says the same of a link at the name for good.
    const int fd =
        ::openat(folder, name.constData(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode.Bits() & 0777);
    if (fd < 0)
        return -1;
    // The hook is copied under the lock and called outside it, so a hook that calls
    // SetNewFileWatch does not deadlock.
    std::function<void(const QByteArray &, mode_t)> watch;
    {
        std::lock_guard lock(g_newFileWatchMutex);
        watch = g_newFileWatch;
    }
    if (watch) {
        // fstat and the hook may change errno, and callers of a successful creation still see the
        // value from before.
        const int saved = errno;
        struct stat made {};
        if (::fstat(fd, &made) == 0)
            watch(path, made.st_mode & 07777);
        errno = saved;
    }
    // Opened up only once made: no other user could open it before.
    if (mode.WidenedBits() && ::fchmod(fd, mode.WidenedBits() & 0777) != 0) {
        const int saved = errno;
        ::close(fd);
        ::unlinkat(folder, name.constData(), 0);
        errno = saved;
        return -1;
    }
    return fd;
}

int CreateNewFile(const QByteArray &path, TNewFileMode mode, int access)
{
    // The path is both the name opened relative to the working directory and the name reported to
    // the hook.
    return CreateNewFileIn(AT_FDCWD, path, path, mode, access);
}

int CreateNewFileNamedIn(int folder, const QByteArray &folderPath, const QByteArray &prefix, const char *end,
                         TNewFileMode mode, QByteArray &name, int access)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr int kLetters = 6;
    // Used only for the path given to the hook, never for opening.
    const QByteArray folderPart = folderPath.endsWith('/') ? folderPath : folderPath + '/';
    // After 100 taken names the call gives up with errno set to EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray made = prefix;
        for (int i = 0; i < kLetters; ++i)
            made.append(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
        made.append(end);
        const int fd = CreateNewFileIn(folder, made, folder == AT_FDCWD ? made : folderPart + made, mode, access);
        if (fd >= 0) {
            name = made;
            return fd;
        }
        // Any error other than a taken name ends the search at once, with errno left as openat or
        // fchmod set it.
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

int CreateNewFileNamed(const QString &prefix, const char *end, TNewFileMode mode, QByteArray &path, int access)
{
    return CreateNewFileNamedIn(AT_FDCWD, QByteArray(), QFile::encodeName(prefix), end, mode, path, access);
}

bool CreateNewFile(QFile &file, const QString &path, TNewFileMode mode, QString *error)
{
    const int fd = CreateNewFile(QFile::encodeName(path), mode, O_WRONLY);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    file.setFileName(path);
    // When QFile cannot take the descriptor, it is closed here and the new file is removed by its
    // path.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = file.errorString();
        ::close(fd);
        ::unlink(QFile::encodeName(path).constData());
        return false;
    }
    return true;
}

void SetNewFileWatch(std::function<void(const QByteArray &path, mode_t made)> watch)
{
    std::lock_guard lock(g_newFileWatchMutex);
    g_newFileWatch = std::move(watch);
}
