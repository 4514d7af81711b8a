// The replay task's record step: player 0's game words follow the live
// buttons each frame, with the derived words on their own counters, and the
// shot-counts-as-focus option adds focus once shot has been held long enough.
#include "game/replay.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/mother.h"
#include "core/pad.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "support/null_platform_test.h"

namespace {

class ReplayTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        *rec = InputStateInf{};
        savedOptions = g_mother.config.options;
        game = std::make_unique<GameInf>();
        g_gameTask = game.get();
    }
    void TearDown() override {
        ReplayInf::Delete();
        g_gameTask = nullptr;
        game.reset();
        g_mother.config.options = savedOptions;
        *rec = InputStateInf{};
        NullPlatformTest::TearDown();
    }
    // One frame: the devices' merge, then the replay task's step.
    void Frame(uint32_t live) {
        rec->Push(live);
        g_replay->Calc();
    }

    InputStateInf* rec = g_inputState[InputInf::kRecordPlayer1];
    std::unique_ptr<GameInf> game;
    uint32_t savedOptions = 0;
};

TEST_F(ReplayTest, GameWordsFollowTheLiveButtonsWithTheirOwnDerivedWords) {
    ASSERT_NE(ReplayInf::Create(ReplayInf::kModeRecord), nullptr);
    g_replay->Enable();
    const struct {
        uint32_t live, held, pressed, released;
    } frames[] = {
        {kButtonLeft, kButtonLeft, kButtonLeft, 0},
        {kButtonLeft | kButtonSlow, kButtonLeft | kButtonSlow, kButtonSlow, 0},
        {kButtonSlow, kButtonSlow, 0, kButtonLeft},
        {0x10000u | kButtonShot, kButtonShot, kButtonShot, kButtonSlow},  // low 16 bits only
    };
    for (const auto& f : frames) {
        Frame(f.live);
        EXPECT_EQ(rec->TestHeld(~0u), f.held) << f.live;
        EXPECT_EQ(rec->TestPressed(~0u), f.pressed) << f.live;
        EXPECT_EQ(rec->gameReleased, f.released) << f.live;
    }
    // Held for 8 frames: held8; frame 26: the first repeat pulse.
    for (int n = 2; n <= 26; ++n) {
        Frame(kButtonShot);
        EXPECT_EQ(rec->gameHeld8 != 0, n >= 8) << n;
        EXPECT_EQ(rec->gameRepeat8 != 0, n == 26) << n;
    }
}

TEST_F(ReplayTest, ShotCountsAsFocusAfterNineFramesWhenTheOptionIsOn) {
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option);
        *rec = InputStateInf{};
        g_mother.config.options = option ? ConfigInf::kOptShotCountsAsFocus : 0u;
        ASSERT_NE(ReplayInf::Create(ReplayInf::kModeRecord), nullptr);
        g_replay->Enable();
        for (int n = 1; n <= 12; ++n) {
            Frame(kButtonShot);
            EXPECT_EQ((rec->gameHeld & kButtonSlow) != 0, option && n > 9) << n;
        }
    }
}

TEST_F(ReplayTest, WithoutAGameTheStepLeavesTheWordsAndPlaybackIsRefused) {
    ASSERT_NE(ReplayInf::Create(ReplayInf::kModeRecord), nullptr);
    g_gameTask = nullptr;
    Frame(kButtonUp);
    EXPECT_EQ(rec->gameHeld, 0u);
    EXPECT_EQ(ReplayInf::Create(ReplayInf::kModePlay), nullptr);
    EXPECT_EQ(g_replay, nullptr);
}

TEST_F(ReplayTest, TheModuleRowCreatesEnablesAndDestroysTheTask) {
    GameModuleRow row;
    replayFillModuleRow(row);
    GameBuildInf build;
    ASSERT_EQ(row.create(build), 0);
    ASSERT_NE(g_replay, nullptr);
    EXPECT_EQ(g_replay->frameCounter, -1);
    row.enable(0);
    EXPECT_EQ(g_replay->frameCounter, 0);
    row.destroy(0);
    EXPECT_EQ(g_replay, nullptr);
    build.replayMode = 1;
    EXPECT_NE(row.create(build), 0);
}

}  // namespace
