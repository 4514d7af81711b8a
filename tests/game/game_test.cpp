// The game task entered through the scene switch: its set-up on the sub
// thread, the stage clock, and the ways a stage and a game end. The game's
// modules are stand-ins in the module table that write what is done to them
// into one list.
#include "game/game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/func.h"
#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/rand.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/stage.h"
#include "player/player.h"
#include "sprite/sprtlib.h"
#include "support/sprite_fixture.h"
#include "support/worker_wait.h"

namespace {

using Log = std::vector<std::string>;

// Only declared for this file's tests, so expected logs can be written as sums of named pieces.
// The left side is taken by value and returned, which lets a long chain of sums pass one growing
// list along instead of changing any of the constants.
Log operator+(Log a, const Log& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Calls made every frame; most tests leave them out.
const std::set<std::string> kPerFrame = {"updateScore", "dropFadedBackground", "tickScreenHold"};

// What the modules were asked to do, from either thread.
class Recorder {
  public:
    // May be called from the main thread or the sub thread, so the list and the flag are both
    // guarded by the mutex. Only names ending in ".create" count as proof of building off the main
    // thread. The check reads the entry before it is moved into the list; after the move its text
    // is gone.
    void Add(std::string entry) {
        std::lock_guard lock(mutex_);
        if (std::this_thread::get_id() != mainThread_ && entry.ends_with(".create"))
            builtOffMainThread_ = true;
        log_.push_back(std::move(entry));
    }
    // The entry is logged before its result is decided, so a creation that fails still shows up as
    // attempted. Add has given the mutex back by the time it is locked here. The mutex is not
    // recursive, so calling Add while holding it would deadlock.
    int Create(const std::string& entry) {
        Add(entry);
        std::lock_guard lock(mutex_);
        return failing.count(entry) ? -1 : 0;
    }
    // The entries so far (without the per-frame calls unless asked), emptied.
    Log Take(bool perFrame = false) {
        // Everything is emptied whichever form is asked for: per-frame calls left out of the
        // result are lost, not kept for a later Take. A test that wants to count them must pass
        // true on the call that covers those frames.
        std::lock_guard lock(mutex_);
        Log out;
        for (std::string& e : log_) {
            if (perFrame || !kPerFrame.count(e)) out.push_back(std::move(e));
        }
        log_.clear();
        return out;
    }
    bool BuiltOffMainThread() {
        std::lock_guard lock(mutex_);
        return builtOffMainThread_;
    }
    // A set-up that starts while the frame creating its task runs is held at
    // its first call into the modules until that frame has ended. Otherwise a
    // quick set-up may end inside the frame, whose pass then runs the task's
    // newly enabled entry at once: the stage would start before the test's
    // first frame. A stop or a quit lets a held set-up go, so a frame that
    // deletes the task never waits for it.
    void HoldSetUp() { held_ = true; }
    void ReleaseSetUp() { held_ = false; }
    void PassHold() const {
        while (held_ && !ThreadInf::StopRequestedHere() && g_mother.QuitRequest() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Holds whole log entries such as "card.create" or "enemyctrl.resume", so a creation and a
    // take-over of the same module can be made to fail separately. Tests fill it before the set-up
    // starts, since that write does not take the mutex.
    std::set<std::string> failing;  // creations that fail
    // Atomic so that a test can flip it between frames without the mutex, whichever thread the
    // module call comes from.
    std::atomic<bool> fading{false};
    std::atomic<bool> enemyActive{false};
    // Plain fields, read by loadEquipment on the sub thread. They must be set before the scene is
    // requested and left alone until the set-up has ended.
    bool haveEquipment = false;
    int equipment[4] = {};

  private:
    std::mutex mutex_;
    Log log_;
    // Taken when the fixture is constructed, which happens on the thread that runs the test and
    // its frames. That makes it the reference every entry's thread is compared with.
    std::thread::id mainThread_ = std::this_thread::get_id();
    bool builtOffMainThread_ = false;
    std::atomic<bool> held_{false};
};

// Writes a call the way the expected logs spell it: name "bgmPlay" with 0 and 1 gives
// "bgmPlay(0,1)". Booleans become 0 or 1, so countClear(1) means that noContinue was true.
std::string Args(const std::string& name, std::initializer_list<long long> args) {
    std::string s = name + "(";
    bool first = true;
    for (long long a : args) {
        s += (first ? "" : ",") + std::to_string(a);
        first = false;
    }
    return s + ")";
}

// Starts from the program's own table, so row order and row names are the real ones, then replaces
// what the rows and calls do. The functions keep a reference to the recorder, so the table must be
// taken out of g_gameModules before the recorder is destroyed; TearDown does that.
GameModuleTable RecordingTable(Recorder& rec) {
    GameModuleTable t = ProgramGameModules();
    for (GameModuleRow& row : t.rows) {
        // Each function below captures its own copy of this string. A reference would dangle as
        // soon as the loop moved on to the next row.
        const std::string name = row.name;
        row.create = [&rec, name](const GameBuildInf&) { return rec.Create(name + ".create"); };
        row.resume = [&rec, name](const GameBuildInf&) { return rec.Create(name + ".resume"); };
        row.reset = [&rec, name](int) { rec.Add(name + ".reset"); };
        row.enable = [&rec, name](int) { rec.Add(name + ".enable"); };
        row.disable = [&rec, name](int) { rec.Add(name + ".disable"); };
        row.release = [&rec, name](int) { rec.Add(name + ".release"); };
        row.destroy = [&rec, name](int) { rec.Add(name + ".destroy"); };
    }
    GameCalls& c = t.calls;
    c.loadEquipment = [&rec](int chara, int stones[4]) {
        rec.PassHold();  // the set-up's first call
        rec.Add(Args("loadEquipment", {chara}));
        // The stones are handed over even when the answer is false, so a test that sets no
        // equipment supplies four zeros together with "nothing found".
        for (int i = 0; i < 4; ++i) stones[i] = rec.equipment[i];
        return rec.haveEquipment;
    };
    // The two kinds of record give different scores, so the high score a game ends up with shows
    // which one was looked up: 777 for ordinary play, 555 for a spell card. Both give the digit 3,
    // which makes the 0 expected in spell practice the set-up's own doing.
    c.findHiScore = [&rec](const GameRecordKey&, bool spell) {
        rec.Add(Args("findHiScore", {spell}));
        return spell ? GameHiScore{555, 3} : GameHiScore{777, 3};
    };
    c.countPlay = [&rec](const GameRecordKey&) { rec.Add("countPlay"); };
    c.saveScore = [&rec] { rec.Add("saveScore"); };
    // The score is unsigned 64-bit and would be a narrowing conversion inside the braces, which
    // does not compile, hence the cast.
    c.storeCardBest = [&rec](const GameRecordKey& key, uint64_t score) {
        rec.Add(Args("storeCardBest", {key.practiceCard, static_cast<long long>(score)}));
    };
    c.markAllClear = [&rec](int stone) { rec.Add(Args("markAllClear", {stone})); };
    c.countClear = [&rec](const GameRecordKey&, bool noContinue) {
        rec.Add(Args("countClear", {noContinue}));
    };
    c.markPracticeCleared = [&rec](int rank, int stage) {
        rec.Add(Args("markPracticeCleared", {rank, stage}));
    };
    c.award = [&rec](int n) { rec.Add(Args("award", {n})); };
    c.bgmStop = [&rec] { rec.Add("bgmStop"); };
    c.bgmLoad = [&rec](int slot, const char* name) {
        rec.Add("bgmLoad(" + std::to_string(slot) + "," + name + ")");
    };
    c.bgmPlay = [&rec](int track, int heard) { rec.Add(Args("bgmPlay", {track, heard})); };
    c.forgetBgmName = [&rec] { rec.Add("forgetBgmName"); };
    c.stopSoundEffects = [&rec] { rec.Add("stopSoundEffects"); };
    // Answers true at once, as effectReady does, so the set-up passes these points on its first
    // question and each name appears a single time in the expected logs.
    c.soundQueueEmpty = [&rec] {
        rec.Add("soundQueueEmpty");
        return true;
    };
    c.interruptText = [&rec](int n) { rec.Add(Args("interruptText", {n})); };
    c.showLoading = [&rec](int x, int y) { rec.Add(Args("showLoading", {x, y})); };
    c.hideLoading = [&rec] { rec.Add("hideLoading"); };
    c.screenFade = [&rec](int kind, int frames, int r, int g, int b, int priority) {
        rec.Add(Args("screenFade", {kind, frames, r, g, b, priority}));
    };
    c.clearScreenHold = [&rec] { rec.Add("clearScreenHold"); };
    c.tickScreenHold = [&rec] { rec.Add("tickScreenHold"); };
    c.updateScore = [&rec] { rec.Add("updateScore"); };
    c.noticeLeave = [&rec] { rec.Add("noticeLeave"); };
    c.markPanelAllClear = [&rec] { rec.Add("markPanelAllClear"); };
    // Records nothing, like enemyActionFlag. These two are plain questions, and how often they are
    // asked is not part of what the tests fix.
    c.hasFadingBackground = [&rec] { return rec.fading.load(); };
    c.startCrossFade = [&rec] { rec.Add("startCrossFade"); };
    c.dropFadedBackground = [&rec] { rec.Add("dropFadedBackground"); };
    c.openEndMenu = [&rec] { rec.Add("openEndMenu"); };
    c.openPracticeEndMenu = [&rec] { rec.Add("openPracticeEndMenu"); };
    c.spawnMain = [&rec] { rec.Add("spawnMain"); };
    c.enemyActionFlag = [&rec] { return rec.enemyActive.load(); };
    c.setupOptions = [&rec](int level) { rec.Add(Args("setupOptions", {level})); };
    c.releaseOptionSprites = [&rec] { rec.Add("releaseOptionSprites"); };
    c.rebuildStones = [&rec](int chara) { rec.Add(Args("rebuildStones", {chara})); };
    c.effectReady = [&rec] {
        rec.Add("effectReady");
        return true;
    };
    return t;
}

// Runs `step`; if it never returns, ends the test program with a message
// rather than leaving the run stalled.
template <class F>
void WithoutHanging(const char* what, F step) {
    // The step runs on the calling thread, because the frames in it belong to the main thread;
    // only the watching is done on another one. The flag is what ends the watch, so a step that
    // finishes before the watchdog starts waiting is still noticed.
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // With a predicate the wait returns the value of done, so a spurious wake-up neither ends
        // the watch early nor counts as a timeout. False means that the full 60 seconds passed
        // without the step returning.
        if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
            std::fprintf(stderr, "%s never returned\n", what);
            // Ends the process without running destructors or exit handlers. The main thread is
            // stuck inside the step at this point, and an orderly exit could get stuck on the same
            // thing.
            std::_Exit(1);
        }
    });
    step();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
}

// Only the creations and take-overs of a log.
Log Built(const Log& log) {
    Log out;
    for (const std::string& e : log) {
        if (e.ends_with(".create") || e.ends_with(".resume")) out.push_back(e);
    }
    return out;
}

// The logs equal, or where they part and what each holds from there: gtest
// prints only a list's first 32 entries, which longer logs may share.
testing::AssertionResult SameLog(const Log& actual, const Log& expected) {
    if (actual == expected) return testing::AssertionSuccess();
    // Ends as the index of the first difference. When one log is only the beginning of the other,
    // it is the shorter one's size: {a, b} against {a, b, c} gives 2, and the rest printed is
    // empty on one side and "c" on the other.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "the logs part at entry " << at << " (" << actual.size() << " entries, "
            << expected.size() << " expected)";
    const auto rest = [&failure, at](const char* what, const Log& log) {
        failure << "\n  " << what << " from there:";
        for (size_t i = at; i < log.size(); ++i) failure << " " << log[i];
    };
    rest("actual", actual);
    rest("expected", expected);
    return failure;
}

bool Contains(const Log& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// The enemy controller is left out because it comes between this list and kBuildTail, as a
// creation or a take-over depending on how the last task ended. Positions matter too: tests cut
// the list after its first entry, to put countPlay there, and after its fifth, bullets.create, so
// inserting a module early shifts those cuts.
const Log kFreshBuild = {
    "player.create", "replay.create", "background.create", "front.create",      "bullets.create",
    "items.create",  "lasers.create", "pause.create",      "smallscore.create", "stoneenemy.create",
};
const Log kBuildTail = {"bomb.create", "card.create"};

// The whole first frame of a stage that has no fading background. The order is compared exactly:
// the resets come first, then the replay is enabled and the main enemy script is spawned, and only
// then are the remaining modules enabled.
const Log kStageStart = {
    "background.enable", "bullets.reset",     "player.reset",   "items.reset",
    "enemyctrl.reset",   "lasers.reset",      "replay.enable",  "spawnMain",
    "front.enable",      "pause.enable",      "hitctrl.enable", "player.enable",
    "bullets.enable",    "enemyctrl.enable",  "items.enable",   "lasers.enable",
    "bomb.enable",       "smallscore.enable", "card.enable",    "effect.enable",
    "bgmPlay(0,1)",      "interruptText(1)",  "hideLoading",    "weaponstone.enable",
    "stonemenu.enable",
};

// The modules destroyed when no next stage takes them over. The replay and the enemy controller
// are not in the list because their fate depends on the destination: a restart resets the
// controller, and a return to the title menu leaves the replay alone.
const Log kFullTearDown = {
    "background.destroy", "pause.destroy",      "front.destroy",
    "player.destroy",     "bullets.destroy",    "items.destroy",
    "lasers.destroy",     "smallscore.destroy", "stoneenemy.destroy",
};
// Common to seamless, restarting and leaving tear-downs. The effects and the weapon stone are
// released here, not destroyed; their destroy entries appear only when the whole program ends.
const Log kTearDownTail = {
    "effect.release",      "bomb.destroy",        "card.destroy",
    "weaponstone.release", "weaponstone.disable", "stonemenu.disable",
};
// Creation of the next task, on the main thread.
const Log kCreate = {"weaponstone.disable", "stonemenu.disable"};

class GameTest : public SpriteTest {
  protected:
    void SetUp() override {
        // Must come first: the base fixture supplies the directory and the chains that the lines
        // below use.
        SpriteTest::SetUp();
        AddFile("qelo_0001a.ver", {'1'});
        // Kept in a member because archiveName receives only a pointer to its characters. A local
        // string would leave that pointer dangling once SetUp returned.
        archivePath_ = (dir / "test.dat").string();
        g_mother.archiveName = archivePath_.c_str();
        g_mother.flags = 0x880;
        // Has to be in place before any frame can create a game task, since the task calls its
        // modules through this table.
        g_gameModules = RecordingTable(rec);
        g_mother.modules = ProgramSceneModules();
        g_mother.modules.createLoading = {};  // the game is entered directly
        // Games leave to the title scene, whose files the test archive lacks:
        // its task would log their absence.
        g_mother.modules.createTitle = {};
        g_mother.modules.deleteTitle = {};
        g_gameState = GameStateInf();
        g_gameState.SetStage(0);
        ASSERT_EQ(g_mother.RegisterFuncs(), 0);
        Frame();  // start: into the loading scene
    }
    void TearDown() override {
        // Some tests leave a screen capture pending, and a set-up waits for as long as one is. A
        // slot of -1 marks the request as empty, and it is cleared before the shutdown so that
        // nothing still waits for it.
        g_sprtCtrl->copyRequests[0].slot = -1;
        // Runs while the recording table is still installed, because the tear-down calls into it.
        // Only afterwards are the tables put back, so that no stored function refers to the
        // recorder when the fixture goes.
        g_mother.Shutdown();
        g_mother.modules = {};
        g_gameModules = ProgramGameModules();
        g_mother.archiveName = "qelotr.dat";
        SpriteTest::TearDown();
    }

    // One frame's calculation: 1 go on, 0 quit.
    int Frame() {
        // Any positive result becomes 1. Zero and negative results pass through unchanged, so an
        // unexpected negative one fails a comparison with either 1 or 0 instead of being taken for
        // a quit.
        const int result = chains.RunCalc();
        return result > 0 ? 1 : result;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Requests the scene from `from` and lets the switch happen.
    void Request(int scene, int from = kSceneGame) {
        // The origin is written straight into the supervisor because the switch treats the same
        // target differently by where it comes from. No title scene has to exist for a game to be
        // entered from it.
        g_mother.curScene = from;
        g_mother.SetNextSceneRaw(scene);
        SwitchFrame();
    }
    // A frame whose scene switch may create a game task: its set-up finishes
    // after this frame, never inside it.
    void SwitchFrame() {
        rec.HoldSetUp();
        Frame();
        rec.ReleaseSetUp();
    }
    // The game scene entered as the title would, its set-up ended.
    void EnterGame(int scene = kSceneGame) {
        Request(scene, kSceneTitle);
        WaitForSetUp();
    }
    void WaitForSetUp() {
        // Both conditions are needed: the task may already be running while the sub thread is
        // still finishing its last steps. A failed set-up also satisfies them, since it leaves the
        // task running so that its first frame can act on the failure.
        const auto deadline = std::chrono::steady_clock::now() + kWorkerHangCap;
        while (!(g_gameTask != nullptr && g_gameTask->IsRunning() &&
                 !g_mother.subThread.IsRunning())) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "set-up never ended";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    PlayerStatusInf& Status() { return g_gameState.stats.status[0]; }
    // The score file's equipment: the main stone, the others the same.
    void Equip(int mainStone) {
        // The main stone goes into slot 0, the one the last stage's "markAllClear(2)" is checked
        // against after Equip(2).
        rec.haveEquipment = true;
        const int stones[4] = {mainStone, 8, 8, 8};
        std::copy(std::begin(stones), std::end(stones), rec.equipment);
    }

    Recorder rec;

  private:
    std::string archivePath_;
};

}  // namespace

TEST_F(GameTest, NewGameIsBuiltOnTheSubThreadThenWaitsForItsFirstFrame) {
    Request(kSceneGame, kSceneTitle);
    ASSERT_NE(g_gameTask, nullptr);
    EXPECT_EQ(g_gameTask->GetReplayMode(), 0);
    WaitForSetUp();
    EXPECT_TRUE(rec.BuiltOffMainThread());
    // The order across both threads: the two disables from the main thread, then the set-up on the
    // sub thread. The play is counted right after the player is built, which is why the fresh
    // build is cut after its first entry. For stage 0 both music slots get the same name.
    const Log expected =
        kCreate +
        Log{"loadEquipment(0)", "rebuildStones(0)", "findHiScore(0)", "player.create",
            "countPlay"} +
        Log(kFreshBuild.begin() + 1, kFreshBuild.end()) + Log{"enemyctrl.create"} + kBuildTail +
        Log{"saveScore",       "bgmStop",     "bgmLoad(0,qelo_02)", "bgmLoad(1,qelo_02)",
            "soundQueueEmpty", "effectReady", "setupOptions(-1)",   "clearScreenHold"};
    EXPECT_TRUE(SameLog(rec.Take(), expected));
    EXPECT_FALSE(g_gameTask->IsLoading());
    EXPECT_FALSE(g_gameTask->IsSetupFailed());
    // Still 0 because the switch frame held the set-up back. If the set-up had ended inside that
    // frame, the stage would already have started and the clock would have moved.
    EXPECT_EQ(g_gameTask->GetStageClock(), 0);
    EXPECT_EQ(g_gameState.stats.GetStartStage(), 0);
}

TEST_F(GameTest, ModulesAreBuiltOrTakenUpByHowThePreviousTaskEnded) {
    struct Case {
        const char* what;
        uint32_t modeBits;
        int scene;
        Log built;
    };
    // The three ways in. A restart differs from a new game only in taking over the enemy
    // controller. A next stage takes over the replay and the front and builds the background and
    // the controller anew; the player, bullets, items and lasers get no build call at all, since
    // they carry over.
    const Case cases[] = {
        {"new game", 0, kSceneGame, kFreshBuild + Log{"enemyctrl.create"} + kBuildTail},
        {"restart of play", GameStateInf::kModeRestart, kSceneGame,
         kFreshBuild + Log{"enemyctrl.resume"} + kBuildTail},
        {"next stage", GameStateInf::kModeSeamless, kSceneNextStage,
         Log{"replay.resume", "front.resume", "background.create", "enemyctrl.create"} +
             kBuildTail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Bit 4 is set in every case on top of the case's own bit, so the check for zero below
        // shows that the set-up clears it as well.
        g_gameState.modeBits = c.modeBits | GameStateInf::kModeSpare4;
        Request(c.scene, c.scene == kSceneNextStage ? kSceneGame : kSceneTitle);
        WaitForSetUp();
        EXPECT_EQ(Built(rec.Take()), c.built);
        EXPECT_EQ(g_gameState.modeBits, 0u) << "bits 0, 2 and 4 are cleared";
        EXPECT_TRUE(g_gameTask->IsRunning());
        // Deletes the task directly, without a scene switch, and the Take after it throws the
        // tear-down's entries away. The next case then begins with an empty log.
        GameInf::Delete(g_gameTask);
        rec.Take();
    }
}

TEST_F(GameTest, NewGameStartsFromTheRecordsAndTheMode) {
    struct Case {
        const char* what;
        int gameMode;
        int stage;
        int scene;  // 13 plays a replay
        uint64_t hiScore;
        int digit;
        int lives;
        int powerLevels;
        bool countsPlay;
        bool stopsMusic;
    };
    // The columns after the scene are the expected results. From stage 2 the power starts at 4
    // levels instead of 1. Spell practice has no lives or bombs, full power, and leaves the music
    // playing. A replay is the one case that does not count as a play.
    const Case cases[] = {
        {"normal play", GameStateInf::kGameNormal, 0, kSceneGame, 777, 3, 2, 1, true, true},
        {"from stage 2", GameStateInf::kGameNormal, 2, kSceneGame, 777, 3, 2, 4, true, true},
        {"spell practice", GameStateInf::kGameSpellPractice, 0, kSceneGame, 555, 0, 0, 4, true,
         false},
        {"replay playback", GameStateInf::kGameNormal, 0, kSceneReplayFromTitle, 777, 3, 2, 1,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_gameState = GameStateInf();
        g_gameState.SetRank(3);
        g_gameState.SetGameMode(c.gameMode);
        g_gameState.SetPracticeCard(7);
        g_gameState.SetStage(c.stage);
        // Left-overs from an earlier game: a score of 990, a counter of 4 and the panel bit. The
        // checks below expect all three to be gone after the set-up, while the stage chosen above
        // must survive it.
        g_gameState.SetScore(990);
        g_gameState.SetStageCounter(4);
        g_gameState.SetMode(GameStateInf::kModePanel, 1);
        rec.haveEquipment = true;
        // Four different values, so stones landing in the wrong slots cannot pass unnoticed.
        const int stones[4] = {2, 4, 6, 1};
        std::copy(std::begin(stones), std::end(stones), rec.equipment);

        EnterGame(c.scene);
        const Log log = rec.Take();
        EXPECT_EQ(g_gameTask->IsReplay(), c.scene == kSceneReplayFromTitle);
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(Status().GetSlotStone(p), stones[p]);
            EXPECT_EQ(Status().GetStoneLevel(p), stones[p]);
        }
        // Compares addresses: the accessor must hand out the live status object inside the game
        // state, not a copy of it.
        EXPECT_EQ(gameGetStats(0), &Status());
        EXPECT_EQ(g_gameState.GetHiScore(), c.hiScore);
        EXPECT_EQ(g_gameState.GetHiScoreDigit(), c.digit);
        EXPECT_EQ(Status().GetScore(), 0u);
        EXPECT_EQ(g_gameState.GetStageCounter(), 0);
        EXPECT_EQ(Status().GetLives(), c.lives);
        EXPECT_EQ(Status().GetBombs(), c.lives);
        EXPECT_EQ(Status().GetMaxLives(), 7);
        EXPECT_EQ(Status().GetMaxBombs(), 7);
        EXPECT_EQ(Status().GetPower(), c.powerLevels * Status().GetPowerPerLevel());
        EXPECT_EQ(g_gameState.stats.pointValueMin, 1'000'000);
        EXPECT_EQ(g_gameState.stats.pointValueMax, 100'000'000);
        EXPECT_EQ(g_gameState.stats.GetPointValue(), 1'000'000);
        EXPECT_FALSE(g_gameState.TestMode(GameStateInf::kModePanel));
        EXPECT_EQ(g_gameState.GetStage(), c.stage);
        EXPECT_EQ(Contains(log, "countPlay"), c.countsPlay);
        EXPECT_EQ(Contains(log, "bgmStop"), c.stopsMusic);
        GameInf::Delete(g_gameTask);
        rec.Take();
    }
}

TEST_F(GameTest, FailedSetUpEndsTheProgramOnTheFirstFrame) {
    struct Case {
        const char* what;
        uint32_t modeBits;
        std::string failing;
        Log built;     // what was attempted
        Log tornDown;  // among what the quit deletes
    };
    // The attempted list ends with the creation that failed, because nothing after it may be
    // tried: a failure in the bullets stops the fresh build at its fifth entry. The module that
    // failed is still expected to get its destroy call when the quit tears the game down.
    const Case cases[] = {
        {"player", 0, "player.create", {"player.create"}, {"player.destroy"}},
        {"bullets",
         0,
         "bullets.create",
         Log(kFreshBuild.begin(), kFreshBuild.begin() + 5),
         {"bullets.destroy"}},
        {"spell cards",
         0,
         "card.create",
         kFreshBuild + Log{"enemyctrl.create"} + kBuildTail,
         {"card.destroy", "enemyctrl.destroy"}},
        // The kept controller must not outlive the failed game.
        {"kept enemy controller",
         GameStateInf::kModeRestart,
         "enemyctrl.resume",
         kFreshBuild + Log{"enemyctrl.resume"},
         {"enemyctrl.destroy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_mother.SetQuitRequest(0);  // left by the quit before
        g_gameState.modeBits = c.modeBits;
        rec.failing = {c.failing};
        EnterGame();
        EXPECT_EQ(Built(rec.Take()), c.built);
        EXPECT_TRUE(g_gameTask->IsSetupFailed());
        // The sub thread does not end the game itself. It marks the failure and lets the task run,
        // and the main thread acts on the mark in the next frame.
        EXPECT_TRUE(g_gameTask->IsRunning()) << "the next frame must end it";
        // The quit takes two frames. The first sees the failure and only requests the quit scene,
        // so it still returns 1; the second carries the switch out, deletes the task and returns
        // 0.
        EXPECT_EQ(Frame(), 1);
        EXPECT_EQ(g_mother.GetNextScene(), kSceneQuit);
        EXPECT_EQ(Frame(), 0);
        EXPECT_EQ(g_gameTask, nullptr);
        const Log log = rec.Take();
        for (const std::string& entry : c.tornDown) EXPECT_TRUE(Contains(log, entry)) << entry;
    }
}

// The supervisor's cached screen sprites go at the end of the set-up while
// they are in use, and its state says how the set-up ended; the cache not in
// use is left as it is.
TEST_F(GameTest, TheSetUpsEndReleasesTheSupervisorsCachedSprites) {
    SprtGroupInf* group = LoadAnm(3, "cached.anm", PictureFile({ShowScript()}));
    ASSERT_NE(group, nullptr);
    struct Case {
        const char* what;
        int stateBefore;
        const char* failing;
        bool released;
        int stateAfter;
    };
    // Only state 1 means that the sprites are held for use. From there a successful set-up leaves
    // 0 and a failed one leaves 2, with the sprites released either way. States 0 and 2 come out
    // unchanged and the sprites are not touched.
    const Case cases[] = {
        {"a set-up that succeeds", 1, "", true, 0},
        {"a set-up that fails", 1, "bullets.create", true, 2},
        {"nothing held", 0, "", false, 0},
        {"let go after a failure", 2, "", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_mother.SetQuitRequest(0);
        rec.failing = {c.failing};
        SprtID sprites[MotherInf::kCachedSprites];
        for (int i = 0; i < MotherInf::kCachedSprites; ++i) {
            ASSERT_NE(Create(group, 0, &sprites[i]), nullptr);
            g_mother.cachedSprites[i] = sprites[i].id;
        }
        g_mother.cachedSpriteState = c.stateBefore;
        EnterGame();
        EXPECT_EQ(g_gameTask->IsSetupFailed(), *c.failing != 0);
        EXPECT_EQ(g_mother.cachedSpriteState, c.stateAfter);
        for (int i = 0; i < MotherInf::kCachedSprites; ++i) {
            SprtInf* sprite = sprites[i].GetSprt();
            ASSERT_NE(sprite, nullptr);
            // Releasing marks a sprite for deletion and does not remove it at once, so the handle
            // still finds it here. The supervisor's stored id, on the other hand, is zeroed
            // immediately.
            EXPECT_EQ(sprite->deleteMark != 0, c.released) << i;
            EXPECT_EQ(g_mother.cachedSprites[i], c.released ? 0u : sprites[i].id) << i;
            // Gets rid of the sprites in the cases that did not release them too, so that each
            // case creates its own set.
            sprites[i].Delete();
        }
        GameInf::Delete(g_gameTask);
        rec.Take();
    }
    // The supervisor is global and the last case leaves state 2 in it, which the next test would
    // otherwise inherit.
    g_mother.cachedSpriteState = 0;
}

TEST_F(GameTest, ChoiceWithoutDialogueGoesBackToTheTitle) {
    struct Case {
        int chara, mainStone;
    };
    // Each case misses the dialogue table in one way: character 1 with an allowed stone, then
    // character 0 with stone 4, one past the range.
    for (const Case c : {Case{1, 0}, Case{0, 4}}) {  // row 0 names only the first character's 0..3
        SCOPED_TRACE(testing::Message() << c.chara << ", " << c.mainStone);
        Status().SetChara(c.chara);
        Equip(c.mainStone);
        // Starts with an empty log so that the message found below belongs to this case and not to
        // the one before.
        g_log = LogInf();
        EnterGame();
        EXPECT_TRUE(g_gameTask->IsSetupFailed());
        EXPECT_EQ(Built(rec.Take()), Log{"player.create"});
        EXPECT_NE(g_log.Text().find("データが壊れています\r\n"), std::string::npos);
        EXPECT_EQ(Frame(), 1);
        // Differs from a module that fails to build: bad equipment data asks for the title scene,
        // not for the quit, so the frame that carries out the switch still returns 1.
        EXPECT_EQ(g_mother.GetNextScene(), kSceneTitle);
        EXPECT_EQ(Frame(), 1) << "the program goes on";
        EXPECT_EQ(g_gameTask, nullptr);
        EXPECT_EQ(g_mother.curScene, kSceneTitle);
        EXPECT_TRUE(Contains(rec.Take(), "player.destroy"));
    }
}

TEST_F(GameTest, QuitDuringTheFirstWaitBuildsNothing) {
    // Any slot other than -1 counts as pending. The set-up waits for the capture before it builds
    // anything, which gives the test a point at which it is known to be still loading.
    g_sprtCtrl->copyRequests[0].slot = 3;  // a screen capture is pending
    Request(kSceneGame, kSceneTitle);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(g_gameTask->IsLoading());
    // The quit request alone has to end the wait; no frame runs in between. The set-up then
    // reports failure instead of going on to build.
    g_mother.SetQuitRequest(1);
    WaitForSetUp();
    EXPECT_TRUE(g_gameTask->IsSetupFailed());
    EXPECT_EQ(Built(rec.Take()), Log{});
}

TEST_F(GameTest, LeavingWhileTheSetUpWaitsStopsIt) {
    g_sprtCtrl->copyRequests[0].slot = 3;
    Request(kSceneGame, kSceneTitle);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The switch deletes the task while its set-up is still waiting. The sub thread must have
    // stopped by the time this returns, or it would go on working for a deleted task.
    Request(kSceneTitle);
    EXPECT_EQ(g_gameTask, nullptr);
    EXPECT_FALSE(g_mother.subThread.IsRunning());
    EXPECT_EQ(Built(rec.Take()), Log{});
}

// The program's own player waits on the sub thread for its animation file,
// which the main thread builds one entry a frame. Leaving the game then stops
// the set-up: the main thread waits for it and builds nothing meanwhile.
TEST_F(GameTest, LeavingWhileTheSetUpWaitsForAnAnimationFileStopsIt) {
    g_gameModules.rows[kGmPlayer] = ProgramGameModules().rows[kGmPlayer];
    // Two entries, because one is built per frame: the file cannot be finished by a single frame,
    // and the sub thread is certain to have something left to wait for.
    AnmFile twoEntries;
    for (int i = 0; i < 2; ++i) {
        AnmEntry entry = PictureEntry();
        entry.AddScript(ShowScript());
        twoEntries.Add(std::move(entry));
    }
    AddAnm("pl00.anm", twoEntries);
    Request(kSceneGame, kSceneTitle);
    // Read and queued for the main thread: the set-up waits for the build.
    const auto deadline = std::chrono::steady_clock::now() + kWorkerHangCap;
    for (;;) {
        SprtGroupInf* group = g_sprtCtrl->Group(PlayerInf::kAnmSlot);
        // A nonzero loading value shows that the file has been read and its build handed to the
        // main thread. No frames run in this loop, so the build cannot progress and the set-up
        // stays in its wait.
        if (group != nullptr && group->loading.load() != 0) break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the set-up never waited";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The main thread waits here for a sub thread that is itself waiting for the main thread to
    // build the file. Without a way out of that second wait neither would move again, hence the
    // watchdog.
    WithoutHanging("leaving the game", [&] { Request(kSceneTitle); });
    EXPECT_EQ(g_gameTask, nullptr);
    EXPECT_EQ(g_mother.curScene, kSceneTitle);
    EXPECT_FALSE(g_mother.subThread.IsRunning());
    EXPECT_EQ(Built(rec.Take()), Log{});
    // A wait given up is no fault of the file.
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

TEST_F(GameTest, StageStartsOnTheFirstFrameAndThePresentProfileFollowsAtClock5) {
    EnterGame();
    rec.Take();
    EXPECT_EQ(g_app.profileIndex, 0);
    Frame();
    EXPECT_EQ(rec.Take(), kStageStart);
    // The stage clock and the play counter have counted this frame, but the stage's own frame
    // counter was zeroed by the start. It therefore stays one behind the clock from here on.
    EXPECT_EQ(g_gameTask->GetStageClock(), 1);
    EXPECT_EQ(g_gameState.stats.GetStageFrames(), 0) << "zeroed by the start";
    EXPECT_EQ(g_gameState.stats.GetPlayFrames(), 1);
    // Brings the clock to 5, but the profile has not changed yet: it changes in the frame that
    // begins with the clock at 5, which is the next one. Altogether 1 + 4 + 1 + 40 frames give the
    // 46 checked at the end, and 45 for the stage counter.
    Frames(4);
    EXPECT_EQ(g_gameTask->GetStageClock(), 5);
    EXPECT_EQ(g_app.profileIndex, 0);
    Frame();
    EXPECT_EQ(g_app.profileIndex, 2);
    Frames(40);  // clock 30 of an ordinary stage is just another frame
    EXPECT_EQ(rec.Take(), Log{});
    EXPECT_EQ(g_gameTask->GetStageClock(), 46);
    EXPECT_EQ(g_gameState.stats.GetStageFrames(), 45);
}

TEST_F(GameTest, StageAfterAFadingBackgroundStartsAtClock30) {
    EnterGame();
    rec.Take();
    rec.fading = true;
    Frame();
    // With a fading background the first frame only enables the new background and begins the
    // cross-fade. All other start work is put off, and kRestartAt30 remembers that it is still
    // owed.
    EXPECT_EQ(rec.Take(), (Log{"background.enable", "startCrossFade", "noticeLeave"}));
    EXPECT_TRUE(g_gameTask->gameFlags & GameInf::kRestartAt30);
    Frames(29);
    EXPECT_EQ(g_gameTask->GetStageClock(), 30);
    EXPECT_EQ(rec.Take(), Log{});
    Frame();
    // The delayed start is not the ordinary one moved to a later frame: its order differs, it
    // neither enables hitctrl nor sends an interrupt to the text, and it stops the music before
    // playing it.
    EXPECT_EQ(rec.Take(),
              (Log{"bullets.reset",     "player.reset",  "items.reset",        "enemyctrl.reset",
                   "lasers.reset",      "replay.enable", "spawnMain",          "front.enable",
                   "pause.enable",      "player.enable", "bullets.enable",     "enemyctrl.enable",
                   "items.enable",      "lasers.enable", "effect.enable",      "bomb.enable",
                   "smallscore.enable", "card.enable",   "weaponstone.enable", "stonemenu.enable",
                   "bgmStop",           "bgmPlay(0,1)",  "hideLoading"}));
    // The clock is set back by the delayed start and then counts the same frame. The stage counter
    // is not set back, so it holds 1 + 29 + 1 = 31.
    EXPECT_EQ(g_gameTask->GetStageClock(), 1);
    EXPECT_FALSE(g_gameTask->gameFlags & GameInf::kRestartAt30);
    EXPECT_EQ(g_gameState.stats.GetStageFrames(), 31) << "kept counting from the set-up";
    rec.fading = false;
    // Takes the clock from 1 past 30 once more. The empty log shows that the cleared flag keeps
    // the start from running a second time.
    Frames(40);
    EXPECT_EQ(rec.Take(), Log{});
}

TEST_F(GameTest, StageEndBeforeTheLastStageMovesSeamlesslyToTheNext) {
    struct Case {
        int stage;
        int scene;
        Log ended;
    };
    // The practice entry is one below the stage number, so ending stage 2 marks entry 1. The rank
    // 1 is what a fresh game state holds here. A replay of the same stage marks nothing.
    const Case cases[] = {
        {0, kSceneGame, {"releaseOptionSprites"}},  // stage 0 has no practice entry
        {1, kSceneGame, {"releaseOptionSprites", "markPracticeCleared(1,0)"}},
        {2, kSceneGame, {"releaseOptionSprites", "markPracticeCleared(1,1)"}},
        {2, kSceneReplayFromTitle, {"releaseOptionSprites"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " scene " << c.scene);
        g_gameState = GameStateInf();
        g_gameState.SetStage(c.stage);
        EnterGame(c.scene);
        Frame();
        rec.Take();
        // Puts the score above the high score, so that the high score has to be raised on the way
        // into the next stage.
        g_gameState.SetScore(5000);
        g_gameState.SetHiScore(100);

        g_gameTask->StageEnd();
        EXPECT_EQ(rec.Take(), c.ended);
        EXPECT_EQ(g_mother.GetNextScene(), kSceneNextStage);
        EXPECT_TRUE(g_gameState.TestMode(GameStateInf::kModeSeamless));
        EXPECT_EQ(g_gameState.GetStage(), c.stage + 1);
        EXPECT_EQ(stageCurrentRow()->number, c.stage + 1);

        // Remembered before the switch because the task it belongs to is deleted there; the task
        // for the next stage must go on in the same mode.
        const int replay = g_gameTask->GetReplayMode();
        SwitchFrame();
        WaitForSetUp();
        const StageRowInf* row = stageCurrentRow();
        // What the next stage needs is only released, disabled or reset. The enemy controller is
        // the one main module destroyed, and the player is not called at all.
        const Log tearDown =
            Log{"saveScore",       "front.release",  "background.release", "pause.disable",
                "bullets.disable", "replay.disable", "items.reset",        "enemyctrl.destroy"} +
            kTearDownTail + Log{"stopSoundEffects", "stageclear.destroy"};
        // Compared with a new game, the high score is not looked up and no play is counted,
        // because the same run goes on. The music names come from the row of the new stage, which
        // was already current before the switch.
        const Log setUp = Log{"loadEquipment(0)", "rebuildStones(0)",  "replay.resume",
                              "front.resume",     "background.create", "enemyctrl.create"} +
                          kBuildTail +
                          Log{"saveScore",
                              "bgmStop",
                              std::string("bgmLoad(0,") + row->stageMusic + ")",
                              std::string("bgmLoad(1,") + row->bossMusic + ")",
                              "soundQueueEmpty",
                              "effectReady",
                              "setupOptions(-1)",
                              "clearScreenHold"};
        EXPECT_TRUE(SameLog(rec.Take(), tearDown + kCreate + setUp));
        EXPECT_EQ(g_mother.freshStart, 0);
        EXPECT_EQ(g_gameTask->GetReplayMode(), replay);
        EXPECT_EQ(g_gameState.modeBits, 0u);
        EXPECT_EQ(g_gameState.stats.GetStartStage(), c.stage + 1);
        EXPECT_EQ(g_gameState.GetHiScore(), 5000u) << "raised to the score";
        GameInf::Delete(g_gameTask);
        rec.Take();
    }
}

TEST_F(GameTest, LastStageEndsWithACountdownToTheTitleMenu) {
    struct Case {
        const char* what;
        int scene;
        int continues;
        int misses;
        Log ended;
    };
    // Award 17 needs a run without a continue, and award 21 also one without a miss. The argument
    // of countClear turns to 0 after a continue. A replay earns nothing and records nothing.
    const Case cases[] = {
        {"clear",
         kSceneGame,
         0,
         0,
         {"releaseOptionSprites", "markPanelAllClear", "markAllClear(2)", "award(2)", "award(17)",
          "award(21)", "countClear(1)"}},
        {"clear with a miss",
         kSceneGame,
         0,
         1,
         {"releaseOptionSprites", "markPanelAllClear", "markAllClear(2)", "award(2)", "award(17)",
          "countClear(1)"}},
        {"clear after a continue",
         kSceneGame,
         1,
         0,
         {"releaseOptionSprites", "markPanelAllClear", "markAllClear(2)", "award(2)",
          "countClear(0)"}},
        {"replay", kSceneReplayFromTitle, 0, 0, {"releaseOptionSprites"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_gameState = GameStateInf();
        g_gameState.SetStage(kLastStage);
        Equip(2);
        EnterGame(c.scene);
        Frame();
        // Set after the game has been entered, because the set-up of a new game puts this counter
        // back to 0. The misses below are added after the stage start for the same kind of reason.
        g_gameState.SetStageCounter(c.continues);
        for (int i = 0; i < c.misses; ++i) g_gameState.stats.AddStageMiss();
        rec.Take();

        g_gameTask->StageEnd();
        EXPECT_EQ(rec.Take(), c.ended);
        EXPECT_TRUE(g_gameTask->IsEnding());
        EXPECT_EQ(g_mother.GetNextScene(), kSceneGame);
        if (g_gameTask->IsReplay()) {
            // The menu opens on the 120th frame of the countdown, and the replay then stays in the
            // game scene: 200 further frames bring neither a fade nor a scene request.
            Frames(119);
            EXPECT_EQ(rec.Take(), Log{});
            Frame();
            EXPECT_EQ(rec.Take(), Log{"openEndMenu"});
            Frames(200);
            EXPECT_EQ(rec.Take(), Log{}) << "no fade";
            EXPECT_EQ(g_mother.GetNextScene(), kSceneGame);
        } else {
            // The fade begins on frame 180 and lasts 60 frames, so it is complete at 240, the very
            // frame that requests the title menu. The switch itself follows one frame later.
            Frames(179);
            EXPECT_EQ(rec.Take(), Log{});
            Frame();
            EXPECT_EQ(rec.Take(), Log{"screenFade(5,60,0,0,0,103)"});
            Frames(59);
            EXPECT_EQ(g_mother.GetNextScene(), kSceneGame);
            Frame();
            EXPECT_EQ(g_gameTask->endCountdown, 240);
            EXPECT_EQ(g_mother.GetNextScene(), kSceneBackToMenu);
            Frame();
            EXPECT_EQ(g_gameTask, nullptr);
            EXPECT_EQ(g_mother.curScene, kSceneTitle);
            const Log log = rec.Take();
            EXPECT_FALSE(Contains(log, "replay.destroy")) << "the replay goes on in the title";
            EXPECT_TRUE(Contains(log, "player.destroy"));
        }
        // Only the replay case still has a task here. In the others the switch has already deleted
        // it and the pointer is null.
        GameInf::Delete(g_gameTask);
        rec.Take();
    }
}

TEST_F(GameTest, RestartOfPlayKeepsTheEnemyControllerAndStartsTheStageAgain) {
    for (int scene : {kSceneRestartPlay, kSceneRestartReplay}) {
        SCOPED_TRACE(scene);
        g_gameState = GameStateInf();
        g_gameState.SetStage(2);
        EnterGame();
        Frame();
        // Moves the run on from the stage where the task started, so that finding stage 2 again
        // after the restart proves it was put back and not merely left alone.
        g_gameState.stats.NextStage();  // somewhere later in the run
        rec.Take();

        Request(scene);
        EXPECT_EQ(g_mother.clearColor, 0u);
        WaitForSetUp();
        const Log log = rec.Take();
        const Log tearDown =
            Log{"saveScore", "showLoading(480,392)", "replay.destroy"} + kFullTearDown +
            Log{"enemyctrl.reset"} + kTearDownTail +
            Log{"bgmStop", "forgetBgmName", "stopSoundEffects", "stageclear.destroy"};
        ASSERT_GE(log.size(), tearDown.size());
        // Only the beginning is compared exactly; the set-up's entries follow in the same log and
        // are checked through Built. The size check above keeps the iterator range within the log.
        EXPECT_EQ(Log(log.begin(), log.begin() + tearDown.size()), tearDown);
        EXPECT_EQ(Built(log), kFreshBuild + Log{"enemyctrl.resume"} + kBuildTail);
        EXPECT_EQ(g_gameTask->GetReplayMode(), scene == kSceneRestartReplay ? 1 : 0);
        EXPECT_EQ(g_mother.curScene, kSceneGame);
        EXPECT_EQ(g_mother.freshStart, 1);
        EXPECT_EQ(g_gameState.GetStage(), 2) << "back to where the task started";
        EXPECT_FALSE(g_gameState.TestMode(GameStateInf::kModeRestart));
        GameInf::Delete(g_gameTask);
        rec.Take();
    }
}

TEST_F(GameTest, LeavingTheGameTearsEveryModuleDown) {
    struct Case {
        const char* what;
        int scene;
        uint32_t modeBits;  // left over when the request comes
        Log log;
        int frame;
    };
    const Log modules = kFullTearDown + Log{"enemyctrl.destroy"} + kTearDownTail;
    const Log music = {"bgmStop", "forgetBgmName", "stopSoundEffects", "stageclear.destroy"};
    const Log toTitle =
        Log{"saveScore", "showLoading(480,392)", "replay.destroy"} + modules + music;
    // The quit shows no loading sign and its frame returns 0. Although the restart bit is left
    // set, the enemy controller is destroyed, not reset. The replay is destroyed twice in that
    // log: by the game and again by the supervisor's own tear-down.
    const Case cases[] = {
        {"title", kSceneTitle, 0, toTitle, 1},
        {"title menu", kSceneBackToMenu, 0,
         Log{"saveScore", "showLoading(480,392)"} + modules + music, 1},
        // A stage end whose next-stage request was replaced keeps nothing.
        {"title after a stage end", kSceneTitle, GameStateInf::kModeSeamless, toTitle, 1},
        // The end of the program is no restart; the supervisor's tear-down
        // goes on after the game.
        {"quit", kSceneQuit, GameStateInf::kModeRestart,
         Log{"saveScore", "replay.destroy"} + modules + music +
             Log{"replay.destroy", "effect.destroy", "weaponstone.destroy", "stageclear.destroy"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_mother.SetQuitRequest(0);
        EnterGame();
        Frame();
        g_gameState.modeBits = c.modeBits;
        rec.Take();
        g_mother.SetNextScene(c.scene);
        EXPECT_EQ(Frame(), c.frame);
        EXPECT_EQ(rec.Take(), c.log);
        EXPECT_EQ(g_gameTask, nullptr);
        EXPECT_EQ(g_mother.clearColor, 0xff000000u);
    }
}

TEST_F(GameTest, PauseAndTheContinueMenuHoldEveryLaterCalculation) {
    EnterGame();
    Frame();
    int before = 0, after = 0;
    // Returning 1 lets the chain go on to the next entry, so the counters do not disturb what they
    // measure. Having no capture, the lambda converts to the plain function pointer the chain
    // expects, with the counter passed as its argument.
    auto count = [](void* n) {
        ++*static_cast<int*>(n);
        return 1;
    };
    funcAddCalcEnabled(15, count, &before);  // the pause task's place
    // The game's own step lies between the two places. When it is paused it cuts the chain short,
    // so the entry at 15 goes on counting and the one at 25 stands still.
    funcAddCalcEnabled(25, count, &after);
    rec.Take();

    g_gameTask->gameFlags |= GameInf::kPaused;  // as the continue menu opens
    Frames(10);
    EXPECT_EQ(before, 10);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(g_gameTask->GetStageClock(), 1);
    // Asks for the per-frame calls as well, since both names checked here are filtered out by
    // default.
    const Log paused = rec.Take(true);
    EXPECT_EQ(std::count(paused.begin(), paused.end(), "updateScore"), 10)
        << "the score still rolls up";
    EXPECT_FALSE(Contains(paused, "tickScreenHold"));

    g_gameState.CountContinue();  // the player goes on
    g_gameTask->gameFlags &= ~GameInf::kPaused;
    Frames(3);
    EXPECT_EQ(after, 3);
    EXPECT_EQ(g_gameTask->GetStageClock(), 4);

    // A pause during the ending countdown holds the countdown too.
    g_gameTask->gameFlags |= GameInf::kEnding | GameInf::kPaused;
    // Both flags are set at once, so the pause has to be looked at before the ending. The
    // countdown stays at 0 for five frames and takes its first step in the frame after the pause
    // is lifted.
    Frames(5);
    EXPECT_EQ(g_gameTask->endCountdown, 0);
    EXPECT_EQ(after, 3);
    g_gameTask->gameFlags &= ~GameInf::kPaused;
    Frame();
    EXPECT_EQ(g_gameTask->endCountdown, 1);
}

TEST_F(GameTest, SpellPracticeEndsWithItsMenu) {
    struct Case {
        const char* what;
        int scene;
        int card;
        uint64_t score;
        Log ended;
    };
    // The best score is stored in whole tens: 123456789 goes in as 123456780. Card 49 is still
    // stored while card 50 is not, yet the menu opens for both. A replay opens the ordinary end
    // menu and stores nothing.
    const Case cases[] = {
        {"best score",
         kSceneGame,
         7,
         123'456'789,
         {"releaseOptionSprites", "storeCardBest(7,123456780)", "openPracticeEndMenu"}},
        {"top score",
         kSceneGame,
         49,
         PlayerStatusInf::kMaxScore,
         {"releaseOptionSprites", "storeCardBest(49,999999990)", "openPracticeEndMenu"}},
        {"card outside the history",
         kSceneGame,
         50,
         1000,
         {"releaseOptionSprites", "openPracticeEndMenu"}},
        {"replay", kSceneReplayFromTitle, 7, 1000, {"releaseOptionSprites", "openEndMenu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_gameState = GameStateInf();
        g_gameState.SetGameMode(GameStateInf::kGameSpellPractice);
        g_gameState.SetPracticeCard(c.card);
        EnterGame(c.scene);
        Frame();
        g_gameState.SetScore(static_cast<int64_t>(c.score));
        rec.Take();
        g_gameTask->StageEnd();
        EXPECT_EQ(rec.Take(), c.ended);
        EXPECT_EQ(g_mother.GetNextScene(), kSceneGame);
        // The menu opens within StageEnd itself, so no countdown runs and no other scene is
        // requested.
        EXPECT_FALSE(g_gameTask->IsEnding());
        GameInf::Delete(g_gameTask);
        rec.Take();
    }
}

TEST_F(GameTest, AccessorsAndTheDrawStep) {
    EnterGame();
    EXPECT_EQ(g_gameTask->IsEnemyCtrlIdle(), 1);
    rec.enemyActive = true;
    EXPECT_EQ(g_gameTask->IsEnemyCtrlIdle(), 0);

    g_gameTask->SetPhase(1200);
    // Values above 999 are cut to 999, and the game state must hold the same limited value as the
    // task.
    EXPECT_EQ(g_gameTask->GetPhase(), 999);
    EXPECT_EQ(g_gameState.GetStagePhase(), 999);

    for (uint32_t& n : g_sprtCtrl->counters) n = 7;
    EXPECT_EQ(g_gameTask->Draw(), kFuncNext);
    for (uint32_t n : g_sprtCtrl->counters) EXPECT_EQ(n, 0u);
}

namespace {

// A stand-in enemy controller that plays from the gameplay generator and the
// input it is fed, as the game's modules do.
class FakeEnemy : public TaskInf {
  public:
    // Keeps a pointer and not a copy; the list belongs to the test and has to outlive the task.
    // The step is added disabled and begins to count only when the stage start enables the
    // controller.
    explicit FakeEnemy(const std::vector<int>* inputs) : inputs_(inputs) {
        AttachCalc(funcAddCalcDisabled(36, &FuncThunk<&FakeEnemy::Calc>::Call, this));
    }
    int Calc() {
        // The inputs repeat when they run out, so the list must not be empty. Each frame also
        // takes one random number: a roll of 417 with input 3 adds (417 + 3) * 10 = 4200 to the
        // score, so seed and inputs both leave their mark.
        const int input = (*inputs_)[frame_++ % inputs_->size()];
        // Scores are kept in tens.
        g_gameState.AddScore((static_cast<int64_t>(randGameplay().Range(1000)) + input) * 10);
        // Changes every frame and wraps at 50, running from 1 to 49 and then 0, which brings the
        // phase into the state as well as the score.
        g_gameTask->SetPhase(frame_ % 50);
        return kFuncNext;
    }

  private:
    const std::vector<int>* inputs_;
    size_t frame_ = 0;
};

}  // namespace

TEST_F(GameTest, SameSeedAndInputsGiveTheSameStateHash) {
    FakeEnemy* enemy = nullptr;
    std::vector<int> inputs;
    // Only three functions of the row are replaced; reset and the others keep recording. The table
    // is restored in TearDown, so the change does not reach other tests.
    GameModuleRow& row = g_gameModules.rows[kGmEnemyCtrl];
    row.create = [&](const GameBuildInf&) {
        enemy = MemCtrlInf::New<FakeEnemy>(MEM_TAG(FakeEnemy), &inputs);
        return 0;
    };
    row.enable = [&](int) { enemy->Enable(); };
    row.destroy = [&](int) { enemy = taskDelete(enemy); };

    // One whole game from a clean state. The generator is seeded before the game is entered, so
    // numbers drawn during the set-up are covered too. Leaving through the title deletes the task
    // and its controller before the next run replaces the inputs.
    auto run = [&](uint32_t seed, std::vector<int> feed) {
        inputs = std::move(feed);
        g_gameState = GameStateInf();
        g_gameState.SetStage(0);
        randGameplay().Seed(seed);
        EnterGame();
        Frames(300);
        const uint64_t hash = gameStateHash(g_gameTask->GetStageClock());
        Request(kSceneTitle);
        EXPECT_EQ(g_gameTask, nullptr);
        return hash;
    };
    const uint64_t first = run(42, {0, 1, 1, 0, 3});
    EXPECT_EQ(run(42, {0, 1, 1, 0, 3}), first);
    // The two runs that differ show that the hash reacts: once to another seed, once to a single
    // changed input, the third of five. Without them a hash that never changed would pass the
    // equality check above.
    EXPECT_NE(run(43, {0, 1, 1, 0, 3}), first);
    EXPECT_NE(run(42, {0, 1, 2, 0, 3}), first);
}
