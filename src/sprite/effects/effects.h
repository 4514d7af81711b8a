// The effect classes the spawner attaches to its carrier sprites: growing
// lines, stone lines, ring and fan sparks, the pyramid, the screen switch, the
// charge point and the menu window. Each class lives in its own source file;
// the spawner's table names their attach functions.
#pragma once

#include <cstdint>

#include "core/mathutil.h"
#include "core/timer.h"
#include "sprite/effect.h"
#include "sprite/sprtlib.h"

struct RandInf;

// Attach functions, by effect kind: create the object on the host and
// initialise it from the argument block; 0 (-1 when memory runs out).
int effectAttachScreenSwitch(SprtInf* host, const EffectArgInf* args, int side);    // 0
int effectAttachChargePoint(SprtInf* host, const EffectArgInf* args, int side);     // 1
int effectAttachLineBlue(SprtInf* host, const EffectArgInf* args, int side);        // 2
int effectAttachLineGrey(SprtInf* host, const EffectArgInf* args, int side);        // 3
int effectAttachShortLine(SprtInf* host, const EffectArgInf* args, int side);       // 4
int effectAttachLineStone(SprtInf* host, const EffectArgInf* args, int side);       // 5
int effectAttachLineStone2(SprtInf* host, const EffectArgInf* args, int side);      // 6
int effectAttachLineSpark(SprtInf* host, const EffectArgInf* args, int side);       // 7
int effectAttachFanSpark(SprtInf* host, const EffectArgInf* args, int side);        // 8
int effectAttachLineSpark2(SprtInf* host, const EffectArgInf* args, int side);      // 9
int effectAttachShortLine2(SprtInf* host, const EffectArgInf* args, int side);      // 10
int effectAttachShortLine3(SprtInf* host, const EffectArgInf* args, int side);      // 11
int effectAttachPyramid(SprtInf* host, const EffectArgInf* args, int side);         // 12
int effectAttachMenuWindow(SprtInf* host, const EffectArgInf* args, int side);      // 13
int effectAttachStoneGaugeLine(SprtInf* host, const EffectArgInf* args, int side);  // 14

// Shared helpers of the effect classes.
namespace effectutil {

// Byte channels of an ARGB word (blue lowest).
constexpr uint32_t Alpha(uint32_t c) {
    return c >> 24;
}
constexpr uint32_t WithAlpha(uint32_t c, uint32_t a) {
    return (c & 0x00ffffffu) | ((a & 0xffu) << 24);
}
constexpr uint32_t WithRed(uint32_t c, uint32_t r) {
    return (c & 0xff00ffffu) | ((r & 0xffu) << 16);
}
constexpr uint32_t WithGreen(uint32_t c, uint32_t g) {
    return (c & 0xffff00ffu) | ((g & 0xffu) << 8);
}
constexpr uint32_t WithBlue(uint32_t c, uint32_t b) {
    return (c & 0xffffff00u) | (b & 0xffu);
}
// Dims every alpha of the first n colours by `step`, holding at 0.
void DimAlphas(uint32_t* colors, int n, uint32_t step);
// The owner's render states applied; its world position as the origin.
FVector BeginDraw(SprtInf* owner);
// The side-0 player's position, when there is a player.
bool PlayerPos(FVector& out);
// Blend modes and the halved-scale mode the effects set on their owners.
constexpr int kBlendNormal = 0;
constexpr int kBlendAdd = 1;
constexpr int kHalfScaleMode = 2;
// (cos a x r, sin a x r).
FVector2 Polar(float a, float r);
// A spark's radius wandering by up to 2 either way, held within [low, high].
float Wander(float r, float low, float high, RandInf& rand);
// Colour n (in writing order) of the stone bolts: red, blue and alpha
// falling along the bolt, a random green.
uint32_t BoltColor(int n);
// The sparks' carrier: at pos on layer 11, additive, fading out over 30 frames.
void SparkCarrier(SprtInf* owner, const EffectArgInf& args);

}  // namespace effectutil

// ---------------------------------------------------------------------------
// Growing lines: a random walk that grows one point per counted frame.

class EffectWalkLineBase : public SprtFuncBaseInf {
  public:
    struct Rules {
        int points;
        float lengthBase;
        float lengthRandom;
        float turnDivisor;
    };
    EffectWalkLineBase(SprtInf* host, const Rules& rules, FVector2* points, uint32_t* colors)
        : SprtFuncBaseInf(host), rules_(rules), points_(points), colors_(colors) {}
    int Calc() override;
    int Draw() override;

    Angle heading{};
    Timer timer{};

  protected:
    // Point 0 at the start, the heading random, the timer at 1, the carrier at pos.
    void InitWalk(const EffectArgInf& args);

  private:
    Rules rules_;
    FVector2* points_;
    uint32_t* colors_;
};

