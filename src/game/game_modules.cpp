/*
 * Connects the game task to its modules through a table of callbacks: a row per module for its
 * life cycle, and single calls for sound, the loading mark, fades and scores. The table is filled
 * at program start, and gameModuleRun picks the callback for a module and operation. Fixed step
 * lists on top of it set the order in which a stage is built, reset, enabled and torn down.
 * GameInf builds during its set-up, resets and then enables at stage start, and tears down in its
 * destructor. What a tear-down keeps, the next build has to take up again, so change those lists
 * together.
 */
#include "game/game_modules.h"

#include <span>

#include "bullet/bullet.h"
#include "bullet/hit.h"
#include "bullet/item.h"
#include "bullet/laser.h"
#include "core/mother.h"
#include "core/screen.h"
#include "core/soundmgr.h"
#include "enemy/card.h"
#include "enemy/enemyctl.h"
#include "enemy/stoneenemy.h"
#include "game/background.h"
#include "game/front.h"
#include "game/gamestate.h"
#include "game/replay.h"
#include "game/score.h"
#include "game/smallscore.h"
#include "game/stage.h"
#include "game/stageclear.h"
#include "player/bomb.h"
#include "player/play_hooks.h"
#include "player/player.h"
#include "menu/options.h"
#include "menu/pause.h"
#include "menu/stonemenu.h"
#include "menu/trophy.h"
#include "player/stoneweapon.h"
#include "sprite/ascii.h"
#include "sprite/effect.h"

namespace {

// The stage row's script; none without a row.
const char* StageScript(const GameBuildInf& b) {
    return b.row != nullptr ? b.row->script : nullptr;
}

}  // namespace

