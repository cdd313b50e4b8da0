// Range scanning: the highlighter's state after every line, stored in the
// line buffer so that painting can start at any line. A long text is scanned
// in two speeds: what is shown (and whatever a jump, a lookup or an edit
// needs) at once, the rest in idle-time slices. The mark fScannedTo divides
// the lines whose stored ranges are those of a full scan from the ones that
// are not to be trusted; the early stop of a rescan only ever compares with
// trusted ranges, so the colours never differ from a full scan.

#include "editcore/VeEditCore.h"

#include "editcore/VeEditCorePrivate.h"
#include "editcore/VeRangeScanWorker.h"
#include "editcore/VeWordWrapPlugin.h"
#include "platform/Functions.h"
#include "platform/ThreadKeeper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

#include <climits>
#include <thread>

namespace {

// How far below the last visible line a rescan after an edit goes before it
// leaves the rest to idle time: this many lines, or fewer when they hold
// this many characters (a few long lines take as long as many short ones).
constexpr int kScanAhead = 1000;
constexpr qsizetype kScanAheadUnits = 100000;
// The length of one idle-time slice: short enough that a key pressed
// meanwhile is not kept waiting.
constexpr int kSliceMs = 4;
// Lines scanned between looks at the clock, or fewer when they hold this
// many characters.
constexpr int kLinesPerClockLook = 64;
constexpr qsizetype kUnitsPerClockLook = 16384;
// Up to this many lines beyond the colouring painting scans itself (for a
// slice's time at most); farther, it paints from a provisional state until
// the colouring gets there.
constexpr int kScanItselfLines = 20000;
// How often idle time takes the threads' ranges.
constexpr int kAdoptIntervalMs = 10;
// Lines of the threads' ranges taken between looks at the clock: a few
// tenths of a millisecond (on a processor shared with busy programs, a slice
// that overruns its time keeps the window from painting for several times
// as long).
constexpr int kAdoptBlockLines = 1 << 12;
// How far above the first painted line a provisional scan starts: enough
// for the states of a few statements and tags to settle.
constexpr int kRestartLead = 300;
// Without threads, the likeliest state is the one after this many lines.
constexpr int kGuessFromLines = 2000;
// The provisional states a lookup keeps around the line it was asked about.
constexpr int kGuessAbove = 256;
constexpr int kGuessBelow = 64;

TVeEditCore::THighlighterCopier &Copier()
{
    static TVeEditCore::THighlighterCopier copier;
    return copier;
}

// The text of the lines a scan walks over, without a fresh string for each:
// two buffers taken in turn, since the highlighter holds on to the line it was
// given until it gets the next one (and a buffer it shares is not reused).
class TLineScratch
{
public:
    const QString &Line(const TVeEditStringList &lines, int index)
    {
        fTurn ^= 1;
        lines.GetInto(index, fText[fTurn]);
        return fText[fTurn];
    }

private:
    QString fText[2];
    int fTurn = 0;
};

} // namespace

int TVeEditCore::ScanFrom(int index)
{
    const int count = fLines->GetCount();
    if (!fHighlighter || index >= count)
        return index;
    index = std::max(index, 0);
    if (index >= fScannedTo)
        return index; // the lines from the mark on are scanned later anyway
    // A rescan that runs on far below what is shown stops there in a long text.
    int limit = INT_MAX, lastShown = INT_MAX;
    if (LazyScanning()) {
        lastShown = std::max(index, RowToLine(fTopLine + std::max(fLinesInWindow, 1)));
        limit = int(std::min<std::int64_t>(std::int64_t(lastShown) + kScanAhead, INT_MAX));
    }
    qsizetype ahead = 0; // characters scanned below what is shown
    if (index == 0)
        fHighlighter->ResetRange();
    else
        fHighlighter->SetRange(fLines->GetRange(index - 1));
    TLineScratch text;
    for (;;) {
        const QString &line = text.Line(*fLines, index);
        const TVeRange range = RangeAfterLine(*fHighlighter, line, index);
        if (index > lastShown)
            ahead += line.size();
        // Only a line before the mark holds a range worth comparing with.
        if (range == fLines->GetRange(index))
            return index;
        fLines->PutRange(index, range);
        ++index;
        if (index >= fScannedTo)
            return index - 1; // the rest follows from the range just stored
        if (index > limit || ahead >= kScanAheadUnits) {
            fScannedTo = index;
            ScheduleRangeScan();
            return index - 1;
        }
    }
}

