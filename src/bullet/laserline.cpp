// The line laser: grows out of its origin to its length, then travels as a
// whole; it may stop at a distance from the origin, reflects off the walls by
// a step, and a cancel cuts it into several.
#include <cmath>

#include "bullet/bullettype.h"
#include "bullet/collision.h"
#include "bullet/laser.h"
#include "core/soundmgr.h"
#include "game/gamestate.h"

namespace {

constexpr int kEndScriptAdditive = 93;
constexpr int kEndScript = 85;
constexpr int kSecondGrace = 3;

}  // namespace

LaserLineInf::~LaserLineInf() {
    body.FreeUserData();
    origin.FreeUserData();
    end.FreeUserData();
}

int LaserLineInf::Init(const LaserLineArgInf& record) {
    // Types and colours come from scripts and steps.
    if (!bulletTypeValid(record.type, record.colour)) return -1;
    rec = record;
    Begin(kLine, kActive, rec.type, rec.colour, rec.side);
    StartBody(body, Group(), bulletTypeRow(type)->bodyScript, &TypeImageFilter);
    StartOrigin(origin);

    end.Reset();
    // This choice sets both the script and the blend mode, so the two must agree: colour index 3
    // takes script 96 when additive and 88 when not.
    const bool additive = type < 18 || type == 38;
    if (SprtGroupInf* group = Group())
        group->CopyTemplate(&end, (additive ? kEndScriptAdditive : kEndScript) + colourIndex);
    end.parent = nullptr;
    end.root = nullptr;
    end.blendMode = additive ? 1 : 0;
    end.SetOriginMode(1);

    // Move skips its off-field test until both graces have run out, so a laser that starts outside
    // the field has time to come in.
    firstGrace.Set(kFirstGrace);
    secondGrace.Set(kSecondGrace);
    PlayShotSound(rec.shotSound);
    grazeTimer.Set(0);
    clock.Set(0);
    stateTimer.Set(0);

    pos = rec.pos;
    if (rec.distance != 0.0f) {
        pos.x += mathCos(rec.angle) * rec.distance;
        pos.y += mathSin(rec.angle) * rec.distance;
    }
    // A startLength equal to rec.maxLength leaves travelled at zero, so the origin sprite still
    // belongs to the laser until its first travelling move.
    length = rec.startLength;
    width = rec.width;
    speed = rec.speed;
    angle = rec.angle;
    // Longer than it may grow: it starts detached.
    travelled = rec.startLength > rec.maxLength ? 0.01f : 0.0f;
    mathPolarToVec(velocity, angle, speed);
    velocity.z = 0.0f;
    step = rec.firstStep;
    return AllocBoxes(1, "laser:551 LaserHitDataInf") ? 0 : -1;
}

// The head of the laser. It is worked out from the tail in pos, so it follows every change to
// length or angle.
FVector LaserLineInf::GetEndPoint() const {
    return {pos.x + mathCos(angle) * length, pos.y + mathSin(angle) * length, 0.0f};
}

int LaserLineInf::Move() {
    if (flags & kFlagMoved) return 0;
    flags |= kFlagMoved;
    flags &= ~kFlagBoxesBuilt;
    RunStepLoop();
    const float gs = gameSpeed;
    // While it grows, the tail stays at pos and the head advances. Once length has reached
    // rec.maxLength, the same speed carries the whole laser along instead.
    if (rec.maxLength > length) {
        length += speed * gs;
        if (length > rec.maxLength) length = rec.maxLength;
    } else {
        travelled += speed * gs;
        pos += velocity * gs;
        // A maxTravel of zero or less sets no limit. With a limit of 500 and a length of 100, a
        // travelled of 410 cuts the length to 90, and at 500 the laser ends.
        if (rec.maxTravel > 0.0f && rec.maxTravel < travelled + length) {
            // The head stays at maxTravel while the tail comes on.
            length = rec.maxTravel - travelled;
            // Lowered together with length; otherwise the next move would take the shortened laser
            // for one still growing and lengthen it again.
            rec.maxLength = length;
            if (length <= 0.0f) return 1;
        }
    }
    if (firstGrace.current <= 0 && secondGrace.current <= 0) {
        // Both ends have to be outside, so a long laser whose head has left the field lives on
        // while its tail is still inside.
        return Outside(pos, width) && Outside(GetEndPoint(), width) ? 1 : 0;
    }
    if (firstGrace.current > 0) firstGrace.Dec();
    if (secondGrace.current > 0) secondGrace.Dec();
    return 0;
}

int LaserLineInf::Calc() {
    if (Move() != 0) return 1;
    TestPlayer(0);
    FitBar(body, width, length);
    body.RunScript();
    // A travelled of exactly zero means the laser is still attached to its origin. Draw makes the
    // same test, so the origin sprite stops running and showing together.
    if (travelled == 0.0f) origin.RunScript();
    end.RunScript();
    clock.Tick();
    flags &= ~kFlagMoved;
    return 0;
}

