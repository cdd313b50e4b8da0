/*
 * Builds a line's table of cell offsets, where entry i is the cell at which unit i starts, and
 * answers column and character-index questions from that table. The leading run of one-cell units
 * needs no table of its own. When that run is the whole line, the table stays empty and every
 * lookup falls back to the identity.
 */
#include "editcore/VeCellLayout.h"

#include <algorithm>

TVeCellLayout::TVeCellLayout(QStringView line, int tabWidth, const TVeCellMetrics *metrics) : m_length(line.size())
{
    // Stay without a table while every unit so far takes one cell.
    qsizetype i = 0;
    for (; i < line.size(); ++i) {
        if (line[i] == u'\t' || VeUnitCells(line, i, metrics) != 1)
            break;
    }
    if (i == line.size())
        return;
    m_offsets.resize(std::size_t(line.size()) + 1);
    for (qsizetype k = 0; k <= i; ++k)
        m_offsets[std::size_t(k)] = k;
    // Offsets continue from the first unit that is a tab or is not one cell wide; x is 64-bit so
    // that very long lines keep counting.
    std::int64_t x = i;
    for (; i < line.size(); ++i) {
        x = line[i] == u'\t' ? VeNextTabStop(x, tabWidth) : x + VeUnitCells(line, i, metrics);
        m_offsets[std::size_t(i) + 1] = x;
    }
}

int TVeCellLayout::CharIndexToColumn(int charIndex) const
{
    // Indexes 0 and 1 both give column 1.
    if (charIndex < 2)
        return 1;
    const std::int64_t before = std::int64_t(charIndex) - 1;
    if (before <= m_length)
        return VeSaturateToInt(CellOffset(qsizetype(before)) + 1);
    // Past the line end, each extra index adds one cell: for a 5-cell line of 3 units, index 6
    // gives 5 + 2 + 1 = 8.
    return VeSaturateToInt(Cells() + (before - m_length) + 1);
}

int TVeCellLayout::ColumnToCharIndex(int column) const
{
    if (column < 1)
        return 0;
    const std::int64_t cells = Cells();
    // Columns beyond the line map back at one unit per cell, mirroring the branch above.
    if (column > cells)
        return VeSaturateToInt(m_length + (column - cells));
    if (m_offsets.empty())
        return column;
    // The walk stops at the first i with offset(i) >= column.
    const auto it = std::lower_bound(m_offsets.begin(), m_offsets.end(), std::int64_t(column));
    return VeSaturateToInt(it - m_offsets.begin());
}
