// Stone enemies on the demo game built by the program's module table: the
// colour a stone enemy takes, its carrier and attack enemy by level, the
// counter's drain, the notice, the extra drops, the attack enemy's death and
// a carrier gone without its stone.
#include "enemy/stoneenemy.h"

#include <gtest/gtest.h>

#include <string>

#include "bullet/bullet.h"
#include "bullet/etama.h"
#include "core/loading.h"
#include "core/log.h"
#include "enemy/enemyctl.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/stage.h"
#include "player/player.h"
#include "sprite/effect.h"
#include "support/bullet_probe.h"
#include "support/play_status.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_effect.h"
#include "tools/demo/demo_module_game.h"
#include "tools/demo/demo_play.h"
#include "tools/demo/demo_stage.h"
#include "tools/demo/demo_stone.h"
#include "tools/demo_game_fixture.h"

namespace {

// Plays stone enemies through a whole demo game, from the counter reaching its threshold to the
// end of the carrier. Start builds the game with the counter one short, and Appear fills it and
// runs one spawn step, after which the carrier is found by its id and the attack enemy as the
// carrier's first child. End takes the game down again, so a table test can go through Start,
// Appear and End for each row. The tests mostly drive CalcSpawn directly and run a full frame only
// where enemies have to be deleted.
constexpr int kThreshold = 1100;  // stage row 1

// Start sets both controller pointers, so nothing may use them before it.
class StoneEnemyTest : public DemoGameTest {
  protected:
    void SetUp() override {
        DemoGameTest::SetUp();
        ASSERT_TRUE(LoadEffects());
        TickUntilLoaded();
    }
    // Runs End even after a test that already called it, because a failed assertion can leave a
    // test with its game still up. It comes before the base tear-down.
    void TearDown() override {
        End();
        DemoGameTest::TearDown();
    }

    PlayerStatusInf& Status() { return g_gameState.stats.status[0]; }

    // A game on stage row 1 whose counter stands just below the threshold.
    void Start() {
        // The play status is reset and the stage row chosen before the build. The counter and
        // threshold are written last, after the stage reset and start, so those steps can't
        // replace them.
        PlayerStatusInf& status = ResetPlayStatus();
        gameSpeed = 1.0f;
        status.SetLives(3);
        stageSetCurrentRow(1);
        GameBuildInf build;
        build.row = stageGetRow(1);
        const int result = Build(build);
        ASSERT_EQ(result, 0) << g_log.Text();
        gameModulesResetStage();
        gameModulesEnableStart();
        status.SetStoneEnemyThreshold(kThreshold);
        status.SetStoneEnemyCounter(kThreshold - 1);
        ctrl = StoneEnemyCtrlInf::GetInstance();
        ASSERT_NE(ctrl, nullptr);
        enemies = gameGetEnemyCtrl(0);
        ASSERT_NE(enemies, nullptr);
        g_gameTask = &game;
    }
    void End() {
        // The global points at a member of this fixture, so it has to be cleared before the
        // fixture goes away.
        g_gameTask = nullptr;
        gameModulesTearDown(GameTearDownInf{});
        ctrl = nullptr;
    }
    // The counter reaches the threshold; the next step brings the carrier,
    // which attaches its stone at once.
    void Appear() {
        Status().SetStoneEnemyCounter(kThreshold);
        ctrl->CalcSpawn();
    }
    // Looks the carrier up by id each time, so a deleted one gives null rather than a stale
    // pointer.
    EnemyInf* Carrier() { return ctrl->carrier.GetEnemy(); }
    // The carrier's first child: the attack enemy.
    EnemyInf* Attack() {
        EnemyInf* c = Carrier();
        // The child list is a ring through its own head, so a head whose next is itself means no
        // children.
        return c != nullptr && c->children.next != &c->children ? c->children.next->item : nullptr;
    }

