#include "highlight/VeXMLSyn.h"

#include "highlight/VeHighlighterList.h"
#include "text/VeEditStrConst.h"

TVeXMLSyn::TVeXMLSyn(QObject *owner) : TVeCustomHighlighter(owner)
{
    fCaseSensitive = true;
    ElementAttri = AddAttribute(QStringLiteral("ElementName"), SVeAttrElementName);
    ElementAttri->SetForeground(clMaroon);
    ElementAttri->SetStyle({fsBold});
    SpaceAttri = AddAttribute(QStringLiteral("Whitespace"), SVeAttrWhitespace);
    TextAttri = AddAttribute(QStringLiteral("Text"), SVeAttrText);
    TextAttri->SetForeground(clBlack);
    TextAttri->SetStyle({fsBold});
    EntityRefAttri = AddAttribute(QStringLiteral("EntityReference"), SVeAttrEntityReference);
    EntityRefAttri->SetForeground(clBlue);
    EntityRefAttri->SetStyle({fsBold});
    ProcessingInstructionAttri = AddAttribute(QStringLiteral("ProcessingInstruction"), SVeAttrProcessingInstr);
    ProcessingInstructionAttri->SetForeground(clBlue);
    CDATAAttri = AddAttribute(QStringLiteral("CDATA-Section"), SVeAttrCDATASection);
    CDATAAttri->SetForeground(clOlive);
    CDATAAttri->SetStyle({fsItalic});
    CommentAttri = AddAttribute(QStringLiteral("Comment"), SVeAttrComment);
    CommentAttri->SetBackground(clSilver);
    CommentAttri->SetForeground(clGray);
    CommentAttri->SetStyle({fsBold, fsItalic});
    DocTypeAttri = AddAttribute(QStringLiteral("DOCTYPE-Section"), SVeAttrDOCTYPESection);
    DocTypeAttri->SetForeground(clBlue);
    DocTypeAttri->SetStyle({fsItalic});
    AttributeAttri = AddAttribute(QStringLiteral("AttributeName"), SVeAttrAttributeName);
    AttributeAttri->SetForeground(clMaroon);
    NamespaceAttributeAttri = AddAttribute(QStringLiteral("NamespaceAttributeName"), SVeAttrNamespaceAttrName);
    NamespaceAttributeAttri->SetForeground(clRed);
    AttributeValueAttri = AddAttribute(QStringLiteral("AttributeValue"), SVeAttrAttributeValue);
    AttributeValueAttri->SetForeground(clNavy);
    AttributeValueAttri->SetStyle({fsBold});
    NamespaceAttributeValueAttri = AddAttribute(QStringLiteral("NamespaceAttributeValue"), SVeAttrNamespaceAttrValue);
    NamespaceAttributeValueAttri->SetForeground(clRed);
    NamespaceAttributeValueAttri->SetStyle({fsBold});
    SymbolAttri = AddAttribute(QStringLiteral("Symbol"), SVeAttrSymbol);
    SymbolAttri->SetForeground(clBlue);
    SetAttributesOnChange();
    SetDefaultFilter(SVeFilterXML);
    m_range = rsXmlText;
}

TVeHighlighterAttributes *TVeXMLSyn::GetDefaultAttribute(int index) const
{
    switch (index) {
    case VE_ATTRIB_COMMENT:
        return CommentAttri;
    case VE_ATTRIB_IDENTIFIER:
        return AttributeAttri;
    case VE_ATTRIB_KEYWORD:
        return ElementAttri;
    case VE_ATTRIB_WHITESPACE:
        return SpaceAttri;
    case VE_ATTRIB_SYMBOL:
        return SymbolAttri;
    default:
        return nullptr;
    }
}

QString TVeXMLSyn::GetSampleSource() const
{
    return QStringLiteral("<?xml version=\"1.0\"?>\r\n"
                          "<!DOCTYPE root [\r\n"
                          "  ]>\r\n"
                          "<!-- Comment -->\r\n"
                          "<root version=\"&test;\">\r\n"
                          "  <![CDATA[ **CDATA section** ]]>\r\n"
                          "</root>");
}

bool TVeXMLSyn::IsFilterStored() const { return GetDefaultFilter() != SVeFilterXML; }

QString TVeXMLSyn::GetFriendlyLanguageName() const { return SVeLangXML; }

QString TVeXMLSyn::GetLanguageName() const { return QStringLiteral("XML"); }

