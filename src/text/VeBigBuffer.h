#pragma once
// Memory for the large arrays of the line buffer. Small sizes come from the
// heap; large ones are mapped on their own (in small pages, marked so), so
// that shrinking or growing them moves no bytes. A mapping let go of goes
// back to the system on the release thread (TVeMemoryRelease).

#include <cstddef>

class TVeBigBuffer
{
public:
    TVeBigBuffer() = default;
    ~TVeBigBuffer() { Release(); }
    TVeBigBuffer(TVeBigBuffer &&other) noexcept;
    TVeBigBuffer &operator=(TVeBigBuffer &&other) noexcept;
    TVeBigBuffer(const TVeBigBuffer &) = delete;
    TVeBigBuffer &operator=(const TVeBigBuffer &) = delete;

    void *Data() const { return fData; }
    std::size_t Size() const { return fBytes; }
    // Keeps the first min(old, new) bytes; the rest is uninitialized. Raises
    // std::bad_alloc when the memory cannot be had.
    void Resize(std::size_t bytes);
    void Release() noexcept;

private:
    void *fData = nullptr;
    std::size_t fBytes = 0;
    std::size_t fMapped = 0; // length of the mapping; 0 when from the heap
};
