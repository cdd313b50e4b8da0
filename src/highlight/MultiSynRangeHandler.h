#pragma once
// The range packing of the PHP-and-HTML multi-language highlighter, installed as
// its OnCustomRange. It keeps fifteen heredoc slots (slot 1: the PHP highlighter)
// whose highlighters carry a heredoc identifier's length and checksum in their
// range.
//
// Range value: the low 32 bits in one of two forms, told apart by the top four:
//  - slot form (the highlighter in charge sits in a slot): bits 0-15 its range's
//    checksum, 16-23 its heredoc identifier length, 24-27 its state (0-15),
//    28-31 the slot (1-15); the scheme is the first one that uses that highlighter;
//  - scheme form: bits 0-3 current scheme + 2 (1 = the default highlighter),
//    bits 4-31 the range of the highlighter in charge (at most 28 bits).
// While a scheme is open, bits 32-63 hold the host (default) highlighter's range,
// so the host resumes after the scheme's end marker in the state it was left in.
// Every value produced is non-zero; 0 and values that name no usable scheme
// leave the default highlighter in charge.

#include "highlight/VeMultiSyn.h"

#include <array>

class TMultiSynRangeHandler
{
public:
    static constexpr int SlotCount = 15;

    TMultiSynRangeHandler() = default;
    ~TMultiSynRangeHandler();
    TMultiSynRangeHandler(const TMultiSynRangeHandler &) = delete;
    TMultiSynRangeHandler &operator=(const TMultiSynRangeHandler &) = delete;

    // Empties slots 1 to 15 and puts `php` into slot 1.
    void SetHereDocHL(TVeCustomHighlighter *php);
    TVeCustomHighlighter *HereDocHL(int slot) const;
    // The slot (1 to 15) holding the highlighter; -1 when none holds it or it is null.
    int IndexOfHeredocHL(const TVeCustomHighlighter *highlighter) const;
    // The first scheme of `multi` whose highlighter it is; -1 when none or null.
    static int GetSchemeIndex(const TVeMultiSyn *multi, const TVeCustomHighlighter *highlighter);

    void DoOnCustomRange(TVeMultiSyn *sender, TRangeOperation operation, TVeRange &range) const;

    // Makes this handler the highlighter's OnCustomRange (Uninstall before either goes).
    void Install(TVeMultiSyn *multi);
    void Uninstall();

private:
    TVeRange Pack(TVeMultiSyn *sender) const;
    void Unpack(TVeMultiSyn *sender, TVeRange value) const;

    std::array<TVeCustomHighlighter *, SlotCount + 1> m_slots{}; // index 0 unused
    TVeMultiSyn *m_installedOn = nullptr;
};
