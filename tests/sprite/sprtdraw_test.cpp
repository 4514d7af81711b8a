// Sprite drawing on the recording device: the dispatch by render type, quad
// geometry, snapping and culling, vertex colours, batching into runs, the
// frame's vertex arena, and caller-filled strips and fans.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/mathutil.h"
#include "core/mother.h"
#include "platform/null/null_gfx.h"
#include "sprite/sprtlib.h"
#include "support/sprite_fixture.h"
#include "tools/format/anm_builder.h"

namespace {

using Record = plat::NullDevice::DrawRecord;
using plat::VertexC;

// colorMul128 counts in 128ths, so 128 is neutral and more brightens: 255 * 129 / 128 is 256 in
// whole numbers and must stop at 255. colorMul255 counts in 255ths, where 128 is about one half.
static_assert(colorMul128(255, 128) == 255);
static_assert(colorMul128(255, 129) == 255);  // clamped
static_assert(colorMul128(64, 128) == 64);
static_assert(colorMul255(255, 128) == 128);

// A sprite manager with one file in slot 3: entry 0 a 64x64 picture with
// rectangle 0 (20x10) and rectangle 1 (16x16), entry 1 a 16x16 picture with
// rectangle 2. The whole 640x480 screen is the clip rectangle.
class SprtDrawTest : public SpriteTest {
  protected:
    static constexpr int kSlot = 3;
    static constexpr int kRect20x10 = 0;
    static constexpr int kRect16 = 1;
    static constexpr int kOtherTexture = 2;

    // The view is saved before SetClip overwrites part of it. SetClip and TearDown both index the
    // views by curView, so a test that changed curView would have to set it back for the restore
    // to reach the same view.
    void SetUp() override {
        SpriteTest::SetUp();
        savedView_ = g_mother.views[g_mother.curView];
        SetClip(0, 0, 640, 480);
        g_mother.zWriteState = 255;
        g_mother.fogState = 255;
        AnmEntry first = PictureEntry(64, 64);
        // Drops the rectangle that PictureEntry brings along, so that the two added here get the
        // numbers 0 and 1. Numbering runs on through the file's entries, which makes the second
        // entry's own rectangle number 2.
        first.sprites.clear();
        first.AddSprite(0, 0, 20, 10);
        first.AddSprite(0, 0, 16, 16);
        first.AddScript(ShowScript());
        AnmFile file;
        file.Add(std::move(first));
        file.Add(PictureEntry(16, 16, 0xFF00FF00u));
        group_ = LoadAnm(kSlot, "draw.anm", file);
        ASSERT_NE(group_, nullptr);
        manager->BeginFrame();
    }
    void TearDown() override {
        g_mother.views[g_mother.curView] = savedView_;
        g_mother.zWriteState = 255;
        g_mother.fogState = 255;
        SpriteTest::TearDown();
    }

    static void SetClip(float left, float top, float right, float bottom) {
        ViewInf& view = g_mother.views[g_mother.curView];
        view.clipLeft = left, view.clipTop = top, view.clipRight = right, view.clipBottom = bottom;
    }

    // A visible, active sprite outside the manager's lists showing a rectangle.
    SprtInf& Sprite(int rect = kRect16, float x = 100.0f, float y = 100.0f) {
        // The deque keeps references to older sprites valid when another is added. Tests rely on
        // this when they hold two at once, such as a parent and its child; a vector could move the
        // first.
        SprtInf& s = sprites_.emplace_back();
        s.Reset();
        s.spriteSlot = kSlot;
        group_->SetSprite(&s, rect);
        s.pos = {x, y, 0.0f};
        return s;
    }

    // Draws the sprites and flushes the run; the draws they made.
    std::vector<Record> DrawAll(std::initializer_list<SprtInf*> list, int expectResult = 0) {
        const size_t before = device->draws.size();
        for (SprtInf* s : list) EXPECT_EQ(manager->DrawSprt(s), expectResult);
        // A quad waits in the open run until a state change or a flush, so without this the last
        // run would be absent from the result.
        manager->Flush();
        return {device->draws.begin() + static_cast<std::ptrdiff_t>(before), device->draws.end()};
    }

