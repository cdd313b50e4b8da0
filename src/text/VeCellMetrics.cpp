#include "text/VeCellMetrics.h"

#include <QChar>

#include <algorithm>

int VeUnitCells(QStringView text, qsizetype i, const TVeCellMetrics *metrics)
{
    if (!metrics)
        return 1;
    const char16_t ch = text[i].unicode();
    if (QChar::isHighSurrogate(ch)) {
        if (i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            return metrics->SupplementaryCharCells(QChar::surrogateToUcs4(ch, text[i + 1].unicode()));
        return metrics->CharCells(u'\uFFFD');
    }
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
    const qsizetype inLine = std::min<qsizetype>(charIndex - 1, line.size());
    std::int64_t x = leadingCells(line, inLine, tabWidth, metrics);
    x += std::int64_t(charIndex - 1) - inLine; // past the end: one column each
    return VeSaturateToInt(x + 1);
}

int VeColumnToCharIndex(QStringView line, int column, int tabWidth, const TVeCellMetrics *metrics)
{
    std::int64_t x = 0;
    qsizetype i = 0;
    while (x < column && i < line.size()) {
        x = line[i] == u'\t' ? VeNextTabStop(x, tabWidth) : x + VeUnitCells(line, i, metrics);
        ++i;
    }
    if (x < column)
        return VeSaturateToInt(std::int64_t(i) + (column - x)); // past the end: one character per column
    return VeSaturateToInt(i);
}