template <int N>
class EffectWalkLine : public EffectWalkLineBase {
  public:
    EffectWalkLine(SprtInf* host, const Rules& rules)
        : EffectWalkLineBase(host, rules, points, colors) {}
    FVector2 points[N] = {};
    uint32_t colors[N] = {};
};

// Kinds 2 (blue, additive) and 3 (grey): a 64-point wandering streak.
class EffectLineEffectInf : public EffectWalkLine<64> {
  public:
    static constexpr int kPoints = 64;
    explicit EffectLineEffectInf(SprtInf* host);
    void InitBlue(const EffectArgInf& args);
    void InitGrey(const EffectArgInf& args);
};

// Kind 4: the 20-point zigzag spark of a cancelled bullet and of the graze.
class EffectShortLineEffectInf : public EffectWalkLine<20> {
  public:
    static constexpr int kPoints = 20;
    explicit EffectShortLineEffectInf(SprtInf* host);
    void Init(const EffectArgInf& args);
};

// Kind 10: the 30-point spark of the stone enemies.
class EffectShortLineEffect2Inf : public EffectWalkLine<30> {
  public:
    static constexpr int kPoints = 30;
    explicit EffectShortLineEffect2Inf(SprtInf* host);
    void Init(const EffectArgInf& args);
};

// Kind 11: 32 curled strands that grow inward, then withdraw.
class EffectShortLineEffect3Inf : public SprtFuncBaseInf {
  public:
    static constexpr int kStrands = 32;
    static constexpr int kPoints = 30;
    static constexpr int kLife = 60;
    explicit EffectShortLineEffect3Inf(SprtInf* host) : SprtFuncBaseInf(host) {}
    void Init(const EffectArgInf& args);
    int Calc() override;
    int Draw() override;

    struct Strand {
        FVector2 points[kPoints];
        uint32_t colors[kPoints];
    };
    Strand strands[kStrands] = {};
    Timer timer{};
};

// ---------------------------------------------------------------------------
// Stone lines

// Kind 5: an 80-point bolt that grows outward and stays on the player.
// Kind 6 (the derived class): built at once, revealed from its far end.
class EffectLineStoneInf : public SprtFuncBaseInf {
  public:
    static constexpr int kPoints = 80;
    explicit EffectLineStoneInf(SprtInf* host) : SprtFuncBaseInf(host) {}
    void Init(const EffectArgInf& args);
    int Calc() override;
    int Draw() override;

    FVector2 points[kPoints] = {};
    uint32_t colors[kPoints] = {};
    float heading = 0.0f;
    float turn = 0.0f;
    Timer timer{};
};

class EffectLineStone2Inf : public EffectLineStoneInf {
  public:
    explicit EffectLineStone2Inf(SprtInf* host) : EffectLineStoneInf(host) {}
    void Init(const EffectArgInf& args);
    int Calc() override;

    uint8_t follow = 1;
};

// Kind 14: a 30-point trail that wiggles from its start to a target.
class EffectStoneGaugeLineInf : public SprtFuncBaseInf {
  public:
    static constexpr int kPoints = 30;
    static constexpr int kLife = 60;
    static constexpr int kTravel = 30;
    explicit EffectStoneGaugeLineInf(SprtInf* host) : SprtFuncBaseInf(host) {}
    void Init(const EffectArgInf& args);
    int Calc() override;
    int Draw() override;

    FVector2 points[kPoints] = {};
    uint32_t colors[kPoints] = {};
    Angle heading{};
    float amplitude = 0.0f;
    Timer timer{};
    FVector2 endPoint{};
    FVector2 base{};
};

// ---------------------------------------------------------------------------
// Ring and fan sparks: wobbling circles whose mean radius is the carrier's x scale.

template <int P, int R>
struct EffectRingInf {
    FVector2 points[P] = {};
    uint32_t colors[P] = {};
    float radii[R] = {};
};

// Kind 8: a flickering filled disc.
class EffectFanSparkInf : public SprtFuncBaseInf {
  public:
    static constexpr int kPoints = 60;
    explicit EffectFanSparkInf(SprtInf* host) : SprtFuncBaseInf(host) {}
    void Init(const EffectArgInf& args);
    int Calc() override;
    int Draw() override;

    EffectRingInf<kPoints, kPoints> ring{};
    Timer timer{};
};

// Kind 7: three thin coloured rings.
class EffectLineSparkInf : public SprtFuncBaseInf {
  public:
    static constexpr int kPoints = 60;
    static constexpr int kRings = 3;
    explicit EffectLineSparkInf(SprtInf* host) : SprtFuncBaseInf(host) {}
    void Init(const EffectArgInf& args);
    int Calc() override;
    int Draw() override;

    EffectRingInf<kPoints, kPoints> rings[kRings] = {};
    Timer timer{};
};

// Kind 9: three thick rings over a disc that is clear in its centre.
class EffectLineSpark2Inf : public SprtFuncBaseInf {
  public:
    static constexpr int kPoints = 61;
    static constexpr int kRings = 3;
    explicit EffectLineSpark2Inf(SprtInf* host) : SprtFuncBaseInf(host) {}
    void Init(const EffectArgInf& args);
    int Calc() override;
    int Draw() override;

