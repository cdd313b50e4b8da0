/*
 * Measures line widths in character cells on a low-priority thread over a text snapshot. Each
 * piece is walked line by line. All-ASCII lines are measured from a cell table with tab stops and
 * folded into the widest width. Lines with any other unit are handed back as views for the editor
 * to measure. Progress is published under the mutex every 16384 lines and at the end of each
 * piece; Take copies it out without blocking, and the worker pauses while 65536 or more
 * handed-back lines wait untaken.
 */
#include "editcore/VeLineWidthWorker.h"

#include "platform/Functions.h"

#include <algorithm>

namespace {

// Lines left to the editor that may wait untaken before the thread waits too.
constexpr std::size_t kOthersHeld = 1 << 16;
// Lines walked between reports of progress.
constexpr int kLinesPerReport = 1 << 14;

// The cells of a line of ASCII units, or -1 when it holds any other.
template <typename TUnit>
std::int64_t AsciiCells(const TUnit *units, qsizetype count, const TVeLineWidthWorker::TAsciiCells &cells,
                        int tabWidth)
{
    std::int64_t x = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const auto unit = static_cast<std::uint32_t>(units[i]);
        if (unit >= 0x80)
            return -1;
        // A tab moves to the next multiple of tabWidth: with tabWidth 4, x 6 becomes 8 and x 8
        // becomes 12.
        if (unit == '\t')
            x += tabWidth - x % tabWidth;
        else
            x += cells[unit];
    }
    return x;
}

} // namespace

TVeLineWidthWorker::TVeLineWidthWorker(std::shared_ptr<const TVeTextSnapshot> text, const TAsciiCells &cells,
                                       int tabWidth, THook beforePiece)
    : fText(std::move(text)), fCells(cells), fTabWidth(std::max(tabWidth, 1)), fBeforePiece(std::move(beforePiece))
{
    try {
        // The thread starts in the body, after every member it reads has been built.
        fThread = std::thread([this] { Run(); });
    } catch (...) {
        // No thread to be had: every line is left to the editor.
        const std::lock_guard<std::mutex> lock(fMutex);
        fFinished = true;
    }
}

TVeLineWidthWorker::~TVeLineWidthWorker()
{
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        // The flag is set under the lock and waiters are notified, so a Publish waiting for room
        // wakes and returns before the join.
        fCancel = true;
    }
    fTaken.notify_all();
    if (fThread.joinable())
        fThread.join();
}

void TVeLineWidthWorker::Cancel()
{
    fCancel = true;
    fTaken.notify_all();
}

void TVeLineWidthWorker::Run()
{
    LowerThisThreadPriority();
    try {
        for (const TVeTextSnapshot::TPiece &piece : fText->Pieces()) {
            // The hook gets the cancel flag before each piece; if the flag is then set, the walk
            // stops before that piece.
            if (fBeforePiece)
                fBeforePiece(fCancel);
            if (fCancel)
                break;
            WalkPiece(piece);
        }
    } catch (...) {
        // Lines not walked stay unreported: the editor measures them itself.
    }
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        fFinished = true;
    }
    fEnded = true;
}

void TVeLineWidthWorker::WalkPiece(const TVeTextSnapshot::TPiece &piece)
{
    TVeTextSnapshot::TReader reader(piece);
    TVeTextSnapshot::TLineView view;
    std::vector<TProgress::TOther> others;
    std::int64_t widest = 0;
    int line = piece.FirstLine;
    for (; reader.NextView(view); ++line) {
        // An empty line counts 0 cells without looking at its data.
        const std::int64_t cells =
            view.Units == 0 ? 0
            : view.Utf8     ? AsciiCells(static_cast<const unsigned char *>(view.Data), view.Units, fCells, fTabWidth)
                            : AsciiCells(static_cast<const char16_t *>(view.Data), view.Units, fCells, fTabWidth);
        if (cells < 0)
            others.push_back({view, line});
        else
            widest = std::max(widest, cells);
        if ((line + 1 - piece.FirstLine) % kLinesPerReport == 0) {
            std::unique_lock<std::mutex> lock(fMutex);
            Publish(line + 1, widest, others, lock);
            if (fCancel)
                return;
        }
    }
    std::unique_lock<std::mutex> lock(fMutex);
    // line is already one past the last line here, so Done again names the first line not walked;
    // an empty piece reports its FirstLine.
    Publish(line, widest, others, lock);
}

void TVeLineWidthWorker::Publish(int done, std::int64_t widest, std::vector<TProgress::TOther> &others,
                                 std::unique_lock<std::mutex> &lock)
{
    // (Cancel() sets the flag without the lock: the wait looks again now and then.)
    while (!fCancel && fOthers.size() >= kOthersHeld)
        fTaken.wait_for(lock, std::chrono::milliseconds(20));
    fOthers.insert(fOthers.end(), others.begin(), others.end());
    // The caller's batch is emptied so the next report sends only new lines; Widest only grows,
    // while Done is overwritten.
    others.clear();
    fWidest = std::max(fWidest, widest);
    fDone = done;
}

void TVeLineWidthWorker::Take(TProgress &progress)
{
    {
        // With try_to_lock, the call returns at once and leaves progress unchanged while the
        // worker holds the mutex, so the editor never waits.
        const std::unique_lock<std::mutex> lock(fMutex, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        progress.Done = fDone;
        progress.Widest = fWidest;
        progress.Finished = fFinished;
        // Lines are appended, not replaced, so those from earlier calls stay in the caller's
        // vector until the caller clears them.
        progress.Others.insert(progress.Others.end(), fOthers.begin(), fOthers.end());
        fOthers.clear();
    }
    // The notify comes after the lock is released and wakes a worker waiting in Publish for room.
    fTaken.notify_all();
}
