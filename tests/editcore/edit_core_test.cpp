// The editor core without a screen: a recording view stands in for the
// window, injected cell widths for the font.

#include "editcore/VeEditCore.h"
#include "editcore/VeEditorCommand.h"
#include "common/KeptThreads.h"
#include "common/LoadedText.h"
#include "common/RememberingMetrics.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <QSet>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <map>
#include <set>
#include <vector>

namespace edit_core_test {

namespace {

// Records what the core asks of a window.
class RecordingView : public TVeEditView
{
public:
    bool ViewHandleAllocated() const override { return true; }
    bool ViewVisible() const override { return true; }
    bool ViewFocused() const override { return focused; }
    void ViewInvalidateRect(const QRect &rect) override { invalidated.push_back(rect); }
    void ViewScroll(int dx, int dy, const QRect &) override { scrolls.push_back(QPoint(dx, dy)); }
    void ViewUpdate() override { ++updates; }
    void ViewSetScrollBar(TScrollBarKind kind, const TVeScrollBarInfo &info) override { bars[kind] = info; }
    void ViewCreateCaret(int width, int height) override { caretSize = QSize(width, height); }
    void ViewDestroyCaret() override {}
    void ViewSetCaretPos(int x, int y) override { caretPos = QPoint(x, y); }
    bool ViewShowCaret() override { return true; }
    bool ViewHideCaret() override { return true; }
    void ViewScrollHint(const QString &text) override { hint = text; }
    void ViewPaintTransient(TTransientType) override {}

    bool focused = true;
    std::vector<QRect> invalidated;
    std::vector<QPoint> scrolls;
    int updates = 0;
    std::map<TScrollBarKind, TVeScrollBarInfo> bars;
    QSize caretSize;
    QPoint caretPos;
    QString hint;
};

// Every character one cell, except the ones listed as wide.
class InjectedMetrics : public TVeCellMetrics
{
public:
    int CharCells(char16_t ch) const override { return wide.count(ch) ? 2 : (zero.count(ch) ? 0 : 1); }
    int SupplementaryCharCells(char32_t) const override { return 2; }
    std::set<char16_t> wide{u'\u4E2D', u'\u3042'};
    std::set<char16_t> zero{u'\u0301'};
};

// A highlighter that counts SetLine calls. "/*" opens a comment range that
// "*/" closes; everything else is one token per character.
class CountingHighlighter : public TVeEditHighlighter
{
public:
    void ResetRange() override { range = 0; }
    void SetRange(TVeRange r) override { range = r; }
    TVeRange GetRange() const override { return range; }
    void SetLine(const QString &text, int) override
    {
        ++setLineCalls;
        line = text;
        pos = 0;
        run = 0;
        Next();
    }
    bool GetEol() const override { return eol; }
    void Next() override
    {
        pos = run;
        if (run >= line.size()) {
            eol = run > line.size() || line.isEmpty() ? true : eol;
            if (run == line.size()) {
                run = line.size() + 1;
                eol = false;
                if (line.isEmpty())
                    eol = true;
            } else {
                eol = true;
            }
            return;
        }
        eol = false;
        if (line.mid(run, 2) == u"/*")
            range = 1;
        else if (line.mid(run, 2) == u"*/")
            range = 0;
        run += 1;
    }
    void NextToEol() override
    {
        while (!GetEol())
            Next();
    }
    int GetTokenPos() const override { return pos; }
    int GetTokenLen() const override { return run - pos; }
    QString GetToken() const override { return line.mid(pos, run - pos); }
    int GetTokenKind() const override { return int(range); }
    TVeHighlighterAttributes *GetTokenAttribute() const override { return nullptr; }
    bool IsIdentChar(QChar ch) const override { return ch.isLetterOrNumber(); }
    bool IsWhiteChar(QChar ch) const override { return ch.isSpace(); }
    bool IsWordBreakChar(QChar ch) const override { return !ch.isLetterOrNumber(); }

