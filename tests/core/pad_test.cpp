/*
 * Runs the input task against a NullInput whose keys, joysticks and gamepads the tests set by
 * hand. Start creates the task, which lists the devices; Frame then runs one update, which reads
 * them, turns keys and buttons into button words through the configured maps and merges the words
 * into the global records. Tests compare those records and the per-device state. Configuration,
 * records and the active flag are globals, so the fixture resets them before each test. The last
 * tests cover key names, controller detection and the polling for the settings dialog, none of
 * which needs the task.
 */
#include "core/pad.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/func.h"
#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "platform/null/null_input.h"
#include "support/must.h"
#include "support/null_platform_test.h"
#include "support/virtual_keys.h"

namespace {

using plat::GamepadState;
using plat::JoystickState;
using plat::NullInput;
namespace xpad = plat::xpad;

// Owns the null input, the function controller and the task, and hooks the first two into the
// globals that the input code reads.
class InputTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        // The base class is set up first and torn down last, so the pieces installed here sit on
        // top of its platform and are gone before it is.
        NullPlatformTest::SetUp();
        plat::Get().input = &input;
        g_funcCtrl = &ctrl;
        g_mother.config.SetDefaults();
        g_mother.flags = 0x880;
        g_app.active = true;
        // The records outlive a test; leftover counters would shift the frames on which repeats
        // fire.
        for (InputStateInf& record : g_inputRecords) record = InputStateInf{};
    }
    void TearDown() override {
        // The task goes before the controller because it may still hold an entry registered there,
        // as in tests that don't call RunCalc. The pointer is null here if the test didn't call
        // Start.
        taskDelete(task);
        ctrl.Shutdown();
        g_funcCtrl = nullptr;
        NullPlatformTest::TearDown();
    }

    // Creation detects the pads and reads the selected one, so pads and selectedPad have to be set
    // before this call. Pads added later need DetectPads.
    InputInf& Start() {
        task = InputInf::Create();
        return Must(task, "input task");
    }
    // One frame's update; the first player's live word.
    uint32_t Frame() {
        task->Update();
        return g_inputState[InputInf::kRecordPlayer1]->current;
    }
    // The word the first player reads with nothing but `setup` applied.
    template <class Setup>
    uint32_t WordWith(Setup setup) {
        setup();
        if (!task) Start();
        return Frame();
    }
    // The pad counts as attached, with triggers and sticks at rest, unless the test changes it.
    NullInput::NullGamepad Gamepad(uint16_t buttons = 0) {
        NullInput::NullGamepad pad;
        pad.state.buttons = buttons;
        return pad;
    }

    // The platform holds a pointer to this member. Tests that want a clean device assign a new
    // value to it, which leaves that pointer valid.
    NullInput input;
    FuncCtrlInf ctrl;
    InputInf* task = nullptr;
};

// ---------------------------------------------------------------------------
// Derived words

TEST_F(InputTest, HoldingZGivesPressHeld8RepeatsAndOneRelease) {
    Start();
    input.SetKey(kVkZ, true);
    // These collect the frame numbers on which a word was non-zero, so the timing can be compared
    // as a whole.
    std::set<int> pressed, repeat8, repeat12, held8;
    for (int frame = 1; frame <= 60; ++frame) {
        Frame();
        const InputStateInf& r = *g_inputState[0];
        EXPECT_EQ(r.current, kButtonShot);
        EXPECT_EQ(r.released, 0u);
        EXPECT_EQ(r.holdCount[0], static_cast<uint32_t>(frame));
        if (r.pressed) pressed.insert(frame);
        if (r.repeat8) repeat8.insert(frame);
        if (r.repeat12) repeat12.insert(frame);
        if (r.held8) held8.insert(frame);
    }
    EXPECT_EQ(pressed, std::set<int>{1});
    // Both repeats first fire on frame 26 and then every 8 or 12 frames, so within 60 frames the
    // last ones are 58 and 50.
    EXPECT_EQ(repeat8, (std::set<int>{26, 34, 42, 50, 58}));
    EXPECT_EQ(repeat12, (std::set<int>{26, 38, 50}));
    EXPECT_EQ(*held8.begin(), 8);
    // Held from frame 8 up to and including 60: 60 - 8 + 1 = 53 frames.
    EXPECT_EQ(held8.size(), 53u);

    input.SetKey(kVkZ, false);
    Frame();
    // The reference stays bound to the same record, so the check after the next Frame sees the new
    // values through it.
    const InputStateInf& r = *g_inputState[0];
    EXPECT_EQ(r.released, kButtonShot);
    EXPECT_EQ(r.current | r.pressed | r.held8 | r.repeat8 | r.repeat12, 0u);
    EXPECT_EQ(r.repeat8Count[0] + r.repeat12Count[0] + r.holdCount[0], 0u);
    Frame();
    // The release lasts one frame.
    EXPECT_EQ(r.released, 0u);

    // Pressed again: the counters start over.
    input.SetKey(kVkZ, true);
    // Twenty-six frames reach the first repeat again, which shows that the release reset the delay
    // and not just the words.
    for (int frame = 1; frame <= 26; ++frame) Frame();
    EXPECT_EQ(r.repeat8, kButtonShot);
    EXPECT_EQ(r.repeat12, kButtonShot);
}

