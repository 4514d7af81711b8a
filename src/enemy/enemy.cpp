/*
 * Moves, scripts and places one enemy per frame, and hands out enemy ids. Init resets the record,
 * takes an id and starts the script; ApplyArgs then fills in the spawn values and runs the first
 * frame itself. In a frame the move records step and are summed into one position, the script and
 * frame routine run, then the sprites are placed and the timers count down. A -1 from the move,
 * script or update step means the enemy is finished and is passed up to the caller of Calc. The
 * steps share the data record, which the frame routine is given too.
 */
#include "enemy/enemy.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/scalarops.h"
#include "enemy/enemyctl.h"
#include "enemy/enemyops.h"
#include "game/gamestate.h"
#include "sprite/rendermesh.h"

// Distance the move records of a scrolling enemy shift per frame; enemies without kStateScroll
// ignore it.
FVector g_enemyScroll{};

namespace {

// The id the next enemy takes; one counter serves both sides.
uint32_t g_enemyIdCounter = 0;
uint32_t g_enemyLastId = 0;  // the id the newest enemy took

// An eased or stepped value along one axis of a path.
float PathAxis(int mode, float& start, float target, float tangent1, float& tangent2, float time,
               float duration) {
    // start and tangent2 are references because two modes keep running totals in them. Velocity
    // adds target to start. Acceleration adds tangent2 and then raises tangent2 by target, so
    // start 0, tangent2 1 and target 0.5 give 1, 2.5 and 4.5 on three calls.
    switch (mode) {
        case kInterpVelocity:
            start += target;
            return start;
        case kInterpAccel:
            start += tangent2;
            tangent2 += target;
            return start;
        // A cubic curve from start at t = 0 to target at t = 1, bent by the two tangents: at t =
        // 0.5 it is half of each end plus tangent1 / 8 minus tangent2 / 8. Step comes here only
        // while duration isn't 0, so the division is valid.
        case kInterpHermite: {
            const float t = time / duration;
            return start * (t - 1.0f) * (t - 1.0f) * (2.0f * t + 1.0f) +
                   target * t * t * (3.0f - 2.0f * t) + tangent1 * (1.0f - t) * (1.0f - t) * t +
                   tangent2 * (t - 1.0f) * t * t;
        }
        default:
            return start + (target - start) * easeValue(mode, time, duration);
    }
}

// Where a finished path rests on one axis.
float PathEnd(int mode, float start, float target) {
    // In these two modes target is a rate and not a place, so the path rests where the sum in
    // start has got to.
    return mode == kInterpVelocity || mode == kInterpAccel ? start : target;
}

}  // namespace

// ---------------------------------------------------------------------------
// Handles

uint32_t EnemyID::Counter() {
    return g_enemyIdCounter;
}

uint32_t EnemyID::Last() {
    return g_enemyLastId;
}

// The low 16 bits hold a serial that runs 1..65535 and skips 0 on wrapping, and the side goes
// above them. With side 1, serial 0xFFFF is followed by 0x10001.
void EnemyID::Advance(int side) {
    uint32_t serial = (g_enemyIdCounter + 1u) & 0xFFFFu;
    if (serial == 0) serial = 1;
    g_enemyIdCounter = serial | (static_cast<uint32_t>(side) << 16);
}

EnemyInf* EnemyID::GetEnemy() const {
    EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
    return ctrl != nullptr ? ctrl->FindEnemy(*this) : nullptr;
}

// An enemy that is gone reads as the zero vector, which a caller can't tell from one at the
// origin.
FVector EnemyID::GetPos() const {
    EnemyInf* e = GetEnemy();
    return e != nullptr ? *e->GetPos() : FVector{};
}

// ---------------------------------------------------------------------------
// Motion records

