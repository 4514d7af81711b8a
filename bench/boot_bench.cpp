// Start-up to the title on the demo data: the whole program on the null
// platform with a real clock, from appMain to the moment the title is asked
// for. Fonts, images and sounds are decoded as in the real program; only the
// window, the drawing and the sound output are null.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "platform/null/null_audio.h"
#include "platform/null/null_dialog.h"
#include "platform/null/null_input.h"
#include "platform/null/null_platform.h"
#include "platform/platform.h"
#include "platform/posix/posix_clock.h"
#include "tools/demo/demo_data.h"

namespace {

void BM_BootToTitle(benchmark::State& state) {
    BenchArchive archive;
    if (!archive.Write(DemoDataFiles())) {
        state.SkipWithError(archive.error().c_str());
        return;
    }
    char folder[] = "/tmp/qelo_boot_XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("APPDATA", folder, 1);

    plat::Services services = plat::NullServices();
    plat::PosixClock clock;
    services.clock = &clock;
    plat::Install(services);
    g_mother.archiveName = archive.path().c_str();

    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        double seconds = -1.0;
        // A fresh process: no instance lock or quit request left from the last run.
        plat::NullHost host;
        services.host = &host;
        plat::Install(services);
        g_mother.flags = 0x880;
        g_app = AppInf();
        SceneModules modules = ProgramSceneModules();
        modules.createTitle = [&](int) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            g_mother.SetQuitRequest(1);
        };
        const int status = appMain(modules);
        if (seconds < 0.0 || status != 0) {
            static std::string why;
            why = "the title was not reached: " + g_log.Text();
            state.SkipWithError(why.c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
    plat::Install(plat::NullServices());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BootToTitle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
