// The side panel's boss displays: the boss time with its states and cues, the
// ring gauges and their markers, the name banner and the enemy position
// marker, fed by a boss of the side's enemy controller.
#include "game/front.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/main.h"
#include "enemy/enemyctl.h"
#include "game/front_fixture.h"
#include "game/playtrace.h"
#include "player/player.h"
#include "sprite/sprtlib.h"
#include "tools/format/ecl_builder.h"

namespace {

class BossDisplayTest : public FrontTest {
  protected:
    void SetUp() override {
        FrontTest::SetUp();
        EclFile ecl;
        ecl.Add("main").Frame(0).Wait(0, 100000).Return();
        ecl.Add("stay").Frame(0).Wait(0, 100000).Return();
        AddFile("bossdisp.ecl", ecl.Build());
        ctrl = EnemyCtrlInf::Create(0, "bossdisp.ecl");
        ASSERT_NE(ctrl, nullptr);
        // Past phase 40 the panel names the stage boss (name banner 0).
        g_gameState.SetStagePhase(41);
        ASSERT_NE(Panel({MsgScript().Op(0, msgfmt::kWaitKey, {1000}).End()}), nullptr);
        front->Enable();
    }
    void TearDown() override {
        FrontInf::Destroy();
        EnemyCtrlInf::DeleteForSide(0);
        FrontTest::TearDown();
    }

    EnemyInf* Boss(int slot = 0, int life = 1000, int maxLife = 1000, FVector at = {0, 100, 0}) {
        EnemyArgInf a;
        a.position = at;
        EnemyInf* e = ctrl->Spawn("stay", a, nullptr);
        e->data.life.life = life;
        e->data.life.maxLife = maxLife;
        e->data.invulnTimer.Set(0);  // past its first frames' guard
        ctrl->SetBoss(slot, e);
        return e;
    }
    int Pending(SprtID id) {
        SprtInf* s = id.GetSprt();
        return s != nullptr ? s->pendingInterrupt : -1;
    }

    // The fixture's dialogue waits for a key: shot ends it.
    void EndDialogue() {
        input->gamePressed = MsgInf::kShot;
        front->Calc();
        input->gamePressed = 0;
        ASSERT_FALSE(front->IsMsgActive());
    }

    EnemyCtrlInf* ctrl = nullptr;
};

TEST_F(BossDisplayTest, TimerSetterCapsAtNinetyNine) {
    struct Case {
        int seconds, hundredths, shownSeconds, shownHundredths;
    } cases[] = {{150, 20, 99, 99}, {12, 34, 12, 34}, {99, 5, 99, 5}, {100, 1, 99, 99}};
    for (const Case& c : cases) {
        front->SetBossTimer(c.seconds, c.hundredths);
        EXPECT_EQ(front->bossSeconds, c.shownSeconds);
        EXPECT_EQ(front->bossHundredths, c.shownHundredths);
    }
}

TEST_F(BossDisplayTest, TimeShowsWithABossAndHidesForDialogueAndCountsDownWithCues) {
    front->Calc();
    EXPECT_EQ(front->TimeState(), FrontInf::kTimeHidden);  // no time set after a stage load
    Boss();
    front->SetBossTimer(6, 0);
    front->Calc();
    EXPECT_EQ(front->TimeState(), FrontInf::kTimeNormal);
    EXPECT_EQ(front->lastBossSeconds, 6);
    struct Step {
        int seconds;
        std::vector<int> sounds;
    } steps[] = {{5, {}}, {4, {11}}, {3, {11}}, {2, {11}}, {1, {12}}, {1, {}}, {30, {}}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.seconds);
        sounds.clear();
        front->SetBossTimer(s.seconds, 0);
        front->Calc();
        EXPECT_EQ(sounds, s.sounds);
    }
    // A dialogue hides the time; its end brings it back at once.
    front->StartMsg(0);
    front->Calc();
    EXPECT_EQ(front->TimeState(), FrontInf::kTimeHidden);
    EndDialogue();
    front->Calc();
    EXPECT_EQ(front->TimeState(), FrontInf::kTimeNormal);
}

TEST_F(BossDisplayTest, PlayerNearTheEdgeSwitchesTheTimeWithHysteresis) {
    PlayerInf* none = gameGetPlayer(0);
    ASSERT_EQ(none, nullptr);  // no player: the display reads (0, 400)
    Boss();
    front->SetBossTimer(20, 0);
    front->Calc();
    EXPECT_EQ(front->TimeState(), FrontInf::kTimeNormal);
    cardFlags = 0x100;  // the lower half: within 128 of the bottom
    front->Calc();
    EXPECT_EQ(front->TimeState(), FrontInf::kTimeNear);
    cardFlags = 0;  // y 400 is far from the top again
    front->Calc();
    EXPECT_EQ(front->TimeState(), FrontInf::kTimeNormal);
}

