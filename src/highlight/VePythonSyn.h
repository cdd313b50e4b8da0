#pragma once
// Python highlighter: reserved words, other known names, system names (two
// underscores before and after), identifiers, integers, hexadecimal, octal and
// floating-point numbers, malformed numbers, strings, triple-quoted strings,
// comments, symbols and whitespace. Case-sensitive.

#include "highlight/VeCodeHighlighter.h"

#include <cstdint>
#include <span>

enum TVePythonRangeState : std::uint8_t {
    // 0 and 1 are never produced
    rsPyNormal = 2, // reset state
    rsPyTripleSingle = 3,
    rsPyTripleDouble = 4,
    rsPyContinuedString = 5, // a one-line string continued by a trailing backslash
};

class TVePythonSyn : public TVeCodeHighlighter
{
public:
    enum TVePythonTokenKind : std::uint8_t {
        tkComment,
        tkIdentifier,
        tkKey,
        tkNull,
        tkNumber,
        tkSpace,
        tkString,
        tkSymbol,
        tkNonKeyword,
        tkTripleQuotedString,
        tkSystemDefined,
        tkHex,
        tkOct,
        tkFloat,
        tkUnknown,
    };

    struct TKeyword
    {
        const char16_t *Word;
        TVePythonTokenKind Kind;
    };

    explicit TVePythonSyn(QObject *owner = nullptr);

    static constexpr const char *StaticClassName = "TVePythonSyn";
    const char *ClassName() const override { return StaticClassName; }

    QString GetSampleSource() const override;
    // Bits 0-7 the state; in a continued one-line string bits 8-23 its quote.
    TVeRange GetRange() const override;
    void SetRange(TVeRange value) override;
    void ResetRange() override;

    TVePythonRangeState RangeState() const { return m_range; }

    // The known names, sorted: 29 reserved words (tkKey) and 66 other names (tkNonKeyword).
    static std::span<const TKeyword> GetKeywordIdentifiers();

    TVeHighlighterAttributes *NonKeyAttri = nullptr;
    TVeHighlighterAttributes *SystemAttri = nullptr;
    TVeHighlighterAttributes *HexAttri = nullptr;
    TVeHighlighterAttributes *OctalAttri = nullptr;
    TVeHighlighterAttributes *FloatAttri = nullptr;
    TVeHighlighterAttributes *DocStringAttri = nullptr;
    TVeHighlighterAttributes *ErrorAttri = nullptr;

protected:
    void ScanToken() override;

private:
    void Dispatch(char16_t c) final;
    void WordProc();
    void NumberProc();
    void StringProc(int quoteAt);
    void ContinuationProc();
    // From Run: to the end of the first unescaped quote (three in a row when
    // `triple`); false, with Run at the line end, when there is none.
    bool ScanToClosingQuote(char16_t quote, bool triple);

    char16_t m_quote = u'"';
    TVePythonRangeState m_range = rsPyNormal;
};