    int setLineCalls = 0;
    TVeRange range = 0;
    QString line;
    int pos = 0;
    int run = 0;
    bool eol = true;
};

// An editor of 8 x 16 pixel cells in a 400 x 160 window (gutter 30): 46
// visible columns, 10 visible rows.
struct Fixture {
    Fixture(int lineCount = 100)
    {
        edit.SetView(&view);
        edit.SetCellMetrics(&metrics);
        edit.SetCharExtent(8, 16);
        edit.SetGutterWidth(30);
        edit.SetClientSize(400, 160);
        edit.SizeOrFontChanged(false);
        QStringList lines;
        for (int i = 1; i <= lineCount; ++i)
            lines << QStringLiteral("line %1").arg(i);
        edit.SetText(lines.join(QStringLiteral("\r\n")));
    }
    RecordingView view;
    InjectedMetrics metrics;
    TVeEditCore edit;
};

TEST(EditCoreCommands, EveryNamedCommandRoundTripsAndTheDefaultMapHasNoDuplicatePair)
{
    std::set<std::int32_t> values;
    for (const TEditorCommandEntry &entry : EditorCommandTable) {
        QString ident;
        ASSERT_TRUE(EditorCommandToIdent(entry.Value, ident)) << entry.Name;
        std::int32_t back = -1;
        ASSERT_TRUE(IdentToEditorCommand(ident, back));
        EXPECT_EQ(back, entry.Value) << entry.Name;
        values.insert(entry.Value);
    }
    EXPECT_EQ(values.size(), 101u);

    TVeEditCore edit;
    std::set<std::pair<TShortCut, TShortCut>> pairs;
    for (int i = 0; i < edit.Keystrokes()->Count(); ++i) {
        const TVeEditKeyStroke *k = edit.Keystrokes()->Items(i);
        EXPECT_TRUE(pairs.insert({k->GetShortCut(), k->GetShortCut2()}).second) << k->GetDisplayName().toStdString();
    }
    EXPECT_EQ(pairs.size(), 82u);
}

TEST(EditCoreCaret, ClampingFollowsTheOptionSet)
{
    Fixture f(3);
    f.edit.Lines()->Put(1, QStringLiteral("abc"));
    struct Case {
        TVeEditorOptions options;
        TBufferCoord asked;
        TBufferCoord expected;
    };
    const std::vector<Case> cases = {
        {VE_DEFAULT_OPTIONS & ~eoScrollPastEol, {20, 2}, {4, 2}},
        {VE_DEFAULT_OPTIONS, {20, 2}, {20, 2}},
        {VE_DEFAULT_OPTIONS, {5000, 2}, {1025, 2}},
        {VE_DEFAULT_OPTIONS | eoAutoSizeMaxScrollWidth, {2000000000, 2}, {2000000000, 2}},
        {VE_DEFAULT_OPTIONS, {3, 99}, {3, 3}},
        {VE_DEFAULT_OPTIONS, {-4, -1}, {1, 1}},
    };
    for (const Case &c : cases) {
        f.edit.SetOptions(c.options);
        f.edit.SetCaretXY(c.asked);
        EXPECT_EQ(f.edit.CaretXY(), c.expected) << c.asked.Char << "," << c.asked.Line;
    }
    // Switching past-end off pulls a caret beyond the line end back.
    f.edit.SetOptions(VE_DEFAULT_OPTIONS);
    f.edit.SetCaretXY({30, 2});
    f.edit.SetOptions(VE_DEFAULT_OPTIONS & ~eoScrollPastEol);
    EXPECT_EQ(f.edit.CaretXY(), (TBufferCoord{4, 2}));

    TVeEditCore empty;
    empty.SetCaretXY({5, 7});
    EXPECT_EQ(empty.CaretY(), 1);
}

TEST(EditCoreScroll, EveryColumnOfALongLineIsReachedAndTyped)
{
    // A line three times as wide as the default scroll width: loaded with a
    // small text, put into a text later, and in a text too large to be
    // measured at once (found when the caret gets there).
    const QString wide = QString(3000, u'x');
    struct Case {
        const char *Name;
        int LineCount;
        bool PutLater;
    };
    const Case cases[] = {{"loaded", 5, false}, {"put", 5, true}, {"large text", 6000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Fixture f(0);
        QStringList lines;
        for (int i = 1; i <= c.LineCount; ++i)
            lines << (i == 2 && !c.PutLater ? wide : QStringLiteral("line %1").arg(i));
        f.edit.SetText(lines.join(QStringLiteral("\r\n")));
        if (c.PutLater)
            f.edit.Lines()->Put(1, wide);
        f.edit.SetCaretXY({1, 2});
        f.edit.CommandProcessor(ecLineEnd, QChar());
        EXPECT_EQ(f.edit.CaretXY(), (TBufferCoord{3001, 2}));
        EXPECT_EQ(f.edit.LeftChar(), 3001 - 46 + 1);
        // The horizontal range covers the line and the caret after it.
        EXPECT_GE(f.view.bars[sbHorizontal].Max, 3001);
        // Typed at the end and in the middle: nothing is dropped.
        f.edit.CommandProcessor(ecChar, u'y');
        EXPECT_EQ(f.edit.CaretXY(), (TBufferCoord{3002, 2}));
        f.edit.SetCaretXY({2500, 2});
        EXPECT_EQ(f.edit.CaretXY(), (TBufferCoord{2500, 2}));
        f.edit.CommandProcessor(ecChar, u'z');
        const QString line = f.edit.Lines()->Get(1);
        EXPECT_EQ(line.size(), 3002);
        EXPECT_EQ(line.mid(2498, 3), QStringLiteral("xzx"));
        EXPECT_TRUE(line.endsWith(QStringLiteral("xy")));
        // Past the end of a short line the caret goes as far as the widest.
        f.edit.SetCaretXY({2000, 1});
        EXPECT_EQ(f.edit.CaretXY(), (TBufferCoord{2000, 1}));
        f.edit.SetLeftChar(5000);
        EXPECT_EQ(f.edit.LeftChar(), 3003 - 46 + 1);
    }
}

TEST(EditCoreScroll, TheHorizontalRangeCoversALongLineOfALargeTextBeforeTheCaretGoesThere)
{
    // A text too large to measure at once is measured in idle-time slices;
    // lines inserted or deleted meanwhile keep the wide line among those
    // still to measure.
    enum Edit { None, InsertAbove, DeleteAbove, DeleteAll };
    for (const Edit edit : {None, InsertAbove, DeleteAbove, DeleteAll}) {
        SCOPED_TRACE(int(edit));
        Fixture f(0);
        QStringList lines;
        for (int i = 1; i <= 9000; ++i)
            lines << (i == 8000 ? QString(3000, u'\u4E2D') : QStringLiteral("line %1").arg(i));
        f.edit.SetText(lines.join(QStringLiteral("\n")));
        EXPECT_LT(f.view.bars[sbHorizontal].Max, 3000); // not measured yet
        f.edit.MeasureWidthsSlice(0);                   // some of it
        if (edit == InsertAbove)
            for (int i = 0; i < 20; ++i)
                f.edit.Lines()->Insert(10, QStringLiteral("x"));
        if (edit == DeleteAbove)
            for (int i = 0; i < 50; ++i)
                f.edit.Lines()->Delete(7000);
        if (edit == DeleteAll)
            f.edit.Lines()->DeleteLines(100, 8900);
        int slices = 0;
        while (f.edit.MeasureWidthsSlice(1))
            ++slices;
        EXPECT_FALSE(f.edit.IdleWorkPending());
        if (edit == DeleteAll) {
            EXPECT_LT(f.view.bars[sbHorizontal].Max, 3000);
            continue;
        }
        // 3,000 wide glyphs of two cells each, and the column after them.
        EXPECT_GE(f.view.bars[sbHorizontal].Max, 6001);
        EXPECT_EQ(f.edit.CaretXY(), (TBufferCoord{1, 1}));
        f.edit.SetLeftChar(7000);
        EXPECT_EQ(f.edit.LeftChar(), 6001 - 46 + 1);
    }
}

namespace {

// Metrics whose first measuring of a character outside ASCII takes longer
// than a whole slice, as a fallback font looked for does; remembered after.
class SlowFirstMetrics : public TRememberingMetrics
{
protected:
    void FirstMeasuring(char16_t) const override
    {
        const QDeadlineTimer spent(3);
        while (!spent.hasExpired()) {
        }
    }
};

} // namespace

TEST(EditCoreScroll, AMeasuringSliceEndsInTimeWhateverTheCharactersCost)
{
    // A text too large to measure at once, whose first lines hold
    // characters never measured before, each costing more than the slice's
    // budget: a slice measures one of them and returns.
    Fixture f(0);
    SlowFirstMetrics metrics;
    f.edit.SetCellMetrics(&metrics);
    QStringList lines;
    for (int i = 0; i < 6000; ++i) {
        QString line = QStringLiteral("line %1 ").arg(i);
        for (int k = 0; i < 10 && k < 5; ++k)
            line += QChar(char16_t(0x4E00 + i * 5 + k));
        lines << line;
    }
    lines[3000] += QString(3000, u'x');
    f.edit.SetText(lines.join(u'\n'));
    ASSERT_TRUE(f.edit.IdleWorkPending());
    EXPECT_LT(f.view.bars[sbHorizontal].Max, 3000);
    metrics.measured.clear();
    // (A loaded text's lines come from the thread that measures its ASCII lines.)
    while (metrics.measured.empty() && f.edit.MeasureWidthsSlice(1)) {
    }
    EXPECT_EQ(metrics.measured.size(), 1u);
    EXPECT_TRUE(f.edit.MeasureWidthsSlice(1));
    EXPECT_EQ(metrics.measured.size(), 2u);
    // Slice by slice the whole text is measured, the widest line too.
    while (f.edit.MeasureWidthsSlice(1)) {
    }
    EXPECT_EQ(metrics.measured.size(), 50u);
    EXPECT_GE(f.view.bars[sbHorizontal].Max, 3000);
}

TEST(EditCoreScroll, APasteLeavesTheCharactersNeverMeasuredToIdleTime)
{
    // A paste small enough to measure at once, whose lines hold characters
    // that each cost more than a slice: the paste measures only the caret's
    // line, and idle time the rest, the widest line too.
    Fixture f(10);
    SlowFirstMetrics metrics;
    f.edit.SetCellMetrics(&metrics);
    QStringList pasted;
    for (int i = 0; i < 40; ++i)
        pasted << QStringLiteral("row %1 ").arg(i) + QChar(char16_t(0x4E00 + i)) +
                      (i == 30 ? QString(500, u'x') : QString());
    metrics.measured.clear();
    f.edit.SetCaretXY({1, 5});
    f.edit.SetSelText(pasted.join(u'\n'));
    EXPECT_EQ(f.edit.Lines()->GetCount(), 10 + 39);
    EXPECT_LE(metrics.measured.size(), 1u);
    EXPECT_TRUE(f.edit.IdleWorkPending());
    while (f.edit.MeasureWidthsSlice(1)) {
    }
    EXPECT_EQ(metrics.measured.size(), 40u);
    EXPECT_GE(f.view.bars[sbHorizontal].Max, 500);
}

namespace {

// Counts the cells asked of each character, on any thread.
class CountingMetrics : public InjectedMetrics
{
public:
    int CharCells(char16_t ch) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++asked[ch];
        return InjectedMetrics::CharCells(ch);
    }
    int Asked(char16_t ch) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return asked.count(ch) ? asked.at(ch) : 0;
    }
    mutable std::mutex mutex;
    mutable std::map<char16_t, int> asked;
};

// Holds the measuring thread before each piece of the text until opened
// (or half a minute has passed, so that an editor waiting for it fails
// instead of hanging).
class WidthGate
{
public:
    WidthGate()
    {
        TVeEditCore::SetLineWidthWorkerHook([this](const std::atomic<bool> &stop) {
            std::unique_lock<std::mutex> lock(mutex);
            for (int i = 0; i < 30000 && !open && !stop; ++i)
                changed.wait_for(lock, std::chrono::milliseconds(1));
        });
    }
    ~WidthGate()
    {
        Open();
        // Threads stopped meanwhile still call the hook once they go on.
        EXPECT_TRUE(KeptThreadsDropped());
        TVeEditCore::SetLineWidthWorkerHook(nullptr);
    }
    void Open()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
};

} // namespace

TEST(EditCoreScroll, ALoadedTextIsMeasuredOnAThreadAndOnlyItsLinesBeyondAsciiHere)
{
    // A loaded text: ASCII lines of 'q' (two cells in this font) and tabs,
    // a few lines with wide glyphs; the widest is now one, now the other.
    // The horizontal range must come out as when every line is measured
    // here, also when the tab width changes or lines are typed meanwhile.
    enum Meanwhile { Nothing, TabWidth, Typed };
    struct Case {
        const char *name;
        bool asciiWidest;
        bool utf16;
        Meanwhile meanwhile;
    };
    const Case cases[] = {
        {"ascii widest", true, false, Nothing},    {"wide glyphs widest", false, false, Nothing},
        {"utf-16 file", true, true, Nothing},      {"tab width changed", true, false, TabWidth},
        {"typed at the top", false, false, Typed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        for (int i = 0; i < 30000; ++i) {
            if (i % 1000 == 7)
                lines << QStringLiteral("wide ") + QString(c.asciiWidest ? 100 : 2500, u'\u4E2D');
            else if (i == 25000)
                lines << QStringLiteral("\t\t") + QString(c.asciiWidest ? 2000 : 300, u'q');
            else
                lines << QStringLiteral("\tq%1 = 1;").arg(i);
        }
        const QString text = lines.join(u'\n');
        WidthGate gate;
        Fixture f(0);
        CountingMetrics metrics;
        metrics.wide.insert(u'q');
        f.edit.SetCellMetrics(&metrics);
        f.edit.SetTabWidth(4);
        const QByteArray bytes = c.utf16 ? QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()),
                                                                                 text.size() * 2)
                                         : text.toUtf8();
        LoadBytes(*f.edit.Lines(), bytes);
        ASSERT_TRUE(f.edit.LineWidthWorkerRunning());
        const int qAsked = metrics.Asked(u'q');
        // The thread is held: slices return, having measured nothing wide.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(f.edit.MeasureWidthsSlice(1));
        EXPECT_LE(f.view.bars[sbHorizontal].Max, 1024);
        if (c.meanwhile == TabWidth)
            f.edit.SetTabWidth(16);
        if (c.meanwhile == Typed) {
            f.edit.SetCaretXY({1, 1});
            f.edit.CommandProcessor(ecChar, u'x');
        }
        gate.Open();
        QElapsedTimer clock;
        clock.start();
        while (f.edit.MeasureWidthsSlice(1) && clock.elapsed() < 120000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(f.edit.IdleWorkPending());
        EXPECT_FALSE(f.edit.LineWidthWorkerRunning());
        // The ASCII lines were measured on the thread, not here.
        EXPECT_LT(metrics.Asked(u'q') - qAsked, 100);

        // The widest line in cells, and the column after it.
        InjectedMetrics cells;
        cells.wide.insert(u'q');
        std::int64_t widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, VeLineCells(line, c.meanwhile == TabWidth ? 16 : 4, &cells));
        EXPECT_GT(widest, 4000);
        EXPECT_EQ(f.view.bars[sbHorizontal].Max, widest + 1);
    }
}

