// Enemy instructions of the stage and the bosses: spell cards and their
// flags, the stage phase, game speed, sound and score, the waits for bosses
// and dialogue, and the dialogue start's clearing of the playfield.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/mother.h"
#include "core/timer.h"
#include "enemy/card.h"
#include "enemy/enemy_demo_fixture.h"
#include "enemy/enemy_play_fixture.h"
#include "enemy/ins_table.h"
#include "game/background.h"
#include "game/gamestate.h"

namespace {

// Runs single instructions directly on one enemy, without a script file. Run and RunCard encode a
// short function and execute it in the enemy's main context, so state left by one instruction is
// seen by the next within a test.
class StageOpsTest : public EnemyPlayTest {
  protected:
    void SetUp() override {
        EnemyPlayTest::SetUp();
        // The hooks are a member of this fixture and are held by pointer, so TearDown has to unset
        // them before the fixture is destroyed.
        cardSetHooks(&cardHooks_);
        card = CardInf::Create(0);
        ASSERT_NE(card, nullptr);
        enemy = Target(700);
        ASSERT_NE(enemy, nullptr);
    }
    void TearDown() override {
        CardInf::DeleteForSide(0);
        cardSetHooks(nullptr);
        // Game speed is global and 541 changes it, so it is put back for the tests that follow.
        gameSpeed = 1.0f;
        EnemyPlayTest::TearDown();
    }
    // The bytes must stay alive while the instruction refers to them, hence the local copy. The
    // result is 0 when the script may go on and -1 when the instruction has to be tried again next
    // frame.
    int Run(const EclFunction& f) {
        const std::vector<uint8_t> bytes = f.Bytes();
        SptExec x(enemy->mainCtx, bytes.data());
        return ecl::enemy::Exec(*enemy, x);
    }
    int Run(const Ins& i) {
        EclFunction f;
        f.Op(i.opcode, 0, i.args);
        return Run(f);
    }
    int RunCard(int16_t opcode, int id, int frames, int record, const std::string& name) {
        EclFunction f;
        f.OpCard(opcode, 0, id, frames, record, name);
        return Run(f);
    }

    CardHooks cardHooks_;  // the defaults: no replay, nothing shown
    CardInf* card = nullptr;
    EnemyInf* enemy = nullptr;
};

TEST_F(StageOpsTest, InstructionsWriteCardPhaseSpeedScoreAndSound) {
    struct Case {
        const char* what;
        Ins ins;
        std::function<void()> check;
    };
    // Taken before the table runs, because 630 is judged by the score having risen above it.
    const uint64_t score = status->GetScore();
    // The rows run in order on the same enemy and some build on earlier ones: the negative speed
    // is refused by finding the 0.5 of the row before it, and 562 is switched on before it is
    // switched off.
    const Case cases[] = {
        {"536 no decay", {536, {}}, [&] { EXPECT_TRUE(card->flags & CardInf::kNoDecay); }},
        {"537 aura gone", {537, {}}, [&] { EXPECT_TRUE(card->flags & CardInf::kAuraGone); }},
        {"561 lower banner", {561, {3}}, [&] { EXPECT_TRUE(card->TestFlag8()); }},
        {"561 upper banner", {561, {2}}, [&] { EXPECT_FALSE(card->TestFlag8()); }},
        {"562 scaling on", {562, {1}}, [&] { EXPECT_EQ(enemy->data.life.flags & 1u, 1u); }},
        {"562 scaling off", {562, {2}}, [&] { EXPECT_EQ(enemy->data.life.flags & 1u, 0u); }},
        {"524 phase",
         {524, {7}},
         [&] {
             EXPECT_EQ(g_gameState.GetStagePhase(), 7);
             EXPECT_EQ(enemy->data.spawnPhase, 7);
             EXPECT_EQ(enemy->data.killWeight, 0);
         }},
        {"541 game speed", {541, {0.5f}}, [&] { EXPECT_EQ(static_cast<float>(gameSpeed), 0.5f); }},
        {"541 negative ignored",
         {541, {-2.0f}},
         [&] { EXPECT_EQ(static_cast<float>(gameSpeed), 0.5f); }},
        {"630 score", {630, {500}}, [&] { EXPECT_GT(status->GetScore(), score); }},
        {"516 sound", {516, {12}}, [&] { EXPECT_EQ(hooks.sounds.back(), 12); }},
        // No panel, background or screen task here: nothing to reach, no fault.
        {"534 marks", {534, {4}}, [] {}},
        {"548 logo", {548, {}}, [] {}},
        {"551 fog", {551, {30, 0, 0x11223344, 100.0f, 900.0f}}, [] {}},
        {"622 label", {622, {3}}, [] {}},
        {"517 shake", {517, {10, 4, 0}}, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.ins), 0);
        c.check();
        EXPECT_FALSE(enemy->mainCtx.faulted);
    }
}

