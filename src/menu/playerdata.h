// The title's player data screens: the three-item menu, the records view
// (rankings and spell cards per character and shot type) and the
// achievements list.
#pragma once

namespace playerdata {

inline constexpr int kAchievements = 24;
inline constexpr int kGridColumns = 10;

// The achievements grid's cursor after a move: up and down by whole rows over
// the whole grid, left and right wrapping within the row.
int GridMove(int at, int dx, int dy);

// Pages of the spell-card view for a difficulty (ten cards a page).
int CardPages(int difficulty);
// The n-th card of a difficulty in card order, or -1.
int CardOfDifficulty(int difficulty, int n);

}  // namespace playerdata
