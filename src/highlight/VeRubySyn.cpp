#include "highlight/VeRubySyn.h"

#include "highlight/VeHighlighterList.h"
#include "text/VeEditMiscProcs.h"
#include "highlight/VeHighlighterStrConst.h"
#include "text/VeUnicode.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Sorted.
// clang-format off
const char16_t *const kRubyReservedWords[] = {
    u"alias", u"attr", u"begin", u"break", u"case", u"class", u"def", u"do", u"else", u"elsif", u"end", u"ensure",
    u"exit", u"extend", u"false", u"for", u"gets", u"if", u"in", u"include", u"load", u"loop", u"module", u"next",
    u"nil", u"not", u"print", u"private", u"public", u"puts", u"raise", u"redo", u"require", u"rescue", u"retry",
    u"return", u"self", u"then", u"true", u"unless", u"when", u"while", u"yield",
};
// clang-format on

// A reserved word, given lower-cased.
bool IsReserved(std::u16string_view word)
{
    const auto it =
        std::lower_bound(std::begin(kRubyReservedWords), std::end(kRubyReservedWords), word,
                         [](const char16_t *a, std::u16string_view b) { return std::u16string_view(a) < b; });
    return it != std::end(kRubyReservedWords) && std::u16string_view(*it) == word;
}

// The few operators that are symbols; the rest are unknown units, painted as symbols too.
const TVeOperatorTable kRubyOperators(u"( / ; {");

} // namespace

std::span<const char16_t *const> TVeRubySyn::ReservedWords() { return kRubyReservedWords; }

TVeRubySyn::TVeRubySyn(QObject *owner)
    : TVeCodeHighlighter(owner, CodeTokenKindsOf<TVeRubySyn>(), {QLatin1String("Ruby"), SVeLangRuby, SVeFilterRuby})
{
    fCaseSensitive = false;
    m_secondKeys.SetSorted(true);
    m_secondKeys.SetDuplicates(dupIgnore);
    // Colours instead of the usual italic comments and bold reserved words.
    CommentAttri->SetStyle({});
    CommentAttri->SetForeground(clMaroon);
    KeyAttri->SetStyle({});
    KeyAttri->SetForeground(clBlue);
    NumberAttri->SetForeground(clGreen);
    StringAttri->SetForeground(clPurple);
    SymbolAttri->SetForeground(clBlue);
    SecondKeyAttri = AddAttribute(QStringLiteral("SecondReservedWord"), SVeAttrSecondReservedWord, {tkSecondKey});
    MapTokens(SymbolAttri, {tkUnknown});
    SetAttributesOnChange();
    // Symbols have no default attribute here.
    SetDefaultAttributes({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, nullptr});
    ResetRange();
}

QString TVeRubySyn::GetSampleSource() const
{
    return QStringLiteral("# Factorial\r\n"
                          "def fact(n)\r\n"
                          "  if n == 0\r\n"
                          "    1\r\n"
                          "  else\r\n"
                          "    n * fact(n-1)\r\n"
                          "  end\r\n"
                          "end\r\n"
                          "print fact(ARGV[0].to_i), \"\\n\"");
}

TVeRange TVeRubySyn::GetRange() const
{
    return TVeRange(m_range) | (TVeRange(m_heredocLength) << 8) | (TVeRange(m_heredocChecksum) << 16);
}

void TVeRubySyn::SetRange(TVeRange value)
{
    const unsigned state = unsigned(value & 0xFF);
    // A state this language never produces is taken as code.
    m_range = state <= rsRubyIndentedHeredoc ? TVeRubyRangeState(state) : rsRubyNormal;
    if (m_range == rsRubyNormal) {
        m_heredocLength = 0;
        m_heredocChecksum = 0;
    } else {
        m_heredocLength = std::uint8_t((value >> 8) & 0xFF);
        m_heredocChecksum = std::uint16_t((value >> 16) & 0xFFFF);
    }
}

void TVeRubySyn::ResetRange()
{
    m_range = rsRubyNormal;
    m_heredocLength = 0;
    m_heredocChecksum = 0;
}

bool TVeRubySyn::IsKeyword(const QString &word) const
{
    const QString lower = VeWideLowerCase(word);
    return IsReserved(
        std::u16string_view(reinterpret_cast<const char16_t *>(lower.utf16()), std::size_t(lower.size())));
}

bool TVeRubySyn::IsSecondKeyWord(const QString &word) const
{
    if (m_secondKeys.Count() == 0)
        return false;
    // The list's own order finds the place; the words must then be equal as they stand.
    const QString upper = VeWideUpperCase(word);
    int index = 0;
    return m_secondKeys.Find(upper, index) && m_secondKeys.Get(index) == upper;
}

