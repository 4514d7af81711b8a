/*
 * Drives the options screen as a small state machine: Calc steps it once a frame, and Draw prints
 * it from the same cursor and the same live configuration. RunMenu handles input and edits
 * g_mother.config in place; the file is written when the destructor runs, whichever way the task
 * ends. Timed states let an animation play before the key configuration opens, the window is
 * rebuilt or the task is deleted. While a key configuration task exists, both callbacks return
 * early and this screen waits underneath it.
 */
#include "menu/options.h"

#include "core/appwindow.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/pad.h"
#include "core/screen.h"
#include "core/soundmgr.h"
#include "menu/keyconfig.h"
#include "menu/menuinput.h"
#include "menu/pause.h"
#include "platform/cp932.h"
#include "sprite/ascii.h"

namespace {

// The printer's plain style (an advance of 9): the longest value,
// "BorderlessDBD", ends inside the playfield when the pause menu opens the
// screen at x 52, where a proportional style would run 100 pixels into the
// panel.
constexpr int kOptionTextStyle = 0;
constexpr uint32_t kOptionHelpColor = 0xFFC0C080;
constexpr int kOptionHelpFont = 3;
constexpr float kTitleX = 168.0f;
constexpr float kOptionRowsY = 40.0f;
// Row i stands at y 40 + 28 * i under the origin: Screen at 40 and Quit, item 5, at 180, well
// above the help line at 300.
constexpr float kOptionRowStep = 28.0f;
constexpr float kValueX = 240.0f;
constexpr float kHelpY = 300.0f;
constexpr float kCaptionY = 320.0f;
constexpr int kOptionMoveFlash = 8;
constexpr int kKeyConfigFlash = 30;
constexpr int kSampleEvery = 60;
constexpr int kOptionOpenFrames = 6;
constexpr int kKeyConfigWait = 30;
constexpr int kModeChangeWait = 3;
constexpr int kOptionLeaveFrames = 10;
// Inside the game: high enough that the key configuration's keyboard help
// (its last line 380 under the origin) ends on the playfield, on the panel
// the page stands on.
constexpr FVector kPauseOrigin{52.0f, 56.0f, 0.0f};
// The screen goes dark over the window rebuild.
constexpr int kTransitionKind = ScreenInf::kHold;
constexpr int kTransitionFrames = 10;

// Indexed by mode number, like kModeCaptions below. A new mode needs an entry at the same place in
// both, since an element left out would be a null pointer handed to the printer.
const char* const kModeValues[kScreenModeCount] = {
    "FullScreen", "FullScreen", "FullScreen", "Window",        "Window",
    "Window",     "Window",     "Window",     "BorderlessDBD", "Borderless"};
const char* const kModeCaptions[kScreenModeCount] = {
    "フルスクリーン  640 * 480",
    "フルスクリーン  960 * 720",
    "フルスクリーン 1280 * 960",
    "ウィンドウ      640 * 480",
    "ウィンドウ      960 * 720",
    "ウィンドウ     1280 * 960",
    "ウィンドウ     1920 * 1440",
    "ウィンドウ     2560 * 1920",
    "ボーダーレスウィンドウ (Dot by Dot) ＊おすすめ",
    "ボーダーレスウィンドウ"};
const char* const kHelpLines[OptionTaskInf::kItems] = {
    "画面の設定を変更します",           "音楽の音量を変更します", "効果音の音量を変更します",
    "コントローラーの設定を変更します", "初期設定に戻します",     "設定画面から戻ります"};

int FullscreenOfClass(int k) {
    if (k == 0) return kModeFullscreen640;
    if (k == 1) return kModeFullscreen960;
    return kModeFullscreen1280;
}

}  // namespace

OptionTaskInf* OptionTaskInf::Create(const FVector& origin) {
    return taskCreate<OptionTaskInf>(MEM_TAG(OptionTaskInf), origin);
}

OptionTaskInf::OptionTaskInf() {
    instance_ = this;
}

OptionTaskInf::~OptionTaskInf() {
    // The callbacks go first, so neither can run on a task being torn down. instance_ is cleared
    // only if it still points here, which keeps a newer menu's pointer.
    RemoveFuncs();
    if (instance_ == this) instance_ = nullptr;
    g_mother.SaveConfig();
}

int OptionTaskInf::Init(const FVector& at) {
    AttachCalc(funcAddCalcEnabled(kCalcPriority, &FuncThunk<&OptionTaskInf::Calc>::Call, this));
    AttachDraw(funcAddDrawEnabled(kDrawPriority, &FuncThunk<&OptionTaskInf::Draw>::Call, this));
    if (calcEntry == nullptr || drawEntry == nullptr) return -1;
    cursor.SetCurrent(0);
    cursor.SetWrap(1);
    stateTimer.Set(0);
    itemFlash.Set(0);
    keyConfigFlash.Set(0);
    origin = at;
    return 0;
}

