/*
 * Loads ANM files built by the test tools through the sprite manager and checks the groups,
 * textures, scripts and error messages that result. Loading has two stages: a preload call checks
 * the file and reserves the slot, then postloadAnimTick on the main thread builds its entries over
 * several frames until the group is ready or has failed. The tests drive these stages by hand, or
 * from a worker that waits while the main thread ticks. They share the fixture's manager and
 * device and globals such as g_log, g_mother and g_rand, so the order of resets, loads and
 * releases matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/fps.h"
#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/rand.h"
#include "sprite/sprtlib.h"
#include "support/archive_builder.h"
#include "support/sprite_fixture.h"
#include "tools/format/image_builder.h"
#include "tools/format/le_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// LogHas searches for these texts as they stand, so they must match the logged message byte for
// byte, line ending included.
const char kCorrupt[] = "アニメが読み込めません。データが失われてるか壊れています\r\n";
const char kVersion[] = "アニメのバージョンが違います\r\n";

// Copies the bytes instead of casting the pointer, which avoids alignment and aliasing trouble.
// The value is in the machine's own byte order, which fits the file on a little-endian machine.
uint16_t GetU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Searches the whole log, so an earlier message would satisfy it too. Tests that provoke several
// errors start each one with a fresh LogInf.
bool LogHas(const std::string& text) {
    return g_log.Text().find(text) != std::string::npos;
}

const plat::NullDevice::Texture* Texture(plat::NullDevice* device, plat::TextureId id) {
    return device->Find(id);
}

// Works on its own copy, so the call can be used in an expression. PictureEntry already brings one
// sprite, which makes the added one number 1 within the entry.
AnmEntry WithSprite(AnmEntry entry, const AnmSprite& sprite) {
    entry.AddSprite(sprite);
    return entry;
}

// Extends the shared fixture, whose `device` is a plain pointer to the object that g_mother owns.
class AnmLoadTest : public SpriteTest {
  protected:
    // Swaps in a device of another back-buffer size (before anything is loaded).
    void UseBackBuffer(int width, int height) {
        plat::PresentParams params;
        params.backBufferWidth = width;
        params.backBufferHeight = height;
        auto dev = std::make_unique<plat::NullDevice>(params);
        // The raw pointer is taken before the move and stays valid, since moving a unique_ptr does
        // not move the device. The assignment that follows destroys the previous device, and
        // textures made on that one would be lost.
        device = dev.get();
        g_mother.device = std::move(dev);
    }

    // Starts the file without building it.
    SprtGroupInf* Start(int slot, const std::string& name, const AnmFile& file) {
        // The file has to be added first, because the loader finds it by name. The group that
        // comes back has its `loading` count at 1 and gains its textures only through later calls
        // to postloadAnimTick.
        AddAnm(name, file);
        return preloadAnimAsync(slot, name.c_str());
    }
};

// The order of the list fixes the entry indices and with them the running sprite and script
// numbers.
AnmFile Entries(std::vector<AnmEntry> entries) {
    AnmFile file;
    for (AnmEntry& e : entries) file.Add(std::move(e));
    return file;
}

// The smallest entry most tests need: an opaque picture with one sprite, and one script so that
// the group gets a template to create sprites from.
AnmEntry PictureWithScript(int size = 16, uint32_t color = 0xFF808080u) {
    AnmEntry e = PictureEntry(size, size, color);
    e.AddScript(ShowScript());
    return e;
}

}  // namespace

TEST_F(AnmLoadTest, AnEmbeddedFileGetsItsTexturesRectanglesScriptsAndTemplates) {
    // Rectangle, pivot, size factors and rotation all carry distinct or unusual values, so the
    // checks on sprites[1] can tell the fields apart.
    AnmSprite rect{16, 8, 32, 16, 1.5f, 2.5f, 1.0f, 0.5f, 0.25f};
    AnmEntry first = WithSprite(PictureEntry(64, 32, 0xFF102030u), rect);
    first.AddScript(ShowScript(1));
    AnmScript second;
    second.Sprite(0, 0).Pos(5, 1, 2).Stay(6);
    first.AddScript(second);
    AnmEntry other = PictureWithScript(16, 0xFF405060u);
    // The bytes and the layout come from the same object that is loaded below, so they can serve
    // as the reference for the group's image and pointers.
    AnmFile file = Entries({first, other});
    const Bytes bytes = file.Build();
    const auto layout = file.Layout();

    SprtGroupInf* g = LoadAnm(2, "two.anm", file);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->fileName, "two.anm");
    EXPECT_EQ(g->groupName, "two");
    EXPECT_EQ(manager->Group(2), g);
    // The lookup ignores case: the file was loaded under its lower-case name.
    EXPECT_EQ(manager->FindGroup("TWO.ANM"), g);
    EXPECT_EQ(manager->FindGroup("three.anm"), nullptr);
    EXPECT_EQ(g->entryCount, 2);
    EXPECT_EQ(g->spriteCount, 3);
    EXPECT_EQ(g->scriptCount, 3);
    // Four bytes per texel: 8192 for the 64 x 32 picture and 1024 for the 16 x 16 one.
    EXPECT_EQ(g->textureBytes, 64 * 32 * 4 + 16 * 16 * 4);

    // The rectangle's corner and size become two corners: x1 is 16 + 32 = 48 and y1 is 8 + 16 =
    // 24. Texture coordinates divide by the texture size, so u0 is 16 / 64 = 0.25 and v1 is 24 /
    // 32 = 0.75.
    const SprtDataInf& r = g->sprites[1];
    EXPECT_EQ(r.slot, 2);
    EXPECT_EQ(r.entry, 0);
    // The slot sits above the low eight bits and the entry index in them: 512 for entry 0 of slot
    // 2, and 513 for entry 1.
    EXPECT_EQ(r.textureId, 2 << 8);
    EXPECT_FLOAT_EQ(r.x0, 16);
    EXPECT_FLOAT_EQ(r.y0, 8);
    EXPECT_FLOAT_EQ(r.x1, 48);
    EXPECT_FLOAT_EQ(r.y1, 24);
    EXPECT_FLOAT_EQ(r.realWidth, 64);
    EXPECT_FLOAT_EQ(r.realHeight, 32);
    EXPECT_FLOAT_EQ(r.u0, 0.25f);
    EXPECT_FLOAT_EQ(r.v1, 0.75f);
    EXPECT_FLOAT_EQ(r.width, 32);
    EXPECT_FLOAT_EQ(r.height, 16);
    EXPECT_FLOAT_EQ(r.fu, 1);
    EXPECT_FLOAT_EQ(r.pivotX, 1.5f);
    EXPECT_FLOAT_EQ(r.pivotY, 2.5f);
    EXPECT_FLOAT_EQ(r.sizeFactorY, 0.5f);
    EXPECT_FLOAT_EQ(r.rotationOffset, 0.25f);
    EXPECT_EQ(g->sprites[2].entry, 1);
    EXPECT_EQ(g->sprites[2].textureId, (2 << 8) | 1);

    // Scripts are numbered across the file and point into its image.
    EXPECT_EQ(g->scripts[2], g->image + layout[1].start + layout[1].scripts[0]);
    // Bytes() includes the end marker, so the stored size counts it as well.
    EXPECT_EQ(g->scriptSizes[1], static_cast<int>(second.Bytes().size()));
    EXPECT_EQ(std::memcmp(g->image, bytes.data(), bytes.size()), 0);

    const auto* tex = Texture(device, g->GetTexture(1));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->pixels.width, 16);
    EXPECT_EQ(tex->pixels.At(3, 3), 0xFF405060u);
    EXPECT_EQ(Texture(device, g->GetTexture(0))->pixels.At(63, 31), 0xFF102030u);
    // There are two entries, so index 2 is past the last; it must give an empty id.
    EXPECT_FALSE(g->GetTexture(2));

    // A template that has run once from time -1 is the template as set up.
    for (int j = 0; j < g->scriptCount; ++j) {
        // Sets up a second copy through InitTemplate and compares it with the group's own
        // template. The shared base part is compared byte by byte, so a field the first run had
        // changed there would show even if no line names it.
        SprtInf expected = SprtInf();
        g->InitTemplate(&expected, j);
        const SprtInf& t = g->templates[j];
        EXPECT_EQ(t.offset, 0);
        EXPECT_EQ(t.scriptId, j);
        EXPECT_EQ(t.scriptSlot, 2);
        EXPECT_EQ(t.PauseClass(), 2);
        EXPECT_FALSE(t.IsActive());
        EXPECT_EQ(t.pos, FVector());
        EXPECT_EQ(t.scriptTimer.current, 0);
        EXPECT_EQ(t.ageTimer.current, 0);
        EXPECT_EQ(
            std::memcmp(static_cast<const SprtTemplatePart*>(&t),
                        static_cast<const SprtTemplatePart*>(&expected), sizeof(SprtTemplatePart)),
            0)
            << j;
    }
}

TEST_F(AnmLoadTest, ARenderTargetEntryTakesTheBackBufferSize) {
    // Must come before the load, because the target is sized from the back buffer at the time it
    // is built.
    UseBackBuffer(800, 600);
    AnmEntry target = AnmEntry::RenderTarget();
    target.AddSprite(0, 0, 320, 240);
    SprtGroupInf* g = LoadAnm(0, "text.anm", Entries({target}));
    ASSERT_NE(g, nullptr);
    plat::TextureDesc desc;
    ASSERT_TRUE(device->GetTextureDesc(g->GetTexture(0), desc));
    EXPECT_EQ(desc.width, 800);
    EXPECT_EQ(desc.height, 600);
    EXPECT_EQ(desc.usage, plat::TextureUsage::RenderTarget);
    // The group's entry header holds the size actually created, so code that reads the header
    // later sees 800 x 600.
    EXPECT_EQ(GetU16(g->textures[0].entryHeader + 0x0a), 800);
    EXPECT_EQ(GetU16(g->textures[0].entryHeader + 0x0c), 600);
    EXPECT_EQ(g->textures[0].kind, SprtGroupTexInf::kRenderTarget);
    // The size factors stay 1 and the sprite keeps its declared width of 320, although the texture
    // itself is larger.
    EXPECT_FLOAT_EQ(g->sprites[0].fu, 1.0f);
    EXPECT_FLOAT_EQ(g->sprites[0].fv, 1.0f);
    EXPECT_FLOAT_EQ(g->sprites[0].x1, 320.0f);
    // Render targets are left out of the byte count, unlike the pictures in the test above.
    EXPECT_EQ(g->textureBytes, 0);
}

// The texture shrinks while the sprite keeps its declared size on screen. A factor of 0.5 turns
// the edges 64 and 192 into 32 and 96; divided by the new width of 128 they give u0 = 0.25 and u1
// = 0.75 as before. The displayed width is (96 - 32) / 0.5 = 128.
TEST_F(AnmLoadTest, TheScaleFlagHalvesTexturesBelowRenderScaleTwo) {
    AnmEntry big = PictureEntry(256, 256, 0xFF00FF00u);
    big.scale = true;
    big.AddSprite(64, 64, 128, 128);
    SprtGroupInf* g = LoadAnm(1, "scaled.anm", Entries({big}));
    ASSERT_NE(g, nullptr);
    plat::TextureDesc desc;
    ASSERT_TRUE(device->GetTextureDesc(g->GetTexture(0), desc));
    EXPECT_EQ(desc.width, 128);
    EXPECT_EQ(desc.height, 128);
    const SprtDataInf& r = g->sprites[1];
    EXPECT_FLOAT_EQ(r.fu, 0.5f);
    EXPECT_FLOAT_EQ(r.fv, 0.5f);
    EXPECT_FLOAT_EQ(r.x0, 32);
    EXPECT_FLOAT_EQ(r.x1, 96);
    EXPECT_FLOAT_EQ(r.u0, 0.25f);  // the same part of the picture
    EXPECT_FLOAT_EQ(r.u1, 0.75f);
    EXPECT_FLOAT_EQ(r.width, 128);  // back in declared units
    EXPECT_EQ(Texture(device, g->GetTexture(0))->pixels.At(127, 127), 0xFF00FF00u);
    // Without this the second load would get the halved group back, since an occupied slot answers
    // with what it holds.
    manager->ReleaseAnim(1);

    // At render scale 2 the same flag has no effect and the texture keeps its full 256.
    g_app.layout.scale = 2.0f;
    g = LoadAnm(1, "scaled.anm", Entries({big}));
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(device->GetTextureDesc(g->GetTexture(0), desc));
    EXPECT_EQ(desc.width, 256);
    EXPECT_FLOAT_EQ(g->sprites[1].fu, 1.0f);
}

TEST_F(AnmLoadTest, AFileIsBuiltOneEntryPerFrame) {
    SprtGroupInf* g = Start(
        3, "three.anm", Entries({PictureWithScript(), PictureWithScript(), PictureWithScript()}));
    ASSERT_NE(g, nullptr);
    // The count is one more than the number of entries built. It goes 1, 2, 3 over the first two
    // frames and drops to 0 when the third entry is done.
    EXPECT_EQ(g->loading.load(), 1);
    for (int frame = 1; frame <= 2; ++frame) {
        EXPECT_FALSE(manager->IsAnimLoadDone());
        EXPECT_EQ(Create(g, 0), nullptr);  // no template yet
        EXPECT_EQ(manager->postloadAnimTick(), 0);
        EXPECT_EQ(g->loading.load(), frame + 1);
        EXPECT_FALSE(g->IsReady());
    }
    EXPECT_EQ(manager->postloadAnimTick(), 0);
    EXPECT_TRUE(g->IsReady());
    EXPECT_EQ(g->loading.load(), 0);
    EXPECT_TRUE(manager->IsAnimLoadDone());
    // Script 2 belongs to the last entry, so creating it shows that the final frame also finished
    // the templates.
    EXPECT_NE(Create(g, 2), nullptr);
}

TEST_F(AnmLoadTest, TwoLoadingSlotsGainAnEntryEachPerFrameLowerSlotFirst) {
    // Slot 7 is started first on purpose, so that the order seen below must come from the slot
    // number and not from the order of the calls.
    SprtGroupInf* g7 = Start(7, "seven.anm", Entries({PictureWithScript(), PictureWithScript()}));
    SprtGroupInf* g3 = Start(3, "three.anm", Entries({PictureWithScript(), PictureWithScript()}));
    ASSERT_TRUE(g3 && g7);
    EXPECT_EQ(manager->postloadAnimTick(), 0);
    EXPECT_EQ(g3->loading.load(), 2);
    EXPECT_EQ(g7->loading.load(), 2);
    // The ids show which texture was created first: the device hands them out in rising order.
    EXPECT_LT(g3->GetTexture(0).value, g7->GetTexture(0).value);
    EXPECT_EQ(manager->postloadAnimTick(), 0);
    EXPECT_TRUE(g3->IsReady());
    EXPECT_TRUE(g7->IsReady());
}

TEST_F(AnmLoadTest, AFrameStopsBuildingOnceItsTimeIsUsed) {
    // The assertion confirms that constructing this object makes it the global clock. It has to
    // live until the last tick below.
    FPSInf fps;  // the loader's clock
    ASSERT_EQ(g_fps, &fps);
    SprtGroupInf* g3 =
        Start(3, "big.anm", Entries({PictureEntry(1024, 1024, 0xFF123456u), PictureWithScript()}));
    SprtGroupInf* g7 = Start(7, "small.anm", Entries({PictureWithScript(), PictureWithScript()}));
    ASSERT_TRUE(g3 && g7);
    EXPECT_EQ(manager->postloadAnimTick(), 0);
    // Slot 3 gets its first entry however long that takes, because the time is compared only after
    // work has been done.
    EXPECT_EQ(g3->loading.load(), 2);
    // Slot 7 waits for the next frame exactly when slot 3 used up this one.
    const bool overBudget = fps.GetElapsedSec(1) > 1.0 / 65.0;
    // Decoding the large picture may or may not take longer than 1/65 of a second, about 15 ms,
    // depending on the machine. The test therefore measures with the loader's clock and accepts
    // the outcome that matches.
    EXPECT_EQ(g7->loading.load(), overBudget ? 1 : 2);
    TickUntilLoaded();
    EXPECT_TRUE(g3->IsReady());
    EXPECT_TRUE(g7->IsReady());
}

// No file named another.anm is added, so a lookup by name would fail. Nothing ticks here either,
// so a call that really waited would not return.
TEST_F(AnmLoadTest, WaitingOnALoadedSlotAnswersAtOnceWhateverTheName) {
    SprtGroupInf* g = LoadAnm(1, "one.anm", Entries({PictureWithScript()}));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(preloadAnimWait(1, "another.anm"), g);
    EXPECT_EQ(preloadAnimAsync(1, "another.anm"), g);
}

TEST_F(AnmLoadTest, WaitingOnASlotStillLoadingWaitsForTheBuild) {
    SprtGroupInf* g = Start(
        1, "slow.anm", Entries({PictureWithScript(), PictureWithScript(), PictureWithScript()}));
    ASSERT_NE(g, nullptr);
    // `waited` is stored before `done`, so once the main thread sees `done` the result is there to
    // read. Until the join the checks use EXPECT, because an ASSERT would leave the function with
    // a running thread and end the program.
    std::atomic<SprtGroupInf*> waited{nullptr};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        waited = preloadAnimWait(1, "slow.anm");
        done = true;
    });
    // Gives the worker time to enter the wait. No tick has run yet, so it has nothing to return.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(done.load());
    // Builds the first of three entries, which is not enough to release the worker.
    manager->postloadAnimTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(done.load());
    // The worker depends on these ticks, as building happens on this thread. Joining it without
    // ticking would block both.
    while (!done.load()) {
        manager->postloadAnimTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_EQ(waited.load(), g);
    EXPECT_TRUE(g->IsReady());
}

TEST_F(AnmLoadTest, AWorkerWaitingForAFileGetsItOrNothing) {
    AddAnm("fine.anm", Entries({PictureWithScript(), PictureWithScript()}));
    AnmEntry tooBig = AnmEntry::Embedded(SolidImage(32, 32, 0xFFFFFFFFu));
    // Embedded takes its size from the image, so the smaller size has to be set afterwards. The
    // first stage accepts the file, and the fault appears when the second entry is built.
    tooBig.width = tooBig.height = 16;  // the image does not fit its texture
    AddAnm("broken.anm", Entries({PictureWithScript(), tooBig}));
    AddAnm("endless.anm", Entries({PictureWithScript(), PictureWithScript()}));

    // Runs the blocking wait on a worker while this thread repeats `mainThread`, which stands for
    // the game's frame. Whatever is passed in must eventually free the worker, or the loop does
    // not end.
    const auto waitFor = [&](int slot, const char* name, const std::function<void()>& mainThread) {
        std::atomic<SprtGroupInf*> result{nullptr};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            result = preloadAnimWait(slot, name);
            done = true;
        });
        while (!done.load()) {
            mainThread();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.join();
        return result.load();
    };
    int lastTick = 0;
    const auto tick = [&] {
        const int r = manager->postloadAnimTick();
        // Keeps the last result other than 0. A failure is reported by a single tick, and the ones
        // after it would overwrite it with 0.
        if (r != 0) lastTick = r;
    };

    SprtGroupInf* fine = waitFor(1, "fine.anm", tick);
    ASSERT_NE(fine, nullptr);
    EXPECT_TRUE(fine->IsReady());

    // A file that fails while building is never handed out as loaded.
    EXPECT_EQ(waitFor(2, "broken.anm", tick), nullptr);
    EXPECT_EQ(lastTick, -1);
    // A failed group stays in its slot with `failed` set and its count at 0. Later requests for
    // the slot find it and answer null at once; no ticks run here, so they must not wait.
    SprtGroupInf* broken = manager->Group(2);
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->failed);
    EXPECT_EQ(broken->loading.load(), 0);
    EXPECT_EQ(preloadAnimWait(2, "broken.anm"), nullptr);
    EXPECT_EQ(preloadAnimAsync(2, "broken.anm"), nullptr);
    EXPECT_EQ(Create(broken, 0), nullptr);
    EXPECT_TRUE(manager->IsAnimLoadDone());
    EXPECT_EQ(manager->postloadAnimTick(), 0);  // the failure was that frame's

    // A quit request ends the wait without a group.
    EXPECT_EQ(waitFor(3, "endless.anm", [] { g_mother.SetQuitRequest(1); }), nullptr);
    // The quit case ran no ticks, so its file was left unbuilt. It must still not count as
    // loading, or whoever polls this would be held up during shutdown.
    EXPECT_TRUE(manager->IsAnimLoadDone());
}

TEST_F(AnmLoadTest, ReleasingASlotMarksItsSpritesAndEmptiesIt) {
    SprtGroupInf* g = LoadAnm(6, "gone.anm", Entries({PictureWithScript(), PictureWithScript()}));
    ASSERT_NE(g, nullptr);
    SprtInf* a = Create(g, 0);
    SprtInf* b = Create(g, 1, nullptr, 4);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(device->TextureCount(), 2u);
    // Releasing only marks the sprites, so `a` and `b` can still be read below. They leave the
    // lists in the next frame, which is why the marks are checked before RunFrame.
    manager->ReleaseAnim(6);
    EXPECT_EQ(manager->Group(6), nullptr);
    EXPECT_EQ(a->deleteMark, 1);
    EXPECT_EQ(b->deleteMark, 1);
    EXPECT_EQ(device->TextureCount(), 0u);
    RunFrame();
    EXPECT_EQ(manager->ListSet()->main.IsEmpty(), true);
    EXPECT_EQ(manager->ListSet()->overlay.IsEmpty(), true);
    // A negative slot, the slot just emptied and numbers outside the range must pass without
    // effect.
    for (int slot : {-1, 6, 42, 1000}) manager->ReleaseAnim(slot);
}

// A worker (a set-up or loading step that failed) may release a slot; its
// textures go back to the device only on the main thread, at its next step.
TEST_F(AnmLoadTest, ASlotReleasedOnAnotherThreadLeavesItsTexturesToTheMainThread) {
    SprtGroupInf* g = LoadAnm(6, "gone.anm", Entries({PictureWithScript(), PictureWithScript()}));
    ASSERT_NE(g, nullptr);
    SprtInf* a = Create(g, 0);
    ASSERT_NE(a, nullptr);
    // Joined at once, so the checks below do not race with the release. The sprites are already
    // marked and the slot is empty, but both textures are still on the device.
    std::thread([&] { manager->ReleaseAnim(6); }).join();
    EXPECT_EQ(manager->Group(6), nullptr);
    EXPECT_EQ(a->deleteMark, 1);
    EXPECT_EQ(device->TextureCount(), 2u);
    EXPECT_EQ(manager->postloadAnimTick(), 0);
    EXPECT_EQ(device->TextureCount(), 0u);
}

TEST_F(AnmLoadTest, SlotsAndFilesThatDoNotExistGiveNoGroup) {
    AddAnm("one.anm", Entries({PictureWithScript()}));
    EXPECT_EQ(preloadAnimWait(1, "missing.anm"), nullptr);
    EXPECT_EQ(manager->Group(1), nullptr);
    EXPECT_FALSE(g_log.HasError());  // the caller reports a missing file
    // Both numbers lie outside the slots, and the file does exist, so the refusal comes from the
    // slot alone. Unlike a missing file, this is logged by the loader itself.
    for (int slot : {42, -1}) {
        g_log = LogInf();
        EXPECT_EQ(preloadAnim(slot, "one.anm"), nullptr);
        EXPECT_TRUE(LogHas("テクスチャ格納先が足りません\r\n"));
    }
}

// Every field that leads the loader somewhere is checked against the file.
TEST_F(AnmLoadTest, CorruptFilesAreRefusedWithoutReadingOutside) {
    // Two entries are needed so that damage can also sit in the second one, behind a first that
    // passes its checks.
    AnmEntry first = PictureWithScript();
    AnmEntry second = PictureWithScript(8);
    AnmFile base = Entries({first, second});
    const Bytes good = base.Build();
    const auto layout = base.Layout();
    const size_t e0 = layout[0].start;
    const size_t e1 = layout[1].start;
    const size_t size = good.size();
    const size_t lastScript = e1 + layout[1].scripts[0];
    // The end marker is 8 bytes long and the file ends with it. The assertion below guards this:
    // if the builder placed something after the last script, several cases would damage the wrong
    // bytes.
    const size_t endMarker = size - 8;  // the last script ends the file
    ASSERT_EQ(lastScript + ShowScript().Bytes().size(), size);

    // `damage` receives a copy of the intact file and changes one thing in it; `message` is the
    // text the loader must log for it.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* message;
    };
    // Offsets inside an entry are relative to its start, so values are computed from e0 and e1.
    // Some point far outside, others just fail to fit: a sprite record placed 20 bytes before the
    // end lacks half of its 40 bytes, and a next entry at the end has no room for its header. An
    // instruction size of 0 would keep the loader on the same instruction, and a size of 4 is
    // shorter than the 8-byte head.
    const std::vector<Case> cases = {
        {"cut inside the first header", [](Bytes& b) { b.resize(0x20); }, kCorrupt},
        {"cut inside the second header", [&](Bytes& b) { b.resize(e1 + 0x30); }, kCorrupt},
        {"next entry at the end", [&](Bytes& b) { PutU32(b, e0 + 0x24, size); }, kCorrupt},
        {"next entry far outside", [&](Bytes& b) { PutU32(b, e0 + 0x24, 0xFFFFFFF0u); }, kCorrupt},
        {"name outside", [&](Bytes& b) { PutU32(b, e1 + 0x10, 0x7FFFFFFFu); }, kCorrupt},
        {"name without an end",
         [&](Bytes& b) {
             // Points the name at the file's last byte, which then becomes a letter. The search
             // for a zero byte would run out of the file.
             PutU32(b, e1 + 0x10, static_cast<uint32_t>(size - 1 - e1));
             b[size - 1] = 'x';
         },
         kCorrupt},
        {"sprite table past the end", [&](Bytes& b) { PutU16(b, e1 + 0x04, 0xFFFF); }, kCorrupt},
        {"sprite record across the end",
         [&](Bytes& b) { PutU32(b, e1 + 0x40, static_cast<uint32_t>(size - e1 - 20)); }, kCorrupt},
        {"script table past the end", [&](Bytes& b) { PutU16(b, e1 + 0x06, 0xFFFF); }, kCorrupt},
        {"script outside",
         [&](Bytes& b) { PutU32(b, e1 + layout[1].scriptTable + 4, 0x7FFFFFF0u); }, kCorrupt},
        {"script without an end marker", [&](Bytes& b) { PutU16(b, endMarker, 0); }, kCorrupt},
        {"instruction shorter than its head",
         [&](Bytes& b) { PutU16(b, e0 + layout[0].scripts[0] + 2, 4); }, kCorrupt},
        {"instruction of size 0", [&](Bytes& b) { PutU16(b, e0 + layout[0].scripts[0] + 2, 0); },
         kCorrupt},
        {"end marker past the end", [&](Bytes& b) { PutU16(b, endMarker + 2, 0xFFF0); }, kCorrupt},
        {"image block outside", [&](Bytes& b) { PutU32(b, e0 + 0x1c, 0x7FFFFFF0u); }, kCorrupt},
        {"image data longer than the file",
         [&](Bytes& b) { PutU32(b, e0 + layout[0].image + 12, 0x7FFFFFFFu); }, kCorrupt},
        {"negative image width", [&](Bytes& b) { PutU16(b, e0 + layout[0].image + 8, 0xFFFF); },
         kCorrupt},
        {"negative image height", [&](Bytes& b) { PutU16(b, e1 + layout[1].image + 10, 0x8000); },
         kCorrupt},
        {"format index 9", [&](Bytes& b) { PutU16(b, e1 + 0x0e, 9); }, kCorrupt},
        {"declared width 0", [&](Bytes& b) { PutU16(b, e0 + 0x0a, 0); }, kCorrupt},
        {"declared height 0", [&](Bytes& b) { PutU16(b, e1 + 0x0c, 0); }, kCorrupt},
        {"first version 7", [&](Bytes& b) { PutU32(b, e0, 7); }, kVersion},
        {"second version 9", [&](Bytes& b) { PutU32(b, e1, 9); }, kVersion},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the intact bytes, so damage does not add up. The counter gives
        // each its own file name.
        Bytes bad = good;
        c.damage(bad);
        const std::string name = "bad" + std::to_string(n++) + ".anm";
        AddFile(name, bad);
        g_log = LogInf();
        EXPECT_EQ(preloadAnim(4, name.c_str()), nullptr);
        EXPECT_TRUE(LogHas(c.message)) << g_log.Text();
        // The slot must be empty again after a refusal. The next case loads into the same one and
        // would otherwise get this group back.
        EXPECT_EQ(manager->Group(4), nullptr);
    }

    // At most 256 entries: texture ids hold the entry in eight bits.
    AnmFile many;
    // Indices 0 to 255 fit below the slot. A 257th entry would have index 256, and in slot 4 its
    // id 0x400 | 0x100 would be that of entry 0 in slot 5.
    for (int i = 0; i < 256; ++i) many.Add(AnmEntry::Dynamic("@d", 4, 4));
    AddAnm("256.anm", many);
    EXPECT_NE(preloadAnim(4, "256.anm"), nullptr);
    // Frees the slot for the longer file, which would not be looked at while the slot is in use.
    manager->ReleaseAnim(4);
    many.Add(AnmEntry::Dynamic("@d", 4, 4));
    AddAnm("257.anm", many);
    g_log = LogInf();
    EXPECT_EQ(preloadAnim(4, "257.anm"), nullptr);
    EXPECT_TRUE(LogHas(kCorrupt));

    // The undamaged file loads.
    AddFile("good.anm", good);
    EXPECT_NE(LoadAnm(4, "good.anm", base), nullptr);
}

TEST_F(AnmLoadTest, NamedImagesAreReadFromBelowTheCurrentFolderOnly) {
    const std::filesystem::path previous = std::filesystem::current_path();
    // Image names are resolved against the current folder, which belongs to the whole process. It
    // is put back at the end for the tests that follow.
    std::filesystem::current_path(dir.path());
    plat::Image picture = CheckerImage(8, 8, 1, 0xFF0000FFu, 0xFFFF0000u);
    // In a checkerboard of single pixels, (3, 3) has red on its four sides. Cut out from (2, 1),
    // it ends up at (1, 2) of the texture, where its new colour is checked below.
    picture.Row(3)[3] = 0x00000000u;  // a transparent texel among opaque ones
    std::filesystem::create_directory(dir / "sub");
    WriteBytes(dir / "pic.png", EncodePng(picture));
    WriteBytes(dir / "sub" / "pic.png", EncodePng(picture));

    AnmEntry area = AnmEntry::ImageFile("sub/pic.png", 4, 4);
    // The texture takes a 4 x 4 window of the picture, so texel (3, 3) comes from (2 + 3, 1 + 3) =
    // (5, 4).
    area.fileX = 2;
    area.fileY = 1;
    area.AddSprite(0, 0, 4, 4);
    SprtGroupInf* g = LoadAnm(1, "named.anm", Entries({area}));
    ASSERT_NE(g, nullptr);
    const auto* tex = Texture(device, g->GetTexture(0));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->pixels.width, 4);
    EXPECT_EQ(tex->pixels.At(0, 0), picture.At(2, 1));
    EXPECT_EQ(tex->pixels.At(3, 3), picture.At(5, 4));
    // The transparent texel took its neighbours' colour (all four are red).
    EXPECT_EQ(tex->pixels.At(1, 2), 0x00FF0000u);

    const std::string absolute = (dir / "pic.png").string();
    // The absolute name and "sub/../pic.png" both lead to a picture that exists, so they are
    // refused for their form and not because reading fails.
    for (const std::string& name : {absolute, std::string("../pic.png"),
                                    std::string("sub/../pic.png"), std::string("none.png")}) {
        g_log = LogInf();
        AddAnm("refused.anm", Entries({AnmEntry::ImageFile(name, 4, 4)}));
        // These names fail in the first stage, before a group exists. The window outside the
        // picture, tested below, is found only while building.
        EXPECT_EQ(preloadAnim(2, "refused.anm"), nullptr) << name;
        EXPECT_TRUE(LogHas("テクスチャ " + name +
                           " が読み込めません。データが失われてるか壊れています\r\n"))
            << g_log.Text();
    }

    // An area outside the image fails the entry while building.
    AnmEntry outside = AnmEntry::ImageFile("pic.png", 4, 4);
    // Columns 6 to 9 are asked for, but the picture is 8 wide.
    outside.fileX = 6;
    SprtGroupInf* bad = Start(2, "outside.anm", Entries({outside}));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(manager->postloadAnimTick(), -1);
    EXPECT_TRUE(bad->failed);
    std::filesystem::current_path(previous);
}

// The neighbours are the four texels at the sides. Texel (1, 1) lies between red and blue, and 255
// / 2 rounds down to 0x7F in both channels. Texel (3, 2) touches blue only at a corner, so it has
// no opaque neighbour and turns black. Alpha stays 0 throughout.
TEST_F(AnmLoadTest, TransparentTexelsTakeTheMeanOfTheirOpaqueNeighbours) {
    constexpr uint32_t T = 0x00123456u;  // transparent, with some colour
    constexpr uint32_t R = 0xFFFF0000u;
    constexpr uint32_t B = 0xFF0000FFu;
    plat::Image image;
    image.Reset(4, 3, T);
    image.Row(1)[0] = R;
    image.Row(1)[2] = B;
    const Bytes png = EncodePng(image);

    // The texture and its record are made by hand, so the upload can be tested without a loaded
    // file. The texture then has to be released by the test itself.
    const plat::TextureId id = device->CreateTexture(4, 3, plat::TextureUsage::Managed);
    SprtGroupTexInf record;
    record.texture = id;
    EXPECT_EQ(
        manager->ReloadTextureImage(&record, png.data(), static_cast<int>(png.size()), 1, 0, 0), 0);
    const plat::Image& out = Texture(device, id)->pixels;
    EXPECT_EQ(out.At(1, 1), 0x007F007Fu);  // red and blue
    EXPECT_EQ(out.At(0, 0), 0x00FF0000u);  // red alone
    EXPECT_EQ(out.At(3, 1), 0x000000FFu);  // blue alone
    EXPECT_EQ(out.At(3, 2), 0x00000000u);  // no opaque neighbour: black
    // Opaque texels keep their colour; only transparent ones are filled in.
    EXPECT_EQ(out.At(0, 1), R);
    EXPECT_EQ(record.imageSize, static_cast<int>(png.size()));
    EXPECT_EQ(record.kind, SprtGroupTexInf::kImage);

    // With the entry flag the data is an entry holding the image.
    AnmFile file = Entries({AnmEntry::Embedded(SolidImage(4, 3, 0xFF00FF00u))});
    const Bytes bytes = file.Build();
    // The size passed is that of the image inside the entry, although the pointer given is the
    // start of the entry.
    const size_t imageSize = file.entries[0].image.size();
    manager->ReloadTextureImage(&record, bytes.data(), static_cast<int>(imageSize), 1, 0, 1);
    EXPECT_EQ(Texture(device, id)->pixels.At(3, 2), 0xFF00FF00u);

    // Clears the texels and keeps the texture, which can still be found and is released
    // afterwards.
    record.ClearTexture();
    EXPECT_EQ(Texture(device, id)->pixels.At(2, 1), 0u);
    device->ReleaseTexture(id);
}

TEST_F(AnmLoadTest, ScreenCopiesGoIntoAnmTextures) {
    SprtGroupInf* g = LoadAnm(9, "screen.anm", Entries({AnmEntry::Dynamic("@pause", 16, 16)}));
    ASSERT_NE(g, nullptr);
    const plat::TextureId tex = g->GetTexture(0);
    ASSERT_TRUE(tex);
    // Gives the back buffer a colour with different red, green and blue, so that swapped channels
    // would be seen in both copies.
    device->Clear(0xFF604020u);

    // The 4 x 4 area goes to columns and rows 2 to 5. Texel (3, 3) is inside it and takes the
    // screen's colour; (0, 0) is outside and stays 0.
    SprtCopyRequest request;
    request.slot = 9;
    request.texture = 0;
    request.srcW = request.srcH = 4;
    request.dstX = request.dstY = 2;
    request.dstW = request.dstH = 4;
    manager->CopySurfaceToTexture(request);
    EXPECT_EQ(Texture(device, tex)->pixels.At(3, 3), 0xFF604020u);
    EXPECT_EQ(Texture(device, tex)->pixels.At(0, 0), 0u);
    request.texture = 1;  // no such texture: nothing happens
    manager->CopySurfaceToTexture(request);

    // Mode 1 darkens with three random bytes per texel: green, blue, red.
    g_rand[kRandPresentation].Seed(99);
    // A copy taken after seeding repeats the same numbers without advancing the generator the
    // capture will use. Taken after the capture, it would be out of step.
    RandInf rand = g_rand[kRandPresentation];
    const plat::Rect dst{8, 8, 12, 10};
    const plat::Rect src{0, 0, 4, 2};
    manager->CaptureToTexture(9, 0, plat::kBackBuffer, dst, src, 1);
    const plat::Image& pixels = Texture(device, tex)->pixels;
    // The texels must be visited row by row, as the capture does, because each uses up three
    // numbers from the sequence.
    for (int y = 8; y < 10; ++y) {
        for (int x = 8; x < 12; ++x) {
            // Three separate statements fix the order of the draws. With a byte of 255, red 0x60
            // loses 96 * 255 / 1280 = 19 and green 0x40 loses 64 * 255 / 768 = 21, so red fades by
            // up to a fifth and the others by up to a third.
            const uint32_t rg = rand.NextByte();
            const uint32_t rb = rand.NextByte();
            const uint32_t rr = rand.NextByte();
            const uint32_t expected = 0xFF000000u | (0x60 - 0x60 * rr / 1280) << 16 |
                                      (0x40 - 0x40 * rg / 768) << 8 | (0x20 - 0x20 * rb / 768);
            EXPECT_EQ(pixels.At(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(AnmLoadTest, BlankTexturesAreRemadeAfterADeviceReset) {
    AnmEntry blank = AnmEntry::Dynamic("@blank", 32, 16);
    blank.AddSprite(0, 0, 32, 16);
    SprtGroupInf* g =
        LoadAnm(5, "blank.anm", Entries({AnmEntry::RenderTarget(), blank, PictureWithScript()}));
    ASSERT_NE(g, nullptr);
    const plat::TextureId image = g->GetTexture(2);
    // Values that differ from those expected after the reset, so the last three checks show that
    // the caches were really written.
    manager->blendCache = 3;
    manager->stageModeCache = 1;
    manager->cameraCache = 10;
    // Drops the render target and the blank texture, while the picture keeps its texture and id.
    // The records stay, and RecreateDeviceTextures makes the missing ones again from them.
    manager->ReleaseDeviceTextures();
    EXPECT_FALSE(g->GetTexture(0));
    EXPECT_FALSE(g->GetTexture(1));
    EXPECT_EQ(g->GetTexture(2), image);
    manager->RecreateDeviceTextures();
    plat::TextureDesc desc;
    ASSERT_TRUE(device->GetTextureDesc(g->GetTexture(0), desc));
    EXPECT_EQ(desc.usage, plat::TextureUsage::RenderTarget);
    EXPECT_EQ(desc.width, 640);
    ASSERT_TRUE(device->GetTextureDesc(g->GetTexture(1), desc));
    EXPECT_EQ(desc.usage, plat::TextureUsage::Dynamic);
    EXPECT_EQ(desc.width, 32);
    // One texture per entry: nothing was left over from before and the picture was not made twice.
    EXPECT_EQ(device->TextureCount(), 3u);
    // The reset device's states are its defaults, whatever was cached before.
    EXPECT_EQ(manager->blendCache, 11);
    EXPECT_EQ(manager->stageModeCache, 255);
    EXPECT_EQ(manager->cameraCache, -1);
}

TEST_F(AnmLoadTest, ABlankTextureThatCannotBeMadeKeepsItsDeclaredRectangles) {
    // Creation fails here, yet the load succeeds with an empty id. The rectangles then use the
    // declared size: u0 is 8 / 32 = 0.25 and v1 is (4 + 8) / 16 = 0.75.
    device->failTextureCreation = true;
    AnmEntry blank = AnmEntry::Dynamic("@blank", 32, 16);
    blank.AddSprite(8, 4, 16, 8);
    SprtGroupInf* g = LoadAnm(5, "blank.anm", Entries({blank}));
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->GetTexture(0));
    EXPECT_FLOAT_EQ(g->sprites[0].u0, 0.25f);
    EXPECT_FLOAT_EQ(g->sprites[0].v1, 0.75f);
    EXPECT_FLOAT_EQ(g->sprites[0].fu, 1.0f);
}

TEST_F(AnmLoadTest, InitDeviceLaysOutTheNineAnchoredQuads) {
    // Quads are numbered row * 3 + column, so 7 is row 2, column 1. They are 256 units wide and
    // start out centred, from -128 to 128; moving right by 128 gives 0 to 256 in x, and moving up
    // gives -256 to 0 in y.
    manager->InitDevice();
    // Column 1 (left edge) moves right by 128, row 2 (bottom edge) up by 128.
    const float(&q7)[4][5] = manager->unitQuads[7];  // row 2, column 1
    EXPECT_EQ(q7[0][0], 0.0f);
    EXPECT_EQ(q7[0][1], -256.0f);
    EXPECT_EQ(q7[3][0], 256.0f);
    EXPECT_EQ(q7[3][1], 0.0f);
    EXPECT_EQ(q7[3][3], 1.0f);
    EXPECT_EQ(manager->unitQuads[0][0][0], -128.0f);
    // Quad 8 comes last, at row 2 and column 2. It reaches from -256 to 0 in both directions, and
    // those values remain in the template.
    EXPECT_EQ(manager->templateQuad[0][0], -256.0f);  // the last placement stays
    EXPECT_EQ(manager->templateQuad[3][1], 0.0f);
}
