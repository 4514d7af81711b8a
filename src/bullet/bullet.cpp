/*
 * Keeps one side's pool of enemy bullets and carries each bullet from firing through flight to
 * removal. Shoot and ShootOne push volley frames on a stack; RunShootStack takes a free record for
 * each bullet, sets it up and runs its first transforms, which may push further volleys. Each
 * frame CalcAll steps the live list and sorts the visible bullets into draw lists by size class,
 * which DrawAll then walks. Init has to link the records before anything fires. A cancelled bullet
 * stays live while its vanishing script runs, and Release then puts its record back on the free
 * list.
 */
#include "bullet/bullet.h"

#include <algorithm>
#include <cmath>

#include "bullet/bullettype.h"
#include "bullet/item.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/memctrl.h"
#include "core/rand.h"
#include "core/soundmgr.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "sprite/effect.h"

namespace {

constexpr uint32_t kSpawnEffectColour = 0xffd08080u;
constexpr int kCancelSound = 71;

// Maps the image number a script asks for to the one for the bullet's type and colour. A sprite
// without a bullet in userData keeps the number unchanged.
int BodySpriteFilter(SprtInf* sprite, int n) {
    const auto* b = static_cast<const BulletDataInf*>(sprite->userData);
    return b != nullptr ? bulletTypeSpriteNo(b->type, b->colour, n) : n;
}

// Starts the type's body script on the bullet's own sprite with the image
// filter in place, so the script's first frame already shows the mapped image.
void StartBody(BulletDataInf& b, SprtGroupInf* group, int script) {
    SprtInf* s = b.body;
    s->Reset();
    group->CopyTemplate(s, script);
    s->parent = nullptr;
    s->root = nullptr;
    // The filter finds its bullet through this pointer, so it must be set before RunScript below.
    // The type and colour must be in the record by then too, which both callers see to.
    s->userData = &b;
    s->SetSprtNoFilter(&BodySpriteFilter);
    s->SetOriginMode(1);
    s->RunScript();
}

// Half the angle between neighbours on a full ring: 4 ways give an eighth of a turn. Zero ways
// give 0 instead of a division by zero.
float HalfStep(int ways) {
    return ways != 0 ? kPi / static_cast<float>(ways) : 0.0f;
}

// Angle of bullet j on a full ring: j = 2 of 8 ways lies a quarter turn from the first.
float RingStep(int j, int ways) {
    return ways != 0 ? static_cast<float>(j) * kTwoPi / static_cast<float>(ways) : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

bool BulletDataInf::SetSprite(int newType, int newColour) {
    const BulletTypeInf* row = bulletTypeRow(newType);
    // All refusals come before the first write, so a failed change leaves the bullet as it was.
    if (row == nullptr || !bulletTypeValid(newType, newColour) || body == nullptr) return false;
    type = static_cast<int16_t>(newType);
    colour = static_cast<int16_t>(newColour);
    hitRadius = row->hitRadius;
    sizeClass = row->sizeClass;
    if (owner != nullptr && owner->anmGroup != nullptr) {
        StartBody(*this, owner->anmGroup, row->bodyScript);
        // An extra sprite the bullet already holds is kept; a new one is made only when the id is
        // 0.
        if (row->extraScript != 0 && extra.id == 0) {
            owner->anmGroup->CreateSprite(&extra, nullptr, row->extraScript, &pos, 0.0f, -1);
        }
    }
    flags |= kFlagCircle;
    cancelScript = bulletCancelScript(newType, newColour);
    return true;
}

void BulletDataInf::Release() {
    // Makes a second call harmless: without it the node would be put on the free list twice.
    if (state == kFree) return;
    node.Unlink();
    if (owner != nullptr) owner->free.PushFront(&node);
    state = kFree;
    age.Set(0);
    grazeTimer.Set(0);
    nearTimer.Set(0);
    missTimer.Set(0);
    scriptMark = 0;
    tag = 0;
    flags &= ~(kFlagScaled | kFlagHidden);
    extra.Delete();
    if (body != nullptr) {
        if (g_sprtCtrl != nullptr) {
            // The body belongs to the record alone and is freed under the sprite lock, the same
            // one SpawnRecord holds to allocate it.
            auto guard = LockSlotGuard(kLockSprite);
            g_sprtCtrl->FreeSprt(body);
        }
        body = nullptr;
    }
    pattern.reset();
}

// Starts the bullet's end but does not free it. The record stays in the live list as kCancelled
// until Update sees the body's script finish, or until the next Update if the bullet is hidden. A
// hidden bullet gets no vanishing sprite, sound or item.
int BulletDataInf::Cancel(int itemMode) {
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(side);
    if (body != nullptr) body->InterruptNow(1);
    extra.Interrupt1();
    if (!IsHidden() && owner != nullptr) {
        if (cancelScript >= 0 && owner->anmGroup != nullptr) {
            SprtID& id = owner->cancelSprites[index];
            owner->anmGroup->CreateSprite(&id, "bullet", cancelScript, &pos, 0.0f, -1);
            // The effect kind sits in the flag bits from bit 11 up: 1 interrupts the vanishing
            // sprite just made, 2 spawns a separate effect in the bullet's effect colour.
            const uint32_t effectKind = (flags & kFlagEffectKindMask) >> 11;
            if (effectKind == 1) id.Interrupt3();
            EffectInf* effects = sideRecord != nullptr ? sideRecord->effect.Get() : nullptr;
            if (effectKind == 2 && effects != nullptr) {
                EffectArgInf args;
                args.pos = {pos.x, pos.y, 0.0f};
                args.color = effectColour;
                effects->Spawn(nullptr, kCancelEffect, &args, nullptr);
            }
        }
        g_soundManager.PlaySEAt(kCancelSound, pos.x);
        DropCancelItem(pos, itemMode);
    }
    // A last half step; from the next update on, no more velocity is added to a cancelled bullet.
    pos += vel * gameSpeed / 2.0f;
    state = kCancelled;
    timeFactorA = 1.0f;
    timeFactorB = 1.0f;
    age.Set(0);
    return 0;
}

int BulletDataInf::Step() {
    // On 1 the record is already back on the free list, so neither this method nor CalcAll may use
    // it further.
    if (Update() != 0) return 1;
    if (extra.id != 0) extra.SetOffset(pos);
    // Appearing bullets are tested once per frame, like flying ones, so one
    // contact never counts two grazes in a frame.
    if ((state == kFlying || state == kAppearing) && !IsHidden()) TestPlayer();
    return 0;
}

// Advances the bullet by one frame: scale first, then appearing or flying, then the bounds test,
// and last the body's script. Returns 1 once the record has been released and 0 while it lives on.
int BulletDataInf::Update() {
    const float savedSpeed = gameSpeed;
    // Puts gameSpeed back on every return path, early ones included, so this bullet's time factors
    // last only for its own update.
    struct Restore {
        float value;
        ~Restore() { gameSpeed = value; }
    } restore{savedSpeed};

    // A bullet cancelled while hidden never runs its vanishing script, so
    // nothing would ever free its record: it goes now.
    if (state == kCancelled && IsHidden()) {
        Release();
        return 1;
    }
    stepBudget = kStepBudget;
    const int32_t entryState = state;
    // The factors replace gameSpeed instead of multiplying it: 0.5 and 1 give 0.5, whatever the
    // value was on entry.
    if (state == kFlying && !IsHidden()) gameSpeed = timeFactorA * timeFactorB;

    if (IsActiveKind(22)) {
        scale = scaleInterp.Update();
        if (scaleInterp.GetDuration() == 0) {
            ClearKind(22);
            // The flag goes only when the change ended at exactly 1. A bullet that ends at another
            // size keeps it, since DrawAll applies the scale only where the flag is set.
            if (scale == 1.0f) flags &= ~kFlagScaled;
        }
    }

    bool appearing = entryState == kAppearing;
    if (appearing) pos += vel / 2.0f;
    // A bullet may flip between appearing and flying within the frame; the
    // step budget bounds how often.
    for (int guard = 0; guard <= kStepBudget; ++guard) {
        if (appearing) {
            timeFactorA = 1.0f;
            timeFactorB = 1.0f;
            gameSpeed = 1.0f;
            // The body's script decides how long appearing lasts: while its vars[0] is 0 the
            // bullet stays in this state and gets only the half step above.
            if (body == nullptr || body->vars[0] == 0) break;
            state = kFlying;
            appearing = false;
        }
        if (state != kFlying || (entryState != kFlying && entryState != kAppearing)) break;
        bool backToAppearing = false;
        for (;;) {
            // While kind 26 is active the transforms wait, but the motions below still run.
            if (!IsActiveKind(26)) {
                BulletFireRequest fire;
                // Each true answer carries one volley to fire. It is shot before the next
                // transform runs, and the request is cleared so that nothing of it reaches the
                // next one.
                while (RunTransforms(&fire)) {
                    if (owner != nullptr) owner->Shoot(fire.shot, fire.pattern);
                    if (fire.cancelAfter) Cancel(0);
                    fire = BulletFireRequest{};
                }
                if (state == kAppearing) {
                    backToAppearing = true;
                    break;
                }
            }
            // A nonzero answer sends the bullet back to its transforms within the same frame; zero
            // ends the inner loop and lets the bullet move.
            if (!RunMotions()) break;
        }
        if (backToAppearing) {
            appearing = true;
            continue;
        }
        // A hidden bullet still works through its transforms and motions but stays where it is.
        if (!IsHidden()) pos += vel * gameSpeed;
        break;
    }
    if (entryState == kHit) {
        timeFactorA = timeFactorB = 1.0f;
        gameSpeed = 1.0f;
        pos += vel / 2.0f;
    } else if (entryState == kCancelled) {
        timeFactorA = timeFactorB = 1.0f;
        gameSpeed = 1.0f;
    }

    if (body != nullptr && body->IsActive()) {
        // Wrapping comes before the bounds test, so a bullet carried to the other side is judged
        // by its new place.
        if (IsActiveKind(12)) RunWrap();
        // A place that is no number (a speed or angle a script made so) never
        // comes back: such a bullet goes like one that flew off, kept on
        // screen or not. So does one whose size is no number.
        const bool lost = !(pos.x == pos.x && pos.y == pos.y);
        if ((lost || !IsActiveKind(8)) && offscreenGrace <= 0) {
            const float w = body->size.x * scale;
            const float h = body->size.y * scale;
            // The test asks whether the scaled body overlaps the area and negates the answer. Any
            // comparison with NaN is false, so a bad place or size ends in the release branch too.
            // A body 16 wide at scale 1 goes once x reaches 200, as 200 - 8 is no longer below
            // 192.
            if (!(pos.x + w / 2.0f > -192.0f && pos.x - w / 2.0f < 192.0f &&
                  pos.y + h / 2.0f > -64.0f && pos.y - h / 2.0f < 448.0f)) {
                Release();
                return 1;
            }
        }
    }
    if (cancelProof > 0) --cancelProof;
    if (offscreenGrace > 0) --offscreenGrace;
    // A nonzero answer means that the script has ended. This is how a cancelled bullet's record
    // becomes free after its vanishing script.
    if (!IsHidden() && body != nullptr && body->RunScript() != 0) {
        Release();
        return 1;
    }
    return 0;
}

float BulletDataInf::AngleToPlayer() const {
    return owner != nullptr ? owner->AngleToPlayerFrom(pos) : kHalfPi;
}

// ---------------------------------------------------------------------------
// Manager

BulletInf* BulletInf::Create(int side) {
    return taskCreate<BulletInf>("bullet:665 BulletInf", side);
}

void BulletInf::DeleteForSide(int side) {
    if (GameSideInf* s = g_gameState.elem48At(side)) s->DeleteBullet();
}

BulletInf::BulletInf() {
    DebugTrace("initialize BulletInf\n");
    free.InitHead();
    live.InitHead();
}

BulletInf::~BulletInf() {
    for (BulletDataInf& b : records) b.pattern.reset();
    // Body sprites are held by the records, not by the sprite lists.
    for (int i = 0; i < kPoolSize; ++i) {
        BulletDataInf& b = records[i];
        // The loop stops before the extra record at kPoolSize: its state is kSentinel, not kFree,
        // so this test alone would let it through.
        if (b.state != BulletDataInf::kFree) b.Release();
    }
    // The side's pointer is cleared only if it still names this manager, so another one registered
    // since then stays in place.
    if (sideRecord != nullptr && sideRecord->bullets.Get() == this) sideRecord->bullets.Clear();
    RemoveFuncs();
    if (g_sprtCtrl != nullptr) g_sprtCtrl->DeleteSlotSprts(kAnmSlot, false);
    DebugTrace("shutdown BulletInf\n");
}

void BulletInf::Disable() {
    TaskInf::Disable();
    for (BulletDataInf& b : records) b.pattern.reset();
}

int BulletInf::Init(int sideNumber) {
    anmGroup = preloadAnimWait(kAnmSlot, "bullet.anm");
    if (anmGroup == nullptr) {
        // A wait given up is no fault of the file.
        if (preloadAnimWaitGivenUp()) return -1;
        g_log.ErrorPrintf("敵弾データが見つかりません。データが壊れています\r\n");
        return -1;
    }
    side = sideNumber;
    sideRecord = g_gameState.elem48At(sideNumber);
    if (sideRecord != nullptr) sideRecord->bullets.Set(this);
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(side);
    records[kPoolSize].state = BulletDataInf::kSentinel;
    // Both callbacks are added disabled, so Init alone starts neither calculation nor drawing.
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&BulletInf::OnCalc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&BulletInf::OnDraw>::Call, this));
    BuildLists();
    // Room for deeply nested volleys without a reallocation during a frame. This only saves time:
    // RunShootStack also works when the stack grows and moves.
    shootStack_.reserve(kPoolSize + 2);
    // A full pool cancelled at once (a card's end, a bomb) takes up to three
    // sprite records a bullet (its body, its vanishing sprite, the item it
    // turns into) beside the items already out. They are made ready now: a
    // fresh page of them would cost a fault, a zeroed huge page, in that
    // frame (13 ms at the demo's first card's end).
    if (g_sprtCtrl != nullptr) g_sprtCtrl->PrepareRecords(3 * kPoolSize + ItemInf::kPoolSize);
    return 0;
}

