#include "tools/demo/demo_play.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <utility>

#include "bullet/bullet.h"
#include "bullet/bullettype.h"
#include "core/mathutil.h"
#include "tools/demo/bullet_anm.h"
#include "tools/demo/demo_art.h"
#include "tools/demo/demo_stage.h"
#include "tools/demo/demo_stone.h"
#include "tools/format/anm_ops.h"
#include "tools/format/image_builder.h"

namespace {

constexpr float kStraightUp = -kHalfPi;

// ---------------------------------------------------------------------------
// Pictures

uint32_t Argb(float a, uint32_t rgb) {
    const auto alpha = static_cast<uint32_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
    return alpha << 24 | (rgb & 0xFFFFFFu);
}

// Channel-wise mix of two RGB words, t = 0 gives a and 1 (or more) gives b.
uint32_t Mix(uint32_t a, uint32_t b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>(ca + (cb - ca) * t + 0.5f) << shift;
    }
    return out;
}

void Put(plat::Image& img, int x, int y, uint32_t argb) {
    if (x >= 0 && y >= 0 && x < img.width && y < img.height) img.Row(y)[x] = argb;
}

// A round spot of `size` pixels: white core, rim in the colour, soft edge.
void Disc(plat::Image& img, int x0, int y0, int size, uint32_t rgb) {
    const float r = static_cast<float>(size) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            if (d > r) continue;
            const uint32_t c =
                d < r * 0.5f ? 0xFFFFFFu : Mix(0xFFFFFFu, rgb, (d - r * 0.5f) / (r * 0.2f));
            Put(img, x0 + x, y0 + y, Argb(std::min(1.0f, r - d + 0.25f), c));
        }
    }
}

// A soft halo fading out from the centre.
void Halo(plat::Image& img, int x0, int y0, int size, uint32_t rgb) {
    const float r = static_cast<float>(size) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
            if (d < 1.0f) Put(img, x0 + x, y0 + y, Argb((1.0f - d) * (1.0f - d) * 0.8f, rgb));
        }
    }
}

// A vertical streak, white along its middle line and tinted towards its sides.
void Streak(plat::Image& img, int x0, int y0, int w, int h, uint32_t rgb) {
    const float half = static_cast<float>(w) / 2.0f;
    for (int y = 0; y < h; ++y) {
        const float ends = std::min(1.0f, std::min(y + 0.5f, h - y - 0.5f) / half);
        for (int x = 0; x < w; ++x) {
            const float d = std::abs(x + 0.5f - half) / half;
            Put(img, x0 + x, y0 + y, Argb((1.0f - d * d) * ends, Mix(0xFFFFFFu, rgb, d * 1.5f)));
        }
    }
}

// A laser's picture: a bar of the colour across the cell, fading to its
// sides and running through top to bottom (the laser stretches it), or left
// to right when `across` (a curve laser's strip runs u along its length).
void Beam(plat::Image& img, int x0, int y0, int size, uint32_t rgb, bool across) {
    const float half = static_cast<float>(size) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float d = std::abs((across ? y : x) + 0.5f - half) / half;
            Put(img, x0 + x, y0 + y, Argb(1.0f - d * d * d, rgb));
        }
    }
}

// One part of the beam: brightest along its middle row, fading across.
void BeamPart(plat::Image& img, int x0, int y0, uint32_t rgb) {
    for (int y = 0; y < 32; ++y) {
        const float d = std::abs(y + 0.5f - 16.0f) / 16.0f;
        for (int x = 0; x < 32; ++x) {
            Put(img, x0 + x, y0 + y, Argb((1.0f - d) * 0.9f, Mix(0xFFFFFFu, rgb, d * 1.5f)));
        }
    }
}

struct CharaLook {
    uint32_t body;
    uint32_t trim;
    uint32_t shot;
};

constexpr CharaLook kLooks[kDemoCharaCount] = {
    {0x2F7FEF, 0xA8DCFF, 0x60C0FF},  // blue
    {0xE8A020, 0xFFF0A8, 0xFFD040},  // amber
};

const CharaLook& LookOf(int chara) {
    return kLooks[std::clamp(chara, 0, kDemoCharaCount - 1)];
}

// ---------------------------------------------------------------------------
// Shot table

