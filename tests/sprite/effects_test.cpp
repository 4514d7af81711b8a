/*
 * Spawns the real effects through side 0's spawner, steps them frame by frame and compares their
 * state and drawing with numbers worked out by hand. Spawn gives the carrier sprite and its id,
 * RunFrame updates the effect the carrier holds, and DrawPrims draws that one sprite and returns
 * the untextured draws that reached the null device. The fixture builds sprite files whose script
 * numbers match the ones the effects ask for. The pyramid asks for its stones through hooks, which
 * read the variables at the top here, so a test can change the answers between frames.
 */
#include "sprite/effects/effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/main.h"
#include "core/mother.h"
#include "core/rand.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "support/sprite_fixture.h"
#include "tools/demo/stone_menu_anm.h"

namespace {

using Record = plat::NullDevice::DrawRecord;
using plat::PrimitiveType;
using plat::VertexD;

constexpr int kI0 = 10000;
constexpr int kScriptCarrier = 0;
constexpr int kScript508 = 2;  // attaches kind 7 to itself on interrupt 5
constexpr int kScriptCount = 150;
constexpr int kStoneSlot = 30;
constexpr int kHostSlot = 31;

SprtGroupInf* g_stoneGroup = nullptr;
// Answers of the pyramid's hooks, indexed by stone 0 to 3; the hooks read them at each call, so a
// change counts from the next frame on.
bool g_working[4] = {};
int g_equipped[4] = {-1, -1, -1, -1};

float Distance(const VertexD& a, const VertexD& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Colours are ARGB with alpha in the top byte: 0xC0102030 gives 0xC0, or 192.
uint32_t AlphaOf(uint32_t c) {
    return c >> 24;
}

// The presentation generator gets a fixed seed, so effects that draw random numbers from it behave
// the same in each run. Hooks and game state belong to the whole program and are reset in
// TearDown; the test that spawns the pyramid without UseStoneFile relies on finding no hooks.
class EffectsTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        g_gameState = GameStateInf();
        g_rand[kRandPresentation].Seed(20261215u);
        AddAnm("bullet.anm", PictureFile({ShowScript(0)}));
        AddAnm("effect.anm", EffectFile());
        AddAnm("screenswitch.anm", ScreenSwitchFile(5));
        effects = EffectInf::Create(0);
        ASSERT_NE(effects, nullptr);
        TickUntilLoaded();
        ASSERT_EQ(g_app.GetRenderScale(), 1.0f);
    }
    void TearDown() override {
        effectSetPyramidHooks({});
        g_stoneGroup = nullptr;
        EffectInf::DeleteForSide(0);
        g_gameState = GameStateInf();
        SpriteTest::TearDown();
    }

    // Script 0 the carrier; 148 and 149 the charge point's particles (they
    // stay, their script time running).
    static AnmFile EffectFile() {
        std::vector<AnmScript> scripts;
        for (int n = 0; n < kScriptCount; ++n) {
            if (n == EffectChargePointInf::kScriptParticle ||
                n == EffectChargePointInf::kScriptParticleAlt) {
                // The delete lies far beyond the frames any test here runs, so the particle lives
                // on unless its carrier takes it along.
                scripts.push_back(AnmScript().Sprite(0, 0).Delete(30000));
            } else if (n == kScript508) {
                AnmScript s;
                // The first wait holds the script in front of the label, so the instruction runs
                // only once interrupt 5 is raised.
                s.Sprite(0, 0).Wait(0).InterruptLabel(0, 5).Op(508, 0, {7}).Wait(0);
                scripts.push_back(s);
            } else {
                scripts.push_back(ShowScript(0));
            }
        }
        return PictureFile(scripts);
    }
    // Masks opening (3-6) end at `openEnd`; masks closing (7-10) stay; 11 the cover.
    static AnmFile ScreenSwitchFile(int openEnd) {
        std::vector<AnmScript> scripts;
        for (int n = 0; n < 12; ++n) {
            AnmScript s;
            s.Sprite(0, 0).Show(0);
            if (n >= 3 && n <= 6) {
                s.Delete(static_cast<int16_t>(openEnd));
            } else {
                s.Wait(0);
            }
            scripts.push_back(s);
        }
        return PictureFile(scripts);
    }

