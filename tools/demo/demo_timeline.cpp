#include "tools/demo/demo_timeline.h"

#include <algorithm>
#include <string>

#include "core/mathutil.h"
#include "tools/demo/demo_front.h"
#include "tools/demo/demo_stage.h"
#include "tools/format/ecl_ops.h"

namespace {

constexpr int kOtherLook = 5;
constexpr int kFirstVolley = 30;
constexpr float kDown = kHalfPi;
constexpr float kUp = -kHalfPi;
constexpr float kKeep = -999999.0f;  // a step angle that keeps the bullet's
constexpr float kAimed = 999990.0f;  // a step angle towards the player
// The whole playfield and more: cancels every bullet on it into items.
constexpr float kFieldWide = 800.0f, kFieldHigh = 900.0f;
// The stones section's swarm is worth this much of the stone gauge each.
constexpr int kSwarmGauge = 60;

// Rank masks: an instruction marked from rank r on runs on that difficulty
// and every harder one.
constexpr uint8_t FromRank(int rank) {
    return static_cast<uint8_t>((0xFFu << rank) & 0xFFu);
}
constexpr uint8_t kEasyOnly = 0x01;

EclOperand IntVar(int id) {
    return EclOperand::IntVar(id);
}
EclOperand FloatVar(int id) {
    return EclOperand::FloatVar(id);
}

// A spawn of a section: when (frames into it), which enemy, where, its path
// (speed, angle, turn per frame), life and main item.
struct Spawn {
    int time;
    const char* function;
    float x, y;
    float speed, angle, turn;
    int life;
    int item;
};

// The function names of the sections.
constexpr const char* kOpening = "TlOpening";
constexpr const char* kFans = "TlFans";
constexpr const char* kRings = "TlRings";
constexpr const char* kSpeed = "TlSpeed";
constexpr const char* kPaths = "TlPaths";
constexpr const char* kLine = "TlLine";
constexpr const char* kInfinite = "TlInfinite";
constexpr const char* kCurve = "TlCurve";
constexpr const char* kBeam = "TlBeam";
constexpr const char* kItems = "TlItems";
constexpr const char* kStones = "TlStones";

// The laser enemies of the laser sections.
constexpr const char* kLineEnemy = "EnmLineFan";
constexpr const char* kInfiniteEnemy = "EnmInfiniteSweep";
constexpr const char* kCurveEnemy = "EnmCurveCoil";
constexpr const char* kBeamEnemy = "EnmBeamPair";
// The items section's carrier, whose death turns every bullet into items.
constexpr const char* kTreasureEnemy = "EnmTreasure";
constexpr const char* kTreasureDeath = "EnmCashIn";
constexpr const char* kSwarmEnemy = "EnmSwarm";
constexpr const char* kMidBossDown = "MidBossDown";

// The common start of every wave enemy: hit box, drops, death function,
// look, appearance effect and the path its spawner left in F0-F2.
void EnemyHead(EclFunction& f, int look = -1, const char* death = kDemoDefeatFunction) {
    f.Frame(0)
        .Op(kOpHurtSize, 0, {kDemoHurtSize, kDemoHurtSize})
        .Op(kOpDropCount, 0, {kItemPower, kDemoPowerDrops})
        .Op(kOpDropCount, 0, {kItemPoint, kDemoPointDrops})
        .Op(kOpDropScatter, 0, {40.0f, 40.0f})
        .OpString(kOpDeathFunction, 0, {}, death)
        .Op(kOpAnmFile, 0, {kDemoEnemyAnmIndex});
    if (look < 0) {
        f.Op(kOpDirSprite, 0, {0, 0});
    } else {
        f.Op(kOpMainSprite, 0, {0, look});
    }
    f.Op(kOpEffect, 0, {kDemoAppearEffect})
        .Op(kOpAngleSpeed, 0, {FloatVar(kVarF1), FloatVar(kVarF0)})
        .Op(kOpAngleSpeedInterp, 0, {kTurnFrames, kInterpPerFrame, FloatVar(kVarF2), 0.0});
}

// A volley's set-up in a slot, its ways by difficulty.
void SetUpPattern(EclFunction& f, int slot, const DemoPattern& p) {
    f.Op(kOpShotType, 0, {slot, p.type, p.colour})
        .Op(kOpShotSpeed, 0, {slot, p.speed1, p.speed2})
        .Op(kOpRankInt, 0, {IntVar(kVarI3), p.ways[0], p.ways[1], p.ways[2], p.ways[3]})
        .Op(kOpShotCount, 0, {slot, IntVar(kVarI3), p.rows})
        .Op(kOpShotAim, 0, {slot, p.aim})
        .Op(kOpShotAngle, 0, {slot, p.angle1, p.angle2});
    int index = 0;
    for (const DemoStep& s : p.steps) {
        f.Op(kOpStepLong, 0,
             {slot, index++, 0, s.kind, s.ip[0], s.ip[1], s.ip[2], s.ip[3], s.fp[0], s.fp[1],
              s.fp[2], s.fp[3]});
    }
}

void RankWait(EclFunction& f, const std::array<int, 4>& frames) {
    f.Op(kOpRankWait, 0, {frames[0], frames[1], frames[2], frames[3]});
}

// A wave enemy firing its pattern until it leaves the playfield.
void AddPatternEnemy(EclFile& file, const DemoPattern& p) {
    EclFunction& f = file.Add(p.function);
    EnemyHead(f);
    SetUpPattern(f, 0, p);
    f.Wait(0, kFirstVolley).Label("fire").Op(kOpFire, 0, {0});
    RankWait(f, p.period);
    f.Jump(0, "fire", 0).Return();
}

// A section: its spawns at their times, then its mark and reward.
void AddSection(EclFile& file, const char* name, const std::vector<Spawn>& spawns, int length,
                int marks) {
    EclFunction& f = file.Add(name);
    f.Frame(0);
    int previous = 0;
    for (const Spawn& s : spawns) {
        if (s.time > previous) f.Wait(0, s.time - previous);
        previous = s.time;
        f.PushFloat(0, s.speed).PopFloat(0, FloatVar(kVarF0));
        f.PushFloat(0, s.angle).PopFloat(0, FloatVar(kVarF1));
        f.PushFloat(0, s.turn).PopFloat(0, FloatVar(kVarF2));
        f.OpString(kOpSpawnAt, 0, {}, s.function, {s.x, s.y, s.life, 0, s.item});
    }
    if (length > previous) f.Wait(0, length - previous);
    f.Op(kOpMarks, 0, {marks}).Op(kOpScore, 0, {kDemoWaveReward}).Return();
}

// A laser enemy's start: down into place, where it stops and fires.
void LaserEnemyHead(EclFunction& f) {
    EnemyHead(f, kOtherLook);
    f.Wait(0, 60).Op(kOpAngleSpeed, 0, {kDown, 0.0});
}
// ... and its end: up and away.
void LaserEnemyLeave(EclFunction& f) {
    f.Op(kOpAngleSpeed, 0, {kUp, 1.5}).Wait(0, 600).Return();
}

// Line lasers: fans of them aimed at the player, wider on harder
// difficulties (the extra lasers carry rank masks), and bullets that turn
// into short lasers.
void AddLineEnemy(EclFile& file) {
    EclFunction& f = file.Add(kLineEnemy);
    LaserEnemyHead(f);
    f.Op(kOpShotType, 0, {1, kDemoLaserType, kDemoLineColour})
        .Op(kOpShotSpeed, 0, {1, 4.0, 4.0})
        .Op(kOpLaserSizes, 0, {1, 0.0, 120.0, 0.0, 10.0});
    constexpr int kFanLasers = 9;
    for (int volley = 0; volley < 4; ++volley) {
        for (int k = 0; k < kFanLasers; ++k) {
            // Laser k of the fan joins from rank k / 3 on.
            const EclOpts opts{FromRank(k / 3), 0};
            const float offset = 0.22f * static_cast<float>((k + 1) / 2) * (k % 2 == 0 ? 1 : -1);
            f.Op(kOpShotAngle, 0, {1, kDown + offset + 0.1f * static_cast<float>(volley % 2), 0.0},
                 opts)
                .Op(kOpLaserLine, 0, {1}, opts);
        }
        f.Wait(0, 50);
    }
    LaserEnemyLeave(f);
}

// Infinite lasers: a pair sweeping across the field, more on harder
// difficulties.
void AddInfiniteEnemy(EclFile& file) {
    EclFunction& f = file.Add(kInfiniteEnemy);
    LaserEnemyHead(f);
    f.Op(kOpShotType, 0, {1, kDemoLaserType, kDemoInfiniteColour})
        .Op(kOpShotSpeed, 0, {1, 8.0, 8.0})
        // On Easy the sweep stops short of the lower field.
        .Op(kOpLaserSizes, 0, {1, 0.0, 280.0, 0.0, 20.0}, EclOpts{kEasyOnly, 0})
        .Op(kOpLaserSizes, 0, {1, 0.0, 520.0, 0.0, 20.0}, EclOpts{FromRank(1), 0})
        .Op(kOpLaserTimes, 0, {1, 60, 20, 100, 20, 0});
    constexpr int kSweepers = 4;
    for (int k = 0; k < kSweepers; ++k) {
        const EclOpts opts{FromRank(k), 0};
        const int id = 20 + k;
        const float angle =
            kDown + (k % 2 == 0 ? -0.7f : 0.7f) * (1.0f + 0.2f * static_cast<float>(k / 2));
        f.Op(kOpShotAngle, 0, {1, angle, 0.0}, opts)
            .Op(kOpLaserInfinite, 0, {1, id}, opts)
            .Op(kOpLaserTurn, 0, {id, k % 2 == 0 ? 0.008 : -0.008}, opts);
    }
    f.Wait(0, 200);
    LaserEnemyLeave(f);
}

// Curve lasers: coils bending one way then the other.
void AddCurveEnemy(EclFile& file) {
    EclFunction& f = file.Add(kCurveEnemy);
    LaserEnemyHead(f);
    f.Op(kOpShotType, 0, {1, kDemoLaserType, kDemoCurveColour})
        .Op(kOpShotSpeed, 0, {1, 2.5, 2.5})
        .Op(kOpLaserSizes, 0, {1, 0.0, 0.0, 0.0, 12.0})
        .Op(kOpLaserTimes, 0, {1, 32, 0, 0, 0, 0});
    constexpr int kCoils = 8;
    for (int k = 0; k < kCoils; ++k) {
        // One coil on Easy; the first pair's second from Normal on.
        const EclOpts opts{FromRank(k == 0 ? 0 : std::max(1, k / 2)), 0};
        const float turn = k % 2 == 0 ? 0.02f : -0.02f;
        f.Op(kOpShotAngle, 0, {1, kDown + 0.25f * static_cast<float>(k - kCoils / 2), 0.0}, opts);
        if (k == 0) {
            // On Easy the one coil curls back up, away from the lower field.
            f.Op(kOpStepLong, 0, {1, 0, 0, 3, 90, 0, 0, 0, 0.0, -turn, 0.0, 0.0},
                 EclOpts{kEasyOnly, 0});
            f.Op(kOpStepLong, 0, {1, 0, 0, 3, 90, 0, 0, 0, 0.0, turn, 0.0, 0.0},
                 EclOpts{FromRank(1), 0});
        } else {
            f.Op(kOpStepLong, 0, {1, 0, 0, 3, 90, 0, 0, 0, 0.0, turn, 0.0, 0.0}, opts);
        }
        f.Op(kOpLaserCurve, 0, {1}, opts);
        if (k % 2 == 1) f.Wait(0, 20);
    }
    f.Wait(0, 80);
    LaserEnemyLeave(f);
}

// Beam lasers: a pair from each enemy (places in the laser list that only
// scripts see), with an aimed fan.
constexpr int kBeamId = 40;
void AddBeamEnemy(EclFile& file) {
    EclFunction& f = file.Add(kBeamEnemy);
    LaserEnemyHead(f);
    f.Op(kOpShotType, 0, {1, kDemoLaserType, kDemoLineColour})
        .Op(kOpLaserSizes, 0, {1, 0.0, 0.0, 240.0, 4.0})
        .Op(kOpShotType, 0, {2, kDemoBulletType, 5})
        .Op(kOpShotSpeed, 0, {2, 2.0, 2.0})
        .Op(kOpRankInt, 0, {IntVar(kVarI3), 3, 5, 7, 9})
        .Op(kOpShotCount, 0, {2, IntVar(kVarI3), 1})
        .Op(kOpShotAim, 0, {2, 0})
        .Op(kOpShotAngle, 0, {2, 0.0, 0.2});
    for (int volley = 0; volley < 4; ++volley) {
        for (int k = 0; k < 2; ++k) {
            f.Op(kOpLaserCancel, 0, {kBeamId + k})
                .Op(kOpShotAngle, 0, {1, kDown + (k == 0 ? -0.5 : 0.5), 0.0})
                .Op(kOpLaserBeam, 0, {1, kBeamId + k});
        }
        f.Op(kOpFire, 0, {2}).Wait(0, 45);
    }
    // Only a cancel by id ends a beam.
    f.Op(kOpLaserCancel, 0, {kBeamId}).Op(kOpLaserCancel, 0, {kBeamId + 1});
    LaserEnemyLeave(f);
}

// A slow, tough enemy with many items, whose death cancels every bullet
// into items.
void AddTreasureEnemy(EclFile& file) {
    EclFunction& f = file.Add(kTreasureEnemy);
    EnemyHead(f, kOtherLook, kTreasureDeath);
    f.Op(kOpDropCount, 0, {kItemPower, 6})
        .Op(kOpDropCount, 0, {kItemPoint, 10})
        .Op(kOpDropScatter, 0, {80.0f, 64.0f})
        .Op(kOpShotType, 0, {0, kDemoBulletType, 1})
        .Op(kOpShotSpeed, 0, {0, 1.2, 2.4})
        .Op(kOpRankInt, 0, {IntVar(kVarI3), 8, 20, 28, 40})
        .Op(kOpShotCount, 0, {0, IntVar(kVarI3), 3})
        .Op(kOpShotAim, 0, {0, 5})
        .Op(kOpShotAngle, 0, {0, 0.0, 0.05})
        .Wait(0, 60)
        .Label("fire")
        .Op(kOpFire, 0, {0});
    RankWait(f, {120, 60, 45, 30});
    f.Jump(0, "fire", 0).Return();
    file.Add(kTreasureDeath)
        .Frame(0)
        .Op(kOpCountDefeat, 0, {})
        .Op(kOpScore, 0, {kDemoDefeatReward})
        .Op(kOpCancelToItems, 0, {kFieldWide, kFieldHigh})
        .Return();
}

// A weak enemy worth much of the stone gauge.
void AddSwarmEnemy(EclFile& file) {
    EclFunction& f = file.Add(kSwarmEnemy);
    EnemyHead(f);
    f.Op(kOpPointValue, 0, {kSwarmGauge})
        .Op(kOpShotType, 0, {0, 3, 15})
        .Op(kOpShotSpeed, 0, {0, 2.0, 2.0})
        .Op(kOpRankInt, 0, {IntVar(kVarI3), 1, 2, 3, 5})
        .Op(kOpShotCount, 0, {0, IntVar(kVarI3), 1})
        .Op(kOpShotAim, 0, {0, 0})
        .Op(kOpShotAngle, 0, {0, 0.0, 0.25})
        .Wait(0, 40)
        .Label("fire")
        .Op(kOpFire, 0, {0});
    RankWait(f, {120, 80, 60, 40});
    f.Jump(0, "fire", 0).Return();
}

// The mid-boss: in boss slot 0 with its time limit, weaving across the top
// and firing mirrored ring pairs and aimed fans; shot down or out of time,
// it turns its bullets into items and goes.
void AddMidBoss(EclFile& file) {
    EclFunction& f = file.Add(kDemoMidBossFunction);
    f.Frame(0)
        .Op(kOpAnmFile, 0, {kDemoBossAnmIndex})
        .Op(kOpMainSprite, 0, {0, 0})
        .Op(kOpHurtSize, 0, {48.0f, 48.0f})
        .Op(kOpBossSlot, 0, {0})
        .Op(kOpLife, 0, {kDemoMidBossLife})
        .Op(kOpDropCount, 0, {kItemPower, 12})
        .Op(kOpDropCount, 0, {kItemPoint, 12})
        .Op(kOpDropScatter, 0, {96.0f, 64.0f})
        .OpString(kOpEvent, 0, {0, 1, kDemoMidBossFrames}, kMidBossDown)
        .Op(kOpPath, 0, {60, kEaseOut, 0.0f, 112.0f});
    const DemoPattern pairs{nullptr,         9,  {4, 12, 16, 24},  4, 0.0f, 0.08f, 1.4f, 2.6f,
                            kDemoBulletType, 14, {90, 40, 30, 20}, {}};
    const DemoPattern fan{nullptr, 0, {2, 5, 7, 11}, 2, 0.0f, 0.18f, 2.4f, 1.8f, 8, 5, {}, {}};
    SetUpPattern(f, 0, pairs);
    SetUpPattern(f, 1, fan);
    f.Wait(0, 60).Label("fire");
    for (float x : {-96.0f, 96.0f}) {
        f.Op(kOpPath, 0, {90, kEaseOut, x, 96.0f});
        for (int k = 0; k < 3; ++k) {
            f.Op(kOpFire, 0, {0}).Op(kOpFire, 0, {1});
            RankWait(f, pairs.period);
        }
    }
    f.Jump(0, "fire", 0).Return();
    file.Add(kMidBossDown)
        .Frame(0)
        .Op(kOpCancelToItems, 0, {kFieldWide, kFieldHigh})
        .Op(kOpDie, 0, {})
        .Return();
}

// Spawn tables of the wave sections.
std::vector<Spawn> FanSpawns() {
    // Pairs from both sides, down and curving in: the six fans and rings.
    return {
        {0, "EnmFanAimed", -140.0f, -16.0f, 1.6f, kDown, -0.003f, 40, 0},
        {0, "EnmFan", 140.0f, -16.0f, 1.6f, kDown, 0.003f, 40, 0},
        {80, "EnmRingAimed", -60.0f, -16.0f, 1.2f, kDown, 0.0f, 60, 0},
        {80, "EnmRing", 60.0f, -16.0f, 1.2f, kDown, 0.0f, 60, 0},
        {160, "EnmHalfAimed", -120.0f, -16.0f, 1.4f, kDown, 0.002f, 60, kItemPowerLevel},
        {160, "EnmHalfRing", 120.0f, -16.0f, 1.4f, kDown, -0.002f, 60, 0},
        {260, "EnmFanAimed", 0.0f, -16.0f, 2.0f, kDown, 0.0f, 60, 0},
    };
}

std::vector<Spawn> RingSpawns() {
    // Random sprays, mirrored pairs, an ellipse and a flattened ring.
    return {
        {0, "EnmRandom", -100.0f, -16.0f, 1.4f, kDown, 0.0f, 60, 0},
        {40, "EnmRingScatter", 100.0f, -16.0f, 1.4f, kDown, 0.0f, 60, 0},
        {100, "EnmSpray", 0.0f, -16.0f, 1.2f, kDown, 0.0f, 80, 0},
        {160, "EnmMirrorAimed", -150.0f, 40.0f, 1.2f, 0.0f, 0.002f, 60, 0},
        {160, "EnmMirror", 150.0f, 40.0f, 1.2f, kPi, -0.002f, 60, 0},
        {240, "EnmEllipse", -60.0f, -16.0f, 1.3f, kDown, 0.0f, 80, kItemBombPiece},
        {240, "EnmFlat", 60.0f, -16.0f, 1.3f, kDown, 0.0f, 80, 0},
    };
}

std::vector<Spawn> SpeedSpawns() {
    return {
        {0, "EnmAccel", -120.0f, -16.0f, 1.5f, kDown, 0.0f, 60, 0},
        {40, "EnmBrake", 120.0f, -16.0f, 1.5f, kDown, 0.0f, 60, 0},
        {100, "EnmSurge", 0.0f, -16.0f, 1.2f, kDown, 0.0f, 80, 0},
        {180, "EnmSpiral", -80.0f, -16.0f, 1.3f, kDown, 0.0f, 80, 0},
        {240, "EnmRedirect", 80.0f, -16.0f, 1.3f, kDown, 0.0f, 80, kItemPowerLevel},
    };
}

std::vector<Spawn> PathSpawns() {
    return {
        {0, "EnmBounce", -120.0f, -16.0f, 1.4f, kDown, 0.0f, 60, 0},
        {40, "EnmHoming", 120.0f, -16.0f, 1.4f, kDown, 0.0f, 60, 0},
        {100, "EnmRefire", 0.0f, -16.0f, 1.0f, kDown, 0.0f, 100, 0},
        {180, "EnmWrap", -100.0f, -16.0f, 1.4f, kDown, 0.0f, 60, 0},
        {240, "EnmBounce", 100.0f, -16.0f, 1.4f, kDown, 0.0f, 60, kItemLifePiece},
    };
}

std::vector<Spawn> LaserSpawns(const char* enemy) {
    return {{0, enemy, -96.0f, -16.0f, 1.6f, kDown, 0.0f, 200, 0},
            {0, enemy, 96.0f, -16.0f, 1.6f, kDown, 0.0f, 200, 0}};
}

std::vector<Spawn> ItemSpawns() {
    return {
        {0, kTreasureEnemy, 0.0f, -16.0f, 0.6f, kDown, 0.0f, 240, kItemPowerLevel},
        {60, "EnmFan", -150.0f, -16.0f, 1.8f, kDown, 0.0f, 30, kItemBombPiece},
        {60, "EnmFan", 150.0f, -16.0f, 1.8f, kDown, 0.0f, 30, kItemLifePiece},
    };
}

std::vector<Spawn> SwarmSpawns() {
    // Two streams from the top corners, crossing.
    std::vector<Spawn> spawns;
    for (int k = 0; k < 12; ++k) {
        const int t = 16 * k;
        spawns.push_back({t, kSwarmEnemy, -180.0f, -16.0f, 2.2f, 1.2f, 0.0f, 10, 0});
        spawns.push_back({t + 8, kSwarmEnemy, 180.0f, -16.0f, 2.2f, kPi - 1.2f, 0.0f, 10, 0});
    }
    return spawns;
}

}  // namespace

