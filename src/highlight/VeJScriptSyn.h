#pragma once
// JavaScript highlighter: reserved words, browser-object and built-in names
// (non-reserved keywords), event-handler names, identifiers, numbers, strings,
// comments and symbols. Case-sensitive. Only a block comment carries over a line.

#include "highlight/VeCodeHighlighter.h"
#include "highlight/VeStateRangeHighlighter.h"

#include <cstdint>
#include <span>

enum TVeJScriptRangeState : std::uint8_t {
    rsJsNormal = 0, // reset state
    rsJsComment = 1,
};

class TVeJScriptSyn : public TVeStateRangeHighlighter<TVeCodeHighlighter, TVeJScriptRangeState, rsJsNormal,
                                                     VeStateBits(rsJsNormal, rsJsComment)>
{
public:
    enum TVeJScriptTokenKind : std::uint8_t {
        tkComment,
        tkIdentifier,
        tkKey,
        tkNull,
        tkNumber,
        tkSpace,
        tkString,
        tkSymbol,
        tkUnknown,
        tkNonReservedKey,
        tkEvent,
    };

    explicit TVeJScriptSyn(QObject *owner = nullptr);

    static constexpr const char *StaticClassName = "TVeJScriptSyn";
    const char *ClassName() const override { return StaticClassName; }

    QString GetSampleSource() const override;
    TVeJScriptTokenKind GetTokenID() const { return static_cast<decltype(tkNull)>(fTokenId); }

    // The keyword table by kind: 63 reserved words, 20 event-handler names and
    // 316 non-reserved keywords.
    static std::span<const char16_t *const> ReservedWords();
    static std::span<const char16_t *const> EventNames();
    static std::span<const char16_t *const> NonReservedWords();
    static constexpr int KeywordBuckets = 5153;

    TVeHighlighterAttributes *NonReservedKeyAttri = nullptr;
    TVeHighlighterAttributes *EventAttri = nullptr;

protected:
    void ScanToken() override;

private:
    void Dispatch(char16_t c) final;
    void StringProc();
    void NumberProc();
    void IdentProc();
    bool SlashProc();
    void CommentProc();
    TVeJScriptTokenKind IdentKind();
};
