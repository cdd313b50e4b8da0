// Any UTF-16 text, tab width and column: the walking routines and the cached
// layout agree, a column maps to a character whose cells cover it, and the
// mapping never goes backwards.

#include "editcore/VeCellLayout.h"
#include "text/VeCellMetrics.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Widths chosen by the characters themselves, zero-width ones included.
class FuzzMetrics : public TVeCellMetrics
{
public:
    int CharCells(char16_t ch) const override { return ch % 5 == 0 ? 0 : (ch % 7 == 0 ? 3 : (ch % 3 == 0 ? 2 : 1)); }
    int SupplementaryCharCells(char32_t ch) const override { return int(ch % 3); }
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int tabWidth = int(data[0] % 20) - 2;
    const bool withMetrics = data[1] & 1;
    data += 2;
    size -= 2;
    if (size > 2048)
        size = 2048; // the checks below walk the line once per position
    QString line(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(line.data(), data, (size / 2) * 2);

    const FuzzMetrics fuzzMetrics;
    const TVeCellMetrics *metrics = withMetrics ? &fuzzMetrics : nullptr;
    const TVeCellLayout layout(line, tabWidth, metrics);
    check(layout.Cells() == VeLineCells(line, tabWidth, metrics));

    int previousColumn = 0;
    for (int index = -1; index <= int(line.size()) + 2; ++index) {
        const int column = layout.CharIndexToColumn(index);
        check(column == VeCharIndexToColumn(line, index, tabWidth, metrics));
        check(column >= previousColumn);
        previousColumn = column;
    }
    int previousIndex = 0;
    for (int column = 0; column <= int(layout.Cells()) + 2; ++column) {
        const int index = layout.ColumnToCharIndex(column);
        check(index == VeColumnToCharIndex(line, column, tabWidth, metrics));
        check(index >= previousIndex);
        previousIndex = index;
        if (column >= 1 && index >= 1 && index <= line.size())
            check(layout.CellOffset(index - 1) < column && layout.CellOffset(index) >= column);
    }
    return 0;
}
