/*
 * Independent helpers that share no state: a two-pass line-break rewrite, name splitting at the
 * last delimiter, colour formatting, an in-place markup scan that changes only the case of tag and
 * attribute names, slash collapsing, wildcard filter matching with one back-tracking point, and
 * process and thread utilities built on /proc and the scheduler. The markup scan is a set of
 * mutually calling skip routines. Each takes a start index and returns the index just past what it
 * skipped, or the text's end when the construct is not closed.
 */
#include "platform/Functions.h"

#include "platform/VeAssert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <csignal>
#include <thread>

#include <sched.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

// Both passes must classify breaks identically, because the result is allocated uninitialized at
// the first pass's length. For "a\r\nb\rc" with style 1, both passes count 5 and give "a\nb\nc";
// with style 0, "x\ny" becomes 4 characters.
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

// Returns the index of the last delimiter, or -1. The callers add 1, so a name without a delimiter
// yields the whole name as its file part and an empty path.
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
    // Each component is zero-padded to two hexadecimal digits; toUpper only affects the letters
    // a-f, so a component of 255 becomes "FF".
    return QStringLiteral("#%1%2%3")
        .arg(GetRValue(rgb), 2, 16, QChar(u'0'))
        .arg(GetGValue(rgb), 2, 16, QChar(u'0'))
        .arg(GetBValue(rgb), 2, 16, QChar(u'0'))
        .toUpper();
}

namespace {

// The markup scan of ConvertTagCase. Only tag and attribute names change;
// everything the scan steps over (server blocks, comments, declarations,
// attribute values, the bodies of script, style, textarea and title) stays
// as it is.
class TTagCaseScan
{
public:
    // s refers to the caller's string and is edited in place. n is fixed at construction, which
    // holds because Convert only swaps ASCII letter case and never changes the length.
    TTagCaseScan(QString &text, bool lowerCase) : s(text), n(text.size()), lower(lowerCase) {}

    void Run()
    {
        qsizetype i = 0;
        while (i < n) {
            // Text outside "<" constructs is stepped over one character at a time; a "<" at the
            // very end is also text.
            if (s[i] != u'<' || i + 1 >= n) {
                ++i;
                continue;
            }
            const QChar next = s[i + 1];
            if (next == u'?' || next == u'%') {
                i = SkipServerBlock(i);
            } else if (At(i, u"<!--")) {
                i = After(i + 4, u"-->");
            } else if (At(i, u"<![CDATA[")) {
                i = After(i + 9, u"]]>");
            } else if (next == u'!') {
                i = After(i + 2, u">");
            } else {
                i = Tag(i);
            }
        }
    }

private:
    static bool IsLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
    static bool IsNameChar(QChar c)
    {
        return IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':' || c == u'.';
    }
    static bool IsBlank(QChar c)
    {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
    }
    // Non-ASCII characters count as identifier characters, so heredoc labels may contain them.
    static bool IsPhpIdentChar(QChar c)
    {
        return IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c.unicode() >= 0x80;
    }

    bool At(qsizetype i, QStringView what) const { return QStringView(s).sliced(i).startsWith(what); }

    // The index just past the first `what` from `from`, or the end.
    qsizetype After(qsizetype from, QStringView what) const
    {
        // Clamping the start keeps indexOf in range when a skip has already reached the end; when
        // there is no match, the rest of the text is consumed.
        const qsizetype at = QStringView(s).indexOf(what, std::min(from, n));
        return at < 0 ? n : at + what.size();
    }

    // Shifting by 32 changes only ASCII letters; every other character, non-ASCII letters
    // included, stays as it is.
    void Convert(qsizetype from, qsizetype to)
    {
        for (qsizetype k = from; k < to; ++k) {
            const char16_t c = s[k].unicode();
            if (lower && c >= u'A' && c <= u'Z')
                s[k] = QChar(char16_t(c + 32));
            else if (!lower && c >= u'a' && c <= u'z')
                s[k] = QChar(char16_t(c - 32));
        }
    }

    bool ServerBlockAt(qsizetype i) const
    {
        return s[i] == u'<' && i + 1 < n && (s[i + 1] == u'?' || s[i + 1] == u'%');
    }

    // "<% ... %>" or a PHP block "<? ... ?>": the index after it. In PHP the
    // block ends at the first "?>" outside strings, heredocs and block
    // comments (a line comment ends there too).
    qsizetype SkipServerBlock(qsizetype i) const
    {
        // "<%" blocks end at the first "%>", with no handling of strings.
        if (s[i + 1] == u'%')
            return After(i + 2, u"%>");
        i += 2;
        while (i < n) {
            const QChar c = s[i];
            const QChar next = i + 1 < n ? s[i + 1] : QChar();
            if (c == u'?' && next == u'>')
                return i + 2;
            if (c == u'\'' || c == u'"' || c == u'`') {
                i = SkipPhpString(i);
            } else if (c == u'/' && next == u'*') {
                i = After(i + 2, u"*/");
            } else if ((c == u'/' && next == u'/') || (c == u'#' && next != u'[')) {
                ++i;
                while (i < n && s[i] != u'\n' && !(s[i] == u'?' && i + 1 < n && s[i + 1] == u'>'))
                    ++i;
            } else if (At(i, u"<<<")) {
                i = SkipHeredoc(i);
            } else {
                ++i;
            }
        }
        return n;
    }

