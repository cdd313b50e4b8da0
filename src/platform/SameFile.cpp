/*
 * Identifies files by device and inode, following links, and hashes these ids for Qt containers.
 * Document names are compared by identity when both files exist; otherwise their cleaned absolute
 * paths are compared.
 */
#include "platform/SameFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <fcntl.h>

std::size_t qHash(const TFileId &id, std::size_t seed) noexcept
{
    return qHashMulti(seed, id.Device, id.Inode);
}

std::optional<TFileId> FileIdOf(const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    struct stat st {
    };
    if (::stat(QFile::encodeName(name).constData(), &st) != 0)
        return std::nullopt;
    return FileIdOf(st);
}

std::optional<TFileId> FileIdAt(int folderFd, const QByteArray &name)
{
    struct stat st {
    };
    // A flags value of 0 follows a final symbolic link, so a link and its target share one id.
    if (name.isEmpty() || ::fstatat(folderFd, name.constData(), &st, 0) != 0)
        return std::nullopt;
    return FileIdOf(st);
}

QString DocumentFileName(const QString &name)
{
    if (name.isEmpty())
        return QString();
    return QDir::cleanPath(QFileInfo(name).absoluteFilePath());
}

bool SameDocumentFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const std::optional<TFileId> first = FileIdOf(a);
    // The second name is not looked up when the first does not exist.
    const std::optional<TFileId> second = first ? FileIdOf(b) : std::nullopt;
    if (first && second)
        return *first == *second;
    // When either file is missing, "docs/../a.php" and "a.php" still match if both are resolved
    // from the same working directory.
    return DocumentFileName(a) == DocumentFileName(b);
}
