// The framed panels behind the title's list screens (the replay list, the
// records, the music room, the achievements, the replay saving and ranking
// tables), carried by the screens' headers so they go with them; and the
// records' arrows for the character and difficulty shown.
#pragma once

#include <vector>

#include "tools/demo/demo_menu_art.h"
#include "tools/format/anm_builder.h"

// The headers of the replay list (and its stage choice), the replay saving
// and the ranking entry.
inline constexpr int kDemoReplayListHeader = 38;
inline constexpr int kDemoReplaySaveHeader = 42;
inline constexpr int kDemoRankingHeader = 41;

// A panel's place on the screen, in screen pixels.
struct DemoTitlePanel {
    int header;  // the header script that carries it
    float left, top, right, bottom;
};
const std::vector<DemoTitlePanel>& DemoTitlePanels();
// Whether the box (screen pixels) lies on the panel's ground, clear of its
// rim and rounded corners.
bool DemoTitlePanelHolds(const DemoTitlePanel& panel, const DemoBox& box);

inline constexpr int kDemoTitlePanelFirst = 110;

// The achievements grid's cursor bar, carried by its header (47): it moves
// under cell i (the cells 38 apart from x 130, rows 34 apart from y 120, ten
// to a row) on interrupt kDemoAchievementCursorBase + i.
inline constexpr int kDemoAchievementsHeader = 47;
inline constexpr int kDemoAchievementCursor = 117;
inline constexpr int kDemoAchievementCursorBase = 7;
inline constexpr int kDemoAchievementCells = 24;
// Where the bar stands under cell i, in screen pixels.
DemoBox DemoAchievementCursorBox(int i);

// The scripts a header carries: its panels (from kDemoTitlePanelFirst on)
// and the achievements' cursor bar.
std::vector<int> DemoTitlePanelChildren(int header);
// Adds the panels' picture to the title file and sets their scripts.
void DemoTitlePanelScripts(AnmFile& file);
