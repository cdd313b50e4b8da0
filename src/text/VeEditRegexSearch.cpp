/*
 * Runs a regular expression over one line at a time and keeps each match's 1-based position,
 * length and group captures so a later Replace can expand a template from them. Prepare runs
 * lazily after a pattern or case change: it checks and optimizes the expression, counts groups and
 * derives a literal prefix that a plain TVeEditSearch prefilter uses to skip lines and attempts.
 * FindAll repairs unpaired surrogates, walks the matches through ForEachMatch and records them.
 * Engine errors surface as EVeSearchError.
 */
#include "text/VeEditRegexSearch.h"

namespace {

bool IsHighSurrogate(char16_t c) { return (c & 0xFC00) == 0xD800; }
bool IsLowSurrogate(char16_t c) { return (c & 0xFC00) == 0xDC00; }
bool IsAsciiAlnum(char16_t c) { return (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z'); }

// False when the pattern may contain an alternation at its top level, or a
// construct that changes how the rest of it reads (option settings, quoting,
// comments, verbs): then no literal can be relied on.
bool HasPlainStructure(const QString &pattern)
{
    const qsizetype n = pattern.size();
    int depth = 0;
    bool inClass = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = pattern[i].unicode();
        // A backslash consumes the next unit, so escaped metacharacters never open classes or
        // groups; \Q and \E end the check, since quoting changes how everything after them reads.
        if (c == u'\\') {
            if (i + 1 < n && (pattern[i + 1] == u'Q' || pattern[i + 1] == u'E'))
                return false;
            ++i;
            continue;
        }
        if (inClass) {
            // Inside a class only a POSIX [:name:] item and the closing ']' matter; the item is
            // skipped whole so its ':]' does not close the class, and an unterminated one gives
            // false.
            if (c == u'[' && i + 1 < n && pattern[i + 1] == u':') {
                const qsizetype close = pattern.indexOf(QLatin1String(":]"), i + 2);
                if (close < 0)
                    return false;
                i = close + 1;
            } else if (c == u']') {
                inClass = false;
            }
            continue;
        }
        switch (c) {
        case u'[':
            inClass = true;
            // A ']' first in the class (after an optional '^') is a member.
            if (i + 1 < n && pattern[i + 1] == u'^')
                ++i;
            if (i + 1 < n && pattern[i + 1] == u']')
                ++i;
            break;
        case u'(':
            ++depth;
            // "(*" starts a verb.
            if (i + 1 < n && pattern[i + 1] == u'*')
                return false;
            if (i + 1 < n && pattern[i + 1] == u'?') {
                const QChar k = i + 2 < n ? pattern[i + 2] : QChar();
                const QChar k2 = i + 3 < n ? pattern[i + 3] : QChar();
                // Only these "(?" forms keep the pattern's syntax (non-capturing, look-around,
                // atomic, branch reset, named groups); option settings such as "(?i)" or comments
                // "(?#" give false.
                const bool grouping = k == u':' || k == u'=' || k == u'!' || k == u'>' || k == u'|'
                                      || (k == u'<' && (k2 == u'=' || k2 == u'!' || k2.isLetter()))
                                      || (k == u'P' && k2 == u'<');
                if (!grouping)
                    return false;
            }
            break;
        case u')':
            --depth;
            break;
        case u'|':
            // A top-level alternation means the first branch's literal need not start every match.
            if (depth == 0)
                return false;
            break;
        default:
            break;
        }
    }
    // An unclosed class leaves the rest unreadable here.
    return !inClass;
}

} // namespace

QStringView VeMatchableText(QStringView text, QString &storage)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // The mask 0xF800 catches every surrogate, high or low, so text without any comes back without
    // a copy.
    while (i < n && (s[i] & 0xF800) != 0xD800)
        ++i;
    if (i == n)
        return text;
    // A surrogate: check the rest pair by pair and copy only when one is unpaired.
    qsizetype bad = -1;
    for (qsizetype j = i; j < n; ++j) {
        // A high unit followed by a low one is a valid pair and is stepped over together; a low
        // unit on its own or a high unit at the end is unpaired.
        if (IsHighSurrogate(s[j]) && j + 1 < n && IsLowSurrogate(s[j + 1])) {
            ++j;
        } else if ((s[j] & 0xF800) == 0xD800) {
            bad = j;
            break;
        }
    }
    if (bad < 0)
        return text;
    // Units before bad were already checked. Example: units A, DC00, D800, DC00 give bad = 1, only
    // that unit becomes U+FFFD and the pair after it stays.
    storage = text.toString();
    char16_t *d = reinterpret_cast<char16_t *>(storage.data());
    for (qsizetype j = bad; j < n; ++j) {
        if (IsHighSurrogate(d[j]) && j + 1 < n && IsLowSurrogate(d[j + 1]))
            ++j;
        else if ((d[j] & 0xF800) == 0xD800)
            d[j] = 0xFFFD;
    }
    return storage;
}

