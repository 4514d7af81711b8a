/*
 * Runs the process from the instance lock to the exit status, and paces calculation, drawing and
 * presenting at 60 frames a second. appMain reads the settings, then repeats a cycle of window and
 * device creation, frame loop and teardown for as long as a restart is asked for. In the loop,
 * LoopPass handles one event, or resets the device, or picks one of three pacing functions; these
 * share FrameBody and differ in where they wait. State lives in g_app and g_mother: layout is
 * worked out before the presentation parameters, and those before the device is created or reset.
 * Whatever depends on the device is released before a reset and rebuilt after it.
 */
#include "core/main.h"

#include <cfenv>
#include <filesystem>

#include "core/filectrl.h"
#include "core/fps.h"
#include "core/func.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/pad.h"
#include "core/setdlg.h"
#include "core/soundmgr.h"
#include "enemy/card.h"
#include "game/record_format.h"
#include "game/score.h"
#include "platform/display_loss.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "sprite/grpfont.h"
#include "sprite/sprtlib.h"

// Shared by the free functions here, and by appGetTime on any thread, so it has to outlive each
// window and device of a restart.
AppInf g_app;

namespace {

plat::Clock& Clock() {
    return *plat::Get().clock;
}

constexpr const char* kTitleJapanese = "碧瑠燐石郷　～ Quarnix Velum. ver 0.01a(Trial)";
constexpr const char* kTitleOther = "QELO - Quarnix Velum. ver 0.01a";

// The strict size test demands at least one character between prefix and suffix and keeps the two
// from overlapping: "qelo_1.rpy" passes, while "qelo_.rpy", exactly 5 + 4 characters, does not.
bool IsNamed(std::string_view name, std::string_view prefix, std::string_view suffix) {
    return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix);
}

// A save killed half-way leaves its temporary file; this copy holds the
// single-instance lock, so only another process still alive could own one.
void RemoveStaleTempFiles(const std::string& dataFolder) {
    fileRemoveStaleTemps(dataFolder, [](std::string_view name) {
        return name == MotherInf::kConfigFile || name == scorefmt::kMainFile ||
               name == scorefmt::kBackupFile;
    });
    fileRemoveStaleTemps(plat::JoinPath(dataFolder, "replay"),
                         [](std::string_view name) { return IsNamed(name, "qelo_", ".rpy"); });
    fileRemoveStaleTemps(plat::JoinPath(dataFolder, "snapshot"),
                         [](std::string_view name) { return IsNamed(name, "qelo_", ".png"); });
}

}  // namespace

// The floor follows the lowest reading, so the result is never negative: a raw -0.5 lowers the
// floor to -0.5 and gives 0, and a later raw 0 gives 0.5. The result can still step back between
// two calls, which is why the pacing code checks for a time earlier than the last one. The lock
// covers the read and update of the floor together.
double appGetTime() {
    auto guard = LockSlotGuard(kLockClock);
    double t = Clock().Seconds() - g_app.clockStart;
    if (t < g_app.clockFloor) g_app.clockFloor = t;
    return t - g_app.clockFloor;
}

// Vsync pacing needs frame skip 0, mode 2 and a 60 Hz desktop; at 144 Hz the same settings give no
// vsync pacing and an immediate interval, so LoopPass falls to the timed function. Fullscreen with
// noVsync at 60 Hz can still be vsync-paced with an immediate interval, because PresentVsync then
// waits for the blank by itself.
PresentationChoice appChoosePresentation(int frameSkip, int presentMode, int refreshHz,
                                         bool windowed, bool noVsync) {
    PresentationChoice choice{frameSkip == 0 && presentMode == 2, plat::PresentInterval::One};
    if (refreshHz != 60 || presentMode == 3) choice.vsyncPacing = false;
    if (presentMode == 3 || refreshHz != 60 || (!windowed && noVsync)) {
        choice.interval = plat::PresentInterval::Immediate;
    }
    return choice;
}

// Each profile starts with its sleep at its limit. That is the optimistic end: PresentVsync cuts a
// sleep that is too long on the first frame that shows it, but lengthens one slowly.
void AppInf::ResetProfiles() {
    profiles[0] = {15, 15, 0};
    profiles[1] = {12, 12, 0};
    profiles[2] = {12, 12, 0};
    profiles[3] = {8, 8, 0};
    profileIndex = 0;
}

