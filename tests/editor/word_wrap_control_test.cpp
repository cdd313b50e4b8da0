// The editor control with word wrap on the offscreen platform: rows are
// painted with the continuation mark in the gutter, the caret walks through
// them, and an area too narrow for a row paints without raising.

#include "editor/CustomVeEdit.h"
#include "render/VeQtColor.h"
#include "editcore/VeWordWrapPlugin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

namespace word_wrap_control_test {

namespace {

QString Letters(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'a' + char16_t(i % 26));
    return s;
}

struct Control {
    Control()
    {
        edit.resize(400, 300);
        edit.SetRightEdge(0);
        edit.show();
        QApplication::processEvents();
    }
    QImage Grab()
    {
        QImage image(edit.viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        edit.PaintClient(painter, image.rect());
        return image;
    }
    // Whether any pixel of the rectangle differs from the colour.
    static bool HasInk(const QImage &image, const QRect &rect, const QColor &background)
    {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.pixelColor(x, y) != background)
                    return true;
        return false;
    }
    // The text cells of a row that hold ink.
    int InkCells(const QImage &image, int row)
    {
        int count = 0;
        const QColor background = VeQColor(edit.Color());
        for (int col = 1; col <= edit.VisibleColumns(); ++col) {
            const QPoint at = edit.RowColumnToPixels({col, row});
            if (HasInk(image, QRect(at.x(), at.y(), edit.CellWidth(), edit.RowHeight()), background))
                ++count;
        }
        return count;
    }
    TVeEdit edit;
};

TEST(WordWrapControl, PaintsRowsWithTheContinuationMark)
{
    Control c;
    c.edit.Gutter()->SetWidth(40);
    const int columns = c.edit.VisibleColumns();
    ASSERT_GT(columns, 10);
    // One line of three rows: the first ends at a blank, the second cuts a
    // word; then a short line.
    c.edit.SetText(Letters(columns - 3) + QStringLiteral(" ") + Letters(columns - 1 + columns / 2) +
                   QStringLiteral("\r\nend"));
    c.edit.SetWordWrap(true);
    ASSERT_EQ(c.edit.DisplayLineCount(), 4);
    EXPECT_FALSE(c.edit.horizontalScrollBar()->isVisible());
    const QImage image = c.Grab();
    // Nothing of the next row shows after a row's end.
    EXPECT_EQ(c.InkCells(image, 1), columns - 3);
    EXPECT_EQ(c.InkCells(image, 2), columns - 1);
    EXPECT_EQ(c.InkCells(image, 3), columns / 2);
    EXPECT_EQ(c.InkCells(image, 4), 3);
    EXPECT_EQ(c.InkCells(image, 5), 0);

    // The mark sits in the gutter of the continuation rows only.
    const int glyphWidth = c.edit.WordWrapGlyph()->Width();
    ASSERT_GT(glyphWidth, 0);
    const int x = c.edit.GutterWidth() - c.edit.Gutter()->RightOffset() - 2 - glyphWidth;
    const QColor gutter = VeQColor(c.edit.Gutter()->Color());
    auto markIn = [&](int row) {
        const int top = (row - 1) * c.edit.RowHeight();
        return Control::HasInk(image, QRect(x, top, glyphWidth, c.edit.RowHeight()), gutter);
    };
    EXPECT_FALSE(markIn(1));
    EXPECT_TRUE(markIn(2));
    EXPECT_TRUE(markIn(3));
    EXPECT_FALSE(markIn(4));

    c.edit.SetWordWrap(false);
    EXPECT_EQ(c.edit.DisplayLineCount(), 2);
    EXPECT_EQ(c.InkCells(c.Grab(), 2), 3);
}

TEST(WordWrapControl, CaretWalksThroughRows)
{
    Control c;
    const int columns = c.edit.VisibleColumns();
    c.edit.SetText(Letters(columns * 2 + 3));
    c.edit.SetWordWrap(true);
    c.edit.setFocus();
    QApplication::processEvents();
    c.edit.SetCaretXY(TBufferCoord{3, 1});
    const QRect first = c.edit.CaretRect();
    QTest::keyClick(&c.edit, Qt::Key_Down);
    EXPECT_EQ(c.edit.CaretXY(), (TBufferCoord{columns + 3, 1}));
    const QRect second = c.edit.CaretRect();
    EXPECT_EQ(second.top() - first.top(), c.edit.RowHeight());
    EXPECT_EQ(second.left(), first.left());
    // End goes to the end of the row: the caret is drawn after its last cell.
    QTest::keyClick(&c.edit, Qt::Key_End);
    EXPECT_EQ(c.edit.DisplayXY(), (TDisplayCoord{columns + 1, 2}));
    EXPECT_EQ(c.edit.CaretRect().top(), second.top());
    EXPECT_EQ(c.edit.CaretRect().left(), c.edit.RowColumnToPixels({columns + 1, 2}).x() + c.edit.CaretOffset().x());
    // Right: the same character, now at the start of row 3.
    QTest::keyClick(&c.edit, Qt::Key_Right);
    EXPECT_EQ(c.edit.DisplayXY(), (TDisplayCoord{1, 3}));
    EXPECT_EQ(c.edit.CaretRect().top(), second.top() + c.edit.RowHeight());
    // Typing there wraps the line anew and repaints.
    QTest::keyClicks(&c.edit, QStringLiteral("XY"));
    EXPECT_EQ(c.edit.Lines()->Get(0).mid(columns * 2, 2), QStringLiteral("XY"));
    EXPECT_EQ(c.edit.DisplayXY(), (TDisplayCoord{3, 3}));
}

TEST(WordWrapControl, ANarrowAreaPaintsEmptyRowsWithoutRaising)
{
    Control c;
    c.edit.SetText(QStringLiteral("abc\r\ndef"));
    c.edit.SetWordWrap(true);
    // Narrower than one character: no rows.
    c.edit.Gutter()->SetWidth(c.edit.viewport()->width() - 3);
    ASSERT_EQ(c.edit.VisibleColumns(), 0);
    EXPECT_EQ(c.edit.WordWrapPlugin()->RowCount(), 0);
    EXPECT_NO_THROW(c.Grab());
    c.edit.Gutter()->SetWidth(30);
    EXPECT_EQ(c.edit.DisplayLineCount(), 2);
    EXPECT_EQ(c.InkCells(c.Grab(), 2), 3);
}

} // namespace

} // namespace word_wrap_control_test