// The part of a group the stone's colour (stone id / 2) changes: how wide the
// main shot spreads, and how fast shots fly.
struct StoneFlavour {
    float spread;
    float speed;
};
constexpr StoneFlavour kFlavours[4] = {{1.0f, 14.0f}, {2.0f, 12.0f}, {0.6f, 16.0f}, {1.4f, 13.0f}};

// The bombs' scripts. None draws random numbers: the beam's parts are
// where its bullet cancels happen, so they must land alike in a replay.
void AddBombScripts(std::vector<AnmScript>& s) {
    constexpr int kAdd = 1;
    constexpr int kOpFollowRootRotation = 314;
    constexpr int kOpFollowRootScale = 318;
    constexpr int kOpChildOffset = 505;
    // An orb: spins until interrupt 1, then bursts and fades.
    s[kDemoPlOrb]
        .Layer(0, kDemoShotLayer)
        .Sprite(0, 10)
        .BlendMode(0, kAdd)
        .RotateSpeed(0, 0.0f, 0.0f, 0.2f)
        .Wait(0)
        .InterruptLabel(0, 1)
        .ScaleTo(0, 12, 0, 3.0f, 3.0f)
        .FadeTo(0, 12, 0, 0)
        .Delete(12);
    // The ring about the player while the orbs fly.
    s[kDemoPlOrbRing]
        .Layer(0, kDemoShotLayer)
        .Sprite(0, 11)
        .BlendMode(0, kAdd)
        .ScaleTo(0, 20, 0, 4.0f, 4.0f)
        .Wait(0)
        .InterruptLabel(0, 1)
        .FadeTo(0, 10, 0, 0)
        .Delete(10);
    // The beam carries no picture; its parts lie along its x axis, which the
    // bomb turns to the beam's direction. Interrupt 1 narrows it away.
    AnmScript& beam = s[kDemoPlBombBeam];
    beam.Layer(0, kDemoShotLayer).Scale(0, 1.0f, 0.2f).ScaleTo(0, 20, 0, 1.0f, 1.0f);
    for (int i = 0; i < kDemoBeamParts; ++i) {
        const float along = kDemoBeamPartSpacing * (static_cast<float>(i) + 0.5f);
        beam.Op(kOpChildOffset, 0, {kDemoPlBeamPart, along, 0.0f});
    }
    beam.Wait(0).InterruptLabel(0, 1).ScaleTo(0, 30, 0, 1.0f, 0.0f).Delete(30);
    s[kDemoPlBeamPart]
        .Op(kOpFollowRootRotation, 0, {1})
        .Op(kOpFollowRootScale, 0, {1})
        .Sprite(0, 12)
        .BlendMode(0, kAdd)
        .Scale(0, 1.5f, 5.0f)
        .Stay(0);
    s[kDemoPlBeamGlow]
        .Layer(0, kDemoShotLayer)
        .Sprite(0, 11)
        .BlendMode(0, kAdd)
        .Scale(0, 2.0f, 2.0f)
        .Wait(0)
        .InterruptLabel(0, 1)
        .FadeTo(0, 30, 0, 0)
        .Delete(30);
}

ShtRecord Shot(int16_t script, float x, float y, float angle, float speed, int16_t damage,
               int8_t period, int8_t phase) {
    ShtRecord r;
    r.script = script;
    r.offsetX = x;
    r.offsetY = y;
    r.angle = angle;
    r.speed = speed;
    r.damage = damage;
    r.period = period;
    r.phase = phase;
    // Width runs along the flight: a streak 24 long and 8 wide.
    r.hitW = 24.0f;
    r.hitH = 8.0f;
    r.sparkScript = kDemoPlSpark;
    return r;
}

std::vector<ShtRecord> MainGroup(int chara, int stone, int level) {
    const StoneFlavour f = kFlavours[stone / 2];
    std::vector<ShtRecord> g;
    // Chara 1 fires three narrow streams, chara 0 two wider ones.
    if (chara == 1) g.push_back(Shot(kDemoPlShot, 0.0f, -12.0f, kStraightUp, f.speed, 10, 3, 0));
    const float pair = chara == 1 ? 9.0f : 6.0f;
    for (float side : {-1.0f, 1.0f}) {
        g.push_back(
            Shot(kDemoPlShot, side * pair, -8.0f, kStraightUp, f.speed, chara == 1 ? 8 : 12, 3, 0));
    }
    // Each level up to 3 adds an outer pair, each a little wider, at a phase of its own.
    for (int l = 1; l <= std::min(level, 3); ++l) {
        for (float side : {-1.0f, 1.0f}) {
            const float angle = kStraightUp + side * 0.06f * static_cast<float>(l) * f.spread;
            g.push_back(Shot(kDemoPlShot, side * (pair + 4.0f * l), -4.0f, angle, f.speed, 7, 3,
                             static_cast<int8_t>(l % 3)));
        }
    }
    // From level 1 a pair aimed at the nearest enemy, spread a little.
    if (level >= 1) {
        for (float side : {-1.0f, 1.0f}) {
            ShtRecord r = Shot(kDemoPlShot, side * 4.0f, -10.0f, kStraightUp, f.speed, 6, 6, 3);
            r.fireBehaviour = 6;
            g.push_back(r);
        }
    }
    return g;
}

