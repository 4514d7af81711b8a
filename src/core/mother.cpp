/*
 * Drives the program's top level: a calc chain steps sound, input and sprites each frame and then
 * carries out the pending scene change. Scenes are requested by writing nextScene, and ChangeScene
 * compares it with curScene, deletes and creates the title or game through optional module hooks,
 * and answers whether the chain goes on, quits or restarts. Configuration is loaded over defaults
 * and written back as a raw struct. The music calls only queue commands, which take effect when
 * Calc or Shutdown has the sound manager process its queue.
 */
#include "core/mother.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/filectrl.h"
#include "core/fps.h"
#include "core/func.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/pad.h"
#include "core/rand.h"
#include "core/soundmgr.h"
#include "core/timer.h"
#include "pack/arc_mngr.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "sprite/sprtlib.h"

MotherInf g_mother;

// ---------------------------------------------------------------------------
// Registration, initialisation and the per-frame step

int MotherInf::RegisterFuncs() {
    curScene = kSceneNone;
    // Differs from curScene so that the first ChangeScene finds a transition to make.
    nextScene = kSceneStart;
    funcChainInf* calc = g_funcCtrl->NewChain(&CalcThunk);
    if (!calc) return -1;
    calc->SetAddedFunc(&InitThunk);
    calc->SetArg(this);
    calc->Enable();
    int result = g_funcCtrl->AddCalc(calc, 1);
    if (result != 0) return result;
    RegisterDrawPasses();
    backBufferHeld = device != nullptr;
    return 0;
}

int MotherInf::Init() {
    // Neither a missing archive nor a missing version file stops Init: each is logged and the
    // result is still 0.
    if (!g_arcMngr.Open(archiveName)) {
        g_log.ErrorPrintf("error : データファイルが存在しません\r\n");
    } else {
        char name[32];
        // Four hex digits and a letter: 1 and 'a' give "qelo_0001a.ver".
        std::snprintf(name, sizeof name, "qelo_%.4x%c.ver", 1, 'a');
        versionData = fileLoad(name, &versionSize, false);
        if (!versionData) g_log.ErrorPrintf("error : データとゲームのバージョンが違います\r\n");
    }
    gameSpeed = 1.0f;
    clearColor = 0xff000000;
    LayOutScreen();
    uint32_t t = plat::Get().clock->Milliseconds();
    randSeedAll(t);
    startTime = t;
    FPSInf::Create();
    InputInf::Create();
    if (g_sprtCtrl) g_sprtCtrl->InitDevice();
    CreateScreenSprites();
    gameDrawHook1 = nullptr;
    gameDrawHook2 = nullptr;
    return 0;
}

int MotherInf::Calc() {
    // A quit request waits while the sub thread runs, and is tested again on the next frame.
    if (QuitRequest() == 1 && !subThread.IsRunning()) SetNextScene(kSceneQuit);
    g_soundManager.ProcessQueue();
    g_soundManager.FadeStep();
    if (g_inputTask) g_inputTask->Update();
    // A non-zero answer quits before ChangeScene, so a pending scene is not entered.
    if (g_sprtCtrl && g_sprtCtrl->postloadAnimTick() != 0) return kFuncQuit;
    return ChangeScene();
}

// ---------------------------------------------------------------------------
// Scenes

void MotherInf::SetNextScene(int scene) {
    // While kHold is set any request, even one to quit, becomes kSceneHold.
    nextScene = (flags & kHold) ? kSceneHold : scene;
}

void MotherInf::CreateGame(int replayMode) {
    if (modules.createGame) modules.createGame(replayMode);
}

void MotherInf::DeleteGame() {
    if (modules.deleteGame) modules.deleteGame();
}

