#include "text/VeKeptText.h"

#include "text/VeFileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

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
    QTemporaryFile file(folder + u'/' + base + QStringLiteral(".XXXXXX") + QLatin1String(kEnd));
    file.setAutoRemove(true);
    if (!file.open())
        return QString();
    ::fchmod(file.handle(), 0600);
    const QByteArray bytes = QByteArray(kHead) + "\nfile " + fileName.toUtf8().toPercentEncoding() + "\ncaption " +
                             caption.toUtf8().toPercentEncoding() + "\nend\n" + text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0)
        return QString();
    file.setAutoRemove(false);
    return file.fileName();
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
