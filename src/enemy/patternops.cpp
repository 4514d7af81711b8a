// Enemy instructions that build bullet patterns in numbered slots and fire
// them, cancel bullets and lasers around the enemy, and set up a boss's
// distortion aura:
// opcodes 600-621, 623, 627, 628, 632 and 633. Every one answers 0.
//
// A slot's pattern is shared with the bullets fired from it; instructions
// that write the pattern take the copying access so those bullets keep the
// pattern they were fired with. A slot number or step index outside what a
// script may address means "do nothing".
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "bullet/bullet.h"
#include "bullet/laser.h"
#include "core/mathutil.h"
#include "core/memctrl.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "enemy/enemyops.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "script/eclvm.h"
#include "sprite/rendermesh.h"

namespace ecl::enemy {
namespace {

// Points of a side of the boss aura's mesh.
constexpr int kAuraMeshPoints = 17;
// The origin's x below which a slot fires from the enemy again.
constexpr float kOriginOff = -990.0f;

BulletInf* BulletsOf(const EnemyInf& e) {
    return gameGetBullets(e.data.side);
}

// ---------------------------------------------------------------------------
// Slots

// 600: the pattern starts over; bullets fired from the old one keep it.
int ResetSlot(EnemyInf& e, SptExec& x) {
    const EnemyPatternRef r = e.data.GetEtamaArgNoCopy(x.Int(0));
    if (!r) return 0;
    EtamaArgRef fresh = EtamaArgInf::Create();
    if (fresh == nullptr) return 0;
    r.slot->pattern = std::move(fresh);
    r.slot->offset.x = r.slot->offset.y = 0.0f;
    r.slot->origin = FVector{};
    r.slot->stepCursor = 0;
    return 0;
}

// 601
int Fire(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    const EnemyPatternRef r = d.GetEtamaArgNoCopy(x.Int(0));
    BulletInf* bullets = BulletsOf(e);
    if (!r || bullets == nullptr) return 0;
    EnemyPatternInf& slot = *r.slot;
    if (slot.origin.z > 0.9f) {
        slot.shot.pos = {slot.origin.x + slot.offset.x, slot.origin.y + slot.offset.y, 0.0f};
    } else {
        slot.shot.pos = d.motion.position + slot.offset;
    }
    // Taken before shooting: a step of the volley may spawn an enemy whose
    // first frame fires in turn, and the slot must not be held across that.
    const EtamaShotInf shot = slot.shot;
    const EtamaArgRef pattern = slot.pattern;
    // The exclusion of a volley fired from inside this one is put back, not
    // cleared, so the rest of this volley keeps its own.
    const float before = bullets->spawnExclusion;
    bullets->SetSpawnExclusion(d.spawnExclusion);
    bullets->Shoot(shot, pattern);
    bullets->SetSpawnExclusion(before);
    return 0;
}

// 602
int SetTypeColour(EnemyInf& e, SptExec& x) {
    if (const EnemyPatternRef r = e.data.GetEtamaArgNoCopy(x.Int(0))) {
        r.slot->shot.type = x.Int(1);
        r.slot->shot.colour = x.Int(2);
    }
    return 0;
}

// 603
int SetOffset(EnemyInf& e, SptExec& x) {
    if (const EnemyPatternRef r = e.data.GetEtamaArgNoCopy(x.Int(0))) {
        r.slot->offset.x = x.Float(1);
        r.slot->offset.y = x.Float(2);
    }
    return 0;
}

// 604
int SetAngles(EnemyInf& e, SptExec& x) {
    if (const EnemyPatternRef r = e.data.GetEtamaArgNoCopy(x.Int(0))) {
        r.slot->shot.angle1 = mathNormalizeAngle(x.Float(1));
        r.slot->shot.angle2 = mathNormalizeAngle(x.Float(2));
    }
    return 0;
}

// 605
int SetSpeeds(EnemyInf& e, SptExec& x) {
    if (const EnemyPatternRef r = e.data.GetEtamaArgNoCopy(x.Int(0))) {
        r.slot->shot.speed1 = x.Float(1);
        r.slot->shot.speed2 = x.Float(2);
    }
    return 0;
}

// 606
int SetCounts(EnemyInf& e, SptExec& x) {
    if (const EnemyPatternRef r = e.data.GetEtamaArgNoCopy(x.Int(0))) {
        r.slot->shot.ways = static_cast<int16_t>(x.Int(1));
        r.slot->shot.rows = static_cast<int16_t>(x.Int(2));
    }
    return 0;
}

// 607
int SetAimMode(EnemyInf& e, SptExec& x) {
    if (const EnemyPatternRef r = e.data.GetEtamaArg(x.Int(0)))
        r.pattern->aimMode = static_cast<uint16_t>(x.Int(1));
    return 0;
}

// 608
int SetSounds(EnemyInf& e, SptExec& x) {
    if (const EnemyPatternRef r = e.data.GetEtamaArg(x.Int(0))) {
        r.pattern->shotSound = x.Int(1);
        r.pattern->stepSound = x.Int(2);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Transform steps

// Step `index` of the pattern, growing the list to hold it; null for an
// index outside what a pattern may hold (tested before any sum with it).
EtamaTransformInf* StepAt(EtamaArgInf& p, int index) {
    if (index < 0 || index >= EtamaArgInf::kMaxSteps || !p.Grow(index + 1)) return nullptr;
    return p.At(index);
}

// Fills a step from the operands starting at argument n: noWait, kind, the
// integers, then the floats (two of each, or four in the long form).
void ReadStep(SptExec& x, int n, bool longForm, EtamaTransformInf& t) {
    const int count = longForm ? 4 : 2;
    t.noWait = x.Int(n++);
    t.kind = x.Int(n++);
    for (int k = 0; k < count; ++k) t.ip[k] = x.Int(n++);
    for (int k = 0; k < count; ++k) t.fp[k] = x.Float(n++);
}

// 609, 610: at an index; the cursor moves past it.
template <bool Long>
int StepAtIndex(EnemyInf& e, SptExec& x) {
    const EnemyPatternRef r = e.data.GetEtamaArg(x.Int(0));
    if (!r) return 0;
    const int index = x.Int(1);
    EtamaTransformInf* t = StepAt(*r.pattern, index);
    if (t == nullptr) return 0;
    ReadStep(x, 2, Long, *t);
    r.slot->stepCursor = index + 1;
    return 0;
}

// 611, 612: at the cursor, which then moves on by one.
template <bool Long>
int StepAtCursor(EnemyInf& e, SptExec& x) {
    const EnemyPatternRef r = e.data.GetEtamaArg(x.Int(0));
    if (!r) return 0;
    EtamaTransformInf* t = StepAt(*r.pattern, r.slot->stepCursor);
    if (t == nullptr) return 0;
    ReadStep(x, 1, Long, *t);
    ++r.slot->stepCursor;
    return 0;
}

// Names are kept for the whole run: patterns (and the bullets holding them)
// may outlive the instruction's script file.
const char* KeepName(std::string_view name) {
    static std::unordered_set<std::string> names;
    return names.emplace(name).first->c_str();
}

// 632: the enemy sub a kind-24 step starts.
int StepName(EnemyInf& e, SptExec& x) {
    const int32_t slot = x.NextInt();
    const int32_t index = x.NextInt();
    const std::string_view name = x.NextString();
    if (x.ctx.faulted) return 0;
    const EnemyPatternRef r = e.data.GetEtamaArg(slot);
    if (!r) return 0;
    if (EtamaTransformInf* t = StepAt(*r.pattern, index)) t->name = KeepName(name);
    return 0;
}

// 633
int StepBack(EnemyInf& e, SptExec& x) {
    if (const EnemyPatternRef r = e.data.GetEtamaArg(x.Int(0))) {
        if (r.slot->stepCursor > 0) --r.slot->stepCursor;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Cancels

// Lasers touching the circle, cancel-proof ones spared.
void CancelLasersInCircle(EnemyInf& e, float radius) {
    if (LaserInf* m = gameGetLaser(e.data.side))
        m->CancelInCircle(e.data.motion.position, radius, 0, true);
}

// 613
int CancelAll(EnemyInf& e, SptExec&) {
    if (BulletInf* m = BulletsOf(e)) m->CancelAll(0);
    if (LaserInf* m = gameGetLaser(e.data.side)) m->CancelAll(1, false);
    return 0;
}

// 615, 616
int CancelCircleForce(EnemyInf& e, SptExec& x) {
    const float radius = x.Float(0);
    if (BulletInf* m = BulletsOf(e)) m->CancelInCircleForce(e.data.motion.position, radius, 0);
    CancelLasersInCircle(e, radius);
    return 0;
}

// 627, 628
int CancelCircle(EnemyInf& e, SptExec& x) {
    const float radius = x.Float(0);
    if (BulletInf* m = BulletsOf(e))
        m->CancelInCircle(e.data.motion.position, radius, 0, BulletInf::kNoCancelLimit, 0);
    CancelLasersInCircle(e, radius);
    return 0;
}

// ---------------------------------------------------------------------------
// Aiming and placement

// 614: both share one pattern until either writes it.
int CopySlot(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    const int32_t to = x.Int(0);
    const int32_t from = x.Int(1);
    const auto inRange = [](int32_t i) { return i >= 0 && i < EnemyDataInf::kMaxPatterns; };
    if (!inRange(to) || !inRange(from)) return 0;
    // Both first, so that growing for one cannot move the other.
    if (!d.GetEtamaArgNoCopy(to) || !d.GetEtamaArgNoCopy(from)) return 0;
    if (to != from) d.patterns[static_cast<size_t>(to)] = d.patterns[static_cast<size_t>(from)];
    return 0;
}

// 617: the angle from a point to the player; the player's place is the
// origin while the side has none, as for the player variables.
int AngleToPlayer(EnemyInf& e, SptExec& x) {
    float* var = x.FloatVar(0);
    const float px = x.Float(1);
    const float py = x.Float(2);
    if (var == nullptr) return 0;
    PlayerInf* player = gameGetPlayer(e.data.side);
    const FVector target = player != nullptr ? *player->GetPos() : FVector{};
    *var = std::atan2(target.y - py, target.x - px);
    return 0;
}

// 618
int SetPolarOffset(EnemyInf& e, SptExec& x) {
    if (const EnemyPatternRef r = e.data.GetEtamaArgNoCopy(x.Int(0))) {
        const float angle = x.Float(1);
        const float distance = x.Float(2);
        r.slot->offset.x = std::cos(angle) * distance;
        r.slot->offset.y = std::sin(angle) * distance;
    }
    return 0;
}

// 619
int SetDistance(EnemyInf& e, SptExec& x) {
    if (const EnemyPatternRef r = e.data.GetEtamaArg(x.Int(0))) r.pattern->distance = x.Float(1);
    return 0;
}

// 620
int SetOrigin(EnemyInf& e, SptExec& x) {
    if (const EnemyPatternRef r = e.data.GetEtamaArgNoCopy(x.Int(0))) {
        const float ox = x.Float(1);
        r.slot->origin = {ox, x.Float(2), ox < kOriginOff ? 0.0f : 1.0f};
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Boss

// 621: a radius of 0 or less leaves an aura without a mesh, which draws
// nothing.
int BossAura(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    const float radius = x.Float(0);
    const uint32_t colour = static_cast<uint32_t>(x.Int(1));
    MemCtrlInf::Delete(d.bossRender);
    d.bossRender = MemCtrlInf::New<EnemyDataInf::BossRenderInf>("enemy BossRenderInf");
    if (d.bossRender == nullptr) return 0;
    d.bossRender->targetRadius = radius;
    d.bossRender->colour = colour;
    if (radius > 0.0f) {
        d.bossRender->mesh = MemCtrlInf::New<RenderMeshInf>("enemy RenderMeshInf", kAuraMeshPoints,
                                                            kAuraMeshPoints, 1, d.side);
    }
    return 0;
}

// 623
int HideBossGauge(EnemyInf& e, SptExec& x) {
    const int32_t on = x.Int(0);
    EnemyCtrlInf* ctrl = e.sideInf != nullptr && e.sideInf->enemyCtrl.Get() != nullptr
                             ? e.sideInf->enemyCtrl.Get()
                             : e.Ctrl();
    if (ctrl != nullptr) ctrl->bossGaugeFlags = (ctrl->bossGaugeFlags & ~1u) | (on & 1u);
    return 0;
}

}  // namespace

void RegisterPatternOps() {
    SetOp(600, ResetSlot);
    SetOp(601, Fire);
    SetOp(602, SetTypeColour);
    SetOp(603, SetOffset);
    SetOp(604, SetAngles);
    SetOp(605, SetSpeeds);
    SetOp(606, SetCounts);
    SetOp(607, SetAimMode);
    SetOp(608, SetSounds);
    SetOp(609, StepAtIndex<false>);
    SetOp(610, StepAtIndex<true>);
    SetOp(611, StepAtCursor<false>);
    SetOp(612, StepAtCursor<true>);
    SetOp(613, CancelAll);
    SetOp(614, CopySlot);
    SetOp(615, CancelCircleForce);
    SetOp(616, CancelCircleForce);
    SetOp(617, AngleToPlayer);
    SetOp(618, SetPolarOffset);
    SetOp(619, SetDistance);
    SetOp(620, SetOrigin);
    SetOp(621, BossAura);
    SetOp(623, HideBossGauge);
    SetOp(627, CancelCircle);
    SetOp(628, CancelCircle);
    SetOp(632, StepName);
    SetOp(633, StepBack);
}

}  // namespace ecl::enemy