    // The pointer is good only while the sprite lives, so a test that runs past its end takes the
    // id and asks that instead.
    SprtInf* Spawn(int kind, const EffectArgInf& args, SprtID* id = nullptr) {
        SprtID out = effects->Spawn(nullptr, kind, &args, nullptr);
        if (id != nullptr) *id = out;
        return out.GetSprt();
    }
    template <class T>
    static T* EffectOf(SprtInf* s) {
        return s != nullptr ? dynamic_cast<T*>(s->effect.get()) : nullptr;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) RunFrame();
    }
    // The primitive draws (screen-space, untextured) the sprite's drawing made.
    std::vector<Record> DrawPrims(SprtInf* s) {
        manager->BeginFrame();
        const size_t before = device->draws.size();
        manager->DrawSprt(s);
        // Flushed before the records are read, so that draws the manager still holds back are
        // counted too.
        manager->Flush();
        std::vector<Record> out;
        for (size_t i = before; i < device->draws.size(); ++i) {
            // Vertex format D marks these primitives; the carrier's own textured quad uses another
            // format and is left out.
            if (device->draws[i].format == plat::VertexFormat::D) out.push_back(device->draws[i]);
        }
        return out;
    }
    // The pyramid's stone file and seams.
    void UseStoneFile() {
        // Has to come before the pyramid is spawned, because the pyramid makes its stones as it is
        // attached.
        g_stoneGroup = LoadAnm(kStoneSlot, "stone.anm", StoneMenuAnmFile());
        ASSERT_NE(g_stoneGroup, nullptr);
        for (int k = 0; k < 4; ++k) g_working[k] = false, g_equipped[k] = -1;
        EffectPyramidHooks hooks;
        hooks.stoneGroup = [] { return g_stoneGroup; };
        hooks.equippedStone = [](int k) { return g_equipped[k]; };
        hooks.stoneWorking = [](int k) { return g_working[k]; };
        effectSetPyramidHooks(hooks);
    }

    EffectInf* effects = nullptr;
};

// ---------------------------------------------------------------------------
// Growing lines

