// The GL device against real pixels. They run only with QELO_GL_TESTS=1: under
// xvfb-run, or without a display on SDL's offscreen driver; with
// LIBGL_ALWAYS_SOFTWARE=1 for Mesa's software renderer.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/gl_device.h"
#include "support/gl_window.h"

namespace plat {
namespace {

constexpr int kWindowW = 128;
constexpr int kWindowH = 96;
constexpr int kBackW = 64;
constexpr int kBackH = 48;

PresentParams Params(int w = kBackW, int h = kBackH, bool windowed = true) {
    PresentParams p;
    p.backBufferWidth = w;
    p.backBufferHeight = h;
    p.backBufferFormat = PixelFormat::A8R8G8B8;
    p.windowed = windowed;
    p.interval = PresentInterval::Immediate;
    return p;
}

// Channels of two ARGB words differ by at most one step.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xffu);
        const int e = static_cast<int>((expected >> shift) & 0xffu);
        if (std::abs(a - e) > 1) {
            char text[64];
            std::snprintf(text, sizeof text, "%08x, expected %08x", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

std::array<VertexC, 4> QuadC(float left, float top, float right, float bottom, uint32_t color,
                             float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f) {
    return {{{left, top, 0.0f, 1.0f, color, u0, v0},
             {right, top, 0.0f, 1.0f, color, u1, v0},
             {left, bottom, 0.0f, 1.0f, color, u0, v1},
             {right, bottom, 0.0f, 1.0f, color, u1, v1}}};
}

class GlDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!GlTestsEnabled()) GTEST_SKIP() << kGlTestsSkipped;
        SDL_GLContext context = nullptr;
        ASSERT_TRUE(OpenGlTestWindow("gl test", kWindowW, kWindowH, window_, context));
        dev_ = std::make_unique<GlDevice>(window_, context, Params());
        ASSERT_TRUE(dev_->Initialized());
        dev_->BeginScene();
    }

    void TearDown() override {
        dev_.reset();
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }

    Image Read(TextureId target = kBackBuffer) {
        Image image;
        EXPECT_TRUE(dev_->ReadBack(target, image));
        return image;
    }

    // Opaque-replace drawing of plain vertex colours.
    void PlainColourStates() {
        dev_->SetStageMode(StageMode::Diffuse);
        dev_->SetBlendFunc(Blend::One, Blend::Zero);
        dev_->SetAlphaTest(false);
    }

    void DrawQuad(const std::array<VertexC, 4>& quad) {
        ASSERT_TRUE(dev_->DrawUP<VertexC>(PrimitiveType::TriangleStrip, 2, quad));
    }

    // As the sprite batch sends a quad: two triangles of a list.
    void DrawListQuad(const std::array<VertexC, 4>& q) {
        const std::array<VertexC, 6> list = {q[0], q[1], q[2], q[2], q[1], q[3]};
        ASSERT_TRUE(dev_->DrawUP<VertexC>(PrimitiveType::TriangleList, 2, list));
    }

    static constexpr int kTwinSize = 16;

    // Every alpha once, over colours that vary by channel.
    void FillEveryAlpha(TextureId tex, uint32_t seed) {
        LockedRect lr;
        ASSERT_TRUE(dev_->LockRect(tex, nullptr, lr));
        for (int y = 0; y < kTwinSize; ++y) {
            for (int x = 0; x < kTwinSize; ++x) {
                const uint32_t i = static_cast<uint32_t>(y * kTwinSize + x);
                const uint32_t rgb = (i * 0x9e3779b9u + seed) >> 8;
                lr.Row(y)[x] = ((i * 7u + seed) & 0xffu) << 24 | rgb;
            }
        }
        dev_->UnlockRect(tex);
    }

    // A render target gets a texture's texels by a plain textured draw; the
    // device then knows nothing of them.
    void CopyToTarget(TextureId tex, TextureId target) {
        ASSERT_TRUE(dev_->SetRenderTarget(target));
        dev_->SetTexture(tex);
        dev_->SetStageMode(StageMode::Modulate);
        dev_->SetFilter(TexFilter::Point);
        dev_->SetAlphaTest(false);
        dev_->SetBlendFunc(Blend::One, Blend::Zero);
        const float edge = kTwinSize - 0.5f;
        DrawListQuad(QuadC(-0.5f, -0.5f, edge, edge, 0xffffffffu));
        ASSERT_TRUE(dev_->SetRenderTarget(kBackBuffer));
    }

    SDL_Window* window_ = nullptr;
    std::unique_ptr<GlDevice> dev_;
};

TEST_F(GlDeviceTest, ClearKeepsChannelsAndRowsInOrder) {
    dev_->Clear(0x80112233u);
    const Rect top{0, 0, kBackW, 1};
    const Rect spot{10, 20, 12, 23};
    const Rect rects[] = {top, spot};
    dev_->Clear(kClearTarget, 0xff445566u, 1.0f, rects);
    const Image image = Read();
    ASSERT_EQ(image.width, kBackW);
    ASSERT_EQ(image.height, kBackH);
    for (int y = 0; y < kBackH; ++y) {
        for (int x = 0; x < kBackW; ++x) {
            const bool inRect = y == 0 || (x >= 10 && x < 12 && y >= 20 && y < 23);
            ASSERT_EQ(image.At(x, y), inRect ? 0xff445566u : 0x80112233u) << x << "," << y;
        }
    }
}

TEST_F(GlDeviceTest, PixelCentresLieOnIntegerCoordinates) {
    dev_->Clear(0xff000000u);
    PlainColourStates();
    DrawQuad(QuadC(-0.5f, -0.5f, 19.5f, 19.5f, 0xffff0000u));
    const Image image = Read();
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 22; ++x) {
            const bool covered = x < 20 && y < 20;
            ASSERT_EQ(image.At(x, y), covered ? 0xffff0000u : 0xff000000u) << x << "," << y;
        }
    }
}

TEST_F(GlDeviceTest, PointsAndLinesHitThePixelsTheyName) {
    dev_->Clear(0xff000000u);
    PlainColourStates();
    const std::array<VertexD, 1> point = {{{5.0f, 7.0f, 0.0f, 1.0f, 0xffffffffu}}};
    ASSERT_TRUE(dev_->DrawUP<VertexD>(PrimitiveType::PointList, 1, point));
    const std::array<VertexD, 2> line = {
        {{2.0f, 10.0f, 0.0f, 1.0f, 0xffffffffu}, {8.0f, 10.0f, 0.0f, 1.0f, 0xffffffffu}}};
    ASSERT_TRUE(dev_->DrawUP<VertexD>(PrimitiveType::LineStrip, 1, line));
    const Image image = Read();
    EXPECT_EQ(image.At(5, 7), 0xffffffffu);
    EXPECT_EQ(image.At(4, 7) | image.At(6, 7) | image.At(5, 6) | image.At(5, 8), 0xff000000u);
    for (int x = 3; x < 8; ++x) EXPECT_EQ(image.At(x, 10), 0xffffffffu) << x;
    EXPECT_EQ(image.At(1, 10) | image.At(9, 10) | image.At(5, 9) | image.At(5, 11), 0xff000000u);
}