TEST(EditCoreScroll, LinesDeletedWhileTheMeasuringThreadIsHeldReturnAtOnce)
{
    // The thread is held and does not look at its stop flag: a deletion
    // (which stops it, the rest measured here) must not wait for it, nor
    // must the slices, nor the editor as it goes; once it is let go it is
    // dropped.
    ASSERT_TRUE(KeptThreadsDropped()) << "threads of other tests";
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool timedOut = false;
    TVeEditCore::SetLineWidthWorkerHook([&](const std::atomic<bool> &) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return open; }))
            timedOut = true;
    });
    {
        Fixture f(0);
        QStringList lines;
        for (int i = 0; i < 9000; ++i)
            lines << (i == 8000 ? QString(3000, u'x') : QStringLiteral("line %1").arg(i));
        LoadBytes(*f.edit.Lines(), lines.join(u'\n').toUtf8());
        ASSERT_TRUE(f.edit.LineWidthWorkerRunning());
        f.edit.Lines()->Delete(10);
        EXPECT_FALSE(f.edit.LineWidthWorkerRunning());
        // The lines are measured here meanwhile, the wide one too (on a
        // busy machine a slice may end anywhere: all of them, not only as
        // far as the wide one).
        for (int i = 0; i < 10000 && (f.view.bars[sbHorizontal].Max < 3001 || f.edit.IdleWorkPending()); ++i)
            f.edit.MeasureWidthsSlice(100);
        EXPECT_GE(f.view.bars[sbHorizontal].Max, 3001);
        EXPECT_FALSE(f.edit.IdleWorkPending());
    }
    EXPECT_EQ(TThreadKeeper::DropEnded(), 1) << "the held thread is still to be dropped";
    {
        const std::lock_guard<std::mutex> lock(mutex);
        EXPECT_FALSE(timedOut) << "waited for the held thread";
        open = true;
    }
    changed.notify_all();
    EXPECT_TRUE(KeptThreadsDropped());
    TVeEditCore::SetLineWidthWorkerHook(nullptr);
}

