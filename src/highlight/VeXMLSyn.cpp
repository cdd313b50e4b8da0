/*
 * Scans XML lines with a state machine whose state says what the next token is: an element name,
 * an attribute, an equal sign, one of four kinds of value, an entity reference, text, or a
 * construct that spans lines. ScanToken sends comments, CDATA sections, processing instructions,
 * text and DOCTYPE straight to their own procedures. All other states go through Dispatch, which
 * handles '<', '>' and blanks first and only then looks at the state. Each procedure sets the
 * token kind and the state for the next token, so a value, comment or declaration left open at the
 * line end resumes on the next line.
 */
#include "highlight/VeXMLSyn.h"

#include "highlight/VeHighlighterList.h"
#include "highlight/VeHighlighterStrConst.h"

TVeXMLSyn::TVeXMLSyn(QObject *owner) : TVeStateRangeHighlighter(owner)
{
    // Match compares raw units, so only upper-case DOCTYPE and CDATA are recognized.
    fCaseSensitive = true;
    ElementAttri = AddAttribute(QStringLiteral("ElementName"), SVeAttrElementName, {tkElement}, {fsBold}, clMaroon);
    SpaceAttri = AddAttribute(QStringLiteral("Whitespace"), SVeAttrWhitespace, {tkSpace});
    TextAttri = AddAttribute(QStringLiteral("Text"), SVeAttrText, {tkText}, {fsBold}, clBlack);
    // The five entity-reference kinds, in text and in each kind of value, share one attribute.
    EntityRefAttri = AddAttribute(
        QStringLiteral("EntityReference"), SVeAttrEntityReference,
        {tkAposEntityRef, tkEntityRef, tkQuoteEntityRef, tkNsAposEntityRef, tkNsQuoteEntityRef}, {fsBold}, clBlue);
    ProcessingInstructionAttri = AddAttribute(QStringLiteral("ProcessingInstruction"), SVeAttrProcessingInstr,
                                              {tkProcessingInstruction}, {}, clBlue);
    CDATAAttri = AddAttribute(QStringLiteral("CDATA-Section"), SVeAttrCDATASection, {tkCDATA}, {fsItalic}, clOlive);
    CommentAttri =
        AddAttribute(QStringLiteral("Comment"), SVeAttrComment, {tkComment}, {fsBold, fsItalic}, clGray, clSilver);
    DocTypeAttri =
        AddAttribute(QStringLiteral("DOCTYPE-Section"), SVeAttrDOCTYPESection, {tkDocType}, {fsItalic}, clBlue);
    AttributeAttri = AddAttribute(QStringLiteral("AttributeName"), SVeAttrAttributeName, {tkAttribute}, {}, clMaroon);
    NamespaceAttributeAttri =
        AddAttribute(QStringLiteral("NamespaceAttributeName"), SVeAttrNamespaceAttrName, {tkNsAttribute}, {}, clRed);
    AttributeValueAttri = AddAttribute(QStringLiteral("AttributeValue"), SVeAttrAttributeValue,
                                       {tkAposAttrValue, tkQuoteAttrValue}, {fsBold}, clNavy);
    NamespaceAttributeValueAttri = AddAttribute(QStringLiteral("NamespaceAttributeValue"), SVeAttrNamespaceAttrValue,
                                                {tkNsAposAttrValue, tkNsQuoteAttrValue}, {fsBold}, clRed);
    SymbolAttri = AddAttribute(QStringLiteral("Symbol"), SVeAttrSymbol, {tkEqual, tkNsEqual, tkSymbol}, {}, clBlue);
    SetAttributesOnChange();
    SetDefaultAttributes({CommentAttri, AttributeAttri, ElementAttri, nullptr, SpaceAttri, SymbolAttri});
    SetBreakTokens(tkNull, tkSpace, tkSymbol);
    SetLanguageNames({QLatin1String("XML"), SVeLangXML, SVeFilterXML});
}

QString TVeXMLSyn::GetSampleSource() const
{
    // The sample uses CR LF line ends and shows a declaration, a DOCTYPE with an internal subset,
    // a comment, an entity reference inside a value and a CDATA section.
    return QStringLiteral("<?xml version=\"1.0\"?>\r\n"
                          "<!DOCTYPE root [\r\n"
                          "  ]>\r\n"
                          "<!-- Comment -->\r\n"
                          "<root version=\"&test;\">\r\n"
                          "  <![CDATA[ **CDATA section** ]]>\r\n"
                          "</root>");
}