// Runs before each entry into the loop, restarts included, so time spent on loading or in teardown
// does not count as missed frames. clockStart is left alone, as it is set once per process.
void AppInf::InitTiming() {
    clockFloor = 0.0;
    now = prev = deadline = appGetTime();
    lastPresentEnd = lastWaitEnd = appGetTime();
}

// ---------------------------------------------------------------------------
// Frames

template <class PresentFn>
int AppInf::FrameBody(PresentFn present) {
    // Calculation runs on each call, drawing only once frameCounter has passed the frame skip.
    // With frameSkip 1, every second calculation is drawn. A quit or restart answer leaves before
    // the counter moves, so that frame is neither drawn nor presented, and the sub-thread is
    // closed first because teardown follows.
    if (g_sprtCtrl) g_sprtCtrl->Flush();
    g_mother.SelectView(2);
    int calc = g_funcCtrl->RunCalc();
    if (calc == 0 || calc == -1) {
        g_mother.SyncCloseSubThread();
        return calc == 0 ? kFrameQuit : kFrameRestart;
    }
    if (++frameCounter >= g_mother.config.frameSkip + 1) {
        plat::GfxDevice& device = *g_mother.device;
        device.BeginScene();
        if (g_sprtCtrl) g_sprtCtrl->BeginFrame();
        // 255 is the value ForgetCachedDeviceStates also stores when the remembered fog state can
        // no longer be relied on. It is set before DisableFog so that the scene does not start
        // from a remembered state.
        g_mother.fogState = 255;
        g_mother.DisableFog();
        g_funcCtrl->RunDraw();
        if (g_sprtCtrl) g_sprtCtrl->Flush();
        device.SetTexture({});
        // The next frame binds its first texture again.
        if (g_sprtCtrl) g_sprtCtrl->InvalidateTextureCache();
        device.EndScene();
        frameCounter = 0;
        (this->*present)();
    }
    return kFrameGoOn;
}

// A pass here often runs no frame. With 1.5 ms or more left it sleeps 1 ms and returns, so the
// loop can look at events again; closer to the deadline it returns without sleeping, for accuracy.
int AppInf::RunFrameTimed() {
    now = appGetTime();
    // If the clock stepped back, the old deadline could lie far ahead and freeze the game until it
    // was reached, so it is pulled to the present time.
    if (prev > now) deadline = now;
    prev = now;
    if ((deadline - now) * 1000.0 >= 1.5) Clock().SleepMs(1);
    if (now <= deadline) return kFrameGoOn;
    // Missed frames are dropped, never caught up.
    while (deadline < now) deadline += kFrameTime;
    // The deadline now lies at or after this frame's time. With a deadline of 1.000 and a time of
    // 1.040 it moves to 1.050 in three steps, yet one frame is run.
    return FrameBody(&AppInf::Present);
}

// Nothing waits here: `now` is the time PresentVsync last read, and the waiting is done there. The
// deadline is merely kept up with it, for a later switch to RunFrameTimed.
int AppInf::RunFrameVsync() {
    while (deadline < now) deadline += kFrameTime;
    return FrameBody(&AppInf::PresentVsync);
}

// Has no deadline of its own. It is chosen when the interval is One, so the present is what holds
// the rate, with PresentLimited sleeping part of the wait in mode 1.
int AppInf::RunFrameFree() {
    return FrameBody(&AppInf::PresentLimited);
}

namespace {

// Before a device reset: nothing may keep the targets that go with it.
void ReleaseDeviceResources() {
    // Must come before Reset in both reset paths; Direct3D 9 style devices refuse to reset while
    // such resources are still held.
    g_mother.ReleaseSurfaces();
    if (g_sprtCtrl) g_sprtCtrl->ReleaseDeviceTextures();
}

// After a successful reset the device holds its default states again.
void ForgetCachedDeviceStates() {
    // Without this the caches would claim states that the reset has undone, and later calls could
    // skip setting them. 255 marks the fog and depth-write states as unknown.
    if (g_sprtCtrl) {
        g_sprtCtrl->ForgetDeviceStates();
        g_sprtCtrl->ResetCameraCache();
    }
    g_mother.fogState = 255;
    g_mother.zWriteState = 255;
}

}  // namespace

