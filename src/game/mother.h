// The root supervisor: holds the device and the settings, frames the drawing
// chain, switches scenes and runs the sub thread for heavy set-up work.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/config.h"
#include "core/thread.h"
#include "platform/video.h"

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
    kSceneRestartPlay2 = 19,
    kSceneRestartWithRecord = 22,
};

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
    uint32_t clearColor = 0xff000000;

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

    static int InitThunk(void* self) { return static_cast<MotherInf*>(self)->Init(); }
    static int CalcThunk(void* self) { return static_cast<MotherInf*>(self)->Calc(); }
    static int ClearPass(void* self);
};

extern MotherInf g_mother;
