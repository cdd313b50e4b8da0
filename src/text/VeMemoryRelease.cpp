#include "text/VeMemoryRelease.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/mman.h>

namespace {

// A mapping goes back this much at a time: each step holds the memory map
// for a few milliseconds only.
constexpr std::size_t kUnmapStep = std::size_t(16) << 20;

void UnmapInSteps(void *data, std::size_t length)
{
    char *at = static_cast<char *>(data);
    while (length > 0) {
        const std::size_t step = length < kUnmapStep ? length : kUnmapStep;
        munmap(at, step);
        at += step;
        length -= step;
    }
}

// A mapping handed over as such.
struct TReleasedMapping final {
    void *Data = nullptr;
    std::size_t Length = 0;
};

struct TPendingRelease {
    std::shared_ptr<void> Held; // destroyed on the release thread
    TReleasedMapping Mapping;
};

struct TReleaseState {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<TPendingRelease> Queue;
    int Busy = 0; // releases taken off the queue and not yet done
    std::size_t PendingBytes = 0;
    std::function<void()> Hook;
    std::thread Thread;
    bool Started = false;
    bool Ended = false; // the program is ending: releases happen in place

    void Run()
    {
        // At the user-interface thread's own priority, though giving memory
        // back is never urgent: an unmapping step holds the process's memory
        // map, which the window's thread may need for its next page, and a
        // thread below it would, on a busy machine, hold the map for as long
        // as the other programs keep it from the processor.
        std::unique_lock<std::mutex> lock(Mutex);
        for (;;) {
            Changed.wait(lock, [this] { return !Queue.empty() || Ended; });
            if (Queue.empty())
                return;
            TPendingRelease release = std::move(Queue.front());
            Queue.pop_front();
            ++Busy;
            const std::function<void()> hook = Hook;
            lock.unlock();
            if (hook)
                hook();
            release.Held.reset();
            if (release.Mapping.Data)
                UnmapInSteps(release.Mapping.Data, release.Mapping.Length);
            lock.lock();
            --Busy;
            PendingBytes -= release.Mapping.Length;
            Changed.notify_all();
        }
    }

    // The program ends: what is pending is released, then the thread goes.
    void End()
    {
        {
            const std::lock_guard<std::mutex> lock(Mutex);
            Ended = true;
        }
        Changed.notify_all();
        if (Thread.joinable())
            Thread.join();
    }
};

// Never destroyed: buffers in other objects that outlive the program's
// static objects still release through it (in place, once it has ended).
TReleaseState &ReleaseState()
{
    static TReleaseState *state = new TReleaseState;
    return *state;
}

void EndReleasesAtExit() { ReleaseState().End(); }

// Queues a release (taking it); false when the program is ending: the
// caller releases it in place.
bool EnqueueRelease(TPendingRelease &release)
{
    TReleaseState &state = ReleaseState();
    {
        const std::lock_guard<std::mutex> lock(state.Mutex);
        if (state.Ended)
            return false;
        if (!state.Started) {
            state.Started = true;
            state.Thread = std::thread([&state] { state.Run(); });
            std::atexit(EndReleasesAtExit);
        }
        state.PendingBytes += release.Mapping.Length;
        state.Queue.push_back(std::move(release));
    }
    state.Changed.notify_all();
    return true;
}

} // namespace

void TVeMemoryRelease::Queue(std::shared_ptr<THeld> held)
{
    TPendingRelease release;
    release.Held = std::move(held);
    if (!EnqueueRelease(release))
        release.Held.reset();
}

void TVeMemoryRelease::Unmap(void *data, std::size_t length)
{
    if (!data || length == 0)
        return;
    TPendingRelease release;
    release.Mapping = {data, length};
    if (!EnqueueRelease(release))
        UnmapInSteps(data, length);
}

std::size_t TVeMemoryRelease::PendingBytes()
{
    TReleaseState &state = ReleaseState();
    const std::lock_guard<std::mutex> lock(state.Mutex);
    return state.PendingBytes;
}

int TVeMemoryRelease::Pending()
{
    TReleaseState &state = ReleaseState();
    const std::lock_guard<std::mutex> lock(state.Mutex);
    return int(state.Queue.size()) + state.Busy;
}

void TVeMemoryRelease::WaitIdle()
{
    TReleaseState &state = ReleaseState();
    std::unique_lock<std::mutex> lock(state.Mutex);
    state.Changed.wait(lock, [&state] { return state.Queue.empty() && state.Busy == 0; });
}

void TVeMemoryRelease::SetReleaseHook(std::function<void()> hook)
{
    TReleaseState &state = ReleaseState();
    const std::lock_guard<std::mutex> lock(state.Mutex);
    state.Hook = std::move(hook);
}