// The table is returned by value, so no callback may hold a reference to t or r. The lambdas here
// capture copies or nothing, and look up globals and controllers only when called.
GameModuleTable ProgramGameModules() {
    GameModuleTable t;
    GameModuleRow* r = t.rows;
    // Each module fills its row here when it joins the program: replay (its
    // enable is the stage transition), background (create: the row's .std in
    // slot 0; release: slot 1 deleted, slot 0 moved there), side panel
    // (resume: LoadStageFiles; release: ReleaseStageFiles), enemy controller
    // (resume: ResetList with the row's .ecl; reset: Clear), effects (release:
    // Clear), stone weapons (release: Stop), and so on.
    r[kGmReplay].name = "replay";
    replayFillModuleRow(r[kGmReplay]);
    backgroundFillModuleRow(r[kGmBackground], t.calls);
    frontFillModuleRow(r[kGmFront]);
    r[kGmBullets].name = "bullets";
    bulletFillModuleRow(r[kGmBullets]);
    r[kGmItems].name = "items";
    itemFillModuleRow(r[kGmItems]);
    r[kGmLasers].name = "lasers";
    laserFillModuleRow(r[kGmLasers]);
    r[kGmPause].name = "pause";
    pauseFillModuleRow(r[kGmPause], t.calls);
    optionsFillPauseHooks(pauseHooks());
    smallScoreFillModuleRow(r[kGmSmallScore]);
    r[kGmStoneEnemy].name = "stoneenemy";
    stoneEnemyFillModuleRow(r[kGmStoneEnemy]);
    r[kGmEnemyCtrl].name = "enemyctrl";
    r[kGmEnemyCtrl].create = [](const GameBuildInf& b) {
        return EnemyCtrlInf::Create(b.side, StageScript(b)) != nullptr ? 0 : -1;
    };
    // A restart of play takes the kept controller up again.
    r[kGmEnemyCtrl].resume = [create = r[kGmEnemyCtrl].create](const GameBuildInf& b) {
        // The captured create is a copy taken when the row was filled, so replacing the row's
        // create later does not change this fallback. With a controller still present, only its
        // list is reset to the row's script.
        EnemyCtrlInf* ctrl = gameGetEnemyCtrl(b.side);
        if (ctrl == nullptr) return create(b);
        ctrl->ResetList(StageScript(b));
        return 0;
    };
    // The step lists run without asking whether a controller exists, so these callbacks look it up
    // each time and do nothing when the side has none.
    r[kGmEnemyCtrl].reset = [](int side) {
        if (EnemyCtrlInf* ctrl = gameGetEnemyCtrl(side)) ctrl->Clear();
    };
    r[kGmEnemyCtrl].enable = [](int side) {
        if (EnemyCtrlInf* ctrl = gameGetEnemyCtrl(side)) ctrl->Enable();
    };
    r[kGmEnemyCtrl].disable = [](int side) {
        if (EnemyCtrlInf* ctrl = gameGetEnemyCtrl(side)) ctrl->Disable();
    };
    r[kGmEnemyCtrl].destroy = [](int side) { EnemyCtrlInf::DeleteForSide(side); };
    r[kGmBomb].name = "bomb";
    bombFillModuleRow(r[kGmBomb]);
    r[kGmCard].name = "card";
    cardFillModuleRow(r[kGmCard]);
    r[kGmPlayer].name = "player";
    playerFillModuleRow(r[kGmPlayer], t.calls);
    // The game's player reaches the modules built so far through the game's
    // hooks, its shots' hit objects reach the shots, and its bombs the side
    // panel and the lasers.
    r[kGmPlayer].create = [create = r[kGmPlayer].create](const GameBuildInf& b) {
        // The hooks are in place before the player's own create runs. The captured copy is taken
        // before the row is overwritten, so this calls the function playerFillModuleRow set and
        // not itself. GameInf::Init runs it only on a fresh start; later stages keep the player
        // and these hooks.
        playerSetHooks(&playHooks());
        g_hitCtrlHooks = &playHitHooks();
        bombSetHooks(&playBombHooks());
        return create(b);
    };
    r[kGmHitCtrl].name = "hitctrl";
    hitFillModuleRow(r[kGmHitCtrl]);
    r[kGmEffect].name = "effect";
    effectFillModuleRow(r[kGmEffect], t.calls);
    r[kGmWeaponStone].name = "weaponstone";
    weaponStoneFillModuleRow(r[kGmWeaponStone], t.calls);
    r[kGmStoneMenu].name = "stonemenu";
    stoneMenuFillModuleRow(r[kGmStoneMenu]);
    stageClearFillModuleRow(r[kGmStageClear]);

    // Modules filled above with t.calls may already have put entries here. An assignment from this
    // point on replaces an earlier one to the same entry.
    GameCalls& c = t.calls;
    c.bgmStop = [] { g_mother.BgmStop(); };
    c.bgmLoad = [](int slot, const char* name) { g_mother.BgmLoad(slot, name); };
    c.bgmPlay = [](int track, int heardIndex) { g_mother.BgmPlay(track, heardIndex); };
    c.forgetBgmName = [] { g_soundManager.ClearBgmName(); };
    c.stopSoundEffects = [] { g_soundManager.StopAllChannels(); };
    c.soundQueueEmpty = [] { return g_soundManager.QueueSettled(); };
    c.interruptText = [](int n) {
        // The printer's one scripted sprite is its loading mark.
        if (g_ascii != nullptr) {
            SprtID mark = g_ascii->LoadingMark();
            if (mark.id != 0) mark.Interrupt(n);
        }
    };
    c.showLoading = [](int x, int y) {
        if (g_ascii != nullptr) g_ascii->ShowLoading(static_cast<float>(x), static_cast<float>(y));
    };
    c.hideLoading = [] {
        if (g_ascii != nullptr) g_ascii->HideLoading();
    };
    c.screenFade = [](int kind, int frames, int r, int g, int b, int priority) {
        // Each part is cut to 8 bits, so 256 becomes 0 and cannot spill into its neighbour. For
        // example, r 255, g 128, b 0 packs to 0xff8000.
        const int rgb = (r & 0xff) << 16 | (g & 0xff) << 8 | (b & 0xff);
        ScreenInf::Create(kind, frames, rgb, 0, 0, priority);
    };
    c.clearScreenHold = [] { g_screenHold = 0; };
    // Counts down to 0 and stays there: a hold of 3 is gone after three ticks. GameInf::Calc
    // returns before this call while loading or paused, so the hold does not run down then.
    c.tickScreenHold = [] {
        if (g_screenHold != 0) --g_screenHold;
    };
    // GameInf calls this after the stage reset, which clears the controller, and before the enable
    // steps, so "main" is spawned before the controller is switched on.
    c.spawnMain = [] {
        if (EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0)) ctrl->Spawn("main", EnemyArgInf{}, nullptr);
    };
    // A missing controller counts as no action, so GameInf::IsEnemyCtrlIdle then returns 1.
    c.enemyActionFlag = [] {
        const EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
        return ctrl != nullptr && ctrl->GetBombEnable() != 0;
    };
    scoreFillGameCalls(c);
    frontFillGameCalls(c);
    trophyFillGameCalls(c);
    return t;
}