FVector MoveInterpInf::Step() {
    // Bit 0 of perAxis gives x, y and z their own modes; otherwise mode serves all three.
    const int modes[3] = {perAxis & 1u ? modeX : mode, perAxis & 1u ? modeY : mode,
                          perAxis & 1u ? modeZ : mode};
    float* s[3] = {&start.x, &start.y, &start.z};
    const float tg[3] = {target.x, target.y, target.z};
    const float t1[3] = {tangent1.x, tangent1.y, tangent1.z};
    float* t2[3] = {&tangent2.x, &tangent2.y, &tangent2.z};
    float out[3];
    // Duration 0 means finished and keeps returning the resting place. A negative one is neither
    // ticked nor ended, so velocity and acceleration can run without limit. When the timer reaches
    // a positive duration it is pinned there and duration becomes 0, so that same frame returns
    // the end value and the curve can't overshoot.
    bool finished = duration == 0;
    if (duration > 0) {
        timer.Tick();
        if (timer.current >= duration) {
            timer.Set(duration);
            duration = 0;
            finished = true;
        }
    }
    for (int i = 0; i < 3; ++i) {
        out[i] = finished ? PathEnd(modes[i], *s[i], tg[i])
                          : PathAxis(modes[i], *s[i], tg[i], t1[i], *t2[i], timer.GetFloat(),
                                     static_cast<float>(duration));
    }
    current = {out[0], out[1], out[2]};
    return current;
}

// Running easings update the motion's values before its velocity is worked out, so a change counts
// in the same frame.
void EnemyMoveInf::Step() {
    const uint32_t mode = motion.GetMode();
    // In polar and ellipse mode the angle easing is neither applied nor advanced, so it waits
    // until the mode changes.
    if (angleInterp.duration != 0 && mode != MotionInf::kModePolar &&
        mode != MotionInf::kModeEllipse) {
        motion.SetAngle(angleInterp.Update());
    }
    if (speedInterp.duration != 0) motion.speed = speedInterp.Update();
    if (circleInterp.duration != 0) {
        const FVector2 v = circleInterp.Update();
        motion.radius = v.x;
        motion.rate = v.y;
    }
    if (ellipseInterp.duration != 0) {
        const FVector2 v = ellipseInterp.Update();
        motion.secondAngle = v.x;
        motion.scaleX = v.y;
    }
    if (path.Runs()) {
        // A path gives a place, so the velocity is set to the gap up to it and the Move below
        // closes that gap.
        motion.velocity = path.Step() - motion.position;
    } else {
        motion.CalcVelocity();
    }
    motion.Move();
}

// ---------------------------------------------------------------------------
// Data record

EnemyDataInf::~EnemyDataInf() {
    // bossRender is owned through a bare pointer, and deleting it deletes its mesh through the
    // destructor below.
    MemCtrlInf::Delete(bossRender);
}

EnemyDataInf::BossRenderInf::~BossRenderInf() {
    RenderMeshInf::Delete(mesh);
}

// Brings the record back to its defaults for Init. One move record and one sprite slot remain,
// since index 0 of each is the main one. Side, sideInf and owner aren't touched, so Init may set
// them beforehand.
void EnemyDataInf::Reset() {
    moves.clear();
    moves.emplace_back();
    chainOnHit = 20;
    chainOnDeath = 3;
    hitSound = -1;
    // 0 stands for not chosen; ApplyArgs picks one after the first frame if it is still 0.
    deathEffectScript = 0;
    motion.Clear();
    hurtSize = {24.0f, 24.0f};
    bodySize = {24.0f, 24.0f};
    hitAngle = 0.0f;
    bossSlot = -1;
    drop.Clear();
    clock.Set(0);
    invulnTimer.Set(0);
    noContactTimer.Set(0);
    layerBase = 1;
    deathFunction = -1;
    slowFactor = 0.0f;
    life = EnemyLifeInf();
    events.clear();
    anmSlots.assign(1, EnemyAnmSlotInf());
    bombDamageFactor = 1.0f;
    killWeight = 0;
}

EnemyMoveInf* EnemyDataInf::MoveRecordAt(int i) {
    if (i < 0 || i >= kMaxMoveRecords) return nullptr;
    // Grows the list on demand: index 3 with one record present adds default records 1 to 3.
    // Growing can move the records, so a pointer from an earlier call may be stale afterwards.
    if (static_cast<size_t>(i) >= moves.size()) moves.resize(static_cast<size_t>(i) + 1);
    return &moves[static_cast<size_t>(i)];
}

EnemyMoveInf& EnemyDataInf::MoveRecord(int i) {
    // Clamping makes the index valid, so the lookup can't return null; -1 gives record 0.
    return *MoveRecordAt(std::clamp(i, 0, kMaxMoveRecords - 1));
}

