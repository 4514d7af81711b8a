// The title's pictures, painted in code: the logo over the main menu's
// framed panel, a header per screen, the difficulty and player-data menus as
// rows under a highlighted cursor bar, the two pilots side by side, and the
// version mark. Scripts the screens only look up draw nothing.
#pragma once

#include "tools/format/anm_builder.h"

// "titletr.anm" (139 scripts, the art sheet first) without its backdrop.
AnmFile DemoTitleArtAnm();
// "title_v_tr.anm": the version mark at the screen's upper right.
AnmFile DemoTitleVersionArtAnm();

// Where the screens' pictures sit, in screen pixels (the e2e checks and the
// tests find them there).
inline constexpr float kDemoTitleHeaderY = 24.0f;
inline constexpr float kDemoTitleLogoY = 112.0f;
// The difficulty rows, Easy first, centred on x 320.
inline constexpr float kDemoDifficultyRowY = 176.0f;
inline constexpr float kDemoDifficultyRowStep = 56.0f;
// The two pilots' columns, centred on y kDemoPilotY.
inline constexpr float kDemoPilotX[2] = {224.0f, 416.0f};
inline constexpr float kDemoPilotY = 236.0f;
// The rows the screens' headers carry (children scripts, the first row's):
// difficulties, player-data items and the pilots' portraits.
inline constexpr int kDemoDifficultyRows = 100;
inline constexpr int kDemoPlayerDataRows = 104;
inline constexpr int kDemoPilotRows = 107;
// The difficulties' colours (rows, cursor bar, marks), Easy first.
inline constexpr uint32_t kDemoDifficultyRgb[4] = {0x50C060, 0x5080E0, 0xE0A040, 0xD050C0};