TEST_F(GlDeviceTest, DrawsLargerThanTheStreamStillLand) {
    dev_->Clear(0xff000000u);
    PlainColourStates();
    // 300,000 triangles (25 MB of vertices), all empty but the last; twice,
    // so the second starts the stream over while the first may be in use.
    std::vector<VertexC> vertices(900'000, VertexC{1.0f, 1.0f, 0.0f, 1.0f, 0xffffffffu, 0, 0});
    for (const float left : {-0.5f, 9.5f}) {
        const std::array<VertexC, 3> last = {{{left, -0.5f, 0.0f, 1.0f, 0xff00ff00u, 0, 0},
                                              {left + 9.0f, -0.5f, 0.0f, 1.0f, 0xff00ff00u, 0, 0},
                                              {left, 8.5f, 0.0f, 1.0f, 0xff00ff00u, 0, 0}}};
        std::copy(last.begin(), last.end(), vertices.end() - 3);
        ASSERT_TRUE(dev_->DrawUP<VertexC>(PrimitiveType::TriangleList, 300'000, vertices));
    }
    for (int i = 0; i < 2000; ++i) {
        const float x = static_cast<float>(20 + i % 10);
        DrawQuad(QuadC(x - 0.5f, 19.5f, x + 0.5f, 20.5f, 0xff0000ffu));
    }
    const Image image = Read();
    EXPECT_EQ(image.At(2, 2), 0xff00ff00u);
    EXPECT_EQ(image.At(12, 2), 0xff00ff00u);
    EXPECT_EQ(image.At(25, 20), 0xff0000ffu);
}

TEST_F(GlDeviceTest, BlendModesCombineWithTheTarget) {
    const uint32_t destination = 0xffc0a080u;
    const uint32_t source = 0x80c08040u;
    const struct {
        const char* name;
        Blend src;
        Blend dst;
        BlendOp op;
        uint32_t expected;
    } cases[] = {
        {"normal", Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add, 0x80c09060u},
        {"additive", Blend::SrcAlpha, Blend::One, BlendOp::Add, 0x80ffe0a0u},
        {"subtractive", Blend::SrcAlpha, Blend::One, BlendOp::RevSubtract, 0x80606060u},
        {"replace", Blend::One, Blend::Zero, BlendOp::Add, 0x80c08040u},
        {"multiply", Blend::DestColor, Blend::Zero, BlendOp::Add, 0x80915020u},
        {"maximum", Blend::SrcAlpha, Blend::One, BlendOp::Max, 0x80c0a080u},
        // Written without blending: the source, or its alpha alone.
        {"replace by subtraction", Blend::One, Blend::Zero, BlendOp::Subtract, 0x80c08040u},
        {"alpha alone", Blend::Zero, Blend::One, BlendOp::Add, 0x80c0a080u},
        {"alpha alone, reversed", Blend::Zero, Blend::One, BlendOp::RevSubtract, 0x80c0a080u},
        {"colour subtracted from zero", Blend::Zero, Blend::One, BlendOp::Subtract, 0x80000000u},
        {"minimum ignores the factors", Blend::One, Blend::Zero, BlendOp::Min, 0x80c08040u},
    };
    dev_->SetStageMode(StageMode::Diffuse);
    for (const auto& c : cases) {
        dev_->Clear(destination);
        dev_->SetBlendFunc(c.src, c.dst, c.op);
        DrawQuad(QuadC(-0.5f, -0.5f, 3.5f, 3.5f, source));
        EXPECT_TRUE(Near(Read().At(1, 1), c.expected)) << c.name;
        EXPECT_EQ(Read().At(5, 5), destination) << c.name << ": outside the quad";
    }
    // A draw of the alpha alone leaves clears writing every channel.
    dev_->SetBlendFunc(Blend::Zero, Blend::One);
    DrawQuad(QuadC(-0.5f, -0.5f, 3.5f, 3.5f, source));
    dev_->Clear(0xff102030u);
    EXPECT_EQ(Read().At(1, 1), 0xff102030u);
}

TEST_F(GlDeviceTest, StageModesCombineTextureColourAndFactor) {
    const TextureId tex = dev_->CreateTexture(1, 1, TextureUsage::Managed);
    LockedRect lr;
    ASSERT_TRUE(dev_->LockRect(tex, nullptr, lr));
    lr.Row(0)[0] = 0xc0ff8040u;
    dev_->UnlockRect(tex);
    dev_->SetTexture(tex);
    dev_->SetTextureFactor(0x40ff00ffu);
    dev_->SetBlendFunc(Blend::One, Blend::Zero);
    dev_->SetAlphaTest(false);
    const struct {
        int mode;
        uint32_t expected;
    } cases[] = {
        {0, 0x60804020u},  // texture x colour
        {1, 0x30ff0040u},  // texture x factor
        {2, 0x80808080u},  // colour
        {3, 0x80804020u},  // colour of texture x colour, alpha of the colour
        {7, 0x60804020u},  // unknown modes act as 0
    };
    for (const auto& c : cases) {
        dev_->Clear(0u);
        dev_->SetStageMode(StageModeFromIndex(c.mode));
        DrawQuad(QuadC(-0.5f, -0.5f, 3.5f, 3.5f, 0x80808080u));
        EXPECT_TRUE(Near(Read().At(1, 1), c.expected)) << "mode " << c.mode;
    }
}

TEST_F(GlDeviceTest, AlphaTestDropsPixelsBelowTheReference) {
    dev_->SetStageMode(StageMode::Diffuse);
    dev_->SetBlendFunc(Blend::One, Blend::Zero);
    dev_->Clear(0xff0000ffu);
    DrawQuad(QuadC(-0.5f, -0.5f, 1.5f, 1.5f, 0x00ff0000u));
    DrawQuad(QuadC(1.5f, -0.5f, 3.5f, 1.5f, 0x01ff0000u));
    dev_->SetAlphaTest(false);
    DrawQuad(QuadC(3.5f, -0.5f, 5.5f, 1.5f, 0x00ff0000u));
    const Image image = Read();
    EXPECT_EQ(image.At(0, 0), 0xff0000ffu) << "alpha 0 is dropped";
    EXPECT_EQ(image.At(2, 0), 0x01ff0000u) << "alpha 1 passes reference 1";
    EXPECT_EQ(image.At(4, 0), 0x00ff0000u) << "without the test alpha 0 is drawn";
}

// Sprites shown texel for pixel are drawn only over the texels the alpha
// test keeps: what the test drops (here coloured texels of alpha 0, which an
// additive blend would show) stays dropped, quads with nothing to show
// included, and a texture written again is drawn as it now is.
TEST_F(GlDeviceTest, AlphaTestedQuadsDrawOnlyTheTexelsTheTestKeeps) {
    constexpr int kSize = 8;
    const TextureId tex = dev_->CreateTexture(kSize, kSize, TextureUsage::Managed);
    std::array<uint32_t, kSize * kSize> texels{};
    // Alpha 0 but red round a block of opaque texels at (2, 3) - (5, 6);
    // the top-left corner is the only texel of its quad.
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const bool shown = x >= 2 && x < 5 && y >= 3 && y < 6;
            texels[y * kSize + x] =
                shown ? 0xff000000u | static_cast<uint32_t>(x << 20 | y << 4) : 0x00ff0000u;
        }
    }
    const auto upload = [&] {
        LockedRect lr;
        ASSERT_TRUE(dev_->LockRect(tex, nullptr, lr));
        for (int y = 0; y < kSize; ++y) std::memcpy(lr.Row(y), &texels[y * kSize], kSize * 4);
        dev_->UnlockRect(tex);
    };
    upload();
    dev_->SetTexture(tex);
    dev_->SetStageMode(StageMode::Modulate);
    dev_->SetBlendFunc(Blend::One, Blend::One);
    const struct Quad {
        int left, top;       // where the first texel lands
        int u0, v0, u1, v1;  // texels from the top left corner's to the bottom right's
    } quads[] = {
        {1, 1, 0, 0, 8, 8},   // the whole texture
        {12, 1, 1, 1, 7, 7},  // less a texel on each side
        {22, 1, 0, 0, 2, 2},  // nothing shown
        {26, 1, 1, 2, 4, 7},  // cut through the block
    };
    const uint32_t background = 0xff202020u;
    const auto check = [&](int dy) {
        dev_->Clear(background);
        std::vector<VertexC> list;
        for (const Quad& q : quads) {
            const float w = static_cast<float>(q.u1 - q.u0);
            const float h = static_cast<float>(q.v1 - q.v0);
            const float l = static_cast<float>(q.left) - 0.5f;
            const float t = static_cast<float>(q.top + dy) - 0.5f;
            const auto c = QuadC(l, t, l + w, t + h, 0xffffffffu, q.u0 / 8.0f, q.v0 / 8.0f,
                                 q.u1 / 8.0f, q.v1 / 8.0f);
            list.insert(list.end(), {c[0], c[1], c[2], c[2], c[1], c[3]});
        }
        ASSERT_TRUE(dev_->DrawUP<VertexC>(PrimitiveType::TriangleList,
                                          static_cast<int>(list.size() / 3), list));
        const Image image = Read();
        for (int y = 0; y < kBackH; ++y) {
            for (int x = 0; x < kBackW; ++x) {
                uint32_t expected = background;
                for (const Quad& q : quads) {
                    const int tx = x - q.left, ty = y - q.top - dy;
                    if (tx < 0 || ty < 0 || tx >= q.u1 - q.u0 || ty >= q.v1 - q.v0) continue;
                    const uint32_t texel = texels[(q.v0 + ty) * kSize + q.u0 + tx];
                    if ((texel >> 24) == 0) continue;
                    // Added, each colour channel capped; the alpha is the texel's.
                    expected = texel & 0xff000000u;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const uint32_t sum =
                            ((background >> shift) & 0xffu) + ((texel >> shift) & 0xffu);
                        expected |= std::min(sum, 0xffu) << shift;
                    }
                }
                ASSERT_EQ(image.At(x, y), expected) << x << "," << y;
            }
        }
    };
    check(0);
    // Written again through a lock: the corner and a texel beside the block show.
    texels[0] = 0xff00ff00u;
    texels[3 * kSize + 6] = 0xff0000ffu;
    upload();
    check(20);
}