    // The quad's corners P0..P3 of a single-quad draw.
    static std::vector<VertexC> Corners(const Record& r) {
        // A quad is six vertices in the corner order 0, 1, 2, 2, 1, 3, so P3 is found at index 5.
        return {r.Vertex<VertexC>(0), r.Vertex<VertexC>(1), r.Vertex<VertexC>(2),
                r.Vertex<VertexC>(5)};
    }

    SprtGroupInf* group_ = nullptr;
    std::deque<SprtInf> sprites_;

  private:
    ViewInf savedView_;
};

// ---------------------------------------------------------------------------
// Dispatch

class CountingEffect : public SprtFuncBaseInf {
  public:
    CountingEffect() : SprtFuncBaseInf(nullptr) {}
    // Returns the running count, hence a value other than 0. The dispatch test still expects 0
    // from DrawSprt for drawn sprites, so the effect's result must not become the sprite's.
    int Draw() override { return ++draws; }
    int draws = 0;
};

// The rows fix the order of the refusals: a hidden sprite is turned away before its effect runs,
// while an inactive, marked or transparent one still runs it and returns -1. Transparent means
// that both colours have alpha 0, so an alpha of 1 in color2 is enough to draw; type 16 is exempt
// from that check. Types 10, 23 and 49 draw nothing but return 0, not -1.
TEST_F(SprtDrawTest, DispatchRefusesAndDrawsByRenderType) {
    const struct {
        const char* name;
        std::function<void(SprtInf&)> setup;
        int result;
        size_t draws;
        int effectDraws;
    } cases[] = {
        {"FlatQuad", [](SprtInf&) {}, 0, 1, 1},
        {"Hidden", [](SprtInf& s) { s.flags &= ~SprtInf::kFlagVisible; }, -1, 0, 0},
        {"InactiveStillRunsItsEffect", [](SprtInf& s) { s.state = 0; }, -1, 0, 1},
        {"MarkedForDeletion", [](SprtInf& s) { s.deleteMark = 1; }, -1, 0, 1},
        {"TransparentQuad", [](SprtInf& s) { s.color = 0x00FFFFFFu, s.color2 = 0; }, -1, 0, 1},
        {"SecondColourAlphaIsEnough",
         [](SprtInf& s) { s.color = 0x00FFFFFFu, s.color2 = 0x01000000u; }, 0, 1, 1},
        {"TransparentWorldQuad",
         [](SprtInf& s) { s.renderType = 8, s.color = 0x00FFFFFFu, s.color2 = 0; }, -1, 0, 1},
        {"TransparentFoggedQuad",
         [](SprtInf& s) { s.renderType = 15, s.color = 0x00FFFFFFu, s.color2 = 0; }, -1, 0, 1},
        {"TransparentPrimitiveIsNotRefused",
         [](SprtInf& s) { s.renderType = 16, s.color = 0x00FFFFFFu, s.color2 = 0; }, 0, 1, 1},
        {"Type10DrawsNothing", [](SprtInf& s) { s.renderType = 10; }, 0, 0, 1},
        {"Type23DrawsNothing", [](SprtInf& s) { s.renderType = 23; }, 0, 0, 1},
        {"Type49DrawsNothing", [](SprtInf& s) { s.renderType = 49; }, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SprtInf& s = Sprite();
        CountingEffect effect;
        s.effect = &effect;
        c.setup(s);
        device->draws.clear();
        EXPECT_EQ(manager->DrawSprt(&s), c.result) << c.name;
        manager->Flush();
        EXPECT_EQ(device->draws.size(), c.draws) << c.name;
        EXPECT_EQ(effect.draws, c.effectDraws) << c.name;
        // The sprite stays in the fixture's deque longer than the effect, which dies with this
        // iteration, so the pointer is cleared.
        s.effect = nullptr;
    }
}

TEST_F(SprtDrawTest, SpritesTurnDepthWritesOffAndFogOnlyAroundTypes15And48) {
    SprtInf& quad = Sprite();
    manager->DrawSprt(&quad);
    EXPECT_FALSE(device->State().states.zWrite);
    // Fog on for their drawing, off again after.
    for (int type : {15, 48}) {
        SprtInf& s = Sprite();
        s.renderType = static_cast<uint8_t>(type);
        // Type 48 gets vertex memory of its own first, room for three vertices. Type 15 draws
        // without it, so for that type the FreeUserData below has no block from this test to
        // release.
        if (type == 48) {
            ASSERT_NE(s.AllocUserData(3 * sizeof(sprtVERTEX3C)), nullptr);
        }
        // Switching fog on and then off starts the sprite from fog off, so fog seen in the records
        // must come from DrawSprt. The records are cleared after that, as the loop below demands
        // fog in each one left.
        g_mother.EnableFog();
        g_mother.DisableFog();
        device->draws.clear();
        EXPECT_EQ(manager->DrawSprt(&s), 0);
        manager->Flush();
        ASSERT_FALSE(device->draws.empty()) << type;
        for (const auto& draw : device->draws) EXPECT_TRUE(draw.state.states.fogEnable) << type;
        EXPECT_FALSE(device->State().states.fogEnable) << type;
        s.FreeUserData();
    }
}

// ---------------------------------------------------------------------------
// Geometry

TEST_F(SprtDrawTest, QuadCornersSnapTurnAndMoveWithTheView) {
    // The corner names belong to the unturned quad: in a turned row topLeft is where P0 lands.
    // Snapping rounds a coordinate and takes off half a pixel, after the offsets are added: in
    // SnapsAfterTheOffsets the left edge is 0.3 + 100 + 0.4 = 100.7, rounds to 101 and ends at
    // 100.5. Snapping first would give -0.5 + 100.4 = 99.9.
    const struct {
        const char* name;
        int type;
        float rotation;
        float originX, originY, offsetX, offsetY;
        FVector2 topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        // 20 x 10 centred at (10.3, 5): corners 0.3 .. 20.3 and 0 .. 10.
        {"SnappedType0",
         0,
         0,
         0,
         0,
         0,
         0,
         {-0.5f, -0.5f},
         {19.5f, -0.5f},
         {-0.5f, 9.5f},
         {19.5f, 9.5f}},
        {"UnsnappedType2", 2, 0, 0, 0, 0, 0, {0.3f, 0}, {20.3f, 0}, {0.3f, 10}, {20.3f, 10}},
        {"ViewOriginAndQuadOffset",
         2,
         0,
         100,
         50,
         1,
         2,
         {101.3f, 52},
         {121.3f, 52},
         {101.3f, 62},
         {121.3f, 62}},
        {"SnapsAfterTheOffsets",
         0,
         0,
         100,
         50,
         0.4f,
         0.5f,
         {100.5f, 50.5f},
         {120.5f, 50.5f},
         {100.5f, 60.5f},
         {120.5f, 60.5f}},
        // A quarter turn: (-10, -5) goes to (5, -10) around the centre.
        {"TurnedType1", 1, kHalfPi, 0, 0, 0, 0, {15.3f, -5}, {15.3f, 15}, {5.3f, -5}, {5.3f, 15}},
        {"TurnedType3", 3, kHalfPi, 0, 0, 0, 0, {15.3f, -5}, {15.3f, 15}, {5.3f, -5}, {5.3f, 15}},
    };
    // Much larger than the coordinates in the table, so culling cannot remove a case.
    SetClip(-1000, -1000, 1000, 1000);
    for (const auto& c : cases) {
        SprtInf& s = Sprite(kRect20x10, 10.3f, 5.0f);
        s.renderType = static_cast<uint8_t>(c.type);
        s.rotation.z = c.rotation;
        s.pos.z = 0.25f;
        manager->viewOriginX = c.originX, manager->viewOriginY = c.originY;
        manager->quadOffsetX = c.offsetX, manager->quadOffsetY = c.offsetY;
        const std::vector<Record> draws = DrawAll({&s});
        ASSERT_EQ(draws.size(), 1u) << c.name;
        const std::vector<VertexC> v = Corners(draws[0]);
        const FVector2 expected[4] = {c.topLeft, c.topRight, c.bottomLeft, c.bottomRight};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(v[i].x, expected[i].x, 1e-4f) << c.name << " corner " << i;
            EXPECT_NEAR(v[i].y, expected[i].y, 1e-4f) << c.name << " corner " << i;
            EXPECT_EQ(v[i].z, 0.25f) << c.name;
            EXPECT_EQ(v[i].rhw, 1.0f) << c.name;
        }
    }
}

TEST_F(SprtDrawTest, QuadsAreTwoTrianglesOfTheirCorners) {
    SprtInf& s = Sprite();
    const std::vector<Record> draws = DrawAll({&s});
    ASSERT_EQ(draws.size(), 1u);
    const Record& r = draws[0];
    EXPECT_EQ(r.type, plat::PrimitiveType::TriangleList);
    EXPECT_EQ(r.format, plat::VertexFormat::C);
    ASSERT_EQ(r.vertexCount, 6);
    // Both triangles wind the same way.
    const int order[6] = {0, 1, 2, 2, 1, 3};
    const std::vector<VertexC> c = Corners(r);
    // Corners reads P0 to P3 from vertices 0, 1, 2 and 5, so vertices 3 and 4 are the ones
    // compared with another vertex: they must repeat P2 and P1.
    for (int i = 0; i < 6; ++i) {
        const VertexC v = r.Vertex<VertexC>(i);
        EXPECT_EQ(v.x, c[order[i]].x) << i;
        EXPECT_EQ(v.y, c[order[i]].y) << i;
    }
}

// EmitQuad adds the view origin to quadTemplate in place and then batches it. The template is
// therefore refilled for each flags value; emitting it twice would move x from 1.2 to 11.2 and
// then to 21.2. Flag 2 keeps the colours the caller wrote, while 0 replaces them with the
// sprite's. The corners have fractions and form no rectangle, which shows that they are neither
// snapped nor squared up.
TEST_F(SprtDrawTest, EmitQuadFinishesTheTemplateAsItsCallerFilledIt) {
    SprtInf& s = Sprite();
    s.color = 0xFF00FF00u;
    manager->viewOriginX = 10.0f;
    for (int flags : {2, 0}) {
        const float corner[4][2] = {{1.2f, 2}, {31.2f, 3}, {0.2f, 40}, {33.2f, 44}};
        for (int i = 0; i < 4; ++i) {
            manager->quadTemplate[i] = {corner[i][0],
                                        corner[i][1],
                                        0.5f,
                                        0.25f,
                                        0xAA000000u + static_cast<uint32_t>(i),
                                        0,
                                        0};
        }
        ASSERT_EQ(manager->EmitQuad(&s, flags), 0);
        manager->Flush();
        const std::vector<VertexC> v = Corners(device->draws.back());
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v[i].x, corner[i][0] + 10.0f) << flags << " " << i;
            EXPECT_EQ(v[i].y, corner[i][1]) << flags << " " << i;
            EXPECT_EQ(v[i].z, 0.5f);
            EXPECT_EQ(v[i].rhw, 0.25f);
            EXPECT_EQ(v[i].color, flags == 2 ? 0xAA000000u + i : 0xFF00FF00u) << flags << " " << i;
            // The template holds the quad as it went into the batch.
            EXPECT_EQ(manager->quadTemplate[i].x, v[i].x);
            EXPECT_EQ(manager->quadTemplate[i].u, v[i].u);
        }
    }
}

