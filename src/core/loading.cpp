#include "core/loading.h"

#include "core/config.h"
#include "core/filectrl.h"
#include "core/fps.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/soundmgr.h"
#include "core/thread.h"
#include "game/gamestate.h"
#include "game/score.h"
#include "platform/paths.h"
#include "sprite/ascii.h"

std::vector<LoadingModuleRow> g_loadingModules = ProgramLoadingModules();
LoadingInf* g_loading = nullptr;

namespace {

// CSoundManager keeps names of at most 255 characters.
constexpr size_t kMusicNameLimit = 255;

// The loader says nothing of a file missing from the archive, and a silent
// quit would look like a crash: the failure is logged as an error.
LoadingInf::Outcome Missing(const char* name) {
    g_log.ErrorPrintf("error : %s が読み込めません\r\n", name);
    return LoadingInf::Outcome::Failed;
}

// A file read but not built has had its failure logged by the main thread,
// which quits on it: nothing more to say, whichever thread is first.
bool BuildFailed(int slot) {
    auto guard = LockSlotGuard(kLockAnm);
    const SprtGroupInf* g = g_sprtCtrl != nullptr ? g_sprtCtrl->Group(slot) : nullptr;
    return g != nullptr && g->failed;
}

LoadingInf::Outcome NotLoaded(int slot, const char* name) {
    return BuildFailed(slot) ? LoadingInf::Outcome::Failed : Missing(name);
}

}  // namespace

LoadingInf* LoadingInf::Create() {
    return taskCreate<LoadingInf>(MEM_TAG(LoadingInf));
}

LoadingInf::LoadingInf() {
    g_loading = this;
}

// Everything here is null-safe: a failed load leaves only part of it built.
LoadingInf::~LoadingInf() {
    // The thread may still wait for a file that the main thread builds: it
    // is built here until the thread sees the stop.
    stop_.store(true, std::memory_order_release);
    while (thread_.IsRunning()) {
        if (g_sprtCtrl != nullptr) g_sprtCtrl->postloadAnimTick();
        SleepMs(1);
    }
    thread_.StopAndJoin();
    RemoveFuncs();
    UnloadModules();
    if (g_sprtCtrl != nullptr) g_sprtCtrl->ReleaseAnim(kLogoSlot);
    if (g_loading == this) g_loading = nullptr;
    if (g_ascii != nullptr) taskDelete(g_ascii);
    if (g_sprtCtrl != nullptr) g_sprtCtrl->ReleaseAnim(kTextSlot);
    ScoreInf::Delete();
}

int LoadingInf::Init() {
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&LoadingInf::Calc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&LoadingInf::Draw>::Call, this));
    g_gameState.BindStatus(0);
    thread_.Start([this] { ThreadMain(); });
    return 0;
}

// ---------------------------------------------------------------------------
// The loading thread

bool LoadingInf::Stopping() const {
    return stop_.load(std::memory_order_acquire) || g_mother.QuitRequest() != 0;
}

void LoadingInf::EnableEntry(funcChainInf* entry) {
    auto guard = LockSlotGuard(kLockChains);
    if (entry != nullptr) entry->Enable();
}

// A failure is handed to the main thread, whose calculation step asks for the
// quit scene: the thread never writes the scene request the scene switch reads.
void LoadingInf::ThreadMain() {
    if (LoadSteps() != Outcome::Failed) return;
    failed_.store(true, std::memory_order_release);
    EnableEntry(calcEntry);
}

