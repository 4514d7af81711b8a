// The demo data's side panel and dialogue files: "fronttr.anm" (every panel
// script 0..380: the dialogue banner, the enemy marker, the boss name banners,
// the gauge ring with its parts and markers, and the speech balloons 270 + n,
// each with its text anchor, a child running script 166 + n), the stage logo
// files of every row (logo, stage and boss music titles) and the dialogue
// files every row names (script 0 before the boss, script 1 after it, which
// opens the stage clear screen).
#pragma once

#include <vector>

#include "pack/arc_writer.h"
#include "tools/format/anm_builder.h"
#include "tools/format/msg_builder.h"

inline constexpr int kDemoFrontScripts = 381;
inline constexpr int kDemoBalloonStyles = 72;
// Frames the closing dialogue outlasts the stage clear screen it opens.
inline constexpr int kDemoClearHold = 400;

AnmFile DemoFrontAnm();
AnmFile DemoStageLogoAnm();
// The dialogue both rows use for every character and stone.
MsgFile DemoStageMsg();
std::vector<ArcSource> DemoFrontFiles();
