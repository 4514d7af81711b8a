// A test trace of a running game: with QELO_TRACE_PLAY=1 the run log gets one
// line per second of play with side 0's lives, bombs, power, graze, score and
// defeated enemies, the live bullet and laser counts and what shows (dialogue,
// stage logo, card, a boss, clear screen).
#pragma once

#include <string>

// Read from the environment at the first call; tests switch it themselves.
bool playTraceEnabled();
void playTraceSetEnabled(bool on);
// Once per frame of play, with the frames played so far: a line on every
// 60th while the trace is on.
void playTraceFrame(int playFrames);
// The line for the present state, without the end of line.
std::string playTraceLine(int seconds);
