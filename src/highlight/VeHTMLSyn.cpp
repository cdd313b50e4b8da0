/*
 * Scans HTML one token at a time, keeping a small range state between tokens and lines so that
 * comments and quoted attribute values can continue on later lines. ScanToken picks a routine from
 * the current range and otherwise falls back to character dispatch. Each routine sets fTokenId,
 * advances Run past the token and may move the range: "<" leads to tag start, the tag name to tag,
 * "=" to value, and ">" back to text. Tag names are looked up in a hashed keyword table built once
 * from kTagNames, and character references in text are matched against kEntities. A reference
 * found in text is carried to AmpersandProc through m_entityIndex and the rsHtmlEntity range.
 */
#include "highlight/VeHTMLSyn.h"

#include "highlight/VeHighlighterList.h"

#include "highlight/VeHighlighterStrConst.h"
#include "highlight/VeKeywordBuckets.h"

namespace {

// Opening and closing forms are separate entries, plus "!doctype". A closing form therefore only
// counts as known when it is listed itself.
constexpr std::array<const char16_t *, 202> kTagNames = {
    u"!doctype", u"/a", u"/abbr", u"/acronym", u"/address", u"/applet", u"/b", u"/bdo", u"/big", u"/blink",
    u"/blockquote", u"/body", u"/button", u"/caption", u"/center", u"/cite", u"/code", u"/colgroup", u"/comment",
    u"/dd", u"/del", u"/dfn", u"/dir", u"/div", u"/dl", u"/dt", u"/em", u"/embed", u"/fieldset", u"/font", u"/form",
    u"/frameset", u"/h1", u"/h2", u"/h3", u"/h4", u"/h5", u"/h6", u"/head", u"/html", u"/i", u"/iframe", u"/ilayer",
    u"/ins", u"/kbd", u"/label", u"/layer", u"/legend", u"/li", u"/listing", u"/map", u"/marquee", u"/menu",
    u"/multicol", u"/nobr", u"/noembed", u"/noframes", u"/nolayer", u"/noscript", u"/object", u"/ol", u"/optgroup",
    u"/option", u"/p", u"/pre", u"/q", u"/s", u"/samp", u"/script", u"/select", u"/server", u"/small", u"/span",
    u"/strike", u"/strong", u"/style", u"/sub", u"/sup", u"/table", u"/tbody", u"/td", u"/textarea", u"/tfoot",
    u"/th", u"/thead", u"/title", u"/tr", u"/tt", u"/u", u"/ul", u"/var", u"/xmp", u"a", u"abbr", u"acronym",
    u"address", u"applet", u"area", u"b", u"base", u"basefont", u"bdo", u"bgsound", u"big", u"blink", u"blockquote",
    u"body", u"br", u"button", u"caption", u"center", u"cite", u"code", u"col", u"colgroup", u"comment", u"dd",
    u"del", u"dfn", u"dir", u"div", u"dl", u"dt", u"em", u"embed", u"fieldset", u"font", u"form", u"frame",
    u"frameset", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"head", u"hr", u"html", u"i", u"iframe", u"ilayer",
    u"img", u"input", u"ins", u"isindex", u"kbd", u"keygen", u"label", u"layer", u"legend", u"li", u"link",
    u"listing", u"map", u"marquee", u"menu", u"meta", u"multicol", u"nextid", u"nobr", u"noembed", u"noframes",
    u"nolayer", u"noscript", u"object", u"ol", u"optgroup", u"option", u"p", u"param", u"plaintext", u"pre", u"q",
    u"s", u"samp", u"script", u"select", u"server", u"small", u"spacer", u"span", u"strike", u"strong", u"style",
    u"sub", u"sup", u"table", u"tbody", u"td", u"textarea", u"tfoot", u"th", u"thead", u"title", u"tr", u"tt", u"u",
    u"ul", u"var", u"wbr", u"xmp",
};

// Each reference is stored with its leading "&" and trailing ";", so its length counts both.
constexpr std::array<const char16_t *, 249> kEntities = {
    u"&Alpha;", u"&Beta;", u"&Gamma;", u"&Delta;", u"&Epsilon;", u"&Zeta;", u"&Eta;", u"&Theta;", u"&Iota;",
    u"&Kappa;", u"&Lambda;", u"&Mu;", u"&Nu;", u"&Xi;", u"&Omicron;", u"&Pi;", u"&Rho;", u"&Sigma;", u"&Tau;",
    u"&Upsilon;", u"&Phi;", u"&Chi;", u"&Psi;", u"&Omega;", u"&alpha;", u"&beta;", u"&gamma;", u"&delta;",
    u"&epsilon;", u"&zeta;", u"&eta;", u"&theta;", u"&iota;", u"&kappa;", u"&lambda;", u"&mu;", u"&nu;", u"&xi;",
    u"&omicron;", u"&pi;", u"&rho;", u"&sigmaf;", u"&sigma;", u"&tau;", u"&upsilon;", u"&phi;", u"&chi;", u"&psi;",
    u"&omega;", u"&thetasym;", u"&upsih;", u"&piv;", u"&bull;", u"&hellip;", u"&prime;", u"&Prime;", u"&oline;",
    u"&frasl;", u"&weierp;", u"&image;", u"&real;", u"&trade;", u"&alefsym;", u"&larr;", u"&uarr;", u"&rarr;",
    u"&darr;", u"&harr;", u"&crarr;", u"&lArr;", u"&uArr;", u"&rArr;", u"&dArr;", u"&hArr;", u"&forall;", u"&part;",
    u"&exist;", u"&empty;", u"&nabla;", u"&isin;", u"&notin;", u"&ni;", u"&prod;", u"&sum;", u"&minus;",
    u"&lowast;", u"&radic;", u"&prop;", u"&infin;", u"&ang;", u"&and;", u"&or;", u"&cap;", u"&cup;", u"&int;",
    u"&there4;", u"&sim;", u"&cong;", u"&asymp;", u"&ne;", u"&equiv;", u"&le;", u"&ge;", u"&sub;", u"&sup;",
    u"&nsub;", u"&sube;", u"&supe;", u"&oplus;", u"&otimes;", u"&perp;", u"&sdot;", u"&lceil;", u"&rceil;",
    u"&lfloor;", u"&rfloor;", u"&lang;", u"&rang;", u"&loz;", u"&spades;", u"&clubs;", u"&hearts;", u"&diams;",
    u"&lsquo;", u"&rsquo;", u"&sbquo;", u"&ldquo;", u"&rdquo;", u"&bdquo;", u"&dagger;", u"&Dagger;", u"&permil;",
    u"&lsaquo;", u"&rsaquo;", u"&quot;", u"&amp;", u"&lt;", u"&gt;", u"&ndash;", u"&mdash;", u"&nbsp;", u"&thinsp;",
    u"&ensp;", u"&emsp;", u"&iexcl;", u"&cent;", u"&pound;", u"&curren;", u"&yen;", u"&brvbar;", u"&brkbar;",
    u"&sect;", u"&uml;", u"&die;", u"&copy;", u"&ordf;", u"&laquo;", u"&not;", u"&shy;", u"&reg;", u"&macr;",
    u"&hibar;", u"&deg;", u"&plusmn;", u"&sup2;", u"&sup3;", u"&acute;", u"&micro;", u"&para;", u"&middot;",
    u"&cedil;", u"&sup1;", u"&ordm;", u"&raquo;", u"&frac14;", u"&frac12;", u"&frac34;", u"&iquest;", u"&Agrave;",
    u"&Aacute;", u"&Acirc;", u"&Atilde;", u"&Auml;", u"&Aring;", u"&AElig;", u"&Ccedil;", u"&Egrave;", u"&Eacute;",
    u"&Ecirc;", u"&Euml;", u"&Igrave;", u"&Iacute;", u"&Icirc;", u"&Iuml;", u"&ETH;", u"&Ntilde;", u"&Ograve;",
    u"&Oacute;", u"&Ocirc;", u"&Otilde;", u"&Ouml;", u"&times;", u"&Oslash;", u"&Ugrave;", u"&Uacute;", u"&Ucirc;",
    u"&Uuml;", u"&Yacute;", u"&THORN;", u"&szlig;", u"&agrave;", u"&aacute;", u"&acirc;", u"&atilde;", u"&auml;",
    u"&aring;", u"&aelig;", u"&ccedil;", u"&egrave;", u"&eacute;", u"&ecirc;", u"&euml;", u"&igrave;", u"&iacute;",
    u"&icirc;", u"&iuml;", u"&eth;", u"&ntilde;", u"&ograve;", u"&oacute;", u"&ocirc;", u"&otilde;", u"&ouml;",
    u"&divide;", u"&oslash;", u"&ugrave;", u"&uacute;", u"&ucirc;", u"&uuml;", u"&yacute;", u"&thorn;", u"&yuml;",
    u"&euro;", u"&OElig;", u"&oelig;", u"&scaron;", u"&Scaron;", u"&fnof;", u"&circ;",
};

// Accepts ASCII letters, digits and underscore only. Any other unit, non-ASCII letters included,
// is not an identifier character.
inline bool IsHtmlIdent(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Allowing "!" and "/" lets "!doctype" and closing tags such as "/p" be read as one word.
inline bool IsTagNameChar(int c) { return IsHtmlIdent(c) || c == '!' || c == '/'; }

inline bool IsHtmlDigit(int c) { return c >= '0' && c <= '9'; }

inline bool IsHtmlHexDigit(int c) { return IsHtmlDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

using TTagTable = TVeKeywordBuckets<TVeHTMLSyn::TVeHTMLTokenKind, TVeHTMLSyn::TagBuckets, 932u, 46u>;

// Built on first call through a function-local static, so the table is filled once and shared by
// every instance.
const TTagTable &TagTable()
{
    static const TTagTable table = [] {
        TTagTable tags;
        tags.Add(kTagNames, TVeHTMLSyn::tkKey);
        return tags;
    }();
    return table;
}

// Entity name lengths, and the index of the first entity whose second unit is each lower-case letter.
struct TEntityTable
{
    // Length of the kEntities entry at the same index, for example 7 for "&Alpha;". Every length
    // fits in a byte.
    std::array<std::uint8_t, 249> Length;
    TEntityTable()
    {
        for (std::size_t i = 0; i < kEntities.size(); ++i)
            Length[i] = std::uint8_t(std::char_traits<char16_t>::length(kEntities[i]));
    }
};

// Uses the same once-only static construction as TagTable.
const TEntityTable &EntityTable()
{
    static const TEntityTable table;
    return table;
}

} // namespace

const std::array<const char16_t *, 202> &TVeHTMLSyn::TagNames() { return kTagNames; }

const std::array<const char16_t *, 249> &TVeHTMLSyn::Entities() { return kEntities; }

// The attributes are registered in this order, and the colours and styles passed here are the
// highlighter's own look before any stored settings. Case sensitivity is turned off before
// anything is scanned.
TVeHTMLSyn::TVeHTMLSyn(QObject *owner) : TVeStateRangeHighlighter(owner)
{
    fCaseSensitive = false;
    AndAttri = AddAttribute(QStringLiteral("EscapeAmpersand"), SVeAttrEscapeAmpersand, {tkAmpersand}, {fsBold}, clLime);
    CommentAttri = AddAttribute(QStringLiteral("Comment"), SVeAttrComment, {tkComment});
    IdentifierAttri = AddAttribute(QStringLiteral("Identifier"), SVeAttrIdentifier, {tkIdentifier}, {fsBold});
    KeyAttri = AddAttribute(QStringLiteral("ReservedWord"), SVeAttrReservedWord, {tkKey}, {fsBold}, TColor(16711808));
    SpaceAttri = AddAttribute(QStringLiteral("Space"), SVeAttrSpace, {tkSpace});
    SymbolAttri = AddAttribute(QStringLiteral("Symbol"), SVeAttrSymbol, {tkSymbol}, {fsBold});
    TextAttri = AddAttribute(QStringLiteral("Text"), SVeAttrText, {tkText});
    UndefKeyAttri = AddAttribute(QStringLiteral("UnknownWord"), SVeAttrUnknownWord, {tkUndefKey}, {fsBold}, clRed);
    ValueAttri = AddAttribute(QStringLiteral("Value"), SVeAttrValue, {tkValue}, {}, TColor(16744448));
    SetAttributesOnChange();
    // The fourth slot is given no attribute.
    SetDefaultAttributes({CommentAttri, IdentifierAttri, KeyAttri, nullptr, SpaceAttri, SymbolAttri});
    SetBreakTokens(tkNull, tkSpace, tkText);
    // Touching both tables here forces their one-time build during construction instead of during
    // the first scan.
    TagTable();
    EntityTable();
    SetLanguageNames({QLatin1String("HTML"), SVeLangHTML, SVeFilterHTML});
}

QString TVeHTMLSyn::GetSampleSource() const
{
    return QStringLiteral("<!-- Syntax highlighting -->\r\n"
                          "\r\n"
                          "<html>\r\n"
                          "<body bgcolor=\"red\">\r\n"
                          "  <form name=\"frmLogin\" action=\"doSomething.asp\">\r\n"
                          "    <input name=\"user\" value='any\r\n"
                          "      value'>\r\n"
                          "  </form>\r\n"
                          "  <invalid>Sample HTML code &copy; 2001</invalid>\r\n"
                          "</body>\r\n"
                          "</html>");
}

void TVeHTMLSyn::SetRange(TVeRange value)
{
    TVeStateRangeHighlighter::SetRange(value);
    // Any state change, including a restore when a new line starts, drops the recorded reference
    // index. With an index of -1, AmpersandProc falls back to numeric or plain-text handling.
    m_entityIndex = -1;
}

void TVeHTMLSyn::ResetRange()
{
    TVeStateRangeHighlighter::ResetRange();
    m_entityIndex = -1;
}

// ---- scanning

void TVeHTMLSyn::ScanToken()
{
    // Comment, text and quoted-value ranges continue a construct that may have begun earlier, so
    // each gets its own routine. Every other range, rsHtmlEntity included, dispatches on the
    // character at Run.
    switch (m_range) {
    case rsHtmlComment:
        CommentProc();
        break;
    case rsHtmlText:
        TextProc();
        break;
    case rsHtmlSingleQuoted:
    case rsHtmlDoubleQuoted:
        // At the line end inside a quote the range stays quoted, so the next line resumes the
        // value. The sample's value='any … value' spans two lines this way.
        if (AtLineEnd(Run))
            LineEndProc();
        else
            QuotedValueProc(false);
        break;
    default:
        DispatchToken();
        break;
    }
}

void TVeHTMLSyn::Dispatch(char16_t c)
{
    switch (c) {
    // A quote opens a value only right after "=". Anywhere else it is scanned as the start of a
    // word.
    case '"':
    case '\'':
        if (m_range == rsHtmlValue)
            QuotedValueProc(true);
        else
            WordProc();
        return;
    case '&':
        AmpersandProc();
        return;
    case '<':
        LessProc();
        return;
    // "=" moves to the value state, and ">" returns to text whatever state it is reached from.
    case '=':
        StateToken(tkSymbol, 1, rsHtmlValue);
        return;
    case '>':
        StateToken(tkSymbol, 1, rsHtmlText);
        return;
    default:
        break;
    }
    // Every unit with a code of 32 or below, spaces and control units alike, is scanned as blank.
    if (c <= 32)
        BlankProc(true); // a tab is a blank token of its own
    else
        WordProc();
}

void TVeHTMLSyn::LessProc()
{
    // Only the exact sequence "<!--" opens a comment, and its four units form one comment token.
    // Anything else, "<!doctype" included, yields a one-unit "<" symbol, and the name is read
    // next.
    if (At(Run + 1) == '!' && At(Run + 2) == '-' && At(Run + 3) == '-') {
        StateToken(tkComment, 4, rsHtmlComment);
        return;
    }
    StateToken(tkSymbol, 1, rsHtmlTagStart);
}

void TVeHTMLSyn::TagNameProc()
{
    // Listed names become tkKey and others, like "invalid" in the sample, become tkUndefKey.
    // Either way the range moves to rsHtmlTag, so the words that follow scan as attribute names.
    fTokenId = ReadKeyword(TagTable(), IsTagNameChar) ? tkKey : tkUndefKey;
    Run += fStringLen;
    m_range = rsHtmlTag;
}

void TVeHTMLSyn::WordProc()
{
    switch (m_range) {
    case rsHtmlTagStart:
        TagNameProc();
        return;
    // An unquoted value runs to the first blank, control unit or ">". In bgcolor=red> the token is
    // "red", and ">" is the next token.
    case rsHtmlValue:
        fTokenId = tkValue;
        ++Run;
        while (Run < fLineLen && fLine[Run] >= 33 && fLine[Run] != '>')
            ++Run;
        m_range = rsHtmlTag;
        return;
    // Attribute names and stray words also stop at "=" and at a double quote (but not at a single
    // quote), so name="x" splits into name, "=" and the value.
    default:
        fTokenId = tkIdentifier;
        ++Run;
        while (Run < fLineLen) {
            const char16_t c = fLine[Run];
            if (c < 33 || c == '=' || c == '"' || c == '>')
                break;
            ++Run;
        }
        return;
    }
}

void TVeHTMLSyn::QuotedValueProc(bool opening)
{
    char16_t quote;
    // When opening, the quote at Run chooses the range and is consumed. When continuing on a later
    // line, the range tells which quote closes the value.
    if (opening) {
        quote = fLine[Run];
        m_range = quote == '"' ? rsHtmlDoubleQuoted : rsHtmlSingleQuoted;
        ++Run;
    } else {
        quote = m_range == rsHtmlDoubleQuoted ? u'"' : u'\'';
    }
    fTokenId = tkValue;
    // The matching quote is included in the token and returns the range to tag. The other kind of
    // quote is ordinary content, and reaching the line end keeps the quoted range.
    while (!AtLineEnd(Run)) {
        if (fLine[Run] == quote) {
            ++Run;
            m_range = rsHtmlTag;
            return;
        }
        ++Run;
    }
}

// Returns the index of the first kEntities entry whose full text appears at `at`, or -1. Entries
// are filtered on their second unit, which must be an ASCII lower-case letter, and on fitting
// within the line. They are then compared from the third unit, since the caller has already seen
// the "&".
int TVeHTMLSyn::MatchEntity(int at) const
{
    const int second = At(at + 1);
    if (second < 'a' || second > 'z')
        return -1; // every name that can match starts with a lower-case letter
    const TEntityTable &table = EntityTable();
    for (std::size_t i = 0; i < kEntities.size(); ++i) {
        const char16_t *name = kEntities[i];
        const int len = table.Length[i];
        if (name[1] != second || at + len > fLineLen)
            continue;
        int k = 2;
        while (k < len && fLine[at + k] == name[k])
            ++k;
        if (k == len)
            return int(i);
    }
    return -1;
}

// The end of "&#" digits (with "x" and hexadecimal digits, or decimal digits, possibly none) starting
// at `at` (the "&"); `terminated` tells whether a ";" follows, which the end then includes.
int TVeHTMLSyn::NumericReferenceEnd(int at, bool &terminated) const
{
    // For "&#x41;", i starts at the "x"; the hex branch reads "41", finds ";" and returns the
    // index after it. For "&#x;" the "x" is not followed by a hex digit, so the decimal branch
    // reads nothing, stops on the "x" and reports no terminator. "&#;" counts as terminated with
    // no digits.
    int i = at + 2;
    if ((At(i) == 'x' || At(i) == 'X') && IsHtmlHexDigit(At(i + 1))) {
        i += 2;
        while (IsHtmlHexDigit(At(i)))
            ++i;
    } else {
        while (IsHtmlDigit(At(i)))
            ++i;
    }
    terminated = At(i) == ';';
    return terminated ? i + 1 : i;
}

void TVeHTMLSyn::TextProc()
{
    // A line end, a control unit or "<" at Run is not text, so normal dispatch handles it.
    if (Run >= fLineLen || fLine[Run] < 32 || fLine[Run] == '<') {
        DispatchToken();
        return;
    }
    fTokenId = tkText;
    while (Run < fLineLen) {
        const char16_t c = fLine[Run];
        // Text stops before any control unit, tabs included, or before "<", leaving that unit for
        // the next token.
        if (c < 32 || c == '<')
            return;
        if (c == '&') {
            // A terminated numeric reference ends the text token before its "&" and hands over to
            // rsHtmlEntity with no named index. An unterminated one, such as "&#12 ", is absorbed
            // into the text token and ends it.
            if (At(Run + 1) == '#') {
                bool terminated = false;
                const int end = NumericReferenceEnd(Run, terminated);
                if (terminated) {
                    m_entityIndex = -1;
                    m_range = rsHtmlEntity;
                    return;
                }
                Run = end;
                return;
            }
            // A named reference likewise ends the text before its "&" and records its index for
            // AmpersandProc. An "&" with no match stays in the text.
            const int entity = MatchEntity(Run);
            if (entity >= 0) {
                m_entityIndex = entity;
                m_range = rsHtmlEntity;
                return;
            }
        }
        ++Run;
    }
}

void TVeHTMLSyn::AmpersandProc()
{
    switch (m_range) {
    case rsHtmlEntity:
        // A recorded index consumes exactly that entry's length, capped at the line end. Otherwise
        // a numeric reference becomes an ampersand token only when terminated, and a lone "&"
        // becomes one unit of text. Every path clears the index and returns to text.
        if (m_entityIndex >= 0 && m_entityIndex < int(kEntities.size())) {
            fTokenId = tkAmpersand;
            Run += EntityTable().Length[std::size_t(m_entityIndex)];
            Run = std::min(Run, fLineLen);
        } else if (At(Run + 1) == '#') {
            bool terminated = false;
            Run = NumericReferenceEnd(Run, terminated);
            fTokenId = terminated ? tkAmpersand : tkText;
        } else {
            fTokenId = tkText;
            ++Run;
        }
        m_entityIndex = -1;
        m_range = rsHtmlText;
        return;
    // Right after "<", an "&" cannot start a tag name, so it becomes one unit of text and the tag
    // is abandoned.
    case rsHtmlTagStart:
        StateToken(tkText, 1, rsHtmlText);
        return;
    // Inside tags and values, an "&" is simply part of a word.
    default:
        WordProc();
        return;
    }
}

void TVeHTMLSyn::CommentProc()
{
    if (AtLineEnd(Run)) {
        LineEndProc();
        return;
    }
    fTokenId = tkComment;
    while (!AtLineEnd(Run)) {
        // The close is found by looking back two units from each ">", so the dashes may be those
        // of the opening "<!--": "<!-->" closes at once. Without a close, the comment range
        // carries on to the next line.
        if (fLine[Run] == '>' && Run >= 2 && fLine[Run - 1] == '-' && fLine[Run - 2] == '-') {
            ++Run;
            m_range = rsHtmlText;
            return;
        }
        ++Run;
    }
}

namespace {
const TVeHighlighterRegistration<TVeHTMLSyn> kHtmlRegistration;
} // namespace
