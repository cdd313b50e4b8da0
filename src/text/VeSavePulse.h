#pragma once
// A long save on the user-interface thread lets the window repaint.
//
// While a TVeSavePulse lives on a thread, the saves on that thread call
// Beat() at points where they hold nothing of a text (between slices of
// lines, between pieces of a file copied, while the system writes the file
// out), and the pulse given runs there once `interval` has passed since it
// last ran (or since the scope began). The one who sets the scope gives the
// pulse: the window's serving of paint and timer events, without the user's
// input. A pulse never runs inside a pulse: an inner scope (a save that a
// pulse started) takes over until it ends, and its beats run nothing while
// the outer pulse runs.

#include <chrono>
#include <functional>

class TVeSavePulse
{
public:
    explicit TVeSavePulse(std::function<void()> pulse,
                          std::chrono::milliseconds interval = std::chrono::milliseconds(30));
    ~TVeSavePulse();
    TVeSavePulse(const TVeSavePulse &) = delete;
    TVeSavePulse &operator=(const TVeSavePulse &) = delete;

    // Runs the pulse of this thread's scope when it is due.
    static void Beat();
    // True while a scope lives on this thread.
    static bool Active();
    // True when a Beat() now would run the pulse (work that hands the window
    // what it changed so far does so only then).
    static bool Due();

private:
    std::function<void()> m_pulse;
    std::chrono::steady_clock::duration m_interval;
    std::chrono::steady_clock::time_point m_next;
    TVeSavePulse *m_outer;
};

// Runs `call` (a system call that may take long: 0 or the system's error);
// while a pulse scope lives on this thread the call runs beside it, on a
// thread of its own, and the pulse beats until it is done.
int RunBeating(const std::function<int()> &call);
// fsync(2) of the file, so.
int SyncFileBeating(int fd);
