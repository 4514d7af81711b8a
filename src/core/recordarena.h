// Records taken beyond a fixed pool, made in blocks and kept for reuse. A
// burst of thousands (a screen of bullets turned into shots) costs no
// allocation and no fresh page per record once blocks for it exist, and the
// records of one burst lie side by side, so the walks over them read memory
// in order. Blocks go only with the arena.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "core/memctrl.h"

template <class T>
class RecordArena {
  public:
    static constexpr int kBlock = 256;

    RecordArena() = default;
    // Every record taken must have been given back.
    ~RecordArena() {
        for (Slot* block : blocks_) MemCtrlInf::Free(block);
    }
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;

    // A newly constructed record, or null (with `tag` logged) when memory runs out.
    T* Take(const char* tag) {
        if (free_ == nullptr && !Grow(tag)) return nullptr;
        Slot* slot = free_;
        free_ = slot->next;
        return ::new (static_cast<void*>(slot->bytes)) T();
    }
    // Destroys a record from Take; its place serves the next Take first.
    void Give(T* record) {
        if (record == nullptr) return;
        record->~T();
        Slot* slot = ::new (static_cast<void*>(record)) Slot;
        slot->next = free_;
        free_ = slot;
    }
    // Blocks for `count` records in all, made (and their pages written) now.
    void Reserve(int count, const char* tag) {
        while (capacity_ < count && Grow(tag)) {
        }
    }
    int Capacity() const { return capacity_; }

  private:
    union Slot {
        Slot* next;
        alignas(T) unsigned char bytes[sizeof(T)];
    };

    // One more block, its slots taken in address order.
    bool Grow(const char* tag) {
        auto* block = static_cast<Slot*>(MemCtrlInf::Malloc(sizeof(Slot) * kBlock, tag));
        if (block == nullptr) return false;
        blocks_.push_back(block);
        for (int i = kBlock - 1; i >= 0; --i) {
            Slot* slot = ::new (static_cast<void*>(block + i)) Slot;
            slot->next = free_;
            free_ = slot;
        }
        capacity_ += kBlock;
        return true;
    }

    std::vector<Slot*> blocks_;
    Slot* free_ = nullptr;
    int capacity_ = 0;
};
