/*
 * These tests pin down how a function chain walks its entries: in rising priority, with each
 * callback's result code choosing whether the pass goes on, repeats, starts over or ends. A probe
 * adds scripted entries to a chain and records the callback and release calls, so a test runs
 * RunCalc or RunDraw and then compares both the pass result and the recorded names. Callbacks and
 * task helpers reach the chain through g_funcCtrl, which therefore has to point at the chain under
 * test. The last part checks tasks, which own a calculation and a drawing entry, and the chain
 * lock's depth.
 */
#include "core/func.h"

#include <gtest/gtest.h>

#include "support/chain_probe.h"
#include "support/null_platform_test.h"

using Names = std::vector<std::string>;

class FuncChainTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        // The funcAdd helpers and the removing callbacks take no controller argument, so this
        // pointer decides which chain they change.
        g_funcCtrl = &ctrl;
    }
    void TearDown() override {
        // Empties the chains while g_funcCtrl and the probe are still there. Members are destroyed
        // in reverse order, so the probe would otherwise go before the controller whose running
        // entries report their release to it.
        ctrl.Shutdown();
        g_funcCtrl = nullptr;
        NullPlatformTest::TearDown();
    }

    FuncCtrlInf ctrl;
    ChainProbe probe;
};

// A new entry goes in front of those with the same priority: B is added after A, both at 10, and
// runs before it. The pass result 4 is the number of entries.
TEST_F(FuncChainTest, RunsInPriorityOrderWithLaterEqualEntriesFirst) {
    probe.Add(ctrl, true, 10, "A", {1});
    probe.Add(ctrl, true, 5, "low", {1});
    probe.Add(ctrl, true, 10, "B", {1});
    probe.Add(ctrl, true, 20, "high", {1});
    EXPECT_EQ(ctrl.RunCalc(), 4);
    EXPECT_EQ(probe.calls, (Names{"low", "B", "A", "high"}));
}

