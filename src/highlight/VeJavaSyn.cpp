#include "highlight/VeJavaSyn.h"

#include "highlight/VeHighlighterList.h"
#include "text/VeEditStrConst.h"

#include <array>

namespace {

// clang-format off
const char16_t *const kKeywords[] = {
    u"abstract", u"assert", u"boolean", u"break", u"byte", u"case", u"catch", u"char", u"class", u"const", u"continue",
    u"default", u"do", u"double", u"else", u"extends", u"false", u"final", u"finally", u"float", u"for", u"goto", u"if",
    u"implements", u"import", u"instanceof", u"int", u"interface", u"long", u"native", u"new", u"null", u"package",
    u"private", u"protected", u"public", u"return", u"short", u"static", u"strictfp", u"super", u"switch",
    u"synchronized", u"this", u"throw", u"throws", u"transient", u"true", u"try", u"void", u"volatile", u"while",
};
// clang-format on

inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }

inline bool IsIdent(int c)
{
    if (c < 0x80)
        return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    return c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7;
}

inline std::uint32_t HashStep(std::uint32_t h, char16_t c) { return h * 598u + std::uint32_t(c) * 349u; }

std::uint32_t HashOf(const char16_t *word)
{
    std::uint32_t h = 0;
    for (; *word; ++word)
        h = HashStep(h, *word);
    return h % TVeJavaSyn::KeywordBuckets;
}

// Bucket -> the one keyword that hashes there, or null. Every keyword has a bucket of its own.
struct TKeywordTable
{
    std::array<const char16_t *, TVeJavaSyn::KeywordBuckets> Buckets{};
    TKeywordTable()
    {
        for (const char16_t *word : kKeywords)
            Buckets[HashOf(word)] = word;
    }
};

const TKeywordTable &KeywordTable()
{
    static const TKeywordTable table;
    return table;
}

} // namespace

std::span<const char16_t *const> TVeJavaSyn::Keywords() { return kKeywords; }

TVeJavaSyn::TVeJavaSyn(QObject *owner) : TVeCustomHighlighter(owner)
{
    fCaseSensitive = true;
    CommentAttri = AddAttribute(QStringLiteral("Comment"), SVeAttrComment);
    CommentAttri->SetStyle({fsItalic});
    DocumentAttri = AddAttribute(QStringLiteral("Documentation"), SVeAttrDocumentation);
    DocumentAttri->SetStyle({fsItalic});
    IdentifierAttri = AddAttribute(QStringLiteral("Identifier"), SVeAttrIdentifier);
    InvalidAttri = AddAttribute(QStringLiteral("InvalidSymbol"), SVeAttrInvalidSymbol);
    KeyAttri = AddAttribute(QStringLiteral("ReservedWord"), SVeAttrReservedWord);
    KeyAttri->SetStyle({fsBold});
    NumberAttri = AddAttribute(QStringLiteral("Number"), SVeAttrNumber);
    SpaceAttri = AddAttribute(QStringLiteral("Space"), SVeAttrSpace);
    StringAttri = AddAttribute(QStringLiteral("String"), SVeAttrString);
    SymbolAttri = AddAttribute(QStringLiteral("Symbol"), SVeAttrSymbol);
    m_range = rsJavaNormal;
    SetAttributesOnChange();
    KeywordTable();
    SetDefaultFilter(SVeFilterJava);
}

TVeHighlighterAttributes *TVeJavaSyn::GetDefaultAttribute(int index) const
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

QString TVeJavaSyn::GetSampleSource() const
{
    return QStringLiteral("/* Java syntax highlighting */\r\n"
                          "import java.util.*;\r\n"
                          "\r\n"
                          "/** Example class */\r\n"
                          "public class Sample {\r\n"
                          "  public static void main(String[] args) {\r\n"
                          "    int i = 0;\r\n"
                          "    for(i = 0; i < 10; i++)\r\n"
                          "      System.out.println(\"Hello world\");\r\n"
                          "  }\r\n"
                          "}");
}

bool TVeJavaSyn::IsFilterStored() const { return GetDefaultFilter() != SVeFilterJava; }

QString TVeJavaSyn::GetFriendlyLanguageName() const { return SVeLangJava; }

QString TVeJavaSyn::GetLanguageName() const { return QStringLiteral("Java"); }

bool TVeJavaSyn::IsIdentChar(QChar ch) const { return IsIdent(ch.unicode()); }

void TVeJavaSyn::SetRange(TVeRange value)
{
    const unsigned state = unsigned(value & 0xFF);
    // 0 and the values this language never produces are taken as code.
    m_range = state == rsJavaComment || state == rsJavaDocComment ? TVeJavaRangeState(state) : rsJavaNormal;
}

TVeHighlighterAttributes *TVeJavaSyn::GetTokenAttribute() const
{
    switch (m_tokenID) {
    case tkComment:
        return CommentAttri;
    case tkDocument:
        return DocumentAttri;
    case tkIdentifier:
        return IdentifierAttri;
    case tkInvalid:
    case tkUnknown:
        return InvalidAttri;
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
    case tkNull:
        break;
    }
    return nullptr;
}

// ---- scanning

void TVeJavaSyn::Next()
{
    if (Run > fLineLen) {
        // Past the end-of-line token: stay there.
        m_tokenID = tkNull;
        fTokenPos = Run;
        TVeCustomHighlighter::Next();
        return;
    }
    fTokenPos = Run;
    if (m_range == rsJavaComment || m_range == rsJavaDocComment) {
        CommentProc();
    } else {
        m_range = rsJavaNormal;
        Dispatch();
    }
    TVeCustomHighlighter::Next();
}

