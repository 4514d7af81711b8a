/*
 * Serves blocks from the global heap with the kLockAlloc slot held around each heap call. Failure
 * travels as std::bad_alloc out of the resource until Allocate turns it into a logged tag and
 * null, so callers of Malloc and AllocBytes test for null instead of catching.
 */
#include "core/memctrl.h"

#include <cstdlib>

#include "core/locktable.h"
#include "core/log.h"

void* debug_memory_resource::do_allocate(size_t bytes, size_t /*alignment*/) {
    auto guard = LockSlotGuard(kLockAlloc);
    // The alignment is not passed on: New and NewArray assert that the default one is enough for
    // their types.
    void* p = ::operator new(bytes, std::nothrow);
    if (!p) throw std::bad_alloc();
    return p;
}

void debug_memory_resource::do_deallocate(void* p, size_t /*bytes*/, size_t /*alignment*/) {
    auto guard = LockSlotGuard(kLockAlloc);
    ::operator delete(p);
}

bool debug_memory_resource::do_is_equal(const std::pmr::memory_resource&) const noexcept {
    return true;
}

void* MemCtrlInf::Allocate(std::pmr::memory_resource& resource, size_t bytes, size_t alignment,
                           const char* tag) {
    try {
        return resource.allocate(bytes, alignment);
    } catch (const std::bad_alloc&) {
        g_log.ErrorPrintf("error : メモリが確保できません (%s)\r\n", tag);
        return nullptr;
    }
}

void MemCtrlInf::FreeBlock(void* p) {
    auto guard = LockSlotGuard(kLockAlloc);
    ::operator delete(p);
}

void* MemCtrlInf::Malloc(size_t size, const char* tag) {
    // A temporary resource will do, as the block belongs to the global heap and outlives it.
    debug_memory_resource resource;
    return Allocate(resource, size, alignof(std::max_align_t), tag);
}

void MemCtrlInf::Free(void* p) {
    if (p) FreeBlock(p);
}

std::byte* MemCtrlInf::AllocBytes(const char* tag, size_t size) {
    return static_cast<std::byte*>(Malloc(size, tag));
}

void MemCtrlInf::FreeBytes(std::byte* p) {
    Free(p);
}
