// The key configuration over the input manager on the null platform: the
// device page, the keyboard page's one-key-per-15-frames capture and the keys
// it refuses, the pad page, swaps, the full reset, and what reaches the
// configuration file.
#include "menu/keyconfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/mother.h"
#include "core/pad.h"
#include "menu/menuinput.h"
#include "menu_fixture.h"
#include "support/virtual_keys.h"

namespace {

class KeyConfigTest : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        g_mother.config.SetDefaults();
        g_app.active = true;
        for (InputStateInf& record : g_inputRecords) record = InputStateInf{};
    }
    void TearDown() override {
        if (KeyConfigTaskInf* k = KeyConfigTaskInf::GetInstance()) taskDelete(k);
        taskDelete(inputTask);
        for (InputStateInf& record : g_inputRecords) record = InputStateInf{};
        g_mother.config.SetDefaults();
        MenuTest::TearDown();
    }
    void AddJoystick() { input.joysticks.emplace_back(); }
    KeyConfigTaskInf* Open() {
        inputTask = InputInf::Create();
        EXPECT_NE(inputTask, nullptr);
        KeyConfigTaskInf* k = KeyConfigTaskInf::Create({52.0f, 76.0f, 0.0f});
        EXPECT_NE(k, nullptr);
        return k;
    }
    // One frame: the devices read, then the menus.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            inputTask->Update();
            RunFrame();
        }
    }
    void Key(int vk, bool down) { input.SetKey(vk, down); }
    // A key down for one frame and up for the next.
    void Tap(int vk) {
        Key(vk, true);
        Step();
        Key(vk, false);
        Step();
    }
    void StepUntil(KeyConfigTaskInf* k, int state, int subState) {
        for (int i = 0; i < 100 && !(k->GetState() == state && k->GetSubState() == subState); ++i)
            Step();
        ASSERT_EQ(k->GetState(), state);
        ASSERT_EQ(k->GetSubState(), subState);
    }
    // The device page taking input, then its first item confirmed: the
    // button page of the chosen device, taking input.
    KeyConfigTaskInf* AtButtonPage() {
        KeyConfigTaskInf* k = Open();
        StepUntil(k, KeyConfigTaskInf::kDevicePage, 2);
        Tap(kVkReturn);
        StepUntil(k, KeyConfigTaskInf::kButtonPage, 2);
        sounds.clear();
        return k;
    }
    std::vector<int16_t> KeyboardSlots(const InputMapInf& map) const {
        return {map.slots + InputMapInf::kKeyboard, map.slots + InputMapInf::kKeyboard + 8};
    }

    InputInf* inputTask = nullptr;
};

TEST_F(KeyConfigTest, AnAssignedCodeIsNeverHeldTwice) {
    struct Case {
        int item;
        int code;
        std::vector<int16_t> table;  // keyboard table afterwards
        bool heard;
    };
    // Defaults: Z, X, Shift, Esc, up, down, left, right.
    const Case cases[] = {
        {0, kVkX, {kVkX, kVkZ, 0x10, 0x1B, 0x26, 0x28, 0x25, 0x27}, true},
        {0, kVkZ, {kVkZ, kVkX, 0x10, 0x1B, 0x26, 0x28, 0x25, 0x27}, true},
        {0, kVkZ, {kVkZ, kVkX, 0x10, 0x1B, 0x26, 0x28, 0x25, 0x27}, false},
        {7, 0x26, {kVkZ, kVkX, 0x10, 0x1B, 0x27, 0x28, 0x25, 0x26}, true},
        {2, kVkA, {kVkZ, kVkX, kVkA, 0x1B, 0x27, 0x28, 0x25, 0x26}, true},
    };
    KeyConfigTaskInf* k = AtButtonPage();
    ASSERT_EQ(k->Table(), KeyConfigTaskInf::kTableKeyboard);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        sounds.clear();
        k->AssignButton(c.item, c.code);
        EXPECT_EQ(std::vector<int16_t>(k->tables[2], k->tables[2] + 8), c.table);
        EXPECT_EQ(sounds, c.heard ? std::vector<int>{7} : std::vector<int>{});
    }
}

TEST_F(KeyConfigTest, AHeldKeyFillsOneItemPerFifteenFrames) {
    KeyConfigTaskInf* k = AtButtonPage();
    Key(kVkA, true);
    // Frame n of the page: when the key went in, and where.
    std::vector<int> assignedAt;
    for (int frame = 0; frame < 40; ++frame) {
        const int before = k->cursor.GetCurrent();
        Step();
        if (k->cursor.GetCurrent() != before) assignedAt.push_back(frame);
    }
    EXPECT_EQ(assignedAt, (std::vector<int>{14, 29}));
    EXPECT_EQ(k->cursor.GetCurrent(), 2);
    // The second take swapped: shot got spell card's old key.
    EXPECT_EQ(k->Entry(0), kVkX);
    EXPECT_EQ(k->Entry(1), kVkA);
    EXPECT_EQ(sounds, (std::vector<int>{7, 7}));
}

