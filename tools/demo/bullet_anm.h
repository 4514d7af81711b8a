// Builds a bullet sprite file (bullet.anm) for tests, benchmarks and demo
// data: one small picture cut into as many (identical) images as the bullet
// type table names, and one script per number the bullets, their vanishing
// sprites and their companions start.
#pragma once

#include <map>

#include "tools/format/anm_builder.h"

struct BulletAnmOptions {
    int imageWidth = 16;
    int imageHeight = 16;
    int imageCount = 608;   // images 0..607
    int scriptCount = 332;  // scripts 0..331
    // Scripts that replace the generic one at their number.
    std::map<int, AnmScript> scripts;
};

// The script every number gets unless replaced: shows sprite number 0 (which
// a bullet's image filter maps) and waits; interrupt 1 ends it after two
// frames, interrupt 2 goes back to waiting, and any other interrupt (the
// delayed appearances, 7 and up) raises I0 and waits.
AnmScript BulletGenericScript();

AnmFile BulletAnmFile(const BulletAnmOptions& options = {});
