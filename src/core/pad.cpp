/*
 * Polls the input devices and folds their buttons into four shared records, from which edges and
 * auto-repeat are derived. DetectPads must build the device list first, with the keyboard at index
 * 0. Update then refreshes the platform once, lets each device read itself through a button map,
 * ORs the results into the records and derives their words last. Readers reach the records through
 * g_inputState. The settings dialog has its own poll, which fills the same records without a
 * device list or a map. The kLockInput lock covers the device list and both polls.
 */
#include "core/pad.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/frametrace.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "platform/null/null_input.h"
#include "platform/platform.h"

InputInf* g_inputTask = nullptr;
InputStateInf g_inputRecords[InputInf::kRecordCount];
InputStateInf* g_inputState[InputInf::kRecordCount] = {&g_inputRecords[0], &g_inputRecords[1],
                                                       &g_inputRecords[2], &g_inputRecords[3]};
// Filled during static initialisation, so it is ready when the InputInf constructor copies it into
// all four maps.
InputMapInf g_defaultInputMap = [] {
    InputMapInf map;
    map.SetDefaults();
    return map;
}();

InputStateInf* inputPlayerState() {
    int record = InputInf::kRecordPlayer1;
    if (g_inputTask != nullptr) record = g_inputTask->GetPlayerDevice(0);
    if (record < 0 || record >= InputInf::kRecordCount) return nullptr;
    return g_inputState[record];
}

plat::Input& inputPlatform() {
    return *plat::Get().input;
}