// Answers false even when the reset works, since the frame itself was not shown. If the reset
// fails too, the released resources stay released until LoopPass finds the device in the NotReset
// state and runs ResetSequence.
bool AppInf::PresentCommon() {
    CheckSnapshotKey();
    plat::GfxDevice& device = *g_mother.device;
    if (device.Present()) return true;
    // A failed present resets the device at once; what depends on the device is
    // rebuilt only when the reset worked (the loop's reset path retries otherwise).
    ReleaseDeviceResources();
    if (device.Reset(g_mother.presentParams)) {
        if (g_sprtCtrl) g_sprtCtrl->RecreateDeviceTextures();
        ForgetCachedDeviceStates();
        g_mother.CreateRenderTargets();
        g_mother.flags |= MotherInf::kDeviceWasReset;
    }
    return false;
}

// Called once per presented frame, after the timestamps are taken, so its own cost counts towards
// the next frame's work. It runs after a failed present as well.
void AppInf::AfterPresent() {
    if (g_fps != nullptr) g_fps->Measure();
    cardTickRealTime();
}

void AppInf::Present() {
    PresentCommon();
    AfterPresent();
}

void AppInf::PresentLimited() {
    now = appGetTime();
    if (g_mother.config.presentMode == 1) {
        // A negative difference means the clock stepped back; sleeping on it would last longer
        // than a frame, so it is skipped.
        double since = now - lastPresentEnd;
        if (since > 0.0 && since < kFrameTime) {
            // The 3.5 ms are kept back for an oversleeping timer and the present itself. If 5 ms
            // have passed since the last present, 16.67 - 5 - 3.5 is cut to 8 ms; from about 13.2
            // ms on there is no sleep.
            int ms = static_cast<int>((kFrameTime + lastPresentEnd - now) * 1000.0 - 3.5);
            if (ms > 0) Clock().SleepMs(ms);
        }
    }
    lastWaitEnd = appGetTime();
    PresentCommon();
    lastPresentEnd = appGetTime();
    AfterPresent();
}

void AppInf::PresentVsync() {
    now = appGetTime();
    // lastPresentEnd is read after the sleep that follows a present, so the elapsed time here is
    // the frame's work alone. With 4 ms of work, 16.67 - 4 - 2.5 gives 10 ms to spare.
    int spare = static_cast<int>((kFrameTime + lastPresentEnd - now) * 1000.0 - 2.5);
    PresentProfile& p = profiles[profileIndex];
    // The sleep falls at once and rises slowly. A sleep of 15 against 10 spare becomes 10 on this
    // frame; if 12 are then spare, it takes 15 such frames in a row to reach 11. Equality also
    // takes this branch and restarts the streak, so the sleep grows only while there is real
    // slack.
    if (p.sleep >= spare) {
        p.sleep = spare > 0 ? spare : 0;
        p.streak = 0;
    } else if (++p.streak >= 15) {
        if (p.sleep < p.limit) ++p.sleep;
        p.streak = 0;
    }
    spareMs = spare > 0 ? spare : 0;

    double t = appGetTime();
    if (lastWaitEnd > t) lastWaitEnd = t;
    // A frame is 16.67 ms, so 19 ms since the last wait means a blank was probably missed. Waiting
    // for another would cost a further frame; the frame is presented at once and the sleep
    // shortened by 1 ms instead.
    if (t - lastWaitEnd < 0.019) {
        // Windowed and borderless modes skip this wait and leave it to the present interval. In
        // fullscreen, 1 ms sleeps cover the first 13 ms, and the rest is spun because a sleep
        // could overshoot the blank.
        if (!g_mother.presentParams.windowed) {
            while (appGetTime() - lastWaitEnd < 0.013) Clock().SleepMs(1);
            plat::GfxDevice& device = *g_mother.device;
            while (!device.InVerticalBlank()) {
            }
        }
    } else if (p.sleep > 0) {
        --p.sleep;
    }

    lastWaitEnd = appGetTime();
    PresentCommon();
    // Sleeping after the present rather than before it puts the next frame's calculation, and its
    // input, nearer to the moment it is shown.
    if (p.sleep > 0) Clock().SleepMs(p.sleep);
    lastPresentEnd = appGetTime();
    AfterPresent();
}

// ---------------------------------------------------------------------------
// Loop

