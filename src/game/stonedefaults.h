// The stones a player starts with until the stone menu changes them: the
// score file's defaults by character, in the order main, normal, slow, sub
// (8 = the same stone as the main one). Automated runs may choose others
// with QELO_START_STONES.
#pragma once

inline constexpr int kStoneDefaultCharas = 2;
inline constexpr int kDefaultStones[kStoneDefaultCharas][4] = {{0, 8, 8, 8}, {1, 8, 8, 8}};

// The defaults of a character (a character outside the table has the first
// one's) into out: main, normal, slow, sub.
void stoneDefaultEquipment(int chara, int out[4]);
// "m,n,s,u": four stone ids, the main one 0..7 and the others 0..8. Answers
// whether the text is such a list; out is written only then.
bool stoneParseEquipment(const char* text, int out[4]);
// QELO_START_STONES, when it holds such a list, replaces out.
void stoneEquipmentFromEnvironment(int out[4]);
