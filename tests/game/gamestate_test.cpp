/*
 * Checks the play state shared by a whole game: default values, byte offsets a replay relies on,
 * clamping, score, mode bits, module slots, play time and the state digest. Most tests build a
 * local state and call it directly; those that reach the globals copy them in SetUp and put them
 * back in TearDown. Play time runs from a clock mark through the score hooks, so its tests need a
 * controlled clock, a next scene that is not quitting, and a log in place of the score file. Slot
 * tests share one destruction counter, which must be zeroed before each use.
 */
#include "game/gamestate.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "core/memctrl.h"
#include "core/mother.h"
#include "core/rand.h"
#include "game/game.h"
#include "game/stage.h"
#include "support/null_platform_test.h"

namespace {

// Keeps the global state of one test from leaking into the next.
class GameStateTest : public ::testing::Test {
  protected:
    // Both globals are kept by value, so a test may overwrite, bind or reseed them freely. Only
    // the gameplay generator is covered; a test that moves another generator has to restore that
    // one itself.
    void SetUp() override {
        saved = g_gameState;
        savedRand = g_rand[kRandGameplay];
    }
    void TearDown() override {
        g_gameState = saved;
        g_rand[kRandGameplay] = savedRand;
    }
    GameStateInf saved;
    RandInf savedRand;
};

// Copies four bytes out of the record by byte offset, which avoids alignment and aliasing trouble.
// The offset plus four must stay inside GameStatsInf; nothing here checks that.
int32_t IntAt(const GameStatsInf& s, size_t offset) {
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&s) + offset, sizeof v);
    return v;
}

// The state is const and default constructed, so the values come from the constructor alone and
// not from a later reset.
TEST(GameStateConstruction, StartsEmptyWithTheStatedValues) {
    const GameStateInf g;
    for (const GameSideInf& side : g.sides) {
        EXPECT_EQ(side.bullets.Get(), nullptr);
        EXPECT_EQ(side.status, nullptr);
        EXPECT_EQ(side.GetWeaponStone(), nullptr);
    }
    EXPECT_EQ(g.hiScore, 0u);
    EXPECT_EQ(g.modeBits, 0u);
    EXPECT_EQ(g.gameMode, GameStateInf::kGameNormal);
    EXPECT_EQ(g.playClockMark, 0.0);
    EXPECT_EQ(g.credits, 0);
    EXPECT_EQ(g.savedRank, 1);
    EXPECT_EQ(g.startSectionOverride, -1);

    // The statistics block as a replay would store it.
    const struct {
        // Offsets below 480 lie in the two player records of 240 bytes each, so 240 + 184 is the
        // second record's copy of offset 184. From 480 on come the fields of the statistics
        // themselves, starting with the rank, whose initial value is 1.
        size_t offset;
        int32_t value;
    } words[] = {{480, 1},  {484, 0},  {488, 0},        {492, 0},       {496, 0},  {500, 0},
                 {504, 0},  {508, 0},  {512, -1},       {516, -1},      {520, 0},  {524, 0},
                 {528, 0},  {532, 0},  {536, 0},        {540, 0},       {544, -1}, {548, 0},
                 {184, -1}, {152, -1}, {240 + 184, -1}, {240 + 152, -1}};
    for (const auto& w : words) EXPECT_EQ(IntAt(g.stats, w.offset), w.value) << w.offset;
}

// Each field gets a value no other field has, so two swapped fields fail as surely as a shifted
// one. The second record's playerIndex at 240 + 236 = 476 is the last word before the rank at 480.
// Moving a field changes what a stored replay means.
TEST(GameStatsLayout, FieldsSitAtTheirReplayOffsets) {
    GameStatsInf s;
    s.status[1].playerIndex = 7;
    s.rank = 4;
    s.continues = 2;
    s.playFrames = 300;
    s.stageFrames = 400;
    s.stage = 3;
    s.startStage = 1;
    s.phase = 41;
    s.practiceCard = 12;
    s.misses = 5;
    s.pointValue = 123;
    s.pointValueMin = 100;
    s.pointValueMax = 200;
    const struct {
        size_t offset;
        int32_t value;
    } words[] = {{240 + 236, 7}, {480, 4},  {488, 2}, {492, 300}, {496, 400}, {500, 3},  {504, 1},
                 {508, 41},      {516, 12}, {520, 5}, {532, 123}, {536, 100}, {540, 200}};
    for (const auto& w : words) EXPECT_EQ(IntAt(s, w.offset), w.value) << w.offset;
}