int LaserLineInf::Draw() {
    if (g_sprtCtrl == nullptr) return 0;
    DrawBar(body, pos, angle);
    end.SetOffset(GetEndPoint());
    g_sprtCtrl->DrawSprt(&end);
    if (travelled == 0.0f) {
        origin.SetOffset(pos);
        g_sprtCtrl->DrawSprt(&origin);
    }
    return 0;
}

int LaserLineInf::BuildHitData() {
    flags |= kFlagBoxesBuilt;
    LaserHitDataInf& box = boxes[0];
    box.flags &= ~LaserHitDataInf::kValid;
    // Very short or very thin lasers get no valid box, and the flag cleared above keeps the box of
    // an earlier frame from counting.
    if ((state != kActive && state != kWidening) || !(length > 16.0f) || !(width > 3.0f)) return 0;
    box.height = width < 32.0f ? width / 2.0f : width - (width + 16.0f) / 2.0f;
    // Without flag 2 a laser 200 long gets a box of 160. The centre below stays at the middle of
    // the full length, so the cut is shared by both ends.
    box.length = (rec.flags & 2) ? length : length * 4.0f / 5.0f;
    const float half = length / 2.0f;
    box.centre = {pos.x + mathCos(angle) * half, pos.y + mathSin(angle) * half, 0.0f};
    box.angle = angle;
    box.speed = speed;
    box.flags = (box.flags & ~3u) | LaserHitDataInf::kBuilt | LaserHitDataInf::kValid;
    return 1;
}

// ---------------------------------------------------------------------------
// Steps

void LaserLineInf::RunExStep() {
    for (;;) {
        const EtamaTransformInf* at = StepAt(rec.steps, step);
        if (at == nullptr || at->kind == 0) return;
        if (at->noWait == 0 && stepMask != 0) return;
        if (!TakeStepStart()) return;
        const EtamaTransformInf t = *at;
        // Kept because some cases change step before the switch ends. It also keeps an entry at
        // index 0 from playing the step sound.
        const int index = step;
        int advance = 1;
        switch (t.kind) {
            case 2:
            case 21: {
                const int slot = t.kind == 2 ? kSlotAccel : kSlotAccelTo;
                SetBit(t.kind);
                EtamaSlotInf& s = slots[slot];
                // Kind 2 gives the change of speed directly, while kind 21 gives a target speed:
                // from 2 to 6 in 8 parts makes 0.5 each. A count of zero or less gives no change
                // and avoids a division by zero.
                s.fa = t.kind == 2   ? t.fp[0]
                       : t.ip[0] > 0 ? (t.fp[0] - speed) / static_cast<float>(t.ip[0])
                                     : 0.0f;
                s.fb = DecodeAngle(t.fp[1], t.fp[2]);
                s.timer.Set(0);
                s.n[0] = t.ip[0];
                mathPolarToVec(s.vec, s.fb, s.fa);
                if (index != 0) PlayStepSound(rec.stepSound);
                break;
            }
            case 3: {
                SetBit(3);
                EtamaSlotInf& s = slots[kSlotTurn];
                s.fa = t.fp[0];
                s.fb = t.fp[1];
                s.timer.Set(0);
                s.n[0] = t.ip[0];
                if (index != 0) PlayStepSound(rec.stepSound);
                break;
            }
            case 8:
                secondGrace.Set(t.ip[0]);
                break;
            case 9:
                ChangeBodyScript(body, t, &TypeImageFilter);
                break;
            case 13: {
                advance = 2;
                const EtamaTransformInf* next = StepAt(rec.steps, index + 1);
                // Past the list the second entry reads as zeros.
                const EtamaTransformInf b = next != nullptr ? *next : EtamaTransformInf{};
                // Kind 13 uses up two entries. The step already points past both when FirePattern
                // runs, and the continue keeps the addition below the switch from moving it again.
                step = index + advance;
                FirePattern(rec.steps, t, b, GetEndPoint());
                continue;
            }
            case 15:
                id = t.ip[0];
                break;
            case 16:
                // The jump sets step itself, so nothing is added later. With ip[1] at 3, the entry
                // sets loopCount to 3 and jumps, jumps again at 3 and at 2, and passes on at 1, so
                // the looped entries run four times in all. An ip[1] of zero or less jumps back
                // without counting.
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
            case 20:
                SetBodyBlend(body, t.ip[0]);
                break;
            case 30:
                // A count of zero or less sets no bit, so the entries after it aren't held up.
                if (t.ip[0] > 0) {
                    SetBit(30);
                    slots[kSlotWait].timer.Set(t.ip[0]);
                }
                break;
            default:
                StartSharedStep(rec.steps, index, t);
                break;
        }
        step += advance;
    }
}