void BulletInf::BuildLists() {
    free.InitHead();
    live.InitHead();
    for (int i = 0; i < kPoolSize; ++i) {
        BulletDataInf& b = records[i];
        b.index = i;
        b.owner = this;
        b.side = side;
        b.sideRecord = sideRecord;
        // Each record goes to the front and SpawnRecord takes from the front, so after a reset the
        // first bullet gets the highest index.
        free.PushFront(&b.node);
        b.node.item = &b;
    }
}

void BulletInf::Reset() {
    // Releasing first returns the body sprites, which are in no sprite list.
    for (int i = 0; i < kPoolSize; ++i) {
        if (records[i].state != BulletDataInf::kFree) records[i].Release();
    }
    if (g_sprtCtrl != nullptr) g_sprtCtrl->DeleteSlotSprts(kAnmSlot, false);
    // This wipes the list links, owner, index and sentinel mark along with the rest, so the
    // sentinel's state and BuildLists must follow before the next shot.
    for (BulletDataInf& b : records) b = BulletDataInf{};
    records[kPoolSize].state = BulletDataInf::kSentinel;
    for (SprtID& id : cancelSprites) id = SprtID{};
    BuildLists();
    bounceW = 0.0f;
    bounceH = 0.0f;
    dropCounter = 0;
    refusals_ = 0;
}

