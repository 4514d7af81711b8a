// World-space sprites under the stage camera, the coloured primitives and
// their arena, and the drift of sprites that follow the camera, on the null
// device.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/mother.h"
#include "platform/gfx_math.h"
#include "sprite/sprtlib.h"
#include "support/sprite_fixture.h"

namespace {

class Sprt3DTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        manager->InitDevice();  // as the supervisor's set-up does
        g_mother.SetupViews();
        // The stage camera: at (0, 0, -600) looking along +z.
        ViewInf& v = g_mother.views[MotherInf::kStageCameraView];
        v = g_mother.views[0];
        v.position = {0, 0, -600};
        v.direction = {0, 0, 1};
        v.up = {0, -1, 0};
        v.fog.Set(100.0f, 1100.0f, 0xFF204060u);
        g_mother.ApplyCameraRecord(v);
        group_ = LoadAnm(0, "w.anm", PictureFile({ShowScript()}));
        ASSERT_NE(group_, nullptr);
        manager->BeginFrame();
    }
    SprtInf* World(int type, FVector at) {
        SprtInf* s = Create(group_, 0);
        if (s == nullptr) return nullptr;
        s->renderType = static_cast<uint8_t>(type);
        s->SetOriginMode(0);  // world positions as they are
        s->pos = at;
        return s;
    }
    const ViewInf& Camera() const { return g_mother.views[MotherInf::kStageCameraView]; }

    SprtGroupInf* group_ = nullptr;
};

// A billboard is refused behind the eye and drawn in front of it, at its
// projected point.
TEST_F(Sprt3DTest, BillboardsRefuseDepthsOutsideZeroToOne) {
    SprtInf* s = World(4, {0, 0, 0});
    ASSERT_NE(s, nullptr);
    FVector at{};
    ASSERT_EQ(manager->CalcBillboardCorners(s, &at), 0);
    const plat::Vec3 want = plat::Project(
        {0, 0, 0}, plat::Multiply(Camera().view, Camera().projection), Camera().viewport);
    EXPECT_NEAR(at.x, want.x, 1e-3f);
    EXPECT_NEAR(at.y, want.y, 1e-3f);
    EXPECT_GT(at.z, 0.0f);
    EXPECT_LT(at.z, 1.0f);
    s->pos = {0, 0, -700};  // behind the eye
    EXPECT_EQ(manager->DrawSprtBillboard(s), -1);
    s->pos = {0, 0, 9000};  // beyond the far plane
    EXPECT_EQ(manager->DrawSprtBillboard(s), -1);
}

// Type 6 fogs its colour by the distance from the eye: untouched before the
// fog starts, part way inside it, refused once wholly in fog.
TEST_F(Sprt3DTest, FoggedBillboardsFollowTheLinearRule) {
    struct Case {
        float z;  // distance 600 + z from the eye
        int result;
        uint32_t color;
    };
    // t = (d - 100) / 1000; each of b, g, r becomes c - int((c - fog) * t);
    // alpha int(255 * (1 - t^3)).
    const Case cases[] = {
        {-550.0f, 0, 0xFFFFFFFFu},  // d 50: before the fog
        {0.0f, 0, 0xDF90A0B0u},     // d 600: t 0.5
        {500.0f, -1, 0},            // d 1100: t 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        SprtInf* s = World(6, {0, 0, c.z});
        ASSERT_NE(s, nullptr);
        s->color = 0xFFFFFFFFu;
        EXPECT_EQ(manager->DrawSprtBillboardFog(s), c.result);
        if (c.result == 0) {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(manager->quadTemplate[i].color, c.color) << i;
        }
        s->deleteMark = 1;
    }
}

