// Stage 1's timeline: its sections in order within two minutes, every aim
// mode and the main transform steps in its waves; its boss's second card
// far busier on Lunatic than on Easy, nearly filling the pools. The whole
// stage played on every difficulty is the route's test (replay_demo_test).
#include "tools/demo/demo_timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "bullet/bullet.h"
#include "bullet/laser.h"
#include "core/log.h"
#include "core/mother.h"
#include "core/pad.h"
#include "core/rand.h"
#include "demo_game_fixture.h"
#include "enemy/card.h"
#include "enemy/enemyctl.h"
#include "game/background.h"
#include "game/front.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/stage.h"
#include "player/player.h"
#include "sprite/effect.h"
#include "support/play_status.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_play.h"
#include "tools/demo/demo_stage.h"

namespace {

constexpr const char* kRankNames[] = {"Easy", "Normal", "Hard", "Lunatic"};

TEST(DemoTimeline, SectionsFollowEachOtherWithinTwoMinutesUpToTheClosingDialogue) {
    const std::vector<DemoTimelineRow>& rows = DemoStage1Timeline();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().frame, 0);
    // Every section once, in the order of the stage, each starting once the
    // one before has run its longest.
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(static_cast<int>(rows[r].section), static_cast<int>(r));
        EXPECT_GT(rows[r].frames, 0);
        if (r + 1 < rows.size()) {
            EXPECT_LE(rows[r].frame + rows[r].frames, rows[r + 1].frame);
        }
    }
    EXPECT_EQ(rows.back().section, DemoSection::kClosing);
    // The bosses' rows are held on and last their time limits; the boss's
    // last card ends within two minutes.
    const auto boss = std::find_if(rows.begin(), rows.end(), [](const DemoTimelineRow& r) {
        return r.section == DemoSection::kBoss;
    });
    ASSERT_NE(boss, rows.end());
    EXPECT_EQ(boss->hold, DemoRowHold::kBosses);
    EXPECT_GE(boss->frames, kDemoCardFrames + kDemoCard2Frames);
    EXPECT_LE(boss->frame + boss->frames, kDemoStageFrames);
    const auto mid = std::find_if(rows.begin(), rows.end(), [](const DemoTimelineRow& r) {
        return r.section == DemoSection::kMidBoss;
    });
    ASSERT_NE(mid, rows.end());
    EXPECT_EQ(mid->hold, DemoRowHold::kBosses);
    EXPECT_GE(mid->frames, kDemoMidBossFrames);
}

