// A worker-thread holder: one joinable thread and a stop request its body polls.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// Waits on the calling thread (the workers' and set-up's polling waits).
inline void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class ThreadInf {
  public:
    ThreadInf() = default;
    ~ThreadInf() { StopAndJoin(); }
    ThreadInf(const ThreadInf&) = delete;
    ThreadInf& operator=(const ThreadInf&) = delete;

    // Starts a new thread; a previous one that was never joined is detached.
    void Start(std::function<void()> body);
    void Detach();
    void StopAndJoin();
    void StopAndDetach();
    // The body has not finished yet (a finished thread that was never joined
    // does not count as running).
    bool IsRunning() const;

    // Thread bodies poll this and end early when it is set.
    bool StopRequested() const { return stop_.load(std::memory_order_acquire); }
    // The stop request of the holder that started the calling thread; false
    // on any other thread. Code that may run on a worker waits with it, so
    // that a holder stopping it is never left waiting; a detached thread keeps
    // its own request when the holder starts another.
    static bool StopRequestedHere();

  private:
    // Shared with the body of one started thread.
    struct Shared {
        std::atomic<bool> running{true};
        std::atomic<bool> stop{false};
    };
    void RequestStop();

    std::thread thread_;
    std::shared_ptr<Shared> shared_;
    std::atomic<bool> stop_{false};
};
