// Arithmetic and comparisons of the script machines as plain functions, for
// the instruction tables that take them as template arguments. Integers wrap
// as the 32-bit machine words they are and never trap.
#pragma once

#include <cstdint>

namespace ops {

inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t WrapNeg(int32_t a) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}
// A zero divisor gives 0 and INT_MIN / -1 gives INT_MIN instead of a trap.
inline int32_t SafeDiv(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return WrapNeg(a);
    return a / b;
}
inline int32_t SafeMod(int32_t a, int32_t b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
}

inline float AddF(float a, float b) {
    return a + b;
}
inline float SubF(float a, float b) {
    return a - b;
}
inline float MulF(float a, float b) {
    return a * b;
}
inline float DivF(float a, float b) {
    return a / b;
}

template <class T>
bool Eq(T a, T b) {
    return a == b;
}
template <class T>
bool Ne(T a, T b) {
    return a != b;
}
template <class T>
bool Lt(T a, T b) {
    return a < b;
}
template <class T>
bool Le(T a, T b) {
    return a <= b;
}
template <class T>
bool Gt(T a, T b) {
    return a > b;
}
template <class T>
bool Ge(T a, T b) {
    return a >= b;
}

}  // namespace ops