// The fixed alpha test of a compatibility context and the programs' own test
// of a core one keep the same pixels: 8-bit alpha at least the reference,
// rounded as Direct3D does for a texel's alpha times the vertex's.
TEST(GlDeviceProfiles, BothProfilesKeepPixelsByTheirRoundedAlpha) {
    if (!GlTestsEnabled()) GTEST_SKIP() << kGlTestsSkipped;
    for (const bool core : {false, true}) {
        SCOPED_TRACE(core ? "core profile" : "compatibility profile");
        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
        ASSERT_TRUE(OpenGlTestWindow("profile test", kWindowW, kWindowH, window, context, core));
        {
            GlDevice dev(window, context, Params());
            ASSERT_TRUE(dev.Initialized());
            dev.BeginScene();
            const TextureId tex = dev.CreateTexture(2, 1, TextureUsage::Managed);
            LockedRect lr;
            ASSERT_TRUE(dev.LockRect(tex, nullptr, lr));
            lr.Row(0)[0] = 0x80ffffffu;  // times 1/255: 0.502 steps, kept by reference 1
            lr.Row(0)[1] = 0x7fffffffu;  // 0.498 steps: dropped
            dev.UnlockRect(tex);
            dev.SetTexture(tex);
            dev.SetFilter(TexFilter::Point);
            dev.SetStageMode(StageMode::Modulate);
            dev.SetBlendFunc(Blend::One, Blend::Zero);
            dev.Clear(0xff0000ffu);
            const auto quad = QuadC(-0.5f, -0.5f, 1.5f, 0.5f, 0x01ff0000u);
            ASSERT_TRUE(dev.DrawUP<VertexC>(PrimitiveType::TriangleStrip, 2, quad));
            dev.SetAlphaRef(2);
            const auto second = QuadC(-0.5f, 0.5f, 1.5f, 1.5f, 0x02ff0000u);
            ASSERT_TRUE(dev.DrawUP<VertexC>(PrimitiveType::TriangleStrip, 2, second));
            Image image;
            ASSERT_TRUE(dev.ReadBack(kBackBuffer, image));
            EXPECT_EQ(image.At(0, 0), 0x01ff0000u) << "kept";
            EXPECT_EQ(image.At(1, 0), 0xff0000ffu) << "dropped";
            // Reference 2, vertex alpha 2/255: 1.004 and 0.996 steps round to 1.
            EXPECT_EQ(image.At(0, 1), 0xff0000ffu) << "below 2";
            EXPECT_EQ(image.At(1, 1), 0xff0000ffu) << "below 2";
        }
        SDL_DestroyWindow(window);
    }
}

TEST_F(GlDeviceTest, RenderTargetTexturesKeepTheirOrientation) {
    const TextureId rt = dev_->CreateTexture(16, 16, TextureUsage::RenderTarget);
    ASSERT_TRUE(dev_->SetRenderTarget(rt));
    dev_->Clear(0xff000000u);
    PlainColourStates();
    DrawQuad(QuadC(-0.5f, -0.5f, 15.5f, 7.5f, 0xffff0000u));  // top half red
    EXPECT_EQ(Read(rt).At(3, 0), 0xffff0000u);
    EXPECT_EQ(Read(rt).At(3, 15), 0xff000000u);

    // Sampled onto the back buffer, the top stays on top.
    ASSERT_TRUE(dev_->SetRenderTarget(kBackBuffer));
    dev_->Clear(0xff00ff00u);
    dev_->SetTexture(rt);
    dev_->SetStageMode(StageMode::Modulate);
    dev_->SetFilter(TexFilter::Point);
    DrawQuad(QuadC(-0.5f, -0.5f, 15.5f, 15.5f, 0xffffffffu));
    const Image image = Read();
    EXPECT_EQ(image.At(5, 1), 0xffff0000u);
    EXPECT_EQ(image.At(5, 14), 0xff000000u);
    EXPECT_EQ(image.At(20, 1), 0xff00ff00u);

    // A texture written through a lock reads the same way.
    const TextureId upload = dev_->CreateTexture(2, 2, TextureUsage::Dynamic);
    LockedRect lr;
    ASSERT_TRUE(dev_->LockRect(upload, nullptr, lr));
    lr.Row(0)[0] = lr.Row(0)[1] = 0xff0000ffu;
    lr.Row(1)[0] = lr.Row(1)[1] = 0xffffff00u;
    dev_->UnlockRect(upload);
    dev_->SetTexture(upload);
    DrawQuad(QuadC(31.5f, -0.5f, 47.5f, 15.5f, 0xffffffffu));
    const Image second = Read();
    EXPECT_EQ(second.At(40, 2), 0xff0000ffu);
    EXPECT_EQ(second.At(40, 13), 0xffffff00u);
}

TEST_F(GlDeviceTest, LocksSeeWhatTheGpuDrew) {
    const TextureId rt = dev_->CreateTexture(8, 8, TextureUsage::RenderTarget);
    ASSERT_TRUE(dev_->SetRenderTarget(rt));
    dev_->Clear(0xff123456u);
    LockedRect lr;
    const Rect area{2, 3, 4, 5};
    ASSERT_TRUE(dev_->LockRect(rt, &area, lr));
    EXPECT_EQ(lr.Row(0)[0], 0xff123456u);
    lr.Row(1)[1] = 0xffabcdefu;  // texel (3, 4)
    dev_->UnlockRect(rt);
    EXPECT_EQ(Read(rt).At(3, 4), 0xffabcdefu);

    dev_->Clear(0xff654321u);
    ASSERT_TRUE(dev_->LockRect(rt, nullptr, lr));
    EXPECT_EQ(lr.Row(4)[3], 0xff654321u);
    dev_->UnlockRect(rt);

    // A copy from the back buffer lands in a plain texture too.
    ASSERT_TRUE(dev_->SetRenderTarget(kBackBuffer));
    dev_->Clear(0xff0000ffu);
    const Rect line{0, 0, kBackW, 1};
    dev_->Clear(kClearTarget, 0xffff0000u, 1.0f, std::span(&line, 1));
    const TextureId copy = dev_->CreateTexture(4, 4, TextureUsage::Managed);
    const Rect src{0, 0, 2, 2};
    ASSERT_TRUE(dev_->StretchRect(kBackBuffer, &src, copy, nullptr));
    ASSERT_TRUE(dev_->LockRect(copy, nullptr, lr));
    EXPECT_EQ(lr.Row(1)[3], 0xffff0000u);
    EXPECT_EQ(lr.Row(2)[0], 0xff0000ffu);
    dev_->UnlockRect(copy);
}

