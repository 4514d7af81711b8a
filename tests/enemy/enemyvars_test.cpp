// The owner variables of enemy scripts: what each id answers as an int and as
// a float, which ids are writable, the boss relay, the player and the
// controller, and the ids a type does not serve.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/mother.h"
#include "core/rand.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "game/gamestate.h"
#include "pack/arc_mngr.h"
#include "player/player.h"
#include "script/eclops.h"
#include "script/eclvm.h"
#include "support/archive_builder.h"
#include "support/null_platform_test.h"
#include "tools/format/ecl_builder.h"

namespace {

// Checks the table that maps negative script ids to values, mostly by calling GetIntVar,
// GetFloatVar, RefIntVar and RefFloatVar directly on spawned enemies. The fixture builds a small
// script archive, opens it and creates the side 0 controller from it, so the archive has to be
// open before the controller exists. Tests then set fields on the enemy, the boss, the players,
// the controller or the global game state and compare what the ids answer. Writes go the other
// way, through the returned address into the field. Two tests go through script operands instead,
// one with a spawned script and one by calling opcode handlers.
constexpr const char* kVarsScript = "e4vars.ecl";

class EnemyVarsTest : public NullPlatformTest {
  protected:
    // Order matters: the base fixture comes first, the game state is reset, and the script is in
    // an open archive before the controller is asked for it by name.
    void SetUp() override {
        NullPlatformTest::SetUp();
        g_gameState = GameStateInf();
        EclFile file;
        // The long wait keeps an enemy on this script from reaching its return while a test
        // inspects it.
        file.Add("stay").Frame(0).Wait(0, 100000).Return();
        // Copies its x into I0 and F0 through the machine's operand reads,
        // and I0 of its boss relay into I1.
        file.Add("copy")
            .Frame(0)
            .PushInt(0, EclOperand::IntVar(-9997))
            .PopInt(0, EclOperand::IntVar(-9985))
            .PushFloat(0, EclOperand::FloatVar(-9997))
            .PopFloat(0, EclOperand::FloatVar(-9981))
            .Wait(0, 100000)
            .Return();
        archive.Add(kVarsScript, file.Build());
        ASSERT_TRUE(g_arcMngr.Open(archive.Write().c_str()));
        ctrl = EnemyCtrlInf::Create(0, kVarsScript);
        ASSERT_NE(ctrl, nullptr);
    }
    // The player test stores addresses of PlayerInf locals in the sides, and those locals are gone
    // by the time this runs. The pointers are therefore cleared before the controller and its
    // enemies are torn down.
    void TearDown() override {
        for (GameSideInf& s : g_gameState.sides) s.player.Clear();
        EnemyCtrlInf::DeleteForSide(0);
        g_arcMngr.Close();
        g_gameState = GameStateInf();
        NullPlatformTest::TearDown();
    }

    // The position argument overwrites whatever position is in a. The struct is taken by value, so
    // the caller's copy stays as it was. The returned enemy belongs to the controller and must not
    // be deleted by the test.
    EnemyInf* Spawn(FVector at, const char* name = "stay", EnemyArgInf a = {}) {
        a.position = at;
        return ctrl->Spawn(name, a, nullptr);
    }

