// The animation script interpreter: timing, game speed, control, interrupts,
// arithmetic and branches, and what it does with malformed scripts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/mathutil.h"
#include "core/rand.h"
#include "core/timer.h"
#include "sprite/sprtlib.h"
#include "sprite/sprtscript_fixture.h"

namespace sprt_test {
namespace {

// Used in the branch cases: every comparison with it is false except !=, so it tells an ordered
// test apart from one written as the negation of its opposite.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---------------------------------------------------------------------------
// Timing and game speed

TEST_F(ScriptTest, InstructionsRunInTheFrameTheirTimeIsReached) {
    AnmScript script;
    script.SetInt(0, IntVar(kI0), 1)
        .SetInt(3, IntVar(kI0), 2)
        .SetInt(3, IntVar(kI1), 7)
        .SetInt(7, IntVar(kI0), 3)
        .Stay(7);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Prepare();
    // Each entry is I0 after the frame of that index. The timer reads 0 in frame 0, so the write
    // at time 3 shows first in frame 3 and the one at time 7 in frame 7. Stay(7) ends the script
    // in that same frame, which leaves frame 8 with nothing to run.
    const int expected[] = {1, 1, 1, 2, 2, 2, 2, 3, 3};
    for (int frame = 0; frame < 9; ++frame) {
        EXPECT_EQ(s.RunScript(), 0);
        EXPECT_EQ(s.vars[0], expected[frame]) << "frame " << frame;
    }
    EXPECT_EQ(s.vars[1], 7);
    EXPECT_EQ(s.offset, -1);
    // The age timer stops with the script.
    EXPECT_EQ(s.ageTimer.current, 8);
}

struct SpeedCase {
    const char* name;
    float gameSpeed;
    bool ignoresGameSpeed;
    // The share of the game speed taken away, not an amount subtracted from it: 0.25 at speed 1
    // leaves 0.75, so the timer stands at 9.75 after 13 frames and at 10.5, read as 10, after 14.
    // A value above 1 must stop the timer, not run it backwards.
    float slowDown;
    int frames;  // until the script timer reads 10; -1 never
};

class ScriptSpeedTest : public ScriptTest, public ::testing::WithParamInterface<SpeedCase> {};

// The timer advances at the end of a frame, after the instructions have run. It therefore reads 10
// once the given frames are over, while the instruction at time 10 needs one frame more.
TEST_P(ScriptSpeedTest, ScriptTimerRunsAtTheSpritesSpeed) {
    const SpeedCase& c = GetParam();
    AnmScript script;
    script.SetInt(10, IntVar(kI0), 1).Stay(10);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Prepare();
    if (c.ignoresGameSpeed) s.flags |= SprtInf::kFlagIgnoreGameSpeed;
    s.slowDown = c.slowDown;
    // Set before the first run, because the sprite's own speed is worked out from this global. The
    // last check of the test makes sure that no run left its scaled value behind.
    gameSpeed = c.gameSpeed;
    if (c.frames < 0) {
        // A hundred frames are ample for any forward or backward drift to show up as a timer other
        // than 0.
        Run(s, 100);
        EXPECT_EQ(s.scriptTimer.current, 0);
        EXPECT_EQ(s.vars[0], 0);
    } else {
        Run(s, c.frames);
        EXPECT_EQ(s.vars[0], 0);
        EXPECT_EQ(s.scriptTimer.current, 10);
        Run(s);
        EXPECT_EQ(s.vars[0], 1);
    }
    EXPECT_EQ(gameSpeed, c.gameSpeed);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ScriptSpeedTest,
                         ::testing::Values(SpeedCase{"Normal", 1.0f, false, 0.0f, 10},
                                           SpeedCase{"HalfGameSpeed", 0.5f, false, 0.0f, 20},
                                           SpeedCase{"IgnoresGameSpeed", 0.5f, true, 0.0f, 10},
                                           SpeedCase{"SlowedByAQuarter", 1.0f, false, 0.25f, 14},
                                           // Slowed from the real game speed: 0.5 - 0.5 x 0.5.
                                           SpeedCase{"IgnoresButSlowed", 0.5f, true, 0.5f, 40},
                                           SpeedCase{"SlowedPastStandstill", 1.0f, false, 1.5f,
                                                     -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Holds what a callback saw in gameSpeed while the script's run was still in progress. Tests put a
// value in it beforehand that the callback would not record, so an untouched value proves that the
// callback did not run.
float g_seenSpeed = 0.0f;
int RecordSpeed(SprtInf*) {
    g_seenSpeed = gameSpeed;
    return 0;
}
// The answer 1 makes RunScript return 1 even when the script itself only waits.
int RecordSpeedAndDelete(SprtInf*) {
    g_seenSpeed = gameSpeed;
    return 1;
}

// The speed is swapped for the length of a run, so each way of leaving must put the old one back:
// deletion by the script, Stay, a wait, and deletion asked for by the callback. A path that missed
// it would slow down everything that runs afterwards.
TEST_F(ScriptTest, GameSpeedIsTheSpritesDuringItsRunAndRestoredOnEveryWayOut) {
    AnmScript deletes;
    deletes.Delete(0);
    AnmScript stays;
    stays.Stay(0);
    AnmScript waits;
    waits.Wait(0);
    ASSERT_NE(Load({deletes, stays, waits}), nullptr);
    struct Case {
        int script;
        int (*callback)(SprtInf*);
        int result;
    };
    // In the first case the 1 comes from the script, as the callback answers 0; in the last it
    // comes from the callback, as the script only waits. The callback is expected to run in all
    // four, after Delete and Stay too.
    const Case cases[] = {{0, RecordSpeed, 1},
                          {1, RecordSpeed, 0},
                          {2, RecordSpeed, 0},
                          {2, RecordSpeedAndDelete, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        SprtInf& s = Prepare(c.script);
        s.slowDown = 0.5f;
        s.SetCallback(c.callback);
        // With slowDown 0.5 the callback must see 0.8 x (1 - 0.5) = 0.4. The value after the run
        // is compared exactly, since restoring must give back the saved number and not one
        // computed back from 0.4.
        gameSpeed = 0.8f;
        g_seenSpeed = 0.0f;
        EXPECT_EQ(s.RunScript(), c.result);
        EXPECT_FLOAT_EQ(g_seenSpeed, 0.4f);
        EXPECT_EQ(gameSpeed, 0.8f);
    }
}

// A script run on another thread (the sub and loading threads create
// sprites) holds its sprite's speed while this thread changes the game speed.
std::atomic<bool> g_inRun{false};
// With g_inRun this forms a two-step handshake: the script thread announces that it is inside the
// run, then waits here until the test thread has changed the speed. Without it the change could
// fall before or after the run and prove nothing.
std::atomic<bool> g_changed{false};
int WaitForTheChange(SprtInf*) {
    g_inRun = true;
    while (!g_changed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A plain float is enough although two threads use it: the test reads it only after join,
    // which orders this write before that read.
    g_seenSpeed = gameSpeed;
    return 0;
}

// The order matters. The run starts from 0.8 and holds 0.4 while this thread still reads 0.8; this
// thread then sets 0.25 and releases the callback, which must still read 0.4. A run that saved and
// restored one shared variable would fail both here and at the end, where it would put 0.8 back
// over 0.25.
TEST_F(ScriptTest, ScriptRunOnAnotherThreadNeitherShowsNorUndoesItsSpeedHere) {
    AnmScript stays;
    stays.Stay(0);
    ASSERT_NE(Load(stays), nullptr);
    SprtInf& s = Prepare();
    s.slowDown = 0.5f;
    s.SetCallback(WaitForTheChange);
    gameSpeed = 0.8f;
    std::thread other([&s] { s.RunScript(); });
    while (!g_inRun) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(gameSpeed, 0.8f) << "the other thread's sprite speed";
    gameSpeed = 0.25f;
    g_changed = true;
    other.join();
    EXPECT_FLOAT_EQ(g_seenSpeed, 0.4f);
    EXPECT_EQ(gameSpeed, 0.25f) << "lost when the run ended";
}

TEST_F(ScriptTest, FrozenSpriteDoesNothingAtAll) {
    AnmScript script;
    script.SetInt(0, IntVar(kI0), 1).Wait(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Prepare();
    s.frozen = 1;
    // This callback would turn the result into 1 and overwrite the marker below, so a 0 and an
    // unchanged -1 together show that freezing skips the callback as well as the script.
    s.SetCallback(RecordSpeedAndDelete);
    g_seenSpeed = -1.0f;
    EXPECT_EQ(s.RunScript(), 0);
    EXPECT_EQ(g_seenSpeed, -1.0f);
    EXPECT_EQ(s.vars[0], 0);
    EXPECT_EQ(s.ageTimer.current, 0);
    EXPECT_EQ(s.scriptTimer.current, 0);
}

// At speed 1 the delay sets the count to -10 and it reads -9 when that frame ends, so the eleventh
// frame is the first to start at 0. At half speed the twentieth frame starts at -0.5, which
// already counts as 0.
struct DelayCase {
    float gameSpeed;
    int framesBefore;  // frames after the delay's own in which nothing runs
};

class ScriptDelayTest : public ScriptTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(ScriptDelayTest, DelayPostponesTheFollowingInstructions) {
    AnmScript script;
    script.Delay(0, 10).SetInt(0, IntVar(kI0), 1).Stay(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Prepare();
    gameSpeed = GetParam().gameSpeed;
    // These frames begin with the one that meets the delay, so the count passed in covers that
    // frame too.
    Run(s, GetParam().framesBefore);
    EXPECT_EQ(s.vars[0], 0);
    Run(s);
    EXPECT_EQ(s.vars[0], 1);
}

// The delay is not scaled, the frames are: at half speed the count climbs
// half as fast (and -0.5 already reads 0, counts truncate toward zero).
INSTANTIATE_TEST_SUITE_P(Speeds, ScriptDelayTest,
                         ::testing::Values(DelayCase{1.0f, 10}, DelayCase{0.5f, 19}));

// ---------------------------------------------------------------------------
// Ending

struct EndCase {
    const char* name;
    AnmScript script;
    // What RunScript returns in the ending frame: 1 asks for the sprite's deletion, 0 keeps it.
    int result;
    // Whether the sprite is still active afterwards. Stay ends only the script and leaves the
    // picture standing, whereas running into the end marker acts like Delete.
    bool active;
};

class ScriptEndTest : public ScriptTest, public ::testing::WithParamInterface<EndCase> {};

// An offset of -1 is the mark of an ended script. Later frames return 0 even after an ending that
// returned 1, so the deletion is reported once and a caller that ignores it is not told again.
TEST_P(ScriptEndTest, EndsTheScript) {
    const EndCase& c = GetParam();
    ASSERT_NE(Load(c.script), nullptr);
    SprtInf& s = Prepare();
    EXPECT_EQ(s.RunScript(), c.result);
    EXPECT_EQ(s.offset, -1);
    EXPECT_EQ(s.IsActive(), c.active);
    // Ended: later frames change nothing.
    EXPECT_EQ(Run(s, 3), 0);
    // The frame that ended the script was counted; the three after it were not.
    EXPECT_EQ(s.ageTimer.current, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ScriptEndTest,
    ::testing::Values(EndCase{"EndMarker", AnmScript().Sprite(0, 0), 1, false},
                      EndCase{"Delete", AnmScript().Sprite(0, 0).Delete(0), 1, false},
                      EndCase{"Stay", AnmScript().Sprite(0, 0).Stay(0), 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Both scripts start the same move of 10 units over 10 frames, which is 1 unit a frame. After Stay
// the first step is not taken and x remains 0, while a waiting script goes on stepping: 1 after
// the first frame and 5 after four more.
TEST_F(ScriptTest, StayReturnsBeforeTheInterpolatorsStepAndAWaitDoesNot) {
    AnmScript stays;
    stays.MoveTo(0, 10, 0, 10.0f, 0.0f).Stay(0);
    AnmScript waits;
    waits.MoveTo(0, 10, 0, 10.0f, 0.0f).Wait(0);
    ASSERT_NE(Load({stays, waits}), nullptr);
    EXPECT_EQ(Start(0).pos.x, 0.0f);
    SprtInf& waiting = Start(1);
    EXPECT_EQ(waiting.pos.x, 1.0f);
    EXPECT_TRUE(waiting.IsWaiting());
    // The timer stands still while the script waits.
    Run(waiting, 4);
    EXPECT_EQ(waiting.pos.x, 5.0f);
    EXPECT_EQ(waiting.scriptTimer.current, 0);
}

// ---------------------------------------------------------------------------
// Jumps and branches

TEST_F(ScriptTest, JumpRerunsItsTargetOnTheSameSchedule) {
    AnmScript script;
    // In frame 5 the jump sets the timer back to 0 and the addition at time 0 runs again within
    // that same frame. One pass therefore lasts 5 frames, and I0 grows in frames 0, 5 and 10.
    script.Label("top").Op(102, 0, {IntVar(kI0), 1}).Jump(5, "top", 0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Prepare();
    const int expected[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3};
    for (int frame = 0; frame < 11; ++frame) {
        Run(s);
        EXPECT_EQ(s.vars[0], expected[frame]) << "frame " << frame;
    }
}

// The counter is decremented first and the jump is taken while it is not 0: 3 becomes 2 and jumps,
// 2 becomes 1 and jumps, 1 becomes 0 and falls through. The body has then run three times, all in
// one frame because every time is 0.
TEST_F(ScriptTest, CounterLoopOfThreeJumpsTwice) {
    AnmScript script;
    script.SetInt(0, IntVar(kI0), 3)
        .Label("body")
        .Op(102, 0, {IntVar(kI1), 1})
        .Loop(0, IntVar(kI0), "body", 0)
        .Stay(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Start();
    EXPECT_EQ(s.vars[1], 3);
    EXPECT_EQ(s.vars[0], 0);
}

// In the cases even opcodes compare integers and the odd one after each makes the same comparison
// on floats. The pairs run ==, !=, <, <=, >, >= from 202 to 213, and the operands are given in the
// order left, right.
struct BranchCase {
    int16_t opcode;
    AnmOperand a;
    AnmOperand b;
    bool jumps;
};

class ScriptBranchTest : public ScriptTest, public ::testing::WithParamInterface<BranchCase> {};

// The path not taken writes 1 and stops at its own Stay, so it cannot run on into the label and
// hide a missed jump behind the 2. A case with I0 as an operand reads 0, since the sprite is fresh
// when the branch runs.
TEST_P(ScriptBranchTest, JumpsWhenTheComparisonHolds) {
    const BranchCase& c = GetParam();
    AnmScript script;
    script.Branch(c.opcode, 0, c.a, c.b, "taken", 0)
        .SetInt(0, IntVar(kI0), 1)
        .Stay(0)
        .Label("taken")
        .SetInt(0, IntVar(kI0), 2)
        .Stay(0);
    ASSERT_NE(Load(script), nullptr);
    EXPECT_EQ(Start().vars[0], c.jumps ? 2 : 1);
}

// Float comparisons are ordered: with a NaN only != holds.
INSTANTIATE_TEST_SUITE_P(
    Comparisons, ScriptBranchTest,
    ::testing::Values(BranchCase{202, 4, 4, true}, BranchCase{202, 4, 5, false},
                      BranchCase{203, 1.5f, 1.5f, true}, BranchCase{203, kNaN, kNaN, false},
                      BranchCase{204, 4, 5, true}, BranchCase{204, 4, 4, false},
                      BranchCase{205, 1.5f, 2.5f, true}, BranchCase{205, kNaN, 1.0f, true},
                      BranchCase{205, kNaN, kNaN, true}, BranchCase{206, -1, 0, true},
                      BranchCase{206, 0, 0, false}, BranchCase{207, 0.5f, 1.0f, true},
                      BranchCase{207, kNaN, 1.0f, false}, BranchCase{208, 0, 0, true},
                      BranchCase{208, 1, 0, false}, BranchCase{209, 1.0f, 1.0f, true},
                      BranchCase{209, 1.0f, kNaN, false}, BranchCase{210, 1, 0, true},
                      BranchCase{210, 0, 0, false}, BranchCase{211, 2.0f, 1.0f, true},
                      BranchCase{211, kNaN, 0.0f, false}, BranchCase{212, 0, 0, true},
                      BranchCase{212, -1, 0, false}, BranchCase{213, 0.0f, 0.0f, true},
                      BranchCase{213, kNaN, kNaN, false}, BranchCase{202, IntVar(kI0), 0, true}));

// ---------------------------------------------------------------------------
// Interrupts

// Waits at offset 0; handlers: 2 returns, -1 twice (the later one is the
// catch-all; the first is found directly for interrupt -1).
AnmScript HandlerScript() {
    AnmScript script;
    // This wait is the script's first instruction, so a sprite resting here has offset 0, the
    // value the tests compare with.
    script.Wait(0)
        .InterruptLabel(0, 2)
        .SetInt(0, IntVar(kI0), 2)
        .Return(0)
        .InterruptLabel(0, -1)
        .SetInt(0, IntVar(kI0), 100)
        .Wait(0)
        .InterruptLabel(0, -1)
        .SetInt(0, IntVar(kI0), 101)
        .Wait(0);
    return script;
}

TEST_F(ScriptTest, InterruptRunsItsHandlerAndReturnResumesTheWait) {
    ASSERT_NE(Load(HandlerScript()), nullptr);
    SprtInf& s = Start();
    Run(s, 3);
    EXPECT_TRUE(s.IsWaiting());
    EXPECT_EQ(s.offset, 0);
    // The interrupt is only noted here; the next RunScript looks for the label. Handler, Return
    // and the repeated wait then all happen in that one frame, so the sprite is back at offset 0
    // and waiting when it ends.
    s.SetInterrupt(2);
    Run(s);
    EXPECT_EQ(s.vars[0], 2);
    EXPECT_EQ(s.pendingInterrupt, 0);
    EXPECT_EQ(s.savedOffset, 0);
    EXPECT_EQ(s.offset, 0);
    EXPECT_TRUE(s.IsWaiting());
}

TEST_F(ScriptTest, InterruptWithoutItsOwnLabelTakesTheLastCatchAll) {
    ASSERT_NE(Load(HandlerScript()), nullptr);
    const struct {
        int interrupt;
        int handler;
    } cases[] = {{9, 101}, {-1, 100}};
    // No label carries 9, so it goes to the later -1 label and gives 101. Interrupt -1 matches the
    // first -1 label as an ordinary number and gives 100.
    for (const auto& c : cases) {
        // A new sprite for each case, because the catch-all handlers end in waits of their own and
        // do not return to the first one.
        SprtInf& s = Start();
        s.SetInterrupt(c.interrupt);
        Run(s);
        EXPECT_EQ(s.vars[0], c.handler) << "interrupt " << c.interrupt;
    }
}

// An interrupt that finds no label must not stay pending, move the script or let its timer
// advance. The later interrupt 2 shows that the wait can still be answered after one was dropped.
TEST_F(ScriptTest, WaitingScriptWithoutHandlerKeepsWaitingAndDropsTheInterrupt) {
    AnmScript script;
    script.Wait(0).InterruptLabel(0, 2).SetInt(0, IntVar(kI0), 2).Wait(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Start();
    s.SetInterrupt(5);
    Run(s);
    EXPECT_EQ(s.pendingInterrupt, 0);
    EXPECT_EQ(s.offset, 0);
    EXPECT_EQ(s.scriptTimer.current, 0);
    EXPECT_EQ(s.vars[0], 0);
    Run(s);
    EXPECT_TRUE(s.IsWaiting());
    s.SetInterrupt(2);
    Run(s);
    EXPECT_EQ(s.vars[0], 2);
}

// The unanswered interrupt must neither stop the timer nor skip ahead. Counting Start, the write
// at time 5 comes in the sixth frame, just as it would without the interrupt.
TEST_F(ScriptTest, RunningScriptWithoutHandlerGoesOn) {
    AnmScript script;
    script.SetInt(0, IntVar(kI0), 1).SetInt(5, IntVar(kI0), 5).Stay(5);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Start();
    Run(s);
    s.SetInterrupt(4);
    Run(s);
    EXPECT_EQ(s.pendingInterrupt, 0);
    EXPECT_EQ(s.vars[0], 1);
    Run(s, 2);
    EXPECT_EQ(s.vars[0], 1);
    Run(s);
    EXPECT_EQ(s.vars[0], 5);
}

TEST_F(ScriptTest, HandlerKeepsItsOwnScheduleAndReturnRestoresTimeAndPlace) {
    AnmScript script;
    script.SetInt(0, IntVar(kI0), 1).SetInt(3, IntVar(kI0), 2);
    // The offset of the next instruction to be added, here the wait; it has to be taken before
    // that instruction is appended.
    const uint32_t wait = script.Here();
    script.Wait(3).InterruptLabel(0, 1).SetInt(0, IntVar(kI1), 1).Return(5);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Start();
    Run(s, 5);
    EXPECT_EQ(s.offset, static_cast<int>(wait));
    EXPECT_EQ(s.scriptTimer.current, 3);
    // The wait has held the timer at 3. Entering the handler saves that 3 and takes on the label's
    // time 0, so the timer reads 1 after this frame and Return(5) is due five frames after the
    // interrupt.
    s.SetInterrupt(1);
    Run(s);
    EXPECT_EQ(s.vars[1], 1);
    EXPECT_EQ(s.savedTime.current, 3);
    EXPECT_EQ(s.scriptTimer.current, 1);
    // These frames bring the timer to 5, but Return runs only in the next one. There it restores
    // time 3 and the wait's offset, and the wait is executed again at once.
    Run(s, 4);
    EXPECT_NE(s.offset, static_cast<int>(wait));
    Run(s);
    EXPECT_EQ(s.offset, static_cast<int>(wait));
    EXPECT_EQ(s.scriptTimer.current, 3);
    EXPECT_TRUE(s.IsWaiting());
}

// The second interrupt arrives while the first handler rests in its own wait and overwrites the
// saved place, offset 0, with that inner wait. After it no Return can lead back to the first wait.
TEST_F(ScriptTest, OnlyOneLevelIsSaved) {
    AnmScript script;
    script.Wait(0).InterruptLabel(0, 2).SetInt(0, IntVar(kI0), 2);
    const uint32_t innerWait = script.Here();
    script.Wait(0).InterruptLabel(0, 3).SetInt(0, IntVar(kI1), 3).Return(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Start();
    s.SetInterrupt(2);
    Run(s);
    EXPECT_EQ(s.offset, static_cast<int>(innerWait));
    s.SetInterrupt(3);
    Run(s);
    EXPECT_EQ(s.vars[1], 3);
    // Back in handler 2, not where the script stood before it.
    EXPECT_EQ(s.offset, static_cast<int>(innerWait));
    EXPECT_TRUE(s.IsWaiting());
}

// The handler holds no instruction that shows the sprite: answering the interrupt is what makes it
// active again. Without that, a handler would run on an invisible sprite.
TEST_F(ScriptTest, HiddenWaitIsShownAgainByItsHandler) {
    AnmScript script;
    script.Sprite(0, 0).WaitHidden(0).InterruptLabel(0, 1).SetInt(0, IntVar(kI0), 1).Wait(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Start();
    EXPECT_FALSE(s.IsActive());
    EXPECT_TRUE(s.IsWaiting());
    s.SetInterrupt(1);
    Run(s);
    EXPECT_TRUE(s.IsActive());
    EXPECT_EQ(s.vars[0], 1);
}

// ---------------------------------------------------------------------------
// Arithmetic

struct IntCase {
    int16_t opcode;
    int init;  // I0 before
    // The operands after the destination. With one, I0 is also the left side, so opcode 102 with
    // {3} turns 5 into 8; with two, the old I0 plays no part unless it is named as an operand.
    std::vector<AnmOperand> operands;
    int expected;
};

class ScriptIntArithmeticTest : public ScriptTest, public ::testing::WithParamInterface<IntCase> {};

// Division truncates toward zero and the remainder takes the dividend's sign: -7 / 2 gives -3 and
// -7 % 3 gives -1. A random range of 0 gives 0. The case that adds I0 to itself, 4 + 4 = 8, shows
// that a destination may also be a source.
TEST_P(ScriptIntArithmeticTest, WritesTheResultToTheDestination) {
    const IntCase& c = GetParam();
    std::vector<AnmOperand> operands{IntVar(kI0)};
    operands.insert(operands.end(), c.operands.begin(), c.operands.end());
    AnmScript script;
    script.SetInt(0, IntVar(kI0), c.init).Op(c.opcode, 0, operands).Stay(0);
    ASSERT_NE(Load(script), nullptr);
    EXPECT_EQ(Start().vars[0], c.expected);
}

// Integers wrap; a zero divisor gives 0 and INT_MIN / -1 gives INT_MIN.
INSTANTIATE_TEST_SUITE_P(
    Operations, ScriptIntArithmeticTest,
    ::testing::Values(
        IntCase{100, 0, {7}, 7}, IntCase{102, 5, {3}, 8}, IntCase{102, INT_MAX, {1}, INT_MIN},
        IntCase{104, 5, {3}, 2}, IntCase{106, 5, {-3}, -15}, IntCase{108, -7, {2}, -3},
        IntCase{108, 7, {0}, 0}, IntCase{108, INT_MIN, {-1}, INT_MIN}, IntCase{110, -7, {3}, -1},
        IntCase{110, 7, {0}, 0}, IntCase{110, INT_MIN, {-1}, 0}, IntCase{112, 0, {2, 3}, 5},
        IntCase{114, 0, {2, 3}, -1}, IntCase{116, 0, {4, -3}, -12}, IntCase{118, 0, {9, 2}, 4},
        IntCase{118, 0, {9, 0}, 0}, IntCase{118, 0, {INT_MIN, -1}, INT_MIN},
        IntCase{120, 0, {-9, 4}, -1}, IntCase{120, 0, {9, 0}, 0}, IntCase{122, 5, {0}, 0},
        IntCase{112, 4, {IntVar(kI0), IntVar(kI0)}, 8}));

struct FloatCase {
    int16_t opcode;
    float init;  // F0 before
    // As in the integer cases the destination comes first and is not listed here. Opcode 129 has
    // no further operand and works on F0 in place.
    std::vector<AnmOperand> operands;
    float expected;
};

class ScriptFloatArithmeticTest : public ScriptTest,
                                  public ::testing::WithParamInterface<FloatCase> {};

TEST_P(ScriptFloatArithmeticTest, WritesTheResultToTheDestination) {
    const FloatCase& c = GetParam();
    std::vector<AnmOperand> operands{FloatVar(kF0)};
    operands.insert(operands.end(), c.operands.begin(), c.operands.end());
    AnmScript script;
    script.SetFloat(0, FloatVar(kF0), c.init).Op(c.opcode, 0, operands).Stay(0);
    ASSERT_NE(Load(script), nullptr);
    EXPECT_FLOAT_EQ(Start().fvars[0], c.expected);
}

// The expected values are computed in double and then rounded to float, the type of the script's
// variables.
float D(double v) {
    return static_cast<float>(v);
}

// Unlike the integer forms, dividing by 0 is not caught and gives infinity. Opcode 129 brings an
// angle back by a full turn: 4 lies above pi and becomes about -2.28, while -1 is in range and
// stays.
INSTANTIATE_TEST_SUITE_P(
    Operations, ScriptFloatArithmeticTest,
    ::testing::Values(
        FloatCase{101, 0.0f, {2.5f}, 2.5f}, FloatCase{103, 1.5f, {2.25f}, 3.75f},
        FloatCase{105, 1.5f, {2.25f}, -0.75f}, FloatCase{107, 1.5f, {-2.0f}, -3.0f},
        FloatCase{109, 1.0f, {0.0f}, std::numeric_limits<float>::infinity()},
        FloatCase{111, -7.5f, {2.0f}, -1.5f}, FloatCase{113, 0.0f, {1.5f, 2.0f}, 3.5f},
        FloatCase{115, 0.0f, {1.5f, 2.0f}, -0.5f}, FloatCase{117, 0.0f, {1.5f, 2.0f}, 3.0f},
        FloatCase{119, 0.0f, {3.0f, 2.0f}, 1.5f}, FloatCase{121, 0.0f, {7.5f, 2.0f}, 1.5f},
        FloatCase{124, 0.0f, {0.5f}, D(std::sin(0.5))},
        FloatCase{125, 0.0f, {0.5f}, D(std::cos(0.5))},
        FloatCase{126, 0.0f, {0.5f}, D(std::tan(0.5))},
        FloatCase{127, 0.0f, {0.5f}, D(std::acos(0.5))},
        FloatCase{128, 0.0f, {1.0f}, D(std::atan(1.0))}, FloatCase{129, 4.0f, {}, 4.0f - kTwoPi},
        FloatCase{129, -1.0f, {}, -1.0f}));

// Random variables draw from the presentation generator in the order the
// instruction reads its operands.
TEST_F(ScriptTest, RandomOperandsDrawInTheInstructionsReadOrder) {
    AnmScript subtract;  // a, then b
    subtract.Op(114, 0, {IntVar(kI0), IntVar(kRandInt), IntVar(kRandInt)}).Stay(0);
    AnmScript remainder;  // b, then a
    remainder.Op(121, 0, {FloatVar(kF0), FloatVar(kRandUnit), FloatVar(kRandUnit)}).Stay(0);
    AnmScript polar;  // length, then angle
    polar.Op(130, 0, {FloatVar(kF0), FloatVar(kF1), FloatVar(kRandAngle), FloatVar(kRandUnit)})
        .Stay(0);
    ASSERT_NE(Load({subtract, remainder, polar}), nullptr);
    g_rand[kRandPresentation].Seed(1234);

    RandInf r = g_rand[kRandPresentation];
    const int a = static_cast<int>(r.Range(65536));
    const int b = static_cast<int>(r.Range(65536));
    EXPECT_EQ(Start(0).vars[0], a - b);

    // The right operand is read first here, so the first draw is the divisor although it stands
    // second in the instruction.
    const float divisor = r.GetFloatTo(1.0f);
    const float dividend = r.GetFloatTo(1.0f);
    EXPECT_FLOAT_EQ(Start(1).fvars[0],
                    static_cast<float>(std::fmod(double{dividend}, double{divisor})));

    // The instruction lists the angle before the length but draws the length first; swapping these
    // two lines would give a different point.
    const float length = r.GetFloatTo(1.0f);
    const float angle = r.GetSignedTo(kPi);
    SprtInf& s = Start(2);
    float x = 0.0f;
    float y = 0.0f;
    mathPolarToXY(x, y, angle, length);
    EXPECT_EQ(s.fvars[0], x);
    EXPECT_EQ(s.fvars[1], y);
    // Equal states show that the scripts made no further draws, which matching results alone would
    // not reveal.
    EXPECT_EQ(g_rand[kRandPresentation].state, r.state);
}

TEST_F(ScriptTest, RandomInstructionsDrawFromThePresentationGenerator) {
    AnmScript script;
    // The two point coordinates go to separate destinations: F1 and the variable after it, kF0 +
    // 2, which is fvars[2].
    script.Op(122, 0, {IntVar(kI0), 10})
        .Op(123, 0, {FloatVar(kF0), 4.0f})
        .Op(131, 0, {FloatVar(kF1), FloatVar(kF0 + 2), 10.0f, 20.0f})
        .Stay(0);
    ASSERT_NE(Load(script), nullptr);
    g_rand[kRandPresentation].Seed(99);
    // Copied after seeding and before the script runs, so it predicts the draws: the integer, the
    // float, then the radius and lastly the angle.
    RandInf r = g_rand[kRandPresentation];
    const int n = static_cast<int>(r.Range(10));
    const float f = r.GetFloatTo(4.0f);
    // A ring between radii 0 and 20: the radius is drawn signed around 10.
    const float radius = 10.0f + (20.0f - 10.0f) * r.GetSigned();
    const float angle = r.GetAngle();
    float x = 0.0f;
    float y = 0.0f;
    mathPolarToXY(x, y, angle, radius);

    SprtInf& s = Start();
    EXPECT_EQ(s.vars[0], n);
    EXPECT_EQ(s.fvars[0], f);
    EXPECT_EQ(s.fvars[1], x);
    EXPECT_EQ(s.fvars[2], y);
    // Checks the outer radius through the squared distance, which needs no root. The small factor
    // allows for rounding when the point lies right at 20.
    const float r2 = s.fvars[1] * s.fvars[1] + s.fvars[2] * s.fvars[2];
    EXPECT_LE(r2, 20.0f * 20.0f * 1.0001f);
}

// A destination that names no writable variable is written nowhere: the
// script is shared by every sprite running it.
TEST_F(ScriptTest, DestinationsThatAreNoVariablesNeverChangeTheScript) {
    AnmScript script;
    // The destinations are plain numbers and random variables, which can be read but not written.
    // The last instruction has two destinations, and neither may be written.
    script.Op(100, 0, {5, 9})
        .Op(100, 0, {IntVar(kRandInt), 9})
        .Op(101, 0, {FloatVar(kRandUnit), 2.0f})
        .Op(102, 0, {7, 1})
        .Op(130, 0, {1.0f, 2.0f, 0.5f, 3.0f})
        .Stay(0);
    ASSERT_NE(Load(script), nullptr);
    // A copy of the bytes, since a pointer into the group would only compare the script with
    // itself.
    const std::vector<uint8_t> before(group_->scripts[0],
                                      group_->scripts[0] + group_->scriptSizes[0]);
    // Naming a random variable as a destination must not draw from it, so the state has to be the
    // same after both runs.
    const uint32_t randState = g_rand[kRandPresentation].state;
    Start();
    SprtInf& second = Start();
    EXPECT_EQ(0, std::memcmp(before.data(), group_->scripts[0], before.size()));
    EXPECT_EQ(second.vars[0], 0);
    EXPECT_EQ(second.fvars[0], 0.0f);
    EXPECT_EQ(g_rand[kRandPresentation].state, randState);
}

// ---------------------------------------------------------------------------
// Malformed scripts

TEST_F(ScriptTest, ScriptLoopingWithoutWaitingEndsTheFrameAndGoesOnNextFrame) {
    AnmScript loop;
    loop.Label("top").Op(102, 0, {IntVar(kI0), 1}).Jump(0, "top", 0);
    AnmScript returns;  // returns to offset 0 (nothing saved), itself
    returns.Return(0);
    ASSERT_NE(Load({loop, returns}), nullptr);
    SprtInf& s = Start(0);
    // Measured and not fixed here, so the test does not depend on how large the limit is. The next
    // frame must add the same number again.
    const int perFrame = s.vars[0];
    EXPECT_GT(perFrame, 0);
    EXPECT_GE(s.offset, 0);
    Run(s);
    EXPECT_EQ(s.vars[0], 2 * perFrame);
    SprtInf& r = Start(1);
    EXPECT_EQ(r.offset, 0);
}

// Each script reaches its jump: the comparison 1 == 1 holds and the loop counter 5 is not used up.
// A bad target ends the script with 0, not 1, so the sprite is kept, and the write before the jump
// still stands.
TEST_F(ScriptTest, BadJumpTargetsEndTheScript) {
    std::vector<AnmScript> scripts;
    scripts.push_back(AnmScript().SetInt(0, IntVar(kI0), 1).Raw(200, 0, 0, {100000, 0}).Wait(0));
    // As a signed number this is -8, a target before the start of the script, where a check
    // against the end alone would let it through.
    scripts.push_back(AnmScript().SetInt(0, IntVar(kI0), 1).Raw(200, 0, 0, {UINT32_MAX - 7, 0}));
    scripts.push_back(
        AnmScript().SetInt(0, IntVar(kI0), 1).Raw(202, 0, 0, {1, 1, 100000, 0}).Wait(0));
    scripts.push_back(AnmScript().SetInt(0, IntVar(kI0), 1).Raw(201, 0, 0, {5, 100000, 0}).Wait(0));
    const int count = static_cast<int>(scripts.size());
    ASSERT_NE(Load(scripts), nullptr);
    for (int n = 0; n < count; ++n) {
        SprtInf& s = Prepare(n);
        EXPECT_EQ(s.RunScript(), 0) << n;
        EXPECT_EQ(s.offset, -1) << n;
        EXPECT_EQ(s.vars[0], 1) << n;
    }
}

// An instruction whose operands would be read past the end of the script.
TEST_F(ScriptTest, InstructionTooShortForItsOperandsAtTheEndEndsTheScript) {
    AnmScript script;
    script.SetInt(0, IntVar(kI0), 1).Raw(420, 0, 0, {});
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Prepare();
    EXPECT_EQ(s.RunScript(), 0);
    EXPECT_EQ(s.offset, -1);
    EXPECT_EQ(s.vars[0], 1);
    EXPECT_EQ(s.pos.x, 0.0f);
}

// Sizes that the loader would refuse, written into a loaded script.
TEST_F(ScriptTest, DamagedSizeFieldsEndTheScript) {
    AnmScript script;
    script.SetInt(0, IntVar(kI0), 1);
    const uint32_t damaged = script.Here();
    script.SetInt(0, IntVar(kI1), 2).Wait(0);
    ASSERT_NE(Load(script), nullptr);
    // The size is a 16-bit field 2 bytes into the instruction. The cast is needed because the
    // group hands out its scripts as const.
    uint8_t* field = const_cast<uint8_t*>(group_->scripts[0]) + damaged + 2;
    // A size of 0 would never move on, 4 cannot hold the instruction's destination and value, and
    // 65520 reaches far past the end. I1 must stay 0 in each case, so the size is checked before
    // the instruction runs and not only when stepping over it.
    for (const uint16_t size : {uint16_t{0}, uint16_t{4}, uint16_t{0xFFF0}}) {
        SCOPED_TRACE(size);
        std::memcpy(field, &size, sizeof size);
        // The sprite of the previous round has ended and would not run again, so each size needs a
        // new one.
        SprtInf& s = Prepare();
        EXPECT_EQ(s.RunScript(), 0);
        EXPECT_EQ(s.offset, -1);
        EXPECT_EQ(s.vars[0], 1);
        EXPECT_EQ(s.vars[1], 0);
    }
}

TEST_F(ScriptTest, UnknownOpcodesAreSkippedBySize) {
    AnmScript script;
    // The unknown instructions carry from none to four operands, so only their stored size leads
    // to the next one. A wrong step would land among operands and the write to I0 would be missed.
    // A negative opcode is skipped like the others.
    script.Raw(0, 0, 0, {1, 2})
        .Raw(99, 0, 0xFFFF, {3})
        .Raw(605, 0, 0, {1, 2, 3, 4})
        .Raw(900, 0, 0, {})
        .Raw(-5, 0, 0, {})
        .SetInt(0, IntVar(kI0), 1)
        .Stay(0);
    ASSERT_NE(Load(script), nullptr);
    EXPECT_EQ(Start().vars[0], 1);
}

}  // namespace
}  // namespace sprt_test
