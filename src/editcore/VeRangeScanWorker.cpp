#include "editcore/VeRangeScanWorker.h"

#include "text/VeMemoryRelease.h"

#include "platform/Functions.h"

#include <algorithm>

namespace {

// The lines whose end state is the guess for the pieces' starts: this many,
// or fewer when they hold this many characters (the guess is made on the
// thread that starts the scan, and a text of long lines would hold it).
constexpr int kGuessLines = 2000;
constexpr qsizetype kGuessUnits = qsizetype(256) << 10;

// Lines read into two buffers taken in turn: the highlighter holds on to the
// line it was given until it gets the next one.
class TLineTexts
{
public:
    explicit TLineTexts(const TVeTextSnapshot::TPiece &piece) : fReader(piece) {}
    const QString *Next()
    {
        fTurn ^= 1;
        return fReader.Next(fText[fTurn]) ? &fText[fTurn] : nullptr;
    }
    // The next line as held, and the buffer its text is decoded into if it must be.
    bool NextView(TVeTextSnapshot::TLineView &line, QString *&text)
    {
        fTurn ^= 1;
        text = &fText[fTurn];
        return fReader.NextView(line);
    }

private:
    TVeTextSnapshot::TReader fReader;
    QString fText[2];
    int fTurn = 0;
};

// Scans a piece's lines from range `start` on, handing each line's index in
// the piece and the range after it to `onLine` until that returns false;
// false when `cancel` was set meanwhile.
template <typename TOnLine>
bool ScanLines(const TVeTextSnapshot::TPiece &piece, TVeRange start, TVeEditHighlighter &highlighter,
               TVeLineRangeMemo &memo, const std::atomic<bool> &cancel, TOnLine onLine)
{
    memo.Start(highlighter, start);
    TLineTexts lines(piece);
    TVeRange range = start;
    TVeTextSnapshot::TLineView view;
    QString *text = nullptr;
    for (int line = 0; lines.NextView(view, text); ++line) {
        if (cancel.load(std::memory_order_relaxed))
            return false;
        range = memo.After(highlighter, range, view, *text, piece.FirstLine + line);
        if (!onLine(std::size_t(line), range))
            break;
    }
    return true;
}

} // namespace

TVeRangeScanWorker::TVeRangeScanWorker(std::shared_ptr<const TVeTextSnapshot> text, const THighlighterCopier &copier,
                                       int threads)
    : fText(std::move(text))
{
    const int pieces = int(fText->Pieces().size());
    fPieces.resize(std::size_t(pieces));
    threads = std::clamp(threads, 1, std::max(pieces, 1));
    try {
        for (int i = 0; i < threads && copier; ++i) {
            std::unique_ptr<TVeEditHighlighter> highlighter = copier();
            if (!highlighter)
                break;
            fHighlighters.push_back(std::move(highlighter));
        }
    } catch (...) {
        // As many as could be made scan.
    }
    if (fHighlighters.empty() || pieces == 0) {
        fFailed = true;
        return;
    }
    fGuess = GuessState(*fHighlighters.front());
    fRunning = int(fHighlighters.size());
    try {
        for (const std::unique_ptr<TVeEditHighlighter> &highlighter : fHighlighters)
            fThreads.emplace_back([this, scanner = highlighter.get()] { Run(*scanner); });
    } catch (...) {
        // No thread to be had: the editor scans in idle time as without threads.
        fCancel = true;
        for (std::thread &thread : fThreads)
            thread.join();
        fThreads.clear();
        fFailed = true;
    }
}

TVeRangeScanWorker::~TVeRangeScanWorker()
{
    fCancel = true;
    for (std::thread &thread : fThreads)
        thread.join();
    // A big text's ranges are freed off this thread.
    TVeMemoryRelease::Later(std::move(fPieces));
}

TVeRange TVeRangeScanWorker::GuessState(TVeEditHighlighter &highlighter) const
{
    // A text mostly stays in the state its first lines lead to (a PHP file
    // in its PHP block, with the host state of where the block opened), so
    // the state after the first lines is the likeliest one at any line.
    highlighter.ResetRange();
    TLineTexts lines(fText->Pieces().front());
    qsizetype units = 0;
    for (int line = 0; line < kGuessLines && units < kGuessUnits; ++line) {
        const QString *text = lines.Next();
        if (!text)
            break;
        RangeAfterLine(highlighter, *text, line);
        units += text->size();
    }
    return highlighter.GetRange();
}

