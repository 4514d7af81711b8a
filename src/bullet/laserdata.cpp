// What every laser kind shares: the set-up of its sprites and colour, the
// transform-step loop, the player test on one hit box, cancelling in 16-unit
// pieces with the cancel effects, and the step frames of the line and curve
// kinds.
#include <algorithm>
#include <cmath>

#include "bullet/bullet.h"
#include "bullet/bullettype.h"
#include "bullet/collision.h"
#include "bullet/laser.h"
#include "core/memctrl.h"
#include "core/soundmgr.h"
#include "game/gamestate.h"
#include "player/player.h"

namespace {

constexpr int kOriginScript = 58;

}  // namespace

int LaserDataInf::TypeImageFilter(SprtInf* sprite, int n) {
    // The type and colour that choose the image come from the laser behind userData; without one
    // the script's own number stands.
    const auto* l = static_cast<const LaserDataInf*>(sprite->userData);
    return l != nullptr ? bulletTypeSpriteNo(l->type, l->colourIndex, n) : n;
}

LaserDataInf::~LaserDataInf() {
    // The boxes are the one array owned at this level; each kind frees its own.
    MemCtrlInf::DeleteArray(boxes);
}

// ---------------------------------------------------------------------------
// Set-up

SprtGroupInf* LaserDataInf::Group() const {
    // Null for a laser without an owner, so callers test the result before they use it.
    return owner != nullptr ? owner->GetAnmGroup() : nullptr;
}

PlayerInf* LaserDataInf::Player() const {
    return sideRecord != nullptr ? sideRecord->player.Get() : nullptr;
}

float LaserDataInf::AngleToPlayerFrom(const FVector& from) const {
    const PlayerInf* player = Player();
    // With no player to aim at, the answer is a quarter turn, straight along +y.
    return player != nullptr ? player->AngleFrom(from) : kHalfPi;
}

float LaserDataInf::DecodeAngle(float a, float extra) const {
    return etamaDecodeAngle(angle, pos, a, extra, sideRecord);
}

void LaserDataInf::Begin(int32_t laserKind, int32_t firstState, int32_t laserType, int32_t colourIn,
                         int32_t laserSide) {
    kind = laserKind;
    state = firstState;
    type = laserType;
    colourIndex = colourIn;
    side = laserSide;
    // Player, the aim and FirePattern all go through this record, so it has to be set before any
    // of them is used.
    sideRecord = g_gameState.elem48At(side);
    colour = kDefaultColour;
    const BulletTypeInf* row = bulletTypeRow(type);
    // Only rows with cancelRule 6 and a colour index inside the table give their own colour word;
    // the rest keep the default. The player tests pass this colour on with each graze.
    if (row != nullptr && row->cancelRule == 6 && colourIndex >= 0 &&
        colourIndex < BulletTypeInf::kColourCount) {
        colour = static_cast<uint32_t>(row->colours[colourIndex].colourWord);
    }
}

void LaserDataInf::PlayShotSound(int32_t sound) const {
    if (sound >= 0) g_soundManager.PlaySEAt(sound, 0.0f);
}

void LaserDataInf::PlayStepSound(int32_t sound) const {
    if (sound >= 0) g_soundManager.PlaySE(sound, 0);
}

bool LaserDataInf::AllocBoxes(int n, const char* tag) {
    // Frees the old array first, so it can be called again. If the new one fails, capacity and
    // count are 0 and there is no box to fill or test.
    MemCtrlInf::DeleteArray(boxes);
    boxes = MemCtrlInf::NewArray<LaserHitDataInf>(tag, static_cast<size_t>(n));
    boxCapacity = boxes != nullptr ? n : 0;
    boxCount = 0;
    return boxes != nullptr;
}

void LaserDataInf::FitBar(SprtInf& body, float width, float length) {
    // The image is stretched to the wanted size: a width of 16 on an image 32 wide gives 0.5. A
    // size of 0 gives scale 0 instead of a division by zero.
    body.SetScale(body.size.x != 0.0f ? width / body.size.x : 0.0f,
                  body.size.y != 0.0f ? length / body.size.y : 0.0f);
}