bool AppInf::ResetSequence() {
    // Works for a lost device and for a mode change. A mode change must fix the layout and the
    // parameters before the reset, as the reset reads the new back buffer size. On failure the
    // pending flag stays set, and LoopPass ends the loop.
    plat::GfxDevice& device = *g_mother.device;
    const bool modeChanged = flags & kModeChangePending;
    if (modeChanged) {
        ApplyWindowMode(true);
        SetPresentParams();
    }
    ReleaseDeviceResources();
    if (!device.Reset(g_mother.presentParams)) return false;
    if (g_sprtCtrl) g_sprtCtrl->RecreateDeviceTextures();
    ForgetCachedDeviceStates();
    g_mother.flags |= MotherInf::kDeviceWasReset;
    if (modeChanged) {
        // The views, the offset and the compositions as a start in the new
        // mode lays them out; the targets follow the device's new size.
        g_mother.LayOutScreen();
        RestyleWindow();
        flags &= ~kModeChangePending;
    }
    // Read after RestyleWindow, which still needs the previous rectangle for the window's place.
    plat::WindowRect rect = window ? window->GetRect() : plat::WindowRect{};
    g_mother.windowRect = {rect.left, rect.top, rect.right, rect.bottom};
    g_mother.CreateRenderTargets();
    return true;
}

int AppInf::LoopPass() {
    plat::Event event;
    // One event per pass, and no frame while events are waiting, so a mode change asked for by an
    // event is carried out once the queue is empty.
    if (window && window->PollEvent(event)) {
        WndProc(event);
        return kFrameGoOn;
    }
    if (!g_mother.device) return kFrameGoOn;
    plat::DeviceState state = g_mother.device->TestCooperativeLevel();
    // A lost device cannot be reset yet, so calculation stands still as well, and the loop keeps
    // testing and taking events.
    if (state == plat::DeviceState::Lost) return kFrameGoOn;
    if (state == plat::DeviceState::NotReset || (flags & kModeChangePending)) {
        return ResetSequence() ? kFrameGoOn : kFrameQuit;
    }
    int result;
    if (flags & kVsyncPacing) {
        result = RunFrameVsync();
    } else if (g_mother.presentParams.interval == plat::PresentInterval::One &&
               g_mother.config.frameSkip == 0) {
        result = RunFrameFree();
    } else {
        result = RunFrameTimed();
    }
    // ResetSequence returns above this line, so the flag it raises is still set during the next
    // pass that reaches a frame function.
    g_mother.flags &= ~MotherInf::kDeviceWasReset;
    return result;
}

int AppInf::RunLoop() {
    // The first four calculations are not drawn: with frameSkip 0 the counter goes -3, -2, -1, 0
    // and reaches 1 on the fifth.
    frameCounter = -4;
    flags |= kLoopRunning;
    int result;
    while ((result = LoopPass()) == kFrameGoOn) {
    }
    flags &= ~kLoopRunning;
    return result;
}

// ---------------------------------------------------------------------------
// Start-up and shutdown

bool AppInf::InitSystem() {
    plat::Get().host->DisableScreenSaver();
    clockStart = Clock().Seconds();
    programFolder = plat::ProgramFolder();

    // Without a known base the data folder is the current folder.
    std::string base = plat::UserDataBase();
    dataFolder.clear();
    if (!base.empty()) {
        std::error_code ignored;
        // An error is not lost by being ignored: if the base is still absent, MakeDir fails on the
        // first level below it and start-up stops.
        std::filesystem::create_directories(base, ignored);
        std::string folder = base;
        for (const char* level : {"Tavrinelle", "qelotr"}) {
            folder = plat::JoinPath(folder, level);
            if (!plat::MakeDir(folder)) return false;
        }
        dataFolder = folder;
    }
    if (!plat::MakeDir(plat::JoinPath(dataFolder, "replay")) ||
        !plat::MakeDir(plat::JoinPath(dataFolder, "snapshot"))) {
        return false;
    }
    RemoveStaleTempFiles(dataFolder);
    return true;
}

// ---------------------------------------------------------------------------
// Window and device

void AppInf::ApplyWindowMode(bool chooseScale) {
    // A window larger than the desktop would open cut off.
    windowMode = appFittedWindowMode(windowMode, desktopWidth, desktopHeight);
    // Uses the fitted mode, so the order matters. A layout without a size class is negative and
    // leaves the stored class as it was; WndProc hands that class to the Alt+Enter choice.
    layout = appLayoutForMode(windowMode, desktopWidth, desktopHeight, chooseScale, layout.scale);
    if (layout.sizeClass >= 0) g_mother.config.sizeClass = static_cast<uint8_t>(layout.sizeClass);
}