QString VeExpandReplaceTemplate(QStringView tmpl, const std::function<QStringView(int group)> &capture)
{
    QString result;
    result.reserve(tmpl.size());
    const qsizetype n = tmpl.size();
    auto digit = [&](qsizetype i) { return i < n && tmpl[i] >= u'0' && tmpl[i] <= u'9'; };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = tmpl[i];
        if (c == u'\\' && i + 1 < n) {
            const QChar e = tmpl[i + 1];
            if (e == u'n' || e == u't' || e == u'\\') {
                result += e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : QChar(u'\\');
                ++i;
                continue;
            }
        } else if (c == u'$' && i + 1 < n) {
            if (tmpl[i + 1] == u'$') {
                result += u'$';
                ++i;
                continue;
            }
            // Up to two digits form the group number: "$12" asks for group 12 even when only group
            // 1 exists, and "$1x" gives group 1 then "x". i is set to next - 1 because the loop
            // adds one.
            if (digit(i + 1)) {
                int group = tmpl[i + 1].unicode() - u'0';
                qsizetype next = i + 2;
                if (digit(next)) {
                    group = group * 10 + (tmpl[next].unicode() - u'0');
                    ++next;
                }
                result += capture(group);
                i = next - 1;
                continue;
            }
            if (tmpl[i + 1] == u'{' && digit(i + 2)) {
                qsizetype j = i + 2;
                int group = 0;
                // Digit reading stops once the number reaches 1000000 so it cannot overflow; if no
                // '}' follows then, the '$' is copied as text.
                while (digit(j) && group < 1000000)
                    group = group * 10 + (tmpl[j++].unicode() - u'0');
                if (j < n && tmpl[j] == u'}') {
                    result += capture(group);
                    i = j;
                    continue;
                }
            }
        }
        // Any escape or dollar sign not handled above falls through here and is copied as it is.
        result += c;
    }
    return result;
}

QString VeRegexLiteralPrefix(const QString &pattern, bool caseSensitive)
{
    if (!HasPlainStructure(pattern))
        return {};
    static const QString meta = QStringLiteral("^$.|?*+()[]{}");
    QString prefix;
    const qsizetype n = pattern.size();
    // A leading ^ anchor adds no text to the prefix.
    qsizetype i = (n > 0 && pattern[0] == u'^') ? 1 : 0;
    while (i < n) {
        QChar lit = pattern[i];
        qsizetype width = 1;
        if (lit == u'\\') {
            // Escaped ASCII letters and digits are classes, anchors or back-references (\d, \b,
            // \1), and non-ASCII escapes are not read either; only escaped ASCII punctuation
            // stands for itself, so "a\.b" gives "a.b".
            if (i + 1 >= n || pattern[i + 1].unicode() >= 0x80 || IsAsciiAlnum(pattern[i + 1].unicode()))
                break;
            lit = pattern[i + 1];
            width = 2;
        } else if (meta.contains(lit)) {
            break;
        }
        const qsizetype after = i + width;
        // A quantifier makes the unit optional or repeatable, so the prefix ends before it: "abc*"
        // gives "ab".
        if (after < n && (pattern[after] == u'?' || pattern[after] == u'*' || pattern[after] == u'+'
                          || pattern[after] == u'{'))
            break;
        // Caseless matching pairs s with U+017F, which lower-casing does not;
        // outside ASCII the case sets are not checked here at all.
        if (!caseSensitive && (lit.unicode() >= 0x80 || lit == u's' || lit == u'S'))
            break;
        if (caseSensitive && lit.isSurrogate())
            break;
        prefix += lit;
        i = after;
    }
    return prefix;
}

