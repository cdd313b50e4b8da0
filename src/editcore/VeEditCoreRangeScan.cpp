// Range scanning: the highlighter's state after every line, stored in the
// line buffer so that painting can start at any line. A long text is scanned
// in two speeds: what is shown (and whatever a jump, a lookup or an edit
// needs) at once, the rest in idle-time slices. The mark fScannedTo divides
// the lines whose stored ranges are those of a full scan from the ones that
// are not to be trusted; the early stop of a rescan only ever compares with
// trusted ranges, so the colours never differ from a full scan.

#include "editcore/VeEditCore.h"

#include "editcore/VeEditCorePrivate.h"
#include "editcore/VeWordWrapPlugin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

// How far below the last visible line a rescan after an edit goes before it
// leaves the rest to idle time.
constexpr int kScanAhead = 1000;
// The length of one idle-time slice: short enough that a key pressed
// meanwhile is not kept waiting.
constexpr int kSliceMs = 4;
// Lines scanned between looks at the clock.
constexpr int kLinesPerClockLook = 64;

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
    int limit = INT_MAX;
    if (LazyScanning()) {
        const int lastShown = RowToLine(fTopLine + std::max(fLinesInWindow, 1));
        limit = int(std::min<std::int64_t>(std::int64_t(std::max(index, lastShown)) + kScanAhead, INT_MAX));
    }
    if (index == 0)
        fHighlighter->ResetRange();
    else
        fHighlighter->SetRange(fLines->GetRange(index - 1));
    for (;;) {
        fHighlighter->SetLine(fLines->Get(index), index);
        fHighlighter->NextToEol();
        const TVeRange range = fHighlighter->GetRange();
        // Only a line before the mark holds a range worth comparing with.
        if (range == fLines->GetRange(index))
            return index;
        fLines->PutRange(index, range);
        ++index;
        if (index >= fScannedTo)
            return index - 1; // the rest follows from the range just stored
        if (index > limit) {
            fScannedTo = index;
            ScheduleRangeScan();
            return index - 1;
        }
    }
}

void TVeEditCore::ScanRanges()
{
    const int count = fLines->GetCount();
    fScannedTo = count;
    if (!fHighlighter || count == 0)
        return;
    fHighlighter->ResetRange();
    for (int i = 0; i < count; ++i) {
        fHighlighter->SetLine(fLines->Get(i), i);
        fHighlighter->NextToEol();
        fLines->PutRange(i, fHighlighter->GetRange());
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
    QString text;
    while (index < end) {
        text = fLines->Get(index);
        fHighlighter->SetLine(text, index);
        fHighlighter->NextToEol();
        // Ranges are not text: storing them fires no change (which would
        // end the selection and repaint).
        fLines->StoreRange(index, fHighlighter->GetRange());
        ++index;
        fScannedTo = index;
        if (budgetMs >= 0 && index % kLinesPerClockLook == 0 && clock.elapsed() >= budgetMs)
            break;
    }
}

void TVeEditCore::EnsureRangesScanned(int lineCount)
{
    if (fHighlighter && fScannedTo < std::min(lineCount, fLines->GetCount()))
        ScanTail(lineCount, -1);
    ScheduleRangeScan(); // what is left, and rows still to wrap, follow in idle time
}

bool TVeEditCore::ScanRangesSlice(int budgetMs)
{
    ScanTail(INT_MAX, std::max(budgetMs, 0));
    return RangesPending();
}

bool TVeEditCore::IdleWorkPending() const
{
    return RangesPending() || (fWordWrapPlugin && fWordWrapPlugin->WrapPending());
}

void TVeEditCore::ScheduleRangeScan()
{
    if (!IdleWorkPending() || !QCoreApplication::instance())
        return; // without an event loop the rest is done when asked for
    if (!fRangeScanTimer) {
        fRangeScanTimer = std::make_unique<QTimer>();
        fRangeScanTimer->setInterval(0);
        QObject::connect(fRangeScanTimer.get(), &QTimer::timeout, [this] {
            if (RangesPending()) {
                ScanRangesSlice(kSliceMs);
            } else if (fWordWrapPlugin && fWordWrapPlugin->WrapPending()) {
                // The rows of lines below the wrapped ones: only the row count grows.
                fWordWrapPlugin->WrapSlice();
                UpdateScrollBars();
            }
            if (!IdleWorkPending())
                fRangeScanTimer->stop();
        });
    }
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
