/*
 * Runs ThreadInf through starting, stopping, joining and detaching, with bodies that capture the
 * test's locals by reference. Because of those captures, a test returns only after its bodies are
 * done with the locals, by joining them or by waiting on a flag the body sets last. Where a thread
 * must still be alive during a stop or a second start, its body is held on a release flag.
 */
#include "core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/null_platform_test.h"

using ThreadTest = NullPlatformTest;

namespace {

// Polls with no time limit, so a flag that is never set hangs the test instead of failing it.
void WaitFor(const std::atomic<bool>& flag) {
    while (!flag.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TEST_F(ThreadTest, StopAndJoinAsksTheBodyToEndAndWaits) {
    ThreadInf holder;
    std::atomic<bool> ended{false};
    holder.Start([&] {
        while (!holder.StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ended = true;
    });
    EXPECT_TRUE(holder.IsRunning());
    holder.StopAndJoin();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(holder.IsRunning());
}

TEST_F(ThreadTest, FinishedBodyIsNotRunning) {
    ThreadInf holder;
    std::atomic<bool> done{false};
    holder.Start([&] { done = true; });
    // The flag is set while the body is still executing, so IsRunning may stay true a little
    // longer and is polled separately.
    WaitFor(done);
    while (holder.IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SUCCEED();
}

TEST_F(ThreadTest, StartingAgainDetachesTheFirstAndRunsTheSecond) {
    ThreadInf holder;
    std::atomic<bool> release{false};
    std::atomic<bool> firstEnded{false};
    std::atomic<bool> secondRan{false};
    holder.Start([&] {
        WaitFor(release);
        firstEnded = true;
    });
    holder.Start([&] { secondRan = true; });
    // The second start cleared the stop request the first may have seen.
    EXPECT_FALSE(holder.StopRequested());
    // Joins the second body only: the first still waits on release, so joining it would never
    // return.
    holder.StopAndJoin();
    EXPECT_TRUE(secondRan);
    release = true;
    WaitFor(firstEnded);
}

TEST_F(ThreadTest, StopAndDetachDoesNotWait) {
    ThreadInf holder;
    std::atomic<bool> release{false};
    std::atomic<bool> ended{false};
    holder.Start([&] {
        WaitFor(release);
        ended = true;
    });
    // The body is still blocked on release here, so a stop that waited would hang.
    holder.StopAndDetach();
    EXPECT_TRUE(holder.StopRequested());
    EXPECT_FALSE(holder.IsRunning());
    release = true;
    WaitFor(ended);  // the detached body still ends on its own
}

TEST_F(ThreadTest, BodyMayStopItsOwnHolder) {
    auto holder = std::make_unique<ThreadInf>();
    std::atomic<bool> done{false};
    holder->Start([&] {
        holder->StopAndJoin();  // cannot wait for itself: lets itself go
        done = true;
    });
    // The body reaches through holder until done is set, so the holder may be destroyed only after
    // this.
    WaitFor(done);
    holder.reset();
}
