// The in-game menus' darkened playfield on real pixels: the supervisor's
// passes with the demo text file draw a frame whose playfield is one colour
// beside a black panel; after the capture the next frame shows the whole
// playfield darkened, evenly, pictures on the late screen layer a card's
// name takes (drawn over the composed frame) darkened with it, a black one
// (the name's bold outline) lifted to dark grey as the menus lower the
// contrast, and nothing darkened beside it, in the windowed modes of render
// scales 1, 1.5 and 2 and dot by dot, and after a mode change from the
// options menu. Runs only with QELO_GL_TESTS=1.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "core/main.h"
#include "core/mother.h"
#include "core/pad.h"
#include "menu/pagegroup.h"
#include "menu/pause.h"
#include "menu/pausebackdrop.h"
#include "support/golden.h"
#include "support/mother_gl_fixture.h"
#include "tools/demo/demo_text.h"

namespace {

using golden::Bounds;
using golden::Channel;
using golden::kBlack;
using golden::kRed;
using golden::kWhite;

// The screen layer of a card's name, along the playfield's top.
constexpr int kCardNameLayer = 31;

constexpr uint32_t kFieldColour = 0xFF60C0F0u;

class GlPauseBackdropFixture : public MotherGlTest {
  protected:
    void Start(int mode) {
        ASSERT_NO_FATAL_FAILURE(OpenDevice(mode, "pause backdrop test"));
        // A red picture in the playfield's upper left; a white one and a
        // black one where a card's name stands, at the top right.
        AnmScript field;
        field.Sprite(0, 0).Layer(0, 12).Pos(0, -96, 112).Stay(0);
        AnmScript name;
        name.Sprite(0, 1).Layer(0, kCardNameLayer).Pos(0, 360, 60).Stay(0);
        AnmScript outline;
        outline.Sprite(0, 2).Layer(0, kCardNameLayer).Pos(0, 300, 60).Stay(0);
        AnmEntry red = PictureEntry(16, 16, kRed);
        red.AddScript(std::move(field));
        red.AddScript(std::move(name));
        red.AddScript(std::move(outline));
        AnmFile file;
        file.Add(std::move(red));
        file.Add(PictureEntry(16, 16, kWhite));
        file.Add(PictureEntry(16, 16, kBlack));
        ASSERT_NO_FATAL_FAILURE(StartGameScene(file));
        savedClear_ = g_mother.clearColor;
        clearChanged_ = true;
        g_mother.clearColor = kFieldColour;
    }
    void TearDown() override {
        if (clearChanged_) g_mother.clearColor = savedClear_;
        MotherGlTest::TearDown();
    }

    void ExpectPlayfieldDarkenedEvenly();

  private:
    uint32_t savedClear_ = 0;
    bool clearChanged_ = false;
};

// The box of strongly red pixels: red above `least` (the copy's darkening
// keeps the picture's red above 200, which the backdrop then shows at its
// own shade).
Bounds RedBox(const plat::Image& image, int least = 200) {
    Bounds b;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.At(x, y);
            if (Channel(p, 16) <= least || Channel(p, 8) >= 56 || Channel(p, 0) >= 56) continue;
            b.Add(x, y);
        }
    }
    return b;
}

// The box of white pixels (every channel above `least`).
Bounds WhiteBox(const plat::Image& image, int least) {
    Bounds b;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.At(x, y);
            if (Channel(p, 16) > least && Channel(p, 8) > least && Channel(p, 0) > least)
                b.Add(x, y);
        }
    }
    return b;
}

// The box of black pixels inside the playfield's box.
Bounds BlackBox(const plat::Image& image, const Bounds& field) {
    Bounds b;
    for (int y = field.top; y <= field.bottom; ++y) {
        for (int x = field.left; x <= field.right; ++x) {
            if ((image.At(x, y) & 0xFFFFFFu) == 0) b.Add(x, y);
        }
    }
    return b;
}

