// The editor's scroll bars on the offscreen platform: typing that leaves
// their ranges as they were does not repaint them, and they follow the text
// when it grows and when word wrap leaves nothing to scroll sideways.

#include "editor/CustomVeEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

namespace scroll_bars_test {

namespace {

// Counts the paints of the widgets it watches.
class TPaintCounter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
    int Paints = 0;
};

TEST(ScrollBars, TypingThatLeavesTheRangesRepaintsNoScrollBar)
{
    TVeEdit edit;
    edit.resize(400, 300);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("line %1").arg(i);
    lines[100] = QString(300, u'w'); // wider than the window
    edit.SetText(lines.join(QStringLiteral("\r\n")));
    edit.show();
    QApplication::processEvents();
    ASSERT_TRUE(edit.horizontalScrollBar()->isVisible());
    ASSERT_TRUE(edit.verticalScrollBar()->isVisible());
    const int rows = edit.verticalScrollBar()->maximum();

    TPaintCounter counter;
    edit.horizontalScrollBar()->installEventFilter(&counter);
    edit.verticalScrollBar()->installEventFilter(&counter);
    edit.SetCaretXY({3, 2});
    QApplication::processEvents();
    counter.Paints = 0;
    for (int i = 0; i < 10; ++i) {
        edit.CommandProcessor(ecChar, u'x');
        QApplication::processEvents();
    }
    EXPECT_EQ(edit.Lines()->Get(1), QStringLiteral("lixxxxxxxxxxne 1"));
    EXPECT_EQ(counter.Paints, 0);

    // New lines: the vertical bar covers them.
    for (int i = 0; i < 50; ++i)
        edit.CommandProcessor(ecLineBreak, QChar());
    QApplication::processEvents();
    EXPECT_EQ(edit.verticalScrollBar()->maximum(), rows + 50);
    // Word wrap leaves nothing to scroll sideways: that bar goes.
    edit.SetWordWrap(true);
    QApplication::processEvents();
    EXPECT_FALSE(edit.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(edit.verticalScrollBar()->isVisible());
}

} // namespace

} // namespace scroll_bars_test
