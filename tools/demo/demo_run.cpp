/*
 * Plays the program headless by stepping its own frame chain: each frame sets keys on the null
 * keyboard, runs one calc pass and waits out whatever loading that pass began. Open swaps paths,
 * module tables and key maps in the shared globals and must succeed before anything else is
 * called; Close undoes the set-up. Games, replays and the title are all entered by a scene request
 * to the supervisor, whose outcome is then read from the global tasks.
 */
#include "tools/demo/demo_run.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "core/config.h"
#include "core/func.h"
#include "core/loading.h"
#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/pad.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/replay.h"
#include "menu/nameentry.h"
#include "menu/title.h"
#include "platform/null/null_input.h"
#include "platform/platform.h"
#include "sprite/sprtlib.h"

namespace {

InputStateInf* Input() {
    return g_inputState[InputInf::kRecordPlayer1];
}

// The buttons of the keyboard map's slots, in slot order.
constexpr uint32_t kKeySlotBits[8] = {kButtonShot, kButtonBomb, kButtonSlow, kButtonPause,
                                      kButtonUp,   kButtonDown, kButtonLeft, kButtonRight};

// A new game's state; the preloaded modules keep their slots.
void FreshState() {
    // The whole state is replaced, so anything a caller wants in it, such as rank or character,
    // has to be set after this.
    const GameSideInf side = g_gameState.sides[0];
    g_gameState = GameStateInf();
    g_gameState.sides[0] = side;
}

}  // namespace

DemoRun::~DemoRun() {
    Close();
}

// Returns false so that a caller can fail and return in one expression. The log's text is added
// because a scene that fails to load usually gives its reason only there.
bool DemoRun::Fail(std::string why) {
    error_ = std::move(why);
    if (!g_log.Text().empty()) {
        error_ += '\n';
        error_ += g_log.Text();
    }
    return false;
}

bool DemoRun::Open(const std::string& archivePath, const std::string& dataFolder, bool gameMenus) {
    savedFolder_ = g_app.dataFolder;
    g_app.dataFolder = dataFolder;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(dataFolder) / "replay", ec);
    archivePath_ = archivePath;
    // The supervisor keeps a bare pointer into archivePath_, so the string must stay unchanged
    // until Close points the name at a literal again.
    g_mother.archiveName = archivePath_.c_str();
    g_mother.flags = 0x880;
    // Set before the first step that can fail, so that Close also cleans up after an Open that
    // stopped halfway.
    open_ = true;
    // Keys reach the game as in the program: pressed on the (null) keyboard
    // and read by the input task through the default map.
    keyboard_ = dynamic_cast<plat::NullInput*>(plat::Get().input);
    if (keyboard_ == nullptr) return Fail("the platform's input is not the null keyboard");
    // Frame presses the keys of the default map, so the game must read through that same map.
    g_mother.config.maps[0] = g_defaultInputMap;
    g_mother.config.maps[1] = g_defaultInputMap;
    if (g_inputTask == nullptr) {
        input_ = InputInf::Create();
        if (input_ == nullptr) return Fail("no input task");
    }
    g_gameModules = ProgramGameModules();
    if (!gameMenus) g_gameModules.rows[kGmPause] = GameModuleRow{};
    g_mother.modules = ProgramSceneModules();
    g_mother.modules.createLoading = {};  // games are entered directly
    for (const LoadingModuleRow& row : g_loadingModules) {
        if (row.preload && row.preload() != 0)
            return Fail(std::string("preload failed: ") + row.name);
    }
    // Finishes the preloaded sprites on this thread. Running out of ticks is not reported as a
    // failure here.
    for (int tick = 0; tick < 100000 && !g_sprtCtrl->IsAnimLoadDone(); ++tick)
        g_sprtCtrl->postloadAnimTick();
    if (g_mother.RegisterFuncs() != 0) return Fail("the supervisor's entries were refused");
    g_funcCtrl->RunCalc();
    return true;
}

void DemoRun::Close() {
    if (!open_) return;
    open_ = false;
    // Comes first because leaving a game is itself a scene request, which needs the supervisor and
    // its modules still in place.
    EndGame();
    // The supervisor deletes the input task it knows; ours, if another took
    // its place, goes here.
    if (input_ != nullptr && g_inputTask != input_) taskDelete(input_);
    input_ = nullptr;
    g_mother.Shutdown();
    g_mother.modules = {};
    gameModuleRun(kGmEffect, kGmDestroy);
    for (const LoadingModuleRow& row : g_loadingModules) {
        if (row.unload) row.unload();
    }
    g_gameModules = ProgramGameModules();
    // FreshState carries this side over from game to game, so the pointer would otherwise outlive
    // the unload above.
    g_gameState.sides[0].status = nullptr;
    g_mother.archiveName = "qelotr.dat";
    g_app.dataFolder = savedFolder_;
    *Input() = InputStateInf{};
    if (keyboard_ != nullptr) keyboard_->keys = {};
}