TEST_F(EffectsTest, RandomWalkLinesGrowAPointAFrameDimTheirPointsAndEnd) {
    // points is the most a line of that kind holds. A line of 20 points is drawn with 2 in frame 1
    // and 20 in frame 19, and ends in frame 20.
    const struct {
        int kind;
        int points;
        int layer;
        int blend;
    } kCases[] = {{2, 64, 15, 1}, {3, 64, 19, 0}, {4, 20, 19, 0}, {10, 30, 5, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        EffectArgInf args;
        args.pos = {100.0f, 120.0f, 0.0f};
        args.color = 0xFFFFFFFFu;
        SprtID id;
        SprtInf* carrier = Spawn(c.kind, args, &id);
        ASSERT_NE(carrier, nullptr);
        EXPECT_EQ(carrier->layer, c.layer);
        EXPECT_EQ(carrier->blendMode, c.blend);
        EXPECT_EQ(carrier->ownerOffset, args.pos);
        for (int f = 1; f < c.points; ++f) {
            RunFrame();
            ASSERT_TRUE(id.IsAlive()) << "frame " << f;
            const std::vector<Record> draws = DrawPrims(carrier);
            ASSERT_EQ(draws.size(), 1u) << "frame " << f;
            ASSERT_EQ(draws[0].type, PrimitiveType::LineStrip);
            // The newest point is drawn: two points in the first frame.
            ASSERT_EQ(draws[0].vertexCount, f + 1) << "frame " << f;
            // The oldest point has been dimmed once a frame, held at 0.
            const uint32_t expected = f * 16 > 255 ? 0u : 255u - 16u * f;
            // From 255 the alpha goes to 239 in frame 1 and 15 in frame 15, and is held at 0 from
            // frame 16 on.
            ASSERT_EQ(AlphaOf(draws[0].Vertex<VertexD>(0).color), expected) << "frame " << f;
        }
        RunFrame();
        EXPECT_FALSE(id.IsAlive());
    }
}

TEST_F(EffectsTest, CurledStrandsAlternateAndGrowThenWithdraw) {
    const struct {
        float turn;
        float curl;  // angle step from point 0 to point 1 of an even strand
    } kCases[] = {{0.0f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.turn);
        EffectArgInf args;
        args.turn = c.turn;
        args.param = 60.0f;
        args.color = 0xFF8080FFu;
        SprtID id;
        SprtInf* carrier = Spawn(11, args, &id);
        auto* e = EffectOf<EffectShortLineEffect3Inf>(carrier);
        ASSERT_NE(e, nullptr);
        for (int k = 0; k < EffectShortLineEffect3Inf::kStrands; ++k) {
            const auto& s = e->strands[k];
            EXPECT_NEAR(std::hypot(s.points[0].x, s.points[0].y), 60.0f, 1e-3f);
            EXPECT_NEAR(std::hypot(s.points[29].x, s.points[29].y), 2.0f, 1e-3f);
            const float a0 = std::atan2(s.points[0].y, s.points[0].x);
            const float a1 = std::atan2(s.points[1].y, s.points[1].x);
            // Normalised because atan2 gives at most half a turn either way: strand 31 lies at
            // 6.09 and comes back as -0.20, a whole turn apart.
            EXPECT_NEAR(mathNormalizeAngle(a0 - kTwoPi / 32 * k), 0.0f, 1e-4f) << k;
            EXPECT_NEAR(mathNormalizeAngle(a1 - a0), k % 2 == 0 ? c.curl : -c.curl, 1e-4f) << k;
        }
        // (frames run, points drawn per strand, first point drawn)
        const struct {
            // Through frame 29 a strand gains a point a frame, up to 30; then it loses them from
            // point 0 on. Frame 40 starts at point 40 - 29 = 11 and draws 30 - 11 = 19. In frame
            // 58 only point 29 is left, and a single point makes no line.
            int frames;
            int drawn;
            int first;
        } kSteps[] = {{1, 2, 0}, {10, 11, 0}, {40, 19, 11}, {57, 2, 28}, {58, 0, 0}};
        int run = 0;
        for (const auto& step : kSteps) {
            Frames(step.frames - run);
            run = step.frames;
            const std::vector<Record> draws = DrawPrims(carrier);
            ASSERT_EQ(draws.size(), step.drawn > 0 ? 32u : 0u) << step.frames;
            if (step.drawn == 0) continue;
            EXPECT_EQ(draws[0].vertexCount, step.drawn) << step.frames;
            const FVector2 p = e->strands[0].points[step.first];
            FVector o;
            carrier->GetWorldPos(o);
            EXPECT_NEAR(draws[0].Vertex<VertexD>(0).x, o.x + p.x, 1e-3f) << step.frames;
        }
        // The carrier outlives its lines: it is there in frame 59 and ends in frame 60.
        Frames(1);
        EXPECT_TRUE(id.IsAlive());
        Frames(1);
        EXPECT_FALSE(id.IsAlive());
    }
}

// ---------------------------------------------------------------------------
// Stone lines

TEST_F(EffectsTest, StoneBoltsGrowOutwardOrRevealFromTheirFarEnd) {
    EffectArgInf args;
    args.angle = 0.5f;
    args.turn = 0.05f;
    SprtID grow, reveal;
    // Both are spawned together, so one frame count serves the two: each shows f + 1 points after
    // f frames and ends in frame 80.
    SprtInf* bolt = Spawn(5, args, &grow);
    SprtInf* bolt2 = Spawn(6, args, &reveal);
    ASSERT_NE(bolt, nullptr);
    ASSERT_NE(bolt2, nullptr);

    RunFrame();
    // Kind 6 starts with its two outermost points.
    std::vector<Record> d = DrawPrims(bolt2);
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].vertexCount, 2);
    auto* e6 = EffectOf<EffectLineStone2Inf>(bolt2);
    FVector o;
    bolt2->GetWorldPos(o);
    // Kind 6 keeps its far end at index 0, so the drawing grows inward towards index 79, the point
    // nearest the start.
    EXPECT_NEAR(d[0].Vertex<VertexD>(0).x, o.x + e6->points[0].x, 1e-3f);
    EXPECT_NEAR(d[0].Vertex<VertexD>(1).x, o.x + e6->points[1].x, 1e-3f);

    Frames(8);
    // Kind 5 at count 10: ten points, 8 pixels apart.
    d = DrawPrims(bolt);
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].vertexCount, 10);
    for (int i = 1; i < 10; ++i) {
        EXPECT_NEAR(Distance(d[0].Vertex<VertexD>(i - 1), d[0].Vertex<VertexD>(i)), 8.0f, 1e-3f);
    }

    Frames(70);
    // Both in their last frame: all 80 points, kind 6 down to 8 pixels from its start.
    ASSERT_TRUE(grow.IsAlive());
    d = DrawPrims(bolt2);
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].vertexCount, 80);
    EXPECT_NEAR(std::hypot(e6->points[79].x, e6->points[79].y), 8.0f, 1e-3f);
    EXPECT_EQ(DrawPrims(bolt)[0].vertexCount, 80);
    RunFrame();
    EXPECT_FALSE(grow.IsAlive());
    EXPECT_FALSE(reveal.IsAlive());
}

TEST_F(EffectsTest, StoneLinesFollowThePlayerWhenAsked) {
    PlayerInf player;
    *player.GetPos() = {30.0f, 140.0f, 0.0f};
    g_gameState.sides[0].player.Set(&player);
    const FVector start{-50.0f, 10.0f, 0.0f};
    // Kind 5 follows even with follow at 0, kind 6 only when asked, and kind 14 not even then.
    const struct {
        int kind;
        uint8_t follow;
        bool moves;
    } kCases[] = {{5, 0, true}, {6, 1, true}, {6, 0, false}, {14, 1, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.kind << " follow " << int{c.follow});
        EffectArgInf args;
        args.pos = start;
        args.follow = c.follow;
        SprtInf* carrier = Spawn(c.kind, args);
        ASSERT_NE(carrier, nullptr);
        RunFrame();
        // The player's position replaces the spawn position; the two are not added.
        EXPECT_EQ(carrier->ownerOffset, c.moves ? *player.GetPos() : start);
    }
    // The side holds the address of a local, so it is cleared before the player goes out of scope.
    g_gameState.sides[0].player.Clear();
}