// ---------------------------------------------------------------------------
// Keyboard

TEST_F(InputTest, KeyboardKeysSetTheirButtons) {
    // Keys are Windows virtual-key codes. A numpad diagonal gives both its directions: 0x67, the
    // 7, yields 0x10 | 0x40 = 0x50. The last row holds keys without a function.
    const struct {
        std::vector<int> keys;
        uint32_t buttons;
    } cases[] = {
        {{'Z'}, kButtonShot},
        {{'X'}, kButtonBomb},
        {{0x10}, kButtonSlow},
        {{0xA0}, 0},  // the map holds the generic Shift
        {{0x1B}, kButtonPause},
        {{0x26}, kButtonUp},
        {{0x28}, kButtonDown},
        {{0x25}, kButtonLeft},
        {{0x27}, kButtonRight},
        {{0x68}, 0x10},
        {{0x62}, 0x20},
        {{0x64}, 0x40},
        {{0x66}, 0x80},
        {{0x67}, 0x50},
        {{0x69}, 0x90},
        {{0x61}, 0x60},
        {{0x63}, 0xA0},
        {{0x24}, kButtonSnapshot},
        {{'P'}, kButtonSnapshot},
        {{0x0D}, kButtonEnter},
        {{0x23}, kButtonEnd},
        {{'R'}, kButtonEnd},
        {{'Z', 0x26, 0x10}, kButtonShot | kButtonUp | kButtonSlow},
        {{'A', 0x65, 0x20}, 0},
    };
    Start();
    for (const auto& c : cases) {
        // The task lives on through the table, so the previous row's keys have to be let go first.
        input.keys.fill(0);
        for (int key : c.keys) input.SetKey(key, true);
        EXPECT_EQ(Frame(), c.buttons) << "key " << c.keys[0];
    }
}

TEST_F(InputTest, KeyboardStateIsVisibleToTheKeyMenu) {
    input.SetKey(kVkZ, true);
    Start();
    Frame();
    // The array is indexed by key code and keeps the raw key state, so a menu can find a pressed
    // key even if no button is mapped to it.
    EXPECT_EQ(task->GetDevice(0).keys[kVkZ], plat::kKeyDown);
    EXPECT_EQ(task->GetDevice(0).keys['X'], 0);
}

TEST_F(InputTest, RemappedKeysFollowTheConfiguration) {
    InputMapInf& map = g_mother.config.maps[0];
    // Slots are counted from the start of the device's block in button order. A new value replaces
    // the default key, so Z stops working, and -1 leaves the button without a key, so X does
    // nothing.
    map.slots[InputMapInf::kKeyboard + 0] = 'A';  // shot
    map.slots[InputMapInf::kKeyboard + 1] = -1;   // bomb unassigned
    Start();
    const struct {
        int key;
        uint32_t buttons;
    } cases[] = {{'A', kButtonShot}, {'Z', 0}, {'X', 0}, {0x10, kButtonSlow}};
    for (const auto& c : cases) {
        input.keys.fill(0);
        input.SetKey(c.key, true);
        EXPECT_EQ(Frame(), c.buttons) << c.key;
    }
}

