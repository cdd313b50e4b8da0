#pragma once
// Holds every thread but the test's own at Pass() until it is opened, whether
// or not the thread was asked to stop (a thread of low priority on a busy
// machine may not get to look). After the tests' patience (far longer than a
// test on a busy machine keeps a thread held) it lets them through and notes
// it, so that code that waited for them fails instead of hanging: TimedOut()
// tells.

#include "common/Patience.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class TThreadGate
{
public:
    void Pass()
    {
        if (std::this_thread::get_id() == fOwner)
            return;
        std::unique_lock<std::mutex> lock(fMutex);
        ++fHeld;
        fChanged.notify_all();
        if (!fChanged.wait_for(lock, kPatience, [this] { return fOpen; }))
            fOpen = fTimedOut = true;
    }
    // Waits until a thread is held here (or the gate opened).
    bool SomeHeld()
    {
        std::unique_lock<std::mutex> lock(fMutex);
        return fChanged.wait_for(lock, kPatience, [this] { return fHeld > 0 || fOpen; }) && !fTimedOut;
    }
    bool TimedOut()
    {
        const std::lock_guard<std::mutex> lock(fMutex);
        return fTimedOut;
    }
    void Open()
    {
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            fOpen = true;
        }
        fChanged.notify_all();
    }
    ~TThreadGate() { Open(); }

private:
    const std::thread::id fOwner = std::this_thread::get_id();
    std::mutex fMutex;
    std::condition_variable fChanged;
    int fHeld = 0;
    bool fOpen = false;
    bool fTimedOut = false;
};