TEST_F(SprtDrawTest, TextureCoordinatesScrollAndRepeat) {
    SprtInf& s = Sprite();  // u and v 0 .. 0.25 of the 64x64 picture
    s.uvScroll = {0.5f, 0.25f};
    // Scale comes before scroll: the right edge is 0.25 * 2 + 0.5 = 1.0 and the bottom edge 0.25 *
    // 3 + 0.25 = 1.0. The other order would turn the left edge into 0.5 * 2 = 1.0 instead of 0.5.
    s.uvScale = {2.0f, 3.0f};
    const std::vector<Record> draws = DrawAll({&s});
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<VertexC> v = Corners(draws[0]);
    const float expected[4][2] = {{0.5f, 0.25f}, {1.0f, 0.25f}, {0.5f, 1.0f}, {1.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].u, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i][1]) << i;
    }
    EXPECT_EQ(draws[0].state.texture, group_->GetTexture(0));
    // The key holds the entry in its low eight bits and the slot above them, so slot 3 entry 1 is
    // 769. An entry the file lacks and a slot without a file both give no texture.
    EXPECT_EQ(manager->GetTexture(kSlot << 8), group_->GetTexture(0));
    EXPECT_EQ(manager->GetTexture((kSlot << 8) | 1), group_->GetTexture(1));
    EXPECT_FALSE(manager->GetTexture((kSlot << 8) | 7));
    EXPECT_FALSE(manager->GetTexture(9 << 8));
}

