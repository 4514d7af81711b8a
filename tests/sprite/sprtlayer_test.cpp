// Draw layers: which layer draws a sprite, the per-layer callbacks in the
// drawing chain, and the camera cache of the layer ranges.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "core/func.h"
#include "core/main.h"
#include "core/mother.h"
#include "sprite/sprtlib.h"
#include "support/sprite_fixture.h"

namespace {

constexpr int kCreateOverlay = 0x4;

class DrawLayerTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        g_mother.SetupViews();
        group = LoadAnm(1, "layer.anm", PictureFile({ShowScript()}));
        ASSERT_NE(group, nullptr);
    }

    // A sprite of the main list (or the overlay list) on the layer.
    SprtInf* On(int layer, bool overlay = false) {
        // The layer is written directly and not through SetLayer, so the sprite keeps the origin
        // and resolution modes it was created with. The result is null when Create fails.
        SprtInf* s = Create(group, 0, nullptr, overlay ? kCreateOverlay : 0);
        if (s != nullptr) s->layer = layer;
        return s;
    }

    // The layers (0..51) whose drawing takes the sprites gathered so far.
    std::vector<int> LayersDrawing() {
        std::vector<int> layers;
        for (int layer = 0; layer < kLayerCount; ++layer) {
            const uint32_t before = manager->drawnSprites;
            manager->DrawLayer(layer);
            if (manager->drawnSprites != before) layers.push_back(layer);
        }
        return layers;
    }

    SprtGroupInf* group = nullptr;
};

TEST_F(DrawLayerTest, EachSpriteIsDrawnByExactlyOneLayer) {
    // Main sprites on layers 43 to 51 fall back to an ordinary layer: 43 to 26, 44 to 29, and the
    // rest by subtracting 15, as in 47 - 15 = 32. Overlay sprites go the other way, 26 to 43 and
    // 31 to 46; those on layers without a counterpart, such as 0 or 10, land on 45.
    const struct {
        bool overlay;
        int layer;
        int drawnBy;
    } cases[] = {
        {false, 0, 0},   {false, 10, 10}, {false, 36, 36}, {false, 43, 26}, {false, 44, 29},
        {false, 47, 32}, {false, 51, 36}, {false, 39, 39}, {true, 10, 45},  {true, 31, 46},
        {true, 26, 43},  {true, 29, 44},  {true, 36, 51},  {true, 45, 45},  {true, 0, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.overlay ? "overlay " : "main ") << c.layer);
        SprtInf* s = On(c.layer, c.overlay);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(LayersDrawing(), std::vector<int>{c.drawnBy});
        // A marked sprite is no longer drawn even while listed, so it cannot show up in the next
        // row.
        manager->MarkDelete(s);
    }
}

TEST_F(DrawLayerTest, SpriteMarkedForDeletionIsNotDrawnWhileStillListed) {
    SprtInf* kept = On(5);
    SprtInf* marked = On(5);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(marked, nullptr);
    manager->MarkDelete(marked);
    ASSERT_TRUE(marked->listNode.IsLinked());
    manager->DrawLayer(5);
    EXPECT_EQ(manager->drawnSprites, 1u);
}

// A cache of -1 stands for no remembered camera. An empty layer must neither apply nor cache one;
// once layer 7 has a sprite, camera 0 is applied.
TEST_F(DrawLayerTest, EmptyLayerAppliesNoCamera) {
    manager->cameraCache = -1;
    g_mother.curView = 4;
    manager->DrawLayer(7);
    EXPECT_EQ(manager->cameraCache, -1);
    EXPECT_EQ(g_mother.curView, 4);
    On(7);
    manager->DrawLayer(7);
    EXPECT_EQ(g_mother.curView, 0);
}

