// The infinite laser: anchored at its origin (or at boss 0), it shows a thin
// harmless telegraph, widens, stays at full width, shrinks away and ends;
// meanwhile it grows to its length and may turn. A cancel shortens it (it
// grows back) and sends the parts beyond the cut off as line lasers.
#include "bullet/bullettype.h"
#include "bullet/laser.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "game/gamestate.h"

namespace {

constexpr float kTelegraphWidth = 2.0f;
constexpr float kPieceSpeed = 8.0f;

}  // namespace

LaserInfiniteInf::~LaserInfiniteInf() {
    // Both sprites are members, so their user data is released here, before they are destroyed
    // with the laser.
    body.FreeUserData();
    origin.FreeUserData();
}

int LaserInfiniteInf::Init(const LaserInfiniteArgInf& record) {
    if (!bulletTypeValid(record.type, record.colour)) return -1;
    rec = record;
    Begin(kInfinite, kHarmless, rec.type, rec.colour, rec.side);
    StartBody(body, Group(), bulletTypeRow(type)->bodyScript, &TypeImageFilter);
    StartOrigin(origin);
    PlayShotSound(rec.shotSound);
    stateTimer.Set(0);

    pos = rec.pos;
    // The start point moves out along the angle: at angle 0, a distance of 32 puts pos 32 to the
    // right of rec.pos. rec.pos keeps the anchor, from which Move works out pos again.
    if (rec.distance != 0.0f) {
        pos.x += mathCos(rec.angle) * rec.distance;
        pos.y += mathSin(rec.angle) * rec.distance;
    }
    length = rec.startLength;
    width = kTelegraphWidth;
    speed = rec.speed;
    angle = rec.angle;
    step = rec.firstStep;
    id = rec.id;
    grazeTimer.Set(0);
    // Move does nothing while boxes is null, so a failed allocation has to be reported here.
    return AllocBoxes(1, "laser:1724 LaserHitDataInf") ? 0 : -1;
}

// Writes the anchor as well as the current point. Without a boss to follow, Move rebuilds pos from
// rec.pos, so a change to pos alone would be lost at the next move.
void LaserInfiniteInf::SetPosition(const FVector& p) {
    pos = p;
    rec.pos = p;
}

int LaserInfiniteInf::Move() {
    // The flag stays set until Calc clears it, so a second call in between can't grow or turn the
    // laser twice.
    if ((flags & kFlagMoved) || boxes == nullptr) return 0;
    flags |= kFlagMoved;
    flags &= ~kFlagBoxesBuilt;
    RunStepLoop();
    const float gs = gameSpeed;
    // A cancel lowers length but leaves rec.maxLength alone, so a shortened laser passes this test
    // again and grows back at its speed.
    if (rec.maxLength > length) {
        length += speed * gs;
        if (length > rec.maxLength) length = rec.maxLength;
    }
    angle = mathNormalizeAngle(angle + rec.turnSpeed * gs);

    EnemyInf* boss = nullptr;
    if ((rec.flags & 1) && sideRecord != nullptr) {
        if (EnemyCtrlInf* ctrl = sideRecord->enemyCtrl.Get()) boss = ctrl->GetBoss(0);
    }
    // The point is built afresh from the anchor after the turn, so with a distance set the origin
    // circles the anchor as the angle changes.
    pos = boss != nullptr ? *boss->GetPos() : rec.pos;
    pos += rec.offset * gs;
    if (rec.distance != 0.0f) {
        pos.x += mathCos(angle) * rec.distance;
        pos.y += mathSin(angle) * rec.distance;
    }

    // Each phase tests its end before it divides by its length.
    const float w = rec.width;
    // With widenFrames and fullFrames both 0, a laser in kWidening falls through to shrinking in
    // one call. The harmless phase breaks instead, so widening starts on a later move.
    switch (state) {
        case kHarmless:
            if (stateTimer.current >= rec.warnFrames) {
                stateTimer.Set(0);
                state = kWidening;
            }
            break;
        case kWidening:
            if (stateTimer.current < rec.widenFrames) {
                // With a full width of 32 and 8 widening frames, a timer of 2 gives a width of 8.
                width = static_cast<float>(stateTimer.current) * w /
                        static_cast<float>(rec.widenFrames);
                break;
            }
            stateTimer.Set(0);
            state = kActive;
            width = w;
            [[fallthrough]];
        case kActive:
            if (stateTimer.current < rec.fullFrames) break;
            stateTimer.Set(0);
            state = kShrinking;
            [[fallthrough]];
        case kShrinking:
            if (stateTimer.current >= rec.shrinkFrames) return 1;
            width = w - static_cast<float>(stateTimer.current) * w /
                            static_cast<float>(rec.shrinkFrames);
            break;
        default:
            break;
    }
    return 0;
}

