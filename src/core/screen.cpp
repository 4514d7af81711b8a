/*
 * Runs timed screen effects as tasks and paints the rectangles they draw. Create builds a task and
 * Init hooks it up; from then on Calc turns the frame clock into an alpha or a shake offset, and
 * Draw paints that alpha over the frame or the playfield. The two shake kinds have no draw entry
 * and write straight into the views of g_mother. The integer arguments change meaning with the
 * kind: colour_ may be a colour, a flash count, an amplitude or a ramp length. An effect ends when
 * Calc returns kFuncRelease.
 */
#include "core/screen.h"

#include "core/main.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/rand.h"
#include "game/game.h"
#include "sprite/sprtlib.h"

int g_screenHold = 0;

namespace {

// Frames a darkening takes to lighten again once closed.
constexpr int kLightenFrames = 8;
constexpr int kDarkAlpha = 128;

// Whether a shake may advance this frame: only while a game runs unpaused.
bool GameRunsFreely() {
    const GameInf* game = g_gameTask;
    // Without a game task a kShake neither advances nor ends.
    if (game == nullptr) return false;
    return (game->gameFlags & (GameInf::kLoading | GameInf::kPaused | GameInf::kStageClear)) == 0;
}

bool GameIsLoading() {
    return g_gameTask != nullptr && g_gameTask->IsLoading();
}

// The frame's size (the logical screen's before a layout).
float ScreenWidth() {
    const int w = g_app.Space().FrameWidth();
    return static_cast<float>(w > 0 ? w : AppInf::kLogicalWidth);
}

float ScreenHeight() {
    const int h = g_app.Space().FrameHeight();
    return static_cast<float>(h > 0 ? h : AppInf::kLogicalHeight);
}

// One shake offset: none, +s or -s, by a draw of 0..2.
float ShakeOffset(float s) {
    // Drawing from the presentation generator leaves the gameplay sequence, which replays
    // reproduce, undisturbed.
    switch (randPresentation().Range(3)) {
        case 1:
            return s;
        case 2:
            return -s;
        default:
            return 0.0f;
    }
}

}  // namespace

void rectFill(float x0, float y0, float x1, float y1, uint32_t argb) {
    FVector a{x0, y0, 0.0f};
    FVector b{x1, y1, 0.0f};
    if (g_sprtCtrl != nullptr) {
        // Sprites batched so far go out first, so the rectangle blends over them.
        g_sprtCtrl->Flush();
        a = g_sprtCtrl->InTarget(a);
        b = g_sprtCtrl->InTarget(b);
    }
    plat::GfxDevice* dev = g_mother.device.get();
    if (dev == nullptr) return;
    // Corners run top left, top right, bottom left, bottom right, the order in which a strip of
    // two triangles covers the rectangle.
    const plat::VertexD quad[4] = {{a.x, a.y, 0.0f, 1.0f, argb},
                                   {b.x, a.y, 0.0f, 1.0f, argb},
                                   {a.x, b.y, 0.0f, 1.0f, argb},
                                   {b.x, b.y, 0.0f, 1.0f, argb}};
    dev->SetStageMode(plat::StageMode::Diffuse);
    dev->SetBlendFunc(plat::Blend::SrcAlpha, plat::Blend::InvSrcAlpha);
    dev->DrawUP<plat::VertexD>(plat::PrimitiveType::TriangleStrip, 2, quad);
    if (g_sprtCtrl != nullptr) {
        // The device state was changed behind the sprite manager's back, so its cached idea of
        // that state is dropped; otherwise it could skip a change the next sprite needs.
        g_sprtCtrl->InvalidateStateCacheA();
        g_sprtCtrl->InvalidateStateByte();
        g_sprtCtrl->InvalidateVertexFormatCache();
        g_sprtCtrl->InvalidateTextureCache();
    }
    dev->SetStageMode(plat::StageMode::Modulate);
}

// ---------------------------------------------------------------------------
// Creation

ScreenInf* ScreenInf::Create(int kind, int duration, int colour, int p2, int p3, int drawPriority,
                             int cameraSlot) {
    if (kind < 0 || kind >= kKindCount) return nullptr;
    if (cameraSlot < 0 || cameraSlot >= kCameraSlots) return nullptr;
    auto* task = MemCtrlInf::New<ScreenInf>(MEM_TAG(ScreenInf));
    if (task == nullptr) return nullptr;
    task->cameraSlot_ = cameraSlot;
    // Init can fail with the calc entry already attached, so the task is deleted here rather than
    // handed out half made.
    if (task->Init(kind, duration, colour, p2, p3, drawPriority) != 0) return taskDelete(task);
    return task;
}