// DrawLayer gathers sprites in a draw list through drawNode, a link apart from listNode. Nodes
// left in it could be met again when the next layer is drawn.
TEST_F(DrawLayerTest, DrawListIsEmptyAfterwards) {
    SprtInf* s = On(12);
    manager->DrawLayer(12);
    EXPECT_TRUE(manager->ListSet()->draw.IsEmpty());
    EXPECT_FALSE(s->drawNode.IsLinked());
}

// One drawing-chain entry per drawn layer, at the priority of its place
// among the other modules' drawing; eight of them forget the camera first.
class LayerCallbackTest : public DrawLayerTest {
  protected:
    struct Probe {
        LayerCallbackTest* test;
        int priority;
    };

    // The vector is filled completely before the addresses of its elements are registered, since a
    // later push_back could move them.
    void SetUp() override {
        DrawLayerTest::SetUp();
        // One probe before every priority's own entries: it sees what the
        // entries of lower priorities did.
        for (int p = 0; p <= kMaxPriority; ++p) probes_.push_back({this, p});
        for (Probe& probe : probes_) funcAddDrawEnabled(probe.priority, &OnProbe, &probe);
    }

    static int OnProbe(void* arg) {
        auto* probe = static_cast<Probe*>(arg);
        if (!probe->test->manager) return kFuncNext;
        SprtCtrlInf& m = *probe->test->manager;
        // What a probe finds was done since the probe before it, so it is booked one priority
        // lower. Both marks are then reset; kUntouched differs from -1, so a -1 seen by the next
        // probe was written in between.
        const int below = probe->priority - 1;
        if (m.drawnSprites != 0) probe->test->drawnAt.push_back(below);
        if (m.cameraCache == -1) probe->test->resetAt.push_back(below);
        m.drawnSprites = 0;
        m.cameraCache = kUntouched;
        return kFuncNext;
    }

    static constexpr int kMaxPriority = 110;
    static constexpr int kUntouched = 12345;
    std::vector<Probe> probes_;
    std::vector<int> drawnAt;
    std::vector<int> resetAt;
};

TEST_F(LayerCallbackTest, CallbacksRunAtTheirPriorities) {
    // The 46 rows are layers 0 to 36 and 43 to 51. Layer 43 needs a case of its own below, because
    // 43 - 15 is 28 while its sprites come from layer 26.
    const struct {
        int priority;
        int layer;
    } table[] = {
        {5, 0},   {7, 1},   {9, 2},    {10, 3},   {11, 4},   {13, 5},   {16, 6},  {18, 7},
        {20, 8},  {21, 9},  {22, 10},  {24, 11},  {27, 12},  {28, 13},  {33, 14}, {34, 15},
        {37, 16}, {40, 17}, {43, 18},  {46, 19},  {49, 20},  {50, 21},  {60, 22}, {62, 23},
        {63, 43}, {64, 24}, {65, 25},  {68, 27},  {69, 28},  {72, 26},  {73, 29}, {74, 44},
        {76, 30}, {77, 45}, {78, 31},  {79, 46},  {80, 47},  {81, 32},  {82, 48}, {83, 33},
        {98, 34}, {99, 49}, {100, 35}, {101, 50}, {103, 36}, {104, 51},
    };
    ASSERT_EQ(std::size(table), 46u);
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << "layer " << row.layer);
        // Layers 43-51 take only overlay sprites (of layers 26 and 29-36).
        SprtInf* s = row.layer <= 36   ? On(row.layer)
                     : row.layer == 43 ? On(26, true)
                                       : On(row.layer - 15, true);
        ASSERT_NE(s, nullptr);
        drawnAt.clear();
        chains.RunDraw();
        EXPECT_EQ(drawnAt, std::vector<int>{row.priority});
        manager->MarkDelete(s);
    }
}

