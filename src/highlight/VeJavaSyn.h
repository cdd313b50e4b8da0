#pragma once
// Java highlighter: reserved words, identifiers (with "$" and Latin-1 letters),
// numbers, strings and characters, block, documentation and line comments,
// operators at their full extent, and characters that cannot stand in Java
// source. Case-sensitive. Block and documentation comments carry over lines.

#include "highlight/VeCodeHighlighter.h"
#include "highlight/VeStateRangeHighlighter.h"

#include <cstdint>
#include <span>

enum TVeJavaRangeState : std::uint8_t {
    // 0 is never produced; given by SetRange it is taken as rsJavaNormal
    rsJavaComment = 1,
    rsJavaDocComment = 2,
    rsJavaNormal = 3, // reset state
};

class TVeJavaSyn : public TVeStateRangeHighlighter<TVeCodeHighlighter, TVeJavaRangeState, rsJavaNormal,
                                                   VeStateBits(rsJavaComment, rsJavaNormal)>
{
public:
    enum TVeJavaTokenKind : std::uint8_t {
        tkComment,
        tkDocument,
        tkIdentifier,
        tkInvalid,
        tkKey,
        tkNull,
        tkNumber,
        tkSpace,
        tkString,
        tkSymbol,
        tkUnknown,
    };

    explicit TVeJavaSyn(QObject *owner = nullptr);

    static constexpr const char *StaticClassName = "TVeJavaSyn";
    const char *ClassName() const override { return StaticClassName; }

    QString GetSampleSource() const override;
    // "$", digits, ASCII letters, "_" and the Latin-1 letters (not U+00D7, U+00F7).
    bool IsIdentChar(QChar ch) const override;

    // The 52 keywords.
    static std::span<const char16_t *const> Keywords();
    static constexpr int KeywordBuckets = 113;

    TVeHighlighterAttributes *DocumentAttri = nullptr;
    TVeHighlighterAttributes *InvalidAttri = nullptr;

protected:
    void ScanToken() override;

private:
    void Dispatch(char16_t c) final;
    void IdentProc();
    void NumberProc();
    void StringProc(char16_t quote);
    bool SlashProc();
    void CommentProc();
    // From Run: up to and including "*/" (the range becomes rsJavaNormal) or to the line end.
    void ScanCommentEnd();
};