void TVeXMLSyn::SetRange(TVeRange value)
{
    const unsigned state = unsigned(value & 0xFF);
    // A state this language never produces is taken as text.
    m_range = state <= rsXmlDocTypeSubset ? TVeXMLRangeState(state) : rsXmlText;
}

TVeHighlighterAttributes *TVeXMLSyn::GetTokenAttribute() const
{
    switch (m_tokenID) {
    case tkAposAttrValue:
    case tkQuoteAttrValue:
        return AttributeValueAttri;
    case tkAposEntityRef:
    case tkEntityRef:
    case tkQuoteEntityRef:
    case tkNsAposEntityRef:
    case tkNsQuoteEntityRef:
        return EntityRefAttri;
    case tkAttribute:
        return AttributeAttri;
    case tkCDATA:
        return CDATAAttri;
    case tkComment:
        return CommentAttri;
    case tkElement:
        return ElementAttri;
    case tkEqual:
    case tkNsEqual:
    case tkSymbol:
        return SymbolAttri;
    case tkProcessingInstruction:
        return ProcessingInstructionAttri;
    case tkSpace:
        return SpaceAttri;
    case tkText:
        return TextAttri;
    case tkNsAposAttrValue:
    case tkNsQuoteAttrValue:
        return NamespaceAttributeValueAttri;
    case tkNsAttribute:
        return NamespaceAttributeAttri;
    case tkDocType:
        return DocTypeAttri;
    case tkNull:
        break;
    }
    return nullptr;
}

bool TVeXMLSyn::IsNameChar() const
{
    if (Run >= fLineLen)
        return false;
    const char16_t c = fLine[Run];
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' ||
           c == u'.' || c == u':' || c >= 0x00C1;
}

bool TVeXMLSyn::Match(int index, std::u16string_view text) const
{
    if (index < 0 || index + int(text.size()) > fLineLen)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (fLine[index + int(i)] != text[i])
            return false;
    return true;
}

// ---- scanning

void TVeXMLSyn::Next()
{
    if (Run > fLineLen) {
        // Past the end-of-line token: stay there.
        m_tokenID = tkNull;
        fTokenPos = Run;
        TVeCustomHighlighter::Next();
        return;
    }
    // A step that only changes the state (a value that ends at once, a name that
    // is not there) scans again in the new state, so no empty token is handed out.
    for (int attempt = 0; attempt < 4; ++attempt) {
        fTokenPos = Run;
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
            Dispatch();
            break;
        }
        if (Run != fTokenPos)
            break;
    }
    if (Run == fTokenPos) {
        // Not reached by the states above; keeps every token at least one unit all the same.
        m_tokenID = tkSymbol;
        ++Run;
    }
    TVeCustomHighlighter::Next();
}

void TVeXMLSyn::LineEndProc()
{
    m_tokenID = StepOverLineEnd() ? tkNull : tkSpace;
}

// A blank and the blanks after it, but a tab, CR or LF (or NUL) starts a token of its own.
void TVeXMLSyn::SpaceProc()
{
    m_tokenID = tkSpace;
    SkipBlanks(true);
}

void TVeXMLSyn::Dispatch()
{
    if (StepOverBreak(m_tokenID, tkNull, tkSpace))
        return;
    const char16_t c = fLine[Run];
    switch (c) {
    case '<':
        MarkupProc();
        return;
    case '>':
        m_tokenID = tkSymbol;
        ++Run;
        m_range = rsXmlText;
        return;
    default:
        break;
    }
    if (c <= 32) {
        SpaceProc();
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
    ++Run;
    if (At(Run) == '/')
        ++Run;
    if (At(Run) == '!') {
        if (Match(Run + 1, u"--")) {
            Run += 3;
            m_tokenID = tkSymbol;
            m_range = rsXmlComment;
        } else if (Match(Run + 1, u"DOCTYPE")) {
            Run += 8;
            m_tokenID = tkDocType;
            m_range = rsXmlDocType;
        } else if (Match(Run + 1, u"[CDATA[")) {
            Run += 8;
            m_tokenID = tkCDATA;
            m_range = rsXmlCData;
        } else {
            ++Run;
            m_tokenID = tkSymbol;
            m_range = rsXmlElementName;
        }
    } else if (At(Run) == '?') {
        ++Run;
        m_tokenID = tkProcessingInstruction;
        m_range = rsXmlProcessingInstruction;
    } else {
        m_tokenID = tkSymbol;
        m_range = rsXmlElementName;
    }
}

void TVeXMLSyn::ElementNameProc()
{
    if (At(Run) == '/')
        ++Run;
    while (IsNameChar())
        ++Run;
    m_tokenID = tkElement;
    m_range = rsXmlAttribute;
}

void TVeXMLSyn::AttributeNameProc()
{
    const char16_t c = fLine[Run];
    if (c == u'"' || c == u'\'') {
        // The closing quote of a value.
        m_tokenID = tkSymbol;
        ++Run;
        return;
    }
    const int start = Run;
    while (IsNameChar())
        ++Run;
    const std::u16string_view name(fLine + start, std::size_t(Run - start));
    if (name.find(u"xmlns") != std::u16string_view::npos) {
        m_tokenID = tkNsAttribute;
        m_range = rsXmlNsEqual;
    } else {
        m_tokenID = tkAttribute;
        m_range = rsXmlEqual;
    }
}

// From the equal sign up to and including the quote that opens the value.
void TVeXMLSyn::EqualProc()
{
    const bool ns = m_range == rsXmlNsEqual;
    m_tokenID = ns ? tkNsEqual : tkEqual;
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
        if (c == u'/') {
            m_tokenID = tkSymbol;
            m_range = rsXmlElementName;
            return;
        }
    }
}