void TVeRangeScanWorker::Run(TVeEditHighlighter &highlighter)
{
    LowerThisThreadPriority();
    try {
        const int pieces = int(fPieces.size());
        TVeLineRangeMemo memo;
        for (;;) {
            const int piece = fNextPiece.fetch_add(1);
            if (piece >= pieces || fCancel)
                break;
            ScanPiece(piece, highlighter, memo);
            Confirm(highlighter, memo);
        }
    } catch (...) {
        Fail();
    }
    const std::lock_guard<std::mutex> lock(fMutex);
    --fRunning;
}

void TVeRangeScanWorker::ScanPiece(int index, TVeEditHighlighter &highlighter, TVeLineRangeMemo &memo)
{
    const TVeTextSnapshot::TPiece &piece = fText->Pieces()[std::size_t(index)];
    TPieceScan &scan = fPieces[std::size_t(index)];
    // The first piece starts as a text does; the others from the guess, set
    // the way the confirmation sets a real state.
    highlighter.ResetRange();
    scan.GuessedStart = highlighter.GetRange();
    if (index > 0)
        scan.GuessedStart = fGuess;
    scan.Ranges.Assign(std::size_t(piece.LineCount), scan.GuessedStart);
    const bool done =
        ScanLines(piece, scan.GuessedStart, highlighter, memo, fCancel, [&](std::size_t line, TVeRange range) {
            scan.Ranges.Set(line, range);
            return true;
        });
    if (!done)
        return;
    const std::lock_guard<std::mutex> lock(fMutex);
    scan.Scanned = true;
}

void TVeRangeScanWorker::Confirm(TVeEditHighlighter &highlighter, TVeLineRangeMemo &memo)
{
    const int pieces = int(fPieces.size());
    for (;;) {
        std::unique_lock<std::mutex> turn(fConfirming, std::try_to_lock);
        if (!turn.owns_lock())
            return; // the thread confirming looks again once it is done
        for (;;) {
            int index = 0;
            {
                const std::lock_guard<std::mutex> lock(fMutex);
                index = fNextToConfirm;
                if (index >= pieces || !fPieces[std::size_t(index)].Scanned)
                    break;
            }
            if (fCancel)
                return;
            const TVeTextSnapshot::TPiece &piece = fText->Pieces()[std::size_t(index)];
            TPieceScan &scan = fPieces[std::size_t(index)];
            const TVeRange start = index == 0 ? scan.GuessedStart : fConfirmedEnd;
            // Scanned again from the real state until it meets the guessed scan.
            if (start != scan.GuessedStart &&
                !ScanLines(piece, start, highlighter, memo, fCancel, [&](std::size_t line, TVeRange range) {
                    if (range == scan.Ranges.Get(line))
                        return false;
                    scan.Ranges.Set(line, range);
                    return true;
                }))
                return;
            if (piece.LineCount > 0)
                fConfirmedEnd = scan.Ranges.Get(std::size_t(piece.LineCount - 1));
            else
                fConfirmedEnd = start;
            {
                const std::lock_guard<std::mutex> lock(fMutex);
                scan.Confirmed = true;
                fNextToConfirm = index + 1;
                fConfirmed.store(piece.FirstLine + piece.LineCount, std::memory_order_release);
            }
        }
        turn.unlock();
        // A piece scanned meanwhile found the turn taken: look again.
        const std::lock_guard<std::mutex> lock(fMutex);
        if (fNextToConfirm >= pieces || !fPieces[std::size_t(fNextToConfirm)].Scanned)
            return;
    }
}

void TVeRangeScanWorker::Fail()
{
    fFailed = true;
}

bool TVeRangeScanWorker::Finished() const
{
    return fRunning.load() == 0;
}

void TVeRangeScanWorker::ForgetBefore(int line)
{
    const std::vector<TVeTextSnapshot::TPiece> &pieces = fText->Pieces();
    while (fForgotten < int(pieces.size()) &&
           pieces[std::size_t(fForgotten)].FirstLine + pieces[std::size_t(fForgotten)].LineCount <=
               std::min(line, Confirmed())) {
        fPieces[std::size_t(fForgotten)].Ranges.Clear();
        ++fForgotten;
    }
}
