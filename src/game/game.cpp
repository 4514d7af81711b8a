#include "game/game.h"

#include <atomic>
#include <climits>
#include <utility>

#include "core/fps.h"
#include "core/frametrace.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/thread.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/playtrace.h"
#include "game/replay.h"
#include "game/stage.h"
#include "game/stonedefaults.h"
#include "sprite/sprtlib.h"

GameInf* g_gameTask = nullptr;

namespace {

// Records of the score file's card history.
constexpr int kCardHistoryRecords = 50;
constexpr int kLoadingMarkX = 480;
constexpr int kLoadingMarkY = 392;
constexpr int kMaxLivesAndBombs = 7;
constexpr int kStartLivesAndBombs = 2;
constexpr int kScreenSpritesRun = 4;
constexpr int kProfileClock = 5;
constexpr int kProfilePlaying = 2;
// The fade before the title menu: kind, frames, colour, screen task priority.
constexpr int kEndFadeKind = 5;
constexpr int kEndFadeFrames = 60;
constexpr int kEndFadePriority = 103;
// Achievements: character x 8 + main stone for a clear, then by rank.
constexpr int kAwardNoContinue = 16;
constexpr int kAwardNoMiss = 20;
constexpr uint32_t kSeenBySetUp =
    GameStateInf::kModeRestart | GameStateInf::kModeSeamless | GameStateInf::kModeSpare4;

GameCalls& Calls() {
    return g_gameModules.calls;
}

template <class F, class... Args>
void Call(const F& f, Args&&... args) {
    if (f) f(std::forward<Args>(args)...);
}

template <class F>
bool Ask(const F& f) {
    return f && f();
}

// A full-screen sprite of the supervisor once its script is chosen.
SprtInf* ScreenSprite(int n) {
    return g_sprtCtrl != nullptr && g_mother.screenScriptsChosen ? g_mother.screenSprites[n]
                                                                 : nullptr;
}

// A screen capture a menu asked for is still to be made by the main thread.
bool CopyRequestPending() {
    if (g_sprtCtrl == nullptr) return false;
    return std::atomic_ref<int>(g_sprtCtrl->copyRequests[0].slot).load() >= 0;
}

bool CardInHistory(int card) {
    return card >= 0 && card < kCardHistoryRecords;
}

GameRecordKey RecordKey() {
    GameRecordKey key;
    key.chara = g_gameState.GetChara();
    key.mainStone = g_gameState.GetShotType();
    key.rank = g_gameState.GetRank();
    key.practiceCard = g_gameState.GetPracticeCard();
    return key;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation and deletion

GameInf* GameInf::Create(int replayMode) {
    GameInf* task = MemCtrlInf::New<GameInf>(MEM_TAG(GameInf));
    if (task == nullptr) return nullptr;
    g_app.SetProfile(0);
    // Managed device resources: nothing to evict on this device.
    g_gameTask = task;
    task->replayMode = replayMode;
    task->gameFlags |= kLoading;
    gameModuleRun(kGmWeaponStone, kGmDisable);
    gameModuleRun(kGmStoneMenu, kGmDisable);
    g_mother.StartSubThread([task] { task->Init(); });
    return task;
}

void GameInf::Delete(GameInf* task) {
    g_app.SetProfile(0);
    if (task == nullptr) return;
    // A set-up still under way is stopped first: it writes into the task.
    if (!task->setupEnded_) g_mother.SyncCloseSubThread();
    taskDelete(task);
}

GameInf::GameInf() {
    DebugTrace("initialize GameTaskInf\n");
    stageClock_.Clear();
    spareTimer_.Clear();
}

GameInf::~GameInf() {
    DebugTrace("shutdown GameTaskInf\n");
    GameCalls& calls = Calls();
    gameFlags &= ~kStageClear;
    Call(calls.saveScore);
    gameSpeed = 1.0f;
    g_mother.gameDrawHook1 = nullptr;
    g_mother.gameDrawHook2 = nullptr;

    const int next = g_mother.GetNextScene();
    if (next == kSceneRestartPlay || next == kSceneRestartReplay) {
        Call(calls.showLoading, kLoadingMarkX, kLoadingMarkY);
        g_gameState.SetMode(GameStateInf::kModeRestart, 1);
    } else if (next == kSceneTitle || next == kSceneBackToMenu) {
        Call(calls.showLoading, kLoadingMarkX, kLoadingMarkY);
        DebugTrace(" Goto Title\n");
    }
    // Only the next-stage scene takes the kept modules up; a request that
    // replaced it must not leave them without an owner.
    if (next != kSceneNextStage) g_gameState.SetMode(GameStateInf::kModeSeamless, 0);
    const bool nextStage = g_gameState.TestMode(GameStateInf::kModeSeamless);
    const bool restart = g_gameState.TestMode(GameStateInf::kModeRestart);

    GameTearDownInf how;
    how.nextStage = nextStage;
    how.keepEnemyCtrl = restart;
    how.keepReplay = next == kSceneBackToMenu;
    gameModulesTearDown(how);
    RemoveFuncs();
    if (g_gameTask == this) g_gameTask = nullptr;

    if (!((g_gameState.IsSpellPractice() && restart) || nextStage)) {
        Call(calls.bgmStop);
        Call(calls.forgetBgmName);
    }
    Call(calls.stopSoundEffects);
    g_mother.clearColor = restart ? 0u : 0xff000000u;
    gameModuleRun(kGmStageClear, kGmDestroy);
}

// ---------------------------------------------------------------------------
// Set-up on the sub thread

// Its own thread's request: a set-up left running by an earlier task never
// reads the request of the thread that builds the next one.
bool GameInf::SubThreadStopped() const {
    return ThreadInf::StopRequestedHere();
}

bool GameInf::SetUpGivenUp() const {
    return g_mother.QuitRequest() != 0 || SubThreadStopped();
}

void GameInf::AddFuncs() {
    if (g_funcCtrl == nullptr || calcEntry != nullptr) return;
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&GameInf::Calc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&GameInf::Draw>::Call, this));
}

