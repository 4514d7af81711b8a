// The places a picture passes through, over the desktops players have: the
// frame stands centred in the back buffer whatever the offset (odd, not a
// multiple of the scale), the first target's unscaled playfield layers grow
// into the frame by the composition's scaling about its centre, and the
// targets hold every frame point at the texture coordinates the meshes and
// compositions sample.
#include "core/screenspace.h"

#include <gtest/gtest.h>

#include <ostream>

#include "core/appwindow.h"

namespace {

struct Desktop {
    const char* name;
    WindowLayout layout;
    float scale;
    int offsetX, offsetY;
};

void PrintTo(const Desktop& d, std::ostream* os) {
    *os << d.name;
}

WindowLayout DotByDot(int width, int height) {
    return appLayoutForMode(kModeDotByDot, width, height, true);
}

// A layout no desktop chooses today: scale 3 in a back buffer one pixel
// wider and taller than centring evenly allows.
WindowLayout ScaleThree() {
    WindowLayout l;
    l.scale = 3.0f;
    l.backBufferWidth = 1920;
    l.backBufferHeight = 1440;
    l.renderWidth = 2561;
    l.renderHeight = 1441;
    return l;
}

const Desktop kDesktops[] = {
    {"Window640", appLayoutForMode(kModeWindow640, 1920, 1080, false), 1.0f, 0, 0},
    {"Window960", appLayoutForMode(kModeWindow960, 1920, 1080, false), 1.5f, 0, 0},
    {"Dot1280x720", DotByDot(1280, 720), 1.5f, 160, 0},
    {"Dot1366x768", DotByDot(1366, 768), 1.5f, 203, 24},
    {"Dot1367x769", DotByDot(1367, 769), 1.5f, 203, 24},
    {"Dot1600x900", DotByDot(1600, 900), 1.5f, 320, 90},
    {"Dot1920x1080", DotByDot(1920, 1080), 2.0f, 320, 60},
    {"Dot1920x1200", DotByDot(1920, 1200), 2.0f, 320, 120},
    {"Dot2560x1080", DotByDot(2560, 1080), 2.0f, 640, 60},
    {"Dot2560x1440", DotByDot(2560, 1440), 2.0f, 640, 240},
    {"Dot3440x1440", DotByDot(3440, 1440), 2.0f, 1080, 240},
    {"Dot3840x2160", DotByDot(3840, 2160), 2.0f, 320, 60},
    {"Stretched1366x768", appLayoutForMode(kModeStretched, 1366, 768, true), 1.5f, 160, 0},
    {"Scale3", ScaleThree(), 3.0f, 320, 0},
};

class ScreenSpaceTest : public testing::TestWithParam<Desktop> {};

TEST_P(ScreenSpaceTest, TheFrameStandsCentredInTheBackBuffer) {
    const Desktop& d = GetParam();
    const ScreenSpace space(d.layout);
    EXPECT_EQ(space.Scale(), d.scale);
    EXPECT_EQ(space.OffsetX(), d.offsetX);
    EXPECT_EQ(space.OffsetY(), d.offsetY);
    // The logical screen's corners: the frame's, and where the back buffer
    // has them, the same margin (a pixel more on the far side at most) on
    // both sides.
    const FVector near = space.BufferOf(space.FrameOf(kLogicalScreen.TopLeft()));
    const FVector far = space.BufferOf(space.FrameOf(kLogicalScreen.BottomRight()));
    EXPECT_EQ(far.x - near.x, static_cast<float>(space.FrameWidth()));
    EXPECT_EQ(far.y - near.y, static_cast<float>(space.FrameHeight()));
    const float rightMargin = static_cast<float>(space.BufferWidth()) - far.x;
    const float bottomMargin = static_cast<float>(space.BufferHeight()) - far.y;
    EXPECT_GE(rightMargin - near.x, 0.0f);
    EXPECT_LE(rightMargin - near.x, 1.0f);
    EXPECT_GE(bottomMargin - near.y, 0.0f);
    EXPECT_LE(bottomMargin - near.y, 1.0f);
}

TEST_P(ScreenSpaceTest, PointsComeBackFromEverySpace) {
    const ScreenSpace space(GetParam().layout);
    for (const FVector p : {FVector{0.0f, 0.0f, 0.0f}, FVector{639.0f, 479.0f, 3.0f},
                            FVector{224.5f, 16.25f, -1.0f}, FVector{-40.0f, 500.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        const FVector logical = space.LogicalOf(space.FrameOf(p));
        EXPECT_FLOAT_EQ(logical.x, p.x);
        EXPECT_FLOAT_EQ(logical.y, p.y);
        EXPECT_EQ(logical.z, p.z);
        const FVector frame = space.FrameOfBuffer(space.BufferOf(p));
        EXPECT_EQ(frame.x, p.x);
        EXPECT_EQ(frame.y, p.y);
        const FVector back = space.LogicalOfUnscaled(space.UnscaledOf(p));
        EXPECT_EQ(back.x, p.x);
        EXPECT_EQ(back.y, p.y);
        const FVector share = space.FrameOfShare(space.FrameShareOf(space.FrameOf(p)));
        EXPECT_FLOAT_EQ(share.x, space.FrameOf(p).x);
        EXPECT_FLOAT_EQ(share.y, space.FrameOf(p).y);
    }
}

// The composition into the second target draws the first, a frame-sized
// rectangle from its corner, scaled by the render scale about the frame's
// centre: a point of the unscaled layers lands where the frame has it.
TEST_P(ScreenSpaceTest, UnscaledLayersGrowIntoTheFrame) {
    const ScreenSpace space(GetParam().layout);
    const float cx = static_cast<float>(space.FrameWidth()) / 2.0f;
    const float cy = static_cast<float>(space.FrameHeight()) / 2.0f;
    for (const FVector p : {kLogicalScreen.TopLeft(), kLogicalScreen.BottomRight(),
                            kFieldInTargets.TopCentre(), FVector{100.0f, 300.0f, 0.0f}}) {
        const FVector u = space.UnscaledOf(p);
        const FVector f = space.FrameOf(p);
        EXPECT_FLOAT_EQ((u.x - cx) * space.Scale() + cx, f.x);
        EXPECT_FLOAT_EQ((u.y - cy) * space.Scale() + cy, f.y);
    }
    // The playfield's top centre: the first screen origin in the unscaled
    // layers, the second in the frame, both where the centred field is.
    const FVector fieldTop = space.UnscaledOf(kFieldInTargets.TopCentre());
    EXPECT_EQ(static_cast<float>(space.FieldOriginX()), fieldTop.x);
    EXPECT_EQ(static_cast<float>(space.FieldOriginY()), fieldTop.y);
    const FVector inFrame = space.FieldOriginInFrame();
    EXPECT_FLOAT_EQ(inFrame.x, space.FrameOf(kFieldInTargets.TopCentre()).x);
    EXPECT_FLOAT_EQ(inFrame.y, space.FrameOf(kFieldInTargets.TopCentre()).y);
    const FVector field{-100.0f, 200.0f, 0.0f};
    const FVector again = space.FrameOfFieldInTargets(
        space.FieldOfUnscaled(space.UnscaledOf(kFieldInTargets.TopCentre().Add(field))));
    EXPECT_FLOAT_EQ(again.x, space.FrameOf(kFieldInTargets.TopCentre().Add(field)).x);
    EXPECT_FLOAT_EQ(again.y, space.FrameOf(kFieldInTargets.TopCentre().Add(field)).y);
}

// A target has the back buffer's size and holds the frame from its corner:
// the frame's far corner is sampled at the frame's share of the target, and
// a point half-way across at half that.
TEST_P(ScreenSpaceTest, TargetsHoldTheFrameFromTheirCorner) {
    const ScreenSpace space(GetParam().layout);
    const FVector far = space.UvOfFrame(space.FrameOf(kLogicalScreen.BottomRight()));
    EXPECT_FLOAT_EQ(far.x, static_cast<float>(space.FrameWidth()) / space.BufferWidth());
    EXPECT_FLOAT_EQ(far.y, static_cast<float>(space.FrameHeight()) / space.BufferHeight());
    EXPECT_LE(far.x, 1.0f);
    EXPECT_LE(far.y, 1.0f);
    const FVector middle = space.UvOfFrame(space.FrameOf({320.0f, 240.0f, 0.0f}));
    EXPECT_FLOAT_EQ(middle.x, far.x / 2.0f);
    EXPECT_FLOAT_EQ(middle.y, far.y / 2.0f);
}

TEST_P(ScreenSpaceTest, UnitsScaleToTheFrame) {
    const ScreenSpace space(GetParam().layout);
    EXPECT_EQ(space.FramePixelsPer(LayoutUnit::Pixel), 1.0f);
    EXPECT_EQ(space.FramePixelsPer(LayoutUnit::Logical), space.Scale());
    EXPECT_EQ(space.FramePixelsPer(LayoutUnit::Half) * 2.0f, space.Scale());
    const FVector half = space.UnitsOf(space.FrameOf({100.0f, 50.0f, 0.0f}), LayoutUnit::Half);
    EXPECT_FLOAT_EQ(half.x, 200.0f);
    EXPECT_FLOAT_EQ(half.y, 100.0f);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScreenSpaceTest, testing::ValuesIn(kDesktops),
                         [](const testing::TestParamInfo<Desktop>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
