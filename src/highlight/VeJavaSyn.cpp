#include "highlight/VeJavaSyn.h"

#include "highlight/VeHighlighterList.h"
#include "highlight/VeHighlighterStrConst.h"
#include "highlight/VeKeywordBuckets.h"

#include <array>

namespace {

// clang-format off
const char16_t *const kJavaKeywords[] = {
    u"abstract", u"assert", u"boolean", u"break", u"byte", u"case", u"catch", u"char", u"class", u"const", u"continue",
    u"default", u"do", u"double", u"else", u"extends", u"false", u"final", u"finally", u"float", u"for", u"goto", u"if",
    u"implements", u"import", u"instanceof", u"int", u"interface", u"long", u"native", u"new", u"null", u"package",
    u"private", u"protected", u"public", u"return", u"short", u"static", u"strictfp", u"super", u"switch",
    u"synchronized", u"this", u"throw", u"throws", u"transient", u"true", u"try", u"void", u"volatile", u"while",
};
// clang-format on

// ASCII letters, digits, "_" and "$", and the Latin-1 letters.
inline bool IsJavaIdent(int c)
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    // Above ASCII, only U+00C0 to U+00FF count, without the multiplication and division signs. So
    // 0xE9 is part of an identifier, but 0xD7 is not.
    return c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7;
}

const TVeOperatorTable kJavaOperators(u"( ) , : ; ? [ ] { } ~ . ! != % %= * *= / /= ^ ^= = == & && &= + ++ += - -- -= "
                                      u"| || |= < << <<= <= > >= >> >>= >>> >>>=");

using TJavaKeywordTable = TVeKeywordBuckets<TVeJavaSyn::TVeJavaTokenKind, TVeJavaSyn::KeywordBuckets, 598u, 349u>;

const TJavaKeywordTable &JavaKeywordTable()
{
    // A function-local static, so it is built once on first use and shared by every instance. Its
    // one group gives all 52 words the kind tkKey.
    static const TJavaKeywordTable table{{kJavaKeywords, TVeJavaSyn::tkKey}};
    return table;
}

} // namespace

std::span<const char16_t *const> TVeJavaSyn::Keywords() { return kJavaKeywords; }

TVeJavaSyn::TVeJavaSyn(QObject *owner)
    : TVeStateRangeHighlighter(owner, CodeTokenKindsOf<TVeJavaSyn>(),
                               {QLatin1String("Java"), SVeLangJava, SVeFilterJava})
{
    fCaseSensitive = true;
    DocumentAttri = AddAttribute(QStringLiteral("Documentation"), SVeAttrDocumentation, {tkDocument}, {fsItalic});
    InvalidAttri = AddAttribute(QStringLiteral("InvalidSymbol"), SVeAttrInvalidSymbol, {tkInvalid, tkUnknown});
    SetAttributesOnChange();
    // Called only to build the keyword table when the highlighter is constructed, instead of
    // during the first scan.
    JavaKeywordTable();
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

bool TVeJavaSyn::IsIdentChar(QChar ch) const { return IsJavaIdent(ch.unicode()); }

// ---- scanning

void TVeJavaSyn::ScanToken()
{
    if (m_range == rsJavaComment || m_range == rsJavaDocComment) {
        CommentProc();
    } else {
        // Any range other than the two comment states, 0 included, is set to the normal state
        // before dispatching.
        m_range = rsJavaNormal;
        DispatchToken();
    }
}

void TVeJavaSyn::Dispatch(char16_t c)
{
    switch (c) {
    case '"':
    case '\'':
        StringProc(c);
        return;
    case '#':
    case '@':
        // A one-unit invalid token, so "@Override" shows "@" as invalid and then an identifier.
        SetToken(tkInvalid, 1);
        return;
    case '.':
        // ".5" is read as a number, while a dot before anything else goes to the operator table.
        if (IsAsciiDigit(At(Run + 1))) {
            NumberProc();
            return;
        }
        break;
    case '/':
        if (SlashProc())
            return;
        break;
    default:
        break;
    }
    // Left as unknown: the backslash, the grave accent, U+007F-U+00BF, U+00D7, U+00F7 and above U+00FF.
    CodeToken(c, kJavaOperators, IsAsciiDigit, [this] { NumberProc(); }, IsJavaIdent, [this] { IdentProc(); });
}

void TVeJavaSyn::IdentProc()
{
    // Run then moves past the fStringLen units the keyword read measured, whether the word was a
    // keyword or not.
    fTokenId = ReadKeyword(JavaKeywordTable(), IsJavaIdent) ? tkKey : tkIdentifier;
    Run += fStringLen;
}

// No check of the number's form: 0x1FL, 1e-5 and 10-2 are numbers each.
void TVeJavaSyn::NumberProc()
{
    // The position argument is ignored. A "-" is accepted anywhere, so "10-2" stays a single
    // number token.
    ScanNumber(tkNumber, [](char16_t c, int) {
        return IsAsciiHexDigit(c) || c == u'-' || c == u'l' || c == u'L' || c == u'x' || c == u'X';
    });
}

// A string or a character literal: a backslash escapes the unit after it; the
// closing quote belongs to the token unless the line ends first.
void TVeJavaSyn::StringProc(char16_t quote)
{
    fTokenId = tkString;
    if (quote == u'"')
        SkipTripledQuote(quote);
    // Run starts on the opening quote, and the first pass steps past it. For '\'', the backslash
    // step lands on the inner quote and the step after it lands on the closing quote, where the
    // loop stops.
    do {
        if (AtLineEnd(Run))
            break;
        if (fLine[Run] == u'\\')
            ++Run;
        if (!AtLineEnd(Run))
            ++Run;
    } while (!(Run < fLineLen && fLine[Run] == quote));
    // An unterminated literal stops at the line end and takes no quote.
    if (Run < fLineLen && fLine[Run] == quote)
        ++Run;
}

// A comment after "/"; false (the slash is an operator) when none opens here.
bool TVeJavaSyn::SlashProc()
{
    const int n1 = At(Run + 1);
    if (n1 == '*') {
        // "/**" opens a documentation comment, but "/**/" is an empty ordinary one.
        if (At(Run + 2) == '*' && At(Run + 3) != '/') {
            fTokenId = tkDocument;
            m_range = rsJavaDocComment;
            Run += 3;
        } else {
            fTokenId = tkComment;
            m_range = rsJavaComment;
            Run += 2;
        }
        ScanCommentEnd();
        return true;
    }
    if (n1 == '/') {
        // A line comment needs no range state, because it always ends with the line.
        RestOfLineToken(tkComment);
        return true;
    }
    return false;
}

void TVeJavaSyn::CommentProc()
{
    // At the line end inside a comment, the range is kept, so the comment carries on into the next
    // line.
    if (AtLineEnd(Run)) {
        LineEndProc();
        return;
    }
    fTokenId = m_range == rsJavaComment ? tkComment : tkDocument;
    ScanCommentEnd();
}

void TVeJavaSyn::ScanCommentEnd()
{
    if (ScanPastPair(u'*', u'/'))
        m_range = rsJavaNormal;
}

namespace {
// A namespace-scope object, so the highlighter is registered during static initialisation.
const TVeHighlighterRegistration<TVeJavaSyn> kJavaRegistration;
} // namespace