TEST_F(BossDisplayTest, GaugeMarkersOutsideTheirRangeAreIgnored) {
    front->SetGaugeMarker(0, 3, 0.5f, 7);
    EXPECT_EQ(front->gauges[0].markers[3].threshold, 0.5f);
    for (auto [b, k] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 4}, {1, 9}})
        front->SetGaugeMarker(b, k, 0.25f, 1);
    for (const FrontInf::Gauge& g : front->gauges) {
        for (int k = 0; k < 4; ++k) {
            if (&g != &front->gauges[0] || k != 3) {
                EXPECT_EQ(g.markers[k].threshold, 0.0f);
            }
        }
    }
}

TEST_F(BossDisplayTest, RingsFillInFortyFramesDropAtOnceAndShowMarkersAboveTheirThreshold) {
    EnemyInf* boss = Boss(0, 1000, 1000, {0, 100, 0});
    front->SetGaugeMarker(0, 0, 0.5f, 1);
    FrontInf::Gauge& g = front->gauges[0];
    front->Calc();
    EXPECT_EQ(g.created, 1);
    EXPECT_TRUE(front->bossName.Exists());
    EXPECT_FLOAT_EQ(g.shownFraction, 0.025f);
    for (int i = 1; i < 39; ++i) front->Calc();
    EXPECT_LT(g.shownFraction, 0.99f);
    front->Calc();
    EXPECT_NEAR(g.shownFraction, 1.0f, 1e-5f);
    SprtInf* marker = g.sprites[3].GetSprt();
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->flags & SprtInf::kFlagVisible);
    // On the ring, at the threshold's angle, 112 half-pixels out.
    const float a = mathNormalizeAngle(-kPi - kTwoPi * 0.5f);
    EXPECT_NEAR(marker->ownerOffset.x, -std::sin(a) * 112.0f, 0.01f);
    EXPECT_NEAR(marker->ownerOffset.y, 200.0f + std::cos(a) * 112.0f, 0.01f);
    EXPECT_FALSE(g.sprites[4].GetSprt()->flags & SprtInf::kFlagVisible);  // threshold 0

    boss->data.life.life = 400;
    front->Calc();
    EXPECT_FLOAT_EQ(g.shownFraction, 0.4f);
    EXPECT_FALSE(marker->flags & SprtInf::kFlagVisible);
}

// On the demo panel file the ring is an arc round the boss on the playfield,
// from its top through the life shown (half here: down to its bottom), over
// a full track; the panel's half-pixel offsets land on the boss.
TEST_F(BossDisplayTest, TheDemoRingArcsRoundTheBossThroughTheLifeShown) {
    Boss(0, 500, 1000, {40, 100, 0});
    for (int i = 0; i < 20; ++i) front->Calc();
    FrontInf::Gauge& g = front->gauges[0];
    ASSERT_FLOAT_EQ(g.shownFraction, 0.5f);
    const float rs = g_app.GetRenderScale();
    const float cx = static_cast<float>(g_app.GetPlayfieldCenterX()) + 40.0f * rs;
    const float cy = static_cast<float>(g_app.GetPlayfieldTop()) + 100.0f * rs;
    for (int part : {0, 1}) {
        SCOPED_TRACE(part);
        SprtInf* ring = g.sprites[part].GetSprt();
        ASSERT_NE(ring, nullptr);
        ring->RunScript();
        const auto* v = static_cast<const sprtVERTEXC*>(ring->userVerts);
        ASSERT_NE(v, nullptr);
        // The outer edge of each pair, 56 pixels out plus half the width.
        const float outer = (112.0f + (part == 0 ? 4.0f : 2.0f)) * 0.5f * rs;
        for (int i = 0; i < 65; ++i)
            EXPECT_NEAR(std::hypot(v[2 * i].x - cx, v[2 * i].y - cy), outer, 0.01f) << i;
        EXPECT_NEAR(v[0].x, cx, 0.01f);
        EXPECT_NEAR(v[0].y, cy - outer, 0.01f);
        if (part == 0) {
            EXPECT_NEAR(v[2 * 64].x, cx, 0.01f);
            EXPECT_NEAR(v[2 * 64].y, cy + outer, 0.01f);
        }
    }
}

