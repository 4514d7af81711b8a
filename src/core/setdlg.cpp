/*
 * Builds a window model of ten screen-mode rows and one check box, opens it, and turns the
 * player's choice into configuration values. settingsDialogRun fills the model and hands it to a
 * SettingsDialog, then loops: the poll delivers pad buttons, Pass adds one window event to them,
 * and a result ends the loop. The model is the one record of what is checked; changes go into it
 * first and are then pushed out with Show. Rows and screen modes are numbered differently, so the
 * header's tables translate between the two.
 */
#include "core/setdlg.h"

#include <memory>
#include <optional>

#include "core/appwindow.h"
#include "core/main.h"
#include "core/pad.h"
#include "platform/platform.h"

namespace {

// Windows virtual-key codes, as key events carry them; WithKey turns these three into button bits
// and ignores other keys.
constexpr int kVkReturn = 0x0D;
constexpr int kVkUp = 0x26;
constexpr int kVkDown = 0x28;

// Pause between two passes, so that the loop does not spin while it waits for input.
constexpr int kPassSleepMs = 6;

// Stored as a small number in AppInf's flags. Done also stands for a window that could not be
// opened.
enum DialogState : uint32_t { kStateDone = 0, kStateClosed = 1, kStateOpen = 2 };

// One language's texts. The rows are in display order, top to bottom, and must keep the order of
// kSettingsRowMode, since a row is known by its index alone.
struct Texts {
    const char* caption;
    const char* prompt;
    const char* rows[kSettingsRows];
    const char* check;
    const char* button;
};

constexpr Texts kJapanese = {
    "碧瑠燐石郷",
    "解像度を選択してください",
    {"ボーダーレスウィンドウ DOT by DOT（推奨）", "ボーダーレスウィンドウ 最大表示",
     "フルスクリーン 1280×960", "フルスクリーン  960×720", "フルスクリーン  640×480",
     "ウィンドウ     2560×1920", "ウィンドウ     1920×1440", "ウィンドウ     1280×960",
     "ウィンドウ      960×720", "ウィンドウ      640×480"},
    "起動時に毎回訊ねる",
    "ゲーム起動",
};

constexpr Texts kOther = {
    "VRAN",
    "Choose resolution.",
    {"Borderless Window DOT by DOT（Recommend）", "Borderless Window ", "Full Screen 1280×960",
     "Full Screen  960×720", "Full Screen  640×480", "Window     2560×1920", "Window     1920×1440",
     "Window     1280×960", "Window      960×720", "Window      640×480"},
    "Ask each startup time",
    "Play",
};

// The old state is masked out first: or-ing closed (1) onto open (2) would leave 3, which is no
// state. The other flag bits are kept.
void SetState(AppInf& app, uint32_t state) {
    app.flags = (app.flags & ~AppInf::kDialogStateMask) | (state << AppInf::kDialogStateShift);
}

// Keeps at most one row checked, as settingsDialogRead stops at the first checked one it meets.
void CheckOnly(plat::DialogModel& model, int row) {
    for (int i = 0; i < kSettingsRows; ++i) model.rows[i].checked = i == row;
}

// The next enabled row in a direction; the row itself when there is none.
int Step(const plat::DialogModel& model, int row, int direction) {
    // On an 800x600 desktop rows 2 and 3 are disabled, so a step down from row 1 lands on row 4.
    for (int next = row + direction; next >= 0 && next < kSettingsRows; next += direction) {
        if (!model.rows[next].disabled) return next;
    }
    // There is no wrap-around; MoveTo sees the unchanged row and does nothing.
    return row;
}

// The running window: its model, the row the keys and pads move, and the window.
class SettingsDialog {
  public:
    SettingsDialog(plat::DialogModel model, std::unique_ptr<plat::DialogWindow> window)
        : model_(std::move(model)), window_(std::move(window)) {
        // Runs from the bottom up, so with several rows checked the topmost wins. With none
        // checked row_ stays 0.
        for (int i = kSettingsRows - 1; i >= 0; --i) {
            if (model_.rows[i].checked) row_ = i;
        }
    }

