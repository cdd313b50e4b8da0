// Word wrap in a long text: rows for the lines asked about first, the rest
// later. Whatever the order, the rows come out as an eager wrap makes them.

#include "editcore/VeEditCore.h"
#include "editcore/VeEditorCommand.h"
#include "editcore/VeNullEditView.h"
#include "editcore/VeWordWrapPlugin.h"
#include "common/RememberingMetrics.h"
#include "common/LoadedText.h"
#include "common/WholeLineHighlighter.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <climits>
#include <random>
#include <vector>

namespace lazy_wrap_test {

namespace {

constexpr int kCell = 8;
constexpr int kRow = 16;

// The edits the tests make at random.
enum class Change { Replace, Insert, Delete, Paste, LineBreak };

// An editor 30 cells wide and 10 rows high, wrapping lazily or eagerly.
struct Editor {
    TVeNullEditView view;
    TVeEditCore edit;

    Editor(const QString &text, bool lazy)
    {
        edit.SetView(&view);
        edit.SetCharExtent(kCell, kRow);
        edit.SetClientSize(2 + 30 * kCell, 10 * kRow);
        edit.SizeOrFontChanged(false);
        edit.SetLazyScanLines(lazy ? 0 : INT_MAX);
        edit.SetText(text);
        edit.SetWordWrap(true);
    }
    TVeWordWrapPlugin &Wrap() { return *edit.WordWrapPlugin(); }
    // One edit at the line (1-based): the line replaced by the piece, the
    // piece inserted before it, the lines from it to lastLine deleted, the
    // piece pasted at the column, or a line break at its start.
    void Make(Change change, int line, int lastLine, int column, const QString &piece)
    {
        switch (change) {
        case Change::Replace:
            edit.Lines()->Put(line - 1, piece);
            break;
        case Change::Insert:
            edit.Lines()->Insert(line - 1, piece);
            break;
        case Change::Delete:
            edit.Lines()->DeleteLines(line - 1, lastLine - line + 1);
            break;
        case Change::Paste:
            edit.SetCaretXY({column, line});
            edit.SetSelText(piece);
            break;
        case Change::LineBreak:
            edit.SetCaretXY({1, line});
            edit.CommandProcessor(ecLineBreak, QChar());
            break;
        }
    }
    // Every line's first row and row count, and every row's length.
    std::vector<int> Shape()
    {
        std::vector<int> shape;
        for (int i = 0; i < Wrap().LineCount(); ++i) {
            shape.push_back(Wrap().FirstRowOfLine(i));
            shape.push_back(Wrap().RowsOfLine(i));
        }
        for (int r = 1; r <= Wrap().RowCount(); ++r)
            shape.push_back(Wrap().GetRowLength(r));
        return shape;
    }
};

QString RandomText(std::mt19937 &rng, int lines)
{
    QStringList out;
    for (int i = 0; i < lines; ++i) {
        QString line;
        const int words = int(rng() % 25);
        for (int w = 0; w < words; ++w)
            line += QString(int(1 + rng() % 9), QChar(u'a' + char16_t(rng() % 26))) + (rng() % 5 ? u' ' : u'\t');
        out << line;
    }
    return out.join(u'\n');
}

TEST(LazyWordWrap, QuestionsWrapWhatTheyAskAboutAndTheRestFollowsInSlices)
{
    std::mt19937 rng(11);
    const QString text = RandomText(rng, 8000);
    Editor lazy(text, true), eager(text, false);
    EXPECT_LT(lazy.Wrap().WrappedTo(), 4000) << "only the lines about the view are wrapped at once";
    EXPECT_LT(lazy.edit.DisplayLineCount(), eager.edit.DisplayLineCount()) << "one row a line until wrapped";

    // A far line asked about is wrapped through, with all lines before it.
    const TDisplayCoord far = lazy.edit.BufferToDisplayPos({5, 5000});
    EXPECT_GE(lazy.Wrap().WrappedTo(), 5000);
    EXPECT_TRUE(lazy.Wrap().WrapPending());
    EXPECT_EQ(far, eager.edit.BufferToDisplayPos({5, 5000}));
    // A row beyond the wrapped ones, too.
    const int row = eager.Wrap().RowCount() - 3;
    EXPECT_EQ(lazy.edit.DisplayToBufferPos({2, row}), eager.edit.DisplayToBufferPos({2, row}));
    EXPECT_EQ(lazy.edit.RowLength(row), eager.edit.RowLength(row));

    while (lazy.Wrap().WrapSlice()) {
    }
    EXPECT_EQ(lazy.Shape(), eager.Shape());
}

TEST(LazyWordWrap, AFewLongLinesLoadedAreWrappedLazilyAsManyLinesAre)
{
    // 40 lines of 65,000 characters: few lines, but a long text.
    QByteArray bytes;
    for (int i = 0; i < 40; ++i) {
        for (int w = 0; w < 12000; ++w)
            bytes += w % 7 ? "word " : "\tlonger ";
        bytes += '\n';
    }
    const auto load = [&bytes](TVeEditCore &edit, bool lazy) {
        if (!lazy)
            edit.SetLazyScanLines(INT_MAX);
        edit.SetWordWrap(true);
        LoadBytes(*edit.Lines(), bytes);
    };
    Editor lazy(QString(), true), eager(QString(), false);
    lazy.edit.SetLazyScanLines(TVeEditCore::kDefaultLazyScanLines);
    load(lazy.edit, true);
    load(eager.edit, false);
    ASSERT_EQ(lazy.Wrap().LineCount(), 41);
    EXPECT_EQ(eager.Wrap().WrappedTo(), 41);
    EXPECT_LT(lazy.Wrap().WrappedTo(), 10) << "only the lines about the view are wrapped at once";
    // A line asked about is wrapped through, and a few beyond it: not all.
    EXPECT_EQ(lazy.edit.BufferToDisplayPos({5, 20}), eager.edit.BufferToDisplayPos({5, 20}));
    EXPECT_GE(lazy.Wrap().WrappedTo(), 20);
    EXPECT_LT(lazy.Wrap().WrappedTo(), 30);
    // Idle slices wrap a line or two each, and end with the rows of an eager wrap.
    int slices = 0;
    while (lazy.Wrap().WrapSlice(0))
        ++slices;
    EXPECT_GE(slices, 10);
    EXPECT_EQ(lazy.Shape(), eager.Shape());
}

TEST(LazyWordWrap, EditsAboveAndBelowTheWrappedLinesGiveTheRowsOfAnEagerWrap)
{
    for (std::uint32_t seed : {1u, 2u}) {
        std::mt19937 rng(seed);
        const QString text = RandomText(rng, 3000);
        Editor lazy(text, true), eager(text, false);
        for (int step = 0; step < 100; ++step) {
            const int count = eager.edit.Lines()->GetCount();
            const int line = 1 + int(rng() % std::uint32_t(count));
            const int kind = int(rng() % 5);
            const QString piece = RandomText(rng, 1 + int(rng() % 3));
            const int lastLine = std::min(count, line + int(rng() % 30));
            constexpr Change kinds[] = {Change::Replace, Change::Insert, Change::Delete, Change::Paste,
                                        Change::LineBreak};
            for (Editor *e : {&lazy, &eager})
                e->Make(kinds[kind], line, lastLine, 1 + line % 7, piece);
            ASSERT_EQ(lazy.edit.Text(), eager.edit.Text());
            // Now and then some lines are asked about, or a slice is wrapped.
            if (rng() % 3 == 0)
                lazy.edit.LineToRow(1 + int(rng() % std::uint32_t(lazy.edit.Lines()->GetCount())));
            else if (rng() % 4 == 0)
                lazy.Wrap().WrapSlice();
            const int wrapped = lazy.Wrap().WrappedTo();
            for (int i = 0; i < wrapped; ++i)
                ASSERT_EQ(lazy.Wrap().RowsOfLine(i), eager.Wrap().RowsOfLine(i)) << seed << " " << step << " " << i;
        }
        lazy.Wrap().WrapUpTo(INT_MAX);
        EXPECT_EQ(lazy.Shape(), eager.Shape()) << "seed " << seed;
    }
}

// A line's range is the count of '{' so far: a brace changes every range below it.
class BraceCount : public TWholeLineHighlighter
{
protected:
    TVeRange RangeAfter(TVeRange before, const QString &text) const override { return before + text.count(u'{'); }
};

TEST(LazyWordWrap, LinesInsertedBeyondTheWrappedOnesKeepTheirRowsWhileTheScanShowsThem)
{
    // The rescan after the insertion repaints every line below it, which asks
    // for their rows: the new line must be counted in the rows by then.
    std::mt19937 rng(5);
    const QString text = RandomText(rng, 3000);
    BraceCount highlighter;
    Editor lazy(text, true), eager(text, false);
    for (Editor *e : {&lazy, &eager}) {
        e->edit.SetEditHighlighter(&highlighter);
        e->edit.EnsureRangesScanned(INT_MAX);
    }
    ASSERT_LT(lazy.Wrap().WrappedTo(), 2000);
    for (Editor *e : {&lazy, &eager})
        e->edit.Lines()->Insert(2000, QStringLiteral("{ opens"));
    lazy.Wrap().WrapUpTo(INT_MAX);
    EXPECT_EQ(lazy.Shape(), eager.Shape());
}

// Lines of words, each holding a few characters not met before (some wide).
QString BlockOfNewCharacters(std::mt19937 &rng, int lines, char16_t &next)
{
    QStringList out;
    for (int i = 0; i < lines; ++i) {
        QString line;
        const int words = int(rng() % 12);
        for (int w = 0; w < words; ++w)
            line += QString(int(1 + rng() % 7), QChar(u'a' + char16_t(rng() % 26))) + u' ';
        for (int k = 0; k < 3; ++k)
            line += QChar(next++);
        out << line;
    }
    return out.join(u'\n');
}

TEST(LazyWordWrap, ALargePasteWrapsWhatTheScreenShowsAndTheRestInSlicesKeepingTheScreen)
{
    std::mt19937 rng(3);
    const QString text = RandomText(rng, 3000);
    TRememberingMetrics lazyMetrics, eagerMetrics;
    Editor lazy(text, true), eager(text, false);
    lazy.edit.SetCellMetrics(&lazyMetrics);
    eager.edit.SetCellMetrics(&eagerMetrics);
    lazy.Wrap().WrapUpTo(INT_MAX);
    // Characters from both sides of U+4E00: narrow ones first, wide ones later.
    char16_t next = 0x4E00 - 3000;
    const QString block = BlockOfNewCharacters(rng, 2000, next);
    for (Editor *e : {&lazy, &eager}) {
        e->edit.SetCaretXY({4, 1500});
        e->edit.SetSelText(block);
        e->edit.EnsureCursorPosVisible();
    }
    const int caretLine = lazy.edit.CaretY();
    ASSERT_EQ(caretLine, 1500 + 1999);
    // Only the lines the screen can show (10 rows) were wrapped and measured.
    EXPECT_GT(lazy.Wrap().PendingLines(), 1900);
    EXPECT_LE(lazyMetrics.measured.size(), 3u * 12u);
    EXPECT_EQ(eagerMetrics.measured.size(), 6000u);
    // The screen: the same lines, rows and columns as in an eager wrap, only
    // numbered from a provisional count of the rows above.
    const int offset = eager.edit.LineToRow(caretLine) - lazy.edit.LineToRow(caretLine);
    EXPECT_GT(offset, 0);
    EXPECT_EQ(lazy.edit.DisplayXY().Column, eager.edit.DisplayXY().Column);
    EXPECT_EQ(lazy.edit.DisplayXY().Row + offset, eager.edit.DisplayXY().Row);
    EXPECT_EQ(lazy.edit.TopLine() + offset, eager.edit.TopLine());
    const auto screen = [](Editor &e) {
        std::vector<int> shown;
        for (int row = e.edit.TopLine(); row < e.edit.TopLine() + 10; ++row) {
            const TBufferCoord at = e.edit.DisplayToBufferPos({1, row});
            shown.insert(shown.end(), {at.Line, at.Char, e.edit.RowLength(row)});
        }
        return shown;
    };
    const std::vector<int> before = screen(lazy);
    EXPECT_EQ(before, screen(eager));

    // Slice by slice the rest is wrapped: the screen keeps its text, and the
    // rows come out as an eager wrap makes them.
    int slices = 0;
    while (lazy.edit.IdleWorkPending() && slices < 100000) {
        if (lazy.Wrap().WrapPending()) {
            lazy.edit.WrapSliceKeepingView(0);
            ASSERT_EQ(screen(lazy), before) << "slice " << slices;
        } else {
            lazy.edit.MeasureWidthsSlice(0);
        }
        ++slices;
    }
    EXPECT_GT(slices, 10) << "the rest in many slices";
    EXPECT_EQ(lazy.Wrap().PendingLines(), 0);
    EXPECT_EQ(lazy.edit.TopLine(), eager.edit.TopLine());
    EXPECT_EQ(lazy.edit.DisplayXY(), eager.edit.DisplayXY());
    EXPECT_EQ(lazy.Shape(), eager.Shape());
}

TEST(LazyWordWrap, PendingLongLinesAreWrappedAFewAtATime)
{
    // A paste of 300 lines of 40,000 characters into a long text: a question
    // about one of them, and an idle slice, wrap a few of them, not a batch
    // counted in lines.
    std::mt19937 rng(5);
    const QString text = RandomText(rng, 3000);
    Editor lazy(text, true), eager(text, false);
    lazy.Wrap().WrapUpTo(INT_MAX);
    QStringList block;
    for (int i = 0; i < 300; ++i)
        block << QString(40000, QChar(u'a' + char16_t(i % 26))).replace(7, 1, QStringLiteral(" "));
    for (Editor *e : {&lazy, &eager}) {
        e->edit.SetCaretXY({1, 10});
        e->edit.SetSelText(block.join(u'\n') + QStringLiteral("\n"));
        e->edit.SetCaretXY({1, 1});
    }
    const int pending = lazy.Wrap().PendingLines();
    ASSERT_GT(pending, 250);
    EXPECT_EQ(lazy.edit.BufferToDisplayPos({100, 150}).Column, eager.edit.BufferToDisplayPos({100, 150}).Column);
    const int afterQuestion = lazy.Wrap().PendingLines();
    EXPECT_LT(pending - afterQuestion, 10);
    EXPECT_GT(pending - afterQuestion, 0);
    lazy.Wrap().WrapSlice(0);
    EXPECT_LT(afterQuestion - lazy.Wrap().PendingLines(), 10);
    while (lazy.Wrap().WrapSlice(0)) {
    }
    EXPECT_EQ(lazy.Shape(), eager.Shape());
}

TEST(LazyWordWrap, EditsAndQuestionsAmongPendingLinesGiveTheRowsOfAnEagerWrap)
{
    for (std::uint32_t seed : {4u, 5u, 6u}) {
        std::mt19937 rng(seed);
        const QString text = RandomText(rng, 1500);
        Editor lazy(text, true), eager(text, false);
        for (int step = 0; step < 60; ++step) {
            const int count = eager.edit.Lines()->GetCount();
            const int line = 1 + int(rng() % std::uint32_t(count));
            const int kind = int(rng() % 6);
            const QString piece = RandomText(rng, kind == 0 ? 400 + int(rng() % 600) : 1 + int(rng() % 3));
            const int lastLine = std::min(count, line + int(rng() % 300));
            // Kind 0 pastes a large block.
            constexpr Change kinds[] = {Change::Paste,  Change::Paste,     Change::Replace,
                                        Change::Delete, Change::LineBreak, Change::LineBreak};
            for (Editor *e : {&lazy, &eager})
                e->Make(kinds[kind], line, lastLine, 1 + line % 5, piece);
            ASSERT_EQ(lazy.edit.Text(), eager.edit.Text());
            // A row and a line asked about: answered as the rows stand now.
            const int at = 1 + int(rng() % std::uint32_t(lazy.edit.Lines()->GetCount()));
            const TDisplayCoord pos = lazy.edit.BufferToDisplayPos({3, at});
            EXPECT_EQ(lazy.edit.DisplayToBufferPos(pos), (TBufferCoord{3, at}));
            EXPECT_EQ(lazy.Wrap().RowsOfLine(at - 1), eager.Wrap().RowsOfLine(at - 1)) << "a line asked about is wrapped";
            if (rng() % 3 == 0)
                lazy.Wrap().WrapSlice(0);
        }
        while (lazy.Wrap().WrapSlice(0)) {
        }
        EXPECT_EQ(lazy.Wrap().PendingLines(), 0);
        EXPECT_EQ(lazy.Shape(), eager.Shape()) << "seed " << seed;
    }
}

} // namespace

} // namespace lazy_wrap_test
