// The program's module table over the demo play and stage files, for tests
// that build stage 1 as a game start builds it and run its frames.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "bullet/hit.h"
#include "core/pad.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/stage.h"
#include "player/player.h"
#include "support/sprite_fixture.h"
#include "tools/lib/demo_module_game.h"
#include "tools/lib/demo_play.h"
#include "tools/lib/demo_stage.h"

class DemoGameTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        saved_ = g_gameModules;
        g_gameModules = ProgramGameModules();
        input_ = std::make_unique<InputInf>();
        std::vector<ArcSource> files = DemoPlayFiles();
        for (ArcSource& f : DemoStageFiles()) files.push_back(std::move(f));
        AddFiles(std::move(files));
    }
    void TearDown() override {
        gameModulesTearDown(GameTearDownInf{});
        g_gameModules = saved_;
        playerSetHooks(nullptr);
        g_hitCtrlHooks = nullptr;
        input_.reset();
        g_gameState.sides[0].status = nullptr;
        SpriteTest::TearDown();
    }

    // Stage 1's player, then its other modules, built on a loader thread as
    // a fresh game does, reset and recording as the game task starts a
    // stage; false when the set-up failed.
    bool BuildStageOne() {
        GameBuildInf build;
        build.row = stageGetRow(1);
        if (DemoBuildGameModules(build) != 0) return false;
        gameModulesResetStage();
        gameModuleRun(kGmReplay, kGmEnable);
        return true;
    }

    GameModuleTable saved_;
    std::unique_ptr<InputInf> input_;
};