int TVeEditCore::ScanPutLines(int index, int count)
{
    const int end = std::min(index + count, fLines->GetCount());
    int last = index;
    // Below this, a long text's changed lines wait for idle time.
    const int farthest =
        LazyScanning() ? int(std::min<std::int64_t>(
                             std::int64_t(RowToLine(fTopLine + std::max(fLinesInWindow, 1))) + kScanAhead, INT_MAX))
                       : INT_MAX;
    // A long text's run of changed lines that reaches from far above what is
    // shown (an indent of the whole text, or its undo, with the view at its
    // end) is not scanned here line by line: from its first line on the
    // colours follow in idle time, and what is shown meanwhile is coloured
    // from a provisional state, as after a jump far into a text being loaded.
    if (farthest < INT_MAX && std::max(index, 0) < fScannedTo &&
        std::min(end, farthest) - std::max(index, 0) > 2 * kScanAhead + std::max(fLinesInWindow, 1)) {
        fScannedTo = std::max(index, 0);
        ScheduleRangeScan();
        return last;
    }
    for (int i = std::max(index, 0); i < end && i < fScannedTo;) {
        if (i > farthest) {
            fScannedTo = i;
            ScheduleRangeScan();
            break;
        }
        last = ScanFrom(i);
        i = std::max(i, last) + 1;
    }
    return last;
}

void TVeEditCore::ScanRanges()
{
    const int count = fLines->GetCount();
    fScannedTo = count;
    if (!fHighlighter || count == 0)
        return;
    fHighlighter->ResetRange();
    TLineScratch text;
    for (int i = 0; i < count; ++i) {
        fLines->PutRange(i, RangeAfterLine(*fHighlighter, text.Line(*fLines, i), i));
    }
}

void TVeEditCore::ScanTail(int end, int budgetMs)
{
    end = std::min(end, fLines->GetCount());
    if (!fHighlighter || fScannedTo >= end)
        return;
    QElapsedTimer clock;
    if (budgetMs >= 0)
        clock.start();
    int index = fScannedTo;
    if (index == 0)
        fHighlighter->ResetRange();
    else
        fHighlighter->SetRange(fLines->GetRange(index - 1));
    TLineScratch text;
    int lines = 0;
    qsizetype units = 0;
    while (index < end) {
        // Ranges are not text: storing them fires no change (which would
        // end the selection and repaint).
        const QString &line = text.Line(*fLines, index);
        fLines->StoreRange(index, RangeAfterLine(*fHighlighter, line, index));
        ++index;
        fScannedTo = index;
        units += line.size();
        if (budgetMs >= 0 && (++lines >= kLinesPerClockLook || units >= kUnitsPerClockLook)) {
            if (clock.elapsed() >= budgetMs)
                break;
            lines = 0;
            units = 0;
        }
    }
}

void TVeEditCore::EnsureRangesScanned(int lineCount)
{
    const int needed = std::min(lineCount, fLines->GetCount());
    if (fHighlighter && fScannedTo < needed) {
        // What the threads have not confirmed yet is scanned here, never
        // waited for: they may be kept from running for long.
        AdoptWorkerRanges(needed, -1);
        if (fScannedTo < needed) {
            ScanTail(lineCount, -1);
            AdoptWorkerRanges(needed, 0); // done with them when this scan passed them
        }
    }
    ScheduleRangeScan(); // what is left, and rows still to wrap, follow in idle time
}

bool TVeEditCore::RangesFarBehind(int lineCount)
{
    const int needed = std::min(lineCount, fLines->GetCount());
    if (!fHighlighter || fScannedTo >= needed)
        return false;
    AdoptWorkerRanges(needed, kSliceMs);
    if (needed - fScannedTo > kScanItselfLines)
        return true;
    // Near enough to scan here, for a few milliseconds at most: the rest is
    // shown from a provisional state until idle time gets there.
    ScanTail(needed, kSliceMs);
    if (fScannedTo < needed)
        ScheduleRangeScan();
    return fScannedTo < needed;
}

TVeRange TVeEditCore::ProvisionalGuess() const
{
    if (fRangeWorker)
        return fRangeWorker->Guess();
    if (fHaveRangeGuess)
        return fRangeGuess;
    // No threads ever: the state after the text's first lines, where known.
    return fScannedTo > 0 ? fLines->GetRange(std::min(fScannedTo, kGuessFromLines) - 1) : TVeRange(0);
}

