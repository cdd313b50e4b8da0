/*
 * Highlights CSS with a small state machine held in m_range: selector text, then, inside a block,
 * property names and values, plus comments that remember the state to return to. ScanToken chooses
 * by state. Dispatch picks a handler from the current character, and the symbol handlers change
 * the state. Property names are hashed into m_properties at construction and looked up by
 * IdentKind. GetRange and SetRange keep the state in four bits, plus, inside a comment, the saved
 * state in the next four.
 */
#include "highlight/VeCssSyn.h"

#include "highlight/VeHighlighterList.h"
#include "highlight/VeHighlighterStrConst.h"

namespace {

// The property names, as one comma-separated text.
const char16_t kPropertyNames[] =
    u"azimuth, background, background-attachment, background-color, background-image, background-position, "
    u"background-repeat, border, border-collapse, border-color, border-spacing, border-style, border-top, "
    u"border-right, border-bottom, border-left, border-top-color, border-right-color, border-bottom-color, "
    u"border-left-color, border-top-style, border-right-style, border-bottom-style, border-left-style, "
    u"border-top-width, border-right-width, border-bottom-width, border-left-width, border-width, bottom, "
    u"caption-side, clear, clip, color, content, counter-increment, counter-reset, cue, cue-after, cue-before, cursor, "
    u"direction, display, elevation, empty-cells, float, font, font-family, font-size, font-size-adjust, font-stretch, "
    u"font-style, font-variant, font-weight, height, left, letter-spacing, line-height, list-style, list-style-image, "
    u"list-style-position, list-style-type, margin, margin-top, margin-right, margin-bottom, margin-left, "
    u"marker-offset, marks, max-height, max-width, min-height, min-width, orphans, outline, outline-color, "
    u"outline-style, outline-width, overflow, padding, padding-top, padding-right, padding-bottom, padding-left, page, "
    u"page-break-after, page-break-before, page-break-inside, pause, pause-after, pause-before, pitch, pitch-range, "
    u"play-during, position, quotes, richness, right, size, speak, speak-header, speak-numeral, speak-punctuation, "
    u"speech-rate, stress, table-layout, text-align, text-decoration, text-indent, text-shadow, text-transform, top, "
    u"unicode-bidi, vertical-align, visibility, voice-family, volume, white-space, widows, width, word-spacing, "
    u"z-index";

} // namespace

// Each call builds a new string from the constant text.
QString TVeCssSyn::PropertyNames() { return QString::fromUtf16(kPropertyNames); }

TVeCssSyn::TVeCssSyn(QObject *owner) : TVeCustomHighlighter(owner)
{
    // Keywords ignore case; HashKey gives upper- and lower-case letters the same value.
    fCaseSensitive = false;
    CommentAttri = AddAttribute(QStringLiteral("Comment"), SVeAttrComment, {tkComment});
    PropertyAttri = AddAttribute(QStringLiteral("Property"), SVeAttrProperty, {tkProperty}, {fsBold});
    KeyAttri = AddAttribute(QStringLiteral("ReservedWord"), SVeAttrReservedWord, {tkKey}, {fsBold}, TColor(16711808));
    UndefPropertyAttri = AddAttribute(QStringLiteral("UndefinedProperty"), SVeAttrUndefinedProperty, {tkUndefProperty},
                                      {fsBold}, TColor(16711808));
    SpaceAttri = AddAttribute(QStringLiteral("Space"), SVeAttrSpace, {tkSpace});
    ColorAttri = AddAttribute(QStringLiteral("ColorValue"), SVeAttrColorValue, {tkColor});
    NumberAttri = AddAttribute(QStringLiteral("Number"), SVeAttrNumber, {tkNumber});
    StringAttri = AddAttribute(QStringLiteral("String"), SVeAttrString, {tkString});
    SymbolAttri = AddAttribute(QStringLiteral("Symbol"), SVeAttrSymbol, {tkSymbol});
    TextAttri = AddAttribute(QStringLiteral("Text"), SVeAttrText, {tkText});
    ValueAttri = AddAttribute(QStringLiteral("Value"), SVeAttrValue, {tkValue}, {}, TColor(16744448));
    SetAttributesOnChange();
    // This language has no identifier attribute, so that place in the defaults is null.
    SetDefaultAttributes({CommentAttri, nullptr, KeyAttri, StringAttri, SpaceAttri});
    SetBreakTokens(tkNull, tkSpace, tkSymbol);
    // Each property name that EnumerateKeywords splits out is hashed with HashKey and stored under
    // kind tkProperty.
    EnumerateKeywords(
        tkProperty, PropertyNames(), [this](QChar ch) { return IsIdentChar(ch); },
        [this](const QString &keyword, int kind) {
            int length = 0;
            const int key = HashKey(reinterpret_cast<const char16_t *>(keyword.utf16()), int(keyword.size()), length);
            m_properties.Put(key, new TVeHashEntry(keyword, kind));
        });
    SetLanguageNames({QLatin1String("CascadingStyleSheet"), SVeLangCSS, SVeFilterCSS});
    ResetRange();
}

