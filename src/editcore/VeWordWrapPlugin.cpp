#include "editcore/VeWordWrapPlugin.h"

#include "platform/VeAssert.h"
#include "text/VeCellMetrics.h"
#include "editcore/VeEditCore.h"
#include "text/VeError.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace {

constexpr int kMaxRowLength = 255;
// Lines wrapped beyond the one a question is about, and between two looks at
// the clock in an idle slice.
constexpr int kWrapAhead = 2000;
constexpr std::size_t kWrapAheadRows = 8000;
constexpr int kWrapBetweenClockLooks = 256;
constexpr std::size_t kRowsBetweenClockLooks = 512;
// Pending lines wrapped together hold at most about this many characters.
constexpr qsizetype kWrapUnitsAtOnce = qsizetype(kRowsBetweenClockLooks) * kMaxRowLength;
constexpr std::size_t kLineGrowth = 256;
constexpr std::size_t kRowGrowth = 512;
constexpr std::size_t kRowsReservedPerLine = 4;
// A block of at least this many lines beyond what the text area shows is
// left pending; a question about a pending line wraps this many from it on.
constexpr int kPendingAtLeast = 256;
constexpr int kPendingWrappedAhead = 128;

// The requested size rounded up to the next multiple of step (a multiple gets
// one step more).
std::size_t roundedCapacity(std::size_t needed, std::size_t step)
{
    return (needed / step + 1) * step;
}

} // namespace

TVeWordWrapPlugin::TVeWordWrapPlugin(TVeEditCore *editor) : fEditor(editor)
{
    if (!editor)
        throw EVeEditError(QStringLiteral("Owner of TVeWordWrapPlugin must be a TCustomVeEdit"));
    Reset();
}

int TVeWordWrapPlugin::ComputedMaxRowLength() const
{
    return std::clamp(fEditor->VisibleColumns(), 0, kMaxRowLength);
}

void TVeWordWrapPlugin::Reset()
{
    const int maxLength = ComputedMaxRowLength();
    fMaxRowLength = std::uint8_t(maxLength);
    fMinRowLength = std::uint8_t(std::max(1, maxLength - maxLength / 3));
    WrapLines();
}

void TVeWordWrapPlugin::DisplayChanged()
{
    if (ComputedMaxRowLength() != fMaxRowLength)
        Reset();
}

int TVeWordWrapPlugin::GetRowLength(int row) const
{
    if (row < 1 || row > RowCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(row));
    WrapRowsThrough(row);
    if (fPendingCount > 0)
        WrapPendingFrom(LineOfRow(row));
    return fRowLengths[std::size_t(row) - 1];
}

void TVeWordWrapPlugin::GrowLines(std::size_t needed)
{
    if (needed > fLineOffsets.capacity())
        fLineOffsets.reserve(std::max(roundedCapacity(needed, kLineGrowth), fLineOffsets.capacity() * 3 / 2));
}

void TVeWordWrapPlugin::GrowRows(std::size_t needed)
{
    if (needed > fRowLengths.capacity())
        fRowLengths.reserve(std::max(roundedCapacity(needed, kRowGrowth), fRowLengths.capacity() * 3 / 2));
}

// ---------------------------------------------------------------- wrapping

void TVeWordWrapPlugin::WrapCells(QStringView cells, std::vector<std::uint8_t> &rows) const
{
    const qsizetype n = cells.size();
    const qsizetype maxLength = fMaxRowLength;
    const qsizetype minLength = fMinRowLength;
    qsizetype start = 0;
    while (start + maxLength < n) {
        qsizetype end = start + maxLength;
        for (qsizetype p = end; p > start + minLength; --p) {
            if (fEditor->IsWordBreakChar(cells[p])) {
                end = p;
                break;
            }
        }
        if (cells[end - 1] == QChar(VE_CELL_FILLER)) {
            qsizetype e = end;
            while (e > start && cells[e - 1] == QChar(VE_CELL_FILLER))
                --e;
            if (e > start) {
                end = e;
            } else {
                // A glyph wider than the row: the row takes it whole.
                while (e < n && cells[e] == QChar(VE_CELL_FILLER))
                    ++e;
                end = std::min({e + 1, n, start + kMaxRowLength});
            }
        }
        rows.push_back(std::uint8_t(end - start));
        start = end;
    }
    if (start < n || n == 0)
        rows.push_back(std::uint8_t(n - start));
}

