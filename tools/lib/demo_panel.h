// The side panel's own scripts of the demo "fronttr.anm": the frame round
// the playfield, the life and bomb icons with their states, the notices, the
// marks, the labels, the card result and the stage clear backdrop. Pictures
// are those of the panel file's entry (0 a pale balloon, 1 a small mark,
// 3 a banner strip).
#pragma once

#include "tools/lib/anm_builder.h"

// The frame's bands round the rest of the playfield, children of the frame.
inline constexpr int kDemoFrameBandFirst = 378;
inline constexpr int kDemoFrameBands = 3;

// Fills script n when it is one of the panel's; false for any other.
bool DemoPanelScript(int n, AnmScript& s);
