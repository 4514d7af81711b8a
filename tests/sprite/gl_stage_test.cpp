// The stage's drawing on real pixels: world-space sprites under a known
// camera, fog on the device and on billboards, a vertex strip and the
// primitive families, each compared with where and how the CPU works out they
// should land. They run only with QELO_GL_TESTS=1 (under xvfb-run).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/mother.h"
#include "platform/gfx_math.h"
#include "platform/sdl/gl_device.h"
#include "sprite/sprtlib.h"
#include "support/gl_window.h"
#include "support/golden.h"
#include "support/sprite_fixture.h"
#include "tools/format/image_builder.h"

namespace {

using golden::Channel;
using golden::kBlack;
using golden::kBlue;
using golden::kGreen;
using golden::kRed;
using golden::kWhite;
using golden::RgbNear;

constexpr int kStageW = 320;
constexpr int kStageH = 240;

// A 64 x 64 picture of four quarters: red, green / blue, white.
plat::Image QuarterImage() {
    plat::Image image;
    image.Reset(64, 64, 0);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            image.Row(y)[x] = y < 32 ? (x < 32 ? kRed : kGreen) : (x < 32 ? kBlue : kWhite);
        }
    }
    return image;
}

// The sprite manager drawing through the OpenGL device into a kStageW x kStageH target,
// the stage camera's view covering it.
class GlStageTest : public SpriteTest {
  protected:
    static constexpr int kSlot = 2;

    void SetUp() override {
        SpriteTest::SetUp();
        if (!GlTestsEnabled()) GTEST_SKIP() << kGlTestsSkipped;
        SDL_GLContext context = nullptr;
        ASSERT_TRUE(OpenGlTestWindow("stage test", 160, 120, window_, context));
        auto gl_device = std::make_unique<plat::GlDevice>(window_, context, plat::PresentParams());
        ASSERT_TRUE(gl_device->Initialized());
        gl_ = gl_device.get();
        device = nullptr;  // the recording device goes
        g_mother.device = std::move(gl_device);
        manager->InitDevice();
        gl_->BeginScene();
        for (int i = 0; i < MotherInf::kViewCount; ++i) savedViews_[i] = g_mother.views[i];
        g_mother.zWriteState = 255;
        g_mother.fogState = 255;
        manager->ForgetDeviceStates();

        target_ = gl_->CreateTexture(kStageW, kStageH, plat::TextureUsage::RenderTarget);
        ASSERT_TRUE(target_);
        ASSERT_TRUE(gl_->SetRenderTarget(target_));
        gl_->Clear(kBlack);

        AnmFile file;
        AnmEntry quarters = AnmEntry::Embedded(QuarterImage());
        quarters.AddSprite(0, 0, 64, 64);
        quarters.AddScript(ShowScript(0));
        file.Add(std::move(quarters));
        AnmEntry white = PictureEntry(16, 16, kWhite);
        white.AddScript(ShowScript(1));
        file.Add(std::move(white));
        group_ = LoadAnm(kSlot, "stage.anm", file);
        ASSERT_NE(group_, nullptr);
    }

    void TearDown() override {
        if (gl_ != nullptr) {
            for (int i = 0; i < MotherInf::kViewCount; ++i) g_mother.views[i] = savedViews_[i];
            gl_->SetRenderTarget(plat::kBackBuffer);
            if (target_) gl_->ReleaseTexture(target_);
        }
        g_mother.zWriteState = 255;
        g_mother.fogState = 255;
        SpriteTest::TearDown();  // textures go before the device
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }

    // The stage camera: the eye at `eye` looking along `look`, screen y down
    // along world +y, fog from `near` to `far`, over the whole target.
    void Camera(FVector eye, FVector look, float fogNear, float fogFar, uint32_t fog) {
        ViewInf& v = g_mother.views[MotherInf::kStageCameraView];
        v = ViewInf{};
        v.position = eye;
        v.direction = look;
        v.up = {0, -1, 0};
        v.viewport = {0, 0, kStageW, kStageH, 0.0f, 1.0f};
        v.clipRight = kStageW, v.clipBottom = kStageH;  // batched quads outside it are culled
        v.fog.Set(fogNear, fogFar, fog);
        g_mother.ApplyCameraRecord(v);
        gl_->SetFog(v.fog.Word(), fogNear, fogFar);
        manager->BeginFrame();
    }
    const ViewInf& View() const { return g_mother.views[MotherInf::kStageCameraView]; }

    // Where a world point lands in the target.
    plat::Vec3 Screen(plat::Vec3 p) const {
        return plat::Project(p, plat::Multiply(View().view, View().projection), View().viewport);
    }

