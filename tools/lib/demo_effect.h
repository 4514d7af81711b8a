// The demo data's effect files: "effect.anm" (every effect kind and enemy
// death burst: a flash that grows and fades, then deletes itself; an item
// entering play: a short, small flash; a spark: a tiny flash, quicker still) and
// "screenswitch.anm" (the screen switch: a dark veil that fades out).
#pragma once

#include <vector>

#include "pack/arc_writer.h"
#include "tools/lib/anm_builder.h"

// Scripts in "effect.anm": the effect kinds use 0, enemy deaths 37 to 51, an
// item entering play 94, the spark of a shot's hit 147.
inline constexpr int kDemoEffectScripts = 148;
inline constexpr int kDemoItemEnterScript = 94;
inline constexpr int kDemoSparkScript = 147;

AnmFile DemoEffectAnm();
AnmFile DemoScreenSwitchAnm();
std::vector<ArcSource> DemoEffectFiles();
