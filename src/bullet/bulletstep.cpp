// The transform steps of a bullet: starting instant and timed steps from the
// pattern's list, and the per-frame motions of the timed ones.
#include <cmath>

#include "bullet/bullet.h"
#include "bullet/bullettype.h"
#include "bullet/laser.h"
#include "core/rand.h"
#include "core/soundmgr.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "game/gamestate.h"
#include "player/player.h"

namespace {

// Slots of the timed kinds.
constexpr int kSlotAccel = 1;  // kinds 2 and 32
constexpr int kSlotTurn = 2;
constexpr int kSlotRedirect = 3;
constexpr int kSlotBounce = 4;
constexpr int kSlotWait = 5;
constexpr int kSlotWrap = 6;
constexpr int kSlotHome = 7;
constexpr int kSlotMoveTo = 8;
constexpr int kSlotDrift = 9;
constexpr int kSlotAccelTo = 10;
// Holds a countdown for kind 8. Kind 8 is left out of the wait in RunTransforms, so this slot can
// stay in use while later steps run.
constexpr int kSlotKeep = 11;
// Written by kind 23 and read by kind 4 in modes 2 and 3. No kind bit goes with it, so nothing
// waits for it and the snapshot stays until the next kind 23.
constexpr int kSlotRemember = 12;
constexpr int kSlotHide = 13;

// Below this on both axes a velocity gives no usable direction, and the motions that test it keep
// the old angle.
constexpr float kStill = 0.0001f;

FVector Polar(float a, float len) {
    FVector v{};
    mathPolarToVec(v, a, len);
    return v;
}

}  // namespace

// The special values of a are bands tested from low to high, so the order of the tests matters. A
// value that falls in no band, including one in a gap between two bands, is returned as a plain
// angle.
float etamaDecodeAngle(float angle, const FVector& pos, float a, float extra, GameSideInf* side) {
    const auto toPlayer = [&] {
        const PlayerInf* player = side != nullptr ? side->player.Get() : nullptr;
        // With no side or no player the aim falls back to a quarter turn, the direction of growing
        // y.
        return player != nullptr ? player->AngleFrom(pos) : kHalfPi;
    };
    // An omitted extra becomes half a turn, so the random bands scale their signed random value by
    // kPi.
    if (extra <= kEtamaKeep) extra = kPi;
    if (a <= kEtamaKeep) return angle;
    if (a >= kEtamaAimPlayer && a < kEtamaAimPlayerEnd) return toPlayer() + extra;
    if (a >= kEtamaAimPlayerRandom && a < kEtamaRandomAround) {
        return toPlayer() + randGameplay().GetSigned() * extra;
    }
    if (a >= kEtamaRandomAround && a < kEtamaAimBoss) {
        return angle + randGameplay().GetSigned() * extra;
    }
    if (a >= kEtamaAimBoss) {
        // Without a boss the direction is kept.
        EnemyCtrlInf* ctrl = side != nullptr ? side->enemyCtrl.Get() : nullptr;
        EnemyInf* boss = ctrl != nullptr ? ctrl->GetBoss(0) : nullptr;
        if (boss == nullptr) return angle;
        const FVector* p = boss->GetPos();
        return std::atan2(p->y - pos.y, p->x - pos.x);
    }
    return a;
}

float BulletDataInf::DecodeAngle(float a, float extra) {
    return etamaDecodeAngle(angle, pos, a, extra, sideRecord);
}

void BulletDataInf::PlayStepSound() const {
    if (stepSound >= 0) g_soundManager.PlaySE(stepSound, 0);
}