// A texture's texels blended onto a target give the same pixels, to the bit,
// as the same texels in a render target (whose texels the device does not
// know): whatever the device does with the texels it knows, before and after
// they are written again by a lock or by a copy into them. Every colour
// value meets every alpha in each channel, all 65,536 pairs.
TEST_F(GlDeviceTest, KnownTexelsBlendAsTheSameTexelsInATarget) {
    constexpr int kSize = 256;
    const TextureId tex = dev_->CreateTexture(kSize, kSize, TextureUsage::Managed);
    const TextureId same = dev_->CreateTexture(kSize, kSize, TextureUsage::RenderTarget);
    const TextureId canvas = dev_->CreateTexture(2 * kSize, kSize, TextureUsage::RenderTarget);
    ASSERT_TRUE(tex && same && canvas);
    // Row y has alpha y + seed; along it each channel takes every value once.
    const auto fill = [&](uint32_t seed) {
        LockedRect lr;
        ASSERT_TRUE(dev_->LockRect(tex, nullptr, lr));
        for (uint32_t y = 0; y < kSize; ++y) {
            for (uint32_t x = 0; x < kSize; ++x) {
                const uint32_t r = (x + seed) & 0xffu;
                const uint32_t g = (255u - x + 3u * seed) & 0xffu;
                const uint32_t b = (5u * x + y) & 0xffu;
                lr.Row(static_cast<int>(y))[x] = ((y + seed) & 0xffu) << 24 | r << 16 | g << 8 | b;
            }
        }
        dev_->UnlockRect(tex);
    };
    const auto copyToTarget = [&] {
        ASSERT_TRUE(dev_->SetRenderTarget(same));
        dev_->SetTexture(tex);
        dev_->SetStageMode(StageMode::Modulate);
        dev_->SetFilter(TexFilter::Point);
        dev_->SetAlphaTest(false);
        dev_->SetBlendFunc(Blend::One, Blend::Zero);
        const float edge = kSize - 0.5f;
        DrawListQuad(QuadC(-0.5f, -0.5f, edge, edge, 0xffffffffu));
    };
    const struct {
        const char* name;
        Blend src, dst;
        BlendOp op;
        TexFilter filter;
        bool alphaTest;
    } cases[] = {
        {"normal", Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add, TexFilter::Point, false},
        {"normal, alpha-tested", Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add,
         TexFilter::Linear, true},
        {"additive", Blend::SrcAlpha, Blend::One, BlendOp::Add, TexFilter::Linear, false},
        {"subtractive", Blend::SrcAlpha, Blend::One, BlendOp::RevSubtract, TexFilter::Point, true},
        {"by the target's colour", Blend::SrcAlpha, Blend::DestColor, BlendOp::Add,
         TexFilter::Point, false},
        {"by the source's colour", Blend::SrcAlpha, Blend::InvSrcColor, BlendOp::Add,
         TexFilter::Point, false},
        {"maximum", Blend::SrcAlpha, Blend::One, BlendOp::Max, TexFilter::Point, false},
    };
    const auto compare = [&](const char* when) {
        ASSERT_TRUE(dev_->SetRenderTarget(canvas));
        for (const auto& c : cases) {
            dev_->Clear(0xff4080c0u);
            dev_->SetBlendFunc(c.src, c.dst, c.op);
            dev_->SetFilter(c.filter);
            dev_->SetAlphaTest(c.alphaTest);
            dev_->SetAlphaRef(0x40);
            for (const auto& [texture, left] : {std::pair{tex, 0}, std::pair{same, kSize}}) {
                dev_->SetTexture(texture);
                const float l = static_cast<float>(left) - 0.5f;
                DrawListQuad(QuadC(l, -0.5f, l + kSize, kSize - 0.5f, 0xffffffffu));
            }
            const Image image = Read(canvas);
            int differ = 0;
            for (int y = 0; y < kSize; ++y) {
                for (int x = 0; x < kSize; ++x) {
                    if (image.At(x, y) == image.At(kSize + x, y)) continue;
                    if (++differ <= 3) {
                        ADD_FAILURE() << when << ", " << c.name << ": texel " << x << "," << y
                                      << ": " << std::hex << image.At(x, y) << ", expected "
                                      << image.At(kSize + x, y);
                    }
                }
            }
            EXPECT_EQ(differ, 0) << when << ", " << c.name;
        }
    };
    fill(0);
    copyToTarget();
    compare("as uploaded");
    fill(0x5a);
    copyToTarget();
    compare("written again");
    // Copied into from a target, after a draw of the blends above.
    const Rect area{0, 0, kSize, kSize};
    ASSERT_TRUE(dev_->StretchRect(canvas, &area, tex, nullptr));
    copyToTarget();
    compare("copied into");
}

// A long batch of sprites, most of them shown texel for pixel and untinted,
// a few turned, tinted or fading among them, overlapping so that their order
// shows: drawn as one list it gives the pixels that drawing each sprite on
// its own, from texels the device does not know, gives.
TEST_F(GlDeviceTest, LongListsOfMixedQuadsDrawInOrder) {
    const TextureId tex = dev_->CreateTexture(kTwinSize, kTwinSize, TextureUsage::Managed);
    const TextureId same = dev_->CreateTexture(kTwinSize, kTwinSize, TextureUsage::RenderTarget);
    FillEveryAlpha(tex, 0x33);
    CopyToTarget(tex, same);
    std::vector<VertexC> list;
    for (int i = 0; i < 120; ++i) {
        // Three apart along a row, so that each overlaps the last four.
        const float left = static_cast<float>(3 * (i % 15)) - 0.5f;
        const float top = static_cast<float>(4 * (i / 15)) - 0.5f;
        const uint32_t colour = i == 40 ? 0xff80ff40u : i == 41 ? 0x80ffffffu : 0xffffffffu;
        auto q = QuadC(left, top, left + kTwinSize, top + kTwinSize, colour);
        if (i == 77) {
            q[1].y += 0.25f;  // turned a little
            q[3].y += 0.25f;
        }
        list.insert(list.end(), {q[0], q[1], q[2], q[2], q[1], q[3]});
    }
    dev_->SetStageMode(StageMode::Modulate);
    dev_->SetFilter(TexFilter::Linear);
    dev_->SetBlendFunc(Blend::SrcAlpha, Blend::InvSrcAlpha);
    dev_->SetAlphaTest(true);
    dev_->SetAlphaRef(0x20);
    dev_->Clear(0xff204060u);
    dev_->SetTexture(tex);
    ASSERT_TRUE(dev_->DrawUP<VertexC>(PrimitiveType::TriangleList,
                                      static_cast<int>(list.size() / 3), list));
    const Image batched = Read();
    dev_->Clear(0xff204060u);
    dev_->SetTexture(same);
    for (size_t at = 0; at < list.size(); at += 6) {
        ASSERT_TRUE(dev_->DrawUP<VertexC>(PrimitiveType::TriangleList, 2,
                                          std::span<const VertexC>(list.data() + at, 6)));
    }
    const Image apart = Read();
    for (int y = 0; y < kBackH; ++y) {
        for (int x = 0; x < kBackW; ++x) {
            ASSERT_EQ(batched.At(x, y), apart.At(x, y)) << x << "," << y;
        }
    }
}

