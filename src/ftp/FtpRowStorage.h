#pragma once
// The memory of a piece of listing rows, taken from the system with its pages
// already mapped in.
//
// A listing of tens of thousands of entries writes its rows into megabytes of
// memory the process has never used. Left to the first write of each page,
// every page costs a fault of its own, and in a virtual machine a fault costs
// tens of microseconds: on such a machine that was most of the time the
// reading thread spent on a long listing. Mapped in one call, the same pages
// cost a fraction of that. Small blocks (a short listing's piece grows from a
// few rows) come from the usual heap.

#include <cstddef>
#include <new>

// A block of that many bytes, its pages in place; throws std::bad_alloc.
void *AllocateFtpRowStorage(std::size_t bytes);
void FreeFtpRowStorage(void *block, std::size_t bytes);

template <typename T> struct TFtpRowAllocator {
    using value_type = T;

    TFtpRowAllocator() = default;
    template <typename U> TFtpRowAllocator(const TFtpRowAllocator<U> &) {}

    T *allocate(std::size_t count)
    {
        if (count > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(AllocateFtpRowStorage(count * sizeof(T)));
    }
    void deallocate(T *block, std::size_t count) { FreeFtpRowStorage(block, count * sizeof(T)); }

    template <typename U> bool operator==(const TFtpRowAllocator<U> &) const { return true; }
};