TEST_F(LayerCallbackTest, EightCallbacksForgetTheCameraFirst) {
    // Without this the first probe could report an initial -1 as a reset. No sprite is listed, so
    // no layer applies a camera that would cover a -1 before the next probe sees it.
    manager->cameraCache = kUntouched;
    chains.RunDraw();
    // Layers 3, 6, 12, 20, 43, 24, 27 and 26, by priority.
    EXPECT_EQ(resetAt, (std::vector<int>{10, 16, 27, 49, 63, 64, 68, 72}));
}

// The probes for priorities 0 to 110 are the entries that may still run, and RunDraw must count
// just these 111. They check for the missing manager themselves.
TEST_F(LayerCallbackTest, DeletingTheManagerTakesItsCallbacksOut) {
    manager.reset();
    g_sprtCtrl = nullptr;
    EXPECT_EQ(chains.RunDraw(), kMaxPriority + 1);
}

// The camera of a layer range, and the cache that keeps it from being
// applied again.
class LayerCameraTest : public DrawLayerTest {
  protected:
    void SetUp() override {
        DrawLayerTest::SetUp();
        // Differs from the 7 that the test puts into the manager, so a 5 there proves that a view
        // was applied.
        for (ViewInf& v : g_mother.views) v.quadOffsetX = 5.0f;
    }
};

TEST_F(LayerCameraTest, LayerRangesApplyTheirCameraOnceUntilForgotten) {
    constexpr int kNone = -1;
    constexpr int kUnchanged = -2;
    // A range is skipped while cameraCache holds its value. Layers 21 and 23 leave the cache alone
    // and are applied on each call; layer 41 stores 13 and is applied again all the same. Layers
    // such as 0 and 37 apply no view but still set the cache to 0, and 52 changes nothing.
    const struct {
        int layer;
        int view;    // applied on the first call; kNone: nothing
        bool again;  // applied on a second call too
        bool fogOff;
        bool threeDOff;  // z-write off, depth test always
        int cacheAfter;
    } cases[] = {
        {0, kNone, false, false, false, 0},
        {2, kNone, false, false, false, 0},
        {37, kNone, false, false, false, 0},
        {38, kNone, false, false, false, 0},
        {40, kNone, false, false, false, 0},
        {3, 0, false, true, false, 1},
        {5, 0, false, true, false, 1},
        {7, 0, false, true, false, 3},
        {11, 0, false, true, false, 3},
        {12, 0, false, true, false, 5},
        {19, 0, false, true, false, 5},
        {21, 1, true, false, true, kUnchanged},
        {23, 1, true, false, true, kUnchanged},
        {24, 4, false, false, true, 9},
        {26, 2, false, false, true, 10},
        {31, 2, false, false, true, 10},
        {43, 2, false, false, true, 10},
        {51, 2, false, false, true, 10},
        {32, 5, false, false, true, 11},
        {47, 5, false, false, true, 11},
        {41, 3, true, true, false, 13},
        {39, 3, true, true, false, kUnchanged},
        {52, kNone, false, false, false, kUnchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer);
        // A view the row does not expect, so that curView shows both an applied and a skipped
        // camera.
        const int sentinel = c.view == 4 ? 2 : 4;
        manager->cameraCache = -1;
        manager->quadOffsetX = 7.0f;
        g_mother.curView = sentinel;
        g_mother.fogState = 1;
        g_mother.zWriteState = 1;
        device->SetZFunc(plat::CmpFunc::LessEqual);

        manager->SetLayerCamera(c.layer, 0);
        EXPECT_EQ(g_mother.curView, c.view == kNone ? sentinel : c.view);
        EXPECT_EQ(g_mother.fogState, c.fogOff ? 0u : 1u);
        EXPECT_EQ(g_mother.zWriteState, c.threeDOff ? 0u : 1u);
        EXPECT_EQ(device->State().states.zFunc,
                  c.threeDOff ? plat::CmpFunc::Always : plat::CmpFunc::LessEqual);
        if (c.view != kNone) {
            // Screen layers place quads by the view origin alone.
            EXPECT_EQ(manager->quadOffsetX, c.threeDOff && c.view != 1 ? 0.0f : 5.0f);
        }
        // For layer 39 the cache value is not compared here; a test below checks its effect, that
        // layer 4 applies camera 0 afterwards.
        if (c.cacheAfter != kUnchanged) {
            EXPECT_EQ(manager->cameraCache, c.cacheAfter);
        } else if (c.layer != 39) {
            EXPECT_EQ(manager->cameraCache, -1);
        }

        g_mother.curView = sentinel;
        manager->SetLayerCamera(c.layer, 0);
        EXPECT_EQ(g_mother.curView, c.again ? c.view : sentinel);
    }
}