int LaserInfiniteInf::Calc() {
    if (Move() != 0) return 1;
    TestPlayer(0);
    FitBar(body, width, length);
    body.RunScript();
    origin.RunScript();
    flags &= ~kFlagMoved;
    return 0;
}

int LaserInfiniteInf::Draw() {
    if (g_sprtCtrl == nullptr) return 0;
    DrawBar(body, pos, angle);
    origin.SetOffset(pos);
    g_sprtCtrl->DrawSprt(&origin);
    return 0;
}

int LaserInfiniteInf::BuildHitData() {
    flags |= kFlagBoxesBuilt;
    LaserHitDataInf& box = boxes[0];
    // Dropped first, so that the early return leaves no valid box from an earlier frame.
    box.flags &= ~LaserHitDataInf::kValid;
    if ((state != kActive && state != kWidening) || !(length > 16.0f)) return 0;
    // The two formulas meet at a width of 32, where both give 16. Beyond it a larger share counts:
    // 80 gives 80 - 32 = 48.
    box.height = width < 32.0f ? width / 2.0f : width - (width + 16.0f) / 3.0f;
    box.length = 0.95f * length;
    const float half = length / 2.0f;
    box.centre = {pos.x + mathCos(angle) * half, pos.y + mathSin(angle) * half, 0.0f};
    box.angle = angle;
    box.speed = 0.0f;
    box.flags = (box.flags & ~3u) | LaserHitDataInf::kBuilt | LaserHitDataInf::kValid;
    return 1;
}

void LaserInfiniteInf::RunExStep() {
    // The kind starts no timed step, so the whole list is read in the first frame.
    for (;;) {
        if (step < 0 || step >= kMaxReadStep) return;
        const EtamaTransformInf* t = StepAt(rec.steps, step);
        if (t == nullptr || t->kind == 0) return;
        // An entry with noWait 0 is held back while a bit of an earlier step is still set; step
        // stays put, so the same entry is tried again later.
        if (t->noWait == 0 && stepMask != 0) return;
        if (!TakeStepStart()) return;
        switch (t->kind) {
            case 7:
                cancelProof = t->ip[0];
                break;
            case 10:
                state = kHarmless;
                break;
            case 20:
                SetBodyBlend(body, t->ip[0]);
                break;
            default:
                break;
        }
        ++step;
    }
}

// Each mark stands for kPiece of length, counted from the origin, and a nonzero one is cancelled.
// With marks 0 0 1 1 0 0 0 this laser drops to two pieces, and one line laser three pieces long
// starts four pieces out.
int LaserInfiniteInf::SplitAtCancelled(const uint8_t* marks, int n) {
    int i = 0;
    if (n > 0 && marks[0] != 0) {
        // Out of sight; it grows back from its origin.
        length = 0.0f;
    } else {
        while (i < n && marks[i] == 0) ++i;
        if (i >= n) return 0;
        length = kPiece * static_cast<float>(i);
    }
    if (owner == nullptr) return 0;
    const float c = mathCos(angle);
    const float s = mathSin(angle);
    while (i < n) {
        while (i < n && marks[i] != 0) ++i;
        const int start = i;
        while (i < n && marks[i] == 0) ++i;
        const int m = i - start;
        if (m == 0) break;
        // The part beyond the cut flies on and stops where this laser's full
        // length would have reached.
        LaserLineArgInf piece;
        const float along = kPiece * static_cast<float>(start);
        piece.startLength = kPiece * static_cast<float>(m);
        // Equal lengths leave nothing to grow, so the line laser's Move sends the part travelling
        // at once.
        piece.maxLength = piece.startLength;
        piece.pos = {pos.x + c * along, pos.y + s * along, pos.z};
        piece.speed = kPieceSpeed;
        piece.angle = angle;
        piece.width = width;
        piece.type = type;
        piece.colour = colourIndex;
        // With a maxLength of 640 and a part that starts 128 along, the part may travel 512.
        piece.maxTravel = rec.maxLength - along;
        piece.flags = (rec.flags >> 1) & 1;
        piece.distance = 0.0f;
        piece.shotSound = -1;
        piece.stepSound = -1;
        piece.side = side;
        owner->AddLaser(piece);
    }
    return 0;
}