// Fog distances and colours come from stage and script data unchecked. A fog
// whose end lies just below its start (or at -0 against 0) puts t far below
// 0: the rule's colours run away from the fog's and its alpha grows, each
// held to its byte; a component that is no number truncates to INT32_MIN as
// every float conversion does.
TEST_F(Sprt3DTest, FoggedBillboardsUnderExtremeFogsKeepTheirBytes) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kBelow1000 = std::nextafter(1000.0f, 0.0f);
    struct Case {
        const char* what;
        float nearZ, farZ;
        float fog[3];  // blue, green, red
        float z;       // distance 600 + z from the eye
        int result;
        uint32_t color;
    };
    // The sprite: blue 255, green 128, red 255, alpha 255.
    const Case cases[] = {
        {"end a step below start", 1000.0f, kBelow1000, {0, 255, 0}, 2400.0f, 0, 0xFFFF00FFu},
        {"end -0 against start 0", 0.0f, -0.0f, {0, 255, 255}, 0.0f, 0, 0xFFFF00FFu},
        {"start at -inf", -std::numeric_limits<float>::infinity(), 1000.0f, {0, 0, 0}, 0.0f, -1, 0},
        {"end not a number", 100.0f, kNaN, {0, 0, 0}, 0.0f, -1, 0},
        {"colour not a number", 100.0f, 1100.0f, {kNaN, 128, 1e20f}, 0.0f, 0, 0xDF008000u},
        {"ordinary fog", 100.0f, 1100.0f, {0, 0, 0}, 0.0f, 0, 0xDF804080u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewInf& v = g_mother.views[MotherInf::kStageCameraView];
        const float components[4] = {c.fog[0], c.fog[1], c.fog[2], 255.0f};
        v.fog.Set(c.nearZ, c.farZ, components);
        SprtInf* s = World(6, {0, 0, c.z});
        ASSERT_NE(s, nullptr);
        s->color = 0xFFFF80FFu;
        EXPECT_EQ(manager->DrawSprtBillboardFog(s), c.result);
        if (c.result == 0) {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(manager->quadTemplate[i].color, c.color) << i;
        }
        s->deleteMark = 1;
    }
}

// The device-transformed quad: the unit quad of its anchors, its rotations in
// the order its bits name, its translation; the texture transform is set only
// for another rectangle.
TEST_F(Sprt3DTest, DeviceQuadsTakeTheirAnchorsQuadAndRotationOrder) {
    SprtInf* s = World(8, {10, 20, 30});
    ASSERT_NE(s, nullptr);
    for (int ay = 0; ay < 3; ++ay) {
        for (int ax = 0; ax < 3; ++ax) {
            SCOPED_TRACE(ay * 3 + ax);
            s->anchorX = ax;
            s->anchorY = ay;
            device->draws.clear();
            ASSERT_EQ(manager->DrawSprt3D(s), 0);
            ASSERT_EQ(device->draws.size(), 1u);
            const auto& d = device->draws[0];
            EXPECT_EQ(d.format, plat::VertexFormat::T3);
            const float* want = manager->unitQuads[ay * 3 + ax][0];
            const plat::VertexT3 v = d.Vertex<plat::VertexT3>(0);
            EXPECT_EQ(v.x, want[0]);
            EXPECT_EQ(v.y, want[1]);
            // Left or top anchored quads start at 0, right or bottom at -256.
            EXPECT_EQ(v.x, ax == 0 ? -128.0f : ax == 1 ? 0.0f : -256.0f);
            EXPECT_EQ(v.y, ay == 0 ? -128.0f : ay == 1 ? 0.0f : -256.0f);
        }
    }

    s->anchorX = s->anchorY = 0;
    s->rotation = {0.3f, 0.0f, 0.5f};
    struct Case {
        int order;
        plat::Matrix want;
    };
    const plat::Matrix rx = plat::RotationX(0.3f), rz = plat::RotationZ(0.5f);
    const Case cases[] = {
        {0, plat::Multiply(rx, rz)},  // y is 0: skipped
        {4, plat::Multiply(rz, rx)},
        {6, plat::Matrix::Identity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        s->renderFlags[2] = static_cast<uint8_t>((s->renderFlags[2] & ~0x1c) | c.order << 2);
        ASSERT_EQ(manager->DrawSprt3D(s), 0);
        // The base matrix (the rectangle's size over the unit quad's), then
        // the rotations.
        const plat::Matrix want = plat::Multiply(s->baseMatrix, c.want);
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(s->worldMatrix.m[r][k], want.m[r][k], 1e-5f);
        }
        EXPECT_EQ(s->worldMatrix.m[3][2], 30.0f);
    }

    manager->InvalidateTransformCache();
    ASSERT_EQ(manager->DrawSprt3D(s), 0);
    EXPECT_EQ(manager->transformOwner, s->GetSprtData());
    // Another transform set behind the cache stays: the same rectangle does
    // not set the texture transform again.
    device->SetTransform(plat::TransformKind::Texture, plat::Scaling(3, 3, 3));
    device->draws.clear();
    ASSERT_EQ(manager->DrawSprt3D(s), 0);
    EXPECT_EQ(device->draws[0].state.Transform(plat::TransformKind::Texture).m[0][0], 3.0f);
    s->uvScroll.x = 0.25f;  // a scroll sets it every time
    device->draws.clear();
    ASSERT_EQ(manager->DrawSprt3D(s), 0);
    EXPECT_FLOAT_EQ(device->draws[0].state.Transform(plat::TransformKind::Texture).m[2][0],
                    s->cornerUV[0][0] + 0.25f);
}