void TVeEditCore::ProvisionalStates(int first, int end, std::vector<TVeRange> &states)
{
    // A line's state follows from the one before and its text alone: from a
    // known state the scan is exact; from the guess it mostly meets the real
    // states within a few lines.
    states.clear();
    int line = first;
    TVeRange start = 0;
    if (first > fScannedTo) {
        line = std::max(first - kRestartLead, fScannedTo);
        start = line == fScannedTo && line > 0 ? fLines->GetRange(line - 1) : ProvisionalGuess();
    } else if (first > 0) {
        start = fLines->GetRange(first - 1);
    }
    if (line == 0)
        fHighlighter->ResetRange();
    else
        fHighlighter->SetRange(start);
    states.reserve(std::size_t(std::max(end - first, 0)));
    TLineScratch text;
    for (; line < end; ++line) {
        if (line >= first)
            states.push_back(fHighlighter->GetRange());
        RangeAfterLine(*fHighlighter, text.Line(*fLines, line), line);
    }
    ScheduleRangeScan();
}

bool TVeEditCore::PaintStartStates(int firstLine, int lastLine, std::vector<TVeRange> &states)
{
    states.clear();
    if (!RangesFarBehind(lastLine)) {
        EnsureRangesScanned(lastLine);
        return false;
    }
    const int needed = std::min(lastLine, fLines->GetCount());
    ProvisionalStates(std::clamp(firstLine - 1, 0, needed), needed, states);
    fProvisionalTo = std::max(fProvisionalTo, needed);
    return true;
}

bool TVeEditCore::RangeProvisionalAt(int line)
{
    return RangesFarBehind(line - 1);
}

void TVeEditCore::SetStartStateOf(int index)
{
    if (index > 0 && RangesFarBehind(index)) {
        // Far beyond the colouring: the state from a restart point a little
        // above, kept for the lines around it while the text stays the same
        // (a bracket search asks line after line).
        const int lines = int(fGuessStates.size());
        if (fGuessStamp != fLines->TextStamp() || index < fGuessFirst || index >= fGuessFirst + lines) {
            fGuessFirst = std::max(index - kGuessAbove, 0);
            ProvisionalStates(fGuessFirst, std::min(index + kGuessBelow, fLines->GetCount()), fGuessStates);
            fGuessStamp = fLines->TextStamp();
        }
        fHighlighter->SetRange(fGuessStates[std::size_t(index - fGuessFirst)]);
        return;
    }
    EnsureRangesScanned(index);
    if (index == 0)
        fHighlighter->ResetRange();
    else
        fHighlighter->SetRange(fLines->GetRange(index - 1));
}

void TVeEditCore::RepaintProvisional()
{
    if (fProvisionalTo > 0 && fScannedTo >= std::min(fProvisionalTo, fLines->GetCount())) {
        fProvisionalTo = 0;
        InvalidateAll();
    }
}

bool TVeEditCore::ScanRangesSlice(int budgetMs)
{
    AdoptWorkerRanges(INT_MAX, std::max(budgetMs, 0));
    if (!fRangeWorker) // else the threads are doing the rest
        ScanTail(INT_MAX, std::max(budgetMs, 0));
    return RangesPending();
}

void TVeEditCore::SetHighlighterCopier(THighlighterCopier copier)
{
    Copier() = std::move(copier);
}

void TVeEditCore::StartRangeWorker()
{
    StopRangeWorker();
    if (!fHighlighter || !Copier() || !LazyScanning())
        return;
    std::shared_ptr<const TVeTextSnapshot> text = fLines->LoadedTextSnapshot();
    if (!text || text->LineCount() != fLines->GetCount())
        return;
    // One processor is left for the user-interface thread, of those the
    // program may run on.
    const int threads = fRangeScanThreads > 0 ? fRangeScanThreads : std::max(1, UsableProcessorCount() - 1);
    const TVeEditHighlighter &source = *fHighlighter;
    auto worker = std::make_unique<TVeRangeScanWorker>(
        std::move(text), [&source] { return Copier()(source); }, threads);
    if (worker->Failed())
        return;
    fRangeWorker = std::move(worker);
    fRangeGuess = fRangeWorker->Guess();
    fHaveRangeGuess = true;
    fWorkerValidTo = INT_MAX;
    fWorkerStamp = fLines->TextStamp();
}

bool TVeEditCore::RangeWorkerFinished() const
{
    return fRangeWorker && fRangeWorker->Finished();
}

int TVeEditCore::RangeWorkerThreads() const
{
    return fRangeWorker ? fRangeWorker->ThreadCount() : 0;
}

