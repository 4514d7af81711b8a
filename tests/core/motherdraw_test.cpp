// The supervisor's drawing: views and cameras, the render targets and the
// passes that compose them, the cached switches, and the targets after a
// device reset.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "core/func.h"
#include "core/main.h"
#include "core/mother.h"
#include "sprite/sprtlib.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_text.h"

namespace {

// Where script n of the text file puts its sprite: the drawn quad tells
// which script a full-screen sprite runs.
float ScriptX(int n) {
    // Steps of 4 keep neighbouring scripts apart after rounding; script 13 sits at 252. ScriptOf
    // undoes this formula, so the two have to change together.
    return 200.0f + 4.0f * static_cast<float>(n);
}

// The demo text file, each composition script marked by where it puts its
// sprite.
AnmFile TextFile() {
    AnmFile file = DemoTextAnm();
    std::vector<AnmScript>& scripts = file.entries[kDemoTextScriptEntry].scripts;
    // Sixteen scripts cover the highest number the width table expects, 15. The entry must already
    // hold that many, since elements are overwritten, not added.
    for (int n = 0; n < 16; ++n) {
        AnmScript script;
        script.Sprite(0, 0).Pos(0, ScriptX(n), 100.0f).Stay(0);
        scripts[static_cast<size_t>(n)] = std::move(script);
    }
    return file;
}

// Lays out the supervisor for a 640 window before each test, over a null device that records
// states, draws and clears. Tests on views or switches use that as it is; tests on the drawn frame
// call Start, which registers the supervisor and makes the targets. Since g_mother is global, what
// a test changes in it has to be undone in TearDown or set again in SetUp.
class MotherDrawTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // 255 stands for an undetermined switch, so the first fog or z-write call reaches the
        // device.
        g_mother.fogState = g_mother.zWriteState = 255;
        g_mother.clearColor = 0xff102030u;
        LayOut(kModeWindow640);
    }
    void TearDown() override {
        if (registered_) g_mother.Shutdown();
        g_mother.DeleteScreenSprites();
        g_mother.ReleaseSurfaces();
        // Hooks and archive name live in a global. The hooks point at functions that write to one
        // test's static list, and archivePath_ ends with the fixture, so both are put back.
        g_mother.gameDrawHook1 = g_mother.gameDrawHook2 = nullptr;
        g_mother.archiveName = "qelotr.dat";
        SpriteTest::TearDown();
    }

    // The layout of a screen mode (borderless ones over the desktop), the
    // device's back buffer of its render size, and the views laid out for it
    // as at start-up.
    void LayOut(int mode, int desktopW = 1920, int desktopH = 1080) {
        // The desktop size has to be in place first, because the borderless layouts are worked out
        // from it. The layout then gives the render size for the device.
        g_app.desktopWidth = desktopW;
        g_app.desktopHeight = desktopH;
        g_app.SetWindowMode(mode);
        g_app.ApplyWindowMode(true);
        plat::PresentParams params;
        params.backBufferWidth = g_app.layout.renderWidth;
        params.backBufferHeight = g_app.layout.renderHeight;
        g_mother.presentParams = params;
        device->Reset(params);
        // The views are laid out from a zero offset and the shift is applied afterwards. On a 1920
        // x 1080 desktop the dot-by-dot screen moves by (1920 - 1280) / 2 = 320 and (1080 - 960) /
        // 2 = 60.
        g_mother.renderOffsetX = g_mother.renderOffsetY = 0.0f;
        g_mother.SetupViews();
        g_mother.SetRenderOffset();
    }

    // The supervisor registered (its initialisation included) with the text
    // file loaded and the render targets made, as after the loading task.
    void Start(bool withText = true) {
        if (withText) {
            text = LoadAnm(0, "text.anm", TextFile());
            ASSERT_NE(text, nullptr);
        } else {
            // The archive still has to exist, so it gets an unrelated file; text stays null and
            // there are no textures to serve as targets.
            AddFile("other.bin", {1, 2, 3, 4});
        }
        // The supervisor opens the test archive again.
        archivePath_ = (dir / "test.dat").string();
        g_mother.archiveName = archivePath_.c_str();
        ASSERT_EQ(g_mother.RegisterFuncs(), 0);
        registered_ = true;
        // Comes after the text file is loaded, since the targets are the textures of its entries 0
        // and 1.
        g_mother.CreateRenderTargets();
    }

    // Looked up afresh at each call, because a device reset replaces the texture ids; an id kept
    // from before would be stale.
    plat::TextureId TextTexture(int entry) const { return text->textures[entry].texture; }

    // The script of a drawn full-screen sprite, from where its quad is.
    static int ScriptOf(const plat::NullDevice::DrawRecord& draw) {
        const auto v0 = draw.Vertex<plat::VertexC>(0);
        const auto v1 = draw.Vertex<plat::VertexC>(1);
        // Vertices 0 and 1 lie on opposite sides, so their middle is the sprite's x: at 252, (252
        // - 200) / 4 gives 13. Rounding absorbs shifts of less than two pixels.
        return static_cast<int>(std::lround(((v0.x + v1.x) / 2.0f - 200.0f) / 4.0f));
    }

    SprtGroupInf* text = nullptr;

  private:
    std::string archivePath_;
    bool registered_ = false;
};

