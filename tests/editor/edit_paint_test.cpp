// The control's painting seen from outside: marks in the gutter and the clicks
// on them, its frame, and what a transient drawing makes it repaint.

#include "editor/CustomVeEdit.h"
#include "render/ImageList.h"
#include "render/VeQtColor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>

namespace edit_paint_test {

namespace {

// A 400 by 300 pixel editor holding 100 lines with no line numbers. Grab renders the viewport
// through PaintClient into an image of the viewport's size.
struct PaintControl {
    PaintControl()
    {
        edit.resize(400, 300);
        QStringList lines;
        for (int i = 1; i <= 100; ++i)
            lines << QStringLiteral("line %1 text").arg(i);
        edit.SetText(lines.join(QStringLiteral("\r\n")));
        edit.show();
        QApplication::processEvents();
    }
    QImage Grab()
    {
        QImage image(edit.viewport()->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        edit.PaintClient(painter, image.rect());
        return image;
    }
    TVeEdit edit;
};

QImage filled(QColor color)
{
    // A solid 10 by 10 picture, the same size as the image list, so each mark shows as one block
    // of colour.
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(EditPaint, GutterClicksHitTheMarkDrawnThere)
{
    PaintControl c;
    TImageList images(10, 10);
    const QColor colours[] = {Qt::red, Qt::blue, Qt::green};
    for (const QColor &colour : colours)
        images.Add(filled(colour));
    // Image index 0 is red, 1 is blue and 2 is green.
    c.edit.BookMarkOptions()->SetBookmarkImages(&images);
    // Line 2: a bookmark (drawn first) and a plain mark beside it. Line 3: two
    // bookmarks, drawn one over the other.
    c.edit.SetBookMark(0, 1, 2);
    auto plain = std::make_unique<TVeEditMark>(&c.edit);
    plain->SetLine(2);
    plain->SetImage(1);
    plain->SetVisible(true);
    TVeEditMark *plainMark = c.edit.Marks()->Add(std::move(plain));
    c.edit.SetBookMark(1, 1, 3);
    c.edit.SetBookMark(2, 1, 3);
    TVeEditMark *clicked = nullptr;
    int clickedLine = 0;
    c.edit.OnGutterClick = [&](TVeEditCore *, TMouseButton, int, int, int line, TVeEditMark *mark) {
        clicked = mark;
        clickedLine = line;
    };
    const struct {
        int leftMargin;
        int xOffset;
    } settings[] = {{2, 12}, {4, 14}, {0, 11}};
    for (const auto &s : settings) {
        c.edit.BookMarkOptions()->SetLeftMargin(s.leftMargin);
        c.edit.BookMarkOptions()->SetXoffset(s.xOffset);
        const QImage image = c.Grab();
        // Every pixel of each picture shown, clicked, names the mark drawn there.
        const struct {
            int line;
            QColor colour;
            TVeEditMark *mark;
        } shown[] = {{2, Qt::red, c.edit.BookMark(0)}, {2, Qt::blue, plainMark}, {3, Qt::green, c.edit.BookMark(2)}};
        for (const auto &picture : shown) {
            const int y = (picture.line - 1) * c.edit.RowHeight() + 2;
            int seen = 0;
            for (int x = 0; x < c.edit.GutterWidth(); ++x) {
                if (image.pixelColor(x, y) != picture.colour)
                    continue;
                ++seen;
                // Reset before each click so that a value left by the previous click cannot pass
                // the check.
                clicked = nullptr;
                QTest::mouseClick(c.edit.viewport(), Qt::LeftButton, {}, QPoint(x, y));
                EXPECT_EQ(clickedLine, picture.line);
                EXPECT_EQ(clicked, picture.mark) << "margin " << s.leftMargin << " offset " << s.xOffset << " x " << x;
            }
            // Ten pixels, the picture's full width, so each picture is drawn whole and not covered
            // by the other one on its row.
            EXPECT_EQ(seen, 10) << "margin " << s.leftMargin << " offset " << s.xOffset;
        }
    }
    // Detaches the images before the TImageList leaves scope.
    c.edit.BookMarkOptions()->SetBookmarkImages(nullptr);
}

TEST(EditPaint, BorderStyleSetsTheFrame)
{
    PaintControl c;
    EXPECT_EQ(c.edit.BorderStyle(), bsSingle);
    ASSERT_GT(c.edit.frameWidth(), 0);
    const int framed = c.edit.ClientWidth();
    // processEvents lets the frame change reach the viewport geometry before it is measured.
    c.edit.SetBorderStyle(bsNone);
    QApplication::processEvents();
    EXPECT_EQ(c.edit.BorderStyle(), bsNone);
    EXPECT_EQ(c.edit.frameWidth(), 0);
    // The text area takes the frame's room.
    EXPECT_EQ(c.edit.ClientWidth(), c.edit.viewport()->width());
    EXPECT_GT(c.edit.ClientWidth(), framed);
    c.edit.SetBorderStyle(bsSingle);
    QApplication::processEvents();
    EXPECT_GT(c.edit.frameWidth(), 0);
    EXPECT_EQ(c.edit.ClientWidth(), framed);
}

// The region the viewport repaints.
struct PaintSpy : QObject {
    // Adds up the region of every viewport paint event and returns false so painting still goes
    // ahead.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
    QRegion painted;
};

TEST(EditPaint, TransientDrawingsRepaintOnlyTheirRowsAndLockedPairsFireOnce)
{
    PaintControl c;
    c.edit.Gutter()->SetShowLineNumbers(true);
    int before = 0;
    int after = 0;
    // A mark on the caret's cell, as bracket highlighting draws one.
    c.edit.OnPaintTransient = [&](TCustomVeEdit *sender, QPainter &canvas, TTransientType type) {
        (type == ttBefore ? before : after) += 1;
        const QRect cell(sender->RowColumnToPixels(sender->DisplayXY()),
                         QSize(sender->CellWidth(), sender->RowHeight()));
        // The ttBefore pass erases the mark with the background colour; the ttAfter pass draws it
        // yellow at the new caret cell.
        canvas.fillRect(cell, type == ttAfter ? QColor(Qt::yellow) : VeQColor(sender->Color()));
    };
    c.edit.SetCaretXY({3, 3});
    QApplication::processEvents();
    PaintSpy spy;
    // Installed after the first caret move has been painted, so the spy only sees the repaint
    // caused by moving from {3, 3} to {5, 10}.
    c.edit.viewport()->installEventFilter(&spy);
    c.edit.SetCaretXY({5, 10});
    QApplication::processEvents();
    auto rowPainted = [&](int row) {
        // Checks a point in the middle of the row, 40 pixels into the text.
        const int y = (row - c.edit.TopLine()) * c.edit.RowHeight() + c.edit.RowHeight() / 2;
        return spy.painted.contains(QPoint(c.edit.GutterWidth() + 40, y));
    };
    // The mark leaves row 3 and comes to row 10; nothing else is repainted.
    EXPECT_TRUE(rowPainted(3));
    EXPECT_TRUE(rowPainted(10));
    EXPECT_FALSE(rowPainted(6));
    EXPECT_FALSE(rowPainted(15));
    // A gutter point well below both rows must not be repainted.
    EXPECT_FALSE(spy.painted.contains(QPoint(c.edit.GutterWidth() / 2, c.edit.RowHeight() * 15)));

    // Backspace joining two lines moves the caret inside: one pair fires.
    before = after = 0;
    c.edit.SetCaretXY({1, 5});
    // Moving the caret on its own fires one ttBefore.
    ASSERT_EQ(before, 1);
    before = after = 0;
    c.edit.CommandProcessor(ecDeleteLastChar, QChar(), {});
    EXPECT_EQ(c.edit.CaretY(), 4);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(c.edit.PaintTransientLock(), 0);

    // Nested locked pairs fire at the outer ends only.
    before = after = 0;
    // The locked calls nest: only the first ttBefore and the last ttAfter fire, and the caret move
    // in between fires nothing.
    c.edit.DoOnPaintTransientEx(ttBefore, true);
    c.edit.DoOnPaintTransientEx(ttBefore, true);
    c.edit.SetCaretXY({2, 7});
    c.edit.DoOnPaintTransientEx(ttAfter, true);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);
    c.edit.DoOnPaintTransientEx(ttAfter, true);
    EXPECT_EQ(after, 1);
    c.edit.viewport()->removeEventFilter(&spy);
}

} // namespace

} // namespace edit_paint_test
