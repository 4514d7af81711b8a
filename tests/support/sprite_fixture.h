// Fixture: a sprite manager on the null platform, with a null graphics device
// in the root supervisor, the frame chains, and animation files served from a
// test archive.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/func.h"
#include "pack/arc_writer.h"
#include "platform/null/null_gfx.h"
#include "sprite/sprtlib.h"
#include "support/null_platform_test.h"
#include "support/temp_dir.h"
#include "tools/format/anm_builder.h"

// What `Build` answers, built once a process: fixtures add the demo's files in
// every test's set-up, and building them (their pictures encoded) can take
// longer than the test.
template <std::vector<ArcSource> (*Build)()>
const std::vector<ArcSource>& BuiltOnce() {
    static const std::vector<ArcSource> files = Build();
    return files;
}

// The files of several builders, each built once a process.
template <std::vector<ArcSource> (*... Builds)()>
std::vector<ArcSource> BuiltOnceJoined() {
    std::vector<ArcSource> files;
    for (const std::vector<ArcSource>* built : {&BuiltOnce<Builds>()...})
        files.insert(files.end(), built->begin(), built->end());
    return files;
}

class SpriteTest : public NullPlatformTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Puts a file into the archive the loader reads (replacing one of that name).
    void AddFile(const std::string& name, std::vector<uint8_t> bytes);
    // Many files at once: the archive is rebuilt once, not once per file.
    void AddFiles(std::vector<ArcSource> files);
    void AddAnm(const std::string& name, const AnmFile& file) { AddFile(name, file.Build()); }
    // Adds the file, starts it in the slot and ticks until it is built; the
    // group, or null when it fails (the test then fails too).
    SprtGroupInf* LoadAnm(int slot, const std::string& name, const AnmFile& file);
    // Runs loading ticks until no slot loads (at most `maxTicks`); the ticks run.
    int TickUntilLoaded(int maxTicks = 1000);
    // Runs `work` on a loader thread while this thread runs the loading ticks,
    // as the game's set-up does. A load that never finishes asks the program
    // to quit instead of hanging the test.
    void RunOnLoader(const std::function<void()>& work);
    // One pass of the calculation chain: the overlay list, then the main list.
    void RunFrame() { chains.RunCalc(); }

    // A sprite of the group, at the origin on layer 0; null when refused.
    SprtInf* Create(SprtGroupInf* group, int script, SprtID* id = nullptr, int flags = 0);

    FuncCtrlInf chains;
    plat::NullDevice* device = nullptr;
    std::unique_ptr<SprtCtrlInf> manager;
    TempDir dir;

  private:
    std::map<std::string, std::vector<uint8_t>> files_;
};

// An embedded picture of `color` with one rectangle covering it.
AnmEntry PictureEntry(int width = 16, int height = 16, uint32_t color = 0xFF808080u);
// Shows rectangle `n` and stays.
AnmScript ShowScript(int n = 0);
// A file of one picture entry whose scripts are the given ones.
AnmFile PictureFile(std::vector<AnmScript> scripts);
