// The stage background: its file checks, its script and camera, fades, the
// view test and drawing, on the null platform; and a game set up by the
// program's module table on the demo data draws its stage's ground.
#include "game/background.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "core/log.h"
#include "core/mother.h"
#include "enemy/enemyctl.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/stage.h"
#include "game/std_format.h"
#include "support/play_status.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_background.h"
#include "tools/demo/demo_module_game.h"
#include "tools/demo/demo_play.h"
#include "tools/demo/demo_stage.h"
#include "tools/demo_game_fixture.h"
#include "tools/format/std_builder.h"

namespace {

constexpr const char* kAnm = "bgtest.anm";

// A file of one object (two drawn quads and one animated only) with two
// instances, and the script given.
StdFileDef SmallFile(StdScript script = {}) {
    StdFileDef f;
    f.anm = kAnm;
    StdObjectDef obj;
    obj.layer = 2;
    obj.size = {64.0f, 64.0f, 64.0f};
    obj.quads = {
        {0, 0, {}, 32.0f, 32.0f, {}}, {0, 1, {0, 0, 10}, 0.0f, 0.0f, {}}, {1, 0, {}, 0, 0, {}}};
    f.objects.push_back(obj);
    f.instances = {{0, {0.0f, 0.0f, 0.0f}}, {0, {100.0f, 0.0f, 0.0f}}};
    f.script = std::move(script);
    return f;
}

void Poke32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}
void Poke16(std::vector<uint8_t>& b, size_t at, int16_t v) {
    std::memcpy(b.data() + at, &v, 2);
}

TEST(StdFileTest, GoodAndBadFiles) {
    using namespace stdfmt;
    const StdFileDef def =
        SmallFile(StdScript().Label("top").Position(0, {1, 2, 3}).Jump(5, "top", 0));
    const std::vector<uint8_t> good = def.Build();
    const size_t object = kOffObjectTable + 4;
    const size_t quad0 = object + kObjHeadSize;
    const size_t inst = def.InstanceOffset();
    const size_t script = def.ScriptOffset();
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        bool loads;
    };
    const Case cases[] = {
        {"as built", [](auto&) {}, true},
        {"cut inside the header", [](auto& b) { b.resize(100); }, false},
        {"cut inside the script", [](auto& b) { b.resize(b.size() - 4); }, false},
        {"no NUL in the name",
         [](auto& b) { std::memset(b.data() + kOffAnmName, 'a', kAnmNameSize); }, false},
        {"negative object count", [](auto& b) { Poke16(b, kOffObjectCount, -1); }, false},
        {"object offset past the end",
         [](auto& b) { Poke32(b, kOffObjectTable, static_cast<uint32_t>(b.size())); }, false},
        {"layer 12", [=](auto& b) { b[object + kObjOffLayer] = 12; }, false},
        {"layer 11", [=](auto& b) { b[object + kObjOffLayer] = 11; }, true},
        {"quad of 27 bytes", [=](auto& b) { Poke16(b, quad0 + kQuadOffSize, 27); }, false},
        {"quad past the end", [=](auto& b) { Poke16(b, quad0 + kQuadOffSize, 0x7fff); }, false},
        {"more quads than the header says", [](auto& b) { Poke16(b, kOffQuadCount, 2); }, false},
        {"instance of a missing object", [=](auto& b) { Poke16(b, inst, 1); }, false},
        {"instance list past the end",
         [](auto& b) { Poke32(b, kOffInstances, static_cast<uint32_t>(b.size()) - 1); }, false},
        {"record shorter than its arguments", [=](auto& b) { Poke16(b, script + kRecOffSize, 12); },
         false},
        {"record shorter than its head", [=](auto& b) { Poke16(b, script + kRecOffSize, 4); },
         false},
        {"jump between records", [=](auto& b) { Poke32(b, script + 20 + kRecHeadSize, 4); }, false},
        {"script offset past the end", [](auto& b) { Poke32(b, kOffScript, 0xfffffff0u); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        StdFile f;
        EXPECT_EQ(f.Load(bytes) == 0, c.loads);
        if (!c.loads) {
            EXPECT_TRUE(f.bytes.empty());
        }
    }

    StdFile f;
    ASSERT_EQ(f.Load(good), 0);
    EXPECT_EQ(f.anmName, kAnm);
    ASSERT_EQ(f.objects.size(), 1u);
    EXPECT_EQ(f.objects[0].layer, 2);
    EXPECT_EQ(f.objects[0].quadCount, 3);
    ASSERT_EQ(f.instances.size(), 2u);
    EXPECT_EQ(f.instances[1].pos.x, 100.0f);
    EXPECT_EQ(f.quads[1].pos.z, 10.0f);
    EXPECT_EQ(f.records.size(), 3u);  // position, jump, the closing record
}

TEST(StdFileTest, SpriteSlotsOutsideZeroToSevenAreRefused) {
    for (int slot : {-1, 0, 7, 8}) {
        SCOPED_TRACE(slot);
        StdFile f;
        const auto bytes = SmallFile(StdScript().Sprite(0, slot, 0, 0)).Build();
        EXPECT_EQ(f.Load(bytes) == 0, slot >= 0 && slot <= 7);
    }
}

// A background of a small file over a stage .anm of two scripts, set up as
// the game's set-up does it.
class BackgroundTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        g_mother.SetupViews();
        g_mother.views[MotherInf::kStageCameraView] = g_mother.views[0];
        g_gameState.SetStage(0);
    }
    void TearDown() override {
        BackGroundInf::DeleteSlot(0);
        BackGroundInf::DeleteSlot(1);
        SpriteTest::TearDown();
    }
    BackGroundInf* Make(const StdFileDef& def, int slot = 0) {
        AddFile("bg.std", def.Build());
        if (manager->Group(BackGroundInf::kAnmSlot) == nullptr) {
            AnmScript flat;
            flat.Sprite(0, 0).Stay(0);
            AnmScript device;
            device.Sprite(0, 0).RenderType(0, 8).Stay(0);
            EXPECT_NE(LoadAnm(BackGroundInf::kAnmSlot, kAnm, PictureFile({device, flat})), nullptr);
        }
        BackGroundInf* bg = BackGroundInf::Create("bg.std", slot);
        if (bg != nullptr) bg->Enable();
        return bg;
    }
    void Frames(BackGroundInf* bg, int n) {
        for (int i = 0; i < n; ++i) bg->Calc();
    }
};