namespace {

// Buttons of the map's four pad slots and eight keyboard slots, in slot order.
constexpr uint32_t kPadSlotBits[4] = {kButtonShot, kButtonBomb, kButtonSlow, kButtonPause};
constexpr uint32_t kKeySlotBits[8] = {kButtonShot, kButtonBomb, kButtonSlow, kButtonPause,
                                      kButtonUp,   kButtonDown, kButtonLeft, kButtonRight};

// Keys with a fixed meaning besides the map.
constexpr struct {
    uint8_t virtualKey;
    uint32_t buttons;
} kFixedKeys[] = {
    {0x68, kButtonUp},                   // keypad 8
    {0x67, kButtonUp | kButtonLeft},     // keypad 7
    {0x69, kButtonUp | kButtonRight},    // keypad 9
    {0x62, kButtonDown},                 // keypad 2
    {0x61, kButtonDown | kButtonLeft},   // keypad 1
    {0x63, kButtonDown | kButtonRight},  // keypad 3
    {0x64, kButtonLeft},                 // keypad 4
    {0x66, kButtonRight},                // keypad 6
    {0x24, kButtonSnapshot},             // Home
    {'P', kButtonSnapshot},
    {0x0D, kButtonEnter},
    {0x23, kButtonEnd},  // End
    {'R', kButtonEnd},
};

// One index runs through kXInputMasks, kXInputNames, the map's XInput slots and the pad part of
// InputDeviceInf::keys. Reordering one table without the others would show one button and act on
// another, and would change what stored maps mean.
constexpr int kXInputButtons = 12;
// Mask in the pad word of each XInput button index.
constexpr uint32_t kXInputMasks[kXInputButtons] = {plat::xpad::kA,
                                                   plat::xpad::kB,
                                                   plat::xpad::kX,
                                                   plat::xpad::kY,
                                                   plat::xpad::kLeftShoulder,
                                                   plat::xpad::kRightShoulder,
                                                   0x10000,
                                                   0x20000,
                                                   plat::xpad::kLeftThumb,
                                                   plat::xpad::kRightThumb,
                                                   plat::xpad::kStart,
                                                   plat::xpad::kBack};
constexpr const char* kXInputNames[kXInputButtons] = {
    "A", "B", "X", "Y", "LB", "RB", "LT", "RT", "L_THUMB", "R_THUMB", "START", "BACK"};

constexpr uint8_t kTriggerThreshold = 29;  // a trigger counts above this
constexpr int16_t kStickThreshold = 7848;  // a stick counts above this or at minus one less

constexpr int kJoystickButtonsShown = 32;  // in the key-state array

// The pad word: the buttons, the triggers as two more bits and the left stick
// as the D-pad.
uint32_t GamepadWord(const plat::GamepadState& pad) {
    uint32_t word = pad.buttons;
    // The two trigger bits, 0x10000 and 0x20000, lie above the sixteen XInput button bits, so they
    // cannot collide with a real button.
    if (pad.leftTrigger > kTriggerThreshold) word |= kXInputMasks[6];
    if (pad.rightTrigger > kTriggerThreshold) word |= kXInputMasks[7];
    if (pad.thumbLY > kStickThreshold) word |= plat::xpad::kDpadUp;
    // The extra one keeps the dead zone even: 7849 and -7849 both count as a push, 7848 and -7848
    // do not.
    if (pad.thumbLY <= -kStickThreshold - 1) word |= plat::xpad::kDpadDown;
    if (pad.thumbLX > kStickThreshold) word |= plat::xpad::kDpadRight;
    if (pad.thumbLX <= -kStickThreshold - 1) word |= plat::xpad::kDpadLeft;
    return word;
}

// Each direction is tested by itself, so a diagonal yields two bits. It needs no map, which lets
// the settings dialog share it with GamepadButtons.
uint32_t DpadButtons(uint32_t word) {
    uint32_t buttons = 0;
    if (word & plat::xpad::kDpadUp) buttons |= kButtonUp;
    if (word & plat::xpad::kDpadDown) buttons |= kButtonDown;
    if (word & plat::xpad::kDpadLeft) buttons |= kButtonLeft;
    if (word & plat::xpad::kDpadRight) buttons |= kButtonRight;
    return buttons;
}

uint32_t KeyboardButtons(const uint8_t* keys, const InputMapInf& map) {
    // The range test has to come first, because a map slot is used directly as an index into the
    // 256 key states. A slot outside 0..255 thus acts as unbound.
    auto down = [keys](int vk) { return InRange(vk, 256) && (keys[vk] & plat::kKeyDown); };
    uint32_t buttons = 0;
    for (int i = 0; i < 8; ++i) {
        if (down(map.slots[InputMapInf::kKeyboard + i])) buttons |= kKeySlotBits[i];
    }
    // Fixed keys are added on top of the mapped ones, so they work whatever the map holds, and a
    // key found in both places sets the bits of both.
    for (const auto& key : kFixedKeys) {
        if (down(key.virtualKey)) buttons |= key.buttons;
    }
    return buttons;
}

uint32_t JoystickButtons(const plat::JoystickState& pad, const InputMapInf& map,
                         const ConfigInf& config) {
    uint32_t buttons = 0;
    for (int i = 0; i < 4; ++i) {
        // The slot holds a button number, not a mask; a number outside the pad's button array
        // leaves the action unbound.
        int b = map.slots[InputMapInf::kDirectInput + i];
        if (InRange(b, plat::JoystickState::kButtons) && (pad.buttons[b] & plat::kKeyDown)) {
            buttons |= kPadSlotBits[i];
        }
    }
    // The comparison is strict: with a threshold of 600, 601 is right, -601 is left and 600 is
    // still neutral. Positive y means down here, while in GamepadWord positive thumbLY means up.
    if (pad.x > config.stickThresholdX) buttons |= kButtonRight;
    if (pad.x < -config.stickThresholdX) buttons |= kButtonLeft;
    if (pad.y > config.stickThresholdY) buttons |= kButtonDown;
    if (pad.y < -config.stickThresholdY) buttons |= kButtonUp;
    return buttons;
}

uint32_t GamepadButtons(uint32_t word, const InputMapInf& map) {
    uint32_t buttons = DpadButtons(word);
    for (int i = 0; i < 4; ++i) {
        // The slot is an index into kXInputMasks, so the value 6 tests 0x10000, the left trigger,
        // just like an ordinary button.
        int b = map.slots[InputMapInf::kXInput + i];
        if (InRange(b, kXInputButtons) && (word & kXInputMasks[b])) buttons |= kPadSlotBits[i];
    }
    return buttons;
}

// Names of the virtual keys; "*<code>" for a key without one.
struct KeyNameTable {
    // Twelve bytes hold the longest name below, nine characters, with its terminator; a longer one
    // would be cut by snprintf.
    char names[256][12];
    KeyNameTable() {
        // Every entry gets its fallback first, and the later loops overwrite those with a proper
        // name. Running this loop last would wipe the names out.
        for (int vk = 0; vk < 256; ++vk) std::snprintf(names[vk], sizeof names[vk], "*%d", vk);
        static constexpr struct {
            uint8_t vk;
            const char* name;
        } kNamed[] = {
            {1, "MouseL"},      {2, "MouseR"},  {4, "MouseM"},   {5, "MouseX1"},  {6, "MouseX2"},
            {8, "BackSpace"},   {9, "Tab"},     {12, "Clear"},   {13, "Enter"},   {16, "Shift"},
            {17, "Ctrl"},       {18, "Alt"},    {19, "Pause"},   {20, "Caps"},    {21, "Kana"},
            {27, "Esc"},        {28, "Convt"},  {29, "NonConv"}, {32, "Space"},   {33, "PageUp"},
            {34, "PageDown"},   {35, "End"},    {36, "Home"},    {37, "Left"},    {38, "Up"},
            {39, "Right"},      {40, "Down"},   {41, "Select"},  {42, "Print"},   {43, "Execute"},
            {44, "SnapShot"},   {45, "Insert"}, {46, "Del"},     {47, "Help"},    {91, "LWin"},
            {92, "RWin"},       {93, "App"},    {95, "Sleep"},   {106, "Num*"},   {107, "Num+"},
            {108, "Separator"}, {109, "Num-"},  {110, "Num."},   {111, "Num/"},   {144, "NumLock"},
            {145, "Scroll"},    {186, "OEM1"},  {187, "PLUS"},   {188, "COMMA"},  {189, "MINUS"},
            {190, "PERIOD"},    {191, "OEM2"},  {192, "OEM3"},   {219, "OEM4"},   {220, "OEM5"},
            {221, "OEM6"},      {222, "OEM7"},  {223, "OEM8"},   {226, "OEM102"},
        };
        for (const auto& key : kNamed)
            std::snprintf(names[key.vk], sizeof names[key.vk], "%s", key.name);
        for (int d = 0; d < 10; ++d) {
            std::snprintf(names['0' + d], sizeof names[0], "%d", d);
            std::snprintf(names[0x60 + d], sizeof names[0], "Num%d", d);
        }
        for (int c = 'A'; c <= 'Z'; ++c) std::snprintf(names[c], sizeof names[0], "%c", c);
        // F1 lands on 0x70 and F24 on 0x87.
        for (int f = 1; f <= 24; ++f) std::snprintf(names[0x6F + f], sizeof names[0], "F%d", f);
    }
};

// "Button <n>": built once for every joystick button, per thread for anything else.
const char* ButtonName(int index) {
    struct Table {
        char names[plat::JoystickState::kButtons][12];
        Table() {
            for (int i = 0; i < plat::JoystickState::kButtons; ++i) {
                std::snprintf(names[i], sizeof names[i], "Button %d", i);
            }
        }
    };
    // Built on the first call and constant afterwards, so pointers into it stay valid.
    static const Table table;
    if (InRange(index, plat::JoystickState::kButtons)) return table.names[index];
    // An index outside the table is formatted into a buffer of the calling thread. Threads cannot
    // overwrite each other's text, but the next such call on the same thread replaces it.
    thread_local char other[24];
    std::snprintf(other, sizeof other, "Button %d", index);
    return other;
}

// Axis ranges of the first two controllers, taken once for the dialog poll.
struct JoyCaps {
    bool known = false;
    plat::RawJoystickCaps caps;
};
JoyCaps g_joyCaps[plat::Input::kRawJoysticks];

uint32_t RawJoystickButtons(plat::Input& input, int index) {
    plat::RawJoystickState state;
    // A failed read counts as nothing pressed, so the caller's Push reports whatever was held as
    // released.
    if (!input.ReadRawJoystick(index, state)) return 0;
    JoyCaps& caps = g_joyCaps[index];
    // The ranges are asked for again on each poll until the controller answers, then kept.
    // joyDetect may already have filled them.
    if (!caps.known) caps.known = input.GetRawJoystickCaps(index, caps.caps);
    if (!caps.known) return 0;
    // Any of the first four buttons counts as shot, since no map is applied here.
    uint32_t buttons = (state.buttons & 0xF) ? uint32_t{kButtonShot} : 0u;
    auto direction = [](int32_t v, int32_t min, int32_t max, uint32_t low, uint32_t high) {
        // The middle half of the range is the dead zone. For 0..65535 the centre is 32767 and the
        // quarter 16383, so values above 49150 are high, values below 16384 are low, and the rest
        // gives no direction.
        int32_t centre = (min + max) >> 1;
        int32_t quarter = (max - min) >> 2;
        if (v > centre + quarter) return high;
        if (v < centre - quarter) return low;
        return 0u;
    };
    buttons |= direction(state.x, caps.caps.xMin, caps.caps.xMax, kButtonLeft, kButtonRight);
    buttons |= direction(state.y, caps.caps.yMin, caps.caps.yMax, kButtonUp, kButtonDown);
    return buttons;
}

}  // namespace

