// Kind 12: the stone equipment display: a pyramid seen from above with a
// stone at each corner, driven by the stone menu's interrupts.
#include "core/main.h"
#include "core/memctrl.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "sprite/effects/effects.h"

using namespace effectutil;

namespace {

// One set of hooks serves every pyramid. Each hook may be null, and the code tests it before the
// call.
EffectPyramidHooks g_pyramidHooks;

constexpr int kPyramidLayer = 30;
constexpr uint8_t kKeepBit = 2;
constexpr int kPyramidFadeFrames = 20;
constexpr int kPyramidFlashFrames = 10;
constexpr int kStartWork = 27;
constexpr int kStopWork = 28;
constexpr float kPulseStep = 0.02f;
constexpr float kPulseEnd = 1.3f;
constexpr float kBurstGrowth = 1.8f;
constexpr uint32_t kShadow = 0x80000000u;

// Face colours: apex opaque, corners half transparent; dark, middle, light, middle.
constexpr uint32_t kFaceShades[4] = {0x202020u, 0x808080u, 0xF0F0F0u, 0x808080u};

// Corner point of each stone colour, and the selection that enlarges its disc.
struct Corner {
    int point;
    int stone;
};
// Face f owns points 3f to 3f + 2 with the apex first, so 1, 4, 7 and 10 are the first corners of
// the four faces. Stone numbers do not follow that order, so Draw must go through this table.
constexpr Corner kCorners[4] = {{1, 2}, {4, 3}, {7, 1}, {10, 0}};

PlayerStatusInf* Status() {
    GameSideInf* side = g_gameState.elem48At(0);
    return side != nullptr ? side->status : nullptr;
}

// Without a player status the level is 0, which lets Init still pick a valid interrupt number.
int ColorLevel(int k) {
    PlayerStatusInf* s = Status();
    return s != nullptr ? s->GetColorLevel(k) : 0;
}

bool StoneFlag(int k) {
    PlayerStatusInf* s = Status();
    return s != nullptr && s->GetStoneFlag(k) != 0;
}

// Paused means the game task has a calc entry whose run flag is cleared. With no task or no entry
// the effect keeps running.
bool GamePaused() {
    return g_gameTask != nullptr && g_gameTask->calcEntry != nullptr &&
           (g_gameTask->calcEntry->flags & funcChainInf::kRuns) == 0;
}

// Blue, green and red averaged; alpha multiplied.
uint32_t Mix(uint32_t own, uint32_t other) {
    // The shift divides by 256, not 255, so two full alphas give 254 and 0x80 with 0xFF gives 127.
    // Draw mixes twice, so even a fully opaque apex ends slightly below full.
    uint32_t out = ((Alpha(own) * Alpha(other)) >> 8) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        out |= ((((own >> shift) & 0xffu) + ((other >> shift) & 0xffu)) >> 1) << shift;
    }
    return out;
}

// Scales first, then rotates about the origin.
FVector2 Turned(const FVector2& p, float scale, float angle) {
    const float c = mathCos(angle), s = mathSin(angle);
    const float x = p.x * scale, y = p.y * scale;
    return {x * c - y * s, x * s + y * c};
}

}  // namespace

void effectSetPyramidHooks(const EffectPyramidHooks& hooks) {
    g_pyramidHooks = hooks;
}

const EffectPyramidHooks& effectPyramidHooks() {
    return g_pyramidHooks;
}

// Returns an unset id when there is no hook or no group. The caller keeps the id and is
// responsible for deleting the sprite.
SprtID EffectPyramidInf::MakeStone(int script) {
    SprtID id;
    SprtGroupInf* group =
        g_pyramidHooks.stoneGroup != nullptr ? g_pyramidHooks.stoneGroup() : nullptr;
    if (group == nullptr) return id;
    const FVector zero{};
    group->CreateSprtEx(&id, nullptr, script, &zero, 0.0f, -1, EffectInf::kCreateOverlayBack);
    return id;
}

void EffectPyramidInf::InterruptStones(int n) {
    for (SprtID& id : stones) id.Interrupt(n);
}

// position indexes the stones directly and must be below kStones. A negative answer, also used
// when the hook is null, leaves the stone's picture unchanged.
void EffectPyramidInf::InterruptEquipped(int position) {
    const int equipped =
        g_pyramidHooks.equippedStone != nullptr ? g_pyramidHooks.equippedStone(position) : -1;
    if (equipped >= 0) stones[position].InterruptNow(7 + equipped);
}

