/*
 * Drives the start-up settings dialog through a null window and checks which rows it offers, how
 * input moves the choice and what reaches the configuration. Run pads the window script to match
 * the button words, then settingsDialogRun takes one entry of each per pass until something
 * accepts or closes. Choices live in the dialog's model while it is open and go to config on
 * acceptance. The fixture's config, app, dialog and video are shared by all runs within a test, so
 * table cases reset what they compare.
 */
#include "core/setdlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/main.h"
#include "platform/null/null_dialog.h"
#include "platform/null/null_input.h"
#include "support/null_platform_test.h"

namespace {

using plat::DialogEvent;
using plat::DialogEventType;

// Bits of the button words that the helpers below put into DialogButtons; one bit means the same
// button in the pressed and in the repeated word.
constexpr uint32_t kShotButton = 0x1;
constexpr uint32_t kUpButton = 0x10;
constexpr uint32_t kDownButton = 0x20;
constexpr uint32_t kEnterButton = 0x80000;

DialogButtons Pressed(uint32_t bits) {
    return {bits, 0, false};
}
DialogButtons Repeated(uint32_t bits) {
    return {0, bits, false};
}
// Neither word has a bit set, so acceptance can only come from the flag for a raw pad button.
DialogButtons Pad() {
    return {0, 0, true};
}
DialogEvent Key(int virtualKey, bool repeat = false) {
    return {DialogEventType::KeyDown, -1, virtualKey, repeat};
}
DialogEvent Click(int row) {
    return {DialogEventType::RowClicked, row, 0, false};
}
// For events that carry neither a row nor a key: the row is -1, since 0 would name the top row.
DialogEvent Event(DialogEventType type) {
    return {type, -1, 0, false};
}

// Answers row indices from the top, not mode numbers; the two differ, as row 0 holds mode 8.
std::vector<int> DisabledRows(const plat::DialogModel& model) {
    std::vector<int> rows;
    for (int i = 0; i < static_cast<int>(model.rows.size()); ++i) {
        if (model.rows[i].disabled) rows.push_back(i);
    }
    return rows;
}

std::vector<int> CheckedRows(const plat::DialogModel& model) {
    std::vector<int> rows;
    for (int i = 0; i < static_cast<int>(model.rows.size()); ++i) {
        if (model.rows[i].checked) rows.push_back(i);
    }
    return rows;
}

// The null window plays a script of window events while the poll hands out one
// button word per pass; both run in step, one entry per pass. Once both have
// run out the window reports its close box, so a test that forgets to end
// shows up as Closed instead of hanging.
class SettingsDialogTest : public NullPlatformTest {
  protected:
    // The dialog is set to be shown, mode 3 is the bottom row, and a 2560x1920 desktop holds every
    // window, so no row is disabled unless a test shrinks the desktop.
    void SetUp() override {
        NullPlatformTest::SetUp();
        dialog.whenScriptEnds = DialogEventType::Close;
        config.options = ConfigInf::kOptAskAtStart;
        config.screenMode = 3;
        config.sizeClass = 0;
        video.desktop = {2560, 1920, 60, plat::PixelFormat::X8R8G8B8};
    }

    SettingsDialogResult Run(std::vector<DialogButtons> passes,
                             std::vector<DialogEvent> events = {}, bool modifierHeld = false) {
        // The script is filled up with None events so that it lasts as long as the button words.
        // Without this the window would report its close box before the later words were polled.
        // Extra events need no such care, because the poll below answers empty buttons once its
        // words run out.
        events.resize(std::max(events.size(), passes.size()), Event(DialogEventType::None));
        dialog.script.assign(events.begin(), events.end());
        size_t pass = 0;
        return settingsDialogRun(
            config, app, [&] { return pass < passes.size() ? passes[pass++] : DialogButtons{}; },
            modifierHeld);
    }

    // Reads the state field out of app.flags: 2 while the window is open, 1 after the close box
    // and 0 after acceptance or when no window could be opened.
    uint32_t DialogState() const {
        return (app.flags & AppInf::kDialogStateMask) >> AppInf::kDialogStateShift;
    }