// From option slots 1..level; the outer options lean outwards unfocused.
std::vector<ShtRecord> OptionGroup(int stone, int level, bool focused) {
    const StoneFlavour f = kFlavours[stone / 2];
    std::vector<ShtRecord> g;
    const int options = std::min(level, 4);
    for (int i = 0; i < options; ++i) {
        const float outward = (i % 2 == 0 ? -1.0f : 1.0f) * static_cast<float>(i / 2 + 1);
        const float angle = focused ? kStraightUp : kStraightUp + outward * 0.05f * f.spread;
        ShtRecord r = Shot(focused ? kDemoPlFocusShot : kDemoPlOptionShot, 0.0f, -6.0f, angle,
                           focused ? f.speed + 4.0f : f.speed - 2.0f, focused ? 7 : 6,
                           focused ? 3 : 4, static_cast<int8_t>(i % 2));
        r.source = static_cast<int8_t>(i + 1);
        if (focused) {
            // Focused, each option holds a beam that stretches to what it touches.
            r.script = kDemoPlLinkBeam;
            r.kind = 2;  // a linked beam
            r.linkSlot = i;
            r.speed = 0.0f;
            r.hitH = 10.0f;
            r.period = 0;
            r.fireBehaviour = 8;
            r.updateBehaviour = 4;
            r.hitBehaviour = 2;
            r.damage = 18;
        } else {
            // Unfocused, homing missiles that start slow and speed up.
            r.speed = 4.0f;
            r.period = 15;
            r.phase = static_cast<int8_t>(i * 3);
            r.fireBehaviour = 20;
            r.updateBehaviour = 1;
            r.damage = 14;
        }
        g.push_back(r);
    }
    return g;
}

// A fan of 5 + level shots from the character.
std::vector<ShtRecord> AttackGroup(int stone, int level) {
    const StoneFlavour f = kFlavours[stone / 2];
    std::vector<ShtRecord> g;
    const int n = 5 + level;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1) - 0.5f;
        g.push_back(Shot(kDemoPlShot, t * 24.0f, -8.0f, kStraightUp + t * 1.0f, f.speed, 8, 2, 0));
    }
    return g;
}

// Option formations of n options (1..4), option i at entry n(n-1)/2 + i.
std::array<ShtOffset, 20> Formation(int chara) {
    const float w = chara == 1 ? 0.8f : 1.0f;
    const ShtOffset loose[10] = {{0, -32}, {-24, 8},  {24, 8},    {-32, 8},  {0, -28},
                                 {32, 8},  {-40, 12}, {-16, -20}, {16, -20}, {40, 12}};
    const ShtOffset tight[10] = {{0, -24},  {-12, -16}, {12, -16}, {-16, -12}, {0, -24},
                                 {16, -12}, {-20, -8},  {-8, -20}, {8, -20},   {20, -8}};
    std::array<ShtOffset, 20> out{};
    for (int i = 0; i < 10; ++i) {
        out[i] = {loose[i].x * w, loose[i].y};
        out[10 + i] = {tight[i].x * w, tight[i].y};
    }
    return out;
}

// ---------------------------------------------------------------------------
// Bullet sprite file

// Picture size of a bullet by its hit radius.
int BulletSize(float radius) {
    if (radius <= 3.2f) return 16;
    if (radius <= 8.5f) return 32;
    return 64;
}

