// Word wrap without a screen: the rows of the wrap plug-in, kept up to date
// line by line, and the editor's caret, keys and scrolling over rows. Widths
// come from injected cell metrics.

#include "editcore/VeEditCore.h"
#include "editcore/VeEditorCommand.h"
#include "text/VeError.h"
#include "editcore/VeWordWrapPlugin.h"
#include "editcore/VeNullEditView.h"
#include "common/WholeLineHighlighter.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <random>
#include <vector>

namespace word_wrap_test {

namespace {

class SizedView : public TVeNullEditView
{
public:
    void ViewSetScrollBar(TScrollBarKind kind, const TVeScrollBarInfo &info) override { bars[kind] = info; }
    void ViewSetCaretPos(int x, int y) override { caretPos = QPoint(x, y); }
    std::map<TScrollBarKind, TVeScrollBarInfo> bars;
    QPoint caretPos;
};

// One cell a character; the listed ones take more.
class InjectedMetrics : public TVeCellMetrics
{
public:
    int CharCells(char16_t ch) const override
    {
        const auto it = cells.find(ch);
        return it == cells.end() ? 1 : it->second;
    }
    int SupplementaryCharCells(char32_t) const override { return 2; }
    std::map<char16_t, int> cells{{u'\u4E2D', 2}, {u'\u0301', 0}};
};

constexpr int kCell = 8;
constexpr int kRow = 16;

// An editor whose text area is `columns` cells wide and 10 rows high.
struct Editor {
    SizedView view;
    InjectedMetrics metrics;
    TVeEditCore edit;

