#include "text/VeBigBuffer.h"

#include "text/VeMemoryRelease.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace {

// Mappings grow in steps of this size, so that filling a block costs few remaps.
constexpr std::size_t kStep = std::size_t(2) << 20;
constexpr std::size_t kMapFrom = std::size_t(4) << 20;
constexpr std::size_t kPage = 4096;

std::size_t RoundUp(std::size_t bytes) { return (bytes + kStep - 1) & ~(kStep - 1); }

// Small pages only: a fresh transparent huge page is zeroed whole at its first
// touch, and on virtual machines that zeroing was seen to take three times as
// long as small pages now and then (opening a 100 MB file: 0.1 s or 0.5 s with
// huge pages, a steady 0.16 s without), which a user feels more than the few
// page faults huge pages save.
void NoHugePages(void *p, std::size_t length) { madvise(p, length, MADV_NOHUGEPAGE); } // a hint; fine to fail

void *Map(std::size_t length)
{
    void *p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    NoHugePages(p, length);
    return p;
}

} // namespace

TVeBigBuffer::TVeBigBuffer(TVeBigBuffer &&other) noexcept
    : fData(std::exchange(other.fData, nullptr)), fBytes(std::exchange(other.fBytes, 0)),
      fMapped(std::exchange(other.fMapped, 0))
{
}

TVeBigBuffer &TVeBigBuffer::operator=(TVeBigBuffer &&other) noexcept
{
    if (this != &other) {
        Release();
        fData = std::exchange(other.fData, nullptr);
        fBytes = std::exchange(other.fBytes, 0);
        fMapped = std::exchange(other.fMapped, 0);
    }
    return *this;
}

void TVeBigBuffer::Resize(std::size_t bytes)
{
    if (bytes == 0) {
        Release();
        return;
    }
    if (bytes < kMapFrom) {
        if (fMapped) {
            void *p = std::malloc(bytes);
            if (!p)
                throw std::bad_alloc();
            std::memcpy(p, fData, std::min(bytes, fBytes));
            TVeMemoryRelease::Unmap(fData, fMapped);
            fData = p;
            fMapped = 0;
        } else {
            void *p = std::realloc(fData, bytes);
            if (!p)
                throw std::bad_alloc();
            fData = p;
        }
        fBytes = bytes;
        return;
    }
    const std::size_t length = RoundUp(bytes);
    if (!fMapped) {
        void *p = Map(length);
        if (fData) {
            std::memcpy(p, fData, std::min(bytes, fBytes));
            std::free(fData);
        }
        fData = p;
    } else if (length < fMapped) {
        TVeMemoryRelease::Unmap(static_cast<char *>(fData) + length, fMapped - length);
    } else if (length > fMapped) {
        void *p = mremap(fData, fMapped, length, MREMAP_MAYMOVE);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        NoHugePages(p, length);
        fData = p;
    }
    if (bytes < fBytes) {
        // The pages past the end are given back.
        const std::size_t kept = (bytes + kPage - 1) & ~(kPage - 1);
        if (kept < length)
            madvise(static_cast<char *>(fData) + kept, length - kept, MADV_DONTNEED);
    }
    fMapped = length;
    fBytes = bytes;
}

void TVeBigBuffer::Release() noexcept
{
    if (fMapped)
        TVeMemoryRelease::Unmap(fData, fMapped); // in its own time, off this thread
    else
        std::free(fData);
    fData = nullptr;
    fBytes = 0;
    fMapped = 0;
}