TEST_F(StageOpsTest, CardStartsTakeTheirIdByRankAndScaleTheBossLife) {
    struct Case {
        int16_t opcode;
        int rank;
        int expectedId;
    };
    // 522 and 528 use the id as given. 531 adds the rank, 532 the rank less 1 and 533 the rank
    // less 2, so id 10 becomes 12 for 531 at rank 2 and 9 for 533 at rank 1.
    const Case cases[] = {
        {522, 2, 10}, {528, 3, 10}, {531, 2, 12}, {532, 0, 9}, {532, 3, 12}, {533, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opcode << " rank " << c.rank);
        g_gameState.SetRank(c.rank);
        // A clock that is not zero and a cleared flag make the card's effect on both visible in
        // every round.
        enemy->data.clock.Set(50);
        enemy->data.life.flags = 0;
        EXPECT_EQ(RunCard(c.opcode, 10, 1800, 0, "Sign of Ten"), 0);
        EXPECT_TRUE(card->IsActive());
        EXPECT_EQ(card->cardId, c.expectedId);
        EXPECT_STREQ(card->name, "Sign of Ten");
        EXPECT_EQ(card->duration, 1800);
        EXPECT_EQ(enemy->data.life.flags & 1u, 1u);
        // With scaling on, life is also kept in sevenths, so the fine value starts at seven times
        // the life.
        EXPECT_EQ(enemy->data.life.fineLife, enemy->data.life.life * 7);
        EXPECT_EQ(enemy->data.clock.current, 0);
        // Ends the card, so the next row starts from an inactive one and the scaling bit is seen
        // to go off.
        EXPECT_EQ(Run(Ins{523, {}}), 0);
        EXPECT_FALSE(card->IsActive());
        EXPECT_EQ(enemy->data.life.flags & 1u, 0u);
    }
}

TEST_F(StageOpsTest, WaitsHoldWhileABossLivesAndGoOnWithoutDialogue) {
    // With no dialogue and no boss, neither wait holds the script.
    EXPECT_EQ(Run(Ins{519, {}}), 0);
    EXPECT_EQ(Run(Ins{520, {}}), 0);
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        EnemyInf* boss = Target(10);
        ASSERT_NE(boss, nullptr);
        ctrl->SetBoss(slot, boss);
        // Only the first three slots are waited for.
        EXPECT_EQ(Run(Ins{520, {}}), slot < 3 ? -1 : 0);
        ctrl->SetBoss(slot, nullptr);
        // The same wait passes as soon as the slot is empty, so the boss alone was holding it.
        EXPECT_EQ(Run(Ins{520, {}}), 0);
    }
}

TEST_F(StageOpsTest, DialogueStartClearsBulletsAndEnemiesEvenWithoutADialogue) {
    ASSERT_NE(Target(10), nullptr);
    ShootSingle(Pattern());
    ASSERT_FALSE(Live().empty());
    EXPECT_EQ(Run(Ins{518, {-1}}), 0);
    // The instruction only marks enemies and bullets; one calculation of each manager carries the
    // clearing out.
    ctrl->Calc();
    bullets->CalcAll();
    // Bullets may still be listed while they vanish, so the state is checked and not the count.
    for (BulletDataInf* b : Live()) EXPECT_NE(b->state, BulletDataInf::kFlying);
    // The fixture's own enemy is cleared as well, so the enemy pointer must not be used after
    // this.
    EXPECT_EQ(ctrl->GetEnemyCount(), 0);
}