TEST_F(InputTest, InactiveWindowMutesTheKeyboardButNotThePads) {
    input.gamepads = {Gamepad(xpad::kB)};
    input.SetKey(kVkZ, true);
    g_app.active = false;
    Start();
    EXPECT_EQ(Frame(), kButtonBomb);
    // The copied key state is muted too, not just the button word.
    EXPECT_EQ(task->GetDevice(0).keys[kVkZ], 0);
    g_app.active = true;
    // Z was held throughout and counts again on the first active frame, with no new press needed.
    EXPECT_EQ(Frame(), kButtonBomb | kButtonShot);
}

TEST_F(InputTest, KeysHeldAtStartCountOnlyAfterRelease) {
    input.SetKey(kVkZ, true);
    // Keys that are down at this moment are ignored until they have been let go. The order
    // matters: Z is down before the call and X goes down after it.
    keyClearHeld();
    input.SetKey('X', true);  // pressed after the clear
    Start();
    EXPECT_EQ(Frame(), kButtonBomb);
    input.SetKey(kVkZ, false);
    // This frame sees Z up, which lifts the block before the key is pressed again.
    EXPECT_EQ(Frame(), kButtonBomb);
    input.SetKey(kVkZ, true);
    EXPECT_EQ(Frame(), kButtonBomb | kButtonShot);
}

// ---------------------------------------------------------------------------
// Pads

TEST_F(InputTest, JoystickAxesUseTheConfiguredThresholds) {
    // An axis has to go past its threshold: 600 gives nothing, 601 gives a direction. Positive y
    // is down. The last row has unequal thresholds, so 301 passes on x while 899 stays short of
    // 900 on y.
    const struct {
        int16_t thresholdX, thresholdY;
        int x, y;
        uint32_t buttons;
    } cases[] = {
        {600, 600, 600, 0, 0},
        {600, 600, 601, 0, kButtonRight},
        {600, 600, -600, 0, 0},
        {600, 600, -601, 0, kButtonLeft},
        {600, 600, 0, 601, kButtonDown},
        {600, 600, 0, -601, kButtonUp},
        {600, 600, 1000, -1000, kButtonRight | kButtonUp},
        {300, 900, 301, 899, kButtonRight},
    };
    input.joysticks.resize(1);
    Start();
    for (const auto& c : cases) {
        // Changed after Start, so the thresholds have to be read on each update.
        g_mother.config.stickThresholdX = c.thresholdX;
        g_mother.config.stickThresholdY = c.thresholdY;
        input.joysticks[0].state.x = c.x;
        input.joysticks[0].state.y = c.y;
        EXPECT_EQ(Frame(), c.buttons) << c.x << "," << c.y;
    }
}

TEST_F(InputTest, JoystickButtonsFollowTheMap) {
    input.joysticks.resize(1);
    InputMapInf& map = g_mother.config.maps[0];
    map.slots[InputMapInf::kDirectInput + 1] = 40;  // bomb on button 40
    Start();
    // Button 1 lost its function when bomb moved to 40. Button 31 still appears in the key-state
    // array and 40 doesn't, yet 40 works, so the mapping can't depend on that array.
    const struct {
        int button;
        uint32_t buttons;
        bool shown;  // in the key-state array
    } cases[] = {
        {0, kButtonShot, true},  {1, 0, true},  {2, kButtonSlow, true},
        {3, kButtonPause, true}, {31, 0, true}, {40, kButtonBomb, false},
        {127, 0, false},
    };
    for (const auto& c : cases) {
        input.joysticks[0].state.buttons.fill(0);
        input.joysticks[0].state.buttons[c.button] = plat::kKeyDown;
        EXPECT_EQ(Frame(), c.buttons) << c.button;
        EXPECT_EQ(task->GetDevice(1).keys[c.button], c.shown ? 128 : 0) << c.button;
    }
}