TEST_F(BossDisplayTest, NoRingForHighLifeInvulnerableBossesNoMaximumOrDialogue) {
    struct Case {
        const char* name;
        int life, maxLife;
        uint32_t flags;
        bool dialogue;
    } cases[] = {
        {"life of 100000", 100000, 200000, 0, false},
        {"maximum 0", 10, 0, 0, false},
        {"maximum below 0", 10, -5, 0, false},
        {"invulnerable", 500, 1000, EnemyDataInf::kFlagNoLifeLoss, false},
        {"dialogue", 500, 1000, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnemyInf* boss = Boss(0, 500, 1000);
        front->Calc();
        ASSERT_EQ(front->gauges[0].created, 1);
        boss->data.life.life = c.life;
        boss->data.life.maxLife = c.maxLife;
        boss->data.flags |= c.flags;
        if (c.dialogue) front->StartMsg(0);
        front->Calc();
        EXPECT_EQ(front->gauges[0].created, 0);
        EXPECT_FALSE(front->gauges[0].sprites[0].Exists());
        if (c.dialogue) EndDialogue();
        // The boss leaves: the fraction, the markers and the name go too.
        ctrl->SetBoss(0, nullptr);
        front->SetGaugeMarker(0, 1, 0.3f, 0);
        front->Calc();
        EXPECT_EQ(front->gauges[0].shownFraction, 0.0f);
        EXPECT_EQ(front->gauges[0].markers[1].threshold, 0.0f);
        EXPECT_FALSE(front->bossName.Exists());
        boss->MarkRemoved();
    }
}

TEST_F(BossDisplayTest, RingFadesNearThePlayerAndTheMarkerAlertsAndFadesOverIt) {
    EnemyInf* boss = Boss(0, 1000, 1000, {0, 340, 0});  // 60 above the player at (0, 400)
    front->Calc();
    FrontInf::Gauge& g = front->gauges[0];
    EXPECT_EQ(g.playerNear, 1);
    boss->GetPos()->y = 310.0f;  // 90: still near
    front->Calc();
    EXPECT_EQ(g.playerNear, 1);
    boss->GetPos()->y = 304.0f;  // 96: away
    front->Calc();
    EXPECT_EQ(g.playerNear, 0);

    struct Alpha {
        float x;
        uint32_t alpha;
    } alphas[] = {{0, 64}, {32, 64 + 95}, {64, 255}, {-150, 255}, {193, 0}, {-193, 0}};
    for (const Alpha& a : alphas) {
        boss->GetPos()->x = a.x;
        front->Calc();
        EXPECT_EQ(front->enemyMarker.GetSprt()->GetAlpha(), a.alpha) << a.x;
        EXPECT_EQ(front->enemyMarker.GetSprt()->ownerOffset.x, (a.x + 224.0f) * 2.0f);
    }
    // One alert step per frame as the life drops, back to 0 when it rises.
    boss->data.life.life = 100;
    for (int level = 1; level <= 3; ++level) {
        front->Calc();
        EXPECT_EQ(front->AlertLevel(), level);
    }
    boss->data.life.life = 1000;
    front->Calc();
    EXPECT_EQ(front->AlertLevel(), 0);
    boss->data.flags |= EnemyDataInf::kFlagHidden;
    front->Calc();
    EXPECT_FALSE(front->enemyMarker.GetSprt()->flags & SprtInf::kFlagVisible);
}

// The play trace tells a boss in any slot, so a flow can tell a mid-boss
// that leaves before the stage's dialogue.
TEST_F(BossDisplayTest, PlayTraceShowsABossInAnySlotWhileItLives) {
    const auto boss = [] { return playTraceLine(0).find(" boss 1 ") != std::string::npos; };
    EXPECT_FALSE(boss());
    for (int slot : {0, 5, EnemyCtrlInf::kBossSlots - 1}) {
        SCOPED_TRACE(slot);
        Boss(slot);
        EXPECT_TRUE(boss());
        ctrl->SetBoss(slot, nullptr);
        EXPECT_FALSE(boss());
    }
    // A boss that is gone from the enemy list no longer counts, its slot kept.
    EnemyInf* e = Boss(3);
    ctrl->KillAllWithoutDeathFunction();
    ctrl->Calc();
    EXPECT_EQ(ctrl->FindEnemy(ctrl->GetBossID(3)), nullptr);
    EXPECT_FALSE(boss());
    (void)e;
}

}  // namespace