TEST(EditCoreCoordinates, TabsWideGlyphsAndPastEnd)
{
    Fixture f(1);
    f.edit.SetTabWidth(8);
    // a, tab, wide, b
    f.edit.Lines()->Put(0, QStringLiteral("a\t\u4E2Db"));
    struct Case {
        int ch;
        int column;
    };
    const std::vector<Case> cases = {{1, 1}, {2, 2}, {3, 9}, {4, 11}, {5, 12}, {9, 16}};
    for (const Case &c : cases) {
        EXPECT_EQ(f.edit.BufferToDisplayPos({c.ch, 1}).Column, c.column) << c.ch;
        EXPECT_EQ(f.edit.DisplayToBufferPos({c.column, 1}).Char, c.ch) << c.column;
    }
    // Inside the tab and inside the wide glyph: the covering character.
    EXPECT_EQ(f.edit.DisplayToBufferPos({5, 1}).Char, 2);
    EXPECT_EQ(f.edit.DisplayToBufferPos({10, 1}).Char, 3);
    // A tab after three characters also reaches column 9.
    f.edit.Lines()->Put(0, QStringLiteral("abc\tx"));
    EXPECT_EQ(f.edit.BufferToDisplayPos({5, 1}).Column, 9);
    // The buffer's width agrees with the layout (widths first, then tab stops).
    f.edit.Lines()->Put(0, QStringLiteral("\u4E2D\u4E2D\u4E2D\tz"));
    EXPECT_EQ(f.edit.BufferToDisplayPos({5, 1}).Column, 9);
    EXPECT_EQ(f.edit.Lines()->GetExpandedStringLength(0), 9);
    // A line past the end keeps the coordinate.
    EXPECT_EQ(f.edit.BufferToDisplayPos({7, 5}), (TDisplayCoord{7, 5}));
    // A position two billion characters past the end is computed at once.
    EXPECT_EQ(f.edit.BufferToDisplayPos({2000000000, 1}).Column, 2000000000 - 1 - 5 + 9 + 1);
}