struct ViewArea {
    int x, y, w, h;
    friend bool operator==(const ViewArea&, const ViewArea&) = default;
};

ViewArea ViewAreaOf(const ViewInf& v) {
    return {v.camX, v.camY, v.camW, v.camH};
}

std::ostream& operator<<(std::ostream& os, const ViewArea& a) {
    return os << "(" << a.x << ", " << a.y << ", " << a.w << " x " << a.h << ")";
}

// Views 0 and 3 keep their size in each mode, while 1, 2, 4 and 5 grow with the render size: view
// 5 goes from 384 x 448 to 576 x 672 at 960. In dot by dot, views 2 and 5 alone differ from the
// 1280 row: view 5 moves from (64, 32) to (384, 92), which is the offset of (320, 60).
TEST_F(MotherDrawTest, ViewsFollowTheLayout) {
    const struct {
        const char* name;
        int mode;
        ViewArea views[6];
        float offsetX, offsetY;
    } cases[] = {
        {"640",
         kModeWindow640,
         {{116, 4, 408, 472},
          {128, 16, 384, 448},
          {0, 0, 640, 480},
          {112, 0, 448, 512},
          {0, 0, 640, 480},
          {32, 16, 384, 448}},
         0,
         0},
        {"960",
         kModeWindow960,
         {{276, 124, 408, 472},
          {192, 24, 576, 672},
          {0, 0, 960, 720},
          {272, 120, 448, 512},
          {0, 0, 960, 720},
          {48, 24, 576, 672}},
         0,
         0},
        {"1280",
         kModeWindow1280,
         {{436, 244, 408, 472},
          {256, 32, 768, 896},
          {0, 0, 1280, 960},
          {432, 240, 448, 512},
          {0, 0, 1280, 960},
          {64, 32, 768, 896}},
         0,
         0},
        // 1920 x 1080 desktop: the 1280 x 960 screen in the middle of it.
        {"dot by dot",
         kModeDotByDot,
         {{436, 244, 408, 472},
          {256, 32, 768, 896},
          {320, 60, 1280, 960},
          {432, 240, 448, 512},
          {0, 0, 1280, 960},
          {384, 92, 768, 896}},
         320,
         60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayOut(c.mode);
        for (int n = 0; n < MotherInf::kViewCount; ++n) {
            const ViewInf& v = g_mother.views[n];
            EXPECT_EQ(ViewAreaOf(v), c.views[n]) << "view " << n;
            EXPECT_EQ(v.viewport, (plat::Viewport{v.camX, v.camY, v.camW, v.camH, 0.0f, 1.0f}));
            EXPECT_EQ(v.clipRight, static_cast<float>(v.camX + v.camW));
        }
        EXPECT_EQ(g_mother.renderOffsetX, c.offsetX);
        EXPECT_EQ(g_mother.renderOffsetY, c.offsetY);
        const ViewInf& field = g_mother.views[5];
        EXPECT_EQ(field.centreX, static_cast<float>(field.camX + field.camW / 2));
        EXPECT_EQ(field.top, static_cast<float>(field.camY));
    }
}

TEST_F(MotherDrawTest, SelectViewAppliesItsCameraViewportAndOffsets) {
    // In this mode the render offset is not zero, so a view that takes it by mistake, or misses
    // it, shows up.
    LayOut(kModeDotByDot);
    for (int n = 0; n < MotherInf::kViewCount; ++n) {
        SCOPED_TRACE(testing::Message() << "view " << n);
        g_mother.views[n].quadOffsetY = 3.0f;
        g_mother.SelectView(n);
        const ViewInf& v = g_mother.views[n];
        const plat::DrawState& state = device->State();
        EXPECT_EQ(g_mother.curView, n);
        EXPECT_EQ(state.viewport, v.viewport);
        EXPECT_EQ(state.Transform(plat::TransformKind::View), v.view);
        EXPECT_EQ(state.Transform(plat::TransformKind::Projection), v.projection);
        // Views 2 and 5 hand the offset to the sprite manager; the others must set the origin back
        // to 0, or the offset of the view before would stay.
        const bool offset = n == 2 || n == 5;
        EXPECT_EQ(manager->viewOriginX, offset ? 320.0f : 0.0f);
        EXPECT_EQ(manager->viewOriginY, offset ? 60.0f : 0.0f);
        EXPECT_EQ(manager->quadOffsetY, 3.0f);

        // The camera rectangle at depth 0 fills the viewport, top row at the top.
        const plat::Matrix m = plat::Multiply(v.view, v.projection);
        const struct {
            float x, y;
        } corners[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}};
        for (const auto& k : corners) {
            const float wx = static_cast<float>(v.camX) + k.x * static_cast<float>(v.camW);
            const float wy = static_cast<float>(v.camY) + k.y * static_cast<float>(v.camH);
            // Does the pixel mapping by hand: the point goes through the matrices, is divided by w
            // and scaled into the viewport. y is flipped because clip space points up: a clip y of
            // 1 lands on the viewport's top row.
            const plat::Vec4 clip = plat::Transform({wx, wy, 0.0f, 1.0f}, m);
            const float sx = static_cast<float>(v.viewport.x) +
                             (clip.x / clip.w + 1.0f) / 2.0f * static_cast<float>(v.viewport.width);
            const float sy =
                static_cast<float>(v.viewport.y) +
                (1.0f - clip.y / clip.w) / 2.0f * static_cast<float>(v.viewport.height);
            EXPECT_NEAR(sx, wx, 0.05f);
            EXPECT_NEAR(sy, wy, 0.05f);
            EXPECT_GT(clip.z / clip.w, 0.0f);
            EXPECT_LT(clip.z / clip.w, 1.0f);
        }
    }
    g_mother.curView = 1;
    g_mother.SelectView(6);
    EXPECT_EQ(g_mother.curView, 1);
}

