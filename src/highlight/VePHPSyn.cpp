#include "highlight/VePHPSyn.h"

#include "highlight/VeHighlighterList.h"

#include "text/VeEditMiscProcs.h"
#include "text/VeEditStrConst.h"

namespace {

inline bool IsIdent(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

inline bool IsNumberChar(int c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
           c == 'l' || c == 'L' || c == 'x' || c == 'X';
}

constexpr std::array<const char16_t *, 70> kKeywords = {
    u"__class__", u"__dir__", u"__file__", u"__function__", u"__line__", u"__method__", u"__namespace__",
    u"abstract", u"and", u"array", u"as", u"break", u"case", u"catch", u"cfunction", u"class", u"clone", u"const",
    u"continue", u"declare", u"default", u"die", u"do", u"echo", u"else", u"elseif", u"empty", u"enddeclare",
    u"endfor", u"endforeach", u"endif", u"endswitch", u"endwhile", u"eval", u"exit", u"extends", u"final", u"for",
    u"foreach", u"function", u"global", u"goto", u"if", u"implements", u"include", u"include_once", u"instanceof",
    u"interface", u"isset", u"list", u"namespace", u"new", u"old_function", u"or", u"print", u"private",
    u"protected", u"public", u"require", u"require_once", u"return", u"static", u"switch", u"throw", u"try",
    u"unset", u"use", u"var", u"while", u"xor",
};

inline std::uint32_t HashStep(std::uint32_t h, char16_t c) { return h * 921u + std::uint32_t(c) * 586u; }

std::uint32_t HashOf(const char16_t *word)
{
    std::uint32_t h = 0;
    for (; *word; ++word)
        h = HashStep(h, *word);
    return h % TVePHPSyn::KeywordBuckets;
}

// Bucket -> keyword index, or -1. Every keyword has a bucket of its own.
struct TKeywordTable
{
    std::array<std::int16_t, TVePHPSyn::KeywordBuckets> Index;
    TKeywordTable()
    {
        Index.fill(-1);
        for (std::size_t i = 0; i < kKeywords.size(); ++i)
            Index[HashOf(kKeywords[i])] = std::int16_t(i);
    }
};

const TKeywordTable &KeywordTable()
{
    static const TKeywordTable table;
    return table;
}

} // namespace

const std::array<const char16_t *, 70> &TVePHPSyn::Keywords() { return kKeywords; }

TVePHPSyn::TVePHPSyn(QObject *owner) : TVeCustomHighlighter(owner)
{
    fCaseSensitive = false;
    CommentAttri = AddAttribute(QStringLiteral("Comment"), SVeAttrComment);
    CommentAttri->SetStyle({fsItalic});
    IdentifierAttri = AddAttribute(QStringLiteral("Identifier"), SVeAttrIdentifier);
    KeyAttri = AddAttribute(QStringLiteral("ReservedWord"), SVeAttrReservedWord);
    KeyAttri->SetStyle({fsBold});
    NumberAttri = AddAttribute(QStringLiteral("Number"), SVeAttrNumber);
    SpaceAttri = AddAttribute(QStringLiteral("Space"), SVeAttrSpace);
    StringAttri = AddAttribute(QStringLiteral("String"), SVeAttrString);
    SymbolAttri = AddAttribute(QStringLiteral("Symbol"), SVeAttrSymbol);
    VariableAttri = AddAttribute(QStringLiteral("Variable"), SVeAttrVariable);
    SetAttributesOnChange();
    KeywordTable();
    SetDefaultFilter(SVeFilterPHP);
    m_range = rsPhpNormal;
}

TVeHighlighterAttributes *TVePHPSyn::GetDefaultAttribute(int index) const
{
    switch (index) {
    case VE_ATTRIB_COMMENT:
        return CommentAttri;
    case VE_ATTRIB_IDENTIFIER:
        return IdentifierAttri;
    case VE_ATTRIB_KEYWORD:
        return KeyAttri;
    case VE_ATTRIB_STRING:
        return StringAttri;
    case VE_ATTRIB_WHITESPACE:
        return SpaceAttri;
    case VE_ATTRIB_SYMBOL:
        return SymbolAttri;
    default:
        return nullptr;
    }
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

bool TVePHPSyn::IsFilterStored() const { return GetDefaultFilter() != SVeFilterPHP; }

QString TVePHPSyn::GetFriendlyLanguageName() const { return SVeLangPHP; }

QString TVePHPSyn::GetLanguageName() const { return QStringLiteral("PHP"); }

TVeRange TVePHPSyn::GetRange() const
{
    TVeRange value = m_range;
    if (m_range == rsPhpHeredoc)
        value |= (TVeRange(m_heredocLength) << 8) | (TVeRange(m_heredocChecksum) << 16);
    return value;
}

void TVePHPSyn::SetRange(TVeRange value)
{
    const unsigned state = unsigned(value & 0xFF);
    // A state this language never produces is taken as code.
    m_range = state <= rsPhpHeredoc ? TVePHPRangeState(state) : rsPhpNormal;
    if (m_range == rsPhpHeredoc) {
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

TVeHighlighterAttributes *TVePHPSyn::GetTokenAttribute() const
{
    switch (m_tokenID) {
    case tkComment:
        return CommentAttri;
    case tkIdentifier:
    case tkUnknown:
        return IdentifierAttri;
    case tkKey:
        return KeyAttri;
    case tkNumber:
        return NumberAttri;
    case tkSpace:
        return SpaceAttri;
    case tkString:
        return StringAttri;
    case tkSymbol:
        return SymbolAttri;
    case tkVariable:
        return VariableAttri;
    case tkNull:
        break;
    }
    return nullptr;
}

// ---- scanning

void TVePHPSyn::Next()
{
    if (Run > fLineLen) {
        // Past the end-of-line token: stay there.
        m_tokenID = tkNull;
        fTokenPos = Run;
        TVeCustomHighlighter::Next();
        return;
    }
    // A scan that consumed nothing (a string that hands over to a variable, a
    // heredoc end that is only a ";") scans again in the new state.
    for (int attempt = 0; attempt < 4; ++attempt) {
        fTokenPos = Run;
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
            VarExpansionProc();
            break;
        case rsPhpHeredoc:
            HeredocProc();
            break;
        default:
            m_range = rsPhpNormal;
            ScanNormal();
            break;
        }
        if (Run != fTokenPos)
            break;
    }
    if (Run == fTokenPos) {
        // Never reached by the states above; keeps every token at least one unit all the same.
        m_tokenID = tkUnknown;
        ++Run;
    }
    TVeCustomHighlighter::Next();
}

void TVePHPSyn::LineEndProc()
{
    m_tokenID = StepOverLineEnd() ? tkNull : tkSpace;
}

void TVePHPSyn::SpaceProc()
{
    m_tokenID = tkSpace;
    SkipBlanks();
}

void TVePHPSyn::SymbolProc(int length)
{
    m_tokenID = tkSymbol;
    Run += length;
}

void TVePHPSyn::ScanNormal()
{
    if (StepOverBreak(m_tokenID, tkNull, tkSpace))
        return;
    const char16_t c = fLine[Run];
    const int n1 = At(Run + 1);
    switch (c) {
    case '!':
        SymbolProc(n1 == '=' ? 2 : 1);
        return;
    case '"':
        m_range = rsPhpDoubleQuoted;
        ++Run;
        StringProc();
        return;
    case '#':
        LineCommentProc();
        return;
    case '$':
        VariableProc();
        return;
    case '%':
    case '*':
    case '^':
        SymbolProc(n1 == '=' ? 2 : 1);
        return;
    case '&':
    case '|':
    case '+':
        SymbolProc(n1 == c || n1 == '=' ? 2 : 1);
        return;
    case '\'':
        m_range = rsPhpSingleQuoted;
        ++Run;
        StringProc();
        return;
    case '(':
    case ')':
    case ',':
    case '.':
    case ':':
    case ';':
    case '?':
    case '@':
    case '[':
    case ']':
    case '{':
    case '}':
    case '~':
        SymbolProc(1);
        return;
    case '-':
        SymbolProc(n1 == '-' || n1 == '=' || n1 == '>' ? 2 : 1);
        return;
    case '/':
        if (n1 == '*') {
            m_range = rsPhpComment;
            BlockCommentProc(Run + 2);
        } else if (n1 == '/') {
            LineCommentProc();
        } else {
            SymbolProc(n1 == '=' ? 2 : 1);
        }
        return;
    case '<':
        LessProc();
        return;
    case '=':
        SymbolProc(n1 == '=' || n1 == '>' ? 2 : 1);
        return;
    case '>':
        SymbolProc(n1 == '=' || n1 == '>' ? 2 : 1);
        return;
    default:
        break;
    }
    if (c <= 32) {
        SpaceProc();
    } else if (c >= '0' && c <= '9') {
        NumberProc();
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
        IdentProc();
    } else {
        m_tokenID = tkUnknown;
        ++Run;
    }
}

void TVePHPSyn::IdentProc()
{
    fToIdent = Run;
    std::uint32_t h = 0;
    while (Run < fLineLen && IsIdent(fLine[Run])) {
        h = HashStep(h, fLine[Run]);
        ++Run;
    }
    fStringLen = Run - fToIdent;
    const int index = KeywordTable().Index[h % KeywordBuckets];
    m_tokenID = (index >= 0 && IsCurrentToken(QStringView(kKeywords[std::size_t(index)]))) ? tkKey : tkIdentifier;
}

void TVePHPSyn::NumberProc()
{
    m_tokenID = tkNumber;
    ++Run;
    while (Run < fLineLen && IsNumberChar(fLine[Run])) {
        if (fLine[Run] == '.' && At(Run + 1) == '.')
            break;
        ++Run;
    }
}

void TVePHPSyn::VariableProc()
{
    m_tokenID = tkVariable;
    ++Run;
    while (Run < fLineLen && IsIdent(fLine[Run]))
        ++Run;
}

void TVePHPSyn::LineCommentProc()
{
    m_tokenID = tkComment;
    while (!AtLineEnd(Run))
        ++Run;
}

void TVePHPSyn::BlockCommentProc(int from)
{
    m_tokenID = tkComment;
    for (int i = from; !AtLineEnd(i); ++i) {
        if (fLine[i] == '*' && At(i + 1) == '/') {
            Run = i + 2;
            m_range = rsPhpNormal;
            return;
        }
    }
    Run = std::max(Run, from);
    while (!AtLineEnd(Run))
        ++Run;
}

std::uint16_t TVePHPSyn::Checksum(int start, int length) const
{
    // The identifier's code units in memory order, two bytes each (low byte first).
    unsigned char bytes[2 * 255];
    for (int i = 0; i < length; ++i) {
        const char16_t c = fLine[start + i];
        bytes[2 * i] = static_cast<unsigned char>(c & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(c >> 8);
    }
    return CalcFCS(bytes, 2 * length);
}

void TVePHPSyn::LessProc()
{
    if (At(Run + 1) == '<' && At(Run + 2) == '<' && IsIdent(At(Run + 3))) {
        const int start = Run + 3;
        int end = start;
        while (end < fLineLen && IsIdent(fLine[end]))
            ++end;
        if (end - start > 255) {
            m_tokenID = tkUnknown;
            Run += 3;
            return;
        }
        m_range = rsPhpHeredoc;
        m_heredocLength = std::uint8_t(end - start);
        m_heredocChecksum = Checksum(start, end - start);
        m_tokenID = tkString;
        Run = end;
        return;
    }
    if (At(Run + 1) == '<')
        SymbolProc(At(Run + 2) == '=' ? 3 : 2);
    else
        SymbolProc(At(Run + 1) == '=' ? 2 : 1);
}

void TVePHPSyn::HeredocProc()
{
    if (AtLineEnd(Run)) {
        LineEndProc();
        return;
    }
    m_tokenID = tkString;
    if (Run == 0) {
        int i = 0;
        while (!AtLineEnd(i) && fLine[i] != ';')
            ++i;
        if (i == m_heredocLength && i <= 255 && Checksum(0, i) == m_heredocChecksum) {
            m_range = rsPhpNormal;
            Run = i;
            return;
        }
    }
    while (!AtLineEnd(Run))
        ++Run;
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
    m_tokenID = tkString;
    const char16_t quote = m_range == rsPhpDoubleQuoted ? u'"' : u'\'';
    while (!AtLineEnd(Run)) {
        const char16_t c = fLine[Run];
        if (c == quote && !IsEscaped(Run)) {
            ++Run;
            m_range = rsPhpNormal;
            return;
        }
        if (quote == u'"' && c == '$' && !IsEscaped(Run)) {
            const int next = At(Run + 1);
            if (next == '{' || IsIdent(next)) {
                if (Run - 1 >= fTokenPos && fLine[Run - 1] == '{')
                    --Run;
                m_range = rsPhpVarExpansion;
                return;
            }
        }
        ++Run;
    }
}

void TVePHPSyn::VarExpansionProc()
{
    m_range = rsPhpDoubleQuoted;
    m_tokenID = tkVariable;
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
    ++Run;
    while (IsIdent(At(Run)))
        ++Run;
    for (;;) {
        if (At(Run) == '[') {
            if (At(Run + 1) == '\'') {
                int j = Run + 2;
                while (!AtLineEnd(j) && fLine[j] != '\'')
                    ++j;
                if (At(j) == '\'' && At(j + 1) == ']') {
                    Run = j + 2;
                    continue;
                }
                break;
            }
            int i = Run;
            int open = 0;
            while (At(i) == '[') {
                ++open;
                ++i;
            }
            const int identStart = i;
            while (IsIdent(At(i)))
                ++i;
            if (i == identStart)
                break;
            while (open > 0 && At(i) == ']') {
                --open;
                ++i;
            }
            if (open != 0)
                break;
            Run = i;
            continue;
        }
        if (At(Run) == '-' && At(Run + 1) == '>' && IsIdent(At(Run + 2))) {
            Run += 2;
            while (IsIdent(At(Run)))
                ++Run;
            continue;
        }
        break;
    }
}

namespace {
const TVeHighlighterRegistration<TVePHPSyn> kRegistration;
} // namespace
