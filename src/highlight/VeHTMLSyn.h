#pragma once
// HTML highlighter: text, character references, comments, tag names (known or
// unknown), attribute names, attribute values and the symbols "<", ">" and "=".

#include "highlight/VeCustomHighlighter.h"
#include "highlight/VeStateRangeHighlighter.h"

#include <array>
#include <cstdint>

enum TVeHTMLRangeState : std::uint8_t {
    rsHtmlEntity = 0,   // a character reference starts at Run (never survives the line)
    rsHtmlComment = 1,
    rsHtmlTagStart = 2, // after "<": the tag name comes next
    rsHtmlTag = 3,      // inside a tag after its name
    rsHtmlText = 4,     // reset state
    // 5 is never produced
    rsHtmlValue = 6,    // after "=" inside a tag
    rsHtmlSingleQuoted = 7,
    rsHtmlDoubleQuoted = 8,
};

class TVeHTMLSyn : public TVeStateRangeHighlighter<TVeCustomHighlighter, TVeHTMLRangeState, rsHtmlText,
                                                  VeStateBits(rsHtmlEntity, rsHtmlDoubleQuoted) & ~(1u << 5)>
{
public:
    enum TVeHTMLTokenKind : std::uint8_t {
        tkAmpersand,
        tkComment,
        tkIdentifier,
        tkKey,
        tkNull,
        tkSpace,
        tkSymbol,
        tkText,
        tkUndefKey,
        tkValue,
    };

    explicit TVeHTMLSyn(QObject *owner = nullptr);

    static constexpr const char *StaticClassName = "TVeHTMLSyn";
    const char *ClassName() const override { return StaticClassName; }

    QString GetSampleSource() const override;
    // The state byte; setting or resetting it forgets a pending character reference.
    void SetRange(TVeRange value) override;
    void ResetRange() override;

    static const std::array<const char16_t *, 202> &TagNames();
    static const std::array<const char16_t *, 249> &Entities();
    static constexpr int TagBuckets = 1543;

    TVeHighlighterAttributes *AndAttri = nullptr;
    TVeHighlighterAttributes *CommentAttri = nullptr;
    TVeHighlighterAttributes *IdentifierAttri = nullptr;
    TVeHighlighterAttributes *KeyAttri = nullptr;
    TVeHighlighterAttributes *SpaceAttri = nullptr;
    TVeHighlighterAttributes *SymbolAttri = nullptr;
    TVeHighlighterAttributes *TextAttri = nullptr;
    TVeHighlighterAttributes *UndefKeyAttri = nullptr;
    TVeHighlighterAttributes *ValueAttri = nullptr;

protected:
    void ScanToken() override;

private:
    void Dispatch(char16_t c) final;
    void TextProc();
    void CommentProc();
    void QuotedValueProc(bool opening);
    void AmpersandProc();
    void LessProc();
    void WordProc();
    void TagNameProc();
    int MatchEntity(int at) const;
    int NumericReferenceEnd(int at, bool &terminated) const;

    int m_entityIndex = -1;
};