QString TVeCssSyn::GetSampleSource() const
{
    return QStringLiteral("/* Syntax Highlighting */\r\n"
                          "body { font-family: Tahoma, Verdana, Arial, Helvetica, sans-serif; font-size: 8pt }\r\n"
                          "H1 { font-size: 18pt; color: #000099; made-up-property: 1 }");
}

bool TVeCssSyn::IsIdentChar(QChar ch) const
{
    const char16_t c = ch.unicode();
    return IsAsciiIdent(c) || c == u'-';
}

// ---- range

namespace {

// The valid states are the comment state and the run from block start to value.
bool IsCssState(unsigned state) { return state == rsCssComment || (state >= rsCssBlockStart && state <= rsCssValue); }

} // namespace

TVeRange TVeCssSyn::GetRange() const
{
    TVeRange value = m_range;
    if (m_range == rsCssComment)
        value |= TVeRange(m_commentRange) << 4;
    return value;
}

void TVeCssSyn::SetRange(TVeRange value)
{
    const unsigned state = unsigned(value & 0x0F);
    const unsigned resume = unsigned((value >> 4) & 0x0F);
    // Values this language never produces are taken as the reset state.
    m_range = IsCssState(state) ? TVeCssRangeState(state) : rsCssSelector;
    m_commentRange = rsCssSelector;
    // The state to resume is kept only if it is valid and not a comment itself; otherwise the
    // comment returns to the selector state.
    if (m_range == rsCssComment && IsCssState(resume) && resume != rsCssComment)
        m_commentRange = TVeCssRangeState(resume);
}

void TVeCssSyn::ResetRange()
{
    m_range = rsCssSelector;
    m_commentRange = rsCssSelector;
}

// ---- property lookup

// Over the leading run of letters, "-" and "_" each letter adds its place in the
// alphabet and "_" adds 27; each digit after the run adds its value.
int TVeCssSyn::HashKey(const char16_t *word, int length, int &identLength) const
{
    int hash = 0;
    int i = 0;
    for (; i < length; ++i) {
        const char16_t c = word[i];
        if (c >= u'a' && c <= u'z')
            hash += c - u'a' + 1;
        else if (c >= u'A' && c <= u'Z')
            hash += c - u'A' + 1;
        else if (c == u'_')
            hash += 27;
        else if (c != u'-')
            break;
    }
    // Digits count only after the run of letters; a hyphen adds nothing.
    for (; i < length && IsAsciiDigit(word[i]); ++i)
        hash += word[i] - u'0';
    // Example: "color" gives 3+15+12+15+18 = 63 with length 5, and "h1" gives 8+1 = 9 with length
    // 2.
    identLength = i;
    return hash;
}

TVeCssSyn::TVeCssTokenKind TVeCssSyn::IdentKind(int start)
{
    int length = 0;
    const int key = HashKey(fLine + start, fLineLen - start, length);
    const int kind = FindWordKind(m_properties, key, start, length);
    // A word that resolves to no kind is marked as an undefined property and drawn with its own
    // attribute.
    return kind >= 0 ? TVeCssTokenKind(kind) : tkUndefProperty;
}

// ---- scanning