// Starts steps from the current one until a step has to wait, the list ends or a shot is ready.
// The result is true just when kind 13 filled in the request. The step index has moved on by then,
// so a further call goes on behind the shot.
bool BulletDataInf::RunTransforms(BulletFireRequest* fire) {
    // A disabled manager has dropped the patterns: nothing to run.
    const EtamaArgInf* arg = pattern.get();
    if (arg == nullptr) return false;
    while (step >= 0 && step < kMaxStep && step < arg->Count()) {
        // Ends the call even when kind 16 keeps jumping back over steps that start nothing timed;
        // without the budget such a loop would never leave this while.
        if (stepBudget <= 0) return false;
        // Copied, so that nothing StartStep does to the pattern can change the entry halfway
        // through the step.
        const EtamaTransformInf t = arg->transforms[static_cast<size_t>(step)];
        if (t.kind == 0) return false;
        if (t.noWait == 0) {
            // Kind 8 never holds up a step, and a step does not wait for its own kind but restarts
            // it. With only kind 2 running, a kind 3 step waits while another kind 2 step goes
            // ahead. Kind 32 runs under bit 2, so it waits for a running kind 2.
            uint64_t running = activeKinds & ~(uint64_t{1} << 8);
            if (t.kind > 0 && t.kind < 64) running &= ~(uint64_t{1} << t.kind);
            if (running != 0) return false;
        }
        --stepBudget;
        // Kinds 13 and 27 read the next entry too; past the list it reads as zeros.
        const EtamaTransformInf* next = arg->At(step + 1);
        const EtamaTransformInf b = next != nullptr ? *next : EtamaTransformInf{};
        // StartStep moves the index, so the old one is kept to leave the first entry of the list
        // silent.
        const int at = step;
        bool fired = false;
        StartStep(t, b, fire, &fired);
        if (at != 0 && (t.kind == 2 || t.kind == 3 || t.kind == 21 || t.kind == 32)) {
            PlayStepSound();
        }
        if (fired) return true;
    }
    return false;
}

// Shared by kinds 2, 21 and 32, which differ in how they reach perFrame. The direction is decoded
// once here and stored as a vector, so the acceleration keeps pointing the same way even if the
// player moves later.
void BulletDataInf::StartAccel(const EtamaTransformInf& t, int slotIndex, int bit, float perFrame) {
    SetKind(bit);
    EtamaSlotInf& s = slots[slotIndex];
    s.fa = perFrame;
    s.fb = DecodeAngle(t.fp[1], t.fp[2]);
    s.timer.Set(0);
    s.n[0] = t.ip[0];
    mathPolarToVec(s.vec, s.fb, s.fa);
}

