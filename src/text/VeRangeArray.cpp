/*
 * Stores one slot number per line in cells of 1, 2 or 4 bytes; fTable turns a slot into its range
 * and fSlots turns a range into its slot. Every write calls SlotOf first, because a new value may
 * make Widen re-encode all cells at double width, which moves them and changes fCellBytes.
 */
#include "text/VeRangeArray.h"

#include <algorithm>
#include <utility>

namespace {

// The number of slots cells of that size can tell apart.
std::size_t SlotsFor(std::size_t cellBytes)
{
    // One byte tells 256 slots apart and two tell 65,536; four or more give 2^32.
    return cellBytes >= 4 ? std::size_t(UINT32_MAX) + 1 : std::size_t(1) << (8 * cellBytes);
}

// Writes a slot into a cell of `cellBytes` bytes.
void StoreSlot(std::uint8_t *cell, std::size_t cellBytes, std::uint32_t slot)
{
    if (cellBytes == 1) {
        *cell = std::uint8_t(slot);
    } else if (cellBytes == 2) {
        const auto narrow = std::uint16_t(slot);
        std::memcpy(cell, &narrow, 2);
    } else {
        std::memcpy(cell, &slot, 4);
    }
}

} // namespace

void TVeRangeArray::PutSlot(std::uint8_t *cell, std::uint32_t slot) const
{
    StoreSlot(cell, fCellBytes, slot);
}

std::uint32_t TVeRangeArray::SlotOf(TVeRange range)
{
    // Cheapest first: the last value, then the recent table, then the map. A slot of UINT32_MAX
    // marks an entry not yet filled.
    if (fLastSlot != UINT32_MAX && fLastRange == range)
        return fLastSlot;
    // The product's top 6 bits pick one of the 64 recent entries.
    TRecent &recent = fRecent[std::size_t((range * 0x9E3779B97F4A7C15ull) >> 58)];
    std::uint32_t slot = 0;
    if (recent.Slot != UINT32_MAX && recent.Range == range) {
        slot = recent.Slot;
    } else {
        auto found = fSlots.find(range);
        if (found != fSlots.end()) {
            slot = found->second;
        } else {
            slot = std::uint32_t(fTable.size());
            fTable.push_back(range);
            fSlots.emplace(range, slot);
            // Example: with 1-byte cells the 257th distinct value gets slot 256, the table then
            // holds 257 > 256 entries, and every cell widens to 2 bytes before that slot is
            // written.
            if (fTable.size() > SlotsFor(fCellBytes))
                Widen();
        }
        recent = TRecent{range, slot};
    }
    fLastRange = range;
    fLastSlot = slot;
    return slot;
}

void TVeRangeArray::Widen()
{
    const std::size_t wider = fCellBytes * 2;
    TCells cells(fCount * wider);
    for (std::size_t i = 0; i < fCount; ++i)
        StoreSlot(cells.data() + i * wider, wider, SlotAt(i));
    fCells = std::move(cells);
    fCellBytes = wider;
}

void TVeRangeArray::Assign(std::size_t count, TVeRange range)
{
    Clear();
    SlotOf(range); // the first slot: 0
    // Clear gave the cells back, so these come fresh from the system, zeroed:
    // every line holds slot 0 without a byte being written.
    fCells.resize(count);
    fCount = count;
}

void TVeRangeArray::Clear()
{
    // Swapped with empty containers so that their memory is given back.
    std::vector<TVeRange>().swap(fTable);
    std::unordered_map<TVeRange, std::uint32_t>().swap(fSlots);
    TCells().swap(fCells);
    fCellBytes = 1;
    fCount = 0;
    fLastSlot = UINT32_MAX;
    fRecent.fill(TRecent{});
}

void TVeRangeArray::Set(std::size_t index, TVeRange range)
{
    const std::uint32_t slot = SlotOf(range);
    PutSlot(fCells.data() + index * fCellBytes, slot);
}

void TVeRangeArray::Insert(std::size_t index, std::size_t count, TVeRange range)
{
    // Taken before the count check and before the cell address, which widening may change.
    const std::uint32_t slot = SlotOf(range);
    if (count == 0)
        return;
    const auto at = fCells.begin() + std::ptrdiff_t(index * fCellBytes);
    if (fCellBytes == 1) {
        // One-byte cells take the slot directly; wider ones are inserted as zeros and then filled
        // cell by cell.
        fCells.insert(at, count, std::uint8_t(slot));
    } else {
        fCells.insert(at, count * fCellBytes, 0);
        for (std::size_t i = index; i < index + count; ++i)
            PutSlot(fCells.data() + i * fCellBytes, slot);
    }
    fCount += count;
}

void TVeRangeArray::Erase(std::size_t index, std::size_t count)
{
    // Slots of erased values stay in the table until Clear.
    fCells.erase(fCells.begin() + std::ptrdiff_t(index * fCellBytes),
                 fCells.begin() + std::ptrdiff_t((index + count) * fCellBytes));
    fCount -= count;
}

void TVeRangeArray::Swap(std::size_t i, std::size_t j)
{
    const std::uint32_t a = SlotAt(i), b = SlotAt(j);
    PutSlot(fCells.data() + i * fCellBytes, b);
    PutSlot(fCells.data() + j * fCellBytes, a);
}

void TVeRangeArray::CopyFrom(std::size_t to, const TVeRangeArray &source, std::size_t from, std::size_t count)
{
    // The source's slots translated once each; most texts have a handful.
    std::vector<std::uint32_t> mapped(source.fTable.size(), UINT32_MAX);
    const auto translate = [&](std::uint32_t slot) {
        std::uint32_t &mine = mapped[slot];
        if (mine == UINT32_MAX)
            mine = SlotOf(source.fTable[slot]);
        return mine;
    };
    for (std::size_t i = 0; i < count; ++i) {
        // A new value may widen the cells: the slot first, then its cell.
        const std::uint32_t slot = translate(source.SlotAt(from + i));
        PutSlot(fCells.data() + (to + i) * fCellBytes, slot);
    }
}

std::size_t TVeRangeArray::Bytes() const
{
    // An estimate: each map node is counted as the key, two pointers and eight bytes.
    return fTable.capacity() * sizeof(TVeRange) + fSlots.size() * (sizeof(TVeRange) + 2 * sizeof(void *) + 8) +
           fCells.capacity();
}
