// A worker-thread holder: one joinable thread and a stop request its body polls.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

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

  private:
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> running_;  // shared with the body of the current thread
    std::atomic<bool> stop_{false};
};