// Timed kinds set their bit and fill their slot here, and the Motion methods do the moving later;
// the other kinds take effect at once. Kind 13 alone writes to fire and fired. Whatever a case
// does, the index is moved at the bottom by advance.
void BulletDataInf::StartStep(const EtamaTransformInf& t, const EtamaTransformInf& b,
                              BulletFireRequest* fire, bool* fired) {
    int advance = 1;
    switch (t.kind) {
        case 1:
            if (body != nullptr) body->SetInterrupt(7 + static_cast<int16_t>(t.ip[0]));
            state = kAppearing;
            // Backs the bullet up by four times its velocity, so that it appears behind its firing
            // point. With vel (0, 2) a bullet at y 100 starts at y 92.
            pos -= vel * 4.0f;
            break;
        case 2:
            StartAccel(t, kSlotAccel, 2, t.fp[0]);
            break;
        case 3: {
            SetKind(3);
            EtamaSlotInf& s = slots[kSlotTurn];
            s.fa = t.fp[0];
            s.fb = t.fp[1];
            s.timer.Set(0);
            s.n[0] = t.ip[0];
            break;
        }
        case 4: {
            SetKind(4);
            EtamaSlotInf& s = slots[kSlotRedirect];
            const EtamaSlotInf& remembered = slots[kSlotRemember];
            // Without a given speed the present one is stored, and the bullet returns to it after
            // each turn.
            s.fa = t.fp[1] > kEtamaKeep ? t.fp[1] : speed;
            // Decoded before the switch even for the modes that ignore the result. In the random
            // bands this draws from randGameplay(), so moving it would shift the later random
            // numbers.
            const float a = DecodeAngle(t.fp[0], t.fp[2]);
            // The mode decides here what fb holds and is kept in n[3], where MotionRedirect
            // decides how fb is applied: as a final angle in modes 2, 3 and 4, as an offset from
            // the player in 1 and 6.
            switch (t.ip[2]) {
                case 0:
                case 1:
                case 4:
                    s.fb = a;
                    break;
                case 2: {
                    // Aimed from the point stored by kind 23, not from where the bullet is now.
                    const float aim =
                        owner != nullptr ? owner->AngleToPlayerFrom(remembered.point) : kHalfPi;
                    s.fb = mathNormalizeAngle(aim + a);
                    break;
                }
                case 3:
                    s.fb = mathNormalizeAngle(a + remembered.fb);
                    break;
                case 5:
                case 6:
                    s.fb = randGameplay().GetSigned() * t.fp[0];
                    break;
                case 7:
                    if (t.fp[0] <= kEtamaKeep) {
                        s.fb = angle;
                    } else if (t.fp[0] >= 990.0f) {
                        s.fb = AngleToPlayer();
                    } else {
                        s.fb = t.fp[0];
                    }
                    // In this mode fp[1] is a spread around the present speed and replaces the
                    // target speed set above.
                    s.fa = randGameplay().GetSigned() * t.fp[1] + speed;
                    break;
                default:
                    break;
            }
            s.timer.Set(0);
            s.n[0] = t.ip[0];
            s.n[1] = t.ip[1];
            s.n[2] = 0;
            s.n[3] = t.ip[2];
            break;
        }
        case 6: {
            SetKind(6);
            EtamaSlotInf& s = slots[kSlotBounce];
            s.fa = t.fp[0];
            // Width and height of the bounce area. Without bit 0x20 it is the whole 384 by 448
            // field.
            s.point =
                (t.ip[1] & 0x20) ? FVector(t.fp[1], t.fp[2], 0.0f) : FVector(384.0f, 448.0f, 0.0f);
            s.n[1] = t.ip[0];
            s.n[0] = 0;
            s.n[3] = t.ip[1];
            break;
        }
        case 7:
            cancelProof = t.ip[0];
            break;
        case 8:
            SetKind(8);
            // Loaded with the duration and counted down, as for kinds 26 and 30; the other timed
            // slots of this switch count up from 0 to n[0].
            slots[kSlotKeep].timer.Set(t.ip[0]);
            slots[kSlotKeep].n[0] = t.ip[1];
            break;
        case 9:
            ChangeSprite(t);
            break;
        case 10:
            if (t.ip[0] == 1) cancelScript = -1;
            Cancel(0);
            break;
        case 11:
            g_soundManager.PlaySEAt(t.ip[0], pos.x);
            break;
        case 12: {
            SetKind(12);
            EtamaSlotInf& s = slots[kSlotWrap];
            s.n[1] = t.ip[0];
            s.n[0] = 0;
            s.n[2] = t.ip[1];
            break;
        }
        case 13: {
            // Set before the early break below, so the second entry is passed over even if no new
            // pattern could be made.
            advance = 2;
            EtamaArgRef next = EtamaArgInf::Create();
            if (next == nullptr || pattern == nullptr) break;
            next->aimMode = static_cast<uint16_t>(t.ip[0]);
            next->firstStep = t.ip[1];
            // The new shot uses the same list as this bullet but enters it at firstStep, so one
            // list can describe both the parent and its children.
            next->transforms = pattern->transforms;
            fire->shot = EtamaShotInf{};
            fire->shot.pos = pos;
            fire->shot.ways = static_cast<int16_t>(t.ip[2]);
            fire->shot.rows = static_cast<int16_t>(t.ip[3]);
            fire->shot.angle1 = DecodeAngle(t.fp[0], b.fp[3]);
            fire->shot.angle2 = t.fp[1];
            fire->shot.speed1 = t.fp[2] <= kEtamaKeep ? speed : t.fp[2];
            fire->shot.speed2 = t.fp[3];
            fire->shot.type = b.ip[0];
            fire->shot.colour = b.ip[1];
            fire->pattern = std::move(next);
            // The cancel is just requested here; this bullet is left as it is while its values go
            // into the shot.
            fire->cancelAfter = b.ip[2] != 0;
            *fired = true;
            break;
        }
        case 15:
            tag = t.ip[0];
            break;
        case 16:
            // This kind sets the index itself. A count of 0 or less jumps without end. With a
            // count of 3 the counter goes 0 to 3, 3 to 2 and 2 to 1, jumping back each time, then
            // 1 to 0 and on to the next step: three jumps, so the body runs four times. There is
            // one counter per bullet, so a counted loop inside another would disturb it.
            advance = 0;
            if (t.ip[1] <= 0) {
                step = t.ip[0];
            } else if (loopCount == 0) {
                loopCount = t.ip[1];
                step = t.ip[0];
            } else if (loopCount == 1) {
                loopCount = 0;
                ++step;
            } else {
                --loopCount;
                step = t.ip[0];
            }
            break;
        case 17: {
            SetKind(17);
            EtamaSlotInf& s = slots[kSlotMoveTo];
            s.vec = FVector(t.fp[0], t.fp[1], 0.0f);
            // Bit 0x100 makes the target relative to the present position; the low byte goes to
            // the interpolator as its mode.
            if (t.ip[1] & 0x100) s.vec += pos;
            s.vec.z = 0.0f;
            s.fa = speed;
            s.n[0] = t.ip[0];
            s.n[1] = t.ip[1] & 0xff;
            s.timer.Set(0);
            moveInterp.Start(t.ip[0], t.ip[1] & 0xff, pos, s.vec);
            moveInterp.SetBezier1(FVector{});
            moveInterp.SetBezier2(FVector{});
            break;
        }
        case 18:
            // From 990 up the value means the player's direction plus its distance from 999, so
            // 999.5 aims 0.5 radians past the player. Below -990 the angle is kept.
            if (t.fp[0] >= 990.0f) {
                angle = AngleToPlayer() + (t.fp[0] - 999.0f);
            } else if (t.fp[0] >= -990.0f) {
                angle = t.fp[0];
            }
            if (t.fp[1] >= -990.0f) speed = t.fp[1];
            mathPolarToVec(vel, angle, speed);
            break;
        case 19: {
            // Marked running (and so waited for) so that the drift happens:
            // a step that cleared its own bit would never move the bullet.
            SetKind(19);
            EtamaSlotInf& s = slots[kSlotDrift];
            // The angle is taken as written, without DecodeAngle, so the special aiming values do
            // not apply here.
            s.vec = Polar(t.fp[0], t.fp[1]);
            s.fb = t.fp[0];
            s.fa = t.fp[1];
            s.n[0] = t.ip[0];
            s.timer.Set(0);
            break;
        }
        case 20:
            if (body != nullptr) body->blendMode = t.ip[0] == 2 ? 2 : t.ip[0] == 1 ? 1 : 0;
            break;
        case 21:
            StartAccel(t, kSlotAccelTo, 21,
                       t.ip[0] > 0 ? (t.fp[0] - speed) / static_cast<float>(t.ip[0]) : 0.0f);
            break;
        case 22:
            // Marked running, like kind 19, so that the scale is animated.
            scaleInterp.Start(t.ip[0], t.ip[1], t.fp[0], t.fp[1]);
            scaleInterp.SetBezier1(0.0f);
            scaleInterp.SetBezier2(0.0f);
            flags |= kFlagScaled;
            SetKind(22);
            break;
        case 23: {
            EtamaSlotInf& s = slots[kSlotRemember];
            s.point = pos;
            s.fb = angle;
            s.fa = speed;
            break;
        }
        case 24:
            SpawnEnemy(t);
            break;
        case 25:
            sizeClass = t.ip[0];
            break;
        case 26:
            // With no positive duration no bit is set, so the next step need not wait.
            if (t.ip[0] > 0) {
                SetKind(26);
                slots[kSlotHide].timer.Set(t.ip[0]);
            }
            break;
        case 27:
            // Whatever the laser kind, the pair of entries is passed over, so
            // the runner never repeats this step within the frame.
            advance = 2;
            FireLaser(t, b);
            break;
        case 29: {
            const BulletTypeInf* row = bulletTypeRow(type);
            // A negative radius restores the one from the type table; a type without a row keeps
            // the present radius.
            hitRadius = t.fp[0] >= 0.0f ? t.fp[0] : row != nullptr ? row->hitRadius : hitRadius;
            break;
        }
        case 30:
            if (t.ip[0] > 0) {
                SetKind(30);
                slots[kSlotWait].timer.Set(t.ip[0]);
            }
            break;
        case 31: {
            SetKind(31);
            EtamaSlotInf& s = slots[kSlotHome];
            s.fa = t.fp[0];
            s.fb = t.fp[1];
            s.vec.x = t.fp[2];
            s.timer.Set(0);
            s.n[0] = t.ip[0];
            break;
        }
        case 32:
            StartAccel(
                t, kSlotAccel, 2,
                t.ip[0] > 0 ? (t.fp[0] * speed - speed) / static_cast<float>(t.ip[0]) : 0.0f);
            break;
        default:
            break;
    }
    step += advance;
}

