/*
 * Opens a name with two checks. fstatat looks before the open, so links, non-regular files and
 * other users' files are refused without being opened. fstat on the descriptor then checks what
 * was actually opened, since the name may change in between. Each outcome is kept in a
 * TExistingFile: the descriptor, a refusal kind, the errno and the stat, from which Reason builds
 * the words.
 */
#include "platform/ExistingFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

QString KindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    return QStringLiteral("something else");
}

// True when what stands at the name is not to be taken; says why.
bool Refuse(const struct stat &st, TFileWhose whose, TExistingFile &result)
{
    result.Stat = st;
    if (S_ISLNK(st.st_mode)) {
        result.Refusal = TFileRefusal::Link;
        result.Error = ELOOP;
    } else if (!S_ISREG(st.st_mode)) {
        result.Refusal = TFileRefusal::NotRegular;
    } else if (whose == TFileWhose::Own && st.st_uid != ::geteuid()) {
        result.Refusal = TFileRefusal::NotOwn;
    } else {
        return false;
    }
    return true;
}

} // namespace

QString TExistingFile::Reason() const
{
    switch (Refusal) {
    case TFileRefusal::None:
        return QString();
    case TFileRefusal::System:
        return QString::fromLocal8Bit(std::strerror(Error));
    case TFileRefusal::Link:
        return QStringLiteral("It is a symbolic link");
    case TFileRefusal::NotRegular:
        return QStringLiteral("It is %1, not a regular file").arg(KindOf(Stat.st_mode));
    case TFileRefusal::NotOwn:
        return QStringLiteral("It belongs to another user");
    }
    // Reached only for a value outside the enum.
    return QString();
}

TExistingFile OpenExistingFile(const QByteArray &path, int access, TFileWhose whose, TFileLinks links)
{
    return OpenExistingFileAt(AT_FDCWD, path, access, whose, links);
}

TExistingFile OpenExistingFileAt(int folder, const QByteArray &path, int access, TFileWhose whose, TFileLinks links)
{
    TExistingFile result;
    const bool follow = links == TFileLinks::Follow;
    // Nothing is made where a link leads.
    access &= follow ? ~(O_TRUNC | O_CREAT) : ~O_TRUNC;
    // Looked at first, so that a pipe, a device or another's file is not even
    // opened; looked at again once open, as the name may change in between.
    struct stat seen {
    };
    if (::fstatat(folder, path.constData(), &seen, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0) {
        if (Refuse(seen, whose, result))
            return result;
    } else if (errno != ENOENT || !(access & O_CREAT)) {
        result.Error = errno;
        return result;
    }
    // O_NONBLOCK keeps a named pipe's open from waiting for a partner; O_NOFOLLOW makes openat
    // fail with ELOOP on a link put there after the fstatat.
    const int flags = access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
    int fd = -1;
    do {
        fd = ::openat(folder, path.constData(), flags, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.Error = errno;
        if (errno == ELOOP && !follow)
            result.Refusal = TFileRefusal::Link;
        return result;
    }
    struct stat opened {
    };
    if (::fstat(fd, &opened) != 0) {
        result.Error = errno;
        ::close(fd);
        return result;
    }
    // The second check, on what the descriptor really refers to.
    if (Refuse(opened, whose, result)) {
        ::close(fd);
        return result;
    }
    // A regular file: reads and writes go on as usual.
    const int status = ::fcntl(fd, F_GETFL);
    // If fcntl fails, the descriptor stays non-blocking.
    if (status != -1)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    result.Fd = fd;
    result.Refusal = TFileRefusal::None;
    result.Error = 0;
    return result;
}

// The tests run in order and the first failure sets why. lstat keeps a link from being followed.
// Mode 0755 gives 0755 & 077 = 055, non-zero, so the reason is "Others may enter it (mode 0755)".
bool IsPrivateFolder(const QByteArray &path, QString *reason)
{
    struct stat st {
    };
    QString why;
    if (::lstat(path.constData(), &st) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (S_ISLNK(st.st_mode))
        why = QStringLiteral("It is a symbolic link");
    else if (!S_ISDIR(st.st_mode))
        why = QStringLiteral("It is not a folder");
    else if (st.st_uid != ::geteuid())
        why = QStringLiteral("It belongs to another user");
    else if ((st.st_mode & 077) != 0)
        why = QStringLiteral("Others may enter it (mode %1)").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    if (reason)
        *reason = why;
    return why.isEmpty();
}

bool OpenExistingForReading(QFile &file, const QString &path, TFileWhose whose, TFileLinks links, QString *reason)
{
    const TExistingFile opened = OpenExistingFile(QFile::encodeName(path), O_RDONLY, whose, links);
    if (!opened) {
        if (reason)
            *reason = opened.Reason();
        return false;
    }
    // On success QFile owns the descriptor and closes it; otherwise it is closed here.
    if (file.open(opened.Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(opened.Fd);
    if (reason)
        *reason = file.errorString();
    return false;
}