// An item's picture in a cell of `size`: a rounded token in the kind's
// colour, lighter towards its top, with a dark rim and a white mark; a whole
// (not a piece) gets a larger mark.
void Token(plat::Image& img, int x0, int y0, int size, uint32_t rgb, bool whole) {
    const float half = static_cast<float>(size) / 2.0f;
    const float mark = whole ? half * 0.45f : half * 0.2f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = std::abs(x + 0.5f - half);
            const float dy = std::abs(y + 0.5f - half);
            // A square with its corners cut.
            if (dx + dy > half * 1.5f || dx > half - 0.5f || dy > half - 0.5f) continue;
            uint32_t c = Mix(0xFFFFFFu, rgb, 0.35f + static_cast<float>(y) / size);
            if (dx > half - 2.0f || dy > half - 2.0f || dx + dy > half * 1.5f - 1.5f) {
                c = Mix(rgb, 0x000000u, 0.6f);
            } else if (dx < mark && dy < mark) {
                c = 0xFFFFFFu;
            }
            Put(img, x0 + x, y0 + y, Argb(1.0f, c));
        }
    }
}

// A marker pointing up in a cell of `size`: a triangle in the colour.
void PaintMarker(plat::Image& img, int x0, int y0, int size, uint32_t rgb) {
    const float half = static_cast<float>(size) / 2.0f;
    for (int y = 2; y < size - 2; ++y) {
        const float reach = (static_cast<float>(y) - 1.5f) * half / (size - 4);
        for (int x = 0; x < size; ++x) {
            const float dx = std::abs(x + 0.5f - half);
            if (dx > reach) continue;
            Put(img, x0 + x, y0 + y, Argb(1.0f, dx > reach - 1.5f ? 0xFFFFFFu : rgb));
        }
    }
}

// Item kinds 1 to 8: power, point, power level, life piece, life, bomb
// piece, bomb, full power.
constexpr uint32_t kItemColours[kDemoItemKinds] = {0xE03030, 0x3070E0, 0xC01818, 0xE070C0,
                                                   0xC020A0, 0x50C050, 0x208A20, 0xE0C020};
constexpr bool kItemWhole[kDemoItemKinds] = {false, false, true, false, true, false, true, true};

struct BulletLook {
    int size = 16;
    uint32_t rgb = 0xFFFFFF;
    BulletShape shape = BulletShape::Ball;
    bool beam = false;    // a laser's bar rather than a bullet
    bool across = false;  // the bar runs left to right
    bool operator<(const BulletLook& o) const {
        return std::tuple(size, rgb, shape, beam, across) <
               std::tuple(o.size, o.rgb, o.shape, o.beam, o.across);
    }
};

// The shape each bullet type's images show, so types tell apart in play.
constexpr BulletShape kTypeShapes[BulletTypeInf::kTypeCount] = {
    BulletShape::Ball,  BulletShape::Ball,  BulletShape::Ring,  BulletShape::Ball,
    BulletShape::Ball,  BulletShape::Rice,  BulletShape::Kunai, BulletShape::Drop,
    BulletShape::Bean,  BulletShape::Shard, BulletShape::Rice,  BulletShape::Ring,
    BulletShape::Star,  BulletShape::Kunai, BulletShape::Drop,  BulletShape::Shard,
    BulletShape::Ball,  BulletShape::Ring,  BulletShape::Ball,  BulletShape::Ring,
    BulletShape::Rice,  BulletShape::Star,  BulletShape::Drop,  BulletShape::Ball,
    BulletShape::Kunai, BulletShape::Ball,  BulletShape::Ball,  BulletShape::Ball,
    BulletShape::Ball,  BulletShape::Ball,  BulletShape::Ring,  BulletShape::Star,
    BulletShape::Ball,  BulletShape::Ring,  BulletShape::Bean,  BulletShape::Rice,
    BulletShape::Shard, BulletShape::Drop,  BulletShape::Ring,  BulletShape::Ball,
    BulletShape::Ball,  BulletShape::Ball,  BulletShape::Ball,  BulletShape::Kunai,
    BulletShape::Ball,  BulletShape::Ring,  BulletShape::Ball,  BulletShape::Ball,
    BulletShape::Rice,
};

// The demo lasers' colours: their bodies (line and infinite lasers by the
// type's images, curve lasers by the curve images) are bars.
constexpr struct {
    int colour;
    uint32_t rgb;
} kLaserLooks[] = {{kDemoLineColour, kDemoLineRgb},
                   {kDemoInfiniteColour, kDemoInfiniteRgb},
                   {kDemoCurveColour, kDemoCurveRgb}};
