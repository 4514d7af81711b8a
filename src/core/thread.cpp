/*
 * Runs a body on a worker thread and carries a stop request to it. Each start makes a new shared
 * block holding a running flag and a stop flag; the thread owns a reference to it, so a detached
 * thread can still use its flags after the holder has moved on. The holder's thread handle changes
 * only under the thread lock.
 */
#include "core/thread.h"

#include "core/locktable.h"

namespace {

constinit thread_local const std::atomic<bool>* t_stop = nullptr;

}  // namespace

bool ThreadInf::StopRequestedHere() {
    return t_stop != nullptr && t_stop->load(std::memory_order_acquire);
}

void ThreadInf::Start(std::function<void()> body) {
    auto guard = LockSlotGuard(kLockThread);
    if (thread_.joinable()) thread_.detach();
    stop_.exchange(false, std::memory_order_acq_rel);
    auto shared = std::make_shared<Shared>();
    shared_ = shared;
    thread_ = std::thread([body = std::move(body), shared] {
        t_stop = &shared->stop;
        body();
        t_stop = nullptr;
        shared->running.store(false, std::memory_order_release);
    });
}

// Takes no lock itself: both callers already hold the thread lock, which keeps shared_ from being
// replaced meanwhile.
void ThreadInf::RequestStop() {
    stop_.exchange(true, std::memory_order_acq_rel);
    if (shared_) shared_->stop.store(true, std::memory_order_release);
}

void ThreadInf::Detach() {
    auto guard = LockSlotGuard(kLockThread);
    if (thread_.joinable()) thread_.detach();
}

void ThreadInf::StopAndJoin() {
    std::thread finishing;
    {
        auto guard = LockSlotGuard(kLockThread);
        RequestStop();
        if (!thread_.joinable()) return;
        // A thread cannot wait for itself; it is let go instead.
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
            return;
        }
        // Moving the handle out leaves thread_ empty, so a Start during the join finds nothing to
        // detach.
        finishing = std::move(thread_);
    }
    // Joined outside the lock: the ending thread may itself need the holder lock.
    finishing.join();
}

void ThreadInf::StopAndDetach() {
    auto guard = LockSlotGuard(kLockThread);
    RequestStop();
    if (thread_.joinable()) thread_.detach();
}

bool ThreadInf::IsRunning() const {
    auto guard = LockSlotGuard(kLockThread);
    return thread_.joinable() && shared_ && shared_->running.load(std::memory_order_acquire);
}