void TVeWordWrapPlugin::WrapLine(int index, std::vector<std::uint8_t> &rows)
{
    TVeEditStringList *lines = fEditor->Lines();
    const int expandedLength = lines->GetExpandedStringLength(index);
    if (expandedLength <= fMaxRowLength) {
        rows.push_back(std::uint8_t(std::max(0, expandedLength)));
        return;
    }
    // A line kept in its loaded form is not decoded for good.
    const QStringView line = lines->PeekView(index, fLineScratch);
    const TVeCellMetrics *metrics = fEditor->CellMetrics();
    const int tabWidth = fEditor->TabWidth();
    // Most lines have one cell per unit: they are their own cells.
    qsizetype i = 0;
    if (metrics) {
        for (; i < line.size(); ++i)
            if (line[i] == u'\t' || VeUnitCells(line, i, metrics) != 1)
                break;
    } else {
        i = line.indexOf(u'\t');
        if (i < 0)
            i = line.size();
    }
    if (i == line.size()) {
        WrapCells(line, rows);
        return;
    }
    fCells.resize(0);
    fCells.append(line.left(i));
    std::int64_t x = i;
    for (; i < line.size(); ++i) {
        if (line[i] == u'\t') {
            const std::int64_t next = VeNextTabStop(x, tabWidth);
            fCells.append(QString(qsizetype(next - x), u'\t'));
            x = next;
            continue;
        }
        const int cells = VeUnitCells(line, i, metrics);
        if (cells <= 0)
            continue; // no cell of its own: it rides on the one before
        for (int k = 1; k < cells; ++k)
            fCells.append(QChar(VE_CELL_FILLER));
        fCells.append(line[i]);
        x += cells;
    }
    WrapCells(fCells, rows);
}

bool TVeWordWrapPlugin::Lazy(int lineCount) const { return fEditor->LongText(lineCount); }

void TVeWordWrapPlugin::WrapLines()
{
    TVeEditStringList *lines = fEditor->Lines();
    const int count = lines->GetCount();
    fLineOffsets.clear();
    fRowLengths.clear();
    fWrappedTo = 0;
    fLineCount = 0;
    fPending.clear();
    fPending.shrink_to_fit();
    fPendingCount = 0;
    fPendingFirst = 0;
    if (count == 0 || fMaxRowLength == 0) {
        fLineOffsets.shrink_to_fit();
        fRowLengths.shrink_to_fit();
        return;
    }
    fLineCount = count;
    // Room for every line and a few rows each, so that wrapping in idle time
    // does not copy the tables as they fill (a large block takes memory only
    // as it is written).
    GrowLines(std::size_t(count));
    GrowRows(std::size_t(count) * kRowsReservedPerLine);
    // A lazy text is wrapped as lines are asked about, and in idle time.
    if (!Lazy(count))
        AppendLines(count);
}

void TVeWordWrapPlugin::AppendLines(int end)
{
    GrowLines(std::size_t(end));
    GrowRows(fRowLengths.size() + std::size_t(end - fWrappedTo));
    for (; fWrappedTo < end; ++fWrappedTo) {
        WrapLine(fWrappedTo, fRowLengths);
        fLineOffsets.push_back(std::int32_t(fRowLengths.size()));
    }
    if (fPendingCount > 0)
        fPending.resize(std::size_t(fWrappedTo), false);
}

void TVeWordWrapPlugin::WrapUpTo(int lineCount)
{
    const int end = std::min(lineCount, LineCount());
    if (end > fWrappedTo)
        AppendLines(end);
}

template <typename TEnough> void TVeWordWrapPlugin::WrapOnUpTo(int end, TEnough enough)
{
    // More lines each time while they make few rows, one at a time once they
    // make many (long lines), so that `enough` is asked often enough.
    const std::size_t rowsBefore = fRowLengths.size();
    int step = 1;
    while (fWrappedTo < std::min(end, LineCount())) {
        const std::size_t rows = fRowLengths.size();
        WrapUpTo(int(std::min<std::int64_t>(std::int64_t(fWrappedTo) + step, end)));
        step = fRowLengths.size() - rows > kRowsBetweenClockLooks ? 1 : std::min(step * 2, kWrapBetweenClockLooks);
        if (enough(fRowLengths.size() - rowsBefore))
            break;
    }
}

