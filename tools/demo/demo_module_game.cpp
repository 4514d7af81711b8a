/*
 * Runs games on the program's global state: Open swaps the module table and loads what games
 * share, Start fills the status record and builds the modules, End tears them down and Close puts
 * the table back. Open comes first; Start may then be repeated, as it ends the game before it.
 * Building happens on a second thread while the calling thread keeps the sprite loads moving.
 */
#include "tools/demo/demo_module_game.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "core/loading.h"
#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/timer.h"
#include "game/gamestate.h"
#include "game/stage.h"
#include "player/player.h"
#include "player/stoneweapon.h"
#include "sprite/effect.h"
#include "sprite/sprtlib.h"
#include "tools/demo/demo_effect.h"
#include "tools/demo/demo_play.h"
#include "tools/demo/demo_stage.h"

namespace {

void TickUntilLoaded() {
    // Gives up silently after 1000 ticks; Open then judges by whether the stone manager exists.
    for (int i = 0; i < 1000 && g_sprtCtrl != nullptr && !g_sprtCtrl->IsAnimLoadDone(); ++i)
        g_sprtCtrl->postloadAnimTick();
}

// The game's set-up waits for files this thread builds; a load that never
// ends asks the program to quit instead of hanging.
template <class Work>
void RunOnLoader(Work work) {
    std::atomic<bool> done = false;
    std::thread loader([&] {
        work();
        done = true;
    });
    // The work can wait on these ticks, so running it on this thread would block it. The sleeps
    // alone make the limit at least two seconds.
    for (int tick = 0; !done && tick < 20000; ++tick) {
        if (g_sprtCtrl != nullptr) g_sprtCtrl->postloadAnimTick();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // Asked before the join, which has no time limit and gets no more ticks.
    if (!done) g_mother.SetQuitRequest(1);
    loader.join();
}

}  // namespace

int DemoBuildGameModules(const GameBuildInf& build) {
    int result = -1;
    RunOnLoader([&] {
        result = gameModuleRun(kGmPlayer, kGmCreate, build);
        if (result == 0) result = gameModulesBuild(build, 0);
    });
    // Read only after the join inside RunOnLoader, so a plain int is enough.
    return result;
}

std::vector<ArcSource> DemoModuleGame::Files() {
    std::vector<ArcSource> files = DemoPlayFiles();
    // Taken by value because an initializer list's elements are const and could not be moved from.
    for (std::vector<ArcSource> more : {DemoStageFiles(), DemoEffectFiles()})
        for (ArcSource& f : more) files.push_back(std::move(f));
    return files;
}

bool DemoModuleGame::Fail(std::string why) {
    error_ = std::move(why);
    if (!g_log.Text().empty()) {
        error_ += '\n';
        error_ += g_log.Text();
    }
    return false;
}

bool DemoModuleGame::Open() {
    saved_ = g_gameModules;
    g_gameModules = ProgramGameModules();
    // Set before the preloads, so Close also cleans up after an Open that failed halfway.
    open_ = true;
    if (effectLoadingRow().preload() != 0) return Fail("the effects cannot be loaded");
    if (weaponStoneLoadingRow().preload() != 0) return Fail("no stone manager");
    TickUntilLoaded();
    weapons_ = gameGetWeaponStone(0);
    if (weapons_ == nullptr) return Fail("no stone manager");
    return true;
}

void DemoModuleGame::Close() {
    if (!open_) return;
    open_ = false;
    End();
    weaponStoneLoadingRow().unload();
    effectLoadingRow().unload();
    g_gameModules = saved_;
    playerSetHooks(nullptr);
    g_gameState.sides[0].status = nullptr;
    weapons_ = nullptr;
}

bool DemoModuleGame::Start(int chara, const int (&stones)[4], int level, int row) {
    End();
    g_gameState.stats = GameStatsInf{};
    PlayerStatusInf& status = g_gameState.stats.status[0];
    status.Reset(0);
    status.SetMaxLives(7);
    status.SetMaxBombs(7);
    g_gameState.BindStatus(0);
    gameSpeed = 1.0f;  // as a game's set-up leaves it
    status.SetChara(chara);
    status.SetLives(3);
    status.SetPower(level * 100);
    for (int p = 0; p < 4; ++p) status.SetSlotStone(p, stones[p]);
    stageSetCurrentRow(row);
    GameBuildInf build;
    build.row = stageGetRow(row);
    const int result = DemoBuildGameModules(build);
    // Set even when the build failed, so End tears down whatever was built.
    started_ = true;
    if (result != 0) return Fail("the game's modules could not be built");
    g_gameModules.calls.rebuildStones(chara);
    gameModulesResetStage();
    gameModulesEnableStart();
    gameModuleRun(kGmWeaponStone, kGmEnable);
    player_ = gameGetPlayer(0);
    if (player_ == nullptr) return Fail("no player");
    // Points into this object, so End must clear it before the object goes; the destructor sees to
    // that through Close.
    g_gameTask = &game_;
    return true;
}

void DemoModuleGame::End() {
    if (!started_) return;
    started_ = false;
    g_gameTask = nullptr;
    gameModulesTearDown(GameTearDownInf{});
    player_ = nullptr;
}