// ---------------------------------------------------------------------------
// Button records

namespace {

// One button's hold counters for a frame in which it is held: the frames
// held, held8 from frame 8, a repeat pulse in frame 26 and then every period.
bool StepRepeat(uint32_t& count, int period) {
    if (++count < InputStateInf::kRepeatStart) return false;
    // Taking the period off makes the count climb back to 26. With period 8 it drops to 18 and
    // pulses again in frames 34 and 42; with period 12 it drops to 14 and the next pulse is in
    // frame 38.
    count -= static_cast<uint32_t>(period);
    return true;
}

}  // namespace

// The caller sets both previous and current beforehand; this function does not move one into the
// other. Each call counts as one frame of holding, so a second call in the same frame would make
// repeats come early.
void InputStateInf::Update() {
    repeat8 = 0;
    repeat12 = 0;
    held8 = 0;
    for (int b = 0; b < kBits; ++b) {
        uint32_t bit = 1u << b;
        if (!(current & bit)) {
            // Letting go for a single frame restarts the whole wait: the next hold counts from 1
            // and has to reach frame 26 again.
            repeat8Count[b] = 0;
            repeat12Count[b] = 0;
            holdCount[b] = 0;
            continue;
        }
        ++holdCount[b];
        // Tested before StepRepeat raises the count, hence the + 1: in frame 8 the count is still
        // 7. After a pulse the count falls back to 18 at the lowest, so held8 stays set for the
        // rest of the hold.
        if (repeat8Count[b] + 1 >= kHeldFrames) held8 |= bit;
        if (StepRepeat(repeat8Count[b], 8)) repeat8 |= bit;
        if (StepRepeat(repeat12Count[b], 12)) repeat12 |= bit;
    }
    // With previous 0x11 and current 0x14, pressed is 0x04 and released is 0x01; the shared bit
    // 0x10 appears in neither.
    pressed = current & ~previous;
    released = previous & ~current;
}

