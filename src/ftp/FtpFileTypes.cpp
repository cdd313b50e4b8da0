#include "ftp/FtpFileTypes.h"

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

QChar FoldCase(QChar c)
{
    if (c.unicode() < 128)
        return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
    return c.toLower();
}

// The index of the "]" that closes the set opened at open; -1 when none does.
qsizetype SetEnd(QStringView pattern, qsizetype open)
{
    qsizetype i = open + 1;
    if (i < pattern.size() && (pattern[i] == u'!' || pattern[i] == u'^'))
        ++i;
    if (i < pattern.size() && pattern[i] == u']')
        ++i; // a "]" first is a member
    for (; i < pattern.size(); ++i)
        if (pattern[i] == u']')
            return i;
    return -1;
}

bool InSet(QStringView set, QChar c)
{
    bool negated = false;
    if (!set.isEmpty() && (set[0] == u'!' || set[0] == u'^')) {
        negated = true;
        set = set.mid(1);
    }
    bool found = false;
    for (qsizetype i = 0; i < set.size() && !found; ++i) {
        if (i + 2 < set.size() && set[i + 1] == u'-') {
            found = FoldCase(set[i]) <= c && c <= FoldCase(set[i + 2]);
            i += 2;
        } else {
            found = FoldCase(set[i]) == c;
        }
    }
    return found != negated;
}

// Whether the element of the pattern at p ("?", a set or one character)
// takes c; next is where the pattern goes on.
bool ElementTakes(QStringView pattern, qsizetype p, QChar c, qsizetype &next)
{
    const QChar element = pattern[p];
    if (element == u'[') {
        if (const qsizetype end = SetEnd(pattern, p); end > 0) {
            next = end + 1;
            return InSet(pattern.mid(p + 1, end - p - 1), c);
        }
    }
    next = p + 1;
    return element == u'?' || FoldCase(element) == c;
}

// Whether a name fits a pattern of the database, in any case: "*" any run,
// "?" one character, "[...]" one of a set.
bool Fits(QStringView pattern, QStringView name)
{
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starP = -1; // where the pattern goes on after its last "*"
    qsizetype starN = 0;  // where the name went on when it was met
    while (n < name.size()) {
        qsizetype next = 0;
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = ++p;
            starN = n;
            continue;
        }
        if (p < pattern.size() && ElementTakes(pattern, p, FoldCase(name[n]), next)) {
            p = next;
            ++n;
            continue;
        }
        if (starP < 0)
            return false;
        p = starP;
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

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
        for (const QString &pattern : WholeNamePatterns)
            if (Fits(pattern, name))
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