float BulletInf::AngleToPlayerFrom(const FVector& from) const {
    const FVector* p = PlayerPos();
    // Without a player, or exactly on top of it, the answer is a quarter turn, which points along
    // positive y, so callers always get a usable angle.
    if (p == nullptr) return kHalfPi;
    const float dx = p->x - from.x;
    const float dy = p->y - from.y;
    if (dx == 0.0f && dy == 0.0f) return kHalfPi;
    return std::atan2(dy, dx);
}

FVector* BulletInf::PlayerPos() const {
    PlayerInf* player = sideRecord != nullptr ? sideRecord->player.Get() : nullptr;
    return player != nullptr ? player->GetPos() : nullptr;
}

// ---------------------------------------------------------------------------
// Shooting

int BulletInf::Shoot(const EtamaShotInf& shot, const EtamaArgRef& pattern) {
    // Remembers how deep the stack already is. A call made while another volley is being built
    // then works off only its own frames and leaves the outer ones waiting.
    const size_t base = shootStack_.size();
    PushVolley(shot, pattern);
    RunShootStack(base);
    return 0;
}

int BulletInf::ShootOne(const EtamaShotInf& shot, const EtamaArgRef& pattern, int way, int row,
                        float aim) {
    const size_t base = shootStack_.size();
    ShootFrame f;
    f.shot = shot;
    f.pattern = pattern;
    f.aim = aim;
    f.way = way;
    f.row = row;
    f.single = true;
    shootStack_.push_back(std::move(f));
    RunShootStack(base);
    // This call's frame lies lowest of those it ran and is popped last, so the value is that of
    // this bullet and not of one fired by its transforms: 0 for fired, 1 for no free record, -1
    // for refused.
    return singleResult_;
}