// Grows the slot list and builds the pattern on first use. The result is empty for a bad index or
// when no pattern can be made. The pattern may be shared with bullets or other slots, so a change
// through it shows up there too; GetEtamaArg is the one to use for writing.
EnemyPatternRef EnemyDataInf::GetEtamaArgNoCopy(int i) {
    if (i < 0 || i >= kMaxPatterns) return {};
    if (static_cast<size_t>(i) >= patterns.size()) patterns.resize(static_cast<size_t>(i) + 1);
    EnemyPatternInf& slot = patterns[static_cast<size_t>(i)];
    if (slot.pattern == nullptr) slot.pattern = EtamaArgInf::Create();
    if (slot.pattern == nullptr) return {};
    return {&slot, slot.pattern.get()};
}

EnemyPatternRef EnemyDataInf::GetEtamaArg(int i) {
    EnemyPatternRef ref = GetEtamaArgNoCopy(i);
    // Bullets already fired (and slots copied from this one) keep the pattern
    // as it was.
    if (ref && ref.slot->pattern.use_count() > 1) {
        // The copy is made before the slot changes, so if it fails the slot keeps its shared
        // pattern and the caller gets an empty reference.
        EtamaArgRef copy = EtamaArgInf::Copy(*ref.pattern);
        if (copy == nullptr) return {};
        ref.slot->pattern = std::move(copy);
        ref.pattern = ref.slot->pattern.get();
    }
    return ref;
}

// ---------------------------------------------------------------------------
// Enemy

int EnemyInf::DirectionOffset(int from, int to) {
    struct Turn {
        int from, to, offset;
    };
    static constexpr Turn kTurns[] = {{-1, 0, 3}, {-1, 1, 2}, {0, -1, 1},
                                      {0, 1, 2},  {1, 0, 4},  {1, -1, 1}};
    for (const Turn& t : kTurns) {
        if (t.from == from && t.to == to) return t.offset;
    }
    return 0;
}

// ApplyArgs asks this for main scripts from animation file 2; scripts not listed share the default
// 37.
int EnemyInf::DeathEffectFor(int mainScript) {
    switch (mainScript) {
        case 5:
        case 25:
        case 53:
        case 91:
            return 33;
        case 10:
        case 56:
        case 96:
            return 41;
        case 15:
        case 106:
            return 45;
        case 30:
            return 51;
        case 35:
            return 50;
        case 40:
            return 49;
        default:
            return 37;
    }
}

EnemyInf::EnemyInf() {
    ecl::enemy::RegisterOps();
    listNode.item = this;
    children.InitHead(this);
    parentNode.item = this;
}

EnemyInf::~EnemyInf() {
    // Children die with their parent; they must also let go of this list head,
    // or their own destructor would unlink through freed memory.
    while (!children.IsEmpty()) {
        EnemyInf* child = children.next->item;
        // The child is marked rather than deleted here, and detaching takes it off this list,
        // which is what ends the loop.
        child->MarkRemoved();
        child->DetachFromParent();
    }
    DetachFromParent();
    if (ctrl_ != nullptr) {
        ctrl_->Unlink(this);
        // The boss slot is emptied only if it still holds this enemy's id, since another enemy may
        // have taken it over.
        const int slot = data.bossSlot;
        if (slot >= 0 && slot < EnemyCtrlInf::kBossSlots && ctrl_->GetBossID(slot) == data.id)
            ctrl_->SetBoss(slot, nullptr);
    }
    DeleteSlotSprites();
}

// The id is taken from the counter before the counter moves on, and it is settled by the time
// StartMain begins the named function. Position, life and rank are still defaults after this;
// ApplyArgs supplies them before the first frame runs.
void EnemyInf::Init(EnemyCtrlInf* ctrl, const char* name) {
    Reset();
    ctrl_ = ctrl;
    side = ctrl != nullptr ? ctrl->GetSide() : 0;
    sideInf = g_gameState.elem48At(side);
    data.side = side;
    data.sideInf = sideInf;
    data.owner = this;
    data.Reset();
    DetachFromParent();
    deathHook = nullptr;
    data.id = EnemyID(EnemyID::Counter());
    g_enemyLastId = data.id.id;
    EnemyID::Advance(side);
    StartMain(ctrl != nullptr ? ctrl->GetResource() : nullptr, name);
}