const std::vector<DemoTimelineRow>& DemoStage1Timeline() {
    using S = DemoSection;
    using H = DemoRowHold;
    static const std::vector<DemoTimelineRow> rows = {
        // The laser enemy alone for a few seconds after the first wave.
        {0, 600, S::kOpening, kOpening, H::kNone},
        {600, 435, S::kAimedFans, kFans, H::kNone},
        {1035, 435, S::kRings, kRings, H::kNone},
        {1470, 435, S::kSpeedSteps, kSpeed, H::kNone},
        {1905, 435, S::kPathSteps, kPaths, H::kNone},
        {2340, 240, S::kLineLasers, kLine, H::kNone},
        {2580, 240, S::kInfiniteLasers, kInfinite, H::kNone},
        {2820, 240, S::kCurveLasers, kCurve, H::kNone},
        {3060, 240, S::kBeamLasers, kBeam, H::kNone},
        {3300, 300, S::kItems, kItems, H::kNone},
        {3600, kDemoMidBossFrames + 60, S::kMidBoss, kDemoMidBossFunction, H::kBosses},
        {4320, 300, S::kStones, kStones, H::kNone},
        // Two key waits of five seconds and the portraits coming and going.
        {4620, 660, S::kBossDialogue, nullptr, H::kDialogue},
        {5280, kDemoCardFrames + kDemoCard2Frames + 120, S::kBoss, kDemoBossFunction, H::kBosses},
        {7200, 300 + kDemoClearHold, S::kClosing, nullptr, H::kDialogue},
    };
    return rows;
}

