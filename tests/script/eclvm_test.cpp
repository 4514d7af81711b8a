/*
 * Runs small scripts on the script machine and checks their timing, operands, calls, asynchronous
 * contexts and faults. Most tests build functions with EclFile, load the image into a resource,
 * start "main" on a RecordingOwner and call RunAll once per frame. Opcodes from 300 up reach the
 * owner's ExecCommand, which stores what the script saw in vectors that the test then compares.
 * The image has to outlive the resource and the contexts that run from it. Two tests at the
 * SptStack level need no script at all.
 */
#include "script/eclvm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "script/eclres.h"
#include "tools/format/ecl_builder.h"

namespace {

// Owner instructions of the test owner: they record what the scripts see.
constexpr int16_t kRecInt = 300;     // record int 0
constexpr int16_t kRecFloat = 301;   // record float 0
constexpr int16_t kPush = 302;       // push int 0
constexpr int16_t kStop = 303;       // stop for this frame
constexpr int16_t kWrite = 304;      // int var 0 := int 1
constexpr int16_t kRestart = 305;    // restart the main context at string 0; answer int 1
constexpr int16_t kFreeAsync = 306;  // free every asynchronous context
constexpr int16_t kInterp = 307;     // slot 0: float var 1 from 0 to 10 over int 2 frames
constexpr int16_t kRecFrame = 308;   // record the context's id and clock

// Stands in for a game object that owns scripts. ExecCommand answers 0 to let the context go on
// and -1 to stop it for this frame.
class RecordingOwner : public SptInf {
  public:
    int ExecCommand(SptExec& x) override {
        switch (x.opcode()) {
            case kRecInt:
                ints.push_back(x.Int(0));
                return 0;
            case kRecFloat:
                floats.push_back(x.Float(0));
                return 0;
            case kPush:
                x.Push(x.Int(0));
                return 0;
            case kStop:
                return -1;
            case kWrite: {
                // The value is read before the target is resolved. The store below has no null
                // check, so IntVar has to return a writable address even when the operand is no
                // variable; the fault cases with an immediate and with variable -2000 depend on
                // that.
                const int32_t v = x.Int(1);
                *x.IntVar(0) = v;
                return 0;
            }
            case kRestart: {
                // Reading starts over at the first argument. The name and then the answer must be
                // taken before StartMain, because that moves the context away from this
                // instruction.
                x.cursor = ecl::kInsHeadSize;
                const std::string name(x.NextString());
                const int answer = x.NextInt();
                FreeAsync();
                StartMain(resource, name.c_str());
                return answer;
            }
            case kFreeAsync:
                FreeAsync();
                return 0;
            case kInterp: {
                // The record notes the function, the instruction and the frame that started the
                // interpolation, so that its target local can still be found while a callee's
                // frame is on top.
                SptInterpRecord* r = x.ctx.InterpSlot(0);
                r->funcIndex = x.ctx.funcIndex;
                r->position = x.ctx.position;
                r->framePos = x.ctx.stack.fp;
                r->interp.Start(x.Int(2), 0, 0.0f, 10.0f);
                *x.FloatVar(1) = 0.0f;
                return 0;
            }
            case kRecFrame:
                ids.push_back(x.ctx.id);
                return 0;
        }
        return 0;
    }
    // Only variable -1000 exists. Another id reads as 0 but has no address, which makes a write to
    // it a fault.
    int32_t GetIntVar(int id) override { return id == -1000 ? var : 0; }
    int32_t* RefIntVar(int id) override { return id == -1000 ? &var : nullptr; }

    std::vector<int32_t> ints;
    std::vector<float> floats;
    std::vector<int> ids;
    int32_t var = 0;
};

class ScriptMachineTest : public ::testing::Test {
  protected:
    void SetUp() override { g_log = LogInf(); }

    // Loads the file and starts "main".
    void Start() {
        image = file.Build();
        ASSERT_EQ(res.Load(image.data(), image.size()), 0);
        owner.StartMain(&res, "main");
        ASSERT_TRUE(owner.mainCtx.HasPosition());
    }
    // Runs n frames at step 1; the result of the last.
    int Run(int n, float step = 1.0f) {
        // With n at 0 nothing runs and the result is 0, the same as for a living main context.
        int r = 0;
        for (int i = 0; i < n; ++i) r = owner.RunAll(step);
        return r;
    }
    // Runs frames until an int is recorded; the frame count (1-based), or 0.
    int FramesUntilRecord(int limit) {
        // This stops at the first int in the vector, so it only measures correctly if nothing was
        // recorded before the call.
        for (int i = 1; i <= limit; ++i) {
            owner.RunAll(1.0f);
            if (!owner.ints.empty()) return i;
        }
        return 0;
    }
    int FaultLines() const {
        const std::string text = g_log.Text();
        int n = 0;
        // Counts each occurrence of the text, so a fault reported twice shows up as 2.
        for (size_t at = text.find("script error"); at != std::string::npos;
             at = text.find("script error", at + 1)) {
            ++n;
        }
        return n;
    }

