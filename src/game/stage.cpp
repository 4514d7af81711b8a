#include "game/stage.h"

#include <atomic>
#include <cstdio>

#include "game/gamestate.h"
#include "game/status.h"

namespace {

constexpr StageBossInf kNoBoss = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr StageBossInf kBoss1 = {3, 13, 0, 3, 21, 3, 17, 3, 12, 0};
constexpr StageBossInf kBoss2 = {3, 13, 0, 3, 21, 3, 17, 3, 12, 1};
constexpr StageBossInf kBoss3 = {3, 10, 0, 3, 18, 3, 14, 3, 9, 2};
constexpr StageBossInf kMidBoss = {3, 13, 0, 3, 21, -1, -1, -1, -1, -1};
constexpr StageBossInf kMidBoss3 = {3, 10, 0, -1, -1, -1, -1, -1, -1, -1};

// Both stones of a colour share a dialogue file.
#define QELO_STAGE_DIALOGUE(n)                                                          \
    {                                                                                   \
        "st0" #n "a0.msg", "st0" #n "a0.msg", "st0" #n "a1.msg", "st0" #n "a1.msg",     \
            "st0" #n "a2.msg", "st0" #n "a2.msg", "st0" #n "a3.msg", "st0" #n "a3.msg", \
            "st0" #n "v0.msg", "st0" #n "v0.msg", "st0" #n "v1.msg", "st0" #n "v1.msg", \
            "st0" #n "v2.msg", "st0" #n "v2.msg", "st0" #n "v3.msg", "st0" #n "v3.msg"  \
    }

constexpr StageRowInf kRows[kStageCount] = {
    {.number = 0,
     .background = "st01.std",
     .script = "st00.ecl",
     .stageMusic = "qelo_02",
     .bossMusic = "qelo_02",
     // Only the first character's stones 0 to 3 have a dialogue on this row.
     .dialogue = {"st01a.msg", "st01b.msg", "st01c.msg", "st01d.msg"},
     .logo = "st01logo.anm",
     .stageMusicNumber = 1,
     .bossMusicNumber = 2,
     .spare = 0,
     .bosses = {kBoss1, kNoBoss},
     .spare2 = {}},
    {.number = 1,
     .background = "st01.std",
     .script = "st01.ecl",
     .stageMusic = "qelo_02",
     .bossMusic = "qelo_03",
     .dialogue = QELO_STAGE_DIALOGUE(1),
     .logo = "st01logo.anm",
     .stageMusicNumber = 1,
     .bossMusicNumber = 2,
     .spare = 0,
     .bosses = {kBoss1, kMidBoss},
     .spare2 = {}},
    {.number = 2,
     .background = "st02.std",
     .script = "st02.ecl",
     .stageMusic = "qelo_04",
     .bossMusic = "qelo_05",
     .dialogue = QELO_STAGE_DIALOGUE(2),
     .logo = "st02logo.anm",
     .stageMusicNumber = 3,
     .bossMusicNumber = 4,
     .spare = 0,
     .bosses = {kBoss2, kMidBoss},
     .spare2 = {}},
    {.number = 3,
     .background = "st03.std",
     .script = "st03.ecl",
     .stageMusic = "qelo_06",
     .bossMusic = "qelo_07",
     .dialogue = QELO_STAGE_DIALOGUE(3),
     .logo = "st03logo.anm",
     .stageMusicNumber = 5,
     .bossMusicNumber = 6,
     .spare = 0,
     .bosses = {kBoss3, kMidBoss3},
     .spare2 = {}},
};

#undef QELO_STAGE_DIALOGUE

// Stage files sit at the root of the data archive.
constexpr const char* kStagePathPrefix = "";

// Constant-initialised, so it is valid before any static constructor runs.
// The game's set-up moves it on the sub thread while the main thread runs.
constinit std::atomic<const StageRowInf*> currentRow = &kRows[0];

int RowIndex(int n) {
    return statClamp(n, 0, kLastStage);
}

}  // namespace

const char* StageRowInf::GetDialogue(int chara, int mainStone) const {
    if (chara < 0 || chara > 1 || mainStone < 0 || mainStone >= kStonesPerChara) return nullptr;
    return GetDialogueSlot(chara * kStonesPerChara + mainStone);
}

const char* StageRowInf::GetDialogueSlot(int slot) const {
    if (slot < 0 || slot >= kDialogueSlots) return nullptr;
    const char* name = dialogue[slot];
    return name && name[0] ? name : nullptr;
}

const StageBossInf& StageRowInf::BossForPhase(int phase) const {
    return bosses[phase <= kBossPhaseLimit ? 1 : 0];
}

const StageRowInf* stageGetRow(int n) {
    return n >= 0 && n < kStageCount ? &kRows[n] : nullptr;
}

const StageRowInf* stageCurrentRow() {
    return currentRow.load();
}

void stageSetCurrentRow(int n) {
    currentRow.store(&kRows[RowIndex(n)]);
}

const char* gameMakePath(const char* name) {
    // Per thread: the game's set-up builds paths on the sub thread.
    thread_local char path[kStagePathSize];
    std::snprintf(path, sizeof path, "%s%s", kStagePathPrefix, name ? name : "");
    return path;
}

// Progression. The index read from a replay may be anything; the row taken
// is always one of the table's.

void GameStateInf::SetStage(int n) {
    const int row = RowIndex(n);
    stats.stage = row;
    stats.startStage = row;
    stageSetCurrentRow(row);
}

void GameStatsInf::NextStage() {
    int n = RowIndex(GetStage());
    if (n < kLastStage) ++n;
    stage = n;
    stageSetCurrentRow(n);
}

void GameStatsInf::ReturnToStartStage() {
    const int n = RowIndex(GetStartStage());
    stage = n;
    stageSetCurrentRow(n);
}
