// The demo data's stage files: the enemy script of every stage row, the
// enemy animation file the scripts name, the stage backgrounds
// (demo_background.h), and the side panel's, logo and dialogue files
// (demo_front.h) every stage set-up loads.
//
// Stage 1 ("st01.ecl", with "st00.ecl" a copy for row 0) runs the two-minute
// timeline of demo_timeline.h: waves, lasers, items, a mid-boss, the stone
// gauge, then its boss; stages 2 and 3 send one wave and end with their
// closing dialogue.
#pragma once

#include <vector>

#include "pack/arc_writer.h"
#include "tools/format/anm_builder.h"
#include "tools/format/ecl_builder.h"

// The enemy animation file, the script files' first animation name (index 2);
// its group answers to "enemy", as the stone enemies ask.
inline constexpr const char* kDemoEnemyAnm = "enemy.anm";
inline constexpr int kDemoEnemyAnmIndex = 2;
// Its scripts: 0 facing front, 1 turning left, 2 turning right, 3 and 4 back
// to the front from the left and right, 5 a second look, 6 no picture of its
// own but a ring spark (effect kind 7, radius 32) around its enemy.
inline constexpr int kDemoEnemyScripts = 7;
inline constexpr int kDemoRingSparkScript = 6;
inline constexpr int kDemoRingSparkRadius = 32;
// Wave enemies leave this effect kind (a streak) where they appear.
inline constexpr int kDemoAppearEffect = 2;

// The first wave's function, and the function every enemy of it runs.
inline constexpr const char* kDemoWaveFunction = "Wave1";
inline constexpr const char* kDemoEnemyFunction = "EnmDrift";
// Frames between the end of one stage-1 wave and the next one's first spawn.
inline constexpr int kDemoWaveGap = 120;
// Points stage 1 awards, with a pop-up: for every enemy shot down, and for
// every wave passed (which also sets that many of the panel's marks).
inline constexpr int kDemoDefeatReward = 1000;
inline constexpr int kDemoWaveReward = 5000;

// One spawn of a stage-1 wave: when (frames into the wave), where (playfield
// coordinates, origin at the top centre), the path it takes (velocity
// motion: speed per frame along the angle, the angle turning by turn per
// frame), the volley it fires every kDemoFirePeriod frames (aim mode,
// ways, rows, angle between ways or rows), its life and the item it drops
// besides the scattered ones (0 none).
struct DemoStageSpawn {
    int time;
    float x;
    float y;
    float speed;
    float angle;  // radians, 0 to the right, pi/2 down
    float turn;
    int aim;
    int ways;
    int rows;
    float spread;
    int life;
    int item;
};
// Every wave enemy is hit within a kDemoHurtSize square, counts once among
// the side's enemies, scatters kDemoPowerDrops power and kDemoPointDrops
// point items when it dies, and its death function (kDemoDefeatFunction)
// counts the defeat.
inline constexpr float kDemoHurtSize = 28.0f;
inline constexpr int kDemoPowerDrops = 2;
inline constexpr int kDemoPointDrops = 3;
inline constexpr const char* kDemoDefeatFunction = "EnmDefeat";
// Frames from a spawn to its first volley, and between volleys.
inline constexpr int kDemoFirstVolley = 30;
inline constexpr int kDemoFirePeriod = 90;
// The demo bullets: a small round type in green.
inline constexpr int kDemoBulletType = 4;
inline constexpr int kDemoBulletColour = 9;
const std::vector<DemoStageSpawn>& DemoStage1Wave();

// Stage 1's laser enemy ("EnmLasers") stays near the top and fires,
// kDemoLaserCycles times before it leaves, a line laser that reflects off the
// walls, an infinite laser through its phases, a curve laser on a bending
// path, a beam laser, and a volley whose bullets turn into short line lasers.
// The lasers are of one type in colours nothing else on the playfield uses
// (their pictures in bullet.anm). No colour is a multiple of 3: a cut laser's
// sparks are bullet.anm script 212 + 2 x colour and a vanishing bullet's
// 212 + 3 x colour, which must not meet.
// Its second sprite (slot 1) is the enemy file's ring spark.
inline constexpr const char* kDemoLaserFunction = "EnmLasers";
inline constexpr int kDemoLaserCycles = 11;
inline constexpr int kDemoLaserType = 5;
inline constexpr int kDemoLineColour = 2;      // yellow
inline constexpr int kDemoInfiniteColour = 8;  // cyan
inline constexpr int kDemoCurveColour = 4;     // magenta
inline constexpr uint32_t kDemoLineRgb = 0xFFFF40, kDemoInfiniteRgb = 0x40FFFF,
                          kDemoCurveRgb = 0xFF40FF;

// Stage 1's boss: at the end of its timeline (demo_timeline.h) the stage's
// dialogue 0 runs (the boss shows itself, its music starts), then the boss
// ("BossDemo", animation index 3 from kDemoBossAnm) takes boss slot 0 with
// its life ring and declares a timed, named spell card firing turning rings.
// Shot down or out of time, it declares its second card (kDemoCard2Name);
// after that one it dies, dialogue 1 runs and the stage ends (StartMsg -2).
inline constexpr const char* kDemoBossAnm = "stgboss.anm";
inline constexpr int kDemoBossAnmIndex = 3;
inline constexpr const char* kDemoBossFunction = "BossDemo";
inline constexpr const char* kDemoCardName = "Sign \"Rings\"";
inline constexpr int kDemoBossLife = 2400;
inline constexpr int kDemoCardFrames = 900;
// Its scripts: 0 the body, 12 the portrait, 13 and 21 the card's cut-ins,
// 17 the dialogue figure.
inline constexpr int kDemoBossScripts = 22;
// The boss's body layer: drawn after the bullets (which the bullet manager
// draws between layers 17 and 18), in playfield coordinates.
inline constexpr int kDemoBossLayer = 18;
AnmFile DemoBossAnm();

// The stage-1 script; the later stages' short one (a wave, then the
// closing dialogue opens the stage clear screen and the stage ends).
EclFile DemoStage1Ecl();
EclFile DemoShortStageEcl();
AnmFile DemoEnemyAnm();
// Every stage row's script and the enemy animation file, under their names.
std::vector<ArcSource> DemoStageFiles();
