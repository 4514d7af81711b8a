/*
 * Drives the frame rate meter with a clock set by hand, so the expected rates can be worked out
 * exactly. The fixture puts the globals in place before it creates the meter; Second then moves
 * the clock and calls Measure once per present, and the tests read back the rate or the tallies.
 * The tallies also depend on g_gameTask, which stays null unless a test sets it.
 */
#include "game/fps.h"

#include <gtest/gtest.h>

#include "core/main.h"
#include "game/game.h"
#include "game/mother.h"
#include "support/null_platform_test.h"

namespace {

class FpsTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        g_funcCtrl = &ctrl;
        g_app = AppInf();
        g_mother.config.SetDefaults();
        clock.Set(5.0);
        fps = FPSInf::Create();
        ASSERT_NE(fps, nullptr);
    }
    void TearDown() override {
        taskDelete(fps);
        // The game object is a member of this fixture, so the global must not keep pointing at it.
        g_gameTask = nullptr;
        ctrl.Shutdown();
        g_funcCtrl = nullptr;
        NullPlatformTest::TearDown();
    }

    // One second of presents at an even rate.
    void Second(int presents) {
        const double start = clock.Seconds();
        for (int i = 1; i <= presents; ++i) {
            // Worked out from the start each time, so rounding does not build up and the last
            // present lands one full second on.
            clock.Set(start + static_cast<double>(i) / presents);
            fps->Measure();
        }
    }

    FuncCtrlInf ctrl;
    FPSInf* fps = nullptr;
    GameInf game;
};

}  // namespace

TEST_F(FpsTest, MeasuresFramesPerSecond) {
    Second(60);
    Second(60);
    EXPECT_NEAR(fps->GetFps(), 60.0f, 0.01f);
}

TEST_F(FpsTest, EveryPresentStandsForTheFramesItSkipped) {
    g_mother.config.frameSkip = 1;
    // 30 presents, each standing for frameSkip + 1 = 2 frames, give 60.
    Second(30);
    Second(30);
    EXPECT_NEAR(fps->GetFps(), 60.0f, 0.01f);
}

TEST_F(FpsTest, TalliesCountOnlyWhileTheGameRuns) {
    struct Case {
        int presents;
        uint32_t gameFlags;
        double ideal, achieved;
    };
    const Case cases[] = {
        {58, 0, 60, 60},                // above 57 counts as full speed
        {50, 0, 60, 50},                // slowdown
        {50, GameInf::kPaused, 0, 0},   // paused: no tally
        {50, GameInf::kLoading, 0, 0},  // loading: no tally
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presents);
        g_gameTask = nullptr;
        Second(c.presents);  // one second without a game to settle the rate
        // The seen flag is set beforehand so that the last check proves measuring clears it.
        game.gameFlags = c.gameFlags | GameInf::kLoadingFrameSeen;
        fps->SetIdeal(0);
        fps->SetAchieved(0);
        g_gameTask = &game;
        Second(c.presents);
        EXPECT_NEAR(fps->GetIdeal(), c.ideal, 1e-9);
        EXPECT_NEAR(fps->GetAchieved(), c.achieved, 1e-3);
        EXPECT_FALSE(game.gameFlags & GameInf::kLoadingFrameSeen);
    }
}

TEST_F(FpsTest, SlowdownRateIsZeroUntilSomethingWasMeasured) {
    EXPECT_EQ(fps->GetSlowdownRate(), 0.0f);
    fps->SetIdeal(120);
    fps->SetAchieved(110);
    // (120 - 110) / 120 is 8.3333 percent.
    EXPECT_NEAR(fps->GetSlowdownRate(), 8.3333f, 1e-3f);
}

TEST_F(FpsTest, ClockGoingBackGivesNoNegativeElapsedTime) {
    Second(60);
    Second(60);
    clock.Advance(-3.0);
    fps->Measure();
    clock.Advance(0.5);
    fps->Measure();
    EXPECT_NEAR(fps->GetFps(), 60.0f, 0.01f);  // no new measurement yet
    // 0.5 + 0.6 = 1.1 seconds since the step back, enough for a new measurement.
    clock.Advance(0.6);
    fps->Measure();
    EXPECT_GT(fps->GetFps(), 0.0f);
}

TEST_F(FpsTest, TimeStampsMeasureElapsedWallClock) {
    fps->ResetTimeStamp(3);
    EXPECT_EQ(fps->GetElapsedSec(3), 0.0);
    fps->SetTimeStamp(3);
    EXPECT_GE(fps->GetElapsedSec(3), 0.0);
}