TEST_F(EffectsTest, GaugeLineTravelsToItsTargetAndDimsOverThePanelCorner) {
    EffectArgInf args;
    args.color = 0xFF40C0FFu;
    SprtID still;
    auto* zero = EffectOf<EffectStoneGaugeLineInf>(Spawn(14, args, &still));
    args.target = {100.0f, 0.0f, 0.0f};
    SprtID moving;
    SprtInf* carrier = Spawn(14, args, &moving);
    auto* line = EffectOf<EffectStoneGaugeLineInf>(carrier);
    ASSERT_NE(zero, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(carrier->layer, 34);
    EXPECT_EQ(carrier->resolutionMode, 2);
    EXPECT_EQ(carrier->blendMode, 1);
    for (int f = 1; f <= 30; ++f) {
        RunFrame();
        // No target: no axis, so no wiggle and no travel.
        for (const FVector2& p : zero->points) ASSERT_EQ(p, FVector2{}) << f;
    }
    // At render scale 1 the head reaches half the target in 30 frames, and rests.
    EXPECT_NEAR(line->base.x, 50.0f, 1e-3f);
    EXPECT_NEAR(line->points[0].x, 50.0f, 1e-3f);
    EXPECT_NEAR(line->points[0].y, 0.0f, 1e-3f);

    PlayerInf player;
    *player.GetPos() = {-180.0f, 400.0f, 0.0f};
    // A player near the panel's corner caps the alpha of every point at 32, from the very next
    // frame.
    g_gameState.sides[0].player.Set(&player);
    RunFrame();
    for (uint32_t c : line->colors) EXPECT_LE(AlphaOf(c), 32u);
    g_gameState.sides[0].player.Clear();

    // 30 + 1 + 28 = 59 frames; both lines end in frame 60, whether they had a target or not.
    Frames(28);
    EXPECT_TRUE(moving.IsAlive());
    RunFrame();
    EXPECT_FALSE(moving.IsAlive());
    EXPECT_FALSE(still.IsAlive());
}

// ---------------------------------------------------------------------------
// Sparks

TEST_F(EffectsTest, SparkRadiiStayInTheBandOfTheCarrierScale) {
    // Kinds 7 and 9 keep their radii within 4 of the scale: 28 to 36 for 32, and -3 to 5 for 1,
    // below zero included. Kind 8 uses a quarter of the scale either way: 24 to 40 for 32, and
    // 0.75 to 1.25 for 1. Kind 9 draws its three rings and a disc, hence four draws.
    const struct {
        int kind;
        float scale;
        float low, high;
        size_t draws;
    } kCases[] = {
        {7, 32.0f, 28.0f, 36.0f, 3}, {8, 32.0f, 24.0f, 40.0f, 1}, {9, 32.0f, 28.0f, 36.0f, 4},
        {7, 1.0f, -3.0f, 5.0f, 3},   {8, 1.0f, 0.75f, 1.25f, 1},  {9, 1.0f, -3.0f, 5.0f, 4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " scale " << c.scale);
        const EffectArgInf args;
        SprtInf* carrier = Spawn(c.kind, args);
        ASSERT_NE(carrier, nullptr);
        carrier->SetScale(c.scale, 1.0f);
        EXPECT_EQ(carrier->layer, 11);
        EXPECT_EQ(carrier->blendMode, 1);
        std::vector<float> radii;
        for (int f = 1; f <= 20; ++f) {
            RunFrame();
            radii.clear();
            // The classes lay out their radii differently: 60 a ring from index 0 in the first, a
            // centre at index 0 and the rim after it in the second, and indices 1 to 61 in the
            // third.
            if (auto* e = EffectOf<EffectLineSparkInf>(carrier)) {
                for (const auto& r : e->rings) radii.insert(radii.end(), r.radii, r.radii + 60);
            } else if (auto* e = EffectOf<EffectFanSparkInf>(carrier)) {
                EXPECT_EQ(e->ring.radii[0], 0.0f);
                radii.assign(e->ring.radii + 1, e->ring.radii + 60);
            } else if (auto* e = EffectOf<EffectLineSpark2Inf>(carrier)) {
                for (const auto& r : e->rings) radii.insert(radii.end(), r.radii + 1, r.radii + 62);
            }
            // Without this an effect of an unexpected type would pass, with no radius to compare.
            ASSERT_FALSE(radii.empty());
            for (float r : radii) {
                ASSERT_GE(r, c.low) << "frame " << f;
                ASSERT_LE(r, c.high) << "frame " << f;
                // From 32 the first update clamps straight to the top of a lower band.
                if (f == 1 && c.scale == 1.0f) {
                    ASSERT_EQ(r, c.high);
                }
            }
        }
        EXPECT_EQ(DrawPrims(carrier).size(), c.draws);
    }
}

TEST_F(EffectsTest, ThickRingsStayAtTheirSpawnPlaceUnlessTheyFollow) {
    for (uint8_t follow : {0, 1}) {
        SCOPED_TRACE(int{follow});
        EffectArgInf args;
        args.pos = {100.0f, 200.0f, 0.0f};
        args.follow = follow;
        SprtInf* carrier = Spawn(9, args);
        ASSERT_NE(carrier, nullptr);
        carrier->SetScale(32.0f, 1.0f);
        RunFrame();
        // Moved after the update, so drawing alone decides: a ring that follows takes the
        // carrier's world position at that moment, the other keeps 100, 200 from its arguments.
        carrier->pos = {50.0f, 0.0f, 0.0f};
        const std::vector<Record> draws = DrawPrims(carrier);
        ASSERT_EQ(draws.size(), 4u);
        // Three thick closed rings, then ring 0's disc around its centre.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(draws[i].type, PrimitiveType::TriangleStrip);
        ASSERT_EQ(draws[3].type, PrimitiveType::TriangleFan);
        // The centre and 60 rim vertices. The centre's colour is 0, so the disc fades out towards
        // the middle.
        EXPECT_EQ(draws[3].vertexCount, 61);
        FVector world;
        carrier->GetWorldPos(world);
        const VertexD centre = draws[3].Vertex<VertexD>(0);
        EXPECT_EQ(centre.color, 0u);
        EXPECT_FLOAT_EQ(centre.x, follow != 0 ? world.x : 100.0f);
        EXPECT_FLOAT_EQ(centre.y, follow != 0 ? world.y : 200.0f);
    }
}

// ---------------------------------------------------------------------------
// Menu window

TEST_F(EffectsTest, MenuWindowPanelSizeAndASecondClose) {
    EffectArgInf args;
    args.size = {200.0f, 100.0f, 0.0f};
    args.color = 0xC0102030u;
    args.pos = {10.0f, 20.0f, 0.0f};
    SprtID id = effects->SpawnMenu(nullptr, 13, &args, nullptr);
    SprtInf* carrier = id.GetSprt();
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->layer, 35);
    EXPECT_EQ(carrier->resolutionMode, 2);
    carrier->flags |= SprtInf::kFlagVisible;
    const std::vector<Record> draws = DrawPrims(carrier);
    ASSERT_EQ(draws.size(), 2u);  // the panel, then its rim
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < draws[0].vertexCount; ++i) {
        const VertexD v = draws[0].Vertex<VertexD>(i);
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        EXPECT_EQ(v.color, args.color);
    }
    // The panel is half the size asked for at render scale 1: 200 x 100 gives 100 x 50 pixels.
    EXPECT_NEAR(maxX - minX, 100.0f, 1e-3f);
    EXPECT_NEAR(maxY - minY, 50.0f, 1e-3f);

    // A close takes 20 frames. The second one starts the count anew after 10, so the window lasts
    // 30 frames from the first interrupt, shrinking on from the scale it had reached.
    carrier->SetInterrupt(1);
    Frames(10);
    carrier->SetInterrupt(1);  // restarts from where the first close left it
    Frames(19);
    ASSERT_TRUE(id.IsAlive());
    EXPECT_GT(carrier->scale.x, 0.0f);
    RunFrame();
    EXPECT_FALSE(id.IsAlive());
}