bool TVeWordWrapPlugin::WrapSlice(int budgetMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(budgetMs, 0));
    if (fPendingCount > 0 && !WrapPendingSlice(until))
        return true;
    // Wrapping appends: a slice costs what its lines cost, whatever the text.
    WrapOnUpTo(LineCount(), [until](std::size_t) { return std::chrono::steady_clock::now() >= until; });
    return WrapPending();
}

bool TVeWordWrapPlugin::WrapPendingSlice(std::chrono::steady_clock::time_point until)
{
    const TVeCellMetrics *metrics = fEditor->CellMetrics();
    TVeEditStringList *lines = fEditor->Lines();
    while (fPendingCount > 0) {
        int first = fPendingFirst;
        while (!fPending[std::size_t(first)])
            ++first;
        fPendingFirst = first;
        // A character not measured yet may cost milliseconds (a fallback font
        // looked for): they are measured one at a time, and a line whose
        // characters are not all measured when time is up waits.
        int end = first;
        bool timeUp = false;
        qsizetype units = 0; // a few long lines make as many rows as many short ones
        while (end < int(fPending.size()) && fPending[std::size_t(end)] && end - first < kWrapBetweenClockLooks &&
               units < kWrapUnitsAtOnce) {
            const QStringView text = lines->PeekView(end, fLineScratch);
            units += text.size();
            if (metrics) {
                for (qsizetype at = metrics->FirstUnmeasured(text, 0); at >= 0 && !timeUp;
                     at = metrics->FirstUnmeasured(text, at + 1)) {
                    VeUnitCells(text, at, metrics);
                    timeUp = std::chrono::steady_clock::now() >= until;
                }
                if (timeUp)
                    break;
            }
            ++end;
        }
        if (end > first)
            ReWrapLines(first, end - first);
        if (timeUp || std::chrono::steady_clock::now() >= until)
            return fPendingCount == 0;
    }
    return true;
}

int TVeWordWrapPlugin::LineOfRow(int row) const
{
    const auto it = std::lower_bound(fLineOffsets.begin(), fLineOffsets.end(), row);
    return int(it - fLineOffsets.begin());
}

void TVeWordWrapPlugin::WrapPendingFrom(int index) const
{
    if (!IsPending(index))
        return;
    auto *self = const_cast<TVeWordWrapPlugin *>(this);
    int end = index + 1;
    qsizetype units = fEditor->Lines()->PeekView(index, self->fLineScratch).size();
    while (end < index + kPendingWrappedAhead && units < kWrapUnitsAtOnce && IsPending(end))
        units += fEditor->Lines()->PeekView(end++, self->fLineScratch).size();
    self->ReWrapLines(index, end - index);
}

void TVeWordWrapPlugin::ClearPending(int index, int count)
{
    if (fPendingCount == 0)
        return;
    const int end = std::min(index + count, int(fPending.size()));
    for (int k = std::max(index, 0); k < end; ++k) {
        if (fPending[std::size_t(k)]) {
            fPending[std::size_t(k)] = false;
            --fPendingCount;
        }
    }
    if (fPendingCount == 0) {
        fPending.clear();
        fPending.shrink_to_fit();
        fPendingFirst = 0;
    }
}

void TVeWordWrapPlugin::WrapThrough(int index) const
{
    if (index < fWrappedTo || !WrapPending())
        return;
    auto *self = const_cast<TVeWordWrapPlugin *>(this);
    self->WrapUpTo(int(std::min<std::int64_t>(std::int64_t(index) + 1, INT_MAX)));
    // Lines beyond it too, up to kWrapAhead of them or kWrapAheadRows rows
    // (a few long lines make as many rows as many short ones).
    self->WrapOnUpTo(int(std::min<std::int64_t>(std::int64_t(index) + 1 + kWrapAhead, INT_MAX)),
                     [](std::size_t rows) { return rows >= kWrapAheadRows; });
}

void TVeWordWrapPlugin::WrapRowsThrough(int row) const
{
    // A row beyond the wrapped lines belongs, for now, to the line that many
    // lines further on; wrapping up to there may leave it beyond still.
    while (row > WrappedRows() && WrapPending())
        WrapThrough(int(std::min<std::int64_t>(std::int64_t(fWrappedTo) + (row - WrappedRows()), INT_MAX - 1)));
}

