#include "text/WideFileStream.h"

#include "platform/ExistingFile.h"
#include "platform/NewFile.h"
#include "text/VeError.h"
#include "text/VeTextFile.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// Takes the descriptor into the file; false (the descriptor closed) when it cannot.
bool Take(QFile &file, int fd, QIODevice::OpenMode mode)
{
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

} // namespace

// The name is opened through the door for existing names (any owner's,
// through links, a regular file only, never waited for); a new file is made
// only where the name is free.
TWideFileStream::TWideFileStream(const QString &fileName, std::uint16_t mode) : QFile(fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    if (mode == fmCreate) {
        const TExistingFile opened = OpenExistingFile(path, O_RDWR, TFileWhose::Anyone, TFileLinks::Follow);
        int fd = opened.Fd;
        if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
            const int error = errno;
            ::close(fd);
            throw EFCreateError(FileCreateMessage(fileName, QString::fromLocal8Bit(std::strerror(error))));
        }
        if (!opened && opened.Refusal == TFileRefusal::System && opened.Error == ENOENT)
            fd = CreateNewFile(path, TNewFileMode::Shared(), O_RDWR);
        if (fd < 0)
            throw EFCreateError(FileCreateMessage(
                fileName, opened.Error == ENOENT ? QString::fromLocal8Bit(std::strerror(errno)) : opened.Reason()));
        if (!Take(*this, fd, QIODevice::ReadWrite))
            throw EFCreateError(FileCreateMessage(fileName, errorString()));
        return;
    }
    const int access = mode & 0x3;
    const int sharing = (mode >> 4) & 0xF;
    if (access == 3 || sharing > 4)
        throw EFOpenError(FileOpenMessage(fileName, QStringLiteral("Invalid file mode")));
    const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    const QIODevice::OpenMode openMode = access == 0   ? QIODevice::ReadOnly
                                         : access == 1 ? QIODevice::WriteOnly
                                                       : QIODevice::ReadWrite;
    const TExistingFile opened = OpenExistingFile(path, flags, TFileWhose::Anyone, TFileLinks::Follow);
    if (!opened)
        throw EFOpenError(FileOpenMessage(fileName, opened.Reason()));
    if (!Take(*this, opened.Fd, openMode))
        throw EFOpenError(FileOpenMessage(fileName, errorString()));
}