void LaserDataInf::DrawBar(SprtInf& body, const FVector& pos, float angle) {
    body.SetOffset(pos);
    // FitBar puts the length on the image's y side, so a quarter turn more lays that side along
    // the laser's angle.
    body.SetRotateZ(mathNormalizeAngle(angle + kHalfPi));
    g_sprtCtrl->DrawSprt(&body);
}

void LaserDataInf::StartBody(SprtInf& body, SprtGroupInf* group, int script,
                             int (*filter)(SprtInf*, int)) {
    body.Reset();
    if (group != nullptr) group->CopyTemplate(&body, script);
    // Cleared after the template is copied, so the body does not hang on any sprite the template
    // named.
    body.parent = nullptr;
    body.root = nullptr;
    // Must be set before the filter is installed and the script runs, because the filters read the
    // laser through it.
    body.userData = this;
    // In place before the first script frame, which already shows the image.
    body.SetSprtNoFilter(filter);
    body.SetInterrupt(2);
    body.RunScript();
    // Set after the first script frame, so these values hold whatever that frame has set.
    body.blendMode = 1;
    body.renderType = 1;
    body.SetOriginMode(1);
}

void LaserDataInf::StartOrigin(SprtInf& origin) {
    origin.Reset();
    // One script per colour, counted from kOriginScript.
    if (SprtGroupInf* group = Group()) group->CopyTemplate(&origin, kOriginScript + colourIndex);
    origin.parent = nullptr;
    origin.root = nullptr;
    origin.SetInterrupt(2);
    origin.RunScript();
    origin.blendMode = 1;
    origin.renderType = 1;
    origin.SetOriginMode(1);
}

