/*
 * Shows points won on one side as short-lived floating numbers. Add splits a value into digits in
 * the next slot of a ring, Calc moves and ages the slots in use, and Draw paints them from the
 * highest digit down, choosing each picture by age and the alpha by distance from the player. Init
 * registers both callbacks disabled, so nothing moves or shows until the module row enables them.
 */
#include "game/smallscore.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "sprite/ascii.h"

SmallScoreInf* SmallScoreInf::Create(int side) {
    return taskCreate<SmallScoreInf>("smallscore:57 SmallScoreInf", side);
}

void SmallScoreInf::DeleteForSide(int side) {
    if (GameSideInf* s = g_gameState.elem48At(side)) s->DeleteSmallScore();
}

SmallScoreInf::~SmallScoreInf() {
    RemoveFuncs();
    digitSprite.FreeUserData();
    // Cleared only while the side still refers to this object, so another one set there since
    // keeps its entry.
    if (sideTable != nullptr && sideTable->smallScore.Get() == this) sideTable->smallScore.Clear();
}

int SmallScoreInf::Init(int sideIndex) {
    digitGroup = asciiAnmGroup();
    if (digitGroup != nullptr) {
        AsciiInf::SetupSprite(digitSprite, *digitGroup, kFirstSprite);
        digitSprite.SetOriginMode(2);
        digitSprite.resolutionMode = 3;
    }
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&SmallScoreInf::Calc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&SmallScoreInf::Draw>::Call, this));
    side = sideIndex;
    sideTable = g_gameState.elem48At(sideIndex);
    if (sideTable != nullptr) sideTable->smallScore.Set(this);
    return 0;
}

void SmallScoreInf::Add(const FVector& pos, int value, uint32_t colour) {
    // The ring wraps here, at the next call, and the slot taken is overwritten even if its number
    // is still showing.
    if (nextSlot >= kSlots || nextSlot < 0) nextSlot = 0;
    Popup& p = popups[nextSlot];
    p.active = 1;
    if (value < 0) {
        p.digits[0] = kSignGlyph;
        p.digitCount = 1;
    } else {
        int n = 0;
        // The body runs before the test, so 0 still gets one digit; 120 is stored as 0, 2, 1.
        do {
            p.digits[n++] = static_cast<uint8_t>(value % 10);
            value /= 10;
        } while (value > 0 && n < kMaxDigits);
        p.digitCount = static_cast<uint8_t>(n);
    }
    p.colour = colour;
    p.age.Set(0);
    p.pos = pos;
    p.speedY = 1.0f;
    ++nextSlot;
}

int SmallScoreInf::Calc() {
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(side);
    const float speed = gameSpeed;
    for (Popup& p : popups) {
        if (!p.active) continue;
        p.pos.y -= speed * p.speedY;
        // The decay is per call and not scaled by the speed: at speed 1 the steps are 1, 0.95,
        // 0.9025 and so on, a total rise of under 20 units.
        p.speedY *= 0.95f;
        p.age.Tick();
        if (p.age.current > kLifetime) p.active = 0;
    }
    return kFuncNext;
}

// Higher digits have a larger n and fade first, two ticks apart. A 3 with n = 1 uses sprite 292
// below age 50, 303 from 50, 313 from 54 and none from 58; with n = 3 each change comes four ticks
// sooner. The sign glyph does not fade and lasts until Calc frees the slot.
int SmallScoreInf::DigitSprite(uint8_t digit, int age, int n) {
    if (digit == kSignGlyph || age < 52 - 2 * n) return kFirstSprite + digit;
    if (age < 56 - 2 * n) return 300 + digit;
    if (age < 60 - 2 * n) return 310 + digit;
    return -1;
}

// Half opaque within 64 units of the player, full beyond 128, linear in the squared distance
// between: 10240 gives 128 + 64 = 192. At exactly 16384 the sum is 256, which the min holds to one
// byte.
int SmallScoreInf::AlphaForDistanceSq(int d2) {
    if (d2 <= 4096) return 128;
    if (d2 > 16384) return 255;
    return std::min(255, 128 + (d2 - 4096) * 128 / 12288);
}

int SmallScoreInf::Draw() {
    SprtCtrlInf* ctrl = g_sprtCtrl;
    // Looked up each time: the printer takes another glyph file when the
    // render scale changes.
    digitGroup = asciiAnmGroup();
    if (ctrl == nullptr || digitGroup == nullptr) return kFuncNext;
    ctrl->SetLayerCamera(kDrawLayer, side);
    if (!g_mother.config.Option(ConfigInf::kOptNoFog)) g_mother.DisableFog();
    PlayerInf* player = gameGetPlayer(side);
    const FVector at = player != nullptr ? *player->GetPos() : FVector{0.0f, 400.0f, 0.0f};
    for (Popup& p : popups) {
        if (!p.active) continue;
        // The pitch is 8 from the first frame on: the number stays centred.
        const float dx = p.pos.x - at.x, dy = p.pos.y - at.y;
        const float d2f = dx * dx + dy * dy;
        // Capped before the conversion, as a huge float may not fit an int; anything above 16384
        // gives the same alpha.
        const int d2 = d2f >= 16385.0f ? 16385 : static_cast<int>(d2f);
        const uint32_t alpha = static_cast<uint32_t>(AlphaForDistanceSq(d2));
        float x = p.pos.x - static_cast<float>(p.digitCount) * kPitch / 2.0f;
        for (int k = p.digitCount - 1; k >= 0; --k) {
            const int n = k + 1;
            const int sprite = DigitSprite(p.digits[k], p.age.current, n);
            if (sprite >= 0) {
                digitGroup->ApplySprite(&digitSprite, sprite);
                digitSprite.SetOffset(FVector{x, p.pos.y, 0.0f});
                // The alpha replaces the top byte of the colour given to Add.
                digitSprite.color = (p.colour & 0x00FFFFFFu) | alpha << 24;
                ctrl->DrawSprtQuad(&digitSprite);
            }
            // Advances even past a digit no longer drawn, so the remaining ones keep their places.
            x += kPitch;
        }
    }
    return kFuncNext;
}

void smallScoreFillModuleRow(GameModuleRow& row) {
    row.name = "smallscore";
    row.create = [](const GameBuildInf& b) {
        return SmallScoreInf::Create(b.side) != nullptr ? 0 : -1;
    };
    row.enable = [](int side) {
        if (SmallScoreInf* m = gameGetSmallScore(side)) m->Enable();
    };
    row.disable = [](int side) {
        if (SmallScoreInf* m = gameGetSmallScore(side)) m->Disable();
    };
    row.destroy = [](int side) { SmallScoreInf::DeleteForSide(side); };
}