void TVeCssSyn::ScanToken()
{
    switch (m_range) {
    case rsCssComment:
        // At the end of a line inside a comment, the line ends but the comment state carries on.
        if (Run >= fLineLen)
            LineEndProc();
        else
            CommentProc();
        break;
    case rsCssSelector:
        SelectorProc();
        break;
    default:
        DispatchToken();
        break;
    }
}

void TVeCssSyn::SymbolProc(TVeCssRangeState newRange)
{
    fTokenId = tkSymbol;
    ++Run;
    m_range = newRange;
}

void TVeCssSyn::Dispatch(char16_t c)
{
    switch (c) {
    case '"':
        StringProc();
        return;
    case '#':
        ColorProc();
        return;
    case ',':
    case ':':
        // After ':' or ',' the next word is read as a value.
        SymbolProc(rsCssValue);
        return;
    case ';':
        // ';' ends a declaration, so the next word is looked up as a property.
        SymbolProc(rsCssPropertyStart);
        return;
    case '{':
        SymbolProc(rsCssBlockStart);
        return;
    case '}':
        // '}' closes the block and returns to selector text.
        SymbolProc(rsCssSelector);
        return;
    case '/':
        SlashProc();
        return;
    case '.':
        // A leading '.' starts a number, as in ".5em".
        NumberProc();
        return;
    case '-':
        // A '-' followed by a digit starts a number such as "-2px"; otherwise it starts a word,
        // since property names contain hyphens.
        if (IsAsciiDigit(At(Run + 1)))
            NumberProc();
        else
            WordProc();
        return;
    default:
        if (c <= 32)
            BlankProc();
        else if (IsAsciiDigit(c))
            NumberProc();
        else
            WordProc();
        return;
    }
}

void TVeCssSyn::StringProc()
{
    fTokenId = tkString;
    ++Run;
    ScanPastUnit(u'"');
}

void TVeCssSyn::ColorProc()
{
    fTokenId = tkColor;
    ++Run;
    // The token runs from '#' over hex digits, as in "#000099".
    ScanWhile(IsAsciiHexDigit);
}

void TVeCssSyn::SlashProc()
{
    if (At(Run + 1) == '*') {
        m_commentRange = m_range;
        m_range = rsCssComment;
        fTokenId = tkComment;
        Run += 2;
        if (Run < fLineLen)
            CommentProc();
        return;
    }
    fTokenId = tkSymbol;
    ++Run;
}

// Inside a comment: up to and including "*/", which returns to the saved state,
// or to the end of the line.
void TVeCssSyn::CommentProc()
{
    fTokenId = tkComment;
    if (ScanPastPair(u'*', u'/')) {
        m_range = m_commentRange;
        m_commentRange = rsCssSelector;
    }
}

void TVeCssSyn::NumberProc()
{
    ScanNumber(tkNumber, [](char16_t c, int) { return IsAsciiDigit(c); });
}

void TVeCssSyn::WordProc()
{
    if (m_range == rsCssValue) {
        // A value runs over blanks and everything else up to the next separator.
        fTokenId = tkValue;
        // Example: in "color: red; top", "red" is one value token ending before ';'.
        ScanWhile([](char16_t c) { return c != u',' && c != u';' && c != u'}'; });
        // After a value the state returns to block start, so the next word is looked up as a
        // property even without a ';'.
        m_range = rsCssBlockStart;
        return;
    }
    fTokenId = IdentKind(Run);
    ++Run;
    // A property word ends at a blank, a quote, ':', ';' or '}'.
    ScanWhile([](char16_t c) { return c >= 33 && c != u'"' && c != u':' && c != u';' && c != u'}'; });
}

void TVeCssSyn::SelectorProc()
{
    if (Run >= fLineLen) {
        LineEndProc();
        return;
    }
    const char16_t c = fLine[Run];
    // Control characters, a possible comment start, and the '{' that opens a block go to the
    // common dispatch.
    if (c < 32 || c == u'/' || c == u'{') {
        DispatchToken();
        return;
    }
    fTokenId = tkKey;
    // Selector text runs over blanks, so "H1 " up to '{' forms one key token.
    ScanWhile([](char16_t u) { return u >= 32 && u != u'/' && u != u'{'; });
}

namespace {
const TVeHighlighterRegistration<TVeCssSyn> kCssRegistration;
} // namespace
