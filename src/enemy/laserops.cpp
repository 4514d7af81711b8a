// Enemy instructions that fire lasers from the bullet pattern slots and
// change or cancel lasers by the ids scripts give them: opcodes 700-714, and
// 539 (every laser cancelled, cancel-proof or not). Every one answers 0.
//
// A slot's laser sizes live in its shot record's position (700), so firing
// bullets from the slot (601) replaces them with the volley's origin.
#include <vector>

#include "bullet/bullet.h"
#include "bullet/laser.h"
#include "enemy/enemy.h"
#include "enemy/enemyops.h"
#include "game/gamestate.h"
#include "script/eclvm.h"

namespace ecl::enemy {
namespace {

LaserInf* LasersOf(const EnemyInf& e) {
    return gameGetLaser(e.data.side);
}

// Where a slot's laser starts: the slot's own origin when it has one, else
// the enemy, plus the slot's offset.
FVector LaserOrigin(const EnemyDataInf& d, const EnemyPatternInf& slot) {
    if (slot.origin.z > 0.9f)
        return {slot.origin.x + slot.offset.x, slot.origin.y + slot.offset.y, 0.0f};
    return d.motion.position + slot.offset;
}

// 700
int SetSizes(EnemyInf& e, SptExec& x) {
    if (const EnemyPatternRef r = e.data.GetEtamaArg(x.Int(0))) {
        r.slot->shot.pos = {x.Float(1), x.Float(2), x.Float(3)};
        r.pattern->laserWidth = x.Float(4);
    }
    return 0;
}

// 701
int SetTimes(EnemyInf& e, SptExec& x) {
    if (const EnemyPatternRef r = e.data.GetEtamaArg(x.Int(0))) {
        for (int k = 0; k < 4; ++k) r.pattern->laserTime[k] = x.Int(1 + k);
        r.pattern->laserFlags = x.Int(5);
    }
    return 0;
}

// What the line, infinite and curve lasers take alike from the pattern slot.
template <typename Record>
void FillShared(Record& r, const EnemyDataInf& d, const EnemyPatternInf& slot,
                const EtamaArgInf& p) {
    r.steps = p.transforms;
    r.pos = LaserOrigin(d, slot);
    r.angle = mathNormalizeAngle(slot.shot.angle1);
    r.speed = slot.shot.speed1;
    r.type = slot.shot.type;
    r.colour = slot.shot.colour;
    r.width = p.laserWidth;
    r.distance = p.distance;
    r.shotSound = p.shotSound;
    r.stepSound = p.stepSound;
    r.side = d.side;
}

// 702
int FireLine(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    LaserInf* lasers = LasersOf(e);
    const EnemyPatternRef ref = d.GetEtamaArg(x.Int(0));
    if (!ref || lasers == nullptr) return 0;
    const EnemyPatternInf& slot = *ref.slot;
    const EtamaArgInf& p = *ref.pattern;
    LaserLineArgInf r;
    FillShared(r, d, slot, p);
    r.startLength = slot.shot.pos.x;
    r.maxLength = slot.shot.pos.y;
    r.maxTravel = slot.shot.pos.z;
    r.flags = p.laserFlags | 1;
    // The slot is not held across the call: nothing in it is read afterwards.
    lasers->AddLaser(r);
    return 0;
}

// 703
int FireInfinite(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    LaserInf* lasers = LasersOf(e);
    const EnemyPatternRef ref = d.GetEtamaArg(x.Int(0));
    if (!ref || lasers == nullptr) return 0;
    const EnemyPatternInf& slot = *ref.slot;
    const EtamaArgInf& p = *ref.pattern;
    LaserInfiniteArgInf r;
    FillShared(r, d, slot, p);
    r.startLength = slot.shot.pos.x;
    r.maxLength = slot.shot.pos.y;
    r.warnFrames = p.laserTime[0];
    r.widenFrames = p.laserTime[1];
    r.fullFrames = p.laserTime[2];
    r.shrinkFrames = p.laserTime[3];
    r.flags = p.laserFlags | 2;
    r.id = x.Int(1);
    lasers->AddLaser(r);
    return 0;
}

// 711
int FireCurve(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    LaserInf* lasers = LasersOf(e);
    const EnemyPatternRef ref = d.GetEtamaArg(x.Int(0));
    if (!ref || lasers == nullptr) return 0;
    const EnemyPatternInf& slot = *ref.slot;
    const EtamaArgInf& p = *ref.pattern;
    LaserCurveArgInf r;
    FillShared(r, d, slot, p);
    r.nodeCount = p.laserTime[0];
    r.flags = 1;
    lasers->AddLaser(r);
    return 0;
}

// 713
int FireBeam(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    LaserInf* lasers = LasersOf(e);
    const EnemyPatternRef ref = d.GetEtamaArg(x.Int(0));
    if (!ref || lasers == nullptr) return 0;
    const EnemyPatternInf& slot = *ref.slot;
    LaserBeamArgInf r;
    r.pos = LaserOrigin(d, slot);
    r.angle = mathNormalizeAngle(slot.shot.angle1);
    r.length = slot.shot.pos.z;
    r.colour = slot.shot.colour;
    r.id = x.Int(1);
    r.side = d.side;
    lasers->AddLaser(r);
    return 0;
}

// The newest laser answering to the first operand.
LaserDataInf* ById(EnemyInf& e, SptExec& x) {
    LaserInf* lasers = LasersOf(e);
    return lasers != nullptr ? lasers->FindById(x.Int(0)) : nullptr;
}

// 704
int SetPosition(EnemyInf& e, SptExec& x) {
    if (LaserDataInf* l = ById(e, x)) l->SetPosition({x.Float(1), x.Float(2), 0.0f});
    return 0;
}

// 705: only infinite lasers have an offset.
int SetLaserOffset(EnemyInf& e, SptExec& x) {
    LaserDataInf* l = ById(e, x);
    if (LaserInfiniteArgInf* r = l != nullptr ? l->InfiniteRecord() : nullptr)
        r->offset = {x.Float(1), x.Float(2), 0.0f};
    return 0;
}

// 706
int SetSpeed(EnemyInf& e, SptExec& x) {
    if (LaserDataInf* l = ById(e, x)) l->speed = x.Float(1);
    return 0;
}

// 707
int SetWidth(EnemyInf& e, SptExec& x) {
    if (LaserDataInf* l = ById(e, x)) l->width = x.Float(1);
    return 0;
}

// 708: as given, neither normalised nor mirrored.
int SetAngle(EnemyInf& e, SptExec& x) {
    if (LaserDataInf* l = ById(e, x)) l->angle = x.Float(1);
    return 0;
}

// 709: only infinite lasers turn.
int SetTurn(EnemyInf& e, SptExec& x) {
    LaserDataInf* l = ById(e, x);
    if (LaserInfiniteArgInf* r = l != nullptr ? l->InfiniteRecord() : nullptr)
        r->turnSpeed = x.Float(1);
    return 0;
}

// 710: the lasers with the id are found first and then cancelled, each once,
// so that an id of 0 (which cancelled lasers take) ends too.
int CancelById(EnemyInf& e, SptExec& x) {
    LaserInf* lasers = LasersOf(e);
    if (lasers == nullptr) return 0;
    const int32_t wanted = x.Int(0);
    std::vector<LaserDataInf*> found;
    LinkInf<LaserDataInf*>& head = lasers->List();
    for (LinkInf<LaserDataInf*>* n = head.next; n != &head; n = n->next) {
        if (n->item->id == wanted) found.push_back(n->item);
    }
    for (LaserDataInf* l : found) {
        l->CancelAll(false);
        l->id = 0;
    }
    return 0;
}

// 714
int SetParamFlag(EnemyInf& e, SptExec& x) {
    if (LaserDataInf* l = ById(e, x)) l->SetParamFlag(x.Int(1));
    return 0;
}

// 712: bullets in a rectangle turned with the main sprite (angle 0 without
// one), each dropping an item; lasers are not touched.
int CancelBulletsInRect(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    const float w = x.Float(0);
    const float h = x.Float(1);
    BulletInf* bullets = gameGetBullets(d.side);
    if (bullets == nullptr) return 0;
    SprtInf* main = d.anmSlots.empty() ? nullptr : d.anmSlots[0].sprite.GetSprt();
    const float angle = main != nullptr ? main->rotation.z : 0.0f;
    bullets->CancelInRotRect(d.motion.position, {w, h, 0.0f}, angle, 1, 0);
    return 0;
}

// 539
int ForceCancelAll(EnemyInf& e, SptExec&) {
    if (LaserInf* lasers = LasersOf(e)) lasers->ForceCancelAll();
    return 0;
}

}  // namespace

void RegisterLaserOps() {
    SetOp(539, ForceCancelAll);
    SetOp(700, SetSizes);
    SetOp(701, SetTimes);
    SetOp(702, FireLine);
    SetOp(703, FireInfinite);
    SetOp(704, SetPosition);
    SetOp(705, SetLaserOffset);
    SetOp(706, SetSpeed);
    SetOp(707, SetWidth);
    SetOp(708, SetAngle);
    SetOp(709, SetTurn);
    SetOp(710, CancelById);
    SetOp(711, FireCurve);
    SetOp(712, CancelBulletsInRect);
    SetOp(713, FireBeam);
    SetOp(714, SetParamFlag);
}

}  // namespace ecl::enemy
