#include "http/ServerLog.h"

#include <QFile>
#include <QStringDecoder>

#include "platform/ExistingFile.h"
#include "platform/UserFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QStringList ReadLogTail(const QString &fileName, const QString &title)
{
    // The log named in the options, whoever's and through links; anything but
    // a regular file is refused with its reason, never waited for.
    const auto missing = [&title] {
        return QStringList{QStringLiteral("Unable to find %1! Please check environment options").arg(title)};
    };
    if (fileName.isEmpty())
        return missing();
    const TExistingFile opened =
        OpenExistingFile(QFile::encodeName(fileName), O_RDONLY, TFileWhose::Anyone, TFileLinks::Follow);
    // No file there: nothing, or a folder.
    if (!opened && ((opened.Refusal == TFileRefusal::System && (opened.Error == ENOENT || opened.Error == ENOTDIR)) ||
                    (opened.Refusal == TFileRefusal::NotRegular && S_ISDIR(opened.Stat.st_mode))))
        return missing();
    QFile file;
    if (!opened || !file.open(opened.Fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (opened)
            ::close(opened.Fd);
        return {QStringLiteral("Unable to read %1 (%2): %3").arg(title, fileName, opened.Reason())};
    }
    // The server may be writing the file meanwhile: the size is taken once
    // and whatever follows it is read.
    const qint64 size = file.size();
    const qint64 start = size > kLogTailBytes ? size - kLogTailBytes : 0;
    QByteArray data;
    if (file.seek(start))
        data = file.readAll();
    if (start > 0) {
        // A character cut at the start is dropped rather than shown as garbage.
        qsizetype skip = 0;
        while (skip < data.size() && skip < 3 && (static_cast<unsigned char>(data[skip]) & 0xC0) == 0x80)
            ++skip;
        data.remove(0, skip);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        text = QString::fromLatin1(data);

    QStringList lines{QStringLiteral("LAST PART OF ") + title.toUpper()};
    QStringList body = text.split(u'\n');
    // The text after the last line break is a line only when it is not empty.
    if (!body.isEmpty() && body.constLast().isEmpty())
        body.removeLast();
    for (QString &line : body) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines.append(line);
    }
    return lines;
}

QString BuiltInServerLogPath(bool errorLog)
{
    return UserFolderPath() + QString::fromLatin1(errorLog ? kServerErrorLogName : kServerAccessLogName);
}

namespace {

// The log in the user's folder, made where it is missing: the user's own
// regular file only, never waited for.
int OpenLogForAppending(const std::string &path)
{
    return OpenExistingFile(QByteArray::fromStdString(path), O_WRONLY | O_CREAT | O_APPEND).Fd;
}

} // namespace

TServerLogFile::TServerLogFile(std::string path) : m_path(std::move(path))
{
    const int fd = OpenLogForAppending(m_path);
    if (fd >= 0)
        close(fd);
}

bool TServerLogFile::Append(std::string_view text)
{
    std::lock_guard lock(m_lock);
    struct stat info;
    if (stat(m_path.c_str(), &info) == 0 && info.st_size > kMaxLogBytes)
        std::rename(m_path.c_str(), (m_path + ".1").c_str());
    const int fd = OpenLogForAppending(m_path);
    if (fd < 0)
        return false;
    bool written = true;
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            written = false;
            break;
        }
        text.remove_prefix(std::size_t(n));
    }
    close(fd);
    return written;
}

std::string LogTime()
{
    static constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t now = time(nullptr);
    struct tm parts;
    localtime_r(&now, &parts);
    const int offset = int(parts.tm_gmtoff / 60) % (24 * 60);
    char text[64];
    std::snprintf(text, sizeof text, "[%02d/%s/%04d:%02d:%02d:%02d %c%02d%02d]", parts.tm_mday,
                  kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60);
    return text;
}