    SprtInf* World(int script, int type, FVector at) {
        SprtInf* s = Create(group_, script);
        if (s == nullptr) return nullptr;
        s->renderType = static_cast<uint8_t>(type);
        s->SetOriginMode(0);
        s->pos = at;
        return s;
    }

    plat::Image Read() {
        manager->Flush();
        plat::Image image;
        EXPECT_TRUE(gl_->ReadBack(target_, image));
        return image;
    }

    static uint32_t At(const plat::Image& image, plat::Vec3 p) {
        const int x = std::clamp(static_cast<int>(p.x), 0, image.width - 1);
        const int y = std::clamp(static_cast<int>(p.y), 0, image.height - 1);
        return image.At(x, y);
    }

    SDL_Window* window_ = nullptr;
    plat::GlDevice* gl_ = nullptr;
    plat::TextureId target_{};
    SprtGroupInf* group_ = nullptr;

  private:
    ViewInf savedViews_[MotherInf::kViewCount];
};

// A device-transformed quad, tilted back about x and turned about z, lands
// where the camera projects its corners, each quarter of its picture in its
// own corner (neither mirrored nor upside down), nothing drawn around it.
TEST_F(GlStageTest, DeviceQuadsLandWhereTheCameraProjectsThem) {
    Camera({0, -150, -500}, {0, 0.3f, 1}, 5000, 6000, kBlack);
    const FVector pos{20, 10, 40};
    const float tilt = 0.5f, turn = 0.3f;
    SprtInf* s = World(0, 8, pos);
    ASSERT_NE(s, nullptr);
    s->rotation = {tilt, 0.0f, turn};
    ASSERT_EQ(s->RotationOrder(), 0);  // x, then y, then z
    ASSERT_EQ(manager->DrawSprt(s), 0);
    const plat::Image image = Read();

    // A point of the picture (its centre 0, 0; 64 units across) in the world.
    const plat::Matrix world =
        plat::Multiply(plat::Multiply(plat::RotationX(tilt), plat::RotationZ(turn)),
                       plat::Translation(pos.x, pos.y, pos.z));
    const auto at = [&](float x, float y) {
        const plat::Vec4 w = plat::Transform({x, y, 0.0f, 1.0f}, world);
        return Screen({w.x, w.y, w.z});
    };
    struct Case {
        float x, y;
        uint32_t color;
    };
    const Case cases[] = {
        {-16, -16, kRed}, {16, -16, kGreen}, {-16, 16, kBlue}, {16, 16, kWhite},   {-42, 0, kBlack},
        {42, 0, kBlack},  {0, -42, kBlack},  {0, 42, kBlack},  {-42, -42, kBlack}, {42, 42, kBlack},
    };
    for (const Case& c : cases) {
        const plat::Vec3 p = at(c.x, c.y);
        EXPECT_TRUE(RgbNear(At(image, p), c.color, 8))
            << c.x << ", " << c.y << " at " << p.x << ", " << p.y;
    }
}

// The device fogs transformed vertices linearly by their depth in the view:
// untouched before the fog starts, the fog's colour beyond its end.
TEST_F(GlStageTest, DeviceFogFollowsTheLinearFormula) {
    constexpr float kNear = 300, kFar = 1300;
    constexpr uint32_t kFog = 0xFF206080u;
    Camera({0, 0, 0}, {0, 0, 1}, kNear, kFar, kFog);
    const float depths[] = {200, 550, 800, 1050, 1500};
    std::vector<plat::Vec3> centres;
    for (size_t i = 0; i < std::size(depths); ++i) {
        // Side by side along x, each far enough out to be seen apart.
        const float x = (static_cast<float>(i) - 2.0f) * depths[i] * 0.12f;
        SprtInf* s = World(1, 15, {x, 0, depths[i]});
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(manager->DrawSprt(s), 0);
        centres.push_back(Screen({x, 0, depths[i]}));
    }
    const plat::Image image = Read();
    for (size_t i = 0; i < centres.size(); ++i) {
        const float keep = std::clamp((kFar - depths[i]) / (kFar - kNear), 0.0f, 1.0f);
        uint32_t want = kBlack;
        for (int shift = 0; shift < 24; shift += 8) {
            const float c = 255.0f * keep + static_cast<float>(Channel(kFog, shift)) * (1 - keep);
            want |= static_cast<uint32_t>(std::lround(c)) << shift;
        }
        EXPECT_TRUE(RgbNear(At(image, centres[i]), want, 3)) << "depth " << depths[i];
    }
}

