// A small stand-in for the stone equipment menu's stone animation file:
// scripts 0 to 15 each show a small square and stay; an interrupt n of 1 to
// 30 leaves n in the sprite's I0, so a test can read the last one taken.
#pragma once

#include "tools/format/anm_builder.h"

inline constexpr int kStoneMenuScripts = 16;
inline constexpr int kStoneMenuLastInterrupt = 30;

AnmFile StoneMenuAnmFile();