const std::vector<DemoPattern>& DemoTimelinePatterns() {
    constexpr int T = kDemoBulletType;
    // Steps: kind, ip[4], fp[4].
    // clang-format off
    static const std::vector<DemoPattern> patterns = {
        // The thirteen aim modes.
        {"EnmFanAimed", 0, {2, 5, 7, 9}, 1, 0.0f, 0.2f, 2.0f, 2.0f, T, 9, {135, 60, 45, 30}, {}},
        {"EnmFan", 1, {2, 6, 8, 12}, 2, kDown, 0.25f, 2.2f, 1.6f, 0, 9, {135, 60, 45, 30}, {}},
        {"EnmRingAimed", 2, {5, 12, 16, 24}, 2, 0.0f, 0.1f, 1.8f, 1.4f, T, 7, {150, 70, 50, 35}, {}},
        {"EnmRing", 3, {5, 12, 20, 28}, 1, 0.0f, 0.0f, 1.6f, 1.6f, 8, 7, {150, 70, 50, 35}, {}},
        {"EnmHalfAimed", 4, {4, 10, 14, 20}, 1, 0.0f, 0.0f, 1.8f, 1.8f, T, 1, {135, 60, 45, 30}, {}},
        {"EnmHalfRing", 5, {4, 10, 14, 20}, 2, 0.0f, 0.15f, 1.8f, 1.4f, T, 1, {135, 60, 45, 30}, {}},
        {"EnmRandom", 6, {2, 8, 12, 18}, 1, kDown, 0.8f, 2.0f, 2.0f, 3, 10, {60, 25, 18, 12}, {}},
        {"EnmRingScatter", 7, {6, 16, 24, 32}, 1, 0.0f, 0.0f, 1.0f, 1.2f, 8, 14, {150, 70, 50, 35}, {}},
        {"EnmSpray", 8, {4, 10, 16, 24}, 1, kDown, 1.0f, 1.0f, 1.5f, 3, 0, {75, 35, 25, 16}, {}},
        {"EnmMirrorAimed", 9, {2, 6, 8, 12}, 4, 0.0f, 0.12f, 1.4f, 2.4f, T, 5, {300, 70, 50, 35}, {}},
        {"EnmMirror", 10, {2, 6, 8, 12}, 4, 0.0f, 0.12f, 1.4f, 2.4f, T, 5, {300, 70, 50, 35}, {}},
        {"EnmEllipse", 11, {7, 16, 24, 32}, 1, 0.3f, 0.0f, 2.4f, 1.0f, 8, 15, {150, 70, 50, 35}, {}},
        {"EnmFlat", 12, {7, 16, 24, 32}, 1, 0.0f, 0.0f, 2.0f, 0.6f, 8, 10, {150, 70, 50, 35}, {}},
        // Speed changes: speeding up, braking to a crawl and surging on, a
        // factor, turning into spirals, stopping and re-aiming.
        {"EnmAccel", 0, {2, 5, 7, 9}, 1, 0.0f, 0.3f, 0.5f, 0.5f, T, 14, {135, 60, 45, 30},
         {{2, {60, 0, 0, 0}, {0.04f, kKeep, 0.0f, 0.0f}}}},
        {"EnmBrake", 3, {5, 12, 16, 24}, 1, 0.0f, 0.0f, 3.0f, 3.0f, T, 9, {150, 70, 50, 35},
         {{21, {40, 0, 0, 0}, {0.4f, kKeep, 0.0f, 0.0f}},
          {30, {30, 0, 0, 0}, {0.0f, 0.0f, 0.0f, 0.0f}},
          {21, {60, 0, 0, 0}, {2.6f, kKeep, 0.0f, 0.0f}}}},
        {"EnmSurge", 2, {4, 10, 14, 20}, 1, 0.0f, 0.0f, 0.8f, 0.8f, 8, 1, {150, 70, 50, 35},
         {{32, {60, 0, 0, 0}, {3.0f, kKeep, 0.0f, 0.0f}}}},
        {"EnmSpiral", 5, {4, 8, 12, 16}, 1, 0.0f, 0.0f, 1.6f, 1.6f, T, 7, {90, 40, 30, 20},
         {{3, {90, 0, 0, 0}, {0.0f, 0.015f, 0.0f, 0.0f}}}},
        {"EnmRedirect", 3, {4, 10, 14, 20}, 1, 0.0f, 0.0f, 2.0f, 2.0f, T, 5, {150, 70, 50, 35},
         {{4, {30, 2, 0, 0}, {kAimed, 2.2f, 0.0f, 0.0f}}}},
        // Paths: bouncing off the side walls, homing, refiring and wrapping.
        {"EnmBounce", 1, {2, 6, 10, 14}, 1, kDown, 0.5f, 2.4f, 2.4f, T, 10, {105, 50, 35, 25},
         {{6, {2, 4 | 8, 0, 0}, {-999.0f, 0.0f, 0.0f, 0.0f}}}},
        {"EnmHoming", 3, {4, 8, 12, 16}, 1, 0.0f, 0.0f, 1.5f, 1.5f, 8, 14, {150, 70, 50, 35},
         {{31, {60, 0, 0, 0}, {2.0f, 0.0f, 0.04f, 0.0f}}}},
        // Each bullet bursts into a small ring after a second: the ring's
        // first step is the list's end.
        {"EnmRefire", 0, {1, 2, 3, 5}, 1, 0.0f, 0.3f, 1.5f, 1.5f, 8, 1, {135, 70, 50, 35},
         {{30, {60, 0, 0, 0}, {0.0f, 0.0f, 0.0f, 0.0f}},
          {13, {3, 3, 6, 1}, {0.0f, 0.0f, 1.6f, 1.6f}},
          {0, {T, 9, 1, 0}, {0.0f, 0.0f, 0.0f, 0.0f}}}},
        {"EnmWrap", 1, {2, 5, 7, 9}, 1, kDown, 0.6f, 1.6f, 1.6f, T, 15, {120, 60, 45, 30},
         {{12, {1, 4 | 8, 0, 0}, {0.0f, 0.0f, 0.0f, 0.0f}}}},
    };
    // clang-format on
    return patterns;
}