    explicit Editor(int columns, const QString &text = QString())
    {
        edit.SetView(&view);
        edit.SetCellMetrics(&metrics);
        edit.SetCharExtent(kCell, kRow);
        Resize(columns);
        edit.SetText(text);
    }
    void Resize(int columns)
    {
        edit.SetClientSize(2 + columns * kCell, 10 * kRow);
        edit.SizeOrFontChanged(false);
    }
    TVeWordWrapPlugin &Wrap() { return *edit.WordWrapPlugin(); }
    std::vector<int> Rows()
    {
        std::vector<int> rows;
        for (int r = 1; r <= Wrap().RowCount(); ++r)
            rows.push_back(Wrap().GetRowLength(r));
        return rows;
    }
};

QString Letters(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'a' + char16_t(i % 26));
    return s;
}

// ---------------------------------------------------------------- wrapping

TEST(WordWrapPlugin, RowLimitsFollowTheTextArea)
{
    struct Case {
        int columns;
        int maxRow;
        int minRow;
    } const cases[] = {{80, 80, 54}, {300, 255, 170}, {8, 8, 6}, {2, 2, 2}, {1, 1, 1}, {0, 0, 1}};
    for (const Case &c : cases) {
        Editor e(c.columns, QStringLiteral("x"));
        e.edit.SetWordWrap(true);
        EXPECT_EQ(e.Wrap().MaxRowLength(), c.maxRow) << c.columns;
        EXPECT_EQ(e.Wrap().MinRowLength(), c.minRow) << c.columns;
    }
}

TEST(WordWrapPlugin, WrapsAtBreaksInTheLastThirdElseCutsTheWord)
{
    struct Case {
        const char *name;
        int columns;
        QString line;
        std::vector<int> rows;
    } const cases[] = {
        {"200 letters at 80", 80, Letters(200), {80, 80, 40}},
        {"exactly one row", 80, Letters(80), {80}},
        {"break before the blank", 8, QStringLiteral("abcdefg hij"), {7, 4}},
        {"blank at the minimum is not a break", 8, QStringLiteral("abcdef ghi"), {8, 2}},
        {"break character at the row end", 8, QStringLiteral("abcdefgh ij"), {8, 3}},
        {"punctuation breaks too", 8, QStringLiteral("abcdefg.hij"), {7, 4}},
        {"empty line", 8, QString(), {0}},
        {"400 letters at 300 columns", 300, Letters(400), {255, 145}},
        {"tab cells break like blanks", 8, QStringLiteral("ab\tcdefgh"), {7, 7}},
    };
    for (const Case &c : cases) {
        Editor e(c.columns);
        e.edit.Lines()->Add(c.line);
        e.edit.SetTabWidth(8);
        e.edit.SetWordWrap(true);
        EXPECT_EQ(e.Rows(), c.rows) << c.name;
    }
}

TEST(WordWrapPlugin, WideGlyphsAreNeverSplitAndNeverHangTheWrap)
{
    const QString wide(QChar(u'\u4E2D'));
    struct Case {
        const char *name;
        int columns;
        int wideCells;
        QString line;
        std::vector<int> rows;
    } const cases[] = {
        // "abcdefg" + a glyph of two cells at cells 7..8: it starts the next row.
        {"glyph across the row end", 8, 2, QStringLiteral("abcdefg") + wide + QStringLiteral("hi"), {7, 4}},
        {"glyph ending the row", 8, 2, QStringLiteral("abcdef") + wide + QStringLiteral("hi"), {8, 2}},
        {"only glyphs", 3, 2, wide + wide + wide, {2, 2, 2}},
        {"glyph wider than the row", 3, 5, QStringLiteral("ab") + wide + QStringLiteral("cd"), {2, 5, 2}},
        {"glyph wider than the row at its start", 2, 4, wide + wide, {4, 4}},
        {"zero-width accent rides on its letter", 4, 2, QStringLiteral("abcd\u0301ef"), {4, 2}},
    };
    for (const Case &c : cases) {
        Editor e(c.columns, c.line);
        e.metrics.cells[u'\u4E2D'] = c.wideCells;
        e.edit.CellMetricsChanged();
        e.edit.SetWordWrap(true);
        EXPECT_EQ(e.Rows(), c.rows) << c.name;
    }
}

TEST(WordWrapPlugin, EmptyBufferAndNarrowAreaDescribeNoRows)
{
    Editor empty(80);
    empty.edit.SetWordWrap(true);
    EXPECT_EQ(empty.edit.DisplayLineCount(), 0);
    EXPECT_EQ(empty.Wrap().RowCount(), 0);

    Editor narrow(0, QStringLiteral("abc\r\ndef"));
    narrow.edit.SetWordWrap(true);
    EXPECT_EQ(narrow.Wrap().RowCount(), 0);
    EXPECT_EQ(narrow.edit.DisplayLineCount(), 0);
    EXPECT_EQ(narrow.edit.BufferToDisplayPos(TBufferCoord{3, 2}), (TDisplayCoord{3, 2}));
    EXPECT_EQ(narrow.edit.DisplayToBufferPos(TDisplayCoord{2, 2}), (TBufferCoord{2, 2}));
    // Notifications change nothing while the area is too narrow, and a wider
    // area wraps every line.
    narrow.edit.Lines()->Add(Letters(10));
    EXPECT_EQ(narrow.Wrap().RowCount(), 0);
    narrow.Resize(4);
    EXPECT_EQ(narrow.Rows(), (std::vector<int>{3, 3, 4, 4, 2}));
}

TEST(WordWrapPlugin, ErrorsNameTheirCause)
{
    try {
        TVeWordWrapPlugin plugin(nullptr);
        FAIL() << "created without an editor";
    } catch (const EVeEditError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Owner of TVeWordWrapPlugin must be a TCustomVeEdit"));
    }
    Editor e(8, QStringLiteral("abc"));
    e.edit.SetWordWrap(true);
    for (int row : {0, 2}) {
        try {
            e.Wrap().GetRowLength(row);
            FAIL() << "row " << row;
        } catch (const EListError &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("List index out of bounds (%1)").arg(row));
        }
    }
}

TEST(WordWrapPlugin, ConvertsPositionsBothWays)
{
    Editor e(80, Letters(200) + QStringLiteral("\r\nshort\r\n") + Letters(10));
    e.edit.SetWordWrap(true);
    // Rows: line 1 -> 1..3 (80, 80, 40), line 2 -> 4, line 3 -> 5.
    struct Case {
        TBufferCoord buffer;
        TDisplayCoord display;
    } const toDisplay[] = {
        {{1, 1}, {1, 1}},    {{80, 1}, {80, 1}}, {{81, 1}, {1, 2}}, {{161, 1}, {1, 3}}, {{201, 1}, {41, 3}},
        {{250, 1}, {90, 3}}, {{1, 2}, {1, 4}},   {{7, 3}, {7, 5}},  {{4, 4}, {4, 6}}, // past the last line: rows go on
                                                                                      // one for one
    };
    for (const Case &c : toDisplay)
        EXPECT_EQ(e.edit.BufferToDisplayPos(c.buffer), c.display) << c.buffer.Char << "," << c.buffer.Line;
    struct Back {
        TDisplayCoord display;
        TBufferCoord buffer;
    } const toBuffer[] = {
        {{1, 2}, {81, 1}},    {{500, 1}, {81, 1}}, // past a row's end: just after its last character
        {{500, 3}, {241, 1}},                      // the line's last row: at most the maximum row length + 1
        {{3, 4}, {3, 2}},     {{500, 4}, {81, 2}}, {{2, 7}, {2, 5}}, // past the rows
    };
    for (const Back &c : toBuffer)
        EXPECT_EQ(e.edit.DisplayToBufferPos(c.display), c.buffer) << c.display.Column << "," << c.display.Row;
    EXPECT_EQ(e.edit.LineToRow(2), 4);
    EXPECT_EQ(e.edit.RowToLine(3), 1);
    EXPECT_EQ(e.edit.RowToLine(5), 3);
}