TEST(EditCoreCoordinates, PixelsRoundTripThroughCells)
{
    Fixture f;
    // Text starts at gutter 30 + 2.
    EXPECT_EQ(f.edit.RowColumnToPixels({1, 1}), QPoint(32, 0));
    EXPECT_EQ(f.edit.PixelsToRowColumn(32 + 8 * 3 + 7, 16 * 2 + 3), (TDisplayCoord{4, 3}));
    EXPECT_EQ(f.edit.PixelsToNearestRowColumn(32 + 8 * 3 + 5, 5), (TDisplayCoord{5, 1}));
    EXPECT_EQ(f.edit.PixelsToNearestRowColumn(32 + 8 * 3 + 3, 5), (TDisplayCoord{4, 1}));
    // Far right with no right limit: 64-bit arithmetic, saturated at the edge.
    f.edit.SetOptions(VE_DEFAULT_OPTIONS | eoAutoSizeMaxScrollWidth);
    f.edit.SetLeftChar(2000000000);
    EXPECT_EQ(f.edit.LeftChar(), 2000000000);
    EXPECT_EQ(f.edit.RowColumnToPixels({2000000000, 1}).x(), 32);
    EXPECT_EQ(f.edit.PixelsToRowColumn(32 + 8 * 10, 0).Column, 2000000010);
    EXPECT_EQ(f.edit.RowColumnToPixels({1, 1}).x(), INT_MIN);
}

TEST(EditCoreScroll, TopLineAndLeftCharClamp)
{
    Fixture f;
    ASSERT_EQ(f.edit.VisibleRows(), 10);
    ASSERT_EQ(f.edit.VisibleColumns(), 46);
    f.edit.SetTopLine(1000);
    EXPECT_EQ(f.edit.TopLine(), 91);
    f.edit.SetTopLine(-5);
    EXPECT_EQ(f.edit.TopLine(), 1);
    f.edit.SetOptions(f.edit.Options() | eoScrollPastEof);
    f.edit.SetTopLine(1000);
    EXPECT_EQ(f.edit.TopLine(), 100);
    // Turning it off again clamps.
    f.edit.SetOptions(f.edit.Options() & ~eoScrollPastEof);
    EXPECT_EQ(f.edit.TopLine(), 91);

    f.edit.SetLeftChar(5000);
    EXPECT_EQ(f.edit.LeftChar(), 1024 - 46 + 1);
    f.edit.SetOptions(f.edit.Options() & ~eoScrollPastEol);
    EXPECT_EQ(f.edit.LeftChar(), 1); // longest line is shorter than the window
    f.edit.Lines()->Put(0, QString(100, u'x'));
    f.edit.SetLeftChar(5000);
    EXPECT_EQ(f.edit.LeftChar(), 100 - 46 + 1);
}

TEST(EditCoreScroll, SmallMovesScrollPixelsLargeOnesRepaint)
{
    Fixture f;
    f.view.scrolls.clear();
    f.edit.SetTopLine(4);
    ASSERT_EQ(f.view.scrolls.size(), 1u);
    EXPECT_EQ(f.view.scrolls[0], QPoint(0, -3 * 16));
    f.view.invalidated.clear();
    f.edit.SetTopLine(60);
    EXPECT_EQ(f.view.scrolls.size(), 1u);
    EXPECT_FALSE(f.view.invalidated.empty());
}

TEST(EditCoreScroll, CentringShowsATargetOneRowAboveTheView)
{
    Fixture f;
    f.edit.SetTopLine(50);
    f.edit.SetCaretXY({1, 49});
    f.edit.SetTopLine(50); // the caret row is one above the view now
    f.edit.EnsureCursorPosVisibleEx(true);
    EXPECT_LE(f.edit.TopLine(), 49);
    EXPECT_GE(std::int64_t(f.edit.TopLine()) + f.edit.VisibleRows() - 1, 49);
    // Far above: about half a window below the top.
    f.edit.SetTopLine(80);
    f.edit.GotoLineAndCenter(20);
    EXPECT_EQ(f.edit.TopLine(), 20 - 5 + 1);
}

TEST(EditCoreScroll, WheelAccumulatesNotches)
{
    Fixture f;
    int scrolled = 0;
    f.edit.OnScroll = [&](TVeEditCore *, TScrollBarKind kind) { scrolled += kind == sbVertical; };
    f.edit.SetTopLine(20);
    f.edit.DoMouseWheel(0, 60);
    EXPECT_EQ(f.edit.TopLine(), 20);
    f.edit.DoMouseWheel(0, 60);
    EXPECT_EQ(f.edit.TopLine(), 17);
    f.edit.DoMouseWheel(0, -120);
    EXPECT_EQ(f.edit.TopLine(), 20);
    f.edit.DoMouseWheel(ssCtrl, -120);
    EXPECT_EQ(f.edit.TopLine(), 30);
    EXPECT_EQ(scrolled, 4);
    EXPECT_EQ(f.edit.CaretXY(), (TBufferCoord{1, 1}));
}