void BulletInf::PushVolley(const EtamaShotInf& shot, EtamaArgRef pattern) {
    ShootFrame f;
    f.shot = shot;
    f.pattern = std::move(pattern);
    // One aim for the whole volley, whatever distance the bullets start at.
    f.aim = AngleToPlayerFrom(shot.pos);
    shootStack_.push_back(std::move(f));
}

void BulletInf::RunShootStack(size_t base) {
    // Each frame is a volley; a bullet whose first steps fire a volley waits
    // on its frame while the new volley (pushed above it) is made, exactly
    // where a nested call would have made it.
    // Frames are addressed by index: a step that spawns an enemy runs its
    // first frame, which may fire (and so push) on its own.
    while (shootStack_.size() > base) {
        const size_t k = shootStack_.size() - 1;
        // A bullet here means that the volley it fired has been finished and popped, and that its
        // own first steps go on from where they stopped.
        BulletDataInf* b = shootStack_[k].spawning;
        if (b == nullptr) {
            // The reference is used only within this branch, because PushVolley further down may
            // move the stack's storage.
            ShootFrame& f = shootStack_[k];
            // A single shot ends after its one bullet, a volley after its last row. One with no
            // ways or rows ends at once without a bullet, yet its shot sound still plays.
            const bool done =
                f.single ? f.done : f.done || f.row >= f.shot.rows || f.shot.ways <= 0;
            if (done) {
                if (f.single) {
                    singleResult_ = f.result;
                } else if (f.pattern != nullptr && f.pattern->shotSound >= 0) {
                    g_soundManager.PlaySEAt(f.pattern->shotSound, f.shot.pos.x);
                }
                shootStack_.pop_back();
                continue;
            }
            int result = 0;
            b = SpawnRecord(f.shot, f.pattern, f.way, f.row, f.aim, &result);
            f.result = result == kVolleyRefused ? -1 : result;
            // No free record ends the volley here. A refused type or colour
            // would refuse every bullet of it: ways and rows are script
            // values, up to 32767 x 32767 of them.
            if (result == 1 || result == kVolleyRefused) {
                f.done = true;
                continue;
            }
            if (b == nullptr) {
                // Refused: its numbers are drawn, so replays stay in step, but
                // a volley refused bullet by bullet must not hold the frame.
                if (++refusals_ >= kRefusalsPerFrame) {
                    f.done = true;
                } else {
                    Advance(f);
                }
                continue;
            }
        } else {
            shootStack_[k].spawning = nullptr;
            // The cancel was held back until the bullet's volley was complete; the flag is cleared
            // first so that it acts only once.
            const bool cancel = shootStack_[k].cancelAfter;
            shootStack_[k].cancelAfter = false;
            if (cancel) b->Cancel(0);
        }
        BulletFireRequest fire;
        if (b->RunTransforms(&fire)) {
            // Both are stored before the push, so that when the new volley is popped the loop
            // finds this bullet again and knows whether to cancel it.
            shootStack_[k].spawning = b;
            shootStack_[k].cancelAfter = fire.cancelAfter;
            PushVolley(fire.shot, std::move(fire.pattern));
            continue;
        }
        // Reached only when no transform fires any more: the body gets its first script step after
        // its interrupt, and the frame moves on to the next bullet.
        if (b->body != nullptr) b->body->RunScript();
        Advance(shootStack_[k]);
    }
}

