/*
 * Steps ScreenInf's fades, held colours, flash and shakes one calculation at a time and compares
 * their alpha, clock, view offsets and draws with worked-out values. A test creates a task, calls
 * Calc itself or through Run until it answers kFuncRelease, and deletes it; one test leaves both
 * jobs to the chains. The tasks depend on the globals g_gameTask, g_screenHold and gameSpeed, and
 * the shakes write the quad offsets in g_mother.views, so the fixture resets these around the
 * tests.
 */
#include "core/screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "core/main.h"
#include "core/mother.h"
#include "core/rand.h"
#include "core/timer.h"
#include "game/game.h"
#include "support/sprite_fixture.h"

namespace {

class ScreenTest : public SpriteTest {
  protected:
    // The globals outlive a test, so an offset left by an earlier shake would otherwise show up in
    // the views a later test expects at zero.
    void SetUp() override {
        SpriteTest::SetUp();
        g_screenHold = 0;
        g_gameTask = nullptr;
        for (ViewInf& v : g_mother.views) v.quadOffsetX = v.quadOffsetY = 0.0f;
    }
    // g_gameTask may point at this fixture's own game member, so it is cleared before that object
    // goes away. gameSpeed returns to 1 here because the half-speed case leaves it changed.
    void TearDown() override {
        g_gameTask = nullptr;
        g_screenHold = 0;
        gameSpeed = 1.0f;
        SpriteTest::TearDown();
    }

    // Runs the task's calculation until it ends (at most `limit` frames);
    // answers the alpha of every frame it went on, and deletes the task.
    std::vector<int> Run(ScreenInf* task, int limit = 1000) {
        // Alpha is read after Calc, so entry n belongs to calculation n counted from 0, and the
        // releasing call adds no entry. A task still going at the limit is deleted all the same,
        // and the size then equals the limit.
        std::vector<int> alphas;
        while (static_cast<int>(alphas.size()) < limit) {
            const int result = task->Calc();
            if (result == kFuncRelease) break;
            EXPECT_EQ(result, kFuncNext);
            alphas.push_back(task->Alpha());
        }
        // The caller's pointer is dead after this, so a test that inspects the task must do so
        // before calling Run.
        taskDelete(task);
        return alphas;
    }

    // Stands in for the running game once a test points g_gameTask at it; its gameFlags then
    // select loading, paused or stage clear.
    GameInf game;
};

}  // namespace

