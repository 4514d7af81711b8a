#include "core/thread.h"

#include "core/locktable.h"

void ThreadInf::Start(std::function<void()> body) {
    auto guard = LockSlotGuard(kLockThread);
    if (thread_.joinable()) thread_.detach();
    stop_.exchange(false, std::memory_order_acq_rel);
    auto running = std::make_shared<std::atomic<bool>>(true);
    running_ = running;
    thread_ = std::thread([body = std::move(body), running] {
        body();
        running->store(false, std::memory_order_release);
    });
}

void ThreadInf::Detach() {
    auto guard = LockSlotGuard(kLockThread);
    if (thread_.joinable()) thread_.detach();
}

void ThreadInf::StopAndJoin() {
    std::thread finishing;
    {
        auto guard = LockSlotGuard(kLockThread);
        stop_.exchange(true, std::memory_order_acq_rel);
        if (!thread_.joinable()) return;
        // A thread cannot wait for itself; it is let go instead.
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
            return;
        }
        finishing = std::move(thread_);
    }
    // Joined outside the lock: the ending thread may itself need the holder lock.
    finishing.join();
}

void ThreadInf::StopAndDetach() {
    auto guard = LockSlotGuard(kLockThread);
    stop_.exchange(true, std::memory_order_acq_rel);
    if (thread_.joinable()) thread_.detach();
}

bool ThreadInf::IsRunning() const {
    auto guard = LockSlotGuard(kLockThread);
    return thread_.joinable() && running_ && running_->load(std::memory_order_acquire);
}