    // Members are destroyed in reverse order: the owner goes first, then the resource, and the
    // image that both rely on after them.
    EclFile file;
    std::vector<uint8_t> image;
    SptResourceInf res;
    RecordingOwner owner;
};

// Closes a function with an endless wait, so its context stays alive and RunAll keeps answering 0
// instead of ending the test script early.
EclFunction& Idle(EclFunction& f) {
    return f.Label("idle").Wait(0, 1000).Jump(0, "idle", 0);
}

}  // namespace

TEST_F(ScriptMachineTest, InstructionsRunWhenTheClockReachesTheirTime) {
    Idle(file.Add("main").Frame(0).Op(kRecInt, 30, {1}));
    Start();
    // The clock starts at 0 and moves on after each run, so run 31 is the first to see 30.
    EXPECT_EQ(FramesUntilRecord(100), 31);
}

TEST_F(ScriptMachineTest, AWaitMovesTheClockBack) {
    Idle(file.Add("main").Frame(0).Wait(5, 10).Op(kRecInt, 5, {1}));
    Start();
    // Run 6 sees clock 5 and takes 10 off, which leaves -5. Ten more frames bring it back to 5, on
    // run 16.
    EXPECT_EQ(FramesUntilRecord(100), 16);  // the wait itself on run 6
}

TEST_F(ScriptMachineTest, AStepOfZeroRunsOnlyWhatIsDue) {
    Idle(file.Add("main").Frame(0).Op(kRecInt, 0, {1}).Op(kRecInt, 1, {2}));
    Start();
    // The clock stays at 0, so the second record is never due. The first does not repeat either,
    // because the position has already moved past it.
    Run(5, 0.0f);
    EXPECT_EQ(owner.ints, (std::vector<int32_t>{1}));
    EXPECT_EQ(owner.mainCtx.clock, 0.0f);
}

TEST_F(ScriptMachineTest, AnInstructionOutsideTheRankIsSkippedDropAndAll) {
    // The pushed entry takes 8 bytes. If the skipped instruction still carried out its drop of 8,
    // the 7 would be gone before the last instruction could read it.
    Idle(file.Add("main")
             .Frame(0)
             .Op(kPush, 0, {7})
             .Op(kRecInt, 0, {1}, {.rank = 0x02, .drop = 8})
             .Op(kRecInt, 0, {EclOperand::Stack(1)}, {.rank = 0x01, .drop = 8}));
    // Set before Start, so StartMain has to leave the rank mask alone.
    owner.mainCtx.rankMask = 0x01;
    Start();
    Run(1);
    EXPECT_EQ(owner.ints, (std::vector<int32_t>{7}));
    EXPECT_EQ(owner.mainCtx.stack.sp, 4);  // only the frame's saved word is left
}

TEST_F(ScriptMachineTest, OperandsReadLocalsStackSlotsAndOwnerVariables) {
    // Locals are addressed by byte offset, so Local(4) is the second word of the 8-byte frame.
    // Stack slots count from the top: after pushing 5 and 6, slot 1 is 6 and slot 2 is 5. Reading
    // a slot here does not pop it, so slot 2 is still 5 when it is read as a float at the end.
    Idle(file.Add("main")
             .Frame(8)
             .Op(kWrite, 0, {EclOperand::Local(4), 42})
             .Op(kWrite, 0, {EclOperand::IntVar(-1000), 9})
             .Op(kPush, 0, {5})
             .Op(kPush, 0, {6})
             .Op(kRecInt, 0, {EclOperand::Local(4)})
             .Op(kRecInt, 0, {EclOperand::Stack(2)})
             .Op(kRecInt, 0, {EclOperand::Stack(1)})
             .Op(kRecInt, 0, {EclOperand::IntVar(-1000)})
             .Op(kRecFloat, 0, {EclOperand::StackF(2)}));
    Start();
    Run(1);
    EXPECT_EQ(owner.ints, (std::vector<int32_t>{42, 5, 6, 9}));
    EXPECT_EQ(owner.floats, (std::vector<float>{5.0f}));
    EXPECT_EQ(owner.var, 9);
}

