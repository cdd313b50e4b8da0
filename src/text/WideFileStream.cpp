#include "text/WideFileStream.h"

#include "text/VeError.h"
#include "text/VeTextFile.h"

TWideFileStream::TWideFileStream(const QString &fileName, std::uint16_t mode) : QFile(fileName)
{
    if (mode == fmCreate) {
        if (!open(QIODevice::ReadWrite | QIODevice::Truncate))
            throw EFCreateError(FileCreateMessage(fileName, errorString()));
        return;
    }
    const int access = mode & 0x3;
    const int sharing = (mode >> 4) & 0xF;
    QIODevice::OpenMode openMode = QIODevice::ExistingOnly;
    if (access == 0)
        openMode |= QIODevice::ReadOnly;
    else if (access == 1)
        openMode |= QIODevice::WriteOnly;
    else if (access == 2)
        openMode |= QIODevice::ReadWrite;
    if (access == 3 || sharing > 4)
        throw EFOpenError(FileOpenMessage(fileName, QStringLiteral("Invalid file mode")));
    if (!open(openMode))
        throw EFOpenError(FileOpenMessage(fileName, errorString()));
}
