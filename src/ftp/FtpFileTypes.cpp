#include "ftp/FtpFileTypes.h"

#include "platform/Functions.h"

#include <QFile>
#include <QMimeDatabase>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Hashes and compares keys as views, so that a name's ending is looked up
// without being copied.
struct TViewHash {
    using is_transparent = void;
    std::size_t operator()(QStringView key) const { return qHash(key); }
};
struct TViewEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a == b; }
};

struct TTypeCache {
    // The patterns that look at more of a name than its part from the first
    // dot on: all but those starting "*.".
    std::vector<QString> WholeNamePatterns;
    QMutex Mutex;
    std::unordered_map<QString, TFtpFileType, TViewHash, TViewEqual> ByEnding;

    TTypeCache()
    {
        // The database's pattern lists ("weight:type:pattern[:flags]" a
        // line) are read as they stand: asking the database for every type's
        // patterns reads each type's own file, a fifth of a second.
        const QStringList lists =
            QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime/globs2"));
        for (const QString &path : lists) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine()).trimmed();
                if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                    continue;
                const QStringList fields = line.split(QLatin1Char(':'));
                if (fields.size() >= 3)
                    Note(fields[2]);
            }
        }
        if (lists.isEmpty()) // the toolkit's own copy of the database
            for (const QMimeType &type : QMimeDatabase().allMimeTypes())
                for (const QString &pattern : type.globPatterns())
                    Note(pattern);
    }

    void Note(const QString &pattern)
    {
        if (!pattern.startsWith(QLatin1String("*.")))
            WholeNamePatterns.push_back(pattern);
    }

    bool LooksAtWholeName(QStringView name) const
    {
        // The project's one wildcard match, in any case ("*", "?", "[...]").
        const QString whole = name.toString();
        for (const QString &pattern : WholeNamePatterns)
            if (MatchesFilter(whole, pattern))
                return true;
        return false;
    }
};

TTypeCache &Cache()
{
    static TTypeCache cache;
    return cache;
}

// The description of a type. The database reads it from the type's own file
// each time it is asked: it is kept here once read.
QString CommentOf(const QMimeType &type)
{
    static QMutex mutex;
    static std::unordered_map<QString, QString> comments;
    const QMutexLocker lock(&mutex);
    auto comment = comments.find(type.name());
    if (comment == comments.end())
        comment = comments.emplace(type.name(), type.comment()).first;
    return comment->second;
}

TFtpFileType LookUp(const QString &name)
{
    TFtpFileType found;
    found.Type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!found.Type.isDefault())
        found.Text = CommentOf(found.Type);
    if (found.Text.isEmpty()) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || dot == name.size() - 1) {
            found.Text = QStringLiteral("Unknown File");
        } else {
            QString extension = name.mid(dot + 1);
            for (QChar &c : extension)
                c = c.toUpper();
            found.Text = QStringLiteral("%1 File").arg(extension);
        }
    }
    found.UpperText = found.Text.toUpper();
    return found;
}

} // namespace

TFtpFileType FtpFileTypeOf(const QString &name)
{
    TTypeCache &cache = Cache();
    if (cache.LooksAtWholeName(name))
        return LookUp(name);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QStringView ending = dot < 0 ? QStringView() : QStringView(name).mid(dot);
    {
        const QMutexLocker lock(&cache.Mutex);
        if (const auto known = cache.ByEnding.find(ending); known != cache.ByEnding.end())
            return known->second;
    }
    TFtpFileType found = LookUp(name);
    const QMutexLocker lock(&cache.Mutex);
    return cache.ByEnding.try_emplace(ending.toString(), std::move(found)).first->second;
}
