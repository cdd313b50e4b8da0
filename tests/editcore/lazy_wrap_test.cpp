// Word wrap in a long text: rows for the lines asked about first, the rest
// later. Whatever the order, the rows come out as an eager wrap makes them.

#include "editcore/VeEditCore.h"
#include "editcore/VeEditorCommand.h"
#include "editcore/VeNullEditView.h"
#include "editcore/VeWordWrapPlugin.h"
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
            for (Editor *e : {&lazy, &eager}) {
                TVeEditStringList *lines = e->edit.Lines();
                switch (kind) {
                case 0:
                    lines->Put(line - 1, piece);
                    break;
                case 1:
                    lines->Insert(line - 1, piece);
                    break;
                case 2:
                    lines->DeleteLines(line - 1, lastLine - line + 1);
                    break;
                case 3:
                    e->edit.SetCaretXY({1 + int(line % 7), line});
                    e->edit.SetSelText(piece);
                    break;
                default:
                    e->edit.SetCaretXY({1, line});
                    e->edit.CommandProcessor(ecLineBreak, QChar());
                    break;
                }
            }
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

} // namespace

} // namespace lazy_wrap_test