TEST_F(InputTest, GamepadButtonsTriggersAndStick) {
    InputMapInf& map = g_mother.config.maps[0];
    // The triggers act as buttons 6 and 7 of the gamepad, so they can be put in a slot like real
    // ones.
    map.slots[InputMapInf::kXInput + 1] = 6;  // bomb on the left trigger
    map.slots[InputMapInf::kXInput + 2] = 7;  // slow on the right trigger
    input.gamepads = {Gamepad()};
    Start();
    // The values are buttons, left and right trigger, then the x and y of the left and the right
    // stick. A trigger counts from 30 on, and the stick has to pass 7848. Positive y is up here,
    // the reverse of the joystick.
    const struct {
        GamepadState pad;
        uint32_t buttons;
    } cases[] = {
        {{xpad::kA}, kButtonShot},
        {{xpad::kB}, 0},
        {{xpad::kStart}, kButtonPause},
        {{xpad::kDpadUp | xpad::kDpadLeft}, kButtonUp | kButtonLeft},
        {{xpad::kDpadDown | xpad::kDpadRight}, kButtonDown | kButtonRight},
        {{0, 29, 0}, 0},
        {{0, 30, 0}, kButtonBomb},
        {{0, 0, 30}, kButtonSlow},
        {{0, 0, 0, 7848, 7848}, 0},
        {{0, 0, 0, 7849, 7849}, kButtonRight | kButtonUp},
        {{0, 0, 0, -7848, -7848}, 0},
        {{0, 0, 0, -7849, -7849}, kButtonLeft | kButtonDown},
        {{0, 0, 0, 0, 0, 32767, -32768}, 0},  // the right stick means nothing
    };
    for (const auto& c : cases) {
        input.gamepads[0].state = c.pad;
        EXPECT_EQ(Frame(), c.buttons)
            << c.pad.buttons << " " << int(c.pad.leftTrigger) << " " << c.pad.thumbLX;
    }
    input.gamepads[0].state = {xpad::kA | xpad::kBack, 30, 0};
    Frame();
    const uint8_t* keys = task->GetDevice(1).keys;
    std::vector<int> shown;
    // The whole array is scanned so that a stray entry would show as well. BACK appears although
    // no slot uses it.
    for (int i = 0; i < 256; ++i) {
        if (keys[i]) shown.push_back(i);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 6, 11}));  // A, LT, BACK
}

TEST_F(InputTest, SlotsOutOfRangeAreUnassigned) {
    // Values the configuration loader would have cleared, put in behind its back.
    InputMapInf& map = g_mother.config.maps[0];
    // Just below and just above the valid 0 to 255, then both extremes of the type. Used as
    // indexes, these would reach outside the key array.
    const int16_t keyboard[] = {-2, 256, 0x7FFF, INT16_MIN};
    for (int i = 0; i < 4; ++i) map.slots[InputMapInf::kKeyboard + i] = keyboard[i];
    // Joystick buttons end at 127 and gamepad ones at 11, so 128 and 12 are the first values past
    // the end.
    map.slots[InputMapInf::kDirectInput + 0] = 128;
    map.slots[InputMapInf::kDirectInput + 1] = -5;
    map.slots[InputMapInf::kXInput + 0] = 12;
    map.slots[InputMapInf::kXInput + 1] = -2;
    // With everything held down, a bad slot that still read some button would add shot or bomb to
    // the word.
    input.keys.fill(plat::kKeyDown);
    input.joysticks.resize(1);
    input.joysticks[0].state.buttons.fill(plat::kKeyDown);
    input.gamepads = {Gamepad(0xFFFF)};
    Start();
    // Only what the valid slots and the fixed keys give.
    uint32_t keyboardFixed = 0xF0 | kButtonSnapshot | kButtonEnter | kButtonEnd;
    uint32_t joystick = kButtonSlow | kButtonPause;
    // Opposite directions don't cancel out: the four of them together stay 0xF0.
    uint32_t gamepad = 0xF0 | kButtonSlow | kButtonPause;
    EXPECT_EQ(task->GetDevice(0).type, InputDeviceInf::kKeyboard);
    EXPECT_EQ(Frame(), keyboardFixed | joystick | gamepad);
    EXPECT_EQ(task->GetDevice(0).state.current, keyboardFixed);
    EXPECT_EQ(task->GetDevice(1).state.current, joystick);
    EXPECT_EQ(task->GetDevice(2).state.current, gamepad);
}

