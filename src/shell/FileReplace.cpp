#include "shell/FileReplace.h"

#include "text/VeError.h"
#include "text/VeFileSave.h"
#include "text/VeTextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

void ReplaceFile(const QString &fileName, const std::function<void(QIODevice &out)> &write)
{
    const QFileInfo target(fileName);
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!file.open())
        throw EFCreateError(FileCreateMessage(fileName, file.errorString()));
    write(file);
    if (!file.flush() || file.error() != QFileDevice::NoError)
        throw EFCreateError(FileCreateMessage(fileName, file.errorString()));
    // Temporary files are private to their owner; the result is an ordinary file.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    file.close();
    // rename(2) replaces the directory entry itself, so a link at the name is
    // not followed.
    const QByteArray from = QFile::encodeName(file.fileName());
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    if (std::rename(from.constData(), to.constData()) != 0)
        throw EFCreateError(FileCreateMessage(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    file.setAutoRemove(false);
}

void ReplaceFileWithCopy(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EFOpenError(FileOpenMessage(source, in.errorString()));
    SaveCopyFile(target, source, [&](QIODevice &out) {
        char buffer[65536];
        for (;;) {
            const qint64 n = in.read(buffer, sizeof buffer);
            if (n < 0)
                throw EFOpenError(FileOpenMessage(source, in.errorString()));
            if (n == 0)
                return true;
            if (out.write(buffer, n) != n)
                return false;
        }
    });
}