constexpr int kCurveImageBase = 524;
constexpr int kLaserEffectScript = 212;  // + 2 x colour
constexpr int kLaserEffectFrames = 12;
constexpr int kCancelFrames = 12;

}  // namespace

std::string DemoPlayerAnmName(int chara) {
    char name[16];
    std::snprintf(name, sizeof name, "pl%02d.anm", chara);
    return name;
}

std::string DemoShotTableName(int chara) {
    char name[16];
    std::snprintf(name, sizeof name, "pl%02d.sht", chara);
    return name;
}

AnmFile DemoPlayerAnm(int chara) {
    const CharaLook& look = LookOf(chara);
    // Looks in 32 x 48 cells on the left; shots, spark, option and glow on the right.
    plat::Image img;
    img.Reset(128, 160, 0);
    PaintShip(img, 0, 0, 0, look.body, look.trim);
    PaintShip(img, 32, 0, -3, look.body, look.trim);
    PaintShip(img, 64, 0, 3, look.body, look.trim);
    Streak(img, 96, 0, 8, 24, look.shot);
    Streak(img, 104, 0, 8, 24, look.body);
    Streak(img, 112, 0, 8, 24, look.trim);
    Disc(img, 120, 0, 8, look.shot);
    PaintBullet(img, 96, 32, 16, look.body, BulletShape::Ring);
    Halo(img, 112, 32, 16, look.trim);
    PaintPortrait(img, 0, 64, look.body, look.trim);
    Disc(img, 64, 64, 32, look.shot);
    Halo(img, 64, 96, 32, look.trim);
    BeamPart(img, 96, 64, look.shot);

    AnmEntry entry = AnmEntry::Embedded(img);
    entry.AddSpriteGrid(3, 1, 32, 48);     // 0 front, 1 left, 2 right
    entry.AddSpriteGrid(3, 1, 8, 24, 96);  // 3 shot, 4 option shot, 5 focused shot
    entry.AddSprite(120, 0, 8, 8);         // 6 spark
    entry.AddSprite(96, 32, 16, 16);       // 7 option
    entry.AddSprite(112, 32, 16, 16);      // 8 glow
    entry.AddSprite(0, 64, 64, 96);        // 9 portrait
    entry.AddSprite(64, 64, 32, 32);       // 10 orb
    entry.AddSprite(64, 96, 32, 32);       // 11 ring
    entry.AddSprite(96, 64, 32, 32);       // 12 beam part

    std::vector<AnmScript> s(kDemoPlScriptCount);
    s[kDemoPlStand].Sprite(0, 0).Stay(0);
    s[kDemoPlLeft].Sprite(0, 1).Stay(0);
    s[kDemoPlLeftBack].Sprite(0, 1).Sprite(4, 0).Stay(4);
    s[kDemoPlRight].Sprite(0, 2).Stay(0);
    s[kDemoPlRightBack].Sprite(0, 2).Sprite(4, 0).Stay(4);
    // Shots wait for interrupt 1 (hit, or the end of their life) and fade out.
    const std::pair<int, int> shots[] = {
        {kDemoPlShot, 3}, {kDemoPlOptionShot, 4}, {kDemoPlFocusShot, 5}};
    for (auto [script, sprite] : shots) {
        s[script]
            .Layer(0, kDemoShotLayer)
            .Sprite(0, sprite)
            .Wait(0)
            .InterruptLabel(0, 1)
            .FadeTo(0, 6, 0, 0)
            .Delete(6);
    }
    // The beam: the holder writes its length into F0 and length / 512 into
    // F1; the streak is stretched to that length and reaches up from the option.
    constexpr int kF0 = 10004, kF1 = 10005, kF2 = 10006, kF3 = 10007;
    s[kDemoPlLinkBeam]
        .Layer(0, kDemoShotLayer)
        .Sprite(0, 5)
        .Label("stretch")
        .Op(117, 0, {AnmOperand::FloatVar(kF2), AnmOperand::FloatVar(kF0), -0.5f})
        .Op(117, 0, {AnmOperand::FloatVar(kF3), AnmOperand::FloatVar(kF1), 512.0f / 24.0f})
        .Pos(0, 0.0f, AnmOperand::FloatVar(kF2))
        .Scale(0, 1.5f, AnmOperand::FloatVar(kF3))
        .Jump(1, "stretch", 0)
        .InterruptLabel(1, 1)
        .FadeTo(1, 8, 0, 0)
        .Delete(9);
    s[kDemoPlSpark]
        .Layer(0, kDemoShotLayer)
        .Sprite(0, 6)
        .ScaleTo(0, 10, 0, 2.5f, 2.5f)
        .FadeTo(0, 10, 0, 0)
        .Delete(10);
    // Options turn slowly; interrupt 1 takes them away.
    for (auto [script, sprite] : {std::pair{kDemoPlOption, 7}, std::pair{kDemoPlGlow, 8}}) {
        s[script]
            .Layer(0, kDemoOptionLayer)
            .Sprite(0, sprite)
            .RotateSpeed(0, 0.0f, 0.0f, 0.08f)
            .Wait(0)
            .InterruptLabel(0, 1)
            .FadeTo(0, 8, 0, 0)
            .Delete(8);
    }
    AddBombScripts(s);
    DemoAddStoneScripts(s, 11, 12);
    // Portraits: the lower left of the playfield, over it, while the dialogue runs.
    for (int n : {kDemoPlPortrait0, kDemoPlPortrait1})
        s[n].Layer(0, 29)
            .Pos(0, 100.0f, 330.0f, 0.0f)
            .Sprite(0, 9)
            .Wait(0)
            .InterruptLabel(0, 1)
            .Delete(0);
    for (AnmScript& script : s) {
        if (script.InstructionCount() == 0) script.Delete(0);
        entry.AddScript(std::move(script));
    }
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}