void BulletInf::Advance(ShootFrame& f) {
    if (f.single) {
        f.done = true;
        return;
    }
    // Ways run fastest: 2 ways and 2 rows are made as (0,0), (1,0), (0,1), (1,1), written as way
    // and row. Modes that draw random numbers depend on this order.
    if (++f.way >= f.shot.ways) {
        f.way = 0;
        ++f.row;
    }
}

// Takes a free record and sets it up as a live bullet, leaving its transforms to the caller.
// Without a bullet it returns null and tells why in result: kVolleyRefused when no bullet of the
// volley can work, 1 when the pool is empty, -1 when only this bullet was refused.
BulletDataInf* BulletInf::SpawnRecord(const EtamaShotInf& shot, const EtamaArgRef& pattern, int way,
                                      int row, float aim, int* result) {
    *result = 0;
    // Types and colours come from scripts: one outside the table is refused
    // here, before anything reads the table with it.
    const BulletTypeInf* typeRow = bulletTypeRow(shot.type);
    if (typeRow == nullptr || !bulletTypeValid(shot.type, shot.colour) || pattern == nullptr ||
        anmGroup == nullptr) {
        *result = kVolleyRefused;
        return nullptr;
    }
    if (free.IsEmpty()) {
        *result = 1;
        return nullptr;
    }
    BulletDataInf& b = *free.next->item;
    // From here on the record counts as live, so each refusal below has to move it back to the
    // free list, reset its state and drop its pattern.
    b.node.Unlink();
    live.PushFront(&b.node);
    b.pattern = pattern;
    b.side = side;
    b.sideRecord = sideRecord;
    b.owner = this;
    b.timeFactorA = 1.0f;
    b.timeFactorB = 1.0f;

    const EtamaArgInf& arg = *pattern;
    const int W = shot.ways;
    const int R = shot.rows;
    const float A1 = shot.angle1;
    const float A2 = shot.angle2;
    const float S1 = shot.speed1;
    const float S2 = shot.speed2;
    const int i = row;
    const int j = way;
    // Rows spread evenly from speed1 to speed2: 4 and 2 over three rows give 4, 3, 2. A single row
    // takes speed1, which also avoids dividing by zero.
    float s = R > 1 ? S1 - (S1 - S2) * static_cast<float>(i) / static_cast<float>(R - 1) : S1;
    float a = 0.0f;
    RandInf& rng = randGameplay();
    switch (arg.aimMode) {
        case 0:
        case 1: {
            // A fan built outward from its middle by integer division. With a spacing of 0.1,
            // three ways give 0, -0.1, 0.1; four ways have no middle bullet and give 0.05, -0.05,
            // 0.15, -0.15.
            const float h = (W % 2 != 0) ? static_cast<float>((j + 1) / 2) * A2
                                         : static_cast<float>(j / 2) * A2 + A2 / 2.0f;
            a = (j % 2 != 0) ? -h : h;
            if (arg.aimMode == 0) a = a + aim;
            a = a + A1;
            break;
        }
        case 2:
            a = aim + RingStep(j, W) + static_cast<float>(i) * A2 + A1;
            break;
        case 3:
        case 7:
            a = RingStep(j, W) + static_cast<float>(i) * A2 + A1;
            // The random speed replaces the row's speed; here speed2 is an amount added to speed1,
            // not the speed of the last row.
            if (arg.aimMode == 7) s = S1 + rng.GetFloatTo(S2);
            break;
        case 4:
            // The half step turns the ring so that the aim falls into a gap: with 4 ways the
            // nearest bullets pass an eighth of a turn to either side.
            a = aim + HalfStep(W) + RingStep(j, W) + static_cast<float>(i) * A2 + A1;
            break;
        case 5:
            a = HalfStep(W) + RingStep(j, W) + static_cast<float>(i) * A2 + A1;
            break;
        case 6:
            a = A1 + rng.GetSignedTo(A2);
            break;
        case 8:
            // The angle is drawn before the speed. Swapping the two would hand out the same random
            // numbers differently and break replays.
            a = A1 + rng.GetSignedTo(A2);
            s = S1 + rng.GetFloatTo(S2);
            break;
        case 9:
        case 10: {
            float bAngle = RingStep(j, W);
            if (R % 2 != 0) {
                bAngle = bAngle + static_cast<float>((i + 1) / 2) * A2;
            } else {
                bAngle = bAngle + (static_cast<float>(i / 2) * A2 + A2 / 2.0f);
            }
            // Odd rows mirror the whole angle, ring step included, before aim and angle1 are
            // added, so the pattern is symmetrical about that direction.
            if (i % 2 != 0) bAngle = -bAngle;
            a = bAngle;
            if (arg.aimMode == 9) a = a + aim;
            a = a + A1;
            if (R > 1) {
                // Rounds the row to an even number so that mirrored rows share a speed. With three
                // rows k is 0, 2, 2, which gives speed1 and then speed2 twice; with four it is 0,
                // 0, 2, 2.
                const int k = (R % 2 != 0) ? ((i + 1) & ~1) : (i & ~1);
                s = S1 + static_cast<float>(k) * (S2 - S1) / static_cast<float>(R - 1);
            }
            break;
        }
        case 11: {
            const float t = RingStep(j, W);
            // The velocities end on an ellipse with speed1 and speed2 as half axes: the bullet at
            // t = 0 flies at speed1, one a quarter turn on at speed2. Adding angle1 afterwards
            // turns the whole shape.
            const float x = mathCos(t) * S1;
            const float y = mathSin(t) * S2;
            a = std::atan2(y, x) + A1;
            s = std::sqrt(x * x + y * y);
            break;
        }
        case 12: {
            const float t = RingStep(j, W) + HalfStep(W);
            a = t + A1;
            // Here speed2 is a share to take off, greatest at the quarter turns. Two ways lie
            // exactly there: one row with speed1 4 and speed2 0.5 flies at 4 * (1 - 0.5) = 2.
            s = s * (1.0f - mathFabs(mathSin(t)) * S2);
            break;
        }
        default:
            break;
    }
    b.speed = s;
    b.angle = Angle(a);

    b.pos = shot.pos;
    if (arg.distance != 0.0f) {
        b.pos.x += mathCos(b.angle) * arg.distance;
        b.pos.y += mathSin(b.angle) * arg.distance;
    }
    b.pos.z = 0.1f;
    b.state = BulletDataInf::kFlying;
    b.age.Set(0);
    b.cancelProof = 0;
    b.scale = 1.0f;
    b.scaleInterp.Stop();

    if (spawnExclusion > 0.0f) {
        const FVector* p = PlayerPos();
        // The limit is compared with a squared distance, so 1024 keeps bullets from starting
        // within 32 units of the player. The body sprite is not allocated yet, so there is none to
        // give back.
        if (p != nullptr && spawnExclusion > vecDistanceSq2(b.pos.x, p->x, b.pos.y, p->y)) {
            b.node.Unlink();
            free.PushFront(&b.node);
            b.state = BulletDataInf::kFree;
            b.pattern.reset();
            *result = -1;
            return nullptr;
        }
    }

    mathPolarToVec(b.vel, b.angle, b.speed);
    b.colour = static_cast<int16_t>(shot.colour);
    b.type = static_cast<int16_t>(shot.type);
    b.scriptMark = 0;
    b.flags |= BulletDataInf::kFlagCollide;
    b.grazeInterval = BulletDataInf::kGrazeInterval;
    b.grazeTimer.Set(0);
    b.nearTimer.Set(0);
    b.missTimer.Set(0);
    b.grazeAllowance = 3;

    {
        auto guard = LockSlotGuard(kLockSprite);
        b.body = g_sprtCtrl != nullptr ? g_sprtCtrl->AllocSprt() : nullptr;
    }
    if (b.body == nullptr) {
        // The sprite pool and its heap overflow are both full.
        b.node.Unlink();
        free.PushFront(&b.node);
        b.state = BulletDataInf::kFree;
        b.pattern.reset();
        *result = -1;
        return nullptr;
    }
    StartBody(b, anmGroup, typeRow->bodyScript);
    b.flags |= BulletDataInf::kFlagCircle;
    if (typeRow->extraScript != 0) {
        anmGroup->CreateSprite(&b.extra, nullptr, typeRow->extraScript, &b.pos, 0.0f, -1);
    }
    b.effectColour = kSpawnEffectColour;
    b.cancelScript = bulletCancelScript(shot.type, shot.colour, &b.effectColour);
    b.flags &= ~BulletDataInf::kFlagEffectKindMask;
    b.sizeClass = typeRow->sizeClass;
    b.stepSound = arg.stepSound;
    // Counted down after the bounds test in Update, so a bullet fired outside the area has five
    // updates to enter it and is first tested in the sixth.
    b.offscreenGrace = 5;
    b.hitRadius = typeRow->hitRadius;
    b.activeKinds = 0;
    b.loopCount = 0;
    b.step = arg.firstStep;
    b.stepBudget = BulletDataInf::kStepBudget;

    const EtamaTransformInf* first = arg.At(b.step);
    // A leading step of kind 1 is used up here, and the step counter moves past it so that
    // RunTransforms starts with the one after.
    if (first != nullptr && first->kind == 1) {
        const int variant = static_cast<int16_t>(first->ip[0]);
        // Variant 0 sends interrupt 7 and variant 2 sends 9; variant 1 sends none.
        if (variant != 1) b.body->SetInterrupt(7 + variant);
        b.state = BulletDataInf::kAppearing;
        // Starts the bullet four full steps back. Update moves it half a step a frame while it
        // appears, so after eight such frames it has made up the distance.
        b.pos -= b.vel * 4.0f;
        ++b.step;
    } else {
        b.body->SetInterrupt(2);
    }
    return &b;
}

