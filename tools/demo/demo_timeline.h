// Stage 1's timeline: one table of sections, each starting at its frame,
// that the stage script's main context runs in order. Waves show the aim
// modes and the bullets' transform steps, then one section per laser kind,
// items and cancel drops, a mid-boss, a swarm whose kills fill the stone
// gauge, the boss's dialogue, the boss with two spell cards and the closing
// dialogue. Every boss phase has a time limit, so the table's frames are the
// latest each section can start: a player who shoots the bosses down
// quickly reaches the later sections sooner.
//
// Density follows the difficulty: each pattern's ways and the gaps between
// its volleys come from the rank instructions, and extra lasers carry rank
// masks, so one script serves every difficulty.
#pragma once

#include <array>
#include <vector>

#include "tools/format/ecl_builder.h"

enum class DemoSection : int {
    kOpening,  // the laser enemy and the first wave
    kAimedFans,
    kRings,
    kSpeedSteps,
    kPathSteps,
    kLineLasers,
    kInfiniteLasers,
    kCurveLasers,
    kBeamLasers,
    kItems,
    kMidBoss,
    kStones,
    kBossDialogue,
    kBoss,
    kClosing,
};

// What the main context does for a row: start the section and go on, or
// hold until the bosses are gone or the dialogue has ended.
enum class DemoRowHold { kNone, kBosses, kDialogue };

struct DemoTimelineRow {
    int frame;   // the latest frame the section starts at
    int frames;  // its longest run (a boss's time limits, a dialogue's key waits)
    DemoSection section;
    const char* function;  // the section's function; null for dialogues
    DemoRowHold hold;
};

// Two minutes of play up to the end of the boss's last card.
inline constexpr int kDemoStageFrames = 7200;
const std::vector<DemoTimelineRow>& DemoStage1Timeline();

// One transform step, as the long step instruction writes it.
struct DemoStep {
    int kind;
    std::array<int, 4> ip;
    std::array<float, 4> fp;
};

// A wave enemy's volley: aim mode, ways per difficulty (Easy to Lunatic),
// rows, angles and speeds, bullet type and colour, frames between volleys
// per difficulty, and its bullets' steps.
struct DemoPattern {
    const char* function;
    int aim;
    std::array<int, 4> ways;
    int rows;
    float angle1, angle2;
    float speed1, speed2;
    int type, colour;
    std::array<int, 4> period;
    std::vector<DemoStep> steps;
};
const std::vector<DemoPattern>& DemoTimelinePatterns();

// The mid-boss (boss slot 0, a time limit, its end cancelling the bullets
// into items) and the boss's second card, declared like the first from a
// multiple of 4 so each difficulty keeps its own record.
inline constexpr const char* kDemoMidBossFunction = "MidBoss";
inline constexpr int kDemoMidBossLife = 900;
inline constexpr int kDemoMidBossFrames = 660;
inline constexpr const char* kDemoCard2Name = "Lattice \"Falling Stars\"";
inline constexpr int kDemoCard2Frames = 900;
inline constexpr int kDemoCard2Id = 4;

// The main context's schedule after its first instructions, and every
// function the sections run.
void DemoAddStage1Timeline(EclFile& file, EclFunction& main);