// Bit 0x8000 of ip[0] chooses between an enemy animation and the bullet's own type table. On both
// paths the checks come before the first change, so a step that fails them leaves the old sprite
// whole.
void BulletDataInf::ChangeSprite(const EtamaTransformInf& t) {
    if (body == nullptr) return;
    if (t.ip[0] & 0x8000) {
        // An enemy animation: the index is checked, and a slot the stage
        // loaded nothing into leaves the sprite as it is.
        const int index = t.ip[0] & 0x7fff;
        EnemyCtrlInf* ctrl = sideRecord != nullptr ? sideRecord->enemyCtrl.Get() : nullptr;
        if (ctrl == nullptr || index >= EnemyCtrlInf::kAnmTableSize) return;
        SprtGroupInf* group = ctrl->GetAnmGroup(index);
        const int script = t.ip[1] & 0x7fff;
        if (group == nullptr || !group->HasScript(script)) return;
        body->Reset();
        group->CopyTemplate(body, script);
        body->userData = this;
        body->SetOriginMode(1);
        body->RunScript();
        return;
    }
    // The top bit is a flag and is masked off the colour: 0x8003 means colour 3 followed by
    // interrupt 2.
    const int newColour = t.ip[1] & 0x7fff;
    if (!bulletTypeValid(t.ip[0], newColour)) return;
    extra.Delete();
    SetSprite(t.ip[0], newColour);
    if (t.ip[1] & 0x8000) body->SetInterrupt(2);
}

