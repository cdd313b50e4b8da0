#pragma once
// The highlighter's range after each line, stored densely. A text has few
// distinct ranges (a handful of states, nested at most a few deep), so each
// line holds the index of its range in a table of the values seen: two bytes
// a line while the table has at most 65,536 entries, four beyond that.

#include "text/VeEditTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class TVeRangeArray
{
public:
    bool Empty() const { return fCount == 0; }
    std::size_t Size() const { return fCount; }
    // `count` lines, each with `range`.
    void Assign(std::size_t count, TVeRange range);
    void Clear();

    TVeRange Get(std::size_t index) const { return fTable[fWide ? fWideSlots[index] : fNarrowSlots[index]]; }
    void Set(std::size_t index, TVeRange range);

    void Insert(std::size_t index, std::size_t count, TVeRange range);
    void Erase(std::size_t index, std::size_t count);
    void Swap(std::size_t i, std::size_t j);
    // One more line at the end.
    void PushBack(TVeRange range) { Insert(fCount, 1, range); }
    // Lines [to, to + count) take the ranges of `source`'s lines [from, from + count).
    void CopyFrom(std::size_t to, const TVeRangeArray &source, std::size_t from, std::size_t count);

    // Bytes held, for the record of where memory goes.
    std::size_t Bytes() const;

private:
    std::uint32_t SlotOf(TVeRange range);
    void Widen();

    std::vector<TVeRange> fTable;                       // the distinct values, by slot
    std::unordered_map<TVeRange, std::uint32_t> fSlots; // value to slot
    std::vector<std::uint16_t> fNarrowSlots;
    std::vector<std::uint32_t> fWideSlots;
    bool fWide = false;
    std::size_t fCount = 0;
    // The last value looked up: neighbouring lines mostly share their range.
    TVeRange fLastRange = 0;
    std::uint32_t fLastSlot = UINT32_MAX;
    // Values looked up lately, by a few bits of their hash: a text that goes
    // back and forth between a handful of states finds them here.
    struct TRecent {
        TVeRange Range = 0;
        std::uint32_t Slot = UINT32_MAX;
    };
    std::array<TRecent, 64> fRecent{};
};