void GameInf::EnableFromSubThread() {
    {
        auto guard = LockSlotGuard(kLockChains);
        Enable();
    }
    // Nothing below may touch the task: the main thread may delete it now.
    setupEnded_ = true;
    g_mother.subThread.Detach();
}

int GameInf::Fail(int scene) {
    failScene_ = scene;
    gameFlags |= kSetupFailed;
    g_mother.ReleaseCachedSprites2();
    // The failed task's teardown deletes every module, kept ones included.
    g_gameState.SetMode(GameStateInf::kModeRestart | GameStateInf::kModeSeamless, 0);
    // Also when the set-up failed before its entries were added: the next
    // frame's stage start is what ends the game.
    AddFuncs();
    EnableFromSubThread();
    return -1;
}

int GameInf::Init() {
    GameCalls& calls = Calls();
    if (g_fps != nullptr) g_fps->ResetTimeStamp(0);
    frameCount_ = 0;
    gameFlags &= ~kStageClear;
    frameCount_ = 1;
    gameFlags |= kLoading;

    while (CopyRequestPending()) {
        if (SetUpGivenUp()) return Fail(kSceneQuit);
        SleepMs(1);
    }
    const bool freshStart = g_mother.GetGameStartArg() == 1;
    if (g_mother.GetGameStartArg() == 0) SleepMs(60);

    if (SprtInf* sprite = ScreenSprite(0)) sprite->InterruptNow(2);
    gameSpeed = 1.0f;
    gameFlags &= ~(kEnding | kStageClear);

    GameStatsInf& stats = g_gameState.stats;
    stats.SetPlayFrames(0);
    stats.SetStageFrames(0);

    // Player 0's equipment as the score file keeps it for the character.
    PlayerStatusInf& status = stats.status[0];
    const int chara = status.GetChara();
    int stones[4];
    // Without a score file's choice, the defaults.
    if (!calls.loadEquipment || !calls.loadEquipment(chara, stones))
        stoneDefaultEquipment(chara, stones);
    for (int position = 0; position < 4; ++position) {
        status.SetSlotStone(position, stones[position]);
        status.SetStoneLevel(position, stones[position]);
    }
    // The stone weapons read the record through the side's slot: bound first,
    // or a game started before anything bound it keeps the raw ids in force
    // (a "same as main" stone unresolved) until its modules are enabled.
    g_gameState.BindStatus(0);
    Call(calls.rebuildStones, chara);

    const bool spellPractice = g_gameState.IsSpellPractice();
    const StageRowInf* row = stageCurrentRow();
    GameBuildInf build;
    build.replayMode = replayMode;
    build.row = row;

    if (freshStart) {
        stats.Reset();
        const GameRecordKey key = RecordKey();
        GameHiScore hi;
        // A card number from a replay is not trusted to index the history.
        if (calls.findHiScore && (!spellPractice || CardInHistory(key.practiceCard)))
            hi = calls.findHiScore(key, spellPractice);
        g_gameState.SetHiScore(hi.score);
        g_gameState.SetHiScoreDigit(spellPractice ? 0 : hi.digit);
        g_gameState.SetStageCounter(0);
        status.SetGrazeTotal(0);
        g_gameState.SetScore(0);
        stats.status[0].Reset(0);
        stats.status[1].Reset(1);
        status.SetStoneCharge(0);
        stats.ResetPointValue(stats.GetRank());
        status.SetMaxLives(kMaxLivesAndBombs);
        status.SetMaxBombs(kMaxLivesAndBombs);
        status.SetLives(spellPractice ? 0 : kStartLivesAndBombs);
        status.SetBombs(spellPractice ? 0 : kStartLivesAndBombs);
        if (gameModuleRun(kGmPlayer, kGmCreate, build) != 0) return Fail(kSceneQuit);
        const int levels = spellPractice || g_gameState.GetStage() > 1 ? 4 : 1;
        status.SetPower(levels * status.GetPowerPerLevel());
        g_gameState.SetMode(GameStateInf::kModePanel, 0);
        if (!IsReplay()) Call(calls.countPlay, key);
    } else if (status.GetScore() > g_gameState.GetHiScore()) {
        g_gameState.SetHiScore(status.GetScore());
    }

    AddFuncs();
    config_ = g_mother.config;
    g_gameState.SetStage(row->number);

    // A character and stone the row has no dialogue for cannot be played
    // here; the player goes back to the title instead.
    if (row->GetDialogue(chara, g_gameState.GetShotType()) == nullptr) {
        g_log.ErrorPrintf("データが壊れています\r\n");
        return Fail(kSceneTitle);
    }
    if (gameModulesBuild(build, g_gameState.modeBits) != 0) return Fail(kSceneQuit);

    Call(calls.saveScore);
    if (!spellPractice) Call(calls.bgmStop);
    Call(calls.bgmLoad, 0, row->stageMusic);
    Call(calls.bgmLoad, 1, row->bossMusic);

    if (g_fps != nullptr) {
        g_fps->SetAchieved(0.0);
        g_fps->SetIdeal(0.0);
    }
    stageClock_.Set(0);

    while (calls.soundQueueEmpty && !calls.soundQueueEmpty()) {
        if (SetUpGivenUp()) return Fail(kSceneQuit);
        SleepMs(16);
    }
    while (calls.effectReady && !calls.effectReady()) {
        if (SetUpGivenUp()) return Fail(kSceneQuit);
        SleepMs(1);
    }
    Call(calls.setupOptions, -1);

    g_mother.ReleaseCachedSprites1();
    gameFlags &= ~kLoading;
    g_gameState.SetMode(kSeenBySetUp, 0);
    Call(calls.clearScreenHold);
    g_mother.gameDrawHook1 = nullptr;
    g_mother.gameDrawHook2 = nullptr;
    {
        auto guard = LockSlotGuard(kLockSprite);
        for (int n = 0; n < kScreenSpritesRun; ++n) {
            if (SprtInf* sprite = ScreenSprite(n)) sprite->SetInterrupt(2);
        }
    }
    g_gameState.StartPlayClock();
    EnableFromSubThread();
    return 0;
}

