// The demo title's background picture: a dark gradient over the whole
// screen, drawn before the frame is composed, so the title's wave backdrop
// has a picture to sweep and its sub-screens something to dim.
#pragma once

#include "tools/format/anm_builder.h"

// The title script that shows it, as a child of the title's first sprite.
inline constexpr int kDemoTitleBackdropScript = 138;
// Its colours, top and bottom (red above green, so no menu text colour).
inline constexpr uint32_t kDemoTitleBackdropTop = 0xFF482838u;
inline constexpr uint32_t kDemoTitleBackdropBottom = 0xFF301830u;

// Adds the picture to the title file and makes the script show it.
void DemoTitleBackdrop(AnmFile& title);