void LaserDataInf::SetBodyBlend(SprtInf& body, int on) {
    body.blendMode = on != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Transform steps

const EtamaTransformInf* LaserDataInf::StepAt(const LaserSteps& steps, int index) {
    // The index is tested for a negative value before the cast, which would turn it into a huge
    // one. The pointer holds only until the list changes.
    if (index < 0 || static_cast<size_t>(index) >= steps.size()) return nullptr;
    return &steps[static_cast<size_t>(index)];
}

bool LaserDataInf::TakeStepStart() {
    // RunStepLoop refills the budget once per call, so all its passes share it.
    if (stepBudget <= 0) return false;
    --stepBudget;
    return true;
}

void LaserDataInf::RunStepLoop() {
    // Passes repeat only when a step ended, and steps start only within the
    // frame's budget, so the loop ends.
    static constexpr int kOrder[] = {0, 2, 21, 3, 4, 6, 12, 31, 8};
    constexpr int kWaitBit = 30;
    constexpr int kWaitSlot = 5;
    stepBudget = kStepBudget;
    for (;;) {
        // New steps start before the bits are handled, so a step gets its first tick in the same
        // pass.
        RunExStep();
        if (stepMask == 0) return;
        bool ended = false;
        for (int bit : kOrder) {
            // Every active bit has its turn even after another has ended; a break here would cost
            // the later ones a tick.
            if (IsActiveBit(bit) && OnStepBit(bit)) ended = true;
        }
        if (IsActiveBit(kWaitBit)) {
            Timer& t = slots[kWaitSlot].timer;
            // Tested before counting down: a wait of 2 goes from 2 to 1 to 0 and ends on the third
            // pass.
            if (t.current <= 0) {
                ClearBit(kWaitBit);
                ended = true;
            } else {
                t.Dec();
            }
        }
        if (cancelProof != 0)
            cancelProof = static_cast<int32_t>(static_cast<uint32_t>(cancelProof) - 1u);
        // When a step has ended, another pass lets the step that waited for it start in this frame
        // and not in the next.
        if (!ended) return;
    }
}

void LaserDataInf::FirePattern(const LaserSteps& steps, const EtamaTransformInf& a,
                               const EtamaTransformInf& b, const FVector& from) {
    EtamaArgRef pattern = EtamaArgInf::Create();
    if (pattern != nullptr) {
        pattern->aimMode = static_cast<uint16_t>(a.ip[0]);
        // ip[1] says at which entry of the copied list the bullets begin.
        pattern->firstStep = a.ip[1];
        // The new list keeps its own length and takes the laser's first steps.
        for (size_t k = 0; k < pattern->transforms.size(); ++k)
            pattern->transforms[k] = k < steps.size() ? steps[k] : EtamaTransformInf{};
        EtamaShotInf shot;
        shot.pos = {from.x, from.y, 0.0f};
        shot.ways = static_cast<int16_t>(a.ip[2]);
        shot.rows = static_cast<int16_t>(a.ip[3]);
        // At or below kEtamaKeep the shot takes the laser's own angle; at or above kEtamaAimPlayer
        // it aims at the player from pos, not from the point of firing. Values between are angles
        // as they stand.
        if (a.fp[0] <= kEtamaKeep) {
            shot.angle1 = angle;
        } else if (a.fp[0] >= kEtamaAimPlayer) {
            shot.angle1 = AngleToPlayerFrom(pos);
        } else {
            shot.angle1 = a.fp[0];
        }
        shot.angle2 = a.fp[1];
        shot.speed1 = a.fp[2] <= kEtamaKeep ? speed : a.fp[2];
        shot.speed2 = a.fp[3];
        shot.type = b.ip[0];
        shot.colour = b.ip[1];
        if (BulletInf* bullets = sideRecord != nullptr ? sideRecord->bullets.Get() : nullptr)
            bullets->Shoot(shot, pattern);
    }
    // Reached even if no pattern could be made: the step may end its laser by the shot, and
    // cancelProof does not prevent that.
    if (b.ip[2] != 0) CancelAll(false);
}

bool LaserDataInf::OnAccel(int slot, int bit) {
    // Slot and bit come from the caller, so several accelerating steps can share this code.
    EtamaSlotInf& s = slots[slot];
    if (s.timer.current >= s.n[0]) {
        ClearBit(bit);
        return true;
    }
    const float gs = gameSpeed;
    speed += s.fa * gs;
    velocity += s.vec * gs;
    // Near standstill the old angle is kept. atan2 of a zero vector gives 0, which would swing the
    // laser round to point along +x.
    if (mathFabs(velocity.x) > kStill || mathFabs(velocity.y) > kStill)
        angle = std::atan2(velocity.y, velocity.x);
    s.timer.Tick();
    return false;
}

void LaserDataInf::StartSharedStep(LaserSteps& steps, int index, const EtamaTransformInf& t) {
    switch (t.kind) {
        case 4: {
            SetBit(4);
            EtamaSlotInf& s = slots[kSlotRedirect];
            s.fb = t.fp[0];
            // At or below -999 the speed stays as it is when the step starts. fb is the turn added
            // at each redirect, n[0] the ticks between them, n[1] their number and n[2] those done
            // so far.
            s.fa = t.fp[1] > -999.0f ? t.fp[1] : speed;
            s.timer.Set(0);
            s.n[0] = t.ip[0];
            s.n[1] = t.ip[1];
            s.n[2] = 0;
            s.n[3] = t.ip[2];
            return;
        }
        case 6: {
            // No reflections left: no bit is set and the steps go straight on.
            if (t.ip[0] <= 0) return;
            SetBit(6);
            EtamaSlotInf& s = slots[kSlotReflect];
            s.fa = t.fp[0] >= 0.0f ? t.fp[0] : speed;
            if (index >= 0 && static_cast<size_t>(index) < steps.size()) {
                // The lowered count is written back into the list, so if a jump leads to this step
                // again it starts with one fewer: 3, then 2, then 1, then nothing.
                steps[static_cast<size_t>(index)].ip[0] = t.ip[0] - 1;
            }
            s.n[1] = t.ip[0] - 1;
            s.n[0] = 0;
            s.n[2] = t.ip[1];
            return;
        }
        case 7:
            // While this is not 0, cancels that honour it do nothing. RunStepLoop counts it down.
            cancelProof = t.ip[0];
            return;
        case 10:
            state = kHarmless;
            return;
        case 11:
            g_soundManager.PlaySEAt(t.ip[0], pos.x);
            return;
        case 12:
            SetBit(12);
            slots[kSlotWrap].timer.Set(t.ip[0]);
            return;
        default:
            return;
    }
}

void LaserDataInf::ChangeBodyScript(SprtInf& body, const EtamaTransformInf& t,
                                    int (*filter)(SprtInf*, int)) {
    const BulletTypeInf* row = bulletTypeRow(t.ip[0]);
    SprtGroupInf* group = Group();
    // Added in 64 bits, so an extreme offset in the step cannot overflow and slip past the range
    // test below.
    const int64_t script = row != nullptr ? int64_t{row->bodyScript} + t.ip[1] : -1;
    // A script that does not exist leaves the present body in place.
    if (group == nullptr || script < 0 || script >= group->scriptCount ||
        !group->HasScript(static_cast<int>(script))) {
        return;
    }
    // StartBody sets the blend mode to 1, so a mode chosen earlier by SetBodyBlend is carried
    // across the change.
    const uint8_t blend = body.blendMode;
    StartBody(body, group, static_cast<int>(script), filter);
    body.blendMode = blend;
}

bool LaserDataInf::OnRedirect(int32_t stepSound) {
    EtamaSlotInf& s = slots[kSlotRedirect];
    float current = 0.0f;
    if (s.timer.current >= s.n[0]) {
        PlayStepSound(stepSound);
        ++s.n[2];
        angle += s.fb;
        speed = s.fa;
        s.timer.Set(0);
        // The last redirect leaves at full speed and clears the bit. Earlier ones start a new
        // interval with the timer at 0.
        if (s.n[2] >= s.n[1]) {
            mathPolarToVec(velocity, angle, speed);
            velocity.z = 0.0f;
            ClearBit(4);
            return true;
        }
        current = s.fa;
    } else {
        // Slowing to a stop over each interval.
        current = speed - static_cast<float>(s.timer.current) * speed / static_cast<float>(s.n[0]);
    }
    mathPolarToVec(velocity, angle, current);
    velocity.z = 0.0f;
    s.timer.Tick();
    return false;
}

// ---------------------------------------------------------------------------
// The player

void LaserDataInf::TestPlayer(int /*grazeOnly*/) {}

void LaserDataInf::TestPlayerOneBox(int grazeOnly, SprtInf& body) {
    // Takes the tint off first, so it lasts only for frames in which the graze branch puts it
    // back.
    body.SetColorMode(0);
    if (BuildHitData() == 0) return;
    PlayerInf* player = Player();
    if (player == nullptr) return;
    // A copy, so the test and the graze point do not depend on what a cut does to the array.
    const LaserHitDataInf box = boxes[0];
    const int r = player->HitTestRect(box.centre, box.angle, box.height, box.length, grazeOnly);
    if (r == PlayerInf::kStruck) {
        // Cut around the player.
        CancelInRotRect(*player->GetPos(), FVector(32.0f, 32.0f, 0.0f), 0.0f, true);
    } else if (r == PlayerInf::kGrazed) {
        grazeCount = static_cast<int32_t>(static_cast<uint32_t>(grazeCount) + 1u);
        // The timer ticks only while grazing, so grazes are spaced by time spent near the laser.
        if (grazeTimer.Every(kGrazeEvery)) {
            FVector nearest;
            hitNearestOnSegment(box.centre, box.length, box.angle, *player->GetPos(), nearest);
            player->Graze(nearest, colour);
        }
        // Deeper red the longer it is grazed.
        const int64_t g = std::clamp<int64_t>(208 - 2 * int64_t{grazeCount}, 96, 240);
        body.SetColorMode(1);
        body.SetColor2(0xffff0080u | static_cast<uint32_t>(g) << 8);
        grazeTimer.Tick();
    } else {
        // One frame without contact brings the tint back to its lightest.
        grazeCount = 0;
    }
}

// ---------------------------------------------------------------------------
// Cancelling in pieces

int LaserDataInf::PieceCount(int op) const {
    // An infinite length would otherwise come out as kMaxPieces pieces.
    if (!std::isfinite(length)) return 0;
    int n = 0;
    for (; n < kMaxPieces; ++n) {
        // Centres lie at 8, 24, 40 and so on, and a piece counts if its far end at d + 8 is within
        // the length. A length of 40 holds two pieces and leaves 8 units over. At exactly 32, ops
        // 0 and 1 take the second piece while 2 and 3 do not.
        const float d = 8.0f + kPiece * static_cast<float>(n);
        const bool taken = op == 2   ? d + 8.0f < length
                           : op == 3 ? length > d + 8.0f
                                     : length >= d + 8.0f;
        if (!taken) break;
    }
    return n;
}

FVector LaserDataInf::PieceCentre(int k) const {
    const float d = 8.0f + kPiece * static_cast<float>(k);
    return {pos.x + mathCos(angle) * d, pos.y + mathSin(angle) * d, pos.z};
}

// Picks the effect script by ranges of type, with two scripts' distance between colours. rectLine
// moves type 31 from the second range to the third; a type in no range shows nothing.
void LaserDataInf::SpawnCancelEffect(const FVector& at, bool rectLine) const {
    SprtGroupInf* group = Group();
    if (group == nullptr) return;
    const int t = type;
    const int c = colourIndex;
    int script = -1;
    if (t <= 17 || t == 34 || t == 38) {
        script = 212 + 2 * c;
    } else if (t >= 18 && t <= (rectLine ? 30 : 31)) {
        script = 260 + 2 * c;
    } else if (t >= (rectLine ? 31 : 32) && t <= 33) {
        script = 284 + 2 * c;
    }
    if (script < 0) return;
    SprtID id;
    group->CreateSprite(&id, "bullet", script, &at, 0.0f, -1);
}

namespace {

// True when a square reaching m to each side of p lies wholly outside the field, which runs from
// -192 to 192 across and from 0 to 448 down. With m 32, x = 224 is outside and 223 is not.
bool OutsideWidened(const FVector& p, float m) {
    return p.x + m <= -192.0f || p.x - m >= 192.0f || p.y + m <= 0.0f || p.y - m >= 448.0f;
}

}  // namespace

// op 0 cancels in a turned rectangle, any other in a circle. The pieces hit are marked and shown,
// then each kind's SplitAtCancelled decides what remains of the laser. The result is the number of
// pieces hit, 0 if the cancel was refused.
int LaserDataInf::CancelPieces(int op, const FVector& centre, const FVector& size, float areaAngle,
                               float radius, bool honourProof) {
    if (honourProof && cancelProof != 0) return 0;
    const bool circle = op != 0;
    // A negative radius holds nothing, as for bullets.
    if (circle && !(radius >= 0.0f)) return 0;
    const bool infinite = kind == kInfinite;
    const int n = PieceCount(circle && infinite ? 2 : op);
    // PieceCount stops at kMaxPieces, so every k below has its place here.
    uint8_t marks[kMaxPieces] = {};
    int touched = 0;
    for (int k = 0; k < n; ++k) {
        // A circle takes a piece when the piece's centre lies in it, while a rectangle takes it as
        // soon as any part of the segment is touched.
        const FVector c = PieceCentre(k);
        // A piece is the 16 units of the laser it covers: a segment along it.
        const bool hit = circle ? vecDistanceSq(centre, c) <= radius * radius
                                : hitRotRectRotRect(centre.x, centre.y, size.x, size.y, areaAngle,
                                                    c.x, c.y, kPiece, 0.0f, angle);
        if (!hit) continue;
        marks[k] = 1;
        ++touched;
        // An infinite laser can reach far beyond the field, so a circle shows no effects for the
        // pieces out there, though they still count as cancelled.
        if (!(infinite && circle && OutsideWidened(c, 32.0f)))
            SpawnCancelEffect(c, !circle && kind == kLine);
    }
    if (touched == 0) return 0;
    // A line with all its pieces hit goes as a whole, together with any end too short to be a
    // piece. Other kinds are handed to the split even then.
    if (kind == kLine && touched == n) {
        MarkForDeletion();
    } else {
        SplitAtCancelled(marks, n);
    }
    return touched;
}

int LaserDataInf::CancelInRotRect(const FVector& centre, const FVector& size, float areaAngle,
                                  bool honourProof) {
    return CancelPieces(0, centre, size, areaAngle, 0.0f, honourProof);
}

int LaserDataInf::CancelInCircle(const FVector& centre, float radius, bool honourProof) {
    return CancelPieces(1, centre, FVector{}, 0.0f, radius, honourProof);
}

int LaserDataInf::CancelAll(bool honourProof) {
    if (honourProof && cancelProof != 0) return 0;
    const int n = PieceCount(3);
    const bool infinite = kind == kInfinite;
    for (int k = 0; k < n; ++k) {
        const FVector c = PieceCentre(k);
        // Effects well outside the field are left out for infinite lasers, yet the count returned
        // includes those pieces.
        if (!(infinite && OutsideWidened(c, 16.0f))) SpawnCancelEffect(c, false);
    }
    // The laser is not deleted here but put into its cancelled state.
    state = kCancelled;
    return n;
}