// ---------------------------------------------------------------------------
// Per frame

int GameInf::Calc() {
    GameCalls& calls = Calls();
    GameStatsInf& stats = g_gameState.stats;
    ++frameCount_;
    stats.AddStageFrames(1);
    if (g_mother.QuitRequest() != 0) return kFuncRemove;

    if (gameFlags & kEnding) {
        if (gameFlags & kPaused) return kFuncEndPass;
        if (endCountdown < INT_MAX) ++endCountdown;
        if (IsReplay()) {
            if (endCountdown == kEndMenuFrame) Call(calls.openEndMenu);
        } else {
            if (endCountdown == kEndFadeFrame)
                Call(calls.screenFade, kEndFadeKind, kEndFadeFrames, 0, 0, 0, kEndFadePriority);
            if (endCountdown >= kEndTitleFrame) g_mother.SetNextScene(kSceneBackToMenu);
        }
    }

    if (stageClock_.current == 0) {
        if (StageStart() != 0) return kFuncNext;
    } else if (stageClock_.current == kRestartClock) {
        StageRestart();
    }
    Call(calls.dropFadedBackground);
    if (stageClock_.current == kProfileClock) g_app.SetProfile(kProfilePlaying);
    if (gameFlags & kLoading) {
        gameFlags |= kLoadingFrameSeen;
        return kFuncNext;
    }
    Call(calls.updateScore);
    if (gameFlags & kPaused) return kFuncEndPass;
    {
        auto guard = LockSlotGuard(kLockSprite);
        for (int n = 0; n < kScreenSpritesRun; ++n) {
            if (SprtInf* sprite = ScreenSprite(n)) sprite->RunScript();
        }
    }
    Call(calls.tickScreenHold);
    stageClock_.Tick();
    stats.AddPlayFrames(1);
    playTraceFrame(stats.GetPlayFrames());
    frameTracePlay(stats.GetPlayFrames());
    replayHashTraceFrame(stats.GetPlayFrames(), &gameStateHash,
                         static_cast<uint32_t>(stageClock_.current));
    return kFuncNext;
}

