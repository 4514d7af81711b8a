// The loading task: on a thread of its own it loads what the title and the
// game share (the logo, the text file with the render targets, the text
// printer, the music index, the sound effects and the preloaded modules),
// while the frame loop shows the logo and a loading mark. When the thread is
// done, one calculation step builds the render targets and asks for the
// title. The task lives until every task is torn down and then releases what
// it loaded.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "core/func.h"
#include "core/thread.h"
#include "sprite/sprtlib.h"

// One module loaded once for the whole run. Preloading answers 0, or nonzero
// when the module cannot be loaded (the program then quits).
struct LoadingModuleRow {
    const char* name = "";
    std::function<int()> preload;
    std::function<void()> unload;
};

// The preloaded modules in their order; each module adds its row once it
// exists.
extern std::vector<LoadingModuleRow> g_loadingModules;
// The program's preload table (the modules that exist, in their order).
std::vector<LoadingModuleRow> ProgramLoadingModules();

class LoadingInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 7;
    static constexpr int kDrawPriority = 88;
    static constexpr int kTextSlot = 0;
    static constexpr int kLogoSlot = 1;
    static constexpr int kLogoScript = 0;
    static constexpr int kLogoLayer = 29;
    static constexpr float kLoadingMarkX = 480.0f;
    static constexpr float kLoadingMarkY = 392.0f;
    static constexpr uint32_t kFinishPending = 1u << 1;  // the finishing step has not run
    static constexpr const char* kMusicIndexName = "../../bgm/uqbgm_tr.fmt";
    // The music archive: looked up in the current folder, then next to the
    // program; a name longer than 255 characters counts as absent.
    static inline std::string musicArchiveName = "uqbgm_tr.dat";

    // Logo state: 0 not loaded, 1 loaded, 2 shown. Text state: 0 no printer,
    // 1 printer ready, 2 loading mark shown.
    enum : int { kNotReady = 0, kReady = 1, kShown = 2 };

    static LoadingInf* Create();
    LoadingInf();
    ~LoadingInf() override;
    // Adds both entries (disabled) and starts the loading thread; 0. The
    // thread switches the calculation on when it is done, or when it failed.
    int Init();
    void ThreadMain();
    int Calc();
    int Draw();

    // The preloads of g_loadingModules in order: 0, or -1 at the first failure.
    static int PreloadModules();
    static void UnloadModules();
    // Where the music archive is: its path, or empty when it is absent.
    static std::string FindMusicArchive();

    int LogoState() const { return logoState_.load(std::memory_order_acquire); }
    int TextState() const { return textState_.load(std::memory_order_acquire); }
    // Read by the title's loader thread while the logo is still shown.
    int DrawnFrames() const { return frames_.load(std::memory_order_relaxed); }
    bool ThreadRunning() const { return thread_.IsRunning(); }
    SprtID Logo() const { return logo_; }

    enum class Outcome { Done, Failed, Stopped };

  private:
    Outcome LoadSteps();
    // A quit or a stop request: the thread ends without asking for a scene.
    bool Stopping() const;
    // Switches an entry on under the chains' lock, as the main thread runs them.
    static void EnableEntry(funcChainInf* entry);
    void StartSound();

    ThreadInf thread_;
    SprtID logo_{};
    SprtGroupInf* logoGroup_ = nullptr;  // published by the logo state
    std::atomic<int> logoState_{kNotReady};
    std::atomic<int> textState_{kNotReady};
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};  // the finishing step asks for the quit scene
    std::atomic<int> frames_{0};
};

extern LoadingInf* g_loading;