TEST_F(FuncChainTest, ResultCodesSteerTheCalculationPass) {
    struct Case {
        int code;
        int passResult;
        Names calls;  // first entry returns `code` once, then 1
    };
    // With two entries, 2 means the pass got through both. An entry repeated by kFuncAgain still
    // counts once, and kFuncRestartPass starts the count afresh, or three calls would give 3. The
    // codes that stop the program's pass are told apart by 0 for quitting and -1 for kFuncRestart.
    // An unlisted code such as 42 acts like kFuncNext.
    const Case cases[] = {
        {kFuncRemove, 2, {"first", "second"}},
        {kFuncNext, 2, {"first", "second"}},
        {kFuncAgain, 2, {"first", "first", "second"}},
        {kFuncEndPass, 1, {"first"}},
        {kFuncQuit, 0, {"first"}},
        {kFuncRestart, -1, {"first"}},
        {kFuncRestartPass, 2, {"first", "first", "second"}},
        {kFuncRelease, 2, {"first", "second"}},
        {kFuncQuitCalc, 0, {"first"}},
        {42, 2, {"first", "second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ChainProbe p;
        // Declared after the probe so that it is destroyed first and the probe outlives the chain
        // using it.
        FuncCtrlInf chain;
        p.Add(chain, true, 1, "first", {c.code, 1});
        p.Add(chain, true, 2, "second", {1});
        EXPECT_EQ(chain.RunCalc(), c.passResult);
        EXPECT_EQ(p.calls, c.calls);
        EXPECT_EQ(p.releases, c.code == kFuncRelease ? Names{"first"} : Names{});
    }
}

// In the drawing chain kFuncRestartPass, kFuncRelease and kFuncQuitCalc simply lead on to the next
// entry, so the same code can mean different things in the two chains.
TEST_F(FuncChainTest, DrawingChainOnlyEndsOnPassCodes) {
    struct Case {
        int code;
        int passResult;
        Names calls;
    };
    const Case cases[] = {
        {kFuncEndPass, 1, {"first"}},           {kFuncQuit, 0, {"first"}},
        {kFuncRestart, -1, {"first"}},          {kFuncRestartPass, 2, {"first", "second"}},
        {kFuncRelease, 2, {"first", "second"}}, {kFuncQuitCalc, 2, {"first", "second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ChainProbe p;
        FuncCtrlInf chain;
        p.Add(chain, false, 1, "first", {c.code, 1});
        p.Add(chain, false, 2, "second", {1});
        EXPECT_EQ(chain.RunDraw(), c.passResult);
        EXPECT_EQ(p.calls, c.calls);
        // Even kFuncRelease triggers no release callback when drawing.
        EXPECT_TRUE(p.releases.empty());
    }
}

TEST_F(FuncChainTest, RemovedEntryIsGoneForGood) {
    probe.Add(ctrl, true, 1, "once", {kFuncRemove});
    probe.Add(ctrl, true, 2, "stays", {1});
    ctrl.RunCalc();
    ctrl.RunCalc();
    EXPECT_EQ(probe.calls, (Names{"once", "stays", "stays"}));
}

TEST_F(FuncChainTest, AgainRepeatsUntilAnotherResult) {
    // Three repeats and a final 1 make four calls, yet the pass counts the single entry once.
    probe.Add(ctrl, true, 1, "loop", {kFuncAgain, kFuncAgain, kFuncAgain, 1});
    EXPECT_EQ(ctrl.RunCalc(), 1);
    EXPECT_EQ(probe.calls, (Names{"loop", "loop", "loop", "loop"}));
}

TEST_F(FuncChainTest, DisabledEntriesCountButDoNotRun) {
    probe.Add(ctrl, true, 1, "off1", {1}, false);
    probe.Add(ctrl, true, 2, "off2", {1}, false);
    // A chain of disabled entries still answers a positive count: the program goes on.
    EXPECT_EQ(ctrl.RunCalc(), 2);
    EXPECT_TRUE(probe.calls.empty());
}

// Enabling does not help an entry with a null callback: it is stepped over and left out of the
// count, unlike a disabled entry, which is counted.
TEST_F(FuncChainTest, EntryWithoutCallbackIsNotCounted) {
    funcChainInf* bare = ctrl.NewChain(nullptr);
    bare->Enable();
    ctrl.AddCalc(bare, 1);
    probe.Add(ctrl, true, 2, "real", {1});
    EXPECT_EQ(ctrl.RunCalc(), 1);
}

TEST_F(FuncChainTest, CallbackMayRemoveTheEntryThatWouldRunNext) {
    funcChainInf* victim = nullptr;
    probe.Add(ctrl, true, 1, "killer", {1});
    victim = probe.Add(ctrl, true, 2, "victim", {1});
    probe.Add(ctrl, true, 3, "after", {1});
    // Set only now because the victim's pointer does not exist until the second Add has returned.
    probe.entries[0].user = victim;
    probe.entries[0].action = [](ChainProbe::Entry& e) {
        g_funcCtrl->Remove(static_cast<funcChainInf*>(e.user));
    };
    // Only "killer" and "after" count. The pass must not hold on to the victim as its next node
    // across the callback, since that node is gone when the callback returns.
    EXPECT_EQ(ctrl.RunCalc(), 2);
    EXPECT_EQ(probe.calls, (Names{"killer", "after"}));
}

TEST_F(FuncChainTest, CallbackThatRemovedItselfIsNotActedOnAfterwards) {
    // Codes that would touch the entry again (run again, release) must not
    // reach a removed entry.
    for (int code : {kFuncAgain, kFuncRelease, kFuncRemove}) {
        SCOPED_TRACE(code);
        ChainProbe p;
        FuncCtrlInf chain;
        // The callback removes through the global pointer, so it must name this local chain during
        // the case.
        g_funcCtrl = &chain;
        funcChainInf* self = p.Add(chain, true, 1, "self", {code});
        p.Add(chain, true, 2, "next", {1});
        p.entries[0].user = self;
        p.entries[0].action = [](ChainProbe::Entry& e) {
            g_funcCtrl->Remove(static_cast<funcChainInf*>(e.user));
        };
        chain.RunCalc();
        chain.RunCalc();
        // The first pass gives "self" and "next", the second only "next": the removal took effect
        // and the returned code did not call the entry again.
        EXPECT_EQ(p.calls, (Names{"self", "next", "next"}));
        EXPECT_TRUE(p.releases.empty());
        // Points back to the fixture's controller before the local chain goes out of scope.
        g_funcCtrl = &ctrl;
    }
}

TEST_F(FuncChainTest, RestartPassRunsEarlierEntriesAgain) {
    probe.Add(ctrl, true, 1, "early", {1});
    probe.Add(ctrl, true, 2, "restarter", {kFuncRestartPass, 1});
    probe.Add(ctrl, true, 3, "late", {1});
    // Five calls are made, but the count starts again with the restarted pass, which visits three
    // entries.
    EXPECT_EQ(ctrl.RunCalc(), 3);
    EXPECT_EQ(probe.calls, (Names{"early", "restarter", "early", "restarter", "late"}));
}

// The node to visit after "adder" (10) is already fixed as "next" (20) while the callback runs. An
// entry inserted at 15 lies before that node and is passed by, while one at 30 is still ahead.
TEST_F(FuncChainTest, EntryAddedDuringPassRunsOnlyBehindTheNextVisitedNode) {
    probe.Add(ctrl, true, 10, "adder", {1});
    probe.Add(ctrl, true, 20, "next", {1});
    probe.entries[0].action = [](ChainProbe::Entry& e) {
        // Limits the adding to the first call, so a further pass would not insert the same pair
        // again.
        if (e.probe->calls.size() > 1) return;
        e.probe->Add(*g_funcCtrl, true, 15, "between", {1});  // before the next node: waits
        e.probe->Add(*g_funcCtrl, true, 30, "behind", {1});   // behind it: runs now
    };
    ctrl.RunCalc();
    EXPECT_EQ(probe.calls, (Names{"adder", "next", "behind"}));
}

TEST_F(FuncChainTest, PassEndedEarlyLeavesNoIteratorBehind) {
    probe.Add(ctrl, true, 1, "stop", {kFuncEndPass});
    funcChainInf* next = probe.Add(ctrl, true, 2, "next", {1});
    EXPECT_EQ(ctrl.RunCalc(), 1);
    // Removed between passes (as the sub thread may): must not write through a
    // stale pass iterator.
    ctrl.Remove(next);
    EXPECT_EQ(ctrl.RunCalc(), 1);
    EXPECT_EQ(probe.calls, (Names{"stop", "stop"}));
}

TEST_F(FuncChainTest, OnRegisterRunsOnceAndItsResultIsTheAddResult) {
    // Static so that the lambda below can use it without a capture. It keeps its value when the
    // test is repeated in one process, hence the reset.
    static int registered;
    registered = 0;
    funcChainInf* entry = ctrl.NewChain(&ChainProbe::Callback);
    // Answers 7 on the first call and 0 later, so AddCalc returning 7 shows that the first call's
    // result is passed through.
    entry->SetAddedFunc([](void*) { return ++registered == 1 ? 7 : 0; });
    probe.entries.push_back({&probe, "e", {1}});
    entry->SetArg(&probe.entries.back());
    entry->Enable();
    EXPECT_EQ(ctrl.AddCalc(entry, 3), 7);
    ctrl.RunCalc();
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(entry->priority, 3);
}

TEST_F(FuncChainTest, RemoveIgnoresNullAndUnaddedEntries) {
    ctrl.Remove(nullptr);
    funcChainInf* loose = ctrl.NewChain(&ChainProbe::Callback);
    ctrl.Remove(loose);  // in neither chain: nothing happens
    // Remove neither frees nor takes over an entry it does not find, so the test still owns this
    // one.
    MemCtrlInf::Delete(loose);
    probe.Add(ctrl, true, 1, "kept", {1});
    EXPECT_EQ(ctrl.RunCalc(), 1);
}

// Only an enabled calculation entry gets its release callback; the disabled one and the drawing
// one are dropped silently. TearDown calls Shutdown again, so it must also cope with empty chains.
TEST_F(FuncChainTest, ShutdownReleasesOnlyRunningEntriesAndEmptiesBothChains) {
    probe.Add(ctrl, true, 1, "running", {1});
    probe.Add(ctrl, true, 2, "disabled", {1}, false);
    probe.Add(ctrl, false, 1, "draw", {1});
    ctrl.Shutdown();
    EXPECT_EQ(probe.releases, (Names{"running"}));
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_EQ(ctrl.RunCalc(), 0);
    EXPECT_EQ(ctrl.RunDraw(), 0);
}

// ---------------------------------------------------------------------------
// Tasks

namespace {

// A task that counts its own calls and the number of living instances, which shows whether
// deletion really ran the destructor.
struct CountingTask : TaskInf {
    static int live;
    int initResult = 0;
    CountingTask() { ++live; }
    ~CountingTask() override { --live; }
    // Attaches both entries before answering, so a failing result leaves a task whose entries are
    // already in the chains and have to be taken out with it.
    int Init(int result) {
        AttachCalc(funcAddCalcEnabled(5, &FuncThunk<&CountingTask::Calc>::Call, this));
        AttachDraw(funcAddDrawDisabled(5, &FuncThunk<&CountingTask::Draw>::Call, this));
        return result;
    }
    int Calc() {
        ++calcs;
        return removeSelf ? kFuncRemove : kFuncNext;
    }
    int Draw() {
        ++draws;
        return kFuncNext;
    }
    int calcs = 0;
    int draws = 0;
    bool removeSelf = false;
};
int CountingTask::live = 0;

}  // namespace

TEST_F(FuncChainTest, TaskEnableAndDisableSwitchBothEntries) {
    auto* task = taskCreate<CountingTask>(MEM_TAG(CountingTask), 0);
    ASSERT_NE(task, nullptr);
    ctrl.RunCalc();
    ctrl.RunDraw();
    EXPECT_EQ(task->calcs, 1);
    EXPECT_EQ(task->draws, 0);
    // Calculation ran from the start, drawing did not. After this both run (calcs 2, draws 1), and
    // after Disable the calculation count stays at 2.
    task->Enable();
    ctrl.RunCalc();
    ctrl.RunDraw();
    EXPECT_EQ(task->draws, 1);
    task->Disable();
    ctrl.RunCalc();
    EXPECT_EQ(task->calcs, 2);
    task = taskDelete(task);
    EXPECT_EQ(task, nullptr);
    EXPECT_EQ(CountingTask::live, 0);
    EXPECT_EQ(ctrl.RunCalc(), 0);  // the task's entries left with it
}

// A result of -1 from Init makes taskCreate destroy the task and answer null; the empty pass shows
// that the entries attached before the failure went too.
TEST_F(FuncChainTest, FailedInitDeletesTheTask) {
    EXPECT_EQ(taskCreate<CountingTask>(MEM_TAG(CountingTask), -1), nullptr);
    EXPECT_EQ(CountingTask::live, 0);
    EXPECT_EQ(ctrl.RunCalc(), 0);
}

TEST_F(FuncChainTest, EntryThatRemovedItselfIsForgottenByItsTask) {
    auto* task = taskCreate<CountingTask>(MEM_TAG(CountingTask), 0);
    task->removeSelf = true;
    ctrl.RunCalc();
    // The pass removed the entry on kFuncRemove, and the task's pointer was cleared with it, while
    // the drawing entry stays attached.
    EXPECT_EQ(task->calcEntry, nullptr);
    EXPECT_NE(task->drawEntry, nullptr);
    taskDelete(task);  // must not touch the freed entry
    EXPECT_EQ(CountingTask::live, 0);
}

TEST_F(FuncChainTest, ChainLockIsCountedOnlyWhileEnabled) {
    probe.Add(ctrl, true, 1, "depth", {1});
    probe.entries[0].action = [](ChainProbe::Entry& e) {
        // The pass lets go of the chain lock around every callback.
        e.probe->releases.push_back(std::to_string(g_lockTable.Depth(kLockChains)));
    };
    ctrl.RunCalc();
    g_lockTable.Disable();
    g_lockTable.Lock(kLockChains);
    EXPECT_EQ(g_lockTable.Depth(kLockChains), 0);
    // Unlocks before the table is enabled again, so that no unlock is counted without its lock.
    g_lockTable.Unlock(kLockChains);
    g_lockTable.Enable();
    EXPECT_EQ(probe.releases, (Names{"0"}));
}