    EffectRingInf<kPoints, kPoints + 1> rings[kRings] = {};
    Timer timer{};
    FVector origin{};
    uint8_t follow = 1;
};

// ---------------------------------------------------------------------------
// Pyramid (kind 12): the stone equipment display.

// What the pyramid needs of modules built elsewhere; an empty entry means
// that module is absent: no stone file, no stones equipped, none working.
struct EffectPyramidHooks {
    // The stone equipment menu's stone animation file.
    SprtGroupInf* (*stoneGroup)() = nullptr;
    // The stone equipped at position k for the player's character (the
    // score file's equipment), as its level number; -1 for none.
    int (*equippedStone)(int position) = nullptr;
    // Whether the equipped stone of colour k works now (the stone weapons).
    bool (*stoneWorking)(int colour) = nullptr;
};
void effectSetPyramidHooks(const EffectPyramidHooks& hooks);
const EffectPyramidHooks& effectPyramidHooks();

class EffectPyramidInf : public SprtFuncBaseInf {
  public:
    static constexpr int kPoints = 12;
    static constexpr int kStones = 4;
    static constexpr int kCloseFrames = 20;
    // Stone animation scripts.
    static constexpr int kScriptMain = 0;
    static constexpr int kScriptStone = 1;
    static constexpr int kScriptBurstMain = 4;
    static constexpr int kScriptBurstStone = 5;
    static constexpr int kScriptCenter = 15;

    explicit EffectPyramidInf(SprtInf* host) : SprtFuncBaseInf(host) {}
    void Init(const EffectArgInf& args);
    int Calc() override;
    int Draw() override;
    int OnDelete() override;
    int OnInterrupt(int n) override;

    FVector2 basePoints[kPoints] = {};
    FVector2 points[kPoints] = {};
    uint32_t baseColors[kPoints] = {};
    uint32_t colors[kPoints] = {};
    SprtID stones[kStones] = {};
    SprtID center{};
    SprtID mainStone{};
    float radius = 0.0f;
    Timer timer{};
    Timer closeTimer{};
    int selected = 0;
    uint8_t burst = 0;
    struct Pulse {
        uint8_t on = 0;
        float phase = 0.0f;
    } pulses[kStones] = {};
    struct Activity {
        uint8_t on = 0;
        int countdown = -1;
    } activity[kStones] = {};

  private:
    SprtID MakeStone(int script);
    void InterruptStones(int n);
    void InterruptEquipped(int position);
    void Select(int j);
};

// ---------------------------------------------------------------------------
// Screen switch (kind 0) and charge point (kind 1)

class EffectScreenSwitchInf : public SprtFuncBaseInf {
  public:
    static constexpr int kMasks = 4;
    static constexpr int kOpenScript = 3;
    static constexpr int kCloseScript = 7;
    static constexpr int kCoverScript = 11;
    static constexpr int kCloseFrames = 60;
    static constexpr int kLayer = 50;

    explicit EffectScreenSwitchInf(SprtInf* host) : SprtFuncBaseInf(host) {}
    ~EffectScreenSwitchInf() override;
    void Init();
    int Calc() override;
    int Draw() override;
    int OnInterrupt(int n) override;

    SprtInf masks[kMasks];
    SprtInf cover;
    int mode = 0;
    int closeTime = 0;
    int closing = 0;

  private:
    void SetupMasks(int firstScript);
    void Recentre();
    void ClearTargetAlpha();
};

class EffectChargePointInf : public SprtFuncBaseInf {
  public:
    static constexpr int kParticles = 200;
    static constexpr int kPerFrame = 4;
    static constexpr int kLaunchFrames = 50;
    static constexpr int kScriptParticle = 148;
    static constexpr int kScriptParticleAlt = 149;

    explicit EffectChargePointInf(SprtInf* host) : SprtFuncBaseInf(host) {}
    int Calc() override;
    int OnDelete() override;
    int OnInterrupt(int n) override;
    int Launched() const;

    SprtID particles[kParticles] = {};
    FVector waypoints[kParticles] = {};
    FVector tangents[kParticles] = {};
    int states[kParticles] = {};
    FVector farPoint{};
    FVector nearPoint{};
    FVector anchor{};
    Timer timer{};

  private:
    void Launch(int t);
};

// ---------------------------------------------------------------------------
// Menu window (kind 13)

class EffectMenuWindowInf : public SprtFuncBaseInf {
  public:
    static constexpr int kCloseFrames = 20;
    explicit EffectMenuWindowInf(SprtInf* host) : SprtFuncBaseInf(host) {}
    void Init(const EffectArgInf& args);
    int Calc() override;
    int Draw() override;
    int OnInterrupt(int n) override;

    FVector collapsePoint{};
    FVector size{};
    uint32_t fillColor = 0;
    Timer timer{};
    Timer closeTimer{};
};