// Built during static initialization, whose order between source files is not fixed. The fill
// functions must therefore not depend on another file's dynamically initialized globals.
GameModuleTable g_gameModules = ProgramGameModules();

// Only create and resume can report failure. An empty callback or a module number out of range
// counts as success, so a list may name a module that has nothing to do for a step.
int gameModuleRun(GameModuleId module, GameModuleOp op, const GameBuildInf& build) {
    if (module < 0 || module >= kGmModuleCount) return 0;
    const GameModuleRow& row = g_gameModules.rows[module];
    auto call = [&](const std::function<void(int)>& f) {
        if (f) f(build.side);
        return 0;
    };
    switch (op) {
        case kGmCreate:
            return row.create ? row.create(build) : 0;
        case kGmResume:
            return row.resume ? row.resume(build) : 0;
        case kGmReset:
            return call(row.reset);
        case kGmEnable:
            return call(row.enable);
        case kGmDisable:
            return call(row.disable);
        case kGmRelease:
            return call(row.release);
        case kGmDestroy:
            return call(row.destroy);
    }
    return 0;
}

namespace {

// One entry of a step list. Array order is execution order.
struct GameStep {
    GameModuleId module;
    GameModuleOp op;
};

// Set-up.
constexpr GameStep kBuildFresh[] = {
    {kGmReplay, kGmCreate},  {kGmBackground, kGmCreate}, {kGmFront, kGmCreate},
    {kGmBullets, kGmCreate}, {kGmItems, kGmCreate},      {kGmLasers, kGmCreate},
    {kGmPause, kGmCreate},   {kGmSmallScore, kGmCreate}, {kGmStoneEnemy, kGmCreate},
};
// Player, lasers, small score and stone enemies are missing here because kTearDownNextStage leaves
// them alive.
constexpr GameStep kBuildNextStage[] = {
    {kGmReplay, kGmResume},
    {kGmFront, kGmResume},
    {kGmBackground, kGmCreate},
};
// Common to both kinds of build, since kTearDownTail destroys bomb and card on every tear-down.
constexpr GameStep kBuildTail[] = {
    {kGmBomb, kGmCreate},
    {kGmCard, kGmCreate},
};

// Stage start and restart.
constexpr GameStep kResetStage[] = {
    {kGmBullets, kGmReset},   {kGmPlayer, kGmReset}, {kGmItems, kGmReset},
    {kGmEnemyCtrl, kGmReset}, {kGmLasers, kGmReset},
};
// Stone weapons and stone menu are left out: GameInf::StageStart enables them itself, after hiding
// the loading mark.
constexpr GameStep kEnableStart[] = {
    {kGmFront, kGmEnable},      {kGmPause, kGmEnable},   {kGmHitCtrl, kGmEnable},
    {kGmPlayer, kGmEnable},     {kGmBullets, kGmEnable}, {kGmEnemyCtrl, kGmEnable},
    {kGmItems, kGmEnable},      {kGmLasers, kGmEnable},  {kGmBomb, kGmEnable},
    {kGmSmallScore, kGmEnable}, {kGmCard, kGmEnable},    {kGmEffect, kGmEnable},
};
// The hit objects stay on from the stage before; the stone weapons and the
// stone menu come with the rest.
constexpr GameStep kEnableRestart[] = {
    {kGmFront, kGmEnable},      {kGmPause, kGmEnable},     {kGmPlayer, kGmEnable},
    {kGmBullets, kGmEnable},    {kGmEnemyCtrl, kGmEnable}, {kGmItems, kGmEnable},
    {kGmLasers, kGmEnable},     {kGmEffect, kGmEnable},    {kGmBomb, kGmEnable},
    {kGmSmallScore, kGmEnable}, {kGmCard, kGmEnable},      {kGmWeaponStone, kGmEnable},
    {kGmStoneMenu, kGmEnable},
};

// Tear-down.
constexpr GameStep kTearDownFull[] = {
    {kGmReplay, kGmDestroy},     {kGmBackground, kGmDestroy}, {kGmPause, kGmDestroy},
    {kGmFront, kGmDestroy},      {kGmPlayer, kGmDestroy},     {kGmBullets, kGmDestroy},
    {kGmItems, kGmDestroy},      {kGmLasers, kGmDestroy},     {kGmSmallScore, kGmDestroy},
    {kGmStoneEnemy, kGmDestroy},
};
// The background is released, not destroyed, so the old one can still fade out over the next
// stage's start. Bullets, pause and replay are only switched off and come back through the later
// resume and enable steps.
constexpr GameStep kTearDownNextStage[] = {
    {kGmFront, kGmRelease},   {kGmBackground, kGmRelease}, {kGmPause, kGmDisable},
    {kGmBullets, kGmDisable}, {kGmReplay, kGmDisable},     {kGmItems, kGmReset},
};
constexpr GameStep kTearDownTail[] = {
    {kGmEffect, kGmRelease},      {kGmBomb, kGmDestroy},        {kGmCard, kGmDestroy},
    {kGmWeaponStone, kGmRelease}, {kGmWeaponStone, kGmDisable}, {kGmStoneMenu, kGmDisable},
};

// Runs the steps in order; creation steps stop at the first failure.
int Run(std::span<const GameStep> steps, const GameBuildInf& build = {},
        GameModuleId skip = kGmModuleCount) {
    // The default skip value matches no module. A failure leaves the earlier steps done: nothing
    // is rolled back here, and the failed task's tear-down has to remove them.
    for (const GameStep& step : steps) {
        if (step.module == skip) continue;
        if (gameModuleRun(step.module, step.op, build) != 0) return -1;
    }
    return 0;
}

}  // namespace