void BulletDataInf::SpawnEnemy(const EtamaTransformInf& t) {
    // Only the script's own spawn instruction names a sub; a step written
    // without one has nothing to start.
    if (t.name == nullptr) return;
    EnemyCtrlInf* ctrl = sideRecord != nullptr ? sideRecord->enemyCtrl.Get() : nullptr;
    if (ctrl == nullptr) return;
    EnemyArgInf a;
    a.position = pos;
    a.storedValue = 0;
    a.item = 0;
    a.life = 10000;
    // All four integers and floats of the step become the new enemy's variables, which is how a
    // pattern passes values to the sub.
    for (int k = 0; k < 4; ++k) {
        a.vars.ints[k] = t.ip[k];
        a.vars.floats[k] = t.fp[k];
    }
    // The controller refuses spawns nested too deep: the sub may fire this
    // pattern again in its first frame.
    ctrl->Spawn(t.name, a, nullptr);
}

// Unpacks two entries into one laser request; ip[0] picks the laser kind, and a value other than 0
// or 1 fires nothing. A missing laser manager skips the laser but not the requested cancel of the
// bullet.
void BulletDataInf::FireLaser(const EtamaTransformInf& a, const EtamaTransformInf& b) {
    LaserInf* lasers = sideRecord != nullptr ? sideRecord->laser.Get() : nullptr;
    const EtamaArgInf* arg = pattern.get();
    if (a.ip[0] == 0) {
        LaserLineArgInf r;
        r.pos = pos;
        r.angle = mathNormalizeAngle(DecodeAngle(a.fp[0], b.fp[3]));
        r.speed = a.fp[1] <= kEtamaKeep ? speed : a.fp[1];
        r.startLength = a.fp[2];
        r.maxLength = a.fp[3];
        r.type = a.ip[1];
        r.colour = a.ip[2];
        r.flags = 1;
        r.shotSound = b.ip[0];
        r.stepSound = b.ip[1];
        r.maxTravel = b.fp[0];
        r.width = b.fp[1];
        r.distance = b.fp[2];
        r.firstStep = b.ip[2];
        r.side = side;
        // The laser gets this bullet's own step list and begins it at firstStep.
        if (arg != nullptr) r.steps = arg->transforms;
        if (lasers != nullptr) lasers->AddLaser(r);
        if (a.ip[3] != 0) Cancel(0);
    } else if (a.ip[0] == 1) {
        LaserInfiniteArgInf r;
        r.pos = pos;
        // Unlike the line laser this one does not use DecodeAngle: apart from the keep and
        // aim-at-player values, fp[0] is the angle itself.
        if (a.fp[0] <= kEtamaKeep) {
            r.angle = angle;
        } else if (a.fp[0] >= kEtamaAimPlayer && a.fp[0] < kEtamaAimPlayerEnd) {
            r.angle = AngleToPlayer();
        } else {
            r.angle = a.fp[0];
        }
        r.angle = mathNormalizeAngle(r.angle);
        r.speed = a.fp[1] <= kEtamaKeep ? speed : a.fp[1];
        r.startLength = a.fp[2];
        r.maxLength = a.fp[3];
        r.type = a.ip[1];
        r.colour = a.ip[2];
        // ip[3] is packed: low byte flags with 2 forced on, next byte the first step, bit 0x10000
        // the cancel. So 0x10305 gives flags 7, first step 3, and cancels the bullet.
        r.flags = (a.ip[3] & 0xff) | 2;
        r.firstStep = (a.ip[3] >> 8) & 0xff;
        r.shotSound = 18;
        r.stepSound = -1;
        r.warnFrames = b.ip[0];
        r.widenFrames = b.ip[1];
        r.fullFrames = b.ip[2];
        r.shrinkFrames = b.ip[3];
        r.width = b.fp[0];
        r.distance = b.fp[1];
        r.side = side;
        if (arg != nullptr) r.steps = arg->transforms;
        if (lasers != nullptr) lasers->AddLaser(r);
        if (a.ip[3] & 0x10000) Cancel(0);
    }
}