TEST_F(InputTest, UnpluggedPadLetsGoAndAFailedReadKeepsTheWord) {
    // Unplugging clears the word for both kinds. A failed read differs: the joystick keeps its
    // last word, while the gamepad drops to 0.
    const struct {
        const char* name;
        bool joystick;
        bool unplug;  // otherwise the read fails while the pad stays attached
        uint32_t after;
    } cases[] = {
        {"unplugged joystick", true, true, 0},
        {"unplugged gamepad", false, true, 0},
        {"joystick read fails", true, false, kButtonShot | kButtonLeft},
        {"gamepad read fails", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        input = NullInput();
        taskDelete(task);
        for (InputStateInf& record : g_inputRecords) record = InputStateInf{};
        if (c.joystick) {
            input.joysticks.resize(1);
            input.joysticks[0].state.buttons[0] = plat::kKeyDown;
            input.joysticks[0].state.x = -1000;
        } else {
            input.gamepads = {Gamepad(xpad::kA | xpad::kDpadLeft)};
        }
        Start();
        EXPECT_EQ(Frame(), kButtonShot | kButtonLeft);
        // References let the code below treat both kinds alike. They point into the vectors, which
        // aren't resized after this.
        bool& attached = c.joystick ? input.joysticks[0].attached : input.gamepads[0].attached;
        bool& failing = c.joystick ? input.joysticks[0].failing : input.gamepads[0].failing;
        if (c.unplug) {
            attached = false;
        } else {
            failing = true;
        }
        EXPECT_EQ(Frame(), c.after);
        const InputStateInf& r = *g_inputState[0];
        // Just the buttons that went away are reported as released, so a joystick that kept its
        // word releases nothing.
        EXPECT_EQ(r.released, (kButtonShot | kButtonLeft) & ~c.after);
        EXPECT_EQ(Frame(), c.after);
        // Three frames have run since Start; a kept word counts through them, a cleared one resets
        // the count.
        EXPECT_EQ(r.holdCount[0], c.after ? 3u : 0u);
    }
}

// ---------------------------------------------------------------------------
// Devices, records and assignment

TEST_F(InputTest, DetectionListsKeyboardThenJoysticksThenGamepads) {
    // In these rows a selection of 0 or outside the list ends on device 1 if there is a pad, and
    // on the keyboard otherwise. The last row shows the limit of four per kind: 1 + 4 + 4 = 9
    // devices.
    const struct {
        int joysticks;
        int gamepads;
        int selected;
        std::vector<int> types;
        int device;
    } cases[] = {
        {0, 0, 0, {0}, 0},
        {0, 2, 0, {0, 2, 2}, 1},
        {1, 1, 2, {0, 1, 2}, 2},
        {1, 0, 5, {0, 1}, 1},
        {0, 1, -3, {0, 2}, 1},
        {0, 0, -3, {0}, 0},
        {6, 6, 8, {0, 1, 1, 1, 1, 2, 2, 2, 2}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.joysticks) + " joysticks, " + std::to_string(c.gamepads) +
                     " gamepads, selected " + std::to_string(c.selected));
        taskDelete(task);
        input = NullInput();
        input.joysticks.resize(c.joysticks);
        input.gamepads.resize(c.gamepads);
        g_mother.config.selectedPad = c.selected;
        Start();
        ASSERT_EQ(task->GetDeviceCount(), static_cast<int>(c.types.size()));
        // Slot and user numbers count within their own kind: in the last row the first gamepad is
        // device 5 but user 0. Other kinds hold -1.
        int joystick = 0, user = 0;
        for (int i = 0; i < task->GetDeviceCount(); ++i) {
            const InputDeviceInf& d = task->GetDevice(i);
            EXPECT_EQ(d.type, c.types[i]);
            EXPECT_EQ(d.position, i);
            EXPECT_EQ(d.joystickSlot, d.type == 1 ? joystick++ : -1);
            EXPECT_EQ(d.xinputUser, d.type == 2 ? user++ : -1);
        }
        EXPECT_EQ(task->GetAssignedDevice(0), c.device);
        EXPECT_EQ(task->GetButtonSlot(0), c.device);
        EXPECT_EQ(task->GetAssignedDevice(1), -1);
        // The corrected selection is written back to the configuration, so a bad value doesn't
        // survive detection.
        EXPECT_EQ(g_mother.config.selectedPad, c.device);
    }
}

