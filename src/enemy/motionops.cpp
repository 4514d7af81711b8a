// Motion instructions, opcodes 400-448. Most come in pairs: one addresses the
// current motion record (moveIndex), the other record 1, the offset layered on
// the absolute record 0. They either set the record's motion directly or start
// one of its interpolators, which the enemy's motion step then advances.
#include <cmath>

#include "core/mathutil.h"
#include "core/rand.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "enemy/enemyops.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "script/eclvm.h"

namespace ecl::enemy {
namespace {

// Which record a paired instruction addresses.
enum class Rec { Current, One };

// Whether the enemy's mirror applies to an instruction that honours it.
bool IsMirrored(const EnemyDataInf& d) {
    return (d.state & EnemyDataInf::kStateMirrored) != 0;
}

// A float operand, or the field's value when the operand says keep.
float KeepOr(float operand, float current) {
    return IsKeep(operand) ? current : operand;
}

// ---------------------------------------------------------------------------
// Position and path

void SetPosition(EnemyInf& e, SptExec& x, EnemyMoveInf& m) {
    const float px = x.Float(0), py = x.Float(1);
    if (!IsKeep(px)) m.motion.position.x = px;
    if (!IsKeep(py)) m.motion.position.y = py;
    // Back to velocity mode, since a circle mode would go on placing the record round its centre.
    // RecomputePosition then carries the new record position into the enemy's position at once. A
    // running path is not stopped here.
    m.motion.SetModeVelocity();
    e.RecomputePosition();
}

// What 401, 403 and 434-439 have in common. x and y are a target point, or a displacement when
// relative is set; the keep value leaves that axis where it stands.
struct PathArgs {
    int duration;
    int modeX, modeY;  // the one mode in both unless perAxis
    bool perAxis;
    float x, y;
    bool relative;
};

// A path from where the record stands; a duration of 0 or less only stops
// the running one.
void StartPath(const EnemyDataInf& d, EnemyMoveInf& m, const PathArgs& a) {
    MoveInterpInf& p = m.path;
    if (a.duration <= 0) {
        p.duration = 0;
        return;
    }
    const FVector pos = m.motion.position;
    float tx = pos.x, ty = pos.y;
    // The mirror turns only the relative x; absolute targets stay as given. From x 100 a relative
    // 30 leads to 130, or to 70 while mirrored.
    if (!IsKeep(a.x)) tx = a.relative ? (IsMirrored(d) ? pos.x - a.x : pos.x + a.x) : a.x;
    if (!IsKeep(a.y)) ty = a.relative ? pos.y + a.y : a.y;
    p.duration = a.duration;
    p.tangent1 = {};
    p.tangent2 = {};
    if (a.perAxis) {
        p.modeX = a.modeX;
        p.modeY = a.modeY;
        p.perAxis |= 1u;
    } else {
        p.mode = a.modeX;
        p.perAxis &= ~1u;
    }
    p.start = pos;
    p.target = {tx, ty, 0.0f};
    p.timer.Set(0);
    m.motion.SetModeVelocity();
}

template <bool kRelative>
void PathOneMode(EnemyInf& e, SptExec& x, EnemyMoveInf& m) {
    const int mode = x.Int(1);
    StartPath(e.data, m, {x.Int(0), mode, mode, false, x.Float(2), x.Float(3), kRelative});
}

template <bool kRelative>
void PathPerAxis(EnemyInf& e, SptExec& x, EnemyMoveInf& m) {
    StartPath(e.data, m, {x.Int(0), x.Int(1), x.Int(2), true, x.Float(3), x.Float(4), kRelative});
}

// Operands 1 and 2 are the first tangent, 3 and 4 the target, 5 and 6 the second tangent. The
// target is absolute, and neither it nor the tangents are mirrored.
void PathHermite(EnemyInf&, SptExec& x, EnemyMoveInf& m) {
    MoveInterpInf& p = m.path;
    const FVector pos = m.motion.position;
    p.duration = x.Int(0);
    p.mode = kInterpHermite;
    p.perAxis &= ~1u;
    p.tangent1 = {x.Float(1), x.Float(2), 0.0f};
    p.tangent2 = {x.Float(5), x.Float(6), 0.0f};
    p.start = pos;
    p.target = {KeepOr(x.Float(3), pos.x), KeepOr(x.Float(4), pos.y), 0.0f};
    p.timer.Set(0);
    m.motion.SetModeVelocity();
}

// Plain addition without a keep test: the keep value would be added like any other number. The
// motion mode and the interpolators stay as they are.
void Displace(EnemyInf& e, SptExec& x, EnemyMoveInf& m) {
    m.motion.position += FVector(x.Float(0), x.Float(1), x.Float(2));
    e.RecomputePosition();
}

// ---------------------------------------------------------------------------
// Angle and speed

template <bool kMirror>
void SetAngleSpeed(EnemyInf& e, SptExec& x, EnemyMoveInf& m) {
    const float a = x.Float(0), s = x.Float(1);
    // The keep test comes before the mirror, because MirrorAngle would fold the keep value into an
    // ordinary angle.
    if (!IsKeep(a)) m.motion.SetAngle(kMirror ? MirrorAngle(e.data, a) : a);
    if (!IsKeep(s)) m.motion.speed = s;
    m.motion.SetModeVelocity();
}

template <bool kMirror>
void InterpAngleSpeed(EnemyInf& e, SptExec& x, EnemyMoveInf& m) {
    const int duration = x.Int(0), mode = x.Int(1);
    const float a = x.Float(2), s = x.Float(3);
    if (duration <= 0) {
        m.angleInterp.Stop();
        m.speedInterp.Stop();
        return;
    }
    float from = m.motion.angle;
    const float speed = m.motion.speed;
    float to;
    float toSpeed;
    if (mode != kInterpVelocity) {
        to = IsKeep(a) ? from : kMirror ? MirrorAngle(e.data, a) : a;
        toSpeed = KeepOr(s, speed);
    } else {
        // Per-frame changes: a mirrored turn runs the other way.
        to = IsKeep(a) ? 0.0f : kMirror && IsMirrored(e.data) ? -a : a;
        toSpeed = KeepOr(s, 0.0f);
    }
    // Turn the short way round.
    if (std::fabs(from - to) >= kPi) {
        // From -3 to 3 the gap is 6, so from becomes about 3.283 and the turn is 0.283 instead of
        // 6. One added turn is enough while both angles lie in -pi..pi.
        if (to > from) {
            from += kTwoPi;
        } else {
            to += kTwoPi;
        }
    }
    m.angleInterp.Start(duration, mode, from, to);
    m.speedInterp.Start(duration, mode, speed, toSpeed);
    m.motion.SetModeVelocity();
}

void SetAngle(EnemyInf& e, SptExec& x, EnemyMoveInf& m) {
    m.motion.SetAngle(MirrorAngle(e.data, x.Float(0)));
    m.motion.SetModeVelocity();
}

void InterpAngle(EnemyInf& e, SptExec& x, EnemyMoveInf& m) {
    const int duration = x.Int(0), mode = x.Int(1);
    const float a = x.Float(2);
    if (duration <= 0) {
        m.angleInterp.Stop();
        return;
    }
    const float from = m.motion.angle;
    float to;
    if (mode != kInterpVelocity) {
        to = IsKeep(a) ? from : MirrorAngle(e.data, a);
    } else {
        to = IsKeep(a) ? 0.0f : IsMirrored(e.data) ? -a : a;
    }
    to = from + mathAngleDiff(to, from);
    m.angleInterp.Start(duration, mode, from, to);
    m.motion.SetModeVelocity();
}

void SetSpeed(EnemyInf&, SptExec& x, EnemyMoveInf& m) {
    const float s = x.Float(0);
    if (!IsKeep(s)) m.motion.speed = s;
    m.motion.SetModeVelocity();
}

void InterpSpeed(EnemyInf&, SptExec& x, EnemyMoveInf& m) {
    const int duration = x.Int(0), mode = x.Int(1);
    const float s = x.Float(2);
    if (duration <= 0) {
        m.speedInterp.Stop();
        return;
    }
    const float speed = m.motion.speed;
    // Keep means no change in both cases: a per-frame change of 0 in velocity mode, the present
    // speed as target otherwise.
    const float to = IsKeep(s) ? (mode == kInterpVelocity ? 0.0f : speed) : s;
    m.speedInterp.Start(duration, mode, speed, to);
    m.motion.SetModeVelocity();
}

// ---------------------------------------------------------------------------
// Circle and ellipse. In these modes the motion's velocity holds the centre.

template <class T>
void StartPlain(Interp<T>& i, int duration, int mode, const T& from, const T& to) {
    i.Start(duration, mode, from, to);
    i.SetBezier1(T{});
    i.SetBezier2(T{});
}

// The angle, angular speed, radius and radius change of 408-423.
void SetCircleFields(SptExec& x, MotionInf& mo) {
    // In the circle modes speed is the angular speed and rate the change of the radius. The angle
    // is taken as given, without the mirror.
    const float a = x.Float(0), w = x.Float(1), r = x.Float(2), dr = x.Float(3);
    if (!IsKeep(a)) mo.SetAngle(a);
    if (!IsKeep(w)) mo.speed = w;
    if (!IsKeep(r)) mo.radius = r;
    if (!IsKeep(dr)) mo.rate = dr;
}

// A first call makes the present position the centre: a record at (100, 50) with radius 30 circles
// round (100, 50). On a second call the position lies on the rim, so the stored centre is kept.
// The mode has to be set before MoveKeepPrev places the record by it, and the enemy's position is
// recomputed last.
void Circle(EnemyInf& e, SptExec& x, EnemyMoveInf& m) {
    MotionInf& mo = m.motion;
    // A second call goes on round the same centre.
    if (mo.GetMode() != MotionInf::kModePolar) mo.velocity = mo.position;
    SetCircleFields(x, mo);
    mo.SetMode(MotionInf::kModePolar);
    mo.MoveKeepPrev();
    e.RecomputePosition();
}

void Ellipse(EnemyInf& e, SptExec& x, EnemyMoveInf& m) {
    MotionInf& mo = m.motion;
    // A record already in circle mode keeps its centre. From another mode, ellipse included, the
    // present position becomes the centre.
    if (mo.GetMode() != MotionInf::kModePolar) mo.velocity = mo.position;
    SetCircleFields(x, mo);
    const float rotation = x.Float(4), ratio = x.Float(5);
    if (!IsKeep(rotation)) mo.secondAngle.Set(rotation);
    if (!IsKeep(ratio)) mo.scaleX = ratio;
    mo.SetMode(MotionInf::kModeEllipse);
    mo.MoveKeepPrev();
    e.RecomputePosition();
}

// Angular speed and (radius, radius change) towards the operands 2, 3, 4.
void StartCircleInterps(SptExec& x, EnemyMoveInf& m, int duration, int mode) {
    const MotionInf& mo = m.motion;
    StartPlain(m.speedInterp, duration, mode, mo.speed, KeepOr(x.Float(2), mo.speed));
    StartPlain(m.circleInterp, duration, mode, FVector2(mo.radius, mo.rate),
               FVector2(KeepOr(x.Float(3), mo.radius), KeepOr(x.Float(4), mo.rate)));
}

void InterpCircle(EnemyInf& e, SptExec& x, EnemyMoveInf& m) {
    const int duration = x.Int(0), mode = x.Int(1);
    if (duration <= 0) {
        m.speedInterp.Stop();
        m.circleInterp.Stop();
        return;
    }
    StartCircleInterps(x, m, duration, mode);
    // The centre is not set here: the velocity field is taken as it stands. The record should
    // already have a centre from Circle or SetCentre.
    m.motion.SetMode(MotionInf::kModePolar);
    m.motion.MoveKeepPrev();
    e.RecomputePosition();
}

void InterpEllipse(EnemyInf& e, SptExec& x, EnemyMoveInf& m) {
    const int duration = x.Int(0), mode = x.Int(1);
    if (duration <= 0) {
        m.speedInterp.Stop();
        m.circleInterp.Stop();
        m.ellipseInterp.Stop();
        return;
    }
    StartCircleInterps(x, m, duration, mode);
    MotionInf& mo = m.motion;
    const FVector2 from(mo.secondAngle, mo.scaleX);
    StartPlain(m.ellipseInterp, duration, mode, from,
               FVector2(KeepOr(x.Float(5), from.x), KeepOr(x.Float(6), from.y)));
    // Unlike Ellipse, this takes the present position as the centre whatever the mode was.
    mo.velocity = mo.position;
    mo.SetMode(MotionInf::kModeEllipse);
    mo.MoveKeepPrev();
    e.RecomputePosition();
}

// Writes the velocity field, which is the centre in the circle and ellipse modes; the mode itself
// is neither checked nor set. The record then moves to its place round the new centre at once.
void SetCentre(EnemyInf& e, SptExec& x, EnemyMoveInf& m) {
    const float cx = x.Float(0), cy = x.Float(1);
    if (!IsKeep(cx)) m.motion.velocity.x = cx;
    if (!IsKeep(cy)) m.motion.velocity.y = cy;
    m.motion.MoveKeepPrev();
    e.RecomputePosition();
}

// ---------------------------------------------------------------------------
// Wandering inside the move limit, and following other enemies

void Wander(EnemyInf& e, SptExec& x, EnemyMoveInf& m) {
    const int duration = x.Int(0), mode = x.Int(1);
    const float speed = x.Float(2);
    const EnemyDataInf& d = e.data;
    // The limit is a centre and a full size. With centre x 192 and width 256 the side zones begin
    // below 128 and above 256, a quarter of the width from the centre.
    const float cx = d.moveLimit[0], cy = d.moveLimit[1];
    const float w = d.moveLimit[2], h = d.moveLimit[3];
    const FVector pos = d.motion.position;
    float px = 0.0f;
    if (e.sideInf != nullptr) {
        if (PlayerInf* player = e.sideInf->player.Get()) px = player->GetPos()->x;
    }
    RandInf& rng = randGameplay();

    // Back towards the middle when far to one side; else mostly towards the player.
    float a;
    if (pos.x < cx - w / 4.0f) {
        // Angle 0 points to larger x, so a third of a random angle leans right; adding pi in the
        // next case leans left.
        a = rng.GetAngle() / 3.0f;
    } else if (pos.x > cx + w / 4.0f) {
        a = mathNormalizeAngle(rng.GetAngle() / 3.0f + kPi);
    } else {
        a = rng.GetAngle() / 4.0f;
        // The heading leans right before the flip. With the player on the right it is flipped when
        // third is true, with the player on the left when third is false, so about two in three go
        // towards the player.
        const bool third = rng.NextU16() % 3 == 0;
        // Normalised, so that taking |a| below turns down rather than up.
        if (third == (px > pos.x)) a = mathNormalizeAngle(a + kPi);
    }
    if (pos.y < cy - h / 4.0f) {
        // Positive angles lead to larger y, back to the middle from above; -0.4 becomes 0.4.
        a = std::fabs(a);
    } else if (pos.y > cy + h / 4.0f) {
        a = -std::fabs(a);
    }
    // Never straight up or down.
    if (std::fabs(a + kHalfPi) < 0.05f) {
        // The heading stays on the side it was on: 1.55 is within 0.05 of pi/2 and becomes about
        // 1.521.
        a = a < -kHalfPi ? -kHalfPi - 0.05f : -kHalfPi + 0.05f;
    } else if (std::fabs(a - kHalfPi) < 0.05f) {
        a = a < kHalfPi ? kHalfPi - 0.05f : kHalfPi + 0.05f;
    }
    // Start and target angle are the same, so in modes that run to a target the heading holds
    // while the speed goes down to 0.
    StartPlain(m.angleInterp, duration, mode, a, a);
    StartPlain(m.speedInterp, duration, mode, speed, 0.0f);
    m.motion.SetModeVelocity();
}

// ---------------------------------------------------------------------------
// Registration

template <void (*F)(EnemyInf&, SptExec&, EnemyMoveInf&), Rec kRec>
int OnRecord(EnemyInf& e, SptExec& x) {
    // CurrentRecord answers null for a moveIndex outside the allowed range. The instruction is
    // then skipped and the script goes on, as the answer is 0 either way.
    EnemyMoveInf* m = kRec == Rec::Current ? CurrentRecord(e.data) : e.data.MoveRecordAt(1);
    if (m != nullptr) F(e, x, *m);
    return 0;
}

template <void (*F)(EnemyInf&, SptExec&, EnemyMoveInf&)>
void SetPair(int current, int one) {
    SetOp(current, OnRecord<F, Rec::Current>);
    SetOp(one, OnRecord<F, Rec::One>);
}

// The centre of 418 is always record 0's.
int CentreOfRecordZero(EnemyInf& e, SptExec& x) {
    SetCentre(e, x, *e.data.MoveRecordAt(0));
    return 0;
}

int CentreOfRecordOne(EnemyInf& e, SptExec& x) {
    SetCentre(e, x, *e.data.MoveRecordAt(1));
    return 0;
}

// A boss or enemy that is not there moves nothing.
template <int kRecord>
int ToBoss(EnemyInf& e, SptExec&) {
    EnemyCtrlInf* ctrl = e.Ctrl();
    EnemyInf* boss = ctrl != nullptr ? ctrl->GetBoss(0) : nullptr;
    if (boss != nullptr) e.data.MoveRecordAt(kRecord)->motion.position = *boss->GetPos();
    return 0;
}

template <int kRecord>
int ToEnemy(EnemyInf& e, SptExec& x) {
    EnemyCtrlInf* ctrl = e.Ctrl();
    const EnemyID id(static_cast<uint32_t>(x.Int(0)));
    EnemyInf* other = ctrl != nullptr ? ctrl->FindEnemy(id) : nullptr;
    if (other != nullptr) e.data.MoveRecordAt(kRecord)->motion.position = *other->GetPos();
    return 0;
}

int SetMirror(EnemyInf& e, SptExec& x) {
    // Bit 0 of the operand decides: 1 or 3 mirrors, 0 or 2 does not.
    e.data.SetState(EnemyDataInf::kStateMirrored, (x.Int(0) & 1) != 0);
    return 0;
}

// Down to record 0 alone, standing where the enemy stands now: record 0 takes
// the whole position, so nothing moves.
int Collapse(EnemyInf& e, SptExec&) {
    EnemyDataInf& d = e.data;
    // Makes record 0 when there is none, and ends any address RefFloatVar gave into record 1.
    // moveIndex is not reset.
    d.moves.resize(1);
    MotionInf& mo = d.moves[0].motion;
    mo.position = d.motion.position;
    mo.velocity = {};
    mo.SetModeVelocity();
    return 0;
}

int SetMoveIndex(EnemyInf& e, SptExec& x) {
    e.data.moveIndex = x.Int(0);
    return 0;
}

}  // namespace

// The template flags mark the variants: true is a relative path or a mirrored angle, false an
// absolute path or an angle taken as given. The first number of a pair works on the current
// record, the second on record 1.
void RegisterMotionOps() {
    SetPair<SetPosition>(400, 402);
    SetPair<PathOneMode<false>>(401, 403);
    SetPair<PathOneMode<true>>(436, 437);
    SetPair<PathPerAxis<false>>(434, 435);
    SetPair<PathPerAxis<true>>(438, 439);
    SetPair<PathHermite>(425, 426);
    SetPair<SetAngleSpeed<true>>(404, 406);
    SetPair<SetAngleSpeed<false>>(428, 430);
    SetPair<InterpAngleSpeed<true>>(405, 407);
    SetPair<InterpAngleSpeed<false>>(429, 431);
    SetPair<SetAngle>(440, 442);
    SetPair<InterpAngle>(441, 443);
    SetPair<SetSpeed>(444, 446);
    SetPair<InterpSpeed>(445, 447);
    SetPair<Circle>(408, 410);
    SetPair<InterpCircle>(409, 411);
    SetPair<Ellipse>(420, 422);
    SetPair<InterpEllipse>(421, 423);
    SetOp(418, CentreOfRecordZero);
    SetOp(419, CentreOfRecordOne);
    SetPair<Displace>(416, 417);
    SetPair<Wander>(412, 413);
    SetOp(414, ToBoss<0>);
    SetOp(415, ToBoss<1>);
    SetOp(432, ToEnemy<0>);
    SetOp(433, ToEnemy<1>);
    SetOp(424, SetMirror);
    SetOp(427, Collapse);
    SetOp(448, SetMoveIndex);
}

}  // namespace ecl::enemy
