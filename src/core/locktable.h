// Numbered recursive mutexes, each guarding one shared resource.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

enum LockSlot : int {
    kLockChains = 0,       // the two frame chains
    kLockAlloc = 1,        // every allocation and release
    kLockFile = 2,         // whole-file access, music preload, screenshot write
    kLockLog = 3,          // the run log
    kLockClock = 5,        // the clock and the scene switch
    kLockThread = 6,       // the thread holders
    kLockSprite = 9,       // the sprite lists (and the title's backdrop mesh)
    kLockRand = 10,        // the random generators
    kLockSoundQueue = 11,  // the sound command queue
    kLockMusic = 12,       // the streamed music
    kLockInput = 15,       // input devices and button words
    kLockAnm = 17,         // the animation-file slots
    kLockText = 18,        // on-screen text (taken together with kLockFont)
    kLockFont = 19,        // the font set
    kLockScore = 20,       // score and game data shared with the score threads
    kLockSlotCount = 22,
};

class LockTableInf {
  public:
    // The mutex of a slot, for a scoped lock that is always taken.
    std::recursive_mutex& Get(int slot) { return mutexes_[slot]; }

    // Counted locking: does nothing while the table is disabled, so static
    // construction and destruction never wait on it.
    void Lock(int slot);
    void Unlock(int slot);

    void Enable() { enabled_ = true; }
    void Disable() { enabled_ = false; }
    bool IsEnabled() const { return enabled_; }
    uint8_t Depth(int slot) const { return depth_[slot]; }

  private:
    std::array<std::recursive_mutex, kLockSlotCount> mutexes_;
    std::array<uint8_t, kLockSlotCount> depth_{};
    bool enabled_ = false;
};

extern LockTableInf g_lockTable;

// Scoped form of the counted lock.
class CountedLock {
  public:
    explicit CountedLock(int slot) : slot_(slot) { g_lockTable.Lock(slot_); }
    ~CountedLock() { g_lockTable.Unlock(slot_); }
    CountedLock(const CountedLock&) = delete;
    CountedLock& operator=(const CountedLock&) = delete;

  private:
    int slot_;
};

// Scoped form of the always-taken lock.
using SlotGuard = std::lock_guard<std::recursive_mutex>;
inline SlotGuard LockSlotGuard(int slot) {
    return SlotGuard(g_lockTable.Get(slot));
}

// The score lock for a scope; a helper can hand it out.
inline std::unique_lock<std::recursive_mutex> ScoreLock() {
    return std::unique_lock<std::recursive_mutex>(g_lockTable.Get(kLockScore));
}