// The chosen stone gets interrupt 2 and the others 3. selected holds j + 1 so that 0 can mean no
// selection.
void EffectPyramidInf::Select(int j) {
    for (int k = 0; k < kStones; ++k) stones[k].Interrupt(k == j ? 2 : 3);
    center.Interrupt(3);
    selected = j + 1;
}

// Builds four triangles around the apex. The angle moves a quarter turn between the two corners of
// a face and is then carried over, so each face starts on the corner where the last one ended.
void EffectPyramidInf::Init(const EffectArgInf& args) {
    float a = mathNormalizeAngle(args.angle);
    radius = args.param;
    for (int f = 0; f < 4; ++f) {
        basePoints[3 * f] = {};
        basePoints[3 * f + 1] = Polar(a, radius);
        a = mathNormalizeAngle(a + kHalfPi);
        basePoints[3 * f + 2] = Polar(a, radius);
        baseColors[3 * f] = 0xFF000000u | kFaceShades[f];
        baseColors[3 * f + 1] = 0x80000000u | kFaceShades[f];
        baseColors[3 * f + 2] = 0x80000000u | kFaceShades[f];
    }
    owner->color = args.color;
    owner->SetOffset(args.pos);
    owner->SetLayer(kPyramidLayer);
    owner->groupDeletion |= kKeepBit;
    for (int k = 0; k < kStones; ++k) {
        stones[k] = MakeStone(kScriptStone);
        stones[k].InterruptNow(7 + ColorLevel(k));
    }
    center = MakeStone(kScriptCenter);
    mainStone = MakeStone(kScriptMain);
    timer.Set(0);
    // Calc tests for a value above 0, so -1 means no close is running.
    closeTimer.Set(-1);
    selected = 0;
}

// A pause stops everything here, the closing countdown included. Returns 1 when that countdown
// runs out.
int EffectPyramidInf::Calc() {
    if (GamePaused()) return 0;
    timer.Tick();
    if (closeTimer.current > 0) {
        closeTimer.Dec();
        if (closeTimer.current <= 0) return 1;
    }
    for (int k = 0; k < kStones; ++k) {
        Activity& act = activity[k];
        // The start interrupt is sent once, when work begins with the countdown below 0. After
        // work ends the countdown runs from 10 to 0, and the next call sends the stop and leaves
        // -1. Work that resumes before then sends nothing, so short breaks do not make the stone
        // flicker.
        act.on = g_pyramidHooks.stoneWorking != nullptr && g_pyramidHooks.stoneWorking(k) ? 1 : 0;
        if (act.on != 0 && act.countdown < 0) {
            stones[k].InterruptNow(kStartWork);
            act.countdown = kPyramidFlashFrames;
        } else if (act.on == 0 && act.countdown >= 0) {
            if (act.countdown == 0) stones[k].InterruptNow(kStopWork);
            --act.countdown;
        }
        Pulse& pulse = pulses[k];
        if (pulse.on != 0) {
            // Draw multiplies the phase by the disc radius, so the ring grows from nothing to 1.3
            // times that radius in about 65 calls and starts over.
            pulse.phase += kPulseStep;
            if (pulse.phase >= kPulseEnd) pulse.phase = 0.0f;
        }
    }
    return 0;
}

// The main stone's sprite supplies the scale, rotation and colour for the whole display, so
// nothing is drawn without it. Points must be computed before the discs and stones that are placed
// on them.
int EffectPyramidInf::Draw() {
    SprtInf* m = mainStone.GetSprt();
    if (m == nullptr || g_sprtCtrl == nullptr) return 0;
    SprtInf* h = owner;
    const float half = g_app.Space().FramePixelsPer(LayoutUnit::Half);
    g_sprtCtrl->SetSprtStates(m);
    center.SetScale(m->scale.x, m->scale.y);
    FVector hostPos, mainPos;
    h->GetWorldPos(hostPos);
    m->GetWorldPos(mainPos);
    const FVector o = hostPos + mainPos;
    for (SprtID& id : stones) id.SetScale2(m->scale.x, m->scale.y);
    for (int i = 0; i < kPoints; ++i) {
        FVector2 p = Turned(basePoints[i], h->scale.x, h->rotation.z);
        p = Turned(p, m->scale.x, m->rotation.z);
        points[i] = Turned(p, half, m->rotation.z);
        colors[i] = Mix(Mix(baseColors[i], h->color), m->color);
    }
    // Drawn before the faces so that the glow lies behind them.
    if (burst != 0) {
        g_sprtCtrl->FillCircle(o.x, o.y, m->scale.x * 112.0f * half, 0.0f, 8, 0x00000040u,
                               0xA0000020u);
    }
    for (int f = 0; f < 4; ++f) {
        g_sprtCtrl->FillPolygon(3, o.x, o.y, points + 3 * f, colors + 3 * f);
    }
    // A third of the distance from centre to corner. At 90 pixels the selected disc has radius 30
    // and the others 20; after the burst these are 54 and 36.
    float d = m->scale.x * radius * h->scale.x / 3.0f * half;
    if (burst != 0) d *= kBurstGrowth;
    // The shadow fades with the host: at host alpha 255 it is 127, at 128 it is 64.
    const uint32_t shadow = WithAlpha(kShadow, (Alpha(kShadow) * Alpha(h->color)) >> 8);
    for (const Corner& c : kCorners) {
        const FVector2& p = points[c.point];
        const float r = selected == c.stone + 1 ? d : d / 1.5f;
        g_sprtCtrl->FillCircle(o.x + p.x, o.y + p.y, r, 0.0f, 32, shadow, shadow);
        if (pulses[c.stone].on != 0) {
            g_sprtCtrl->CircleOutline(o.x + p.x, o.y + p.y, d * pulses[c.stone].phase, 0.0f, 48,
                                      shadow);
        }
    }
    for (const Corner& c : kCorners) {
        const FVector2& p = points[c.point];
        // Points are in frame pixels, so dividing by half returns to the units the sprites are
        // placed in.
        stones[c.stone].Place(FVector{(o.x + p.x) / half, (o.y + p.y) / half, 0.0f});
    }
    center.Place(FVector{o.x / half, o.y / half, 0.0f});
    return 0;
}