    TestArchive archive;
    EnemyCtrlInf* ctrl = nullptr;
};

TEST_F(EnemyVarsTest, OwnStateReadsAsIntAndFloat) {
    EnemyArgInf a;
    a.life = 250;
    // 0x10005 is 65541, small enough for a float to hold exactly, so the same id can be checked
    // through both types.
    a.spawner = EnemyID(0x10005u);
    a.vars.ints[2] = -7;
    a.vars.floats[1] = 2.75f;
    a.vars.floats[6] = -1.5f;
    EnemyInf* e = Spawn({12.5f, 100.25f, 0.0f}, "stay", a);
    EnemyDataInf& d = e->data;
    // A fresh enemy has one movement record. MoveRecord(1) adds the second, which has to happen
    // before moves[1] is indexed below. The overall position stays at the spawn point, which is
    // why -9997 still expects 12.5 and not 9.0.
    d.MoveRecord(1).motion.position = {-3.5f, 4.0f, 0.0f};
    d.moves[0].motion.speed = 2.5f;
    d.moves[0].motion.SetAngle(1.25f);
    d.moves[1].motion.radius = 9.5f;
    // These two bits are read back as 1 through -9906 (mirrored) and -9986 (time event).
    d.state |= EnemyDataInf::kStateMirrored | EnemyDataInf::kStateTimeEvent;
    d.rank = 3;
    d.clock.Set(41);
    // The movement ids are current minus previous position: 12.5 - 10 = 2.5 for -9977 and 100.25 -
    // 99 = 1.25 for -9976.
    d.prevMotion.position = {10.0f, 99.0f, 0.0f};

    // One id with both of its answers. Where the value is a float, the int is that value truncated
    // toward zero, so -1.5 gives -1 and not -2.
    struct Case {
        int id;
        int asInt;
        float asFloat;
    };
    const Case cases[] = {
        {-9997, 12, 12.5f},                              // position
        {-9996, 100, 100.25f},                           //
        {-9995, 12, 12.5f},                              // record 0
        {-9993, -3, -3.5f},                              // record 1, truncated toward zero
        {-9992, 4, 4.0f},                                //
        {-9988, 41, 41.0f},                              // clock
        {-9986, 1, 1.0f},                                // time event fired
        {-9983, -7, -7.0f},                              // I2
        {-9980, 2, 2.75f},                               // F1
        {-9933, -1, -1.5f},                              // F6
        {-9977, 2, 2.5f},                                // moved since the last frame
        {-9976, 1, 1.25f},                               //
        {-9971, 1, 1.25f},                               // record 0 angle
        {-9969, 2, 2.5f},                                // record 0 speed
        {-9966, 9, 9.5f},                                // record 1 radius
        {-9959, 3, 3.0f},                                // rank at spawn
        {-9957, 1, 1.0f},                                // constant 1
        {-9954, 250, 250.0f},                            // life
        {-9909, 0x10005, 65541.0f},                      // parent
        {-9906, 1, 1.0f},                                // mirrored
        {-9882, 0, 0.0f},                                // side
        {-9897, 0, 0.0f},                                // constants 0
        {-9887, 0, 0.0f},           {-9899, -1, -1.0f},  // no start-section override
        {-9907, -1, -1.0f},                              // not spell practice
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e->GetIntVar(c.id), c.asInt) << c.id;
        EXPECT_FLOAT_EQ(e->GetFloatVar(c.id), c.asFloat) << c.id;
    }
    // Ids are unsigned 32-bit values passed through a signed int, so the comparison casts back.
    // For the float, both sides take the same rounding if the id is too large to be exact.
    EXPECT_EQ(static_cast<uint32_t>(e->GetIntVar(-9914)), e->GetID().id);
    EXPECT_FLOAT_EQ(e->GetFloatVar(-9914), static_cast<float>(e->GetID().id));
}

TEST_F(EnemyVarsTest, IdsATypeDoesNotServeAnswerZeroAndHaveNoAddress) {
    EnemyInf* e = Spawn({50.0f, 60.0f, 0.0f});
    // Nonzero sources make the zeros below meaningful: -9904 answers 0 as a float although the
    // count behind it is 4.
    g_gameState.stats.misses = 4;
    ctrl->stoneEventValue = 6;
    *e->RefIntVar(-9895) = 3;  // G0

    for (int id : {-9998, -9989, -9956, -9955}) EXPECT_EQ(e->GetIntVar(id), 0) << id;
    for (int id : {-9961, -9904, -9896, -9895, -9889}) EXPECT_EQ(e->GetFloatVar(id), 0.0f) << id;
    // ...while the other type answers.
    EXPECT_EQ(e->GetIntVar(-9904), 4);
    EXPECT_EQ(e->GetIntVar(-9896), 6);
    EXPECT_EQ(e->GetIntVar(-9895), 3);
    // With no player the target is the origin, so from (50, 60) the angle is clearly nonzero,
    // while the int read of the same id gave 0.
    EXPECT_NE(e->GetFloatVar(-9989), 0.0f);

    // -10001 and -9880 sit just outside the range of served ids used here, -10000 to -9881. An
    // unknown id reads as 0 and yields a null address, so callers of the Ref methods must check
    // for null.
    for (int id : {-9960, -9929, -9928, -9913, -9912, -9903, -9900, -9891, -9890, -9888, -10001,
                   -9880, -101}) {
        EXPECT_EQ(e->GetIntVar(id), 0) << id;
        EXPECT_EQ(e->GetFloatVar(id), 0.0f) << id;
        EXPECT_EQ(e->RefIntVar(id), nullptr) << id;
        EXPECT_EQ(e->RefFloatVar(id), nullptr) << id;
    }
    // Read-only values have no address, and each type writes only its own.
    for (int id : {-10000, -9997, -9988, -9954, -9914, -9981, -9995}) {
        // -9981 and -9995 are writable floats, yet their int address is null. A write has to use
        // the variable's own type.
        EXPECT_EQ(e->RefIntVar(id), nullptr) << id;
    }
    for (int id : {-9997, -9988, -9985, -9949, -9895}) EXPECT_EQ(e->RefFloatVar(id), nullptr) << id;
    *e->RefIntVar(-9895) = 0;
}

