// The side panel's own scripts of the demo "fronttr.anm": the frame round
// the playfield with the rows' labels, the life and bomb icons with their
// states, the notices, the marks in their gauge, the rank and pilot badges,
// the card result, the card indicators and the stage clear backdrop.
// Pictures are those of the panel file's first entry (0 a pale balloon, 3 a
// banner strip) and the painted ones of its art entry.
#pragma once

#include "tools/demo/demo_panel_art.h"
#include "tools/format/anm_builder.h"

// The frame's bands round the rest of the playfield, children of the frame.
inline constexpr int kDemoFrameBandFirst = 378;
inline constexpr int kDemoFrameBands = 3;

// The frame's pictures (labels, dividers, the marks' gauge frame), its
// children too.
inline constexpr int kDemoFramePictureFirst = 1;

// The start label's height in the playfield: its middle.
inline constexpr float kDemoStartLabelY = 240.0f;

// The art entry's sprites, in the order DemoPanelArtEntry adds them.
enum DemoPanelArt : int {
    kArtLife = 0,  // four fills, empty to full
    kArtBomb = kArtLife + kPanelIconFills,
    kArtMark = kArtBomb + kPanelIconFills,
    kArtGauge,
    kArtDivider,
    kArtLabel,  // one per PanelLabel
    kArtRank = kArtLabel + static_cast<int>(PanelLabel::Count),
    kArtPilot = kArtRank + kPanelRanks,
    kArtBanner = kArtPilot + kPanelPilots,  // card bonus, failed, full power, hi-score, extend
    kArtCount = kArtBanner + kPanelBanners,
};

// The panel's painted pictures (demo_panel_art.h), an entry of the file.
AnmEntry DemoPanelArtEntry();
// Fills script n when it is one of the panel's; false for any other. `art`
// is the file's number of the art entry's first sprite.
bool DemoPanelScript(int n, int art, AnmScript& s);
