// The demo data of the stone weapons and stone enemies: "aura.anm" (script
// 29, the aura around the player while a stone attacks), the second blue
// band and second yellow closing ring in both characters' sprite files, the
// stone looks (scripts 312 to 315) of the enemy file, and the stage scripts'
// carriers ("StoneR", "StoneB", "StoneY", "StoneG", each attaching its
// stone) and attack enemies ("StoneAttackLevel_R1" to "_G5", each with life,
// a look and a ring of bullets that grows with the level).
#pragma once

#include <vector>

#include "pack/arc_writer.h"
#include "tools/format/anm_builder.h"
#include "tools/format/ecl_builder.h"

inline constexpr int kDemoAuraScript = 29;
// In the characters' sprite files: the bands (first character 25, second
// 24) and the closing rings (31, 27); every file has all four.
inline constexpr int kDemoBandScripts[2] = {25, 24};
inline constexpr int kDemoRingScripts[2] = {31, 27};
// In the enemy file: the stone of colour c is script 312 + c.
inline constexpr int kDemoStoneLookScript = 312;
inline constexpr int kDemoStoneColours = 4;
// The attack enemies' life at level n (1..5).
constexpr int DemoStoneAttackLife(int level) {
    return 150 + 100 * level;
}

AnmFile DemoAuraAnm();
std::vector<ArcSource> DemoStoneFiles();
// The band and ring scripts into a character file's scripts, drawn with
// its sprites `ring` (a ring) and `bar` (a bar).
void DemoAddStoneScripts(std::vector<AnmScript>& scripts, int ring, int bar);
// Scripts 312 to 315 of the enemy file, drawn with its sprite `look` tinted
// in each colour; earlier missing scripts delete themselves at once.
void DemoAddStoneLooks(std::vector<AnmScript>& scripts, int look);
// The carriers and attack enemies into a stage script whose first animation
// name is the enemy file.
void DemoAddStoneFunctions(EclFile& file);
