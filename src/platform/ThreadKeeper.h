#pragma once
// Keeps objects whose threads were asked to stop until those threads have
// ended, so that the user-interface thread never waits for one: a closed
// editor's colouring threads, a cancelled read, a stopped server. Each object
// handed over must own everything its threads still touch; it is destroyed
// on the thread that handed it over (the user-interface thread) once its
// threads have ended, looked at every few milliseconds while the program's
// event loop runs. When the program ends, what is still kept is waited for:
// every one of them was asked to stop, so that wait is short.
//
// Without an application object (tools and tests), objects that have ended
// are dropped whenever another is handed over or DropEnded is called, and the
// rest when the program ends.

#include <functional>
#include <memory>
#include <utility>

class TThreadKeeper
{
public:
    // Takes `object` (asked to stop already); `ended(object)` tells, on this
    // thread, whether its threads have ended, and is called until it does.
    template <typename T, typename TEnded> static void Keep(std::unique_ptr<T> object, TEnded ended)
    {
        if (!object)
            return;
        T *raw = object.get();
        KeepErased(std::shared_ptr<void>(std::move(object)), [raw, ended] { return bool(ended(*raw)); });
    }
    // Drops what has ended; the number still kept.
    static int DropEnded();
    static int Kept();
    // Waits for everything kept and drops it (the program's end).
    static void EndAll();

private:
    static void KeepErased(std::shared_ptr<void> object, std::function<bool()> ended);
};
