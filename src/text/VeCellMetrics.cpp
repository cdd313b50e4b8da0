/*
 * Measures lines on the editor's cell grid. VeUnitCells gives the cells of one UTF-16 unit, and
 * leadingCells adds them up, with a tab jumping to its next stop. The width, index-to-column and
 * column-to-index routines are built on these two, so they all count alike. The expanders put
 * VE_CELL_FILLER before each wide character, and VeShrinkAtWideGlyphs maps positions of such a
 * text back to real characters. No state is shared: each call works only on its arguments.
 */
#include "text/VeCellMetrics.h"

#include <QChar>

#include <algorithm>

int VeUnitCells(QStringView text, qsizetype i, const TVeCellMetrics *metrics)
{
    if (!metrics)
        return 1;
    const char16_t ch = text[i].unicode();
    // A high surrogate carries the cells of the whole pair only when a low surrogate follows it;
    // alone, it counts as U+FFFD.
    if (QChar::isHighSurrogate(ch)) {
        if (i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            return metrics->SupplementaryCharCells(QChar::surrogateToUcs4(ch, text[i + 1].unicode()));
        return metrics->CharCells(u'\uFFFD');
    }
    // A low surrogate that ends a pair gives 0, since the pair's cells were already counted at its
    // high unit.
    if (QChar::isLowSurrogate(ch)) {
        if (i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()))
            return 0;
        return metrics->CharCells(u'\uFFFD');
    }
    return metrics->CharCells(ch);
}

namespace {

// Cells of the first `count` units of the line (the surrogate rule looks at the
// whole line).
std::int64_t leadingCells(QStringView line, qsizetype count, int tabWidth, const TVeCellMetrics *metrics)
{
    std::int64_t x = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (line[i] == u'\t')
            x = VeNextTabStop(x, tabWidth);
        else
            x += VeUnitCells(line, i, metrics);
    }
    return x;
}

} // namespace

std::int64_t VeLineCells(QStringView line, int tabWidth, const TVeCellMetrics *metrics)
{
    return leadingCells(line, line.size(), tabWidth, metrics);
}

int VeCharIndexToColumn(QStringView line, int charIndex, int tabWidth, const TVeCellMetrics *metrics)
{
    if (charIndex < 2)
        return 1;
    // Only the units inside the line are measured. For example, on line "ab" with one cell each,
    // charIndex 5 gives inLine 2 and x 2, plus 2 missing characters, so column 5.
    const qsizetype inLine = std::min<qsizetype>(charIndex - 1, line.size());
    std::int64_t x = leadingCells(line, inLine, tabWidth, metrics);
    x += std::int64_t(charIndex - 1) - inLine; // past the end: one column each
    return VeSaturateToInt(x + 1);
}

int VeColumnToCharIndex(QStringView line, int column, int tabWidth, const TVeCellMetrics *metrics)
{
    std::int64_t x = 0;
    qsizetype i = 0;
    // The loop stops once x reaches the column, so character i (1-based) covers it. For "a\tb"
    // with tab width 4 and column 3: 'a' gives x 1, the tab gives x 4, and the result is 2, the
    // tab. A column below 1 never enters the loop and gives 0.
    while (x < column && i < line.size()) {
        x = line[i] == u'\t' ? VeNextTabStop(x, tabWidth) : x + VeUnitCells(line, i, metrics);
        ++i;
    }
    if (x < column)
        return VeSaturateToInt(std::int64_t(i) + (column - x)); // past the end: one character per column
    return VeSaturateToInt(i);
}

QString VeExpandToCells(QStringView line, int tabWidth, const TVeCellMetrics *metrics)
{
    QString result;
    result.reserve(line.size() + 16);
    std::int64_t x = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\t') {
            // The tab becomes next - x tab characters, so its length in the result equals its
            // cells.
            const std::int64_t next = VeNextTabStop(x, tabWidth);
            result.append(QString(qsizetype(next - x), u'\t'));
            x = next;
            continue;
        }
        // A character without width gets no filler and does not move x, so it keeps its position.
        const int cells = VeUnitCells(line, i, metrics);
        for (int k = 1; k < cells; ++k)
            result.append(QChar(VE_CELL_FILLER));
        result.append(line[i]);
        x += cells;
    }
    return result;
}

QString VeExpandAtWideGlyphs(QStringView line, const TVeCellMetrics *metrics)
{
    QString result;
    result.reserve(line.size() * 2);
    for (qsizetype i = 0; i < line.size(); ++i) {
        // Here a tab counts as one cell, so it stays a single character.
        const int cells = line[i] == u'\t' ? 1 : VeUnitCells(line, i, metrics);
        for (int k = 1; k < cells; ++k)
            result.append(QChar(VE_CELL_FILLER));
        result.append(line[i]);
    }
    return result;
}

QString VeShrinkAtWideGlyphs(QStringView expanded, int first, int &count)
{
    QString result;
    // A first position below 1 counts as 1; j is 0-based.
    qsizetype j = std::max(first, 1) - 1;
    int taken = 0;
    for (int step = 0; step < count && j < expanded.size(); ++step) {
        // Fillers come before their character, so a start inside a wide glyph's fillers takes that
        // glyph.
        while (j < expanded.size() && expanded[j] == QChar(VE_CELL_FILLER))
            ++j;
        if (j >= expanded.size())
            break;
        result.append(expanded[j]);
        ++j;
        ++taken;
    }
    // count is lowered when the text ends before count characters were taken.
    count = taken;
    return result;
}
