#include "platform/ProcessLock.h"

#include "platform/ExistingFile.h"

#include <QFile>

#include <cerrno>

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

namespace {

constexpr char kEnding[] = "ending\n";

} // namespace

void TProcessLock::NoteEnding()
{
    if (m_fd < 0)
        return;
    // After the holder's number, which stays as it was.
    const QByteArray note = QByteArray::number(qint64(::getpid())) + '\n' + kEnding;
    if (::pwrite(m_fd, note.constData(), size_t(note.size()), 0) < 0) {
        // The later start then tries to hand over as to a running holder.
    }
}

bool TProcessLock::HolderEnding() const
{
    const TExistingFile file = OpenExistingFile(QFile::encodeName(m_path), O_RDONLY);
    if (!file)
        return false;
    char note[64] = {};
    ssize_t n;
    do
        n = ::pread(file.Fd, note, sizeof note - 1, 0);
    while (n < 0 && errno == EINTR);
    ::close(file.Fd);
    return n > 0 && QByteArray(note, int(n)).contains(QByteArray("\n") + kEnding);
}
