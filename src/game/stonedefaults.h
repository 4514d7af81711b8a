// The stones a player starts with until the stone menu changes them: the
// score file's defaults by character, in the order main, normal, slow, sub
// (8 = the same stone as the main one). Automated runs may preset the
// charge and stone-enemy counter.
#pragma once

inline constexpr int kStoneDefaultCharas = 2;
inline constexpr int kDefaultStones[kStoneDefaultCharas][4] = {{0, 8, 8, 8}, {1, 8, 8, 8}};

// The defaults of a character (a character outside the table has the first
// one's) into out: main, normal, slow, sub.
void stoneDefaultEquipment(int chara, int out[4]);

struct PlayerStatusInf;
// "c,n": a main-stone charge and a stone-enemy counter, both 0..99999.
// Answers whether the text is such a pair; out is written only then.
bool stoneParsePreset(const char* text, int out[2]);
// QELO_STONE_PRESET, when it holds such a pair, sets the charge (at most one
// short of its maximum) and the counter (at most the stage's threshold) at a
// stage's start, so automated runs see the main attack and a stone enemy soon.
void stonePresetFromEnvironment(PlayerStatusInf& status);
