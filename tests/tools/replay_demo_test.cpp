// Whole games on the demo data through the program's own scene switch and
// module table, played headless with the demo's input route (keys pressed on
// the null keyboard): on Easy the route clears the three stages, each showing
// its milestones in order, without a game over; the run, recorded, saved and
// started again from its file, matches in every frame. On the other ranks,
// with lives added, every stage still ends within its bound. The snapshot
// key works while the playback fast-forwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/pad.h"
#include "enemy/card.h"
#include "enemy/enemyctl.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/playtrace.h"
#include "game/replay.h"
#include "game/stage.h"
#include "platform/null/null_input.h"
#include "platform/platform.h"
#include "support/build_demo_data.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_route.h"
#include "tools/demo/demo_run.h"
#include "tools/demo/demo_stage.h"
#include "tools/demo/demo_timeline.h"

namespace {

constexpr int kEasy = 0;
constexpr int kFirstStage = 1;

// The most frames each stage may take, whatever the player does: stage 1's
// waves and its boss's time limits, the short later stages; with the clear
// screen and a margin.
const std::map<int, int> kStageBounds = {{1, 150 * 60}, {2, 40 * 60}, {3, 40 * 60}};

// The value of `name` in a play-trace line; -2 when the line lacks it.
int64_t TraceValue(const std::string& line, const std::string& name) {
    const std::string key = " " + name + " ";
    const size_t at = line.find(key);
    return at == std::string::npos ? -2 : std::strtoll(line.c_str() + at + key.size(), nullptr, 10);
}

// The first frame of a stage at which each milestone showed in the play trace.
struct StageMilestones {
    int frames = 0;
    int logo = -1;
    int defeat = -1;
    int dialogue = -1;
    int midBoss = -1;  // a boss with no card up, before any card
    int card = -1;
    int clear = -1;
    uint64_t startHash = 0;
    std::set<std::string> cards;  // the names of the cards declared
};

// What a run to the ending saw.
struct RunRecord {
    std::map<int, StageMilestones> stages;
    std::vector<uint64_t> hashes;  // every frame a game task ran in
    uint64_t endHash = 0;
    bool ended = false;
    int fewestLives = 99;
};

class ReplayDemoTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // Whole games are long under the sanitizers: they run as their own
        // tests with a longer time limit (replay.determinism, route.*).
        if (WholeGames() && std::getenv("QELO_LONG_TESTS") == nullptr) {
            skipped_ = true;
            GTEST_SKIP() << "runs as replay.determinism and route.*";
        }
        AddFiles(BuildDemoDataFiles());
        ASSERT_TRUE(run.Open((dir / "test.dat").string(), dir.str())) << run.error();
    }
    void TearDown() override {
        if (!skipped_) run.Close();
        SpriteTest::TearDown();
    }

    // Frames until the ending (or the bounds of all stages have passed), with
    // the route's keys or none (a replay plays its own). With `topUp` the
    // lives are refilled through the status record before they run out.
    RunRecord PlayToEnd(bool withKeys, bool topUp) {
        RunRecord r;
        int limit = 600;
        for (const auto& [stage, bound] : kStageBounds) limit += bound;
        for (int f = 0; f < limit && !run.Ended(); ++f) {
            PlayerStatusInf& status = g_gameState.stats.status[0];
            if (topUp && run.InGame() && status.GetLives() < 1)
                status.SetLives(status.GetMaxLives());
            run.Frame(withKeys ? DemoRouteKeys(f) : 0);
            if (!run.InGame()) continue;
            const uint64_t hash = run.Hash();
            r.hashes.push_back(hash);
            r.fewestLives = std::min(r.fewestLives, status.GetLives());
            const bool fresh = !r.stages.count(g_gameState.GetStage());
            StageMilestones& m = r.stages[g_gameState.GetStage()];
            if (fresh) m.startHash = hash;
            const int at = m.frames++;
            const std::string line = playTraceLine(0);
            auto first = [at](int& slot, bool now) {
                if (slot < 0 && now) slot = at;
            };
            first(m.logo, TraceValue(line, "logo") > 0);
            // A dialogue that opens in this stage (the last stage's closing
            // one may still be up at its start).
            const bool talking = TraceValue(line, "dialogue") == 1;
            first(m.dialogue, talking && !talkingBefore_ && !fresh);
            talkingBefore_ = talking;
            first(m.card, TraceValue(line, "card") >= 0);
            const CardInf* card = gameGetCard(0);
            const bool cardUp = card != nullptr && card->IsActive();
            if (cardUp) m.cards.insert(card->name);
            EnemyCtrlInf* enemies = gameGetEnemyCtrl(0);
            first(m.midBoss,
                  !cardUp && m.card < 0 && enemies != nullptr && enemies->GetBoss(0) != nullptr);
            first(m.clear, TraceValue(line, "clear") >= 0);
            // Defeats count over the whole game.
            const int64_t defeated = TraceValue(line, "defeated");
            first(m.defeat, defeated > defeatedBefore_ && !fresh);
            if (fresh) defeatedBefore_ = defeated;
        }
        r.ended = run.Ended();
        if (r.ended) r.endHash = run.Hash();
        return r;
    }

    virtual bool WholeGames() const { return true; }

    DemoRun run;

  private:
    bool skipped_ = false;
    int64_t defeatedBefore_ = 0;
    bool talkingBefore_ = false;
};

