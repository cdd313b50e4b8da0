#pragma once
// The cell grid of the editor: every character takes a whole number of cells
// (most one, wide glyphs two or more, characters without width none) and a tab
// reaches the next tab stop. The same arithmetic serves the buffer's expanded
// lengths, the painter and the mapping between character indexes and columns,
// so that caret, mouse and paint agree. The cell counts come from whoever
// knows the font (the text drawer); without one every character takes one cell.

#include <QString>
#include <QStringView>

#include <cstdint>

class TVeCellMetrics
{
public:
    virtual ~TVeCellMetrics() = default;
    // Cells taken by a character of the Basic Multilingual Plane that is not a
    // surrogate; 0 for a character without width.
    virtual int CharCells(char16_t ch) const = 0;
    // Cells taken by a character beyond it (written as a surrogate pair).
    virtual int SupplementaryCharCells(char32_t ch) const = 0;
    // The index, from `from` on, of the first character of text whose cells
    // are not known without measuring it in the font (which may take long,
    // when a fallback font is looked for), or -1. Whoever measures many lines
    // in slices of time measures such characters one at a time.
    virtual qsizetype FirstUnmeasured(QStringView text, qsizetype from) const
    {
        (void)text;
        (void)from;
        return -1;
    }
};

// Tab widths below 1 count as 1.
inline int VeEffectiveTabWidth(int tabWidth) { return tabWidth < 1 ? 1 : tabWidth; }

// Cells of the UTF-16 unit at 0-based index i of text, a tab counted as one
// unit like any other. A high surrogate followed by a low one carries the
// cells of the pair and that low surrogate none; a lone surrogate counts as
// U+FFFD. Without metrics every unit takes one cell.
int VeUnitCells(QStringView text, qsizetype i, const TVeCellMetrics *metrics);

// The cell after a tab that starts at 0-based cell x.
inline std::int64_t VeNextTabStop(std::int64_t x, int tabWidth)
{
    const int w = VeEffectiveTabWidth(tabWidth);
    return x + w - x % w;
}

// A cell count or index cut to the range of int.
inline int VeSaturateToInt(std::int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int(v));
}

// The width of a line in cells.
std::int64_t VeLineCells(QStringView line, int tabWidth, const TVeCellMetrics *metrics);

// The 1-based column of the 1-based character index: the cells of the
// characters before it plus one; an index past the line end adds one column
// per missing character, an index below 2 gives 1.
int VeCharIndexToColumn(QStringView line, int charIndex, int tabWidth, const TVeCellMetrics *metrics);

// The 1-based character index whose cells cover the 1-based column: a column
// inside a tab or a wide glyph gives that character, columns past the end map
// one for one, a column below 1 gives 0.
int VeColumnToCharIndex(QStringView line, int column, int tabWidth, const TVeCellMetrics *metrics);

// The filler that precedes a character in a line expanded at wide glyphs, once
// for each cell it takes beyond the first; never drawn.
constexpr char16_t VE_CELL_FILLER = 0xE000;

// The line with one position per cell where it can be: each tab becomes tab
// characters up to its tab stop (counted in cells), each character that takes
// k > 1 cells is preceded by k - 1 fillers. Characters without width keep
// their position.
QString VeExpandToCells(QStringView line, int tabWidth, const TVeCellMetrics *metrics);

// ExpandAtWideGlyphs: each character that takes k > 1 cells gets k - 1 fillers
// before it; tabs are left as they are.
QString VeExpandAtWideGlyphs(QStringView line, const TVeCellMetrics *metrics);
// ShrinkAtWideGlyphs: the real characters of the positions first .. first +
// count - 1 (1-based) of an expanded text, fillers skipped; count becomes
// their number.
QString VeShrinkAtWideGlyphs(QStringView expanded, int first, int &count);
