// The effect classes on real pixels: each drawn through the OpenGL device into
// a 640 x 480 target and read back at chosen points. They run only with
// QELO_GL_TESTS=1 (under xvfb-run).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/mother.h"
#include "core/rand.h"
#include "game/gamestate.h"
#include "platform/sdl/gl_device.h"
#include "sprite/effects/effects.h"
#include "support/gl_window.h"
#include "support/golden.h"
#include "support/sprite_fixture.h"

namespace {

using golden::Channel;
using golden::kBlack;
using golden::kBlue;
using golden::RgbNear;

constexpr int kW = 640;
constexpr int kH = 480;
constexpr int kBlendMultiply = 5;
constexpr int kBlendDestAlpha = 7;

int Red(uint32_t c) {
    return Channel(c, 16);
}
int Green(uint32_t c) {
    return Channel(c, 8);
}
int Blue(uint32_t c) {
    return Channel(c, 0);
}

class GlEffectsTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        if (!GlTestsEnabled()) GTEST_SKIP() << kGlTestsSkipped;
        SDL_GLContext context = nullptr;
        ASSERT_TRUE(OpenGlTestWindow("effects test", 160, 120, window_, context));
        auto glDevice = std::make_unique<plat::GlDevice>(window_, context, plat::PresentParams());
        ASSERT_TRUE(glDevice->Initialized());
        gl_ = glDevice.get();
        device = nullptr;
        g_mother.device = std::move(glDevice);
        manager->InitDevice();
        gl_->BeginScene();
        savedView_ = g_mother.views[g_mother.curView];
        ViewInf& view = g_mother.views[g_mother.curView];
        view.clipLeft = 0, view.clipTop = 0, view.clipRight = kW, view.clipBottom = kH;
        g_mother.zWriteState = 255;
        g_mother.fogState = 255;
        gl_->SetFogEnable(false);
        manager->ForgetDeviceStates();
        target_ = gl_->CreateTexture(kW, kH, plat::TextureUsage::RenderTarget);
        ASSERT_TRUE(target_);
        ASSERT_TRUE(gl_->SetRenderTarget(target_));
        gl_->Clear(kBlack);