// Every stage was played, each within its bound; stage 1 past its mid-boss
// and its boss's two cards.
void ExpectStagesWithinBounds(const RunRecord& r) {
    EXPECT_TRUE(r.ended) << "the ending was not reached";
    for (const auto& [stage, bound] : kStageBounds) {
        SCOPED_TRACE(testing::Message() << "stage " << stage);
        ASSERT_TRUE(r.stages.count(stage));
        EXPECT_LE(r.stages.at(stage).frames, bound);
    }
    const StageMilestones& first = r.stages.at(kFirstStage);
    EXPECT_GE(first.midBoss, 0) << "no mid-boss";
    EXPECT_EQ(first.cards, (std::set<std::string>{kDemoCardName, kDemoCard2Name}));
}

TEST_F(ReplayDemoTest, TheRouteClearsEasyWithItsMilestonesInOrder) {
    ASSERT_TRUE(run.StartGame(kEasy)) << run.error();
    const RunRecord played = PlayToEnd(true, false);
    ExpectStagesWithinBounds(played);
    EXPECT_GE(played.fewestLives, 0) << "game over";
    EXPECT_EQ(g_gameState.GetRank(), kEasy);
    // Each stage: its logo, enemies shot down, dialogue, (stage 1) the boss's
    // card, the clear screen, in that order.
    for (const auto& [stage, m] : played.stages) {
        SCOPED_TRACE(testing::Message() << "stage " << stage);
        EXPECT_GE(m.logo, 0);
        EXPECT_GT(m.defeat, m.logo);
        EXPECT_GT(m.dialogue, m.defeat);
        if (stage == kFirstStage) {
            EXPECT_GT(m.midBoss, m.defeat);
            EXPECT_GT(m.dialogue, m.midBoss);
            EXPECT_GT(m.card, m.dialogue);
            EXPECT_GT(m.clear, m.card);
        } else {
            EXPECT_GT(m.clear, m.dialogue);
        }
    }
    const std::string log = g_log.Text();
    EXPECT_FALSE(g_log.HasError()) << log;
    EXPECT_EQ(log.find("script error"), std::string::npos) << log;
}