// ---------------------------------------------------------------------------
// Per-frame motions

bool BulletDataInf::RunMotions() {
    bool ended = false;
    if (IsActiveKind(2)) ended |= MotionAccel(kSlotAccel, 2);
    if (IsActiveKind(21)) ended |= MotionAccel(kSlotAccelTo, 21);
    if (IsActiveKind(3)) ended |= MotionTurn();
    if (IsActiveKind(4)) ended |= MotionRedirect();
    if (IsActiveKind(6)) ended |= MotionBounce();
    if (IsActiveKind(31)) ended |= MotionHome();
    if (IsActiveKind(17)) ended |= MotionMoveTo();
    if (IsActiveKind(19)) ended |= MotionDrift();
    if (IsActiveKind(8)) ended |= MotionKeepOnScreen();
    if (IsActiveKind(30)) ended |= MotionWait();
    if (IsActiveKind(26)) ended |= MotionHide();
    return ended;
}

bool BulletDataInf::MotionAccel(int slotIndex, int bit) {
    EtamaSlotInf& s = slots[slotIndex];
    // Tested before moving, so the call that ends the motion leaves the velocity alone and a
    // duration of 0 never accelerates.
    if (s.timer.current >= s.n[0]) {
        ClearKind(bit);
        return true;
    }
    const float g = gameSpeed;
    speed += g * s.fa;
    vel += s.vec * g;
    // The velocity vector is what counts, and angle and speed are read back from it. When it is
    // almost zero atan2 would give a meaningless direction, so the old angle stays, with the speed
    // from the plain sum above.
    if (mathFabs(vel.x) > kStill || mathFabs(vel.y) > kStill) {
        angle = std::atan2(vel.y, vel.x);
        speed = vecHypot(vel.x, vel.y);
    }
    s.timer.Tick();
    return false;
}

bool BulletDataInf::MotionTurn() {
    EtamaSlotInf& s = slots[kSlotTurn];
    if (s.timer.current >= s.n[0]) {
        ClearKind(3);
        return true;
    }
    const float g = gameSpeed;
    // fb is the turn and fa the gain in speed per frame. The velocity is then rebuilt from both,
    // which replaces whatever it held before.
    angle = angle + g * s.fb;
    speed += g * s.fa;
    mathPolarToVec(vel, angle, speed);
    s.timer.Tick();
    return false;
}

// One cycle slows the bullet to a stop over n[0] frames, then gives it a new direction and the
// speed fa. It repeats until n[2] reaches n[1].
bool BulletDataInf::MotionRedirect() {
    EtamaSlotInf& s = slots[kSlotRedirect];
    float v = 0.0f;
    if (s.timer.current >= s.n[0]) {
        PlayStepSound();
        ++s.n[2];
        switch (s.n[3]) {
            case 1:
            case 6:
                angle = AngleToPlayer() + s.fb;
                break;
            case 2:
            case 3:
            case 4:
                angle = s.fb;
                break;
            default:
                angle = angle + s.fb;
                break;
        }
        // Becomes the speed from which the next cycle slows down.
        speed = s.fa;
        s.timer.Set(0);
        // The last turn leaves at full speed and gives up the bit, so no further slowing begins.
        if (s.n[2] >= s.n[1]) {
            mathPolarToVec(vel, angle, speed);
            ClearKind(4);
            return true;
        }
        v = s.fa;
    } else {
        // Brakes the velocity and not speed itself, which stays as the base of the ramp. At speed
        // 4 with n[0] 20, timer 5 gives 4 - 5 * 4 / 20 = 3. A zero n[0] never gets here, because
        // the test above already holds.
        v = speed - static_cast<float>(s.timer.current) * speed / static_cast<float>(s.n[0]);
    }
    mathPolarToVec(vel, angle, v);
    s.timer.Tick();
    return false;
}

