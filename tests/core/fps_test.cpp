/*
 * Drives the frame-rate meter with a clock set by hand and checks the rate, the slowdown tallies
 * and the text drawn from them. A test moves the clock, calls Measure once for each present and
 * reads the results. A new rate comes out only after enough clock time has passed, so the tests
 * run in whole seconds or longer. FpsTest looks at the numbers alone; FpsTextTest adds a text
 * printer and looks at what Draw queues.
 */
#include "core/fps.h"

#include <gtest/gtest.h>

#include "core/main.h"
#include "core/mother.h"
#include "game/game.h"
#include "sprite/ascii.h"
#include "support/null_platform_test.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_text.h"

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
        // The meter goes while ctrl is still the global controller; only then is ctrl shut down
        // and the pointer cleared.
        taskDelete(fps);
        // It may point at the fixture's own game member, which dies with the fixture.
        g_gameTask = nullptr;
        ctrl.Shutdown();
        g_funcCtrl = nullptr;
        NullPlatformTest::TearDown();
    }

    // One second of presents at an even rate.
    void Second(int presents) {
        const double start = clock.Seconds();
        for (int i = 1; i <= presents; ++i) {
            // Each time is worked out from the start, not added up, so rounding does not gather
            // and the last present falls exactly one second on.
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
    // One frame skipped makes each present count for two, so 30 presents a second read as 60
    // frames.
    g_mother.config.frameSkip = 1;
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
        // Set by hand so that the check below sees the meter clear it, which it does for a paused
        // or loading game too.
        game.gameFlags = c.gameFlags | GameInf::kLoadingFrameSeen;
        // The tallies are emptied after the settling second, so they hold only what the next one
        // adds.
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
    // Nothing has been tallied yet, and the ideal count is the divisor.
    EXPECT_EQ(fps->GetSlowdownRate(), 0.0f);
    fps->SetIdeal(120);
    fps->SetAchieved(110);
    // A percentage of the ideal: (120 - 110) / 120 is 8.3333 %.
    EXPECT_NEAR(fps->GetSlowdownRate(), 8.3333f, 1e-3f);
}

TEST_F(FpsTest, ClockGoingBackGivesNoNegativeElapsedTime) {
    Second(60);
    Second(60);
    // The clock falls from 7.0 to 4.0. At 4.5 the old rate still stands; at 5.1, 1.1 seconds after
    // the step back, a new one is due and must be positive.
    clock.Advance(-3.0);
    fps->Measure();
    clock.Advance(0.5);
    fps->Measure();
    EXPECT_NEAR(fps->GetFps(), 60.0f, 0.01f);  // no new measurement yet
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

// ---------------------------------------------------------------------------
// The frame-rate text

namespace {

// The meter with a text printer over the demo glyph file, in the game scene.
class FpsTextTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        g_mother.config.SetDefaults();
        // Draw shows the text by scene, so both the current and the next scene have to be the
        // game.
        g_mother.curScene = g_mother.nextScene = kSceneGame;
        clock.Set(5.0);
        // The glyphs must be in the printer's slot before the printer is created, because it waits
        // for them.
        ASSERT_NE(LoadAnm(AsciiInf::kAnmSlot, "ascii.anm", DemoAsciiAnm(1.0f)), nullptr);
        ascii = AsciiInf::Create();
        ASSERT_NE(ascii, nullptr);
        fps = FPSInf::Create();
        ASSERT_NE(fps, nullptr);
    }
    void TearDown() override {
        taskDelete(fps);
        taskDelete(ascii);
        g_mother.curScene = g_mother.nextScene = kSceneNone;
        SpriteTest::TearDown();
    }

    // Makes the meter measure `rate` frames a second: 600 presents, the last
    // one 600 / rate seconds after a measurement.
    void MeasureRate(double rate) {
        // Two seconds are enough to force a measurement, so the count of presents starts afresh
        // from here.
        clock.Advance(2.0);
        fps->Measure();
        const double start = clock.Seconds();
        for (int i = 1; i < 600; ++i) {
            // The first 599 presents fit into about 6 ms, too short for a measurement to fall
            // among them. At a rate of 60 the last one comes at 10 s, and 600 / 10 gives 60.
            clock.Set(start + i * 1e-5);
            fps->Measure();
        }
        clock.Set(start + 600.0 / rate);
        fps->Measure();
    }

    AsciiInf* ascii = nullptr;
    FPSInf* fps = nullptr;
};

}  // namespace

TEST_F(FpsTextTest, ShowsTheRateWithOneDecimalInItsColour) {
    struct Case {
        double rate;
        float scale;
        const char* text;
        uint32_t colour;
    };
    // 59.94 would round to 59.9 but is shown as 60.0, so rates just under 60 are lifted to it;
    // 59.86 is not. The colour changes somewhere between 59.86 and 35, and again between 35 and
    // 29.
    const Case cases[] = {
        {60.0, 1.0f, "60.0fps", 0xffffffffu},  {59.94, 1.0f, "60.0fps", 0xffffffffu},
        {59.86, 1.0f, "59.9fps", 0xffffffffu}, {35.0, 1.0f, "35.0fps", 0xffa0a0ffu},
        {29.0, 1.0f, "29.0fps", 0xff5050ffu},  {60.0, 2.0f, "60.0fps", 0xffffffffu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        g_app.layout.scale = c.scale;
        MeasureRate(c.rate);
        const int before = ascii->QueuedCount();
        fps->Draw();
        ASSERT_EQ(ascii->QueuedCount(), before + 1);
        // Found by the count taken before the draw, so entries left by earlier cases do not
        // matter.
        const AsciiEntryInf& e = ascii->Entry(before);
        EXPECT_STREQ(e.text, c.text);
        EXPECT_EQ(e.color, c.colour);
        EXPECT_EQ(e.style, 1);
        // The position grows with the layout: at scale 2 the text stands at 1176, 940.
        EXPECT_FLOAT_EQ(e.x, 588.0f * c.scale);
        EXPECT_FLOAT_EQ(e.y, 470.0f * c.scale);
        // The printer's state is back to its defaults for the next caller.
        EXPECT_EQ(ascii->Style().color, 0xffffffffu);
        EXPECT_EQ(ascii->Style().style, 0);
    }
}

TEST_F(FpsTextTest, HiddenOnTheTitleWhileLoadingAndWithoutAPrinter) {
    // With a rate already measured, an empty queue below is due to the scene and not to a missing
    // rate.
    MeasureRate(60.0);
    struct Case {
        int cur, next;
    };
    for (Case c : {Case{kSceneGame, kSceneTitle}, Case{kSceneGame, 15},
                   Case{kSceneLoading, kSceneLoading}}) {
        SCOPED_TRACE(c.next);
        g_mother.curScene = c.cur;
        // In the first two cases the current scene is still the game, so the scene about to come
        // is enough to hide the text.
        g_mother.nextScene = c.next;
        fps->Draw();
        EXPECT_EQ(ascii->QueuedCount(), 0);
    }
    g_mother.curScene = g_mother.nextScene = kSceneGame;
    // Storing the result over the pointer keeps TearDown from deleting the printer a second time.
    ascii = taskDelete(ascii);
    EXPECT_EQ(fps->Draw(), kFuncNext);
}
