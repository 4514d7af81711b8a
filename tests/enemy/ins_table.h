// Shared by the enemy instruction tests: one instruction of a table of
// cases, the enemy's variables as operands, and the bullet pattern
// instructions by number.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/format/ecl_builder.h"

struct Ins {
    int16_t opcode;
    std::vector<EclOperand> args;
};

// I0..I3 and F0..F3.
inline EclOperand I(int n) {
    return EclOperand::IntVar(-9985 + n);
}
inline EclOperand F(int n) {
    return EclOperand::FloatVar(-9981 + n);
}

// The bullet pattern instructions.
inline constexpr int kReset = 600, kFire = 601, kTypeColour = 602, kOffset = 603, kAngles = 604,
                     kSpeeds = 605, kCounts = 606, kAimMode = 607, kSounds = 608, kStep = 609,
                     kStepLong = 610, kStepNext = 611, kStepNextLong = 612, kCancelAll = 613,
                     kCopy = 614, kCancelForce = 615, kAngleToPlayer = 617, kPolar = 618,
                     kDistance = 619, kOrigin = 620, kAura = 621, kGauge = 623, kCancelCircle = 627,
                     kStepName = 632, kStepBack = 633;