TEST(EditCoreScroll, ScrollBarsScaleAboveTheSixteenBitRange)
{
    Fixture f(40000);
    const TVeScrollBarInfo v = f.edit.ComputeScrollBar(sbVertical);
    EXPECT_EQ(v.Min, 0);
    EXPECT_EQ(v.Max, 32767);
    EXPECT_EQ(v.Page, 32767 * 10 / 40000);
    f.edit.SetTopLine(20000);
    EXPECT_EQ(f.edit.ComputeScrollBar(sbVertical).Pos, 32767 * 20000 / 40000);
    // Thumb at the end: the last top line; the hint names the visible lines.
    f.edit.SetScrollHintFormat(shfTopToBottom);
    f.edit.HandleScroll(sbVertical, scThumbTrack, 32767);
    EXPECT_EQ(f.edit.TopLine(), 40000 - 10 + 1);
    EXPECT_EQ(f.view.hint, QStringLiteral("39991 - 40000"));
    f.edit.HandleScroll(sbVertical, scEndScroll, 0);
    EXPECT_TRUE(f.view.hint.isEmpty());
    f.edit.SetScrollHintFormat(shfTopLineOnly);
    f.edit.HandleScroll(sbVertical, scThumbTrack, 0);
    EXPECT_EQ(f.view.hint, QStringLiteral("Top Line: 1"));

    Fixture small(5);
    const TVeScrollBarInfo s = small.edit.ComputeScrollBar(sbVertical);
    EXPECT_EQ(s.Min, 1);
    EXPECT_EQ(s.Max, 5);
    EXPECT_TRUE(s.Visible);
    small.edit.SetOptions(small.edit.Options() | eoHideShowScrollbars);
    EXPECT_FALSE(small.edit.ComputeScrollBar(sbVertical).Visible);
}

TEST(EditCoreStatus, ChangesInsideALockArriveOnce)
{
    Fixture f;
    std::vector<TVeStatusChanges> reports;
    f.edit.OnStatusChange = [&](TVeEditCore *, TVeStatusChanges c) { reports.push_back(c); };
    f.edit.BeginUpdate();
    f.edit.SetCaretXY({3, 4});
    f.edit.SetTopLine(7);
    f.edit.SetCaretXY({5, 9});
    EXPECT_TRUE(reports.empty());
    f.edit.EndUpdate();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], scCaretX | scCaretY | scTopLine | scSelection);
    EXPECT_THROW(f.edit.EndUpdate(), EVeAssertion);

    // Headless without a view reports as well.
    TVeEditCore bare;
    bare.SetText(QStringLiteral("a\r\nb"));
    int bareReports = 0;
    bare.OnStatusChange = [&](TVeEditCore *, TVeStatusChanges) { ++bareReports; };
    bare.BeginUpdate();
    bare.SetCaretXY({2, 2});
    bare.EndUpdate();
    EXPECT_EQ(bareReports, 1);
}

TEST(EditCoreStatus, OnChangeOncePerUndoBlockAndModifiedGroupBreak)
{
    Fixture f(3);
    int changes = 0;
    f.edit.OnChange = [&](TVeEditCore *) { ++changes; };
    f.edit.BeginUndoBlock();
    for (QChar c : QStringLiteral("abc"))
        f.edit.CommandProcessor(ecChar, c);
    EXPECT_EQ(changes, 0);
    f.edit.EndUndoBlock();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(f.edit.Modified());
    f.edit.CommandProcessor(ecChar, u'x');
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(f.edit.Lines()->Get(0), QStringLiteral("abcxline 1"));

    // Clearing Modified under group undo breaks the group.
    f.edit.SetModified(false);
    EXPECT_EQ(f.edit.UndoList()->LastChangeReason(), crGroupBreak);
    f.edit.CommandProcessor(ecChar, u'y');
    EXPECT_TRUE(f.edit.Modified());
    f.edit.SetModified(false);
    EXPECT_FALSE(f.edit.Modified());
}

TEST(EditCoreStatus, ClearingTheBufferResetsEverything)
{
    Fixture f;
    f.edit.SetCaretXY({4, 50});
    f.edit.SetTopLine(40);
    f.edit.CommandProcessor(ecChar, u'q');
    std::vector<TVeStatusChanges> reports;
    f.edit.OnStatusChange = [&](TVeEditCore *, TVeStatusChanges c) { reports.push_back(c); };
    f.edit.Lines()->Clear();
    EXPECT_EQ(f.edit.CaretXY(), (TBufferCoord{1, 1}));
    EXPECT_EQ(f.edit.TopLine(), 1);
    EXPECT_EQ(f.edit.LeftChar(), 1);
    EXPECT_FALSE(f.edit.UndoList()->CanUndo());
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back() & scAll);
}

TEST(EditCoreStatus, AnyTextChangeEndsTheSelection)
{
    Fixture f;
    f.edit.SetBlockBegin({1, 2});
    f.edit.SetBlockEnd({3, 4});
    ASSERT_TRUE(f.edit.SelAvail());
    f.edit.Lines()->Put(6, QStringLiteral("changed by code"));
    EXPECT_FALSE(f.edit.SelAvail());
}

