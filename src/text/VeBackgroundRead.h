#pragma once
// A text file read for the line buffer on a thread of its own (ReadTextFile),
// so that the thread that owns the buffer stays free while a large file comes
// in. No buffer is touched until the owner applies the result on its own
// thread; the read may even start before the buffer is there.

#include "text/VeTextFile.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TVeBackgroundRead
{
public:
    // Starts reading at once.
    explicit TVeBackgroundRead(const QString &fileName);
    // Cancels a read still running and waits for its thread.
    ~TVeBackgroundRead();
    TVeBackgroundRead(const TVeBackgroundRead &) = delete;
    TVeBackgroundRead &operator=(const TVeBackgroundRead &) = delete;

    const QString &FileName() const { return fFileName; }
    // Called once the read has ended (whether it succeeded, failed or was
    // cancelled): on the reading thread then, or at once on this one when it
    // already has. It must only pass the news on.
    void SetDone(std::function<void()> done);
    // How much of the file was read, 0 to 100.
    int Percent() const { return fPercent.load(std::memory_order_relaxed); }
    bool Finished() const { return fFinished.load(std::memory_order_acquire); }
    // Asks the read to stop; it ends at its next piece.
    void Cancel() { fCancel.store(true, std::memory_order_relaxed); }
    // Waits for the read and returns it, for TVeTextRead::Apply into a line
    // buffer; raises what the read raised (an EVeClassError with the reason).
    TVeTextRead Take();

private:
    void Run();

    const QString fFileName;
    // The file, opened when the read was asked for; -1 once the reading
    // thread has it, or where it could not be opened (the read says why).
    int fFile = -1;
    std::atomic<bool> fCancel{false};
    std::atomic<int> fPercent{0};
    std::atomic<bool> fFinished{false};
    std::mutex fDoneLock;
    std::function<void()> fDone;
    TVeTextRead fResult;
    std::exception_ptr fError;
    std::thread fThread;
};
