// The editor control on the offscreen platform: painting on the cell grid,
// the caret, scrolling, the hint, focus, input method and dropped files.

#include "editor/CustomVeEdit.h"
#include "render/VeQtColor.h"
#include "highlight/VePHPSyn.h"
#include "highlight/VeSQLSyn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

namespace edit_control_test {

namespace {

struct Control {
    Control()
    {
        // A 500 by 300 pixel editor with line numbers, so GutterWidth() is wider than the bare
        // text margin.
        edit.resize(500, 300);
        edit.Gutter()->SetShowLineNumbers(true);
        QStringList lines;
        for (int i = 1; i <= 200; ++i)
            lines << QStringLiteral("line %1 text").arg(i);
        edit.SetText(lines.join(QStringLiteral("\r\n")));
        edit.show();
        // Lets the show and resize events run, so that RowHeight, CellWidth and VisibleColumns are
        // settled before any test measures pixels.
        QApplication::processEvents();
    }
    QImage Grab()
    {
        QImage image(edit.viewport()->size(), QImage::Format_RGB32);
        // Any pixel PaintClient leaves untouched stays magenta, and InkColumns then counts it as
        // ink.
        image.fill(Qt::magenta);
        QPainter painter(&image);
        edit.PaintClient(painter, image.rect());
        return image;
    }
    // Columns of the row that hold ink (not the background colour).
    std::vector<int> InkColumns(const QImage &image, int row)
    {
        std::vector<int> columns;
        const QColor background = VeQColor(edit.Color());
        // The top pixel of the row relative to the first visible row. For example, with TopLine 1,
        // row 3 and RowHeight 16 this is 2 * 16 = 32.
        const int top = (row - edit.TopLine()) * edit.RowHeight();
        // Only the columns in view are scanned, so a column scrolled off to the left is never
        // reported.
        for (int col = edit.LeftChar(); col < edit.LeftChar() + edit.VisibleColumns(); ++col) {
            const QPoint at = edit.RowColumnToPixels({col, row});
            bool ink = false;
            // A cell counts as inked as soon as one pixel in its RowHeight by CellWidth box
            // differs from the editor's background colour; both loops stop at that pixel.
            for (int y = top; y < top + edit.RowHeight() && !ink; ++y)
                for (int x = at.x(); x < at.x() + edit.CellWidth() && !ink; ++x)
                    ink = image.pixelColor(x, y) != background;
            if (ink)
                columns.push_back(col);
        }
        return columns;
    }
    TVeEdit edit;
};

TEST(EditControl, TextLandsOnTheCellGrid)
{
    Control c;
    // A right edge of 0 keeps the edge line from adding ink to the columns being checked.
    c.edit.SetRightEdge(0);
    // Index 2 is the third line, which is row 3 in InkColumns.
    c.edit.Lines()->Put(2, QStringLiteral("a\tb  c"));
    const QImage image = c.Grab();
    // a at 1, b after the tab at 9, c at 12.
    EXPECT_EQ(c.InkColumns(image, 3), (std::vector<int>{1, 9, 12}));
    // Scrolled sideways by two columns the same letters move two cells left.
    c.edit.SetLeftChar(3);
    const QImage shifted = c.Grab();
    const std::vector<int> cols = c.InkColumns(shifted, 3);
    // Column 1, which holds "a", is now left of LeftChar 3, so only the tab-aligned "b" and "c"
    // remain.
    EXPECT_EQ(cols, (std::vector<int>{9, 12}));
    // Column 9 is 9 - 3 = 6 cells from the first visible column, and the text starts 2 pixels
    // after the gutter.
    EXPECT_EQ(c.edit.RowColumnToPixels({9, 3}).x(), c.edit.GutterWidth() + 2 + 6 * c.edit.CellWidth());
}

TEST(EditControl, SelectionRightEdgeAndGutterNumbers)
{
    Control c;
    c.edit.SelectedColor()->SetBackground(clBlue);
    c.edit.SetBlockBegin({1, 2});
    c.edit.SetBlockEnd({5, 2});
    c.edit.SetFocus();
    QApplication::processEvents();
    const QImage image = c.Grab();
    const QPoint selected = c.edit.RowColumnToPixels({3, 2});
    // Sampled one pixel below the cell's top so the check stays inside the row.
    EXPECT_EQ(image.pixelColor(selected.x(), selected.y() + 1), VeQColor(clBlue));
    const QPoint unselected = c.edit.RowColumnToPixels({7, 2});
    EXPECT_NE(image.pixelColor(unselected.x(), unselected.y() + 1), VeQColor(clBlue));

    // The right edge at column 80 from the text's left, below the text too.
    c.edit.SetRightEdge(20);
    const QImage edged = c.Grab();
    // With LeftChar 1 this is the left pixel of the cell after column 20.
    const int x = c.edit.GutterWidth() + 2 + 20 * c.edit.CellWidth();
    EXPECT_EQ(edged.pixelColor(x, 3), VeQColor(clSilver));
    // One sample near the top of the viewport and one near its bottom, so the edge line must run
    // the full height.
    EXPECT_EQ(edged.pixelColor(x, edged.height() - 2), VeQColor(clSilver));

    // Line numbers are drawn in the gutter, right-aligned.
    bool ink = false;
    const int g = c.edit.GutterWidth();
    // Scans the right part of the gutter in the first row, where a right-aligned "1" must leave at
    // least one non-gutter pixel.
    for (int y = 0; y < c.edit.RowHeight(); ++y)
        for (int xx = g / 2; xx < g - 4; ++xx)
            ink = ink || image.pixelColor(xx, y) != VeQColor(c.edit.Gutter()->Color());
    EXPECT_TRUE(ink);
    // The far left of the gutter stays plain, which shows the number is not drawn from the left.
    EXPECT_EQ(image.pixelColor(2, 2), VeQColor(c.edit.Gutter()->Color()));
}

TEST(EditControl, CaretSitsAtItsCell)
{
    Control c;
    c.edit.activateWindow();
    c.edit.setFocus();
    QApplication::processEvents();
    // Without focus the caret is never shown, so the checks after this one would be meaningless.
    ASSERT_TRUE(c.edit.hasFocus());
    c.edit.SetCaretXY({4, 3});
    QApplication::processEvents();
    const QPoint cell = c.edit.RowColumnToPixels({4, 3});
    EXPECT_TRUE(c.edit.CaretShowing());
    // The caret starts one pixel left of its cell and is two pixels shorter than the row.
    EXPECT_EQ(c.edit.CaretRect().topLeft(), cell + QPoint(-1, 0));
    EXPECT_EQ(c.edit.CaretRect().height(), c.edit.RowHeight() - 2);
    // Scrolled out of view the caret hides.
    c.edit.SetTopLine(50);
    QApplication::processEvents();
    EXPECT_FALSE(c.edit.CaretShowing());
}

TEST(EditControl, WheelAndScrollBarsMoveTopLineAndTheHintShows)
{
    Control c;
    QWheelEvent wheel(QPointF(100, 50), c.edit.viewport()->mapToGlobal(QPointF(100, 50)), QPoint(), QPoint(0, -240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(c.edit.viewport(), &wheel);
    EXPECT_EQ(c.edit.TopLine(), 7);
    QScrollBar *bar = c.edit.verticalScrollBar();
    EXPECT_EQ(bar->value(), 7);
    // A page step moves TopLine by VisibleRows, and the scroll bar value follows TopLine in both
    // directions.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(c.edit.TopLine(), 7 + c.edit.VisibleRows());
    EXPECT_EQ(bar->value(), c.edit.TopLine());
    // Dragging the thumb shows the hint with the top line.
    bar->setSliderDown(true);
    bar->setSliderPosition(40);
    EXPECT_EQ(c.edit.TopLine(), 40);
    // Asserted so that the next two lines never dereference a null window.
    ASSERT_NE(c.edit.ScrollHintWindow(), nullptr);
    EXPECT_TRUE(c.edit.ScrollHintWindow()->isVisible());
    EXPECT_EQ(c.edit.ScrollHintWindow()->text(), QStringLiteral("Top Line: 40"));
    bar->setSliderDown(false);
    EXPECT_FALSE(c.edit.ScrollHintWindow()->isVisible());
}

TEST(EditControl, FocusReachesHookedHandlersAndImeCommitInserts)
{
    Control c;
    std::vector<TVeEditorCommand> seen;
    // The address of key only identifies the registration of the handler.
    struct Key {
    } key;
    c.edit.RegisterCommandHandler(THookedCommandEvent(&key,
                                                      [&](TVeEditCore *, bool after, bool &, TVeEditorCommand &cmd,
                                                          QChar &, const TVeCommandData &, void *) {
                                                          // The hook runs both before and after each command;
                                                          // only the calls made before are recorded, so each
                                                          // command is counted once.
                                                          if (!after)
                                                              seen.push_back(cmd);
                                                      }),
                                  nullptr);
    QWidget other;
    other.show();
    c.edit.activateWindow();
    c.edit.setFocus();
    QApplication::processEvents();
    // A FocusOut event sent directly makes the editor report ecLostFocus without moving the focus
    // anywhere else.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&c.edit, &out);
    EXPECT_NE(std::find(seen.begin(), seen.end(), ecGotFocus), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), ecLostFocus), seen.end());

    c.edit.SetCaretXY({5, 1});
    // Preedit text is only shown while it is being composed, so the line stays unchanged.
    QInputMethodEvent preedit(QStringLiteral("zh"), {});
    QApplication::sendEvent(&c.edit, &preedit);
    EXPECT_EQ(c.edit.Lines()->Get(0), QStringLiteral("line 1 text"));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u4E2D"));
    QApplication::sendEvent(&c.edit, &commit);
    EXPECT_EQ(c.edit.Lines()->Get(0), QStringLiteral("line\u4E2D 1 text"));
    EXPECT_EQ(c.edit.CaretX(), 6);
    EXPECT_NE(std::find(seen.begin(), seen.end(), ecImeStr), seen.end());
}

TEST(EditControl, UrlDropFiresOnDropFiles)
{
    Control c;
    // Without eoDropFiles the editor would not take URL drops.
    c.edit.SetOptions(c.edit.Options() | eoDropFiles);
    QStringList received;
    QPoint where;
    c.edit.OnDropFiles = [&](TCustomVeEdit *, int x, int y, TUnicodeStrings *files) {
        for (int i = 0; i < files->GetCount(); ++i)
            received << files->Get(i);
        where = QPoint(x, y);
    };
    // A path of more than 400 characters, which must reach OnDropFiles whole.
    const QString longName = QStringLiteral("/tmp/") + QString(400, u'n') + QStringLiteral(".php");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.php")), QUrl::fromLocalFile(longName)});
    // The drag-enter must be accepted before a drop is delivered.
    QDragEnterEvent enter(QPoint(60, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.edit.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(60, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.edit.viewport(), &drop);
    EXPECT_EQ(received, (QStringList{QStringLiteral("/tmp/a.php"), longName}));
    // OnDropFiles receives the drop position in viewport pixels, unchanged.
    EXPECT_EQ(where, QPoint(60, 40));
}

TEST(EditControl, AHighlighterColoursTokensAndIsDroppedWhenFreed)
{
    Control c;
    // Held in a unique_ptr so the test can free it while it is still attached to the editor.
    auto php = std::make_unique<TVePHPSyn>();
    php->GetDefaultAttribute(VE_ATTRIB_KEYWORD)->SetForeground(clRed);
    c.edit.Lines()->Put(0, QStringLiteral("echo 1;"));
    c.edit.SetHighlighter(php.get());
    const QImage image = c.Grab();
    bool red = false;
    // "echo" fills columns 1 to 4 of row 1, so four cells are scanned for red.
    const QPoint at = c.edit.RowColumnToPixels({1, 1});
    for (int y = at.y(); y < at.y() + c.edit.RowHeight(); ++y)
        for (int x = at.x(); x < at.x() + 4 * c.edit.CellWidth(); ++x)
            red = red || image.pixelColor(x, y) == VeQColor(clRed);
    EXPECT_TRUE(red);
    QString token;
    TVeHighlighterAttributes *attri = nullptr;
    // Char 2 lies inside "echo"; the call returns the whole token and the attribute it was
    // coloured with.
    EXPECT_TRUE(c.edit.GetHighlighterAttriAtRowCol({2, 1}, token, attri));
    EXPECT_EQ(token, QStringLiteral("echo"));
    EXPECT_EQ(attri, php->GetDefaultAttribute(VE_ATTRIB_KEYWORD));
    php.reset();
    // Freeing the highlighter detaches it from the editor, so later lookups fail instead of using
    // a freed object.
    EXPECT_EQ(c.edit.Highlighter(), nullptr);
    EXPECT_FALSE(c.edit.GetHighlighterAttriAtRowCol({2, 1}, token, attri));
    c.Grab(); // paints without one
}

TEST(EditControl, BracketMatchingSkipsBracketsInPhpStringsAndComments)
{
    Control c;
    TVePHPSyn php;
    c.edit.Lines()->Put(0, QStringLiteral("f(\"(\", /* ) */ $a[')'], 1);"));
    c.edit.Lines()->Put(1, QStringLiteral("if ($x) { // }"));
    c.edit.Lines()->Put(2, QStringLiteral("}"));
    c.edit.SetHighlighter(&php);
    struct Case {
        TBufferCoord from, to;
    };
    const Case cases[] = {
        {{2, 1}, {26, 1}},  // the call's parentheses, over a string, a comment and a key
        {{26, 1}, {2, 1}},
        {{18, 1}, {22, 1}}, // the brackets around the key
        {{9, 2}, {1, 3}},   // the brace of the next line, not the one in the line comment
    };
    for (const Case &k : cases)
        EXPECT_EQ(c.edit.GetMatchingBracketEx(k.from), k.to) << k.from.Char << "," << k.from.Line;
    // Detaches php before it leaves scope.
    c.edit.SetHighlighter(nullptr);
}

TEST(EditControl, ADialectChangeRecoloursOpenTextFromItsLineStates)
{
    // In MySQL "#" starts a line comment, so the "/*" after it opens nothing;
    // in standard SQL it opens a comment that runs over the next line. The
    // line states of the open text follow the dialect, in a short text
    // (scanned at once) and in one scanned lazily.
    for (const int lazyLines : {TVeEditCore::kDefaultLazyScanLines, 0}) {
        SCOPED_TRACE(lazyLines);
        Control c;
        // Runs once with the default lazy scan and once with 0.
        c.edit.SetLazyScanLines(lazyLines);
        TVeSQLSyn sql;
        sql.SetSQLDialect(sqlMySQL);
        c.edit.Lines()->Put(0, QStringLiteral("# /* note"));
        c.edit.Lines()->Put(1, QStringLiteral("select 1"));
        c.edit.SetHighlighter(&sql);
        QString token;
        TVeHighlighterAttributes *attri = nullptr;
        ASSERT_TRUE(c.edit.GetHighlighterAttriAtRowCol({1, 2}, token, attri));
        EXPECT_EQ(token, QStringLiteral("select"));
        EXPECT_EQ(attri, sql.GetDefaultAttribute(VE_ATTRIB_KEYWORD));

        sql.SetSQLDialect(sqlStandard);
        ASSERT_TRUE(c.edit.GetHighlighterAttriAtRowCol({1, 2}, token, attri));
        EXPECT_EQ(attri, sql.GetDefaultAttribute(VE_ATTRIB_COMMENT));
        EXPECT_EQ(token, QStringLiteral("select 1"));

        // Switching back to MySQL gives back the keyword, so the states are rebuilt each time, not
        // just once.
        sql.SetSQLDialect(sqlMySQL);
        ASSERT_TRUE(c.edit.GetHighlighterAttriAtRowCol({1, 2}, token, attri));
        EXPECT_EQ(attri, sql.GetDefaultAttribute(VE_ATTRIB_KEYWORD));
        // A colour change repaints only: the states stand.
        sql.GetDefaultAttribute(VE_ATTRIB_KEYWORD)->SetForeground(clRed);
        ASSERT_TRUE(c.edit.GetHighlighterAttriAtRowCol({1, 2}, token, attri));
        EXPECT_EQ(attri, sql.GetDefaultAttribute(VE_ATTRIB_KEYWORD));
        // Detaches sql before it is destroyed at the end of each loop pass.
        c.edit.SetHighlighter(nullptr);
    }
}

} // namespace

} // namespace edit_control_test