TEST_F(EnemyVarsTest, WritableIdsReachTheirFields) {
    EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f});
    EnemyInf* other = Spawn({0.0f, 200.0f, 0.0f});
    EnemyDataInf& d = e->data;
    // Pins the starting point, so that the size of 2 further down can be credited to the write
    // through -9993.
    ASSERT_EQ(d.moves.size(), 1u);

    *e->RefIntVar(-9982) = 11;
    *e->RefFloatVar(-9978) = 1.5f;
    *e->RefFloatVar(-9932) = 2.5f;
    // The ints run from -9985 (I0) to -9982 (I3). The floats lie in two separate runs, with F3 at
    // -9978 and F7 at -9932.
    EXPECT_EQ(d.vars.ints[3], 11);
    EXPECT_EQ(d.vars.floats[3], 1.5f);
    EXPECT_EQ(d.vars.floats[7], 2.5f);

    // Record 1 is made when it is written.
    *e->RefFloatVar(-9993) = 7.0f;
    ASSERT_EQ(d.moves.size(), 2u);
    EXPECT_EQ(d.moves[1].motion.position.x, 7.0f);
    *e->RefFloatVar(-9994) = 90.0f;
    EXPECT_EQ(d.moves[0].motion.position.y, 90.0f);

    // The controller's block and counters are shared by the side's enemies.
    *e->RefIntVar(-9949) = 2;
    *e->RefIntVar(-9948) = 5;
    *e->RefIntVar(-9947) = 1;
    *e->RefIntVar(-9924) = 8;
    *e->RefFloatVar(-9915) = 0.25f;
    EXPECT_EQ(ctrl->missCount, 2);
    EXPECT_EQ(ctrl->bombCount, 5);
    EXPECT_EQ(ctrl->noMissFlag, 1);
    // Written through e and read through other, which shows that the storage belongs to the
    // controller and not to the enemy.
    EXPECT_EQ(other->GetIntVar(-9924), 8);
    EXPECT_EQ(other->GetFloatVar(-9915), 0.25f);
    EXPECT_EQ(other->GetIntVar(-9948), 5);

    // The globals are shared by every enemy, and read as ints only.
    *e->RefIntVar(-9893) = 42;
    EXPECT_EQ(other->GetIntVar(-9893), 42);
    *e->RefIntVar(-9893) = 0;
}

