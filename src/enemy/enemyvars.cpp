// The owner variables of an enemy script, ids -10000..-9881: the enemy, its
// motion records, the player it aims at, the boss, its controller and the
// game. Every id answers through one lookup so that an int read and a float
// read agree (float sources truncate toward zero for ints); ids a type does
// not serve answer 0 and have no address.
#include <cmath>
#include <cstdint>

#include "bullet/bullet.h"
#include "core/mathutil.h"
#include "core/mother.h"
#include "core/rand.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "game/status.h"
#include "player/player.h"

namespace {

// Shared by both sides and every enemy for the whole run.
int32_t g_globalInts[4] = {};

// What one id answers: an int, a float, or both.
struct VarValue {
    // The flags say which reads the id serves: GetIntVar uses i only when hasInt is set,
    // GetFloatVar uses f only when hasFloat is. A default VarValue serves neither, so both reads
    // answer 0.
    int32_t i = 0;
    float f = 0.0f;
    bool hasInt = false;
    bool hasFloat = false;
};

// The int half drops the fraction, so 2.7 reads as 2 and -2.7 as -2.
VarValue FromFloat(float f) {
    return {mathTruncToInt(f), f, true, true};
}
VarValue FromInt(int32_t i) {
    return {i, static_cast<float>(i), true, true};
}
// The float half is converted from the unsigned value. For 0xFFFFFFFF an int read gives -1 while a
// float read gives about 4294967296.
VarValue FromUint(uint32_t u) {
    return {static_cast<int32_t>(u), static_cast<float>(u), true, true};
}
// For values with no int form here: an int read answers 0 and not the truncated float.
VarValue FloatOnly(float f) {
    return {0, f, false, true};
}
VarValue IntOnly(int32_t i) {
    return {i, 0.0f, true, false};
}
VarValue FromBool(bool b) {
    return FromInt(b ? 1 : 0);
}

// The side's controller, which the enemy reads its shared state from.
EnemyCtrlInf* TargetCtrl(EnemyInf& e) {
    // The side's controller wins; the enemy's own is the fallback when there is no side or the
    // side's handle answers null. The result can still be null, so callers test it.
    if (e.sideInf != nullptr && e.sideInf->enemyCtrl.Get() != nullptr)
        return e.sideInf->enemyCtrl.Get();
    return e.Ctrl();
}

// A side's player position; the origin while the side has no player.
FVector PlayerPosOf(int side) {
    // Both the side and its player may be missing. The position comes back as a copy, so callers
    // hold no pointer into the player.
    GameSideInf* s = g_gameState.elem48At(side);
    PlayerInf* p = s != nullptr ? s->player.Get() : nullptr;
    return p != nullptr ? *p->GetPos() : FVector{};
}

// Boss variables refer to boss slot 0 alone. Null means no controller or no boss there, and each
// user picks its own answer for that.
EnemyInf* BossOf(EnemyInf& e) {
    EnemyCtrlInf* c = TargetCtrl(e);
    return c != nullptr ? c->GetBoss(0) : nullptr;
}

// Reads never grow the record array: a missing record reads as zeros.
const MotionInf* RecordMotion(const EnemyDataInf& d, size_t i) {
    return i < d.moves.size() ? &d.moves[i].motion : nullptr;
}

float AngleTo(const FVector& from, const FVector& to) {
    return std::atan2(to.y - from.y, to.x - from.x);
}

// Walks the ring of links from head.next until it comes back to head, which is not counted. An
// enemy counts once when at least one of the bits is set, so a mask of several bits does not ask
// for all of them.
int CountWithState(EnemyCtrlInf* c, uint32_t bits) {
    if (c == nullptr) return 0;
    int n = 0;
    LinkInf<EnemyInf*>& head = c->Enemies();
    for (LinkInf<EnemyInf*>* node = head.next; node != &head; node = node->next) {
        if (node->item->data.state & bits) ++n;
    }
    return n;
}

// Builds both halves of the answer and leaves the choice to the getters. The ids -10000, -9999,
// -9998 and -9987 draw from the gameplay generator on each read, even an int read of -9998 that
// answers 0, so an added or dropped read shifts the numbers that later draws get.
VarValue ReadVar(EnemyInf& e, int id) {
    EnemyDataInf& d = e.data;
    const FVector& pos = d.motion.position;
    const MotionInf* r0 = RecordMotion(d, 0);
    const MotionInf* r1 = RecordMotion(d, 1);
    // Stands in for a missing record. It has to be declared before m0 and m1 and live as long as
    // they do, since they refer to it without copying.
    const MotionInf none{};
    const MotionInf& m0 = r0 != nullptr ? *r0 : none;
    const MotionInf& m1 = r1 != nullptr ? *r1 : none;
    EnemyCtrlInf* ctrl = TargetCtrl(e);
    RandInf& rand = randGameplay();

    switch (id) {
        case -10000:
            return FromUint(rand.Next() & 0x7FFFFFFFu);
        case -9999:
            return FromFloat(rand.GetUnit());
        case -9998:
            return FloatOnly(rand.GetSigned() * kPi);
        case -9997:
            return FromFloat(pos.x);
        case -9996:
            return FromFloat(pos.y);
        case -9995:
            return FromFloat(m0.position.x);
        case -9994:
            return FromFloat(m0.position.y);
        case -9993:
            return FromFloat(m1.position.x);
        case -9992:
            return FromFloat(m1.position.y);
        case -9991:
        case -9965:
            return FromFloat(PlayerPosOf(d.side).x);
        case -9990:
        case -9964:
            return FromFloat(PlayerPosOf(d.side).y);
        case -9989:
            return FloatOnly(AngleTo(pos, PlayerPosOf(d.side)));
        case -9988:
            return {d.clock.current, d.clock.GetFloat(), true, true};
        case -9987:
            return FromFloat(rand.GetSigned());
        case -9986:
            return FromBool(d.state & EnemyDataInf::kStateTimeEvent);
        case -9985:
        case -9984:
        case -9983:
        case -9982:
            // Id -9985 gives index 0 and -9982 gives 3; the other ranges below are mapped the same
            // way.
            return FromInt(d.vars.ints[id + 9985]);
        case -9981:
        case -9980:
        case -9979:
        case -9978:
            return FromFloat(d.vars.floats[id + 9981]);
        case -9977:
            // The difference of two positions and not a velocity field, so it takes in whatever
            // moved the enemy since prevMotion was stored.
            return FromFloat(pos.x - d.prevMotion.position.x);
        case -9976:
            return FromFloat(pos.y - d.prevMotion.position.y);
        case -9975:
            // While a record circles, its velocity field holds the centre, so these ids then
            // answer the centre (see Circle in the motion instructions).
            return FromFloat(m0.velocity.x);
        case -9974:
            return FromFloat(m0.velocity.y);
        case -9973:
            return FromFloat(m1.velocity.x);
        case -9972:
            return FromFloat(m1.velocity.y);
        case -9971:
            return FromFloat(m0.angle);
        case -9970:
            return FromFloat(m1.angle);
        case -9969:
            // In circle and ellipse modes this is the angular speed.
            return FromFloat(m0.speed);
        case -9968:
            return FromFloat(m1.speed);
        case -9967:
            return FromFloat(m0.radius);
        case -9966:
            return FromFloat(m1.radius);
        case -9963: {
            // Without a boss the int read is left open; 0 is the safe answer.
            EnemyInf* boss = BossOf(e);
            return boss != nullptr ? FromFloat(boss->GetPos()->x) : VarValue{0, 0.0f, true, true};
        }
        case -9962: {
            EnemyInf* boss = BossOf(e);
            // Here the two reads differ without a boss: a float read gives 128, an int read 0.
            return boss != nullptr ? FromFloat(boss->GetPos()->y) : VarValue{0, 128.0f, true, true};
        }
        case -9961: {
            // The main sprite's own script (it follows the direction swaps);
            // 0 without a main sprite.
            SprtInf* s = d.anmSlots.empty() ? nullptr : d.anmSlots[0].sprite.GetSprt();
            return IntOnly(s != nullptr ? s->scriptNo : 0);
        }
        case -9959:
            return FromInt(d.rank);
        case -9958:
            return FromFloat(std::atan2(d.motion.velocity.y, d.motion.velocity.x));
        case -9957:
            return FromInt(1);
        case -9956:
            return FloatOnly(AngleTo(m0.position, PlayerPosOf(d.side)));
        case -9955:
            return FloatOnly(AngleTo(m1.position, PlayerPosOf(d.side)));
        case -9954:
            return FromInt(d.life.life);
        case -9953:
        case -9952:
        case -9951:
        case -9950:
            // Ids -9953 to -9950 stand for ranks 0 to 3, so id -9951 answers 1 at rank 2. A rank
            // outside that range answers 0 for all four.
            return FromBool(g_gameState.GetRank() == id + 9953);
        case -9949:
            return FromInt(ctrl != nullptr ? ctrl->missCount : 0);
        case -9948:
            return FromInt(ctrl != nullptr ? ctrl->bombCount : 0);
        case -9947:
            return FromInt(ctrl != nullptr ? ctrl->noMissFlag : 0);
        case -9946:
            return FromInt(ctrl != nullptr ? ctrl->GetEnemyCount() : 0);
        case -9945: {
            PlayerStatusInf* st = gameGetStats(d.side);
            return FromInt(st != nullptr ? st->GetChara() : 0);
        }
        case -9944: {
            const FVector p = PlayerPosOf(d.side);
            return FromFloat(vecDistance2(pos.x, p.x, pos.y, p.y));
        }
        case -9943:
        case -9942:
        case -9941:
        case -9940: {
            EnemyInf* boss = BossOf(e);
            // With no boss a read answers 0, while RefIntVar then gives the enemy's own variable
            // of the same index.
            return FromInt(boss != nullptr ? boss->data.vars.ints[id + 9943] : 0);
        }
        case -9939:
        case -9938:
        case -9937:
        case -9936: {
            EnemyInf* boss = BossOf(e);
            return FromFloat(boss != nullptr ? boss->data.vars.floats[id + 9939] : 0.0f);
        }
        case -9935:
        case -9934:
        case -9933:
        case -9932:
            // The upper half of the same array that -9981 to -9978 read: id -9935 gives index 4
            // and -9932 gives 7.
            return FromFloat(d.vars.floats[4 + id + 9935]);
        case -9931:
            return FromUint(EnemyID::Last());
        case -9930: {
            PlayerStatusInf* st = gameGetStats(d.side);
            return FromInt(st != nullptr ? st->GetPower() : 0);
        }
        case -9927: {
            // No game task counts as no replay. During a replay the answer is 0 whatever the start
            // argument is.
            const bool replay = g_gameTask != nullptr && g_gameTask->IsReplay();
            return FromBool(!replay && g_mother.GetGameStartArg() != 0);
        }
        case -9926:
        case -9925:
        case -9924:
        case -9923:
            // These belong to the controller, so enemies that share it see the same values.
            return FromInt(ctrl != nullptr ? ctrl->vars.ints[id + 9926] : 0);
        case -9922:
        case -9921:
        case -9920:
        case -9919:
        case -9918:
        case -9917:
        case -9916:
        case -9915:
            return FromFloat(ctrl != nullptr ? ctrl->vars.floats[id + 9922] : 0.0f);
        case -9914:
            return FromUint(d.id.id);
        case -9911: {
            EnemyInf* boss = BossOf(e);
            if (boss == nullptr) return FromInt(0);
            const FVector& v = boss->data.motion.velocity;
            return FromFloat(std::atan2(v.y, v.x));
        }
        case -9910: {
            EnemyInf* boss = BossOf(e);
            const MotionInf* b0 = boss != nullptr ? RecordMotion(boss->data, 0) : nullptr;
            return FromFloat(b0 != nullptr ? b0->speed : 0.0f);
        }
        case -9909:
            return FromUint(d.parentId.id);
        case -9908:
            return FromInt(ctrl != nullptr ? ctrl->CountVulnerable() : 0);
        case -9907:
            // -1 unless spell practice: other modes drop the practice card.
            return FromInt(g_gameState.GetPracticeCard());
        case -9906:
            return FromBool(d.state & EnemyDataInf::kStateMirrored);
        case -9905:
            return FromInt(g_gameState.GetStagePhase());
        case -9904:
            return IntOnly(g_gameState.stats.GetMissCount());
        case -9899:
            return FromInt(g_gameState.startSectionOverride);
        case -9898: {
            const BulletInf* bullets = gameGetBullets(d.side);
            return FromInt(bullets != nullptr ? bullets->GetLiveCount() : 0);
        }
        case -9897:
        case -9887:
        case -9886:
            return FromInt(0);
        case -9896:
            return IntOnly(ctrl != nullptr ? ctrl->stoneEventValue : 0);
        case -9895:
        case -9894:
        case -9893:
        case -9892:
            return IntOnly(g_globalInts[id + 9895]);
        case -9889:
            // Tests bit 28 of each enemy's state; a float read answers 0.
            return IntOnly(CountWithState(ctrl, 1u << 28));
        case -9885:
            return FromInt(g_gameState.GetRank());
        case -9884:
            // The exclusive or swaps sides 0 and 1. It answers 0 when the other side has no
            // player.
            return FromFloat(PlayerPosOf(d.side ^ 1).x);
        case -9883:
            return FromFloat(PlayerPosOf(d.side ^ 1).y);
        case -9882:
            return FromInt(d.side);
        case -9881: {
            // Taken from side 0 whichever side the enemy is on.
            PlayerStatusInf* st = gameGetStats(0);
            return FromInt(st != nullptr ? st->GetStoneEnemyCounter() : 0);
        }
        default:
            // Both flags are false, so an unknown id answers 0 to either read.
            return {};
    }
}

}  // namespace