void EnemyInf::ApplyArgs(const EnemyArgInf& a) {
    args = a;
    // The spawn place goes into record 0 rather than data.motion, because RecomputePosition
    // rebuilds data.motion from the sum of the records.
    data.moves.assign(1, EnemyMoveInf());
    data.moves[0].motion.position = a.position;
    data.life.life = a.life;
    data.life.maxLife = a.life;
    data.life.segmentLife = a.life;
    data.drop.mainItem = a.item;
    data.SetState(EnemyDataInf::kStateMirrored, a.mirror & 1);
    data.SetState(EnemyDataInf::kStateScroll, a.scroll & 1);
    data.SetState(EnemyDataInf::kStateSturdy, a.life >= 1000);
    data.rank = g_gameState.GetRank();
    // One bit per rank, so rank 2 gives 4; the mask with 7 keeps the shift inside the byte.
    mainCtx.rankMask = static_cast<uint8_t>(1u << (data.rank & 7));
    data.vars = a.vars;
    // Set before the first Calc, which already takes some of it off if it runs to its end.
    data.invulnTimer.Set(2);
    data.tag = 0;
    data.parentId = a.spawner;
    data.spawnPhase = g_gameState.GetStagePhase();

    // A first frame that ends the enemy (no such function, a main that returns
    // at once) must still delete it: its stepped bit stays set, so later
    // frames would never step it again.
    if (Calc() != 0) MarkRemoved();

    // Even ids get sound 3 and odd ids 4, so enemies with consecutive serials alternate.
    data.deathSound = 3 + static_cast<int>(data.id.id & 1u);
    // Done after the first frame because the script may by then have set the effect, the animation
    // file or the main script.
    if (data.deathEffectScript == 0) {
        data.deathEffectScript = data.mainAnmFile == 2 ? DeathEffectFor(data.mainScript) : 37;
        data.deathEffectAnm = 1;
    }
}

bool EnemyInf::IsInvulnerable() const {
    // One of these bits is enough, and a running timer does the same without them; hidden enemies
    // count as invulnerable too.
    constexpr uint32_t kBits =
        EnemyDataInf::kFlagNoShotDamage | EnemyDataInf::kFlagNoLifeLoss | EnemyDataInf::kFlagHidden;
    return (data.flags & kBits) != 0 || data.invulnTimer.current > 0;
}

void EnemyInf::AddChild(EnemyInf* child) {
    if (child == nullptr || child == this) return;
    // The link can sit in one list at a time, so the child leaves its old parent first.
    child->DetachFromParent();
    children.PushBack(&child->parentNode);
    child->parent_ = this;
}

void EnemyInf::DetachFromParent() {
    parentNode.Unlink();
    parent_ = nullptr;
}

// Leaves no slots, not even slot 0, so code using the main sprite has to test for an empty list
// first.
void EnemyInf::DeleteSlotSprites() {
    for (EnemyAnmSlotInf& slot : data.anmSlots) slot.sprite.Delete();
    data.anmSlots.clear();
}

int EnemyInf::Calc() {
    // gameSpeed is global, so it is lowered for this enemy's frame alone and put back whatever the
    // frame returns. A factor of 0.25 at speed 1 runs the frame at 0.75, and a factor of 1 makes
    // it 0.
    if (data.slowFactor > 0.0f) {
        const float g = gameSpeed;
        const float rate = std::clamp(data.slowFactor, 0.0f, 1.0f);
        gameSpeed = g - g * rate;
        ApplySlowRate(rate);
        const int result = CalcFrame();
        gameSpeed = g;
        data.state |= EnemyDataInf::kStateSlowed;
        return result;
    }
    // The bit remembers that the sprites were given a slow rate, so that they get 0 back once the
    // factor is gone.
    if (data.state & EnemyDataInf::kStateSlowed) ApplySlowRate(0.0f);
    return CalcFrame();
}

void EnemyInf::ApplySlowRate(float rate) {
    for (EnemyAnmSlotInf& slot : data.anmSlots) {
        if (SprtInf* s = slot.sprite.GetSprt()) s->SetSlowRate(rate);
    }
}

