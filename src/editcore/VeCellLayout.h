#pragma once
// The cell positions of one line, computed once: column of a character index
// in constant time and the character index of a column in logarithmic time,
// with the same results as the walking routines of VeCellMetrics.h. A line
// whose characters all take one cell and that holds no tab keeps no table.

#include "text/VeCellMetrics.h"

#include <cstdint>
#include <vector>

class TVeCellLayout
{
public:
    TVeCellLayout() = default;
    TVeCellLayout(QStringView line, int tabWidth, const TVeCellMetrics *metrics);

    qsizetype Length() const { return m_length; }
    // Width of the line in cells.
    std::int64_t Cells() const { return m_offsets.empty() ? m_length : m_offsets.back(); }
    // The cell (0-based) where the 0-based unit i starts, for 0 <= i <= Length().
    std::int64_t CellOffset(qsizetype i) const { return m_offsets.empty() ? i : m_offsets[std::size_t(i)]; }
    // Cells taken by the 0-based unit i (a tab: up to its tab stop).
    std::int64_t UnitCells(qsizetype i) const { return CellOffset(i + 1) - CellOffset(i); }

    // As VeCharIndexToColumn and VeColumnToCharIndex.
    int CharIndexToColumn(int charIndex) const;
    int ColumnToCharIndex(int column) const;

private:
    qsizetype m_length = 0;
    std::vector<std::int64_t> m_offsets; // Length() + 1 entries, or none for the identity
};