// A quad is dropped when it lies strictly beyond an edge. With a half size of 8, x = 91.5 puts its
// right edge at 99.5, left of 100, and it is skipped, while 92 puts the edge at exactly 100 and it
// is drawn. Skipping is no refusal: DrawSprt must return 0 in both cases.
TEST_F(SprtDrawTest, QuadsWhollyOutsideTheClipRectangleAreSkipped) {
    // 16x16 quads, not snapped, against the clip rectangle 100..300.
    const struct {
        const char* name;
        float x, y;
        bool drawn;
    } cases[] = {
        {"AllLeft", 91.5f, 200, false},
        {"OneEdgeInsideLeft", 92.5f, 200, true},
        {"TouchingTheLeftEdge", 92.0f, 200, true},
        {"AllAbove", 200, 91.5f, false},
        {"AllRight", 308.5f, 200, false},
        {"TouchingTheRightEdge", 308.0f, 200, true},
        {"AllBelow", 200, 308.5f, false},
        {"Inside", 200, 200, true},
    };
    SetClip(100, 100, 300, 300);
    for (const auto& c : cases) {
        SprtInf& s = Sprite(kRect16, c.x, c.y);
        // Type 2 leaves the edges where they are; the snapping of type 0 would place an edge at
        // 100 on 99.5.
        s.renderType = 2;
        EXPECT_EQ(DrawAll({&s}).size(), c.drawn ? 1u : 0u) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Colours

TEST_F(SprtDrawTest, ColourModesFillTheVertexColours) {
    constexpr uint32_t kRed = 0xFFFF0000u;
    constexpr uint32_t kBlue = 0x800000FFu;
    constexpr uint32_t kKept = 0x11223344u;  // left in the template beforehand
    constexpr uint32_t kOld = 0x01020304u;   // resolved colour before the draw
    // Modes 0, 1 and 4 give the quad one colour and store it in resolvedColor. Modes 2 and 3 run
    // from color to color2 across or down the quad, so there is no single colour and the stored
    // one stays. Modes 5 and 7 write no vertex colours. In mode 4 the green byte is 128 * 64 / 255
    // = 32, or 0x20.
    const struct {
        int mode;
        uint32_t color, color2;
        uint32_t corners[4];  // top-left, top-right, bottom-left, bottom-right
        uint32_t resolved;
    } cases[] = {
        {0, kRed, kBlue, {kRed, kRed, kRed, kRed}, kRed},
        {1, kRed, kBlue, {kBlue, kBlue, kBlue, kBlue}, kBlue},
        {2, kRed, kBlue, {kRed, kBlue, kRed, kBlue}, kOld},
        {3, kRed, kBlue, {kRed, kRed, kBlue, kBlue}, kOld},
        // Byte products / 255: 0xFF x 0x80, 0x80 x 0xFF, 0x80 x 0x40, 0x80 x 0.
        {4,
         0xFF808080u,
         0x80FF4000u,
         {0x80802000u, 0x80802000u, 0x80802000u, 0x80802000u},
         0x80802000u},
        {5, kRed, kBlue, {kKept, kKept, kKept, kKept}, kOld},
        {7, kRed, kBlue, {kKept, kKept, kKept, kKept}, kOld},
    };
    for (const auto& c : cases) {
        SprtInf& s = Sprite();
        s.renderFlags[1] = static_cast<uint8_t>(c.mode << 2);
        s.color = c.color;
        s.color2 = c.color2;
        s.resolvedColor = kOld;
        // The template outlives a draw and would still hold the colours of the row before; a known
        // value tells a colour left alone from one written.
        for (VertexC& v : manager->quadTemplate) v.color = kKept;
        const std::vector<Record> draws = DrawAll({&s});
        ASSERT_EQ(draws.size(), 1u) << c.mode;
        const std::vector<VertexC> v = Corners(draws[0]);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].color, c.corners[i]) << "mode " << c.mode << " corner " << i;
        }
        EXPECT_EQ(s.resolvedColor, c.resolved) << "mode " << c.mode;
    }
}

