// The demo data a game needs once play starts: each character's sprite file
// and shot table, and the bullet sprite file.
//
// A character's sprite file ("pl00.anm", "pl01.anm") holds the character's
// looks (front, leaning left, leaning right), its shots, the spark of a hit,
// its option with the option's glow, both characters' bomb pictures and its
// portrait; script numbers between those delete their sprite at once. Its shot table ("pl00.sht",
// "pl01.sht") fills every group the weapons fire (stone id x 20 + level, + 5
// normal, + 10 slow, + 15 attack): the main groups from the character, the
// normal and slow groups from as many options as the level, the attack groups
// a fan; every shot flies up the playfield. "bullet.anm" tints each image the
// bullet type table names in that entry's colour and sizes it by the type's
// hit radius, and pictures the items.
#pragma once

#include <string>
#include <vector>

#include "pack/arc_writer.h"
#include "tools/format/anm_builder.h"
#include "tools/format/sht_builder.h"

inline constexpr int kDemoCharaCount = 2;

// Scripts of a character's sprite file. 0..4 are those the player task starts
// on state and movement changes.
enum DemoPlayerScript : int {
    kDemoPlStand,
    kDemoPlLeft,       // starts moving left
    kDemoPlLeftBack,   // stops moving left: back to the front
    kDemoPlRight,      // starts moving right
    kDemoPlRightBack,  // stops moving right
    kDemoPlShot,       // the character's own shot
    kDemoPlOptionShot,
    kDemoPlFocusShot,  // options' shot while focused
    kDemoPlSpark,
    kDemoPlLinkBeam,  // the options' linked beam while focused, as long as it reaches
    kDemoPlOption,
    kDemoPlGlow,  // the option's second sprite at full power
    // Bombs: the first character's orb and the ring around the player; the
    // second's beam (which makes its parts, each a cancel area) and its glow.
    kDemoPlOrb = 46,
    kDemoPlBombBeam = 51,
    kDemoPlBeamPart = 57,
    kDemoPlOrbRing = 61,
    kDemoPlBeamGlow = 65,
    // The characters' portraits in dialogue (each file holds both numbers).
    kDemoPlPortrait0 = 66,
    kDemoPlPortrait1 = 77,
    kDemoPlScriptCount,
};

// The beam's parts: how many, and their spacing along it.
inline constexpr int kDemoBeamParts = 10;
inline constexpr float kDemoBeamPartSpacing = 48.0f;

// Draw layer of shots and options (inside the playfield's camera).
inline constexpr int kDemoShotLayer = 13;
inline constexpr int kDemoOptionLayer = 14;

// Groups of the shot table: 8 stone ids x 20.
inline constexpr int kDemoShotGroups = 160;
inline constexpr int kDemoPowerLevels = 4;

// Items in "bullet.anm": kinds 1 to 8 show their own picture (scripts from
// 115) and, above the top edge, their marker (scripts from 137); the
// pictures follow the bullets' images.
inline constexpr int kDemoItemKinds = 8;
inline constexpr int kDemoItemSize = 16;
inline constexpr int kDemoItemScript = 115;
inline constexpr int kDemoItemMarkerScript = 137;
inline constexpr int kDemoItemImageBase = 608;
constexpr int DemoItemImage(int kind) {
    return kDemoItemImageBase + kind - 1;
}
constexpr int DemoItemMarkerImage(int kind) {
    return kDemoItemImageBase + kDemoItemKinds + kind - 1;
}

// "pl00.anm" for chara 0 and so on.
std::string DemoPlayerAnmName(int chara);
std::string DemoShotTableName(int chara);

AnmFile DemoPlayerAnm(int chara);
ShtFile DemoShotTable(int chara);
AnmFile DemoBulletAnm();

// Both characters' files and "bullet.anm", under their names.
std::vector<ArcSource> DemoPlayFiles();