int EnemyInf::CalcFrame() {
    // The calculated bit lets a second call in the same frame do nothing. The stepped bit is set
    // before Step and cleared at the very end, so a frame that returns -1 leaves it set.
    if (data.state & EnemyDataInf::kStateCalculated) return 0;
    data.state |= EnemyDataInf::kStateCalculated;
    if ((data.state & EnemyDataInf::kStateStepped) == 0) {
        data.state |= EnemyDataInf::kStateStepped;
        if (Step() != 0) return -1;
    }
    // Its script ended it (a death, a kill-all, a removal): nothing more this frame.
    if (IsRemoved()) return -1;
    if (Update() != 0) return -1;
    // Script and Update have run by now, so the aura and the sprites are laid where the enemy ends
    // the frame.
    StepBossRender();
    PlaceSprites();
    data.drop.decayTimer.Tick();
    // The tests let both timers stop at 0, which IsInvulnerable reads as over.
    if (data.invulnTimer.current > 0) data.invulnTimer.Dec();
    if (data.noContactTimer.current > 0) data.noContactTimer.Dec();
    data.clock.Tick();
    data.state &= ~EnemyDataInf::kStateStepped;
    return 0;
}

int EnemyInf::Step() {
    // Movement comes before the script, so the script sees this frame's place and a change it
    // makes to a move record counts from the next frame. A result other than 0 from any of the
    // three ends the enemy.
    if (Move() != 0) return -1;
    if (RunAll(data.clock.GetSpeed()) != 0) return -1;
    if (data.frameRoutine != nullptr && data.frameRoutine(data) != 0) return -1;
    return 0;
}

int EnemyInf::Move() {
    EnemyDataInf& d = data;
    d.prevMotion = d.motion;
    if (d.moves.empty()) d.moves.emplace_back();
    // Record 0 is put on the parent before it steps, so its own motion and the other records act
    // as offsets from the parent's place.
    if ((d.aux & EnemyDataInf::kAuxFollowParent) && parent_ != nullptr)
        d.moves[0].motion.position = *parent_->GetPos();
    for (EnemyMoveInf& m : d.moves) {
        m.Step();
        if (d.state & EnemyDataInf::kStateScroll) m.motion.position += g_enemyScroll;
    }
    RecomputePosition();

    if (d.state & EnemyDataInf::kStateDirSprite) {
        const float vx = d.motion.velocity.x;
        // Sideways speeds within 0.03 count as straight, so a slight drift doesn't swap the
        // sprite.
        const int dir = vx < -0.03f ? -1 : vx > 0.03f ? 1 : 0;
        if (dir != d.direction) SwapDirectionSprite(dir);
    }
    // The size is made absolute because PlaceSprites can flip a sprite with a negative x scale.
    // Without a sprite the last known size stays in use for the screen test.
    if (!d.anmSlots.empty()) {
        if (SprtInf* s = d.anmSlots[0].sprite.GetSprt())
            d.mainExtent = {std::fabs(s->GetDrawWidth()), std::fabs(s->GetDrawHeight())};
    }
    return OnScreenTest();
}

// data.motion is derived from the records: its velocity is the step from the old position to their
// sum, and Move then takes it. A position written straight into data.motion is therefore lost at
// the next call; it has to go into a record.
void EnemyInf::RecomputePosition() {
    EnemyDataInf& d = data;
    if (d.moves.empty()) d.moves.emplace_back();
    FVector sum{};
    for (const EnemyMoveInf& m : d.moves) sum += m.motion.position;
    d.motion.velocity = sum - d.motion.position;
    d.motion.Move();

    if (d.state & EnemyDataInf::kStateMoveLimit) {
        // moveLimit is centre x, centre y, width and height: 192, 100, 200, 80 allows x 92..292
        // and y 60..140. The max keeps the bounds of clamp in order if a size is negative.
        const float cx = d.moveLimit[0], cy = d.moveLimit[1];
        const float hw = d.moveLimit[2] / 2.0f, hh = d.moveLimit[3] / 2.0f;
        FVector& p = d.motion.position;
        p.x = std::clamp(p.x, cx - hw, std::max(cx - hw, cx + hw));
        p.y = std::clamp(p.y, cy - hh, std::max(cy - hh, cy + hh));
        // The cut is written back into record 0 so that the sum matches the clamped place. Without
        // it the records would run on past the edge and the enemy would stick there until they
        // came back. With x held at 292 and the other records adding 20, record 0 gets 272.
        FVector rest{};
        for (size_t i = 1; i < d.moves.size(); ++i) rest += d.moves[i].motion.position;
        d.moves[0].motion.position = p - rest;
    }
}

