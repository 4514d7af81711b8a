// The stage table: one row per stage of a run, naming the files and music a
// stage needs and its bosses' sprites. Progression through a run moves the
// current row together with the stage index of the game state.
#pragma once

#include <cstddef>
#include <cstdint>

// Sprites of one boss, each an (enemy animation file index, script) pair;
// a file index of -1 means nothing is created.
struct StageBossInf {
    int32_t cardAnm;  // shown when one of the boss's spell cards starts
    int32_t cardScript;
    int32_t keepBackground;  // bit 0: the stage background draws on during a card
    int32_t cardAnm2;        // second spell-card sprite
    int32_t cardScript2;
    int32_t msgAnm;  // dialogue sprite pairs
    int32_t msgScript;
    int32_t msgAnm2;
    int32_t msgScript2;
    int32_t namePanel;  // the panel shows its script 150 + this; -1 none
};

struct StageRowInf {
    static constexpr int kDialogueSlots = 16;
    static constexpr int kStonesPerChara = 8;
    static constexpr int kBossPhaseLimit = 40;  // the mid-boss up to this phase

    int32_t number;
    const char* background;  // .std
    const char* script;      // .ecl
    const char* stageMusic;
    const char* bossMusic;
    const char* dialogue[kDialogueSlots];  // .msg by character x 8 + main stone; null empty
    const char* logo;                      // .anm
    int32_t stageMusicNumber;              // music-room numbers marked as heard
    int32_t bossMusicNumber;
    int32_t spare;
    StageBossInf bosses[2];  // 0 the stage boss, 1 the mid-boss
    int32_t spare2[20];

    // The dialogue file of a character and main stone; null when the row has
    // none there (or either is out of range), which the caller must refuse.
    const char* GetDialogue(int chara, int mainStone) const;
    const char* GetDialogueSlot(int slot) const;
    // The boss the side panel shows at a stage phase.
    const StageBossInf& BossForPhase(int phase) const;
};

inline constexpr int kStageCount = 4;
inline constexpr int kLastStage = kStageCount - 1;

// Row n of the table; null outside it.
const StageRowInf* stageGetRow(int n);
// The current row (row 0 until a stage is set); never null.
const StageRowInf* stageCurrentRow();
// Makes row n current, n limited to the table.
void stageSetCurrentRow(int n);

inline constexpr size_t kStagePathSize = 260;
// The path of a stage file (an empty prefix, then the name) in a buffer of the
// calling thread, valid until that thread's next call. A longer name is cut.
const char* gameMakePath(const char* name);
