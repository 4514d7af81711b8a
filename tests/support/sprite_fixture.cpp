/*
 * Sets up the sprite manager's globals around a null device and feeds it animation files through a
 * real archive on disk. Files added by a test gather in `files_`, from which the archive is
 * rewritten and reopened; loads then advance only as `postloadAnimTick` is called, either by
 * `TickUntilLoaded` or beside a loader thread in `RunOnLoader`. The small builders at the end make
 * the animation files such tests load.
 */
#include "support/sprite_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/fps.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/rand.h"
#include "core/timer.h"
#include "pack/arc_mngr.h"
#include "support/archive_builder.h"
#include "tools/format/image_builder.h"

void SpriteTest::SetUp() {
    NullPlatformTest::SetUp();
    g_funcCtrl = &chains;
    g_app = AppInf();
    g_fps = nullptr;
    gameSpeed = 1.0f;
    g_rand[kRandPresentation] = RandInf(kRandPresentation);
    g_mother.SetQuitRequest(0);
    // Views as a fresh program has them: a run before (the program's own
    // start-up in other tests) leaves its chosen view and screen offset.
    g_mother.curView = 2;
    g_mother.renderOffsetX = g_mother.renderOffsetY = 0;
    auto dev = std::make_unique<plat::NullDevice>(plat::PresentParams());
    // `g_mother` owns the device; this plain pointer is for the tests to look through and is valid
    // only until tear-down resets the owner.
    device = dev.get();
    g_mother.device = std::move(dev);
    manager = std::make_unique<SprtCtrlInf>();
    g_sprtCtrl = manager.get();
}

void SpriteTest::TearDown() {
    // The manager is destroyed while the device is still there, so that whatever it releases on
    // the way out can reach it.
    manager.reset();
    g_sprtCtrl = nullptr;
    g_mother.device.reset();
    g_mother.SetQuitRequest(0);
    g_arcMngr.Close();
    chains.Shutdown();
    g_funcCtrl = nullptr;
    NullPlatformTest::TearDown();
}

void SpriteTest::AddFile(const std::string& name, std::vector<uint8_t> bytes) {
    std::vector<ArcSource> one;
    one.push_back({name, std::move(bytes)});
    AddFiles(std::move(one));
}

void SpriteTest::AddFiles(std::vector<ArcSource> files) {
    // A later file of the same name replaces the earlier one, and the whole map is written again,
    // so files from earlier calls stay available.
    for (ArcSource& f : files) files_[f.name] = std::move(f.data);
    std::vector<ArcSource> sources;
    for (const auto& [n, b] : files_) sources.push_back({n, b});
    const std::string path = (dir / "test.dat").string();
    // Closed before the write because the new archive goes to the same path.
    g_arcMngr.Close();
    // Stored plain: the archive is rebuilt with every file added.
    const ArcBuildResult archive = ArcBuild(sources, ArcPacking::kStored);
    ASSERT_TRUE(archive.ok) << archive.error;
    WriteBytes(path, archive.bytes);
    ASSERT_TRUE(g_arcMngr.Open(path.c_str()));
}

SprtGroupInf* SpriteTest::LoadAnm(int slot, const std::string& name, const AnmFile& file) {
    AddAnm(name, file);
    SprtGroupInf* group = preloadAnimAsync(slot, name.c_str());
    EXPECT_NE(group, nullptr) << name;
    // EXPECT does not stop the function, so the null has to be turned away here before `group` is
    // used.
    if (group == nullptr) return nullptr;
    TickUntilLoaded();
    EXPECT_TRUE(group->IsReady()) << name;
    return group->IsReady() ? group : nullptr;
}

int SpriteTest::TickUntilLoaded(int maxTicks) {
    int ticks = 0;
    // Reaching `maxTicks` is not reported as a failure; callers check readiness themselves, as
    // `LoadAnm` does with `IsReady`.
    while (ticks < maxTicks && !manager->IsAnimLoadDone()) {
        manager->postloadAnimTick();
        ++ticks;
    }
    return ticks;
}

void SpriteTest::RunOnLoader(const std::function<void()>& work) {
    std::atomic<bool> done = false;
    std::thread loader([&] {
        work();
        done = true;
    });
    // At 100 microseconds of sleep a tick, the loader gets at least two seconds before the loop
    // gives up.
    for (int tick = 0; !done && tick < 20000; ++tick) {
        manager->postloadAnimTick();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // Must come before the join, which would otherwise wait forever on a loader that only a quit
    // request can end.
    if (!done) g_mother.SetQuitRequest(1);
    loader.join();
}

SprtInf* SpriteTest::Create(SprtGroupInf* group, int script, SprtID* id, int flags) {
    SprtInf* sprite = nullptr;
    const FVector origin;
    const SprtID handle =
        group->CreateSprtEx(nullptr, nullptr, script, &origin, 0.0f, 0, flags, &sprite);
    if (id != nullptr) *id = handle;
    // The handle decides: an id of 0 means refusal, whatever the out parameter holds.
    return handle.id != 0 ? sprite : nullptr;
}

AnmEntry PictureEntry(int width, int height, uint32_t color) {
    AnmEntry entry = AnmEntry::Embedded(SolidImage(width, height, color));
    entry.AddSprite(0, 0, static_cast<float>(width), static_cast<float>(height));
    return entry;
}

AnmScript ShowScript(int n) {
    AnmScript script;
    script.Sprite(0, n).Stay(0);
    return script;
}

AnmFile PictureFile(std::vector<AnmScript> scripts) {
    AnmEntry entry = PictureEntry();
    for (AnmScript& s : scripts) entry.AddScript(std::move(s));
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}