TEST_F(GlDeviceTest, ViewportClipsBothVertexPaths) {
    const Viewport vp{10, 8, 20, 16, 0.0f, 1.0f};
    PlainColourStates();
    dev_->SetZEnable(false);

    // Pre-transformed: clipped to the viewport exactly.
    dev_->Clear(0xff000000u);
    dev_->SetViewport(vp);
    DrawQuad(QuadC(-0.5f, -0.5f, kBackW - 0.5f, kBackH - 0.5f, 0xffffffffu));
    Image image = Read();
    for (int y = 0; y < kBackH; ++y) {
        for (int x = 0; x < kBackW; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 8 && y < 24;
            ASSERT_EQ(image.At(x, y), inside ? 0xffffffffu : 0xff000000u) << x << "," << y;
        }
    }

    // Transformed: the clip-space square fills the viewport and no more.
    dev_->SetViewport({0, 0, kBackW, kBackH, 0.0f, 1.0f});
    dev_->Clear(0xff000000u);
    dev_->SetViewport(vp);
    const std::array<VertexC3, 4> square = {{{-2.0f, 2.0f, 0.5f, 0xffffffffu, 0.0f, 0.0f},
                                             {2.0f, 2.0f, 0.5f, 0xffffffffu, 1.0f, 0.0f},
                                             {-2.0f, -2.0f, 0.5f, 0xffffffffu, 0.0f, 1.0f},
                                             {2.0f, -2.0f, 0.5f, 0xffffffffu, 1.0f, 1.0f}}};
    ASSERT_TRUE(dev_->DrawUP<VertexC3>(PrimitiveType::TriangleStrip, 2, square));
    image = Read();
    for (int y = 0; y < kBackH; ++y) {
        for (int x = 0; x < kBackW; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 8 && y < 24;
            ASSERT_EQ(image.At(x, y), inside ? 0xffffffffu : 0xff000000u) << x << "," << y;
        }
    }
}

TEST_F(GlDeviceTest, CameraMapsWorldPixelsOntoTheScreen) {
    // The game's camera: from (w/2, h/2, d) towards z = 0 with y down, at the
    // distance where one world unit at z = 0 is one pixel.
    const float fov = 0.5235988f;
    const float distance = (kBackH / 2.0f) / std::tan(fov / 2.0f);
    const Vec3 eye{kBackW / 2.0f, kBackH / 2.0f, distance};
    dev_->SetTransform(TransformKind::View,
                       LookAtLH(eye, {kBackW / 2.0f, kBackH / 2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}));
    dev_->SetTransform(TransformKind::Projection,
                       PerspectiveFovLH(fov, static_cast<float>(kBackW) / kBackH, 1.0f, 1000.0f));
    Matrix world = Matrix::Identity();
    world.m[3][0] = 8.0f;  // moves the quad 8 pixels right
    dev_->SetTransform(TransformKind::World, world);
    dev_->SetFogEnable(false);
    PlainColourStates();
    dev_->Clear(0xff000000u);
    const std::array<VertexC3, 4> quad = {{{2.0f, 10.0f, 0.0f, 0xff00ff00u, 0.0f, 0.0f},
                                           {22.0f, 10.0f, 0.0f, 0xff00ff00u, 1.0f, 0.0f},
                                           {2.0f, 30.0f, 0.0f, 0xff00ff00u, 0.0f, 1.0f},
                                           {22.0f, 30.0f, 0.0f, 0xff00ff00u, 1.0f, 1.0f}}};
    ASSERT_TRUE(dev_->DrawUP<VertexC3>(PrimitiveType::TriangleStrip, 2, quad));
    const Image image = Read();
    // Screen 10..30 by 10..30; edges fall on pixel centres, so test inside them.
    for (int y = 8; y < 33; ++y) {
        for (int x = 8; x < 33; ++x) {
            const bool inside = x > 10 && x < 30 && y > 10 && y < 30;
            const bool outside = x < 10 || x > 30 || y < 10 || y > 30;
            if (inside) {
                ASSERT_EQ(image.At(x, y), 0xff00ff00u) << x << "," << y;
            }
            if (outside) {
                ASSERT_EQ(image.At(x, y), 0xff000000u) << x << "," << y;
            }
        }
    }
}

TEST_F(GlDeviceTest, FogAndTextureTransformApplyToTransformedVerticesOnly) {
    const TextureId tex = dev_->CreateTexture(2, 1, TextureUsage::Managed);
    LockedRect lr;
    ASSERT_TRUE(dev_->LockRect(tex, nullptr, lr));
    lr.Row(0)[0] = 0xffff0000u;
    lr.Row(0)[1] = 0xff0000ffu;
    dev_->UnlockRect(tex);
    dev_->SetTexture(tex);
    dev_->SetStageMode(StageMode::Modulate);
    dev_->SetFilter(TexFilter::Point);
    dev_->SetAddressU(TexAddress::Clamp);
    dev_->SetBlendFunc(Blend::One, Blend::Zero);
    Matrix shift = Matrix::Identity();
    shift.m[2][0] = 0.5f;  // (u, v, 1, 0) x M moves u by half the texture
    dev_->SetTransform(TransformKind::Texture, shift);
    dev_->SetFog(0xff00ff00u, 0.0f, 0.25f);
    dev_->SetFogEnable(false);
    dev_->Clear(0xff000000u);

    // Pre-transformed: the texture transform and fog are ignored.
    DrawQuad(QuadC(-0.5f, -0.5f, 7.5f, 7.5f, 0xffffffffu, 0.0f, 0.0f, 0.4f, 1.0f));
    // Transformed, identity camera: clip-space quad over the right half.
    const std::array<VertexT3, 4> quad = {{{0.0f, 1.0f, 0.5f, 0.0f, 0.0f},
                                           {1.0f, 1.0f, 0.5f, 0.4f, 0.0f},
                                           {0.0f, -1.0f, 0.5f, 0.0f, 1.0f},
                                           {1.0f, -1.0f, 0.5f, 0.4f, 1.0f}}};
    ASSERT_TRUE(dev_->DrawUP<VertexT3>(PrimitiveType::TriangleStrip, 2, quad));
    Image image = Read();
    EXPECT_EQ(image.At(3, 3), 0xffff0000u) << "pre-transformed samples the left texel";
    EXPECT_EQ(image.At(48, 20), 0xff0000ffu) << "transformed samples the shifted texel";

    // View depth 0.5 is past the fog's end: all fog colour, alpha kept.
    dev_->SetFogEnable(true);
    ASSERT_TRUE(dev_->DrawUP<VertexT3>(PrimitiveType::TriangleStrip, 2, quad));
    DrawQuad(QuadC(-0.5f, -0.5f, 7.5f, 7.5f, 0xffffffffu, 0.0f, 0.0f, 0.4f, 1.0f));
    image = Read();
    EXPECT_EQ(image.At(48, 20), 0xff00ff00u);
    EXPECT_EQ(image.At(3, 3), 0xffff0000u);
}

TEST_F(GlDeviceTest, AllTargetsShareOneDepthBuffer) {
    const TextureId rt = dev_->CreateTexture(kBackW, kBackH, TextureUsage::RenderTarget);
    PlainColourStates();
    dev_->SetZFunc(CmpFunc::LessEqual);
    dev_->Clear(0xff000000u);
    std::array<VertexC, 4> near = QuadC(-0.5f, -0.5f, 9.5f, 9.5f, 0xffff0000u);
    for (VertexC& v : near) v.z = 0.25f;
    DrawQuad(near);

    ASSERT_TRUE(dev_->SetRenderTarget(rt));
    dev_->Clear(kClearTarget, 0xff000000u, 1.0f, {});
    std::array<VertexC, 4> far = QuadC(-0.5f, -0.5f, 19.5f, 19.5f, 0xff00ff00u);
    for (VertexC& v : far) v.z = 0.75f;
    DrawQuad(far);
    const Image image = Read(rt);
    EXPECT_EQ(image.At(5, 5), 0xff000000u) << "hidden by the depth drawn into the back buffer";
    EXPECT_EQ(image.At(15, 15), 0xff00ff00u);
}

