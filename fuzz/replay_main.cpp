// Runs every file of the given folders (or the given files) once through the
// named fuzz target: the saved corpus as a regression test without libFuzzer.
// Usage: qelo_fuzz_replay TARGET PATH...
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using FuzzTarget = int (*)(const uint8_t* data, size_t size);

// The same list is expanded twice, here into prototypes and below into the rows of kTargets, so a
// target added to it is declared and selectable by name together.
#define QELO_FUZZ_TARGET(name) extern "C" int qelo_fuzz_##name(const uint8_t* data, size_t size);
#include "fuzz_targets.inc"
#undef QELO_FUZZ_TARGET

namespace {

struct Entry {
    const char* name;
    FuzzTarget run;
};
#define QELO_FUZZ_TARGET(name) {#name, qelo_fuzz_##name},
const Entry kTargets[] = {
#include "fuzz_targets.inc"
};
#undef QELO_FUZZ_TARGET

void RunFile(FuzzTarget target, const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // The target's return value is not used: a broken rule aborts the process, so the inputs after
    // it are not run.
    target(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    FuzzTarget target = nullptr;
    for (const Entry& e : kTargets) {
        if (argc > 1 && std::strcmp(argv[1], e.name) == 0) target = e.run;
    }
    // A run without arguments also ends here, because the loop compares argv[1] only when there is
    // one.
    if (target == nullptr) {
        std::fprintf(stderr, "usage: %s TARGET PATH... (no target %s)\n", argv[0],
                     argc > 1 ? argv[1] : "given");
        return 2;
    }
    int runs = 0;
    for (int i = 2; i < argc; ++i) {
        std::filesystem::path arg = argv[i];
        // Only the files directly in a folder are run; its subfolders are not entered.
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                if (entry.is_regular_file()) {
                    RunFile(target, entry.path());
                    ++runs;
                }
            }
        } else {
            RunFile(target, arg);
            ++runs;
        }
    }
    std::printf("%d inputs\n", runs);
    // Zero inputs count as a failure, so an empty corpus folder cannot pass for a successful test.
    return runs > 0 ? 0 : 1;
}
