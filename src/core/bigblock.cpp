#include "core/bigblock.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr uintptr_t kPage = 4096;
#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14; older systems refuse it
#endif

uintptr_t RoundUp(uintptr_t n, uintptr_t to) {
    return (n + to - 1) / to * to;
}

}  // namespace

void* bigBlockAllocate(size_t bytes) {
    if (bytes == 0) return nullptr;
    const size_t size = RoundUp(bytes, kHugePage);
    // One huge page more than needed, so the block can start on a huge-page
    // boundary; the slack on either side goes back at once.
    void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = RoundUp(start, kHugePage);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + size + kHugePage;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, size, MADV_HUGEPAGE);  // advice only: small pages work too
#endif
    return block;
}

void bigBlockFree(void* block, size_t bytes) {
    if (block != nullptr) munmap(block, RoundUp(bytes, kHugePage));
}

void bigBlockPrefault(void* start, size_t bytes) {
    if (start == nullptr || bytes == 0) return;
    const auto from = reinterpret_cast<uintptr_t>(start) / kPage * kPage;
    const uintptr_t to = RoundUp(reinterpret_cast<uintptr_t>(start) + bytes, kPage);
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}
