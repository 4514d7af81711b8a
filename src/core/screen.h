// The screen task: short-lived whole-screen effects. Fades to a colour and
// back, a held colour, and the playfield camera's shake. Each runs on its own
// frame clock, so the game speed stretches it, and deletes itself when done.
#pragma once

#include <cstdint>

#include "core/func.h"
#include "core/timer.h"

// While not 0, fades (kinds 0-5) and the shake (kind 8) end at once. The game
// task counts it down.
extern int g_screenHold;

// One untextured rectangle in back-buffer pixels, moved by the sprite
// manager's current view offset and blended over what is drawn.
void rectFill(float x0, float y0, float x1, float y1, uint32_t argb);

class ScreenInf : public TaskInf {
  public:
    enum Kind : int {
        kFadeFromView2 = 0,    // kind 3 drawn through view 2
        kShakeRamp = 1,        // shake from amplitude `colour` to `p2`
        kFadeTo = 2,           // to the colour, held two frames past the end
        kFadeFrom = 3,         // from the colour
        kFlash = 4,            // playfield flashes of p2's colour, `colour` times
        kFadeToView2 = 5,      // kind 2 drawn through view 2
        kDarken = 6,           // to half dark until closed (whole screen)
        kDarkenPlayfield = 7,  // the same over the playfield
        kShake = 8,            // shake: amplitude `duration`, ramp in/hold/ramp out
        kHold = 9,             // the colour for `duration` frames
    };
    static constexpr int kKindCount = 10;
    static constexpr int kCalcPriority = 24;
    static constexpr int kDefaultDrawPriority = 105;
    // A shake writes one set of view offsets; the views hold one.
    static constexpr int kCameraSlots = 1;

    // Null for a kind outside 0..9, a camera slot the views do not have, or
    // when the task cannot be made.
    static ScreenInf* Create(int kind, int duration, int colour, int p2, int p3, int drawPriority,
                             int cameraSlot = 0);
    static ScreenInf* CreateDefault(int kind, int duration, int colour, int p2, int p3);

    ~ScreenInf() override;
    int Init(int kind, int duration, int colour, int p2, int p3, int drawPriority);
    int Calc();
    int Draw();
    // Kinds 6 and 7: lighten again and end.
    void Close() { closing_ = true; }

    int Kind() const { return kind_; }
    int Alpha() const { return alpha_; }
    const Timer& Clock() const { return clock_; }

  private:
    static void Release(void* self);
    // The shake's two draws from the presentation generator, written into
    // the views at amplitude s.
    void WriteShake(float s);
    int CalcFade(bool fadeTo);
    int CalcFlash();
    int CalcDarken();
    int CalcShake();
    int CalcShakeRamp();

    int kind_ = 0;
    int alpha_ = 0;
    int duration_ = 0;
    int colour_ = 0;
    int param2_ = 0;
    int param3_ = 0;
    bool closing_ = false;
    int closeStart_ = 0;  // clock when the closing began
    Timer clock_{};
    int cameraSlot_ = 0;
};
