#include "editcore/VeCellLayout.h"
#include "text/VeCellMetrics.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace cell_layout_test {

namespace {

// Injected widths: ideographs two cells, combining accents none, characters
// beyond the BMP two, everything else one.
class TestMetrics : public TVeCellMetrics
{
public:
    int CharCells(char16_t ch) const override
    {
        if (ch >= 0x4E00 && ch <= 0x9FFF)
            return 2;
        if (ch >= 0x0300 && ch <= 0x036F)
            return 0;
        return 1;
    }
    int SupplementaryCharCells(char32_t) const override { return 2; }
};

const TestMetrics kMetrics;

} // namespace

TEST(CellLayout, CharIndexToColumn)
{
    const struct {
        const char16_t *line;
        int tabWidth;
        int index;
        int column;
    } cases[] = {
        {u"a\tb", 4, 5, 7},     // tab covers 2..4, b is 5, one past the end is 7
        {u"a\tb", 4, 3, 5},
        {u"\tx", 8, 2, 9},      // a tab at column 1 reaches 9
        {u"abc\tx", 8, 5, 9},   // and after three characters too
        {u"abc", 4, 0, 1},
        {u"abc", 4, -5, 1},
        {u"abc", 4, 10, 10},    // past the end, one column each
        {u"\t", 0, 2, 2},       // tab width 0 counts as 1
        {u"\u4E2Dx", 4, 2, 3},  // a wide glyph takes two cells
        {u"\u4E2D\tx", 4, 3, 5},
        {u"e\u0301x", 4, 3, 2}, // the accent takes none
        {u"a\U0001F600b", 4, 4, 4}, // the pair's cells sit on its first unit
        {u"a\U0001F600b", 4, 3, 4},
        {u"a\U0001F600b", 4, 5, 5},
        {u"", 4, INT_MAX, INT_MAX},
    };
    for (const auto &c : cases) {
        const QStringView line(c.line);
        EXPECT_EQ(VeCharIndexToColumn(line, c.index, c.tabWidth, &kMetrics), c.column)
            << line.toString().toStdString() << " index " << c.index;
        EXPECT_EQ(TVeCellLayout(line, c.tabWidth, &kMetrics).CharIndexToColumn(c.index), c.column)
            << line.toString().toStdString() << " index " << c.index;
    }
    // Without metrics each unit is one cell.
    EXPECT_EQ(VeCharIndexToColumn(u"\u4E2Dx", 2, 4, nullptr), 2);
    EXPECT_EQ(VeLineCells(u"\u4E2D\tx", 4, &kMetrics), 5);
    EXPECT_EQ(VeLineCells(u"\u4E2D\tx", 4, nullptr), 5);
    EXPECT_EQ(VeLineCells(u"\u4E2D\u4E2D\tx", 4, nullptr), 5);
    EXPECT_EQ(VeLineCells(u"\u4E2D\u4E2D\tx", 4, &kMetrics), 9);
}

TEST(CellLayout, ColumnToCharIndex)
{
    const struct {
        const char16_t *line;
        int tabWidth;
        int column;
        int index;
    } cases[] = {
        {u"a\tb", 4, 1, 1},
        {u"a\tb", 4, 2, 2}, // inside the tab: the tab itself
        {u"a\tb", 4, 4, 2},
        {u"a\tb", 4, 5, 3},
        {u"a\tb", 4, 6, 4}, // just past the end
        {u"a\tb", 4, 9, 7}, // past the end, one for one
        {u"\u4E2Dx", 4, 2, 1}, // second cell of the wide glyph
        {u"\u4E2Dx", 4, 3, 2},
        {u"e\u0301x", 4, 2, 3}, // x, not the accent
        {u"a\U0001F600b", 4, 3, 2},
        {u"a\U0001F600b", 4, 4, 4},
        {u"abc", 4, 0, 0},
        {u"abc", 4, INT_MAX, INT_MAX},
    };
    for (const auto &c : cases) {
        const QStringView line(c.line);
        EXPECT_EQ(VeColumnToCharIndex(line, c.column, c.tabWidth, &kMetrics), c.index)
            << line.toString().toStdString() << " column " << c.column;
        EXPECT_EQ(TVeCellLayout(line, c.tabWidth, &kMetrics).ColumnToCharIndex(c.column), c.index)
            << line.toString().toStdString() << " column " << c.column;
    }
}

TEST(CellLayout, CachedLayoutAgreesWithTheWalk)
{
    const std::vector<QString> lines = {
        QString(),
        QStringLiteral("plain ascii only"),
        QStringLiteral("\t\tx\ty \t"),
        QString::fromUtf16(u"\u4E2D\u6587\tmixed e\u0301 \U0001F600 end"),
        QString::fromUtf16(u"lone \xD800 high and \xDC00 low"),
    };
    for (const QString &line : lines) {
        for (int tabWidth : {0, 1, 3, 4, 8}) {
            const TVeCellLayout layout(line, tabWidth, &kMetrics);
            EXPECT_EQ(layout.Cells(), VeLineCells(line, tabWidth, &kMetrics));
            for (int index = -1; index <= line.size() + 3; ++index)
                ASSERT_EQ(layout.CharIndexToColumn(index), VeCharIndexToColumn(line, index, tabWidth, &kMetrics))
                    << line.toStdString() << " tab " << tabWidth << " index " << index;
            for (int column = -1; column <= layout.Cells() + 3; ++column) {
                const int index = layout.ColumnToCharIndex(column);
                ASSERT_EQ(index, VeColumnToCharIndex(line, column, tabWidth, &kMetrics))
                    << line.toStdString() << " tab " << tabWidth << " column " << column;
                // The character found covers the column.
                if (column >= 1 && index <= line.size()) {
                    EXPECT_LE(layout.CellOffset(index - 1) + 1, column);
                    EXPECT_GE(layout.CellOffset(index), column);
                }
            }
        }
    }
    // A plain line keeps no table but answers the same.
    const TVeCellLayout plain(QStringLiteral("abcdef"), 4, &kMetrics);
    EXPECT_EQ(plain.Cells(), 6);
    EXPECT_EQ(plain.UnitCells(2), 1);
    EXPECT_EQ(plain.ColumnToCharIndex(4), 4);
}

} // namespace cell_layout_test