bool LaserLineInf::OnStepBit(int bit) {
    switch (bit) {
        case 2:
            return OnAccel(kSlotAccel, 2);
        case 21:
            return OnAccel(kSlotAccelTo, 21);
        case 4:
            return slots[kSlotRedirect].n[3] == 0 && OnRedirect(rec.stepSound);
        case 6:
            return OnReflect();
        default:
            // No handler: the step keeps its bit.
            return false;
    }
}

// Tests the head against the field, x from -192 to 192 and y from 0 to 448. For each chosen wall
// it has passed, a new line laser is added from rec, while this one flies on with its own angle
// and speed.
bool LaserLineInf::OnReflect() {
    const FVector head = GetEndPoint();
    const bool top = head.y < 0.0f;
    const bool bottom = head.y > 448.0f;
    const bool left = head.x < -192.0f;
    const bool right = head.x > 192.0f;
    if (!top && !bottom && !left && !right) return false;
    const int walls = slots[kSlotReflect].n[2];
    struct Wall {
        int bit;
        bool passed;
        float x0, y0, x1, y1;
        bool vertical;
    };
    // The segments reach past the field's corners, by 64 sideways and 192 up and down, so a laser
    // leaving near a corner can still cross one.
    const Wall kWalls[4] = {
        {1, top, -256.0f, 0.0f, 256.0f, 0.0f, false},
        {2, bottom, -256.0f, 448.0f, 256.0f, 448.0f, false},
        {4, left, -192.0f, -192.0f, -192.0f, 640.0f, true},
        {8, right, 192.0f, -192.0f, 192.0f, 640.0f, true},
    };
    bool any = false;
    for (const Wall& w : kWalls) {
        if ((walls & w.bit) == 0 || !w.passed) continue;
        any = true;
        // With bit 0x10 the wall counts as hit, so the step ends and its sound plays, but no laser
        // is added.
        if (walls & 0x10) continue;
        float x = 0.0f;
        float y = 0.0f;
        if (hitSegmentSegmentPoint(x, y, head.x, head.y, pos.x, pos.y, w.x0, w.y0, w.x1, w.y1) !=
            0) {
            rec.pos = {x, y, 0.0f};
        }
        // A side wall turns an angle of 30 degrees into 150, the top or bottom into -30. It starts
        // from this laser's own angle and not from rec.angle, which an earlier wall in this loop
        // may have changed.
        rec.angle = w.vertical ? mathNormalizeAngle(-angle - kPi) : -angle;
        rec.speed = slots[kSlotReflect].fa;
        // The new laser starts at the wall itself; a distance left in rec would make Init push it
        // away from there.
        rec.distance = 0.0f;
        if (owner != nullptr) owner->AddLaser(rec);
    }
    if (!any) return false;
    // Clearing the bit makes this a single reflection per step and stops it holding back entries
    // that wait.
    ClearBit(6);
    PlayStepSound(rec.stepSound);
    return true;
}

// ---------------------------------------------------------------------------
// Cutting

int LaserLineInf::SplitAtCancelled(const uint8_t* marks, int n) {
    // The marks count from the old tail. pos may move forward below, so the later parts are placed
    // from this copy.
    const FVector tail = pos;
    const float c = mathCos(angle);
    const float s = mathSin(angle);
    int k = 0;
    while (k < n && marks[k] != 0) ++k;
    // Cancelled marks at the tail shorten the laser from behind: pos moves up to the first kept
    // piece and the head stays where it was.
    if (k > 0) {
        const float cut = kPiece * static_cast<float>(k);
        pos.x += c * cut;
        pos.y += s * cut;
        length -= cut;
        if (length <= 24.0f) {
            MarkForDeletion();
            return 1;
        }
        rec.maxLength = length;
        travelled = cut;  // detached
    }
    int i = k;
    while (i < n && marks[i] == 0) ++i;
    if (i >= n) return 0;
    const float kept = kPiece * static_cast<float>(i - k);
    // Takes off just what was cut, so the growth still to come is unchanged: with maxLength 300,
    // length 200 and 64 kept, maxLength becomes 164, and 100 is left to grow as before. It has to
    // come before length is overwritten.
    rec.maxLength -= length - kept;
    length = kept;
    // There is no return here, because the runs further along still become lasers even when this
    // first one is too short to stay.
    if (length < 24.0f) MarkForDeletion();
    // Every further kept run is a laser of its own.
    while (i < n) {
        while (i < n && marks[i] != 0) ++i;
        const int start = i;
        while (i < n && marks[i] == 0) ++i;
        const int m = i - start;
        if (m == 0) break;
        const float piece = kPiece * static_cast<float>(m);
        // Runs of 24 or less are dropped, and the loop goes on to the next one.
        if (!(piece > 24.0f) || owner == nullptr) continue;
        LaserLineArgInf r = rec;
        r.startLength = piece;
        r.maxLength = piece;
        const float along = kPiece * static_cast<float>(start);
        r.pos = {tail.x + c * along, tail.y + s * along, tail.z};
        // The copy must not move on by the creation distance again.
        r.distance = 0.0f;
        owner->AddLaser(r);
    }
    return 0;
}
