// The options menu, opened from the title and from the pause menu: screen
// mode, music and effect volumes, the key configuration, defaults. The
// configuration file is written whole when the menu goes.
#pragma once

#include "core/func.h"
#include "core/mathutil.h"
#include "core/timer.h"
#include "menu/menucursor.h"

struct PauseHooks;

class OptionTaskInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 10;
    static constexpr int kDrawPriority = 94;
    static constexpr int kVolumeStep = 5;
    static constexpr int kDefaultMusicVolume = 100;
    static constexpr int kDefaultSeVolume = 80;
    static constexpr int kSeSample = 2;  // heard while the cursor rests on "SE Vol"

    enum Item : int {
        kScreen = 0,
        kBgmVol = 1,
        kSeVol = 2,
        kKeyConfig = 3,
        kDefault = 4,
        kQuit = 5,
        kItems = 6
    };
    enum State : int {
        kStart = 0,
        kOpening = 1,
        kMenu = 2,
        kToKeyConfig = 3,
        kModeChange = 4,
        kLeaving = 5
    };
    static constexpr const char* kItemTexts[kItems] = {"Screen",     "BGM Vol", "SE Vol",
                                                       "Key Config", "Default", "Quit"};

    // The menu with its texts at `origin`; null when memory runs out.
    static OptionTaskInf* Create(const FVector& origin);
    static OptionTaskInf* GetInstance() { return instance_; }

    OptionTaskInf();
    ~OptionTaskInf() override;
    int Init(const FVector& origin);

    // Hands both volume percentages of the configuration to the sound manager
    // and lets the playing music take them.
    static void ApplyVolume();

    // Window mode steps: right and left from `mode` on a desktop of size class k.
    static int NextWindowMode(int mode, int k);
    static int PrevWindowMode(int mode, int k);
    // A volume one step down (never below 0) or up (never above 100).
    static int VolumeDown(int v) { return v > kVolumeStep - 1 ? v - kVolumeStep : 0; }
    static int VolumeUp(int v) { return v + kVolumeStep > 100 ? 100 : v + kVolumeStep; }

    int Calc();
    int Draw();

    int GetState() const { return state; }

    MenuCursorInf cursor;
    Timer stateTimer;
    FVector origin{};
    Timer itemFlash;
    Timer keyConfigFlash;
    int fromPause = 0;
    int state = kStart;

  private:
    void SetState(int n);
    void RunMenu();
    void ChangeWindowMode(int mode);
    void StepVolume(int item, bool up);

    static inline OptionTaskInf* instance_ = nullptr;
};

// Lets the pause menu open the options over the game (the pause key then
// leaves them too).
void optionsFillPauseHooks(PauseHooks& hooks);
