#pragma once
// The range scan of a loaded text on worker threads, from the moment it is
// loaded: each piece of the text is scanned at once from a guessed start
// state (the one after the text's first lines), and the pieces are then confirmed in
// order: a piece counts once the real end state of the piece before it is
// known; when that differs from the guess, the piece is scanned again from the
// real state until a line's range agrees with the guessed scan (from there on
// the two scans are the same, since a line's range follows from the range
// before it and its text alone). So every confirmed range is the one a full
// scan gives.
//
// Each thread scans with a highlighter of its own, made on the user-interface
// thread from the editor's. The editor takes confirmed ranges of lines that
// have not changed since the snapshot.

#include "editcore/VeLineRangeMemo.h"
#include "text/VeEditHighlighter.h"
#include "text/VeRangeArray.h"
#include "text/VeTextSnapshot.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TVeRangeScanWorker
{
public:
    // Makes a highlighter that scans exactly like the editor's; null when it cannot.
    using THighlighterCopier = std::function<std::unique_ptr<TVeEditHighlighter>()>;

    // Starts the threads (at least one). Throws nothing; when no highlighter
    // can be had, Failed() is true at once.
    TVeRangeScanWorker(std::shared_ptr<const TVeTextSnapshot> text, const THighlighterCopier &copier, int threads);
    // Stops the threads (they look at a flag after every line) and waits for them.
    ~TVeRangeScanWorker();
    // Asks the threads to stop, without waiting: Finished() tells when they have.
    void Cancel() { fCancel = true; }
    TVeRangeScanWorker(const TVeRangeScanWorker &) = delete;
    TVeRangeScanWorker &operator=(const TVeRangeScanWorker &) = delete;

    int LineCount() const { return fText->LineCount(); }
    int ThreadCount() const { return int(fThreads.size()); }
    // Lines [0, Confirmed()) hold the ranges of a full scan.
    int Confirmed() const { return fConfirmed.load(std::memory_order_acquire); }
    bool Failed() const { return fFailed.load(std::memory_order_acquire); }
    // The state the pieces are first scanned from: the likeliest one at any line.
    TVeRange Guess() const { return fGuess; }
    // Whether every thread has ended (done, failed or stopped).
    bool Finished() const;
    // The ranges of confirmed lines [from, to), a piece at a time:
    // take(ranges, index, line, count) gets `count` of them, those of
    // `ranges` from `index` on, which belong to the lines from `line` on.
    template <typename TTake> void TakeRanges(int from, int to, TTake take) const
    {
        const std::vector<TVeTextSnapshot::TPiece> &pieces = fText->Pieces();
        for (std::size_t i = 0; i < pieces.size() && from < to; ++i) {
            const int first = pieces[i].FirstLine;
            const int end = first + pieces[i].LineCount;
            if (from >= end)
                continue;
            const int count = std::min(end, to) - from;
            take(fPieces[i].Ranges, from - first, from, count);
            from += count;
        }
    }
    // Pieces wholly before `line` are freed (the editor took their ranges).
    void ForgetBefore(int line);

private:
    struct TPieceScan {
        TVeRangeArray Ranges;
        TVeRange GuessedStart = 0;
        bool Scanned = false;   // from the guess
        bool Confirmed = false; // ranges final
    };

    // The state after the text's first lines: the guess at every piece's start.
    TVeRange GuessState(TVeEditHighlighter &highlighter) const;
    void Run(TVeEditHighlighter &highlighter);
    void ScanPiece(int piece, TVeEditHighlighter &highlighter, TVeLineRangeMemo &memo);
    // Confirms the pieces in order as far as their scans allow.
    void Confirm(TVeEditHighlighter &highlighter, TVeLineRangeMemo &memo);
    void Fail();

    std::shared_ptr<const TVeTextSnapshot> fText;
    std::vector<std::unique_ptr<TVeEditHighlighter>> fHighlighters;
    std::vector<TPieceScan> fPieces;
    TVeRange fGuess = 0;
    std::vector<std::thread> fThreads;
    std::atomic<int> fNextPiece{0};
    std::atomic<int> fConfirmed{0};
    std::atomic<bool> fCancel{false};
    std::atomic<bool> fFailed{false};
    // The pieces' flags. The editor's thread never takes it: a thread of low
    // priority may be kept long from giving it up.
    mutable std::mutex fMutex;
    std::mutex fConfirming;    // one thread confirms at a time
    std::atomic<int> fRunning{0}; // changed under fMutex, read without it
    int fNextToConfirm = 0;
    TVeRange fConfirmedEnd = 0; // the range after the last confirmed piece (its thread only)
    int fForgotten = 0;         // pieces freed
};
