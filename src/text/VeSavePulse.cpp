/*
 * Keeps a per-thread chain of pulse scopes, newest first, and a flag that tells whether a pulse is
 * running on the thread. Beat and Due test the same conditions on the newest scope. RunBeating
 * moves a long call onto a thread of its own so that this thread can keep beating until the call
 * ends. Scopes must end in the reverse order they began, on the thread that made them.
 */
#include "text/VeSavePulse.h"

#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

thread_local TVeSavePulse *t_current = nullptr;
thread_local bool t_beating = false; // a pulse runs on this thread

} // namespace

TVeSavePulse::TVeSavePulse(std::function<void()> pulse, std::chrono::milliseconds interval)
    : m_pulse(std::move(pulse)), m_interval(interval), m_next(std::chrono::steady_clock::now() + interval),
      m_outer(t_current)
{
    t_current = this;
}

TVeSavePulse::~TVeSavePulse() { t_current = m_outer; }

void TVeSavePulse::Beat()
{
    TVeSavePulse *scope = t_current;
    if (!scope || t_beating || !scope->m_pulse || std::chrono::steady_clock::now() < scope->m_next)
        return;
    struct TBeating {
        TVeSavePulse &Scope;
        explicit TBeating(TVeSavePulse &scope) : Scope(scope) { t_beating = true; }
        // Runs even when the pulse throws; the next pulse is due an interval after this one ended,
        // not after it began.
        ~TBeating()
        {
            t_beating = false;
            Scope.m_next = std::chrono::steady_clock::now() + Scope.m_interval;
        }
    } beating(*scope);
    scope->m_pulse();
}

bool TVeSavePulse::Active() { return t_current != nullptr; }

bool TVeSavePulse::Due()
{
    const TVeSavePulse *scope = t_current;
    return scope && !t_beating && scope->m_pulse && std::chrono::steady_clock::now() >= scope->m_next;
}

int SyncFileBeating(int fd)
{
    // 0 on success, else the errno of the failure.
    return RunBeating([fd] { return ::fsync(fd) == 0 ? 0 : errno; });
}

int RunBeating(const std::function<int()> &call)
{
    if (!TVeSavePulse::Active())
        return call();
    // These locals are shared with the thread, so it is always joined before they go.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int error = 0;
    std::thread sync([&] {
        const int result = call();
        const std::lock_guard lock(mutex);
        error = result;
        done = true;
        finished.notify_one();
    });
    // The pulse is the caller's code: whatever it throws waits until the
    // call is done, so that the thread never outlives what it uses.
    std::exception_ptr thrown;
    std::unique_lock lock(mutex);
    while (!done) {
        // Wakes at least every 5 ms to try a beat; once the pulse has thrown, it only waits.
        finished.wait_for(lock, std::chrono::milliseconds(5));
        if (done || thrown)
            continue;
        lock.unlock();
        try {
            TVeSavePulse::Beat();
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
    }
    lock.unlock();
    sync.join();
    if (thrown)
        std::rethrow_exception(thrown);
    return error;
}