void TVeRubySyn::SetSecondKeyWords(const TUnicodeStrings &value)
{
    {
        TUnicodeUpdateScope update(m_secondKeys);
        m_secondKeys.Clear();
        for (int i = 0; i < value.Count(); ++i)
            m_secondKeys.Add(VeWideUpperCase(value.Get(i)));
    }
    DefHighlightChange(nullptr);
}

void TVeRubySyn::SetSecondKeyWords(const QStringList &value)
{
    TUnicodeStringList list;
    list.Assign(value);
    SetSecondKeyWords(list);
}

// ---- scanning

void TVeRubySyn::ScanToken()
{
    if (m_range != rsRubyNormal && !AtLineEnd(Run))
        HeredocProc();
    else
        DispatchToken();
}

void TVeRubySyn::Dispatch(char16_t c)
{
    switch (c) {
    case '"':
    case '\'':
        StringProc();
        return;
    case '#':
        RestOfLineToken(tkComment);
        return;
    case '<':
        LowerProc();
        return;
    default:
        break;
    }
    // Left as unknown: the other operators and every character outside ASCII.
    CodeToken(c, kRubyOperators, IsAsciiDigit, [this] { NumberProc(); }, IsAsciiIdent, [this] { IdentProc(); });
}

// No escapes and no continuation: the string ends at its quote or with the line.
void TVeRubySyn::StringProc()
{
    QuotedToken<false, true>(tkString);
}

// Digits, "." and "e" (the line is lower-cased), stopping before "..".
void TVeRubySyn::NumberProc()
{
    ScanNumber(tkNumber, [](char16_t c, int) { return IsAsciiDigit(c) || c == u'e'; });
}

void TVeRubySyn::IdentProc()
{
    const int start = Run;
    ScanWhile(IsAsciiIdent);
    const std::u16string_view word(fLine + start, std::size_t(Run - start));
    if (IsReserved(word))
        fTokenId = tkKey;
    else if (m_secondKeys.Count() > 0 && IsSecondKeyWord(QString::fromUtf16(word.data(), qsizetype(word.size()))))
        fTokenId = tkSecondKey;
    else
        fTokenId = tkIdentifier;
}

std::uint16_t TVeRubySyn::Checksum(int start, int length) const
{
    // The identifier's UTF-16 units, low byte first.
    std::array<unsigned char, 2 * 255> bytes{};
    for (int i = 0; i < length; ++i) {
        bytes[std::size_t(2 * i)] = static_cast<unsigned char>(fLine[start + i] & 0xFF);
        bytes[std::size_t(2 * i + 1)] = static_cast<unsigned char>(fLine[start + i] >> 8);
    }
    return CalcFCS(bytes.data(), 2 * length);
}

// "<", "<<", or a here-document opener: "<<" with an optional "-" (indented
// terminator) and an identifier, which may stand in quotes.
void TVeRubySyn::LowerProc()
{
    fTokenId = tkSymbol;
    if (At(Run + 1) != '<') {
        ++Run;
        return;
    }
    const int start = Run;
    int p = Run + 2;
    bool indented = false;
    int quote = -1;
    const auto isQuote = [](int c) { return c == '"' || c == '\'' || c == '`'; };
    if (At(p) == '-' && isQuote(At(p + 1))) {
        indented = true;
        quote = At(p + 1);
        p += 2;
    } else if (isQuote(At(p))) {
        quote = At(p);
        ++p;
    } else if (At(p) == '-') {
        indented = true;
        ++p;
    }
    if (!IsAsciiIdent(At(p))) {
        Run = start + 2;
        return;
    }
    int end = p;
    while (end < fLineLen && IsAsciiIdent(fLine[end]))
        ++end;
    const int length = end - p;
    if (length > 255 || (quote >= 0 && At(end) != quote)) {
        fTokenId = tkUnknown;
        Run = start + 2;
        return;
    }
    m_range = indented ? rsRubyIndentedHeredoc : rsRubyHeredoc;
    m_heredocLength = std::uint8_t(length);
    m_heredocChecksum = Checksum(p, length);
    fTokenId = tkString;
    Run = end;
}

// Inside a here-document (the line end is left to the ordinary dispatch): the
// rest of the line is a string; when it is the terminator, the here-document ends.
void TVeRubySyn::HeredocProc()
{
    fTokenId = tkString;
    if (m_range == rsRubyIndentedHeredoc) {
        ScanWhile([](char16_t c) { return c == u'\t' || c == u' '; });
    }
    if (m_range == rsRubyIndentedHeredoc || fTokenPos == 0) {
        if (fLineLen - Run == m_heredocLength && Checksum(Run, m_heredocLength) == m_heredocChecksum) {
            Run = fLineLen;
            ResetRange();
            return;
        }
    }
    ToLineEnd();
}

namespace {
const TVeHighlighterRegistration<TVeRubySyn> kRubyRegistration;
} // namespace