bool TVeXMLSyn::IsNameChar() const
{
    if (Run >= fLineLen)
        return false;
    const char16_t c = fLine[Run];
    // Accepts ASCII letters, digits, '_', '-', '.', ':' and every unit from U+00C1 upward; the
    // colon keeps a prefixed name such as xmlns:a in one token.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' ||
           c == u'.' || c == u':' || c >= 0x00C1;
}

bool TVeXMLSyn::Match(int index, std::u16string_view text) const
{
    // Gives false instead of reading past the line when the index is negative or the text would
    // run over the end; empty text matches at any index from 0 to the line length.
    if (index < 0 || index + int(text.size()) > fLineLen)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (fLine[index + int(i)] != text[i])
            return false;
    return true;
}

// ---- scanning

void TVeXMLSyn::ScanToken()
{
    // These routes keep '<' and blanks inside comments, CDATA, processing instructions and DOCTYPE
    // as part of the construct; TextProc hands '<' and control characters back to DispatchToken.
    switch (m_range) {
    case rsXmlCData:
        ClosingProc(tkCDATA, u']');
        break;
    case rsXmlComment:
        CommentProc();
        break;
    case rsXmlProcessingInstruction:
        ClosingProc(tkProcessingInstruction, u'?');
        break;
    case rsXmlText:
        TextProc();
        break;
    case rsXmlDocType:
    case rsXmlDocTypeSubset:
        DocTypeProc();
        break;
    default:
        DispatchToken();
        break;
    }
}

// A blank and the blanks after it, but a tab, CR or LF (or NUL) starts a token of its own.
void TVeXMLSyn::Dispatch(char16_t c)
{
    switch (c) {
    // '<' opens markup in every state that reaches Dispatch, including the attribute-value states.
    case '<':
        MarkupProc();
        return;
    case '>':
        // '>' ends the tag and switches to text, whatever attribute or value state was open.
        StateToken(tkSymbol, 1, rsXmlText);
        return;
    default:
        break;
    }
    // Blanks are split off before the state is checked, so a value token never starts with one.
    if (c <= 32) {
        BlankProc(true); // a tab is a blank token of its own
        return;
    }
    switch (m_range) {
    case rsXmlElementName:
        ElementNameProc();
        break;
    case rsXmlAttribute:
        AttributeNameProc();
        break;
    case rsXmlEqual:
    case rsXmlNsEqual:
        EqualProc();
        break;
    case rsXmlQuotValue:
    case rsXmlNsQuotValue:
    case rsXmlAposValue:
    case rsXmlNsAposValue:
        ValueProc();
        break;
    case rsXmlQuotEntityRef:
    case rsXmlNsQuotEntityRef:
    case rsXmlAposEntityRef:
    case rsXmlNsAposEntityRef:
        ValueEntityRefProc();
        break;
    case rsXmlEntityRef:
        TextEntityRefProc();
        break;
    default:
        // The other states have procedures of their own and never get here.
        TextProc();
        break;
    }
}

// "<", "</", "<!--", "<!DOCTYPE", "<![CDATA[", "<!" or "<?".
void TVeXMLSyn::MarkupProc()
{
    // Skips the '<' and, for an end tag, a '/' after it. Each StateToken length below counts from
    // the '!' or '?', so <!-- gives a four-unit symbol and <!DOCTYPE a nine-unit token.
    ++Run;
    if (At(Run) == '/')
        ++Run;
    if (At(Run) == '!') {
        if (Match(Run + 1, u"--")) {
            StateToken(tkSymbol, 3, rsXmlComment);
        } else if (Match(Run + 1, u"DOCTYPE")) {
            StateToken(tkDocType, 8, rsXmlDocType);
        } else if (Match(Run + 1, u"[CDATA[")) {
            StateToken(tkCDATA, 8, rsXmlCData);
        } else {
            // Any other <! declaration, such as <!ENTITY, keeps only <! as a symbol, and its
            // keyword then scans as an element name.
            StateToken(tkSymbol, 1, rsXmlElementName);
        }
    } else if (At(Run) == '?') {
        StateToken(tkProcessingInstruction, 1, rsXmlProcessingInstruction);
    } else {
        // A plain < or </ is a symbol that ends here; the name follows as a token of its own.
        fTokenId = tkSymbol;
        m_range = rsXmlElementName;
    }
}