TEST_F(BackgroundTest, SetUpTakesTheStartingCameraAndFailsOnABadFile) {
    BackGroundInf* bg = Make(SmallFile());
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(BackGroundInf::Get(0), bg);
    EXPECT_EQ(bg->Camera().position.z, -600.0f);
    EXPECT_EQ(bg->Camera().facing.y, 300.0f);
    EXPECT_FLOAT_EQ(bg->DrawDistanceSq(), 9610000.0f);
    EXPECT_EQ(bg->GetAnmGroup(), manager->Group(BackGroundInf::kAnmSlot));
    EXPECT_EQ(bg->QuadSprite(1).renderType, 0);
    EXPECT_EQ(bg->QuadSprite(0).renderType, 8);
    BackGroundInf::DeleteSlot(0);
    EXPECT_EQ(BackGroundInf::Get(0), nullptr);

    std::vector<uint8_t> bad = SmallFile().Build();
    bad.resize(bad.size() - 1);
    AddFile("bad.std", bad);
    EXPECT_EQ(BackGroundInf::Create("bad.std", 0), nullptr);
    EXPECT_NE(g_log.Text().find("ステージデータが読み込めません"), std::string::npos);
    EXPECT_EQ(BackGroundInf::Get(0), nullptr);
}

// The script step: records at or below the clock run in one frame; a jump
// goes on at once from its target; a stop freezes the clock until a label
// jump moves the script on; a missing label changes nothing.
TEST_F(BackgroundTest, ScriptRunsByTimeJumpsStopsAndLabels) {
    StdScript s;
    s.Position(0, {1, 0, 0}).Position(0, {2, 0, 0}).Position(3, {3, 0, 0});
    s.Label("back").Position(5, {4, 0, 0}).Jump(6, "back", 5);
    s.LabelMark(100, 7).Position(100, {9, 9, 9}).Stop(100).Position(100, {5, 5, 5});
    BackGroundInf* bg = Make(SmallFile(s));
    ASSERT_NE(bg, nullptr);
    Frames(bg, 1);
    EXPECT_EQ(bg->Camera().position.x, 2.0f);  // both records of time 0
    EXPECT_EQ(bg->Camera().lastMove.x, 1.0f);
    Frames(bg, 3);
    EXPECT_EQ(bg->Camera().position.x, 3.0f);
    EXPECT_EQ(bg->ScriptClock().current, 4);
    Frames(bg, 2);
    // Time 5 ran; at 6 the jump sets the clock to 5 and its target runs at once.
    EXPECT_EQ(bg->ScriptClock().current, 6);
    Frames(bg, 1);
    EXPECT_EQ(bg->ScriptClock().current, 6);
    EXPECT_EQ(bg->Camera().position.x, 4.0f);

    bg->JumpToLabel(3);  // no such label
    EXPECT_EQ(bg->ScriptClock().current, 6);
    bg->JumpToLabel(7);
    EXPECT_EQ(bg->ScriptClock().current, 100);
    Frames(bg, 1);
    EXPECT_EQ(bg->Camera().position.x, 9.0f);
    const int stoppedAt = bg->ScriptPosition();
    Frames(bg, 5);
    EXPECT_EQ(bg->ScriptPosition(), stoppedAt);
    EXPECT_EQ(bg->ScriptClock().current, 100);
    EXPECT_EQ(bg->Camera().position.x, 9.0f);
}

