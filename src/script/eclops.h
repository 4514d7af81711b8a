// The core instruction set of the script machine: the operand stack and
// variables, integer and float arithmetic, comparisons and logic, 2-D geometry
// helpers for bullet patterns, and float interpolation bound to a variable
// (opcodes 42-97; the machine itself handles the context-bound 0-41).
// SptRegisterCoreOps (script/eclvm.h) puts them into the dispatch table.
//
// Integer arithmetic wraps (32-bit two's complement) and never traps: a
// division or remainder by zero gives 0, and INT_MIN / -1 gives INT_MIN with
// remainder 0, so every script behaves the same on every run and replay.
#pragma once

#include <cstdint>

#include "script/eclvm.h"

// Core opcodes beyond the machine's own (ecl::Op).
namespace ecl::core {
inline constexpr int kOpAddInt = 50;
inline constexpr int kOpAddFloat = 51;
inline constexpr int kOpSubInt = 52;
inline constexpr int kOpSubFloat = 53;
inline constexpr int kOpMulInt = 54;
inline constexpr int kOpMulFloat = 55;
inline constexpr int kOpDivInt = 56;
inline constexpr int kOpDivFloat = 57;
inline constexpr int kOpModInt = 58;
inline constexpr int kOpEqInt = 59;
inline constexpr int kOpEqFloat = 60;
inline constexpr int kOpNeInt = 61;
inline constexpr int kOpNeFloat = 62;
inline constexpr int kOpLtInt = 63;
inline constexpr int kOpLtFloat = 64;
inline constexpr int kOpLeInt = 65;
inline constexpr int kOpLeFloat = 66;
inline constexpr int kOpGtInt = 67;
inline constexpr int kOpGtFloat = 68;
inline constexpr int kOpGeInt = 69;
inline constexpr int kOpGeFloat = 70;
inline constexpr int kOpNotInt = 71;
inline constexpr int kOpNotFloat = 72;
inline constexpr int kOpLogicalOr = 73;
inline constexpr int kOpLogicalAnd = 74;
inline constexpr int kOpXor = 75;
inline constexpr int kOpBitOr = 76;
inline constexpr int kOpBitAnd = 77;
inline constexpr int kOpDecrement = 78;
inline constexpr int kOpSin = 79;
inline constexpr int kOpCos = 80;
inline constexpr int kOpPolar = 81;
inline constexpr int kOpNormalizeAngle = 82;
inline constexpr int kOpNegInt = 83;
inline constexpr int kOpNegFloat = 84;
inline constexpr int kOpLengthSq = 85;
inline constexpr int kOpLength = 86;
inline constexpr int kOpAngleTo = 87;
inline constexpr int kOpSqrt = 88;
inline constexpr int kOpAngleDiff = 89;
inline constexpr int kOpRotate = 90;
inline constexpr int kOpInterp = 91;
inline constexpr int kOpInterpTerms = 92;
inline constexpr int kOpRandomRing = 93;
inline constexpr int kOpEllipsePoint = 94;
inline constexpr int kOpReflectAngle = 95;
inline constexpr int kOpSignX = 96;
inline constexpr int kOpSignY = 97;
}  // namespace ecl::core

// The integer operations that would trap or overflow in C++.
int32_t sptDivInt(int32_t a, int32_t b);
int32_t sptModInt(int32_t a, int32_t b);
int32_t sptNegInt(int32_t a);