namespace {

// Word characters, word boundaries, digits and blanks by Unicode's rules: a
// letter is a letter in any script.
QRegularExpression::PatternOptions RegexOptions(bool caseSensitive)
{
    return caseSensitive ? QRegularExpression::UseUnicodePropertiesOption
                         : QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;
}

} // namespace

TVeEditRegexSearch::TVeEditRegexSearch(QObject *owner) : TVeEditSearchCustom(owner)
{
    // Case-insensitive by default, agreeing with fCaseSensitive's initial false.
    fRegex.setPatternOptions(RegexOptions(false));
}

TVeEditRegexSearch::~TVeEditRegexSearch() = default;

void TVeEditRegexSearch::SetPattern(const QString &value)
{
    if (value == fRegex.pattern())
        return;
    fRegex.setPattern(value);
    // The next FindAll or Replace redoes the check, group count and prefix.
    fPrepared = false;
}

void TVeEditRegexSearch::SetOptions(TVeSearchOptions value)
{
    const bool sensitive = value.Contains(soMatchCase);
    if (sensitive == fCaseSensitive)
        return;
    fCaseSensitive = sensitive;
    fRegex.setPatternOptions(RegexOptions(sensitive));
    fPrepared = false;
}

void TVeEditRegexSearch::CheckPattern() const
{
    if (!fRegex.isValid())
        throw EVeSearchError(QStringLiteral("Invalid regular expression: %1 at offset %2")
                                 .arg(fRegex.errorString())
                                 .arg(fRegex.patternErrorOffset()));
}

void TVeEditRegexSearch::RaiseMatchError() const
{
    throw EVeSearchError(QStringLiteral("The regular expression exceeded the match limit"));
}

void TVeEditRegexSearch::Prepare()
{
    if (fPrepared)
        return;
    // The check comes first so an invalid expression throws before any other state changes.
    CheckPattern();
    fRegex.optimize();
    fGroups = fRegex.captureCount() + 1;
    fPrefix = VeRegexLiteralPrefix(fRegex.pattern(), fCaseSensitive);
    if (!fPrefix.isEmpty()) {
        // The prefilter uses the same case rule as the expression, so it finds the literal
        // wherever a match could start.
        fPrefilter.SetOptions(fCaseSensitive ? TVeSearchOptions(soMatchCase) : TVeSearchOptions());
        fPrefilter.SetPattern(fPrefix);
    }
    fPrepared = true;
}

bool TVeEditRegexSearch::ForEachMatch(QStringView text,
                                      const std::function<void(const QRegularExpressionMatch &)> &take)
{
    // Match by match while the matches are not empty: every attempt, the last
    // one that finds nothing included, is checked for an engine error.
    qsizetype offset = 0;
    bool any = false;
    for (;;) {
        // Every attempt starts where the required literal does.
        if (offset > 0 && !fPrefix.isEmpty() && fPrefilter.FindFirst(text.mid(offset)) == 0)
            return any;
        const QRegularExpressionMatch m = fRegex.match(text, offset);
        if (!m.isValid())
            RaiseMatchError();
        if (!m.hasMatch())
            return any;
        // An empty match would repeat forever here, so it is handed to the global iterator from
        // its start.
        if (m.capturedLength(0) == 0) {
            offset = m.capturedStart(0);
            break;
        }
        take(m);
        any = true;
        offset = m.capturedEnd(0);
    }
    // An empty match: the iterator knows how to step on from it (it looks for
    // a non-empty match at the same place first). It ends quietly when an
    // attempt fails with an error, so the attempt after its last match is
    // made once more to tell the two apart.
    QRegularExpressionMatchIterator it = fRegex.globalMatch(text, offset);
    if (!it.isValid())
        RaiseMatchError();
    qsizetype lastEnd = -1;
    bool lastEmpty = false;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!m.isValid())
            RaiseMatchError();
        take(m);
        lastEnd = m.capturedEnd(0);
        lastEmpty = m.capturedLength(0) == 0;
    }
    if (lastEnd < 0)
        return any;
    // After an empty last match the next attempt begins one unit further; past the text's end
    // nothing remains to check. Example: "x*" on "ab" ends with an empty match at 2, resume is 3
    // and no check is made.
    const qsizetype resume = lastEnd + (lastEmpty ? 1 : 0);
    if (resume <= text.size() && !fRegex.match(text, resume).isValid())
        RaiseMatchError();
    return true;
}

