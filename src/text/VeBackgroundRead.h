#pragma once
// A text file read for the line buffer on a thread of its own (ReadTextFile),
// so that the thread that owns the buffer stays free while a large file comes
// in. No buffer is touched until the owner applies the result on its own
// thread; the read may even start before the buffer is there. Nothing waits
// for a read that is dropped unfinished: it is cancelled and its thread,
// which owns what it works on, is left to end on its own.

#include "text/VeTextFile.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TVeBackgroundRead
{
public:
    // Starts reading at once.
    explicit TVeBackgroundRead(const QString &fileName);
    // Cancels a read still running, without waiting for its thread (the
    // done call is not made any more).
    ~TVeBackgroundRead();
    TVeBackgroundRead(const TVeBackgroundRead &) = delete;
    TVeBackgroundRead &operator=(const TVeBackgroundRead &) = delete;

    const QString &FileName() const { return fFileName; }
    // Called once the read has ended (whether it succeeded, failed or was
    // cancelled): on the reading thread then, or at once on this one when it
    // already has. It must only pass the news on.
    void SetDone(std::function<void()> done);
    // How much of the file was read, 0 to 100.
    int Percent() const { return fState->Percent.load(std::memory_order_relaxed); }
    bool Finished() const { return fState->Finished.load(std::memory_order_acquire); }
    // Asks the read to stop; it ends at its next piece.
    void Cancel() { fState->Cancel.store(true, std::memory_order_relaxed); }
    // Waits for the read and returns it, for TVeTextRead::Apply into a line
    // buffer; raises what the read raised (an EVeClassError with the reason).
    TVeTextRead Take();

    // Tests only: called on each reading thread before it reads, where a test
    // holds a read up as a slow disk would (empty: none).
    static void SetReadHold(std::function<void()> hold);

private:
    // What the reading thread works on: its own, so that it may outlive this object.
    struct TState {
        QString FileName;
        // The file, opened when the read was asked for; -1 once the reading
        // thread has it, or where it could not be opened (the read says why).
        int File = -1;
        std::atomic<bool> Cancel{false};
        std::atomic<int> Percent{0};
        std::atomic<bool> Finished{false};
        std::mutex DoneLock;
        std::function<void()> Done;
        TVeTextRead Result;
        std::exception_ptr Error;
        ~TState();
    };
    static void Run(TState &state);

    const QString fFileName;
    std::shared_ptr<TState> fState;
    std::thread fThread;
};