// A loop of jumps that never waits runs a bounded number of records a frame.
TEST_F(BackgroundTest, AJumpLoopWithoutWaitsEndsTheStep) {
    StdScript s;
    s.Label("spin").Nop(0).Jump(0, "spin", 0);
    BackGroundInf* bg = Make(SmallFile(s));
    ASSERT_NE(bg, nullptr);
    Frames(bg, 3);
    EXPECT_EQ(bg->ScriptClock().current, 0);
}

TEST_F(BackgroundTest, InstructionsSetTheCameraFogDistanceClearColourAndSprites) {
    StdScript s;
    s.Facing(0, {0, 1, 0}).Up(0, {0, 0, -1}).Fov(0, 0.7f).DrawDistance(0, 100.0f);
    s.Fog(0, 0xFF102030u, 50.0f, 500.0f).ClearColour(0, 0xFF010203u);
    s.Sprite(0, 2, 1, 5).Raw(0, 99, {}).Position(0, {7, 7, 7});
    s.Sprite(2, 2, -2, 6);
    BackGroundInf* bg = Make(SmallFile(s));
    ASSERT_NE(bg, nullptr);
    Frames(bg, 1);
    const ViewInf& c = bg->Camera();
    EXPECT_EQ(c.facing.y, 1.0f);
    EXPECT_EQ(c.up.z, -1.0f);
    EXPECT_FLOAT_EQ(c.fov, 0.7f);
    EXPECT_FLOAT_EQ(bg->DrawDistanceSq(), 10000.0f);
    EXPECT_EQ(c.fog.Word(), 0xFF102030u);
    EXPECT_EQ(c.fog.color[FogInf::kRed], 16.0f);
    EXPECT_EQ(c.fog.nearZ, 50.0f);
    EXPECT_EQ(g_mother.clearColor, 0xFF010203u);
    EXPECT_TRUE(bg->BgSpriteLive(2));
    EXPECT_EQ(bg->BgSpriteLayer(2), 5);
    EXPECT_EQ(c.position.x, 7.0f);  // past the unknown instruction
    // The camera goes into view 3.
    EXPECT_EQ(g_mother.views[MotherInf::kStageCameraView].position.x, 7.0f);
    Frames(bg, 2);
    EXPECT_EQ(bg->BgSpriteLayer(2), 6);
    EXPECT_FALSE(bg->BgSprite(2).IsActive());
}