// Played back in the same process right after its recording, as from the
// title's replay list in one session.
TEST_F(ReplayDemoTest, TheRoutesEasyRunPlayedBackMatchesEveryFrame) {
    ASSERT_TRUE(run.StartGame(kEasy)) << run.error();
    const RunRecord played = PlayToEnd(true, false);
    ASSERT_TRUE(played.ended);

    // Saved, and played back from the file as the title's replay list starts it.
    ASSERT_EQ(g_replay->Save("route.rpy", true), 0);
    run.EndGame();
    ASSERT_TRUE(run.StartReplay("route.rpy")) << run.error();
    const RunRecord again = PlayToEnd(false, false);
    ASSERT_TRUE(again.ended) << "the playback never reached the ending";
    for (const auto& [stage, m] : played.stages) {
        ASSERT_TRUE(again.stages.count(stage)) << stage;
        EXPECT_EQ(again.stages.at(stage).startHash, m.startHash) << "start of stage " << stage;
    }
    EXPECT_EQ(again.endHash, played.endHash);
    ASSERT_EQ(again.hashes.size(), played.hashes.size());
    for (size_t f = 0; f < played.hashes.size(); ++f)
        ASSERT_EQ(again.hashes[f], played.hashes[f]) << "frame " << f;
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

// The route's first seconds, saved and played back from the title's replay
// list in the same process: every frame as recorded. Short, so it runs with
// the other tests.
class ReplayPlaybackTest : public ReplayDemoTest {
  protected:
    bool WholeGames() const override { return false; }

    // The state hash of each of `frames` frames of play.
    std::vector<uint64_t> Play(int frames, bool withKeys) {
        std::vector<uint64_t> hashes;
        for (int f = 0; f < frames; ++f) {
            run.Frame(withKeys ? DemoRouteKeys(f) : 0);
            if (run.InGame()) hashes.push_back(run.Hash());
        }
        return hashes;
    }
};

TEST_F(ReplayPlaybackTest, ARunPlayedBackInTheSameProcessMatchesEveryFrame) {
    // To the end of the first bomb's window: options, shots and a bomb take part.
    constexpr int kFrames = kDemoRouteBombPeriod / 2 + kDemoRouteBombWindow;
    ASSERT_TRUE(run.StartGame(kEasy)) << run.error();
    const std::vector<uint64_t> played = Play(kFrames, true);
    ASSERT_EQ(g_replay->Save("short.rpy", true), 0);
    run.EndGame();

    ASSERT_TRUE(run.StartReplay("short.rpy")) << run.error();
    const std::vector<uint64_t> again = Play(kFrames, false);
    ASSERT_EQ(again.size(), played.size());
    for (size_t f = 0; f < played.size(); ++f) ASSERT_EQ(again[f], played[f]) << "frame " << f;
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

// Its run made a new best score, which the ranking entry kept: the playback
// starts from that best, never beats it, and still keeps in step.
TEST_F(ReplayPlaybackTest, APlaybackAfterItsRunSetANewBestMatchesEveryFrame) {
    constexpr int kFrames = 600;
    g_gameModules.calls.findHiScore = [](const GameRecordKey&, bool) { return GameHiScore{}; };
    ASSERT_TRUE(run.StartGame(kEasy)) << run.error();
    const std::vector<uint64_t> played = Play(kFrames, true);
    ASSERT_GT(g_gameState.GetHiScore(), 0u) << "the run beat no best";
    ASSERT_EQ(g_replay->Save("best.rpy", true), 0);
    run.EndGame();

    g_gameModules.calls.findHiScore = [](const GameRecordKey&, bool) {
        return GameHiScore{99999999, 0};
    };
    ASSERT_TRUE(run.StartReplay("best.rpy")) << run.error();
    const std::vector<uint64_t> again = Play(kFrames, false);
    EXPECT_EQ(g_gameState.GetHiScore(), 99999999u);
    ASSERT_EQ(again.size(), played.size());
    for (size_t f = 0; f < played.size(); ++f) ASSERT_EQ(again[f], played[f]) << "frame " << f;
}

// Home held for a frame while the shot key fast-forwards the playback, the
// frames run as the program's loop runs them (the game frames, the drawing,
// the present): the one press writes one screenshot, though the drawn frame
// ran its game frames, and read the keys, several times.
TEST_F(ReplayPlaybackTest, TheSnapshotKeyWritesAScreenshotWhileThePlaybackFastForwards) {
    ASSERT_TRUE(run.StartGame(kEasy)) << run.error();
    Play(300, true);
    ASSERT_EQ(g_replay->Save("snap.rpy", true), 0);
    run.EndGame();
    ASSERT_TRUE(run.StartReplay("snap.rpy")) << run.error();

    auto* keyboard = dynamic_cast<plat::NullInput*>(plat::Get().input);
    ASSERT_NE(keyboard, nullptr);
    constexpr int kHomeKey = 0x24;
    keyboard->SetKey(g_defaultInputMap.slots[InputMapInf::kKeyboard], true);  // the shot
    for (int f = 0; f < 4; ++f) g_app.RunFrameFree();
    const std::filesystem::path folder = dir / "snapshot";
    const auto files = [&folder] {
        std::error_code ec;
        return std::distance(std::filesystem::directory_iterator(folder, ec), {});
    };
    ASSERT_EQ(files(), 0);
    const int clock = g_gameTask->GetStageClock();
    keyboard->SetKey(kHomeKey, true);
    g_app.RunFrameFree();
    EXPECT_GT(g_gameTask->GetStageClock(), clock + 1) << "the playback did not fast-forward";
    for (int f = 0; f < 3; ++f) g_app.RunFrameFree();
    keyboard->SetKey(kHomeKey, false);
    g_app.RunFrameFree();
    g_mother.snapshotThread.StopAndJoin();
    EXPECT_EQ(files(), 1);
    EXPECT_TRUE(std::filesystem::exists(folder / "qelo_000.png"));
}

// The harder ranks, lives added as they run out: the run still ends.
class DemoRouteRankTest : public ReplayDemoTest, public testing::WithParamInterface<int> {};

TEST_P(DemoRouteRankTest, EachStageEndsWithinItsBound) {
    ASSERT_TRUE(run.StartGame(GetParam())) << run.error();
    const RunRecord played = PlayToEnd(true, true);
    ExpectStagesWithinBounds(played);
    EXPECT_EQ(g_gameState.GetRank(), GetParam());
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

std::string RankName(const testing::TestParamInfo<int>& info) {
    static const char* const kNames[] = {"Easy", "Normal", "Hard", "Lunatic"};
    return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Ranks, DemoRouteRankTest, testing::Values(1, 2, 3), RankName);

}  // namespace