int MotherInf::ChangeScene() {
    auto guard = LockSlotGuard(kLockClock);
    // Restart requests have scene numbers of their own because asking for kSceneGame during a game
    // would stop here. Their cases rewrite nextScene to kSceneGame once the request is understood.
    if (nextScene == curScene) return kFuncNext;
    prevScene = curScene;
    clearColor = 0xff000000;
    auto createTitle = [this](int startState) {
        if (modules.createTitle) modules.createTitle(startState);
    };
    auto selectRecord = [this] {
        if (modules.selectCurrentRecord) modules.selectCurrentRecord();
    };

    switch (nextScene) {
        case kSceneStart:
            nextScene = kSceneLoading;
            if (modules.createLoading) {
                loadingTask = modules.createLoading();
                if (!loadingTask) nextScene = kSceneQuit;
            }
            // Only a hook that returned null reaches the quit case. With no hook installed the
            // loading scene is entered without a task.
            if (nextScene != kSceneQuit) break;
            [[fallthrough]];
        case kSceneQuit:
            TearDownTasks();
            // Set here because the early return skips the assignment at the end.
            curScene = nextScene;
            return kFuncQuit;
        case kSceneTitle:
            if (prevScene == kSceneLoading || prevScene == kSceneHold) {
                createTitle(0);
            } else if (prevScene == kSceneGame) {
                DeleteGame();
                createTitle(0);
            }
            break;
        case kSceneGame:
            if (prevScene == kSceneTitle && modules.deleteTitle) modules.deleteTitle();
            freshStart = 1;
            CreateGame(0);
            break;
        case kSceneRestartPlay:
        case kSceneRestartPlayToo:
        case kSceneRestartReplay:
            DeleteGame();
            freshStart = 1;
            selectRecord();
            // Must come before nextScene is overwritten, since it still tells which of the three
            // restarts was asked for.
            CreateGame(nextScene == kSceneRestartReplay ? 1 : 0);
            nextScene = kSceneGame;
            break;
        case kSceneNextStage: {
            // Read before DeleteGame so that the mode of the stage just played carries over to the
            // next one; without a hook it is 0.
            int replayMode = modules.gameReplayMode ? modules.gameReplayMode() : 0;
            freshStart = 0;
            if (prevScene == kSceneGame) DeleteGame();
            nextScene = kSceneGame;
            CreateGame(replayMode);
            break;
        }
        case kSceneReplayFromTitle:
            if (prevScene == kSceneTitle && modules.deleteTitle) modules.deleteTitle();
            nextScene = kSceneGame;
            freshStart = 1;
            CreateGame(1);
            break;
        case kScenePlayAgain:
            DeleteGame();
            freshStart = 1;
            nextScene = kSceneGame;
            CreateGame(0);
            break;
        case kSceneBackToMenu:
            if (prevScene == kSceneHold || prevScene == kSceneGame) {
                // From the hold scene only the title is created, with no game deleted.
                if (prevScene == kSceneGame) DeleteGame();
                nextScene = kSceneTitle;
                createTitle(kTitleMenuState);
            }
            break;
        case kSceneFullRestart:
            TearDownTasks();
            curScene = nextScene;
            // The teardown is the same as for quitting; only the return value tells the caller to
            // start again.
            return kFuncRestart;
        case kSceneRestartWithRecord:
            // Unlike the other restarts, this one leaves freshStart as it was.
            DeleteGame();
            nextScene = kSceneGame;
            selectRecord();
            CreateGame(0);
            break;
        default:
            break;
    }
    // Takes the scene the case settled on, not the one requested: kSceneRestartPlay ends as
    // kSceneGame in both variables, so the next frame does nothing.
    curScene = nextScene;
    return kFuncNext;
}

void MotherInf::TearDownTasks() {
    // A request already raised keeps its value, and the tearDown hook always runs with a non-zero
    // one.
    if (QuitRequest() == 0) SetQuitRequest(1);
    if (modules.tearDown) modules.tearDown();
    loadingTask = nullptr;
}

// ---------------------------------------------------------------------------
// Cached screen sprites