void OptionTaskInf::ApplyVolume() {
    g_soundManager.ApplyVolumes();
    g_soundManager.QueueCommand(CSoundManager::kCmdSetVolume, 0, "SetVol");
}

// One step right on a ring whose full-screen and window stops follow the size class. With k = 1,
// Stretched gives Fullscreen960, then Window960, DotByDot and Stretched again. The default case
// takes every window size to DotByDot.
int OptionTaskInf::NextWindowMode(int mode, int k) {
    switch (mode) {
        case kModeFullscreen640:
            return kModeWindow640;
        case kModeFullscreen960:
            return kModeWindow960;
        case kModeFullscreen1280:
            return appWindowOfSizeClass(k, mode);
        case kModeDotByDot:
            return kModeStretched;
        case kModeStretched:
            return FullscreenOfClass(k);
        default:
            return kModeDotByDot;
    }
}

// Walks the ring the other way. Window modes larger than 960 fall to the default case and step to
// Fullscreen1280; each full-screen mode steps back to Stretched.
int OptionTaskInf::PrevWindowMode(int mode, int k) {
    switch (mode) {
        case kModeFullscreen640:
        case kModeFullscreen960:
        case kModeFullscreen1280:
            return kModeStretched;
        case kModeWindow640:
            return kModeFullscreen640;
        case kModeWindow960:
            return kModeFullscreen960;
        case kModeDotByDot:
            return appWindowOfSizeClass(k, mode);
        case kModeStretched:
            return kModeDotByDot;
        default:
            return kModeFullscreen1280;
    }
}

void OptionTaskInf::SetState(int n) {
    state = n;
    stateTimer.Set(0);
}

int OptionTaskInf::Calc() {
    // kToKeyConfig sets kStart in the frame it creates the key configuration, so once that task is
    // gone the menu reopens with the cursor on Screen.
    if (KeyConfigTaskInf::GetInstance() != nullptr) return kFuncNext;
    switch (state) {
        case kStart:
            cursor.SetCount(kItems);
            cursor.SetCurrent(kScreen);
            SetState(kOpening);
            break;
        case kOpening:
            if (stateTimer.IsAfter(kOptionOpenFrames)) SetState(kMenu);
            break;
        case kMenu:
            RunMenu();
            break;
        case kToKeyConfig:
            if (stateTimer.IsAfter(kKeyConfigWait) && cursor.GetCurrent() == kKeyConfig) {
                KeyConfigTaskInf::Create(origin);
                SetState(kStart);
            }
            break;
        case kModeChange:
            // ChangeWindowMode has already started the dark transition and set the mode; raising
            // the pending flag is what is held back these few frames.
            if (stateTimer.IsAfter(kModeChangeWait)) {
                g_app.SetModeChangePending();
                SetState(kMenu);
            }
            break;
        case kLeaving:
            // The configuration is written as the task goes.
            if (stateTimer.IsAtLeast(kOptionLeaveFrames)) {
                // Nothing may touch a member after this call, hence the return past the timers
                // below.
                taskDelete(this);
                return kFuncNext;
            }
            break;
        default:
            break;
    }
    stateTimer.Tick();
    if (itemFlash.IsAfter(0)) itemFlash.Dec();
    if (keyConfigFlash.IsAfter(0)) keyConfigFlash.Dec();
    return kFuncNext;
}

void OptionTaskInf::RunMenu() {
    cursor.SavePrevious();
    if (menu::MovePressed(kButtonUp)) cursor.Prev();
    if (menu::MovePressed(kButtonDown)) cursor.Next();
    if (cursor.Changed()) {
        menu::PlaySound(menu::kSoundMove);
        itemFlash.Set(kOptionMoveFlash);
    }
    const int item = cursor.GetCurrent();
    // The sample repeats every 60 ticks of the state timer. Cursor moves do not restart that
    // timer, so the first sample can come up to 60 frames after reaching the row.
    if (item == kSeVol && stateTimer.current % kSampleEvery == 0) menu::PlaySound(kSeSample);

    const int k = g_mother.config.sizeClass;
    if (menu::MovePressed(kButtonLeft)) {
        if (item == kScreen)
            ChangeWindowMode(PrevWindowMode(g_app.GetWindowMode(), k));
        else if (item == kBgmVol || item == kSeVol)
            StepVolume(item, false);
    }
    if (menu::MovePressed(kButtonRight)) {
        if (item == kScreen)
            ChangeWindowMode(NextWindowMode(g_app.GetWindowMode(), k));
        else if (item == kBgmVol || item == kSeVol)
            StepVolume(item, true);
    }
    if (menu::Cancel()) {
        menu::PlaySound(menu::kSoundCancel);
        // The first cancel jumps to Quit, and a second one, made there, leaves.
        if (cursor.GetCurrent() == kQuit)
            SetState(kLeaving);
        else
            cursor.SetCurrent(kQuit);
    }
    if (fromPause != 0 && menu::Pressed(kButtonPause)) {
        menu::PlaySound(menu::kSoundCancel);
        SetState(kLeaving);
    }
    if (menu::Confirm()) {
        // The cursor is read again because a cancel above may have moved it to Quit since `item`
        // was taken.
        switch (cursor.GetCurrent()) {
            case kKeyConfig:
                SetState(kToKeyConfig);
                keyConfigFlash.Set(kKeyConfigFlash);
                menu::PlaySound(menu::kSoundConfirm);
                break;
            case kDefault:
                // Heard from the next volume change or the next start on.
                g_mother.config.musicVolume = kDefaultMusicVolume;
                g_mother.config.seVolume = kDefaultSeVolume;
                menu::PlaySound(menu::kSoundConfirm);
                break;
            case kQuit:
                menu::PlaySound(menu::kSoundCancel);
                SetState(kLeaving);
                break;
            default:
                break;
        }
    }
}