int TVeEditRegexSearch::FindAll(QStringView lineText)
{
    // Results of an earlier line are cleared before Prepare, so a throw never leaves them behind.
    fPositions.clear();
    fLengths.clear();
    fCaps.clear();
    fLine.clear();
    Prepare();
    QString storage;
    const QStringView text = VeMatchableText(lineText, storage);
    // A line without the required literal cannot match and never reaches the engine.
    if (!fPrefix.isEmpty() && fPrefilter.FindFirst(text) == 0)
        return 0;
    bool found = false;
    try {
        found = ForEachMatch(text, [this](const QRegularExpressionMatch &m) {
            fPositions.push_back(int(m.capturedStart(0)) + 1);
            fLengths.push_back(int(m.capturedLength(0)));
            for (int g = 0; g < fGroups; ++g) {
                // Stride fGroups * 2 per match; a group that took no part is stored with start -1,
                // which Replace tests for.
                fCaps.push_back(m.capturedStart(g));
                fCaps.push_back(m.capturedLength(g));
            }
        });
    } catch (...) {
        // A failed line leaves no half list behind.
        fPositions.clear();
        fLengths.clear();
        fCaps.clear();
        throw;
    }
    if (found)
        fLine = lineText.toString();
    return int(fPositions.size());
}

int TVeEditRegexSearch::GetResult(int index) const
{
    if (index < 0 || index >= int(fPositions.size()))
        return 0;
    return fPositions[std::size_t(index)];
}

int TVeEditRegexSearch::GetLength(int index) const
{
    if (index < 0 || index >= int(fLengths.size()))
        return 0;
    return fLengths[std::size_t(index)];
}

QString TVeEditRegexSearch::Replace(const QString &occurrence, const QString &replacement, int resultIndex)
{
    if (resultIndex >= 0 && resultIndex < int(fPositions.size())) {
        // The captures of match k begin at k * fGroups * 2 in fCaps.
        const qsizetype *caps = fCaps.data() + std::size_t(resultIndex) * std::size_t(fGroups) * 2;
        return VeExpandReplaceTemplate(replacement, [&](int group) -> QStringView {
            if (group < 0 || group >= fGroups || caps[2 * group] < 0)
                return {};
            return QStringView(fLine).mid(caps[2 * group], caps[2 * group + 1]);
        });
    }
    Prepare();
    QString storage;
    const QStringView text = VeMatchableText(occurrence, storage);
    QString result;
    qsizetype copied = 0;
    ForEachMatch(text, [&](const QRegularExpressionMatch &m) {
        // Text between matches is copied from occurrence itself, not from the repaired copy.
        result += QStringView(occurrence).mid(copied, m.capturedStart(0) - copied);
        result += VeExpandReplaceTemplate(replacement, [&](int group) -> QStringView {
            if (group < 0 || group >= fGroups || m.capturedStart(group) < 0)
                return {};
            return QStringView(occurrence).mid(m.capturedStart(group), m.capturedLength(group));
        });
        copied = m.capturedEnd(0);
    });
    // The tail after the last match, or all of occurrence when nothing matched.
    result += QStringView(occurrence).mid(copied);
    return result;
}