// The game's set-up calls this from the sub thread: the sprite lists' lock.
void MotherInf::ReleaseCachedSprites(int mode) {
    // Only state 1 has sprites to release. The state then moves to 0 or 2, so a repeated call does
    // nothing.
    if (cachedSpriteState != 1) return;
    {
        auto guard = LockSlotGuard(kLockSprite);
        for (uint32_t& handle : cachedSprites) {
            SprtID sprite(handle);
            if (g_sprtCtrl != nullptr) sprite.Delete();
            // Cleared even when there is no sprite controller, so no stale handle is left behind.
            handle = 0;
        }
    }
    cachedSpriteState = mode == 1 ? 0 : 2;
}

// ---------------------------------------------------------------------------
// Sub thread

void MotherInf::StartSubThread(std::function<void()> job) {
    subThread.Start(std::move(job));
}

void MotherInf::SyncCloseSubThread() {
    subThread.StopAndJoin();
}

// ---------------------------------------------------------------------------
// Configuration file

namespace {

std::string ConfigPath() {
    return plat::JoinPath(g_app.dataFolder, MotherInf::kConfigFile);
}

}  // namespace

bool configIsAcceptable(const ConfigInf& c) {
    // The file is a raw image of the struct, so size and version must match before the other
    // fields mean anything. One value out of range rejects the whole file.
    return c.size == sizeof(ConfigInf) && c.version == ConfigInf::kVersion && c.colorDepth16 < 2 &&
           c.musicMode < 3 && c.seMode < 2 && c.screenMode >= 0 && c.screenMode <= 9 &&
           c.frameSkip < 3 && c.unused125 < 3;
}

int configSave(const ConfigInf& config) {
    return fileSave(ConfigPath().c_str(), &config, sizeof config);
}

int MotherInf::SaveConfig() {
    // Reports success without writing, so the unreadable file survives later saves too.
    if (configHeld) return 0;
    if (configSave(config) != 0) {
        g_log.ErrorPrintf("ファイルが書き出せません %s\r\n", kConfigFile);
        return -1;
    }
    return 0;
}

