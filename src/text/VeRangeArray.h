#pragma once
// The highlighter's range after each line, stored densely. A text has few
// distinct ranges (a handful of states, nested at most a few deep), so each
// line holds the index of its range in a table of the values seen: one byte a
// line while the table has at most 256 entries, two up to 65,536, four beyond.

#include "text/VeEditTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

// Bytes that come zeroed from the system: a large block is mapped on demand,
// so that cells made for every line of a big text cost nothing until lines
// get their ranges. Cells made without a value stay as they came (zero).
template <typename T> struct TVeZeroedAllocator {
    using value_type = T;
    TVeZeroedAllocator() = default;
    template <typename U> TVeZeroedAllocator(const TVeZeroedAllocator<U> &) {}
    T *allocate(std::size_t n)
    {
        if (void *p = std::calloc(n, sizeof(T)))
            return static_cast<T *>(p);
        throw std::bad_alloc();
    }
    void deallocate(T *p, std::size_t) { std::free(p); }
    template <typename U> void construct(U *) {}
    template <typename U, typename... TArgs> void construct(U *p, TArgs &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<TArgs>(args)...);
    }
    template <typename U> bool operator==(const TVeZeroedAllocator<U> &) const { return true; }
};

class TVeRangeArray
{
public:
    bool Empty() const { return fCount == 0; }
    std::size_t Size() const { return fCount; }
    // `count` lines, each with `range`.
    void Assign(std::size_t count, TVeRange range);
    void Clear();

    TVeRange Get(std::size_t index) const { return fTable[SlotAt(index)]; }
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
    // Bytes a line takes now: 1, 2 or 4.
    std::size_t CellBytes() const { return fCellBytes; }

private:
    std::uint32_t SlotOf(TVeRange range);
    std::uint32_t SlotAt(std::size_t index) const
    {
        const std::uint8_t *cell = fCells.data() + index * fCellBytes;
        if (fCellBytes == 1)
            return *cell;
        if (fCellBytes == 2) {
            std::uint16_t slot;
            std::memcpy(&slot, cell, 2);
            return slot;
        }
        std::uint32_t slot;
        std::memcpy(&slot, cell, 4);
        return slot;
    }
    void PutSlot(std::uint8_t *cell, std::uint32_t slot) const;
    // Room for more slots: every cell gets the next wider size.
    void Widen();

    std::vector<TVeRange> fTable;                       // the distinct values, by slot
    std::unordered_map<TVeRange, std::uint32_t> fSlots; // value to slot
    using TCells = std::vector<std::uint8_t, TVeZeroedAllocator<std::uint8_t>>;
    TCells fCells;                                      // a slot per line, fCellBytes each
    std::size_t fCellBytes = 1;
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