// The area is centred on (0, 224). Wall bits are 1 top, 2 bottom, 4 left and 8 right; with 0x10 a
// crossing counts but does not reflect.
bool BulletDataInf::MotionBounce() {
    EtamaSlotInf& s = slots[kSlotBounce];
    // An area set in the manager takes the place of the one stored by the step.
    const bool managerArea = owner != nullptr && owner->bounceW > 0.0f;
    const float aw = managerArea ? owner->bounceW : s.point.x;
    const float ah = managerArea ? owner->bounceH : s.point.y;
    if (!(pos.y < 224.0f - ah / 2.0f || pos.y >= 224.0f + ah / 2.0f || pos.x >= aw / 2.0f ||
          pos.x < -aw / 2.0f)) {
        return false;
    }
    const float w = owner != nullptr && owner->bounceW > 0.0f ? owner->bounceW : s.point.x;
    const float h = owner != nullptr && owner->bounceH > 0.0f ? owner->bounceH : s.point.y;
    const int walls = s.n[3];
    const bool reflect = (walls & 0x10) == 0;
    bool counted = false;
    if ((walls & 1) && pos.y < 224.0f - h / 2.0f) {
        counted = true;
        if (reflect) {
            angle = -angle;
            // Mirrors the overshoot back inside, so that the same crossing is not seen again. With
            // h 400 the top is at 24, and y 20 becomes 448 - 400 - 20 = 28.
            pos.y = 448.0f - h - pos.y;
        }
    }
    if ((walls & 2) && pos.y >= 224.0f + h / 2.0f) {
        counted = true;
        if (reflect) {
            angle = -angle;
            pos.y = 448.0f + h - pos.y;
        }
    }
    if ((walls & 8) && pos.x >= w / 2.0f) {
        counted = true;
        if (reflect) {
            // Reverses the x part of the direction and keeps the y part: angle 0, to the right,
            // becomes half a turn, to the left.
            angle = mathNormalizeAngle(-angle - kPi);
            pos.x = w - pos.x;
        }
    }
    if ((walls & 4) && pos.x < -w / 2.0f) {
        counted = true;
        if (reflect) {
            angle = mathNormalizeAngle(-angle - kPi);
            pos.x = -w - pos.x;
        }
    }
    if (s.fa > -990.0f) speed = s.fa;
    mathPolarToVec(vel, angle, speed);
    // Crossing two walls at a corner in one frame counts as one bounce and plays one sound.
    if (counted) {
        ++s.n[0];
        PlayStepSound();
    }
    if (s.n[0] >= s.n[1]) {
        ClearKind(6);
        return true;
    }
    return false;
}

bool BulletDataInf::MotionHome() {
    EtamaSlotInf& s = slots[kSlotHome];
    if (s.timer.current >= s.n[0]) {
        ClearKind(31);
        return true;
    }
    const float target = mathNormalizeAngle(AngleToPlayer() + s.fb);
    // Moves the velocity a fraction of the way to the wanted one. With vel (0, 2), wanted (4, 0)
    // and fraction 0.25 it becomes (1, 1.5). A larger fraction follows the player more tightly,
    // and 1 turns at once.
    vel += (Polar(target, s.fa) - vel) * s.vec.x;
    vel.z = 0.0f;
    speed = vecLength(vel);
    angle = vel.GetAngle();
    s.timer.Tick();
    return false;
}

bool BulletDataInf::MotionMoveTo() {
    EtamaSlotInf& s = slots[kSlotMoveTo];
    if (s.timer.current >= s.n[0]) {
        // Lands exactly on the target whatever the steps added up to, then goes on along the last
        // direction at the speed saved when the move began.
        pos = s.vec;
        speed = s.fa;
        vel = Polar(angle, speed);
        ClearKind(17);
        return true;
    }
    // The bullet may have moved between StartStep and this first call, so the path starts from
    // where it is now. The target is not recomputed.
    if (s.timer.current == 0) moveInterp.SetStart(pos);
    // The velocity is the gap to the next point of the path, so adding it to pos puts the bullet
    // on that point.
    vel = moveInterp.Update() - pos;
    vel.z = 0.0f;
    if (mathFabs(vel.x) > kStill || mathFabs(vel.y) > kStill) angle = vel.GetAngle();
    s.timer.Tick();
    return false;
}

bool BulletDataInf::MotionDrift() {
    EtamaSlotInf& s = slots[kSlotDrift];
    if (s.timer.current >= s.n[0]) {
        ClearKind(19);
        return true;
    }
    // Moves the position directly and leaves vel, angle and speed alone, so the drift comes on top
    // of the ordinary flight.
    pos += s.vec * gameSpeed;
    // Counted up, so that the drift ends after its frames.
    s.timer.Tick();
    return false;
}