// The same instructions in the demo game: the program's card, background
// and side panel.
class StageOpsDemoTest : public EnemyDemoTest {};

// Ids come from the script: one by rank wraps as the script's own integers
// do instead of overflowing.
TEST_F(StageOpsDemoTest, CardIdsByRankWrapAtTheEndsOfTheirRange) {
    struct Case {
        int16_t opcode;
        int32_t id;
        int rank;
        int32_t expected;
    };
    // INT_MAX with rank 3 wraps to INT_MIN + 2 under 531. INT_MIN at rank 0 goes down by 2 under
    // 533, giving INT_MAX - 1. 522 ignores the rank, so INT_MAX stays.
    const Case cases[] = {
        {531, INT_MAX, 3, INT_MIN + 2}, {532, INT_MAX, 3, INT_MIN + 1}, {533, INT_MIN, 0, INT_MAX - 1},
        {532, INT_MIN, 0, INT_MAX},     {522, INT_MAX, 3, INT_MAX},     {531, 10, 2, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opcode << " id " << c.id << " rank " << c.rank);
        // An assertion that fails inside Start only leaves Start, so this wrapper is needed to end
        // the test as well.
        ASSERT_NO_FATAL_FAILURE(Start(
            [&](EclFile& f) {
                f.Add("TestCard")
                    .Frame(0)
                    .OpCard(c.opcode, 0, c.id, 600, 0, "Edge")
                    .Wait(0, 100000)
                    .Return();
            },
            c.rank));
        ASSERT_NE(Spawn("TestCard"), nullptr);
        const CardInf* card = gameGetCard(0);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->IsActive());
        EXPECT_EQ(card->cardId, c.expected);
        // Further frames let the rest of the game work with the odd id while the log is watched
        // for errors.
        Frames(2);
        EXPECT_FALSE(g_log.HasError()) << g_log.Text();
        // Each round starts its own game, so it must be ended before the next Start.
        End();
    }
}

// Fog distances come from the script too: an end just below the start (and
// one of -0 against 0) fogs the stage's billboard trees by the rule with
// every colour held to its byte.
TEST_F(StageOpsDemoTest, AFogEndingJustBelowItsStartStillDrawsTheTrees) {
    struct Case {
        const char* what;
        float nearZ, farZ;
    };
    // The first range is about 0.000015 long and negative. In the second the two ends compare
    // equal, so the range is zero and dividing by it would give no finite result.
    const Case cases[] = {
        {"a step below", 200.0f, std::nextafter(200.0f, 0.0f)},
        {"-0 against 0", 0.0f, -0.0f},
        {"ordinary", 200.0f, 2000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Start([&](EclFile& f) {
            f.Add("TestFog")
                .Frame(0)
                .Op(551, 0, {1, 0, static_cast<int32_t>(0xFF0080FFu), c.nearZ, c.farZ})
                .Wait(0, 100000)
                .Return();
        }));
        g_mother.SetupViews();
        // Copied after SetupViews has filled view 0, so the stage camera has a usable view when
        // drawing runs.
        g_mother.views[MotherInf::kStageCameraView] = g_mother.views[0];
        ASSERT_NE(Spawn("TestFog"), nullptr);
        Frames(3);
        BackGroundInf* bg = BackGroundInf::Get(0);
        ASSERT_NE(bg, nullptr);
        // Zero and -0 compare equal, so for that row this does not check the sign.
        EXPECT_EQ(bg->Camera().fog.farZ, c.farZ);
        chains.RunDraw();
        // Shows that trees were really drawn, without which the fog rule would go untested.
        EXPECT_GT(bg->drawnInstances, 0);
        EXPECT_FALSE(g_log.HasError()) << g_log.Text();
        End();
    }
}

}  // namespace