void GlPauseBackdropFixture::ExpectPlayfieldDarkenedEvenly() {
    SprtID picture;
    ASSERT_NE(Create(pictures_, 0, &picture), nullptr);
    SprtID name;
    ASSERT_NE(Create(pictures_, 1, &name), nullptr);
    SprtID outline;
    ASSERT_NE(Create(pictures_, 2, &outline), nullptr);
    RunFrame();
    const plat::Image before = DrawFrame();
    SprtID backdrop;
    ASSERT_TRUE(CapturePlayfieldBackdrop(backdrop, PauseInf::kBackdropScript, kMenuSpriteOverlay));
    RunFrame();
    const plat::Image image = DrawFrame();
    // The backdrop shows its texels at its sprite's colour, in part (by its
    // alpha) over a veil of one tone, its child on its layer, drawn first.
    const SprtInf* sprite = backdrop.GetSprt();
    ASSERT_NE(sprite, nullptr);
    const SprtInf* veil = nullptr;
    for (const LinkInf<SprtInf*>* n = sprite->childHead.next;
         n != nullptr && n != &sprite->childHead; n = n->next) {
        if (n->item->layer == sprite->layer) veil = n->item;
    }
    ASSERT_NE(veil, nullptr) << "no veil";
    const int alpha = static_cast<int>(Channel(sprite->color, 24));
    int gain[3];      // of a texel, in 255ths of 255ths
    int veilPart[3];  // what black shows as
    for (int c = 0; c < 3; ++c) {
        gain[c] = Channel(sprite->color, 16 - 8 * c) * alpha;
        veilPart[c] =
            Channel(veil->color, 16 - 8 * c) * Channel(veil->color, 24) / 255 * (255 - alpha) / 255;
    }
    const auto shownOf = [&](int c, int v) { return v * gain[c] / (255 * 255) + veilPart[c]; };

    const float s = g_app.GetRenderScale();
    const int ox = static_cast<int>(g_mother.renderOffsetX);
    const int oy = static_cast<int>(g_mother.renderOffsetY);
    const auto at = [s](float v) { return static_cast<int>(v * s); };
    const int left = ox + at(32), top = oy + at(16);
    const int right = ox + at(416), bottom = oy + at(464);
    // The name's picture shows in play, and under the menus only darkened
    // like the field round it: no pixel of it brighter than the backdrop's
    // shade of white.
    const Bounds white = WhiteBox(before, 240);
    ASSERT_GE(white.right, 0) << "no picture on the name's layer drawn";
    int brightest = 0;
    for (int y = white.top; y <= white.bottom; ++y) {
        for (int x = white.left; x <= white.right; ++x) {
            const uint32_t p = image.At(x, y);
            brightest = std::max({brightest, Channel(p, 16), Channel(p, 8), Channel(p, 0)});
        }
    }
    EXPECT_LE(brightest, std::max({shownOf(0, 255), shownOf(1, 255), shownOf(2, 255)}) + 2)
        << "the name's layer is drawn over the darkened capture";
    // The picture stays where it was, the right way up.
    const Bounds was = RedBox(before);
    const Bounds is = RedBox(image, shownOf(0, 170));
    ASSERT_GE(was.right, 0) << "no picture drawn";
    EXPECT_NEAR(is.left, was.left, 1);
    EXPECT_NEAR(is.top, was.top, 1);
    EXPECT_NEAR(is.right, was.right, 1);
    EXPECT_NEAR(is.bottom, was.bottom, 1);
    // The field as the frame before showed it (the targets' compositions
    // may have brightened the clear colour), one colour throughout.
    const uint32_t shown = before.At((left + right) / 2, bottom - 4);
    ASSERT_EQ(before.At(left + 1, top + 1), shown);
    ASSERT_EQ(before.At(right - 2, bottom - 2), shown);
    ASSERT_GT(Channel(shown, 8), 64);
    ASSERT_GT(Channel(shown, 0), 64);
    // The capture's part of the field, over the veil's.
    int field[3];
    for (int c = 0; c < 3; ++c) field[c] = shownOf(c, Channel(shown, 16 - 8 * c)) - veilPart[c];
    // Blocks of 16 x 16 logical units: the capture's part of each darker
    // than that on the mean (a sixth of green and blue, a tenth of red,
    // less the noise's spread), none left as it was.
    const int block = at(16);
    int blocks = 0;
    int skipped = 0;
    const Bounds black = BlackBox(before, {left, top, right - 1, bottom - 1});
    ASSERT_GE(black.right, 0) << "no black picture on the name's layer drawn";
    int fieldMean[3] = {0, 0, 0};
    for (int by = top; by + block <= bottom; by += block) {
        for (int bx = left; bx + block <= right; bx += block) {
            const auto on = [&](const Bounds& b) {
                return bx <= b.right + 1 && bx + block > b.left - 1 && by <= b.bottom + 1 &&
                       by + block > b.top - 1;
            };
            if (on(was) || on(white) || on(black)) {
                ++skipped;  // the pictures'
                continue;
            }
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
            const int part[3] = {mean[0] - veilPart[0], mean[1] - veilPart[1],
                                 mean[2] - veilPart[2]};
            ASSERT_LT(part[1], field[1] * 92 / 100) << "block at " << bx << ", " << by;
            ASSERT_GT(part[1], field[1] * 75 / 100) << "block at " << bx << ", " << by;
            ASSERT_LT(part[2], field[2] * 92 / 100) << "block at " << bx << ", " << by;
            ASSERT_LE(part[0], field[0]) << "block at " << bx << ", " << by;
            ASSERT_GT(part[2], field[2] * 75 / 100) << "block at " << bx << ", " << by;
            for (int c = 0; c < 3; ++c) fieldMean[c] += mean[c];
            ++blocks;
        }
    }
    EXPECT_EQ(blocks + skipped, 24 * 28);
    EXPECT_LE(skipped, 3 * 9);  // at most three blocks each way a picture
    ASSERT_GT(blocks, 0);
    // The black picture, a card name's outline, comes out dark grey: under
    // the menus at most three times darker than the field round it, where a
    // darkening alone keeps it black and its contrast whole.
    for (int y = black.top; y <= black.bottom; ++y) {
        for (int x = black.left; x <= black.right; ++x) {
            const uint32_t p = image.At(x, y);
            for (int c = 0; c < 3; ++c) {
                ASSERT_GE(Channel(p, 16 - 8 * c) * 3, fieldMean[c] / blocks)
                    << "black at " << x << ", " << y << " in channel " << c;
                ASSERT_LT(Channel(p, 16 - 8 * c), fieldMean[c] / blocks)
                    << "black at " << x << ", " << y << " in channel " << c;
            }
        }
    }
    // Beside the frame the screen stays black: nothing of the copy spills.
    for (int y = top; y < bottom; y += 4) {
        for (int x : {left - 2, right + 1}) {
            EXPECT_EQ(image.At(x, y) & 0xFFFFFFu, 0u) << x << ", " << y;
        }
    }
    backdrop.Delete();
    picture.Delete();
    name.Delete();
    outline.Delete();
}

