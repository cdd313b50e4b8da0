// Range scanning in two speeds on the real PHP-and-HTML highlighter: a lazy
// editor (what is shown now, the rest in idle time, rescans cut below the
// view) must store exactly the ranges of an eager one, and of a full scan of
// the final text, whatever edits come in between.

#include "common/KeptThreads.h"
#include "common/ThreadGate.h"
#include "common/LoadedText.h"
#include "editor/CustomVeEdit.h"
#include "highlight/support/FullPhpHtmlMulti.h"
#include "text/VeTextFile.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <climits>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace range_scan_test {

namespace {

// Lines that open and close the states the highlighter carries across lines.
const char *const kPieces[] = {
    "<p>plain <b>html</b></p>",
    "<?php",
    "?>",
    "$a = \"open string",
    "still in the string\";",
    "/* a comment",
    "   goes on */",
    "$b = <<<EOT",
    "heredoc $b text",
    "EOT;",
    "<script>",
    "var x = '/*' + 1; /* js",
    "*/ </script>",
    "<style> p { color: red; /*",
    "*/ } </style>",
    "<!-- html comment",
    "-->",
    "function f($x) { return $x * 2; } // done",
    "",
    "\t\techo 'x'; # hash",
};
constexpr int kPieceCount = int(sizeof(kPieces) / sizeof(kPieces[0]));

QString RandomText(std::mt19937 &rng, int lines)
{
    QStringList out;
    for (int i = 0; i < lines; ++i)
        out << QString::fromUtf8(kPieces[rng() % kPieceCount]);
    return out.join(u'\n');
}

std::vector<TVeRange> Ranges(const TVeEditCore &edit)
{
    std::vector<TVeRange> ranges;
    for (int i = 0; i < edit.Lines()->GetCount(); ++i)
        ranges.push_back(edit.Lines()->GetRange(i));
    return ranges;
}

// The first line whose range differs, or -1.
int FirstDifference(const TVeEditCore &a, const TVeEditCore &b, int lines)
{
    for (int i = 0; i < lines; ++i)
        if (a.Lines()->GetRange(i) != b.Lines()->GetRange(i))
            return i;
    return -1;
}

struct Editors {
    Editors(const QString &text)
    {
        for (TVeEdit *edit : {&lazy, &eager}) {
            edit->resize(400, 200); // about ten rows: rescans are cut soon below them
            edit->SetText(text);
        }
        lazy.SetLazyScanLines(0);
        eager.SetLazyScanLines(INT_MAX);
        lazy.SetHighlighter(hl.Highlighter);
        eager.SetHighlighter(hl.Highlighter);
    }
    hlcheck::TFullPhpHtmlMulti hl;
    TVeEdit lazy;
    TVeEdit eager;
};

void Paint(TCustomVeEdit &edit)
{
    QImage image(edit.viewport()->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    edit.PaintClient(painter, image.rect());
}

// One random edit through the editor's commands, the same on both editors.
void RandomEdit(std::mt19937 &rng, TVeEdit &a, TVeEdit &b)
{
    const int count = a.Lines()->GetCount();
    const int line = 1 + int(rng() % std::uint32_t(std::max(count, 1)));
    const int column = 1 + int(rng() % 12);
    const int kind = int(rng() % 7);
    const QString piece = QString::fromUtf8(kPieces[rng() % kPieceCount]);
    const int lastLine = std::min(count, line + 1 + int(rng() % 40));
    for (TVeEdit *edit : {&a, &b}) {
        edit->SetCaretXY({column, line});
        switch (kind) {
        case 0: // a piece typed in
            for (QChar ch : piece)
                edit->CommandProcessor(ecChar, ch);
            break;
        case 1:
            edit->CommandProcessor(ecLineBreak, QChar());
            break;
        case 2:
            edit->CommandProcessor(ecDeleteChar, QChar());
            break;
        case 3: // lines joined
            edit->SetCaretXY({1, line});
            edit->CommandProcessor(ecDeleteLastChar, QChar());
            break;
        case 4: // several lines at once
            edit->SetSelText(piece + QStringLiteral("\n") + piece + QStringLiteral("\n"));
            break;
        case 5:
            edit->CommandProcessor(ecUndo, QChar());
            break;
        default: // a run of lines selected and deleted
            edit->SetBlockBegin({1, line});
            edit->SetBlockEnd({1, lastLine});
            edit->SetSelText(QString());
            break;
        }
    }
}

TEST(RangeScan, LazyAndEagerScansStoreTheSameRangesAfterRandomEdits)
{
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        Editors e(RandomText(rng, 3000));
        ASSERT_EQ(e.lazy.RangesScannedTo(), 0) << "a lazy editor scans nothing before it paints";
        Paint(e.lazy);
        EXPECT_GT(e.lazy.RangesScannedTo(), 0) << "painting scans what it shows";
        EXPECT_LT(e.lazy.RangesScannedTo(), e.lazy.Lines()->GetCount());
        for (int step = 0; step < 300; ++step) {
            RandomEdit(rng, e.lazy, e.eager);
            ASSERT_TRUE(e.lazy.Text() == e.eager.Text()) << "seed " << seed << " step " << step;
            // Now and then some of the rest is scanned: a slice, a far jump, a paint.
            switch (rng() % 6) {
            case 0:
                e.lazy.ScanRangesSlice(0);
                break;
            case 1:
                e.lazy.EnsureRangesScanned(int(rng() % 4000));
                break;
            case 2:
                e.lazy.SetTopLine(1 + int(rng() % 3000));
                Paint(e.lazy);
                break;
            default:
                break;
            }
            const int trusted = e.lazy.RangesScannedTo();
            ASSERT_LE(trusted, e.lazy.Lines()->GetCount());
            ASSERT_EQ(FirstDifference(e.lazy, e.eager, trusted), -1) << "seed " << seed << " step " << step;
        }
        e.lazy.EnsureRangesScanned(INT_MAX);
        EXPECT_FALSE(e.lazy.RangesPending());
        EXPECT_EQ(Ranges(e.lazy), Ranges(e.eager)) << "seed " << seed;

        // Both equal a full scan of the final text.
        TVeEdit fresh;
        fresh.SetText(e.eager.Text());
        fresh.SetLazyScanLines(INT_MAX);
        fresh.SetHighlighter(e.hl.Highlighter);
        EXPECT_EQ(Ranges(fresh), Ranges(e.eager)) << "seed " << seed;
    }
}

TEST(RangeScan, AFewLongLinesAreScannedLazilyAsManyLinesAre)
{
    // A loaded text is scanned at once only when it is short in lines and in
    // characters: 40 lines of 100,000 characters are a long text.
    const struct {
        const char *Name;
        int Lines;
        int Repeat; // pieces per line
        bool Lazy;
    } cases[] = {
        {"40 long lines", 40, 3000, true},
        {"40 short lines", 40, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray text;
        for (int i = 0; i < c.Lines; ++i) {
            text += i == 0 ? "<?php" : "$a = 0;";
            for (int k = 0; k < c.Repeat; ++k)
                text += " $b = $a * 2 + f($a, 'x', \"y\");";
            text += '\n';
        }
        hlcheck::TFullPhpHtmlMulti hl;
        TVeEdit edit, eager;
        for (TVeEdit *e : {&edit, &eager}) {
            e->resize(400, 200);
            LoadBytes(*e->Lines(), text);
        }
        eager.SetLazyScanLines(INT_MAX);
        eager.SetHighlighter(hl.Highlighter);
        ASSERT_FALSE(eager.RangesPending());
        edit.SetHighlighter(hl.Highlighter);
        EXPECT_EQ(edit.RangesPending(), c.Lazy);
        const auto finish = [&edit] {
            QElapsedTimer clock;
            clock.start();
            while (edit.RangesPending() && clock.elapsed() < 60000)
                QApplication::processEvents();
            return !edit.RangesPending();
        };
        ASSERT_TRUE(finish());
        EXPECT_EQ(Ranges(edit), Ranges(eager));
        // A comment opened at the top changes the state of every line below:
        // in the long text the rescan stops a little below what is shown.
        for (TVeEdit *e : {&edit, &eager}) {
            e->SetCaretXY({1, 2});
            for (QChar ch : QStringLiteral("/* "))
                e->CommandProcessor(ecChar, ch);
        }
        EXPECT_EQ(edit.RangesPending(), c.Lazy);
        ASSERT_TRUE(finish());
        EXPECT_EQ(Ranges(edit), Ranges(eager));
    }
}

TEST(RangeScan, IdleTimeFinishesTheScanWithoutTouchingTheSelection)
{
    std::mt19937 rng(7);
    Editors e(RandomText(rng, 20000));
    e.lazy.SetLazyScanLines(TVeEditCore::kDefaultLazyScanLines);
    ASSERT_GE(e.lazy.Lines()->GetCount(), TVeEditCore::kDefaultLazyScanLines);
    e.lazy.SetHighlighter(nullptr);
    e.lazy.SetHighlighter(e.hl.Highlighter);
    e.lazy.SetBlockBegin({1, 2});
    e.lazy.SetBlockEnd({3, 5});
    ASSERT_TRUE(e.lazy.RangesPending());
    QElapsedTimer clock;
    clock.start();
    while (e.lazy.RangesPending() && clock.elapsed() < 60000)
        QApplication::processEvents();
    EXPECT_FALSE(e.lazy.RangesPending());
    EXPECT_EQ(Ranges(e.lazy), Ranges(e.eager));
    // Stored ranges are not text: the scan changed neither the selection nor the modified state.
    EXPECT_EQ(e.lazy.BlockBegin(), (TBufferCoord{1, 2}));
    EXPECT_EQ(e.lazy.BlockEnd(), (TBufferCoord{3, 5}));
    EXPECT_FALSE(e.lazy.Modified());
}

TEST(RangeScan, AnEditFarAboveTheMarkNeverComparesWithAStaleRange)
{
    // A comment opened on line 1 turns the whole text into comment; the
    // rescan is cut below the view, and closing it again must not stop at a
    // line whose stored range is left over from before.
    QStringList lines{QStringLiteral("<?php")};
    for (int i = 0; i < 5000; ++i)
        lines << QStringLiteral("$a%1 = %1;").arg(i);
    Editors e(lines.join(u'\n'));
    e.lazy.EnsureRangesScanned(INT_MAX);
    const auto open = [](TVeEdit &ed) {
        ed.SetCaretXY({1, 2});
        ed.CommandProcessor(ecChar, u'/');
        ed.CommandProcessor(ecChar, u'*');
    };
    const auto close = [](TVeEdit &ed) {
        ed.SetCaretXY({1, 2});
        ed.CommandProcessor(ecDeleteChar, QChar());
        ed.CommandProcessor(ecDeleteChar, QChar());
    };
    for (int round = 0; round < 4; ++round) {
        for (TVeEdit *ed : {&e.lazy, &e.eager})
            (round % 2 == 0 ? open : close)(*ed);
        EXPECT_LT(e.lazy.RangesScannedTo(), 3000) << "the rescan is cut below the view";
        EXPECT_EQ(FirstDifference(e.lazy, e.eager, e.lazy.RangesScannedTo()), -1) << round;
        e.lazy.EnsureRangesScanned(4000);
        EXPECT_EQ(FirstDifference(e.lazy, e.eager, 4000), -1) << round;
    }
    e.lazy.EnsureRangesScanned(INT_MAX);
    EXPECT_EQ(Ranges(e.lazy), Ranges(e.eager));
}

// A highlighter of its own for each scanning thread, as the program's editor
// data module makes them; it owns all it uses, the gate too, so that threads
// let go after their editor has gone touch nothing of the test's.
class TScanCopy final : public TVeEditHighlighter
{
public:
    explicit TScanCopy(std::shared_ptr<TThreadGate> gate = nullptr) : fGate(std::move(gate)) {}
    void ResetRange() override { H().ResetRange(); }
    void SetRange(TVeRange range) override { H().SetRange(range); }
    TVeRange GetRange() const override { return H().GetRange(); }
    void SetLine(const QString &text, int lineIndex) override
    {
        if (fGate)
            fGate->Pass();
        H().SetLine(text, lineIndex);
    }
    bool GetEol() const override { return H().GetEol(); }
    void Next() override { H().Next(); }
    void NextToEol() override { H().NextToEol(); }
    int GetTokenPos() const override { return H().GetTokenPos(); }
    int GetTokenLen() const override { return H().GetTokenLen(); }
    QString GetToken() const override { return H().GetToken(); }
    int GetTokenKind() const override { return H().GetTokenKind(); }
    TVeHighlighterAttributes *GetTokenAttribute() const override { return H().GetTokenAttribute(); }
    bool IsIdentChar(QChar ch) const override { return H().IsIdentChar(ch); }
    bool IsWhiteChar(QChar ch) const override { return H().IsWhiteChar(ch); }
    bool IsWordBreakChar(QChar ch) const override { return H().IsWordBreakChar(ch); }

private:
    TVeEditHighlighter &H() const { return *fHl.Highlighter; }
    hlcheck::TFullPhpHtmlMulti fHl;
    std::shared_ptr<TThreadGate> fGate;
};

// Installs the copier for the test's highlighter; copies of no other. With a
// gate, the copies scan once it is open.
struct CopierScope {
    explicit CopierScope(const TVeEditHighlighter *original, std::shared_ptr<TThreadGate> gate = nullptr)
    {
        TVeEditCore::SetHighlighterCopier([original, gate](const TVeEditHighlighter &source) {
            return &source == original ? std::make_unique<TScanCopy>(gate) : std::unique_ptr<TScanCopy>();
        });
    }
    ~CopierScope() { TVeEditCore::SetHighlighterCopier(nullptr); }
};

void LoadUtf8(TVeEdit &edit, const QString &text) { LoadBytes(*edit.Lines(), text.toUtf8()); }

// A lazy editor whose loaded text is coloured by `threads` threads (held
// until the gate opens, when it is held) and an eager one that colours it
// all at once, 400 x 200 pixels each.
template <typename TLazy = TVeEdit> struct ThreadedEditors {
    ThreadedEditors(const QString &text, int threads, bool held = false)
        : gate(held ? std::make_shared<TThreadGate>() : nullptr), copier(hl.Highlighter, gate)
    {
        for (TVeEdit *edit : std::initializer_list<TVeEdit *>{&lazy, &eager}) {
            edit->resize(400, 200);
            LoadUtf8(*edit, text);
        }
        lazy.SetLazyScanLines(0);
        lazy.SetRangeScanThreads(threads);
        eager.SetLazyScanLines(INT_MAX);
        lazy.SetHighlighter(hl.Highlighter);
        eager.SetHighlighter(hl.Highlighter);
    }
    // Threads stopped and still held end before the next test.
    ~ThreadedEditors()
    {
        if (gate)
            gate->Open();
    }
    hlcheck::TFullPhpHtmlMulti hl;
    std::shared_ptr<TThreadGate> gate;
    CopierScope copier;
    TLazy lazy;
    TVeEdit eager;
};

TEST(RangeScan, ThreadsOverTheLoadedTextStoreTheRangesOfAFullScan)
{
    // About 3.5 MB: read a megabyte at a time, so the threads get four pieces,
    // whose starts mostly lie in states other than a text's start.
    for (std::uint32_t seed : {11u, 12u}) {
        std::mt19937 rng(seed);
        ThreadedEditors<> e(RandomText(rng, 190000), 3);
        TVeEdit &lazy = e.lazy, &eager = e.eager;
        ASSERT_TRUE(lazy.RangeWorkerRunning()) << "a loaded text is scanned by threads";
        Paint(lazy);
        // A far jump takes what the threads found and scans the rest itself.
        lazy.EnsureRangesScanned(lazy.Lines()->GetCount() - 10);
        EXPECT_GE(lazy.RangesScannedTo(), lazy.Lines()->GetCount() - 10);
        EXPECT_EQ(FirstDifference(lazy, eager, lazy.RangesScannedTo()), -1) << "seed " << seed;
        lazy.EnsureRangesScanned(INT_MAX);
        EXPECT_FALSE(lazy.RangeWorkerRunning()) << "nothing more to have from the threads";
        EXPECT_EQ(Ranges(lazy), Ranges(eager)) << "seed " << seed;
    }
}

TEST(RangeScan, RangesNeededFarAheadOfHeldThreadsAreScannedNotWaitedFor)
{
    std::mt19937 rng(21);
    ThreadedEditors<> e(RandomText(rng, 60000), 2, true);
    TVeEdit &lazy = e.lazy, &eager = e.eager;
    TThreadGate &gate = *e.gate;
    ASSERT_TRUE(lazy.RangeWorkerRunning());
    const int count = lazy.Lines()->GetCount();
    lazy.EnsureRangesScanned(count - 10);
    EXPECT_FALSE(gate.TimedOut()) << "the call waited for the held threads";
    EXPECT_GE(lazy.RangesScannedTo(), count - 10);
    EXPECT_EQ(FirstDifference(lazy, eager, lazy.RangesScannedTo()), -1);
    lazy.EnsureRangesScanned(INT_MAX);
    EXPECT_FALSE(lazy.RangeWorkerRunning()) << "the threads have nothing left to give";
    EXPECT_EQ(Ranges(lazy), Ranges(eager));
    EXPECT_FALSE(gate.TimedOut());
}

TEST(RangeScan, IdleTimeTakesTheThreadsRangesABlockAtATime)
{
    // Some 190,000 lines confirmed by the threads before idle time looks:
    // a slice with no time to spare takes one small block of them (a few
    // thousand lines: tenths of a millisecond, even where the processor is
    // shared), and the slices that follow take the rest, the ranges of a
    // full scan.
    std::mt19937 rng(22);
    ThreadedEditors<> e(RandomText(rng, 190000), 2);
    TVeEdit &lazy = e.lazy, &eager = e.eager;
    QElapsedTimer clock;
    clock.start();
    while (!lazy.RangeWorkerFinished() && clock.elapsed() < 120000)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(lazy.RangeWorkerFinished());
    const int count = lazy.Lines()->GetCount();
    lazy.ScanRangesSlice(0);
    EXPECT_GT(lazy.RangesScannedTo(), 0);
    EXPECT_LE(lazy.RangesScannedTo(), 8192) << "one slice took more than a small block";
    for (int slice = 0; slice < count && lazy.ScanRangesSlice(0); ++slice) {
    }
    EXPECT_EQ(lazy.RangesScannedTo(), count);
    EXPECT_EQ(Ranges(lazy), Ranges(eager));
}

TEST(RangeScan, ClosingAnEditorWhoseThreadsAreHeldReturnsAtOnceAndTheyAreDroppedOnceLetGo)
{
    // The editor goes while its threads are held, and its highlighter after
    // it: the threads scan on with what is theirs and the event loop drops
    // them once they end.
    ASSERT_TRUE(KeptThreadsDropped()) << "threads of other tests";
    std::mt19937 rng(31);
    const QString text = RandomText(rng, 60000);
    auto hl = std::make_unique<hlcheck::TFullPhpHtmlMulti>();
    auto gate = std::make_shared<TThreadGate>();
    auto copier = std::make_unique<CopierScope>(hl->Highlighter, gate);
    auto lazy = std::make_unique<TVeEdit>();
    lazy->resize(400, 200);
    LoadUtf8(*lazy, text);
    lazy->SetLazyScanLines(0);
    lazy->SetRangeScanThreads(2);
    lazy->SetHighlighter(hl->Highlighter);
    ASSERT_TRUE(lazy->RangeWorkerRunning());
    Paint(*lazy);
    ASSERT_TRUE(gate->SomeHeld());
    lazy.reset();
    copier.reset();
    hl.reset();
    EXPECT_FALSE(gate->TimedOut()) << "the editor waited for its held threads";
    EXPECT_GE(TThreadKeeper::Kept(), 1) << "the held threads are kept";
    gate->Open();
    QElapsedTimer clock;
    clock.start();
    while (TThreadKeeper::Kept() > 0 && clock.elapsed() < kPatienceMs) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(TThreadKeeper::Kept(), 0) << "the event loop dropped them once they had ended";
}

TEST(RangeScan, TheThreadsAreCountedFromTheProcessorsTheProgramMayUse)
{
    // Narrowed as `taskset` narrows it: to two or three processors.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    cpu_set_t some;
    CPU_ZERO(&some);
    int allowed = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && allowed < 3; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &some);
            ++allowed;
        }
    // Four pieces of text: room for three threads.
    std::mt19937 rng(5);
    const QString text = RandomText(rng, 190000);
    for (const int narrowed : {std::min(allowed, 2), allowed}) {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < narrowed; ++cpu)
            if (CPU_ISSET(cpu, &some)) {
                CPU_SET(cpu, &mask);
                ++taken;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof(mask), &mask), 0);
        hlcheck::TFullPhpHtmlMulti hl;
        CopierScope copier(hl.Highlighter);
        TVeEdit edit;
        edit.resize(400, 200);
        LoadUtf8(edit, text);
        edit.SetLazyScanLines(0);
        edit.SetHighlighter(hl.Highlighter);
        const int threads = edit.RangeWorkerThreads();
        sched_setaffinity(0, sizeof(all), &all);
        ASSERT_TRUE(edit.RangeWorkerRunning());
        EXPECT_EQ(threads, std::max(1, narrowed - 1)) << narrowed << " processors";
    }
}

