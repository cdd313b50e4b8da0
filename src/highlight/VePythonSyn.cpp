/*
 * Highlights Python one line at a time, carrying a range state between lines so that triple-quoted
 * strings and one-line strings ended by a backslash go on into the next line. ScanToken reads that
 * state: in code it goes through Dispatch, which sends quotes, string prefixes and "#" to their
 * procs and hands digits and identifier characters to NumberProc and WordProc. Inside a string it
 * goes to ContinuationProc. StringProc and ContinuationProc set and clear m_range and m_quote,
 * which GetRange packs into one value and SetRange unpacks. WordProc finds known names by binary
 * search in one sorted table, shared by every instance.
 */
#include "highlight/VePythonSyn.h"

#include "highlight/VeHighlighterList.h"
#include "highlight/VeHighlighterStrConst.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// clang-format off
const char16_t *const kPythonReservedWords[] = {
    u"and", u"assert", u"break", u"class", u"continue", u"def", u"del", u"elif", u"else", u"except", u"exec",
    u"finally", u"for", u"from", u"global", u"if", u"import", u"in", u"is", u"lambda", u"not", u"or", u"pass", u"print",
    u"raise", u"return", u"try", u"while", u"yield",
};

// These become tkNonKeyword. The list need not be sorted, since KeywordList sorts the merged
// table.
const char16_t *const kOtherNames[] = {
    u"__future__", u"__import__", u"abs", u"apply", u"as", u"buffer", u"callable", u"chr", u"cmp", u"coerce",
    u"compile", u"complex", u"delattr", u"dict", u"dir", u"divmod", u"eval", u"execfile", u"False", u"file", u"filter",
    u"float", u"getattr", u"globals", u"hasattr", u"hash", u"help", u"hex", u"id", u"input", u"int", u"intern",
    u"isinstance", u"issubclass", u"iter", u"len", u"list", u"locals", u"long", u"None", u"NotImplemented", u"map",
    u"max", u"min", u"oct", u"open", u"ord", u"pow", u"range", u"raw_input", u"reduce", u"reload", u"repr", u"round",
    u"self", u"setattr", u"slice", u"str", u"True", u"tuple", u"type", u"unichr", u"unicode", u"vars", u"xrange",
    u"zip",
};
// clang-format on

const TVeOperatorTable kPythonOperators(u"! % & ( ) * + , - / : ; = [ \\ ] ^ ` { | } ~ < <= <> > >=");

// Used with std::lower_bound. It must order words exactly as the sort in KeywordList does, or the
// search misses entries.
bool KeywordLess(const TVePythonSyn::TKeyword &a, std::u16string_view b) { return std::u16string_view(a.Word) < b; }

// Built on first use and shared by every instance.
const std::vector<TVePythonSyn::TKeyword> &KeywordList()
{
    // A function-local static is initialised once, on first call, and C++ makes that
    // initialisation thread-safe.
    static const std::vector<TVePythonSyn::TKeyword> list = [] {
        std::vector<TVePythonSyn::TKeyword> words;
        for (const char16_t *w : kPythonReservedWords)
            words.push_back({w, TVePythonSyn::tkKey});
        for (const char16_t *w : kOtherNames)
            words.push_back({w, TVePythonSyn::tkNonKeyword});
        // Orders by UTF-16 code unit, so capitalised names such as "False" and "None" sort before
        // every lower-case word.
        std::sort(words.begin(), words.end(), [](const auto &a, const auto &b) {
            return std::u16string_view(a.Word) < std::u16string_view(b.Word);
        });
        return words;
    }();
    return list;
}

} // namespace

// The span views the static vector, which lives until the program exits.
std::span<const TVePythonSyn::TKeyword> TVePythonSyn::GetKeywordIdentifiers() { return KeywordList(); }