TEST_F(GlDeviceTest, DepthThatAlwaysPassesWithoutWritesLeavesTheBufferAlone) {
    PlainColourStates();
    dev_->Clear(0xff000000u);
    dev_->SetZFunc(CmpFunc::LessEqual);
    std::array<VertexC, 4> near = QuadC(-0.5f, -0.5f, 9.5f, 9.5f, 0xffff0000u);
    for (VertexC& v : near) v.z = 0.25f;
    DrawQuad(near);

    // Behind what is drawn, with the test always passing and no writes.
    dev_->SetZFunc(CmpFunc::Always);
    dev_->SetZWrite(false);
    std::array<VertexC, 4> far = QuadC(-0.5f, -0.5f, 4.5f, 4.5f, 0xff00ff00u);
    for (VertexC& v : far) v.z = 0.75f;
    DrawQuad(far);
    // The depth it did not write still hides a later far draw.
    dev_->SetZFunc(CmpFunc::LessEqual);
    dev_->SetZWrite(true);
    std::array<VertexC, 4> hidden = QuadC(-0.5f, -0.5f, 19.5f, 19.5f, 0xff0000ffu);
    for (VertexC& v : hidden) v.z = 0.5f;
    DrawQuad(hidden);

    const Image image = Read();
    EXPECT_EQ(image.At(2, 2), 0xff00ff00u) << "drawn whatever the depth";
    EXPECT_EQ(image.At(7, 7), 0xffff0000u) << "the near depth stayed";
    EXPECT_EQ(image.At(15, 15), 0xff0000ffu);
}

TEST_F(GlDeviceTest, StatesChangedUnderAnotherProgramReachTheNextDraw) {
    // Each combination of stage mode, texture, alpha test and fog draws with
    // its own program; a state changed while one is in use must reach the
    // others when they draw again.
    const TextureId tex = dev_->CreateTexture(1, 1, TextureUsage::Managed);
    LockedRect lr;
    ASSERT_TRUE(dev_->LockRect(tex, nullptr, lr));
    lr.Row(0)[0] = 0xffffffffu;
    dev_->UnlockRect(tex);
    dev_->SetBlendFunc(Blend::One, Blend::Zero);
    dev_->SetAlphaTest(false);
    dev_->SetTexture(tex);
    dev_->Clear(0xff000000u);
    const auto drawAt = [&](float x, StageMode mode) {
        dev_->SetStageMode(mode);
        DrawQuad(QuadC(x - 0.5f, -0.5f, x + 1.5f, 1.5f, 0xff00ff00u));
    };
    dev_->SetTextureFactor(0xffff0000u);
    drawAt(0.0f, StageMode::ModulateFactor);
    drawAt(2.0f, StageMode::Modulate);
    dev_->SetTextureFactor(0xff0000ffu);  // set while the modulate program is current
    dev_->SetTexture({});
    drawAt(4.0f, StageMode::ModulateFactor);
    dev_->SetAlphaTest(true);
    dev_->SetAlphaRef(0x81);
    drawAt(6.0f, StageMode::Modulate);
    dev_->SetTextureFactor(0x80ffffffu);
    drawAt(8.0f, StageMode::ModulateFactor);
    dev_->SetAlphaRef(0x80);
    drawAt(10.0f, StageMode::ModulateFactor);

    const Image image = Read();
    EXPECT_EQ(image.At(0, 0), 0xffff0000u) << "texture x factor";
    EXPECT_EQ(image.At(2, 0), 0xff00ff00u) << "texture x colour";
    EXPECT_EQ(image.At(4, 0), 0xff0000ffu) << "the new factor, no texture";
    EXPECT_EQ(image.At(6, 0), 0xff00ff00u) << "opaque passes the test";
    EXPECT_EQ(image.At(8, 0), 0xff000000u) << "alpha 0x80 is below the reference 0x81";
    EXPECT_EQ(image.At(10, 0), 0x80ffffffu) << "and passes the new reference";
}

TEST_F(GlDeviceTest, ResetResizesAndRestoresDefaults) {
    dev_->SetBlendEnable(false);
    dev_->SetViewport({1, 1, 2, 2, 0.0f, 1.0f});
    ASSERT_TRUE(dev_->Reset(Params(32, 24)));
    EXPECT_EQ(dev_->State().states, RenderStates{});
    EXPECT_EQ(dev_->State().viewport, (Viewport{0, 0, 32, 24, 0.0f, 1.0f}));
    dev_->Clear(0xff0000ffu);
    Image image = Read();
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.At(31, 23), 0xff0000ffu);

    // An X8R8G8B8 back buffer keeps no alpha: it reads (and blends) as opaque.
    PresentParams x8 = Params(32, 24);
    x8.backBufferFormat = PixelFormat::X8R8G8B8;
    ASSERT_TRUE(dev_->Reset(x8));
    dev_->Clear(0x00112233u);
    image = Read();
    EXPECT_EQ(image.At(0, 0), 0xff112233u);
}

// A target drawn onto another in replace mode, untinted, texel for pixel or
// magnified by a whole factor with nearest sampling, is a copy (done as a
// blit); tinted, it is drawn (cut to the target where it passes its edges).
// Either way each pixel shows what the draw asks for, inside the viewport
// alone.
TEST_F(GlDeviceTest, TargetsDrawnAsCopiesShowTheirTexels) {
    constexpr int kSize = 16;
    const TextureId rt = dev_->CreateTexture(kSize, kSize, TextureUsage::RenderTarget);
    const auto texel = [](int x, int y) {
        return static_cast<uint32_t>((x * 16 + 8) << 24 | x << 20 | y << 12 | (x ^ y) << 4);
    };
    LockedRect lr;
    ASSERT_TRUE(dev_->LockRect(rt, nullptr, lr));
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) lr.Row(y)[x] = texel(x, y);
    }
    dev_->UnlockRect(rt);
    const Viewport whole{0, 0, kBackW, kBackH, 0.0f, 1.0f};
    const struct {
        const char* what;
        int left, top, scale;  // where texel (0, 0) lands, and its size
        bool mirrored;
        TexFilter filter;
        Viewport viewport;
        uint32_t color;
    } cases[] = {
        {"one to one, filtered", 5, 3, 1, false, TexFilter::Linear, whole, 0xffffffffu},
        {"twice the size, nearest", 2, 4, 2, false, TexFilter::Point, whole, 0xffffffffu},
        {"cut by the viewport",
         -3,
         -2,
         1,
         false,
         TexFilter::Linear,
         {8, 6, 20, 5, 0.0f, 1.0f},
         0xffffffffu},
        {"magnified and cut",
         20,
         10,
         3,
         false,
         TexFilter::Point,
         {25, 13, 30, 20, 0.0f, 1.0f},
         0xffffffffu},
        {"mirrored", 30, 20, 1, true, TexFilter::Point, whole, 0xffffffffu},
        // Tinted, drawn: sampled at texel centres, and cut where it passes
        // the target's edges.
        {"tinted, so drawn", 40, 1, 1, false, TexFilter::Linear, whole, 0xff808080u},
        {"tinted past the target's corner", -5, -3, 1, false, TexFilter::Linear, whole,
         0xff808080u},
        {"tinted and mirrored past its edge", 56, 38, 1, true, TexFilter::Point, whole,
         0xff808080u},
    };
    dev_->SetTexture(rt);
    dev_->SetStageMode(StageMode::Modulate);
    dev_->SetBlendFunc(Blend::One, Blend::Zero);
    dev_->SetAlphaTest(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dev_->SetViewport(whole);
        dev_->Clear(0xff102030u);
        dev_->SetViewport(c.viewport);
        dev_->SetFilter(c.filter);
        const float size = static_cast<float>(kSize * c.scale);
        const float l = static_cast<float>(c.left) - 0.5f;
        const float t = static_cast<float>(c.top) - 0.5f;
        DrawListQuad(QuadC(l, t, l + size, t + size, c.color, c.mirrored ? 1.0f : 0.0f, 0.0f,
                           c.mirrored ? 0.0f : 1.0f, 1.0f));
        const Image image = Read();
        const Viewport& vp = c.viewport;
        for (int y = 0; y < kBackH; ++y) {
            for (int x = 0; x < kBackW; ++x) {
                const int tx = (x - c.left) / c.scale;
                const int ty = (y - c.top) / c.scale;
                const bool inQuad = x >= c.left && y >= c.top && tx < kSize && ty < kSize;
                const bool inView =
                    x >= vp.x && x < vp.x + vp.width && y >= vp.y && y < vp.y + vp.height;
                uint32_t expected = 0xff102030u;
                if (inQuad && inView) {
                    expected = texel(c.mirrored ? kSize - 1 - tx : tx, ty);
                    if (c.color != 0xffffffffu) {
                        // Each colour channel halved (128/255), alpha kept.
                        uint32_t tinted = expected & 0xff000000u;
                        for (int shift = 0; shift < 24; shift += 8) {
                            const uint32_t ch = (expected >> shift) & 0xffu;
                            tinted |= ((ch * 128 + 127) / 255) << shift;
                        }
                        expected = tinted;
                    }
                }
                ASSERT_TRUE(Near(image.At(x, y), expected)) << x << "," << y;
            }
        }
    }
}

