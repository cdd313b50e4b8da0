#pragma once
// CSS highlighter: selector text, property names (known or not), values,
// colours, numbers, strings, comments and the symbols "{", "}", ":", ",", ";".
// Case-insensitive: it scans the lower-cased line.

#include "highlight/VeCustomHighlighter.h"
#include "highlight/VeHashEntryList.h"

#include <cstdint>

enum TVeCssRangeState : std::uint8_t {
    rsCssComment = 0,
    // 1 is never produced
    rsCssBlockStart = 2,    // after "{"
    rsCssSelector = 3,      // outside blocks; reset state
    rsCssPropertyStart = 4, // after ";"
    rsCssValue = 5,         // after ":" or ","
};

class TVeCssSyn : public TVeCustomHighlighter
{
public:
    enum TVeCssTokenKind : std::uint8_t {
        tkComment,
        tkProperty,
        tkKey,
        tkNull,
        tkSpace,
        tkString,
        tkSymbol,
        tkText,
        tkUndefProperty,
        tkValue,
        tkColor,
        tkNumber,
    };

    explicit TVeCssSyn(QObject *owner = nullptr);

    static constexpr const char *StaticClassName = "TVeCssSyn";
    const char *ClassName() const override { return StaticClassName; }

    QString GetSampleSource() const override;
    // Bits 0-3 the state; inside a comment bits 4-7 the state that the comment's
    // end returns to.
    TVeRange GetRange() const override;
    void SetRange(TVeRange value) override;
    void ResetRange() override;
    bool IsIdentChar(QChar ch) const override;

    TVeCssRangeState RangeState() const { return m_range; }
    TVeCssRangeState CommentResumeState() const { return m_commentRange; }

    // The property names as one comma-separated text (122 names).
    static QString PropertyNames();

    TVeHighlighterAttributes *CommentAttri = nullptr;
    TVeHighlighterAttributes *PropertyAttri = nullptr;
    TVeHighlighterAttributes *KeyAttri = nullptr;
    TVeHighlighterAttributes *UndefPropertyAttri = nullptr;
    TVeHighlighterAttributes *SpaceAttri = nullptr;
    TVeHighlighterAttributes *ColorAttri = nullptr;
    TVeHighlighterAttributes *NumberAttri = nullptr;
    TVeHighlighterAttributes *StringAttri = nullptr;
    TVeHighlighterAttributes *SymbolAttri = nullptr;
    TVeHighlighterAttributes *TextAttri = nullptr;
    TVeHighlighterAttributes *ValueAttri = nullptr;

protected:
    void ScanToken() override;

private:
    void Dispatch(char16_t c) final;
    void SymbolProc(TVeCssRangeState newRange);
    void StringProc();
    void ColorProc();
    void SlashProc();
    void CommentProc();
    void NumberProc();
    void WordProc();
    void SelectorProc();
    int HashKey(const char16_t *word, int length, int &identLength) const;
    TVeCssTokenKind IdentKind(int start);

    TVeHashEntryList m_properties;
    TVeCssRangeState m_range = rsCssSelector;
    TVeCssRangeState m_commentRange = rsCssSelector;
};