ShtFile DemoShotTable(int chara) {
    ShtFile f;
    f.speeds = chara == 1 ? std::array{4.5f, 1.8f, 3.2f, 1.3f} : std::array{4.0f, 2.0f, 2.8f, 1.4f};
    f.powerLevels = kDemoPowerLevels;
    f.powerPerLevel = 100;
    for (auto& row : f.damageCaps)
        row = chara == 1 ? std::array{70, 80, 150} : std::array{60, 90, 150};
    f.optionScripts.fill(kDemoPlOption);
    f.glowScripts.fill(kDemoPlGlow);
    f.formations.fill(Formation(chara));
    for (int stone = 0; stone < kDemoShotGroups / 20; ++stone) {
        for (int level = 0; level <= kDemoPowerLevels; ++level) {
            const int base = stone * 20 + level;
            f.Group(base, MainGroup(chara, stone, level));
            f.Group(base + 5, OptionGroup(stone, level, false));
            f.Group(base + 10, OptionGroup(stone, level, true));
            f.Group(base + 15, AttackGroup(stone, level));
        }
    }
    return f;
}

AnmFile DemoBulletAnm() {
    const BulletAnmOptions counts;
    // The look of every image a type's colour entry names, by the first entry
    // to name it: the bodies (sprite number 0) first, then the entries' other
    // images as plain balls; the rest are small and white.
    std::vector<BulletLook> images(static_cast<size_t>(counts.imageCount));
    std::vector<bool> named(images.size(), false);
    for (int n = 0; n < 3; ++n) {
        for (int type = 0; type < BulletTypeInf::kTypeCount; ++type) {
            const BulletTypeInf* row = bulletTypeRow(type);
            for (const BulletColourEntryInf& c : row->colours) {
                const int image = c.sprite[n];
                // Past a type's colours the entries are empty.
                const bool used = n == 0 ? image != 0 || c.colourWord != 0 : image > 0;
                if (!used || image < 0 || image >= counts.imageCount || named[image]) continue;
                named[image] = true;
                images[image] = {BulletSize(row->hitRadius), static_cast<uint32_t>(c.colourWord),
                                 n == 0 ? kTypeShapes[type] : BulletShape::Ball};
            }
        }
    }
    for (const auto& l : kLaserLooks) {
        images[bulletTypeSpriteNo(kDemoLaserType, l.colour, 0)] = {16, l.rgb, {}, true};
        images[kCurveImageBase + l.colour] = {16, l.rgb, {}, true, true};
    }
    // One picture per distinct look, in rows by size.
    std::map<BulletLook, std::pair<int, int>> cells;
    std::map<int, int> rowWidth;
    for (const BulletLook& look : images) {
        if (cells.count(look) == 0) {
            cells[look] = {rowWidth[look.size], 0};
            rowWidth[look.size] += look.size;
        }
    }
    int width = 0, height = 0;
    std::map<int, int> rowTop;
    for (auto [size, w] : rowWidth) {
        rowTop[size] = height;
        height += size;
        width = std::max(width, w);
    }
    // The items' pictures and markers in a row below.
    const int itemTop = height;
    height += kDemoItemSize;
    width = std::max(width, 2 * kDemoItemKinds * kDemoItemSize);
    plat::Image img;
    img.Reset(width, height, 0);
    for (auto& [look, cell] : cells) {
        cell.second = rowTop[look.size];
        if (look.beam) {
            Beam(img, cell.first, cell.second, look.size, look.rgb, look.across);
        } else {
            PaintBullet(img, cell.first, cell.second, look.size, look.rgb, look.shape);
        }
    }
    for (int k = 0; k < kDemoItemKinds; ++k) {
        Token(img, k * kDemoItemSize, itemTop, kDemoItemSize, kItemColours[k], kItemWhole[k]);
        PaintMarker(img, (kDemoItemKinds + k) * kDemoItemSize, itemTop, kDemoItemSize,
                    kItemColours[k]);
    }
    AnmEntry entry = AnmEntry::Embedded(img);
    for (const BulletLook& look : images) {
        const auto [x, y] = cells[look];
        entry.AddSprite(static_cast<float>(x), static_cast<float>(y), static_cast<float>(look.size),
                        static_cast<float>(look.size));
    }
    constexpr auto kCell = static_cast<float>(kDemoItemSize);
    for (int k = 0; k < 2 * kDemoItemKinds; ++k) {
        entry.AddSprite(static_cast<float>(k) * kCell, static_cast<float>(itemTop), kCell, kCell);
    }
    // A cancelled bullet vanishes on the bullets' layer: its picture swells and
    // fades, then goes.
    std::map<int, int> cancelImages;
    for (int type = 0; type < BulletTypeInf::kTypeCount; ++type) {
        for (const BulletColourEntryInf& c : bulletTypeRow(type)->colours) {
            if (c.cancelScript > 0 && c.sprite[0] >= 0)
                cancelImages.emplace(c.cancelScript, c.sprite[0]);
        }
    }
    for (int n = 0; n < counts.scriptCount; ++n) {
        const int kind = n - kDemoItemScript + 1;
        const int markerKind = n - kDemoItemMarkerScript + 1;
        AnmScript script = BulletGenericScript();
        if (kind >= 1 && kind <= kDemoItemKinds) {
            script = AnmScript();
            script.Sprite(0, DemoItemImage(kind)).Stay(0);
        } else if (markerKind >= 1 && markerKind <= kDemoItemKinds) {
            script = AnmScript();
            script.Sprite(0, DemoItemMarkerImage(markerKind)).Stay(0);
        }
        if (auto it = cancelImages.find(n); it != cancelImages.end()) {
            script = AnmScript();
            script.Sprite(0, it->second)
                .Layer(0, BulletInf::kDrawLayer)
                .ScaleTo(0, kCancelFrames, 0, 1.5f, 1.5f)
                .FadeTo(0, kCancelFrames, 0, 0)
                .Delete(kCancelFrames);
        }
        for (const auto& l : kLaserLooks) {
            // A cut laser's sparks: the colour's bar, added like the laser's
            // body, shrinking and fading out.
            if (n != kLaserEffectScript + 2 * l.colour) continue;
            script = AnmScript();
            script.Sprite(0, kCurveImageBase + l.colour)
                .Layer(0, BulletInf::kDrawLayer)
                .BlendMode(0, kBlendAdd)
                .ScaleTo(0, kLaserEffectFrames, 0, 0.5f, 0.5f)
                .FadeTo(0, kLaserEffectFrames, 0, 0)
                .Delete(kLaserEffectFrames);
        }
        entry.AddScript(std::move(script));
    }
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}

std::vector<ArcSource> DemoPlayFiles() {
    std::vector<ArcSource> files;
    for (int chara = 0; chara < kDemoCharaCount; ++chara) {
        files.push_back({DemoPlayerAnmName(chara), DemoPlayerAnm(chara).Build()});
        files.push_back({DemoShotTableName(chara), DemoShotTable(chara).Build()});
    }
    files.push_back({"bullet.anm", DemoBulletAnm().Build()});
    for (ArcSource& f : DemoStoneFiles()) files.push_back(std::move(f));
    return files;
}
