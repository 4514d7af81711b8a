// The play trace: off unless asked for, one line per 60 frames of play with
// side 0's counts.
#include "game/playtrace.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "support/play_status.h"

namespace {

// Fills the shared play status and game state with known counts, then checks that the trace turns
// them into one exact log line. The fixture gives the test an empty log, and teardown switches the
// trace off and clears the globals, since both outlive the test.
class PlayTraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_log = LogInf();
        PlayerStatusInf& s = ResetPlayStatus();
        s.SetBombs(3);
        s.SetPower(250);
        s.SetGrazeTotal(41);
        s.AddScore(12340);
        s.AddDefeatCount(7);
        s.SetStoneCharge(90);
        g_gameState.SetStageCounter(1);
        g_gameState.credits = 2;
    }
    void TearDown() override {
        playTraceSetEnabled(false);
        g_gameState.SetStageCounter(0);
        g_gameState.credits = 0;
        g_gameState.sides[0].status = nullptr;
        g_log = LogInf();
    }
};

TEST_F(PlayTraceTest, OneLinePerSecondOfPlayWhileOn) {
    const std::string line =
        "play 2s: lives 2 bombs 3 power 250 graze 41 score 12340 defeated 7 bullets 0 lasers 0 "
        "dialogue 0 logo 0 card -1 boss 0 charge 90 attack 0 counter 0 stoneEnemy 0 clear -1 "
        "continues 1 credits 2 fps 0.0";
    EXPECT_EQ(playTraceLine(2), line);
    playTraceSetEnabled(true);
    // Sixty calls yield a single line: of frames 61 to 120 only 120 is a multiple of 60, and 120 /
    // 60 gives the 2s in the text.
    for (int frame = 61; frame <= 120; ++frame) playTraceFrame(frame);
    EXPECT_EQ(g_log.Text(), line + "\r\n");
    EXPECT_FALSE(g_log.HasError());
    playTraceSetEnabled(false);
    playTraceFrame(180);
    EXPECT_EQ(g_log.Text(), line + "\r\n");
}

}  // namespace
