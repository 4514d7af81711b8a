// Play on the demo data through the program's module table: a player who
// stands still in the stage's volleys is grazed and hit, and the same seed
// plays the same game.
#include <gtest/gtest.h>

#include "core/log.h"
#include "core/mother.h"
#include "core/rand.h"
#include "demo_game_fixture.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/stage.h"
#include "player/player.h"
#include "support/play_status.h"
#include "tools/demo/demo_play.h"
#include "tools/demo/demo_stage.h"

namespace {

constexpr int kStillFrames = 1200;

class DemoContactTest : public DemoGameTest {
  protected:
    struct Outcome {
        uint64_t hash = 0;
        int lives = 0;
        int graze = 0;
    };
    // A game from a stage start with the given seed, the player standing
    // still for a while, then torn down.
    Outcome Play(uint32_t seed) {
        PlayerStatusInf& status = ResetPlayStatus();
        status.SetLives(3);
        status.SetPower(100);
        randGameplay().Seed(seed);
        Outcome out;
        const bool built = BuildStageOne();
        EXPECT_TRUE(built) << g_log.Text();
        if (!built) return out;
        g_gameModules.calls.spawnMain();
        gameModulesEnableStart();
        gameModuleRun(kGmWeaponStone, kGmEnable);
        // The modules run their frames while a game task is there.
        GameInf game;
        g_gameTask = &game;
        for (int i = 0; i < kStillFrames; ++i) RunFrame();
        g_gameTask = nullptr;
        out.hash = gameStateHash(kStillFrames);
        out.lives = status.GetLives();
        out.graze = status.GetGrazeTotal();
        gameModulesTearDown(GameTearDownInf{});
        return out;
    }
};

TEST_F(DemoContactTest, AStillPlayerIsGrazedAndHitAndTheSameSeedPlaysTheSameGame) {
    const Outcome first = Play(77);
    EXPECT_LT(first.lives, 3);
    EXPECT_GT(first.graze, 0);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
    const Outcome again = Play(77);
    EXPECT_EQ(again.hash, first.hash);
    EXPECT_EQ(again.lives, first.lives);
    EXPECT_EQ(again.graze, first.graze);
}

}  // namespace
