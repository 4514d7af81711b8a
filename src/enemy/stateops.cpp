// Enemy instructions for how an enemy is hit and how it hits, its life and
// boss events, flags, timers, drops and tallies, and a few controller-wide
// settings: opcodes 500-515, 521, 525-527, 529, 530, 535, 538, 540, 542-547,
// 549, 550, 552-560, 563-568, 570-573 and 1001-1003. Every one answers 0 but
// the death (560), which ends the enemy.
//
// Indexes come from script files: an event outside 0..kMaxEvents-1, a drop
// kind outside 1..16 and a boss slot beyond the controller's make the
// instruction do nothing.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "bullet/bullet.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "enemy/enemyhooks.h"
#include "enemy/enemyops.h"
#include "enemy/stoneenemy.h"
#include "game/gamestate.h"
#include "game/status.h"
#include "script/eclvm.h"

namespace ecl::enemy {
namespace {

// Event records a script may address.
constexpr int kMaxEvents = 256;
// Covers bits 0 to 13. Opcodes 502 and 503 mask their operand with it, so a script cannot set or
// clear higher flags through them.
constexpr uint32_t kScriptFlags = 0x3FFF;

// The status is found through the enemy's side; callers test it for null before counting.
PlayerStatusInf* Status(EnemyInf& e) {
    return gameGetStats(e.side);
}

// Event record i, growing the list; null for an index out of bounds.
EnemyEventInf* EventAt(EnemyDataInf& d, int i) {
    // The bound is tested before the list grows, so a bad script index cannot cause a huge
    // allocation.
    if (i < 0 || i >= kMaxEvents) return nullptr;
    // Index 5 on an empty list creates records 0 to 5. Growing may move the records, so use the
    // returned pointer before asking for another event.
    if (static_cast<size_t>(i) >= d.events.size()) d.events.resize(static_cast<size_t>(i) + 1);
    return &d.events[static_cast<size_t>(i)];
}

// A name into a record's field, cut to fit.
template <size_t N>
void CopyName(char (&field)[N], std::string_view name) {
    // One byte is kept back for the terminator: a 70-character name in a 64-byte field keeps 63.
    const size_t n = std::min(name.size(), N - 1);
    std::memcpy(field, name.data(), n);
    // Zeroing the whole tail both ends the string and wipes what is left of a longer earlier name.
    std::memset(field + n, 0, N - n);
}

// Only bit 0 of the operand decides, so 2 switches the state off and 3 switches it on.
void SetStateBit(EnemyDataInf& d, uint32_t bit, int32_t on) {
    d.SetState(bit, (on & 1) != 0);
}

// ---------------------------------------------------------------------------
// Hit and contact

int Op500HurtSize(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    d.hurtSize = {x.Float(0), x.Float(1)};
    // A killable enemy counts once among those that appeared.
    if (d.killWeight == 0) {
        // The non-zero weight is itself the mark that the enemy was counted. Opcodes 524 and 564
        // set it back to 0, after which another hurt size counts the enemy again.
        d.killWeight = 1;
        if (PlayerStatusInf* status = Status(e)) status->AddEnemyCount(1);
    }
    return 0;
}

int Op501BodySize(EnemyInf& e, SptExec& x) {
    e.data.bodySize = {x.Float(0), x.Float(1)};
    return 0;
}

void ShowSlots(EnemyDataInf& d, bool show) {
    for (EnemyAnmSlotInf& slot : d.anmSlots) {
        if (show) {
            slot.sprite.Show();
        } else {
            slot.sprite.Hide();
        }
    }
}

int Op502SetFlags(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    d.flags |= static_cast<uint32_t>(x.Int(0)) & kScriptFlags;
    // The test is on the combined flags, not on the operand: setting an unrelated flag on an
    // already hidden enemy hides its slots again, including ones added since.
    if (d.flags & EnemyDataInf::kFlagHidden) ShowSlots(d, false);
    return 0;
}

int Op503ClearFlags(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    d.flags &= ~(static_cast<uint32_t>(x.Int(0)) & kScriptFlags);
    // Likewise, clearing any flag on an enemy that is not hidden shows all its slots, even one
    // that was hidden on its own.
    if ((d.flags & EnemyDataInf::kFlagHidden) == 0) ShowSlots(d, true);
    return 0;
}

int Op504MoveLimit(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    // The four limits take effect through this state bit. Opcode 505 clears the bit and leaves the
    // numbers in place.
    d.state |= EnemyDataInf::kStateMoveLimit;
    for (int i = 0; i < 4; ++i) d.moveLimit[i] = x.Float(i);
    return 0;
}

int Op505NoMoveLimit(EnemyInf& e, SptExec&) {
    e.data.state &= ~EnemyDataInf::kStateMoveLimit;
    return 0;
}

int Op515Invulnerable(EnemyInf& e, SptExec& x) {
    e.data.invulnTimer.Set(x.Int(0));
    return 0;
}

int Op535NoContact(EnemyInf& e, SptExec& x) {
    e.data.noContactTimer.Set(x.Int(0));
    return 0;
}

int Op538NoTarget(EnemyInf& e, SptExec& x) {
    SetStateBit(e.data, EnemyDataInf::kStateNoTarget, x.Int(0));
    return 0;
}

// Besides storing the reaction and its script, this puts the enemy back to a state with no bomb
// script active: the script to restore becomes the current dirBaseScript, and the bomb-script
// state and the no-shot-damage flag are dropped. That happens even when operand 0 switches the
// reaction off.
int Op540BombScript(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    SetStateBit(d, EnemyDataInf::kStateBombReact, x.Int(0));
    d.bombScript = x.Int(1);
    d.restoreScript = d.dirBaseScript;
    d.state &= ~EnemyDataInf::kStateBombScript;
    d.flags &= ~EnemyDataInf::kFlagNoShotDamage;
    return 0;
}

int Op543Blink(EnemyInf& e, SptExec& x) {
    SetStateBit(e.data, EnemyDataInf::kStateBlink, x.Int(0));
    return 0;
}

int Op546LayerBase(EnemyInf& e, SptExec& x) {
    e.data.layerBase = x.Int(0);
    return 0;
}

int Op547HitSound(EnemyInf& e, SptExec& x) {
    e.data.hitSound = x.Int(0);
    return 0;
}

int Op552Mirror(EnemyInf& e, SptExec& x) {
    SetStateBit(e.data, EnemyDataInf::kStateMirrored, x.Int(0));
    return 0;
}

int Op557RectHit(EnemyInf& e, SptExec& x) {
    e.data.SetFlag(EnemyDataInf::kFlagRectHit, (x.Int(0) & 1) != 0);
    return 0;
}

int Op558HitAngle(EnemyInf& e, SptExec& x) {
    e.data.hitAngle = x.Float(0);
    return 0;
}

int Op559BombDamage(EnemyInf& e, SptExec& x) {
    e.data.bombDamageFactor = x.Float(0);
    return 0;
}

// ---------------------------------------------------------------------------
// Drops

int Op506ClearDrops(EnemyInf& e, SptExec&) {
    // Only the plain counts and the decay are cleared. The bonus counts, main item, bomb-free item
    // and scatter size keep their values.
    EnemyDropInf& drop = e.data.drop;
    std::fill(std::begin(drop.counts), std::end(drop.counts), 0);
    drop.decayTime = 0;
    drop.decayTimer.Set(0);
    return 0;
}

// Count entry of item kind k (1..16), or null.
int32_t* KindEntry(int32_t (&counts)[EnemyDropInf::kKinds], int32_t kind) {
    if (kind < 1 || kind > EnemyDropInf::kKinds) return nullptr;
    // Kinds start at 1 and entries at 0, so kind 1 is entry 0 and kind 16 is entry 15.
    return &counts[kind - 1];
}

int Op507DropCount(EnemyInf& e, SptExec& x) {
    const int32_t kind = x.Int(0);
    const int32_t count = x.Int(1);
    if (int32_t* entry = KindEntry(e.data.drop.counts, kind)) *entry = count;
    return 0;
}

int Op567BonusCount(EnemyInf& e, SptExec& x) {
    const int32_t kind = x.Int(0);
    const int32_t count = x.Int(1);
    if (int32_t* entry = KindEntry(e.data.drop.bonusCounts, kind)) *entry = count;
    return 0;
}

int Op568BonusDecay(EnemyInf& e, SptExec& x) {
    EnemyDropInf& drop = e.data.drop;
    drop.decayTime = x.Int(0);
    // The timer restarts with each new decay time, so the time counts from this instruction and
    // not from an earlier one.
    drop.decayTimer.Set(0);
    return 0;
}

int Op508Scatter(EnemyInf& e, SptExec& x) {
    EnemyDropInf& drop = e.data.drop;
    drop.scatterWidth = x.Float(0);
    drop.scatterHeight = x.Float(1);
    return 0;
}

// Shared by opcodes 509 and 556, which differ only in that 509 drops nothing during spell
// practice. The caught bit of aux is passed on to DropItems.
void DropNow(EnemyInf& e) {
    EnemyDataInf& d = e.data;
    e.DropItems(d.motion.position, (d.aux & EnemyDataInf::kAuxCaught) != 0);
}

int Op509Drop(EnemyInf& e, SptExec&) {
    if (!g_gameState.IsSpellPractice()) DropNow(e);
    return 0;
}

int Op556DropAlways(EnemyInf& e, SptExec&) {
    DropNow(e);
    return 0;
}

int Op510MainItem(EnemyInf& e, SptExec& x) {
    e.data.drop.mainItem = x.Int(0);
    return 0;
}

int Op572BombFreeItem(EnemyInf& e, SptExec& x) {
    e.data.drop.bombFreeItem = x.Int(0);
    return 0;
}

// ---------------------------------------------------------------------------
// Life, boss and events

int Op511Life(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    const int32_t life = x.Int(0);
    // All three are set, so this life becomes the new full amount; opcode 566 changes the life and
    // leaves the maximum and segment alone.
    d.life.life = d.life.maxLife = d.life.segmentLife = life;
    // The sturdy bit is given only to an enemy that is already a boss, so a script must run opcode
    // 512 before this one to get it.
    if (d.state & EnemyDataInf::kStateBoss) d.state |= EnemyDataInf::kStateSturdy;
    // The multiplication is done in 64 bits and then clamped, as a large script value times
    // kCardScale may not fit in 32.
    d.life.fineLife = ClampToInt32(int64_t{life} * kCardScale);
    return 0;
}

// Since maxLife stays, gauge marks set by opcode 527 are still measured against the earlier
// maximum. fineLife must follow life here too, or the two would disagree.
int Op566LifeKeepMax(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    const int32_t life = x.Int(0);
    d.life.life = life;
    d.life.fineLife = ClampToInt32(int64_t{life} * kCardScale);
    return 0;
}

int Op512Boss(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    const int32_t slot = x.Int(0);
    EnemyCtrlInf* ctrl = e.Ctrl();
    // A slot past the end leaves everything untouched, including the gauge flags. A negative slot
    // is valid and means giving up the boss role.
    if (ctrl == nullptr || slot >= EnemyCtrlInf::kBossSlots) return 0;
    ctrl->bossGaugeFlags = 0;
    if (slot < 0) {
        if (d.state & EnemyDataInf::kStateBoss) {
            // The slot is emptied only while it still holds this enemy's id; otherwise a boss that
            // has since taken the slot would be removed. The range test comes first because
            // bossSlot is used as an index.
            if (d.bossSlot >= 0 && d.bossSlot < EnemyCtrlInf::kBossSlots &&
                ctrl->GetBossID(d.bossSlot) == d.id)
                ctrl->SetBoss(d.bossSlot, nullptr);
            d.state &= ~EnemyDataInf::kStateBoss;
        }
        return 0;
    }
    d.state |= EnemyDataInf::kStateBoss;
    ctrl->SetBoss(slot, &e);
    d.bossSlot = slot;
    return 0;
}

int Op513ClockReset(EnemyInf& e, SptExec&) {
    e.data.clock.Set(0);
    return 0;
}

int Op514Event(EnemyInf& e, SptExec& x) {
    // All operands are read before the index is checked, in the order index, threshold, time,
    // name.
    const int32_t index = x.NextInt();
    const int32_t threshold = x.NextInt();
    const int32_t time = x.NextInt();
    const std::string name(x.NextString());
    EnemyEventInf* ev = EventAt(e.data, index);
    if (ev == nullptr) return 0;
    ev->lifeThreshold = threshold;
    // A negative threshold only disarms the record.
    if (threshold >= 0) {
        // With a threshold of -1 the old time and names remain in the record.
        ev->timeLimit = time;
        // One name serves both for reaching the life threshold and for running out of time. Opcode
        // 521 can then replace the time function alone, so it has to come after this instruction,
        // which would overwrite it.
        CopyName(ev->lifeFunction, name);
        CopyName(ev->timeFunction, name);
    }
    return 0;
}

int Op521TimeFunction(EnemyInf& e, SptExec& x) {
    const int32_t index = x.NextInt();
    const std::string name(x.NextString());
    if (EnemyEventInf* ev = EventAt(e.data, index)) CopyName(ev->timeFunction, name);
    return 0;
}

int Op527GaugeMark(EnemyInf& e, SptExec& x) {
    const EnemyDataInf& d = e.data;
    const int32_t mark = x.Int(0);
    const float life = x.Float(1);
    const int32_t kind = x.Int(2);
    // The gauge wants a share of the maximum: a mark at life 300 with maxLife 1200 gives 0.25. A
    // maximum of 0 gives 0 instead of dividing by it.
    const float fraction = d.life.maxLife != 0 ? life / static_cast<float>(d.life.maxLife) : 0.0f;
    enemyHooks().SetGaugeMark(d.bossSlot, mark, fraction, kind);
    return 0;
}

int Op550DeathFunction(EnemyInf& e, SptExec& x) {
    const std::string name(x.NextString());
    // The name is resolved to a function index now, whereas event records keep the name itself.
    // Without a resource the index is -1.
    e.data.deathFunction = e.resource != nullptr ? e.resource->FindFunction(name.c_str()) : -1;
    return 0;
}

int Op555DeathEffect(EnemyInf& e, SptExec&) {
    e.DeathEffect();
    return 0;
}

// The death ends the enemy, whether or not a death function restarted its
// script: answering "again" would run the death a second time.
int Op560Die(EnemyInf& e, SptExec&) {
    e.Die();
    return -1;
}

// ---------------------------------------------------------------------------
// Tallies

int Op563KillWeight(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    const int32_t weight = x.Int(0);
    PlayerStatusInf* status = Status(e);
    if (d.killWeight == 0) {
        d.killWeight = weight;
        if (weight > 0 && status != nullptr) status->AddEnemyCount(weight);
    } else if (d.killWeight == 1) {
        d.killWeight = weight;
        // Subtracting in 64 bits keeps the lowest 32-bit weight from overflowing before the clamp.
        if (status != nullptr) status->AddEnemyCount(ClampToInt32(int64_t{weight} - 1));
    }
    return 0;
}

int Op564CountDefeat(EnemyInf& e, SptExec&) {
    EnemyDataInf& d = e.data;
    // A defeat counts only in the phase the enemy belongs to; one left over from an earlier phase
    // adds nothing and keeps its weight.
    if (d.killWeight == 0 || d.spawnPhase != g_gameState.GetStagePhase()) return 0;
    if (PlayerStatusInf* status = Status(e)) status->AddDefeatCount(d.killWeight);
    // Clearing the weight stops a second call from counting the same defeat twice.
    d.killWeight = 0;
    return 0;
}

// ---------------------------------------------------------------------------
// Rank values: 1 + rank, the last value for any rank beyond the list.

template <int N>
int RankIndex(const EnemyDataInf& d) {
    // Operand 0 is the destination, so the values start at 1. With N = 4, rank 0 reads operand 1,
    // rank 3 reads operand 4, and rank 7 or -1 also reads operand 4.
    return d.rank >= 0 && d.rank < N ? 1 + d.rank : N;
}

template <int N>
int OpRankInt(EnemyInf& e, SptExec& x) {
    // The enemy's own rank picks the value here, unlike opcode 542, which asks the game state.
    const int32_t value = x.Int(RankIndex<N>(e.data));
    *x.IntVar(0) = value;
    return 0;
}

// The float twin of OpRankInt, with the same choice of operand.
template <int N>
int OpRankFloat(EnemyInf& e, SptExec& x) {
    const float value = x.Float(RankIndex<N>(e.data));
    *x.FloatVar(0) = value;
    return 0;
}

// A wait that depends on the game's difficulty.
int Op542RankWait(EnemyInf&, SptExec& x) {
    const int rank = g_gameState.GetRank();
    // Ranks 0 to 2 use the operand of the same number, and any other rank uses operand 3. There is
    // no destination, so the list starts at 0.
    const int32_t frames = x.Int(rank >= 0 && rank <= 2 ? rank : 3);
    // The wait is made by setting the script's clock back: at clock 40 with 30 frames it drops to
    // 10 and needs 30 more to return to where it was. The instruction itself answers 0 and is not
    // repeated.
    x.ctx.clock -= static_cast<float>(frames);
    return 0;
}

// ---------------------------------------------------------------------------
// Other enemies and the controller

int Op525KillAll(EnemyInf& e, SptExec&) {
    if (EnemyCtrlInf* ctrl = e.Ctrl()) ctrl->KillAll();
    return 0;
}

int Op545KillTag(EnemyInf& e, SptExec& x) {
    const int32_t tag = x.Int(0);
    if (EnemyCtrlInf* ctrl = e.Ctrl()) ctrl->KillGroup(tag);
    return 0;
}

int Op565KillAllQuiet(EnemyInf& e, SptExec&) {
    if (EnemyCtrlInf* ctrl = e.Ctrl()) ctrl->KillAllWithoutDeathFunction();
    return 0;
}

int Op573KillAllButStones(EnemyInf& e, SptExec&) {
    if (EnemyCtrlInf* ctrl = e.Ctrl()) ctrl->KillAllButStones();
    return 0;
}

int Op544Tag(EnemyInf& e, SptExec& x) {
    e.data.tag = x.Int(0);
    return 0;
}

int Op526SpawnExclusion(EnemyInf& e, SptExec& x) {
    const float r = x.Float(0);
    // The radius is stored squared, so 32 becomes 1024; compare it with squared distances only.
    // The sign of the operand is lost.
    e.data.spawnExclusion = r * r;
    return 0;
}

int Op549Exists(EnemyInf& e, SptExec& x) {
    const int32_t id = x.Int(1);
    EnemyCtrlInf* ctrl = e.Ctrl();
    // The script's signed value is reinterpreted as the unsigned id. Without a controller the
    // answer is 0.
    const bool exists = ctrl != nullptr && ctrl->HasEnemy(EnemyID(static_cast<uint32_t>(id)));
    *x.IntVar(0) = exists ? 1 : 0;
    return 0;
}

int Op553EnemyLimit(EnemyInf& e, SptExec& x) {
    const int32_t limit = x.Int(0);
    if (EnemyCtrlInf* ctrl = e.Ctrl()) ctrl->enemyLimit = limit;
    return 0;
}

int Op554BounceArea(EnemyInf& e, SptExec& x) {
    const float w = x.Float(0);
    const float h = x.Float(1);
    if (BulletInf* bullets = gameGetBullets(e.side)) bullets->SetBounceArea(w, h);
    return 0;
}

// The enemy carries a stone of the colour (0..3; another attaches none).
int Op1001Stone(EnemyInf& e, SptExec& x) {
    EnemyDataInf& d = e.data;
    const int32_t value = x.Int(0);
    const uint32_t colour = static_cast<uint32_t>(value) & EnemyDataInf::kAuxStoneColour;
    d.state |= EnemyDataInf::kStateStone;
    // Only the colour bits of aux are replaced, and the rest are kept. The state bit and these
    // masked bits are written whatever the value is, while Create receives the unmasked value and
    // so can tell an out-of-range colour.
    d.aux = (d.aux & ~EnemyDataInf::kAuxStoneColour) | colour;
    StoneEnemyInf::Create(&e, value);
    return 0;
}

int Op1002StoneEvent(EnemyInf& e, SptExec& x) {
    const int32_t value = x.Int(0);
    if (EnemyCtrlInf* ctrl = e.Ctrl()) ctrl->stoneEventValue = value;
    return 0;
}

int Op1003PointValue(EnemyInf& e, SptExec& x) {
    e.data.pointValue = x.Int(0);
    return 0;
}

}  // namespace

void RegisterStateOps() {
    SetOp(500, &Op500HurtSize);
    SetOp(501, &Op501BodySize);
    SetOp(502, &Op502SetFlags);
    SetOp(503, &Op503ClearFlags);
    SetOp(504, &Op504MoveLimit);
    SetOp(505, &Op505NoMoveLimit);
    SetOp(506, &Op506ClearDrops);
    SetOp(507, &Op507DropCount);
    SetOp(508, &Op508Scatter);
    SetOp(509, &Op509Drop);
    SetOp(510, &Op510MainItem);
    SetOp(511, &Op511Life);
    SetOp(512, &Op512Boss);
    SetOp(513, &Op513ClockReset);
    SetOp(514, &Op514Event);
    SetOp(515, &Op515Invulnerable);
    SetOp(521, &Op521TimeFunction);
    SetOp(525, &Op525KillAll);
    SetOp(526, &Op526SpawnExclusion);
    SetOp(527, &Op527GaugeMark);
    // Opcodes 529 and 530 choose among four values, 570 and 571 among eight. The template argument
    // must match the number of values the script supplies, because the last one serves as the
    // fallback.
    SetOp(529, &OpRankInt<4>);
    SetOp(530, &OpRankFloat<4>);
    SetOp(535, &Op535NoContact);
    SetOp(538, &Op538NoTarget);
    SetOp(540, &Op540BombScript);
    SetOp(542, &Op542RankWait);
    SetOp(543, &Op543Blink);
    SetOp(544, &Op544Tag);
    SetOp(545, &Op545KillTag);
    SetOp(546, &Op546LayerBase);
    SetOp(547, &Op547HitSound);
    SetOp(549, &Op549Exists);
    SetOp(550, &Op550DeathFunction);
    SetOp(552, &Op552Mirror);
    SetOp(553, &Op553EnemyLimit);
    SetOp(554, &Op554BounceArea);
    SetOp(555, &Op555DeathEffect);
    SetOp(556, &Op556DropAlways);
    SetOp(557, &Op557RectHit);
    SetOp(558, &Op558HitAngle);
    SetOp(559, &Op559BombDamage);
    SetOp(560, &Op560Die);
    SetOp(563, &Op563KillWeight);
    SetOp(564, &Op564CountDefeat);
    SetOp(565, &Op565KillAllQuiet);
    SetOp(566, &Op566LifeKeepMax);
    SetOp(567, &Op567BonusCount);
    SetOp(568, &Op568BonusDecay);
    // With eight values, rank 5 reads operand 6 here, where opcode 529 would fall back to operand
    // 4.
    SetOp(570, &OpRankInt<8>);
    SetOp(571, &OpRankFloat<8>);
    SetOp(572, &Op572BombFreeItem);
    SetOp(573, &Op573KillAllButStones);
    SetOp(1001, &Op1001Stone);
    SetOp(1002, &Op1002StoneEvent);
    SetOp(1003, &Op1003PointValue);
}

}  // namespace ecl::enemy
