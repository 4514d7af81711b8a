// Score pop-ups: a value floating up from where points were won, drawn digit
// by digit through one stand-alone sprite of the on-screen text group, so a
// pop-up costs no sprite of the pool. A ring of ten; the eleventh replaces
// the oldest.
#pragma once

#include <cstdint>

#include "core/func.h"
#include "core/mathutil.h"
#include "core/timer.h"
#include "sprite/sprtlib.h"

struct GameModuleRow;
struct GameSideInf;

class SmallScoreInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 25;
    static constexpr int kDrawPriority = 51;
    static constexpr int kSlots = 10;
    static constexpr int kMaxDigits = 10;
    static constexpr uint8_t kSignGlyph = 10;
    static constexpr int kLifetime = 60;
    static constexpr int kFirstSprite = 289;  // then 300 and 310 as a digit fades
    static constexpr int kDrawLayer = 21;
    static constexpr float kPitch = 8.0f;

    struct Popup {
        uint8_t digits[kMaxDigits] = {};  // least significant first
        FVector pos{};
        float speedY = 0.0f;
        uint32_t colour = 0;
        Timer age{};
        uint8_t active = 0;
        uint8_t digitCount = 0;
    };

    static SmallScoreInf* Create(int side);
    static void DeleteForSide(int side);

    SmallScoreInf() = default;
    ~SmallScoreInf() override;
    int Init(int side);

    // A negative value shows the sign glyph alone.
    void Add(const FVector& pos, int value, uint32_t colour);
    int Calc();
    int Draw();

    // The digit's picture at `age` with n digits still to draw (this one
    // included); -1 once it is no longer drawn.
    static int DigitSprite(uint8_t digit, int age, int n);
    // Alpha by the squared distance from the player.
    static int AlphaForDistanceSq(int d2);

    SprtGroupInf* digitGroup = nullptr;
    int nextSlot = 0;
    SprtInf digitSprite{};
    Popup popups[kSlots];
    int side = 0;
    GameSideInf* sideTable = nullptr;
};

// The game task's row: create (side 0), enable, disable, destroy.
void smallScoreFillModuleRow(GameModuleRow& row);