// A fogged billboard takes the fog's colour in proportion to its distance from
// the eye, and fades by the cube of that proportion.
TEST_F(GlStageTest, FoggedBillboardsBlendTowardsTheFog) {
    constexpr float kNear = 100, kFar = 1100;
    constexpr uint32_t kFog = 0xFF604020u;
    Camera({0, 0, -600}, {0, 0, 1}, kNear, kFar, kFog);
    const float distances[] = {80, 350, 600, 850};  // the first before the fog
    std::vector<plat::Vec3> centres;
    for (size_t i = 0; i < std::size(distances); ++i) {
        const float x = (static_cast<float>(i) - 1.5f) * 0.15f * distances[i];
        const FVector at{x, 0, distances[i] - 600};
        SprtInf* s = World(1, 6, at);
        ASSERT_NE(s, nullptr);
        s->color = kWhite;
        ASSERT_EQ(manager->DrawSprt(s), 0) << distances[i];
        centres.push_back(Screen({at.x, at.y, at.z}));
    }
    const plat::Image image = Read();
    for (size_t i = 0; i < centres.size(); ++i) {
        const float d =
            std::hypot(0.15f * distances[i] * (static_cast<float>(i) - 1.5f), distances[i]);
        const float t = std::clamp((d - kNear) / (kFar - kNear), 0.0f, 1.0f);
        const float alpha = 1.0f - t * t * t;
        uint32_t want = kBlack;
        for (int shift = 0; shift < 24; shift += 8) {
            const float fogged = 255.0f + (static_cast<float>(Channel(kFog, shift)) - 255.0f) * t;
            want |= static_cast<uint32_t>(std::lround(fogged * alpha)) << shift;
        }
        EXPECT_TRUE(RgbNear(At(image, centres[i]), want, 4)) << "distance " << d;
    }
}

// A vertex strip runs its texture from its top vertices to its bottom ones
// (the right way up) and shades between its vertex colours.
TEST_F(GlStageTest, StripsMapTheirPictureAndColours) {
    Camera({0, 0, -600}, {0, 0, 1}, 5000, 6000, kBlack);
    SprtInf* s = Create(group_, 0);
    ASSERT_NE(s, nullptr);
    s->renderType = 9;
    s->SetOriginMode(0);
    s->vars[0] = 3;  // three pairs
    auto* v = static_cast<sprtVERTEXC*>(s->AllocUserData(6 * sizeof(sprtVERTEXC)));
    ASSERT_NE(v, nullptr);
    // Columns at x 40, 120 and 200; the left two white, the right one black.
    // u runs over the left half of the picture (red over blue).
    const float u0 = s->cornerUV[0][0], u1 = (s->cornerUV[0][0] + s->cornerUV[1][0]) / 2.0f;
    const float vt = s->cornerUV[0][1], vb = s->cornerUV[2][1];
    const float xs[3] = {40, 120, 200};
    const uint32_t colours[3] = {kWhite, kWhite, kBlack};
    for (int i = 0; i < 3; ++i) {
        const float u = u0 + (u1 - u0) * static_cast<float>(i) / 2.0f;
        v[2 * i] = {xs[i], 40, 0, 1, colours[i], u, vt};
        v[2 * i + 1] = {xs[i], 200, 0, 1, colours[i], u, vb};
    }
    ASSERT_EQ(manager->DrawSprt(s), 0);
    const plat::Image image = Read();
    struct Case {
        int x, y;
        uint32_t color;
    };
    const Case cases[] = {
        {80, 60, kRed},          {80, 180, kBlue},  // the picture's top and bottom
        {140, 60, 0xFFBF0000u},                     // a quarter of the way to black
        {180, 180, 0xFF000040u},                    // three quarters of the way
        {20, 120, kBlack},       {220, 120, kBlack}, {80, 30, kBlack}, {80, 210, kBlack},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(RgbNear(image.At(c.x, c.y), c.color, 10)) << c.x << ", " << c.y;
    }
}