TEST_F(SprtDrawTest, ChildrenMultiplyTheirParentsLastColour) {
    // The factor is the parent's resolvedColor, left by its last draw, so the parent is not drawn
    // here and the value is set by hand. The tint needs both the flag and a parent. The child
    // stores the product as its own resolvedColor, from which its children would be tinted in
    // turn.
    const struct {
        const char* name;
        bool inherit;
        bool hasParent;
        uint32_t parentResolved;
        uint32_t expected;
    } cases[] = {
        {"NeutralParent", true, true, 0x80808080u, 0xC0FF4020u},
        // Bytes x parent / 128, clamped: 0xC0 x 0x40, 0xFF x 0xFF, 0x40 x 0x80, 0x20 x 0.
        {"TintedParent", true, true, 0x40FF8000u, 0x60FF4000u},
        {"WithoutTheFlag", false, true, 0x40FF8000u, 0xC0FF4020u},
        {"WithoutAParent", true, false, 0x40FF8000u, 0xC0FF4020u},
    };
    for (const auto& c : cases) {
        SprtInf& parent = Sprite();
        parent.resolvedColor = c.parentResolved;
        SprtInf& child = Sprite();
        child.color = 0xC0FF4020u;
        if (c.inherit) child.flags |= SprtInf::kFlagInheritColor;
        if (c.hasParent) child.parent = &parent;
        const std::vector<Record> draws = DrawAll({&child});
        ASSERT_EQ(draws.size(), 1u) << c.name;
        EXPECT_EQ(draws[0].Vertex<VertexC>(0).color, c.expected) << c.name;
        EXPECT_EQ(child.resolvedColor, c.expected) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Batching

TEST_F(SprtDrawTest, RunsBreakExactlyWhereAStateChanges) {
    // The sprites of a row differ in one respect. What goes into the vertices, such as place,
    // colour or another rectangle of the same picture, leaves the run whole; a change of texture
    // or device state ends it.
    const struct {
        const char* name;
        std::function<void(SprtInf&)> change;
        size_t draws;
    } cases[] = {
        {"Nothing", [](SprtInf&) {}, 1},
        {"OtherRectangleOfTheSameTexture",
         [this](SprtInf& s) { group_->SetSprite(&s, kRect20x10); }, 1},
        {"ColourAndPlace", [](SprtInf& s) { s.color = 0x80123456u, s.pos.x = 300; }, 1},
        {"Texture", [this](SprtInf& s) { group_->SetSprite(&s, kOtherTexture); }, 2},
        {"Blend", [](SprtInf& s) { s.blendMode = 1; }, 2},
        {"Filter", [](SprtInf& s) { s.renderFlags[0] |= 1 << 2; }, 2},
        {"AddressU", [](SprtInf& s) { s.renderFlags[2] |= 1; }, 2},
        {"AddressV", [](SprtInf& s) { s.renderFlags[1] |= 1 << 5; }, 2},
        {"StageMode", [](SprtInf& s) { s.renderFlags[0] |= 3 << 4; }, 2},
    };
    for (const auto& c : cases) {
        SprtInf& a = Sprite();
        SprtInf& b = Sprite(kRect16, 150.0f, 100.0f);
        c.change(b);
        // counters[3] rises with the draws issued, counters[2] once per sprite whether or not its
        // state differs from the last, which is why the second difference is 2 in each row.
        const uint32_t drawCalls = manager->counters[3];
        const uint32_t applications = manager->counters[2];
        // DrawAll ends with a flush, so no run is open when a row begins and its first sprite
        // cannot add a draw by ending an older run.
        const std::vector<Record> draws = DrawAll({&a, &b});
        ASSERT_EQ(draws.size(), c.draws) << c.name;
        EXPECT_EQ(manager->counters[3] - drawCalls, c.draws) << c.name;
        EXPECT_EQ(manager->counters[2] - applications, 2u) << c.name;
        if (c.draws == 1) {
            EXPECT_EQ(draws[0].primitiveCount, 4) << c.name;
            EXPECT_EQ(draws[0].vertexCount, 12) << c.name;
        } else {
            EXPECT_EQ(draws[0].primitiveCount, 2) << c.name;
            EXPECT_TRUE(draws[0].state.states != draws[1].state.states ||
                        draws[0].state.texture != draws[1].state.texture)
                << c.name;
        }
    }
}

// A flush without an open run records nothing, both before the first draw and right after another
// flush. The last run must hold 6 vertices; 18 would mean that the first run's two quads were
// drawn again.
TEST_F(SprtDrawTest, FlushDrawsOnlyTheOpenRun) {
    SprtInf& s = Sprite();
    manager->Flush();
    EXPECT_TRUE(device->draws.empty());
    ASSERT_EQ(DrawAll({&s, &s}).size(), 1u);
    manager->Flush();
    EXPECT_EQ(device->draws.size(), 1u);
    // The next run starts after the first in the arena.
    const std::vector<Record> next = DrawAll({&s});
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].vertexCount, 6);
}