TVePythonSyn::TVePythonSyn(QObject *owner)
    : TVeCodeHighlighter(owner, CodeTokenKindsOf<TVePythonSyn>(),
                         {QLatin1String("Python"), SVeLangPython, SVeFilterPython})
{
    fCaseSensitive = true;
    CommentAttri->SetForeground(clGray);
    NumberAttri->SetForeground(clBlue);
    StringAttri->SetForeground(clBlue);
    NonKeyAttri =
        AddAttribute(QStringLiteral("NonreservedKeyword"), SVeAttrNonReservedKeyword, {tkNonKeyword}, {fsBold}, clNavy);
    SystemAttri =
        AddAttribute(QStringLiteral("SystemFunctionsAndVariables"), SVeAttrSystem, {tkSystemDefined}, {fsBold});
    HexAttri = AddAttribute(QStringLiteral("Hexadecimal"), SVeAttrHexadecimal, {tkHex}, {}, clBlue);
    OctalAttri = AddAttribute(QStringLiteral("Octal"), SVeAttrOctal, {tkOct}, {}, clBlue);
    FloatAttri = AddAttribute(QStringLiteral("Float"), SVeAttrFloat, {tkFloat}, {}, clBlue);
    DocStringAttri =
        AddAttribute(QStringLiteral("Documentation"), SVeAttrDocumentation, {tkTripleQuotedString}, {}, clTeal);
    ErrorAttri = AddAttribute(QStringLiteral("SyntaxError"), SVeAttrSyntaxError, {tkUnknown}, {}, clRed);
    SetAttributesOnChange();
    // Identifiers and strings have no default attribute here.
    SetDefaultAttributes({CommentAttri, nullptr, KeyAttri, nullptr, SpaceAttri, SymbolAttri});
    // Builds the shared table now rather than during the first word scanned.
    KeywordList();
    ResetRange();
}

QString TVePythonSyn::GetSampleSource() const
{
    return QStringLiteral("#!/usr/local/bin/python\r\n"
                          "import string, sys\r\n"
                          "\"\"\" If no arguments were given, print a helpful message \"\"\"\r\n"
                          "if len(sys.argv)==1:\r\n"
                          "    print 'Usage: celsius temp1 temp2 ...'\r\n"
                          "    sys.exit(0)");
}

TVeRange TVePythonSyn::GetRange() const
{
    TVeRange value = m_range;
    // Only a continued one-line string needs its quote kept, because the triple states already
    // name theirs. A continued '-string gives 5 | (0x27 << 8) = 0x0527.
    if (m_range == rsPyContinuedString)
        value |= TVeRange(m_quote) << 8;
    return value;
}

void TVePythonSyn::SetRange(TVeRange value)
{
    // The low byte is the state. Values 0, 1 or anything above 5 fall back to rsPyNormal.
    const unsigned state = unsigned(value & 0xFF);
    // A state this language never produces is taken as code.
    m_range = state >= rsPyNormal && state <= rsPyContinuedString ? TVePythonRangeState(state) : rsPyNormal;
    const char16_t quote = char16_t((value >> 8) & 0xFFFF);
    // The quote is kept only as "'" in a continued string; every other value becomes the double
    // quote.
    m_quote = m_range == rsPyContinuedString && quote == u'\'' ? u'\'' : u'"';
}

void TVePythonSyn::ResetRange()
{
    m_range = rsPyNormal;
    m_quote = u'"';
}

// ---- scanning

void TVePythonSyn::ScanToken()
{
    // Inside a string carried over from the previous line, the line must be continued before any
    // code is scanned.
    if (m_range == rsPyNormal)
        DispatchToken();
    else
        ContinuationProc();
}

void TVePythonSyn::Dispatch(char16_t c)
{
    switch (c) {
    case '"':
    case '\'':
        StringProc(Run);
        return;
    case '#':
        RestOfLineToken(tkComment);
        return;
    // With u"ur'x'", n1 is 'r' and the quote sits at Run + 2. With u"ru'x'" only "r" is tried, so
    // no string is found and the word is scanned as an identifier.
    case 'r':
    case 'R':
    case 'u':
    case 'U': {
        // A string prefix: "r", "u" or "ur", in either case, right before the quote.
        const int n1 = At(Run + 1);
        const bool raw = (c == 'u' || c == 'U') && (n1 == 'r' || n1 == 'R');
        const int quoteAt = raw ? Run + 2 : Run + 1;
        if (At(quoteAt) == '"' || At(quoteAt) == '\'') {
            StringProc(quoteAt);
            return;
        }
        break;
    }
    default:
        break;
    }
    // Left as unknown: "$", "?", "@" and everything above "~".
    CodeToken(
        c, kPythonOperators, [](char16_t u) { return u == u'.' || IsAsciiDigit(u); }, [this] { NumberProc(); },
        IsAsciiIdent, [this] { WordProc(); });
}