    qsizetype SkipPhpString(qsizetype i) const
    {
        const QChar quote = s[i++];
        while (i < n) {
            // A backslash skips the next character, so 'it\'s' does not end at the escaped quote.
            if (s[i] == u'\\')
                i += 2;
            else if (s[i++] == quote)
                return i;
        }
        return n;
    }

    // "<<<LABEL", "<<<'LABEL'" or "<<<\"LABEL\"": the index after the closing label.
    qsizetype SkipHeredoc(qsizetype i) const
    {
        qsizetype p = i + 3;
        while (p < n && (s[p] == u' ' || s[p] == u'\t'))
            ++p;
        const bool quoted = p < n && (s[p] == u'\'' || s[p] == u'"');
        if (quoted)
            ++p;
        const qsizetype labelStart = p;
        while (p < n && IsPhpIdentChar(s[p]))
            ++p;
        // A "<<<" without a label is stepped over as ordinary code.
        if (p == labelStart)
            return i + 3;
        const QStringView label = QStringView(s).sliced(labelStart, p - labelStart);
        // The body starts on the next line; the label closes it at the start
        // of a line (after blanks), not followed by a name character.
        p = QStringView(s).indexOf(u'\n', p);
        while (p >= 0 && p < n) {
            qsizetype q = p + 1;
            while (q < n && (s[q] == u' ' || s[q] == u'\t'))
                ++q;
            // With the label EOT, a line "  EOT;" closes the body and the index after "EOT" is
            // returned, while "EOTX" does not close it because X is an identifier character. When
            // no further newline exists, the search ends at the text's end.
            if (At(q, label) && (q + label.size() >= n || !IsPhpIdentChar(s[q + label.size()])))
                return q + label.size();
            p = QStringView(s).indexOf(u'\n', q);
        }
        return n;
    }

    // Server blocks inside a quoted value are skipped whole, so in value="<?= "x" ?>" the inner
    // quotes do not end the value early.
    qsizetype SkipAttributeQuote(qsizetype i) const
    {
        const QChar quote = s[i++];
        while (i < n) {
            if (ServerBlockAt(i))
                i = SkipServerBlock(i);
            else if (s[i++] == quote)
                return i;
        }
        return n;
    }

    // A start or end tag at `i`: its name and attribute names change case.
    // Text that only looks like one ("a < b", "<3") is left as text.
    qsizetype Tag(qsizetype i)
    {
        const bool closing = s[i + 1] == u'/';
        const qsizetype nameStart = i + (closing ? 2 : 1);
        if (nameStart >= n || !IsLetter(s[nameStart]))
            return i + 1;
        qsizetype p = nameStart;
        while (p < n && IsNameChar(s[p]))
            ++p;
        // The lower-case copy is taken before conversion, so the raw-text check below works
        // whichever case is being applied.
        const QString name = s.mid(nameStart, p - nameStart).toLower();
        Convert(nameStart, p);
        bool selfClosing = false;
        while (p < n) {
            const QChar c = s[p];
            if (c == u'>') {
                ++p;
                break;
            }
            if (c == u'/' && p + 1 < n && s[p + 1] == u'>') {
                selfClosing = true;
                p += 2;
                break;
            }
            if (ServerBlockAt(p)) {
                p = SkipServerBlock(p);
            } else if (c == u'"' || c == u'\'') {
                p = SkipAttributeQuote(p);
            } else if (c == u'=') {
                ++p;
                while (p < n && IsBlank(s[p]))
                    ++p;
                if (p < n && (s[p] == u'"' || s[p] == u'\'')) {
                    p = SkipAttributeQuote(p);
                } else {
                    // An unquoted value runs up to a blank or ">" and is never converted.
                    while (p < n && !IsBlank(s[p]) && s[p] != u'>') {
                        if (ServerBlockAt(p))
                            p = SkipServerBlock(p);
                        else
                            ++p;
                    }
                }
            } else if (IsBlank(c) || c == u'/' || c == u'<') {
                // A stray "<" inside a tag is stepped over rather than starting a new tag.
                ++p;
            } else {
                const qsizetype attributeStart = p;
                while (p < n && !IsBlank(s[p]) && s[p] != u'=' && s[p] != u'>' && s[p] != u'<' &&
                       s[p] != u'"' && s[p] != u'\'' && !(s[p] == u'/' && p + 1 < n && s[p + 1] == u'>'))
                    ++p;
                // Attribute names change case only in start tags.
                if (!closing)
                    Convert(attributeStart, p);
            }
        }
        // End tags, self-closing tags and ordinary elements end at their ">"; only the four
        // raw-text elements continue below.
        if (closing || selfClosing ||
            (name != u"script" && name != u"style" && name != u"textarea" && name != u"title"))
            return p;
        // The body is not markup: it ends at its own end tag.
        while (p < n) {
            if (ServerBlockAt(p)) {
                p = SkipServerBlock(p);
                continue;
            }
            // Returning the index of "</", rather than the index past the end tag, lets Run scan
            // that end tag as a tag, so its name is converted too. "</scripts" does not close
            // script, because s is a name character.
            if (s[p] == u'<' && p + 1 < n && s[p + 1] == u'/' &&
                QStringView(s).sliced(p + 2).startsWith(name, Qt::CaseInsensitive) &&
                (p + 2 + name.size() >= n || !IsNameChar(s[p + 2 + name.size()])))
                return p;
            ++p;
        }
        return n;
    }