TEST_F(ScriptMachineTest, ACallConvertsItsValuesIntoTheCalleesLocals) {
    file.Add("sub")
        .Frame(8)
        .Op(kRecFloat, 0, {EclOperand::LocalF(0)})
        .Op(kRecInt, 0, {EclOperand::Local(4)})
        .Wait(0, 3)
        .Return(0);
    // The int 3 arrives as 3.0 in local 0, and 2.7 is cut to 2 in local 4.
    Idle(file.Add("main")
             .Frame(0)
             .Wait(0, 2)
             .Call(0, "sub", {EclParam(3, 'i', 'f'), EclParam(2.7f, 'f', 'i')})
             .Op(kRecInt, 0, {99}));
    Start();
    // The wait sets the clock to -2, so the call is due on run 3, and the callee starts within
    // that same run.
    Run(2);
    EXPECT_TRUE(owner.ints.empty());
    Run(1);
    EXPECT_EQ(owner.floats, (std::vector<float>{3.0f}));
    EXPECT_EQ(owner.ints, (std::vector<int32_t>{2}));
    Run(3);
    // Back in the caller with its own clock: the next instruction runs at once.
    EXPECT_EQ(owner.ints, (std::vector<int32_t>{2, 99}));
}

TEST_F(ScriptMachineTest, ValuesPoppedForACallLeaveTheCallersStackAsBefore) {
    file.Add("sub")
        .Frame(8)
        .Op(kRecInt, 0, {EclOperand::Local(0)})
        .Op(kRecInt, 0, {EclOperand::Local(4)})
        .Return();
    // Unlike an ordinary operand, a top slot passed to a call is popped. Naming slot 1 twice
    // therefore passes 2 and then 1, and afterwards only the 4-byte word saved by the frame is
    // left.
    Idle(file.Add("main")
             .Frame(0)
             .Op(kPush, 0, {1})
             .Op(kPush, 0, {2})
             .Call(0, "sub", {EclOperand::Stack(1), EclOperand::Stack(1)})
             .Op(kRecInt, 0, {-1}));
    Start();
    Run(1);
    EXPECT_EQ(owner.ints, (std::vector<int32_t>{2, 1, -1}));
    EXPECT_EQ(owner.mainCtx.stack.sp, 4);
}

TEST_F(ScriptMachineTest, TheOutermostReturnEndsTheMainContextAtOnce) {
    file.Add("main").Frame(0).Return();
    Start();
    EXPECT_EQ(owner.RunAll(1.0f), -1);
    EXPECT_FALSE(owner.mainCtx.HasPosition());
    // An ended main context keeps answering -1, and a normal end puts no fault line on the log.
    EXPECT_EQ(owner.RunAll(1.0f), -1);
    EXPECT_EQ(FaultLines(), 0);
}

TEST_F(ScriptMachineTest, AsynchronousContextsStartNextFrameAndEndById) {
    Idle(file.Add("worker")
             .Frame(4)
             .Op(kRecInt, 0, {EclOperand::Local(0)})
             .Label("l")
             .Op(kRecFrame, 0)
             .Wait(0, 1)
             .Jump(0, "l", 0));
    Idle(file.Add("main")
             .Frame(0)
             .AsyncId(0, "worker", 7, {EclParam(5)})
             .Async(0, "worker", {EclParam(6)})
             .EndAsync(3, 7));
    Start();
    // The children are created during this walk but first run in the next one, so nothing is
    // recorded yet.
    Run(1);
    EXPECT_EQ(owner.AsyncCount(), 2);
    EXPECT_TRUE(owner.ids.empty());
    Run(1);
    // Newest first.
    EXPECT_EQ(owner.ints, (std::vector<int32_t>{6, 5}));
    EXPECT_EQ(owner.ids, (std::vector<int>{-1, 7}));
    Run(3);  // the end by id at clock 3
    EXPECT_EQ(owner.AsyncCount(), 1);
    // A context started without an id has -1, and FindAsync looks for it among the asynchronous
    // contexts only.
    EXPECT_NE(owner.FindAsync(-1), nullptr);
    EXPECT_EQ(owner.FindAsync(7), nullptr);
    EXPECT_EQ(owner.RunAll(1.0f), 0);
}