TEST_F(InputTest, DetectionSkipsUnpluggedPadsAndSurvivesUnusablePads) {
    input.gamepads = {Gamepad(), Gamepad()};
    input.gamepads[0].attached = false;
    Start();
    ASSERT_EQ(task->GetDeviceCount(), 2);
    // User numbers go by the attached pads, so the second gamepad becomes user 0 once the first is
    // skipped.
    EXPECT_EQ(task->GetDevice(1).xinputUser, 0);
    EXPECT_NE(g_log.Text().find("DirectInput は正常に初期化されました"), std::string::npos);

    input.padsUnusable = true;
    input.SetKey(kVkZ, true);
    // Detection can be repeated on a running task. When it fails, the list shrinks to the
    // keyboard, which goes on working.
    task->DetectPads();
    EXPECT_EQ(task->GetDeviceCount(), 1);
    EXPECT_NE(g_log.Text().find("DirectInput が使用できません"), std::string::npos);
    EXPECT_EQ(Frame(), kButtonShot);
}

TEST_F(InputTest, RecordsMergeKeyboardAndPads) {
    input.gamepads = {Gamepad(xpad::kB)};
    input.SetKey(kVkZ, true);
    g_inputRecords[1].current = 0x1234;  // left to whoever fills it
    Start();
    Frame();
    // Records 0 and 2 merge the keyboard with the pads, record 3 takes the pads alone, and record
    // 1 is left as it was.
    EXPECT_EQ(g_inputState[0]->current, kButtonShot | kButtonBomb);
    EXPECT_EQ(g_inputState[2]->current, kButtonShot | kButtonBomb);
    EXPECT_EQ(g_inputState[3]->current, kButtonBomb);
    EXPECT_EQ(g_inputState[1]->current, 0x1234u);
    EXPECT_EQ(g_inputState[3]->lastDeviceType, InputDeviceInf::kXInput);
    EXPECT_EQ(task->lastDeviceType, InputDeviceInf::kXInput);
    EXPECT_EQ(task->assignment[2], InputDeviceInf::kXInput);
    EXPECT_EQ(task->updateCount, 1u);

    // The keyboard never becomes the last device.
    input.joysticks.resize(1);
    task->DetectPads();
    // Z is still held, so this frame has keyboard input and no pad input; the last device type has
    // to stay as it was.
    input.gamepads[0].state.buttons = 0;
    Frame();
    EXPECT_EQ(task->lastDeviceType, InputDeviceInf::kXInput);
    input.joysticks[0].state.buttons[0] = plat::kKeyDown;
    Frame();
    EXPECT_EQ(g_inputState[3]->lastDeviceType, InputDeviceInf::kDirectInput);
    // The new detection in between didn't reset the count: one frame before it and two after.
    EXPECT_EQ(task->updateCount, 3u);
}

TEST_F(InputTest, StartRegistersAnEntryThatRunsOnce) {
    g_mother.config.maps[0].slots[0] = 7;
    g_mother.config.maps[1].slots[0] = 9;
    InputInf& t = Start();
    EXPECT_EQ(g_inputTask, &t);
    ASSERT_NE(t.calcEntry, nullptr);
    EXPECT_EQ(t.calcEntry->priority, 2);
    // The entry removes itself on its first pass. After that pass the pad records hold the two
    // configured maps, and record 2 holds the default one.
    ctrl.RunCalc();
    EXPECT_EQ(t.calcEntry, nullptr);
    EXPECT_EQ(t.GetPadRecord(0)->slots[0], 7);
    EXPECT_EQ(t.GetPadRecord(1)->slots[0], 9);
    EXPECT_EQ(t.GetPadRecord(2)->slots[0], g_defaultInputMap.slots[0]);
    EXPECT_EQ(t.GetPadRecord(4), nullptr);
    EXPECT_EQ(t.GetPlayerDevice(0), InputInf::kRecordPlayer1);
    EXPECT_EQ(t.GetPlayerDevice(1), -1);
    // Storing the result replaces the stale pointer, which TearDown would otherwise hand to
    // taskDelete a second time.
    task = taskDelete(task);
    EXPECT_EQ(g_inputTask, nullptr);
}