// ---------------------------------------------------------------------------
// Charge point

TEST_F(EffectsTest, ChargePointLaunchesFourAFrameUntilInterrupted) {
    // Four particles a frame up to 200: the limit is met after 50 of the 60 frames when no
    // interrupt comes.
    const struct {
        int interruptAfter;  // frames; -1 never
        int launched;
    } kCases[] = {{1, 4}, {3, 12}, {-1, 200}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.interruptAfter);
        SprtID hostId;
        SprtInf* host =
            Create(effects->GetAnmGroup(EffectInf::kGroupEffect), kScriptCarrier, &hostId);
        ASSERT_NE(host, nullptr);
        host->vars[0] = 4;
        host->color = 0xFF102030u;
        EXPECT_EQ(effects->Spawn(nullptr, 1, nullptr, host).id, 0u);
        auto* e = EffectOf<EffectChargePointInf>(host);
        ASSERT_NE(e, nullptr);
        for (int f = 1; f <= 60; ++f) {
            RunFrame();
            // Raised after frame f has run, so the next frame launches no more: 1 x 4 = 4, 3 x 4 =
            // 12.
            if (f == c.interruptAfter) host->SetInterrupt(1);
        }
        EXPECT_EQ(e->Launched(), c.launched);
        // The fourth of each frame's particles has the carrier's colour turned round.
        SprtInf* first = e->particles[0].GetSprt();
        SprtInf* fourth = e->particles[3].GetSprt();
        ASSERT_NE(fourth, nullptr);
        EXPECT_EQ(first->color, 0xFF102030u);
        // The value agrees with 44 minus each colour byte, modulo 256: 44 - 16 = 28 (1C), 44 - 32
        // = 12 (0C), 44 - 48 = -4, which wraps to 252 (FC). Alpha is unchanged.
        EXPECT_EQ(fourth->color, 0xFF1C0CFCu);
        EXPECT_EQ(fourth->vars[0], 4);
        // The particles end with their carrier.
        SprtID particle = e->particles[0];
        // The id was copied first, because the effect with its particle list goes when the host
        // does.
        hostId.Delete();
        Frames(2);
        EXPECT_FALSE(particle.IsAlive());
    }
}

