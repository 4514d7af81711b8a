// The in-game menus' darkened playfield on real pixels: the supervisor's
// passes with the demo text file draw a frame whose playfield is one colour
// beside a black panel; after the capture the next frame shows the whole
// playfield darkened, evenly, and nothing darkened beside it, in the
// windowed modes of render scales 1, 1.5 and 2 and dot by dot. Runs only
// with QELO_GL_TESTS=1.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "core/main.h"
#include "core/mother.h"
#include "menu/pagegroup.h"
#include "menu/pause.h"
#include "menu/pausebackdrop.h"
#include "support/mother_gl_fixture.h"
#include "tools/lib/demo_text.h"

namespace {

constexpr uint32_t kFieldColour = 0xFF60C0F0u;

class GlPauseBackdropTest : public MotherGlTest, public testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        MotherGlTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(OpenDevice(GetParam(), "pause backdrop test"));
        ASSERT_NE(LoadAnm(0, "text.anm", DemoTextAnm()), nullptr);
        archivePath_ = (dir / "test.dat").string();
        g_mother.archiveName = archivePath_.c_str();
        ASSERT_EQ(g_mother.RegisterFuncs(), 0);
        registered_ = true;
        g_mother.CreateRenderTargets();
        ASSERT_TRUE(g_mother.surfaceA);
        g_mother.curScene = g_mother.nextScene = kSceneGame;
        savedClear_ = g_mother.clearColor;
        g_mother.clearColor = kFieldColour;
    }
    void TearDown() override {
        if (registered_) g_mother.Shutdown();
        g_mother.clearColor = savedClear_;
        g_mother.DeleteScreenSprites();
        g_mother.ReleaseSurfaces();
        g_mother.archiveName = "qelotr.dat";
        g_mother.curScene = g_mother.nextScene = kSceneNone;
        MotherGlTest::TearDown();
    }

  private:
    std::string archivePath_;
    bool registered_ = false;
    uint32_t savedClear_ = 0;
};

int Channel(uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

TEST_P(GlPauseBackdropTest, TheWholePlayfieldIsDarkenedEvenly) {
    RunFrame();
    DrawFrame();
    SprtID backdrop;
    ASSERT_TRUE(CapturePlayfieldBackdrop(backdrop, PauseInf::kBackdropScript, kMenuSpriteOverlay));
    RunFrame();
    const plat::Image image = DrawFrame();

    const float s = g_app.GetRenderScale();
    const int ox = static_cast<int>(g_mother.renderOffsetX);
    const int oy = static_cast<int>(g_mother.renderOffsetY);
    const auto at = [s](float v) { return static_cast<int>(v * s); };
    const int left = ox + at(32), top = oy + at(16);
    const int right = ox + at(416), bottom = oy + at(464);
    // Blocks of 16 x 16 logical units: each darker than the field on the
    // mean (a sixth of green and blue, a tenth of red, less the noise's
    // spread), none left as it was.
    const int block = at(16);
    int blocks = 0;
    for (int by = top; by + block <= bottom; by += block) {
        for (int bx = left; bx + block <= right; bx += block) {
            long sums[3] = {0, 0, 0};
            for (int y = by; y < by + block; ++y) {
                for (int x = bx; x < bx + block; ++x) {
                    const uint32_t p = image.At(x, y);
                    sums[0] += Channel(p, 16), sums[1] += Channel(p, 8), sums[2] += Channel(p, 0);
                }
            }
            const long n = static_cast<long>(block) * block;
            const int mean[3] = {static_cast<int>(sums[0] / n), static_cast<int>(sums[1] / n),
                                 static_cast<int>(sums[2] / n)};
            const int field[3] = {Channel(kFieldColour, 16), Channel(kFieldColour, 8),
                                  Channel(kFieldColour, 0)};
            ASSERT_LT(mean[1], field[1] * 92 / 100) << "block at " << bx << ", " << by;
            ASSERT_GT(mean[1], field[1] * 75 / 100) << "block at " << bx << ", " << by;
            ASSERT_LT(mean[2], field[2] * 92 / 100) << "block at " << bx << ", " << by;
            ASSERT_LE(mean[0], field[0]) << "block at " << bx << ", " << by;
            ++blocks;
        }
    }
    EXPECT_EQ(blocks, 24 * 28);
    // Beside the frame the screen stays black: nothing of the copy spills.
    for (int y = top; y < bottom; y += 4) {
        for (int x : {left - 2, right + 1}) {
            EXPECT_EQ(image.At(x, y) & 0xFFFFFFu, 0u) << x << ", " << y;
        }
    }
    backdrop.Delete();
}

INSTANTIATE_TEST_SUITE_P(GlWindowed, GlPauseBackdropTest,
                         testing::Values(kModeWindow640, kModeWindow960, kModeWindow1280,
                                         kModeDotByDot));

}  // namespace
