#pragma once
// Long work that lets the event loop run inside it (a save whose pulse
// repaints the window, the upload or download of a remote document, Save All,
// Close All, the questions of the program's end, a Replace All with its
// progress and its questions, the undo or redo of one step) holds the
// documents until it ends. Whatever arrives meanwhile
// through the event loop (a hand-over from a second start, a drop, the end of
// a background read, a request to end the program, the timed save, the check
// for files changed elsewhere) waits at this one door and is carried out, in
// the order it came, from the event loop once the last long work has ended,
// when nothing of the work is on the stack any more.
//
// A request that cannot wait for an answer (the terminal or the display is
// gone) cancels the work first where it can: the questions and progress
// dialogs open are closed unanswered, as is every one that comes up before
// the work ends, and the work undoes what it had done (Cancelled()). A save
// or an upload is not cut short: it ends, and the request comes after it.
//
// What waits looks again when it runs: the document it is about may be gone,
// saved or answered for by then.

#include <QObject>

#include <functional>
#include <memory>

class TVeSavePulse;

class TLongWork
{
public:
    TLongWork();
    ~TLongWork();
    TLongWork(const TLongWork &) = delete;
    TLongWork &operator=(const TLongWork &) = delete;

    // Whether long work runs on the user-interface thread.
    static bool Running();
    // Runs action now when no long work runs and nothing waits before it;
    // otherwise once the last long work has ended, unless context is gone by
    // then.
    static void WhenDone(QObject *context, std::function<void()> action);
    // Cancels the long work that runs (see above).
    static void Cancel();
    // Whether the long work that runs was cancelled: it undoes what it did.
    static bool Cancelled();
};

// Long work under a pulse that lets the window repaint and its timers run
// about every 30 ms, without the user's input (a save, its backup copy, an
// upload's bytes, a step of many lines). Whoever beats holds the text it is
// changing or writing while the events are served.
class TLongWorkPulse
{
public:
    TLongWorkPulse();
    ~TLongWorkPulse();
    TLongWorkPulse(const TLongWorkPulse &) = delete;
    TLongWorkPulse &operator=(const TLongWorkPulse &) = delete;

private:
    TLongWork m_work;
    std::unique_ptr<TVeSavePulse> m_pulse;
};
