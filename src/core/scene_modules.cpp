#include "core/loading.h"
#include "core/mother.h"
#include "game/front.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "menu/keyconfig.h"
#include "menu/notice.h"
#include "menu/options.h"
#include "menu/stonemenu.h"
#include "menu/title.h"
#include "menu/trophy.h"
#include "player/stoneweapon.h"
#include "sprite/effect.h"

SceneModules ProgramSceneModules() {
    SceneModules m;
    m.createLoading = []() -> TaskInf* { return LoadingInf::Create(); };
    m.createGame = [](int replayMode) { GameInf::Create(replayMode); };
    m.deleteGame = [] {
        if (g_gameTask != nullptr) GameInf::Delete(g_gameTask);
    };
    m.createTitle = [](int startState) {
        // Only the way back from a game sets the entry mode; a plain switch
        // to the title keeps the run's.
        if (startState != 0) g_titleRun.entryMode = startState;
        TitleInf::Create();
    };
    m.deleteTitle = [] {
        if (g_title != nullptr) taskDelete(g_title);
    };
    m.gameReplayMode = [] { return g_gameTask != nullptr ? g_gameTask->GetReplayMode() : 0; };
    m.selectCurrentRecord = [] { g_gameState.stats.ReturnToStartStage(); };
    m.tearDown = [] {
        // Nothing is restarting any more: the game task's teardown drops
        // every module.
        g_gameState.SetMode(GameStateInf::kModeRestart | GameStateInf::kModeSpare1, 0);
        // The menus go first: each writes the configuration as it goes.
        if (KeyConfigTaskInf* keys = KeyConfigTaskInf::GetInstance()) taskDelete(keys);
        if (OptionTaskInf* options = OptionTaskInf::GetInstance()) taskDelete(options);
        if (g_gameTask != nullptr) GameInf::Delete(g_gameTask);
        // Then the title and loading tasks; the loading task's thread is
        // joined here, before the allocator and the sprite manager go.
        if (g_title != nullptr) taskDelete(g_title);
        if (g_loading != nullptr) taskDelete(g_loading);
        gameModuleRun(kGmReplay, kGmDestroy);
        gameModuleRun(kGmEffect, kGmDestroy);
        gameModuleRun(kGmWeaponStone, kGmDestroy);
        // Then the help screen and the notice pages.
        pageScreensDelete();
        gameModuleRun(kGmStageClear, kGmDestroy);
    };
    return m;
}

std::vector<LoadingModuleRow> ProgramLoadingModules() {
    return {frontLoadingRow(), effectLoadingRow(), weaponStoneLoadingRow(), stoneMenuLoadingRow(),
            trophyLoadingRow()};
}
