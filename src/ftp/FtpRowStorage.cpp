#include "ftp/FtpRowStorage.h"

#include <sys/mman.h>

namespace {

// Below this the heap serves: it keeps small blocks in pages already in use.
constexpr std::size_t kRowStorageMappedFrom = 64 << 10;

bool RowStorageMapped(std::size_t bytes)
{
    return bytes >= kRowStorageMappedFrom;
}

} // namespace

void *AllocateFtpRowStorage(std::size_t bytes)
{
    if (!RowStorageMapped(bytes))
        return ::operator new(bytes);
    // Private and writable: the pages are mapped in for writing, each a page
    // of its own (not the shared page of zeros a read would map).
    void *block =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    return block;
}

void FreeFtpRowStorage(void *block, std::size_t bytes)
{
    if (!block)
        return;
    if (!RowStorageMapped(bytes)) {
        ::operator delete(block);
        return;
    }
    ::munmap(block, bytes);
}
