// The demo data's effect files: "effect.anm" (script 0 the carrier of the
// effect kinds, which draws nothing of its own and stays until its effect or
// owner ends it;
// enemy death bursts and the other scripts: a flash that grows and fades,
// then deletes itself; an item entering play: a short, small flash; a spark:
// a tiny flash, quicker still; the charge point's particles, which end after
// their two legs of I0 frames) and "screenswitch.anm" (the screen switch's
// carrier, four masks that open, four that close and then end, and the dark
// cover drawn through them).
#pragma once

#include <vector>

#include "pack/arc_writer.h"
#include "tools/format/anm_builder.h"

// Scripts in "effect.anm": the effect kinds' carrier 0, enemy deaths 37 to
// 51, an item entering play 94, the spark of a shot's hit 147, the charge
// point's particles 148 and 149.
inline constexpr int kDemoEffectScripts = 150;
inline constexpr int kDemoEffectCarrierScript = 0;
inline constexpr int kDemoItemEnterScript = 94;
inline constexpr int kDemoSparkScript = 147;
inline constexpr int kDemoParticleScripts[2] = {148, 149};
// Scripts in "screenswitch.anm": 0 the carrier, 3 to 6 the masks opening,
// 7 to 10 the masks closing, 11 the cover.
inline constexpr int kDemoScreenSwitchScripts = 12;
inline constexpr int kDemoMaskCloseFrames = 30;

AnmFile DemoEffectAnm();
AnmFile DemoScreenSwitchAnm();
std::vector<ArcSource> DemoEffectFiles();