TEST(RangeScan, EditsWhileThreadsScanLeaveTheRangesOfAFullScan)
{
    for (std::uint32_t seed : {21u, 22u, 23u}) {
        std::mt19937 rng(seed);
        ThreadedEditors<> e(RandomText(rng, 120000), 2);
        TVeEdit &lazy = e.lazy, &eager = e.eager;
        // Edits come while the threads still run (what lies above the first
        // edited line is still taken from them), with takes between them.
        for (int step = 0; step < 40; ++step) {
            RandomEdit(rng, lazy, eager);
            if (rng() % 3 == 0)
                lazy.ScanRangesSlice(0);
            if (rng() % 4 == 0)
                lazy.EnsureRangesScanned(int(rng() % std::uint32_t(lazy.Lines()->GetCount())));
            ASSERT_EQ(FirstDifference(lazy, eager, lazy.RangesScannedTo()), -1) << "seed " << seed << " step " << step;
        }
        lazy.EnsureRangesScanned(INT_MAX);
        EXPECT_EQ(Ranges(lazy), Ranges(eager)) << "seed " << seed;
    }
}

// An editor that notes the largest area it was asked to repaint.
class TNotingEdit : public TVeEdit
{
public:
    void InvalidateRect(const QRect &rect) override
    {
        if (rect.width() * rect.height() > Largest.width() * Largest.height())
            Largest = rect;
        TVeEdit::InvalidateRect(rect);
    }
    QRect Largest;
};