TEST(WordWrapPlugin, DeletingAWrappedLineMovesTheRowsBelowUp)
{
    Editor e(80, QStringLiteral("first\r\n") + Letters(200) + QStringLiteral("\r\nlast"));
    e.edit.SetWordWrap(true);
    ASSERT_EQ(e.Wrap().RowCount(), 5);
    e.edit.Lines()->Delete(1);
    EXPECT_EQ(e.Wrap().RowCount(), 2);
    EXPECT_EQ(e.edit.LineToRow(2), 2);
    EXPECT_EQ(e.Rows(), (std::vector<int>{5, 4}));
    // Putting a long line back grows the rows again.
    e.edit.Lines()->Put(0, Letters(170));
    EXPECT_EQ(e.Rows(), (std::vector<int>{80, 80, 10, 4}));
}

// Random edits of the buffer, after each of which the rows kept up to date
// must equal a fresh wrap of the same text.
TEST(WordWrapPlugin, IncrementalRowsEqualAFreshWrap)
{
    std::mt19937 random(11);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto randomLine = [&] {
        static const char16_t alphabet[] = u"abcdef   .(\t\u4E2D\u0301xyz";
        QString s;
        const int n = pick(3) == 0 ? pick(4) : pick(60);
        for (int i = 0; i < n; ++i)
            s += QChar(alphabet[pick(int(std::size(alphabet)) - 1)]);
        return s;
    };
    for (int columns : {7, 20}) {
        Editor e(columns);
        e.edit.SetTabWidth(4);
        e.edit.SetWordWrap(true);
        TVeEditStringList *lines = e.edit.Lines();
        for (int step = 0; step < 600; ++step) {
            const int count = lines->GetCount();
            switch (pick(5)) {
            case 0:
                lines->Insert(pick(count + 1), randomLine());
                break;
            case 1: {
                const int at = pick(count + 1);
                const int n = 1 + pick(4);
                lines->InsertLines(at, n);
                for (int k = 0; k < n; ++k)
                    if (pick(2))
                        lines->Put(at + k, randomLine());
                break;
            }
            case 2:
                if (count > 0)
                    lines->Delete(pick(count));
                break;
            case 3:
                if (count > 0) {
                    const int at = pick(count);
                    lines->DeleteLines(at, 1 + pick(std::min(3, count - at)));
                }
                break;
            default:
                if (count > 0)
                    lines->Put(pick(count), randomLine());
                break;
            }
            TVeWordWrapPlugin fresh(&e.edit);
            ASSERT_EQ(e.Wrap().LineCount(), fresh.LineCount()) << "step " << step;
            ASSERT_EQ(e.Wrap().RowCount(), fresh.RowCount()) << "step " << step;
            for (int r = 1; r <= fresh.RowCount(); ++r)
                ASSERT_EQ(e.Wrap().GetRowLength(r), fresh.GetRowLength(r)) << "step " << step << " row " << r;
            for (int i = 0; i < fresh.LineCount(); ++i)
                ASSERT_EQ(e.Wrap().FirstRowOfLine(i), fresh.FirstRowOfLine(i)) << "step " << step << " line " << i;
        }
        EXPECT_GT(lines->GetCount(), 0);
    }
}

// ---------------------------------------------------------------- the editor over rows

