// The typed allocator of reference-counted shared objects: the object and its
// count come from the program-wide allocator, under its lock, with a tag
// naming where the object was made.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <new>

#include "core/log.h"
#include "core/memctrl.h"

template <class T>
class DebugAllocator {
  public:
    using value_type = T;

    explicit DebugAllocator(const char* tag) noexcept : tag_(tag) {}
    template <class U>
    DebugAllocator(const DebugAllocator<U>& other) noexcept : tag_(other.Tag()) {}  // NOLINT

    T* allocate(size_t n) {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(debug_memory_resource().allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, size_t n) noexcept {
        debug_memory_resource().deallocate(p, n * sizeof(T), alignof(T));
    }

    const char* Tag() const noexcept { return tag_; }

    template <class U>
    bool operator==(const DebugAllocator<U>&) const noexcept {
        return true;  // every block goes back to the same heap
    }

    // A default-constructed shared object; null, with the tag in the run log,
    // when memory runs out. An exception from the constructor passes through.
    static std::shared_ptr<T> MakeShared(const char* tag) {
        try {
            return std::allocate_shared<T>(DebugAllocator<T>(tag));
        } catch (const std::bad_alloc&) {
            g_log.ErrorPrintf("error : メモリが確保できません (%s)\r\n", tag);
            return nullptr;
        }
    }

  private:
    const char* tag_;
};
