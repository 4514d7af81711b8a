// The demo data of the title and the stone menu: "titletr.anm" (139 scripts,
// each screen's sprites in a colour of their own, with the children the title
// looks up), "title_v_tr.anm" (the version mark), "stone.anm" (the stone
// menu's sprites and the gauge panel with its children 0x20-0x24) and the
// stone text table "stonetext.txt".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pack/arc_writer.h"
#include "tools/demo/demo_title_backdrop.h"
#include "tools/format/anm_builder.h"

AnmFile DemoTitleAnm();
AnmFile DemoTitleVersionAnm();
AnmFile DemoStoneMenuAnm();
// The stone menu's scripts that steer the pyramid (its main stone, in the
// menu and beside the panel during play).
inline constexpr int kDemoPyramidMainScript = 0;
inline constexpr int kDemoPyramidBurstScript = 4;
// The interrupt the menu's main stone gets as the player leaves for a game,
// and the frames the pyramid then takes to draw in to its centre.
inline constexpr int kDemoPyramidLeaveInterrupt = 27;
inline constexpr int kDemoPyramidLeaveFrames = 12;
// A text table written as the game reads it: code page 932, CRLF line ends.
std::vector<uint8_t> BuildTextTable(const std::vector<std::string>& utf8Lines);
// Every one of the 72 keys, with a name for the main ones and two lines each.
std::vector<uint8_t> DemoStoneText();
std::vector<ArcSource> DemoMenuFiles();
