// The demo's busiest second: the input route played on Lunatic from stage 1
// to the ending through the program's own scene switch and module table on
// the null platform (lives topped up so the run goes on), each frame's
// calculation timed on the thread's CPU clock. Reported: the mean frame over
// the 60 frames with the most live objects, the heaviest frame among them,
// and what was alive (bullets, lasers, items, enemies, hit objects).
//
// With a display (DISPLAY set), BM_StageBusiestSecondDrawn plays the run
// again with the OpenGL device in a window of the screen mode's size (its
// argument: 3 the 640x480 window, render scale 1; 5 the 1280x960 one, render
// scale 2; 8 the default mode, borderless over a 1920x1080 desktop at render
// scale 2) and also draws the frames of that second as the program does (the
// playfield drawn into the text file's render targets and composed onto the
// back buffer), timed to the end of the drawing work (glFinish): draw_ms in
// wall time, draw_cpu_ms in the CPU time of the process's threads,
// draw_main_cpu_ms in that of the drawing thread (the rest is the renderer's
// own threads). present_ms is the wall time of the present after it, the
// picture copied to the window and the X server. Run it under Mesa's software
// renderer, at its own thread count or held to one:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench/stage_bench
//   LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 xvfb-run -a -s "-screen 0 1920x1080x24"
//       taskset -c 2 build/bench/bench/stage_bench
// STAGE_BENCH_SHOT=file.png keeps the first timed frame as a picture;
// STAGE_BENCH_PASSES=1 prints the drawn frames' time and draw calls by
// drawing priority; STAGE_BENCH_PASSES=dump under callgrind with the renderer
// on this thread (LP_NUM_THREADS=0) also dumps a profile per priority over the
// first timed frame (callgrind.out.<pid>.<n>, named "priority <p>"). The
// instructions of the drawing, which a busy machine does not change (the timed
// frames alone are instrumented):
//   LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=1 xvfb-run -a -s "-screen 0 1280x1024x24"
//       valgrind --tool=callgrind --instr-atstart=no build/bench/bench/stage_bench
//       --benchmark_filter=Drawn/mode:3
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

#include "bench_support.h"
#include "bullet/bullet.h"
#include "bullet/hit.h"
#include "bullet/item.h"
#include "bullet/laser.h"
#include "core/appwindow.h"
#include "core/fps.h"
#include "core/func.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/rand.h"
#include "core/timer.h"
#include "enemy/enemyctl.h"
#include "game/gamestate.h"
#include "platform/null/null_audio.h"
#include "platform/null/null_dialog.h"
#include "platform/null/null_gfx.h"
#include "platform/null/null_input.h"
#include "platform/null/null_platform.h"
#include "platform/platform.h"
#include "platform/sdl/gl_device.h"
#include "platform/sdl/sdl_video.h"
#include "sprite/ascii.h"
#include "sprite/sprtlib.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_route.h"
#include "tools/demo/demo_run.h"
#include "tools/format/image_builder.h"

