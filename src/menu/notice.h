// One notice page over the title's main menu (for example a stone that can
// now be equipped a second time): a framed panel with a title line and a
// description line, closed by confirm. The title polls Finished() and
// deletes the task, then opens the next pending notice.
#pragma once

#include <string>

#include "core/func.h"
#include "core/timer.h"
#include "menu/menucursor.h"
#include "menu/pagegroup.h"
#include "sprite/sprtlib.h"

class NoticeInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 16;
    static constexpr int kDrawPriority = 92;
    static constexpr int kSlot = 14;
    static constexpr int kSpareSlot = 22;
    static constexpr const char* kFile = "notice.anm";
    static constexpr const char* kGroupName = "notice";
    static constexpr int kSprites = 7;
    static constexpr int kPanelSprite = 0;
    static constexpr int kFrameSprite = 4;
    static constexpr int kTitleSprite = 5;
    static constexpr int kTextSprite = 6;
    static constexpr int kTextTexture = 1;
    static constexpr int kIds = 99;
    static constexpr int kLastId = 8;  // ids above have no texts
    static constexpr int kSoundOpen = 83;
    static constexpr uint32_t kTextColour = 0xFFFFD080u;
    static constexpr int kTitleFont = 7;
    static constexpr int kTextFont = 8;
    static constexpr int kInputDelay = 20;
    static constexpr int kCloseFrames = 30;
    static constexpr const char* kMissingData =
        "画面構成データが見つかりません。データが壊れています\r\n";

    enum State : int { kStarting = 0, kShown = 1, kClosing = 2 };
    enum SubState : int { kSetUp = 0, kWaiting = 4 };

    struct Texts {
        std::string title;  // code page 932
        std::string text;
    };
    // The lines of a notice id; both empty for ids without texts.
    static Texts TextsOf(int id);

    static NoticeInf* Create(int id);
    static NoticeInf* GetInstance() { return instance_; }

    NoticeInf();
    ~NoticeInf() override;
    int Init(int id);

    bool Finished() const { return finished != 0; }

    int Calc();
    int Draw() { return kFuncNext; }

    int state = kStarting;
    int subState = kSetUp;
    Timer timer;
    MenuCursorInf cursor;
    SprtID sprites[kSprites] = {};
    SprtID extraSprite{};
    int finished = 0;
    float x = 0.0f;
    int noticeId = 0;

  private:
    void SetUp();
    void Print(int sprite, int font, const std::string& text);

    PageGroupLoader loader_;
    bool missingLogged_ = false;
    static inline NoticeInf* instance_ = nullptr;
};

// The scene tear-down's step for the manual and the notice pages.
void pageScreensDelete();
