#pragma once
// The widths of a loaded text's lines, worked out on a thread of their own:
// a line of ASCII characters alone is measured there, from the cells the
// editor's font gives each of them (taken on the user-interface thread
// before the thread starts); a line holding any other character is handed
// to the editor, which measures it in the font in idle time. So the
// user-interface thread measures only the few lines that need the font,
// however long the text. The lines are those of the text as loaded: edits
// meanwhile do not matter, as the editor keeps the widest line seen since
// the text was loaded.

#include "text/VeTextSnapshot.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TVeLineWidthWorker
{
public:
    // The cells of each ASCII character (a tab's are worked out from its stop).
    using TAsciiCells = std::array<std::int8_t, 128>;

    // Called on the thread before each piece of the text, with the flag that
    // asks it to stop (tests hold the thread there).
    using THook = std::function<void(const std::atomic<bool> &stop)>;
    // Starts the thread.
    TVeLineWidthWorker(std::shared_ptr<const TVeTextSnapshot> text, const TAsciiCells &cells, int tabWidth,
                       THook beforePiece = {});
    const std::shared_ptr<const TVeTextSnapshot> &Text() const { return fText; }
    // Stops the thread (it looks at a flag after every piece and while it
    // waits) and waits for it.
    ~TVeLineWidthWorker();
    // Asks the thread to stop, without waiting: Ended() tells when it has.
    void Cancel();
    bool Ended() const { return fEnded.load(); }
    TVeLineWidthWorker(const TVeLineWidthWorker &) = delete;
    TVeLineWidthWorker &operator=(const TVeLineWidthWorker &) = delete;

    // What the thread has found so far.
    struct TProgress {
        int Done = 0;             // lines [0, Done) are walked
        std::int64_t Widest = 0;  // the widest ASCII line among them, in cells
        // The lines among them left to the caller, in order: as the text
        // holds them (alive while the text is), with their indexes.
        struct TOther {
            TVeTextSnapshot::TLineView View;
            int Line = 0;
        };
        std::vector<TOther> Others;
        bool Finished = false;    // every line walked (or the thread failed)
    };
    // Takes what was found since the last call: the lines left to the caller
    // are handed over once (the thread waits while too many are not taken).
    // Never waits: while the thread reports (it may be kept from going on
    // for long, at its low priority), nothing is taken.
    void Take(TProgress &progress);

private:
    void Run();
    void WalkPiece(const TVeTextSnapshot::TPiece &piece);
    void Publish(int done, std::int64_t widest, std::vector<TProgress::TOther> &others, std::unique_lock<std::mutex> &lock);

    std::shared_ptr<const TVeTextSnapshot> fText;
    TAsciiCells fCells{};
    int fTabWidth = 8;
    THook fBeforePiece;
    std::atomic<bool> fCancel{false};
    std::atomic<bool> fEnded{false};
    std::mutex fMutex;
    std::condition_variable fTaken;
    int fDone = 0;
    std::int64_t fWidest = 0;
    std::vector<TProgress::TOther> fOthers;
    bool fFinished = false;
    std::thread fThread;
};