void TVeJavaSyn::LineEndProc()
{
    m_tokenID = StepOverLineEnd() ? tkNull : tkSpace;
}

void TVeJavaSyn::SpaceProc()
{
    m_tokenID = tkSpace;
    SkipBlanks();
}

void TVeJavaSyn::SymbolProc(int length)
{
    m_tokenID = tkSymbol;
    Run += length;
}

void TVeJavaSyn::Dispatch()
{
    if (StepOverBreak(m_tokenID, tkNull, tkSpace))
        return;
    const char16_t c = fLine[Run];
    const int n1 = At(Run + 1);
    const int n2 = At(Run + 2);
    switch (c) {
    case '"':
    case '\'':
        StringProc(c);
        return;
    case '#':
    case '@':
        m_tokenID = tkInvalid;
        ++Run;
        return;
    case '.':
        if (IsDigit(n1))
            NumberProc();
        else
            SymbolProc(1);
        return;
    case '/':
        SlashProc();
        return;
    case '!':
    case '%':
    case '*':
    case '^':
    case '=':
        SymbolProc(n1 == '=' ? 2 : 1);
        return;
    case '&':
    case '+':
    case '-':
        SymbolProc(n1 == c || n1 == '=' ? 2 : 1);
        return;
    case '|':
        SymbolProc(n1 == '|' || n1 == '=' ? 2 : 1);
        return;
    case '<':
        if (n1 == '<')
            SymbolProc(n2 == '=' ? 3 : 2);
        else
            SymbolProc(n1 == '=' ? 2 : 1);
        return;
    case '>':
        if (n1 == '=') {
            SymbolProc(2);
        } else if (n1 == '>') {
            if (n2 == '>')
                SymbolProc(At(Run + 3) == '=' ? 4 : 3);
            else
                SymbolProc(n2 == '=' ? 3 : 2);
        } else {
            SymbolProc(1);
        }
        return;
    case '(':
    case ')':
    case ',':
    case ':':
    case ';':
    case '?':
    case '[':
    case ']':
    case '{':
    case '}':
    case '~':
        SymbolProc(1);
        return;
    default:
        break;
    }
    if (c <= 32)
        SpaceProc();
    else if (IsDigit(c))
        NumberProc();
    else if (IsIdent(c))
        IdentProc();
    else {
        // The backslash, the grave accent, U+007F-U+00BF, U+00D7, U+00F7 and everything above U+00FF.
        m_tokenID = tkUnknown;
        ++Run;
    }
}

void TVeJavaSyn::IdentProc()
{
    std::uint32_t h = 0;
    int i = Run;
    while (i < fLineLen && IsIdent(fLine[i]))
        h = HashStep(h, fLine[i++]);
    fToIdent = Run;
    fStringLen = i - Run;
    const char16_t *keyword = KeywordTable().Buckets[h % KeywordBuckets];
    m_tokenID = keyword && IsCurrentToken(keyword) ? tkKey : tkIdentifier;
    Run = i;
}

// No check of the number's form: 0x1FL, 1e-5 and 10-2 are numbers each.
void TVeJavaSyn::NumberProc()
{
    m_tokenID = tkNumber;
    ++Run;
    while (Run < fLineLen) {
        const char16_t c = fLine[Run];
        if (c == u'.') {
            if (At(Run + 1) == '.')
                break;
        } else if (!(IsDigit(c) || c == u'-' || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'l' ||
                     c == u'L' || c == u'x' || c == u'X')) {
            break;
        }
        ++Run;
    }
}

// A string or a character literal: a backslash escapes the unit after it; the
// closing quote belongs to the token unless the line ends first.
void TVeJavaSyn::StringProc(char16_t quote)
{
    m_tokenID = tkString;
    if (quote == u'"' && At(Run + 1) == '"' && At(Run + 2) == '"')
        Run += 2;
    do {
        if (AtLineEnd(Run))
            break;
        if (fLine[Run] == u'\\')
            ++Run;
        if (!AtLineEnd(Run))
            ++Run;
    } while (!(Run < fLineLen && fLine[Run] == quote));
    if (Run < fLineLen && fLine[Run] == quote)
        ++Run;
}

void TVeJavaSyn::SlashProc()
{
    const int n1 = At(Run + 1);
    if (n1 == '*') {
        // "/**" opens a documentation comment, but "/**/" is an empty ordinary one.
        if (At(Run + 2) == '*' && At(Run + 3) != '/') {
            m_tokenID = tkDocument;
            m_range = rsJavaDocComment;
            Run += 3;
        } else {
            m_tokenID = tkComment;
            m_range = rsJavaComment;
            Run += 2;
        }
        ScanCommentEnd();
    } else if (n1 == '/') {
        m_tokenID = tkComment;
        Run = fLineLen;
    } else {
        SymbolProc(n1 == '=' ? 2 : 1);
    }
}

void TVeJavaSyn::CommentProc()
{
    if (AtLineEnd(Run)) {
        LineEndProc();
        return;
    }
    m_tokenID = m_range == rsJavaComment ? tkComment : tkDocument;
    ScanCommentEnd();
}

void TVeJavaSyn::ScanCommentEnd()
{
    while (Run < fLineLen) {
        if (fLine[Run] == u'*' && At(Run + 1) == '/') {
            Run += 2;
            m_range = rsJavaNormal;
            return;
        }
        ++Run;
    }
}

namespace {
const TVeHighlighterRegistration<TVeJavaSyn> kRegistration;
} // namespace
