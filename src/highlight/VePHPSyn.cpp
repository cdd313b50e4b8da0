#include "highlight/VePHPSyn.h"

#include <algorithm>
#include <climits>

#include "highlight/VeHighlighterList.h"

#include "text/VeEditMiscProcs.h"
#include "highlight/VeHighlighterStrConst.h"
#include "highlight/VeKeywordBuckets.h"

namespace {

inline bool IsPhpIdent(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

inline bool IsPhpDigit(int c) { return c >= '0' && c <= '9'; }

// The characters that start and go on in a variable's name inside a string
// (bytes from 0x80 up count as letters there).
inline bool IsLabelStart(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
inline bool IsLabel(int c) { return IsLabelStart(c) || IsPhpDigit(c); }

inline bool IsPhpHexDigit(int c) { return IsPhpDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

inline bool IsHeredocBlank(int c) { return c == ' ' || c == '\t'; }

constexpr std::array<const char16_t *, 70> kPhpKeywords = {
    u"__class__", u"__dir__", u"__file__", u"__function__", u"__line__", u"__method__", u"__namespace__",
    u"abstract", u"and", u"array", u"as", u"break", u"case", u"catch", u"cfunction", u"class", u"clone", u"const",
    u"continue", u"declare", u"default", u"die", u"do", u"echo", u"else", u"elseif", u"empty", u"enddeclare",
    u"endfor", u"endforeach", u"endif", u"endswitch", u"endwhile", u"eval", u"exit", u"extends", u"final", u"for",
    u"foreach", u"function", u"global", u"goto", u"if", u"implements", u"include", u"include_once", u"instanceof",
    u"interface", u"isset", u"list", u"namespace", u"new", u"old_function", u"or", u"print", u"private",
    u"protected", u"public", u"require", u"require_once", u"return", u"static", u"switch", u"throw", u"try",
    u"unset", u"use", u"var", u"while", u"xor",
};

using TPhpKeywordTable = TVeKeywordBuckets<TVePHPSyn::TVePHPTokenKind, TVePHPSyn::KeywordBuckets, 921u, 586u>;

const TPhpKeywordTable &PhpKeywordTable()
{
    static const TPhpKeywordTable table = [] {
        TPhpKeywordTable words;
        words.Add(kPhpKeywords, TVePHPSyn::tkKey);
        return words;
    }();
    return table;
}

} // namespace

const std::array<const char16_t *, 70> &TVePHPSyn::Keywords() { return kPhpKeywords; }

TVePHPSyn::TVePHPSyn(QObject *owner)
    : TVeCodeHighlighter(owner, CodeTokenKindsOf<TVePHPSyn>(), {QLatin1String("PHP"), SVeLangPHP, SVeFilterPHP})
{
    fCaseSensitive = false;
    VariableAttri = AddAttribute(QStringLiteral("Variable"), SVeAttrVariable, {tkVariable});
    MapTokens(IdentifierAttri, {tkUnknown});
    SetAttributesOnChange();
    PhpKeywordTable();
    m_range = rsPhpNormal;
}

QString TVePHPSyn::GetSampleSource() const
{
    return QStringLiteral("// Syntax highlighting\r\n"
                          "function printNumber()\r\n"
                          "{\r\n"
                          "  $number = 1234;\r\n"
                          "  print \"The number is $number\";\r\n"
                          "  for ($i = 0; $i <= $number; $i++)\r\n"
                          "  {\r\n"
                          "    $x++;\r\n"
                          "    $x--;\r\n"
                          "    $x += 1.0;\r\n"
                          "  }\r\n"
                          "}");
}

TVeRange TVePHPSyn::GetRange() const
{
    TVeRange value = m_range;
    if (IsPhpHeredocState(m_range))
        value |= (TVeRange(m_heredocLength) << 8) | (TVeRange(m_heredocChecksum) << 16);
    return value;
}

void TVePHPSyn::SetRange(TVeRange value)
{
    const unsigned state = unsigned(value & 0xFF);
    // A state this language never produces is taken as code.
    m_range = state <= rsPhpHeredocVarExpansion ? TVePHPRangeState(state) : rsPhpNormal;
    if (IsPhpHeredocState(m_range)) {
        m_heredocLength = std::uint8_t((value >> 8) & 0xFF);
        m_heredocChecksum = std::uint16_t((value >> 16) & 0xFFFF);
    } else {
        m_heredocLength = 0;
        m_heredocChecksum = 0;
    }
}

void TVePHPSyn::ResetRange()
{
    m_range = rsPhpNormal;
    m_heredocLength = 0;
    m_heredocChecksum = 0;
}

// ---- scanning

void TVePHPSyn::ScanToken()
{
    switch (m_range) {
    case rsPhpSingleQuoted:
    case rsPhpDoubleQuoted:
        StringProc();
        break;
    case rsPhpComment:
        if (AtLineEnd(Run))
            LineEndProc();
        else
            BlockCommentProc(Run);
        break;
    case rsPhpVarExpansion:
    case rsPhpHeredocVarExpansion:
        VarExpansionProc();
        break;
    case rsPhpHeredoc:
    case rsPhpNowdoc:
        HeredocProc();
        break;
    default:
        m_range = rsPhpNormal;
        ScanNormal();
        break;
    }
}

void TVePHPSyn::ScanNormal()
{
    if (StepOverBreak())
        return;
    const char16_t c = fLine[Run];
    const int n1 = At(Run + 1);
    switch (c) {
    case '!':
        SetToken(tkSymbol, n1 == '=' ? 2 : 1);
        return;
    case '"':
        m_range = rsPhpDoubleQuoted;
        ++Run;
        StringProc();
        return;
    case '#':
        if (n1 == '[')
            SetToken(tkSymbol, 2); // an attribute: "#[Attr]"
        else
            LineCommentProc();
        return;
    case '$':
        VariableProc();
        return;
    case '%':
    case '*':
    case '^':
        SetToken(tkSymbol, n1 == '=' ? 2 : 1);
        return;
    case '&':
    case '|':
    case '+':
        SetToken(tkSymbol, n1 == c || n1 == '=' ? 2 : 1);
        return;
    case '\'':
        m_range = rsPhpSingleQuoted;
        ++Run;
        StringProc();
        return;
    case '.':
        if (IsPhpDigit(n1))
            NumberProc();
        else
            SetToken(tkSymbol, 1);
        return;
    case '(':
    case ')':
    case ',':
    case ':':
    case ';':
    case '?':
    case '@':
    case '[':
    case ']':
    case '{':
    case '}':
    case '~':
        SetToken(tkSymbol, 1);
        return;
    case '-':
        SetToken(tkSymbol, n1 == '-' || n1 == '=' || n1 == '>' ? 2 : 1);
        return;
    case '/':
        if (n1 == '*') {
            m_range = rsPhpComment;
            BlockCommentProc(Run + 2);
        } else if (n1 == '/') {
            LineCommentProc();
        } else {
            SetToken(tkSymbol, n1 == '=' ? 2 : 1);
        }
        return;
    case '<':
        LessProc();
        return;
    case '=':
        SetToken(tkSymbol, n1 == '=' || n1 == '>' ? 2 : 1);
        return;
    case '>':
        SetToken(tkSymbol, n1 == '=' || n1 == '>' ? 2 : 1);
        return;
    default:
        break;
    }
    if (c <= 32) {
        BlankProc();
    } else if (c >= '0' && c <= '9') {
        NumberProc();
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
        IdentProc();
    } else {
        fTokenId = tkUnknown;
        ++Run;
    }
}

void TVePHPSyn::IdentProc()
{
    fTokenId = ReadKeyword(PhpKeywordTable(), IsPhpIdent) ? tkKey : tkIdentifier;
    Run += fStringLen;
}

// Today's number forms: 0x1F, 0b101, 0o17 and 017, 1_000, 1.5, .5, 1e-3 (the
// line is lower-cased). A minus belongs to the number only in an exponent.
void TVePHPSyn::NumberProc()
{
    fTokenId = tkNumber;
    const auto digits = [this](bool (*isDigit)(int)) {
        while (isDigit(Current()) || (Current() == '_' && isDigit(Peek())))
            Forward();
    };
    if (Current() == '0' && (Peek() == 'x' || Peek() == 'b' || Peek() == 'o')) {
        const int base = Peek();
        Forward(2);
        if (base == 'x')
            digits(IsPhpHexDigit);
        else if (base == 'b')
            digits([](int c) { return c == '0' || c == '1'; });
        else
            digits([](int c) { return c >= '0' && c <= '7'; });
        return;
    }
    digits(IsPhpDigit);
    if (Current() == '.' && Peek() != '.') {
        Forward();
        digits(IsPhpDigit);
    }
    if (Current() == 'e' && (IsPhpDigit(Peek()) || ((Peek() == '+' || Peek() == '-') && IsPhpDigit(Peek(2))))) {
        Forward(2);
        digits(IsPhpDigit);
    }
}

void TVePHPSyn::VariableProc()
{
    fTokenId = tkVariable;
    ++Run;
    while (Run < fLineLen && IsPhpIdent(fLine[Run]))
        ++Run;
}

// "//" and "#" comments end at the line's end or before "?>".
void TVePHPSyn::LineCommentProc()
{
    fTokenId = tkComment;
    while (!AtLineEnd(Run) && !(fLine[Run] == '?' && At(Run + 1) == '>'))
        ++Run;
}

void TVePHPSyn::BlockCommentProc(int from)
{
    fTokenId = tkComment;
    for (int i = from; !AtLineEnd(i); ++i) {
        if (fLine[i] == '*' && At(i + 1) == '/') {
            Run = i + 2;
            m_range = rsPhpNormal;
            return;
        }
    }
    Run = std::max(Run, from);
    ToLineEnd();
}

std::uint16_t TVePHPSyn::Checksum(int start, int length) const
{
    // The label's code units as written (PHP tells "EOT" from "eot") in memory
    // order, two bytes each (low byte first).
    const char16_t *units = reinterpret_cast<const char16_t *>(LineText().utf16());
    unsigned char bytes[2 * 255];
    for (int i = 0; i < length; ++i) {
        const char16_t c = units[start + i];
        bytes[2 * i] = static_cast<unsigned char>(c & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(c >> 8);
    }
    return CalcFCS(bytes, 2 * length);
}

// "<<<ID", "<<< ID", "<<<\"ID\"" (heredoc) and "<<<'ID'" (nowdoc) at the end of
// a line open a string that ends at a line holding the label, indented or not,
// and anything but a name character after it. With more on the line "<<<" is
// no heredoc: "<<" and "<" are symbols.
void TVePHPSyn::LessProc()
{
    if (At(Run + 1) == '<' && At(Run + 2) == '<') {
        int start = Run + 3;
        while (IsHeredocBlank(At(start)))
            ++start;
        const int quote = At(start) == '\'' || At(start) == '"' ? At(start) : 0;
        if (quote)
            ++start;
        int end = start;
        while (end < fLineLen && IsLabel(fLine[end]))
            ++end;
        const bool closed = !quote || At(end) == quote;
        if (end > start && closed && !IsPhpDigit(fLine[start]) && AtLineEnd(quote ? end + 1 : end)) {
            if (end - start > 255) {
                fTokenId = tkUnknown;
                Run += 3;
                return;
            }
            m_range = quote == '\'' ? rsPhpNowdoc : rsPhpHeredoc;
            m_heredocLength = std::uint8_t(end - start);
            m_heredocChecksum = Checksum(start, end - start);
            fTokenId = tkString;
            Run = quote ? end + 1 : end;
            return;
        }
    }
    if (At(Run + 1) == '<')
        SetToken(tkSymbol, At(Run + 2) == '=' ? 3 : 2);
    else
        SetToken(tkSymbol, At(Run + 1) == '=' ? 2 : 1);
}

// A heredoc's text, with variables as in a double-quoted string; a nowdoc's
// text is plain. The label's line ends either.
void TVePHPSyn::HeredocProc()
{
    if (AtLineEnd(Run)) {
        LineEndProc();
        return;
    }
    fTokenId = tkString;
    if (Run == 0 && AtHeredocEnd()) {
        m_range = rsPhpNormal;
        return;
    }
    if (m_range == rsPhpNowdoc) {
        ToLineEnd();
        return;
    }
    for (; !AtLineEnd(Run); ++Run) {
        if (fLine[Run] != '$')
            continue;
        const int expansion = ExpansionAt(Run, fTokenPos);
        if (expansion >= 0) {
            Run = expansion;
            m_range = rsPhpHeredocVarExpansion;
            return;
        }
    }
}

// The line's start holds the label (after blanks) and no name character
// follows it: Run moves past the label.
bool TVePHPSyn::AtHeredocEnd()
{
    int start = 0;
    while (IsHeredocBlank(At(start)))
        ++start;
    int end = start;
    while (end < fLineLen && IsLabel(fLine[end]))
        ++end;
    if (end - start != m_heredocLength || m_heredocLength == 0 || Checksum(start, end - start) != m_heredocChecksum)
        return false;
    Run = end;
    return true;
}

// Where the expansion that an unescaped "$" at index starts begins (at an
// unescaped "{" just before it, not before tokenStart), or -1 when the "$" is text.
int TVePHPSyn::ExpansionAt(int index, int tokenStart) const
{
    if (fLine[index] != '$' || IsEscaped(index))
        return -1;
    const int next = At(index + 1);
    if (next != '{' && !IsLabelStart(next))
        return -1;
    const bool braced = index - 1 >= tokenStart && fLine[index - 1] == '{' && !IsEscaped(index - 1);
    return braced ? index - 1 : index;
}

bool TVePHPSyn::IsEscaped(int index) const
{
    int backslashes = 0;
    for (int i = index - 1; i >= 0 && fLine[i] == '\\'; --i)
        ++backslashes;
    return backslashes % 2 == 1;
}

void TVePHPSyn::StringProc()
{
    if (Run == fTokenPos && AtLineEnd(Run)) {
        LineEndProc();
        return;
    }
    fTokenId = tkString;
    const char16_t quote = m_range == rsPhpDoubleQuoted ? u'"' : u'\'';
    while (!AtLineEnd(Run)) {
        const char16_t c = fLine[Run];
        if (c == quote && !IsEscaped(Run)) {
            ++Run;
            m_range = rsPhpNormal;
            return;
        }
        if (quote == u'"' && c == '$') {
            const int expansion = ExpansionAt(Run, fTokenPos);
            if (expansion >= 0) {
                Run = expansion;
                m_range = rsPhpVarExpansion;
                return;
            }
        }
        ++Run;
    }
}

void TVePHPSyn::VarExpansionProc()
{
    m_range = m_range == rsPhpHeredocVarExpansion ? rsPhpHeredoc : rsPhpDoubleQuoted;
    fTokenId = tkVariable;
    int brace = -1;
    if (At(Run) == '{' && At(Run + 1) == '$')
        brace = Run;
    else if (At(Run) == '$' && At(Run + 1) == '{')
        brace = Run + 1;
    if (brace >= 0) {
        int depth = 0;
        int i = brace;
        while (!AtLineEnd(i)) {
            if (fLine[i] == '{') {
                ++depth;
            } else if (fLine[i] == '}' && --depth == 0) {
                ++i;
                break;
            }
            ++i;
        }
        Run = i;
        return;
    }
    if (At(Run) != '$')
        return; // nothing to expand here: the string goes on
    // A name, then at most one offset in brackets (a name, a variable or a
    // number) or one property; whatever follows is text again.
    ++Run;
    while (IsLabel(At(Run)))
        ++Run;
    const auto skipLabel = [this](int i) {
        while (IsLabel(At(i)))
            ++i;
        return i;
    };
    if (At(Run) == '[') {
        int i = Run + 1;
        bool valid = true;
        if (At(i) == '$' && IsLabelStart(At(i + 1))) {
            i = skipLabel(i + 1);
        } else if (IsLabelStart(At(i))) {
            i = skipLabel(i);
        } else {
            if (At(i) == '-')
                ++i;
            valid = IsPhpDigit(At(i));
            i = skipLabel(i);
        }
        if (valid && At(i) == ']')
            Run = i + 1;
    } else if (At(Run) == '-' && At(Run + 1) == '>' && IsLabelStart(At(Run + 2))) {
        Run = skipLabel(Run + 2);
    } else if (At(Run) == '?' && At(Run + 1) == '-' && At(Run + 2) == '>' && IsLabelStart(At(Run + 3))) {
        Run = skipLabel(Run + 3);
    }
}

int TVePHPSyn::FindBlockEnd(const QString &line, int from, TVeRange range, const std::function<int(int)> &nextEnd)
{
    int end = nextEnd(from);
    if (end < 0)
        return -1;
    // Code without a quote, comment or heredoc before the end text: nothing to scan.
    if ((range & 0xFF) == rsPhpNormal) {
        const QStringView code = QStringView(line).mid(from, end - from);
        if (std::none_of(code.begin(), code.end(), [](QChar c) {
                const char16_t u = c.unicode();
                return u == '\'' || u == '"' || u == '/' || u == '#' || u == '<';
            }))
            return end;
    }
    // One scan from the block's start over every candidate; the highlighter's own state is kept.
    const TVeRange saved = GetRange();
    SetRange(range);
    SetLineFrom(line, from, fLineNumber);
    while (end >= 0) {
        while (!GetEol() && Run <= end)
            Next();
        if (fTokenPos == end && fTokenId == tkSymbol)
            break;
        end = nextEnd(std::max(end + 1, Run));
    }
    SetRange(saved);
    return end;
}

// ---- skimming: the state a line ends in, without its tokens
//
// Only five units decide a line's state in code: quotes, "#", "/" and "<".
// No token that starts at another unit takes one of them in (symbols take
// "=", ">", "-" or their own unit; names, numbers and variables take letters,
// digits, "_" and "."), so the skim looks at every unit as a token start and
// follows the scanner's own steps from those five. Folding a line to lower
// case never makes one of them, but it can make an ASCII letter of another
// unit (the Kelvin sign): wherever a letter decides (after "$" in a string, a
// heredoc label) a non-ASCII unit is left to the scan.

namespace {

constexpr int kSkimUnknown = -1;      // only the scanner can tell
constexpr int kSkimRunsOn = INT_MAX;  // the string or comment goes on after the line

// NUL, CR and LF end tokens early inside a line: such lines are scanned.
inline bool EndsTokens(char16_t c) { return c == 0 || c == 10 || c == 13; }

inline bool EscapedAt(const char16_t *s, int index)
{
    int count = 0;
    for (int i = index - 1; i >= 0 && s[i] == u'\\'; --i)
        ++count;
    return count % 2 == 1;
}

// From `i` inside a string that `quote` closes: the index after the closing quote.
int SkimString(const char16_t *s, int n, int i, char16_t quote)
{
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (EndsTokens(c))
            return kSkimUnknown;
        if (c == quote && !EscapedAt(s, i))
            return i + 1;
        if (quote == u'"' && c == u'$' && !EscapedAt(s, i) && i + 1 < n) {
            const char16_t next = s[i + 1];
            if (next == u'{' || next >= 0x80 || IsPhpIdent(next))
                return kSkimUnknown; // an expansion
        }
    }
    return kSkimRunsOn;
}

// From `i` inside a block comment: the index after its "*/".
int SkimBlockComment(const char16_t *s, int n, int i)
{
    for (; i < n; ++i) {
        if (EndsTokens(s[i]))
            return kSkimUnknown;
        if (s[i] == u'*' && i + 1 < n && s[i + 1] == u'/')
            return i + 2;
    }
    return kSkimRunsOn;
}

// A line comment from `i` on: it ends the line, unless a "?>" ends it first
// (code follows it then).
bool SkimLineComment(const char16_t *s, int n, int i)
{
    for (; i < n; ++i) {
        if (EndsTokens(s[i]) || (s[i] == u'?' && i + 1 < n && s[i + 1] == u'>'))
            return false;
    }
    return true;
}

// Code from `i` on: the state at the line's end, or kSkimUnknown.
int SkimCode(const char16_t *s, int n, int i)
{
    while (i < n) {
        const char16_t c = s[i];
        const int n1 = i + 1 < n ? s[i + 1] : -1;
        switch (c) {
        case 0:
        case 10:
        case 13:
            return kSkimUnknown;
        case u'"':
        case u'\'':
            i = SkimString(s, n, i + 1, c);
            if (i == kSkimRunsOn)
                return c == u'"' ? rsPhpDoubleQuoted : rsPhpSingleQuoted;
            if (i == kSkimUnknown)
                return kSkimUnknown;
            break;
        case u'#':
            if (n1 == '[') {
                i += 2;
                break;
            }
            return SkimLineComment(s, n, i + 1) ? rsPhpNormal : kSkimUnknown;
        case u'/':
            if (n1 == '*') {
                i = SkimBlockComment(s, n, i + 2);
                if (i == kSkimRunsOn)
                    return rsPhpComment;
                if (i == kSkimUnknown)
                    return kSkimUnknown;
            } else if (n1 == '/') {
                return SkimLineComment(s, n, i + 2) ? rsPhpNormal : kSkimUnknown;
            } else {
                ++i;
            }
            break;
        case u'<':
            if (n1 == '<') {
                const int n2 = i + 2 < n ? s[i + 2] : -1;
                if (n2 == '<')
                    return kSkimUnknown; // a heredoc, perhaps
                i += n2 == '=' ? 3 : 2;
            } else {
                ++i;
            }
            break;
        default:
            ++i;
            break;
        }
    }
    return rsPhpNormal;
}

} // namespace

bool TVePHPSyn::SkimLine(const QString &text)
{
    const char16_t *s = reinterpret_cast<const char16_t *>(text.utf16());
    const int n = int(text.size());
    int state = kSkimUnknown;
    switch (m_range) {
    case rsPhpNormal:
        state = SkimCode(s, n, 0);
        break;
    case rsPhpSingleQuoted:
    case rsPhpDoubleQuoted:
    case rsPhpComment: {
        // The string or comment goes on, or code follows its end.
        const int after = m_range == rsPhpComment
                              ? SkimBlockComment(s, n, 0)
                              : SkimString(s, n, 0, m_range == rsPhpDoubleQuoted ? u'"' : u'\'');
        if (after == kSkimRunsOn)
            state = m_range;
        else if (after != kSkimUnknown)
            state = SkimCode(s, n, after);
        break;
    }
    case rsPhpHeredoc:
    case rsPhpNowdoc: {
        // The label's line ends the heredoc: a line that starts with a name of
        // another length cannot be it; one of the same length is compared by the scan.
        int start = 0;
        while (start < n && IsHeredocBlank(s[start]))
            ++start;
        int end = start;
        while (end < n && IsPhpIdent(s[end]))
            ++end;
        if ((end < n && s[end] >= 0x80) || end - start == m_heredocLength)
            break;
        if (std::none_of(s, s + n, EndsTokens))
            state = m_range;
        break;
    }
    case rsPhpVarExpansion:
    case rsPhpHeredocVarExpansion:
        break;
    }
    if (state == kSkimUnknown)
        return false;
    m_range = TVePHPRangeState(state);
    return true;
}

namespace {
const TVeHighlighterRegistration<TVePHPSyn> kPhpRegistration;
} // namespace