int32_t EnemyInf::GetIntVar(int id) {
    const VarValue v = ReadVar(*this, id);
    return v.hasInt ? v.i : 0;
}

float EnemyInf::GetFloatVar(int id) {
    const VarValue v = ReadVar(*this, id);
    return v.hasFloat ? v.f : 0.0f;
}

// Gives the address to write through, for fewer ids than GetIntVar reads; null means there is
// nothing to write to. The address lies inside the enemy, its boss or the controller, or in
// g_globalInts, so it must not be kept beyond the life of that owner.
int32_t* EnemyInf::RefIntVar(int id) {
    EnemyDataInf& d = data;
    EnemyCtrlInf* ctrl = TargetCtrl(*this);
    switch (id) {
        case -9985:
        case -9984:
        case -9983:
        case -9982:
            return &d.vars.ints[id + 9985];
        case -9949:
            return ctrl != nullptr ? &ctrl->missCount : nullptr;
        case -9948:
            return ctrl != nullptr ? &ctrl->bombCount : nullptr;
        case -9947:
            return ctrl != nullptr ? &ctrl->noMissFlag : nullptr;
        case -9943:
        case -9942:
        case -9941:
        case -9940: {
            // Without a boss the write lands in the enemy's own variables.
            EnemyInf* boss = BossOf(*this);
            return &(boss != nullptr ? boss->data : d).vars.ints[id + 9943];
        }
        case -9926:
        case -9925:
        case -9924:
        case -9923:
            return ctrl != nullptr ? &ctrl->vars.ints[id + 9926] : nullptr;
        case -9895:
        case -9894:
        case -9893:
        case -9892:
            return &g_globalInts[id + 9895];
        default:
            return nullptr;
    }
}

