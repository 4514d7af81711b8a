// The demo's sound, made in code: looping tracks of melody, bass, chords and
// drums for every name the program plays, and the sound effects, the frequent
// ones (shot, graze, item, enemy and player death, bomb) each with a shape of
// its own.
#pragma once

#include <vector>

#include "pack/arc_writer.h"
#include "tools/format/wave_builder.h"

// The music archive and its index: the title's track, the three stages' and
// bosses' tracks and the ranking's, in the music room's order.
const MusicArchive& DemoMusic();

// One stereo wave per distinct sound-effect name, in the game's own format.
std::vector<ArcSource> DemoSeWaves();