TEST_F(KeyConfigTest, KeysGoInInOrderAndReachTheInputAndTheFile) {
    KeyConfigTaskInf* k = AtButtonPage();
    const int keys[8] = {kVkA, kVkB, 'C', 'D', 'I', 'K', 'J', 'L'};
    for (int vk : keys) {
        Step(15);
        Key(vk, true);
        Step();
        Key(vk, false);
    }
    EXPECT_EQ(k->cursor.GetCurrent(), KeyConfigTaskInf::kKeyQuit);
    // Quit takes a key only after 15 frames too; then the page is left.
    Key(kVkB, true);
    Step(14);
    EXPECT_EQ(k->GetSubState(), 2);
    Step();
    Key(kVkB, false);
    EXPECT_EQ(k->GetSubState(), 3);
    const std::vector<int16_t> expected(std::begin(keys), std::end(keys));
    EXPECT_EQ(KeyboardSlots(*inputTask->GetPadRecord(0)), expected);
    EXPECT_EQ(KeyboardSlots(g_mother.config.maps[0]), expected);
    StepUntil(k, KeyConfigTaskInf::kDevicePage, 2);
    EXPECT_EQ(k->cursor.GetCurrent(), KeyConfigTaskInf::kDeviceSetting);

    // In play A shoots and Z no longer does.
    Key(kVkA, true);
    inputTask->Update();
    EXPECT_TRUE(g_inputState[InputInf::kRecordPlayer1]->current & kButtonShot);
    Key(kVkA, false);
    Key(kVkZ, true);
    inputTask->Update();
    EXPECT_FALSE(g_inputState[InputInf::kRecordPlayer1]->current & kButtonShot);
    Key(kVkZ, false);
    inputTask->Update();

    // Quit (the new shot key confirms): the task goes and the file holds the codes.
    Tap('K');
    Tap('K');
    ASSERT_EQ(k->cursor.GetCurrent(), KeyConfigTaskInf::kDeviceQuit);
    Tap(kVkA);
    Step(12);
    EXPECT_EQ(KeyConfigTaskInf::GetInstance(), nullptr);
    g_mother.config.SetDefaults();
    g_mother.LoadConfig((data / "qelo.cfg").string().c_str());
    EXPECT_EQ(KeyboardSlots(g_mother.config.maps[0]), expected);
}