    StoneEnemyCtrlInf* ctrl = nullptr;
    EnemyCtrlInf* enemies = nullptr;
    GameInf game;
};

// The highest gauge wins and a tie goes to the lower index: 900, 0, 0, 900 gives 0, and 0, 10, 0,
// 10 gives 1. A pending colour beats all gauges, as in the row where green holds 900 but 1 comes
// out.
TEST_F(StoneEnemyTest, TheFullestGaugeOrThePendingColourComesOut) {
    struct Case {
        int gauges[4];  // red, blue, yellow, green
        int pending;
        int colour;
    };
    const Case cases[] = {
        {{700, 700, 900, 0}, -1, 2}, {{900, 0, 0, 900}, -1, 0}, {{0, 0, 0, 0}, -1, 0},
        {{0, 10, 0, 10}, -1, 1},     {{0, 0, 0, 900}, 1, 1},    {{1000, 0, 0, 0}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gauges[0] << "," << c.gauges[1] << "," << c.gauges[2]
                                        << "," << c.gauges[3] << " pending " << c.pending);
        Start();
        for (int k = 0; k < 4; ++k) Status().SetColorGauge(k, c.gauges[k]);
        Status().SetPendingColor(c.pending);
        EXPECT_EQ(ctrl->GetCurrentColor(), c.colour);
        ctrl->CalcSpawn();
        EXPECT_EQ(ctrl->active, 0) << "below the threshold";
        Appear();
        EXPECT_EQ(ctrl->active, 1);
        ASSERT_EQ(ctrl->CountStones(), 1);
        EXPECT_EQ(ctrl->FirstStone()->colour, c.colour);
        // By now its gauge is empty and the pending colour is gone, yet the answer must not change
        // while the stone is out.
        EXPECT_EQ(ctrl->GetCurrentColor(), c.colour);
        EXPECT_EQ(Status().GetPendingColor(), -1);
        EXPECT_EQ(Status().GetColorGauge(c.colour), 0);
        EXPECT_EQ(Status().GetIncidentLevel(c.colour), 1);
        ASSERT_NE(Carrier(), nullptr);
        EXPECT_EQ(Carrier()->data.life.life, 5000);
        EXPECT_NE(Attack(), nullptr);
        EXPECT_TRUE(ctrl->FirstStone()->sprite.IsAlive());
        End();
    }
}

// The carrier gains 1000 life a level up to 8000, while the drops and their square grow through
// all five levels.
TEST_F(StoneEnemyTest, EachLevelHasItsCarrierAttackEnemyAndDrops) {
    struct Case {
        int level, carrierLife, drops;
        float square;
    };
    const Case cases[] = {{0, 5000, 10, 64.0f},
                          {1, 6000, 15, 80.0f},
                          {2, 7000, 20, 88.0f},
                          {3, 8000, 22, 96.0f},
                          {4, 8000, 25, 112.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Start();
        // Fixes the colour at 0, the one whose level is set next.
        Status().SetPendingColor(0);
        Status().SetColorLevel(0, c.level);
        Appear();
        ASSERT_NE(Carrier(), nullptr);
        EXPECT_EQ(Carrier()->data.life.life, c.carrierLife);
        EnemyInf* attack = Attack();
        ASSERT_NE(attack, nullptr);
        // The attack function of level n + 1 set this life.
        EXPECT_EQ(attack->data.life.life, DemoStoneAttackLife(c.level + 1));
        EXPECT_EQ(attack->data.drop.counts[0], c.drops);
        EXPECT_EQ(attack->data.drop.counts[1], c.drops);
        EXPECT_EQ(attack->data.drop.scatterWidth, c.square);
        EXPECT_EQ(ctrl->FirstStone()->level, c.level);

        // Its death clears the bullets around it, raises the level (at most
        // 4) and the stone bonus.
        StandBullet(attack->data.motion.position);
        // Read before the death, which raises it by 300: 1100 becomes 1400.
        const int threshold = Status().GetStoneEnemyThreshold();
        attack->Die();
        EXPECT_EQ(Status().GetColorLevel(0), std::min(c.level + 1, 4));
        EXPECT_EQ(Status().GetStoneEnemyThreshold(), std::min(threshold + 300, 5000));
        EXPECT_EQ(UncancelledBullets(), 0);
        End();
    }
}

TEST_F(StoneEnemyTest, EveryThirdAndFourthStoneEnemyDropsAPiece) {
    // The stone enemy that appears is number total + 1. Totals 2 and 6 make it the third and
    // seventh, with item 6; totals 3 and 7 make it the fourth and eighth, with item 4.
    for (auto [total, main] : {std::pair{0, -1}, std::pair{1, -1}, std::pair{2, 6}, std::pair{3, 4},
                               std::pair{6, 6}, std::pair{7, 4}}) {
        SCOPED_TRACE(total);
        Start();
        for (int i = 0; i < total; ++i) Status().AddIncident(1);
        Appear();
        ASSERT_NE(Attack(), nullptr);
        if (main >= 0) {
            EXPECT_EQ(Attack()->data.drop.mainItem, main);
        } else {
            EXPECT_NE(Attack()->data.drop.mainItem, 6);
            EXPECT_NE(Attack()->data.drop.mainItem, 4);
        }
        EXPECT_EQ(Status().GetIncidentTotal(), total + 1);
        End();
    }
}

TEST_F(StoneEnemyTest, TheCounterDrainsOverTwentySecondsWhileTheNoticeBlinks) {
    Start();
    Status().SetPendingColor(2);
    Appear();
    EXPECT_EQ(Status().GetStoneEnemyCounter(), kThreshold);
    // The notice's clock already ran with the step that brought it.
    int shown = 0;
    // The cap only keeps a notice that never ends from hanging the test.
    while (ctrl->NoticeShown() && shown < 1000) {
        const int t = ctrl->noticeTimer.current;
        // White shows on the last two frames of each eight, where t % 8 is 6 or 7.
        EXPECT_EQ(ctrl->NoticeColour() == 0xFFFFFFFFu, t % 8 > 5) << t;
        ++shown;
        ctrl->CalcSpawn();
    }
    EXPECT_EQ(ctrl->noticeTimer.current, 200);
    // One less than the timer, because the loop first sees it at 1 and last at 199.
    EXPECT_EQ(shown, 199);
    EXPECT_LT(Status().GetStoneEnemyCounter(), kThreshold);
    // Another 1000 steps take the notice's clock from 200 to 1200, which is twenty seconds at 60
    // frames a second. An empty counter doesn't end the stone enemy while its carrier lives.
    for (int frame = 200; frame < 1200; ++frame) ctrl->CalcSpawn();
    EXPECT_EQ(Status().GetStoneEnemyCounter(), 0);
    EXPECT_EQ(ctrl->active, 1);
    End();
}

TEST_F(StoneEnemyTest, ACarrierGoneWithOrWithoutItsStoneEndsTheStoneEnemy) {
    // With its stone: the stone goes with it.
    Start();
    Appear();
    ASSERT_NE(Carrier(), nullptr);
    Status().SetStoneEnemyCounter(0);  // no new one comes out at once
    Carrier()->MarkRemoved();
    RunFrame();
    EXPECT_EQ(ctrl->active, 0);
    EXPECT_EQ(ctrl->CountStones(), 0);
    End();

    // A carrier that never attaches one (a colour outside 0..3).
    Start();
    EXPECT_EQ(StoneEnemyInf::Create(nullptr, 4), nullptr);
    Status().SetStoneEnemyCounter(0);
    EnemyArgInf args;
    EnemyInf* lone = enemies->Spawn(kDemoEnemyFunction, args, nullptr);
    ASSERT_NE(lone, nullptr);
    // Makes an ordinary enemy the carrier by hand, which gives the controller an active stone
    // enemy with no stone.
    ctrl->active = 1;
    ctrl->carrier = lone->data.id;
    Status().SetStoneEnemyCounter(kThreshold);
    lone->MarkRemoved();
    RunFrame();
    EXPECT_EQ(ctrl->active, 0);
    // The counter was full when the carrier went, so unless it is emptied the next step would
    // bring another stone enemy.
    EXPECT_EQ(Status().GetStoneEnemyCounter(), 0) << "not tried again at once";
    End();
}

TEST_F(StoneEnemyTest, ABossFightFillsTheCounterEveryOtherFrame) {
    Start();
    Status().SetStoneEnemyCounter(0);
    EnemyInf* boss = enemies->Spawn(kDemoEnemyFunction, EnemyArgInf{}, nullptr);
    ASSERT_NE(boss, nullptr);
    enemies->SetBoss(0, boss);
    for (int i = 0; i < 10; ++i) ctrl->CalcSpawn();
    // Ten steps from 0 add only 5, one for every second step while a boss holds a slot.
    EXPECT_EQ(Status().GetStoneEnemyCounter(), 5);
    End();
}

}  // namespace
