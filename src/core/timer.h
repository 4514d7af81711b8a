// Frame counters scaled by the global game speed.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "core/mathutil.h"

// The game-speed factor (single precision): 1.0 in normal play; lowered to
// slow play down. Any thread reads and sets it: the sub and loading threads
// set modules up and run sprite scripts too. A script run gives its sprite's
// speed to its own thread only (Override), so other threads neither see that
// speed nor lose a change they make meanwhile when the run ends.
class GameSpeedFactor {
  public:
    constexpr explicit GameSpeedFactor(float value) : value_(value) {}
    GameSpeedFactor(const GameSpeedFactor&) = delete;
    GameSpeedFactor& operator=(const GameSpeedFactor&) = delete;

    // The calling thread's innermost override, else the shared value.
    operator float() const {
        return override_ != nullptr ? *override_ : value_.load(std::memory_order_relaxed);
    }
    // Inside an override only the override changes, and ends with it.
    GameSpeedFactor& operator=(float value) {
        if (override_ != nullptr) {
            *override_ = value;
        } else {
            value_.store(value, std::memory_order_relaxed);
        }
        return *this;
    }

    // For its lifetime the calling thread reads `value`; overrides nest.
    class Override {
      public:
        explicit Override(float value) : value_(value), outer_(override_) { override_ = &value_; }
        ~Override() { override_ = outer_; }
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

      private:
        float value_;
        float* outer_;
    };

  private:
    std::atomic<float> value_;
    static inline constinit thread_local float* override_ = nullptr;
};

extern GameSpeedFactor gameSpeed;

// Speed factors a timer's selector can name; a null entry means no scaling.
inline constexpr int kTimerSpeedSlots = 1;
extern const GameSpeedFactor* timerSpeedFactors[kTimerSpeedSlots];

// A frame counter. Four 32-bit words; all-zero is a valid, not yet initialised
// timer that initialises itself on the first set or advance.
struct Timer {
    static constexpr int32_t kCleared = -999999;
    static constexpr uint32_t kInitialised = 0x1;
    static constexpr uint32_t kSpeedMask = 0x6;
    static constexpr int kSpeedShift = 1;
    // Factors strictly inside this window advance by whole frames, without drift.
    static constexpr float kExactLow = 0.99f;
    static constexpr float kExactHigh = 1.01f;

    int32_t previous = 0;  // current before the last change
    int32_t current = 0;   // frames elapsed
    float floatCount = 0;  // current with its fraction under a scaled speed
    uint32_t flags = 0;    // bit 0 initialised, bits 1-2 speed selector

    // Leaves the flags alone, so Ticked is true afterwards.
    void Clear() {
        current = 0;
        previous = kCleared;
        floatCount = 0.0f;
    }

    void Set(int32_t n) {
        InitIfNeeded();
        current = n;
        floatCount = static_cast<float>(n);
        previous = Wrap(static_cast<uint32_t>(n) - 1u);
    }
    void SetFrom(const Timer& t) { Set(t.current); }

    void SetSpeedSlot(int32_t k) {
        flags = (flags & ~kSpeedMask) | ((static_cast<uint32_t>(k) & 3u) << kSpeedShift);
    }

    void Tick() {
        const GameSpeedFactor* factor = BeginStep();
        if (factor == nullptr || IsExact(*factor)) {
            current = Wrap(static_cast<uint32_t>(current) + 1u);
            floatCount = floatCount + 1.0f;
        } else {
            floatCount = floatCount + *factor;
            current = mathTruncToInt(floatCount);
        }
    }
    int32_t Inc() {
        Tick();
        return current;
    }

    void Add(float f) {
        const GameSpeedFactor* factor = BeginStep();
        if (factor != nullptr && !IsExact(*factor)) f = f * *factor;
        floatCount = floatCount + f;
        current = mathTruncToInt(floatCount);
    }
    void AddInt(int32_t n) { Add(static_cast<float>(n)); }
    void AddStep(int32_t n) { AddInt(n); }
    void SubInt(int32_t n) { AddInt(Wrap(0u - static_cast<uint32_t>(n))); }
    void Dec() { SubInt(1); }

    // Unscaled and without initialising (script delays).
    void AddRaw(float f) {
        previous = current;
        floatCount = floatCount + f;
        current = mathTruncToInt(floatCount);
    }

    float GetFloat() const { return floatCount; }
    float GetSpeed() const {
        const GameSpeedFactor* factor = FactorOf(SpeedSlot());
        return factor != nullptr ? *factor : 1.0f;
    }
    int32_t SpeedSlot() const { return static_cast<int32_t>((flags & kSpeedMask) >> kSpeedShift); }

    int32_t MulInt(int32_t k) const {
        return Wrap(static_cast<uint32_t>(current) * static_cast<uint32_t>(k));
    }

    bool Equals(int32_t n) const { return current == n; }
    bool IsNotAt(int32_t n) const { return current != n; }
    bool IsBefore(int32_t n) const { return current < n; }
    bool IsAtMost(int32_t n) const { return current <= n; }
    bool IsAtLeast(int32_t n) const { return current >= n; }
    bool IsAfter(int32_t n) const { return current > n; }
    // Signed remainder. Script operands can be 0: that gives 0, not a trap.
    int32_t Mod(int32_t n) const { return SafeMod(current, n); }
    bool Ticked() const { return current != previous; }
    // Once per multiple of n, however long the count rests on it; never for n = 0.
    bool Every(int32_t n) const { return n != 0 && Ticked() && SafeMod(current, n) == 0; }

  private:
    static int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
    static bool IsExact(float f) { return f > kExactLow && f < kExactHigh; }
    // -1 is special-cased too: INT32_MIN % -1 traps on x86.
    static int32_t SafeMod(int32_t c, int32_t n) { return n == 0 || n == -1 ? 0 : c % n; }
    // Selectors beyond the table read its first entry, as the advance would.
    static const GameSpeedFactor* FactorOf(int32_t slot) {
        return timerSpeedFactors[slot < kTimerSpeedSlots ? slot : 0];
    }

    void InitIfNeeded() {
        if ((flags & kInitialised) != 0) return;
        Clear();
        flags = (flags & ~kSpeedMask) | kInitialised;
    }
    // Shared start of every advance; answers the factor to apply.
    const GameSpeedFactor* BeginStep() {
        InitIfNeeded();
        if (SpeedSlot() != 0) SetSpeedSlot(0);  // the table has one entry
        previous = current;
        return FactorOf(0);
    }
};

static_assert(sizeof(Timer) == 16);
static_assert(std::is_trivially_copyable_v<Timer>);
static_assert(std::is_standard_layout_v<Timer>);