void EnemyInf::SwapDirectionSprite(int newDirection) {
    EnemyDataInf& d = data;
    const int offset = DirectionOffset(d.direction, newDirection);
    // Stored before the lookups, so a missing animation doesn't make Move try the same turn again
    // on the next frame.
    d.direction = newDirection;
    const int index = d.mainAnmFile;
    if (ctrl_ == nullptr || index < 0 || index >= EnemyCtrlInf::kAnmTableSize) return;
    SprtGroupInf* group = ctrl_->GetAnmGroup(index);
    if (group == nullptr) return;
    if (d.anmSlots.empty()) d.anmSlots.emplace_back();
    SprtID& main = d.anmSlots[0].sprite;
    // The old sprite's owner offset is passed on, so the new one starts in the same place.
    FVector at{};
    if (SprtInf* old = main.GetSprt()) at = old->ownerOffset;
    main.Delete();
    // The direction script comes from the script: the sum wraps.
    group->CreateSprite(&main, nullptr, ops::WrapAdd(d.dirBaseScript, offset), &at, 0.0f,
                        d.layerBase + 7);
}

int EnemyInf::OnScreenTest() const {
    const EnemyDataInf& d = data;
    const FVector& p = d.motion.position;
    // Half the drawn size is allowed on each side, so an enemy counts as outside once its whole
    // sprite has left the field. One that hasn't been seen yet may wait outside; after that,
    // leaving returns -1 unless the keep flag for that direction is set.
    const float w = d.mainExtent.x / 2.0f, h = d.mainExtent.y / 2.0f;
    const bool seen = d.state & EnemyDataInf::kStateOnScreen;
    // A place that is no number (a motion a script made so) counts as
    // outside, so an enemy that was seen leaves as if it flew off.
    if (!(p.x + w >= kFieldLeft && p.x - w <= kFieldRight))
        return seen && (d.flags & EnemyDataInf::kFlagKeepOffSide) == 0 ? -1 : 0;
    if (!(p.y + h >= kFieldTop && p.y - h <= kFieldBottom))
        return seen && (d.flags & EnemyDataInf::kFlagKeepOffEnd) == 0 ? -1 : 0;
    const_cast<EnemyDataInf&>(d).state |= EnemyDataInf::kStateOnScreen;
    return 0;
}

void EnemyInf::StepBossRender() {
    EnemyDataInf::BossRenderInf* r = data.bossRender;
    if (r == nullptr) return;
    // Grows by 2 per frame at speed 1 and doesn't shrink; it may pass the target by less than one
    // step.
    if (r->targetRadius > r->radius) r->radius += 2.0f * gameSpeed;
    LayBossAura(*r);
    // At speed 1 the first phase turns once in 32 frames and the second once in 64.
    r->phase1 = r->phase1.AddFloat(kPi / 16.0f * gameSpeed);
    r->phase2 = r->phase2.AddFloat(kPi / 32.0f * gameSpeed);
}

