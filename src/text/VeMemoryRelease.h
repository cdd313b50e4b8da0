#pragma once
// Gives large memory back to the system on a thread of its own. Letting go of
// a big text (its window closed, another text loaded over it, the program
// ending) then costs the user-interface thread only the unhooking: unmapping
// a gigabyte of pages takes a quarter of a second on a quiet machine and
// several on a busy one, and the window would not repaint meanwhile.
//
// What is handed over must own everything it holds, and nothing else may
// refer to it: it is destroyed on the release thread in its own time. Large
// mappings go back in steps, so that the process's other threads never wait
// long for its memory map. When the program ends, what is still pending is
// released before it goes (its windows are gone by then).

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class TVeMemoryRelease
{
public:
    // Takes `value` and destroys it on the release thread.
    template <typename T> static void Later(T &&value)
    {
        static_assert(!std::is_lvalue_reference_v<T>, "the value is moved in");
        Queue(std::make_shared<THolder<std::decay_t<T>>>(std::move(value)));
    }
    // Unmaps `length` bytes at `data` on the release thread.
    static void Unmap(void *data, std::size_t length);

    // Bytes handed over and not yet given back (mappings only).
    static std::size_t PendingBytes();
    // Things handed over and not yet released.
    static int Pending();
    // Waits until everything handed over so far has been released.
    static void WaitIdle();

    // Called on the release thread before each release (tests hold it there).
    static void SetReleaseHook(std::function<void()> hook);

private:
    struct THeld {
        virtual ~THeld() = default;
    };
    template <typename T> struct THolder final : THeld {
        explicit THolder(T &&value) : Value(std::move(value)) {}
        T Value;
    };
    static void Queue(std::shared_ptr<THeld> held);
};
