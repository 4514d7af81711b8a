// The .anm group of a page screen (manual, notice pages), loaded on a thread
// of the screen's own so that the frame never waits for the disk, and one
// whole-file job at a time on the same thread (a manual page).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/func.h"
#include "core/thread.h"
#include "sprite/sprtlib.h"

// Creation flag of menu sprites: the sprite manager's overlay list, whose
// scripts run while play is paused under a menu.
inline constexpr int kMenuSpriteOverlay = 4;

class PageGroupLoader {
  public:
    ~PageGroupLoader();

    // Loads `file` into anm `slot` and waits until it is built; then, or when
    // the file cannot be loaded, enables both chain entries of `task`.
    void Start(TaskInf* task, int slot, const char* file);
    bool Failed() const { return failed_.load(std::memory_order_acquire); }
    SprtGroupInf* Group() const { return group_.load(std::memory_order_acquire); }

    // Loads the whole file; Done() turns true when the job has ended, data or
    // not. Take() hands the data over (null for a missing file).
    void LoadFile(const std::string& name);
    bool Done() const { return done_.load(std::memory_order_acquire); }
    uint8_t* Take(int* size);

    // Stops and joins the thread, frees data nobody took.
    void Stop();

  private:
    ThreadInf thread_;
    std::atomic<SprtGroupInf*> group_{nullptr};
    std::atomic<bool> failed_{false};
    std::atomic<bool> done_{false};
    uint8_t* data_ = nullptr;  // written by the job before done_, read after it
    int size_ = 0;
};

// Texture entry n of the group, or null.
SprtGroupTexInf* pageTexture(SprtGroupInf* group, int n);