// The windowed modes of render scales 1, 1.5 and 2 and dot by dot, each as
// the program starts in it.
class GlPauseBackdropTest : public GlPauseBackdropFixture, public testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        MotherGlTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(Start(GetParam()));
    }
};

TEST_P(GlPauseBackdropTest, TheWholePlayfieldIsDarkenedEvenly) {
    ExpectPlayfieldDarkenedEvenly();
}

INSTANTIATE_TEST_SUITE_P(GlWindowed, GlPauseBackdropTest,
                         testing::Values(kModeWindow640, kModeWindow960, kModeWindow1280,
                                         kModeDotByDot));

// A mode changed from the options menu while the program runs, before the
// capture: the frame it copies and the copy follow the new mode.
class GlPauseBackdropAfterSwitchTest
    : public GlPauseBackdropFixture,
      public testing::WithParamInterface<std::pair<int, uint32_t>> {
  protected:
    void SetUp() override {
        MotherGlTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(Start(GetParam().first));
    }
};

TEST_P(GlPauseBackdropAfterSwitchTest, TheWholePlayfieldIsDarkenedEvenly) {
    ASSERT_NO_FATAL_FAILURE(StepScreenModeInOptions(GetParam().second));
    ExpectPlayfieldDarkenedEvenly();
}

// The 640 x 480 window into dot by dot (render scale 1 to 2), and back from
// dot by dot into the 1280 x 960 window.
INSTANTIATE_TEST_SUITE_P(GlOptions, GlPauseBackdropAfterSwitchTest,
                         testing::Values(std::pair{kModeWindow640, kButtonRight},
                                         std::pair{kModeDotByDot, kButtonLeft}));

}  // namespace