// Works like Update, but on counters of its own, so a button held in a replay does not disturb the
// live repeat timing. The caller sets gamePrevious and gameHeld first. There is no twelve-frame
// repeat among the game words.
void InputStateInf::UpdateGameWords() {
    gameRepeat8 = 0;
    gameHeld8 = 0;
    for (int b = 0; b < kBits; ++b) {
        uint32_t bit = 1u << b;
        if (!(gameHeld & bit)) {
            gameRepeatCount[b] = 0;
            gameHoldCount[b] = 0;
            continue;
        }
        ++gameHoldCount[b];
        if (gameRepeatCount[b] + 1 >= kHeldFrames) gameHeld8 |= bit;
        if (StepRepeat(gameRepeatCount[b], 8)) gameRepeat8 |= bit;
    }
    gamePressed = gameHeld & ~gamePrevious;
    gameReleased = gamePrevious & ~gameHeld;
}

// The held and previous words are left alone. A button still down at the next Push is therefore
// not reported as pressed again, but its hold and repeat counts start over from 1.
void InputStateInf::ClearDerived() {
    for (int b = 0; b < kBits; ++b) {
        repeat8Count[b] = repeat12Count[b] = gameRepeatCount[b] = 0;
        holdCount[b] = gameHoldCount[b] = 0;
    }
    repeat8 = repeat12 = pressed = released = held8 = 0;
    gameRepeat8 = gamePressed = gameReleased = gameHeld8 = 0;
}