bool DemoRun::WaitForSetUp() {
    // The set-up runs on the sub thread and the title's sprites load on a
    // thread of the title's own; both wait for files this thread builds.
    // The frames the program would run meanwhile only wait: they are left
    // out, so a run takes as many frames on a busy machine as on a quiet one.
    const auto loading = [] {
        // An error in the log also ends the wait for the title, so true means that loading
        // stopped, not that it succeeded.
        return g_mother.subThread.IsRunning() ||
               (g_title != nullptr && !g_title->Ready() && !g_log.HasError());
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (loading()) {
        if (std::chrono::steady_clock::now() > deadline) return Fail("a set-up never ended");
        // Without these ticks the loading threads could wait for this thread until the deadline.
        if (g_sprtCtrl != nullptr) g_sprtCtrl->postloadAnimTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool DemoRun::Request(int scene, int from) {
    // The supervisor acts on a change of scene, so the scene being left is stated first; the
    // single calc pass then makes the switch.
    g_mother.curScene = from;
    g_mother.SetNextSceneRaw(scene);
    g_funcCtrl->RunCalc();
    return WaitForSetUp();
}

bool DemoRun::StartGame(int rank, int chara) {
    FreshState();
    g_gameState.SetStage(1);
    g_gameState.SetRank(rank);
    g_gameState.SetPlayerChara(chara);
    if (!Request(kSceneGame, kSceneTitle)) return false;
    // A finished wait says nothing about success, so the task itself is asked.
    if (g_gameTask == nullptr || g_gameTask->IsSetupFailed()) return Fail("the game did not start");
    if (g_replay == nullptr) return Fail("the game is not recorded");
    return true;
}

bool DemoRun::OpenTitle() {
    FreshState();
    return Request(kSceneTitle, kSceneLoading);
}

bool DemoRun::ConfirmIntoGame(int frames) {
    // Even frames press and odd ones release, so each press is a new one: 3000 frames give at most
    // 1500 confirmations.
    for (int f = 0; f < frames && !InGame(); ++f) Frame(f % 2 == 0 ? uint32_t{kButtonShot} : 0u);
    return InGame() || Fail("the menus never started a game");
}

bool DemoRun::StartReplay(const char* name) {
    FreshState();
    replaySetPlayName(name);
    if (replayPrepareStart(name) != 0) return Fail(std::string("cannot read ") + name);
    const bool started = Request(kSceneReplayFromTitle, kSceneTitle);
    replaySetPlayName(nullptr);
    if (!started) return false;
    if (g_gameTask == nullptr || !g_gameTask->IsReplay() || g_gameTask->IsSetupFailed())
        return Fail("the replay did not start");
    return true;
}

void DemoRun::EndGame() {
    if (g_gameTask != nullptr) Request(kSceneTitle, kSceneGame);
}

void DemoRun::Press(uint32_t keys) {
    Frame(keys);
    Frame(0);
}

bool DemoRun::EndName(const NameEntryInf& names) {
    if (names.Cursor() != NameEntryInf::kEndEntry) {
        Press(kButtonLeft);
        Press(kButtonUp);
    }
    if (names.Cursor() != NameEntryInf::kEndEntry) return false;
    Press(kButtonShot);
    return true;
}

void DemoRun::Frame(uint32_t keys) {
    const InputMapInf& map = g_defaultInputMap;
    // Every mapped key is written each frame, so one missing from `keys` is released. Shot with
    // left, for example, holds slots 0 and 6 and lets the other six go.
    for (int i = 0; i < 8; ++i)
        keyboard_->SetKey(map.slots[InputMapInf::kKeyboard + i], (keys & kKeySlotBits[i]) != 0);
    g_funcCtrl->RunCalc();
    WaitForSetUp();
}

bool DemoRun::InGame() const {
    return g_gameTask != nullptr && !g_gameTask->IsLoading();
}

bool DemoRun::Ended() const {
    return g_gameTask != nullptr && g_gameTask->TestFlag7();
}

uint64_t DemoRun::Hash() const {
    return g_gameTask != nullptr ? gameStateHash(g_gameTask->GetStageClock()) : 0;
}