// The core helpers with two outputs, run by an enemy whose second output is a
// record it does not have yet: resolving that one grows the records, and the
// first output must still land in record 0 (in either order).
TEST_F(EnemyVarsTest, TwoOutputHelpersWriteIntoRecordsTheyGrow) {
    using namespace ecl::core;
    struct Case {
        const char* what;
        int16_t opcode;
        std::vector<EclOperand> inputs;
        float x;
        float y;
    };
    // Expected points, by hand: angle 0 at radius 2 is (2, 0); turning (0, 3) by minus a quarter
    // turn gives (3, 0); a ring of radius 0 removes the randomness; the ellipse at a quarter turn
    // is (0, 10).
    const Case cases[] = {
        {"polar", kOpPolar, {0.0f, 2.0f}, 2.0f, 0.0f},
        {"rotate", kOpRotate, {0.0f, 3.0f, -kHalfPi}, 3.0f, 0.0f},
        {"random ring of radius 0", kOpRandomRing, {0.0f, 0.0f}, 0.0f, 0.0f},
        {"ellipse point", kOpEllipsePoint, {kHalfPi, 10.0f, 0.0f, 0.5f}, 0.0f, 10.0f},
    };
    struct Pair {
        int first;
        int second;
    };
    // Covers x with x and y with y, with record 1 once as the second output and once as the first.
    // In the first two pairs an address taken in record 0 before the growth could be stale by the
    // time it is written.
    const Pair pairs[] = {{-9995, -9993}, {-9994, -9992}, {-9993, -9995}, {-9992, -9994}};
    for (const Case& c : cases) {
        for (const Pair& p : pairs) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << p.first << " " << p.second);
            // A new enemy for each combination, because the records grow once and a reused enemy
            // would already have record 1.
            EnemyInf* e = Spawn({50.0f, 100.0f, 0.0f});
            ASSERT_EQ(e->data.moves.size(), 1u);
            // Outputs come first in the operand list, then the inputs.
            std::vector<EclOperand> args{EclOperand::FloatVar(p.first),
                                         EclOperand::FloatVar(p.second)};
            args.insert(args.end(), c.inputs.begin(), c.inputs.end());
            EclFunction f;
            f.Op(c.opcode, 0, args);
            // The executor gets a raw pointer into these bytes, so they must outlive it.
            const std::vector<uint8_t> bytes = f.Bytes();
            SptExec x(e->mainCtx, bytes.data());
            // Calls the opcode's handler directly on the enemy's main context, without running the
            // script loop.
            EXPECT_EQ(SptGetOp(c.opcode)(x), SptEnd::Drop);
            EXPECT_FALSE(e->mainCtx.faulted);
            EXPECT_EQ(e->data.moves.size(), 2u);
            // A small tolerance is needed because kHalfPi is rounded, so its cosine is not exactly
            // 0.
            EXPECT_NEAR(e->GetFloatVar(p.first), c.x, 1e-5f);
            EXPECT_NEAR(e->GetFloatVar(p.second), c.y, 1e-5f);
        }
    }
}

TEST_F(EnemyVarsTest, TheMachineReadsAndWritesThroughTheTable) {
    EnemyInf* e = Spawn({-20.75f, 100.0f, 0.0f}, "copy");
    // The script has already run its frame 0 when Spawn returns, since no Calc is called here. -20
    // also tells truncation from flooring, which would give -21.
    EXPECT_EQ(e->data.vars.ints[0], -20);
    EXPECT_FLOAT_EQ(e->data.vars.floats[0], -20.75f);
}

TEST_F(EnemyVarsTest, BossRelayWithAndWithoutABoss) {
    EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f});
    // Without a boss: position 0 / 128 as floats, 0 as ints; the relayed
    // variables read 0 and writes land in the enemy's own.
    EXPECT_EQ(e->GetFloatVar(-9963), 0.0f);
    EXPECT_EQ(e->GetFloatVar(-9962), 128.0f);
    EXPECT_EQ(e->GetIntVar(-9962), 0);
    EXPECT_EQ(e->GetFloatVar(-9911), 0.0f);
    EXPECT_EQ(e->GetFloatVar(-9910), 0.0f);
    // A nonzero own I1 proves that a relayed read without a boss gives 0 and does not fall back to
    // the enemy's own variable, although a write does.
    e->data.vars.ints[1] = 9;
    EXPECT_EQ(e->GetIntVar(-9942), 0);
    *e->RefIntVar(-9942) = 4;
    *e->RefFloatVar(-9937) = 0.5f;
    EXPECT_EQ(e->data.vars.ints[1], 4);
    EXPECT_EQ(e->data.vars.floats[2], 0.5f);

    EnemyInf* boss = Spawn({30.0f, 64.5f, 0.0f});
    ctrl->SetBoss(0, boss);
    boss->data.vars.ints[1] = 13;
    boss->data.vars.floats[2] = -2.5f;
    // Speed and velocity disagree on purpose. -9910 takes 3 from record 0, not the velocity's
    // length of 2, while -9911 takes the direction of (0, 2), a quarter turn.
    boss->data.moves[0].motion.speed = 3.0f;
    boss->data.motion.velocity = {0.0f, 2.0f, 0.0f};
    EXPECT_EQ(e->GetIntVar(-9963), 30);
    EXPECT_FLOAT_EQ(e->GetFloatVar(-9962), 64.5f);
    EXPECT_EQ(e->GetIntVar(-9942), 13);
    EXPECT_FLOAT_EQ(e->GetFloatVar(-9937), -2.5f);
    EXPECT_FLOAT_EQ(e->GetFloatVar(-9911), kHalfPi);
    EXPECT_FLOAT_EQ(e->GetFloatVar(-9910), 3.0f);
    *e->RefIntVar(-9940) = 21;
    EXPECT_EQ(boss->data.vars.ints[3], 21);
    // With a boss set, the write went to the boss alone and the enemy's own I3 is untouched.
    EXPECT_EQ(e->data.vars.ints[3], 0);
}

