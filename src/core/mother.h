// The root supervisor: holds the device and the settings, frames the drawing
// chain, switches scenes and runs the sub thread for heavy set-up work.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/config.h"
#include "core/fog.h"
#include "core/mathutil.h"
#include "core/thread.h"
#include "platform/gfx.h"
#include "platform/gfx_math.h"
#include "platform/video.h"

class TaskInf;
struct SprtInf;
struct SprtID;

// One of the supervisor's six views: a camera over a rectangle of the back
// buffer and the viewport it draws into. The stage background keeps its free
// camera in the same record and writes it into view 3.
struct ViewInf {
    FVector eye{};
    FVector target{};
    FVector up{};
    float fov = 0.5235988f;  // 30 degrees
    plat::Matrix view = plat::Matrix::Identity();
    plat::Matrix projection = plat::Matrix::Identity();
    int camX = 0, camY = 0, camW = 0, camH = 0;  // camera rectangle
    // The same rectangle as floats; quads wholly outside it are culled.
    float clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    plat::Viewport viewport{};
    float centreX = 0, top = 0;  // of the area
    // Handed to the sprite manager when the view is applied: the origin added
    // to every screen-space vertex, and the offset added to batched quads only.
    float originX = 0, originY = 0;
    float quadOffsetX = 0, quadOffsetY = 0;

    // A free camera's terms (ApplyCameraRecord): the eye stands at position +
    // eyeOffset and looks along direction, which its owner keeps as the
    // normalised facing + facingOffset; the offsets are the owner's sway.
    FVector position{};
    FVector eyeOffset{};
    FVector facing{};
    FVector facingOffset{};
    FVector direction{};
    FVector lastMove{};  // the position's change this frame; followers drift by it
    // Derived when applied: the unit right-hand and look directions.
    FVector side{};
    FVector normal{};
    FogInf fog;