// Primitives write their vertices into the frame's arena, one draw each; a
// full arena draws nothing more.
TEST_F(Sprt3DTest, PrimitivesWriteTheirVerticesAndStopAtAFullArena) {
    device->draws.clear();
    manager->FillRect(100, 50, 20, 10, 0.0f, 0xFF0000FFu, 0xFF00FF00u, 1, 1);
    ASSERT_EQ(device->draws.size(), 1u);
    const auto& rect = device->draws[0];
    EXPECT_EQ(rect.type, plat::PrimitiveType::TriangleStrip);
    ASSERT_EQ(rect.vertexCount, 4);
    const plat::VertexD want[4] = {{100, 50, 0, 1, 0xFF0000FFu},
                                   {120, 50, 0, 1, 0xFF00FF00u},
                                   {100, 60, 0, 1, 0xFF0000FFu},
                                   {120, 60, 0, 1, 0xFF00FF00u}};
    for (int i = 0; i < 4; ++i) {
        const plat::VertexD v = rect.Vertex<plat::VertexD>(i);
        EXPECT_EQ(v.x, want[i].x + manager->viewOriginX) << i;
        EXPECT_EQ(v.y, want[i].y + manager->viewOriginY) << i;
        EXPECT_EQ(v.color, want[i].color) << i;
    }

    // A circle of n segments: a fan of the centre and n + 1 rim points.
    device->draws.clear();
    manager->FillCircle(0, 0, 10, 0.0f, 8, 0xFFFFFFFFu, 0xFF000000u);
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(device->draws[0].type, plat::PrimitiveType::TriangleFan);
    EXPECT_EQ(device->draws[0].primitiveCount, 8);
    // Fewer than one segment: nothing.
    device->draws.clear();
    manager->FillCircle(0, 0, 10, 0.0f, 0, 0xFFFFFFFFu, 0xFF000000u);
    EXPECT_TRUE(device->draws.empty());

    // Fill the arena, then one more rectangle is dropped.
    int drawn = 0;
    for (int i = 0; i < SprtCtrlInf::kPrimArenaVertices / 4 + 10; ++i) {
        device->draws.clear();
        manager->FillRect(0, 0, 1, 1, 0.0f, ~0u, ~0u, 0, 0);
        drawn += static_cast<int>(device->draws.size());
    }
    EXPECT_LT(drawn, SprtCtrlInf::kPrimArenaVertices / 4);
    EXPECT_EQ(manager->PrimRoom(4), nullptr);
    manager->BeginFrame();
    EXPECT_NE(manager->PrimRoom(4), nullptr);
}

// A sprite with the follows-camera bit drifts by the stage camera's movement
// of the frame; others stay.
TEST_F(Sprt3DTest, CameraFollowersDriftWithTheStageCamera) {
    // Scripts still running: their end-of-frame steps apply.
    AnmScript running;
    running.Sprite(0, 0).Sprite(1000, 0).Stay(1000);
    SprtGroupInf* group = LoadAnm(1, "run.anm", PictureFile({running}));
    ASSERT_NE(group, nullptr);
    SprtInf* follower = Create(group, 0);
    SprtInf* still = Create(group, 0);
    ASSERT_NE(follower, nullptr);
    ASSERT_NE(still, nullptr);
    follower->renderFlags[1] |= 2;
    g_mother.views[MotherInf::kStageCameraView].lastMove = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        follower->RunScript();
        still->RunScript();
    }
    EXPECT_EQ(follower->ownerOffset.x, 3.0f);
    EXPECT_EQ(follower->ownerOffset.z, 9.0f);
    EXPECT_EQ(still->ownerOffset.y, 0.0f);
    g_mother.views[MotherInf::kStageCameraView].lastMove = {};
}

}  // namespace
