// A game on the demo data reached as the program reaches it: its loading rows
// preloaded, the game started through the scene switch and its module table
// (DemoRun), then played frame by frame with keys held on the null keyboard.
#pragma once

#include <functional>
#include <vector>

#include "core/pad.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "support/build_demo_data.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_run.h"

class DemoRunTest : public SpriteTest {
  protected:
    static constexpr int kEasy = 0;

    void SetUp() override {
        SpriteTest::SetUp();
        AddFiles(Files());
        ASSERT_TRUE(run.Open((dir / "test.dat").string(), dir.str(), GameMenus())) << run.error();
    }
    void TearDown() override {
        run.Close();
        SpriteTest::TearDown();
    }

    // The archive's files; a test may change some of them.
    virtual std::vector<ArcSource> Files() { return BuildDemoDataFiles(); }
    // Whether the in-game menus take part (DemoRun::Open).
    virtual bool GameMenus() const { return false; }

    // A new game on Easy with the character, played until its first stage
    // has started and run a frame.
    bool StartPlay(int chara = 0) {
        if (!run.StartGame(kEasy, chara)) return false;
        return FramesUntil(
            [this] {
                return run.InGame() && g_gameTask->GetStageClock() > 0 &&
                       gameGetPlayer(0) != nullptr;
            },
            600);
    }
    // Frames with `keys` held until `done` holds (checked before each frame),
    // at most `limit` of them; whether it held.
    bool FramesUntil(const std::function<bool()>& done, int limit, uint32_t keys = 0) {
        for (int f = 0; f < limit; ++f) {
            if (done()) return true;
            run.Frame(keys);
        }
        return done();
    }
    void Frames(int n, uint32_t keys = 0) {
        for (int f = 0; f < n; ++f) run.Frame(keys);
    }
    PlayerInf* Player() const { return gameGetPlayer(0); }
    PlayerStatusInf& Status() const { return g_gameState.stats.status[0]; }

    DemoRun run;
};
