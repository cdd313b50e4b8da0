#pragma once
// Perl highlighter: reserved words, named operators, pragmas, predefined
// variables, identifiers (with their sigils), numbers, strings, comments and
// operators at their full multi-character extent. Case-sensitive. It keeps no
// state between lines: strings, POD blocks and here-documents end with the line.

#include "highlight/VeCodeHighlighter.h"

#include <cstdint>
#include <span>

class TVePerlSyn : public TVeCodeHighlighter
{
public:
    enum TVePerlTokenKind : std::uint8_t {
        tkComment,
        tkIdentifier,
        tkKey,
        tkNull,
        tkNumber,
        tkOperator,
        tkPragma,
        tkSpace,
        tkString,
        tkSymbol,
        tkUnknown,
        tkVariable,
    };

    explicit TVePerlSyn(QObject *owner = nullptr);

    static constexpr const char *StaticClassName = "TVePerlSyn";
    const char *ClassName() const override { return StaticClassName; }

    QString GetSampleSource() const override;
    // "$", "%", "@", letters, digits and "_": a variable is one word with its sigil.
    bool IsIdentChar(QChar ch) const override;

    // The keyword table by kind: 208 reserved words, 11 named operators, 9 pragmas
    // and 54 predefined variables.
    static std::span<const char16_t *const> ReservedWords();
    static std::span<const char16_t *const> NamedOperators();
    static std::span<const char16_t *const> Pragmas();
    static std::span<const char16_t *const> PredefinedVariables();
    static constexpr int KeywordBuckets = 2423;

    TVeHighlighterAttributes *InvalidAttri = nullptr;
    TVeHighlighterAttributes *OperatorAttri = nullptr;
    TVeHighlighterAttributes *PragmaAttri = nullptr;
    TVeHighlighterAttributes *VariableAttri = nullptr;

protected:
    void ScanToken() override;

private:
    void Dispatch(char16_t c) final;
    void IdentProc();
    void NumberProc();
    void StringInterpProc();
    void StringLiteralProc();
    TVePerlTokenKind IdentKind();
};
