// The game's modules as the game task drives them: how each one is built,
// carried over to the next task, reset, switched on and off and torn down,
// plus the single calls the task makes into them. A module plugs in by filling
// its row (and its calls, if any) in ProgramGameModules; an empty entry is
// skipped, exactly as a caller skips an empty slot of the side table.
#pragma once

#include <cstdint>
#include <functional>

struct StageRowInf;

enum GameModuleId : int {
    kGmReplay,
    kGmBackground,  // slot 0, and slot 1 while it fades out between stages
    kGmFront,       // side panel
    kGmBullets,
    kGmItems,
    kGmLasers,
    kGmPause,
    kGmSmallScore,  // score pop-ups
    kGmStoneEnemy,  // stone-enemy controller
    kGmEnemyCtrl,
    kGmBomb,
    kGmCard,
    kGmPlayer,
    kGmHitCtrl,
    kGmEffect,
    kGmWeaponStone,
    kGmStoneMenu,
    kGmStageClear,
    kGmModuleCount,
};

enum GameModuleOp : int {
    kGmCreate,
    kGmResume,
    kGmReset,
    kGmEnable,
    kGmDisable,
    kGmRelease,
    kGmDestroy,
};

// What a module needs to know to be built for a game task.
struct GameBuildInf {
    int side = 0;
    int replayMode = 0;  // 0 play, 1 replay playback
    const StageRowInf* row = nullptr;
};

// One module. Creation answers 0, or nonzero when the module cannot be built
// (the game's set-up then fails); every other operation takes the side.
struct GameModuleRow {
    const char* name = "";
    // Builds the module for a new game task.
    std::function<int(const GameBuildInf&)> create;
    // Called instead of create when the module was kept from the task before
    // (next stage, or a restart of play for the enemy controller).
    std::function<int(const GameBuildInf&)> resume;
    // Back to the state of a stage start.
    std::function<void(int side)> reset;
    std::function<void(int side)> enable;
    std::function<void(int side)> disable;
    // The task ends and the module outlives it.
    std::function<void(int side)> release;
    // Deletes the module and empties its slot or global pointer.
    std::function<void(int side)> destroy;
};

// The score file's records of the game in progress.
struct GameRecordKey {
    int chara = 0;
    int mainStone = 0;
    int rank = 0;
    int practiceCard = -1;
};

struct GameHiScore {
    uint64_t score = 0;  // in the score's units
    int digit = 0;       // continues of that entry
};

// Single calls into modules; null ones are skipped (a wait on a null one ends at once).
struct GameCalls {
    // Score file. The owner bounds its own counters.
    std::function<bool(int chara, int stones[4])> loadEquipment;  // main, normal, slow, sub
    std::function<GameHiScore(const GameRecordKey&, bool spellPractice)> findHiScore;
    std::function<void(const GameRecordKey&)> countPlay;
    std::function<void()> saveScore;
    // Keeps the card's best score when `score` beats it.
    std::function<void(const GameRecordKey&, uint64_t score)> storeCardBest;
    std::function<void(int mainStone)> markAllClear;  // counter and unlock flag
    std::function<void(const GameRecordKey&, bool noContinue)> countClear;
    std::function<void(int rank, int practiceStage)> markPracticeCleared;
    // Achievements.
    std::function<void(int number)> award;

    // Music and sound.
    std::function<void()> bgmStop;
    std::function<void(int slot, const char* name)> bgmLoad;
    std::function<void(int track, int heardIndex)> bgmPlay;
    std::function<void()> forgetBgmName;
    std::function<void()> stopSoundEffects;
    std::function<bool()> soundQueueEmpty;

    // On-screen text printer.
    std::function<void(int n)> interruptText;  // on the printer's sprite
    std::function<void(int x, int y)> showLoading;
    std::function<void()> hideLoading;

    // Screen task.
    std::function<void(int kind, int frames, int r, int g, int b, int priority)> screenFade;
    std::function<void()> clearScreenHold;
    std::function<void()> tickScreenHold;  // one less while it is nonzero

    // Side panel.
    std::function<void()> updateScore;
    std::function<void()> noticeLeave;  // interrupt 1 on notice slot 0
    std::function<void()> markPanelAllClear;

    // Background slots.
    std::function<bool()> hasFadingBackground;  // slot 1 exists
    std::function<void()> startCrossFade;       // slot 1 out, slot 0 in
    std::function<void()> dropFadedBackground;  // slot 1, once its fade-out has ended

    // Pause task.
    std::function<void()> openEndMenu;
    std::function<void()> openPracticeEndMenu;

    // Enemy controller of side 0.
    std::function<void()> spawnMain;        // the stage's enemy script starts
    std::function<bool()> enemyActionFlag;  // false without a controller

    // Player of side 0.
    std::function<void(int level)> setupOptions;
    std::function<void()> releaseOptionSprites;

    // Stone weapons of side 0.
    std::function<void(int chara)> rebuildStones;

    // Effect spawner of side 0.
    std::function<bool()> effectReady;
};

struct GameModuleTable {
    GameModuleRow rows[kGmModuleCount];
    GameCalls calls;
};

// The program's modules.
GameModuleTable ProgramGameModules();

// The table the game task uses (tests put their own in).
extern GameModuleTable g_gameModules;

// One operation on one module; 0 when it succeeded or the module has no such entry.
int gameModuleRun(GameModuleId module, GameModuleOp op, const GameBuildInf& build = {});

// The phases of the game task, each in its fixed module order.

// Set-up after the player exists: the modules of a fresh start, or the kept
// ones taken up for the next stage (mode bit 2); then the enemy controller,
// created or, on a restart of play (mode bit 0), taken up; then bombs and
// spell cards. Stops at the first failure: 0 or -1.
int gameModulesBuild(const GameBuildInf& build, uint32_t modeBits);
// Stage start and restart: the five resets of side 0.
void gameModulesResetStage();
// What a stage start switches on, and what the delayed start of a seamless
// next stage does.
void gameModulesEnableStart();
void gameModulesEnableRestart();

struct GameTearDownInf {
    bool nextStage = false;      // mode bit 2: most modules go on with the next task
    bool keepEnemyCtrl = false;  // mode bit 0: restart of play
    bool keepReplay = false;     // back to the title menu: the replay goes on there
};
// The modules' part of the game task's destructor.
void gameModulesTearDown(const GameTearDownInf& how);