TEST(WordWrapEditor, SwitchingKeepsTheTopLineAndHidesTheHorizontalBar)
{
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << Letters(25);
    Editor e(10, lines.join(QStringLiteral("\r\n")));
    e.edit.SetTopLine(5);
    e.edit.SetCaretXY(TBufferCoord{1, 6});
    e.edit.SetWordWrap(true);
    EXPECT_EQ(e.edit.DisplayLineCount(), 90); // 30 lines of three rows
    EXPECT_EQ(e.edit.TopLine(), 13);          // line 5's first row
    EXPECT_EQ(e.edit.LeftChar(), 1);
    EXPECT_FALSE(e.view.bars[sbHorizontal].Visible);
    EXPECT_EQ(e.view.bars[sbVertical].Max, 90);
    e.edit.SetWordWrap(false);
    EXPECT_EQ(e.edit.TopLine(), 5);
    EXPECT_EQ(e.edit.DisplayLineCount(), 30);
}

TEST(WordWrapEditor, CaretCrossesRowEndsInTwoSteps)
{
    Editor e(8, QStringLiteral("abcdefg hij"));
    e.edit.SetWordWrap(true);
    e.edit.SetCaretXY(TBufferCoord{7, 1});
    e.edit.CommandProcessor(ecRight, QChar());
    // At char 8 (the blank that starts row 2), shown at the end of row 1.
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{8, 1}));
    EXPECT_TRUE(e.edit.CaretAtEdgeOfRow());
    EXPECT_EQ(e.edit.DisplayXY(), (TDisplayCoord{8, 1}));
    e.edit.CommandProcessor(ecRight, QChar());
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{8, 1}));
    EXPECT_FALSE(e.edit.CaretAtEdgeOfRow());
    EXPECT_EQ(e.edit.DisplayXY(), (TDisplayCoord{1, 2}));
    e.edit.CommandProcessor(ecLeft, QChar());
    EXPECT_TRUE(e.edit.CaretAtEdgeOfRow());
    EXPECT_EQ(e.edit.DisplayXY(), (TDisplayCoord{8, 1}));
    e.edit.CommandProcessor(ecLeft, QChar());
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{7, 1}));
    EXPECT_EQ(e.edit.DisplayXY(), (TDisplayCoord{7, 1}));
    // The caret's pixel follows the row.
    e.edit.CommandProcessor(ecRight, QChar());
    e.edit.CommandProcessor(ecRight, QChar());
    EXPECT_EQ(e.view.caretPos, e.edit.RowColumnToPixels(TDisplayCoord{1, 2}) + e.edit.CaretOffset());
}

TEST(WordWrapEditor, ACharacterWithoutWidthKeepsTheCaretOnItsLine)
{
    // Line 2 starts with an accent of no width: char 2 is in column 1 of the
    // line's first row, which is no continuation row.
    Editor e(8, QStringLiteral("abcdefghijkl\r\n\u0301x"));
    e.edit.SetWordWrap(true);
    e.edit.SetCaretXY(TBufferCoord{2, 2});
    ASSERT_EQ(e.edit.DisplayXY(), (TDisplayCoord{1, 3}));
    e.edit.CommandProcessor(ecLeft, QChar());
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{1, 2}));
    EXPECT_EQ(e.edit.DisplayXY(), (TDisplayCoord{1, 3}));
    EXPECT_EQ(e.edit.DisplayToBufferPos(e.edit.DisplayXY()).Line, 2);
}

TEST(WordWrapEditor, UpAndDownMoveByRows)
{
    Editor e(8, QStringLiteral("abcdefg hij\r\nxy"));
    e.edit.SetWordWrap(true);
    e.edit.SetCaretXY(TBufferCoord{6, 1});
    e.edit.CommandProcessor(ecDown, QChar());
    EXPECT_EQ(e.edit.DisplayXY(), (TDisplayCoord{6, 2}));
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{13, 1})); // past "hij" on the line's last row
    e.edit.CommandProcessor(ecDown, QChar());
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{6, 2}));
    e.edit.CommandProcessor(ecUp, QChar());
    e.edit.CommandProcessor(ecUp, QChar());
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{6, 1})); // the remembered column
    // Rows 4, 4, 2: down from the end of row 1 stays at the end of row 2.
    Editor f(4, Letters(10));
    f.edit.SetWordWrap(true);
    f.edit.SetCaretXY(TBufferCoord{4, 1});
    f.edit.CommandProcessor(ecRight, QChar());
    ASSERT_EQ(f.edit.DisplayXY(), (TDisplayCoord{5, 1}));
    f.edit.CommandProcessor(ecDown, QChar());
    EXPECT_EQ(f.edit.CaretXY(), (TBufferCoord{9, 1}));
    EXPECT_TRUE(f.edit.CaretAtEdgeOfRow());
    EXPECT_EQ(f.edit.DisplayXY(), (TDisplayCoord{5, 2}));
}