void TVePythonSyn::WordProc()
{
    const int start = Run;
    ScanWhile(IsAsciiIdent);
    const std::u16string_view word(fLine + start, std::size_t(Run - start));
    const auto &list = KeywordList();
    // lower_bound relies on the table being sorted.
    const auto it = std::lower_bound(list.begin(), list.end(), word, KeywordLess);
    if (it != list.end() && std::u16string_view(it->Word) == word) {
        fTokenId = it->Kind;
        return;
    }
    // "__name__": two underscores, not three, at either end.
    const std::size_t n = word.size();
    // "__init__" (n = 8) has "i" at word[2] and "t" at word[5], so it is a system name. "___x___"
    // and "__" are not: the first has three underscores, and the second is shorter than the
    // shortest match, "__a__".
    if (n >= 5 && word[0] == u'_' && word[1] == u'_' && word[2] != u'_' && word[n - 1] == u'_' && word[n - 2] == u'_' &&
        word[n - 3] != u'_')
        fTokenId = tkSystemDefined;
    else
        fTokenId = tkIdentifier;
}

bool TVePythonSyn::ScanToClosingQuote(char16_t quote, bool triple)
{
    for (; Run < fLineLen; ++Run) {
        // IsEscaped keeps a backslash-escaped quote from closing the string.
        if (fLine[Run] != quote || IsEscaped(Run))
            continue;
        if (!triple) {
            ++Run;
            return true;
        }
        if (At(Run + 1) == quote && At(Run + 2) == quote) {
            Run += 3;
            return true;
        }
    }
    return false;
}

// The token starts at Run (a prefix r, u or ur may precede the quote at `quoteAt`).
void TVePythonSyn::StringProc(int quoteAt)
{
    const char16_t quote = fLine[quoteAt];
    // The triple test comes first. u"\"\"x" is not triple, so the ordinary scan closes at the
    // second quote and gives an empty string.
    if (At(quoteAt + 1) == quote && At(quoteAt + 2) == quote) {
        fTokenId = tkTripleQuotedString;
        Run = quoteAt + 3;
        // The state is set before the scan and cleared only when the closing triple is on this
        // same line.
        m_range = quote == u'\'' ? rsPyTripleSingle : rsPyTripleDouble;
        if (ScanToClosingQuote(quote, true))
            m_range = rsPyNormal;
        return;
    }
    fTokenId = tkString;
    Run = quoteAt + 1;
    // An unterminated string continues only when the line ends in a backslash. Otherwise it just
    // ends with the line and the state stays normal.
    if (!ScanToClosingQuote(quote, false) && fLine[fLineLen - 1] == u'\\') {
        m_range = rsPyContinuedString;
        m_quote = quote;
    }
}

// A line that starts inside a triple-quoted or a continued string.
void TVePythonSyn::ContinuationProc()
{
    // A continued line that is empty yields only the line end, and the state carries on to the
    // next line.
    if (AtLineEnd(Run)) {
        LineEndProc();
        return;
    }
    if (m_range == rsPyContinuedString) {
        fTokenId = tkString;
        // The continuation ends at its quote, or at a line that does not end in a backslash.
        if (ScanToClosingQuote(m_quote, false) || fLine[fLineLen - 1] != u'\\') {
            m_range = rsPyNormal;
            m_quote = u'"';
        }
        return;
    }
    fTokenId = tkTripleQuotedString;
    if (ScanToClosingQuote(m_range == rsPyTripleSingle ? u'\'' : u'"', true))
        m_range = rsPyNormal;
}