TEST_F(EffectsTest, ChargePointSecondLegStartsAfterIZeroScriptFrames) {
    // State 1 is the first leg and 2 the second. With i0 = 0 the second begins in frame 2; with i0
    // = 3 the particles are still on the first by then.
    const struct {
        int i0;
        int stateAfterOne, stateAfterTwo;
    } kCases[] = {{0, 1, 2}, {3, 1, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.i0);
        SprtInf* host = Create(effects->GetAnmGroup(EffectInf::kGroupEffect), kScriptCarrier);
        ASSERT_NE(host, nullptr);
        host->vars[0] = c.i0;
        effects->Spawn(nullptr, 1, nullptr, host);
        auto* e = EffectOf<EffectChargePointInf>(host);
        ASSERT_NE(e, nullptr);
        RunFrame();
        for (int k = 0; k < 4; ++k) EXPECT_EQ(e->states[k], c.stateAfterOne) << k;
        RunFrame();
        for (int k = 0; k < 4; ++k) EXPECT_EQ(e->states[k], c.stateAfterTwo) << k;
        EXPECT_EQ(e->particles[0].GetSprt()->posInterp.mode, 8);
    }
}

TEST_F(EffectsTest, ChargePointWithoutTheEffectFileEndsAtOnce) {
    // The host comes from a file in a slot of its own, so that it outlives the spawner being
    // deleted.
    SprtGroupInf* hostGroup = LoadAnm(kHostSlot, "host.anm", PictureFile({ShowScript(0)}));
    ASSERT_NE(hostGroup, nullptr);
    SprtID id;
    SprtInf* host = Create(hostGroup, 0, &id);
    ASSERT_NE(host, nullptr);
    EffectInf::DeleteForSide(0);
    // Called directly, as no spawner is left to go through. Attaching returns 0 all the same; the
    // host ends at the first update.
    ASSERT_EQ(effectAttachChargePoint(host, nullptr, 0), 0);
    RunFrame();
    EXPECT_FALSE(id.IsAlive());
}

// ---------------------------------------------------------------------------
// Screen switch

TEST_F(EffectsTest, ScreenSwitchEndsByItsMasksOrSixtyFramesAfterTheClose) {
    // Left alone, the switch ends with its opening masks in frame 5. The closing masks stay, so
    // after a close only the count of 60 ends it: 1 + 60 = 61 and 3 + 60 = 63.
    const struct {
        int closeAfter;  // frames; -1 never
        int endsAfter;
    } kCases[] = {{-1, 5}, {1, 61}, {3, 63}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.closeAfter);
        const EffectArgInf args;
        SprtID id;
        SprtInf* carrier = Spawn(0, args, &id);
        ASSERT_NE(carrier, nullptr);
        EXPECT_EQ(carrier->layer, EffectScreenSwitchInf::kLayer);
        int f = 0;
        while (id.IsAlive() && f < 100) {
            RunFrame();
            ++f;
            if (f == c.closeAfter) carrier->SetInterrupt(1);
        }
        EXPECT_EQ(f, c.endsAfter);
    }
}