void TVeXMLSyn::ElementNameProc()
{
    if (At(Run) == '/')
        ++Run;
    while (IsNameChar())
        ++Run;
    fTokenId = tkElement;
    m_range = rsXmlAttribute;
}

void TVeXMLSyn::AttributeNameProc()
{
    const char16_t c = fLine[Run];
    // ValueProc stops in front of the closing quote and sets the attribute state, so the quote
    // arrives here and becomes a one-unit symbol.
    if (c == u'"' || c == u'\'') {
        // The closing quote of a value.
        fTokenId = tkSymbol;
        ++Run;
        return;
    }
    const int start = Run;
    while (IsNameChar())
        ++Run;
    const std::u16string_view name(fLine + start, std::size_t(Run - start));
    // xmlns is searched for anywhere in the name, so xmlns, xmlns:a and any longer name that
    // contains it all count as namespace attributes.
    if (name.find(u"xmlns") != std::u16string_view::npos) {
        fTokenId = tkNsAttribute;
        m_range = rsXmlNsEqual;
    } else {
        fTokenId = tkAttribute;
        m_range = rsXmlEqual;
    }
}

// From the equal sign up to and including the quote that opens the value.
void TVeXMLSyn::EqualProc()
{
    const bool ns = m_range == rsXmlNsEqual;
    fTokenId = ns ? tkNsEqual : tkEqual;
    // The token runs from the equal sign through the opening quote, blanks included; if no quote
    // is found before the line end, the state stays and the search goes on in the next line.
    while (Run < fLineLen) {
        const char16_t c = fLine[Run++];
        if (c == u'"') {
            m_range = ns ? rsXmlNsQuotValue : rsXmlQuotValue;
            return;
        }
        if (c == u'\'') {
            m_range = ns ? rsXmlNsAposValue : rsXmlAposValue;
            return;
        }
        // The '/' of an empty-element tag such as <a b/> ends the token; the state goes back to
        // element name, and Dispatch then takes the '>'.
        if (c == u'/') {
            fTokenId = tkSymbol;
            m_range = rsXmlElementName;
            return;
        }
    }
}

namespace {

// The four kinds of attribute value: in double or in single quotes, of an
// ordinary or of a namespace attribute.
struct TValueKind
{
    TVeXMLRangeState Value;
    TVeXMLRangeState EntityRef;
    TVeXMLSyn::TVeXMLTokenKind ValueToken;
    TVeXMLSyn::TVeXMLTokenKind EntityRefToken;
    char16_t Quote;
};

// Each row pairs a value state with its entity-reference state, so a reference can return to the
// value it came from.
constexpr TValueKind kValueKinds[] = {
    {rsXmlQuotValue, rsXmlQuotEntityRef, TVeXMLSyn::tkQuoteAttrValue, TVeXMLSyn::tkQuoteEntityRef, u'"'},
    {rsXmlNsQuotValue, rsXmlNsQuotEntityRef, TVeXMLSyn::tkNsQuoteAttrValue, TVeXMLSyn::tkNsQuoteEntityRef, u'"'},
    {rsXmlAposValue, rsXmlAposEntityRef, TVeXMLSyn::tkAposAttrValue, TVeXMLSyn::tkAposEntityRef, u'\''},
    {rsXmlNsAposValue, rsXmlNsAposEntityRef, TVeXMLSyn::tkNsAposAttrValue, TVeXMLSyn::tkNsAposEntityRef, u'\''},
};

// The kind of value that `state` (in a value or in an entity reference in one)
// belongs to; the last kind for any other state.
const TValueKind &ValueKindOf(TVeXMLRangeState state)
{
    for (const TValueKind &kind : kValueKinds)
        if (kind.Value == state || kind.EntityRef == state)
            return kind;
    // Dispatch calls ValueProc and ValueEntityRefProc only in states that appear in the table, so
    // the lookup above finds a row for them.
    return kValueKinds[3];
}

} // namespace

void TVeXMLSyn::ValueProc()
{
    const TValueKind &kind = ValueKindOf(m_range);
    fTokenId = kind.ValueToken;
    // Stops in front of '&' or the value's own quote, so the other quote stays inside: in "it's"
    // the apostrophe is value text.
    while (Run < fLineLen && fLine[Run] != u'&' && fLine[Run] != kind.Quote)
        ++Run;
    // At the line end the value state stays and the value continues on the next line.
    if (Run < fLineLen)
        m_range = fLine[Run] == u'&' ? kind.EntityRef : rsXmlAttribute;
}