// ---------------------------------------------------------------------------
// Frame

int BulletInf::OnCalc() {
    if (g_gameTask != nullptr && g_gameTask->TestFlags0or2()) return kFuncNext;
    CalcAll();
    return kFuncNext;
}

int BulletInf::OnDraw() {
    if (g_gameTask != nullptr && g_gameTask->TestFlag2()) return kFuncNext;
    DrawAll();
    return kFuncNext;
}

int BulletInf::CalcAll() {
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(side);
    liveCount = 0;
    for (int k = 0; k < kDrawLists; ++k) drawHead[k] = drawTail[k] = nullptr;
    // While held, bullets are not stepped, but they are still counted, aged and put into the draw
    // lists, so they stay on screen.
    const bool paused = g_gameTask != nullptr && g_gameTask->IsCalcHeld();
    // Bullets fired during the walk go to the front and wait for the next frame.
    LinkInf<BulletDataInf*>* next = nullptr;
    for (LinkInf<BulletDataInf*>* n = live.next; n != &live; n = next) {
        // Read before Step, which may release the bullet: its node would then be on the free list
        // and lead the walk astray.
        next = n->next;
        BulletDataInf& b = *n->item;
        if (!paused && b.Step() != 0) continue;
        if (!b.IsHidden()) {
            // Size classes come from steps too: kept within the lists.
            const int k = std::clamp(b.sizeClass, 0, kDrawLists - 1);
            // Clears the link left from the last frame, since this bullet may now be the end of
            // its list. Adding at the tail keeps the live order within a size class.
            b.drawLink = nullptr;
            if (drawTail[k] != nullptr) {
                drawTail[k]->drawLink = &b;
            } else {
                drawHead[k] = &b;
            }
            drawTail[k] = &b;
        }
        ++liveCount;
        b.age.Tick();
    }
    refusals_ = 0;  // the enemies' and lasers' volleys of a frame come before this
    return 0;
}