// True when the whole sprite is outside the field, x -192 to 192 and y 0 to 448; just touching the
// edge counts as outside. A sprite 16 wide at x 200 has its left side at 192 and is off. The scale
// is not applied.
bool BulletDataInf::OffScreenUnscaled() const {
    if (body == nullptr) return false;
    const float w = body->size.x;
    const float h = body->size.y;
    return pos.x + w / 2.0f <= -192.0f || pos.x - w / 2.0f >= 192.0f || pos.y + h / 2.0f <= 0.0f ||
           pos.y - h / 2.0f >= 448.0f;
}

// Looks along the present direction at the corners of the field widened by half a sprite. A
// straight path can enter it only if corners ahead lie on both sides of the line. From (250, 224)
// heading right no corner is ahead, so the result is true; heading left there are corners on both
// sides and it is false.
bool BulletDataInf::CannotComeBack() const {
    const float w = body != nullptr ? body->size.x : 0.0f;
    const float h = body != nullptr ? body->size.y : 0.0f;
    const FVector corners[4] = {{-192.0f - w / 2.0f, -h / 2.0f, 0.0f},
                                {192.0f + w / 2.0f, -h / 2.0f, 0.0f},
                                {-192.0f - w / 2.0f, 448.0f + h / 2.0f, 0.0f},
                                {192.0f + w / 2.0f, 448.0f + h / 2.0f, 0.0f}};
    const float dx = mathCos(angle);
    const float dy = mathSin(angle);
    bool right = false;  // a corner with cross <= 0 ahead
    bool left = false;   // a corner with cross >= 0 ahead
    for (const FVector& c : corners) {
        float ux = c.x - pos.x;
        float uy = c.y - pos.y;
        const float len = vecHypot(ux, uy);
        // Scaling does not change the signs tested below; the guard avoids dividing by zero when
        // the bullet sits on a corner.
        if (len >= kNearZero) {
            ux /= len;
            uy /= len;
        }
        const float cross = dx * uy - dy * ux;
        const float dot = dx * ux + dy * uy;
        if (dot < 0.0f) continue;
        if (cross <= 0.0f) right = true;
        if (cross >= 0.0f) left = true;
    }
    return !right || !left;
}

bool BulletDataInf::MotionKeepOnScreen() {
    EtamaSlotInf& s = slots[kSlotKeep];
    s.timer.Dec();
    // With n[0] set the protection may end early, but not while the bullet is visible or its path
    // still leads back to the field. Otherwise it lasts until the countdown runs out.
    if ((s.n[0] != 0 && OffScreenUnscaled() && CannotComeBack()) || s.timer.current <= 0) {
        ClearKind(8);
        return true;
    }
    return false;
}

bool BulletDataInf::MotionWait() {
    EtamaSlotInf& s = slots[kSlotWait];
    // Does nothing but hold its bit, which stops later steps. Tested before the countdown, so the
    // call that reaches zero still waits and the next one ends it.
    if (s.timer.current <= 0) {
        ClearKind(30);
        return true;
    }
    s.timer.Dec();
    return false;
}

bool BulletDataInf::MotionHide() {
    EtamaSlotInf& s = slots[kSlotHide];
    if (s.timer.current <= 0) {
        flags &= ~kFlagHidden;
        ClearKind(26);
        return true;
    }
    // Set again on each call and taken off in the call that ends the kind, so the bullet is not
    // left hidden.
    flags |= kFlagHidden;
    s.timer.Dec();
    return false;
}

// Does not check for kind 12 itself, so the caller must do that.
void BulletDataInf::RunWrap() {
    if (!OffScreenUnscaled()) return;
    EtamaSlotInf& s = slots[kSlotWrap];
    // body is not null here: OffScreenUnscaled returns false without one.
    const float w = body->size.x;
    const float h = body->size.y;
    const int edges = s.n[2];
    bool wrapped = true;
    if ((edges & 1) && pos.y < 0.0f) {
        // Shifts by the field plus one sprite, so the bullet comes in from just outside the far
        // edge. With h 16, y -8 becomes 456, where its top side is exactly at 448. One edge is
        // handled per call.
        pos.y += 448.0f + h;
    } else if ((edges & 2) && pos.y > 448.0f) {
        pos.y -= 448.0f + h;
    } else if ((edges & 4) && pos.x < -192.0f) {
        pos.x += 384.0f + w;
    } else if ((edges & 8) && pos.x > 192.0f) {
        pos.x -= 384.0f + w;
    } else {
        wrapped = false;
    }
    if (!wrapped) return;
    ++s.n[0];
    PlayStepSound();
    // Once the allowed number is reached the bit goes, which also frees steps waiting for it.
    if (s.n[0] >= s.n[1]) ClearKind(12);
}