TEST_F(EnemyVarsTest, PlayerPositionAnglesAndDistance) {
    EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f});
    // The records are moved far from the overall position (0, 100), so the three angle ids below
    // each have a different origin and cannot be mistaken for one another.
    e->data.MoveRecord(1).motion.position = {0.0f, -100.0f, 0.0f};  // record 1 sums to 0
    e->data.moves[0].motion.position = {0.0f, 200.0f, 0.0f};
    // No player yet: its position reads as the origin.
    EXPECT_EQ(e->GetFloatVar(-9991), 0.0f);
    EXPECT_EQ(e->GetFloatVar(-9944), 100.0f);

    PlayerInf player;
    *player.GetPos() = {30.0f, 140.0f, 0.0f};
    // The side keeps the address of a local, so player must stay in scope for as long as the ids
    // are read.
    g_gameState.sides[0].player.Set(&player);
    PlayerInf rival;
    *rival.GetPos() = {-60.0f, 410.0f, 0.0f};
    g_gameState.sides[1].player.Set(&rival);

    EXPECT_EQ(e->GetIntVar(-9991), 30);
    EXPECT_EQ(e->GetFloatVar(-9990), 140.0f);
    EXPECT_EQ(e->GetFloatVar(-9965), 30.0f);
    EXPECT_EQ(e->GetIntVar(-9964), 140);
    // Measured from the overall position: dx = 30 and dy = 140 - 100 = 40, which also makes the
    // distance below exactly 50.
    EXPECT_FLOAT_EQ(e->GetFloatVar(-9989), std::atan2(40.0f, 30.0f));
    EXPECT_FLOAT_EQ(e->GetFloatVar(-9944), 50.0f);
    EXPECT_EQ(e->GetIntVar(-9944), 50);
    // From record 0 at y 200, dy is 140 - 200 = -60. From record 1 at y -100 it is 240.
    EXPECT_FLOAT_EQ(e->GetFloatVar(-9956), std::atan2(-60.0f, 30.0f));
    EXPECT_FLOAT_EQ(e->GetFloatVar(-9955), std::atan2(240.0f, 30.0f));
    EXPECT_EQ(e->GetFloatVar(-9884), -60.0f);
    EXPECT_EQ(e->GetIntVar(-9883), 410);
}