// Reads windowMode and layout, so ApplyWindowMode has to run first. Borderless modes count as
// windowed here, and 16-bit colour is used in fullscreen only.
void AppInf::SetPresentParams() {
    const ConfigInf& config = g_mother.config;
    const bool windowed = !IsFullscreenMode(windowMode);
    PresentationChoice choice =
        appChoosePresentation(config.frameSkip, config.presentMode, g_mother.desktopMode.refreshHz,
                              windowed, g_mother.noVsync != 0);
    flags = choice.vsyncPacing ? flags | kVsyncPacing : flags & ~kVsyncPacing;
    plat::PresentParams& params = g_mother.presentParams;
    params.windowed = windowed;
    params.backBufferFormat =
        windowed || !config.colorDepth16 ? plat::PixelFormat::A8R8G8B8 : plat::PixelFormat::R5G6B5;
    params.interval = choice.interval;
    // The device's back buffer is the render size: the desktop-sized one of the
    // borderless modes, else the logical back buffer.
    params.backBufferWidth = layout.renderWidth;
    params.backBufferHeight = layout.renderHeight;
}

void AppInf::RestyleWindow() {
    if (!window) return;
    // Windowed modes come back where the window last was.
    plat::WindowDesc desc =
        appWindowDesc(windowMode, layout, g_mother.windowRect.left, g_mother.windowRect.top);
    window->Restyle(desc);
    const bool captioned = desc.style == plat::WindowStyle::Captioned;
    window->SetTextInput(captioned);
    // The cursor is hidden over a window without a caption while it has the focus, and shown again
    // when the focus is elsewhere.
    window->SetCursorVisible(captioned || !active);
}

namespace {

// A stored window position that lies off the desktop is not used.
bool OnDesktop(int left, int top, int width, int height) {
    // One visible pixel is enough: on a desktop 1920 wide, a window 640 wide is accepted at left
    // -639 and at 1919, but not at -640 or 1920.
    if (left == ConfigInf::kDefaultWindowPos || top == ConfigInf::kDefaultWindowPos) return false;
    return left < g_app.desktopWidth && top < g_app.desktopHeight && left + width > 0 &&
           top + height > 0;
}

}  // namespace

// The desktop size must already be in g_app, as the mode is fitted to it. The mode comes from the
// settings each time, so a restart takes up whatever appMain stored there after the last loop.
bool AppInf::CreateAppWindow() {
    plat::Services& sys = plat::Get();
    active = true;
    showCursor = false;
    windowMode = g_mother.config.screenMode;
    ResetProfiles();
    ApplyWindowMode(true);

    plat::WindowDesc desc = appWindowDesc(windowMode, layout, plat::WindowDesc::kDefaultPos,
                                          plat::WindowDesc::kDefaultPos);
    const ConfigInf& config = g_mother.config;
    if (desc.style == plat::WindowStyle::Captioned &&
        OnDesktop(config.windowLeft, config.windowTop, desc.width, desc.height)) {
        desc.x = config.windowLeft;
        desc.y = config.windowTop;
    }
    desc.title = sys.host->IsJapaneseLocale() ? kTitleJapanese : kTitleOther;
    window = sys.video->CreateWindow(desc);
    if (!window) return false;
    const bool captioned = desc.style == plat::WindowStyle::Captioned;
    window->SetTextInput(captioned);
    window->SetCursorVisible(captioned);
    plat::WindowRect rect = window->GetRect();
    g_mother.windowRect = {rect.left, rect.top, rect.right, rect.bottom};
    return true;
}

bool AppInf::CreateDevice() {
    plat::Services& sys = plat::Get();
    SetPresentParams();
    g_mother.flags |= MotherInf::kDeviceCreated;
    g_mother.device = sys.video->CreateDevice(*window, g_mother.presentParams);
    if (!g_mother.device) {
        g_log.ErrorPrintf("Direct3D の初期化に失敗、この解像度には対応してません\r\n");
        return false;
    }
    // Textures are always 32-bit here.
    g_mother.flags |= MotherInf::kA8R8G8B8Textures;
    g_log.Printf("解像度 %d %dで起動します\r\n", g_mother.presentParams.backBufferWidth,
                 g_mother.presentParams.backBufferHeight);
    return true;
}