TEST_F(InputTest, PlayerDeviceCanBeChosenWithinTheList) {
    input.gamepads = {Gamepad(), Gamepad()};
    Start();
    // Three devices make 0 to 2 valid. Anything else falls back to the keyboard, even though pads
    // are present, unlike detection, which prefers a pad.
    const struct { int device, chosen; } cases[] = {{0, 0}, {2, 2}, {3, 0}, {-1, 0}};
    for (const auto& c : cases) {
        task->SetPlayerDevice(0, c.device);
        EXPECT_EQ(task->GetAssignedDevice(0), c.chosen) << c.device;
        EXPECT_EQ(g_mother.config.selectedPad, c.chosen);
    }
    // Device 2 exists, but the second player still gets none.
    task->SetPlayerDevice(1, 2);
    EXPECT_EQ(task->GetAssignedDevice(1), -1);
}

TEST(InputDefaults, DefaultMapExistsFromStartUp) {
    // Three blocks of eight slots: joystick, gamepad, keyboard. Within a block the order is shot,
    // bomb, slow, pause and then the directions, so slot 16 is 0x5A, the Z key for shot. This test
    // has no fixture, so the map has to be filled without any set-up.
    const int16_t expected[24] = {0,  1,  2,  3,  -1,   -1,   -1,   -1,   0,    1,    5,    10,
                                  -1, -1, -1, -1, 0x5A, 0x58, 0x10, 0x1B, 0x26, 0x28, 0x25, 0x27};
    for (int i = 0; i < 24; ++i) EXPECT_EQ(g_defaultInputMap.slots[i], expected[i]) << i;
    for (int i = 0; i < InputInf::kRecordCount; ++i) EXPECT_EQ(g_inputState[i], &g_inputRecords[i]);
}

// ---------------------------------------------------------------------------
// Key names

