// The position a "Go To" entry names.

#include "editcore/VeGotoPosition.h"

#include <gtest/gtest.h>

namespace goto_position_test {

TEST(GotoPosition, ReadsLineAndColumnAbsoluteOrRelative)
{
    // The caret is at line 20, column 8 of a 100-line text.
    const TBufferCoord caret = BufferCoord(8, 20);
    struct Case {
        const char16_t *Text;
        int Line;
        int Char;
    };
    const Case cases[] = {
        {u"12", 12, 8},            // the column stays
        {u"+3", 23, 8},            // three lines down
        {u"-2:5", 18, 5},          // two up, column 5
        {u"10:+4", 10, 12},        // line 10, four columns right
        {u"10:-3", 10, 5},         //
        {u":3", 20, 3},            // the line stays
        {u" 7 ", 7, 8},            // blanks around a number
        {u"abc", 20, 8},           // garbage keeps the line
        {u"5+", 20, 8},            // holds "+" but reads as no number: no move
        {u"1:abc", 1, 8},          // a column of garbage keeps the column
        {u"", 20, 8},              //
        {u"0", 1, 8},              // before the first line
        {u"500", 100, 8},          // past the last line
        {u"-50", 1, 8},            // moved past the first line
        {u"+999999999999", 20, 8}, // does not read as a number
        {u"3:0", 3, 1},            // columns start at 1
        {u"3:-20", 3, 1},          //
        {u"4:9:9", 4, 8},          // the column part "9:9" reads as no number
    };
    for (const Case &c : cases) {
        const TBufferCoord at = ParseGotoPosition(QString::fromUtf16(c.Text), caret, 100);
        EXPECT_EQ(at, BufferCoord(c.Char, c.Line)) << QString::fromUtf16(c.Text).toStdString();
    }
}

TEST(GotoPosition, AnEmptyTextHasLineOne)
{
    EXPECT_EQ(ParseGotoPosition(QStringLiteral("+5"), BufferCoord(1, 1), 0), BufferCoord(1, 1));
}

} // namespace goto_position_test
