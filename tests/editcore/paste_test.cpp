// Pasting many lines: the text, caret, colours (line ranges), wrapped rows,
// bookmarks and undo come out as if the same text had been typed in, for
// pastes in and after lines, over selections, as whole lines, with every kind
// of line break and with trailing blanks trimmed.

#include "editcore/VeEditCore.h"
#include "editcore/VeEditorCommand.h"
#include "editcore/VeNullEditView.h"
#include "editcore/VeWordWrapPlugin.h"
#include "common/WholeLineHighlighter.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>
#include <vector>

namespace paste_test {

namespace {

// A line's range is the count of '{' so far less the count of '}': a
// brace changes the range of every line below it.
class Braces : public TWholeLineHighlighter
{
protected:
    TVeRange RangeAfter(TVeRange before, const QString &text) const override
    {
        return before + TVeRange(text.count(u'{')) - TVeRange(text.count(u'}'));
    }
};

constexpr int kCell = 8;
constexpr int kRow = 16;

// An editor 20 cells wide and 6 rows high with word wrap and the brace
// highlighter; lazy: rows and ranges of long texts are made when asked.
struct Editor {
    TVeNullEditView view;
    TVeEditCore edit;
    Braces highlighter;
    TVeMemoryClipboard clipboard;

    Editor(const QString &text, TVeEditorOptions options, int lazyLines = INT_MAX)
    {
        edit.SetView(&view);
        edit.SetCharExtent(kCell, kRow);
        edit.SetClientSize(2 + 20 * kCell, 6 * kRow);
        edit.SizeOrFontChanged(false);
        edit.SetOptions(options);
        edit.SetLazyScanLines(lazyLines);
        edit.SetClipboard(&clipboard);
        edit.SetEditHighlighter(&highlighter);
        edit.SetText(text);
        edit.SetWordWrap(true);
    }
    QStringList Lines() const
    {
        QStringList lines;
        edit.Lines()->AssignTo(lines);
        return lines;
    }
    // Every line's range after a full scan.
    std::vector<TVeRange> Ranges()
    {
        edit.EnsureRangesScanned(INT_MAX);
        std::vector<TVeRange> ranges;
        for (int i = 0; i < edit.Lines()->GetCount(); ++i)
            ranges.push_back(edit.Lines()->GetRange(i));
        return ranges;
    }
    // Every line's rows and every row's length, all lines wrapped.
    std::vector<int> Rows()
    {
        TVeWordWrapPlugin &wrap = *edit.WordWrapPlugin();
        wrap.WrapUpTo(INT_MAX);
        while (wrap.WrapSlice(0)) {
        }
        std::vector<int> rows;
        for (int i = 0; i < wrap.LineCount(); ++i)
            rows.push_back(wrap.RowsOfLine(i));
        for (int r = 1; r <= wrap.RowCount(); ++r)
            rows.push_back(wrap.GetRowLength(r));
        return rows;
    }
};

QStringList Split(const QString &text) { return text.split(u'\n'); }

struct PasteCase {
    const char *name;
    const char16_t *before; // lines joined by \n
    TBufferCoord caret;
    TBufferCoord selectionEnd; // {0, 0}: no selection
    const char16_t *pasted;
    bool wholeLines; // the clipboard holds a line block
    bool trim;       // eoTrimTrailingSpaces
    const char16_t *after;
    TBufferCoord caretAfter;
};

const PasteCase kCases[] = {
    {"in the middle of a line, LF", u"abc def\n{ x\nend", {4, 1}, {0, 0}, u"1 {\n22\n333 }", false, false,
     u"abc1 {\n22\n333 } def\n{ x\nend", {6, 3}},
    {"CR LF", u"abc def\n{ x\nend", {4, 1}, {0, 0}, u"1 {\r\n22\r\n333", false, false,
     u"abc1 {\n22\n333 def\n{ x\nend", {4, 3}},
    {"mixed breaks and a break at the end", u"one\ntwo", {2, 2}, {0, 0}, u"a\r\nb\rc\nd {\ne\n", false, false,
     u"one\nta\nb\nc\nd {\ne\nwo", {1, 7}},
    {"at the end of the text", u"x {\ny", {2, 2}, {0, 0}, u"\n}\nlast line that wraps over rows\n", false,
     false, u"x {\ny\n}\nlast line that wraps over rows\n", {1, 5}},
    {"past the end of a line", u"ab\ncd", {5, 1}, {0, 0}, u"{\nz", false, false, u"ab  {\nz\ncd", {2, 2}},
    {"over a selection of lines", u"keep {\ngone\ngone too }\ntail", {3, 1}, {3, 3}, u"P\nQ\nR {", false, false,
     u"keP\nQ\nR {ne too }\ntail", {4, 3}},
    {"whole lines", u"a\nb {\nc", {2, 2}, {0, 0}, u"L1 {\nL2\n", true, false, u"a\nL1 {\nL2\nb {\nc", {1, 4}},
    {"trailing blanks trimmed", u"a b\nc", {2, 1}, {0, 0}, u"x  \ny\t \nz ", false, true, u"ax\ny\nz  b\nc", {3, 3}},
};

class LargePaste : public testing::TestWithParam<PasteCase>
{
};

TEST_P(LargePaste, TextCaretColoursRowsMarksAndUndoAreThoseOfTheTypedText)
{
    const PasteCase &c = GetParam();
    const TVeEditorOptions options = c.trim ? VE_DEFAULT_OPTIONS | eoTrimTrailingSpaces : VE_DEFAULT_OPTIONS;
    const QString before = QString::fromUtf16(c.before);
    Editor e(before, options);
    const int lineCount = e.edit.Lines()->GetCount();
    // Bookmarks on the first and the last line.
    e.edit.SetBookMark(1, 1, 1);
    e.edit.SetBookMark(2, 2, lineCount);
    if (c.selectionEnd.Line > 0)
        e.edit.SetCaretAndSelection(c.selectionEnd, c.caret, c.selectionEnd);
    else
        e.edit.SetCaretXY(c.caret);
    const TBufferCoord caretBefore = e.edit.CaretXY();
    e.clipboard.text = QString::fromUtf16(c.pasted);
    if (c.wholeLines)
        e.clipboard.block = TVeEditCore::MakeBlockData(smLine, e.clipboard.text);
    e.edit.CommandProcessor(ecPaste, QChar());

    const QString after = QString::fromUtf16(c.after);
    EXPECT_EQ(e.Lines(), Split(after));
    EXPECT_EQ(e.edit.CaretXY(), c.caretAfter);
    // The same text set anew gives the same colours and rows.
    Editor typed(after, options);
    EXPECT_EQ(e.Ranges(), typed.Ranges());
    EXPECT_EQ(e.Rows(), typed.Rows());
    // A bookmark below the paste moves with its line, the one above stays.
    const int added = e.edit.Lines()->GetCount() - lineCount;
    int x = 0, y = 0;
    ASSERT_TRUE(e.edit.GetBookMark(2, x, y));
    if (lineCount > std::max(c.caret.Line, c.selectionEnd.Line)) {
        EXPECT_EQ(y, lineCount + added);
    }
    ASSERT_TRUE(e.edit.GetBookMark(1, x, y));
    EXPECT_EQ(y, 1);

    e.edit.Undo();
    EXPECT_EQ(e.Lines(), Split(before));
    // (Whole lines go back to the start of the line they were pasted at.)
    EXPECT_EQ(e.edit.CaretXY(), c.wholeLines ? (TBufferCoord{1, caretBefore.Line}) : caretBefore);
    EXPECT_EQ(e.Ranges(), Editor(before, options).Ranges());
    e.edit.Redo();
    EXPECT_EQ(e.Lines(), Split(after));
    EXPECT_EQ(e.edit.CaretXY(), c.caretAfter);
    EXPECT_EQ(e.Ranges(), typed.Ranges());
    EXPECT_EQ(e.Rows(), typed.Rows());
    // The pasted lines change one at a time like any other.
    e.edit.SetCaretXY({1, 2});
    e.edit.CommandProcessor(ecChar, u'q');
    QStringList edited = Split(after);
    edited[1].prepend(u'q');
    EXPECT_EQ(e.Lines(), edited);
    EXPECT_EQ(e.Ranges(), Editor(edited.join(u'\n'), options).Ranges());
}

INSTANTIATE_TEST_SUITE_P(Cases, LargePaste, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PasteCase> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(LargePasteInALongText, RowsAndColoursFollowInIdleTimeAsInTheTypedText)
{
    // A long text, rows and ranges made when asked: a paste of many lines
    // in the middle of a line wraps and colours what is shown at once, the
    // rest later, and ends as the same text set anew.
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines << QStringLiteral("line %1 %2").arg(i).arg(i % 7 == 0 ? QStringLiteral("{ words to wrap") : QString());
    QStringList block;
    for (int i = 0; i < 2500; ++i)
        block << QStringLiteral("pasted %1 %2").arg(i).arg(i % 5 == 0 ? QStringLiteral("} and a long tail") : QString());
    const QString before = lines.join(u'\n');
    Editor e(before, VE_DEFAULT_OPTIONS, 1000);
    e.edit.SetCaretXY({3, 1500});
    e.clipboard.text = block.join(QStringLiteral("\r\n"));
    e.edit.CommandProcessor(ecPaste, QChar());
    EXPECT_TRUE(e.edit.WordWrapPlugin()->WrapPending()) << "the lines not shown are wrapped later";

    QStringList expected = lines;
    expected[1499] = QStringLiteral("li") + block.first();
    for (int i = 1; i < block.size(); ++i)
        expected.insert(1499 + i, block[i]);
    expected[1499 + block.size() - 1] += lines[1499].mid(2);
    EXPECT_EQ(e.Lines(), expected);
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{int(block.last().size()) + 1, 1499 + int(block.size())}));
    Editor typed(expected.join(u'\n'), VE_DEFAULT_OPTIONS, 1000);
    EXPECT_EQ(e.Ranges(), typed.Ranges());
    EXPECT_EQ(e.Rows(), typed.Rows());
    e.edit.Undo();
    EXPECT_EQ(e.Lines(), lines);
    EXPECT_EQ(e.Rows(), Editor(before, VE_DEFAULT_OPTIONS, 1000).Rows());
}

} // namespace

} // namespace paste_test