TEST_F(ScriptMachineTest, EndingIdMinusOneEndsTheMainContext) {
    // In EndAsync, -1 means the main context. The killer ends another context and not itself, so
    // its own record still runs.
    file.Add("killer").Frame(0).EndAsync(0, -1).Op(kRecInt, 0, {1}).Return();
    Idle(file.Add("main").Frame(0).Async(0, "killer"));
    Start();
    EXPECT_EQ(owner.RunAll(1.0f), 0);
    EXPECT_EQ(owner.RunAll(1.0f), 0);  // the killer ends the main context after it ran
    EXPECT_EQ(owner.ints, (std::vector<int32_t>{1}));
    EXPECT_EQ(owner.RunAll(1.0f), -1);
}

// A context that ends itself stops at once: nothing after the ending
// instruction runs, and it is removed after the walk.
TEST_F(ScriptMachineTest, AContextEndingItselfStopsAtOnce) {
    file.Add("self").Frame(0).EndAsync(0, 4).Op(kRecInt, 0, {1}).Return();
    file.Add("all").Frame(0).EndAllAsync().Op(kRecInt, 0, {2}).Return();
    file.Add("free").Frame(0).Op(kFreeAsync, 0).Op(kRecInt, 0, {3}).Return();
    Idle(file.Add("main").Frame(0).Label("start").Op(kStop, 0));
    Start();
    for (const char* name : {"self", "all", "free"}) {
        // Two of them, so that one is freed while the other runs.
        owner.Reset();
        owner.StartMain(&res, "main");
        // The file is never loaded; it only supplies the bytes of one start instruction, from
        // which the test starts the contexts itself. Started between two frames, both are ready
        // for the next RunAll.
        EclFile call;
        EclFunction& f = call.Add("c");
        f.AsyncId(0, name, 4);
        const std::vector<uint8_t> bytes = f.Bytes();
        SptExec start(owner.mainCtx, bytes.data());
        ASSERT_EQ(owner.StartAsync(4, 1, start), 0) << name;
        SptExec again(owner.mainCtx, bytes.data());
        ASSERT_EQ(owner.StartAsync(4, 1, again), 0) << name;
        EXPECT_EQ(owner.AsyncCount(), 2);
        owner.RunAll(1.0f);
        // The vector is not cleared between the three names, so a record from any of them would
        // also fail the later rounds.
        EXPECT_TRUE(owner.ints.empty()) << name;
        EXPECT_EQ(owner.AsyncCount(), 0) << name;
    }
    EXPECT_EQ(FaultLines(), 0);
}

TEST_F(ScriptMachineTest, AnUnknownFunctionEndsTheCallingContext) {
    file.Add("spawner").Frame(0).Async(0, "nowhere").Op(kRecInt, 0, {1}).Return();
    file.Add("caller").Frame(0).Call(0, "nowhere").Op(kRecInt, 0, {2}).Return();
    Idle(file.Add("main").Frame(0).Async(0, "spawner"));
    Start();
    EXPECT_EQ(owner.RunAll(1.0f), 0);
    EXPECT_EQ(owner.RunAll(1.0f), 0);
    // The child was created before its function was looked up in vain. It stays listed until the
    // next walk removes it.
    EXPECT_EQ(owner.AsyncCount(), 1);  // the spawner is gone; its child has no position
    EXPECT_EQ(owner.RunAll(1.0f), 0);
    EXPECT_EQ(owner.AsyncCount(), 0);
    owner.Reset();
    owner.StartMain(&res, "caller");
    EXPECT_EQ(owner.RunAll(1.0f), -1);
    EXPECT_TRUE(owner.ints.empty());
    // An unknown name ends the context quietly; unlike a bad operand it writes no fault line.
    EXPECT_EQ(FaultLines(), 0);
}

