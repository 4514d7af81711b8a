// Screenshots: the file names, what is captured and written, and the copies
// carried out before every present.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/pad.h"
#include "sprite/sprtlib.h"
#include "support/golden.h"
#include "support/sprite_fixture.h"

namespace {

using golden::kBlack;
using golden::kBlue;
using golden::kRed;

// A decoded PNG as ARGB words.
struct Png {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // Pixels are stored row by row without padding, so (9, 4) in a 640-wide image is word 4 * 640
    // + 9 = 2569. Nothing checks the range, so tests assert the size before they read a pixel.
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A file that is missing or cannot be decoded gives a 0 x 0 image with no pixels, which the
// callers' size assertions catch.
Png ReadPng(const std::filesystem::path& path) {
    Png png;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &png.width, &png.height, &channels, 3);
    if (data == nullptr) return png;
    png.pixels.resize(static_cast<size_t>(png.width) * png.height);
    for (size_t i = 0; i < png.pixels.size(); ++i) {
        // stb_image was asked for three channels, so each pixel is the bytes R, G, B and any alpha
        // in the file is dropped. Opaque alpha is put back: 255, 0, 0 becomes 0xffff0000.
        png.pixels[i] = 0xff000000u | (uint32_t{data[i * 3]} << 16) |
                        (uint32_t{data[i * 3 + 1]} << 8) | data[i * 3 + 2];
    }
    stbi_image_free(data);
    return png;
}

class SnapshotTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // Presses write to "snapshot" below the data folder, so this keeps them inside the test's
        // own directory. The folder itself is not created here.
        g_app.dataFolder = dir.str();
        folder = dir / "snapshot";
        UseBackBuffer(640, 480);
    }
    void TearDown() override {
        // The writer thread is joined first, so that no file is still being written while the
        // fixture is taken down.
        g_mother.snapshotThread.StopAndJoin();
        g_inputState[InputInf::kRecordPlayer1]->pressed = 0;
        SpriteTest::TearDown();
    }

    // A back buffer of the render size for the layout, black.
    void UseBackBuffer(int width, int height,
                       plat::PixelFormat format = plat::PixelFormat::A8R8G8B8) {
        plat::PresentParams params;
        params.backBufferWidth = width;
        params.backBufferHeight = height;
        params.backBufferFormat = format;
        // The render offset is worked out after the reset. A test that wants another layout has to
        // set g_app.layout before calling this.
        device->Reset(params);
        g_mother.SetRenderOffset();
        device->Clear(kBlack);
    }
    void Paint(const plat::Rect& rect, uint32_t color) {
        // The right and bottom edges are exclusive: {0, 0, 10, 5} colours (9, 4) but not (10, 4).
        device->Clear(plat::kClearTarget, color, 1.0f, std::span(&rect, 1));
    }
    // One present's snapshot check with the key pressed this frame.
    void Press() {
        g_inputState[InputInf::kRecordPlayer1]->pressed = kButtonSnapshot;
        g_app.CheckSnapshotKey();
        // The input state is global, so the key is released again; a later check would otherwise
        // see it as still pressed.
        g_inputState[InputInf::kRecordPlayer1]->pressed = 0;
    }
    static void Touch(const std::filesystem::path& path) { std::ofstream(path).put('x'); }

    std::filesystem::path folder;
};

TEST_F(SnapshotTest, NextNameIsTheFirstFreeNumber) {
    const struct {
        const char* name;
        std::vector<int> taken;
        const char* expected;  // empty: none left
    } cases[] = {
        {"none taken", {}, "qelo_000.png"},
        {"a gap", {0, 2}, "qelo_001.png"},
        {"four digits", {}, "qelo_1234.png"},
        {"all taken", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, as names left by the one before would shift the
        // first free number.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::vector<int> taken = c.taken;
        const std::string name = c.name;
        // "four digits" takes 0 to 1233, which leaves 1234 as the next number; "all taken" fills 0
        // to 9999.
        const int upTo = name == "four digits" ? 1234 : name == "all taken" ? 10000 : 0;
        for (int i = 0; i < upTo; ++i) taken.push_back(i);
        for (int i : taken) {
            char file[32];
            // The precision pads to at least three digits: 7 gives 007, while 1234 keeps its four.
            std::snprintf(file, sizeof file, "qelo_%.3d.png", i);
            Touch(folder / file);
        }
        const std::string path = snapshotNextPath(folder.string());
        EXPECT_EQ(path, *c.expected ? (folder / c.expected).string() : std::string());
    }
    // With every name taken a press writes nothing.
    Press();
    // The last case left the folder full, so the count must still be 10000 once any writer has
    // finished.
    g_mother.snapshotThread.StopAndJoin();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 10000);
}

TEST_F(SnapshotTest, PressWritesTheLogicalScreenTopRowFirst) {
    Paint({0, 0, 10, 5}, kRed);
    Paint({630, 475, 640, 480}, kBlue);
    Press();
    // The file is written on another thread and can be read back only after the join.
    g_mother.snapshotThread.StopAndJoin();
    const Png png = ReadPng(folder / "qelo_000.png");
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 480);
    EXPECT_EQ(png.At(0, 0), kRed);
    EXPECT_EQ(png.At(9, 4), kRed);
    EXPECT_EQ(png.At(10, 4), kBlack);
    EXPECT_EQ(png.At(639, 479), kBlue);
    EXPECT_EQ(png.At(320, 240), kBlack);
    EXPECT_EQ(g_mother.snapshotPath, (folder / "qelo_000.png").string());
}