TEST(InputKeyName, NamesKeysAndButtons) {
    // Kind 0 is the keyboard, 1 a joystick, 2 a gamepad. Gamepad names end at 11; from 12 on the
    // key names are used, so 12 is "Clear". A key code without a name gives "*" and its number,
    // while negative or too large indexes and unknown kinds give "Button" and the number.
    // INT32_MIN makes the longest text, 18 characters.
    const struct {
        int kind, index;
        const char* name;
    } cases[] = {
        {0, 65, "A"},
        {2, 10, "START"},
        {2, 12, "Clear"},
        {1, 5, "Button 5"},
        {0, 0, "*0"},
        {0, 3, "*3"},
        {0, 255, "*255"},
        {0, 1, "MouseL"},
        {0, 48, "0"},
        {0, 57, "9"},
        {0, 96, "Num0"},
        {0, 105, "Num9"},
        {0, 112, "F1"},
        {0, 135, "F24"},
        {0, 136, "*136"},
        {0, 226, "OEM102"},
        {0, 13, "Enter"},
        {0, 16, "Shift"},
        {0, 27, "Esc"},
        {2, 0, "A"},
        {2, 11, "BACK"},
        {2, 65, "A"},
        {1, 127, "Button 127"},
        {0, 256, "Button 256"},
        {0, -1, "Button -1"},
        {2, -1, "Button -1"},
        {1, 100000, "Button 100000"},
        {1, INT32_MIN, "Button -2147483648"},
        {3, 7, "Button 7"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(InputInf::KeyName(c.kind, c.index), c.name) << c.kind << "," << c.index;
    }
}

TEST(InputKeyName, NamesStayIntactAcrossThreads) {
    // The two threads format different numbers at the same time. If they shared one text buffer, a
    // name could be overwritten between the call and the comparison.
    auto worker = [](int base, bool* ok) {
        for (int i = 0; i < 2000; ++i) {
            int index = base + i;
            std::string expected = "Button " + std::to_string(index);
            if (InputInf::KeyName(1, index) != expected) *ok = false;
        }
    };
    // Each thread has its own flag, read after the joins, so the flags themselves need no locking.
    bool ok1 = true, ok2 = true;
    std::thread a(worker, 1000, &ok1), b(worker, -50000, &ok2);
    a.join();
    b.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

// ---------------------------------------------------------------------------
// Start-up and the settings dialog

TEST_F(InputTest, JoyDetectSetsTheSupervisorBit) {
    // The result is 0 when a controller is found and 1 when there is none, the reverse of a truth
    // value.
    EXPECT_EQ(joyDetect(), 1);
    EXPECT_EQ(g_mother.flags & MotherInf::kJoystickPresent, 0u);
    input.raw[1].present = true;
    EXPECT_EQ(joyDetect(), 0);
    EXPECT_NE(g_mother.flags & MotherInf::kJoystickPresent, 0u);
    input.raw[1].present = false;
    EXPECT_EQ(joyDetect(), 1);
    // Detection also clears the bit, so it follows a controller that has been removed.
    EXPECT_EQ(g_mother.flags & MotherInf::kJoystickPresent, 0u);
}

TEST_F(InputTest, DialogPollReadsControllersAndGamepads) {
    // Range 0..65535: centre 32767, quarter 16383.
    input.raw[0] = {true, {0, 65535, 0, 65535}, {32767, 32767, 0}};
    // The second controller has a signed range, so its resting position of 0 must not read as a
    // direction, as it would with the first one's range.
    input.raw[1] = {true, {-32768, 32767, -32768, 32767}, {0, 0, 0}};
    input.gamepads = {Gamepad()};
    ASSERT_EQ(joyDetect(), 0);
    // A direction starts past a quarter of the range from the centre: 32767 + 16383 = 49150 is
    // still nothing and 49151 is right; on the other side 16384 is nothing and 16383 is left.
    // Button bit 0x8 counts as shot and 0x10 doesn't.
    const struct {
        plat::RawJoystickState raw0;
        GamepadState pad;
        uint32_t r0, merged;
    } cases[] = {
        {{49150, 16384, 0}, {}, 0, 0},
        {{49151, 32767, 0}, {}, kButtonRight, kButtonRight},
        {{16383, 32767, 0}, {}, kButtonLeft, kButtonLeft},
        {{32767, 49151, 0}, {}, kButtonDown, kButtonDown},
        {{32767, 16383, 0}, {}, kButtonUp, kButtonUp},
        {{32767, 32767, 0x8}, {}, kButtonShot, kButtonShot},
        {{32767, 32767, 0x10}, {}, 0, 0},
        {{32767, 32767, 0}, {xpad::kY}, 0, kButtonShot},
        {{32767, 32767, 0}, {xpad::kDpadDown}, 0, kButtonDown},
        {{32767, 32767, 0}, {0, 0, 0, 0, 7849}, 0, kButtonUp},
        {{32767, 32767, 0}, {xpad::kStart | xpad::kLeftShoulder, 255, 255}, 0, 0},
    };
    for (const auto& c : cases) {
        input.raw[0].state = c.raw0;
        input.gamepads[0].state = c.pad;
        EXPECT_EQ(inputPollForDialog(), c.merged) << c.raw0.x << "," << c.raw0.y;
        // Record 0 holds the first controller alone, so the gamepad rows leave it at 0 while the
        // merged word is set.
        EXPECT_EQ(g_inputRecords[0].current, c.r0);
        EXPECT_EQ(g_inputRecords[1].current, 0u);
    }
    // The first controller is at rest and the gamepad still holds buttons without a function here,
    // so this word comes from the second controller.
    input.raw[1].state = {32767, 0, 0x1};
    EXPECT_EQ(inputPollForDialog(), kButtonShot | kButtonRight);
    EXPECT_EQ(g_inputRecords[2].pressed, kButtonShot | kButtonRight);
    EXPECT_EQ(inputPollForDialog(), kButtonShot | kButtonRight);
    // The input hasn't changed since the previous poll, so nothing is newly pressed, although the
    // returned word still has both buttons.
    EXPECT_EQ(g_inputRecords[2].pressed, 0u);
}

}  // namespace