TEST_F(ScreenTest, FadesAndHoldsFollowTheirClock) {
    struct Case {
        const char* name;
        int kind, duration;
        float speed;
        int frames;                              // calculations before the end
        std::vector<std::pair<int, int>> alpha;  // frame, alpha
    };
    // The fraction of 255 is cut, not rounded: a 30-frame fade from at clock 1 gives 255 - 8 =
    // 247, and at clock 29 gives 255 - 246 = 9. At half speed frame 30 has clock 15, so 255 - 127
    // = 128. A fade to stays at 255 for frames 30 and 31, which makes 32 calculations.
    const Case cases[] = {
        {"fade from", 3, 30, 1.0f, 30, {{0, 255}, {1, 247}, {29, 9}}},
        {"fade to, two frames past", 2, 30, 1.0f, 32, {{0, 0}, {15, 127}, {30, 255}, {31, 255}}},
        {"fade to over all", 5, 30, 1.0f, 32, {{30, 255}}},
        {"fade from over all", 0, 30, 1.0f, 30, {{0, 255}}},
        {"hold", 9, 10, 1.0f, 10, {{0, 255}, {9, 255}}},
        {"half speed", 3, 30, 0.5f, 60, {{0, 255}, {30, 128}}},
        // A fade of no length ends at once instead of dividing by zero.
        {"fade from, no length", 3, 0, 1.0f, 0, {}},
        {"fade from, negative length", 0, -5, 1.0f, 0, {}},
        {"flash, no length", 4, 0, 1.0f, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gameSpeed = c.speed;
        ScreenInf* task = ScreenInf::CreateDefault(c.kind, c.duration, 0x102030, 0, 0);
        ASSERT_NE(task, nullptr);
        std::vector<int> alphas = Run(task);
        EXPECT_EQ(static_cast<int>(alphas.size()), c.frames);
        for (auto [frame, alpha] : c.alpha) {
            // Stops the test before a task that ended too early makes the next line read past the
            // vector.
            ASSERT_LT(frame, static_cast<int>(alphas.size()));
            EXPECT_EQ(alphas[frame], alpha) << "frame " << frame;
        }
    }
}

TEST_F(ScreenTest, FadeToWaitsWhileTheGameLoads) {
    game.gameFlags = GameInf::kLoading;
    g_gameTask = &game;
    ScreenInf* task = ScreenInf::CreateDefault(ScreenInf::kFadeTo, 30, 0, 0, 0);
    // A hundred calculations are well past the 30-frame duration, so only a stopped clock lets the
    // task survive them. Once the flag is cleared the fade runs its full 32 frames, none of them
    // used up by the wait.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(task->Calc(), kFuncNext);
    EXPECT_EQ(task->Clock().current, 0);
    game.gameFlags = 0;
    EXPECT_EQ(static_cast<int>(Run(task).size()), 32);
}

TEST_F(ScreenTest, HoldCounterEndsFadesAndShakesButNotTheHeldColour) {
    g_gameTask = &game;
    g_screenHold = 1;
    // These kinds must release on their very first calculation, so Run returns no alpha at all
    // although the duration is 30.
    for (int kind : {0, 1, 2, 3, 4, 5, 8}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(Run(ScreenInf::CreateDefault(kind, 30, 1, 0xff000000, 30)).empty());
    }
    EXPECT_EQ(Run(ScreenInf::CreateDefault(ScreenInf::kHold, 10, 0, 0, 0)).size(), 10u);
}

TEST_F(ScreenTest, ShakeRampsInHoldsAndRampsOut) {
    g_gameTask = &game;
    g_app.layout.scale = 2.0f;
    // Amplitude 3 is reached over 60 frames, kept for 240 and lost over 30. Clock 30 is half-way
    // in, 3 * 30 / 60 = 1.5; clock 315 is 15 frames into the ramp out that starts at 300, so again
    // 1.5.
    ScreenInf* task = ScreenInf::CreateDefault(ScreenInf::kShake, 3, 60, 240, 30);
    ASSERT_NE(task, nullptr);
    const std::map<int, float> amplitudes = {{30, 1.5f}, {200, 3.0f}, {315, 1.5f}};
    int frames = 0;
    for (;;) {
        // The two draws the task is about to make.
        RandInf next = randPresentation();
        // Predicted on a copy of the generator before Calc, X first and then Y. Drawing from the
        // real one would shift the values the task gets, and swapping the two would swap the axes.
        const uint32_t rx = next.Range(3), ry = next.Range(3);
        if (task->Calc() == kFuncRelease) break;
        ++frames;
        auto it = amplitudes.find(task->Clock().current);
        if (it == amplitudes.end()) continue;
        SCOPED_TRACE(it->first);
        // A draw of 0 leaves the axis at rest, 1 moves it by the amplitude and 2 moves it the
        // other way.
        auto offset = [s = it->second](uint32_t r) { return r == 1 ? s : r == 2 ? -s : 0.0f; };
        EXPECT_FLOAT_EQ(g_mother.views[3].quadOffsetX, offset(rx));
        EXPECT_FLOAT_EQ(g_mother.views[3].quadOffsetY, offset(ry));
        // These views get the offset times the layout scale of 2, while view 3 above takes it
        // unscaled.
        for (int v : {0, 1, 5}) {
            EXPECT_FLOAT_EQ(g_mother.views[v].quadOffsetX, 2.0f * offset(rx));
            EXPECT_FLOAT_EQ(g_mother.views[v].quadOffsetY, 2.0f * offset(ry));
        }
        EXPECT_FLOAT_EQ(g_mother.views[2].quadOffsetX, 0.0f);  // the screen does not shake
    }
    taskDelete(task);
    EXPECT_EQ(frames, 329);  // ends when the clock reaches 330
}

TEST_F(ScreenTest, ShakeStandsStillWithoutARunningGame) {
    struct Case {
        bool game;
        uint32_t flags;
    };
    for (Case c : {Case{false, 0}, Case{true, GameInf::kLoading}, Case{true, GameInf::kPaused},
                   Case{true, GameInf::kStageClear}}) {
        SCOPED_TRACE(c.flags);
        game.gameFlags = c.flags;
        g_gameTask = c.game ? &game : nullptr;
        // With phases of one frame each the shake would be over by clock 3, so ten continuing
        // calculations prove that the clock did not move.
        ScreenInf* task = ScreenInf::CreateDefault(ScreenInf::kShake, 3, 1, 1, 1);
        for (int i = 0; i < 10; ++i) ASSERT_EQ(task->Calc(), kFuncNext);
        EXPECT_EQ(task->Clock().current, 0);
        taskDelete(task);
    }
}

// No game is set here, yet the clock runs, unlike that of kShake. The amplitude falls from 8 to 0
// over 10 frames, for example 8 - 8 * 5 / 10 = 4 at clock 5. The draws are not predicted, so each
// axis may be at rest or off by that amount either way.
TEST_F(ScreenTest, ShakeRampChangesItsAmplitudeOverTheDuration) {
    ScreenInf* task = ScreenInf::CreateDefault(ScreenInf::kShakeRamp, 10, 8, 0, 0);
    int frames = 0;
    while (task->Calc() == kFuncNext) {
        ++frames;
        const float s = 8.0f - 8.0f * task->Clock().current / 10.0f;
        for (float o : {g_mother.views[3].quadOffsetX, g_mother.views[3].quadOffsetY}) {
            EXPECT_TRUE(o == 0.0f || std::fabs(std::fabs(o) - s) < 1e-5f) << o << " " << s;
        }
    }
    taskDelete(task);
    EXPECT_EQ(frames, 9);  // ticks first, ends at the duration
}

// Kinds just outside 0 to 9 give null, and so does a last argument other than 0.
TEST_F(ScreenTest, CreationRefusesUnknownKindsAndCameraSlots) {
    EXPECT_EQ(ScreenInf::CreateDefault(10, 30, 0, 0, 0), nullptr);
    EXPECT_EQ(ScreenInf::CreateDefault(-1, 30, 0, 0, 0), nullptr);
    EXPECT_EQ(ScreenInf::Create(8, 3, 1, 1, 1, 105, 1), nullptr);
    EXPECT_EQ(ScreenInf::Create(8, 3, 1, 1, 1, 105, -1), nullptr);
    ScreenInf* shake = ScreenInf::Create(8, 3, 1, 1, 1, 105, 0);
    ASSERT_NE(shake, nullptr);
    EXPECT_EQ(shake->drawEntry, nullptr);  // shakes draw nothing
    taskDelete(shake);
}

// The returned pointer is dropped on purpose: the chains run the task and delete it after its
// release.
TEST_F(ScreenTest, EndedTaskIsDeletedByTheChain) {
    ScreenInf::CreateDefault(ScreenInf::kHold, 2, 0x00ff00, 0, 0);
    device->draws.clear();
    for (int i = 0; i < 5; ++i) {
        chains.RunCalc();
        chains.RunDraw();
    }
    // Drawn in the two frames it held; then gone (LeakSanitizer sees the rest).
    int fills = 0;
    // Fills are told from other draws by their vertex format.
    for (const auto& d : device->draws) fills += d.format == plat::VertexFormat::D;
    EXPECT_EQ(fills, 2);
}

TEST_F(ScreenTest, RectFillDrawsOneBlendedStripAtTheViewOffset) {
    manager->viewOriginX = 10.0f;
    manager->viewOriginY = 5.0f;
    // Both caches start at values other than the ones expected at the end, so the final checks
    // prove that rectFill wrote them.
    manager->blendCache = 3;
    manager->stageModeCache = 0;
    device->draws.clear();
    rectFill(0.0f, 0.0f, 640.0f, 480.0f, 0x80ff0000u);
    ASSERT_EQ(device->draws.size(), 1u);
    const auto& d = device->draws[0];
    EXPECT_EQ(d.type, plat::PrimitiveType::TriangleStrip);
    EXPECT_EQ(d.primitiveCount, 2);
    EXPECT_EQ(d.format, plat::VertexFormat::D);
    // Four floats for x, y, z and rhw take 16 bytes and the colour 4 more.
    EXPECT_EQ(plat::VertexStride(d.format), 20u);
    ASSERT_EQ(d.vertexCount, 4);
    const float xs[4] = {10, 650, 10, 650}, ys[4] = {5, 5, 485, 485};
    for (int i = 0; i < 4; ++i) {
        const auto v = d.Vertex<plat::VertexD>(i);
        EXPECT_EQ(v.x, xs[i]);
        EXPECT_EQ(v.y, ys[i]);
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.rhw, 1.0f);
        EXPECT_EQ(v.color, 0x80ff0000u);
    }
    // The state recorded with the draw shows what was in force during the fill; device->State()
    // further down shows what was left behind.
    EXPECT_EQ(d.state.states.stageMode, plat::StageMode::Diffuse);
    EXPECT_EQ(d.state.states.srcBlend, plat::Blend::SrcAlpha);
    EXPECT_EQ(d.state.states.dstBlend, plat::Blend::InvSrcAlpha);
    // Afterwards the stage modulates the texture again and the sprite
    // manager sets its states anew.
    EXPECT_EQ(device->State().states.stageMode, plat::StageMode::Modulate);
    EXPECT_EQ(manager->blendCache, 11);
    EXPECT_EQ(manager->stageModeCache, 255);
}

