#pragma once
// TVeWordWrapPlugin: the rows of a word-wrapped editor. Every line of the
// buffer becomes one or more rows no wider than the text area (at most 255
// cells); a row ends before a word-break character where one lies in the last
// third of the row, else it cuts the word. Rows are counted in cells of the
// line expanded at tabs and wide glyphs, so a wide glyph is never split and a
// row always holds at least one whole character.
//
// Kept per line: the number of rows up to and including it (never
// decreasing, the last is the row count); per row: its length in cells.
//
// In a long text (the editor's LazyScanLines) only the first lines are
// wrapped at once; every line from WrappedTo on stands for one row until it
// is wrapped, which a question about it (a position, a row beyond the
// wrapped ones) does first, and idle time (WrapSlice) does for the rest.
// Only the wrapped lines are kept (the others are counted), so wrapping more
// lines appends to the tables and moves nothing.
//
// A large block inserted into a long text (a paste) is wrapped at once only
// for its last lines, as many as the text area shows; the lines above them
// stand for one row each (pending) until idle time wraps them, measuring
// their characters a few at a time, or a question about one of them wraps it
// and the lines after it. Wrapping a line never moves the rows before it.

#include "editcore/VeEditBufferPlugin.h"

#include <QString>

#include <chrono>

#include <cstdint>
#include <vector>

class TVeEditCore;

class TVeWordWrapPlugin : public IVeEditBufferPlugin
{
public:
    // Raises EVeEditError without an editor.
    explicit TVeWordWrapPlugin(TVeEditCore *editor);

    TDisplayCoord BufferToDisplayPos(const TBufferCoord &pos) const override;
    TBufferCoord DisplayToBufferPos(const TDisplayCoord &pos) const override;
    int RowCount() const override { return WrappedRows() + (fLineCount - fWrappedTo); }
    // Raises EListError "List index out of bounds (%d)" outside 1..RowCount.
    int GetRowLength(int row) const override;
    int LinesInserted(int index, int count) override;
    int LinesDeleted(int index, int count) override;
    int LinesPutted(int index, int count) override;
    void DisplayChanged() override;
    void Reset() override;

    // Lines [0, WrappedTo()) have their real rows.
    int WrappedTo() const { return fWrappedTo; }
    bool WrapPending() const { return fWrappedTo < LineCount() || fPendingCount > 0; }
    // Lines within the wrapped ones that still stand for one row.
    int PendingLines() const { return fPendingCount; }
    // Wraps at least the first lineCount lines.
    void WrapUpTo(int lineCount);
    // One slice of idle-time wrapping, returning once about budgetMs have
    // passed; true while lines remain.
    bool WrapSlice(int budgetMs = 4);

    int MaxRowLength() const { return fMaxRowLength; }
    int MinRowLength() const { return fMinRowLength; }
    // The number of lines described (0 while the text area is too narrow).
    int LineCount() const { return fLineCount; }
    // The 1-based first row of a described 0-based line and its row count (a
    // line not wrapped yet stands for one row).
    int FirstRowOfLine(int index) const
    {
        if (index >= fWrappedTo)
            return WrappedRows() + (index - fWrappedTo) + 1;
        return (index == 0 ? 0 : fLineOffsets[std::size_t(index) - 1]) + 1;
    }
    int RowsOfLine(int index) const
    {
        if (index >= fWrappedTo)
            return 1;
        return fLineOffsets[std::size_t(index)] - (index == 0 ? 0 : fLineOffsets[std::size_t(index) - 1]);
    }

    // The rows of one line of cells (one character per cell, fillers before
    // wide glyphs) appended to rows.
    void WrapCells(QStringView cells, std::vector<std::uint8_t> &rows) const;

private:
    // The width Reset would take from the text area.
    int ComputedMaxRowLength() const;
    void WrapLines();
    // Appends the rows of a 0-based line.
    void WrapLine(int index, std::vector<std::uint8_t> &rows);
    // Replaces the rows of lines [index, index + count) by their new wrap.
    int ReWrapLines(int index, int count);
    // Replaces the rows of lines [index, index + count) by `rows`, of which
    // line k has counts[k]; the change in the number of rows.
    int ReplaceRows(int index, int count, const std::vector<std::uint8_t> &rows,
                    const std::vector<std::int32_t> &counts);
    bool IsPending(int index) const
    {
        return fPendingCount > 0 && index >= 0 && std::size_t(index) < fPending.size() && fPending[std::size_t(index)];
    }
    // Marks lines [index, index + count) wrapped for real.
    void ClearPending(int index, int count);
    // Wraps a pending line and the pending ones right after it.
    void WrapPendingFrom(int index) const;
    // The 0-based line a row (1-based, of the wrapped lines) belongs to.
    int LineOfRow(int row) const;
    // Wraps pending lines until the time; false when time ran out first.
    bool WrapPendingSlice(std::chrono::steady_clock::time_point until);
    // Appends the rows of lines [WrappedTo, end).
    void AppendLines(int end);
    // Wraps the lines from the last wrapped one on, up to `end`, until
    // enough(rows made so far) says so.
    template <typename TEnough> void WrapOnUpTo(int end, TEnough enough);
    void GrowLines(std::size_t needed);
    void GrowRows(std::size_t needed);

    // Whether a text of this many lines is wrapped lazily.
    bool Lazy(int lineCount) const;
    // The number of rows of the wrapped lines.
    int WrappedRows() const { return int(fRowLengths.size()); }
    // Wraps far enough that the line (0-based) has its real rows.
    void WrapThrough(int index) const;
    // Wraps far enough that the row (1-based) belongs to a wrapped line.
    void WrapRowsThrough(int row) const;

    TVeEditCore *fEditor;
    int fLineCount = 0;
    int fWrappedTo = 0;
    // Per wrapped line and per row of the wrapped lines.
    std::vector<std::int32_t> fLineOffsets;
    std::vector<std::uint8_t> fRowLengths;
    std::uint8_t fMaxRowLength = 0;
    std::uint8_t fMinRowLength = 1;
    // Scratch: one line's cells and rows.
    QString fCells;
    QString fLineScratch;
    std::vector<std::uint8_t> fScratchRows;
    // Per wrapped line while any is pending: whether it stands for one row
    // until it is wrapped. No line before fPendingFirst is pending.
    std::vector<bool> fPending;
    int fPendingCount = 0;
    int fPendingFirst = 0;
};