TEST_F(EnemyVarsTest, GameAndControllerState) {
    g_gameState.SetRank(2);
    g_gameState.SetStagePhase(17);
    EnemyInf* e = Spawn({0.0f, 100.0f, 0.0f});
    EnemyInf* shielded = Spawn({0.0f, 100.0f, 0.0f});
    shielded->data.flags |= EnemyDataInf::kFlagNoShotDamage;
    shielded->data.state |= 1u << 28;
    ctrl->Calc();
    ctrl->Calc();  // the spawn guard has run out

    EXPECT_EQ(e->GetIntVar(-9885), 2);
    // Four consecutive flags, one per rank from 0 to 3. With rank 2 only -9951 answers 1.
    for (int r = 0; r < 4; ++r) EXPECT_EQ(e->GetIntVar(-9953 + r), r == 2 ? 1 : 0) << r;
    EXPECT_EQ(e->GetIntVar(-9905), 17);
    EXPECT_EQ(e->GetIntVar(-9946), 2);
    EXPECT_EQ(e->GetIntVar(-9908), 1);
    EXPECT_EQ(e->GetIntVar(-9889), 1);
    EXPECT_EQ(e->GetIntVar(-9898), 0);  // no bullet manager on this side

    // Without status records the player's values read 0.
    EXPECT_EQ(e->GetIntVar(-9930), 0);
    EXPECT_EQ(e->GetIntVar(-9881), 0);
    // Nothing is respawned after the bind, so the ids look the status up at the time of the read.
    g_gameState.BindStatus(0);
    g_gameState.stats.status[0].SetChara(1);
    g_gameState.stats.status[0].SetPower(250);
    g_gameState.stats.status[0].SetStoneEnemyCounter(1200);
    EXPECT_EQ(e->GetIntVar(-9945), 1);
    EXPECT_EQ(e->GetFloatVar(-9930), 250.0f);
    EXPECT_EQ(e->GetIntVar(-9881), 1200);

    g_gameState.SetGameMode(GameStateInf::kGameSpellPractice);
    g_gameState.SetPracticeCard(12);
    // The same id answers -1 outside spell practice, so the mode has to be set along with the
    // card.
    EXPECT_EQ(e->GetIntVar(-9907), 12);

    // A fresh game start outside a replay.
    const int saved = g_mother.freshStart;
    g_mother.freshStart = 0;
    EXPECT_EQ(e->GetIntVar(-9927), 0);
    g_mother.freshStart = 1;
    EXPECT_EQ(e->GetIntVar(-9927), 1);
    g_mother.freshStart = saved;
}

TEST_F(EnemyVarsTest, TheLastHandedOutIdIsTheNewestEnemy) {
    EnemyInf* first = Spawn({});
    EXPECT_EQ(static_cast<uint32_t>(first->GetIntVar(-9931)), first->GetID().id);
    EnemyInf* second = Spawn({});
    // Asked through the first enemy, the id now names the second one, so the answer is shared
    // state and not the reader's own id.
    EXPECT_EQ(static_cast<uint32_t>(first->GetIntVar(-9931)), second->GetID().id);
    EXPECT_FLOAT_EQ(first->GetFloatVar(-9931), static_cast<float>(second->GetID().id));
}

TEST_F(EnemyVarsTest, RandomIdsDrawFromTheGameplayGenerator) {
    EnemyInf* e = Spawn({});
    // Seeded after the spawn, so anything drawn while spawning cannot shift the sequence that is
    // recorded.
    randGameplay().Seed(1234);
    std::vector<float> first;
    int truncatedNonZero = 0;
    for (int i = 0; i < 200; ++i) {
        const int32_t n = e->GetIntVar(-10000);
        EXPECT_GE(n, 0);
        const float unit = e->GetFloatVar(-9999);
        EXPECT_GE(unit, 0.0f);
        EXPECT_LE(unit, 1.0f);
        const float angle = e->GetFloatVar(-9998);
        EXPECT_LE(std::fabs(angle), kPi);
        const float signedUnit = e->GetFloatVar(-9987);
        EXPECT_LE(std::fabs(signedUnit), 1.0f);
        // Truncation turns a fraction into 0, so an int read is nonzero only when the draw lands
        // exactly on 1 or -1. The limit below leaves room for 2 such hits in 400 reads.
        const int32_t unitInt = e->GetIntVar(-9999);
        const int32_t signedInt = e->GetIntVar(-9987);
        truncatedNonZero += (unitInt != 0) + (signedInt != 0);
        first.push_back(angle);
    }
    EXPECT_LE(truncatedNonZero, 2);
    // Replays reproduce the draws.
    randGameplay().Seed(1234);
    for (int i = 0; i < 200; ++i) {
        // The unused results still matter: reading a random id advances the generator, so the same
        // reads must follow in the same order for the angles to match exactly.
        e->GetIntVar(-10000);
        e->GetFloatVar(-9999);
        EXPECT_EQ(e->GetFloatVar(-9998), first[static_cast<size_t>(i)]);
        e->GetFloatVar(-9987);
        e->GetIntVar(-9999);
        e->GetIntVar(-9987);
    }
}

}  // namespace