// A whole target's clear is held back until the target is used, and a second
// one replaces it; what any use sees is the last clear and what came after.
TEST_F(GlDeviceTest, HeldBackClearsAreSeenByEveryUse) {
    const TextureId rt = dev_->CreateTexture(kBackW, kBackH, TextureUsage::RenderTarget);
    const Rect corner{0, 0, 4, 4};
    PlainColourStates();
    const struct {
        const char* what;
        void (*run)(GfxDevice& d, TextureId rt, const Rect& corner);
        TextureId read;
        uint32_t at00, at88;  // the pixels (0, 0) and (8, 8) after it
    } cases[] = {
        {"the second clear wins",
         [](GfxDevice& d, TextureId, const Rect&) {
             d.Clear(0xffff0000u);
             d.Clear(0xff00ff00u);
         },
         kBackBuffer, 0xff00ff00u, 0xff00ff00u},
        {"a part cleared after the whole",
         [](GfxDevice& d, TextureId, const Rect& r) {
             d.Clear(0xffff0000u);
             d.Clear(kClearTarget, 0xff0000ffu, 1.0f, std::span(&r, 1));
         },
         kBackBuffer, 0xff0000ffu, 0xffff0000u},
        {"the same colour over a part",
         [](GfxDevice& d, TextureId, const Rect& r) {
             d.Clear(0xffff0000u);
             d.Clear(kClearTarget, 0xffff0000u, 1.0f, std::span(&r, 1));
         },
         kBackBuffer, 0xffff0000u, 0xffff0000u},
        {"drawn over",
         [](GfxDevice& d, TextureId, const Rect&) {
             d.Clear(0xffff0000u);
             const auto q = QuadC(-0.5f, -0.5f, 3.5f, 3.5f, 0xff00ff00u);
             d.DrawUP<VertexC>(PrimitiveType::TriangleStrip, 2, q);
         },
         kBackBuffer, 0xff00ff00u, 0xffff0000u},
        {"a target sampled after its clear",
         [](GfxDevice& d, TextureId target, const Rect&) {
             d.SetRenderTarget(target);
             d.Clear(0xff0000ffu);
             d.SetRenderTarget(kBackBuffer);
             d.Clear(0xff000000u);
             d.SetTexture(target);
             d.SetStageMode(StageMode::Modulate);
             const auto q = QuadC(-0.5f, -0.5f, 3.5f, 3.5f, 0xffffffffu);
             d.DrawUP<VertexC>(PrimitiveType::TriangleStrip, 2, q);
             d.SetTexture({});
             d.SetStageMode(StageMode::Diffuse);
         },
         kBackBuffer, 0xff0000ffu, 0xff000000u},
        {"copied from after its clear",
         [](GfxDevice& d, TextureId target, const Rect& r) {
             d.SetRenderTarget(target);
             d.Clear(0xffffff00u);
             d.SetRenderTarget(kBackBuffer);
             d.Clear(0xff000000u);
             d.StretchRect(target, &r, kBackBuffer, &r);
         },
         kBackBuffer, 0xffffff00u, 0xff000000u},
        {"copied into whole after its clear",
         [](GfxDevice& d, TextureId target, const Rect&) {
             d.SetRenderTarget(kBackBuffer);
             d.Clear(0xff00ffffu);
             d.SetRenderTarget(target);
             d.Clear(0xffff0000u);
             d.StretchRect(kBackBuffer, nullptr, target, nullptr);
         },
         rt, 0xff00ffffu, 0xff00ffffu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dev_->SetRenderTarget(kBackBuffer));
        c.run(*dev_, rt, corner);
        const Image image = Read(c.read);
        EXPECT_EQ(image.At(0, 0), c.at00);
        EXPECT_EQ(image.At(8, 8), c.at88);
    }

    // Depth: a whole clear, then a part cleared to another depth, then a
    // draw that passes only where the part's depth is.
    ASSERT_TRUE(dev_->SetRenderTarget(kBackBuffer));
    dev_->Clear(kClearTarget | kClearZBuffer, 0xff000000u, 0.25f, {});
    dev_->Clear(kClearZBuffer, 0, 1.0f, std::span(&corner, 1));
    dev_->SetZFunc(CmpFunc::LessEqual);
    dev_->SetZWrite(false);
    std::array<VertexC, 4> mid = QuadC(-0.5f, -0.5f, 9.5f, 9.5f, 0xffffffffu);
    for (VertexC& v : mid) v.z = 0.5f;
    DrawQuad(mid);
    const Image image = Read();
    EXPECT_EQ(image.At(1, 1), 0xffffffffu) << "the part cleared to the far depth";
    EXPECT_EQ(image.At(8, 8), 0xff000000u) << "the whole clear's near depth";
}

TEST_F(GlDeviceTest, PresentScalesTheBackBufferIntoTheWindow) {
    // Reads what the window shows. The back buffer's content after a swap is
    // undefined in GL, but Mesa's software renderer keeps it, and its front
    // buffer reads as black.
    const auto window = []() {
        std::vector<uint32_t> pixels(static_cast<size_t>(kWindowW) * kWindowH);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, kWindowW, kWindowH, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
        return pixels;
    };
    // Window rows are bottom-up.
    const auto at = [](const std::vector<uint32_t>& p, int x, int yFromTop) {
        return p[static_cast<size_t>(kWindowH - 1 - yFromTop) * kWindowW + x] | 0xff000000u;
    };

    dev_->Clear(0xffff0000u);
    const Rect topRow{0, 0, kBackW, 1};
    dev_->Clear(kClearTarget, 0xff0000ffu, 1.0f, std::span(&topRow, 1));
    dev_->EndScene();
    ASSERT_TRUE(dev_->Present());
    std::vector<uint32_t> shown = window();
    EXPECT_EQ(at(shown, 0, 0), 0xff0000ffu) << "the top row shows at the top";
    EXPECT_EQ(at(shown, kWindowW - 1, kWindowH / 2), 0xffff0000u);
    EXPECT_EQ(at(shown, kWindowW - 1, kWindowH - 1), 0xffff0000u);

    // Not windowed: a square back buffer keeps its shape, with black bars.
    ASSERT_TRUE(dev_->Reset(Params(48, 48, false)));
    dev_->BeginScene();
    dev_->Clear(0xffff0000u);
    ASSERT_TRUE(dev_->Present());
    shown = window();
    EXPECT_EQ(at(shown, 2, kWindowH / 2), 0xff000000u);
    EXPECT_EQ(at(shown, kWindowW / 2, kWindowH / 2), 0xffff0000u);
    EXPECT_EQ(at(shown, kWindowW - 3, kWindowH / 2), 0xff000000u);
}