void InputStateInf::Push(uint32_t buttons) {
    // Must precede the assignment to current, or both words would be equal and no press or release
    // would be seen.
    previous = current;
    current = buttons;
    Update();
}

// ---------------------------------------------------------------------------
// Devices

uint32_t InputDeviceInf::Read(const InputMapInf& map) {
    // InputInf::Update already holds this lock when it calls here, so the same thread takes it
    // twice.
    auto guard = LockSlotGuard(kLockInput);
    // Cleared before any read, so a device that fails or is inactive shows no key down, even where
    // its button word is kept.
    std::memset(keys, 0, sizeof keys);
    uint32_t buttons = 0;
    plat::Input& input = inputPlatform();
    switch (type) {
        case kKeyboard:
            // While the application is inactive the word stays 0 and is still pushed below, so
            // keys held during a switch away come out as released.
            if (g_app.active) {
                plat::KeyState state;
                input.ReadKeyboard(state);
                std::memcpy(keys, state.data(), sizeof keys);
                buttons = KeyboardButtons(keys, map);
            }
            break;
        case kDirectInput: {
            plat::JoystickState pad;
            plat::PadRead result = input.ReadJoystick(joystickSlot, pad);
            // A pad that is there but gave no state keeps its last word; an
            // unplugged one lets go of everything.
            if (result == plat::PadRead::Failed) return 0;
            if (result == plat::PadRead::Ok) {
                buttons = JoystickButtons(pad, map, g_mother.config);
                // The key array shows the first 32 buttons; higher ones can still act through the
                // map.
                for (int b = 0; b < kJoystickButtonsShown; ++b) {
                    if (pad.buttons[b] & plat::kKeyDown) keys[b] = 128;
                }
            }
            break;
        }
        case kXInput: {
            plat::GamepadState pad;
            // Unlike the joystick case, any result but Ok leads to a push of 0, so a failed read
            // releases all the buttons of this pad.
            if (input.ReadGamepad(xinputUser, pad) != plat::PadRead::Ok) break;
            uint32_t word = GamepadWord(pad);
            buttons = GamepadButtons(word, map);
            for (int b = 0; b < kXInputButtons; ++b) {
                if (word & kXInputMasks[b]) keys[b] = 128;
            }
            break;
        }
        default:
            break;
    }
    state.Push(buttons);
    return buttons;
}

// ---------------------------------------------------------------------------
// The task

InputInf* InputInf::Create() {
    return taskCreate<InputInf>(MEM_TAG(InputInf));
}

// From here on inputPlayerState follows this task's assignment. The maps hold the defaults until
// Start copies the configured ones.
InputInf::InputInf() {
    DebugTrace("initialize InputInf\n");
    g_inputTask = this;
    for (InputMapInf& map : maps) map = g_defaultInputMap;
}

InputInf::~InputInf() {
    DebugTrace("shutdown InputInf\n");
    RemoveFuncs();
    ReleaseDirectInput();
    frameTraceClose();
    // The test keeps a newer task registered when an older one is destroyed after it.
    if (g_inputTask == this) g_inputTask = nullptr;
}

// The configuration has to be loaded by now: the first two maps are copied from it, and DetectPads
// reads the chosen pad from it and writes the corrected choice back.
int InputInf::Start() {
    DebugTrace("start InputInf\n");
    updateCount = 0;
    // The registered function reads no device; Idle just answers kFuncRemove.
    AttachCalc(funcAddCalcEnabled(2, &Idle, this));
    maps[0] = g_mother.config.maps[0];
    maps[1] = g_mother.config.maps[1];
    maps[2] = g_defaultInputMap;
    maps[3] = g_defaultInputMap;
    DetectPads();
    for (int i = 0; i < kRecordCount; ++i) g_inputState[i] = &g_inputRecords[i];
    return 0;
}