void TVeXMLSyn::ValueProc()
{
    char16_t quote = u'"';
    TVeXMLRangeState refState = rsXmlQuotEntityRef;
    switch (m_range) {
    case rsXmlQuotValue:
        m_tokenID = tkQuoteAttrValue;
        break;
    case rsXmlNsQuotValue:
        m_tokenID = tkNsQuoteAttrValue;
        refState = rsXmlNsQuotEntityRef;
        break;
    case rsXmlAposValue:
        m_tokenID = tkAposAttrValue;
        quote = u'\'';
        refState = rsXmlAposEntityRef;
        break;
    default:
        m_tokenID = tkNsAposAttrValue;
        quote = u'\'';
        refState = rsXmlNsAposEntityRef;
        break;
    }
    while (Run < fLineLen && fLine[Run] != u'&' && fLine[Run] != quote)
        ++Run;
    if (Run < fLineLen)
        m_range = fLine[Run] == u'&' ? refState : rsXmlAttribute;
}

void TVeXMLSyn::ValueEntityRefProc()
{
    switch (m_range) {
    case rsXmlQuotEntityRef:
        m_tokenID = tkQuoteEntityRef;
        m_range = rsXmlQuotValue;
        break;
    case rsXmlNsQuotEntityRef:
        m_tokenID = tkNsQuoteEntityRef;
        m_range = rsXmlNsQuotValue;
        break;
    case rsXmlAposEntityRef:
        m_tokenID = tkAposEntityRef;
        m_range = rsXmlAposValue;
        break;
    default:
        m_tokenID = tkNsAposEntityRef;
        m_range = rsXmlNsAposValue;
        break;
    }
    while (Run < fLineLen && fLine[Run] >= 33 && fLine[Run] != u';')
        ++Run;
    if (Run < fLineLen && fLine[Run] == u';')
        ++Run;
}

void TVeXMLSyn::TextProc()
{
    if (Run >= fLineLen || fLine[Run] < 32 || fLine[Run] == u'<') {
        Dispatch();
        return;
    }
    m_tokenID = tkText;
    while (Run < fLineLen) {
        const char16_t c = fLine[Run];
        if (c < 32 || c == u'<')
            return;
        if (c == u'&') {
            m_range = rsXmlEntityRef;
            return;
        }
        ++Run;
    }
}

void TVeXMLSyn::TextEntityRefProc()
{
    m_tokenID = tkEntityRef;
    while (Run < fLineLen && fLine[Run] >= 33 && fLine[Run] != u';')
        ++Run;
    if (Run < fLineLen && fLine[Run] == u';')
        ++Run;
    m_range = rsXmlText;
}

void TVeXMLSyn::CommentProc()
{
    if (Match(Run, u"-->")) {
        Run += 3;
        m_tokenID = tkSymbol;
        m_range = rsXmlText;
        return;
    }
    if (AtLineEnd(Run)) {
        LineEndProc();
        return;
    }
    m_tokenID = tkComment;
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
    m_tokenID = kind;
    while (!AtLineEnd(Run)) {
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
    m_tokenID = tkDocType;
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
const TVeHighlighterRegistration<TVeXMLSyn> kRegistration;
} // namespace