TEST_F(SprtDrawTest, FullArenaDropsQuadsUntilTheNextFrame) {
    // At six vertices a quad this is 1,048,572 vertices. The next push returns 1 and adds nothing,
    // yet DrawSprt answers 0 for a quad dropped this way. The one record then has 349,524
    // triangles, so neither dropped quad is in it.
    constexpr int kQuadsPerFrame = 174762;
    for (int i = 0; i < kQuadsPerFrame; ++i) ASSERT_EQ(manager->PushQuad(), 0) << i;
    EXPECT_EQ(manager->PushQuad(), 1);
    SprtInf& s = Sprite();
    EXPECT_EQ(manager->DrawSprt(&s), 0) << "the frame goes on";
    manager->Flush();
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(device->draws[0].primitiveCount, 2 * kQuadsPerFrame);
    device->draws.clear();

    // Starting a frame empties the arena, so the sprite dropped above can be drawn.
    manager->BeginFrame();
    const std::vector<Record> draws = DrawAll({&s});
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexCount, 6);
}

// ---------------------------------------------------------------------------
// Strips and fans

TEST_F(SprtDrawTest, StripsAndFansDrawNoMoreVerticesThanTheBlockHolds) {
    // The vertices drawn are the smaller of the number asked for and the whole vertices in the
    // block; fewer than three draw nothing. A vertex is 28 bytes, so 6 * 28 - 1 = 167 bytes hold
    // 5. In a strip vars[0] counts pairs: 3 asks for 6 vertices and 1 for 2, too few for a
    // triangle.
    const struct {
        const char* name;
        int type;
        int i0;
        int blockBytes;
        int vertices;  // drawn; 0 for nothing
    } cases[] = {
        {"Strip", 9, 3, 6 * 28, 6},
        {"StripCountBeyondTheBlock", 12, 10, 6 * 28, 6},
        {"StripOfAPartialBlock", 13, 3, 6 * 28 - 1, 5},
        {"StripOfTwoVertices", 14, 1, 6 * 28, 0},
        {"NegativeCount", 9, -4, 6 * 28, 0},
        {"Fan", 11, 2, 8 * 28, 4},
        {"FanCountBeyondTheBlock", 11, 100, 5 * 28, 5},
        {"BlockOfTwoVertices", 11, 5, 2 * 28, 0},
    };
    for (const auto& c : cases) {
        // The vector has 8 vertices in every row, so the limit must come from userVertsSize. Each
        // colour carries its vertex number, and the last one drawn tells where the drawing
        // stopped.
        std::vector<VertexC> block(8);
        for (int i = 0; i < 8; ++i) {
            block[i] = {static_cast<float>(i), 2.0f * i, 0.0f, 1.0f, 0xFF000000u + i, 0, 0};
        }
        SprtInf& s = Sprite();
        s.renderType = static_cast<uint8_t>(c.type);
        s.vars[0] = c.i0;
        s.userVerts = block.data();
        s.userVertsSize = c.blockBytes;
        const std::vector<Record> draws = DrawAll({&s});
        // The sprite outlives the vector, so the pointer is cleared here, ahead of the checks that
        // can leave the iteration early.
        s.userVerts = nullptr;
        if (c.vertices == 0) {
            EXPECT_TRUE(draws.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(draws.size(), 1u) << c.name;
        EXPECT_EQ(draws[0].type, c.type == 11 ? plat::PrimitiveType::TriangleFan
                                              : plat::PrimitiveType::TriangleStrip)
            << c.name;
        EXPECT_EQ(draws[0].primitiveCount, c.vertices - 2) << c.name;
        EXPECT_EQ(draws[0].vertexCount, c.vertices) << c.name;
        EXPECT_EQ(draws[0].Vertex<VertexC>(c.vertices - 1).color,
                  0xFF000000u + static_cast<uint32_t>(c.vertices - 1))
            << c.name;
    }
}

TEST_F(SprtDrawTest, StripsFollowTheQuadsBeforeThemAndTakeTheViewOriginOnce) {
    std::vector<VertexC> block(4, VertexC{10.0f, 20.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0, 0});
    SprtInf& strip = Sprite(kOtherTexture);
    strip.renderType = 9;
    strip.vars[0] = 2;
    strip.userVerts = block.data();
    strip.userVertsSize = 4 * 28;
    strip.renderFlags[0] = 3 << 4;  // alpha from the vertices
    SprtInf& quad = Sprite();
    manager->viewOriginX = 100.0f;
    manager->viewOriginY = 50.0f;

    // The view origin is added to the caller's block itself, 10 + 100 = 110 and 20 + 50 = 70, and
    // kFlagVertsOffset records this, so the second draw of the strip shows 110 again and not 210.
    // The quad's run has to go out before the first strip, and the strips are not merged, which
    // makes three records.
    std::vector<Record> draws = DrawAll({&quad, &strip, &strip});
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].type, plat::PrimitiveType::TriangleList);
    EXPECT_EQ(draws[1].type, plat::PrimitiveType::TriangleStrip);
    EXPECT_EQ(draws[1].state.texture, group_->GetTexture(1));
    EXPECT_EQ(draws[1].state.states.stageMode, plat::StageMode::ModulateVertexAlpha);
    for (const Record& r : {draws[1], draws[2]}) {
        EXPECT_EQ(r.Vertex<VertexC>(0).x, 110.0f);
        EXPECT_EQ(r.Vertex<VertexC>(0).y, 70.0f);
    }
    // Refilled: offset again.
    strip.flags &= ~SprtInf::kFlagVertsOffset;
    draws = DrawAll({&strip});
    ASSERT_EQ(draws.size(), 1u);
    // The block was not rewritten here and still holds 110, so the origin comes on top: 110 + 100
    // = 210. Clear the flag only after writing new vertices.
    EXPECT_EQ(draws[0].Vertex<VertexC>(0).x, 210.0f);
    strip.userVerts = nullptr;
}

// The sprite's colour has alpha 0 while the vertices in the block are opaque. Type 9 goes by the
// sprite's alpha and returns -1; type 11 is exempt and draws.
TEST_F(SprtDrawTest, TransparentStripsAreRefusedButFansAreNot) {
    std::vector<VertexC> block(4, VertexC{10.0f, 20.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0, 0});
    for (int type : {9, 11}) {
        SprtInf& s = Sprite();
        s.renderType = static_cast<uint8_t>(type);
        s.color = 0x00FFFFFFu;
        s.vars[0] = 2;
        s.userVerts = block.data();
        s.userVertsSize = 4 * 28;
        const std::vector<Record> draws = DrawAll({&s}, type == 9 ? -1 : 0);
        EXPECT_EQ(draws.size(), type == 9 ? 0u : 1u) << type;
        s.userVerts = nullptr;
    }
}

}  // namespace
