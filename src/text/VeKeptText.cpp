#include "text/VeKeptText.h"

#include "platform/NewFile.h"
#include "text/VeFileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_folderMutex;
QString g_folder;

constexpr char kHead[] = "vantora unsaved text 1";
constexpr char kEnd[] = ".unsaved";

} // namespace

void SetKeptTextFolder(const QString &folder)
{
    std::lock_guard lock(g_folderMutex);
    g_folder = folder;
}

QString KeptTextFolder()
{
    {
        std::lock_guard lock(g_folderMutex);
        if (!g_folder.isEmpty())
            return g_folder;
    }
    return UserCacheFolder(QStringLiteral("unsaved"));
}

QString KeepText(const QString &fileName, const QString &caption, const QString &text)
{
    const QString folder = KeptTextFolder();
    if (!QDir().mkpath(folder))
        return QString();
    // Only the user reads what is kept.
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QString base = fileName.isEmpty() ? QStringLiteral("untitled") : QFileInfo(fileName).fileName();
    QByteArray path;
    const int fd = CreateNewFileNamed(folder + u'/' + base + u'.', kEnd, TNewFileMode::Private(), path, O_WRONLY);
    if (fd < 0)
        return QString();
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(path.constData());
        return QString();
    }
    const QByteArray bytes = QByteArray(kHead) + "\nfile " + fileName.toUtf8().toPercentEncoding() + "\ncaption " +
                             caption.toUtf8().toPercentEncoding() + "\nend\n" + text.toUtf8();
    const bool kept = file.write(bytes) == bytes.size() && file.flush() && ::fsync(fd) == 0;
    file.close();
    if (!kept) {
        ::unlink(path.constData());
        return QString();
    }
    return QFile::decodeName(path);
}

std::vector<TVeKeptText> FindKeptTexts()
{
    const QDir folder(KeptTextFolder());
    std::vector<TVeKeptText> result;
    for (const QFileInfo &entry :
         folder.entryInfoList({QStringLiteral("*") + QLatin1String(kEnd)}, QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed)) {
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const QList<QByteArray> head = bytes.left(bytes.indexOf("\nend\n") + 1).split('\n');
        if (head.size() < 4 || head[0] != kHead || !head[1].startsWith("file ") || !head[2].startsWith("caption "))
            continue;
        const qsizetype body = bytes.indexOf("\nend\n") + 5;
        result.push_back(TVeKeptText{QString::fromUtf8(QByteArray::fromPercentEncoding(head[1].mid(5))),
                                     QString::fromUtf8(QByteArray::fromPercentEncoding(head[2].mid(8))),
                                     QString::fromUtf8(bytes.mid(body)), entry.filePath()});
    }
    return result;
}

void DropKeptText(const TVeKeptText &kept)
{
    QFile::remove(kept.Path);
}