// Reads clamp without writing back; setters clamp.
TEST(GameStatsRanges, ReadsAndSettersClamp) {
    // One row per field: where it is stored, its inclusive limits, and the accessors under test.
    // An empty set function marks a field for which only the read is checked.
    struct Case {
        const char* name;
        int32_t GameStatsInf::*field;
        int32_t lo, hi;
        std::function<int(const GameStatsInf&)> get;
        std::function<void(GameStatsInf&, int)> set;
    };
    const Case cases[] = {
        {"rank", &GameStatsInf::rank, 0, 4, [](auto& s) { return s.GetRank(); },
         [](auto& s, int n) { s.SetRank(n); }},
        {"continues", &GameStatsInf::continues, 0, 9, [](auto& s) { return s.GetContinues(); },
         [](auto& s, int n) { s.SetContinues(n); }},
        {"play frames", &GameStatsInf::playFrames, 0, 999'999'999,
         [](auto& s) { return s.GetPlayFrames(); }, [](auto& s, int n) { s.SetPlayFrames(n); }},
        {"stage frames", &GameStatsInf::stageFrames, 0, 999'999'999,
         [](auto& s) { return s.GetStageFrames(); }, [](auto& s, int n) { s.SetStageFrames(n); }},
        {"stage", &GameStatsInf::stage, 0, 999, [](auto& s) { return s.GetStage(); }, nullptr},
        {"start stage", &GameStatsInf::startStage, 0, 999,
         [](auto& s) { return s.GetStartStage(); }, nullptr},
        {"phase", &GameStatsInf::phase, 0, 999, [](auto& s) { return s.GetPhase(); },
         [](auto& s, int n) { s.SetPhase(n); }},
        {"practice card", &GameStatsInf::practiceCard, -1, 9'999,
         [](auto& s) { return s.GetPracticeCard(); }, [](auto& s, int n) { s.SetPracticeCard(n); }},
        {"misses", &GameStatsInf::misses, 0, 99'999, [](auto& s) { return s.GetMissCount(); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameStatsInf s;
        // All four raw values lie outside the range, so the expected answer is one limit or the
        // other. For the practice card, with limits -1 and 9,999, a stored -2 reads as -1 and a
        // stored 10,000 reads as 9,999.
        for (int32_t raw : {INT32_MIN, c.lo - 1, c.hi + 1, INT32_MAX}) {
            // Writes the member directly, past the setter, as a value loaded from a file could
            // arrive.
            s.*c.field = raw;
            EXPECT_EQ(c.get(s), raw < c.lo ? c.lo : c.hi);
            EXPECT_EQ(s.*c.field, raw) << "a read leaves the stored value";
        }
        // Calling an empty std::function would throw, so rows without a setter end here.
        if (!c.set) continue;
        c.set(s, c.lo - 1);
        EXPECT_EQ(s.*c.field, c.lo);
        c.set(s, c.hi + 1);
        EXPECT_EQ(s.*c.field, c.hi);
    }
}

// The adders saturate: 999,999,998 + 5 stops at 999,999,999. Two further calls on a counter one
// below its limit show that the second changes nothing.
TEST(GameStatsRanges, AddersStopAtTheirLimits) {
    GameStatsInf s;
    s.playFrames = 999'999'998;
    s.AddPlayFrames(5);
    EXPECT_EQ(s.playFrames, 999'999'999);
    s.stageFrames = INT32_MAX;  // a raw value does not overflow the adder
    // The plain 32-bit sum of these two values would overflow, so the adder has to limit or widen
    // its operands before adding.
    s.AddStageFrames(INT32_MAX);
    EXPECT_EQ(s.stageFrames, 999'999'999);
    s.continues = 8;
    s.CountContinue();
    s.CountContinue();
    EXPECT_EQ(s.continues, 9);
    s.misses = 99'998;
    s.AddStageMiss();
    s.AddStageMiss();
    EXPECT_EQ(s.GetMissCount(), 99'999);
}

// The maximum depends on the rank while the minimum is 1,000,000 for every rank. Rank 4 has the
// same maximum as rank 1, so the table is not simply rising.
TEST(GameStatsRanges, PointValueLimitsByRank) {
    const int32_t maxima[] = {20'000'000, 50'000'000, 70'000'000, 100'000'000, 50'000'000};
    for (int rank = 0; rank <= 4; ++rank) {
        GameStatsInf s;
        // A stale value below the new minimum shows that the reset replaces the value with the
        // minimum and does not only set the limits.
        s.pointValue = 5;
        s.ResetPointValue(rank);
        EXPECT_EQ(s.pointValueMin, 1'000'000) << rank;
        EXPECT_EQ(s.pointValueMax, maxima[rank]) << rank;
        EXPECT_EQ(s.pointValue, 1'000'000) << rank;
        s.SetPointValue(INT32_MAX);
        EXPECT_EQ(s.GetPointValue(), maxima[rank]);
    }
    GameStatsInf s;
    s.ResetPointValue(9);  // an out-of-range rank takes the extra rank's limits
    EXPECT_EQ(s.pointValueMax, 50'000'000);
    // Limits the wrong way round (from a file) still answer one of them.
    s.pointValueMin = 10;
    s.pointValueMax = 5;
    // With minimum 10 and maximum 5, the value 7 breaks both limits and the minimum wins.
    // std::clamp is undefined for limits in this order, so the read cannot simply rely on it.
    s.pointValue = 7;
    EXPECT_EQ(s.GetPointValue(), 10);
}

// Reset is partial: misses and spare528 go to zero, but spare524 keeps its 3. Each player record
// is cleared and then carries its own index again, 0 and 1, so zeroing both records alike would
// not be enough.
TEST(GameStatsReset, ClearsMissesAndResetsBothRecords) {
    GameStatsInf s;
    s.misses = 4;
    s.spare528 = 9;
    s.spare524 = 3;
    s.status[0].power = 300;
    s.status[1].graze = 50;
    s.Reset();
    EXPECT_EQ(s.misses, 0);
    EXPECT_EQ(s.spare528, 0);
    EXPECT_EQ(s.spare524, 3);
    EXPECT_EQ(s.status[0].power, 0);
    EXPECT_EQ(s.status[0].playerIndex, 0);
    EXPECT_EQ(s.status[1].graze, 0);
    EXPECT_EQ(s.status[1].playerIndex, 1);
}

// SetGameMode drops the practice card to -1 unless the mode being left is spell practice. Entering
// spell practice from a normal game therefore loses a card chosen earlier, and the card has to be
// set after the mode.
TEST_F(GameStateTest, SpellPracticeKeepsItsCardWhenLeft) {
    const struct {
        int oldMode, newMode, wantCard;
    } cases[] = {
        {GameStateInf::kGameSpellPractice, GameStateInf::kGameNormal, 5},
        {GameStateInf::kGameSpellPractice, GameStateInf::kGameSpellPractice, 5},
        {GameStateInf::kGameNormal, GameStateInf::kGameSpellPractice, -1},
        {GameStateInf::kGameNormal, GameStateInf::kGameNormal, -1},
    };
    for (const auto& c : cases) {
        GameStateInf g;
        // The old mode is stored directly, because going through SetGameMode would bring in the
        // very rule being tested.
        g.gameMode = c.oldMode;
        g.SetPracticeCard(5);
        g.SetGameMode(c.newMode);
        EXPECT_EQ(g.GetPracticeCard(), c.wantCard) << c.oldMode << " -> " << c.newMode;
        EXPECT_EQ(g.GetGameMode(), c.newMode);
        EXPECT_EQ(g.IsPractice(), c.newMode != GameStateInf::kGameNormal);
        EXPECT_EQ(g.IsSpellPractice(), c.newMode == GameStateInf::kGameSpellPractice);
    }
}

// The two totals pin the single bits: clearing restart from 0x21 and adding panel gives 0x28, so
// restart is 0x01, demo 0x20 and panel 0x08. The end flag follows the restart bit and leaves the
// demo bit alone.
TEST_F(GameStateTest, ModeBits) {
    GameStateInf g;
    g.SetMode(GameStateInf::kModeRestart, 1);
    g.SetMode(GameStateInf::kModeDemo, 1);
    EXPECT_TRUE(g.GetEndFlag());
    EXPECT_TRUE(g.IsDemo());
    EXPECT_EQ(g.modeBits, 0x21u);
    g.SetMode(GameStateInf::kModeRestart, 0);
    g.SetMode(GameStateInf::kModePanel, 1);
    EXPECT_FALSE(g.GetEndFlag());
    EXPECT_EQ(g.modeBits, 0x28u);
}

// AddScore takes points and stores tenths, dropping the rest: 1,234 becomes 123. Additions stop at
// kMaxScore, and only the record of player 0 changes.
TEST_F(GameStateTest, ScoreOfPlayerZero) {
    GameStateInf g;
    g.AddScore(1'234);
    EXPECT_EQ(g.stats.status[0].score, 123u);
    g.AddScore(-1'000);  // never subtracts, never wraps
    EXPECT_EQ(g.stats.status[0].score, 123u);
    g.AddScore(INT64_MAX);
    EXPECT_EQ(g.stats.status[0].score, PlayerStatusInf::kMaxScore);
    EXPECT_EQ(g.stats.status[1].score, 0u);
    // SetScore clamps at both ends. The low 32 bits of 1 << 40 are all zero, so narrowing before
    // the clamp would store 0 where the maximum is expected.
    g.SetScore(-5);
    EXPECT_EQ(g.stats.status[0].score, 0u);
    g.SetScore(int64_t{1} << 40);
    EXPECT_EQ(g.stats.status[0].score, PlayerStatusInf::kMaxScore);
    // The character and shot type are answered from player 0's record; the shot type is the level
    // of its main stone.
    g.SetPlayerChara(1);
    g.stats.status[0].SetStoneLevel(kStoneMain, 5);
    EXPECT_EQ(g.GetChara(), 1);
    EXPECT_EQ(g.GetShotType(), 5);
}

// The lookups must answer null both for an empty slot and for a side that does not exist, so
// callers can pass any side number and test the result.
TEST_F(GameStateTest, SideTableAnswersNullForEmptySlotsAndOtherSides) {
    g_gameState = GameStateInf();
    // Sides 0 and 1 exist but are empty in a fresh state; -1 and 2 fall just outside the table.
    for (int side : {-1, 0, 1, 2}) {
        EXPECT_EQ(gameGetBullets(side), nullptr);
        EXPECT_EQ(gameGetPlayer(side), nullptr);
        EXPECT_EQ(gameGetEnemyCtrl(side), nullptr);
        EXPECT_EQ(gameGetItems(side), nullptr);
        EXPECT_EQ(gameGetCard(side), nullptr);
        EXPECT_EQ(gameGetLaser(side), nullptr);
        EXPECT_EQ(gameGetBomb(side), nullptr);
        EXPECT_EQ(gameGetSmallScore(side), nullptr);
        EXPECT_EQ(gameGetEffectInf(side), nullptr);
        EXPECT_EQ(gameGetStats(side), nullptr);
        EXPECT_EQ(gameGetHitCtrl(side), nullptr);
        EXPECT_EQ(gameGetWeaponStone(side), nullptr);
    }
    EXPECT_EQ(g_gameState.elem48At(2), nullptr);
    EXPECT_EQ(g_gameState.elem48At(1), &g_gameState.sides[1]);
    EXPECT_EQ(gameGetStageInfo(), &g_gameState.stats);

    // Until a side is bound, its statistics answer null even though the record exists. Binding
    // points the side at the record inside the same state; side 2 has none, and the call must do
    // nothing.
    g_gameState.BindStatus(0);
    g_gameState.BindStatus(1);
    g_gameState.BindStatus(2);
    EXPECT_EQ(gameGetStats(0), &g_gameState.stats.status[0]);
    EXPECT_EQ(gameGetStats(1), &g_gameState.stats.status[1]);

    // Deleting empty slots leaves them alone.
    GameSideInf& side = g_gameState.sides[0];
    side.DeleteBullet();
    side.DeletePlayer();
    side.DeleteEnemyCtrl();
    side.DeleteItem();
    side.DeleteCard();
    side.DeleteLaser();
    side.DeleteBomb();
    side.DeleteSmallScore();
    side.DeleteEffect();
    side.DeleteHitCtrl();
    side.DeleteWeaponStone();
    // The status pointer refers to a record held by the state and not to a module, so deleting the
    // modules leaves it bound.
    EXPECT_EQ(side.status, &g_gameState.stats.status[0]);
}

// Modules stand in for the real ones: they are tasks known to the slot only
// through the type the slot was declared with.
int g_destroyed = 0;

// The override compiles only because TaskInf has a virtual destructor, which is what lets a delete
// through the base reach this count.
struct FakeModule : TaskInf {
    ~FakeModule() override { ++g_destroyed; }
};

// Its virtual table and five words come first in MixedModule, so a TaskInf pointer to that object
// differs from the address of its memory block.
struct OtherBase {
    virtual ~OtherBase() = default;
    int words[5] = {};
};

// The task base is not at the start of this one.
struct MixedModule : OtherBase, TaskInf {
    ~MixedModule() override { ++g_destroyed; }
};

// Clears its own slot, as modules do when deleted some other way.
struct SelfClearingModule : TaskInf {
    // Keeps the address of the slot that will hold it, so the slot must outlive the module.
    explicit SelfClearingModule(GameSlot<SelfClearingModule>* s) : slot(s) {}
    // Runs while the slot's Delete is still at work. Delete therefore has to cope with the slot
    // becoming empty under it, without deleting the module twice.
    ~SelfClearingModule() override {
        slot->Clear();
        ++g_destroyed;
    }
    GameSlot<SelfClearingModule>* slot;
};

TEST(GameStateSlot, DeletesThroughTheTaskBaseAndEmptiesTheSlot) {
    g_destroyed = 0;
    GameSlot<FakeModule> slot;
    slot.Delete();  // empty: nothing
    EXPECT_EQ(g_destroyed, 0);

    // The module comes from MemCtrlInf::New because Delete gives the memory back as well; a stack
    // object must never reach that call.
    auto* module = MemCtrlInf::New<FakeModule>(MEM_TAG(FakeModule));
    slot.Set(module);
    EXPECT_EQ(slot.Get(), module);
    slot.Delete();
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(slot.Get(), nullptr);
    // The slot was emptied by the first Delete, so the count stays at 1 and nothing is destroyed
    // twice.
    slot.Delete();
    EXPECT_EQ(g_destroyed, 1);

    GameSlot<MixedModule> mixed;
    mixed.Set(MemCtrlInf::New<MixedModule>(MEM_TAG(MixedModule)));
    mixed.Delete();  // the sanitizer checks that the whole block is released
    EXPECT_EQ(g_destroyed, 2);

    GameSlot<SelfClearingModule> self;
    // The slot's own address goes to the constructor before the slot holds the module, which then
    // clears it from the destructor.
    self.Set(MemCtrlInf::New<SelfClearingModule>(MEM_TAG(SelfClearingModule), &self));
    self.Delete();
    EXPECT_EQ(g_destroyed, 3);
    EXPECT_EQ(self.Get(), nullptr);
}

// Clear only drops the pointer; whoever made the module still owns it. The module here lives on
// the stack, so the following Delete must find nothing. The count is read before the module leaves
// scope and raises it.
TEST(GameStateSlot, ClearForgetsWithoutDeleting) {
    g_destroyed = 0;
    FakeModule module;
    GameSlot<FakeModule> slot;
    slot.Set(&module);
    slot.Clear();
    slot.Delete();
    EXPECT_EQ(slot.Get(), nullptr);
    EXPECT_EQ(g_destroyed, 0);
}

// Play time goes to the score file through its hooks.
struct PlayTimeLog : GameScoreHooks {
    // Keeps every reported amount in order, so a test sees both the values and whether a call was
    // made at all.
    void AddPlayTime(int64_t hundredths) override { added.push_back(hundredths); }
    std::vector<int64_t> added;
};

class GameStatePlayTimeTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        // The base fixture goes first, so the platform is in place before the clock is set to a
        // known 100 seconds.
        NullPlatformTest::SetUp();
        saved = g_gameState;
        g_gameState = GameStateInf();
        g_gameScoreHooks = &log;
        g_gameTask = nullptr;
        // A quitting scene makes AddPlayTime return early, so the tests start from a scene in
        // which time counts.
        g_mother.nextScene = kSceneGame;
        clock.Set(100.0);
    }
    void TearDown() override {
        g_gameScoreHooks = nullptr;
        g_gameTask = nullptr;
        g_mother.nextScene = kSceneNone;
        g_gameState = saved;
        NullPlatformTest::TearDown();
    }
    GameStateInf saved;
    PlayTimeLog log;
};

// The mark starts at 100 seconds. Advancing 2.5 reports 250 hundredths, and 0.25 more reports 25,
// not 275, because each report moves the mark to the current time.
TEST_F(GameStatePlayTimeTest, AddsHundredthsSinceTheMarkAndMovesIt) {
    g_gameState.StartPlayClock();
    EXPECT_EQ(g_gameState.playClockMark, 100.0);
    clock.Advance(2.5);
    g_gameState.AddPlayTime();
    clock.Advance(0.25);
    g_gameState.AddPlayTime();
    EXPECT_EQ(log.added, (std::vector<int64_t>{250, 25}));
    EXPECT_EQ(g_gameState.playClockMark, 102.75);
}

// From 100 back to 90 gives a negative span, which is not reported. The mark still moves to 90, so
// later time counts from there and is not lost until the clock passes 100 again.
TEST_F(GameStatePlayTimeTest, AClockGoingBackAddsNothingButMovesTheMark) {
    g_gameState.StartPlayClock();
    clock.Set(90.0);
    g_gameState.AddPlayTime();
    EXPECT_TRUE(log.added.empty());
    EXPECT_EQ(g_gameState.playClockMark, 90.0);
}

// Converting a double beyond the range of int64_t is undefined in C++, so the amount must be
// limited before the cast.
TEST_F(GameStatePlayTimeTest, AHugeElapsedTimeSaturates) {
    g_gameState.StartPlayClock();
    clock.Set(1e300);
    g_gameState.AddPlayTime();
    EXPECT_EQ(log.added, (std::vector<int64_t>{INT64_MAX}));
}

// The two reasons for adding nothing differ in their effect on the mark. Quitting returns before
// it is touched; missing hooks let it move to 101, so that second is not reported later.
TEST_F(GameStatePlayTimeTest, NothingWhenQuittingOrWithoutHooks) {
    g_gameState.StartPlayClock();
    clock.Advance(1.0);
    for (int scene : {-1, static_cast<int>(kSceneQuit)}) {
        g_mother.nextScene = scene;
        g_gameState.AddPlayTime();
        EXPECT_EQ(g_gameState.playClockMark, 100.0) << "the early return keeps the mark";
    }
    EXPECT_TRUE(log.added.empty());

    g_mother.nextScene = kSceneTitle;
    g_gameScoreHooks = nullptr;
    g_gameState.AddPlayTime();
    EXPECT_EQ(g_gameState.playClockMark, 101.0);
}

// During playback neither starting the clock nor adding time touches the mark, so it stays at the
// 50 set by hand. Once replayMode is 0, the next call counts everything from 50 to 103.
TEST_F(GameStatePlayTimeTest, AReplayIsNotPlayTime) {
    GameInf task;
    task.replayMode = 1;
    g_gameTask = &task;
    g_gameState.playClockMark = 50.0;
    g_gameState.StartPlayClock();
    EXPECT_EQ(g_gameState.playClockMark, 50.0);
    clock.Advance(3.0);
    g_gameState.AddPlayTime();
    EXPECT_TRUE(log.added.empty());
    EXPECT_EQ(g_gameState.playClockMark, 50.0);

    task.replayMode = 0;  // recording play counts
    g_gameState.AddPlayTime();
    EXPECT_EQ(log.added.size(), 1u);
}

// The digest that replays and tests compare.
TEST_F(GameStateTest, HashIsEqualForEqualStatesAndMovesWithEachPart) {
    // The digest includes the gameplay generator, so a known seed is needed before two hashes can
    // be compared.
    g_rand[kRandGameplay].Seed(1234);
    const GameStateInf base;
    const uint64_t h = base.Hash(10);
    EXPECT_EQ(GameStateInf().Hash(10), h);

    const struct {
        const char* what;
        std::function<void(GameStateInf&)> change;
    } parts[] = {
        {"score", [](auto& g) { g.AddScore(10); }},
        {"player 1's record", [](auto& g) { g.stats.status[1].graze = 1; }},
        {"a spare byte of the record", [](auto& g) { g.stats.status[0].spare88 = 1; }},
        {"rank", [](auto& g) { g.SetRank(3); }},
        {"stage", [](auto& g) { g.stats.stage = 2; }},
        {"misses", [](auto& g) { g.stats.AddStageMiss(); }},
        {"mode bits", [](auto& g) { g.SetMode(GameStateInf::kModeSeamless, 1); }},
        {"game mode", [](auto& g) { g.SetGameMode(GameStateInf::kGameSpellPractice); }},
    };
    // Starts with the unchanged digest. A failed insert then shows that two different changes gave
    // the same digest, which a comparison with the base alone would miss.
    std::set<uint64_t> seen = {h};
    for (const auto& p : parts) {
        // A new state for every row keeps each change on its own, so a part left out of the digest
        // cannot hide behind an earlier one.
        GameStateInf g;
        p.change(g);
        const uint64_t changed = g.Hash(10);
        EXPECT_NE(changed, h) << p.what;
        EXPECT_TRUE(seen.insert(changed).second) << p.what << " collides";
    }

    // The stage clock comes in as an argument, so the caller must pass the same frame on both
    // sides of a comparison.
    EXPECT_NE(base.Hash(11), h) << "stage clock";
    g_rand[kRandGameplay].Next();
    EXPECT_NE(base.Hash(10), h) << "gameplay generator";
    // Seeding again brings the old digest back, so it depends on the generator's present state and
    // not on how it got there.
    g_rand[kRandGameplay].Seed(1234);
    EXPECT_EQ(base.Hash(10), h);
}

// These parts may differ between a recording and its playback, so counting them would report a
// mismatch where play was identical.
TEST_F(GameStateTest, HashLeavesOutPointersWallClockAndPresentation) {
    g_rand[kRandGameplay].Seed(99);
    const GameStateInf base;
    const uint64_t h = base.Hash(0);

    GameStateInf g;
    g.BindStatus(0);
    g.playClockMark = 1234.5;
    // The fixture restores only the gameplay generator, so this one is saved and put back here.
    const RandInf presentation = g_rand[kRandPresentation];
    g_rand[kRandPresentation].Next();
    EXPECT_EQ(g.Hash(0), h);
    g_rand[kRandPresentation] = presentation;

    // The best score shown beside play, which a replay does not carry.
    g.SetHiScore(1);
    g.SetHiScoreDigit(1);
    // The panel bit is masked out of the mode bits, although other bits, such as the seamless one,
    // do change the digest.
    g.SetMode(GameStateInf::kModePanel, 1);
    EXPECT_EQ(g.Hash(0), h);
    // The credits: a recorded game has them, its playback none.
    g.credits = GameStateInf::kNewGameCredits;
    EXPECT_EQ(g.Hash(0), h);

    // The free function hashes the global state, so it must agree with the member called on an
    // equal copy.
    g_gameState = g;
    EXPECT_EQ(gameStateHash(0), h);
}

}  // namespace
