// The program-wide allocator front: every object and raw block is created and
// released through it under the allocator's lock, with a tag naming its origin.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <new>
#include <utility>

// Tag of a typed creation: source file, line and type name ("func.cpp:88 FuncCtrlInf").
#define QELO_STR2(x) #x
#define QELO_STR(x) QELO_STR2(x)
#define MEM_TAG(Type) __FILE_NAME__ ":" QELO_STR(__LINE__) " " #Type

// A memory resource over the global heap under the allocator's lock. Any two
// compare equal: memory from one may be released through another.
class debug_memory_resource : public std::pmr::memory_resource {
  protected:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* p, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override;
};

class MemCtrlInf {
  public:
    // Typed creation: answers the new object, or null (with the tag logged)
    // when memory runs out. An exception from the constructor passes through.
    template <class T, class... Args>
    static T* New(const char* tag, Args&&... args) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        debug_memory_resource resource;
        void* p = Allocate(resource, sizeof(T), alignof(T), tag);
        if (!p) return nullptr;
        try {
            return ::new (p) T(std::forward<Args>(args)...);
        } catch (...) {
            resource.deallocate(p, sizeof(T), alignof(T));
            throw;
        }
    }

    template <class T>
    static void Delete(T* object) {
        if (!object) return;
        object->~T();
        debug_memory_resource().deallocate(object, sizeof(T), alignof(T));
    }

    // Deletes a polymorphic object (a task) through its virtual destructor.
    template <class T>
    static void DeleteTask(T* object) {
        if (!object) return;
        object->~T();
        FreeBlock(object);
    }

    // Arrays of records, value-initialised.
    template <class T>
    static T* NewArray(const char* tag, size_t count) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        debug_memory_resource resource;
        // The count is kept ahead of the elements so the array can be destroyed.
        constexpr size_t head = (sizeof(size_t) + alignof(T) - 1) / alignof(T) * alignof(T);
        auto* block = static_cast<std::byte*>(
            Allocate(resource, head + sizeof(T) * count,
                     alignof(T) < alignof(size_t) ? alignof(size_t) : alignof(T), tag));
        if (!block) return nullptr;
        *reinterpret_cast<size_t*>(block) = count;
        T* items = reinterpret_cast<T*>(block + head);
        size_t built = 0;
        try {
            for (; built < count; ++built) ::new (items + built) T();
        } catch (...) {
            while (built) items[--built].~T();
            FreeBlock(block);
            throw;
        }
        return items;
    }

    template <class T>
    static void DeleteArray(T* items) {
        if (!items) return;
        constexpr size_t head = (sizeof(size_t) + alignof(T) - 1) / alignof(T) * alignof(T);
        auto* block = reinterpret_cast<std::byte*>(items) - head;
        size_t count = *reinterpret_cast<size_t*>(block);
        while (count) items[--count].~T();
        FreeBlock(block);
    }

    // Raw blocks (file buffers and the like); Free of null does nothing.
    static void* Malloc(size_t size, const char* tag);
    static void Free(void* p);
    // Byte arrays (scratch buffers).
    static std::byte* AllocBytes(const char* tag, size_t size);
    static void FreeBytes(std::byte* p);

  private:
    static void* Allocate(std::pmr::memory_resource& resource, size_t bytes, size_t alignment,
                          const char* tag);
    static void FreeBlock(void* p);
};

// Installs the allocator's resource as the process's default memory resource
// for as long as the object lives.
class DefaultResourceScope {
  public:
    DefaultResourceScope() : previous_(std::pmr::set_default_resource(&resource_)) {}
    ~DefaultResourceScope() { std::pmr::set_default_resource(previous_); }
    DefaultResourceScope(const DefaultResourceScope&) = delete;
    DefaultResourceScope& operator=(const DefaultResourceScope&) = delete;

  private:
    debug_memory_resource resource_;
    std::pmr::memory_resource* previous_;
};