TEST(EditCoreRanges, ScanStopsAtTheFirstSettledLine)
{
    Fixture f(200);
    CountingHighlighter hl;
    f.edit.SetEditHighlighter(&hl);
    EXPECT_EQ(hl.setLineCalls, 200);
    // An edit that leaves the range as it was rescans one line.
    hl.setLineCalls = 0;
    f.edit.Lines()->Put(99, QStringLiteral("plain"));
    EXPECT_EQ(hl.setLineCalls, 1); // the changed line itself keeps its range
    // Opening a comment rescans to the end of its effect: the line that closes it.
    f.edit.Lines()->Put(109, QStringLiteral("*/ closes"));
    hl.setLineCalls = 0;
    f.edit.Lines()->Put(99, QStringLiteral("/* opens"));
    EXPECT_EQ(hl.setLineCalls, 11); // lines 100..110, the last one settles
    EXPECT_EQ(f.edit.Lines()->GetRange(105), 1u);
    EXPECT_EQ(f.edit.Lines()->GetRange(109), 0u);
    // Five inserted lines are all scanned.
    hl.setLineCalls = 0;
    f.edit.Lines()->BeginUpdate();
    f.edit.Lines()->InsertLines(20, 5);
    f.edit.Lines()->EndUpdate();
    EXPECT_GE(hl.setLineCalls, 5);
    for (int i = 20; i < 25; ++i)
        EXPECT_NE(f.edit.Lines()->GetRange(i), kVeRangeUnscanned);

    QString token;
    TVeHighlighterAttributes *attri = reinterpret_cast<TVeHighlighterAttributes *>(1);
    int kind = -1;
    int start = 0;
    EXPECT_TRUE(f.edit.GetHighlighterAttriAtRowColEx({3, 106}, token, kind, start, attri));
    EXPECT_EQ(token, QStringLiteral("n"));
    EXPECT_EQ(start, 3);
    EXPECT_EQ(kind, 1);
    EXPECT_FALSE(f.edit.GetHighlighterAttriAtRowCol({50, 106}, token, attri));
    EXPECT_EQ(attri, nullptr);
    EXPECT_TRUE(token.isEmpty());
    f.edit.SetEditHighlighter(nullptr);
}

TEST(EditCoreMarks, BookmarksMoveToggleAndFollowLines)
{
    Fixture f(30);
    f.edit.SetBookMark(10, 1, 1);
    EXPECT_EQ(f.edit.Marks()->Count(), 0);
    f.edit.SetBookMark(3, 2, 5);
    f.edit.SetBookMark(3, 4, 8); // moves it
    ASSERT_EQ(f.edit.Marks()->Count(), 1);
    EXPECT_EQ(f.edit.BookMark(3)->Line(), 8);
    f.edit.SetBookMark(4, 1, 31); // outside the text
    EXPECT_FALSE(f.edit.IsBookmark(4));

    // The key toggles on the same line and moves on another.
    f.edit.SetCaretXY({1, 8});
    f.edit.CommandProcessor(ecSetMarker3, QChar());
    EXPECT_FALSE(f.edit.IsBookmark(3));
    f.edit.CommandProcessor(ecSetMarker3, QChar());
    f.edit.SetCaretXY({1, 12});
    f.edit.CommandProcessor(ecSetMarker3, QChar());
    EXPECT_EQ(f.edit.BookMark(3)->Line(), 12);

    f.edit.SetCaretXY({1, 1});
    f.edit.CommandProcessor(ecGotoMarker3, QChar());
    EXPECT_EQ(f.edit.CaretY(), 12);

    f.edit.DoLinesInserted(5, 2);
    EXPECT_EQ(f.edit.BookMark(3)->Line(), 14);
    f.edit.DoLinesDeleted(10, 10);
    EXPECT_EQ(f.edit.BookMark(3)->Line(), 10);

    // Removing the mark from the list empties the slot.
    f.edit.Marks()->Remove(f.edit.BookMark(3));
    EXPECT_FALSE(f.edit.IsBookmark(3));

    // Twenty marks on a line: the first sixteen in list order.
    for (int i = 0; i < 20; ++i) {
        auto mark = std::make_unique<TVeEditMark>(&f.edit);
        mark->SetLine(2);
        mark->SetImage(i);
        f.edit.Marks()->Add(std::move(mark));
    }
    TVeEditMarks marks;
    f.edit.Marks()->GetMarksForLine(2, marks);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(marks[std::size_t(i)]->ImageIndex(), i);
}

TEST(EditCoreMarks, APlaceHandlerMayReplaceOrDropTheMark)
{
    Fixture f(10);
    TVeEditMark *replacement = nullptr;
    f.edit.OnPlaceBookmark = [&](TVeEditCore *edit, std::unique_ptr<TVeEditMark> &mark) {
        auto own = std::make_unique<TVeEditMark>(edit);
        own->SetLine(mark->Line());
        own->SetBookmarkNumber(mark->BookmarkNumber());
        replacement = own.get();
        mark = std::move(own); // the offered mark is freed here
    };
    f.edit.SetBookMark(1, 1, 4);
    EXPECT_EQ(f.edit.BookMark(1), replacement);
    EXPECT_EQ(replacement->GetEdit(), &f.edit);
    std::vector<TVeEditMark *> cleared;
    f.edit.OnClearBookmark = [&](TVeEditCore *, TVeEditMark *mark) { cleared.push_back(mark); };
    f.edit.OnPlaceBookmark = [](TVeEditCore *, std::unique_ptr<TVeEditMark> &mark) { mark.reset(); };
    f.edit.SetBookMark(1, 1, 6); // dropped: the old one stays
    EXPECT_EQ(f.edit.BookMark(1), replacement);
    f.edit.ClearBookMark(1);
    EXPECT_EQ(cleared, std::vector<TVeEditMark *>{replacement});
    EXPECT_EQ(f.edit.Marks()->Count(), 0);
}