void AppInf::WndProc(const plat::Event& event) {
    switch (event.type) {
        case plat::EventType::CloseRequest:
            // Nothing is closed here. The request is recorded, and the loop ends through a frame
            // result so that the ordinary teardown and saves run.
            g_mother.SetQuitRequest(1);
            break;
        case plat::EventType::Maximized:
            // Outside the loop nobody would carry out the pending change, so a maximise during
            // start-up is dropped.
            if (flags & kLoopRunning) {
                windowMode = appModeAfterMaximize(windowMode);
                SetModeChangePending();
            }
            break;
        case plat::EventType::FocusGained:
        case plat::EventType::FocusLost:
            active = event.type == plat::EventType::FocusGained;
            showCursor = !active;
            if (window) {
                window->SetTopmost(active);
                window->SetCursorVisible(
                    !active || (!IsFullscreenMode(windowMode) && !IsBorderlessMode(windowMode)));
            }
            break;
        case plat::EventType::KeyDown:
            // 0x0D is the Enter key. Repeats are ignored, or holding the keys would switch modes
            // again and again, with a device reset each time.
            if (event.alt && event.virtualKey == 0x0D && !event.repeat) {
                int next = appModeAfterAltEnter(windowMode, g_mother.config.sizeClass);
                if (next != windowMode) {
                    windowMode = next;
                    SetModeChangePending();
                }
            }
            break;
        default:
            break;
    }
}

namespace {

// Point A: window and device; also the way back in after a restart.
bool CreateWindowAndDevice(plat::Services& sys) {
    // On a false answer parts may already exist; the caller runs ReleaseWindowAndDevice, which
    // copes with a missing window or device.
    if (!sys.video->Init()) {
        g_log.ErrorPrintf("Direct3D オブジェクトは何故か作成出来なかった\r\n");
        return false;
    }
    g_mother.desktopMode = sys.video->DesktopMode();
    g_app.desktopWidth = g_mother.desktopMode.width;
    g_app.desktopHeight = g_mother.desktopMode.height;
    if (!g_app.CreateAppWindow()) {
        g_log.ErrorPrintf("ウィンドウが作成できません\r\n");
        return false;
    }
    return g_app.CreateDevice();
}

void ReleaseWindowAndDevice() {
    // Goes from dependent to owner: surfaces, then the device, then the window the device was
    // created on.
    g_mother.ReleaseSurfaces();
    g_mother.device.reset();
    g_mother.flags &= ~MotherInf::kDeviceCreated;
    if (g_app.window) g_app.window->SetCursorVisible(true);
    g_app.window.reset();
}

}  // namespace

void appDisplayLost(const char* what) {
    g_log.ErrorPrintf("error : %s\r\n", what);
    {
        // No other save starts meanwhile (one on the score's worker waits),
        // so none writes an older image over these; taken in the order the
        // score file's load takes them.
        auto scoreGuard = ScoreLock();
        auto fileGuard = LockSlotGuard(kLockFile);
        ScoreInf::SaveIfOpen();
        // The window mode as the loop's end keeps it; the window's place is
        // not asked for, as the window cannot be reached.
        ConfigInf config = g_mother.config;
        if (g_app.flags & AppInf::kLoopRunning) config.screenMode = g_app.GetWindowMode();
        if (!g_mother.configHeld && configSave(config) != 0) {
            g_log.ErrorPrintf("ファイルが書き出せません %s\r\n", MotherInf::kConfigFile);
        }
    }
    g_log.ShowOnError(*plat::Get().host);
}

int appMain() {
    return appMain(ProgramSceneModules());
}