TEST_F(SnapshotTest, PressesInConsecutiveFramesWriteTwoFiles) {
    Paint({0, 0, 640, 480}, kRed);
    Press();
    // The screen is repainted without waiting for the first file, which must still show the pixels
    // as they were at its own press.
    Paint({0, 0, 640, 480}, kBlue);
    Press();
    g_mother.snapshotThread.StopAndJoin();
    const Png first = ReadPng(folder / "qelo_000.png");
    const Png second = ReadPng(folder / "qelo_001.png");
    ASSERT_EQ(first.width, 640);
    ASSERT_EQ(second.width, 640);
    EXPECT_EQ(first.At(0, 0), kRed);
    EXPECT_EQ(second.At(0, 0), kBlue);
}

// The logical screen sits at the render offset of a larger back buffer; a
// desktop shorter than it puts the offset above the buffer, and the rows
// that are not there stay black.
TEST_F(SnapshotTest, LogicalScreenIsCutAtTheRenderOffset) {
    const struct {
        const char* name;
        int desktopW, desktopH;
        int offsetX, offsetY;
    } cases[] = {
        {"wider desktop", 1920, 1080, 320, 60},
        {"shorter desktop", 800, 450, 80, -15},
    };
    // The folder is not emptied between the cases, so the second picture gets number 001.
    int shot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_app.layout = appLayoutForMode(kModeDotByDot, c.desktopW, c.desktopH, true);
        UseBackBuffer(g_app.layout.renderWidth, g_app.layout.renderHeight);
        // The painted positions below are built from these offsets, so a wrong one ends the test
        // here.
        ASSERT_EQ(g_mother.renderOffsetX, static_cast<float>(c.offsetX));
        ASSERT_EQ(g_mother.renderOffsetY, static_cast<float>(c.offsetY));
        const int w = g_app.layout.backBufferWidth;
        const int h = g_app.layout.backBufferHeight;
        // First logical row that lies inside the back buffer: 15 for an offset of -15, otherwise
        // 0.
        const int firstRow = c.offsetY < 0 ? -c.offsetY : 0;
        // Last such row. With 480 logical rows, a render height of 450 and an offset of -15 it is
        // min(480, 465) - 1 = 464, which is row 449 of the back buffer.
        const int lastRow = std::min(h, g_app.layout.renderHeight - c.offsetY) - 1;
        Paint({c.offsetX, c.offsetY + firstRow, c.offsetX + 1, c.offsetY + firstRow + 1}, kRed);
        Paint({c.offsetX + w - 1, c.offsetY + lastRow, c.offsetX + w, c.offsetY + lastRow + 1},
              kBlue);
        Press();
        g_mother.snapshotThread.StopAndJoin();
        char file[32];
        std::snprintf(file, sizeof file, "qelo_%.3d.png", shot++);
        const Png png = ReadPng(folder / file);
        ASSERT_EQ(png.width, w);
        ASSERT_EQ(png.height, h);
        EXPECT_EQ(png.At(0, firstRow), kRed);
        EXPECT_EQ(png.At(w - 1, lastRow), kBlue);
        EXPECT_EQ(png.At(1, firstRow), kBlack);
    }
}

TEST_F(SnapshotTest, OnlyThirtyTwoBitBackBuffersAreTaken) {
    const struct {
        plat::PixelFormat format;
        int result;
        bool written;
        const char* log;
    } cases[] = {
        {plat::PixelFormat::X8R8G8B8, 0, true, ""},
        {plat::PixelFormat::R5G6B5, 0, false, "16bit は取り込めない\r\n"},
        {plat::PixelFormat::Unknown, 1, false, "error : snapShotScreen\n"},
    };
    std::filesystem::create_directories(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        // A fresh log lets the whole text be compared with this case's message.
        g_log = LogInf();
        UseBackBuffer(640, 480, c.format);
        const std::filesystem::path path = folder / "shot.png";
        std::filesystem::remove(path);
        // A 16-bit buffer also answers 0 though nothing is written, so the result alone does not
        // tell whether there is a file; that is checked separately.
        EXPECT_EQ(snapShotScreen(path.c_str()), c.result);
        g_mother.snapshotThread.StopAndJoin();
        EXPECT_EQ(std::filesystem::exists(path), c.written);
        EXPECT_EQ(g_log.Text(), c.log);
    }
    g_mother.device.reset();
    // The fixture's pointer must not outlive the device released above.
    device = nullptr;
    EXPECT_EQ(snapShotScreen((folder / "none.png").c_str()), -1);
}

TEST_F(SnapshotTest, PendingCopiesAreCarriedOutBeforeEveryPresent) {
    SprtGroupInf* group = LoadAnm(3, "copy.anm", PictureFile({ShowScript()}));
    ASSERT_NE(group, nullptr);
    Paint({0, 0, 4, 4}, kRed);
    SprtCopyRequest& request = manager->copyRequests[2];
    // Copies the 4 x 4 square at the origin of the back buffer to (8, 8) in the texture of slot 3,
    // so (9, 9) falls inside the target and (7, 7) outside.
    request = {3, 0, 0, 0, 4, 4, 8, 8, 4, 4};
    // No key is pressed: the same call carries out the copies whether or not a picture is wanted,
    // and the absent folder below shows that none was taken.
    g_app.CheckSnapshotKey();
    // A finished request is marked by slot -1; the reference sees the change in the manager's own
    // table.
    EXPECT_EQ(request.slot, -1);
    const plat::Image& texture = device->Find(group->GetTexture(0))->pixels;
    EXPECT_EQ(texture.At(9, 9), kRed);
    EXPECT_NE(texture.At(7, 7), kRed);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