TEST(DemoTimeline, WavesShowEveryAimModeAndTheTransformStepsDensestOnLunatic) {
    std::set<int> aims, steps;
    for (const DemoPattern& p : DemoTimelinePatterns()) {
        SCOPED_TRACE(p.function);
        aims.insert(p.aim);
        for (const DemoStep& s : p.steps) steps.insert(s.kind);
        // More bullets, more often, the harder the game.
        for (int rank = 1; rank < 4; ++rank) {
            EXPECT_GE(p.ways[rank], p.ways[rank - 1]);
            EXPECT_LE(p.period[rank], p.period[rank - 1]);
        }
        EXPECT_GT(p.ways[3] * p.period[0], p.ways[0] * p.period[3]);
    }
    EXPECT_EQ(aims, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // Speed changes (2, 21, 32), turns (3), stop and re-aim (4), bounces
    // (6), wraps (12), refiring (13) and homing (31).
    for (int kind : {2, 3, 4, 6, 12, 13, 21, 31, 32}) EXPECT_EQ(steps.count(kind), 1u) << kind;
}

// The stage's boss on the demo data through the program's module table, its
// first card left to time out: the second card declared on each
// difficulty's own record, and its volleys.
class DemoBossDensityTest : public DemoGameTest {
  protected:
    void TearDown() override {
        g_gameState.SetRank(0);
        g_gameState.SetStage(0);
        DemoGameTest::TearDown();
    }

    // Builds the player, then the other modules, on a loader thread as a
    // fresh game does, and spawns the boss; false when the set-up failed.
    bool StartBoss(int rank) {
        PlayerStatusInf& status = ResetPlayStatus();
        status.SetLives(3);
        g_gameState.SetRank(rank);
        g_gameState.SetStage(1);
        randGameplay().Seed(5);
        if (!BuildStageOne()) return false;
        // No stone enemy comes out while the boss stays.
        status.SetStoneEnemyThreshold(5000);
        gameModulesEnableStart();
        EnemyArgInf args;
        args.position = {0.0f, 96.0f, 0.0f};
        args.life = kDemoBossLife;
        return gameGetEnemyCtrl(0)->Spawn(kDemoBossFunction, args, nullptr) != nullptr;
    }

    struct Peak {
        int bullets = 0;
        int lasers = 0;
        int cardId = -1;
        std::string cardName;
    };
    // The first card timed out, then the busiest of the second card's
    // first seconds, with the player kept from dying (which would clear
    // the field).
    Peak SecondCard(int rank) {
        Peak peak;
        if (!StartBoss(rank)) return peak;
        game_ = std::make_unique<GameInf>();
        g_gameTask = game_.get();
        constexpr int kSecondCardFrames = 420;
        for (int f = 0; f < kDemoCardFrames + kSecondCardFrames; ++f) {
            if (PlayerInf* p = gameGetPlayer(0)) p->SetInvincible(100);
            RunFrame();
            if (f < kDemoCardFrames + 10) continue;
            peak.bullets = std::max(peak.bullets, gameGetBullets(0)->GetLiveCount());
            peak.lasers = std::max(peak.lasers, gameGetLaser(0)->GetCount());
            if (const CardInf* card = gameGetCard(0); card != nullptr && card->IsActive()) {
                peak.cardId = card->cardId;
                peak.cardName = card->name;
            }
        }
        g_gameTask = nullptr;
        gameModulesTearDown(GameTearDownInf{});
        game_.reset();
        return peak;
    }

    std::unique_ptr<GameInf> game_;
};

TEST_F(DemoBossDensityTest, TheSecondCardNearlyFillsThePoolsOnLunaticAndStaysSparseOnEasy) {
    const Peak easy = SecondCard(0);
    const Peak lunatic = SecondCard(3);
    for (const auto& [rank, peak] : {std::pair{0, easy}, std::pair{3, lunatic}}) {
        SCOPED_TRACE(kRankNames[rank]);
        EXPECT_EQ(peak.cardName, kDemoCard2Name);
        EXPECT_EQ(peak.cardId, kDemoCard2Id + rank);
    }
    EXPECT_GE(lunatic.bullets, BulletInf::kPoolSize * 9 / 10) << lunatic.bullets;
    EXPECT_GE(lunatic.lasers, LaserInf::kMaxLasers * 3 / 4) << lunatic.lasers;
    EXPECT_LT(easy.bullets * 4, lunatic.bullets) << easy.bullets;
    EXPECT_LT(easy.lasers * 4, lunatic.lasers) << easy.lasers;
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

// Stage 1's boss through the program's card hooks: the side panel's two card
// indicators light while its cards run and go out after the last, and the
// stage background stays for each card's first second only, as it does for
// the later stages' bosses.
TEST_F(DemoBossDensityTest,
       StageOneCardsLightThePanelsIndicatorsAndLeaveTheBackgroundAfterASecond) {
    ASSERT_TRUE(StartBoss(0));
    game_ = std::make_unique<GameInf>();
    g_gameTask = game_.get();
    const BackGroundInf* bg = BackGroundInf::Get(0);
    FrontInf* front = FrontInf::GetInstance();
    const CardInf* card = gameGetCard(0);
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(card, nullptr);
    auto background = [bg] { return (bg->Flags() & BackGroundInf::kVisible) != 0; };
    auto lit = [front] {
        int n = 0;
        for (SprtID& s : front->cardIndicators) {
            const SprtInf* sprite = s.GetSprt();
            n += sprite != nullptr && (sprite->flags & SprtInf::kFlagVisible) != 0;
        }
        return n;
    };
    auto frame = [this] {
        if (PlayerInf* p = gameGetPlayer(0)) p->SetInvincible(100);
        RunFrame();
    };
    for (int f = 0; f < 10 && !card->IsActive(); ++f) frame();
    ASSERT_TRUE(card->IsActive()) << "the boss starts its first card at once";
    const int first = card->cardId;
    EXPECT_TRUE(background());
    int frames = 0;
    for (; frames < 120 && background(); ++frames) frame();
    EXPECT_FALSE(background());
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 62);
    EXPECT_EQ(lit(), 2);
    // The first card times out; the second starts on the background again.
    for (int f = 0; f < kDemoCardFrames && card->cardId == first; ++f) frame();
    ASSERT_NE(card->cardId, first);
    EXPECT_TRUE(background());
    frame();
    EXPECT_EQ(lit(), 2);
    // The second one ends the boss: the indicators go out.
    for (int f = 0; f < kDemoCard2Frames + 60 && card->IsActive(); ++f) frame();
    ASSERT_FALSE(card->IsActive());
    EXPECT_TRUE(background());
    frame();
    EXPECT_EQ(lit(), 0);
    g_gameTask = nullptr;
    gameModulesTearDown(GameTearDownInf{});
    game_.reset();
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

}  // namespace