// One shape of each primitive family (triangles as a list and as a fan,
// lines, a line strip, points, a ring strip, a turned ellipse, a polygon and
// a thick polyline) where its geometry puts it.
TEST_F(GlStageTest, PrimitivesOfEachFamilyLandOnTheirGeometry) {
    Camera({0, 0, -600}, {0, 0, 1}, 5000, 6000, kBlack);
    ViewInf& view = g_mother.views[MotherInf::kStageCameraView];
    view.originX = view.originY = 0;
    manager->viewOriginX = manager->viewOriginY = 0;
    ASSERT_EQ(manager->FillRect(40, 40, 40, 20, 0.0f, kRed, kRed, 0, 0), 0);
    ASSERT_EQ(manager->FillTriangle(120, 40, 40, 40, 0.0f, kGreen, kGreen, 0, 0), 0);
    ASSERT_EQ(manager->FillCircle(200, 40, 20, 0.0f, 32, kBlue, kBlue), 0);
    ASSERT_EQ(manager->DrawLine(40, 120, 60, 0.0f, kWhite, kWhite, 0), 0);
    ASSERT_EQ(manager->CircleOutline(120, 120, 20, 0.0f, 32, kGreen), 0);
    ASSERT_EQ(manager->DrawPoint(200.5f, 120.5f, kRed), 0);
    ASSERT_EQ(manager->DrawRing(80, 190, 30, 10, 0.0f, 32, kBlue, kBlue), 0);
    // An ellipse turned a quarter: 15 across, 40 down.
    ASSERT_EQ(manager->FillEllipse(170, 190, 40, 15, 1.5707964f, 32, kRed, kRed), 0);
    const FVector2 corner[3] = {{0, 0}, {50, 0}, {0, 50}};
    const uint32_t greens[3] = {kGreen, kGreen, kGreen};
    ASSERT_EQ(manager->FillPolygon(3, 250, 20, corner, greens), 0);
    const FVector2 path[3] = {{0, 0}, {50, 0}, {50, 50}};
    const uint32_t whites[3] = {kWhite, kWhite, kWhite};
    ASSERT_EQ(manager->DrawThickPolyline(3, 240, 120, path, whites, 8.0f, false), 0);
    const plat::Image image = Read();

    // The circle's and ring's rims are polygons: points are tested well
    // inside and outside their edges.
    const auto onCircle = [](float cx, float cy, float r, float a) {
        return std::pair<int, int>{static_cast<int>(std::lround(cx + r * std::cos(a))),
                                   static_cast<int>(std::lround(cy + r * std::sin(a)))};
    };
    struct Case {
        const char* what;
        int x, y;
        uint32_t color;
    };
    std::vector<Case> cases = {
        {"rectangle", 40, 40, kRed},
        {"rectangle", 25, 35, kRed},
        {"rectangle", 55, 45, kRed},
        {"beside the rectangle", 63, 40, kBlack},
        {"below the rectangle", 40, 53, kBlack},
        {"triangle", 120, 40, kGreen},
        {"beside the point", 203, 120, kBlack},
        {"circle", 200, 40, kBlue},
        {"line", 40, 120, kWhite},
        {"line", 65, 120, kWhite},
        {"beside the line", 40, 124, kBlack},
        {"past the line", 75, 120, kBlack},
        {"inside the outline", 120, 120, kBlack},
        {"ring's hole", 80, 190, kBlack},
        {"ellipse", 170, 160, kRed},
        {"ellipse", 170, 220, kRed},
        {"ellipse", 160, 190, kRed},
        {"beside the ellipse", 150, 190, kBlack},
        {"beside the ellipse", 190, 190, kBlack},
        {"below the ellipse", 170, 236, kBlack},
        {"polygon", 260, 30, kGreen},
        {"polygon", 270, 35, kGreen},
        {"past the polygon's edge", 290, 60, kBlack},
        {"polyline", 265, 120, kWhite},
        {"polyline", 290, 160, kWhite},
        {"beside the polyline", 265, 126, kBlack},
        {"inside the polyline's bend", 270, 150, kBlack},
    };
    for (float a = 0.1f; a < 6.2f; a += 0.7f) {
        const auto [ox, oy] = onCircle(200, 40, 24, a);
        cases.push_back({"outside the circle", ox, oy, kBlack});
        const auto [ix, iy] = onCircle(200, 40, 16, a);
        cases.push_back({"circle", ix, iy, kBlue});
        // The ring runs half its thickness either side of its radius.
        const auto [rx, ry] = onCircle(80, 190, 30, a);
        cases.push_back({"ring", rx, ry, kBlue});
        const auto [hx, hy] = onCircle(80, 190, 21, a);
        cases.push_back({"ring's hole", hx, hy, kBlack});
        const auto [px, py] = onCircle(80, 190, 39, a);
        cases.push_back({"outside the ring", px, py, kBlack});
    }
    for (const Case& c : cases) {
        EXPECT_TRUE(RgbNear(image.At(c.x, c.y), c.color, 8)) << c.what << " " << c.x << ", " << c.y;
    }
    // The point lights its own pixel (or a neighbour, by the rounding of the
    // pixel centre), and only that one.
    int points = 0;
    for (int y = 118; y <= 122; ++y) {
        for (int x = 198; x <= 202; ++x) points += RgbNear(image.At(x, y), kRed, 40) ? 1 : 0;
    }
    EXPECT_EQ(points, 1);
    // The outline: some pixel of each short arc of its rim is lit.
    for (float a = 0.2f; a < 6.2f; a += 0.5f) {
        bool lit = false;
        for (int r = 18; r <= 22 && !lit; ++r) {
            const auto [x, y] = onCircle(120, 120, static_cast<float>(r), a);
            lit = RgbNear(image.At(x, y), kGreen, 40);
        }
        EXPECT_TRUE(lit) << "the outline at angle " << a;
    }
}

}  // namespace
