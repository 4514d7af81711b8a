// Virtual-key codes the tests press on the null input (a letter's is its
// capital).
#pragma once

inline constexpr int kVkReturn = 0x0D;
inline constexpr int kVkA = 'A', kVkB = 'B', kVkX = 'X', kVkZ = 'Z';
