// Waiting between frames for work another thread does (a scan, a loader, a
// set-up). A busy machine may give that thread little time for a long while,
// so no count of frames or milliseconds ends the wait: only a cap far above
// any real run does, against a hang.
#pragma once

#include <chrono>
#include <thread>

inline constexpr std::chrono::minutes kWorkerHangCap{5};

// Runs `step` (a frame, a loader tick, or nothing) until `done` holds;
// whether it did before the hang cap.
template <class Done, class Step>
bool WaitForWorker(Done done, Step step) {
    const auto deadline = std::chrono::steady_clock::now() + kWorkerHangCap;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
template <class Done>
bool WaitForWorker(Done done) {
    return WaitForWorker(done, [] {});
}
