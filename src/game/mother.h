// The root supervisor: holds the device and the settings, frames the drawing
// chain, switches scenes and runs the sub thread for heavy set-up work.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/config.h"
#include "core/thread.h"
#include "platform/video.h"

class TaskInf;

// Program states any module may request; the switch happens at the start of
// the next frame's calculation.
enum Scene : int {
    kSceneNone = -2,
    kSceneStart = 0,
    kSceneLoading = 1,
    kSceneHold = 2,
    kSceneQuit = 3,
    kSceneTitle = 4,
    kSceneGame = 7,
    kSceneRestartPlay = 10,
    kSceneRestartReplay = 11,
    kSceneNextStage = 12,
    kSceneReplayFromTitle = 13,
    kScenePlayAgain = 14,
    kSceneBackToMenu = 16,
    kSceneFullRestart = 17,
    kSceneRestartPlayToo = 19,
    kSceneRestartWithRecord = 22,
};

// The modules the scene switch creates and deletes. A module that is not part
// of the program has no entry here, and the switch finds no task of it.
struct SceneModules {
    std::function<TaskInf*()> createLoading;          // null answer: the loading task failed
    std::function<void(int startState)> createTitle;  // title menu state to start in
    std::function<void()> deleteTitle;
    std::function<void(int replayMode)> createGame;  // 0 play, 1 replay playback
    std::function<void()> deleteGame;
    std::function<int()> gameReplayMode;  // of the running game task
    std::function<void()> selectCurrentRecord;
    // Every task of the tear-down, in its order (key configuration, options,
    // game, title, loading, replay, side 0's effects and stone weapons, help,
    // notice pages, stage clear), after the game state's restart bits are cleared.
    std::function<void()> tearDown;
};

// The modules of this program.
SceneModules ProgramSceneModules();

class MotherInf {
  public:
    enum : uint32_t {
        kHardwareVertexProcessing = 1u << 0,
        kDeviceCreated = 1u << 1,
        kA8R8G8B8Textures = 1u << 2,
        kDeviceWasReset = 1u << 3,
        kQuitShift = 5,
        kQuitMask = 3u << kQuitShift,
        kHold = 1u << 9,
        kJoystickPresent = 1u << 12,
    };
    static constexpr const char* kConfigFile = "qelo.cfg";
    static constexpr int kTitleMenuState = 3;

    // Device and display.
    std::unique_ptr<plat::GfxDevice> device;
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
    } windowRect;  // remembered for windowed placement
    plat::PresentParams presentParams;
    plat::DisplayMode desktopMode;

    ConfigInf config;

    int curScene = kSceneNone;
    int nextScene = kSceneNone;
    int prevScene = kSceneNone;
    int freshStart = 0;
    int noVsync = 0;
    uint32_t flags = 0x880;
    uint32_t startTime = 0;  // random seed taken at initialisation

    ThreadInf subThread;
    ThreadInf snapshotThread;

    // Cached device states: 0 off, 1 on, 255 undetermined.
    uint32_t fogState = 255;
    uint32_t zWriteState = 255;

    uint8_t* versionData = nullptr;  // the version file's bytes (not examined)
    int versionSize = 0;
    TaskInf* loadingTask = nullptr;
    uint32_t clearColor = 0xff000000;

    SceneModules modules;
    const char* archiveName = "qelotr.dat";

    // Adds the supervisor's chain entries and initialises it; 0 enters the
    // loop, -1 quits, anything else restarts.
    int RegisterFuncs();
    int Shutdown();

    void SetNextScene(int scene);
    void SetNextSceneRaw(int scene) { nextScene = scene; }
    int GetNextScene() const { return nextScene; }
    int GetGameStartArg() const { return freshStart; }

    // Runs one job at a time on the sub thread.
    void StartSubThread(std::function<void()> job);
    // Stops the sub thread and waits for it, so nothing is torn down under it.
    void SyncCloseSubThread();

    // The configuration file: read (validated, then written back at once) at
    // start-up; 0, or -1 when it cannot be written.
    int LoadConfig(const char* path);
    // Writes the live record; logs and answers -1 on failure.
    int SaveConfig();

    int QuitRequest() const { return (flags & kQuitMask) >> kQuitShift; }
    void SetQuitRequest(int value) {
        flags = (flags & ~kQuitMask) | ((static_cast<uint32_t>(value) << kQuitShift) & kQuitMask);
    }
    bool DeviceWasReset() const { return flags & kDeviceWasReset; }

  private:
    int Init();
    int Calc();
    int ChangeScene();
    void TearDownTasks();
    void CreateGame(int replayMode);
    void DeleteGame();

    static int InitThunk(void* self) { return static_cast<MotherInf*>(self)->Init(); }
    static int CalcThunk(void* self) { return static_cast<MotherInf*>(self)->Calc(); }
    static int ClearPass(void* self);
};

extern MotherInf g_mother;

// Writes a settings record to the data folder's configuration file; the
// result of fileSave (0, -1, -2).
int configSave(const ConfigInf& config);