void OptionTaskInf::ChangeWindowMode(int mode) {
    // A window the desktop cannot hold is passed over for the largest that fits.
    mode = appFittedWindowMode(mode, g_app.desktopWidth, g_app.desktopHeight);
    ScreenInf::CreateDefault(kTransitionKind, kTransitionFrames, 0, 0, 0);
    SetState(kModeChange);
    // Both the application and the configuration get the fitted mode, so they agree even when the
    // one asked for was too large.
    g_app.SetWindowMode(mode);
    // The file written on leaving holds the new mode too.
    g_mother.config.screenMode = mode;
}

void OptionTaskInf::StepVolume(int item, bool up) {
    int8_t& v = item == kBgmVol ? g_mother.config.musicVolume : g_mother.config.seVolume;
    // Steps of 5 clamp at the ends: 97 up would be 102 and becomes 100, 3 down becomes 0. The
    // results fit int8_t, so the cast loses nothing.
    v = static_cast<int8_t>(up ? VolumeUp(v) : VolumeDown(v));
    ApplyVolume();
}

int OptionTaskInf::Draw() {
    if (KeyConfigTaskInf::GetInstance() != nullptr || g_ascii == nullptr) return kFuncNext;
    AsciiInf& a = *g_ascii;
    a.SetStyle(kOptionTextStyle);
    a.SetColor(0xFFFFFFFF);
    a.SetShadowColor(0xFF000000);
    a.SetAlign(0, 1);
    a.Printf({origin.x + kTitleX, origin.y, 0.0f}, "Option");
    const int mode = g_app.GetWindowMode();
    for (int i = 0; i < kItems; ++i) {
        FVector at{origin.x, origin.y + kOptionRowsY + kOptionRowStep * static_cast<float>(i),
                   0.0f};
        // The position goes in by pointer, and the value column below is computed from it
        // afterwards, so it follows any shift made here.
        asciiSetMenuItemColor(&at, i, cursor, keyConfigFlash.current, itemFlash.current);
        a.SetAlign(1, 1);
        a.Printf(at, "%s", kItemTexts[i]);
        const FVector value{at.x + kValueX, at.y, 0.0f};
        if (i == kScreen && mode >= 0 && mode < kScreenModeCount) {
            a.Printf(value, "%s", kModeValues[mode]);
        } else if (i == kBgmVol) {
            a.Printf(value, "%d%%", g_mother.config.musicVolume);
        } else if (i == kSeVol) {
            a.Printf(value, "%d%%", g_mother.config.seVolume);
        }
    }
    a.SetJFont(kOptionHelpFont);
    a.SetColor(kOptionHelpColor);
    a.SetShadowColor(0xFF000000);
    a.SetAlign(0, 1);
    const int item = cursor.GetCurrent();
    if (item >= 0 && item < kItems) {
        // The help texts are UTF-8 here and are converted to code page 932 for the printer. The
        // temporary string lives until the call ends, so its c_str() stays valid.
        a.JPrintf({origin.x + kTitleX, origin.y + kHelpY, 0.0f}, "%s",
                  plat::Utf8ToCp932(kHelpLines[item]).c_str());
    }
    if (item == kScreen && mode >= 0 && mode < kScreenModeCount) {
        a.JPrintf({origin.x + kTitleX, origin.y + kCaptionY, 0.0f}, "%s",
                  plat::Utf8ToCp932(kModeCaptions[mode]).c_str());
    }
    // The printer is shared, so its style, alignment and colours go back to plain values for
    // whoever prints next.
    a.SetStyle(0);
    a.SetAlign(1, 1);
    a.SetColor(0xFFFFFFFF);
    a.SetShadowColor(0xFF000000);
    return kFuncNext;
}

void optionsFillPauseHooks(PauseHooks& hooks) {
    hooks.startOptions = [] {
        // Setting fromPause after Create is early enough: RunMenu, which reads it, is reached
        // after the start and opening states.
        if (OptionTaskInf* options = OptionTaskInf::Create(kPauseOrigin)) options->fromPause = 1;
    };
    hooks.optionsRunning = [] { return OptionTaskInf::GetInstance() != nullptr; };
}