TEST(WordWrapEditor, HomeAndEndWorkOnTheCaretsRow)
{
    // Rows at 8 columns: "  abcde " | "fghij  " (trailing blanks of the line).
    Editor e(8, QStringLiteral("  abcde fghij  "));
    e.edit.SetOptions(e.edit.Options() | eoEnhanceHomeKey | eoEnhanceEndKey);
    e.edit.SetWordWrap(true);
    ASSERT_EQ(e.Rows(), (std::vector<int>{7, 8}));
    e.edit.SetCaretXY(TBufferCoord{11, 1}); // row 2, column 4
    e.edit.CommandProcessor(ecLineStart, QChar());
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{8, 1})); // the row's start, not the line's
    e.edit.CommandProcessor(ecLineEnd, QChar());
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{14, 1})); // after the last non-blank
    e.edit.CommandProcessor(ecLineEnd, QChar());
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{16, 1})); // the true line end
    // On the first row Home alternates between the first non-blank and column 1.
    e.edit.SetCaretXY(TBufferCoord{6, 1});
    e.edit.CommandProcessor(ecLineStart, QChar());
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{3, 1}));
    e.edit.CommandProcessor(ecLineStart, QChar());
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{1, 1}));
    // End on a row that is not the line's last goes to the row's end and
    // shows the caret there.
    e.edit.CommandProcessor(ecLineEnd, QChar());
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{8, 1}));
    EXPECT_TRUE(e.edit.CaretAtEdgeOfRow());
    EXPECT_EQ(e.edit.DisplayXY(), (TDisplayCoord{8, 1}));
    // Shift+End from column 1 selects the row.
    e.edit.SetCaretXY(TBufferCoord{1, 1});
    e.edit.CommandProcessor(ecSelLineEnd, QChar());
    EXPECT_EQ(e.edit.SelText(), QStringLiteral("  abcde"));
}

TEST(WordWrapEditor, ClickPastARowsEndKeepsTheCaretOnThatRow)
{
    Editor e(8, QStringLiteral("abcdefg hij\r\nxy"));
    e.edit.SetWordWrap(true);
    // Row 1, far right.
    e.edit.ComputeCaret(2 + 7 * kCell + 3, 2);
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{8, 1}));
    EXPECT_TRUE(e.edit.CaretAtEdgeOfRow());
    EXPECT_EQ(e.edit.DisplayXY(), (TDisplayCoord{8, 1}));
    // Row 2, column 3.
    e.edit.ComputeCaret(2 + 2 * kCell, kRow + 2);
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{10, 1}));
    EXPECT_FALSE(e.edit.CaretAtEdgeOfRow());
    // Below the text: the last row.
    e.edit.ComputeCaret(2, 9 * kRow);
    EXPECT_EQ(e.edit.CaretXY(), (TBufferCoord{1, 2}));
}

TEST(WordWrapEditor, TypingRewrapsAndScrollsByRows)
{
    Editor e(10);
    e.edit.SetWordWrap(true);
    // Words of five letters: rows end at a blank or cut a word.
    for (int i = 0; i < 150; ++i) {
        e.edit.CommandProcessor(ecChar, QChar(i % 6 == 5 ? u' ' : u'a' + char16_t(i % 26)));
        // The caret stays on the last row, inside the window of ten rows.
        ASSERT_EQ(e.edit.DisplayY(), e.edit.DisplayLineCount()) << i;
        ASSERT_EQ(e.edit.TopLine(), std::max(1, e.edit.DisplayY() - 9)) << i;
        ASSERT_EQ(e.edit.WordWrapPlugin()->LineCount(), 1);
    }
    EXPECT_GT(e.edit.DisplayLineCount(), 15);
    e.edit.Lines()->Put(0, Letters(95));
    EXPECT_EQ(e.edit.DisplayLineCount(), 10);
    EXPECT_EQ(e.edit.TopLine(), 1);
}