int MotherInf::LoadConfig(const char* path) {
    // Defaults go in first, so a missing, unreadable or rejected file still leaves a complete
    // configuration.
    config.SetDefaults();
    int size = 0;
    FileFault fault = FileFault::None;
    uint8_t* data = fileLoad(path, &size, true, &fault);
    // A file that is there but cannot be read may hold the player's settings:
    // played on the defaults, and kept as it is.
    configHeld = fault == FileFault::Unreadable;
    if (configHeld) {
        g_log.ErrorPrintf(
            "error : コンフィグデータ %s が読み込めないので、上書きせずに残します\r\n", path);
        g_log.ErrorPrintf("error : 今回は初期設定で動作し、設定は保存されません\r\n");
    } else if (!data) {
        g_log.Printf("コンフィグデータが見つからないので初期化しました\r\n");
    } else {
        // Checked before the copy, which reads exactly sizeof(ConfigInf) bytes. The local copy
        // keeps a rejected file from touching config.
        if (size == static_cast<int>(sizeof(ConfigInf))) {
            ConfigInf loaded;
            std::memcpy(static_cast<void*>(&loaded), data, sizeof loaded);
            if (configIsAcceptable(loaded)) {
                loaded.ClampLoaded();
                config = loaded;
            }
        }
        MemCtrlInf::Free(data);
    }

    // Reset first because the loop below can only set it; otherwise a second load would keep the
    // old choice.
    noVsync = 0;
    static constexpr struct {
        uint32_t bit;
        const char* line;
    } kOptionLines[] = {
        {ConfigInf::kOptNoFog, "フォグの使用を抑制します\r\n"},
        {ConfigInf::kOptReferenceRasterizer, "リファレンスラスタライザを強制します\r\n"},
        {ConfigInf::kOptNoDirectInput, "パッド、キーボードの入力に DirectInput を使用しません\r\n"},
        {ConfigInf::kOptMusicInMemory, "ＢＧＭをメモリに読み込みます\r\n"},
        {ConfigInf::kOptNoVsync, "垂直同期を取りません\r\n"},
        {ConfigInf::kOptNoTextDetection, "文字描画の環境を自動検出しません\r\n"},
    };
    for (const auto& option : kOptionLines) {
        if (!config.Option(option.bit)) continue;
        g_log.Printf("%s", option.line);
        if (option.bit == ConfigInf::kOptNoVsync) noVsync = 1;
    }

    if (configHeld) return 0;
    // Written back after every load that is not held, so a missing or rejected file is replaced by
    // the defaults and clamped values are stored. It also shows at once whether the folder can be
    // written.
    if (fileSave(path, &config, sizeof config) != 0) {
        g_log.ErrorPrintf("ファイルが書き出せません %s\r\n", path);
        g_log.ErrorPrintf(
            "フォルダが書込み禁止属性になっているか、ディスクがいっぱいいっぱいになってませんか？\r"
            "\n");
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Shutdown

int MotherInf::Shutdown() {
    // Runs the queue until nothing is reported left, before the threads and tasks go.
    while (g_soundManager.ProcessQueue() != 0) {
    }
    // Both threads are joined before TearDownTasks, so neither is still working while the tasks
    // are taken down.
    snapshotThread.StopAndJoin();
    SyncCloseSubThread();
    MemCtrlInf::Free(versionData);
    versionData = nullptr;
    versionSize = 0;
    TearDownTasks();
    taskDelete(g_fps);
    taskDelete(g_inputTask);
    g_soundManager.QueueCommand(CSoundManager::kCmdStopAndEnd, 0, "dummy");
    g_arcMngr.Close();
    DeleteScreenSprites();
    ReleaseSurfaces();
    return 0;
}

// ---------------------------------------------------------------------------
// Music

// The time comes from dialogue files and the speed from enemy scripts: a
// time that is no number fades nothing, and the rest is held to the longest
// fade (a negative one stops the music at once).
int MotherInf::BgmFadeOut(float seconds) {
    if (!std::isfinite(seconds)) return 0;
    const float speed = gameSpeed;
    // Slow motion stretches the fade: 2 seconds at speed 0.5 become 4. A speed outside (0, 1], or
    // one that is no number, leaves the time alone.
    if (speed > 0.0f && speed <= 1.0f) seconds /= speed;
    // A tiny speed can push the quotient to infinity; clamping before the cast keeps the
    // conversion defined. The cast then drops fractions, so 2.9 is queued as 2.
    const float held =
        std::clamp(seconds, 0.0f, static_cast<float>(CSoundManager::kMaxFadeSeconds));
    g_soundManager.QueueCommand(CSoundManager::kCmdFadeOut, static_cast<int>(held), "");
    return 0;
}

int MotherInf::BgmLoad(int slot, const char* name) {
    char file[CSoundManager::kNameSize];
    // A null name yields ".wav", and a long one is cut to kNameSize with its NUL.
    std::snprintf(file, sizeof file, "%s.wav", name ? name : "");
    g_soundManager.QueueCommand(CSoundManager::kCmdPreload, slot, file);
    return 1;
}

// The heard index marks the track in the music room's records (the score
// file's owner installs the hook).
int MotherInf::BgmPlay(int track, int heardIndex) {
    if (config.Option(ConfigInf::kOptMusicInMemory)) {
        // Queued ahead of the play command so that the track held in memory is ended first.
        g_soundManager.QueueCommand(CSoundManager::kCmdStopAndEnd, 0, "dummy");
    }
    g_soundManager.QueueCommand(CSoundManager::kCmdPlay, track, "dummy");
    // Called as soon as the command is queued, without waiting for playback to begin.
    if (g_bgmHeardHook != nullptr) g_bgmHeardHook(heardIndex);
    return 0;
}

int MotherInf::BgmStop() {
    const bool memory = config.Option(ConfigInf::kOptMusicInMemory);
    // Music held in memory gets the same ending command as in BgmPlay; otherwise a plain stop is
    // queued.
    g_soundManager.QueueCommand(memory ? CSoundManager::kCmdStopAndEnd : CSoundManager::kCmdStop, 0,
                                "dummy");
    return 0;
}
