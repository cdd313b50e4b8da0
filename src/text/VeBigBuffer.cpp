#include "text/VeBigBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kMapFrom = std::size_t(4) << 20;
constexpr std::size_t kPage = 4096;

std::size_t RoundUp(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// A mapping of `length` bytes (a multiple of the huge page size) that starts on
// a huge page boundary.
void *MapAligned(std::size_t length)
{
    const std::size_t raw = length + kHugePage;
    void *p = mmap(nullptr, raw, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    if (aligned > start)
        munmap(p, aligned - start);
    const std::uintptr_t end = start + raw, used = aligned + length;
    if (end > used)
        munmap(reinterpret_cast<void *>(used), end - used);
    madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE); // a hint; fine to fail
    return reinterpret_cast<void *>(aligned);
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
            munmap(fData, fMapped);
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
        void *p = MapAligned(length);
        if (fData) {
            std::memcpy(p, fData, std::min(bytes, fBytes));
            std::free(fData);
        }
        fData = p;
    } else if (length < fMapped) {
        munmap(static_cast<char *>(fData) + length, fMapped - length);
    } else if (length > fMapped) {
        void *p = mremap(fData, fMapped, length, MREMAP_MAYMOVE);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        madvise(p, length, MADV_HUGEPAGE);
        fData = p;
    }
    if (bytes < fBytes) {
        // A huge page is resident whole: the last one is split into small
        // pages (and kept so), and those past the end are given back.
        const std::size_t kept = (bytes + kPage - 1) & ~(kPage - 1);
        if (kept < length) {
            char *last = static_cast<char *>(fData) + (length - kHugePage);
            madvise(last, kHugePage, MADV_NOHUGEPAGE);
            madvise(static_cast<char *>(fData) + kept, length - kept, MADV_DONTNEED);
        }
    }
    fMapped = length;
    fBytes = bytes;
}

void TVeBigBuffer::Release() noexcept
{
    if (fMapped)
        munmap(fData, fMapped);
    else
        std::free(fData);
    fData = nullptr;
    fBytes = 0;
    fMapped = 0;
}
