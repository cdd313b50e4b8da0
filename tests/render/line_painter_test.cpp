// The line painter without any widget: highlighted PHP lines painted onto an
// image, as a printer page or a preview would get them.

#include "highlight/VePHPSyn.h"
#include "render/TextDrawer.h"
#include "render/VeLinePainter.h"
#include "render/VeQtColor.h"
#include "text/VeEditStringList.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace line_painter_test {

namespace {

struct LinePainterFixture : ::testing::Test {
    LinePainterFixture() : drawer(TFontStyles(), QFont(QStringLiteral("DejaVu Sans Mono"), 10))
    {
        php.GetDefaultAttribute(VE_ATTRIB_KEYWORD)->SetForeground(clRed);
        php.GetDefaultAttribute(VE_ATTRIB_KEYWORD)->SetBackground(clNone);
        php.GetDefaultAttribute(VE_ATTRIB_COMMENT)->SetForeground(clGreen);
        php.GetDefaultAttribute(VE_ATTRIB_COMMENT)->SetBackground(clYellow);
        php.GetDefaultAttribute(VE_ATTRIB_WHITESPACE)->SetBackground(clNone);
        // The comment opened on line 2 goes on over line 3: only the range
        // stored with line 2 tells the painter so.
        lines.SetTextStr(QStringLiteral("echo $a;\n/* open\nstill comment */ echo 1;\n"));
        php.ResetRange();
        for (int i = 0; i < lines.GetCount(); ++i) {
            php.SetLine(lines.Get(i), i);
            while (!php.GetEol())
                php.Next();
            lines.PutRange(i, php.GetRange());
        }
        view.Lines = &lines;
        view.Highlighter = &php;
        view.TabWidth = 4;
        view.CellWidth = drawer.GetCharWidth();
        view.RowHeight = drawer.GetCharHeight();
        view.TextOffset = kLeft;
        view.TopY = kTop;
        view.Color = clWhite;
        view.FontColor = clBlack;
        view.SelectedForeground = clWhite;
        view.SelectedBackground = clBlue;
    }

    QImage Paint(int firstRow = 1, int lastRow = 3)
    {
        QImage image(kLeft + 40 * view.CellWidth, kTop + 5 * view.RowHeight, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        TVeLinePainter linePainter(painter, drawer, view);
        linePainter.PaintRows(QRect(kLeft, kTop, image.width() - kLeft, image.height() - kTop), firstRow, lastRow, 1,
                              40);
        return image;
    }

    // The pixels of cell (column, row), 1-based.
    QRect Cell(int column, int row) const
    {
        return QRect(kLeft + (column - 1) * view.CellWidth, kTop + (row - 1) * view.RowHeight, view.CellWidth,
                     view.RowHeight);
    }
    static bool Holds(const QImage &image, const QRect &rect, TColor color)
    {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.pixelColor(x, y) == VeQColor(color))
                    return true;
        return false;
    }
    // The colour of a cell's top left pixel: its background.
    static QColor BackgroundOf(const QImage &image, const QRect &rect) { return image.pixelColor(rect.topLeft()); }