// The stage camera's record: the eye moved by its sway, looking along its
// direction; written into view 3 it becomes the selected view.
TEST_F(MotherDrawTest, CameraRecordSetsTheTransformsAndItsDirections) {
    ViewInf& camera = g_mother.views[3];
    camera.position = {0.0f, 0.0f, -110.0f};
    camera.eyeOffset = {0.0f, 0.0f, 10.0f};
    camera.direction = {0.0f, 0.0f, 1.0f};
    camera.up = {0.0f, 1.0f, 0.0f};
    camera.viewport = {16, 8, 384, 448};
    g_mother.curView = 2;
    g_mother.ApplyCameraRecord(camera);
    EXPECT_EQ(g_mother.curView, 3);
    EXPECT_EQ(device->State().Transform(plat::TransformKind::View), camera.view);
    EXPECT_EQ(device->State().Transform(plat::TransformKind::Projection), camera.projection);
    EXPECT_EQ(device->State().viewport, camera.viewport);
    // The eye is position plus eyeOffset: -110 + 10 = -100. The side vector equals up cross
    // direction, here +x, and normal equals the unit direction.
    EXPECT_FLOAT_EQ(camera.eye.z, -100.0f);
    EXPECT_NEAR(camera.side.x, 1.0f, 1e-6f);
    EXPECT_NEAR(camera.normal.z, 1.0f, 1e-6f);
    // Depth runs from 30 to 8000 in front of the eye.
    const plat::Matrix m = plat::Multiply(camera.view, camera.projection);
    for (const auto& [distance, depth] : {std::pair{30.0f, 0.0f}, std::pair{8000.0f, 1.0f}}) {
        // The eye is at z = -100, so distance 30 is the world point z = -70 and distance 8000 is z
        // = 7900.
        const plat::Vec4 clip = plat::Transform({0.0f, 0.0f, distance - 100.0f, 1.0f}, m);
        EXPECT_NEAR(clip.z / clip.w, depth, 1e-4f);
    }
    // Without a direction it looks along +z rather than making no matrix.
    camera.direction = {};
    // A zero direction has no length to divide by; the fallback keeps NaN out of the matrices.
    g_mother.ApplyCameraRecord(camera);
    EXPECT_NEAR(camera.normal.z, 1.0f, 1e-6f);
    EXPECT_EQ(camera.view.m[2][2], 1.0f);
}

