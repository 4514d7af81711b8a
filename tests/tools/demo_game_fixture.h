// The program's module table over the demo play and stage files, for tests
// that build a game's modules as a game start builds them and run its frames.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "bullet/hit.h"
#include "core/loading.h"
#include "core/pad.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/stage.h"
#include "player/player.h"
#include "sprite/effect.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_effect.h"
#include "tools/demo/demo_module_game.h"
#include "tools/demo/demo_play.h"
#include "tools/demo/demo_stage.h"

class DemoGameTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        saved_ = g_gameModules;
        g_gameModules = ProgramGameModules();
        input_ = std::make_unique<InputInf>();
        AddFiles(BuiltOnceJoined<DemoPlayFiles, DemoStageFiles>());
    }
    void TearDown() override {
        gameModulesTearDown(GameTearDownInf{});
        effectLoadingRow().unload();
        g_gameModules = saved_;
        playerSetHooks(nullptr);
        g_hitCtrlHooks = nullptr;
        input_.reset();
        g_gameState.sides[0].status = nullptr;
        SpriteTest::TearDown();
    }

    // The effect file added and side 0's spawner preloaded, as the loading
    // task does before any game; false when the preload failed.
    bool LoadEffects() {
        AddFiles(BuiltOnce<DemoEffectFiles>());
        return effectLoadingRow().preload() == 0;
    }

    // The player, then the other modules, built on a loader thread as a
    // fresh game does; 0 or -1.
    int Build(const GameBuildInf& build) { return DemoBuildGameModules(build); }

    // Stage 1 built, reset and recording as the game task starts a stage;
    // false when the set-up failed.
    bool BuildStageOne() {
        GameBuildInf build;
        build.row = stageGetRow(1);
        if (Build(build) != 0) return false;
        gameModulesResetStage();
        gameModuleRun(kGmReplay, kGmEnable);
        return true;
    }

    GameModuleTable saved_;
    std::unique_ptr<InputInf> input_;
};