// A small state machine over the number's characters; see the cases below.
void TVePythonSyn::NumberProc()
{
    // nsFloatNeeded is a decimal starting with "0" that holds an 8 or 9. It is valid only as a
    // float or imaginary literal, so it needs ".", "e" or "j".
    enum TState { nsInteger, nsFraction, nsFloatNeeded, nsHex, nsOctal, nsExponent, nsMalformed, nsDone };
    fTokenId = tkNumber;
    TState state = nsInteger;
    // True when position i begins three dots, as in "1...".
    const auto dotsFollow = [this](int i) { return At(i + 1) == '.' && At(i + 2) == '.'; };
    // Takes the unit at Run into the number, which goes on in `next` (and is of `kind`, when given).
    const auto take = [&](TState next, int kind = -1) {
        ++Run;
        if (kind >= 0)
            fTokenId = kind;
        state = next;
    };
    // A unit that no rule of the state takes: a letter, digit or "_" spoils the number; anything else ends it.
    const auto endAt = [&](int c) { state = c >= 0 && IsAsciiIdent(c) ? nsMalformed : nsDone; };
    // At "." after the integer part: a fraction follows, unless ".." does.
    const auto fraction = [&]() {
        if (dotsFollow(Run))
            state = nsDone;
        else
            take(nsFraction, tkFloat);
    };
    // At "e" or "E": the exponent needs a digit, after an optional sign.
    const auto exponent = [&]() {
        // "1e+5" is a float. "1e+" and "1ex" are malformed, because no digit follows.
        take(nsExponent, tkFloat);
        if (At(Run) == '+' || At(Run) == '-')
            ++Run;
        if (!IsAsciiDigit(At(Run)))
            state = nsMalformed;
    };

    const char16_t first = fLine[Run];
    if (first == u'.') {
        if (!IsAsciiDigit(At(Run + 1))) {
            SetToken(tkSymbol, dotsFollow(Run) ? 3 : 1);
            return;
        }
        take(nsFraction, tkFloat);
    } else if (first == u'0') {
        ++Run;
        const int c = At(Run);
        if (c == 'x' || c == 'X')
            take(nsHex, tkHex);
        else if (c == '.')
            take(nsFraction, tkFloat);
        else if (c >= '0' && c <= '7')
            take(nsOctal, tkOct);
        else if (c == '8' || c == '9')
            take(nsFloatNeeded, tkFloat);
    } else {
        ++Run;
    }

    while (state != nsDone && state != nsMalformed) {
        const int c = At(Run);
        const bool isE = c == 'e' || c == 'E';
        const bool isJ = c == 'j' || c == 'J';
        const bool isL = c == 'l' || c == 'L';
        switch (state) {
        case nsInteger:
        case nsFraction:
        case nsExponent:
            if (IsAsciiDigit(c))
                ++Run;
            else if (isE && state != nsExponent)
                exponent();
            else if (isJ)
                take(nsDone, tkFloat);
            else if (c == '.' && state == nsInteger)
                fraction();
            else if (c == '.')
                state = dotsFollow(Run) ? nsDone : nsMalformed;
            else
                endAt(c);
            break;
        case nsFloatNeeded:
            if (IsAsciiDigit(c))
                ++Run;
            else if (isE)
                exponent();
            else if (c == '.' && !dotsFollow(Run))
                take(nsFraction);
            else if (isJ)
                take(nsDone);
            else
                state = nsMalformed;
            break;
        case nsHex:
            if (IsAsciiHexDigit(c))
                ++Run;
            else if (isL)
                take(nsDone);
            else if (c == '.')
                state = dotsFollow(Run) ? nsDone : nsMalformed;
            else
                endAt(c);
            break;
        case nsOctal:
            if (c >= '0' && c <= '7')
                ++Run;
            else if (c == '8' || c == '9')
                take(nsFloatNeeded, tkFloat);
            else if (isL)
                take(nsDone);
            else if (isE)
                exponent();
            else if (isJ)
                take(nsDone, tkFloat);
            else if (c == '.')
                fraction();
            else
                endAt(c);
            break;
        default:
            state = nsDone;
            break;
        }
    }
    // A malformed number takes all following identifier characters and dots, so "1.2.3abc" is one
    // unknown token.
    if (state == nsMalformed) {
        fTokenId = tkUnknown;
        ScanWhile([](char16_t c) { return IsAsciiIdent(c) || c == u'.'; });
    }
}

namespace {
const TVeHighlighterRegistration<TVePythonSyn> kPythonRegistration;
} // namespace
