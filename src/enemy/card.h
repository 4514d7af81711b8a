// Spell cards: the parts the frame loop calls.
#pragma once

// Wall-clock step of side 0's spell-card task, once after every present;
// nothing when side 0 has no spell-card task.
void cardTickRealTime();
