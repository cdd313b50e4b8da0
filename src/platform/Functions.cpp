#include "platform/Functions.h"

#include "platform/VeAssert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

QString AdjustLineBreaksEx(const QString &text, int style)
{
    VE_ASSERT(style >= 0 && style <= 2);
    const QStringView breaks[] = {u"\r\n", u"\n", u"\r"};
    const QStringView lineBreak = breaks[style];
    const qsizetype n = text.size();
    const QChar *p = text.constData();

    // First pass: the length of the result.
    qsizetype length = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == u'\r' || p[i] == u'\n') {
            if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n')
                ++i;
            length += lineBreak.size();
        } else {
            ++length;
        }
    }

    QString result(length, Qt::Uninitialized);
    QChar *out = result.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == u'\r' || p[i] == u'\n') {
            if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n')
                ++i;
            for (QChar c : lineBreak)
                *out++ = c;
        } else {
            *out++ = p[i];
        }
    }
    return result;
}

namespace {

qsizetype LastDelimiter(const QString &name)
{
    for (qsizetype i = name.size() - 1; i >= 0; --i)
        if (name[i] == u'\\' || name[i] == u':' || name[i] == u'/')
            return i;
    return -1;
}

} // namespace

QString ExtractFileNameEx(const QString &name)
{
    return name.mid(LastDelimiter(name) + 1);
}

QString ExtractFilePathEx(const QString &name)
{
    return name.left(LastDelimiter(name) + 1);
}

QString ColorToHTMLColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QStringLiteral("#%1%2%3")
        .arg(GetRValue(rgb), 2, 16, QChar(u'0'))
        .arg(GetGValue(rgb), 2, 16, QChar(u'0'))
        .arg(GetBValue(rgb), 2, 16, QChar(u'0'))
        .toUpper();
}

QString ConvertTagCase(const QString &text, bool lowerCase)
{
    QString result = text;
    bool inTag = false;
    bool inQuotes = false;
    const qsizetype n = result.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = result[i].unicode();
        if (c == u'"' || c == u'\'') {
            if (inTag)
                inQuotes = !inQuotes;
        } else if (c == u'<') {
            inTag = i + 1 < n && result[i + 1] != u'!' && result[i + 1] != u'%' && result[i + 1] != u'?';
        } else if (c == u'>') {
            inTag = false;
        } else if (inTag && !inQuotes) {
            if (lowerCase && c >= u'A' && c <= u'Z')
                result[i] = QChar(char16_t(c + 32));
            else if (!lowerCase && c >= u'a' && c <= u'z')
                result[i] = QChar(char16_t(c - 32));
        }
    }
    return result;
}

QString TrimSlashes(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] != u'/' || result.isEmpty() || result.back() != u'/')
            result.append(text[i]);
    return result;
}

namespace {

QChar Fold(QChar c)
{
    return c.toCaseFolded();
}

// Matches one "[...]" set at mask[m] (just after "["); returns the index after
// "]" in end, or -1 when the set is not closed.
bool MatchSet(QStringView mask, qsizetype m, QChar c, qsizetype &end)
{
    bool negate = false;
    if (m < mask.size() && mask[m] == u'!') {
        negate = true;
        ++m;
    }
    bool found = false;
    const QChar fc = Fold(c);
    bool first = true;
    for (; m < mask.size(); ++m) {
        if (mask[m] == u']' && !first) {
            end = m + 1;
            return found != negate;
        }
        first = false;
        if (m + 2 < mask.size() && mask[m + 1] == u'-' && mask[m + 2] != u']') {
            const QChar lo = Fold(mask[m]);
            const QChar hi = Fold(mask[m + 2]);
            if ((fc >= lo && fc <= hi) || (c >= mask[m] && c <= mask[m + 2]))
                found = true;
            m += 2;
        } else if (Fold(mask[m]) == fc) {
            found = true;
        }
    }
    end = -1;
    return false;
}

bool MatchesMask(QStringView name, QStringView mask)
{
    // Iterative wildcard match with one back-tracking point for the last "*".
    qsizetype n = 0, m = 0;
    qsizetype starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size()) {
            const QChar mc = mask[m];
            if (mc == u'*') {
                starMask = ++m;
                starName = n;
                continue;
            }
            if (mc == u'?') {
                ++m;
                ++n;
                continue;
            }
            if (mc == u'[') {
                qsizetype end = -1;
                const bool hit = MatchSet(mask, m + 1, name[n], end);
                if (end >= 0) {
                    if (hit) {
                        m = end;
                        ++n;
                        continue;
                    }
                } else if (Fold(name[n]) == Fold(mc)) {
                    // An unclosed "[" stands for itself.
                    ++m;
                    ++n;
                    continue;
                }
            } else if (Fold(name[n]) == Fold(mc)) {
                ++m;
                ++n;
                continue;
            }
        }
        if (starMask < 0)
            return false;
        m = starMask;
        n = ++starName;
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

} // namespace

bool MatchesFilter(const QString &fileName, const QString &filter)
{
    const auto pieces = QStringView(filter).split(u';');
    for (QStringView piece : pieces)
        if (MatchesMask(fileName, piece.trimmed()))
            return true;
    return false;
}

namespace {

// The parent of each running process, from /proc.
QHash<pid_t, pid_t> ProcessParents()
{
    QHash<pid_t, pid_t> parents;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const pid_t pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the command may hold spaces and ")".
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 2)
            continue;
        parents.insert(pid, pid_t(fields[1].toInt()));
    }
    return parents;
}

bool DescendsFrom(pid_t pid, pid_t ancestor, const QHash<pid_t, pid_t> &parents)
{
    for (int depth = 0; depth < 4096 && pid > 1; ++depth) {
        pid = parents.value(pid, 0);
        if (pid == ancestor)
            return true;
    }
    return false;
}

} // namespace

bool KillTask(const QString &fileName)
{
    const pid_t self = ::getpid();
    const QString wanted = fileName.toUpper();
    const QHash<pid_t, pid_t> parents = ProcessParents();
    bool result = false;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        const pid_t pid = it.key();
        if (pid == self || !DescendsFrom(pid, self, parents))
            continue;
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (exe.isEmpty())
            continue;
        const QString name = QFileInfo(exe).fileName().toUpper();
        if (name != wanted && exe.toUpper() != wanted)
            continue;
        result = ::kill(pid, SIGKILL) == 0;
    }
    return result;
}