int BulletInf::DrawAll() {
    if (g_sprtCtrl == nullptr) return 0;
    g_sprtCtrl->SetLayerCamera(kDrawLayer, side);
    // Lower size classes are drawn first, so bullets of higher classes come after them.
    for (int k = 0; k < kDrawLists; ++k) {
        for (BulletDataInf* b = drawHead[k]; b != nullptr; b = b->drawLink) {
            SprtInf* s = b->body;
            if (s == nullptr) continue;
            s->SetOffset(b->pos);
            if (s->RotationOrder() != 0) s->SetRotateZ(mathNormalizeAngle(b->angle + kHalfPi));
            if (b->flags & BulletDataInf::kFlagScaled) s->SetScale2(b->scale, b->scale);
            g_sprtCtrl->DrawSprt(s);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Module row

void bulletFillModuleRow(GameModuleRow& row) {
    row.name = "bullets";
    row.create = [](const GameBuildInf& b) {
        return BulletInf::Create(b.side) != nullptr ? 0 : -1;
    };
    // This and the rows below look the manager up at each call, so a side without one is passed
    // over.
    row.reset = [](int side) {
        if (BulletInf* m = gameGetBullets(side)) m->Reset();
    };
    row.enable = [](int side) {
        if (BulletInf* m = gameGetBullets(side)) m->Enable();
    };
    row.disable = [](int side) {
        if (BulletInf* m = gameGetBullets(side)) m->Disable();
    };
    row.destroy = [](int side) { BulletInf::DeleteForSide(side); };
}