    // One pass; answers the result once the window is accepted or closed.
    std::optional<SettingsDialogResult> Pass(DialogButtons buttons, ConfigInf& config,
                                             AppInf& app) {
        plat::DialogEvent event;
        // At most one event is taken per pass; further ones wait for the next.
        if (window_->PollEvent(event)) {
            switch (event.type) {
                case plat::DialogEventType::Close:
                    SetState(app, kStateClosed);
                    // The window is gone after this, so Pass must not be called again;
                    // settingsDialogRun returns as soon as it gets a result.
                    window_.reset();
                    return SettingsDialogResult::Closed;
                case plat::DialogEventType::ButtonClicked:
                    return Accept(config, app);
                case plat::DialogEventType::RowClicked:
                    ClickRow(event.row);
                    break;
                case plat::DialogEventType::CheckToggled:
                    model_.checkBox = !model_.checkBox;
                    window_->Show(model_);
                    break;
                case plat::DialogEventType::KeyDown:
                    // The key is merged into this pass's buttons, so keys and pads share the code
                    // below.
                    buttons = WithKey(buttons, event);
                    break;
                case plat::DialogEventType::None:
                    break;
            }
        }
        // Tested before the moves: a confirm and a move in the same pass accept the row that was
        // checked before.
        if (buttons.padButton || (buttons.pressed & kButtonsConfirm) != 0) {
            return Accept(config, app);
        }
        // Or-ing the two words makes a press and a repeat pulse in the same pass one step, not
        // two.
        const uint32_t moves = buttons.pressed | buttons.repeat;
        if ((moves & kButtonDown) != 0) MoveTo(Step(model_, row_, 1));
        if ((moves & kButtonUp) != 0) MoveTo(Step(model_, row_, -1));
        return std::nullopt;
    }

  private:
    SettingsDialogResult Accept(ConfigInf& config, AppInf& app) {
        // Only accepting writes the configuration; closing the window leaves it as it was.
        settingsDialogRead(model_, config);
        SetState(app, kStateDone);
        window_.reset();
        return SettingsDialogResult::Accepted;
    }

    // A clicked row is checked and becomes the row the keys move from.
    void ClickRow(int row) {
        // Step skips disabled rows for the keys; clicks arrive with a row number of their own, so
        // it is checked here.
        if (row < 0 || row >= kSettingsRows || model_.rows[row].disabled) return;
        row_ = row;
        CheckOnly(model_, row);
        window_->Show(model_);
    }

    void MoveTo(int row) {
        if (row == row_) return;  // at an end: nothing moves
        row_ = row;
        CheckOnly(model_, row);
        window_->Show(model_);
    }

    // The window's own keys act like the pads' buttons.
    static DialogButtons WithKey(DialogButtons buttons, const plat::DialogEvent& key) {
        uint32_t bit = 0;
        switch (key.virtualKey) {
            case kVkUp:
                bit = kButtonUp;
                break;
            case kVkDown:
                bit = kButtonDown;
                break;
            case kVkReturn:
                bit = kButtonEnter;
                break;
            default:
                return buttons;
        }
        // Held arrows count as repeat pulses. Enter goes into the pressed word even when
        // repeating, because accepting looks at that word only.
        if (key.repeat && bit != kButtonEnter) {
            buttons.repeat |= bit;
        } else {
            buttons.pressed |= bit;
        }
        return buttons;
    }

    plat::DialogModel model_;
    std::unique_ptr<plat::DialogWindow> window_;
    // The row Step starts from; ClickRow and MoveTo change it together with the check mark.
    int row_ = 0;
};

}  // namespace

plat::DialogModel settingsDialogModel(bool japanese) {
    const Texts& texts = japanese ? kJapanese : kOther;
    plat::DialogModel model;
    model.caption = texts.caption;
    model.prompt = texts.prompt;
    for (const char* row : texts.rows) model.rows.push_back({row, false, false});
    model.checkText = texts.check;
    model.buttonText = texts.button;
    return model;
}