    QString &s;
    const qsizetype n;
    const bool lower;
};

} // namespace

QString ConvertTagCase(const QString &text, bool lowerCase)
{
    QString result = text;
    TTagCaseScan(result, lowerCase).Run();
    return result;
}

QString TrimSlashes(const QString &text)
{
    QString result;
    result.reserve(text.size());
    // A "/" is kept only when the last kept character is not one: "a//b///c" gives "a/b/c", and a
    // leading "//" becomes "/".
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
        // A "]" directly after "[" or "[!" is a member, not the end of the set: "[]a]" is the set
        // of "]" and "a".
        if (mask[m] == u']' && !first) {
            end = m + 1;
            return found != negate;
        }
        first = false;
        // A "-" followed by "]" is literal: in "[a-]" both "a" and "-" are members.
        if (m + 2 < mask.size() && mask[m + 1] == u'-' && mask[m + 2] != u']') {
            const QChar lo = Fold(mask[m]);
            const QChar hi = Fold(mask[m + 2]);
            // A range hits when either the folded character lies between the folded bounds or the
            // raw character lies between the raw bounds; "q" matches "[A-Z]" through folding.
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
            // A star records where to resume: the mask position after the star and the name
            // position where it started.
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
        // On a mismatch, the last star absorbs one more name character and matching restarts just
        // after the star. For "*.txt" against "a.b.txt", the star grows by one character per
        // mismatch until it holds "a.b", where ".txt" then completes the match.
        if (starMask < 0)
            return false;
        m = starMask;
        n = ++starName;
    }
    // Trailing stars match an empty rest, so an empty name matches only an empty mask or one made
    // entirely of stars.
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

} // namespace

bool MatchesFilter(const QString &fileName, const QString &filter)
{
    // Pieces are trimmed, so "*.pas; *.inc" works; an empty piece matches only an empty name.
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
        // Non-numeric entries such as "self" are not processes.
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process that ended after the listing cannot be opened and is skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the command may hold spaces and ")".
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        // After ") " come the state and then the parent id, so fields[1] is the parent.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 2)
            continue;
        parents.insert(pid, pid_t(fields[1].toInt()));
    }
    return parents;
}

bool DescendsFrom(pid_t pid, pid_t ancestor, const QHash<pid_t, pid_t> &parents)
{
    // Walks up the parent chain from pid. An unknown process maps to 0, which ends the walk, and
    // the depth bound stops a chain that loops. The ancestor is found when a step lands on it:
    // child 200 of self 100 needs one step.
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
        // Only processes started by this one, directly or through others, are considered; the
        // program itself never is.
        if (pid == self || !DescendsFrom(pid, self, parents))
            continue;
        // An empty target, because the process has ended or the link cannot be read, skips the
        // process.
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (exe.isEmpty())
            continue;
        const QString name = QFileInfo(exe).fileName().toUpper();
        if (name != wanted && exe.toUpper() != wanted)
            continue;
        // Each kill overwrites result, so only the last attempt counts.
        result = ::kill(pid, SIGKILL) == 0;
    }
    return result;
}

// Nice 19 is the weakest priority on Linux; passing gettid() applies it to the calling thread
// alone.
void LowerThisThreadPriority()
{
    // The nice value is a thread's own on Linux; a failure leaves it as it was.
    [[maybe_unused]] const int result = ::setpriority(PRIO_PROCESS, id_t(::gettid()), 19);
}

int UsableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Pid 0 asks for the calling thread's own mask; a failed or empty answer falls back to the
    // hardware count.
    if (::sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    // hardware_concurrency may report 0 when the count is unknown, hence the floor of 1.
    return std::max(1, int(std::thread::hardware_concurrency()));
}