int TVeWordWrapPlugin::ReWrapLines(int index, int count)
{
    fScratchRows.clear();
    std::vector<std::int32_t> counts;
    counts.reserve(std::size_t(count));
    for (int k = 0; k < count; ++k) {
        const std::size_t before = fScratchRows.size();
        WrapLine(index + k, fScratchRows);
        counts.push_back(std::int32_t(fScratchRows.size() - before));
    }
    ClearPending(index, count);
    return ReplaceRows(index, count, fScratchRows, counts);
}

int TVeWordWrapPlugin::ReplaceRows(int index, int count, const std::vector<std::uint8_t> &rows,
                                   const std::vector<std::int32_t> &counts)
{
    const std::int32_t firstRow = FirstRowOfLine(index) - 1;
    const std::int32_t oldRows = fLineOffsets[std::size_t(index + count) - 1] - firstRow;
    const std::int32_t delta = std::int32_t(rows.size()) - oldRows;
    if (delta > 0) {
        GrowRows(fRowLengths.size() + std::size_t(delta));
        fRowLengths.insert(fRowLengths.begin() + firstRow + oldRows, std::size_t(delta), 0);
    } else if (delta < 0) {
        fRowLengths.erase(fRowLengths.begin() + firstRow + oldRows + delta, fRowLengths.begin() + firstRow + oldRows);
    }
    std::copy(rows.begin(), rows.end(), fRowLengths.begin() + firstRow);
    std::int32_t running = firstRow;
    for (int k = 0; k < count; ++k) {
        running += counts[std::size_t(k)];
        fLineOffsets[std::size_t(index + k)] = running;
    }
    if (delta != 0)
        for (std::size_t k = std::size_t(index + count); k < fLineOffsets.size(); ++k)
            fLineOffsets[k] += delta;
    return delta;
}

// ---------------------------------------------------------------- buffer notifications

int TVeWordWrapPlugin::LinesInserted(int index, int count)
{
    if (fMaxRowLength == 0 || count <= 0)
        return 0;
    VE_ASSERT(index >= 0 && index <= LineCount());
    VE_ASSERT(LineCount() + count <= fEditor->Lines()->GetCount());
    fLineCount += count;
    // Beyond the wrapped lines: one row each until they are wrapped. So is a
    // whole long text loaded, as when it is wrapped anew.
    if (index > fWrappedTo || (fLineCount == count && Lazy(fLineCount)))
        return count;
    // The new lines start with no rows, then are wrapped together.
    GrowLines(fLineOffsets.size() + std::size_t(count));
    const std::int32_t before = index == 0 ? 0 : fLineOffsets[std::size_t(index) - 1];
    fLineOffsets.insert(fLineOffsets.begin() + index, std::size_t(count), before);
    fWrappedTo += count;
    if (fPendingCount > 0) {
        fPending.insert(fPending.begin() + index, std::size_t(count), false);
        fPendingFirst = std::min(fPendingFirst, index);
    }
    // A large block in a long text: its last lines (all the text area can
    // show of it when the caret is at its end) are wrapped now, the ones
    // above them in idle time.
    const int deferred = Lazy(fLineCount) ? count - (std::max(fEditor->VisibleRows(), 1) + 1) : 0;
    if (deferred < kPendingAtLeast)
        return ReWrapLines(index, count);
    fScratchRows.assign(std::size_t(deferred), 0);
    const std::vector<std::int32_t> counts(std::size_t(deferred), 1);
    const int delta = ReplaceRows(index, deferred, fScratchRows, counts);
    if (fPendingCount == 0) {
        fPending.assign(std::size_t(fWrappedTo), false);
        fPendingFirst = index;
    }
    std::fill(fPending.begin() + index, fPending.begin() + index + deferred, true);
    fPendingCount += deferred;
    return delta + ReWrapLines(index + deferred, count - deferred);
}