// An owner that restarts the running context answers 1 or 0: either way the
// restarted function starts at its first instruction.
TEST_F(ScriptMachineTest, ARestartByTheOwnerRunsTheNewFunctionFromItsStart) {
    for (int answer : {1, 0}) {
        RecordingOwner owner2;
        EclFile f;
        Idle(f.Add("death").Frame(0).Op(kRecInt, 0, {10}).Op(kRecInt, 0, {11}));
        Idle(f.Add("main")
                 .Frame(0)
                 .OpString(kRestart, 0, {}, "death", {answer})
                 .Op(kRecInt, 0, {1}));
        const std::vector<uint8_t> bytes = f.Build();
        SptResourceInf r;
        ASSERT_EQ(r.Load(bytes.data(), bytes.size()), 0);
        owner2.StartMain(&r, "main");
        EXPECT_EQ(owner2.RunAll(1.0f), 0);
        // Both records appear after a single RunAll, so the new function starts in the same frame.
        // The 1 behind the restart must not appear.
        EXPECT_EQ(owner2.ints, (std::vector<int32_t>{10, 11})) << answer;
    }
}

TEST_F(ScriptMachineTest, InterpolatorsFollowTheirVariableAcrossCalls) {
    file.Add("sub").Frame(0).Wait(0, 3).Return(0);
    file.Add("main")
        .Frame(8)
        .Op(kInterp, 0, {0, EclOperand::LocalF(4), 5})
        .Call(0, "sub")
        .Op(kRecFloat, 0, {EclOperand::LocalF(4)})
        .Wait(0, 10)
        .Op(kRecFloat, 0, {EclOperand::LocalF(4)})
        .End(0);
    Start();
    Run(1);
    float local = 0;
    // The frame of "main" begins at stack byte 0, so its local 4 is at byte 4 even while the
    // callee's frame is on top.
    std::memcpy(&local, owner.mainCtx.stack.WordAt(4), 4);
    EXPECT_FLOAT_EQ(local, 2.0f);
    Run(3);
    ASSERT_EQ(owner.floats.size(), 1u);
    EXPECT_FLOAT_EQ(owner.floats[0], 6.0f);  // three frames in the callee, then the fourth
    Run(11);
    EXPECT_EQ(owner.floats.back(), 10.0f);
}

TEST(SptStack, TypedEntriesConvertWhenReadAsTheOtherType) {
    SptStack s;
    s.Reset();
    ASSERT_TRUE(s.PushInt(3));
    ASSERT_TRUE(s.PushFloat(3.9f));
    int32_t i = 0;
    float f = 0;
    // The top entry is the float 3.9, which reads as the int 3 with its fraction cut off. Entry 2
    // is the int and reads as 3.0.
    EXPECT_TRUE(s.PeekInt(1, &i));
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(s.PeekFloat(2, &f));
    EXPECT_EQ(f, 3.0f);
    EXPECT_FALSE(s.PeekInt(3, &i));
    EXPECT_TRUE(s.PopFloat(&f));
    EXPECT_EQ(f, 3.9f);
    EXPECT_TRUE(s.PopFloat(&f));
    EXPECT_EQ(f, 3.0f);
    EXPECT_EQ(s.sp, 0);
    // Taking from an empty stack answers false, which leaves it to the caller to turn that into a
    // fault.
    EXPECT_FALSE(s.PopInt(&i));
    EXPECT_FALSE(s.Drop(4));
    EXPECT_FALSE(s.LeaveFrame());
}

TEST(SptStack, AFrameMustStayBelowTheLimit) {
    SptStack s;
    s.Reset();
    for (int k = 0; k < 25; ++k) ASSERT_TRUE(s.PushInt(k));
    ASSERT_EQ(s.sp, 200);
    // A frame costs its size plus 4 bytes for the saved frame pointer. 200 + 4 + 56 = 260 is
    // refused and changes nothing, while 55 gives 259 and fits, so the limit itself is out of
    // reach.
    EXPECT_EQ(s.EnterFrame(56), -1);
    EXPECT_EQ(s.sp, 200);
    EXPECT_EQ(s.EnterFrame(55), 0);
    EXPECT_EQ(s.fp, 200);
    EXPECT_EQ(s.sp, 259);
    EXPECT_TRUE(s.LeaveFrame());
    EXPECT_EQ(s.sp, 200);
    EXPECT_EQ(s.fp, 0);
}

