// Input: the keyboard and every pad turned into 32-bit button words once per
// frame, with the derived words the game and the menus test (pressed,
// released, held, auto-repeat). All devices are merged: the first player's
// word is the keyboard OR every pad.
#pragma once

#include <cstdint>

#include "core/config.h"
#include "core/func.h"
#include "platform/input.h"

// Button bits; the same in every word.
enum InputButton : uint32_t {
    kButtonShot = 0x1,
    kButtonBomb = 0x4,
    kButtonSlow = 0x8,
    kButtonUp = 0x10,
    kButtonDown = 0x20,
    kButtonLeft = 0x40,
    kButtonRight = 0x80,
    kButtonPause = 0x100,
    kButtonSnapshot = 0x40000,
    kButtonEnter = 0x80000,
    kButtonEnd = 0x200000,
    // What the menus take as confirm and as cancel (bit 0x2 is never set).
    kButtonsConfirm = 0x80001,
    kButtonsCancel = 0x106,
};

// One button record: the live words of a device or a merge, and the game
// words the replay task fills from them (or from a replay).
struct InputStateInf {
    static constexpr int kBits = 32;
    static constexpr int kHeldFrames = 8;
    static constexpr int kRepeatStart = 26;

    uint32_t current = 0;  // live buttons this frame
    uint32_t previous = 0;
    uint32_t repeat8 = 0;   // pulses from frame 26, then every 8 frames
    uint32_t repeat12 = 0;  // pulses from frame 26, then every 12 frames
    uint32_t pressed = 0;
    uint32_t released = 0;
    uint32_t repeat8Count[kBits] = {};
    uint32_t repeat12Count[kBits] = {};
    uint32_t gameRepeatCount[kBits] = {};
    uint32_t holdCount[kBits] = {};  // frames held, unbounded
    uint32_t gameHoldCount[kBits] = {};
    uint32_t spare = 0;
    // Game words.
    uint32_t gameHeld = 0;
    uint32_t gamePrevious = 0;
    uint32_t gameRepeat8 = 0;
    uint32_t gamePressed = 0;
    uint32_t gameReleased = 0;
    uint32_t held8 = 0;  // live bits held for 8 frames or more
    uint32_t gameHeld8 = 0;
    int32_t lastDeviceType = 0;
    uint32_t zero = 0;

    // Derives the repeat, held8, pressed and released words from current and previous.
    void Update();
    // previous = current, current = buttons, then Update.
    void Push(uint32_t buttons);
    // The game words' repeat8, held8, pressed and released from gameHeld and
    // gamePrevious, on the game counters (the replay task's step).
    void UpdateGameWords();
    // The hold counters and every derived word back to zero.
    void ClearDerived();

    uint32_t TestHeld(uint32_t mask) const { return mask & gameHeld; }
    uint32_t TestPressed(uint32_t mask) const { return mask & gamePressed; }
    // The live words, for menus and system keys.
    uint32_t IsPressed(uint32_t mask) const { return mask & pressed; }
    uint32_t IsPressedOrRepeat(uint32_t mask) const { return mask & (pressed | repeat8); }
};

class InputInf;

// One detected device and its own button record.
struct InputDeviceInf {
    enum Type : int32_t { kKeyboard = 0, kDirectInput = 1, kXInput = 2 };

    int32_t type = kKeyboard;
    int32_t position = 0;       // in the device list
    int32_t joystickSlot = -1;  // DirectInput-style pads: the platform's joystick slot
    int32_t xinputUser = -1;    // XInput-style pads: 0..3
    InputStateInf state;
    // Keyboard: the key states; pads: 128 at every pressed button. The
    // key-configuration menu sees through it which key or button is down.
    uint8_t keys[256] = {};

    // Reads the device into its record; answers the bits it reported.
    uint32_t Read(const InputMapInf& map);
};

class InputInf : public TaskInf {
  public:
    static constexpr int kMaxDevices = 12;
    static constexpr int kMaxPadsPerKind = 4;
    static constexpr int kRecordCount = 4;
    // Global records.
    static constexpr int kRecordPlayer1 = 0;  // keyboard OR every pad
    static constexpr int kRecordMerged = 2;   // the same merge; the settings dialog's poll
    static constexpr int kRecordPads = 3;     // every pad, no keyboard

    static InputInf* Create();
    InputInf();
    ~InputInf() override;
    // Creation protocol: Init is Start.
    int Init() { return Start(); }
    int Start();

    // The per-frame read of every device into the global records; 1.
    int Update();
    // Builds the device list again and clamps the chosen device to it.
    void DetectPads();
    void ReleaseDirectInput();

    // Display name of a key (kind 0), DirectInput button (kind 1) or XInput
    // button (kind 2). The text stays valid at least until the calling thread
    // asks again.
    static const char* KeyName(int kind, int index);
    // Whether a key has a meaning of its own besides the map (the screenshot
    // and end keys, the keypad's directions): a map slot may not take it.
    static bool IsFixedKey(int virtualKey);

    // Device chosen for player slot 0; slot 1 has none (-1).
    int GetAssignedDevice(int player) const;
    int GetButtonSlot(int player) const { return GetAssignedDevice(player); }
    // Chooses the device of player slot 0 (clamped to the list) and keeps it
    // in the configuration.
    void SetPlayerDevice(int player, int device);
    // Index of the global record that player's game code reads, or -1.
    int GetPlayerDevice(int player) const;
    InputMapInf* GetPadRecord(int i);

    // Player 1's live presses since the last call: a fast-forwarded replay
    // runs the input several times before a frame is drawn, and a key
    // pressed in the first of them reads as held in the last.
    uint32_t TakePressesSinceLastTaken();

    int GetDeviceCount() const { return deviceCount; }
    const InputDeviceInf& GetDevice(int i) const { return devices[i]; }

    uint32_t updateCount = 0;
    int32_t deviceCount = 0;
    int32_t lastDeviceType = 0;  // type of the last device that reported a button
    InputDeviceInf devices[kMaxDevices];
    // Device of player 1, of player 2 (-1), the last device type, and the
    // global record each player reads.
    int32_t assignment[5] = {0, -1, 0, kRecordPlayer1, -1};
    InputMapInf maps[4];  // 0, 1 from the configuration; 2, 3 the defaults

  private:
    static int Idle(void*) { return kFuncRemove; }
    uint32_t untakenPresses_ = 0;
    void ClampPlayerDevice(int device);
};

extern InputInf* g_inputTask;
// The four global records and the table every module reads them through.
extern InputStateInf g_inputRecords[InputInf::kRecordCount];
extern InputStateInf* g_inputState[InputInf::kRecordCount];
// The default button map, from start-up (the key-configuration menu resets from it).
extern InputMapInf g_defaultInputMap;

// At start-up: looks for the first two controllers; 0 and the supervisor's
// joystick bit set when either answers, 1 and the bit cleared otherwise.
int joyDetect();
// At start-up: keys held now do not count until they are released.
void keyClearHeld();
// The settings dialog's poll, before the input task exists: controllers 0
// and 1 into records 0 and 1, gamepads, their merge into record 2; answers
// record 2's live word.
uint32_t inputPollForDialog();

// The record player 1's device reads into; null for a device mapped to none.
InputStateInf* inputPlayerState();

// The input platform in use (the null one when none is installed).
plat::Input& inputPlatform();
