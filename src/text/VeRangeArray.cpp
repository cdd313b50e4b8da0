#include "text/VeRangeArray.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::size_t kNarrowSlots = std::size_t(1) << 16;

template <typename Vector> void InsertSlots(Vector &cells, std::size_t index, std::size_t count, std::uint32_t slot)
{
    cells.insert(cells.begin() + std::ptrdiff_t(index), count, typename Vector::value_type(slot));
}

template <typename Vector> void EraseSlots(Vector &cells, std::size_t index, std::size_t count)
{
    cells.erase(cells.begin() + std::ptrdiff_t(index), cells.begin() + std::ptrdiff_t(index + count));
}

} // namespace

std::uint32_t TVeRangeArray::SlotOf(TVeRange range)
{
    if (fLastSlot != UINT32_MAX && fLastRange == range)
        return fLastSlot;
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
            if (!fWide && fTable.size() > kNarrowSlots)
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
    fWideSlots.assign(fNarrowSlots.begin(), fNarrowSlots.end());
    std::vector<std::uint16_t>().swap(fNarrowSlots);
    fWide = true;
}

void TVeRangeArray::Assign(std::size_t count, TVeRange range)
{
    Clear();
    const std::uint32_t slot = SlotOf(range);
    fNarrowSlots.assign(count, std::uint16_t(slot));
    fCount = count;
}

void TVeRangeArray::Clear()
{
    std::vector<TVeRange>().swap(fTable);
    std::unordered_map<TVeRange, std::uint32_t>().swap(fSlots);
    std::vector<std::uint16_t>().swap(fNarrowSlots);
    std::vector<std::uint32_t>().swap(fWideSlots);
    fWide = false;
    fCount = 0;
    fLastSlot = UINT32_MAX;
    fRecent.fill(TRecent{});
}

void TVeRangeArray::Set(std::size_t index, TVeRange range)
{
    const std::uint32_t slot = SlotOf(range);
    if (fWide)
        fWideSlots[index] = slot;
    else
        fNarrowSlots[index] = std::uint16_t(slot);
}

void TVeRangeArray::Insert(std::size_t index, std::size_t count, TVeRange range)
{
    const std::uint32_t slot = SlotOf(range);
    if (fWide)
        InsertSlots(fWideSlots, index, count, slot);
    else
        InsertSlots(fNarrowSlots, index, count, slot);
    fCount += count;
}

void TVeRangeArray::Erase(std::size_t index, std::size_t count)
{
    if (fWide)
        EraseSlots(fWideSlots, index, count);
    else
        EraseSlots(fNarrowSlots, index, count);
    fCount -= count;
}

void TVeRangeArray::Swap(std::size_t i, std::size_t j)
{
    if (fWide)
        std::swap(fWideSlots[i], fWideSlots[j]);
    else
        std::swap(fNarrowSlots[i], fNarrowSlots[j]);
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
        const std::uint32_t slot = translate(source.fWide ? source.fWideSlots[from + i] : source.fNarrowSlots[from + i]);
        if (fWide)
            fWideSlots[to + i] = slot;
        else
            fNarrowSlots[to + i] = std::uint16_t(slot);
    }
}

std::size_t TVeRangeArray::Bytes() const
{
    return fTable.capacity() * sizeof(TVeRange) + fSlots.size() * (sizeof(TVeRange) + 2 * sizeof(void *) + 8) +
           fNarrowSlots.capacity() * 2 + fWideSlots.capacity() * 4;
}
