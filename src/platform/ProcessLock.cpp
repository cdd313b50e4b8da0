#include "platform/ProcessLock.h"

#include "platform/ExistingFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TProcessLock::~TProcessLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // lets go of the lock
}

bool TProcessLock::TryLock()
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    // The user's own lock file, made where there is none; what another put
    // at the name (a named pipe, a link, their file) is never taken for it.
    const int fd = OpenExistingFile(path, O_RDWR | O_CREAT).Fd;
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The holder's number, for a person looking; the lock itself is the system's.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.constData(), size_t(pid.size())) < 0) {
        // Only the note is missing; the lock holds.
    }
    m_fd = fd;
    return true;
}
