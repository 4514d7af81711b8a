// The title's backdrops: the wave that sweeps the screen mesh, and the dim
// sprite behind the sub-screens.
#include "menu/titlewave.h"

#include <gtest/gtest.h>

#include "core/rand.h"
#include "sprite/rendermesh.h"
#include "title_screen_fixture.h"
#include "tools/demo/demo_pause.h"

namespace {

// A point's move and colour by its place against the front (diagonal
// distance d = x - y): far off nothing, on the front straight up and at full
// light, a quarter wave behind it (600 units, f 0.4) to the left and darker.
TEST(TitleWaveTest, APointMovesAndShadesByItsDistanceFromTheFront) {
    const struct {
        const char* what;
        float front, x, y;
        float dx, dy;
        uint32_t colour;
    } cases[] = {
        {"the start, far off", TitleWaveInf::kStartFront, 320, 240, 0, 0, 0xFFD0D0D0u},
        {"just beyond reach", 1100.0f, 99, 0, 0, 0, 0xFFD0D0D0u},
        {"on the front", 100.0f, 300, 200, 0, -30, 0xFFFFFFFFu},
        {"a quarter wave behind", 700.0f, 300, 200, -12, 0, 0xFF7C7C7Cu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TitleWaveInf::PointWave w =
            TitleWaveInf::At(c.front, TitleWaveInf::kBaseColour, c.x, c.y);
        EXPECT_NEAR(w.dx, c.dx, 1e-3f);
        EXPECT_NEAR(w.dy, c.dy, 1e-3f);
        EXPECT_EQ(w.colour, c.colour);
    }
}

class TitleBackdropTest : public TitleScreenTest {
  protected:
    void SetUp() override {
        TitleScreenTest::SetUp();
        // The mesh samples the off-screen target.
        g_mother.surfaceA = plat::TextureId{1};
    }
    void TearDown() override {
        TitleScreenTest::TearDown();
        g_mother.surfaceA = plat::TextureId{};
    }
};

// The title lays the mesh over the whole screen at its start and its head
// sprite moves the front on every frame; the screen's edges stay put while
// the inner points move with the wave; past its end the front starts again
// 4000 to 4999 units back.
TEST_F(TitleBackdropTest, TheTitleSweepsTheWaveAcrossTheWholeScreen) {
    TitleInf* title = AtMenu();
    ASSERT_NE(title, nullptr);
    TitleWaveInf& wave = title->wave;
    ASSERT_NE(wave.mesh, nullptr);
    ASSERT_EQ(wave.mesh->rows, TitleWaveInf::kRows);
    ASSERT_EQ(wave.mesh->columns, TitleWaveInf::kColumns);
    const float before = wave.front;
    Wait(3);
    EXPECT_FLOAT_EQ(wave.front, before + 3 * TitleWaveInf::kFrontStep);

    // The front over the screen's middle.
    wave.front = 320.0f - 240.0f;
    wave.Step();
    RenderMeshInf& mesh = *wave.mesh;
    const FVector& corner = mesh.PointAt(mesh.rows - 1, mesh.columns - 1);
    EXPECT_FLOAT_EQ(corner.x, 640.0f);
    EXPECT_FLOAT_EQ(corner.y, 480.0f);
    EXPECT_FLOAT_EQ(mesh.VertAt(0, 20).x, mesh.PointAt(0, 20).x);
    int moved = 0;
    for (int i = 1; i < mesh.rows - 1; ++i) {
        for (int j = 1; j < mesh.columns - 1; ++j) {
            const sprtVERTEXC& v = mesh.VertAt(i, j);
            moved += v.x != mesh.PointAt(i, j).x || v.y != mesh.PointAt(i, j).y;
        }
    }
    EXPECT_GT(moved, (mesh.rows - 2) * (mesh.columns - 2) / 2);

    g_rand[3].Seed(12345);
    RandInf rand = g_rand[3];
    wave.front = 2996.0f;
    wave.Step();
    EXPECT_FLOAT_EQ(wave.front, 3004.0f - static_cast<float>(rand.Next() % 1000 + 4000));

    taskDelete(title);
    EXPECT_EQ(g_title, nullptr);
}

// A sub-screen dims the title with the text file's script 19, over the
// wave's layer and the whole screen; leaving it lifts the dimming.
TEST_F(TitleBackdropTest, SubScreensDimTheWholeTitle) {
    TitleInf* title = AtMenu();
    ASSERT_NE(title, nullptr);
    Open(title, TitleInf::kPlayerData, TitleInf::kPlayerDataMenu, 2);
    SprtInf* dim = title->backdrop.GetSprt();
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->scriptNo, kDemoDimScript);
    EXPECT_GT(dim->layer, RenderMeshInf::kLayer);
    FVector corners[4];
    ASSERT_TRUE(manager->CalcQuadCorners(dim, corners));
    EXPECT_LE(corners[0].x, 0.0f);
    EXPECT_LE(corners[0].y, 0.0f);
    EXPECT_GE(corners[3].x, 640.0f);
    EXPECT_GE(corners[3].y, 480.0f);
    SprtID held = title->backdrop;
    Key(kButtonBomb);
    RunTo(title, TitleInf::kMainMenu, 2);
    Wait(15);
    EXPECT_FALSE(held.IsAlive());
}

}  // namespace