TEST(EditCoreCommands, HookedHandlersAndUnregisteringWhileRunning)
{
    Fixture f(10);
    std::vector<std::pair<bool, TVeEditorCommand>> seen;
    struct Owner {
    } a, b, c;
    THookedCommandEvent second;
    THookedCommandEvent first(&a, [&](TVeEditCore *edit, bool after, bool &, TVeEditorCommand &cmd, QChar &, const TVeCommandData &,
                                      void *) {
        seen.push_back({after, cmd});
        edit->UnregisterCommandHandler(second); // removes a later handler mid-run
    });
    second = THookedCommandEvent(&b, [&](TVeEditCore *, bool, bool &handled, TVeEditorCommand &, QChar &, const TVeCommandData &,
                                         void *) { handled = true; });
    f.edit.RegisterCommandHandler(first, nullptr);
    f.edit.RegisterCommandHandler(second, nullptr);
    f.edit.RegisterCommandHandler(first, nullptr); // equal: ignored
    EXPECT_EQ(f.edit.GetHookedCommandHandlersCount(), 2);
    TVeEditorCommand processed = ecNone;
    f.edit.OnCommandProcessed = [&](TVeEditCore *, TVeEditorCommand &cmd, QChar &, const TVeCommandData &) { processed = cmd; };
    f.edit.CommandProcessor(ecDown, QChar());
    EXPECT_EQ(f.edit.CaretY(), 2);
    EXPECT_EQ(processed, ecDown);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].first);
    EXPECT_TRUE(seen[1].first);

    // A handler that marks the command handled stops it.
    THookedCommandEvent stopper(&c, [](TVeEditCore *, bool after, bool &handled, TVeEditorCommand &, QChar &, const TVeCommandData &,
                                       void *) { handled = !after; });
    f.edit.RegisterCommandHandler(stopper, nullptr);
    f.edit.CommandProcessor(ecDown, QChar());
    EXPECT_EQ(f.edit.CaretY(), 2);
    EXPECT_EQ(processed, ecNone);
}

TEST(EditCoreCommands, KeysTranslateThroughTheTable)
{
    Fixture f(40);
    TVirtualKey key = VK_NEXT;
    f.edit.SetOptions(f.edit.Options() | eoScrollByOneLess);
    f.edit.KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(f.edit.CaretY(), 10);
    EXPECT_EQ(f.edit.TopLine(), 10);
    // The character the system sends for a bound key is not typed.
    key = VK_A;
    f.edit.KeyDown(key, ssCtrl);
    QChar ch = u'a';
    f.edit.KeyPressW(ch);
    EXPECT_EQ(f.edit.Lines()->Get(9), QStringLiteral("line 10"));
    EXPECT_TRUE(f.edit.SelAvail());
    key = VK_A;
    f.edit.KeyDown(key, 0);
    f.edit.KeyPressW(ch);
    EXPECT_FALSE(f.edit.SelAvail());
}

TEST(EditCoreCommands, ImeStringInsertsAndReplacesTheSelectionInOneStep)
{
    Fixture f(3);
    f.edit.SetCaretXY({3, 1});
    const char16_t text[] = u"\u4E2D\u6587";
    f.edit.CommandProcessor(ecImeStr, QChar(), QString::fromUtf16(text));
    EXPECT_EQ(f.edit.Lines()->Get(0), QStringLiteral("li\u4E2D\u6587ne 1"));
    EXPECT_EQ(f.edit.CaretXY(), (TBufferCoord{5, 1}));
    f.edit.SetBlockBegin({1, 2});
    f.edit.SetBlockEnd({3, 3});
    const int before = f.edit.UndoList()->ItemCount();
    f.edit.CommandProcessor(ecImeStr, QChar(), QString::fromUtf16(text));
    EXPECT_EQ(f.edit.Lines()->GetCount(), 2);
    EXPECT_EQ(f.edit.Lines()->Get(1), QStringLiteral("\u4E2D\u6587ne 3"));
    ASSERT_EQ(f.edit.UndoList()->ItemCount(), before + 2);
    const TVeEditUndoItem &del = f.edit.UndoList()->Item(before);
    EXPECT_EQ(del.Reason, crDelete);
    EXPECT_EQ(del.Text, QStringLiteral("line 2\r\nli"));
    EXPECT_EQ(del.ChangeNumber, f.edit.UndoList()->Item(before + 1).ChangeNumber);
    f.edit.SetReadOnly(true);
    f.edit.CommandProcessor(ecImeStr, QChar(), QString::fromUtf16(text));
    EXPECT_EQ(f.edit.Lines()->Get(1), QStringLiteral("\u4E2D\u6587ne 3"));
}

TEST(EditCoreCommands, TypingPastTheEndAddsBlanksAsWhitespaceStep)
{
    Fixture f(2);
    f.edit.SetOptions(f.edit.Options() & ~eoTabsToSpaces);
    f.edit.SetTabWidth(4);
    f.edit.Lines()->Put(1, QString());
    f.edit.SetCaretXY({8, 2});
    f.edit.CommandProcessor(ecChar, u'z');
    EXPECT_EQ(f.edit.Lines()->Get(1), QStringLiteral("\t   z"));
    EXPECT_EQ(f.edit.CaretX(), 6);
    const int n = f.edit.UndoList()->ItemCount();
    EXPECT_EQ(f.edit.UndoList()->Item(n - 2).Reason, crWhitespaceAdd);
    EXPECT_EQ(f.edit.UndoList()->Item(n - 1).Reason, crInsert);
    // Overwrite at the end appends.
    f.edit.CommandProcessor(ecToggleMode, QChar());
    f.edit.CommandProcessor(ecChar, u'!');
    EXPECT_EQ(f.edit.Lines()->Get(1), QStringLiteral("\t   z!"));
}

} // namespace

TEST(EditCoreCaret, LinesDeletedFromOutsidePullTheCaretBack)
{
    TVeEditCore edit;
    edit.SetText(QStringLiteral("one\r\ntwo\r\nthree"));
    edit.SetCaretXY(TBufferCoord{3, 3});
    edit.Lines()->Delete(2);
    EXPECT_EQ(edit.CaretY(), 2);
    edit.Lines()->Delete(0);
    edit.Lines()->Delete(0);
    EXPECT_EQ(edit.Lines()->GetCount(), 0);
    EXPECT_EQ(edit.CaretY(), 1);
}

} // namespace edit_core_test
