// The manual: an index of nine pages, each a full picture loaded on demand
// from "help_NN.png" into the page texture of "help.anm". Its owner (the
// title, the pause menu) places it, polls Finished() and deletes it.
#pragma once

#include <cstdint>
#include <string>

#include "core/func.h"
#include "core/timer.h"
#include "menu/menucursor.h"
#include "menu/pagegroup.h"
#include "sprite/sprtlib.h"

// A page file's picture into the page texture: cleared first, so a missing or
// unreadable page shows empty.
void helpShowPicture(SprtGroupTexInf* texture, const uint8_t* data, int size);

class HelpInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 16;
    static constexpr int kDrawPriority = 92;
    static constexpr int kSlot = 14;
    static constexpr const char* kFile = "help.anm";
    static constexpr const char* kGroupName = "help";
    static constexpr int kPages = 9;
    static constexpr int kSprites = 14;
    static constexpr int kPageSprite = 13;
    static constexpr int kPageTexture = 1;
    static constexpr int kInputDelay = 20;
    static constexpr int kCloseFrames = 30;

    enum State : int { kStarting = 0, kRunning = 1, kClosing = 2 };
    enum SubState : int {
        kSetUp = 0,
        kIndex = 1,
        kLoading = 2,
        kLoaded = 3,
        kPage = 4,
        kTurning = 5,
    };

    static HelpInf* Create();
    static HelpInf* GetInstance() { return instance_; }

    HelpInf();
    ~HelpInf() override;
    int Init();

    bool Finished() const { return finished != 0; }
    // "help_01.png" for page 0.
    static std::string PageFileName(int page);

    int Calc();
    int Draw() { return kFuncNext; }

    int state = kStarting;
    int subState = kSetUp;
    Timer timer;
    MenuCursorInf cursor;
    SprtID sprites[kSprites] = {};
    int finished = 0;
    float x = 0.0f;

  private:
    void SetSubState(int n);
    void CreateSprite(int n);
    void ShowIndex();
    void RunIndex();
    void LoadPage();
    void ShowPage();
    void RunPage();

    PageGroupLoader loader_;
    static inline HelpInf* instance_ = nullptr;
};
