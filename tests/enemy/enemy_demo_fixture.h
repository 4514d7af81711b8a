// Fixture: stage 1 of the demo data built by the program's module table as a
// game start builds it, with the test's own functions added to the stage's
// script. The game task is in place and the stage's timeline is not started,
// so only the enemies the test spawns run, beside the program's player,
// bullets, lasers, items, hit objects, card and side panel.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "bullet/bullet.h"
#include "bullet/laser.h"
#include "core/log.h"
#include "core/rand.h"
#include "enemy/enemyctl.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/stage.h"
#include "support/play_status.h"
#include "tools/demo/demo_stage.h"
#include "tools/demo_game_fixture.h"

class EnemyDemoTest : public DemoGameTest {
  protected:
    void SetUp() override {
        DemoGameTest::SetUp();
        ASSERT_TRUE(LoadEffects());
        TickUntilLoaded();
    }
    void TearDown() override {
        End();
        gameSpeed = 1.0f;
        g_gameState.SetRank(0);
        DemoGameTest::TearDown();
    }

    // Stage 1's script with the functions `add` puts in, then the stage built
    // and started on the given rank.
    void Start(const std::function<void(EclFile&)>& add, int rank = 1) {
        EclFile script = DemoStage1Ecl();
        add(script);
        AddFile(stageGetRow(1)->script, script.Build());
        PlayerStatusInf& status = ResetPlayStatus();
        status.SetLives(3);
        g_gameState.SetRank(rank);
        randGameplay().Seed(5);
        // As the game task starts a stage.
        GameBuildInf build;
        build.row = stageGetRow(1);
        ASSERT_EQ(Build(build), 0) << g_log.Text();
        gameModuleRun(kGmBackground, kGmEnable);
        gameModulesResetStage();
        gameModuleRun(kGmReplay, kGmEnable);
        status.SetStoneEnemyThreshold(5000);  // no stone enemy comes out
        gameModulesEnableStart();
        g_gameTask = &game;
        enemies = gameGetEnemyCtrl(0);
        ASSERT_NE(enemies, nullptr);
    }
    // The game's modules torn down, as a game's end does.
    void End() {
        g_gameTask = nullptr;
        gameModulesTearDown(GameTearDownInf{});
        enemies = nullptr;
    }
    EnemyInf* Spawn(const char* function, FVector at = {0.0f, 100.0f, 0.0f}) {
        EnemyArgInf args;
        args.position = at;
        args.life = 100;
        return enemies->Spawn(function, args, nullptr);
    }
    // Frames of every module, the player kept from dying (which would clear
    // the field).
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            if (PlayerInf* p = gameGetPlayer(0)) p->SetInvincible(100);
            RunFrame();
        }
    }

    GameInf game;
    EnemyCtrlInf* enemies = nullptr;
};