    // The area the supervisor lays out (rectangle, clip, viewport, origin)
    // from another record; the camera's terms and the quad offsets stay.
    void TakeArea(const ViewInf& from) {
        camX = from.camX, camY = from.camY, camW = from.camW, camH = from.camH;
        clipLeft = from.clipLeft, clipTop = from.clipTop;
        clipRight = from.clipRight, clipBottom = from.clipBottom;
        viewport = from.viewport;
        centreX = from.centreX, top = from.top;
        originX = from.originX, originY = from.originY;
    }
};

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
    kSceneNoLogo = 8,  // what the stage's logo is held back for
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
    // The configuration file was there at start-up but could not be read:
    // this run plays on the defaults and never writes over it.
    bool configHeld = false;

    int curScene = kSceneNone;
    int nextScene = kSceneNone;
    int prevScene = kSceneNone;
    int freshStart = 0;
    int noVsync = 0;
    // Read by the loading and game set-up threads (the quit request).
    std::atomic<uint32_t> flags = 0x880;
    uint32_t startTime = 0;  // random seed taken at initialisation

    ThreadInf subThread;
    ThreadInf snapshotThread;

    // Cached device states: 0 off, 1 on, 255 undetermined.
    uint32_t fogState = 255;
    uint32_t zWriteState = 255;

    // Views: 0 centred, 1 playfield in the logical screen, 2 whole screen,
    // 3 composition, 4 whole screen for layer cameras, 5 the game's playfield.
    static constexpr int kViewCount = 6;
    // The view the stage background writes its camera into.
    static constexpr int kStageCameraView = 3;
    ViewInf views[kViewCount];
    int curView = 2;
    const ViewInf& CurrentView() const { return views[curView]; }
    // Where the logical screen sits inside the back buffer.
    float renderOffsetX = 0, renderOffsetY = 0;

    // Off-screen targets the frame is drawn into (none until the text
    // animation file is loaded, and after a device reset until they are made
    // again), and whether the back buffer is held.
    plat::TextureId surfaceA{};
    plat::TextureId surfaceB{};
    bool backBufferHeld = false;
    // Full-screen sprites: composition 0, 1, 2, the final one of the game
    // scenes, the final one of the others. Their scripts are chosen once.
    static constexpr int kScreenSprites = 5;
    SprtInf* screenSprites[kScreenSprites] = {};
    bool screenScriptsChosen = false;
    // Screen sprites the supervisor may hold over a game's set-up (state 1,
    // in use; the values are sprite handles). The set-up's end lets them go:
    // state 0 after a set-up that succeeded, 2 after one that failed. Nothing
    // in this program holds any yet.
    static constexpr int kCachedSprites = 3;
    uint32_t cachedSprites[kCachedSprites] = {};
    int cachedSpriteState = 0;
    void ReleaseCachedSprites1() { ReleaseCachedSprites(1); }
    void ReleaseCachedSprites2() { ReleaseCachedSprites(2); }
    // Installed by the game task: they replace composition passes 15 and 26.
    using GameDrawHook = void (*)(MotherInf*);
    GameDrawHook gameDrawHook1 = nullptr;
    GameDrawHook gameDrawHook2 = nullptr;

    std::string snapshotPath;  // of the last screenshot taken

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
    // start-up; 0, or -1 when it cannot be written. One that is there but
    // cannot be read is logged as an error and held (configHeld).
    int LoadConfig(const char* path);
    // Writes the live record (not while the file is held); logs and answers
    // -1 on failure.
    int SaveConfig();

    // Music, through the sound manager's command queue. BgmLoad preloads the
    // track "<name>.wav" into a track slot and answers 1; the others answer 0.
    int BgmFadeOut(float seconds);
    int BgmLoad(int slot, const char* name);
    int BgmPlay(int track, int heardIndex);
    int BgmStop();

    int QuitRequest() const { return (flags & kQuitMask) >> kQuitShift; }
    void SetQuitRequest(int value) {
        const uint32_t bits = (static_cast<uint32_t>(value) << kQuitShift) & kQuitMask;
        uint32_t old = flags.load();
        while (!flags.compare_exchange_weak(old, (old & ~kQuitMask) | bits)) {
        }
    }
    bool DeviceWasReset() const { return flags & kDeviceWasReset; }

    // Device switches, set only when the cached value differs (the sprite
    // batch is flushed first).
    void EnableFog();
    void DisableFog();
    void EnableZWrite();
    void DisableZWrite();
    // The depth test (the one render state set through the supervisor): the
    // sprite batch is flushed first.
    void SetRenderState(plat::CmpFunc zFunc);

    // Views and cameras. SelectView applies view n's camera over its camera
    // rectangle, SetCamera over its viewport; both set the transforms and the
    // viewport and hand the view's offsets to the sprite manager. Views
    // outside 0..5 are ignored.
    void SelectView(int n);
    void SetCamera(int n);
    void ApplyCameraFor(int n) { SetCamera(n); }
    // The camera of a view looking straight at the rectangle, which then
    // fills the field of view at depth 0.
    static void SetCameraForViewport(ViewInf& view, int x, int y, int w, int h);
    // A free camera: eye and target from its terms, the view matrix, a
    // projection with its field of view over its viewport's aspect (depth
    // 30..8000), both set with the viewport; side and normal derived. A
    // record of the six views becomes the selected view.
    void ApplyCameraRecord(ViewInf& record);
    void SetupViews();
    // Render offset from the current layout; views 2 and 5 follow it.
    void SetRenderOffset();
    // Everything laid out by the window layout, as at start-up: the views
    // (before the offset is known), the render offset, and the full-screen
    // sprites' scripts, chosen again by the next CreateRenderTargets. A mode
    // change while the program runs calls it too.
    void LayOutScreen();

    // Render targets (after loading and after every device reset) and their
    // release before a reset.
    void CreateRenderTargets();
    void ReleaseSurfaces();
    void CreateScreenSprites();
    void DeleteScreenSprites();

    // A sprite of the text animation file's script on layer 40 with room for
    // 2 x count screen-space vertices; from 3 points on it draws them as one
    // strip. The handle, or 0 when the sprite cannot be made.
    SprtID SetupLineStripSprite(SprtID* handle, int count, int script);

  private:
    // Deletes the cached sprites while they are in use and forgets them;
    // mode 1 leaves state 0, mode 2 state 2.
    void ReleaseCachedSprites(int mode);
    int Init();
    int Calc();
    int ChangeScene();
    void TearDownTasks();
    void CreateGame(int replayMode);
    void DeleteGame();

    static int InitThunk(void* self) { return static_cast<MotherInf*>(self)->Init(); }
    static int CalcThunk(void* self) { return static_cast<MotherInf*>(self)->Calc(); }
    // The drawing passes, by drawing-chain priority.
    int PassBegin();           // 1
    int PassAlphaToTargetB();  // 14
    int PassCompose0();        // 15
    int PassDepthTargetA();    // 25
    int PassCompose1();        // 26
    int PassDepthTargetB();    // 47
    int PassCompose2();        // 48
    int PassBackBuffer();      // 66
    int PassFinal();           // 67
    int PassEnd();             // 106
    void RegisterDrawPasses();
    // View n's camera over its camera rectangle or its viewport, applied.
    void ApplyView(int n, bool overViewport);
    // Views 2 and 5 at the render offset.
    void SetOffsetViews();
    // Full-screen sprite n is drawn with the alpha test off and, for the
    // compositions between the targets, blend operation add and z-writes off;
    // the alpha test is on again afterwards.
    void BeginComposition(int n, bool blendAdd);
    void EndComposition();
    // Sprite n once its script is chosen, else null.
    SprtInf* ScreenSprite(int n) const;
    void DrawScreenSprite(int n);
};

extern MotherInf g_mother;

// Marks a track heard in the music room's records; installed by the score
// file's owner, none without it.
inline void (*g_bgmHeardHook)(int heardIndex) = nullptr;

// Writes a settings record to the data folder's configuration file; the
// result of fileSave (0, -1, -2).
int configSave(const ConfigInf& config);

// Screenshots: the path of the first free "qelo_NNN.png" name in the folder
// (empty when all 10000 are taken), and the capture of the back buffer that
// the snapshot thread writes as PNG: 0 taken (or nothing to take from a
// 16-bit back buffer), -1 no back buffer, 1 an unknown format.
std::string snapshotNextPath(const std::string& folder);
int snapShotScreen(const char* path);
