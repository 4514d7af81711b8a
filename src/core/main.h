// The application record and the life of the process: start-up, the frame loop
// with its pacing, restart and shutdown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/appwindow.h"
#include "core/screenspace.h"
#include "platform/video.h"

// Sleep budget after a vsync-paced present, adapted frame by frame.
struct PresentProfile {
    int limit;   // ms
    int sleep;   // ms
    int streak;  // frames in a row with time to spare
};

// The logical screen every picture is laid out on.
inline constexpr float kScreenWidth = 640.0f;
inline constexpr float kScreenHeight = 480.0f;

class AppInf {
  public:
    enum : uint32_t {
        kLoopRunning = 1u << 0,
        kModeChangePending = 1u << 1,
        kVsyncPacing = 1u << 2,
        kDialogStateShift = 3,  // bits 3-4: 0 closed or accepted, 1 close box, 2 open
        kDialogStateMask = 3u << kDialogStateShift,
    };
    // Results of a frame function and of the loop.
    enum FrameResult { kFrameGoOn = 0, kFrameQuit = 1, kFrameRestart = 2 };

    static constexpr double kFrameTime = 1.0 / 60.0;
    static constexpr int kLogicalWidth = 640;
    static constexpr int kLogicalHeight = 480;

    // Timing.
    uint32_t flags = 0;
    int8_t frameCounter = 0;  // frames calculated since the last drawn frame
    double now = 0.0;
    double prev = 0.0;
    double deadline = 0.0;
    double lastPresentEnd = 0.0;
    double lastWaitEnd = 0.0;
    int spareMs = 0;
    int profileIndex = 0;
    PresentProfile profiles[4] = {};

    // System.
    bool active = true;         // the application has the focus
    bool showCursor = false;    // set while the application is inactive
    std::string dataFolder;     // per-user data folder; empty means the current folder
    std::string programFolder;  // folder of the executable
    int windowMode = kModeWindow640;
    std::unique_ptr<plat::Window> window;

    // Screen: the desktop and the sizes of the current mode.
    int desktopWidth = 0;
    int desktopHeight = 0;
    WindowLayout layout = appLayoutForMode(kModeWindow640, 0, 0, false);

    // Clock: seconds since start-up, never below the floor.
    double clockStart = 0.0;
    double clockFloor = 0.0;

    // Frame functions: run at most one frame.
    int RunFrameVsync();
    int RunFrameTimed();
    int RunFrameFree();
    // Presents in the way of each pacing mode.
    void PresentVsync();
    void Present();
    void PresentLimited();
    void CheckSnapshotKey();
    void AfterPresent();

    // The message pump and frame loop; answers kFrameQuit or kFrameRestart.
    int RunLoop();
    // One pass of the loop: a message, or a frame when the device is usable.
    int LoopPass();
    // The reset sequence after a lost device or a window-mode change; false when
    // the device cannot be reset.
    bool ResetSequence();

    // Start-up pieces.
    bool InitSystem();
    void ResetProfiles();
    void InitTiming();
    void SetProfile(int index) { profileIndex = index; }
    int GetWindowMode() const { return windowMode; }
    void SetWindowMode(int mode) { windowMode = mode; }
    void SetModeChangePending() { flags |= kModeChangePending; }

    // Window and device (start-up point A and the mode change).
    bool CreateAppWindow();
    bool CreateDevice();
    void ApplyWindowMode(bool chooseScale);
    // The window's own events: close, focus, maximise, Alt+Enter.
    void WndProc(const plat::Event& event);

    // Where the game draws (see core/screenspace.h): the render scale, the
    // logical screen's corner and the playfield's top centre in the unscaled
    // targets.
    float GetRenderScale() const { return layout.scale; }
    ScreenSpace Space() const { return ScreenSpace(layout); }
    int GetScreenOriginX() const { return Space().ScreenOriginX(); }
    int GetScreenOriginY() const { return Space().ScreenOriginY(); }
    int GetFieldOriginX(int /*slot*/) const { return Space().FieldOriginX(); }
    int GetFieldOriginY(int /*slot*/) const { return Space().FieldOriginY(); }
    int GetPlayfieldCenterX() const { return Space().FieldOriginX(); }
    int GetPlayfieldTop() const { return Space().FieldOriginY(); }

  private:
    template <class PresentFn>
    int FrameBody(PresentFn present);
    // Common part of the present functions; answers whether the present worked.
    bool PresentCommon();
    // The presentation parameters and pacing of the current mode.
    void SetPresentParams();
    // Gives the window the style, place and size of the current mode.
    void RestyleWindow();
};

extern AppInf g_app;

// Seconds since start-up from the program clock; any thread may call it.
double appGetTime();

// Chooses the presentation: whether frames are paced by vsync, and the interval.
struct PresentationChoice {
    bool vsyncPacing;
    plat::PresentInterval interval;
};
PresentationChoice appChoosePresentation(int frameSkip, int presentMode, int refreshHz,
                                         bool windowed, bool noVsync);

struct SceneModules;

// The whole life of the process with the given modules (the program's own by
// default); answers the exit status (0 success).
int appMain();
int appMain(const SceneModules& modules);

// The way out once the display is gone (`what` names the loss), which the
// run installs from the reading of its settings to their last save: logs the
// loss as an error, writes the score file and the settings as an ordinary
// exit does, with no window or device call, and shows the log (on standard
// error). Any thread may meet the loss; the process ends after it.
void appDisplayLost(const char* what);