LoadingInf::Outcome LoadingInf::LoadSteps() {
    SprtGroupInf* logo = preloadAnimWait(kLogoSlot, "sig.anm");
    if (Stopping()) return Outcome::Stopped;
    if (logo == nullptr) return NotLoaded(kLogoSlot, "sig.anm");
    logoGroup_ = logo;
    logoState_.store(kReady, std::memory_order_release);
    EnableEntry(drawEntry);
    ScoreInf::Create();

    // The text file's group is the one the supervisor builds its render
    // targets from (found by name).
    SprtGroupInf* text = preloadAnimWait(kTextSlot, "text.anm");
    if (Stopping()) return Outcome::Stopped;
    if (text == nullptr) return NotLoaded(kTextSlot, "text.anm");

    AsciiInf* printer = AsciiInf::Create();
    if (Stopping()) return Outcome::Stopped;
    if (printer == nullptr) {
        g_log.ErrorPrintf("error : 文字の初期化に失敗しました\r\n");
        return Outcome::Failed;
    }
    textState_.store(kReady, std::memory_order_release);

    StartSound();
    if (Stopping()) return Outcome::Stopped;

    if (PreloadModules() != 0) return Stopping() ? Outcome::Stopped : Outcome::Failed;

    while (g_sprtCtrl != nullptr && !g_sprtCtrl->IsAnimLoadDone()) {
        if (Stopping()) return Outcome::Stopped;
        SleepMs(1);
    }
    if (Stopping()) return Outcome::Stopped;
    if (g_fps != nullptr) g_fps->SetTimeStamp(0);
    EnableEntry(calcEntry);
    return Outcome::Done;
}

void LoadingInf::StartSound() {
    if (g_soundManager.LoadMusicIndex(kMusicIndexName) != 0) {
        g_log.Printf("error : BGM の初期化に失敗しました\r\n");
    }
    // A missing wave has logged its own line; without a device the game runs
    // silent, which the log should say.
    if (g_soundManager.Init() < 0) g_log.Printf("sound : no device, running without sound\r\n");
    g_soundManager.ApplyVolumes();

    const std::string music = FindMusicArchive();
    if (music.empty()) return;
    if (g_mother.config.Option(ConfigInf::kOptMusicInMemory)) {
        g_soundManager.SetMusicArchive(music.c_str());
    } else {
        g_soundManager.StartStreamingBGM(music.c_str());
    }
}

std::string LoadingInf::FindMusicArchive() {
    const std::string& name = musicArchiveName;
    std::vector<std::string> candidates;
    if (!name.empty() && name[0] == '/') {
        candidates.push_back(name);
    } else {
        candidates.push_back(name);
        candidates.push_back(plat::JoinPath(plat::ProgramFolder(), name));
    }
    for (const std::string& path : candidates) {
        if (path.size() <= kMusicNameLimit && fileExists(path.c_str())) return path;
    }
    return {};
}

int LoadingInf::PreloadModules() {
    for (const LoadingModuleRow& row : g_loadingModules) {
        if (g_mother.QuitRequest() != 0) return -1;
        if (row.preload && row.preload() != 0) return -1;
    }
    return 0;
}

void LoadingInf::UnloadModules() {
    for (const LoadingModuleRow& row : g_loadingModules) {
        if (row.unload) row.unload();
    }
}

// ---------------------------------------------------------------------------
// Main thread

int LoadingInf::Calc() {
    if ((flags & kFinishPending) == 0) return kFuncNext;
    flags &= ~kFinishPending;
    if (failed_.load(std::memory_order_acquire)) {
        g_mother.SetNextSceneRaw(kSceneQuit);
        return kFuncNext;
    }
    g_mother.CreateRenderTargets();
    g_app.SetProfile(1);
    if (g_ascii != nullptr) g_ascii->Enable();
    g_mother.flags &= ~MotherInf::kHold;
    g_mother.SetNextSceneRaw(kSceneTitle);
    g_log.Printf("load time %.3f s\r\n", g_fps != nullptr ? g_fps->GetElapsedSec(0) : 0.0);
    return kFuncNext;
}

int LoadingInf::Draw() {
    if (logoState_.load(std::memory_order_acquire) == kReady) {
        logoGroup_->CreateSprt(&logo_, "sig", kLogoScript, kLogoLayer);
        logoState_.store(kShown, std::memory_order_relaxed);
    }
    if (textState_.load(std::memory_order_acquire) == kReady) {
        if (g_ascii != nullptr) g_ascii->ShowLoading(kLoadingMarkX, kLoadingMarkY);
        textState_.store(kShown, std::memory_order_relaxed);
    }
    ++frames_;
    return kFuncNext;
}