// A back buffer of the window's size: the device draws it straight into the
// window from the frame after a present, and must give every pixel (alpha
// too) the value a target of that size gets from the same drawing.
class GlWindowBackTest : public GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const char* driver = SDL_GetCurrentVideoDriver();
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (driver == nullptr || std::string(driver) != "x11" || renderer == nullptr ||
            std::strstr(renderer, "llvmpipe") == nullptr) {
            GTEST_SKIP() << "the window is the back buffer on X with the software renderer only";
        }
        ASSERT_TRUE(dev_->Reset(Params(kWindowW, kWindowH)));
        twin_ = dev_->CreateTexture(kWindowW, kWindowH, TextureUsage::RenderTarget);
        texels_ = dev_->CreateTexture(kTwinSize, kTwinSize, TextureUsage::Managed);
        copied_ = dev_->CreateTexture(kTwinSize, kTwinSize, TextureUsage::RenderTarget);
        FillEveryAlpha(texels_, 7);
        CopyToTarget(texels_, copied_);
        NextFrame();
    }

    void NextFrame() {
        dev_->EndScene();
        ASSERT_TRUE(dev_->Present());
        dev_->BeginScene();
    }

    // The first part of a scene: clears, a viewport, triangles off the
    // pixel grid, lines and points.
    void DrawFirstPart(TextureId target) {
        ASSERT_TRUE(dev_->SetRenderTarget(target));
        dev_->Clear(0x80203040u);
        const Rect rects[] = {{3, 5, 40, 9}, {100, 80, kWindowW, kWindowH}};
        dev_->Clear(kClearTarget, 0xc0a0b0c0u, 1.0f, rects);
        PlainColourStates();
        dev_->SetZEnable(false);
        const std::array<VertexC, 3> tri = {{{10.3f, 60.7f, 0.0f, 1.0f, 0xffff0000u, 0, 0},
                                             {70.5f, 12.5f, 0.0f, 1.0f, 0x8000ff00u, 0, 0},
                                             {90.25f, 90.0f, 0.0f, 1.0f, 0xff0000ffu, 0, 0}}};
        ASSERT_TRUE(dev_->DrawUP<VertexC>(PrimitiveType::TriangleList, 1, tri));
        dev_->SetViewport({20, 30, 50, 40, 0.0f, 1.0f});
        DrawQuad(QuadC(0.0f, 0.0f, 127.5f, 95.5f, 0x6000ffffu));
        dev_->SetViewport({0, 0, kWindowW, kWindowH, 0.0f, 1.0f});
        const std::array<VertexD, 5> strip = {{{4.0f, 90.0f, 0.0f, 1.0f, 0xffffffffu},
                                               {60.5f, 70.25f, 0.0f, 1.0f, 0xffff00ffu},
                                               {61.0f, 20.0f, 0.0f, 1.0f, 0xff00ff00u},
                                               {120.0f, 21.5f, 0.0f, 1.0f, 0xffffff00u},
                                               {110.0f, 94.0f, 0.0f, 1.0f, 0xff808080u}}};
        ASSERT_TRUE(dev_->DrawUP<VertexD>(PrimitiveType::LineStrip, 4, strip));
        ASSERT_TRUE(dev_->DrawUP<VertexD>(PrimitiveType::PointList, 5, strip));
    }

    // The rest: texels blended by their alpha, filtered off the grid, a
    // target copied onto whole pixels, and a blend by the target's alpha.
    void DrawSecondPart() {
        dev_->SetTexture(texels_);
        dev_->SetStageMode(StageMode::Modulate);
        dev_->SetFilter(TexFilter::Linear);
        dev_->SetBlendFunc(Blend::SrcAlpha, Blend::InvSrcAlpha);
        DrawListQuad(QuadC(40.3f, 50.6f, 72.3f, 82.6f, 0xffffffffu));
        dev_->SetTexture(copied_);
        dev_->SetFilter(TexFilter::Point);
        dev_->SetBlendFunc(Blend::One, Blend::Zero);
        DrawListQuad(QuadC(99.5f, 9.5f, 99.5f + kTwinSize, 9.5f + kTwinSize, 0xffffffffu));
        dev_->SetTexture({});
        dev_->SetStageMode(StageMode::Diffuse);
        dev_->SetBlendFunc(Blend::DestAlpha, Blend::InvDestAlpha);
        DrawQuad(QuadC(0.0f, 0.0f, 127.5f, 95.5f, 0xff3060f0u));
    }

    static void ExpectSamePixels(const Image& actual, const Image& expected) {
        ASSERT_EQ(actual.width, expected.width);
        ASSERT_EQ(actual.height, expected.height);
        int differ = 0;
        for (int y = 0; y < actual.height; ++y) {
            for (int x = 0; x < actual.width; ++x) {
                if (actual.At(x, y) == expected.At(x, y)) continue;
                if (++differ <= 5) {
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << actual.At(x, y)
                                  << ", expected " << expected.At(x, y);
                }
            }
        }
        EXPECT_EQ(differ, 0);
    }

    TextureId twin_;
    TextureId texels_;
    TextureId copied_;
};

TEST_F(GlWindowBackTest, TheWindowGetsThePixelsATargetGets) {
    ASSERT_TRUE(dev_->DrawsIntoWindow());
    DrawFirstPart(kBackBuffer);
    DrawSecondPart();
    EXPECT_TRUE(dev_->DrawsIntoWindow());
    const Image window = Read();
    DrawFirstPart(twin_);
    DrawSecondPart();
    ExpectSamePixels(window, Read(twin_));
}

TEST_F(GlWindowBackTest, AFrameThatNeedsItsOwnBackBufferTakesTheWindowsPixelsAlong) {
    // Each breaks into the scene drawn on the back buffer (or its twin).
    const auto depthDraw = [this](TextureId) {
        dev_->SetZEnable(true);
        dev_->SetZFunc(CmpFunc::LessEqual);
        std::array<VertexC, 4> q = QuadC(30.5f, 20.5f, 80.5f, 60.5f, 0xff10e010u);
        for (VertexC& v : q) v.z = 0.5f;
        DrawQuad(q);
        dev_->SetZEnable(false);
    };
    const TextureId grab = dev_->CreateTexture(kWindowW, kWindowH, TextureUsage::RenderTarget);
    const TextureId twinGrab = dev_->CreateTexture(kWindowW, kWindowH, TextureUsage::RenderTarget);
    const auto copyOut = [&](TextureId from) {
        const Rect src{8, 4, 72, 60};
        const Rect dst{0, 0, 64, 56};
        ASSERT_TRUE(dev_->StretchRect(from, &src, from ? twinGrab : grab, &dst));
    };
    const struct {
        const char* what;
        std::function<void(TextureId)> breakIn;
    } cases[] = {{"a draw with depth", depthDraw}, {"a copy out of it", copyOut}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dev_->DrawsIntoWindow());
        DrawFirstPart(kBackBuffer);
        c.breakIn(kBackBuffer);
        EXPECT_FALSE(dev_->DrawsIntoWindow());
        DrawSecondPart();
        const Image back = Read();
        DrawFirstPart(twin_);
        c.breakIn(twin_);
        DrawSecondPart();
        ExpectSamePixels(back, Read(twin_));
        ExpectSamePixels(Read(grab), Read(twinGrab));
        // The frame after keeps its own buffer; the next is back in the window.
        NextFrame();
        EXPECT_FALSE(dev_->DrawsIntoWindow());
        NextFrame();
    }
}

TEST_F(GlWindowBackTest, ADifferentSizeOrAResetKeepsTheBackBufferOffTheWindow) {
    ASSERT_TRUE(dev_->Reset(Params(kWindowW, kWindowH)));
    EXPECT_FALSE(dev_->DrawsIntoWindow()) << "the window may have changed";
    NextFrame();
    EXPECT_TRUE(dev_->DrawsIntoWindow());
    ASSERT_TRUE(dev_->Reset(Params(kWindowW / 2, kWindowH)));
    NextFrame();
    EXPECT_FALSE(dev_->DrawsIntoWindow());
}

}  // namespace
}  // namespace plat