TEST_F(LayerCameraTest, SideMovesTheCacheOfThePlayfieldRanges) {
    manager->SetLayerCamera(7, 0);
    g_mother.curView = 4;
    // For layer 7 side 0 caches 3 and side 1 caches 4, so changing the side misses the cache and
    // camera 0 is applied again.
    manager->SetLayerCamera(7, 1);
    EXPECT_EQ(g_mother.curView, 0);
    EXPECT_EQ(manager->cameraCache, 4);
}

TEST_F(LayerCameraTest, LayerThirtyNineLeavesNoCameraForTheFirstPlayfieldLayers) {
    manager->SetLayerCamera(39, 0);
    EXPECT_EQ(g_mother.curView, 3);
    // View 3 is still current here, so a cache value matching layer 4's range would leave that
    // layer under the wrong view.
    manager->SetLayerCamera(4, 0);
    EXPECT_EQ(g_mother.curView, 0);
}

TEST_F(LayerCameraTest, DrawingLayerSevenTwiceAppliesCameraZeroOnce) {
    // Empty layers apply no camera, so both layers need a sprite. The cache then stops the second
    // camera of layer 7, while layer 21 applies view 1 both times.
    On(7);
    On(21);
    manager->cameraCache = -1;
    manager->DrawLayer(7);
    EXPECT_EQ(g_mother.curView, 0);
    g_mother.curView = 4;
    manager->DrawLayer(7);
    EXPECT_EQ(g_mother.curView, 4);
    manager->DrawLayer(21);
    EXPECT_EQ(g_mother.curView, 1);
    g_mother.curView = 4;
    manager->DrawLayer(21);
    EXPECT_EQ(g_mother.curView, 1);
}

// SetLayer: the origin and resolution modes that go with a layer.
TEST(SprtSetLayerTest, LayerSetsOriginAndResolutionModes) {
    // The layers of a row are set in turn on one sprite. In {30, 5}, 30 gives resolution 1, and 5
    // sets origin 1 without taking the resolution back, so the row ends at 1 and 1 where {3} ends
    // at 1 and 0. With kFlagOwnResolution layer 30 leaves the resolution at 0. Layer 52 is stored
    // too, with both modes at 0.
    const struct {
        std::vector<int> layers;
        bool ownResolution;
        int origin;
        int resolution;
    } cases[] = {
        {{2}, false, 0, 0},  {{3}, false, 1, 0},  {{19}, false, 1, 0}, {{20}, false, 2, 1},
        {{23}, false, 2, 1}, {{24}, false, 0, 1}, {{36}, false, 0, 1}, {{37}, false, 0, 0},
        {{42}, false, 0, 0}, {{43}, false, 0, 1}, {{51}, false, 0, 1}, {{30, 5}, false, 1, 1},
        {{30}, true, 0, 0},  {{52}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SprtInf s;
        s.Reset();
        if (c.ownResolution) s.flags |= SprtInf::kFlagOwnResolution;
        for (int layer : c.layers) s.SetLayer(layer);
        EXPECT_EQ(s.layer, c.layers.back());
        EXPECT_EQ(s.OriginMode(), c.origin) << c.layers.back();
        EXPECT_EQ(s.resolutionMode, c.resolution) << c.layers.back();
    }
}

}  // namespace
