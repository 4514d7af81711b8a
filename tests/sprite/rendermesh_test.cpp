/*
 * Checks how RenderMeshInf lays a grid of vertices over a screen rectangle and passes it to the
 * strip sprites that draw it. A mesh creates its head and strip sprites on construction, so the
 * animation file, the target texture and the back buffer size must be set before it is built.
 * SetGrid then fills the grid, offset by the frame's place in the back buffer, and the strips
 * receive frame positions and texture coordinates. The tests change global layout and view state,
 * which is put back afterwards.
 */
#include "sprite/rendermesh.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/main.h"
#include "core/mother.h"
#include "game/gamestate.h"
#include "support/sprite_fixture.h"

namespace {

// "text.anm" with scripts 0..15, each showing its rectangle.
class RenderMeshTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // The globals are saved before the assertion below, because googletest still calls
        // TearDown when SetUp fails and would otherwise restore empty values.
        savedLayout = g_app.layout;
        savedViewport = g_mother.views[2].viewport;
        g_gameState = GameStateInf();
        std::vector<AnmScript> scripts;
        for (int i = 0; i < 16; ++i) scripts.push_back(ShowScript(0));
        ASSERT_NE(LoadAnm(0, "text.anm", PictureFile(std::move(scripts))), nullptr);
        // A mesh built while this texture id is empty stays empty, so the fixture supplies a
        // non-empty one.
        g_mother.surfaceA = plat::TextureId{1};
        g_app.layout.backBufferWidth = 640;
        g_app.layout.backBufferHeight = 480;
    }
    void TearDown() override {
        g_mother.surfaceA = plat::TextureId{};
        g_mother.views[2].viewport = savedViewport;
        g_mother.renderOffsetX = g_mother.renderOffsetY = 0.0f;
        g_app.layout = savedLayout;
        SpriteTest::TearDown();
    }

    WindowLayout savedLayout{};
    plat::Viewport savedViewport{};
};

TEST_F(RenderMeshTest, ATwoByTwoMeshIsOneStripOverTheRectangle) {
    RenderMeshInf mesh(2, 2, 1, 0);
    ASSERT_FALSE(mesh.IsEmpty());
    SprtInf* head = mesh.head.GetSprt();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->userData, &mesh);
    // The head is not shown; it carries the pointer back to the mesh in userData.
    EXPECT_FALSE(head->flags & SprtInf::kFlagVisible);
    SprtInf* strip = mesh.stripIds[0].GetSprt();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->layer, RenderMeshInf::kLayer);
    EXPECT_EQ(strip->scriptNo, RenderMeshInf::kScript640);

    // The frame at (5, 7) of the back buffer: the grid's vertices lie there,
    // the strips hold frame positions, which the whole-screen view moves
    // there as it draws them.
    g_mother.renderOffsetX = 5.0f;
    g_mother.renderOffsetY = 7.0f;
    g_mother.views[2].viewport.x = 5;
    g_mother.views[2].viewport.y = 7;
    mesh.SetGrid(64.0f, 48.0f, 320.0f, 240.0f);
    const auto* out = static_cast<const sprtVERTEXC*>(strip->userVerts);
    const struct {
        int row, column, index;
        float x, y, u, v;
    } kCorners[] = {
        {0, 0, 0, 64, 48, 0.1f, 0.1f},
        {1, 0, 1, 384, 48, 0.6f, 0.1f},
        {0, 1, 2, 64, 288, 0.1f, 0.6f},
        {1, 1, 3, 384, 288, 0.6f, 0.6f},
    };
    for (const auto& c : kCorners) {
        SCOPED_TRACE(c.index);
        const sprtVERTEXC& laid = mesh.VertAt(c.row, c.column);
        EXPECT_FLOAT_EQ(laid.x, c.x + 5.0f);
        EXPECT_FLOAT_EQ(laid.y, c.y + 7.0f);
        EXPECT_FLOAT_EQ(out[c.index].x, c.x);
        EXPECT_FLOAT_EQ(out[c.index].y, c.y);
        EXPECT_FLOAT_EQ(out[c.index].u, c.u);
        EXPECT_FLOAT_EQ(out[c.index].v, c.v);
        EXPECT_EQ(out[c.index].color, 0xFFFFFFFFu);
    }
}

TEST_F(RenderMeshTest, TheSampledTargetFollowsTheBackBufferWidth) {
    const struct {
        int width;
        int script;
    } kWidths[] = {{640, 13}, {960, 14}, {1280, 15}, {1920, 15}};
    for (const auto& w : kWidths) {
        // The width must be set before the mesh is built, since the strips already have their
        // script when the constructor returns.
        g_app.layout.backBufferWidth = w.width;
        RenderMeshInf mesh(3, 2, 1, 0);
        SprtInf* strip = mesh.stripIds[1].GetSprt();
        ASSERT_NE(strip, nullptr) << w.width;
        EXPECT_EQ(strip->scriptNo, w.script) << w.width;
    }
}

TEST_F(RenderMeshTest, EmptyMeshesDoNothing) {
    g_mother.surfaceA = plat::TextureId{};
    {
        RenderMeshInf noTarget(4, 4, 1, 0);
        EXPECT_TRUE(noTarget.IsEmpty());
        noTarget.SetGridInField(0, 0, 10, 10);
    }
    g_mother.surfaceA = plat::TextureId{1};
    // The grid divides by rows - 1 and columns - 1: one row or column is refused.
    for (auto [r, c] : {std::pair{1, 4}, std::pair{4, 1}, std::pair{0, 0}, std::pair{-3, 5}}) {
        RenderMeshInf mesh(r, c, 1, 0);
        EXPECT_TRUE(mesh.IsEmpty()) << r << "x" << c;
        mesh.SetGrid(0, 0, 100, 100);
        mesh.UploadStrips();
        // An id of 0 shows that no head sprite was created for a refused size.
        EXPECT_EQ(mesh.head.id, 0u);
    }
}

TEST_F(RenderMeshTest, AStripDeletedUnderTheMeshIsSkipped) {
    auto* mesh = new RenderMeshInf(3, 3, 1, 0);
    mesh->stripIds[0].Delete();
    // The frames let the deletion take effect, so the mesh now holds the id of a sprite that is
    // gone.
    for (int i = 0; i < 2; ++i) RunFrame();
    mesh->SetGridInField(0.0f, 0.0f, 384.0f, 448.0f);  // must not write the freed strip
    EXPECT_EQ(mesh->strips[0], nullptr);
    EXPECT_NE(mesh->strips[1], nullptr);
    // The destructor, too, has to cope with the missing strip.
    delete mesh;
}

TEST(MeshScreenToUVTest, NegativeCoordinatesClampToZero) {
    // This test has no fixture, so it saves and restores the layout itself.
    const WindowLayout saved = g_app.layout;
    g_app.layout.backBufferWidth = 640;
    g_app.layout.backBufferHeight = 480;
    const struct {
        float x, y, u, v;
    } kCases[] = {{320, 240, 0.5f, 0.5f}, {-10, 480, 0, 1}, {640, -1, 1, 0}, {-1, -1, 0, 0}};
    for (const auto& c : kCases) {
        // Starting at -1 keeps an output that was never written from passing as a clamped 0.
        float u = -1, v = -1;
        meshScreenToUV(c.x, c.y, 0.0f, &u, &v);
        EXPECT_FLOAT_EQ(u, c.u) << c.x;
        EXPECT_FLOAT_EQ(v, c.v) << c.y;
    }
    g_app.layout = saved;
}

}  // namespace