void TVeXMLSyn::ValueEntityRefProc()
{
    const TValueKind &kind = ValueKindOf(m_range);
    fTokenId = kind.EntityRefToken;
    // The state goes back to the value before the reference is scanned, so text after the ';'
    // continues the same value.
    m_range = kind.Value;
    EntityRefEnd();
}

// Up to and including the ";" that ends an entity reference, or up to a blank.
void TVeXMLSyn::EntityRefEnd()
{
    // Blanks and control characters (below 33) end a reference without ';', so & x gives a
    // one-unit reference token.
    while (Run < fLineLen && fLine[Run] >= 33 && fLine[Run] != u';')
        ++Run;
    if (Run < fLineLen && fLine[Run] == u';')
        ++Run;
}

void TVeXMLSyn::TextProc()
{
    // Line ends, control characters and '<' go to DispatchToken, which makes blank, line-end or
    // markup tokens of them; a space (32) stays part of the text.
    if (Run >= fLineLen || fLine[Run] < 32 || fLine[Run] == u'<') {
        DispatchToken();
        return;
    }
    fTokenId = tkText;
    while (Run < fLineLen) {
        const char16_t c = fLine[Run];
        if (c < 32 || c == u'<')
            return;
        if (c == u'&') {
            // The '&' is not consumed; the next token starts at it in the entity-reference state.
            m_range = rsXmlEntityRef;
            return;
        }
        ++Run;
    }
}

void TVeXMLSyn::TextEntityRefProc()
{
    fTokenId = tkEntityRef;
    EntityRefEnd();
    // Text resumes after the reference, so a&amp;b scans as the text a, the reference &amp; and
    // the text b.
    m_range = rsXmlText;
}

void TVeXMLSyn::CommentProc()
{
    // The closer is tested first so that it becomes a three-unit symbol, separate from the comment
    // text.
    if (Match(Run, u"-->")) {
        StateToken(tkSymbol, 3, rsXmlText);
        return;
    }
    if (AtLineEnd(Run)) {
        LineEndProc();
        return;
    }
    fTokenId = tkComment;
    // A lone -- does not end the comment; only --> does.
    while (!AtLineEnd(Run) && !Match(Run, u"-->"))
        ++Run;
}

// A processing instruction up to "?>", a CDATA section up to "]]>" (the ">"
// with `before` right in front of it in the line), or to the end of the line.
void TVeXMLSyn::ClosingProc(TVeXMLTokenKind kind, char16_t before)
{
    if (AtLineEnd(Run)) {
        LineEndProc();
        return;
    }
    fTokenId = kind;
    while (!AtLineEnd(Run)) {
        // The unit before '>' is read from the line, not from this token; Run > 0 keeps that
        // look-back inside the line.
        if (fLine[Run] == u'>' && Run > 0 && fLine[Run - 1] == before) {
            ++Run;
            m_range = rsXmlText;
            return;
        }
        ++Run;
    }
}

// The declaration up to ">"; an internal subset "[...]" is taken whole, over lines.
void TVeXMLSyn::DocTypeProc()
{
    if (AtLineEnd(Run)) {
        LineEndProc();
        return;
    }
    fTokenId = tkDocType;
    // In a subset that spans lines, scanning stops at the first ']' and returns to the declaration
    // state, so the following '>' is found by the next call.
    if (m_range == rsXmlDocTypeSubset) {
        while (!AtLineEnd(Run)) {
            if (fLine[Run++] == u']') {
                m_range = rsXmlDocType;
                return;
            }
        }
        return;
    }
    while (!AtLineEnd(Run)) {
        const char16_t c = fLine[Run++];
        if (c == u'>') {
            m_range = rsXmlText;
            return;
        }
        // A subset closed on the same line is taken whole and the declaration state stays. An open
        // one switches to the subset state: <!DOCTYPE root [ ends in that state, then "  ]>"
        // returns to the declaration at ']' and to text at '>'.
        if (c == u'[') {
            while (!AtLineEnd(Run)) {
                if (fLine[Run++] == u']')
                    return;
            }
            m_range = rsXmlDocTypeSubset;
            return;
        }
    }
}

namespace {
// Constructed during static initialization; nothing else in this file refers to it.
const TVeHighlighterRegistration<TVeXMLSyn> kXmlRegistration;
} // namespace
