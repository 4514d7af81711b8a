// The demo data of the manual and the notice pages: "help.anm" (nine index
// entries, scripts 0-8, and the page sprite 13 over the page texture),
// "help_01.png" to "help_09.png" (a page each, in a colour of its own, with
// its heading and lines in readable letters) and "notice.anm" (panel 0,
// frame 4, and the title and description lines 5 and 6 over a blank texture
// the notice prints into).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/arc_writer.h"
#include "platform/gfx.h"
#include "tools/format/anm_builder.h"

// Draws text in the small font at a whole scale, smoothed and outlined.
void DrawFontText(plat::Image& image, int x, int y, int scale, const std::string& text,
                  uint32_t ink);

AnmFile DemoHelpAnm();
// Page 0..8 as a picture of the page texture's size.
plat::Image DemoHelpPage(int page);
AnmFile DemoNoticeAnm();
std::vector<ArcSource> DemoPagesFiles();