int InputInf::Update() {
    auto guard = LockSlotGuard(kLockInput);
    inputPlatform().Refresh();
    for (int i = 0; i < deviceCount; ++i) {
        InputDeviceInf& device = devices[i];
        // Positions start at 0 and ClampPlayerDevice sets assignment[1] to -1, so with that value
        // every device is read through maps[0].
        const InputMapInf& map = device.position == assignment[1] ? maps[1] : maps[0];
        // Keyboard input leaves the last type as it was. When several pads report in one frame,
        // the one latest in the list wins.
        if (device.Read(map) != 0 && device.type != InputDeviceInf::kKeyboard) {
            lastDeviceType = device.type;
        }
    }
    // Saved for all records before any current word is replaced; Update on the records further
    // down compares the two.
    for (InputStateInf& record : g_inputRecords) record.previous = record.current;

    uint32_t pads = 0;
    // Starts at 1 because DetectPads puts the keyboard at 0. It uses the stored word and not the
    // answer of Read, so a joystick that gave no state this frame still counts with its last
    // buttons.
    for (int i = 1; i < deviceCount; ++i) pads |= devices[i].state.current;
    uint32_t keyboard = deviceCount > 0 ? devices[0].state.current : 0;
    g_inputRecords[kRecordPads].current = pads;
    g_inputRecords[kRecordPads].lastDeviceType = lastDeviceType;
    assignment[2] = lastDeviceType;
    g_inputRecords[kRecordMerged].current = keyboard | pads;
    g_inputRecords[kRecordPlayer1].current = keyboard | pads;

    // Edges come from the merged word, not from each device. If a pad holds shot and the keyboard
    // then presses it too, the bit is already set and no second press is reported.
    for (InputStateInf& record : g_inputRecords) record.Update();
    // Presses pile up over several updates until TakePressesSinceLastTaken collects them.
    untakenPresses_ |= g_inputRecords[kRecordPlayer1].pressed;
    ++updateCount;
    frameTraceFrame(updateCount);
    return 1;
}

uint32_t InputInf::TakePressesSinceLastTaken() {
    auto guard = LockSlotGuard(kLockInput);
    // Reading and clearing under one lock means a press added by Update is neither lost nor handed
    // out twice.
    return std::exchange(untakenPresses_, 0);
}

// Resets the devices with their own records, but not the global ones. A button held across a new
// detection is thus not a fresh press there, while the device's own record does see one.
void InputInf::ReleaseDirectInput() {
    auto guard = LockSlotGuard(kLockInput);
    for (InputDeviceInf& device : devices) device = InputDeviceInf{};
    deviceCount = 0;
    DebugTrace("DirectInput Release\n");
}

void InputInf::DetectPads() {
    ReleaseDirectInput();
    auto guard = LockSlotGuard(kLockInput);
    plat::Input& input = inputPlatform();
    // Appends without a bounds check, which holds because the list gets at most 1 keyboard, 4
    // joysticks and 4 gamepads, 9 of the 12 places. A -1 marks the slot number that the device
    // type does not use.
    auto add = [this](int32_t type, int32_t joystickSlot, int32_t user) {
        InputDeviceInf& device = devices[deviceCount];
        device = InputDeviceInf{};
        device.type = type;
        device.position = deviceCount;
        device.joystickSlot = joystickSlot;
        device.xinputUser = user;
        ++deviceCount;
    };
    add(InputDeviceInf::kKeyboard, -1, -1);

    if (input.EnumeratePads()) {
        g_log.Printf("DirectInput は正常に初期化されました\r\n");
        int joysticks = std::min(input.JoystickCount(), kMaxPadsPerKind);
        for (int slot = 0; slot < joysticks; ++slot) {
            add(InputDeviceInf::kDirectInput, slot, -1);
            g_log.Printf("有効なパッドを発見しました\r\n");
        }
    } else {
        g_log.Printf("DirectInput が使用できません\r\n");
    }
    for (int user = 0; user < kMaxPadsPerKind; ++user) {
        plat::GamepadState pad;
        // Gamepads that do not answer now are left out, so one connected later is not read until
        // DetectPads runs again.
        if (input.ReadGamepad(user, pad) == plat::PadRead::Ok) {
            add(InputDeviceInf::kXInput, -1, user);
        }
    }
    DebugTrace("Pad Num : %d\n", deviceCount);

    // A pad, when there is one, is preferred to the keyboard.
    int device = g_mother.config.selectedPad;
    if (device < 0 || device >= deviceCount) device = 0;
    // With three devices, a stored choice of 5 becomes 0 and then 1, and a stored 0 also becomes
    // 1. A choice of 2 is kept.
    if (device == 0 && deviceCount > 1) device = 1;
    ClampPlayerDevice(device);
}