        g_gameState = GameStateInf();
        g_rand[kRandPresentation].Seed(7);
        AddAnm("bullet.anm", PictureFile({ShowScript(0)}));
        // The carrier shows nothing of its own.
        AddAnm("effect.anm", PictureFile({AnmScript().Wait(0)}));
        AddAnm("screenswitch.anm", ScreenSwitchFile());
        effects = EffectInf::Create(0);
        ASSERT_NE(effects, nullptr);
        TickUntilLoaded();
        manager->BeginFrame();
    }
    void TearDown() override {
        EffectInf::DeleteForSide(0);
        g_gameState = GameStateInf();
        if (gl_ != nullptr) {
            g_mother.views[g_mother.curView] = savedView_;
            gl_->SetRenderTarget(plat::kBackBuffer);
            if (target_) gl_->ReleaseTexture(target_);
        }
        g_mother.zWriteState = 255;
        g_mother.fogState = 255;
        SpriteTest::TearDown();
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }

    // Mask 3: a white square multiplying, 160 x 120 around the screen's
    // centre; the other masks show nothing; the cover (11) red over the whole
    // screen, through the target's alpha.
    static AnmFile ScreenSwitchFile() {
        AnmEntry entry = PictureEntry(16, 16, 0xFFFFFFFFu);
        for (int n = 0; n < 12; ++n) {
            AnmScript s;
            if (n == 3) {
                s.Sprite(0, 0).BlendMode(0, kBlendMultiply).Scale(0, 10.0f, 7.5f).Show(0);
            } else if (n == 11) {
                s.Sprite(0, 0)
                    .BlendMode(0, kBlendDestAlpha)
                    .Color(0, 255, 0, 0)
                    .Pos(0, 320.0f, 240.0f)
                    .Scale(0, 40.0f, 30.0f)
                    .Show(0);
            }
            s.Wait(0);
            entry.AddScript(std::move(s));
        }
        AnmFile file;
        file.Add(std::move(entry));
        return file;
    }

    SprtInf* Spawn(int kind, const EffectArgInf& args) {
        SprtID id = effects->Spawn(nullptr, kind, &args, nullptr);
        return id.GetSprt();
    }
    plat::Image Draw(std::initializer_list<SprtInf*> sprites) {
        manager->BeginFrame();
        for (SprtInf* s : sprites) manager->DrawSprt(s);
        manager->Flush();
        plat::Image image;
        EXPECT_TRUE(gl_->ReadBack(target_, image));
        // QELO_DEBUG_SHOTS names a folder that receives each read-back picture.
        if (const char* dir = std::getenv("QELO_DEBUG_SHOTS")) {
            golden::WritePng(image,
                             std::string(dir) + "/" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 ".png");
        }
        return image;
    }
    static FVector Where(SprtInf* s) {
        FVector p;
        s->GetWorldPos(p);
        return p;
    }
    static uint32_t At(const plat::Image& image, float x, float y) {
        const int ix = std::clamp(static_cast<int>(std::floor(x)), 0, image.width - 1);
        const int iy = std::clamp(static_cast<int>(std::floor(y)), 0, image.height - 1);
        return image.At(ix, iy);
    }
    // The brightest red + green + blue within `r` pixels.
    static int Brightest(const plat::Image& image, float x, float y, int r) {
        int best = 0;
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                const uint32_t c =
                    At(image, x + static_cast<float>(dx), y + static_cast<float>(dy));
                best = std::max(best, Red(c) + Green(c) + Blue(c));
            }
        }
        return best;
    }

    EffectInf* effects = nullptr;
    SDL_Window* window_ = nullptr;
    plat::GlDevice* gl_ = nullptr;
    plat::TextureId target_{};

  private:
    ViewInf savedView_;
};

// A cancelled bullet's spark: a white zigzag from its place, nothing far off.
TEST_F(GlEffectsTest, CancelSparkDrawsFromItsPlace) {
    EffectArgInf args;
    args.pos = {200.0f, 150.0f, 0.0f};
    args.color = 0xFFFFFFFFu;
    SprtInf* spark = Spawn(4, args);
    ASSERT_NE(spark, nullptr);
    for (int i = 0; i < 6; ++i) RunFrame();
    const FVector at = Where(spark);
    const plat::Image image = Draw({spark});
    EXPECT_GT(Brightest(image, at.x, at.y, 2), 200);
    EXPECT_EQ(Brightest(image, at.x + 120.0f, at.y, 4), 0);
}

// The fan spark: a warm disc, brightest in its middle, clear beyond its rim.
TEST_F(GlEffectsTest, FanSparkIsAWarmDisc) {
    EffectArgInf args;
    args.pos = {-100.0f, 200.0f, 0.0f};  // the playfield's centre line is x 0
    SprtInf* fan = Spawn(8, args);
    ASSERT_NE(fan, nullptr);
    fan->SetScale(32.0f, 1.0f);
    RunFrame();
    const FVector at = Where(fan);
    const plat::Image image = Draw({fan});
    const uint32_t centre = At(image, at.x, at.y);
    // Half of the centre colour added to black: its red flickers from 208 to 240.
    EXPECT_TRUE(RgbNear(centre, 0xFF708040u, 12));
    const uint32_t half = At(image, at.x + 12.0f, at.y);
    EXPECT_GT(Red(half), Blue(half) + 20);
    EXPECT_LT(Red(half), Red(centre));
    EXPECT_TRUE(RgbNear(At(image, at.x + 50.0f, at.y), kBlack, 4));
}

