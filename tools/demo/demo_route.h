// The demo's input route: the game's input bits for each frame of play, a
// function of the frame number alone, so a run on the null platform is the
// same frame for frame and one under a real clock follows it closely. The
// player weaves across the lower field, focuses now and then, holds the shot
// (let go briefly so that dialogue moves on) and bombs on a period. It
// survives Easy; harder ranks need lives added.
#pragma once

#include <cstdint>

// Frames of one weave: a wide sweep left and right, then focused small steps.
inline constexpr int kDemoRoutePeriod = 220;
// A bomb every this many frames, the first half a period in; the key is
// pressed every kDemoRouteBombTap frames over kDemoRouteBombWindow frames, so
// that a moment without enemies or a player coming back costs no bomb turn.
inline constexpr int kDemoRouteBombPeriod = 400;
inline constexpr int kDemoRouteBombWindow = 40;
inline constexpr int kDemoRouteBombTap = 4;
// The shot is let go for kDemoRouteShotGap frames of every kDemoRouteShotPeriod.
inline constexpr int kDemoRouteShotPeriod = 60;
inline constexpr int kDemoRouteShotGap = 2;

// The keys held in frame `frame` of the run (0 the first frame of play).
uint32_t DemoRouteKeys(int frame);