void DemoAddStage1Timeline(EclFile& file, EclFunction& main) {
    const std::vector<DemoTimelineRow>& rows = DemoStage1Timeline();
    // Each row: start it, then wait for the next one's frame or for what it
    // holds on; after a hold the rest follows at once.
    for (size_t r = 0; r < rows.size(); ++r) {
        const DemoTimelineRow& row = rows[r];
        switch (row.section) {
            case DemoSection::kBossDialogue:
                main.Op(kOpDialogue, 0, {0}).Op(kOpWaitDialogue, 0, {});
                break;
            case DemoSection::kClosing:
                // The closing dialogue opens the clear screen; then the stage
                // ends, and the main context waits on.
                main.Op(kOpDialogue, 0, {1})
                    .Op(kOpWaitDialogue, 0, {})
                    .Op(kOpDialogue, 0, {-2})
                    .Label("done")
                    .Wait(0, 600)
                    .Jump(0, "done", 0);
                break;
            case DemoSection::kMidBoss:
                main.OpString(kOpSpawnAt, 0, {}, row.function,
                              {0.0f, 32.0f, kDemoMidBossLife, 0, 0});
                main.Op(kOpWaitBosses, 0, {});
                break;
            case DemoSection::kBoss:
                main.OpString(kOpSpawnAt, 0, {}, row.function, {0.0f, 96.0f, kDemoBossLife, 0, 0});
                main.Op(kOpWaitBosses, 0, {});
                break;
            case DemoSection::kOpening: {
                // Run in place, so the first wave starts on the stage's first
                // frame (a new context starts a frame later).
                const int length = DemoStage1Wave().back().time + kDemoWaveGap;
                main.Call(0, row.function).Wait(0, rows[r + 1].frame - row.frame - length);
                break;
            }
            default:
                main.Async(0, row.function);
                if (r + 1 < rows.size()) main.Wait(0, rows[r + 1].frame - row.frame);
                break;
        }
    }
    main.Return();

    // The opening: the laser enemy, then the first wave.
    file.Add(kOpening)
        .Frame(0)
        .OpString(kOpSpawnAt, 0, {}, kDemoLaserFunction, {0.0f, 48.0f, 30000, 0, 0})
        .Call(0, kDemoWaveFunction)
        .Op(kOpMarks, 0, {1})
        .Op(kOpScore, 0, {kDemoWaveReward})
        .Return();
    AddSection(file, kFans, FanSpawns(), 400, 2);
    AddSection(file, kRings, RingSpawns(), 400, 3);
    AddSection(file, kSpeed, SpeedSpawns(), 400, 4);
    AddSection(file, kPaths, PathSpawns(), 400, 5);
    AddSection(file, kLine, LaserSpawns(kLineEnemy), 240, 6);
    AddSection(file, kInfinite, LaserSpawns(kInfiniteEnemy), 240, 6);
    AddSection(file, kCurve, LaserSpawns(kCurveEnemy), 240, 7);
    AddSection(file, kBeam, LaserSpawns(kBeamEnemy), 240, 7);
    AddSection(file, kItems, ItemSpawns(), 300, 8);
    AddSection(file, kStones, SwarmSpawns(), 300, 8);
    for (const DemoPattern& p : DemoTimelinePatterns()) AddPatternEnemy(file, p);
    AddLineEnemy(file);
    AddInfiniteEnemy(file);
    AddCurveEnemy(file);
    AddBeamEnemy(file);
    AddTreasureEnemy(file);
    AddSwarmEnemy(file);
    AddMidBoss(file);
}