// Kind 9: thick green rings around a disc that is clear in its middle.
TEST_F(GlEffectsTest, ThickRingsAroundAClearMiddle) {
    EffectArgInf args;
    args.pos = {0.0f, 240.0f, 0.0f};
    SprtInf* rings = Spawn(9, args);
    ASSERT_NE(rings, nullptr);
    rings->SetScale(32.0f, 1.0f);
    RunFrame();
    const FVector at = Where(rings);
    const plat::Image image = Draw({rings});
    for (const auto& d : {FVector{32, 0, 0}, FVector{-32, 0, 0}, FVector{0, 32, 0}}) {
        const uint32_t c = At(image, at.x + d.x, at.y + d.y);
        EXPECT_GT(Green(c), 200) << d.x << ", " << d.y;
        EXPECT_GT(Green(c), Blue(c) + 100) << d.x << ", " << d.y;
    }
    const uint32_t middle = At(image, at.x, at.y);
    EXPECT_LT(Green(middle), 40);
    EXPECT_TRUE(RgbNear(At(image, at.x + 64.0f, at.y), kBlack, 4));
}

// The menu window: a 100 x 50 panel in its colour with a grey rim.
TEST_F(GlEffectsTest, MenuWindowPanelAndRim) {
    EffectArgInf args;
    args.size = {200.0f, 100.0f, 0.0f};
    args.color = 0xFF2040C0u;
    SprtID id = effects->SpawnMenu(nullptr, 13, &args, nullptr);
    SprtInf* window = id.GetSprt();
    ASSERT_NE(window, nullptr);
    window->pos = {640.0f, 480.0f, 0.0f};  // the screen's middle at half resolution
    window->flags |= SprtInf::kFlagVisible;
    const FVector at = Where(window);
    const plat::Image image = Draw({window});
    EXPECT_TRUE(RgbNear(At(image, at.x, at.y), args.color, 4));
    EXPECT_TRUE(RgbNear(At(image, at.x + 44.0f, at.y + 20.0f), args.color, 4));
    const uint32_t rim = At(image, at.x + 54.0f, at.y);
    EXPECT_GT(Red(rim), 0x70);
    EXPECT_LT(std::abs(Red(rim) - Blue(rim)), 16);
    EXPECT_LT(std::abs(Red(rim) - Green(rim)), 16);
    EXPECT_TRUE(RgbNear(At(image, at.x + 70.0f, at.y), kBlack, 4));
    EXPECT_TRUE(RgbNear(At(image, at.x, at.y + 40.0f), kBlack, 4));
}

// The screen switch: the cover shows only where the mask wrote the target's
// alpha; elsewhere the picture stays as it was. Through a view with an
// origin (the frame at a borderless desktop's render offset) all of it moves
// with the frame.
TEST_F(GlEffectsTest, ScreenSwitchCoverShowsThroughItsMask) {
    for (const FVector origin : {FVector{}, FVector{37.0f, 21.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "view origin " << origin.x << ", " << origin.y);
        gl_->Clear(kBlue);
        const EffectArgInf args;
        SprtInf* carrier = Spawn(0, args);
        ASSERT_NE(carrier, nullptr);
        auto* e = dynamic_cast<EffectScreenSwitchInf*>(carrier->effect.get());
        ASSERT_NE(e, nullptr);
        RunFrame();
        const FVector mask = Where(&e->masks[0]).Add(origin);
        manager->viewOriginX = origin.x;
        manager->viewOriginY = origin.y;
        const plat::Image image = Draw({carrier});
        manager->viewOriginX = manager->viewOriginY = 0.0f;
        EXPECT_TRUE(RgbNear(At(image, mask.x, mask.y), 0xFFFF0000u, 8));
        EXPECT_TRUE(RgbNear(At(image, mask.x + 70.0f, mask.y + 50.0f), 0xFFFF0000u, 8));
        EXPECT_TRUE(RgbNear(At(image, mask.x + 90.0f, mask.y), kBlue, 8));
        EXPECT_TRUE(RgbNear(At(image, origin.x + 10.0f, origin.y + 10.0f), kBlue, 8));
    }
}

}  // namespace