// Each bad script ends its context with one line on the run log; the
// instruction after the fault never runs and the program goes on.
TEST_F(ScriptMachineTest, ScriptFaultsEndTheContext) {
    struct Case {
        const char* what;
        std::function<void(EclFunction&)> body;
    };
    // These scripts are wrong only when run; their layout is sound, so the loader must accept
    // them. The float local 3e9 does not fit a 32-bit int, whose highest value is 2147483647, so
    // its range has to be checked before it is converted to an offset. The endless loop never
    // waits for the clock, so the machine needs its own bound on instructions in one frame.
    const Case cases[] = {
        {"pop from an empty stack", [](EclFunction& f) { f.JumpIfZero(0, "x", 0).Label("x"); }},
        {"local beyond the stack",
         [](EclFunction& f) { f.Op(kRecInt, 0, {EclOperand::Local(4000)}); }},
        {"float local far away",
         [](EclFunction& f) { f.Raw(kRecFloat, 0, 1, {std::bit_cast<uint32_t>(3e9f)}); }},
        {"slot below the stack", [](EclFunction& f) { f.Op(kRecInt, 0, {EclOperand::Stack(3)}); }},
        {"write through an immediate",
         [](EclFunction& f) {
             f.Op(kWrite, 0, {5, 1});
         }},
        {"write to a variable without an address",
         [](EclFunction& f) {
             f.Op(kWrite, 0, {EclOperand::IntVar(-2000), 1});
         }},
        {"write through a stack slot",
         [](EclFunction& f) {
             f.Op(kPush, 0, {1}).Op(kWrite, 0, {EclOperand::Stack(1), 1});
         }},
        {"drop below the bottom", [](EclFunction& f) { f.Op(ecl::kOpNop, 0, {}, {.drop = 64}); }},
        {"leave without a frame", [](EclFunction& f) { f.LeaveFrame().LeaveFrame(); }},
        {"endless loop in one frame", [](EclFunction& f) { f.Label("l").Jump(0, "l", 0); }},
        {"argument beyond the instruction",
         [](EclFunction& f) { f.Raw(kRecInt, 0, 0, {}, std::nullopt, 0); }},
        {"name without its end",
         [](EclFunction& f) {
             // The length says 4 and the four bytes are "abcd" in little-endian order, so no
             // terminator fits.
             f.Raw(ecl::kOpCall, 0, 0, {4, 0x64636261u});
         }},
        {"name longer than the instruction",
         [](EclFunction& f) {
             // The length claims 400 bytes, but only 4 follow it.
             f.Raw(ecl::kOpCall, 0, 0, {400, 0x64636261u});
         }},
        {"return with a broken frame record",
         [](EclFunction& f) { f.Op(kPush, 0, {1}).Op(kPush, 0, {0x7000}).Return(); }},
        {"negative frame", [](EclFunction& f) { f.Frame(-8); }},
    };
    for (const Case& c : cases) {
        g_log = LogInf();
        RecordingOwner o;
        EclFile f;
        EclFunction& main = f.Add("main").Frame(0);
        c.body(main);
        Idle(main.Op(kRecInt, 0, {1}));
        const std::vector<uint8_t> bytes = f.Build();
        SptResourceInf r;
        ASSERT_EQ(r.Load(bytes.data(), bytes.size()), 0) << c.what;
        o.StartMain(&r, "main");
        EXPECT_EQ(o.RunAll(1.0f), -1) << c.what;
        // The second run shows that a faulted context stays ended; the count below shows that it
        // does not report again.
        EXPECT_EQ(o.RunAll(1.0f), -1) << c.what;
        // The faulting instruction may have recorded; the marker after it did not.
        EXPECT_EQ(std::count(o.ints.begin(), o.ints.end(), 1), 0) << c.what;
        EXPECT_EQ(FaultLines(), 1) << c.what;
        // A fault is logged as a line but does not raise the log's error state, unlike a corrupt
        // file.
        EXPECT_FALSE(g_log.HasError()) << c.what;
    }
}

TEST_F(ScriptMachineTest, AFaultInAnAsynchronousContextEndsOnlyThatContext) {
    file.Add("bad").Frame(0).Op(kRecInt, 0, {EclOperand::Stack(4)}).Op(kRecInt, 0, {2}).Return();
    Idle(file.Add("main").Frame(0).Async(0, "bad").Async(0, "bad").Op(kRecInt, 5, {1}));
    Start();
    Run(3);
    EXPECT_EQ(owner.AsyncCount(), 0);
    EXPECT_EQ(owner.RunAll(1.0f), 0);
    // Seven frames have now run. The record of "main" was due at clock 5, on the sixth, so the
    // faults of its two children did not stop it.
    Run(3);
    EXPECT_EQ(std::count(owner.ints.begin(), owner.ints.end(), 1), 1);
    EXPECT_EQ(std::count(owner.ints.begin(), owner.ints.end(), 2), 0);
    EXPECT_EQ(FaultLines(), 1);  // once per owner
}
