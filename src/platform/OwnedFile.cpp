#include "platform/OwnedFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

TOwnedFile CreateOwnedFile(const std::function<QString(int attempt)> &candidate, int attempts, int mode, int group,
                           const std::function<bool(QIODevice &out)> &write, QString *error)
{
    QString reason = QStringLiteral("no free name");
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString name = candidate(attempt);
        if (name.isEmpty())
            break;
        const QByteArray encoded = QFile::encodeName(name);
        // O_EXCL with O_CREAT fails on any existing name, a dangling link included.
        const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            reason = SystemReason(errno);
            break;
        }
        struct stat made {};
        if (::fstat(fd, &made) != 0) {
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
        if (group >= 0 && gid_t(group) != made.st_gid)
            (void)::fchown(fd, uid_t(-1), gid_t(group)); // a group we are not in stays ours
        if (mode >= 0)
            (void)::fchmod(fd, mode_t(mode) & 0777);
        QFile file;
        bool written = file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
        try {
            written = written && write(file) && file.flush() && file.error() == QFileDevice::NoError;
        } catch (...) {
            file.close();
            RemoveOwnedFile(result);
            throw;
        }
        if (written)
            return result;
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
    return StillOwned(file) && ::unlink(QFile::encodeName(file.Path).constData()) == 0;
}