int GameInf::Draw() {
    if (g_sprtCtrl != nullptr) g_sprtCtrl->ClearDrawCounters();
    return kFuncNext;
}

// ---------------------------------------------------------------------------
// Stage start, restart and end

int GameInf::StageStart() {
    GameCalls& calls = Calls();
    if (gameFlags & kSetupFailed) {
        g_mother.SyncCloseSubThread();
        g_mother.SetNextScene(failScene_);
        return 1;
    }
    gameModuleRun(kGmBackground, kGmEnable);
    if (Ask(calls.hasFadingBackground)) {
        // The old background fades out first; the stage proper starts at clock 30.
        Call(calls.startCrossFade);
        gameFlags |= kRestartAt30;
        Call(calls.noticeLeave);
        return 0;
    }
    gameFlags &= ~kRestartAt30;
    gameModulesResetStage();
    g_gameState.stats.SetPlayFrames(0);
    g_gameState.stats.SetStageFrames(0);
    gameModuleRun(kGmReplay, kGmEnable);
    Call(calls.spawnMain);
    gameModulesEnableStart();
    if (!g_gameState.IsSpellPractice()) Call(calls.bgmPlay, 0, stageCurrentRow()->stageMusicNumber);
    g_gameState.SetMode(GameStateInf::kModeRestart | GameStateInf::kModeSpare1, 0);
    Call(calls.interruptText, 1);
    Call(calls.hideLoading);
    // The supervisor's own sprite (interrupt 1 here) comes with the title.
    gameModuleRun(kGmWeaponStone, kGmEnable);
    gameModuleRun(kGmStoneMenu, kGmEnable);
    return 0;
}

void GameInf::StageRestart() {
    // Clock 30 of any other stage is just another frame.
    if (!(gameFlags & kRestartAt30)) return;
    GameCalls& calls = Calls();
    gameFlags &= ~kRestartAt30;
    gameModulesResetStage();
    gameModuleRun(kGmReplay, kGmEnable);
    Call(calls.spawnMain);
    gameModulesEnableRestart();
    Call(calls.bgmStop);
    Call(calls.bgmPlay, 0, stageCurrentRow()->stageMusicNumber);
    Call(calls.hideLoading);
    stageClock_.Set(0);
}

void GameInf::StageEnd() {
    GameCalls& calls = Calls();
    GameStatsInf& stats = g_gameState.stats;
    Call(calls.releaseOptionSprites);
    const GameRecordKey key = RecordKey();

    if (g_gameState.IsSpellPractice()) {
        if (IsReplay()) {
            Call(calls.openEndMenu);
            return;
        }
        if (calls.storeCardBest && CardInHistory(key.practiceCard)) {
            const uint64_t score = stats.status[0].GetScore();
            calls.storeCardBest(key, score / 10 * 10);
        }
        Call(calls.openPracticeEndMenu);
        return;
    }

    const int stage = g_gameState.GetStage();
    if (stage >= kLastStage) {
        if (IsReplay()) {
            gameFlags |= kEnding;
            endCountdown = 0;
            return;
        }
        g_gameState.AddPlayTime();
        gameFlags |= kEnding;
        endCountdown = 0;
        Call(calls.markPanelAllClear);
        Call(calls.markAllClear, key.mainStone);
        Call(calls.award, key.chara * StageRowInf::kStonesPerChara + key.mainStone);
        const bool noContinue = g_gameState.GetStageCounter() == 0;
        if (noContinue) {
            Call(calls.award, key.rank + kAwardNoContinue);
            if (stats.GetMissCount() == 0) Call(calls.award, key.rank + kAwardNoMiss);
        }
        Call(calls.countClear, key, noContinue);
        return;
    }

    // Stage 0 has no practice entry.
    if (!IsReplay() && stage >= 1) Call(calls.markPracticeCleared, key.rank, stage - 1);
    g_mother.SetNextSceneRaw(kSceneNextStage);
    stats.NextStage();
    g_gameState.SetMode(GameStateInf::kModeSeamless, 1);
}

// ---------------------------------------------------------------------------
// Accessors

bool GameInf::IsRunning() const {
    auto guard = LockSlotGuard(kLockChains);
    return calcEntry != nullptr && calcEntry->Runs();
}

int GameInf::IsEnemyCtrlIdle() const {
    return Ask(Calls().enemyActionFlag) ? 0 : 1;
}

void GameInf::SetPhase(int n) {
    g_gameState.SetStagePhase(n);
    phase_ = g_gameState.GetStagePhase();
}