TEST_F(ScreenTest, ColourKindsFillWithTheirAlphaAndColour) {
    struct Case {
        int kind, duration, colour, p2;
        float left, top;
        uint32_t argb;  // first frame
    };
    // Full-screen kinds start at 0, 0 and playfield kinds at 128, 16. The flash takes its whole
    // ARGB value from p2, alpha included, while the fade and the hold take a plain RGB colour and
    // add full alpha on the first frame. The darkening starts from alpha 0.
    const Case cases[] = {
        {ScreenInf::kFadeFrom, 30, 0x112233, 0, 0, 0, 0xff112233u},
        {ScreenInf::kHold, 5, 0xffffff, 0, 0, 0, 0xffffffffu},
        {ScreenInf::kFlash, 10, 2, static_cast<int>(0x80ff0000u), 128, 16, 0x80ff0000u},
        {ScreenInf::kDarkenPlayfield, 10, 0, 0, 128, 16, 0x00000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ScreenInf* task = ScreenInf::CreateDefault(c.kind, c.duration, c.colour, c.p2, 0);
        device->draws.clear();
        task->Calc();
        task->Draw();
        ASSERT_EQ(device->draws.size(), 1u);
        const auto v = device->draws[0].Vertex<plat::VertexD>(0);
        EXPECT_EQ(v.color, c.argb);
        EXPECT_EQ(v.x, c.left);
        EXPECT_EQ(v.y, c.top);
        taskDelete(task);
    }
}