// The ping-pong of one drawn frame: what the modules between the passes draw into.
TEST_F(MotherDrawTest, PassesSwitchTargetsAndClearThem) {
    Start();
    g_mother.clearColor = 0xff102030u;
    const plat::TextureId a = TextTexture(0);
    const plat::TextureId b = TextTexture(1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(g_mother.surfaceA, a);
    EXPECT_EQ(g_mother.surfaceB, b);

    struct Seen {
        plat::TextureId target;
        uint32_t pixelA, pixelB;
        float depthInView3, depthOutside3, depthInView1, depthOutside1;
    };
    // The probe function has no captures, so that it converts to a plain function pointer for the
    // draw chain; what it needs travels through the argument.
    struct Probe {
        plat::NullDevice* device;
        plat::TextureId a, b;
        int priority;
        std::map<int, Seen>* seen;
    };
    std::map<int, Seen> seen;
    std::vector<Probe> probes;
    // One probe for each priority from 2 to 107. The probe at p runs once pass p - 1 is done and
    // files what it finds under that number.
    for (int p = 2; p <= 107; ++p) probes.push_back({device, a, b, p, &seen});
    auto record = [](void* arg) {
        auto* probe = static_cast<Probe*>(arg);
        plat::NullDevice& d = *probe->device;
        (*probe->seen)[probe->priority - 1] = {d.RenderTarget(),
                                               d.Find(probe->a)->pixels.pixels[0],
                                               d.Find(probe->b)->pixels.pixels[0],
                                               d.Depth(300, 300),
                                               d.Depth(10, 10),
                                               d.Depth(200, 200),
                                               d.Depth(600, 300)};
        // Half depth everywhere, so that the passes' own depth clears show.
        d.Clear(plat::kClearZBuffer, 0, 0.5f, {});
        return static_cast<int>(kFuncNext);
    };
    // Registered in a second loop, since push_back can move the elements and would leave earlier
    // pointers dangling.
    for (Probe& probe : probes) funcAddDrawEnabled(probe.priority, record, &probe);
    chains.RunDraw();

    // The target changes at priorities 14 (A to B), 25 (back to A), 47 (B again) and 66 (back
    // buffer), so a module's priority decides which one it draws into.
    for (const auto& [priority, s] : seen) {
        SCOPED_TRACE(testing::Message() << "after priority " << priority);
        const plat::TextureId expected = priority < 14   ? a
                                         : priority < 25 ? b
                                         : priority < 47 ? a
                                         : priority < 66 ? b
                                                         : plat::kBackBuffer;
        EXPECT_EQ(s.target.value, expected.value);
    }
    EXPECT_EQ(seen[1].pixelA, 0xff102030u);
    EXPECT_EQ(seen[14].pixelB, 0xff102030u);
    // Depth cleared inside view 3 (A) and view 1 (B) only.
    EXPECT_EQ(seen[25].depthInView3, 1.0f);
    // The sampled points decide this: (300, 300) lies in view 3, which spans x 112 to 560, and
    // (10, 10) does not. (200, 200) lies in view 1, x 128 to 512, and (600, 300) does not. The
    // probes before left 0.5 behind, so 1.0 means a clear by the pass itself.
    EXPECT_EQ(seen[25].depthOutside3, 0.5f);
    EXPECT_EQ(seen[47].depthInView1, 1.0f);
    EXPECT_EQ(seen[47].depthOutside1, 0.5f);
    // The back buffer ends up opaque black here, although clearColor holds another colour.
    EXPECT_EQ(device->BackBuffer().At(0, 0), 0xff000000u);
}

TEST_F(MotherDrawTest, CompositionsDrawTheFullScreenSpritesIntoTheTargets) {
    Start();
    const plat::TextureId a = TextTexture(0);
    const plat::TextureId b = TextTexture(1);
    const struct {
        int nextScene;
        int finalScript;
    } cases[] = {{kSceneTitle, 13}, {kSceneGame, 10}, {kSceneNextStage, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "next scene " << c.nextScene);
        // The scene pending at draw time picks the final sprite: on the way to the title it runs
        // script 13, for the other two scenes script 10.
        g_mother.nextScene = c.nextScene;
        device->draws.clear();
        chains.RunDraw();
        ASSERT_EQ(device->draws.size(), 5u);

        // Pass 14: alpha made opaque over view 3 of A, the colour kept.
        const auto& alpha = device->draws[0];
        const ViewInf& v3 = g_mother.views[3];
        EXPECT_EQ(alpha.state.target, a);
        EXPECT_EQ(alpha.format, plat::VertexFormat::D);
        // Colour becomes source * 0 + target * 1, which is unchanged, and alpha becomes source * 1
        // + target * 0, the quad's 0xff.
        EXPECT_EQ(alpha.state.states.srcBlend, plat::Blend::Zero);
        EXPECT_EQ(alpha.state.states.dstBlend, plat::Blend::One);
        EXPECT_EQ(alpha.state.states.srcBlendAlpha, plat::Blend::One);
        EXPECT_EQ(alpha.state.states.dstBlendAlpha, plat::Blend::Zero);
        EXPECT_FALSE(alpha.state.states.alphaTest);
        const auto first = alpha.Vertex<plat::VertexD>(0);
        const auto last = alpha.Vertex<plat::VertexD>(3);
        EXPECT_EQ(first.color, 0xff000000u);
        EXPECT_EQ(first.x, static_cast<float>(v3.camX));
        EXPECT_EQ(first.y, static_cast<float>(v3.camY));
        EXPECT_EQ(last.x, static_cast<float>(v3.camX + v3.camW));
        EXPECT_EQ(last.y, static_cast<float>(v3.camY + v3.camH));

        // Sprites 0, 1 and 2 (scripts 0, 7, 4 at width 640), then the final one.
        const struct {
            plat::TextureId target;
            int script;
        } compositions[] = {{b, 0}, {a, 7}, {b, 4}, {plat::kBackBuffer, c.finalScript}};
        for (int i = 0; i < 4; ++i) {
            const auto& draw = device->draws[static_cast<size_t>(i) + 1];
            EXPECT_EQ(draw.state.target, compositions[i].target) << i;
            EXPECT_EQ(ScriptOf(draw), compositions[i].script) << i;
            EXPECT_FALSE(draw.state.states.alphaTest) << i;
            EXPECT_EQ(draw.state.states.blendOp, plat::BlendOp::Add) << i;
        }
        EXPECT_TRUE(device->State().states.alphaTest);
    }
}

TEST_F(MotherDrawTest, GameHooksReplaceTheFirstTwoCompositions) {
    Start();
    // Static, because a lambda without captures can still reach it; it outlives a single run of
    // the test, hence the clear.
    static std::vector<plat::TextureId> hookTargets;
    hookTargets.clear();
    g_mother.gameDrawHook1 = [](MotherInf* m) { hookTargets.push_back(m->device->RenderTarget()); };
    g_mother.gameDrawHook2 = [](MotherInf* m) { hookTargets.push_back(m->device->RenderTarget()); };
    chains.RunDraw();
    // The hooks see B, then A: the targets that sprites 0 and 1 have without them. A hook
    // therefore draws into a target that is already selected.
    EXPECT_EQ(hookTargets, (std::vector<plat::TextureId>{TextTexture(1), TextTexture(0)}));
    // Alpha pass, sprite 2 and the final sprite only.
    EXPECT_EQ(device->draws.size(), 3u);
}

TEST_F(MotherDrawTest, WithoutTargetsTheFrameStaysInTheBackBuffer) {
    Start(false);
    EXPECT_FALSE(g_mother.surfaceA);
    int clearsBefore66 = -1;
    auto probe = [](void* arg) {
        *static_cast<int*>(arg) = static_cast<plat::NullDevice&>(*g_mother.device).clears;
        return static_cast<int>(kFuncNext);
    };
    funcAddDrawEnabled(66, probe, &clearsBefore66);
    const int clearsBefore = device->clears;
    chains.RunDraw();
    EXPECT_EQ(device->RenderTarget(), plat::kBackBuffer);
    // One clear has happened when the probe at 66 runs, and the second comes later in the frame;
    // without textures there are no clears of A and B to count.
    EXPECT_EQ(clearsBefore66 - clearsBefore, 1);
    EXPECT_EQ(device->clears - clearsBefore, 2);
    EXPECT_TRUE(device->draws.empty());
    EXPECT_EQ(device->BackBuffer().At(0, 0), 0xff000000u);
}

TEST_F(MotherDrawTest, CompositionScriptsFollowTheLogicalBackBufferWidth) {
    const struct {
        const char* name;
        int mode;
        // Each sprite has three scripts in a row, for the widths 640, 960 and 1280: sprite 1 takes
        // 7, 8 and 9. Dot by dot goes by the logical width 1280, not by the desktop's 1920.
        int scripts[MotherInf::kScreenSprites];
    } cases[] = {
        {"640", kModeWindow640, {0, 7, 4, 10, 13}},
        {"960", kModeWindow960, {1, 8, 5, 11, 14}},
        {"1280", kModeFullscreen1280, {2, 9, 6, 12, 15}},
        // The device's back buffer is the desktop's 1920 x 1080.
        {"dot by dot", kModeDotByDot, {2, 9, 6, 12, 15}},
    };
    text = LoadAnm(0, "text.anm", TextFile());
    ASSERT_NE(text, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayOut(c.mode);
        // Sprites and targets of the previous layout are released first, so that each row's
        // scripts are chosen anew.
        g_mother.DeleteScreenSprites();
        g_mother.CreateScreenSprites();
        g_mother.ReleaseSurfaces();
        g_mother.CreateRenderTargets();
        for (int i = 0; i < MotherInf::kScreenSprites; ++i) {
            EXPECT_EQ(g_mother.screenSprites[i]->scriptNo, c.scripts[i]) << i;
        }
    }
}

TEST_F(MotherDrawTest, CreatingTheTargetsAgainMakesViewThreeACopyOfViewZero) {
    Start();
    EXPECT_NE(ViewAreaOf(g_mother.views[3]), ViewAreaOf(g_mother.views[0]));
    // Start has made the targets once, and view 3 still had its own area; the copy appears with
    // this second call.
    g_mother.CreateRenderTargets();
    EXPECT_EQ(ViewAreaOf(g_mother.views[3]), ViewAreaOf(g_mother.views[0]));
    EXPECT_EQ(g_mother.views[3].view, g_mother.views[0].view);
}

TEST_F(MotherDrawTest, DeviceResetTakesTheNewTargetsAndForgetsTheStates) {
    const struct {
        const char* name;
        void (*reset)(plat::NullDevice&);
    } cases[] = {
        {"reset sequence", [](plat::NullDevice&) { EXPECT_TRUE(g_app.ResetSequence()); }},
        {"failed present",
         [](plat::NullDevice& d) {
             d.failNextPresent = true;
             g_app.Present();
         }},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const plat::TextureId before = g_mother.surfaceA;
        // The zeros are stale on purpose: if they lived through the reset, DisableZWrite below
        // would take z-writing for already off and skip the device.
        g_mother.fogState = g_mother.zWriteState = 0;
        manager->cameraCache = 10;
        const int resets = device->resets;
        c.reset(*device);
        EXPECT_EQ(device->resets, resets + 1);
        EXPECT_NE(g_mother.surfaceA, before);
        EXPECT_EQ(g_mother.surfaceA, TextTexture(0));
        EXPECT_EQ(g_mother.surfaceB, TextTexture(1));
        EXPECT_EQ(g_mother.fogState, 255u);
        EXPECT_EQ(g_mother.zWriteState, 255u);
        EXPECT_EQ(manager->cameraCache, -1);
        g_mother.DisableZWrite();
        EXPECT_FALSE(device->State().states.zWrite);
    }
}

TEST_F(MotherDrawTest, SwitchesAreSetOnlyWhenTheirCacheDiffers) {
    for (const bool fog : {true, false}) {
        for (const bool on : {true, false}) {
            SCOPED_TRACE(testing::Message() << (fog ? "fog " : "z-write ") << on);
            uint32_t& cache = fog ? g_mother.fogState : g_mother.zWriteState;
            auto setDevice = [&](bool value) {
                fog ? device->SetFogEnable(value) : device->SetZWrite(value);
            };
            auto onDevice = [&] {
                return fog ? device->State().states.fogEnable : device->State().states.zWrite;
            };
            auto call = [&] {
                if (fog) {
                    on ? g_mother.EnableFog() : g_mother.DisableFog();
                } else {
                    on ? g_mother.EnableZWrite() : g_mother.DisableZWrite();
                }
            };
            const uint32_t wanted = on ? 1 : 0;
            // The cache already says so: the device is not touched.
            setDevice(!on);
            // The device is set against the cache on purpose, so a call that touches it shows as a
            // change.
            cache = wanted;
            call();
            EXPECT_EQ(onDevice(), !on);
            // Undetermined or the other value: set, and remembered.
            for (const uint32_t other : {255u, 1u - wanted}) {
                setDevice(!on);
                cache = other;
                call();
                EXPECT_EQ(onDevice(), on);
                EXPECT_EQ(cache, wanted);
            }
        }
    }
}

TEST_F(MotherDrawTest, LineStripSpriteHoldsTwoVerticesPerPoint) {
    Start();
    const struct {
        int points;
        int drawnPoints;
    } cases[] = {{5, 5}, {3, 3}, {2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        SprtID id;
        EXPECT_NE(g_mother.SetupLineStripSprite(&id, c.points, 13).id, 0u);
        SprtInf* s = id.GetSprt();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->layer, 40);
        EXPECT_EQ(s->renderType, 12);
        // With 2 points the count is 0, so there is nothing to draw, though the buffer is still
        // sized for both points.
        EXPECT_EQ(s->vars[0], c.drawnPoints);
        // 56 bytes are two vertices of 28 bytes each, so 5 points take 280 bytes.
        ASSERT_EQ(s->userVertsSize, c.points * 56);
        const auto* v = static_cast<const sprtVERTEXC*>(s->userVerts);
        for (int i = 0; i < 2 * c.points; ++i) {
            EXPECT_EQ(v[i].z, 0.0f);
            EXPECT_EQ(v[i].rhw, 1.0f);
            EXPECT_EQ(v[i].color, 0xffffffffu);
        }
    }
}

}  // namespace