namespace {

constexpr int kLunatic = 3;
constexpr int kTextSlot = 0;
constexpr int kWindow = 60;
// Past any stage's end by far: the run stops at its ending.
constexpr int kMaxFrames = 60 * 60 * 15;
// The desktop the borderless modes fill.
constexpr int kDesktopWidth = 1920;
constexpr int kDesktopHeight = 1080;

struct Live {
    int bullets = 0;
    int lasers = 0;
    int items = 0;
    int enemies = 0;
    int hits = 0;
    int Total() const { return bullets + lasers + items + enemies + hits; }
};

Live CountLive() {
    Live n;
    if (const BulletInf* b = gameGetBullets(0)) n.bullets = b->GetLiveCount();
    if (const LaserInf* l = gameGetLaser(0)) n.lasers = l->GetCount();
    if (const ItemInf* i = gameGetItems(0)) n.items = i->GetLiveCount();
    if (const EnemyCtrlInf* e = gameGetEnemyCtrl(0)) n.enemies = e->GetEnemyCount();
    if (const HitCtrlInf* h = gameGetHitCtrl(0)) n.hits = h->CountLive();
    return n;
}

double CpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ThreadCpuMs() {
    return CpuMs(CLOCK_THREAD_CPUTIME_ID);
}

// A frame's drawing: wall time, and the CPU time of every thread of the
// process (this one and the renderer's), which a busy machine does not inflate.
struct DrawTime {
    double wallMs = 0.0;
    double cpuMs = 0.0;
    double mainCpuMs = 0.0;  // the drawing thread's own share
    double presentMs = 0.0;  // wall time of the present that follows
};

struct Frame {
    double calcMs = 0.0;
    DrawTime draw;
    Live live;
};

// The program on the null platform (the device aside), as the tests set it up.
class StageWorld {
  public:
    ~StageWorld() {
        run_.Close();
        if (g_ascii != nullptr) taskDelete(g_ascii);
        manager_.reset();
        g_sprtCtrl = nullptr;
        g_mother.device.reset();
        g_mother.SetQuitRequest(0);
        chains_.Shutdown();
        g_funcCtrl = nullptr;
        g_lockTable.Disable();
        plat::Install(plat::NullServices());
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

    // `mode`: the screen mode whose layout the views and targets take.
    bool Open(std::unique_ptr<plat::GfxDevice> device, int mode) {
        plat::Install({&clock_, &host_, &video_, &dialog_, &input_, &audio_});
        g_lockTable.Enable();
        g_log = LogInf();
        char folder[] = "/tmp/qelo_stage_XXXXXX";
        if (mkdtemp(folder) == nullptr) return Fail("no temporary folder");
        folder_ = folder;
        if (!archive_.Open(DemoDataFiles())) return Fail(archive_.error());
        g_funcCtrl = &chains_;
        g_app = AppInf();
        g_app.SetWindowMode(mode);
        g_app.desktopWidth = kDesktopWidth;
        g_app.desktopHeight = kDesktopHeight;
        g_app.ApplyWindowMode(IsBorderlessMode(mode));
        g_fps = nullptr;
        gameSpeed = 1.0f;
        g_rand[kRandPresentation] = RandInf(kRandPresentation);
        g_mother.SetQuitRequest(0);
        g_mother.device = std::move(device);
        manager_ = std::make_unique<SprtCtrlInf>();
        g_sprtCtrl = manager_.get();
        if (!run_.Open(archive_.path(), folder_)) return Fail(run_.error());
        // What the loading scene adds before the title: the text file, whose
        // two render targets the playfield is drawn into and composed from,
        // and the text printer.
        if (!LoadNow(kTextSlot, "text.anm") || !LoadNow(AsciiInf::kAnmSlot, "ascii.anm"))
            return Fail("no text.anm or ascii.anm");
        if (AsciiInf::Create() == nullptr) return Fail("no text printer");
        g_mother.CreateRenderTargets();
        if (!g_mother.surfaceA) return Fail("no render targets");
        g_ascii->Enable();
        if (!run_.StartGame(kLunatic)) return Fail(run_.error());
        return true;
    }

    // Plays the route to the ending; `draw` (may be empty) runs after the
    // calculation of frame f and answers its drawing time.
    bool Play(std::vector<Frame>& frames, const std::function<DrawTime(int)>& draw) {
        for (int f = 0; f < kMaxFrames && !run_.Ended(); ++f) {
            // Lives added through the status record: the route does not
            // survive Lunatic, and the busiest moment comes late.
            PlayerStatusInf& status = g_gameState.stats.status[0];
            if (run_.InGame() && status.GetLives() < 2) status.SetLives(status.GetMaxLives());
            const double start = ThreadCpuMs();
            run_.Frame(DemoRouteKeys(f));
            Frame frame;
            frame.calcMs = ThreadCpuMs() - start;
            frame.live = CountLive();
            if (draw) frame.draw = draw(f);
            frames.push_back(frame);
        }
        if (!run_.Ended()) return Fail("the run never reached its ending");
        return true;
    }

    const std::string& error() const { return error_; }

  private:
    // An animation file loaded and built on this thread (no loading thread runs here).
    static bool LoadNow(int slot, const char* name) {
        if (preloadAnimAsync(slot, name) == nullptr) return false;
        for (int tick = 0; tick < 100000 && !g_sprtCtrl->IsAnimLoadDone(); ++tick)
            g_sprtCtrl->postloadAnimTick();
        const SprtGroupInf* group = g_sprtCtrl->Group(slot);
        return group != nullptr && group->built;
    }

    bool Fail(const std::string& why) {
        error_ = why;
        return false;
    }

    plat::NullClock clock_;
    plat::NullHost host_;
    plat::NullVideo video_;
    plat::NullDialogFactory dialog_;
    plat::NullInput input_;
    plat::NullAudio audio_;
    BenchArchive archive_;
    FuncCtrlInf chains_;
    std::unique_ptr<SprtCtrlInf> manager_;
    DemoRun run_;
    std::string folder_;
    std::string error_;
};

// The first frame of the kWindow frames with the most live objects.
size_t BusiestWindow(const std::vector<Frame>& frames) {
    if (frames.size() <= kWindow) return 0;
    int64_t sum = 0;
    for (size_t f = 0; f < kWindow; ++f) sum += frames[f].live.Total();
    int64_t best = sum;
    size_t at = 0;
    for (size_t f = kWindow; f < frames.size(); ++f) {
        sum += frames[f].live.Total() - frames[f - kWindow].live.Total();
        if (sum > best) best = sum, at = f - kWindow + 1;
    }
    return at;
}

void Report(benchmark::State& state, const std::vector<Frame>& frames, size_t at, bool drawn) {
    double calc = 0.0, heaviest = 0.0, draw = 0.0, drawCpu = 0.0, drawMainCpu = 0.0, present = 0.0,
           drawHeaviest = 0.0;
    Live most;
    for (size_t f = at; f < at + kWindow && f < frames.size(); ++f) {
        const Frame& fr = frames[f];
        calc += fr.calcMs;
        heaviest = std::max(heaviest, fr.calcMs);
        draw += fr.draw.wallMs;
        drawCpu += fr.draw.cpuMs;
        drawMainCpu += fr.draw.mainCpuMs;
        present += fr.draw.presentMs;
        drawHeaviest = std::max(drawHeaviest, fr.calcMs + fr.draw.wallMs + fr.draw.presentMs);
        most.bullets = std::max(most.bullets, fr.live.bullets);
        most.lasers = std::max(most.lasers, fr.live.lasers);
        most.items = std::max(most.items, fr.live.items);
        most.enemies = std::max(most.enemies, fr.live.enemies);
        most.hits = std::max(most.hits, fr.live.hits);
    }
    const double mean = calc / kWindow;
    state.counters["frame"] = static_cast<double>(at);
    state.counters["calc_ms"] = mean;
    state.counters["calc_max_ms"] = heaviest;
    state.counters["bullets"] = most.bullets;
    state.counters["lasers"] = most.lasers;
    state.counters["items"] = most.items;
    state.counters["enemies"] = most.enemies;
    state.counters["hits"] = most.hits;
    double seconds = mean / 1e3;
    if (drawn) {
        state.counters["draw_ms"] = draw / kWindow;
        state.counters["draw_cpu_ms"] = drawCpu / kWindow;
        state.counters["draw_main_cpu_ms"] = drawMainCpu / kWindow;
        state.counters["present_ms"] = present / kWindow;
        state.counters["frame_max_ms"] = drawHeaviest;
        seconds = (calc + draw + present) / kWindow / 1e3;
    }
    state.SetIterationTime(seconds);
}

// The device's back buffer in a windowed mode or over the desktop.
plat::PresentParams BackBufferOf(int mode) {
    const WindowLayout layout =
        appLayoutForMode(mode, kDesktopWidth, kDesktopHeight, IsBorderlessMode(mode));
    plat::PresentParams params;
    params.backBufferWidth = layout.renderWidth;
    params.backBufferHeight = layout.renderHeight;
    return params;
}

// The route played to the end on the null device, each frame's figures in
// `frames`; false (the benchmark skipped with the reason) when it cannot be.
bool PlayOnNullDevice(benchmark::State& state, std::vector<Frame>& frames,
                      int mode = kModeWindow640) {
    StageWorld world;
    if (!world.Open(std::make_unique<plat::NullDevice>(BackBufferOf(mode)), mode) ||
        !world.Play(frames, {})) {
        state.SkipWithError(world.error().c_str());
        return false;
    }
    return true;
}

void BM_StageBusiestSecond(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Frame> frames;
        if (!PlayOnNullDevice(state, frames)) return;
        Report(state, frames, BusiestWindow(frames), false);
    }
}
BENCHMARK(BM_StageBusiestSecond)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A shown window with an OpenGL 3.3 core context current on this thread.
struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool Open(int width, int height) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        bool alpha = false;
        window = plat::CreateGlWindow("stage_bench", 0, 0, width, height, 0, alpha);
        if (window == nullptr) return false;
        context = plat::CreateGlContext(window);
        return context != nullptr && SDL_GL_MakeCurrent(window, context) == 0;
    }
    ~GlWindow() {
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// STAGE_BENCH_PASSES: where a drawn frame's time goes, by drawing-chain
// priority. A probe before each priority's entries draws what is batched and
// waits for the renderer, so each priority's share is its CPU time to the end
// of its GL work (the extra waits add a little to the total).
class PassProbes {
  public:
    static constexpr int kPriorities = 110;
    void Install() {
        for (int p = 0; p < kPriorities; ++p) {
            args_[p] = {this, p};
            funcAddDrawEnabled(p, &Probe, &args_[p]);
        }
    }
    // Under callgrind, a profile dumped per priority in the first frame.
    void DumpFirstFrame() { dumps_ = 1; }
    void Begin() {
        last_ = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        lastDraws_ = g_sprtCtrl->counters[3];
        at_ = -1;
    }
    // The frame's last flush and the scene's end go with the last priority.
    void End() {
        Mark(kPriorities);
        if (dumps_ == 1) dumps_ = 0;
    }
    void Print(int frames) const {
        std::printf(
            "draw time by priority (ms a frame, CPU to the end of the GL work; sprite draw "
            "calls a frame):\n");
        double total = 0.0;
        double calls = 0.0;
        for (int slot = 0; slot <= kPriorities; ++slot) {
            const double ms = ms_[slot] / frames;
            const double n = static_cast<double>(draws_[slot]) / frames;
            total += ms;
            calls += n;
            if (ms < 0.05) continue;
            if (slot == 0) {
                std::printf("  start  %6.2f %7.1f\n", ms, n);
            } else {
                std::printf("  %5d  %6.2f %7.1f\n", slot - 1, ms, n);
            }
        }
        std::printf("  all    %6.2f %7.1f\n", total, calls);
    }

  private:
    struct Arg {
        PassProbes* probes;
        int priority;
    };
    static int Probe(void* arg) {
        const auto* a = static_cast<Arg*>(arg);
        a->probes->Mark(a->priority);
        return kFuncNext;
    }
    // Slot 0 is the scene's start, slot p + 1 priority p's entries.
    void Mark(int priority) {
        g_sprtCtrl->Flush();
        glFinish();
        const double now = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        ms_[static_cast<size_t>(at_ + 1)] += now - last_;
        // The frame's end clears the counters.
        const uint32_t draws = g_sprtCtrl->counters[3];
        draws_[static_cast<size_t>(at_ + 1)] += draws >= lastDraws_ ? draws - lastDraws_ : draws;
        last_ = now;
        lastDraws_ = draws;
        if (dumps_ != 0) {
            char name[32];
            std::snprintf(name, sizeof name, "priority %d", at_);
            CALLGRIND_DUMP_STATS_AT(name);
        }
        at_ = priority;
    }
    std::array<Arg, kPriorities> args_{};
    std::array<double, kPriorities + 1> ms_{};
    std::array<uint64_t, kPriorities + 1> draws_{};
    double last_ = 0.0;
    uint32_t lastDraws_ = 0;
    int at_ = -1;
    int dumps_ = 0;
};

PassProbes* g_probes = nullptr;

// One frame's drawing as the frame loop does it, to the end of the GL work.
// Under callgrind (--instr-atstart=no) only the timed frames' drawing is
// instrumented, in every thread: their instruction count is the figure that a
// busy machine does not blur.
DrawTime DrawFrame(bool timed) {
    if (timed) CALLGRIND_START_INSTRUMENTATION;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const double cpuStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double mainCpuStart = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    plat::GfxDevice& device = *g_mother.device;
    if (g_probes != nullptr) g_probes->Begin();
    device.BeginScene();
    g_sprtCtrl->BeginFrame();
    g_mother.fogState = 255;
    g_mother.DisableFog();
    g_funcCtrl->RunDraw();
    g_sprtCtrl->Flush();
    device.SetTexture({});
    g_sprtCtrl->InvalidateTextureCache();
    device.EndScene();
    glFinish();
    if (g_probes != nullptr) g_probes->End();
    DrawTime time{std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                  CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart,
                  CpuMs(CLOCK_THREAD_CPUTIME_ID) - mainCpuStart};
    if (timed) CALLGRIND_STOP_INSTRUMENTATION;
    // The picture to the window and on to the X server, as the frame loop
    // ends each frame.
    const Clock::time_point presentStart = Clock::now();
    device.Present();
    glFinish();
    time.presentMs = std::chrono::duration<double, std::milli>(Clock::now() - presentStart).count();
    return time;
}

// The drawn frame as a PNG, to see what the figure is of.
void WriteShot(const char* path) {
    plat::Image image;
    if (!g_mother.device->ReadBack(plat::kBackBuffer, image)) return;
    const std::vector<uint8_t> png = EncodePng(image);
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
}

void BM_StageBusiestSecondDrawn(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        state.SkipWithError("no display (set DISPLAY) for the drawn run");
        return;
    }
    for (auto _ : state) {
        // The calculation is the same frame for frame: the first run finds the
        // busiest second, the second draws it.
        std::vector<Frame> frames;
        if (!PlayOnNullDevice(state, frames, mode)) return;
        const size_t at = BusiestWindow(frames);
        frames.clear();
        const plat::PresentParams params = BackBufferOf(mode);
        GlWindow gl;
        if (!gl.Open(params.backBufferWidth, params.backBufferHeight)) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        auto device = std::make_unique<plat::GlDevice>(gl.window, gl.context, params);
        gl.context = nullptr;  // the device deletes it
        if (!device->Initialized()) {
            state.SkipWithError("the GL device could not be made");
            return;
        }
        StageWorld world;
        // The second before is drawn untimed: the first frames drawn build the
        // shaders and upload every texture.
        const char* shot = std::getenv("STAGE_BENCH_SHOT");
        const char* passes = std::getenv("STAGE_BENCH_PASSES");
        PassProbes probes;
        const auto draw = [at, shot, passes, &probes](int f) {
            const size_t n = static_cast<size_t>(f) + kWindow;
            if (n < at || n >= at + 2 * kWindow) return DrawTime{};
            if (passes != nullptr && *passes != '\0' && n == at + kWindow) {
                probes.Install();
                if (std::string(passes) == "dump") probes.DumpFirstFrame();
                g_probes = &probes;
            }
            const DrawTime time = DrawFrame(n >= at + kWindow);
            if (shot != nullptr && *shot != '\0' && n == at + kWindow) WriteShot(shot);
            return n >= at + kWindow ? time : DrawTime{};
        };
        if (!world.Open(std::move(device), mode) || !world.Play(frames, draw)) {
            state.SkipWithError(world.error().c_str());
            return;
        }
        if (g_probes != nullptr) probes.Print(kWindow);
        g_probes = nullptr;
        Report(state, frames, at, true);
    }
}
BENCHMARK(BM_StageBusiestSecondDrawn)
    ->ArgName("mode")
    ->Arg(kModeWindow640)
    ->Arg(kModeWindow1280)
    ->Arg(kModeDotByDot)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
