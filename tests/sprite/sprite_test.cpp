/*
 * Checks the sprite record SprtInf, first on its own and then through a loaded animation file. The
 * first group builds records on the stack and covers defaults, layers, positions, script variables
 * and attached effects; the second has SprtGroupInf apply rectangles, create children and start
 * scripts. Effects are observed through recorder objects that append their calls to the shared
 * g_events, which a test must clear before it compares the order. Several tests also write to the
 * global application, view and random state that the record reads, and set what they need before
 * the first call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/main.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/rand.h"
#include "sprite/sprtlib.h"
#include "support/sprite_fixture.h"

namespace {

// Records the hooks it is called through, in order.
std::vector<std::string> g_events;

// A sprite effect that logs its hooks under a name. OnDelete and the destructor leave separate
// entries, so a test can tell that both ran and in which order.
class HookRecorder : public SprtFuncBaseInf {
  public:
    HookRecorder(SprtInf* owner, std::string name)
        : SprtFuncBaseInf(owner), name_(std::move(name)) {}
    ~HookRecorder() override { g_events.push_back(name_ + " deleted"); }
    int OnDelete() override {
        g_events.push_back(name_ + " OnDelete");
        return 0;
    }
    int OnInterrupt(int n) override {
        // The owner's pending number is logged as it stands during the call, which shows whether
        // the hook runs before or after the number is stored.
        g_events.push_back(name_ + " OnInterrupt " + std::to_string(n) + " pending " +
                           std::to_string(owner->pendingInterrupt));
        return 0;
    }

  private:
    std::string name_;
};

HookRecorder* Attach(SprtInf* owner, const std::string& name) {
    // Constructing the recorder with an owner is enough to make it that sprite's effect. The
    // sprite then deletes it, so callers must neither delete the returned pointer nor use it after
    // the sprite has ended or received another effect.
    return MemCtrlInf::New<HookRecorder>("sprite_test Recorder", owner, name);
}

bool IsIdentityScale(const SprtMatrix& m, float sx, float sy) {
    SprtMatrix expected = SprtMatrix::Identity();
    expected.m[0][0] = sx;
    expected.m[1][1] = sy;
    // The whole matrix is compared exactly, so a stray rotation or translation fails as well as a
    // wrong scale.
    return m == expected;
}

}  // namespace

// ---------------------------------------------------------------------------
// The record on its own

TEST(SprtInfTest, ResetGivesTheDefaultsAndKeepsEverythingElse) {
    SprtInf fresh;
    fresh.Reset();
    EXPECT_EQ(fresh.scale, FVector2(1, 1));
    EXPECT_EQ(fresh.scale2, FVector2(1, 1));
    EXPECT_EQ(fresh.uvScale, FVector2(1, 1));
    EXPECT_EQ(fresh.color, 0xFFFFFFFFu);
    // This 0 comes from the new record itself. Reset does not write color2, as the second half of
    // the test shows.
    EXPECT_EQ(fresh.color2, 0u);
    EXPECT_EQ(fresh.flags, SprtInf::kFlagVisible);
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_EQ(fresh.PauseClass(), 1);
    EXPECT_FLOAT_EQ(fresh.randFloatRange, 1.0f);
    EXPECT_FLOAT_EQ(fresh.randAngleRange, 3.1415927f);
    EXPECT_EQ(fresh.randIntRange, 65536);
    EXPECT_EQ(fresh.baseMatrix, SprtMatrix::Identity());

    // A record dirtied in both kinds of field: those that Reset must put back, and those that it
    // must leave alone.
    SprtInf used;
    used.vars[0] = 5;
    used.fvars2[2] = 1.5f;
    used.color2 = 0x12345678u;
    used.pendingInterrupt = 3;
    used.nearFadeEnd = 9.0f;
    used.flags = 0xFFFFFFFFu;
    used.renderFlags[3] = 0xFF;
    used.pos = {1, 2, 3};
    used.anchorOffset = {4, 5, 6};
    used.posInterp.Start(10, 0, FVector(), FVector(1, 1, 1));
    used.deleteMark = 1;
    SprtInf dummyRoot;
    used.root = used.parent = &dummyRoot;
    used.Reset();
    EXPECT_EQ(used.flags, SprtInf::kFlagVisible);
    EXPECT_EQ(used.OriginMode(), 0);
    EXPECT_EQ(used.pos, FVector());
    EXPECT_EQ(used.anchorOffset, FVector());
    EXPECT_EQ(used.posInterp.GetDuration(), 0);
    EXPECT_EQ(used.deleteMark, 0);
    EXPECT_EQ(used.root, nullptr);
    EXPECT_EQ(used.parent, nullptr);
    // Not part of the defaults.
    EXPECT_EQ(used.vars[0], 5);
    EXPECT_FLOAT_EQ(used.fvars2[2], 1.5f);
    EXPECT_EQ(used.color2, 0x12345678u);
    EXPECT_EQ(used.pendingInterrupt, 3);
    EXPECT_FLOAT_EQ(used.nearFadeEnd, 9.0f);
}

TEST(SprtInfTest, SetLayerDerivesTheOriginAndResolutionModes) {
    struct Case {
        int layer;
        bool ownResolution;
        uint8_t resolutionBefore;
        int origin;
        int resolution;
    };
    // In the sampled layers, 3 to 19 take origin 1 and 20 to 23 origin 2, the others origin 0.
    // Layers 20 to 36 and 43 to 51 also raise resolution mode 0 to 1, unless the sprite has
    // kFlagOwnResolution set. The values on both sides of each border are listed, so a shifted
    // range shows up.
    const Case cases[] = {
        {0, false, 0, 0, 0},
        {2, false, 0, 0, 0},
        {3, false, 0, 1, 0},
        {19, false, 0, 1, 0},
        {20, false, 0, 2, 1},
        {23, false, 0, 2, 1},
        {24, false, 0, 0, 1},
        {36, false, 0, 0, 1},
        {37, false, 0, 0, 0},
        {42, false, 0, 0, 0},
        {43, false, 0, 0, 1},
        {51, false, 0, 0, 1},
        {52, false, 0, 0, 0},
        {30, true, 0, 0, 0},
        {30, true, 4, 0, 4},
        // The resolution mode is never cleared by a layer.
        {5, false, 1, 1, 1},
        {40, false, 6, 0, 6},
    };
    for (const Case& c : cases) {
        SprtInf s;
        s.Reset();
        // Starting from origin mode 3 proves that SetLayer writes the mode even where the result
        // is 0.
        s.SetOriginMode(3);
        s.resolutionMode = c.resolutionBefore;
        if (c.ownResolution) s.flags |= SprtInf::kFlagOwnResolution;
        s.SetLayer(c.layer);
        EXPECT_EQ(s.layer, c.layer);
        EXPECT_EQ(s.OriginMode(), c.origin) << "layer " << c.layer;
        EXPECT_EQ(s.resolutionMode, c.resolution) << "layer " << c.layer;
    }
    SprtInf s;
    s.Reset();
    // The order matters: layer 30 sets the resolution mode to 1, and the later move to layer 5
    // changes only the origin.
    s.SetLayer(30);
    s.SetLayer(5);
    EXPECT_EQ(s.resolutionMode, 1);
    EXPECT_EQ(s.OriginMode(), 1);
}

TEST(SprtInfTest, WorldPositionFollowsResolutionAndOriginModes) {
    // A fresh AppInf here and at the end keeps these layout values from reaching other tests.
    g_app = AppInf();
    g_app.layout.scale = 2.0f;
    g_app.layout.backBufferWidth = 1280;
    g_app.layout.backBufferHeight = 960;
    struct Case {
        int resolution;
        int origin;
        FVector expected;
    };
    // (1, 2) + (3, 4) + (6, 14) = (10, 20).
    const Case cases[] = {
        {0, 0, {10, 20, 3}},  {1, 0, {20, 40, 6}},   {2, 0, {10, 20, 3}},
        {3, 0, {20, 40, 6}},  {4, 0, {10, 20, 3}},   {5, 0, {10, 20, 3}},
        {6, 0, {10, 20, 3}},  {0, 1, {650, 276, 3}},  // (1280 / 2, (960 - 448) / 2)
        {0, 2, {650, 52, 3}},                         // (1280 / 2, 16 x 2)
        {0, 3, {650, 52, 3}}, {1, 1, {660, 296, 6}},
    };
    for (const Case& c : cases) {
        SprtInf s;
        s.Reset();
        // World position is the sum of these three vectors, so each gets a different value and a
        // forgotten one changes the result.
        s.ownerOffset = {1, 2, 0};
        s.pos = {3, 4, 1};
        s.scriptOffset = {6, 14, 2};
        s.resolutionMode = static_cast<uint8_t>(c.resolution);
        s.SetOriginMode(c.origin);
        FVector w;
        s.GetWorldPos(w);
        EXPECT_EQ(w, c.expected) << "resolution " << c.resolution << " origin " << c.origin;
    }
    g_app = AppInf();
}

TEST(SprtInfTest, ARootPlacesItsTreeAndFlagTwelveIgnoresItCompletely) {
    g_app = AppInf();
    SprtInf root;
    root.Reset();
    root.pos = {100, 50, 0};
    root.rotation = {0, 0, kHalfPi};
    root.scale = {2, 3};
    root.slowDown = 0.25f;
    root.SetOriginMode(1);  // adds (320, 16) at 640 x 480

    SprtInf child;
    child.Reset();
    child.root = child.parent = &root;
    child.pos = {10, 0, 0};
    child.rotation = {0, 0, 0.5f};
    child.SetOriginMode(1);  // not for a sprite with a root

    FVector w;
    child.GetWorldPos(w);
    // The root stands at (100 + 320, 50 + 16) = (420, 66), and the child's (10, 0) is added as it
    // is. Without the follow flags the root's turn and scale do not touch the offset, though its
    // rotation still counts in the child's world rotation.
    EXPECT_EQ(w, FVector(430, 66, 0));
    EXPECT_FLOAT_EQ(child.GetSlowRate(), 0.25f);
    EXPECT_FLOAT_EQ(child.GetWorldRotation().z, 0.5f + kHalfPi);

    child.flags |= SprtInf::kFlagFollowRootRotation | SprtInf::kFlagFollowRootScale;
    child.GetWorldPos(w);
    // The rotation comes before the scale. Turned, the offset is (0, 10), and the y scale of 3
    // makes it (0, 30), so the child lands at (420, 96).
    EXPECT_NEAR(w.x, 420.0f, 1e-4f);  // (10, 0) turned to (0, 10), then y x 3
    EXPECT_NEAR(w.y, 96.0f, 1e-4f);

    // The ignore flag wins over the follow flags that are still set. The child falls back on its
    // own origin mode, giving (10 + 320, 0 + 16), and takes neither slow rate nor rotation from
    // the root.
    child.flags |= SprtInf::kFlagIgnoreParent;
    child.GetWorldPos(w);
    EXPECT_EQ(w, FVector(330, 16, 0));
    EXPECT_FLOAT_EQ(child.GetSlowRate(), 0.0f);
    EXPECT_FLOAT_EQ(child.GetWorldRotation().z, 0.5f);
}

TEST(SprtInfTest, OffsetsAndChainPositionsTurnWithTheRoot) {
    SprtInf root;
    root.Reset();
    root.rotation.z = kHalfPi;
    root.scale = {2, 2};
    root.ownerOffset = {100, 0, 0};

    SprtInf child;
    child.Reset();
    child.root = &root;
    child.pos = {10, 0, 0};
    child.rotation.z = kHalfPi;
    child.scale = {3, 3};

    float x = 1, y = 0;
    // With both arguments false and no follow flags, the offset comes back unchanged although root
    // and child are both turned and scaled.
    child.TransformOffset(x, y, false, false);
    EXPECT_EQ(x, 1.0f);  // the root's own bits choose, and the child has none set
    child.flags |= SprtInf::kFlagFollowRootRotation | SprtInf::kFlagFollowRootScale;
    child.TransformOffset(x, y, true, true);
    // Root: (1, 0) -> (0, 1) -> (0, 2); child: turned to (-2, 0), then x 3.
    EXPECT_NEAR(x, -6.0f, 1e-5f);
    EXPECT_NEAR(y, 0.0f, 1e-5f);

    // The root's scale of 2 has no part in the chain position, even with the follow scale flag
    // set: y is 10, not 20.
    const FVector chain = child.CalcChainPos();
    EXPECT_NEAR(chain.x, 100.0f, 1e-4f);  // (10, 0) turned by the root, plus its offset
    EXPECT_NEAR(chain.y, 10.0f, 1e-4f);
}

TEST(SprtInfTest, WorldRotationRenormalisesOnlyASpriteWithARoot) {
    SprtInf root;
    root.Reset();
    root.rotation.z = 3.0f;
    SprtInf s;
    s.Reset();
    s.rotation = {4.0f, 0.0f, 3.5f};

    // Variable 10026 is the world rotation about z. Without a root it is the sprite's own angle,
    // returned and left as it is even though 3.5 exceeds pi.
    EXPECT_FLOAT_EQ(s.ReadFloatVar(10026.0f), 3.5f);
    EXPECT_FLOAT_EQ(s.rotation.z, 3.5f);

    s.root = &root;
    // With a root, this read also changes the record. It stores 3.0 + 3.5 = 6.5 in worldRotation
    // without wrapping it, and brings the sprite's own angles back into the range of pi, so the
    // next sum would start from the wrapped value.
    EXPECT_FLOAT_EQ(s.ReadFloatVar(10026.0f), 6.5f);  // the sum stays as it is
    EXPECT_FLOAT_EQ(s.worldRotation.z, 6.5f);
    EXPECT_FLOAT_EQ(s.rotation.x, 4.0f - kTwoPi);
    EXPECT_FLOAT_EQ(s.rotation.z, 3.5f - kTwoPi);
}

TEST(SprtInfTest, VariablesReadByTheTable) {
    SprtInf s;
    s.Reset();
    for (int i = 0; i < 4; ++i) s.vars[i] = 1 + i;
    s.fvars[0] = 1.5f;
    s.fvars[1] = -2.5f;
    s.vars2[1] = 8;
    s.fvars2[2] = 7.75f;
    s.pos = {11, 12, 13};
    s.rotation = {0.5f, 0.25f, 0.125f};
    s.randFloatRange = 2.5f;
    s.randAngleRange = 1.5f;
    s.randIntRange = 99;
    struct Case {
        int id;
        int asInt;
        float asFloat;
    };
    // An integer read of a float variable truncates toward zero, so -2.5 gives -2 and 7.75 gives
    // 7. Position and rotation have no integer reading and give back the id itself. Ids just
    // outside the table, 9999 and 10036, and negative numbers are plain literals in both readings.
    const Case cases[] = {
        {10000, 1, 1.0f},      {10003, 4, 4.0f},         {10004, 1, 1.5f},
        {10005, -2, -2.5f},    {10009, 8, 8.0f},         {10013, 10013, 11.0f},
        {10015, 10015, 13.0f}, {10024, 10024, 0.25f},    {10027, 2, 2.5f},
        {10028, 1, 1.5f},      {10029, 99, 99.0f},       {10035, 7, 7.75f},
        {9999, 9999, 9999.0f}, {10036, 10036, 10036.0f}, {-10000, -10000, -10000.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.ReadIntVar(c.id), c.asInt) << c.id;
        // The id travels as a float, which is exact for whole numbers of this size.
        EXPECT_FLOAT_EQ(s.ReadFloatVar(static_cast<float>(c.id)), c.asFloat) << c.id;
    }
    // A float operand names the variable of its truncated value; other floats are literals.
    EXPECT_FLOAT_EQ(s.ReadFloatVar(10004.75f), 1.5f);
    EXPECT_FLOAT_EQ(s.ReadFloatVar(3.25f), 3.25f);
}

// 10016-10018 read where the stage camera's eye stands (position plus the
// sway's offset) and 10019-10021 where it looks, from view 3; none of them
// reads as an integer.
TEST(SprtInfTest, CameraVariablesReadTheStageCameraView) {
    ViewInf& view = g_mother.views[MotherInf::kStageCameraView];
    // The view is a global reached by reference, so it is copied first and put back at the end.
    const ViewInf saved = view;
    view.position = {100, 200, -600};
    view.eyeOffset = {1, 2, 3};
    view.direction = {0.0f, 0.6f, 0.8f};
    SprtInf s;
    s.Reset();
    s.pos = {11, 12, 13};
    // Eye position and offset are added, for example -600 + 3 = -597, while the direction is read
    // unchanged.
    const float expected[] = {101.0f, 202.0f, -597.0f, 0.0f, 0.6f, 0.8f};
    for (int k = 0; k < 6; ++k) {
        const int id = 10016 + k;
        EXPECT_FLOAT_EQ(s.ReadFloatVar(static_cast<float>(id)), expected[k]) << id;
        EXPECT_EQ(s.ReadIntVar(id), id) << id;  // no integer reading: a literal
    }
    view = saved;
}

TEST(SprtInfTest, RandomVariablesDrawFromThePresentationGenerator) {
    g_rand[kRandPresentation] = RandInf(kRandPresentation);
    g_rand[kRandPresentation].Seed(1234);
    SprtInf s;
    s.Reset();
    s.randIntRange = 0;
    // A copy of the seeded generator is advanced by hand alongside the sprite's reads. The two
    // must make the same draws in the same order, so a read added or moved here needs the matching
    // draw on expected. Being separate objects, they do not depend on the order in which a macro
    // evaluates its arguments.
    RandInf expected = g_rand[kRandPresentation];

    // The float reading of the same variable ignores the range: with range 0 the integer read
    // answers 0 without drawing, while the next line takes a full draw.
    EXPECT_EQ(s.ReadIntVar(10022), 0);  // range 0: nothing drawn
    EXPECT_FLOAT_EQ(s.ReadFloatVar(10022.0f), static_cast<float>(expected.Next()));
    s.randIntRange = 10;
    EXPECT_EQ(s.ReadIntVar(10022), static_cast<int>(expected.Range(10)));
    EXPECT_FLOAT_EQ(s.ReadFloatVar(10010.0f), expected.GetSignedTo(s.randAngleRange));
    EXPECT_FLOAT_EQ(s.ReadFloatVar(10031.0f), expected.GetFloatTo(s.randFloatRange));
    EXPECT_FLOAT_EQ(s.ReadFloatVar(10032.0f), expected.GetSignedTo(s.randFloatRange));
    EXPECT_EQ(s.ReadIntVar(10010), 10010);  // no integer reading: a literal, nothing drawn
    // Equal states at the end prove that no read drew more numbers than expected, including the
    // literal just above.
    EXPECT_EQ(g_rand[kRandPresentation].state, expected.state);
}

TEST(SprtInfTest, DestinationsAreVariablesOnlyWhenTheMaskSaysSoAndTheTypeFits) {
    SprtInf s;
    s.Reset();
    int iop = 10000;
    EXPECT_EQ(s.GetIntVarRef(&iop, 0x0, 0), &iop);  // a literal even though it reads 10000
    // The last argument is the operand's index and picks its bit in the mask. Mask 0x4 has bit 2
    // set, so operand 0 stays a literal and operand 2 becomes a variable.
    EXPECT_EQ(s.GetIntVarRef(&iop, 0x4, 0), &iop);
    EXPECT_EQ(s.GetIntVarRef(&iop, 0x4, 2), &s.vars[0]);
    iop = 10009;
    EXPECT_EQ(s.GetIntVarRef(&iop, 0x1, 0), &s.vars2[1]);
    iop = 10029;
    EXPECT_EQ(s.GetIntVarRef(&iop, 0x1, 0), &s.randIntRange);
    iop = 10004;  // a float variable
    // When the type does not fit, the result is the operand's own address, so the caller always
    // has somewhere to write but no variable changes.
    EXPECT_EQ(s.GetIntVarRef(&iop, 0x1, 0), &iop);

    float fop = 10004.0f;
    EXPECT_EQ(s.GetFloatVarRef(&fop, 0x0, 0), &fop);
    EXPECT_EQ(s.GetFloatVarRef(&fop, 0x1, 0), &s.fvars[0]);
    const std::pair<float, float*> writable[] = {
        {10014.0f, &s.pos.y},          {10025.0f, &s.rotation.z}, {10027.0f, &s.randFloatRange},
        {10028.0f, &s.randAngleRange}, {10033.0f, &s.fvars2[0]},
    };
    for (const auto& [id, var] : writable) {
        fop = id;
        EXPECT_EQ(s.GetFloatVarRef(&fop, 0x2, 1), var) << id;
    }
    // Integer variables (10000, 10029), random values (10010, 10022), a camera value (10016) and
    // the computed world rotation (10026) can't be float destinations, although all of them can be
    // read as floats.
    for (float id : {10000.0f, 10010.0f, 10016.0f, 10022.0f, 10026.0f, 10029.0f}) {
        fop = id;
        EXPECT_EQ(s.GetFloatVarRef(&fop, 0x1, 0), &fop) << id;
    }
}

TEST(SprtInfTest, ASecondEffectReplacesTheFirstAfterItsOnDelete) {
    g_events.clear();
    {
        SprtInf s;
        s.Reset();
        HookRecorder* first = Attach(&s, "first");
        EXPECT_EQ(s.effect, first);
        HookRecorder* second = Attach(&s, "second");
        EXPECT_EQ(s.effect, second);
        // The first effect is gone as soon as the second is attached, so the pointer first must
        // not be used from here on.
        EXPECT_EQ(g_events, (std::vector<std::string>{"first OnDelete", "first deleted"}));
    }
    // The record's end takes the second with it.
    EXPECT_EQ(g_events, (std::vector<std::string>{"first OnDelete", "first deleted",
                                                  "second OnDelete", "second deleted"}));
}

TEST(SprtInfTest, SetInterruptTellsTheEffectBeforeStoringTheNumber) {
    g_events.clear();
    SprtInf s;
    s.Reset();
    s.SetInterrupt(3);  // without an effect: only stored
    EXPECT_EQ(s.pendingInterrupt, 3);
    // Put back to 0 so that the recorder's "pending 0" below can only mean that the hook ran
    // before the new number was stored.
    s.pendingInterrupt = 0;
    Attach(&s, "fx");
    s.SetInterrupt(4);
    EXPECT_EQ(s.pendingInterrupt, 4);
    EXPECT_EQ(g_events, (std::vector<std::string>{"fx OnInterrupt 4 pending 0"}));
}

// ---------------------------------------------------------------------------
// With loaded files

namespace {

// Loads a file with one 64 x 32 picture into slot 4, which is also the slot number the templates
// are expected to carry. Script 0 shows rectangle 0 at once, and script 1 does the same but moves
// only when interrupt 1 arrives.
class SprtInfFileTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // Effects of an earlier test may still have logged their deletion while its sprites were
        // torn down, so the log starts empty here.
        g_events.clear();
        AnmEntry entry = PictureEntry(64, 32);
        entry.AddSprite(16, 8, 32, 16);  // rectangle 1
        entry.AddScript(ShowScript(0));  // script 0
        AnmScript waiter;                // script 1: waits for interrupt 1, then moves
        // Until the interrupt comes, the script rests at Wait. The label leads to Pos, which sets
        // y to 5, a value that the tests can recognise.
        waiter.Sprite(0, 0).Wait(0).InterruptLabel(0, 1).Pos(0, 0, 5).Stay(0);
        entry.AddScript(waiter);
        AnmFile file;
        file.Add(entry);
        group = LoadAnm(4, "pictures.anm", file);
        ASSERT_NE(group, nullptr);
    }

    SprtGroupInf* group = nullptr;
};

}  // namespace

TEST_F(SprtInfFileTest, ApplySpriteTakesTheRectangleAndRefusesNumbersOutsideTheFile) {
    SprtInf* s = Create(group, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(group->ApplySprite(s, 1), 0);
    EXPECT_EQ(s->spriteNo, 1);
    // Corner 0 is the top left and corner 3 the bottom right. In the 64 x 32 picture, u runs from
    // 16 / 64 = 0.25 to 48 / 64 = 0.75 and v from 8 / 32 = 0.25 to 24 / 32 = 0.75.
    EXPECT_FLOAT_EQ(s->cornerUV[0][0], 0.25f);
    EXPECT_FLOAT_EQ(s->cornerUV[0][1], 0.25f);
    EXPECT_FLOAT_EQ(s->cornerUV[3][0], 0.75f);
    EXPECT_FLOAT_EQ(s->cornerUV[3][1], 0.75f);
    EXPECT_FLOAT_EQ(s->cornerUV[1][0], 0.75f);
    EXPECT_FLOAT_EQ(s->cornerUV[2][1], 0.75f);
    EXPECT_EQ(s->uvExtent, FVector2(0.5f, 0.5f));
    EXPECT_EQ(s->size, FVector2(32, 16));
    // The base matrix scales by the size over 256 and the texture matrix by the part of the
    // picture that is shown.
    EXPECT_TRUE(IsIdentityScale(s->baseMatrix, 32.0f / 256, 16.0f / 256));
    EXPECT_TRUE(IsIdentityScale(s->texMatrix, 0.5f, 0.5f));
    EXPECT_EQ(s->worldMatrix, s->baseMatrix);
    // texelRect holds left, top, right and bottom, not a width and height: 16 + 32 = 48 and 8 + 16
    // = 24.
    EXPECT_EQ(std::vector<int>(s->texelRect, s->texelRect + 4), (std::vector<int>{16, 8, 48, 24}));

    SprtInf before = *s;
    // The file has rectangles 0 and 1, so -1 and 2 are the nearest refused numbers. A refused
    // number must leave the whole record unchanged byte for byte, not merely return -1.
    for (int n : {-1, 2, 1000, INT32_MIN}) {
        EXPECT_EQ(group->ApplySprite(s, n), -1) << n;
        EXPECT_EQ(std::memcmp(&before, s, sizeof before), 0) << n;
    }
}

TEST_F(SprtInfFileTest, SetTexRectShowsPartOfTheCurrentRectangle) {
    SprtInf* s = Create(group, 0);
    ASSERT_NE(s, nullptr);
    group->ApplySprite(s, 1);
    // The arguments are x, y, width and height in texels, counted from the corner of the current
    // rectangle at (16, 8). The part shown therefore runs from (20, 10) to (28, 14), and the drawn
    // size shrinks to 8 x 4 with it.
    s->SetTexRect(4, 2, 8, 4);
    EXPECT_FLOAT_EQ(s->cornerUV[0][0], 0.25f + 4.0f / 64);
    EXPECT_FLOAT_EQ(s->cornerUV[0][1], 0.25f + 2.0f / 32);
    EXPECT_FLOAT_EQ(s->cornerUV[3][0], 0.25f + 12.0f / 64);
    EXPECT_FLOAT_EQ(s->cornerUV[3][1], 0.25f + 6.0f / 32);
    EXPECT_FLOAT_EQ(s->uvExtent.x, 8.0f / 64);
    EXPECT_EQ(s->size, FVector2(8, 4));
    EXPECT_TRUE(IsIdentityScale(s->texMatrix, 8.0f / 64, 4.0f / 32));
    EXPECT_EQ(std::vector<int>(s->texelRect, s->texelRect + 4), (std::vector<int>{20, 10, 28, 14}));
}

TEST_F(SprtInfFileTest, InterruptNowRunsTheScriptAtOnceWithoutTheEffect) {
    SprtInf* s = Create(group, 1);
    ASSERT_NE(s, nullptr);
    Attach(s, "fx");
    // Unlike SetInterrupt, this neither calls the effect's OnInterrupt nor leaves the number
    // pending. The script has already moved the sprite when the call returns.
    s->InterruptNow(1);
    EXPECT_EQ(s->pos.y, 5.0f);
    EXPECT_EQ(s->pendingInterrupt, 0);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(SprtInfFileTest, AGrandchildHangsFromTheTopSprite) {
    SprtID topId;
    SprtInf* top = Create(group, 0, &topId);
    ASSERT_NE(top, nullptr);
    SprtID childId, grandId;
    group->CreateChildSprt(&childId, 0, top, 0);
    SprtInf* child = childId.GetSprt();
    ASSERT_NE(child, nullptr);
    // The child is passed as the parent, yet the new sprite takes the child's root as its own. The
    // tree is thus flat for placing, and parent only remembers who created the sprite.
    group->CreateChildSprt(&grandId, 0, child, 0);
    SprtInf* grand = grandId.GetSprt();
    ASSERT_NE(grand, nullptr);
    EXPECT_EQ(child->root, top);
    EXPECT_EQ(grand->root, top);
    EXPECT_EQ(grand->parent, child);
    EXPECT_EQ(grand->listSet, top->listSet);

    top->pos = {100, 50, 0};
    grand->pos = {1, 0, 0};
    FVector before;
    grand->GetWorldPos(before);
    // x = 100 + 320 + 1 = 421 and y = 50 + 16 + 0 = 66. The child's position has no part in the
    // sum, which is why moving the child below changes nothing.
    EXPECT_EQ(before, FVector(421, 66, 0));  // the top sprite sits on the playfield origin
    child->pos = {30, 30, 0};
    FVector after;
    grand->GetWorldPos(after);
    EXPECT_EQ(after, before);
    top->pos = {110, 50, 0};
    grand->GetWorldPos(after);
    // The variable before is reused here for the child's own position: 110 + 30 + 320 = 460 and 50
    // + 30 + 16 = 96.
    child->GetWorldPos(before);
    EXPECT_EQ(after, FVector(431, 66, 0));
    EXPECT_EQ(before, FVector(460, 96, 0));
}

TEST_F(SprtInfFileTest, TemplatesAndSetUpFollowTheScript) {
    SprtInf s;
    // A template is prepared but not run: the script offset is still 0 and the sprite is not yet
    // active.
    EXPECT_EQ(group->InitTemplate(&s, 1), 0);
    EXPECT_EQ(s.scriptId, 1);
    EXPECT_EQ(s.scriptSlot, 4);
    EXPECT_EQ(s.spriteSlot, 4);
    EXPECT_EQ(s.PauseClass(), 2);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(s.offset, 0);

    s.vars[2] = 9;
    // With a script number that the file lacks, even the variables are cleared, which Reset alone
    // does not do.
    EXPECT_EQ(group->InitTemplate(&s, 2), -1);  // no script 2: the record is emptied
    EXPECT_EQ(s.vars[2], 0);
    EXPECT_EQ(s.scriptId, 0);

    // An embedded sprite started without a reset keeps its owner's settings.
    SprtInf embedded;
    embedded.Reset();
    embedded.ownerOffset = {7, 8, 9};
    embedded.color2 = 0x11223344u;
    group->StartSprtScript(&embedded, 0);
    EXPECT_EQ(embedded.ownerOffset, FVector(7, 8, 9));
    EXPECT_EQ(embedded.color2, 0x11223344u);
    EXPECT_EQ(embedded.scriptNo, 0);
    EXPECT_EQ(embedded.PauseClass(), 1);
    EXPECT_TRUE(embedded.IsActive());  // its first run set the picture
    EXPECT_EQ(manager->counters[0], 1u);

    // A script the file does not have leaves nothing that could run.
    group->StartSprtScript(&embedded, 7);
    // An offset of -1 marks a record without a script, and RunScript then returns 0. Without the
    // mark, script 0 from the start above could go on running.
    EXPECT_EQ(embedded.offset, -1);
    EXPECT_EQ(embedded.RunScript(), 0);
}

// A sprite embedded in an object (an item of a pool, a laser) owns what its
// script attached: starting it over, overwriting or ending the record deletes
// the object after its OnDelete, so the object never passes on to the next
// user of the record; a copy of the record holds none.
TEST_F(SprtInfFileTest, AnEffectGoesWithTheRecordItWasAttachedTo) {
    // The record sits inside another object held in an optional, so that one case can end its
    // lifetime with reset() and the others can reuse it in place.
    struct Owner {
        SprtInf sprite;
    };
    struct Case {
        const char* name;
        std::function<void(SprtGroupInf&, std::optional<Owner>&)> act;
    };
    const Case cases[] = {
        {"set up again", [](SprtGroupInf& g, std::optional<Owner>& o) {
             g.SetupSprtNoParent(&o->sprite, 0);
         }},
        {"template copied", [](SprtGroupInf& g, std::optional<Owner>& o) {
             g.CopyTemplate(&o->sprite, 1);
         }},
        {"script started", [](SprtGroupInf& g, std::optional<Owner>& o) {
             g.StartSprtScript(&o->sprite, 1);
         }},
        {"missing script", [](SprtGroupInf& g, std::optional<Owner>& o) {
             // The file has no script 7, but the old effect must go even when the new set-up
             // fails.
             g.SetupSprtNoParent(&o->sprite, 7);
         }},
        {"overwritten", [](SprtGroupInf&, std::optional<Owner>& o) { o->sprite = SprtInf{}; }},
        {"owner gone", [](SprtGroupInf&, std::optional<Owner>& o) { o.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_events.clear();
        std::optional<Owner> owner(std::in_place);
        group->SetupSprtNoParent(&owner->sprite, 0);
        HookRecorder* fx = Attach(&owner->sprite, "fx");
        const SprtInf copy = owner->sprite;
        // If the copy shared the pointer, two records would each try to delete the same effect.
        EXPECT_EQ(copy.effect, nullptr);
        EXPECT_EQ(owner->sprite.effect, fx);
        c.act(*group, owner);
        // The copy is still alive here, so exactly two entries also show that it neither kept the
        // effect alive nor deleted it a second time.
        EXPECT_EQ(g_events, (std::vector<std::string>{"fx OnDelete", "fx deleted"}));
        // After the "owner gone" case the optional is empty and there is no record left to look
        // at.
        if (owner) {
            EXPECT_EQ(owner->sprite.effect, nullptr);
        }
    }
}
