// Seeded minimal-standard random generators (multiplier 48271, modulus 2^31 - 1).
#pragma once

#include <cstdint>
#include <type_traits>

// Seven 32-bit words. Seed and Next hold the generators' lock; every other
// draw goes through Next.
struct RandInf {
    static constexpr uint32_t kModulus = 0x7FFFFFFFu;
    static constexpr uint32_t kMultiplier = 48271u;

    uint32_t reserved = 0;  // cleared by the replay whenever it reseeds
    uint32_t state = 1;
    uint32_t low = 0;
    uint32_t high = 0xFFFF00u;
    uint32_t range = 0;  // high - low once seeded
    uint32_t last = 0;   // last value drawn, or the last seed
    uint32_t instance = 0;

    constexpr RandInf() = default;
    explicit constexpr RandInf(uint32_t instanceNumber) : instance(instanceNumber) {}

    void Seed(uint32_t value);
    // The next state, modulo the range. Unseeded (range 0) it answers the state
    // itself instead of dividing by zero.
    uint32_t Next();
    // Seeding with this continues the same sequence.
    uint32_t GetSeed() const { return last; }

    // 0 without drawing when n is 0.
    uint32_t Range(uint32_t n) { return n == 0 ? 0 : Next() % n; }
    uint32_t NextU16() { return Next() & 0xFFFFu; }
    uint32_t NextByte() { return Next() & 0xFFu; }

    float GetUnit();    // [0, 1]
    float GetSigned();  // [-1, 1]
    float GetFloatTo(float x) { return GetUnit() * x; }
    float GetSignedTo(float x) { return GetSigned() * x; }
    float GetAngle();  // [-pi, pi]
};

static_assert(sizeof(RandInf) == 28);
static_assert(std::is_trivially_copyable_v<RandInf>);

// The four generators, by instance number.
inline constexpr int kRandGameplay = 0;      // reproduced by replays
inline constexpr int kRandPresentation = 1;  // sprites, effects, screen shake
inline constexpr int kRandMenu = 2;          // the menus' two
inline constexpr int kRandMenu2 = 3;
inline constexpr int kRandCount = 4;
extern RandInf g_rand[kRandCount];

inline RandInf& randGameplay() {
    return g_rand[kRandGameplay];
}
inline RandInf& randPresentation() {
    return g_rand[kRandPresentation];
}

// Seeds the four generators with t, t, t >> 1 and t / 3, in that order.
void randSeedAll(uint32_t t);