TEST_F(EffectsTest, ScreenSwitchDrawsTheCoverThroughTheMaskOnAlphaTargetsOnly) {
    // The cover needs both an alpha channel in the target, which carries the mask, and mode 0; the
    // second and third rows each take away one of the two.
    const struct {
        plat::PixelFormat format;
        int mode;  // interrupt 7 (mode 0) or 8 (mode 1)
        bool cover;
    } kCases[] = {{plat::PixelFormat::A8R8G8B8, 7, true},
                  {plat::PixelFormat::R5G6B5, 7, false},
                  {plat::PixelFormat::A8R8G8B8, 8, false}};
    ViewInf& view = g_mother.views[g_mother.curView];
    const ViewInf saved = view;
    view.clipLeft = 0, view.clipTop = 0, view.clipRight = 640, view.clipBottom = 480;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        plat::PresentParams params;
        params.backBufferFormat = c.format;
        ASSERT_TRUE(device->Reset(params));
        // The reset put the device's states back, so the manager's record of them no longer holds
        // and has to be dropped.
        manager->ForgetDeviceStates();
        const EffectArgInf args;
        SprtInf* carrier = Spawn(0, args);
        ASSERT_NE(carrier, nullptr);
        carrier->SetInterrupt(c.mode);
        auto* e = EffectOf<EffectScreenSwitchInf>(carrier);
        ASSERT_NE(e, nullptr);
        // No frame runs in between: the interrupt picks the masks' layer at once.
        EXPECT_EQ(e->masks[0].layer, c.mode == 7 ? 35 : 23);
        EXPECT_EQ(e->masks[1].ownerOffset, (FVector{320.0f, 240.0f, 0.0f}));

        manager->BeginFrame();
        const size_t before = device->draws.size();
        manager->DrawSprt(carrier);
        manager->Flush();
        int triangles = 0;
        bool cleared = false, coverBlend = false;
        for (size_t i = before; i < device->draws.size(); ++i) {
            const Record& r = device->draws[i];
            if (r.format == plat::VertexFormat::D) {
                // The alpha clear: the whole target, colour kept, alpha replaced by 0.
                cleared = r.type == PrimitiveType::TriangleStrip &&
                          r.Vertex<VertexD>(0).color == 0 && r.Vertex<VertexD>(3).x == 640.0f &&
                          !r.state.states.alphaTest &&
                          r.state.states.srcBlend == plat::Blend::Zero &&
                          r.state.states.dstBlend == plat::Blend::One;
                continue;
            }
            triangles += r.primitiveCount;
            coverBlend |= r.state.states.srcBlendAlpha == plat::Blend::SrcAlpha &&
                          r.state.states.dstBlendAlpha == plat::Blend::One;
        }
        EXPECT_EQ(cleared, c.cover);
        // Two triangles a quad: 5 quads make 10, and the cover brings them to 12.
        EXPECT_EQ(coverBlend, c.cover);
        // Four masks and the carrier, and the cover when drawn through the mask.
        EXPECT_EQ(triangles, 2 * (5 + (c.cover ? 1 : 0)));
    }
    // The view belongs to the program-wide state and could otherwise carry this test's clip into
    // later tests.
    view = saved;
}

// ---------------------------------------------------------------------------
// Pyramid

TEST_F(EffectsTest, PyramidDiscsGrowForTheSelectionAndTheBurst) {
    UseStoneFile();
    EffectArgInf args;
    args.param = 90.0f;  // corner discs d = 90 / 3 x 0.5 = 15 at render scale 1
    args.color = 0xFFFFFFFFu;
    SprtID id = effects->SpawnMenu(nullptr, 12, &args, nullptr);
    SprtInf* host = id.GetSprt();
    auto* e = EffectOf<EffectPyramidInf>(host);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(host->layer, 30);
    // The keep bit: the spawner's Clear leaves a sprite with it alone.
    EXPECT_NE(host->groupDeletion & 2, 0);
    host->flags |= SprtInf::kFlagVisible;
    for (const SprtID& s : e->stones) EXPECT_EQ(SprtID(s).GetSprt()->vars[0], 7);  // level 0

    // Discs are the 32-segment fans after the four faces; corners 1, 4, 7, 10
    // belong to stones 2, 3, 1, 0.
    auto discRadii = [&](std::vector<Record> draws, size_t skip) {
        // skip is the number of glow draws in front of the four faces. A fan starts with its
        // centre, so the distance to its second vertex gives the radius.
        std::vector<float> out;
        for (size_t i = skip + 4; i < draws.size(); ++i) {
            out.push_back(Distance(draws[i].Vertex<VertexD>(0), draws[i].Vertex<VertexD>(1)));
        }
        return out;
    };
    // The steps run on one pyramid, so each selection has to undo the one before. The radii are in
    // corner order, stones 2, 3, 1, 0: selecting stone 0 enlarges the last disc and stone 2 the
    // first. A selected disc has 15 against 10, and the burst gives 10 x 1.8 = 18 to all four.
    const struct {
        int interrupt;
        size_t glow;
        std::vector<float> radii;
    } kSteps[] = {
        {0, 0, {10, 10, 10, 10}},  {8, 0, {10, 10, 10, 15}},  // stone 0 selected
        {10, 0, {15, 10, 10, 10}},                            // stone 2
        {7, 0, {10, 10, 10, 10}},                             // none
        {17, 1, {18, 18, 18, 18}},  // burst: 1.8 times larger, and the glow
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.interrupt);
        if (step.interrupt != 0) host->SetInterrupt(step.interrupt);
        RunFrame();
        const std::vector<Record> draws = DrawPrims(host);
        ASSERT_EQ(draws.size(), step.glow + 8);
        if (step.glow != 0) {
            EXPECT_NEAR(Distance(draws[0].Vertex<VertexD>(0), draws[0].Vertex<VertexD>(1)), 56.0f,
                        1e-3f);
        }
        const std::vector<float> radii = discRadii(draws, step.glow);
        ASSERT_EQ(radii.size(), 4u);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(radii[k], step.radii[k], 1e-3f) << k;
    }
    // The burst does away with the centre sprite and puts the main stone on its burst script.
    EXPECT_FALSE(e->center.IsAlive());
    EXPECT_EQ(e->mainStone.GetSprt()->scriptId, EffectPyramidInf::kScriptBurstMain);
}

