// The key configuration, opened from the options menu. Its first page picks
// the device that plays (the keyboard or a detected pad), resets every
// assignment or leaves; its second page assigns the game's buttons of that
// device. Assignments go to the input manager's map of player slot 0 and to
// the configuration, which is written when the task goes.
#pragma once

#include <cstdint>

#include "core/func.h"
#include "core/mathutil.h"
#include "core/timer.h"
#include "menu/menucursor.h"

class KeyConfigTaskInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 10;
    static constexpr int kDrawPriority = 94;
    // On the keyboard page a key is taken at most once per this many frames.
    static constexpr int kCaptureFrames = 15;
    static constexpr int kPadDefaultFrames = 20;
    static constexpr int kPageDelay = 10;
    static constexpr int kLeaveFrames = 10;
    static constexpr int kPadButtons = 31;
    static constexpr int kKeyEntries = 8;  // shot, spell card, slow, pause, up, down, left, right
    static constexpr int kPadEntries = 4;
    // The working tables, in the order of the button maps.
    enum Table : int { kTableDirectInput = 0, kTableXInput = 1, kTableKeyboard = 2, kTables = 3 };
    enum State : int { kStart = 0, kDevicePage = 1, kButtonPage = 2, kLeaving = 3 };
    enum DeviceItem : int { kDeviceSetting = 0, kAllReset = 1, kDeviceQuit = 2, kDeviceItems = 3 };
    enum PadItem : int { kPadDefault = 4, kPadQuit = 5, kPadItems = 6 };
    static constexpr int kKeyQuit = 8;
    static constexpr int kKeyItems = 9;
    // Virtual-key codes the keyboard page reads, tested in this order (mouse
    // buttons first, the arrows last); those the input keeps for itself
    // (`InputInf::IsFixedKey`) are refused.
    static constexpr int kAssignableKeys = 72;
    static const uint8_t kKeyOrder[kAssignableKeys];

    // The configuration with its texts at `origin`; null when memory runs out.
    static KeyConfigTaskInf* Create(const FVector& origin);
    static KeyConfigTaskInf* GetInstance() { return instance_; }

    KeyConfigTaskInf();
    ~KeyConfigTaskInf() override;
    int Init(const FVector& origin);

    // Puts `code` on `item` of the table being set; an entry already holding
    // it takes the item's old code, so no code is held twice.
    void AssignButton(int item, int code);

    int Calc();
    int Draw();

    int GetState() const { return state; }
    int GetSubState() const { return subState; }
    // The working table of the device being set (by its kind).
    int Table() const;
    int16_t Entry(int item) const { return tables[Table()][item]; }

    MenuCursorInf cursor;
    int16_t tables[kTables][kKeyEntries] = {};
    Timer stateTimer;
    Timer subTimer;
    FVector origin{};
    Timer itemFlash;
    int state = kStart;
    int subState = 0;
    int deviceChoice[2] = {0, -1};
    int returnItem = 0;
    int redetect = 1;
    // The kept key last refused on the keyboard page, while it is held.
    int refusedKey = -1;

  private:
    void SetState(int n);
    void SetSubState(int n);
    void RunDevicePage();
    void RunButtonPage();
    void RunKeyboardItems();
    void RunPadItems();
    void FinishButtonPage();
    void Leave();
    // Detects the pads again and keeps the chosen device inside the new list.
    void Redetect();
    // The device kind of player slot 0 (0 keyboard, 1 DirectInput, 2 XInput).
    int DeviceKind() const;
    void DrawDevicePage();
    void DrawButtonPage();

    static inline KeyConfigTaskInf* instance_ = nullptr;
};