QImage Image(TCustomVeEdit &edit)
{
    QImage image(edit.viewport()->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    edit.PaintClient(painter, image.rect());
    return image;
}

// PHP code, long enough for the end to lie far beyond what the editor scans
// itself, and a comment opened 2,000 lines above the end: from the likeliest
// state (code) the end looks like code; it is a comment.
QString CodeThenACommentToTheEnd()
{
    QStringList lines{QStringLiteral("<?php")};
    for (int i = 0; i < 30000; ++i)
        lines << QStringLiteral("$a%1 = f($b, 'x'); // note").arg(i);
    lines << QStringLiteral("/* a comment to the end");
    for (int i = 0; i < 2000; ++i)
        lines << QStringLiteral("$c%1 = g($d, \"y\");").arg(i);
    return lines.join(u'\n');
}

TEST(RangeScan, AJumpFarAheadOfTheThreadsShowsTheEndAtOnceAndItsRealColoursOnceTheyArrive)
{
    ThreadedEditors<TNotingEdit> e(CodeThenACommentToTheEnd(), 1, true);
    TNotingEdit &lazy = e.lazy;
    TVeEdit &eager = e.eager;
    TThreadGate &gate = *e.gate;
    ASSERT_TRUE(lazy.RangeWorkerRunning());
    QCoreApplication::processEvents(); // both laid out alike
    lazy.CommandProcessor(ecEditorBottom, QChar());
    eager.CommandProcessor(ecEditorBottom, QChar());
    const QImage real = Image(eager);
    ASSERT_EQ(lazy.viewport()->size(), eager.viewport()->size());

    // The threads are held: the paint cannot have waited for them.
    const QImage first = Image(lazy);
    const int count = lazy.Lines()->GetCount();
    ASSERT_LT(lazy.RangesScannedTo(), count - 20000);
    ASSERT_NE(first, real) << "the end is shown in provisional colours";
    // Its text is there all the same, in several colours.
    std::set<QRgb> colours;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            colours.insert(first.pixel(x, y));
    EXPECT_GE(colours.size(), 4u);

    lazy.Largest = QRect();
    gate.Open();
    QElapsedTimer clock;
    clock.start();
    while ((lazy.RangesScannedTo() < count || lazy.Largest.isEmpty()) && clock.elapsed() < 120000) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(lazy.RangesScannedTo(), count);
    // Once the real ranges are in, the whole text is repainted in them.
    EXPECT_GE(lazy.Largest.height(), lazy.viewport()->height());
    EXPECT_EQ(Image(lazy), real);
    EXPECT_EQ(Ranges(lazy), Ranges(eager));
}

TEST(RangeScan, APaintNearTheColouringScansForASliceAndShowsTheRestUntilIdleTimeGetsThere)
{
    // Close enough below the colouring for painting to scan the lines
    // itself, but long lines that take far longer than a slice to scan; the
    // end lies in a comment opened above it.
    QStringList lines{QStringLiteral("<?php")};
    const QString code = QStringLiteral("$a = f($b, 'x') + g($c, \"y\") * h($d); ").repeated(8);
    for (int i = 0; i < 18000; ++i)
        lines << code;
    lines << QStringLiteral("/* a comment to the end");
    for (int i = 0; i < 400; ++i) // more than painting's provisional scan looks back
        lines << QStringLiteral("$c%1 = g($d, \"y\");").arg(i);
    Editors e(lines.join(u'\n'));
    const int count = e.lazy.Lines()->GetCount();
    ASSERT_EQ(e.lazy.RangesScannedTo(), 0);
    QCoreApplication::processEvents(); // both laid out alike
    e.lazy.CommandProcessor(ecEditorBottom, QChar());
    e.eager.CommandProcessor(ecEditorBottom, QChar());
    const QImage real = Image(e.eager);
    const QImage first = Image(e.lazy);
    EXPECT_GT(e.lazy.RangesScannedTo(), 0) << "the paint scanned on from the colouring";
    EXPECT_LT(e.lazy.RangesScannedTo(), count - 1000) << "the paint scanned every line up to the end";
    EXPECT_NE(first, real) << "the end is shown in provisional colours";
    QElapsedTimer clock;
    clock.start();
    while (e.lazy.RangesPending() && clock.elapsed() < 120000)
        QCoreApplication::processEvents();
    ASSERT_FALSE(e.lazy.RangesPending());
    EXPECT_EQ(Image(e.lazy), real);
    EXPECT_EQ(Ranges(e.lazy), Ranges(e.eager));
}

TEST(RangeScan, ALookupFarAheadOfTheColouringAnswersAtOnceAndIsCorrectedOnceItArrives)
{
    // The end lies in a comment far beyond what the editor scans itself: the
    // first answer comes from the likeliest state (code), the real one once
    // the colouring gets there.
    const QString text = CodeThenACommentToTheEnd();
    // Threads held back by the gate; threads stopped by an edit above what
    // they had confirmed (the rest is left to idle time).
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited at the top" : "threads held");
        ThreadedEditors<> e(text, 1, true);
        TVeEdit &lazy = e.lazy, &eager = e.eager;
        TThreadGate &gate = *e.gate;
        ASSERT_TRUE(lazy.RangeWorkerRunning());
        if (edited) {
            lazy.EnsureRangesScanned(100); // the top, as painting scans it
            gate.Open(); // a stopped thread ends after its line
            for (TVeEdit *edit : {&lazy, &eager}) {
                edit->SetCaretXY({1, 2});
                edit->CommandProcessor(ecChar, u' ');
            }
            ASSERT_FALSE(lazy.RangeWorkerRunning()) << "the edit leaves the threads nothing to give";
        }
        const int count = lazy.Lines()->GetCount();
        const TBufferCoord far{2, count - 1};
        QString realToken, token;
        TVeHighlighterAttributes *real = nullptr, *attribute = nullptr;
        ASSERT_TRUE(eager.GetHighlighterAttriAtRowCol(far, realToken, real));
        TVeHighlighterAttributes *code = nullptr;
        ASSERT_TRUE(eager.GetHighlighterAttriAtRowCol({2, 2}, token, code));
        ASSERT_NE(real, code) << "the end is in a comment, the top is code";

        // The threads are held (or gone): had the lookup waited for them, the
        // gate would have let them through after half a minute.
        ASSERT_TRUE(lazy.GetHighlighterAttriAtRowCol(far, token, attribute));
        EXPECT_LT(lazy.RangesScannedTo(), count - 20000) << "the lookup scanned nothing far";
        EXPECT_EQ(attribute, code) << "a provisional answer, from the likeliest state";
        EXPECT_TRUE(lazy.RangeProvisionalAt(far.Line));
        // The lines around it answer from the same provisional states.
        TVeHighlighterAttributes *above = nullptr;
        ASSERT_TRUE(lazy.GetHighlighterAttriAtRowCol({2, far.Line - 100}, token, above));
        EXPECT_EQ(above, attribute);

        gate.Open();
        QElapsedTimer clock;
        clock.start();
        while (lazy.RangesScannedTo() < count && clock.elapsed() < 120000) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(lazy.RangesScannedTo(), count);
        EXPECT_FALSE(lazy.RangeProvisionalAt(far.Line));
        ASSERT_TRUE(lazy.GetHighlighterAttriAtRowCol(far, token, attribute));
        EXPECT_EQ(attribute, real) << "corrected once the colouring got there";
        EXPECT_EQ(token, realToken);
        EXPECT_EQ(Ranges(lazy), Ranges(eager));
    }
}

} // namespace

} // namespace range_scan_test
