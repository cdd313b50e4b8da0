/*
 * Declares a case-sensitive XML highlighter built on the state-range template. The template gets
 * the range-state enum below, rsXmlText as its reset state, and the span of states from the lowest
 * to the highest. The protected ScanToken override and the private final Dispatch lead to the
 * per-construct Proc methods. Each Proc deals with one construct, such as names, quoted values,
 * entity references, comments and the DOCTYPE. Each token kind is painted with one of the public
 * attribute objects.
 */
#pragma once
// XML highlighter: element names, attribute names and values (namespace
// declarations told apart), character and entity references, text, comments,
// processing instructions, CDATA sections, DOCTYPE declarations, symbols and
// whitespace. Case-sensitive; no keyword list.

#include "highlight/VeCustomHighlighter.h"
#include "highlight/VeStateRangeHighlighter.h"

#include <cstdint>
#include <string_view>

// The values are fixed numbers. Apostrophe and quote variants are kept apart so that a value can
// be resumed inside the right delimiter, and the Ns variants keep namespace declarations apart
// from ordinary attributes.
enum TVeXMLRangeState : std::uint8_t {
    rsXmlAposValue = 0,
    rsXmlAposEntityRef = 1,
    rsXmlAttribute = 2,
    rsXmlCData = 3,
    rsXmlComment = 4,
    rsXmlElementName = 5,
    rsXmlEntityRef = 6,
    rsXmlEqual = 7,
    rsXmlProcessingInstruction = 8,
    rsXmlQuotValue = 9,
    rsXmlQuotEntityRef = 10,
    rsXmlText = 11, // reset state
    rsXmlNsAposValue = 12,
    rsXmlNsAposEntityRef = 13,
    rsXmlNsEqual = 14,
    rsXmlNsQuotValue = 15,
    rsXmlNsQuotEntityRef = 16,
    rsXmlDocType = 17,
    rsXmlDocTypeSubset = 18,
};

// The last argument spans states 0 (rsXmlAposValue) to 18 (rsXmlDocTypeSubset), so any state added
// past rsXmlDocTypeSubset must also move this upper bound.
class TVeXMLSyn : public TVeStateRangeHighlighter<TVeCustomHighlighter, TVeXMLRangeState, rsXmlText,
                                                 VeStateBits(rsXmlAposValue, rsXmlDocTypeSubset)>
{
public:
    // Token kinds, including the namespace counterparts of attribute, equals sign, value and
    // entity reference, and tkNull.
    enum TVeXMLTokenKind : std::uint8_t {
        tkAposAttrValue,
        tkAposEntityRef,
        tkAttribute,
        tkCDATA,
        tkComment,
        tkElement,
        tkEntityRef,
        tkEqual,
        tkNull,
        tkProcessingInstruction,
        tkQuoteAttrValue,
        tkQuoteEntityRef,
        tkSpace,
        tkSymbol,
        tkText,
        tkNsAposAttrValue,
        tkNsAposEntityRef,
        tkNsAttribute,
        tkNsEqual,
        tkNsQuoteAttrValue,
        tkNsQuoteEntityRef,
        tkDocType,
    };

    explicit TVeXMLSyn(QObject *owner = nullptr);

    static constexpr const char *StaticClassName = "TVeXMLSyn";
    const char *ClassName() const override { return StaticClassName; }

    QString GetSampleSource() const override;
    // True when the unit at Run may stand in a name: letters, digits, "_", "-",
    // ".", ":" and every unit from U+00C1 up.
    virtual bool IsNameChar() const;

    // Painting styles, null until set; each namespace style pairs with its plain counterpart for
    // attribute names and values.
    TVeHighlighterAttributes *ElementAttri = nullptr;
    TVeHighlighterAttributes *SpaceAttri = nullptr;
    TVeHighlighterAttributes *TextAttri = nullptr;
    TVeHighlighterAttributes *EntityRefAttri = nullptr;
    TVeHighlighterAttributes *ProcessingInstructionAttri = nullptr;
    TVeHighlighterAttributes *CDATAAttri = nullptr;
    TVeHighlighterAttributes *CommentAttri = nullptr;
    TVeHighlighterAttributes *DocTypeAttri = nullptr;
    TVeHighlighterAttributes *AttributeAttri = nullptr;
    TVeHighlighterAttributes *NamespaceAttributeAttri = nullptr;
    TVeHighlighterAttributes *AttributeValueAttri = nullptr;
    TVeHighlighterAttributes *NamespaceAttributeValueAttri = nullptr;
    TVeHighlighterAttributes *SymbolAttri = nullptr;

protected:
    void ScanToken() override;

private:
    void Dispatch(char16_t c) final;
    void MarkupProc();
    void ElementNameProc();
    void AttributeNameProc();
    void EqualProc();
    void ValueProc();
    void ValueEntityRefProc();
    void EntityRefEnd();
    void TextProc();
    void TextEntityRefProc();
    void CommentProc();
    // Takes the token kind to report and a char16_t it is handed together with it.
    void ClosingProc(TVeXMLTokenKind kind, char16_t before);
    void DocTypeProc();
    // Compares text against the source starting at index; const, so it only inspects.
    bool Match(int index, std::u16string_view text) const;
};