// The stones are separate sprites created by MakeStone, so they are deleted here along with the
// effect.
int EffectPyramidInf::OnDelete() {
    for (SprtID& id : stones) id.Delete();
    center.Delete();
    mainStone.Delete();
    return 0;
}

int EffectPyramidInf::OnInterrupt(int n) {
    // Every interrupt goes to the main stone first, even those the switch ignores. For 17 it
    // reaches the old sprite, not its replacement.
    mainStone.Interrupt(n);
    switch (n) {
        case 1:
            // Starting from the current alpha avoids a jump when an earlier fade is still running.
            // closeTimer then makes Calc end the effect.
            owner->StartAlphaInterp(kPyramidFadeFrames, 0, static_cast<int>(owner->GetAlpha()), 0);
            closeTimer.Set(kCloseFrames);
            InterruptStones(1);
            center.Interrupt(1);
            break;
        case 2:
            for (int k = 0; k < kStones; ++k) InterruptEquipped(k);
            owner->StartAlphaInterp(kPyramidFadeFrames, 0, static_cast<int>(owner->GetAlpha()),
                                    255);
            InterruptStones(2);
            break;
        case 3:
            owner->StartAlphaInterp(kPyramidFadeFrames, 0, static_cast<int>(owner->GetAlpha()), 96);
            InterruptStones(3);
            break;
        case 6:
            InterruptStones(6);
            break;
        case 7:
        case 12:
            InterruptStones(3);
            center.Interrupt(2);
            selected = 0;
            break;
        case 8:
        case 9:
        case 10:
        case 11:
            // Interrupts 8 to 11 map to stones 0 to 3.
            Select(n - 8);
            break;
        case 13:
        case 14:
        case 15:
        case 16:
            // Refreshes the equipped picture before selecting: 14 updates stone 1 and sets
            // selected to 2.
            InterruptEquipped(n - 13);
            Select(n - 13);
            break;
        case 17:
            burst = 1;
            // Old sprites are deleted before their ids are overwritten, since the id is what this
            // class deletes them by. The main stone is made again because Draw depends on it.
            center.Delete();
            mainStone.Delete();
            mainStone = MakeStone(kScriptBurstMain);
            for (int k = 0; k < kStones; ++k) {
                stones[k].Delete();
                stones[k] = MakeStone(kScriptBurstStone);
            }
            for (int k = 0; k < kStones; ++k) {
                // A set flag moves the number up by 10: level 2 gives 9 without it and 19 with it.
                stones[k].InterruptNow(7 + ColorLevel(k) + (StoneFlag(k) ? 10 : 0));
            }
            break;
        case 27:
            center.Interrupt(6);
            break;
        default:
            break;
    }
    return 0;
}

// A result of 0 means attached, -1 that host or memory was missing. args must not be null.
int effectAttachPyramid(SprtInf* host, const EffectArgInf* args, int) {
    if (host == nullptr) return -1;
    auto* e = MemCtrlInf::New<EffectPyramidInf>(MEM_TAG(EffectPyramidInf), host);
    if (e == nullptr) return -1;
    e->Init(*args);
    return 0;
}