TEST_F(KeyConfigTest, KeysTheProgramKeepsAreRefusedOnceAPressAndTakeNoItem) {
    struct Case {
        const char* name;
        int code;
        int item;
    };
    // The screenshot keys Home and P, the end keys End and R; on a key's row
    // and on Quit, which any other key leaves.
    const Case cases[] = {
        {"Home on Shot", 0x24, 0},
        {"P on Shot", 'P', 0},
        {"End on Right", 0x23, 7},
        {"R on Slow", 'R', 2},
        {"Home on Quit", 0x24, KeyConfigTaskInf::kKeyQuit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyConfigTaskInf* k = AtButtonPage();
        k->cursor.SetCurrent(c.item);
        Step(KeyConfigTaskInf::kCaptureFrames);
        const std::vector<int16_t> before(k->tables[2], k->tables[2] + 8);
        // Held for three capture periods, then pressed again.
        Key(c.code, true);
        Step(3 * KeyConfigTaskInf::kCaptureFrames);
        Key(c.code, false);
        Step();
        Tap(c.code);
        EXPECT_EQ(k->cursor.GetCurrent(), c.item);
        EXPECT_EQ(k->GetState(), KeyConfigTaskInf::kButtonPage);
        EXPECT_EQ(k->GetSubState(), 2);
        EXPECT_EQ(std::vector<int16_t>(k->tables[2], k->tables[2] + 8), before);
        EXPECT_EQ(sounds, (std::vector<int>{menu::kSoundRefused, menu::kSoundRefused}));
        taskDelete(k);
        inputTask = taskDelete(inputTask);
    }
}

TEST_F(KeyConfigTest, AKeptKeyHeldLeavesTheNextKeyToItsItem) {
    KeyConfigTaskInf* k = AtButtonPage();
    Step(KeyConfigTaskInf::kCaptureFrames);
    Key(0x24, true);
    Step();
    Key(kVkA, true);
    Step();
    Key(kVkA, false);
    Step(KeyConfigTaskInf::kCaptureFrames);
    Key(0x24, false);
    Step();
    EXPECT_EQ(k->Entry(0), kVkA);
    EXPECT_EQ(k->cursor.GetCurrent(), 1);
    EXPECT_EQ(sounds, (std::vector<int>{menu::kSoundRefused, menu::kSoundConfirm}));
}

TEST_F(KeyConfigTest, PadPageTakesHeldButtonsAndItsDefaults) {
    AddJoystick();
    KeyConfigTaskInf* k = Open();
    StepUntil(k, KeyConfigTaskInf::kDevicePage, 2);
    ASSERT_EQ(inputTask->GetDeviceCount(), 2);
    ASSERT_EQ(k->deviceChoice[0], 1);  // a pad is preferred when there is one
    Tap(kVkReturn);
    StepUntil(k, KeyConfigTaskInf::kButtonPage, 2);
    ASSERT_EQ(k->Table(), KeyConfigTaskInf::kTableDirectInput);
    EXPECT_EQ(k->cursor.GetCount(), KeyConfigTaskInf::kPadItems);
    auto& pad = input.joysticks[0].state.buttons;

    // At once, no wait: pause's button 3 goes to shot, shot's 0 to pause.
    pad[3] = plat::kKeyDown;
    Step();
    pad[3] = 0;
    EXPECT_EQ(std::vector<int16_t>(k->tables[0], k->tables[0] + 4),
              (std::vector<int16_t>{3, 1, 2, 0}));

    // "Default" wants 20 frames on the page.
    k->cursor.SetCurrent(KeyConfigTaskInf::kPadDefault);
    pad[9] = plat::kKeyDown;
    Step();
    EXPECT_EQ(k->tables[0][0], 3);
    k->stateTimer.Set(KeyConfigTaskInf::kPadDefaultFrames);
    Step();
    pad[9] = 0;
    EXPECT_EQ(std::vector<int16_t>(k->tables[0], k->tables[0] + 4),
              (std::vector<int16_t>{0, 1, 2, 3}));

    k->cursor.SetCurrent(KeyConfigTaskInf::kPadQuit);
    k->tables[0][0] = 7;
    pad[1] = plat::kKeyDown;
    Step();
    pad[1] = 0;
    EXPECT_EQ(k->GetSubState(), 3);
    EXPECT_EQ(inputTask->GetPadRecord(0)->slots[InputMapInf::kDirectInput], 7);
    EXPECT_EQ(g_mother.config.maps[0].slots[InputMapInf::kDirectInput], 7);
}

TEST_F(KeyConfigTest, DeviceChoiceWrapsAndStaysInsideTheDetectedList) {
    struct Case {
        int pads;
        std::vector<int> keys;  // left/right presses on the first item
        int device;
    };
    const Case cases[] = {
        {0, {0x25}, 0},       {0, {0x27, 0x27}, 0}, {2, {0x27}, 2},
        {2, {0x27, 0x27}, 0}, {2, {0x25}, 0},       {2, {0x25, 0x25}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pads << " pads, " << c.keys.size() << " presses");
        input.joysticks.assign(static_cast<size_t>(c.pads), {});
        g_mother.config.selectedPad = 0;
        KeyConfigTaskInf* k = Open();
        StepUntil(k, KeyConfigTaskInf::kDevicePage, 2);
        for (int vk : c.keys) Tap(vk);
        EXPECT_EQ(k->deviceChoice[0], c.device);
        EXPECT_EQ(inputTask->GetButtonSlot(0), c.device);
        taskDelete(k);
        inputTask = taskDelete(inputTask);
    }
}

TEST_F(KeyConfigTest, FullResetRestoresBothMapsAndKeepsTheDeviceInTheShrunkList) {
    input.joysticks.assign(2, {});
    for (InputMapInf& map : g_mother.config.maps) map.slots[InputMapInf::kKeyboard] = kVkA;
    KeyConfigTaskInf* k = Open();
    inputTask->maps[1].slots[0] = 9;
    StepUntil(k, KeyConfigTaskInf::kDevicePage, 2);
    Tap(0x25);
    ASSERT_EQ(k->deviceChoice[0], 0);
    Tap(0x25);
    ASSERT_EQ(k->deviceChoice[0], 2);
    // The second pad is unplugged, then everything is reset.
    input.joysticks[1].attached = false;
    Tap(0x28);
    Tap(kVkReturn);
    ASSERT_EQ(inputTask->GetDeviceCount(), 2);
    EXPECT_LT(k->deviceChoice[0], 2);
    Step();
    EXPECT_EQ(inputTask->GetButtonSlot(0), k->deviceChoice[0]);
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(std::memcmp(&g_mother.config.maps[slot], &g_defaultInputMap, sizeof(InputMapInf)),
                  0);
        EXPECT_EQ(
            std::memcmp(inputTask->GetPadRecord(slot), &g_defaultInputMap, sizeof(InputMapInf)), 0);
    }
}

}  // namespace