// A lens around the enemy: points inside the radius are pushed outwards and
// wobble with the two phases, tinted towards the aura's colour the nearer
// they lie to the centre; points outside it are transparent.
void EnemyInf::LayBossAura(EnemyDataInf::BossRenderInf& r) {
    RenderMeshInf* mesh = r.mesh;
    if (mesh == nullptr || mesh->IsEmpty()) return;
    const FVector pos = data.motion.position;
    // The extra 20 puts the grid's border outside the radius, where points are transparent, so the
    // square shape of the grid doesn't show.
    const float half = r.radius + 20.0f;
    mesh->SetGridInField(pos.x - half, pos.y - half, half * 2.0f, half * 2.0f);
    // The grid is laid in field coordinates but its points are compared in screen ones, so the
    // centre is shifted by the field's origin.
    const float cx = pos.x + static_cast<float>(g_app.GetFieldOriginX(side));
    const float cy = pos.y + static_cast<float>(g_app.GetFieldOriginY(side));
    const float r2 = r.radius * r.radius;
    const float maxX = static_cast<float>(g_app.layout.backBufferWidth) - 1.0f;
    const float maxY = static_cast<float>(g_app.layout.backBufferHeight) - 1.0f;
    float phase1 = r.phase1.Get();
    float phase2 = r.phase2.Get();
    for (int i = 0; i < mesh->rows; ++i) {
        for (int j = 0; j < mesh->columns; ++j) {
            const FVector p = mesh->PointAt(i, j);
            sprtVERTEXC& v = mesh->VertAt(i, j);
            float dx = p.x - cx;
            float dy = p.y - cy;
            float q = r2 - (dx * dx + dy * dy);
            // Outside the radius the alpha alone is cleared. The test for a zero radius also keeps
            // the division below valid.
            if (q < 0.0f || r2 <= 0.0f) {
                v.color &= 0x00FFFFFFu;
            } else {
                // q is now 1 at the centre and 0 at the rim; halfway out it is 0.75.
                q /= r2;
                uint32_t colour = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const float c = static_cast<float>((r.colour >> shift) & 0xFFu);
                    // A channel of 64 gives 64 at the centre, 159 at q = 0.5 and 255 at the rim,
                    // so the tint fades to white.
                    const float tinted = 255.0f - (255.0f - c) * q;
                    colour |= static_cast<uint32_t>(std::clamp(tinted, 0.0f, 255.0f)) << shift;
                }
                v.color = colour;
                // The centre point itself has no direction to be pushed in.
                const float length = std::sqrt(dx * dx + dy * dy);
                const float scale = length > 0.0f ? q * 32.0f / length : 0.0f;
                // The push is q x 32 long, so 24 at half the radius, and the wobble adds up to q x
                // 8 per axis, there 6.
                dx = dx * scale + mathSin(phase1) * q * 8.0f;
                dy = dy * scale + mathSin(phase2) * q * 8.0f;
                v.x = p.x + dx;
                v.y = p.y + dy;
            }
            // Moving both phases on per point turns the wobble into a wave across the grid. They
            // are local copies, so the stored phases keep their own pace.
            phase1 += kPi / 32.0f;
            phase2 -= kPi / 64.0f;
            // The texture place is taken from the point before its shift, and the gap between
            // where a piece is read and where it is drawn makes the lens. The clamp keeps the
            // reads inside the back buffer.
            meshScreenToUV(std::clamp(p.x, 1.0f, maxX), std::clamp(p.y, 1.0f, maxY), 0.0f, &v.u,
                           &v.v);
        }
    }
    mesh->UploadStrips();
}

void EnemyInf::PlaceSprites() {
    EnemyDataInf& d = data;
    const FVector pos = d.motion.position;
    // Sprites of scrolling enemies go straight to the position, without slot offsets, parents or
    // rotation.
    if (d.state & EnemyDataInf::kStateScroll) {
        for (EnemyAnmSlotInf& slot : d.anmSlots) {
            if (SprtInf* s = slot.sprite.GetSprt()) s->SetOffset(pos);
        }
        return;
    }
    const float heading = std::atan2(d.motion.velocity.y, d.motion.velocity.x);
    for (EnemyAnmSlotInf& slot : d.anmSlots) {
        SprtInf* s = slot.sprite.GetSprt();
        if (s == nullptr) continue;
        FVector at = slot.offset + pos;
        // A slot may ride on another, whose sprite position is then added. A negative index, one
        // past the list or a slot without a sprite adds nothing.
        if (slot.parent >= 0 && static_cast<size_t>(slot.parent) < d.anmSlots.size()) {
            if (SprtInf* p = d.anmSlots[static_cast<size_t>(slot.parent)].sprite.GetSprt())
                at += *p->GetPos();
        }
        s->SetOffset(at);
        float rotation = 0.0f;
        switch (s->RotationOrder()) {
            case 1:
                rotation = heading;
                break;
            case 2:
                // Keeps the picture upright: heading right turns it directly, heading left mirrors
                // it and turns it by a further pi, so straight left (pi) becomes a full turn,
                // normalised to 0, on a flipped sprite. fabs stops the flip from undoing itself on
                // the next frame.
                if (heading >= -kHalfPi && heading <= kHalfPi) {
                    rotation = heading;
                    s->SetScaleX(std::fabs(s->scale.x));
                } else {
                    rotation = heading + kPi;
                    s->SetScaleX(-std::fabs(s->scale.x));
                }
                break;
            case 3:
                rotation = heading + kPi;
                break;
            case 4:
                rotation = heading + kHalfPi;
                break;
            case 5:
                rotation = heading - kHalfPi;
                break;
            default:
                // Other orders leave both the sprite's own rotation and the hit angle alone.
                continue;
        }
        s->SetRotateZ(mathNormalizeAngle(rotation));
        // With several turning slots the last one decides the hit angle.
        d.hitAngle = s->rotation.z;
    }
}