// Overwrites the configured choice as well, so an index that no longer fits the list is not kept.
// The choice does not limit what is read: Update merges all devices whichever is chosen.
void InputInf::ClampPlayerDevice(int device) {
    if (device < 0 || device >= deviceCount) device = 0;
    assignment[0] = device;
    assignment[1] = -1;
    g_mother.config.selectedPad = device;
}

void InputInf::SetPlayerDevice(int player, int device) {
    auto guard = LockSlotGuard(kLockInput);
    if (player == 0) ClampPlayerDevice(device);
}

int InputInf::GetAssignedDevice(int player) const {
    return player == 0 ? assignment[0] : -1;
}

// Answers a record number for g_inputState, not a device number: assignment[3] for player 0 and
// assignment[4] for player 1.
int InputInf::GetPlayerDevice(int player) const {
    return player == 0 || player == 1 ? assignment[3 + player] : -1;
}

InputMapInf* InputInf::GetPadRecord(int i) {
    return InRange(i, 4) ? &maps[i] : nullptr;
}

// The same index reads differently by kind: 6 is "MouseX2" for the keyboard, "Button 6" for
// DirectInput and "LT" for XInput. XInput indices from 12 to 255 fall through to the key names,
// and whatever is left becomes a button number.
const char* InputInf::KeyName(int kind, int index) {
    static const KeyNameTable keyNames;
    auto guard = LockSlotGuard(kLockInput);
    if (kind == InputDeviceInf::kXInput && InRange(index, kXInputButtons)) {
        return kXInputNames[index];
    }
    if ((kind == InputDeviceInf::kKeyboard || kind == InputDeviceInf::kXInput) &&
        InRange(index, 256)) {
        return keyNames.names[index];
    }
    return ButtonName(index);
}

// Searches the table that KeyboardButtons acts on, so a key added there is reported as fixed
// without a change here.
bool InputInf::IsFixedKey(int virtualKey) {
    return std::any_of(std::begin(kFixedKeys), std::end(kFixedKeys),
                       [virtualKey](const auto& key) { return key.virtualKey == virtualKey; });
}

// ---------------------------------------------------------------------------
// Start-up and the settings dialog

int joyDetect() {
    plat::Input& input = inputPlatform();
    bool any = false;
    for (int i = 0; i < plat::Input::kRawJoysticks; ++i) {
        g_joyCaps[i].known = input.GetRawJoystickCaps(i, g_joyCaps[i].caps);
        // The query above runs before this test, so the second controller is asked even when the
        // first has answered and both ranges are refreshed.
        any = any || g_joyCaps[i].known;
    }
    if (any) {
        g_mother.flags |= MotherInf::kJoystickPresent;
        return 0;
    }
    g_mother.flags &= ~MotherInf::kJoystickPresent;
    return 1;
}

void keyClearHeld() {
    inputPlatform().ForgetHeldKeys();
}

uint32_t inputPollForDialog() {
    auto guard = LockSlotGuard(kLockInput);
    plat::Input& input = inputPlatform();
    input.Refresh();
    InputStateInf& merged = g_inputRecords[InputInf::kRecordMerged];
    // Record 2 cannot use Push, because its new word is known only after all pads are read; its
    // previous word is saved by hand first.
    merged.previous = merged.current;
    for (int i = 0; i < plat::Input::kRawJoysticks; ++i) {
        // The controller number doubles as the record number, so kRawJoysticks must not exceed 2,
        // or this loop would write into the merged record.
        g_inputRecords[i].Push(RawJoystickButtons(input, i));
    }
    uint32_t pads = 0;
    for (int user = 0; user < InputInf::kMaxPadsPerKind; ++user) {
        plat::GamepadState pad;
        if (input.ReadGamepad(user, pad) != plat::PadRead::Ok) continue;
        uint32_t word = GamepadWord(pad);
        pads |= DpadButtons(word);
        // The four face buttons all confirm here, whatever the map says; shoulder buttons and
        // triggers do nothing in the dialog.
        if (word & (plat::xpad::kA | plat::xpad::kB | plat::xpad::kX | plat::xpad::kY)) {
            pads |= kButtonShot;
        }
    }
    merged.current = g_inputRecords[0].current | g_inputRecords[1].current | pads;
    merged.Update();
    return merged.current;
}