int TVeWordWrapPlugin::LinesDeleted(int index, int count)
{
    if (fMaxRowLength == 0 || count <= 0)
        return 0;
    VE_ASSERT(index >= 0 && index + count <= LineCount());
    fLineCount -= count;
    // Lines not wrapped yet had one row each.
    const int wrapped = std::max(0, std::min(index + count, fWrappedTo) - index);
    const int unwrapped = count - wrapped;
    if (wrapped == 0)
        return -unwrapped;
    if (fPendingCount > 0) {
        ClearPending(index, wrapped);
        if (fPendingCount > 0) {
            fPending.erase(fPending.begin() + index, fPending.begin() + index + wrapped);
            fPendingFirst = std::min(fPendingFirst, index);
        }
    }
    const std::int32_t firstRow = FirstRowOfLine(index) - 1;
    const std::int32_t removed = fLineOffsets[std::size_t(index + wrapped) - 1] - firstRow;
    fRowLengths.erase(fRowLengths.begin() + firstRow, fRowLengths.begin() + firstRow + removed);
    fLineOffsets.erase(fLineOffsets.begin() + index, fLineOffsets.begin() + index + wrapped);
    for (std::size_t k = std::size_t(index); k < fLineOffsets.size(); ++k)
        fLineOffsets[k] -= removed;
    fWrappedTo -= wrapped;
    return -(removed + unwrapped);
}

int TVeWordWrapPlugin::LinesPutted(int index, int count)
{
    if (fMaxRowLength == 0 || count <= 0)
        return 0;
    VE_ASSERT(index >= 0 && index + count <= LineCount());
    // A line not wrapped yet is wrapped when it is asked about; a pending one
    // stays pending (a paste fills the lines it inserted one by one).
    count = std::min(count, fWrappedTo - index);
    if (fPendingCount == 0)
        return count > 0 ? ReWrapLines(index, count) : 0;
    int delta = 0;
    for (int k = index, end = index + count; k < end;) {
        if (IsPending(k)) {
            ++k;
            continue;
        }
        int run = k + 1;
        while (run < end && !IsPending(run))
            ++run;
        delta += ReWrapLines(k, run - k);
        k = run;
    }
    return delta;
}

// ---------------------------------------------------------------- coordinates

TDisplayCoord TVeWordWrapPlugin::BufferToDisplayPos(const TBufferCoord &pos) const
{
    VE_ASSERT(pos.Char >= 1 && pos.Line >= 1);
    const int lineCount = LineCount();
    if (pos.Line > lineCount && WrapPending()) // counted from the real end
        const_cast<TVeWordWrapPlugin *>(this)->WrapUpTo(INT_MAX);
    if (pos.Line > lineCount)
        return TDisplayCoord{pos.Char, VeSaturateToInt(std::int64_t(RowCount()) + (pos.Line - lineCount))};
    const int index = pos.Line - 1;
    WrapThrough(index);
    // A line's first character is on its first row whatever its wrap: what
    // asks for a line's row (a repaint of it, a scroll) wraps no pending line.
    if (pos.Char > 1)
        WrapPendingFrom(index);
    const int first = FirstRowOfLine(index);
    const int last = fLineOffsets[std::size_t(index)];
    std::int64_t sum = 0;
    for (int row = first; row <= last; ++row) {
        const int length = fRowLengths[std::size_t(row) - 1];
        if (sum + length >= pos.Char)
            return TDisplayCoord{int(pos.Char - sum), row};
        sum += length;
    }
    return TDisplayCoord{VeSaturateToInt(fRowLengths[std::size_t(last) - 1] + (pos.Char - sum)), last};
}

TBufferCoord TVeWordWrapPlugin::DisplayToBufferPos(const TDisplayCoord &pos) const
{
    VE_ASSERT(pos.Column >= 1 && pos.Row >= 1);
    if (pos.Row > RowCount() && WrapPending()) // a row beyond the rows counted so far
        const_cast<TVeWordWrapPlugin *>(this)->WrapUpTo(INT_MAX);
    const int rowCount = RowCount();
    if (pos.Row > rowCount)
        return TBufferCoord{pos.Column, VeSaturateToInt(std::int64_t(pos.Row) - rowCount + LineCount())};
    WrapRowsThrough(pos.Row); // rows only grow: the row stays within them
    const int index = LineOfRow(pos.Row);
    WrapPendingFrom(index); // its first row stays where it is
    const int first = FirstRowOfLine(index);
    const int last = fLineOffsets[std::size_t(index)];
    const int length = fRowLengths[std::size_t(pos.Row) - 1];
    std::int64_t column = pos.Row < last ? std::min(pos.Column, length + 1) : std::min(pos.Column, fMaxRowLength + 1);
    for (int row = first; row < pos.Row; ++row)
        column += fRowLengths[std::size_t(row) - 1];
    return TBufferCoord{VeSaturateToInt(column), index + 1};
}