// Works as RefIntVar does, but the record positions go through MoveRecord, which has to supply a
// record where a read would just answer 0. Those addresses point into the moves array, so resizing
// it, as Collapse does, can end them. A write through them changes the record alone; the enemy's
// whole position is not recomputed here.
float* EnemyInf::RefFloatVar(int id) {
    EnemyDataInf& d = data;
    EnemyCtrlInf* ctrl = TargetCtrl(*this);
    switch (id) {
        case -9995:
            return &d.MoveRecord(0).motion.position.x;
        case -9994:
            return &d.MoveRecord(0).motion.position.y;
        case -9993:
            return &d.MoveRecord(1).motion.position.x;
        case -9992:
            return &d.MoveRecord(1).motion.position.y;
        case -9981:
        case -9980:
        case -9979:
        case -9978:
            return &d.vars.floats[id + 9981];
        case -9939:
        case -9938:
        case -9937:
        case -9936: {
            EnemyInf* boss = BossOf(*this);
            return &(boss != nullptr ? boss->data : d).vars.floats[id + 9939];
        }
        case -9935:
        case -9934:
        case -9933:
        case -9932:
            return &d.vars.floats[4 + id + 9935];
        case -9922:
        case -9921:
        case -9920:
        case -9919:
        case -9918:
        case -9917:
        case -9916:
        case -9915:
            return ctrl != nullptr ? &ctrl->vars.floats[id + 9922] : nullptr;
        default:
            return nullptr;
    }
}