ScreenInf* ScreenInf::CreateDefault(int kind, int duration, int colour, int p2, int p3) {
    return Create(kind, duration, colour, p2, p3, kDefaultDrawPriority, 0);
}

ScreenInf::~ScreenInf() {
    RemoveFuncs();
}

void ScreenInf::Release(void* self) {
    MemCtrlInf::DeleteTask(static_cast<ScreenInf*>(self));
}

int ScreenInf::Init(int kind, int duration, int colour, int p2, int p3, int drawPriority) {
    if (kind < 0 || kind >= kKindCount) return -1;
    kind_ = kind;
    duration_ = duration;
    colour_ = colour;
    param2_ = p2;
    param3_ = p3;
    alpha_ = 0;
    clock_.Set(0);
    AttachCalc(funcAddCalcEnabled(kCalcPriority, &FuncThunk<&ScreenInf::Calc>::Call, this));
    if (calcEntry == nullptr) return -1;
    // The release function hangs on the calc entry, so it is Calc's result, not Draw's, that ends
    // the task.
    calcEntry->SetReleaseFunc(&ScreenInf::Release);
    if (kind != kShakeRamp && kind != kShake) {
        AttachDraw(funcAddDrawEnabled(drawPriority, &FuncThunk<&ScreenInf::Draw>::Call, this));
        if (drawEntry == nullptr) return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Calculation

int ScreenInf::Calc() {
    // The hold cuts off fades, flashes and shakes, but kHold and the two darkenings ignore it and
    // run to their own end.
    const bool held = g_screenHold != 0;
    switch (kind_) {
        case kFadeTo:
        case kFadeToView2:
            return held ? kFuncRelease : CalcFade(true);
        case kFadeFrom:
        case kFadeFromView2:
            return held ? kFuncRelease : CalcFade(false);
        case kFlash:
            return held ? kFuncRelease : CalcFlash();
        case kShakeRamp:
            return held ? kFuncRelease : CalcShakeRamp();
        case kShake:
            return held ? kFuncRelease : CalcShake();
        case kHold:
            alpha_ = 255;
            if (clock_.current >= duration_) return kFuncRelease;
            clock_.Tick();
            return kFuncNext;
        case kDarken:
        case kDarkenPlayfield:
            return CalcDarken();
        default:
            return kFuncRelease;
    }
}

int ScreenInf::CalcFade(bool fadeTo) {
    const int c = clock_.current;
    const float f = clock_.GetFloat();
    if (fadeTo) {
        // The division is reached only with c below duration_, so a duration of 0 goes straight to
        // 255. With duration 30, c = 10 gives 85.
        alpha_ = c < duration_ ? static_cast<int>(f * 255.0f / duration_) : 255;
        // Full colour lasts for clock values duration_ and duration_ + 1; with duration 30 the
        // task ends at 32.
        if (c >= duration_ + 2) return kFuncRelease;
        // The clock stands still while the game loads, so the colour stays over the screen until
        // loading is done.
        if (!GameIsLoading()) clock_.Tick();
        return kFuncNext;
    }
    // A fade of no length is over before it starts (and must not divide by 0).
    if (duration_ <= 0 || c >= duration_) {
        alpha_ = 0;
        return kFuncRelease;
    }
    alpha_ = 255 - static_cast<int>(f * 255.0f / duration_);
    if (alpha_ < 0) alpha_ = 0;
    clock_.Tick();
    return kFuncNext;
}

int ScreenInf::CalcFlash() {
    // The top byte of param2_ is the peak alpha. Shifting it unsigned keeps peaks of 128 and above
    // from turning negative.
    const int top = static_cast<int>(static_cast<uint32_t>(param2_) >> 24);
    const int times = colour_ > 0 ? colour_ : 1;
    const int c = clock_.current;
    if (duration_ <= 0 || c >= duration_ * times) {
        alpha_ = 0;
        return kFuncRelease;
    }
    // Falls from the peak within one flash and jumps back at the next. With peak 128 and duration
    // 10, c = 0 gives 128, c = 5 gives 64, c = 9 gives 13 and c = 10 gives 128 again.
    alpha_ = top - (c % duration_) * top / duration_;
    clock_.Tick();
    return kFuncNext;
}

int ScreenInf::CalcDarken() {
    const int c = clock_.current;
    if (!closing_) {
        alpha_ = duration_ <= 0 || c >= duration_ ? kDarkAlpha : c * kDarkAlpha / duration_;
        if (c < duration_) clock_.Tick();
        // Follows the clock until Close is called, so the first closing frame counts from 0.
        closeStart_ = clock_.current;
        return kFuncNext;
    }
    const int since = c - closeStart_;
    if (since >= kLightenFrames) {
        alpha_ = 0;
        return kFuncRelease;
    }
    // Lightens by 16 a frame: 112 at since = 0, down to 0 at since = 7. One more step releases the
    // task.
    alpha_ = kDarkAlpha - (since + 1) * kDarkAlpha / kLightenFrames;
    clock_.Tick();
    return kFuncNext;
}

void ScreenInf::WriteShake(float s) {
    // Two separate draws, x before y, so the axes move independently and a diagonal, a straight or
    // no shift can come out.
    const float x = ShakeOffset(s);
    const float y = ShakeOffset(s);
    const ScreenSpace space = g_app.Space();
    // Every view a shake moves; the composition view counts in logical pixels.
    static constexpr struct {
        int view;
        bool scaled;
    } kViews[] = {{3, false}, {0, true}, {1, true}, {5, true}};
    for (const auto& v : kViews) {
        ViewInf& view = g_mother.views[v.view];
        // An amplitude of 4 at scale 2 shifts the scaled views by 8 and view 3 by 4.
        view.quadOffsetX = v.scaled ? space.FrameLength(x) : x;
        view.quadOffsetY = v.scaled ? space.FrameLength(y) : y;
    }
}

int ScreenInf::CalcShakeRamp() {
    // Ticking before the test means a ramp of length 0 ends here and never reaches the division.
    clock_.Tick();
    const int c = clock_.current;
    if (c >= duration_) return kFuncRelease;
    // Linear from colour_ to param2_: from 2 to 10 over 8 frames, c = 4 gives 6.
    const float amplitude =
        colour_ + static_cast<float>(c) * static_cast<float>(param2_ - colour_) / duration_;
    WriteShake(amplitude);
    return kFuncNext;
}

int ScreenInf::CalcShake() {
    // While the game loads, is paused or shows a stage clear, the clock and the offsets last
    // written stay as they are.
    if (!GameRunsFreely()) return kFuncNext;
    clock_.Tick();
    const int c = clock_.current;
    const float f = clock_.GetFloat();
    // For this kind the three fields are phase lengths in frames, and duration_ is the amplitude.
    // With 10, 20, 10 and amplitude 8, c = 5 gives 4, c = 10 to 29 gives 8, c = 35 gives 4, and c
    // = 40 ends it. A phase of length 0 is never entered, so neither division meets a zero.
    const int in = colour_, hold = param2_, out = param3_;
    float factor;
    if (c < in) {
        factor = f / in;
    } else if (c < in + hold) {
        factor = 1.0f;
    } else if (c < in + hold + out) {
        factor = static_cast<float>(in + hold + out - c) / out;
    } else {
        return kFuncRelease;
    }
    WriteShake(static_cast<float>(duration_) * factor);
    return kFuncNext;
}

// ---------------------------------------------------------------------------
// Drawing

int ScreenInf::Draw() {
    const uint32_t colour = static_cast<uint32_t>(alpha_) << 24 | (colour_ & 0xffffffu);
    // The playfield as the frame of the targets holds it.
    const ScreenSpace space = g_app.Space();
    const FVector from = space.FrameOf(kFieldInTargets.TopLeft());
    const FVector to = space.FrameOf(kFieldInTargets.BottomRight());
    switch (kind_) {
        case kFadeFromView2:
        case kFadeToView2:
            // The flush precedes the view switch so that waiting sprites are not drawn through
            // view 2, which is still selected when Draw returns.
            if (g_sprtCtrl != nullptr) g_sprtCtrl->Flush();
            g_mother.SelectView(2);
            rectFill(0.0f, 0.0f, ScreenWidth(), ScreenHeight(), colour);
            break;
        case kFlash: {
            // The colour comes from param2_, since colour_ holds the number of flashes; the peak
            // alpha in its top byte is masked off for the current one.
            const uint32_t flash = static_cast<uint32_t>(alpha_) << 24 | (param2_ & 0xffffffu);
            rectFill(from.x, from.y, to.x, to.y, flash);
            break;
        }
        case kDarkenPlayfield:
            // With no colour bits set, the rectangle is black and alpha_ alone decides how dark
            // the playfield gets.
            rectFill(from.x, from.y, to.x, to.y, static_cast<uint32_t>(alpha_) << 24);
            break;
        case kDarken:
            rectFill(0.0f, 0.0f, ScreenWidth(), ScreenHeight(),
                     static_cast<uint32_t>(alpha_) << 24);
            break;
        default:
            rectFill(0.0f, 0.0f, ScreenWidth(), ScreenHeight(), colour);
            break;
    }
    return kFuncNext;
}