// Fog changes by mode: linear, the velocity and accelerating modes, and a
// change that completes writes its end once and then leaves the fog alone.
TEST_F(BackgroundTest, FogChangesByMode) {
    struct Case {
        int mode;
        int duration;
        float target;  // the change's near distance
        float after2;  // the camera's after two frames
        float after4;
    };
    const Case cases[] = {
        {0, 4, 200.0f, 150.0f, 200.0f},    // linear from 100 to 200
        {7, 4, 100.0f, 300.0f, 400.0f},    // start += end each frame; ends on the sum
        {7, -1, 100.0f, 300.0f, 500.0f},   // a negative duration never ends
        {17, -1, 100.0f, 200.0f, 700.0f},  // start += term 2, term 2 += end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 100 + c.duration);
        StdScript s;
        s.Fog(0, 0xFF000000u, 100.0f, 1000.0f)
            .MoveFog(0, c.duration, c.mode, 0xFF000000u, c.target, 1000.0f);
        BackGroundInf* bg = Make(SmallFile(s));
        ASSERT_NE(bg, nullptr);
        Frames(bg, 2);
        EXPECT_FLOAT_EQ(bg->Camera().fog.nearZ, c.after2);
        Frames(bg, 2);
        EXPECT_FLOAT_EQ(bg->Camera().fog.nearZ, c.after4);
        BackGroundInf::DeleteSlot(0);
    }
}

struct SwayOut {
    FVector eye{};
    FVector facing{};
    FVector up{0.0f, 1.0f, 0.0f};
};

// The sway of a mode at timer values t and t2, from its formulas.
SwayOut ExpectedSway(int mode, double t, double t2) {
    const double pi = 3.14159265358979;
    auto wrap = [pi](double a) { return std::remainder(a, 2 * pi); };
    SwayOut o;
    auto f = [](double v) { return static_cast<float>(v); };
    switch (mode) {
        case 1: {
            const double a = wrap(t * 2 * pi / 1024), r = std::min(t / 512, 1.0);
            o.eye = {f(-10 * r * std::sin(a)), 0, f(-10 * r * std::sin(wrap(2 * a)))};
            o.up.x = f(-0.01 * r * std::sin(a));
            o.facing = {-o.eye.x / 2, 0, -o.eye.z / 2};
            break;
        }
        case 2:
        case 4: {
            const double a = wrap(t * 2 * pi / 3072);
            o.up.x = f(-std::sin(a));
            o.up.z = f(mode == 2 ? std::cos(a) : -std::cos(a));
            break;
        }
        case 3:
        case 6: {
            const double a = std::fmod(t, 1024) * 2 * pi / 1024;
            const double amp =
                mode == 3 ? std::min(t * 80 / 1024, 80.0) : (t2 >= 512 ? 0 : (1 - t2 / 512) * 80);
            o.eye.x = f(amp * std::sin(wrap(a)));
            o.facing.x = -o.eye.x / 10;
            break;
        }
        case 5: {
            const double a = std::fmod(t, 1024) * 2 * pi / 1024, k = t < 512 ? t / 512 : 1;
            o.eye.z = f(-50 * k * std::sin(wrap(a)));
            break;
        }
        case 7: {
            const double a = wrap(t * 2 * pi / 4800);
            o.eye = {f(1200 * std::sin(a)), f(-1200 * std::cos(a)), f(-40 * std::cos(a))};
            o.facing = {f(-512 * std::sin(a)), f(512 * std::cos(a)),
                        f(110 * std::cos(wrap(2 * a)) + 100)};
            break;
        }
        case 9: {
            const double d = wrap(t * 2 * pi / 2048 - pi);
            o.eye = {f(70 * std::sin(d)), 0, f(200 * std::sin(wrap(2 * d)))};
            o.up.x = f(-0.1 * std::sin(d));
            break;
        }
        case 10:
        case 11: {
            const double period = mode == 10 ? 1024 : 512;
            const double e = wrap(t * 2 * pi / period - pi);
            o.eye.x = f((mode == 10 ? -50 : -15) * std::sin(e));
            o.up.x = f((mode == 10 ? -0.1 : -0.01) * std::sin(e));
            break;
        }
        default:
            break;
    }
    return o;
}