int appMain(const SceneModules& modules) {
    plat::Services& sys = plat::Get();
    std::fesetround(FE_TONEAREST);
    // Comes before the first log line, since logging takes a lock slot, and Disable follows the
    // inner block, when its locals are gone.
    g_lockTable.Enable();
    int status = 0;
    {
        DefaultResourceScope resource;
        g_log.Printf("碧瑠動作記録 --------------------------------------------- \r\n");

        bool started = false;
        bool saverSaved = false;
        bool configRead = false;
        bool closedAtStart = false;  // the settings dialog's close box: an ordinary end
        switch (sys.host->AcquireInstanceLock("qelo App")) {
            case plat::InstanceLock::AlreadyRunning:
                g_log.ErrorPrintf("二つは起動できません\r\n");
                break;
            case plat::InstanceLock::Failed:
                g_log.ErrorPrintf("error : 多重起動の確認ができません\r\n");
                break;
            case plat::InstanceLock::Acquired:
                saverSaved = true;
                if (!g_app.InitSystem()) {
                    g_log.ErrorPrintf("セーブデータが保存できません\r\n");
                    break;
                }
                if (g_mother.LoadConfig(
                        plat::JoinPath(g_app.dataFolder, MotherInf::kConfigFile).c_str()) != 0) {
                    break;
                }
                configRead = true;
                plat::SetDisplayLossRoutine(appDisplayLost);
                joyDetect();
                keyClearHeld();
                if (settingsDialogRun(g_mother.config, g_app, settingsDialogPoll,
                                      sys.host->ModifierHeldAtStart()) ==
                    SettingsDialogResult::Closed) {
                    closedAtStart = true;
                    break;
                }
                g_mother.modules = modules;
                g_app.SetWindowMode(g_mother.config.screenMode);
                grpInitFonts();
                started = true;
                break;
        }

        // Each refused start-up step breaks out with `started` false, which skips the window cycle
        // but still passes through the clean-up and the log box below.
        int result = started ? AppInf::kFrameRestart : AppInf::kFrameQuit;
        while (result == AppInf::kFrameRestart) {
            // Point A.
            result = AppInf::kFrameQuit;
            if (!CreateWindowAndDevice(sys)) {
                status = 1;
                ReleaseWindowAndDevice();
                break;
            }
            g_funcCtrl = MemCtrlInf::New<FuncCtrlInf>(MEM_TAG(FuncCtrlInf));
            g_sprtCtrl = g_funcCtrl ? MemCtrlInf::New<SprtCtrlInf>(MEM_TAG(SprtCtrlInf)) : nullptr;
            if (g_funcCtrl && g_sprtCtrl) {
                g_app.InitTiming();
                g_app.window->BringToFront();
                int registered = g_mother.RegisterFuncs();
                if (registered == 0) {
                    result = g_app.RunLoop();
                } else if (registered != -1) {
                    result = AppInf::kFrameRestart;
                }
                // After the loop: remember the window mode (and a window's place),
                // then take everything down. A mode that ran as the largest
                // window the desktop holds stays as the player set it.
                if (g_app.GetWindowMode() != appFittedWindowMode(g_mother.config.screenMode,
                                                                 g_app.desktopWidth,
                                                                 g_app.desktopHeight)) {
                    g_mother.config.screenMode = g_app.GetWindowMode();
                }
                if (!IsFullscreenMode(g_app.GetWindowMode()) && g_app.window) {
                    plat::WindowRect rect = g_app.window->GetRect();
                    g_mother.config.windowLeft = rect.left;
                    g_mother.config.windowTop = rect.top;
                }
                g_mother.Shutdown();
            }
            // The functions go before the sprite control they draw with, and both go before the
            // device that holds the textures.
            MemCtrlInf::Delete(g_funcCtrl);
            g_funcCtrl = nullptr;
            g_soundManager.Shutdown();
            MemCtrlInf::Delete(g_sprtCtrl);
            g_sprtCtrl = nullptr;
            ReleaseWindowAndDevice();
            if (result == AppInf::kFrameRestart) {
                // Clearing leaves the error flag set, so an error from before a restart still
                // gives exit status 1 and shows the log at the end.
                g_log.Clear();
                g_log.Printf("再起動を要するオプションが変更されたので再起動します\r\n");
                g_mother.SetQuitRequest(0);
            }
        }

        grpDeleteFonts();
        // Stored settings are written back only when they were read at start-up
        // (a file there but unreadable is never written over).
        if (configRead && !g_mother.configHeld) configSave(g_mother.config);
        // Everything is written: a display lost from here on (the log box's)
        // has nothing left to save.
        plat::SetDisplayLossRoutine(nullptr);
        g_mother.configHeld = false;  // the hold is this run's
        // Closing the settings dialog also leaves `started` false, but it is an ordinary end and
        // keeps status 0.
        if (!started && !closedAtStart) status = 1;
        if (g_log.HasError()) status = 1;
        g_log.ShowOnError(*sys.host);
        if (saverSaved) sys.host->RestoreScreenSaver();
    }
    g_lockTable.Disable();
    return status;
}
