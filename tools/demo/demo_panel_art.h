// The side panel's pictures, painted in code on one sheet: the row labels,
// the rank and pilot badges, the life stars and bomb orbs in their four
// fills, the mark gem, the marks' gauge frame, a divider and the notices'
// banners.
#pragma once

#include <string>

#include "platform/gfx.h"

struct PanelArtRect {
    int x, y, width, height;
};

// Labels of the panel's rows, left of or under their figures.
enum class PanelLabel { HiScore, Score, Player, Bomb, Power, Point, Count };
inline constexpr int kPanelRanks = 5;
inline constexpr int kPanelPilots = 2;
// The notices over the playfield: card bonus, bonus failed, full power,
// new hi-score, extend.
inline constexpr int kPanelBanners = 5;
// An icon's fills: empty, one piece, two pieces, full.
inline constexpr int kPanelIconFills = 4;

inline constexpr int kPanelIconSize = 24;
inline constexpr int kPanelMarkSlots = 10;
inline constexpr int kPanelMarkPitch = 14;
// The gauge frame's edge left of its first slot.
inline constexpr int kPanelGaugeMargin = 2;

plat::Image DemoPanelSheet();

// Where each picture lies on the sheet.
PanelArtRect PanelLabelRect(PanelLabel label);
PanelArtRect PanelRankRect(int rank);
PanelArtRect PanelPilotRect(int chara);
PanelArtRect PanelLifeRect(int fill);
PanelArtRect PanelBombRect(int fill);
PanelArtRect PanelMarkRect();
PanelArtRect PanelGaugeFrameRect();
PanelArtRect PanelDividerRect();
PanelArtRect PanelBannerRect(int banner);

// The words the labels and badges show.
std::string PanelLabelText(PanelLabel label);
std::string PanelRankText(int rank);
std::string PanelPilotText(int chara);
std::string PanelBannerText(int banner);

// The digit styles' glyph run of the on-screen text file (rectangles from
// `firstRect`, one cell per character of `chars`, laid out as
// CharSheetImage lays them): round, bold digits in three looks by
// rectangle: 239.. white with a dark outline, 254.. (the backing copies)
// the glyph's silhouette widened into a halo, 269.. white ink alone, drawn
// over its halo. Other characters keep the smoothed font.
plat::Image DemoDigitSheet(int cols, int cellWidth, int cellHeight, const std::string& chars,
                           int firstRect);
