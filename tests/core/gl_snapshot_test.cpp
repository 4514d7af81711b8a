// A screenshot from the GL device: the file the snapshot key writes holds
// the logical screen, top row first. Runs only with QELO_GL_TESTS=1 (under
// xvfb-run, or on SDL's offscreen driver without a display).
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/locktable.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/pad.h"
#include "platform/sdl/gl_device.h"
#include "support/gl_window.h"
#include "support/golden.h"
#include "support/temp_dir.h"

namespace {

using golden::kBlack;
using golden::kBlue;
using golden::kRed;

class GlSnapshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping ends SetUp here and leaves out the test body, but TearDown still runs, so it
        // has to cope with a window and device that were never made.
        if (!GlTestsEnabled()) GTEST_SKIP() << kGlTestsSkipped;
        SDL_GLContext context = nullptr;
        // The window is smaller than the back buffer below, so the picture's size cannot come from
        // the window.
        ASSERT_TRUE(OpenGlTestWindow("snapshot test", 200, 150, window_, context));

        // A 640 x 480 logical screen in the middle of an 800 x 600 back buffer.
        g_app = AppInf();
        g_app.layout.scale = 1.0f;
        g_app.layout.backBufferWidth = 640;
        g_app.layout.backBufferHeight = 480;
        g_app.layout.renderWidth = 800;
        g_app.layout.renderHeight = 600;
        g_app.dataFolder = dir_.str();
        plat::PresentParams params;
        params.backBufferWidth = 800;
        params.backBufferHeight = 600;
        params.interval = plat::PresentInterval::Immediate;
        auto device = std::make_unique<plat::GlDevice>(window_, context, params);
        ASSERT_TRUE(device->Initialized());
        // Taken before the move, which empties the unique_ptr. g_mother owns the device from then
        // on and this pointer only borrows it.
        device_ = device.get();
        g_mother.device = std::move(device);
        // Needs the layout set above: (800 - 640) / 2 = 80 and (600 - 480) / 2 = 60 is where the
        // logical screen begins.
        g_mother.SetRenderOffset();
        g_lockTable.Enable();
    }

    void TearDown() override {
        // The thread may still be writing into the temporary folder, so it is joined before
        // anything is taken down.
        g_mother.snapshotThread.StopAndJoin();
        g_inputState[InputInf::kRecordPlayer1]->pressed = 0;
        g_lockTable.Disable();
        // The device was built on this window's context, so it goes before the window.
        g_mother.device.reset();
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }

    // An opaque quad over the pixels [left, right) x [top, bottom).
    void Fill(int left, int top, int right, int bottom, uint32_t color) {
        // Shifting by half a pixel puts the edges between pixel centres: left 80 and right 90
        // become 79.5 and 89.5, which covers exactly the columns 80 to 89.
        const auto l = static_cast<float>(left) - 0.5f;
        const auto t = static_cast<float>(top) - 0.5f;
        const auto r = static_cast<float>(right) - 0.5f;
        const auto b = static_cast<float>(bottom) - 0.5f;
        const std::array<plat::VertexD, 4> quad = {{{l, t, 0.0f, 1.0f, color},
                                                    {r, t, 0.0f, 1.0f, color},
                                                    {l, b, 0.0f, 1.0f, color},
                                                    {r, b, 0.0f, 1.0f, color}}};
        ASSERT_TRUE(device_->DrawUP<plat::VertexD>(plat::PrimitiveType::TriangleStrip, 2, quad));
    }

    SDL_Window* window_ = nullptr;
    plat::GlDevice* device_ = nullptr;
    TempDir dir_;
};

TEST_F(GlSnapshotTest, SnapshotHoldsTheLogicalScreenTopRowFirst) {
    const std::filesystem::path folder = dir_ / "snapshot";
    std::filesystem::create_directories(folder);
    // Occupies number 000, so the snapshot has to take the next free name, qelo_001.png, instead
    // of overwriting.
    std::ofstream(folder / "qelo_000.png").put('x');

    device_->BeginScene();
    device_->Clear(kBlack);
    device_->SetStageMode(plat::StageMode::Diffuse);
    // One and Zero replace the target's colour outright, so the pixels can be compared exactly.
    device_->SetBlendFunc(plat::Blend::One, plat::Blend::Zero);
    device_->SetAlphaTest(false);
    // The logical screen's top-left and bottom-right corners, and a mark
    // outside it.
    Fill(80, 60, 90, 65, kRed);
    // Less the offset (80, 60) this covers logical columns 630 to 639 and rows 475 to 479, the
    // bottom-right corner.
    Fill(710, 535, 720, 540, kBlue);
    // Ends right where the logical screen starts; a picture cut without the offset would show blue
    // at (0, 0) instead of red.
    Fill(0, 0, 80, 60, kBlue);
    device_->EndScene();

    g_inputState[InputInf::kRecordPlayer1]->pressed = kButtonSnapshot;
    g_app.CheckSnapshotKey();
    // Waits for the snapshot thread, so the file is complete before it is loaded.
    g_mother.snapshotThread.StopAndJoin();

    int w = 0;
    int h = 0;
    int channels = 0;
    const std::string path = (folder / "qelo_001.png").string();
    unsigned char* rgb = stbi_load(path.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(rgb, nullptr) << path;
    // Frees the pixels even when one of the size checks below leaves the test early.
    std::unique_ptr<unsigned char, void (*)(void*)> owned(rgb, stbi_image_free);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    // Packs the three bytes as 0xffRRGGBB, opaque, to match the form of the colour constants.
    auto at = [&](int x, int y) {
        const unsigned char* p = rgb + (static_cast<size_t>(y) * w + x) * 3;
        return 0xff000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    };
    EXPECT_EQ(at(0, 0), kRed);
    EXPECT_EQ(at(9, 4), kRed);
    // First pixel diagonally past the 10 x 5 red mark, so a shifted or scaled picture fails here.
    EXPECT_EQ(at(10, 5), kBlack);
    EXPECT_EQ(at(639, 479), kBlue);
    // These two corners catch an upside-down picture: it would have red at the bottom left and
    // blue at the top right.
    EXPECT_EQ(at(0, 479), kBlack);
    EXPECT_EQ(at(639, 0), kBlack);
}

}  // namespace
