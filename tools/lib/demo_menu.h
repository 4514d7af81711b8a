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
#include "tools/lib/anm_builder.h"
#include "tools/lib/demo_title_backdrop.h"

AnmFile DemoTitleAnm();
AnmFile DemoTitleVersionAnm();
AnmFile DemoStoneMenuAnm();
// A text table written as the game reads it: code page 932, CRLF line ends.
std::vector<uint8_t> BuildTextTable(const std::vector<std::string>& utf8Lines);
// Every one of the 72 keys, with a name for the main ones and two lines each.
std::vector<uint8_t> DemoStoneText();
std::vector<ArcSource> DemoMenuFiles();
