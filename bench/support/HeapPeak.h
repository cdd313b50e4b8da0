#pragma once
// The heap a benchmark holds at its peak: the program's malloc family is
// routed through counters (C library allocator underneath), so a benchmark
// can read how far the heap grew over a stretch of work. Include it in one
// file of a benchmark program only. Under a sanitizer, which brings its own
// allocator, nothing is counted (Enabled() is false).

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VANTORA_HEAP_PEAK 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define VANTORA_HEAP_PEAK 0
#endif
#endif
#ifndef VANTORA_HEAP_PEAK
#define VANTORA_HEAP_PEAK 1
#endif

namespace heappeak {

struct TCounters {
    std::atomic<std::ptrdiff_t> Current{0};
    std::atomic<std::ptrdiff_t> Peak{0};
};

inline TCounters &Counters()
{
    static TCounters counters; // constant-initialised: usable before any constructor runs
    return counters;
}

inline bool Enabled()
{
    return VANTORA_HEAP_PEAK != 0;
}

// Bytes allocated and not yet freed.
inline std::ptrdiff_t Current()
{
    return Counters().Current.load(std::memory_order_relaxed);
}

// Starts a new peak at the current level.
inline void ResetPeak()
{
    Counters().Peak.store(Current(), std::memory_order_relaxed);
}

// The highest level since ResetPeak.
inline std::ptrdiff_t Peak()
{
    return Counters().Peak.load(std::memory_order_relaxed);
}

inline void Add(std::ptrdiff_t bytes)
{
    TCounters &c = Counters();
    const std::ptrdiff_t now = c.Current.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::ptrdiff_t peak = c.Peak.load(std::memory_order_relaxed);
    while (now > peak && !c.Peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

} // namespace heappeak

#if VANTORA_HEAP_PEAK
#include <malloc.h>

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *p, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void *p);

void *malloc(std::size_t size)
{
    void *p = __libc_malloc(size);
    if (p)
        heappeak::Add(std::ptrdiff_t(malloc_usable_size(p)));
    return p;
}

void *calloc(std::size_t count, std::size_t size)
{
    void *p = __libc_calloc(count, size);
    if (p)
        heappeak::Add(std::ptrdiff_t(malloc_usable_size(p)));
    return p;
}

void *realloc(void *old, std::size_t size)
{
    const std::ptrdiff_t before = old ? std::ptrdiff_t(malloc_usable_size(old)) : 0;
    void *p = __libc_realloc(old, size);
    if (p == old) {
        heappeak::Add(std::ptrdiff_t(malloc_usable_size(p)) - before);
    } else if (p) {
        // The block moved: both copies lived for a moment, the new one counts before the old one goes.
        heappeak::Add(std::ptrdiff_t(malloc_usable_size(p)));
        heappeak::Add(-before);
    } else if (size == 0 && old) {
        heappeak::Add(-before);
    }
    return p;
}

void *memalign(std::size_t alignment, std::size_t size)
{
    void *p = __libc_memalign(alignment, size);
    if (p)
        heappeak::Add(std::ptrdiff_t(malloc_usable_size(p)));
    return p;
}

void *aligned_alloc(std::size_t alignment, std::size_t size)
{
    return memalign(alignment, size);
}

int posix_memalign(void **out, std::size_t alignment, std::size_t size)
{
    void *p = memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

void free(void *p)
{
    if (p)
        heappeak::Add(-std::ptrdiff_t(malloc_usable_size(p)));
    __libc_free(p);
}
}
#endif