TEST(WordWrapEditor, OtherWordBreaksWrapAnew)
{
    // The point breaks a word for the editor alone, not for the highlighter,
    // nor once it is an identifier character.
    Editor e(8, QStringLiteral("abcdefg.hij"));
    e.edit.SetWordWrap(true);
    EXPECT_EQ(e.Rows(), (std::vector<int>{7, 4}));
    TWholeLineHighlighter highlighter; // blanks break words, points do not
    e.edit.SetEditHighlighter(&highlighter);
    EXPECT_EQ(e.Rows(), (std::vector<int>{8, 3}));
    e.edit.SetEditHighlighter(nullptr);
    EXPECT_EQ(e.Rows(), (std::vector<int>{7, 4}));
    e.edit.SetAdditionalIdentChars(QStringLiteral("."));
    EXPECT_EQ(e.Rows(), (std::vector<int>{8, 3}));
    e.edit.SetAdditionalIdentChars(QString());
    EXPECT_EQ(e.Rows(), (std::vector<int>{7, 4}));
}

TEST(WordWrapEditor, WiderTextAreaWrapsAnew)
{
    Editor e(10, Letters(100));
    e.edit.SetWordWrap(true);
    EXPECT_EQ(e.edit.DisplayLineCount(), 10);
    e.Resize(50);
    EXPECT_EQ(e.edit.DisplayLineCount(), 2);
    e.edit.SetGutterWidth(200); // 25 columns left
    EXPECT_EQ(e.edit.DisplayLineCount(), 4);
}

} // namespace

TEST(WordWrapEditor, ColumnCopyTakesDisplayRows)
{
    // Line 1 wraps into rows of 10, 10 and 5 letters; line 2 is one short row.
    struct Case {
        const char *name;
        TDisplayCoord from, to;
        bool trim;
        const char16_t *copied;
    };
    const Case cases[] = {
        {"over the rows of a wrapped line and the next", {3, 1}, {6, 4}, false, u"cde\r\nmno\r\nwxy\r\n23 "},
        {"a short last row filled", {4, 2}, {9, 3}, false, u"nopqr\r\nxy   "},
        {"filling off", {4, 2}, {9, 4}, true, u"nopqr\r\nxy\r\n3"},
        {"backwards", {6, 3}, {2, 2}, false, u"lmno\r\nvwxy"},
    };
    for (const Case &c : cases) {
        Editor e(10, Letters(25) + QStringLiteral("\n0123"));
        TVeMemoryClipboard clipboard;
        e.edit.SetClipboard(&clipboard);
        e.edit.SetWordWrap(true);
        ASSERT_EQ(e.Rows(), (std::vector<int>{10, 10, 5, 4}));
        TVeEditorOptions options = e.edit.Options();
        if (c.trim)
            options |= eoTrimTrailingSpaces;
        else
            options &= ~TVeEditorOptions(eoTrimTrailingSpaces);
        e.edit.SetOptions(options);
        e.edit.SetSelectionMode(smColumn);
        e.edit.SetBlockBegin(e.edit.DisplayToBufferPos(c.from));
        e.edit.SetBlockEnd(e.edit.DisplayToBufferPos(c.to));
        EXPECT_EQ(e.edit.SelText(), QString::fromUtf16(c.copied)) << c.name;
        // A cut puts the same text on the clipboard.
        e.edit.CutToClipboard();
        EXPECT_EQ(clipboard.text, QString::fromUtf16(c.copied)) << c.name;
    }
}

TEST(WordWrapEditor, SmartTabReadsTheLineAbove)
{
    // Line 1 wraps into two rows: the second row must not stand in for line 2.
    Editor e(10, Letters(15) + QStringLiteral("\nab  cd\n"));
    e.edit.SetWordWrap(true);
    e.edit.SetOptions(e.edit.Options() | eoSmartTabs | eoTabsToSpaces);
    e.edit.SetCaretXY(BufferCoord(1, 3));
    e.edit.CommandProcessor(ecTab, QChar());
    EXPECT_EQ(e.edit.CaretXY(), BufferCoord(5, 3)) << "under the word after the blanks of line 2";
    // The same without word wrap.
    Editor f(10, Letters(15) + QStringLiteral("\nab  cd\n"));
    f.edit.SetOptions(f.edit.Options() | eoSmartTabs | eoTabsToSpaces);
    f.edit.SetCaretXY(BufferCoord(1, 3));
    f.edit.CommandProcessor(ecTab, QChar());
    EXPECT_EQ(f.edit.CaretXY(), BufferCoord(5, 3));
}

} // namespace word_wrap_test
