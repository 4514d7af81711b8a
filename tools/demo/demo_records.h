// The demo data of the achievements and the music room: the achievement
// table "trophy_tr.txt" (24 records), the banner's "trophy.anm" and the
// music comment table "musiccmt_tr.txt" (every demo track by its number).
#pragma once

#include <string>
#include <vector>

#include "pack/arc_writer.h"
#include "tools/format/anm_builder.h"

AnmFile DemoTrophyAnm();
std::vector<uint8_t> DemoTrophyText();
std::vector<uint8_t> DemoMusicComments();
// The music room's rows in order: the file each row plays.
const std::vector<std::string>& DemoMusicRoomTracks();
std::vector<ArcSource> DemoRecordsFiles();