TEST_F(EffectsTest, PyramidClosesTwentyFramesAfterInterruptOneAndTakesItsStones) {
    UseStoneFile();
    EffectArgInf args;
    args.param = 90.0f;
    SprtID id = effects->SpawnMenu(nullptr, 12, &args, nullptr);
    auto* e = EffectOf<EffectPyramidInf>(id.GetSprt());
    ASSERT_NE(e, nullptr);
    SprtID stone = e->stones[0];
    RunFrame();
    id.GetSprt()->SetInterrupt(1);
    EXPECT_EQ(stone.GetSprt()->vars[0], 7);  // raised, taken at its next frame
    // The 20th frame after the interrupt ends the pyramid, so 19 frames leave it in its last. The
    // stone has taken interrupt 1 by then.
    Frames(19);
    ASSERT_TRUE(id.IsAlive());
    EXPECT_EQ(stone.GetSprt()->vars[0], 1);
    RunFrame();
    EXPECT_FALSE(id.IsAlive());
    Frames(1);
    EXPECT_FALSE(stone.IsAlive());
}

TEST_F(EffectsTest, PyramidStonesFlashWhenTheirStoneStartsAndStopsWorking) {
    UseStoneFile();
    EffectArgInf args;
    args.param = 90.0f;
    SprtID id = effects->SpawnMenu(nullptr, 12, &args, nullptr);
    auto* e = EffectOf<EffectPyramidInf>(id.GetSprt());
    ASSERT_NE(e, nullptr);
    SprtInf* stone = SprtID(e->stones[2]).GetSprt();
    ASSERT_NE(stone, nullptr);
    // (stone working this frame, interrupt the stone has taken after it; 0 none)
    const struct {
        // Interrupt 28 comes on the 11th frame without work since the stop. Frames in which the
        // stone works again hold the count without resetting it: 5 frames, then 3 held, then 6
        // more make 5 + 6 = 11.
        bool working;
        int frames;
        int taken;
    } kSteps[] = {
        {true, 1, 27},   // starts
        {false, 10, 0},  // stopped: nothing for ten frames
        {false, 1, 28},  // eleven frames after
        {true, 1, 27},   // starts again
        {false, 5, 0},   // stops ...
        {true, 3, 0},    // ... and starts during the countdown: nothing new
        {false, 6, 28},  // the countdown goes on where it stood
    };
    for (const auto& step : kSteps) {
        // The stone's script notes the interrupt it takes in vars[0], so 0 afterwards means that
        // none came in this step.
        stone->vars[0] = 0;
        g_working[2] = step.working;
        Frames(step.frames);
        EXPECT_EQ(stone->vars[0], step.taken) << step.working << " " << step.frames;
    }
    EXPECT_EQ(SprtID(e->stones[0]).GetSprt()->vars[0], 7);  // the other stones saw nothing
}

TEST_F(EffectsTest, PyramidWithoutTheStoneFileMakesAndDrawsNothing) {
    EffectArgInf args;
    args.param = 90.0f;
    SprtID id = effects->SpawnMenu(nullptr, 12, &args, nullptr);
    SprtInf* host = id.GetSprt();
    auto* e = EffectOf<EffectPyramidInf>(host);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mainStone.id, 0u);
    host->flags |= SprtInf::kFlagVisible;
    host->SetInterrupt(17);
    RunFrame();
    EXPECT_TRUE(DrawPrims(host).empty());
    EXPECT_TRUE(id.IsAlive());
}

// ---------------------------------------------------------------------------
// The script instruction

TEST_F(EffectsTest, ScriptInstructionAttachesToTheSpriteItselfWhereItIs) {
    SprtID id;
    SprtInf* host = Create(effects->GetAnmGroup(EffectInf::kGroupEffect), kScript508, &id);
    ASSERT_NE(host, nullptr);
    // A place unlike the default, to show that attaching from a script leaves the sprite where it
    // is.
    host->ownerOffset = {40.0f, 50.0f, 0.0f};
    host->SetInterrupt(5);
    RunFrame();
    EXPECT_NE(EffectOf<EffectLineSparkInf>(host), nullptr);
    EXPECT_EQ(host->ownerOffset, (FVector{40.0f, 50.0f, 0.0f}));
    EXPECT_EQ(host->layer, 11);
    // No carrier of its own: the host is the only sprite.
    int sprites = 0;
    LinkInf<SprtInf*>& main = manager->ListSet()->main;
    for (LinkInf<SprtInf*>* n = main.next; n != &main; n = n->next) ++sprites;
    EXPECT_EQ(sprites, 1);
}

}  // namespace