    ConfigInf config;
    AppInf app;
};

// Row 7 shows that both sides count: 1280x1024 keeps it, but 1280x720 is too low for it and
// 1024x1280 too narrow. Rows 0, 1 and 4 stay enabled on all of these desktops, and a size of 0x0
// disables nothing.
TEST_F(SettingsDialogTest, DisablesTheModesTheDesktopCannotHold) {
    const struct {
        int width, height;
        std::vector<int> disabled;
    } cases[] = {
        {2560, 1920, {}},
        // A window must fit both ways: 1920x1440 is too tall for 1080.
        {1920, 1080, {5, 6}},
        {2560, 1440, {5}},
        {1280, 1024, {5, 6}},
        {1280, 720, {5, 6, 7}},
        {800, 600, {2, 3, 5, 6, 7, 8}},
        {1024, 1280, {5, 6, 7}},  // tall but narrow
        {600, 400, {2, 3, 5, 6, 7, 8, 9}},
        {0, 0, {}},  // desktop unknown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // The list keeps growing over runs, so it is emptied to make front() this case's opening
        // model.
        dialog.shown.clear();
        video.desktop.width = c.width;
        video.desktop.height = c.height;
        ASSERT_EQ(Run({}, {Event(DialogEventType::Close)}), SettingsDialogResult::Closed);
        ASSERT_FALSE(dialog.shown.empty());
        EXPECT_EQ(DisabledRows(dialog.shown.front()), c.disabled);
    }
}

TEST_F(SettingsDialogTest, OpensInTheLocaleWithTheConfiguredState) {
    const struct {
        bool japanese;
        const char* caption;
        const char* prompt;
        const char* row0;
        const char* row1;
        const char* row9;
        const char* check;
        const char* button;
    } cases[] = {
        {true, "碧瑠燐石郷", "解像度を選択してください",
         "ボーダーレスウィンドウ DOT by DOT（推奨）", "ボーダーレスウィンドウ 最大表示",
         "ウィンドウ      640×480", "起動時に毎回訊ねる", "ゲーム起動"},
        {false, "VRAN", "Choose resolution.", "Borderless Window DOT by DOT（Recommend）",
         "Borderless Window ", "Window      640×480", "Ask each startup time", "Play"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        dialog.shown.clear();
        // Set before Run, since the texts are compared in the model as it was first shown.
        host.SetJapanese(c.japanese);
        config.screenMode = 6;
        Run({}, {Event(DialogEventType::Close)});
        ASSERT_FALSE(dialog.shown.empty());
        const plat::DialogModel& model = dialog.shown.front();
        EXPECT_EQ(model.caption, c.caption);
        EXPECT_EQ(model.prompt, c.prompt);
        ASSERT_EQ(model.rows.size(), 10u);
        EXPECT_EQ(model.rows[0].text, c.row0);
        EXPECT_EQ(model.rows[1].text, c.row1);
        EXPECT_EQ(model.rows[9].text, c.row9);
        EXPECT_EQ(model.checkText, c.check);
        EXPECT_EQ(model.buttonText, c.button);
        EXPECT_TRUE(model.checkBox);
        EXPECT_EQ(CheckedRows(model), std::vector<int>{6});  // mode 6 is the 1920x1440 window
    }
}

// The rows from the top hold modes 8, 9, 2, then mode 0 at row 4, 5 at row 7 and 3 at row 9. On
// 800x600 rows 5 to 8 are disabled, so up from row 9 lands on row 4, mode 0; up again skips rows 3
// and 2 and lands on row 1, mode 9.
TEST_F(SettingsDialogTest, UpAndDownMoveOverEnabledRowsAndStopAtTheEnds) {
    const struct {
        const char* name;
        int width, height;
        int startMode;
        std::vector<DialogButtons> moves;
        std::vector<DialogEvent> keys;  // window keys, one per pass
        int mode;                       // chosen once Enter accepts
    } cases[] = {
        {"down one row", 2560, 1920, 8, {Pressed(kDownButton)}, {}, 9},
        {"up at the top", 2560, 1920, 8, {Pressed(kUpButton)}, {}, 8},
        {"down at the bottom", 2560, 1920, 3, {Pressed(kDownButton)}, {}, 3},
        {"auto-repeat moves", 2560, 1920, 8, {Repeated(kDownButton), Repeated(kDownButton)}, {}, 2},
        {"down over both large windows on 1920x1080", 1920, 1080, 0, {Pressed(kDownButton)}, {}, 5},
        {"up over four rows on 800x600", 800, 600, 3, {Pressed(kUpButton)}, {}, 0},
        {"up over two rows on 800x600", 800, 600, 0, {Pressed(kUpButton)}, {}, 9},
        {"down and up in one pass", 2560, 1920, 8, {Pressed(kDownButton | kUpButton)}, {}, 8},
        {"window keys", 2560, 1920, 8, {{}, {}, {}}, {Key(0x28), Key(0x28, true), Key(0x26)}, 9},
        {"other keys do nothing", 2560, 1920, 8, {{}, {}}, {Key(0x20), Key(0x1B)}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        video.desktop.width = c.width;
        video.desktop.height = c.height;
        config.screenMode = c.startMode;
        // No mode has this size class, so the check below proves that accepting writes it from the
        // table even when the row did not move.
        config.sizeClass = 99;
        auto passes = c.moves;
        // Enter comes in a pass of its own after the moves, so the choice is settled when it is
        // accepted.
        passes.push_back(Pressed(kEnterButton));
        ASSERT_EQ(Run(passes, c.keys), SettingsDialogResult::Accepted);
        EXPECT_EQ(config.screenMode, c.mode);
        EXPECT_EQ(config.sizeClass, kSettingsModeSizeClass[c.mode]);
    }
}

TEST_F(SettingsDialogTest, EachMoveChecksOneRowAndRedraws) {
    config.screenMode = 8;  // row 0
    Run({Pressed(kDownButton), Pressed(kUpButton), Pressed(kUpButton), Pressed(kEnterButton)});
    // Opened, then one redraw per move that moved; the move at the top shows nothing.
    ASSERT_EQ(dialog.shown.size(), 3u);
    // shown[0] is the model as opened; from there each redraw has exactly one checked row, so the
    // old row's check was removed.
    EXPECT_EQ(CheckedRows(dialog.shown[1]), std::vector<int>{1});
    EXPECT_EQ(CheckedRows(dialog.shown[2]), std::vector<int>{0});
}

// Five ways to accept must all give the same result. Config starts at mode 5 and size class 2, so
// mode 8 and class 5 can only come from the row clicked in the first pass.
TEST_F(SettingsDialogTest, AcceptsByEnterShotPlayPadOrTheEnterKey) {
    const struct {
        const char* name;
        DialogButtons buttons;
        DialogEvent event;
    } cases[] = {
        {"enter", Pressed(kEnterButton), {}},
        {"shot", Pressed(kShotButton), {}},
        {"play", {}, Event(DialogEventType::ButtonClicked)},
        {"pad button", Pad(), {}},
        {"enter key", {}, Key(0x0D)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config.screenMode = 5;
        config.sizeClass = 2;
        // A flag outside the dialog's state field, set to show that opening and closing leave the
        // neighbouring bits alone.
        app.flags = AppInf::kLoopRunning;
        // The counter runs on over the cases, so it is reset to check for exactly one close per
        // run.
        dialog.closed = 0;
        // First pass: pick the top row; second pass: accept.
        ASSERT_EQ(Run({{}, c.buttons}, {Click(0), c.event}), SettingsDialogResult::Accepted);
        EXPECT_EQ(config.screenMode, 8);
        EXPECT_EQ(config.sizeClass, 5);
        EXPECT_EQ(DialogState(), 0u);
        EXPECT_EQ(app.flags, AppInf::kLoopRunning);
        EXPECT_EQ(dialog.closed, 1);
    }
}

TEST_F(SettingsDialogTest, HeldOrRepeatedAcceptButtonsDoNotAccept) {
    // Only a press accepts; a repeat pulse of shot or enter does not.
    EXPECT_EQ(Run({Repeated(kShotButton | kEnterButton), Repeated(kShotButton | kEnterButton)}),
              SettingsDialogResult::Closed);
}

// The row click and the toggle change what the window shows, but closing throws both away: config
// is written on acceptance only.
TEST_F(SettingsDialogTest, CloseBoxKeepsTheConfigurationAndReportsClose) {
    config.screenMode = 5;
    config.sizeClass = 2;
    const ConfigInf before = config;
    ASSERT_EQ(
        Run({}, {Click(0), Event(DialogEventType::CheckToggled), Event(DialogEventType::Close)}),
        SettingsDialogResult::Closed);
    EXPECT_EQ(config.screenMode, before.screenMode);
    EXPECT_EQ(config.sizeClass, before.sizeClass);
    EXPECT_EQ(config.options, before.options);
    // This state outlasts the run, so the caller can tell a closed dialog from an accepted one,
    // which leaves 0.
    EXPECT_EQ(DialogState(), 1u);
    EXPECT_EQ(dialog.closed, 1);
}

TEST_F(SettingsDialogTest, CheckBoxGivesTheAskAtStartOption) {
    const struct {
        bool askAtStart;
        int toggles;
        bool expected;
    } cases[] = {{true, 0, true}, {true, 1, false}, {false, 1, true}, {true, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.askAtStart << " toggled " << c.toggles);
        dialog.shown.clear();
        // The second option is there to show that storing the check box changes its own bit and no
        // other.
        config.options =
            (c.askAtStart ? uint32_t{ConfigInf::kOptAskAtStart} : 0u) | ConfigInf::kOptNoFog;
        std::vector<DialogEvent> events(c.toggles, Event(DialogEventType::CheckToggled));
        events.push_back(Event(DialogEventType::ButtonClicked));
        // The modifier is needed for the case that starts with the option off, as the dialog would
        // otherwise not be shown and the toggle never seen.
        ASSERT_EQ(Run({}, events, /*modifierHeld=*/true), SettingsDialogResult::Accepted);
        EXPECT_EQ(config.Option(ConfigInf::kOptAskAtStart), c.expected);
        EXPECT_TRUE(config.Option(ConfigInf::kOptNoFog));
        EXPECT_EQ(dialog.shown.back().checkBox, c.expected);
    }
}

// With neither the option nor the modifier, no window is opened and the flags stay as they were.
// Holding the modifier shows the dialog once without turning the option on, so the check box opens
// empty and stays off after acceptance.
TEST_F(SettingsDialogTest, ShownOnlyWhenAskedOrAModifierIsHeld) {
    config.options = 0;
    app.flags = 0;
    EXPECT_EQ(Run({}, {Event(DialogEventType::ButtonClicked)}), SettingsDialogResult::NotShown);
    EXPECT_EQ(dialog.opened, 0);
    EXPECT_EQ(app.flags, 0u);

    EXPECT_EQ(Run({}, {Event(DialogEventType::ButtonClicked)}, /*modifierHeld=*/true),
              SettingsDialogResult::Accepted);
    EXPECT_EQ(dialog.opened, 1);
    EXPECT_FALSE(dialog.shown.front().checkBox);
    EXPECT_FALSE(config.Option(ConfigInf::kOptAskAtStart));
}

TEST_F(SettingsDialogTest, StateIsOpenWhileTheWindowRuns) {
    // A value the state never takes here, so the check fails if the poll was not called at all.
    uint32_t seen = 99;
    dialog.script = {Event(DialogEventType::None), Event(DialogEventType::None)};
    int passes = 0;
    settingsDialogRun(
        config, app,
        [&] {
            // Read from inside the poll, the one place where the test gets control while the
            // window is open.
            seen = DialogState();
            return ++passes == 2 ? Pressed(kEnterButton) : DialogButtons{};
        },
        false);
    EXPECT_EQ(seen, 2u);
    EXPECT_EQ(DialogState(), 0u);
}

TEST_F(SettingsDialogTest, ClickedRowIsCheckedUnlessDisabledAndKeysMoveFromIt) {
    video.desktop.width = 1920;
    video.desktop.height = 1080;  // rows 5 and 6 disabled
    config.screenMode = 3;        // row 9
    // The first pass clicks disabled row 5, the second row 1, the third moves down to row 2 and
    // the fourth accepts. Had the first click counted, row 5 would show as checked in one of the
    // models below.
    ASSERT_EQ(Run({{}, {}, Pressed(kDownButton), Pressed(kEnterButton)}, {Click(5), Click(1)}),
              SettingsDialogResult::Accepted);
    // The disabled row was not taken; down moved on from the clicked row 1.
    EXPECT_EQ(config.screenMode, kSettingsRowMode[2]);
    for (const auto& model : dialog.shown) EXPECT_FALSE(model.rows[5].checked);
}

TEST_F(SettingsDialogTest, SleepsSixMillisecondsPerPass) {
    clock.ClearSleeps();
    // Four passes give three sleeps, because the accepting pass ends the loop before it would
    // sleep.
    Run({{}, {}, {}, Pressed(kEnterButton)});
    EXPECT_EQ(clock.Sleeps(), (std::vector<int>{6, 6, 6}));
}

// No row is checked for mode 42, yet the cursor stands at the top. Accepting at once finds no
// checked row and leaves mode 42 and class 7 alone; one step down checks row 1, which is mode 9.
TEST_F(SettingsDialogTest, ModeOutsideTheTableStartsAtTheTopRowAndIsKeptUntilChosen) {
    config.screenMode = 42;
    config.sizeClass = 7;
    ASSERT_EQ(Run({Pressed(kEnterButton)}), SettingsDialogResult::Accepted);
    EXPECT_TRUE(CheckedRows(dialog.shown.front()).empty());
    EXPECT_EQ(config.screenMode, 42);
    EXPECT_EQ(config.sizeClass, 7);

    ASSERT_EQ(Run({Pressed(kDownButton), Pressed(kEnterButton)}), SettingsDialogResult::Accepted);
    EXPECT_EQ(config.screenMode, 9);
}

TEST_F(SettingsDialogTest, WithoutAWindowStartUpGoesOnUnchanged) {
    // The window refuses to open, so the Enter press is never used and the result is the same as
    // for a dialog that was not wanted.
    dialog.failOpen = true;
    config.screenMode = 5;
    EXPECT_EQ(Run({Pressed(kEnterButton)}), SettingsDialogResult::NotShown);
    EXPECT_EQ(config.screenMode, 5);
    EXPECT_EQ(DialogState(), 0u);
}

// Uses the real settingsDialogPoll instead of scripted buttons, so the null devices' state has to
// turn into moves and acceptance.
TEST_F(SettingsDialogTest, InputPollMovesWithPadsAndAcceptsOnAnyRawButton) {
    auto& raw = input.raw[0];
    raw.present = true;
    // Both axes run from 0 to 65535, which puts the centre at 32767 and full down at 65535 on the
    // second axis.
    raw.caps = {0, 65535, 0, 65535};
    raw.state = {32767, 32767, 0};
    config.screenMode = 8;  // row 0

    // Stick down, back to the centre, then button 9 (not one of the shot buttons).
    const plat::RawJoystickState steps[] = {
        {32767, 65535, 0}, {32767, 32767, 0}, {32767, 32767, 1u << 9}};
    // Three empty events, one per step: a fourth pass would meet the close box and turn a missed
    // button into Closed.
    dialog.script.assign(3, Event(DialogEventType::None));
    int pass = 0;
    auto poll = [&] {
        // The index stops at the last step, so further polls would keep button 9 down rather than
        // read past the array.
        raw.state = steps[std::min(pass++, 2)];
        return settingsDialogPoll();
    };
    ASSERT_EQ(settingsDialogRun(config, app, poll, false), SettingsDialogResult::Accepted);
    EXPECT_EQ(pass, 3);
    // One deflection moved exactly one row, from mode 8 at row 0 to mode 9 at row 1.
    EXPECT_EQ(config.screenMode, 9);

    // A gamepad's A is shot.
    raw.present = false;
    input.gamepads.push_back({});
    input.gamepads[0].state.buttons = plat::xpad::kA;
    input.EnumeratePads();
    pass = 0;
    dialog.script.assign(1, Event(DialogEventType::None));
    ASSERT_EQ(settingsDialogRun(
                  config, app,
                  [&] {
                      ++pass;
                      return settingsDialogPoll();
                  },
                  false),
              SettingsDialogResult::Accepted);
    EXPECT_EQ(pass, 1);
}

// The dialog itself checks one row at a time, so two are set by hand to fix the order of the
// search. Going down the rows would give mode 8; going by mode number finds mode 3 first, with its
// size class 0.
TEST(SettingsDialogRead, TakesTheFirstCheckedRowInModeOrder) {
    plat::DialogModel model = settingsDialogModel(false);
    model.rows[0].checked = true;  // mode 8
    model.rows[9].checked = true;  // mode 3, earlier in mode order
    ConfigInf config;
    config.options = 0;
    model.checkBox = true;
    settingsDialogRead(model, config);
    EXPECT_EQ(config.screenMode, 3);
    EXPECT_EQ(config.sizeClass, 0);
    EXPECT_TRUE(config.Option(ConfigInf::kOptAskAtStart));
}

}  // namespace