void TVeEditCore::StopRangeWorker()
{
    if (fRangeWorker) {
        // Never waited for: they are dropped once they have ended.
        fRangeWorker->Cancel();
        TThreadKeeper::Keep(std::move(fRangeWorker), [](const TVeRangeScanWorker &worker) { return worker.Finished(); });
        ScheduleRangeScan();
    }
    fGuessStates.clear();
}

void TVeEditCore::AdoptWorkerRanges(int lineCount, int budgetMs)
{
    if (!fRangeWorker)
        return;
    if (!fHighlighter || fLines->TextStamp() != fWorkerStamp) {
        StopRangeWorker(); // a change it was not told of
        return;
    }
    const int reach = std::min({fWorkerValidTo, fLines->GetCount(), fRangeWorker->LineCount()});
    const int confirmed = std::min({lineCount, reach, fRangeWorker->Confirmed()});
    // The threads may have confirmed millions of lines since the last look:
    // they are taken a block at a time until the time is up.
    QElapsedTimer clock;
    clock.start();
    while (fScannedTo < confirmed) {
        const int to = std::min(confirmed, fScannedTo + kAdoptBlockLines);
        fRangeWorker->TakeRanges(fScannedTo, to, [this](const TVeRangeArray &ranges, int index, int line, int count) {
            fLines->StoreRanges(line, ranges, index, count);
        });
        fScannedTo = to;
        if (budgetMs >= 0 && clock.elapsed() >= budgetMs)
            break;
    }
    fRangeWorker->ForgetBefore(fScannedTo);
    if (fScannedTo >= reach || fRangeWorker->Failed() ||
        (fRangeWorker->Finished() && fRangeWorker->Confirmed() < reach))
        StopRangeWorker(); // nothing more to have from it
}

void TVeEditCore::WorkerTextChanged(int index)
{
    if (!fRangeWorker)
        return;
    fWorkerValidTo = std::min(fWorkerValidTo, std::max(index, 0));
    fWorkerStamp = fLines->TextStamp();
    if (fWorkerValidTo <= fScannedTo)
        StopRangeWorker(); // what it could still give is known already
}

bool TVeEditCore::IdleWorkPending() const
{
    return RangesPending() || (fWordWrapPlugin && fWordWrapPlugin->WrapPending()) || LineWidthsPending();
}

bool TVeEditCore::BackgroundThreads() const
{
    return fRangeWorker || fWidthWorker;
}

void TVeEditCore::ScheduleRangeScan()
{
    if (!IdleWorkPending() || !QCoreApplication::instance())
        return; // without an event loop the rest is done when asked for
    if (!fRangeScanTimer) {
        fRangeScanTimer = std::make_unique<QTimer>();
        fRangeScanTimer->setInterval(0);
        QObject::connect(fRangeScanTimer.get(), &QTimer::timeout, [this] {
            QElapsedTimer clock;
            clock.start();
            if (RangesPending()) {
                ScanRangesSlice(kSliceMs);
                // While threads scan, this thread measures the lines meanwhile,
                // in what is left of the same slice.
                if (fRangeWorker)
                    MeasureWidthsSlice(std::max(kSliceMs - int(clock.elapsed()), 0));
            } else if (fWordWrapPlugin && fWordWrapPlugin->WrapPending()) {
                WrapSliceKeepingView(kSliceMs);
            } else if (LineWidthsPending()) {
                MeasureWidthsSlice(kSliceMs);
            }
            RepaintProvisional();
            if (!IdleWorkPending())
                fRangeScanTimer->stop();
            else
                fRangeScanTimer->setInterval(BackgroundThreads() ? kAdoptIntervalMs : 0);
        });
    }
    // While threads scan or measure, idle time only takes what they found
    // now and then.
    fRangeScanTimer->setInterval(BackgroundThreads() ? kAdoptIntervalMs : 0);
    if (!fRangeScanTimer->isActive())
        fRangeScanTimer->start();
}

void TVeEditCore::RangesInserted(int index, int count)
{
    // The lines before the mark shift down with the inserted ones, which the
    // rescan that follows scans (their new, unscanned ranges never match).
    const int before = fLines->GetCount() - count;
    if (index < fScannedTo || fScannedTo >= before)
        fScannedTo += count;
}

void TVeEditCore::RangesDeleted(int index, int count)
{
    const int before = fLines->GetCount() + count;
    if (fScannedTo >= before)
        fScannedTo = fLines->GetCount();
    else if (index + count <= fScannedTo)
        fScannedTo -= count;
    else if (index < fScannedTo)
        fScannedTo = index;
}