// The player is not in these lists; on a fresh start GameInf::Init creates it beforehand. The mode
// bits must still be as the last tear-down left them, which is why Init clears them only after
// this call.
int gameModulesBuild(const GameBuildInf& build, uint32_t modeBits) {
    const bool nextStage = modeBits & GameStateInf::kModeSeamless;
    if (Run(nextStage ? std::span<const GameStep>(kBuildNextStage) : kBuildFresh, build) != 0)
        return -1;
    // Pairs with keepEnemyCtrl. On a restart the old task resets the controller instead of
    // destroying it, and resume then gives it the script again, or creates one if none is left.
    const bool restart = modeBits & GameStateInf::kModeRestart;
    if (gameModuleRun(kGmEnemyCtrl, restart ? kGmResume : kGmCreate, build) != 0) return -1;
    return Run(kBuildTail, build);
}

void gameModulesResetStage() {
    Run(kResetStage);
}

void gameModulesEnableStart() {
    Run(kEnableStart);
}

void gameModulesEnableRestart() {
    Run(kEnableRestart);
}

// nextStage takes precedence: keepReplay matters only for the full list, as the next-stage list
// merely disables the replay. The enemy controller is decided separately, between the chosen list
// and the common tail.
void gameModulesTearDown(const GameTearDownInf& how) {
    if (how.nextStage) {
        Run(kTearDownNextStage);
    } else {
        Run(kTearDownFull, {}, how.keepReplay ? kGmReplay : kGmModuleCount);
    }
    gameModuleRun(kGmEnemyCtrl, how.keepEnemyCtrl ? kGmReset : kGmDestroy);
    Run(kTearDownTail);
}