    static constexpr int kLeft = 30; // a page margin: the painter owns no origin
    static constexpr int kTop = 20;
    TheTextDrawer drawer;
    TVePHPSyn php;
    TVeEditStringList lines;
    TVeLinePaintView view;
};

TEST_F(LinePainterFixture, TokensTakeTheirAttributesAndStoredRangesCarryOver)
{
    const QImage image = Paint();
    // "echo" in the keyword colour on the view's background.
    EXPECT_TRUE(Holds(image, Cell(1, 1).united(Cell(4, 1)), clRed));
    EXPECT_EQ(BackgroundOf(image, Cell(2, 1)), VeQColor(clWhite));
    // Line 3 starts inside the comment of line 2: comment colours up to "*/".
    EXPECT_EQ(BackgroundOf(image, Cell(1, 3)), VeQColor(clYellow));
    EXPECT_TRUE(Holds(image, Cell(1, 3).united(Cell(5, 3)), clGreen));
    EXPECT_EQ(BackgroundOf(image, Cell(16, 3)), VeQColor(clYellow));
    // After the comment the keyword again.
    EXPECT_EQ(BackgroundOf(image, Cell(18, 3)), VeQColor(clWhite));
    EXPECT_TRUE(Holds(image, Cell(18, 3).united(Cell(21, 3)), clRed));
    // Nothing is painted outside the area; the rows below the text are filled.
    EXPECT_EQ(image.pixelColor(kLeft - 1, kTop + 1), QColor(Qt::magenta));
    EXPECT_EQ(image.pixelColor(kLeft + 1, kTop - 1), QColor(Qt::magenta));
    EXPECT_EQ(BackgroundOf(image, Cell(1, 5)), VeQColor(clWhite));
}

TEST_F(LinePainterFixture, SelectionModesPaintTheirCells)
{
    struct Case {
        TVeSelectionMode mode;
        TDisplayCoord start;
        TDisplayCoord end;
        std::vector<std::pair<TDisplayCoord, bool>> cells; // cell, selected
    };
    const std::vector<Case> cases = {
        // Normal: from column 3 of row 1 to column 2 of row 3, past row 2's end.
        {smNormal,
         {3, 1},
         {2, 3},
         {{{2, 1}, false}, {{3, 1}, true}, {{30, 1}, true}, {{30, 2}, true}, {{1, 3}, true}, {{2, 3}, false}}},
        // Column: the band of columns 2..4 on every row, past short lines too.
        {smColumn,
         {2, 1},
         {5, 3},
         {{{1, 2}, false}, {{2, 2}, true}, {{4, 1}, true}, {{4, 3}, true}, {{5, 3}, false}, {{12, 2}, false}}},
        // Line: whole rows.
        {smLine, {5, 2}, {1, 2}, {{{1, 2}, true}, {{35, 2}, true}, {{1, 1}, false}, {{1, 3}, false}}},
    };
    for (const Case &c : cases) {
        view.Selection = TVePaintSelection{true, c.start, c.end, c.mode};
        const QImage image = Paint();
        for (const auto &[cell, selected] : c.cells) {
            const QColor background = BackgroundOf(image, Cell(cell.Column, cell.Row));
            EXPECT_EQ(background == VeQColor(clBlue), selected)
                << "mode " << int(c.mode) << " cell " << cell.Column << "," << cell.Row;
        }
    }
    // Selected text is drawn in the selected foreground.
    view.Selection = TVePaintSelection{true, {1, 1}, {5, 1}, smNormal};
    const QImage image = Paint();
    EXPECT_TRUE(Holds(image, Cell(1, 1).united(Cell(4, 1)), clWhite));
    EXPECT_FALSE(Holds(image, Cell(1, 1).united(Cell(4, 1)), clRed));
}

TEST_F(LinePainterFixture, CaretLineSpecialLinesAndSymbols)
{
    view.ActiveLineColor = clAqua;
    view.CaretLine = 3;
    view.SpecialLineColors = [](int line, TColor &foreground, TColor &background) {
        if (line != 1)
            return false;
        foreground = clMaroon;
        background = clSilver;
        return true;
    };
    view.ShowSpecialChars = true;
    php.GetDefaultAttribute(VE_ATTRIB_WHITESPACE)->SetForeground(clPurple);
    const QImage image = Paint();
    // The caret line colour wins over the comment's own background.
    EXPECT_EQ(BackgroundOf(image, Cell(1, 3)), VeQColor(clAqua));
    EXPECT_EQ(BackgroundOf(image, Cell(30, 3)), VeQColor(clAqua));
    // A special line paints every token in its own colours.
    EXPECT_EQ(BackgroundOf(image, Cell(1, 1)), VeQColor(clSilver));
    EXPECT_TRUE(Holds(image, Cell(1, 1).united(Cell(4, 1)), clMaroon));
    EXPECT_FALSE(Holds(image, Cell(1, 1).united(Cell(4, 1)), clRed));
    // The line-end symbol right after "echo $a;" in the white-space colour,
    // and a bullet for the blank.
    EXPECT_TRUE(Holds(image, Cell(9, 1), clPurple));
    EXPECT_FALSE(Holds(image, Cell(10, 1), clPurple));
    EXPECT_TRUE(Holds(image, Cell(5, 1), clMaroon));

    // Selected, a special line shows the selection colours like any other
    // (its own colours swapped would be white text on a light background).
    view.SpecialLineColors = [](int line, TColor &foreground, TColor &background) {
        if (line != 1)
            return false;
        foreground = clWhite;
        background = clBlue;
        return true;
    };
    view.SelectedForeground = clWhite;
    view.SelectedBackground = clNavy;
    view.Selection = TVePaintSelection{true, {1, 1}, {1, 3}, smNormal};
    const QImage selected = Paint();
    for (const int row : {1, 2}) {
        EXPECT_EQ(BackgroundOf(selected, Cell(2, row)), VeQColor(clNavy)) << row;
        EXPECT_TRUE(Holds(selected, Cell(1, row).united(Cell(4, row)), clWhite)) << row;
    }
}

TEST_F(LinePainterFixture, SymbolsShowOnAWhiteOnWhiteSpaceAttribute)
{
    // The "Space" attribute's default: white on white, as the view.
    TVeHighlighterAttributes *space = php.GetDefaultAttribute(VE_ATTRIB_WHITESPACE);
    space->SetForeground(clWhite);
    space->SetBackground(clWhite);
    lines.SetTextStr(QStringLiteral("<?php\n\techo 1;  \n"));
    php.ResetRange();
    for (int i = 0; i < lines.GetCount(); ++i) {
        php.SetLine(lines.Get(i), i);
        while (!php.GetEol())
            php.Next();
        lines.PutRange(i, php.GetRange());
    }
    // Anything but the white background in the cells.
    auto shows = [](const QImage &image, const QRect &rect) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.pixelColor(x, y) != VeQColor(clWhite))
                    return true;
        return false;
    };
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        // Selected with the selection colours white on white as well.
        if (selected) {
            view.SelectedForeground = clWhite;
            view.SelectedBackground = clWhite;
            view.Selection = TVePaintSelection{true, {1, 1}, {1, 3}, smNormal};
        }
        view.ShowSpecialChars = false;
        const QImage plain = Paint(1, 2);
        EXPECT_FALSE(shows(plain, Cell(1, 2).united(Cell(4, 2))));
        view.ShowSpecialChars = true;
        const QImage image = Paint(1, 2);
        // The tab's arrow, the blanks' bullets and the line-end marks after
        // code on both lines.
        EXPECT_TRUE(shows(image, Cell(1, 2).united(Cell(4, 2)))) << "tab";
        EXPECT_TRUE(shows(image, Cell(12, 2))) << "blank";
        EXPECT_TRUE(shows(image, Cell(14, 2))) << "line end after blanks";
        EXPECT_TRUE(shows(image, Cell(6, 1))) << "line end after code";
        // The background stays the view's.
        EXPECT_EQ(BackgroundOf(image, Cell(2, 2)), VeQColor(clWhite));
    }
    // Where the attribute can be seen, it is used as it is.
    space->SetForeground(clPurple);
    view.Selection = TVePaintSelection();
    const QImage image = Paint(1, 2);
    EXPECT_TRUE(Holds(image, Cell(14, 2), clPurple));
}

} // namespace

} // namespace line_painter_test
