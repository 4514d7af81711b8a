// Bullet pattern records: the geometry of one volley (EtamaShotInf), the part
// every bullet of a volley shares for its whole life (EtamaArgInf, with its
// timed transform steps), and the state of one running step (EtamaSlotInf).
// Lasers read the same records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/mathutil.h"
#include "core/timer.h"

// One volley; a plain value copied by the caller.
struct EtamaShotInf {
    int32_t type = 0;    // bullet sprite type, a row of the type table
    int32_t colour = 0;  // 0..15
    FVector pos{};
    float angle1 = 0.0f;  // base angle
    float angle2 = 0.0f;  // spread or row turn, by aim mode
    float speed1 = 0.0f;  // first row
    float speed2 = 0.0f;  // last row, or a second speed parameter
    int16_t ways = 0;     // bullets per row
    int16_t rows = 0;
};

// One transform step; all zero is the end of the list.
struct EtamaTransformInf {
    float fp[4] = {};
    int32_t ip[4] = {};
    int32_t kind = 0;
    int32_t noWait = 0;          // may start while other timed steps still run
    const char* name = nullptr;  // kind 24: the enemy sub to start
};

// Reserved operand magnitudes of the steps.
inline constexpr float kEtamaKeep = -999990.0f;
inline constexpr float kEtamaAimPlayer = 999990.0f;
inline constexpr float kEtamaAimPlayerEnd = 1999990.0f;
inline constexpr float kEtamaAimPlayerRandom = 2999990.0f;
inline constexpr float kEtamaRandomAround = 3999990.0f;
inline constexpr float kEtamaAimBoss = 4999990.0f;

struct EtamaArgInf {
    // Step lists are grown to indexes that scripts choose; nothing runs past
    // index 24 of a bullet's list, and this keeps a stray index from asking
    // for gigabytes.
    static constexpr int kMaxSteps = 256;

    float distance = 0.0f;  // each bullet starts this far out along its angle
    std::vector<EtamaTransformInf> transforms = std::vector<EtamaTransformInf>(2);
    float laserWidth = 0.0f;
    int32_t laserTime[4] = {};
    int32_t laserFlags = 0;
    uint16_t aimMode = 0;    // 0..12
    int32_t shotSound = 21;  // negative: silent
    int32_t stepSound = 38;  // negative: silent
    int32_t firstStep = 0;

    int Count() const { return static_cast<int>(transforms.size()); }
    // Null outside the list.
    EtamaTransformInf* At(int i) {
        return i >= 0 && i < Count() ? &transforms[static_cast<size_t>(i)] : nullptr;
    }
    const EtamaTransformInf* At(int i) const {
        return i >= 0 && i < Count() ? &transforms[static_cast<size_t>(i)] : nullptr;
    }
    // Grows the list to `count` entries with zeroed steps (never shrinks);
    // false, with the list unchanged, beyond kMaxSteps.
    bool Grow(int count);

    // A new shared pattern with the defaults; null when memory runs out.
    static std::shared_ptr<EtamaArgInf> Create();
    // A private copy of every field, the step list included.
    static std::shared_ptr<EtamaArgInf> Copy(const EtamaArgInf& from);
};

using EtamaArgRef = std::shared_ptr<EtamaArgInf>;

// The state of one running timed step. Bullets keep 14, lasers 24.
struct EtamaSlotInf {
    Timer timer{};
    float fa = 0.0f;
    float fb = 0.0f;
    FVector point{};
    FVector vec{};
    int32_t n[4] = {};
};