void ExpectNear(const FVector& a, const FVector& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Every sway mode against its formulas, through the ramps and the timers'
// restarts; mode 8 and 0 leave the camera alone.
TEST_F(BackgroundTest, EverySwayModeFollowsItsFormulas) {
    struct Case {
        int mode;
        int frames;  // the sway was last applied with timer 1 at t
        double t;
        double t2;
    };
    const Case cases[] = {
        {0, 50, 0, 0},      {1, 301, 300, 0}, {1, 2049, 1024, 0}, {2, 301, 812, 0},
        {2, 2561, 0, 0},    {3, 301, 300, 0}, {3, 2050, 1025, 0}, {4, 1001, 1000, 0},
        {5, 301, 300, 0},   {5, 901, 900, 0}, {6, 301, 300, 300}, {6, 601, 600, 600},
        {7, 1201, 1200, 0}, {8, 50, 0, 0},    {9, 700, 699, 0},   {10, 1025, 0, 0},
        {11, 300, 299, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 10000 + c.frames);
        BackGroundInf* bg = Make(SmallFile(StdScript().Up(0, {0, 1, 0}).Sway(0, c.mode)));
        ASSERT_NE(bg, nullptr);
        Frames(bg, c.frames);
        const SwayOut want = ExpectedSway(c.mode, c.t, c.t2);
        ExpectNear(bg->Camera().eyeOffset, want.eye, 0.02f);
        ExpectNear(bg->Camera().facingOffset, want.facing, 0.02f);
        ExpectNear(bg->Camera().up, want.up, 0.001f);
        BackGroundInf::DeleteSlot(0);
    }
}

// Mode 0 also puts the eye back where the camera stands.
TEST_F(BackgroundTest, SwayModeZeroClearsTheEyeOffset) {
    BackGroundInf* bg = Make(SmallFile(StdScript().Sway(0, 3).Sway(100, 0)));
    ASSERT_NE(bg, nullptr);
    Frames(bg, 100);
    EXPECT_NE(bg->Camera().eyeOffset.x, 0.0f);
    Frames(bg, 1);
    ExpectNear(bg->Camera().eyeOffset, {}, 0.0f);
}

// Fading in: nothing runs while the timer is 30 or more, nothing is drawn
// while it is 60; the first 34 frames clear to black; the objects show once
// the timer is below 30. Fading out ends faded out after 30 frames.
TEST_F(BackgroundTest, FadeTimings) {
    BackGroundInf* bg =
        Make(SmallFile(StdScript().Position(0, {0, 0, -600}).Position(1, {5, 0, -600})));
    ASSERT_NE(bg, nullptr);
    bg->StartFadeIn();
    EXPECT_EQ(bg->FadeTimer(), 60);
    device->clears = 0;
    bg->Calc();
    bg->DrawBase();
    EXPECT_EQ(device->clears, 0);  // nothing at all at 60
    EXPECT_EQ(bg->ScriptClock().current, 0);
    bg->DrawOverlay();  // 59
    int frame = 1;
    for (; bg->FadeTimer() >= 30; ++frame) {
        bg->Calc();
        EXPECT_EQ(bg->ScriptClock().current, 0) << frame;
        bg->DrawBase();
        EXPECT_EQ(device->lastClear, 0xff000000u) << frame;
        EXPECT_EQ(bg->Flags() & BackGroundInf::kVisible, 0u) << frame;
        bg->DrawOverlay();
    }
    EXPECT_EQ(frame, 31);
    bg->Calc();
    EXPECT_EQ(bg->ScriptClock().current, 1);
    bg->DrawBase();  // the screen effect starts, the objects show
    EXPECT_NE(bg->Flags() & BackGroundInf::kVisible, 0u);
    EXPECT_EQ(bg->FadeTimer(), 1);
    bg->DrawOverlay();
    EXPECT_EQ(bg->FadeTimer(), 0);
    EXPECT_EQ(bg->Flags() & BackGroundInf::kFadingIn, 0u);
    for (; frame < 40; ++frame) {
        bg->Calc();
        bg->DrawBase();
        bg->DrawOverlay();
    }
    EXPECT_EQ(device->lastClear, bg->Camera().fog.Word());  // past frame 34

    bg->StartFadeOut();
    for (int i = 0; i < 29; ++i) bg->DrawOverlay();
    EXPECT_FALSE(bg->IsFadedOut());
    bg->DrawOverlay();
    EXPECT_TRUE(bg->IsFadedOut());
}

// The view test: farther than the draw distance culls even a never-culled
// object; a box wholly behind the eye culls; one in view does not.
TEST_F(BackgroundTest, ViewTest) {
    ViewInf camera = g_mother.views[0];
    camera.position = {0, 0, -600};
    camera.direction = {0, 0, 1};
    camera.up = {0, 1, 0};
    g_mother.ApplyCameraRecord(camera);
    StdFile::Object obj;
    obj.size = {100, 100, 100};
    struct Case {
        const char* what;
        FVector at;
        bool neverCulled;
        float distance;
        bool culled;
    };
    const Case cases[] = {
        {"ahead", {0, 0, 0}, false, 3100, false},
        {"behind", {0, 0, -1200}, false, 3100, true},
        {"behind, never culled", {0, 0, -1200}, true, 3100, false},
        {"far off to the side", {2000, 0, 0}, false, 3100, true},
        {"beyond the draw distance", {0, 0, 0}, false, 500, true},
        {"beyond the distance, never culled", {0, 0, 0}, true, 500, true},
        {"box straddling the edge", {260, 0, 0}, false, 3100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obj.neverCulled = c.neverCulled;
        StdFile::Instance inst{0, 0, c.at};
        EXPECT_EQ(BackGroundInf::IsCulled(obj, inst, camera, c.distance * c.distance), c.culled);
    }
}

}  // namespace

namespace {

// The game's module table on the demo data, views set up as the supervisor
// sets them.
class BackgroundGameTest : public DemoGameTest {
  protected:
    void SetUp() override {
        DemoGameTest::SetUp();
        g_mother.SetupViews();
        g_mother.views[MotherInf::kStageCameraView] = g_mother.views[0];
        ResetPlayStatus();
        g_gameState.stats.status[0].SetChara(0);
    }
};

TEST_F(BackgroundGameTest, TheDemoStageDrawsItsGroundUnderAMovingCamera) {
    GameBuildInf build;
    build.row = stageGetRow(1);
    ASSERT_EQ(Build(build), 0) << g_log.Text();
    // A stage start, as the game task runs it.
    gameModuleRun(kGmBackground, kGmEnable);
    gameModulesResetStage();
    gameModulesEnableStart();
    BackGroundInf* bg = BackGroundInf::Get(0);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(gameGetEnemyCtrl(0)->GetAnmGroup(EnemyCtrlInf::kAnmBackground), bg->GetAnmGroup());
    for (int i = 0; i < 10; ++i) RunFrame();
    const FVector first = g_mother.views[MotherInf::kStageCameraView].position;
    device->draws.clear();
    chains.RunDraw();
    EXPECT_GT(bg->drawnInstances, 0);
    EXPECT_GT(bg->culledInstances, 0);
    // Ground tiles, fogged, as far ahead as the view reaches (the view test
    // takes the camera's matrices of this frame).
    int deviceQuads = 0;
    float farthest = -1e9f;
    for (const auto& d : device->draws) {
        if (d.format != plat::VertexFormat::T3) continue;
        ++deviceQuads;
        EXPECT_TRUE(d.state.states.fogEnable);
        farthest = std::max(farthest, d.state.Transform(plat::TransformKind::World).m[3][1]);
    }
    EXPECT_GT(deviceQuads, 4);
    EXPECT_GE(farthest, 3 * kDemoTile);
    for (int i = 0; i < 10; ++i) RunFrame();
    EXPECT_GT(g_mother.views[MotherInf::kStageCameraView].position.y, first.y);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

}  // namespace