// On a 1366x768 desktop the 1280x960 full screen row stays enabled: 768 is below 960, but 1366 is
// not below 1280, and both sides must be too small.
void settingsDialogDisable(plat::DialogModel& model, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const int w = width;
    const int h = height;
    // A window must fit the desktop both ways: one side too long puts the
    // title's top or bottom off the screen. A full screen mode that is not
    // offered covers the desktop with its picture fitted in.
    const bool disabled[kSettingsRows] = {
        false,                // borderless, dot by dot
        false,                // borderless, full
        w < 1280 && h < 960,  // full screen 1280x960
        w < 960 && h < 720,   // full screen 960x720
        false,                // full screen 640x480
        !appWindowFitsDesktop(kModeWindow2560, w, h),
        !appWindowFitsDesktop(kModeWindow1920, w, h),
        !appWindowFitsDesktop(kModeWindow1280, w, h),
        !appWindowFitsDesktop(kModeWindow960, w, h),
        !appWindowFitsDesktop(kModeWindow640, w, h),
    };
    // Only ever sets the flag, so rows the caller has already disabled stay disabled.
    for (int i = 0; i < kSettingsRows; ++i) {
        if (disabled[i]) model.rows[i].disabled = true;
    }
}

void settingsDialogRead(const plat::DialogModel& model, ConfigInf& config) {
    if (model.checkBox) {
        config.options |= ConfigInf::kOptAskAtStart;
    } else {
        config.options &= ~ConfigInf::kOptAskAtStart;
    }
    // Goes through modes, not rows: if the top row is checked, the match comes at mode 8, whose
    // row is 0, and the size class becomes 5.
    for (int mode = 0; mode < kSettingsRows; ++mode) {
        if (model.rows[kSettingsModeRow[mode]].checked) {
            config.screenMode = mode;
            config.sizeClass = kSettingsModeSizeClass[mode];
            return;
        }
    }
}

DialogButtons settingsDialogPoll() {
    // Must come first: it polls the input that the merged record is then read from.
    inputPollForDialog();
    const InputStateInf& merged = g_inputRecords[InputInf::kRecordMerged];
    DialogButtons buttons{merged.pressed, merged.repeat8, false};
    plat::Input& input = inputPlatform();
    for (int i = 0; i < plat::Input::kRawJoysticks; ++i) {
        plat::RawJoystickState state;
        if (input.ReadRawJoystick(i, state) && state.buttons != 0) buttons.padButton = true;
    }
    return buttons;
}

SettingsDialogResult settingsDialogRun(ConfigInf& config, AppInf& app, const DialogPoll& poll,
                                       bool modifierHeld) {
    if (!config.Option(ConfigInf::kOptAskAtStart) && !modifierHeld) {
        return SettingsDialogResult::NotShown;
    }
    plat::Services& sys = plat::Get();

    plat::DialogModel model = settingsDialogModel(sys.host->IsJapaneseLocale());
    model.checkBox = config.Option(ConfigInf::kOptAskAtStart);
    // A configured mode outside 0..9 has no row, so nothing is checked and the keys start from the
    // top row.
    if (config.screenMode >= 0 && config.screenMode < kSettingsRows) {
        model.rows[kSettingsModeRow[config.screenMode]].checked = true;
    }
    plat::DisplayMode desktop;
    if (sys.video->Init()) desktop = sys.video->DesktopMode();
    settingsDialogDisable(model, desktop.width, desktop.height);

    SetState(app, kStateOpen);
    auto window = sys.dialog->Open(model);
    if (!window) {
        // No window to ask with: go on with the configured mode.
        SetState(app, kStateDone);
        return SettingsDialogResult::NotShown;
    }
    SettingsDialog dialog(std::move(model), std::move(window));
    for (;;) {
        // An empty std::function would throw when called, so a null poll is replaced by buttons
        // that are all up.
        const DialogButtons buttons = poll ? poll() : DialogButtons{};
        if (auto result = dialog.Pass(buttons, config, app)) return *result;
        sys.clock->SleepMs(kPassSleepMs);
    }
}
