// The instructions that change the sprite: interpolated transforms and
// colours, speeds, picture and state instructions, children and effects, and
// the quad corners they are drawn with.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/main.h"
#include "core/mathutil.h"
#include "core/rand.h"
#include "core/timer.h"
#include "sprite/effect.h"
#include "sprite/sprtlib.h"
#include "sprite/sprtscript_fixture.h"

namespace sprt_test {
namespace {

// ---------------------------------------------------------------------------
// Interpolators

struct EaseCase {
    // Judging by the cases, with t as the share of the frames done: mode 0 is linear, mode 1 goes
    // with t squared (2 of 8 frames give 80 * 0.0625 = 5), and mode 4 with 1 - (1 - t) squared (2
    // of 8 give 80 * 0.4375 = 35). Mode 15 holds the start until the last frame, and mode 16 is at
    // the end after the first.
    int mode;
    // Counted from the frame that runs the instruction, that one included, so 1 already shows a
    // step. Values past 8 check that the position rests once the move is over.
    int frames;
    float x;  // of a move from 0 to 80 over 8 frames
};

class MoveEaseTest : public ScriptTest, public ::testing::WithParamInterface<EaseCase> {};

// The interpolator takes its first step in the frame of the instruction.
TEST_P(MoveEaseTest, PositionAfterFrames) {
    const EaseCase& c = GetParam();
    AnmScript script;
    script.MoveTo(0, 8, c.mode, 80.0f, 40.0f).Wait(0);
    ASSERT_NE(Load(script), nullptr);
    // Prepare hands over a sprite that has not run a frame, while Start, used elsewhere, has
    // already run the first one. Frame counts passed to Run after Start are therefore one lower
    // than the age they lead to.
    SprtInf& s = Prepare();
    Run(s, c.frames);
    EXPECT_FLOAT_EQ(s.pos.x, c.x);
    // The target is (80, 40), so y must be half of x at any moment if both components go through
    // the same curve with the same time.
    EXPECT_FLOAT_EQ(s.pos.y, c.x / 2.0f);
}

// Mode 7 moves by the end value each frame and stops where it has got to.
INSTANTIATE_TEST_SUITE_P(Modes, MoveEaseTest,
                         ::testing::Values(EaseCase{0, 1, 10.0f}, EaseCase{0, 4, 40.0f},
                                           EaseCase{0, 8, 80.0f}, EaseCase{0, 9, 80.0f},
                                           EaseCase{1, 2, 5.0f}, EaseCase{1, 4, 20.0f},
                                           EaseCase{4, 2, 35.0f}, EaseCase{15, 7, 0.0f},
                                           EaseCase{15, 8, 80.0f}, EaseCase{16, 1, 80.0f},
                                           EaseCase{7, 2, 160.0f}, EaseCase{7, 8, 560.0f},
                                           EaseCase{7, 9, 560.0f}));

// Two interpolators write different bytes of the same packed colour, so this checks that neither
// disturbs the other. Colour takes 10 frames from black to (200, 100, 50) and alpha takes 4 from
// 255 to 0. After frame 1 alpha is 255 - 63.75 = 191.25, cut to 0xBF, and the colour is (20, 10,
// 5), which gives 0xBF140A05.
TEST_F(ScriptTest, ColourAndAlphaFadeToTheirTargetsExactly) {
    AnmScript script;
    script.Color(0, 0, 0, 0).Op(408, 0, {10, 0, 200, 100, 50}).FadeTo(0, 4, 0, 0).Wait(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Prepare();
    // The frame numbers are totals since the start and must rise, because the loop runs the
    // difference to the step before. Frames 4 and 10 are where alpha and colour land, and frame 11
    // shows that the colour then stays put.
    const struct {
        int frames;
        uint32_t color;
    } steps[] = {
        {1, 0xBF140A05u}, {4, 0x00502814u}, {9, 0x00B45A2Du}, {10, 0x00C86432u}, {11, 0x00C86432u}};
    int done = 0;
    for (const auto& step : steps) {
        Run(s, step.frames - done);
        done = step.frames;
        EXPECT_EQ(s.color, step.color) << "frame " << step.frames;
    }
}

// Instruction 417 follows a fade in mode 1 within the same frame, so it has to reset the mode as
// well as the target and the length. Its alpha operand counts by the low byte: 0x140 gives 0x40 =
// 64.
TEST_F(ScriptTest, LinearFadeIgnoresTheAlphaInterpolatorsEarlierMode) {
    AnmScript script;
    script.FadeTo(0, 4, 1, 0).Op(417, 0, {0x140, 4}).Wait(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Prepare();
    Run(s, 2);
    EXPECT_EQ(s.alphaInterp.mode, 0);
    // A left-over mode 1 would have covered a quarter of the way here instead of half, so this
    // value tells the two apart as well as the mode field does.
    EXPECT_EQ(s.GetAlpha(), 159u);  // 255 + (64 - 255) / 2, truncated
    Run(s, 2);
    EXPECT_EQ(s.GetAlpha(), 64u);
}

// One run of instruction 413, which fades the second colour, or 414, which fades the second alpha.
// Both also switch the colour mode to 1, but only if it was 0: the cases that begin with mode 2 or
// 3 keep it, so a script's own choice is not lost.
struct SecondColorCase {
    int colorModeBefore;
    int16_t opcode;
    std::vector<AnmOperand> operands;
    int colorModeAfter;
    // Packed with alpha in the top byte. In the 413 cases (10, 20, 30) becomes 0x0A141E under an
    // alpha still at 0, and in the 414 cases 128 becomes 0x80 over a colour still at 0. Each
    // instruction thus leaves the other part alone.
    uint32_t color2;  // after 5 frames
};

// The parameter holds a vector of operands, so the same body serves instructions with different
// operand counts.
class SecondColorTest : public ScriptTest, public ::testing::WithParamInterface<SecondColorCase> {};

TEST_P(SecondColorTest, StartsShowTheSecondColour) {
    const SecondColorCase& c = GetParam();
    AnmScript script;
    // Instruction 423 sets the earlier colour mode inside the script. It has to come before the
    // fade, since the fade looks at the mode it finds when it starts.
    script.Op(423, 0, {c.colorModeBefore}).Op(c.opcode, 0, c.operands).Wait(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Start();
    EXPECT_EQ(s.ColorMode(), c.colorModeAfter);
    // Start has run one frame and four more make five, the length of the fades, so the second
    // colour is compared at its target.
    Run(s, 4);
    EXPECT_EQ(s.color2, c.color2);
}

INSTANTIATE_TEST_SUITE_P(
    Instructions, SecondColorTest,
    ::testing::Values(SecondColorCase{0, 413, {5, 0, 10, 20, 30}, 1, 0x000A141Eu},
                      SecondColorCase{2, 413, {5, 0, 10, 20, 30}, 2, 0x000A141Eu},
                      SecondColorCase{0, 414, {5, 0, 128}, 1, 0x80000000u},
                      SecondColorCase{3, 414, {5, 0, 128}, 3, 0x80000000u}));

// Instruction 410 interpolates the whole rotation and 411 the z angle alone. Both run at once
// here, and z has to follow 411 while x and y still follow 410. Without that priority z would be
// drawn towards the 0 in 410's operands.
TEST_F(ScriptTest, AngleTurnsTheShorterWayAndOverridesTheRotationInterpolator) {
    AnmScript script;
    script.Rotate(0, 0.0f, 0.0f, 3.0f)
        .Op(410, 0, {2, 0, 1.0f, 2.0f, 0.0f})
        .Op(411, 0, {2, 0, -3.0f})
        .Wait(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Start();
    // After one of two frames x and y are half way from 0 to 1 and from 0 to 2.
    EXPECT_FLOAT_EQ(s.rotation.x, 0.5f);
    EXPECT_FLOAT_EQ(s.rotation.y, 1.0f);
    // Half way from 3 to -3 through pi, not through 0.
    EXPECT_NEAR(std::fabs(s.rotation.z), kPi, 1e-5f);
    // Code that moves the rotation by interpolation must raise this flag just as a direct rotation
    // instruction does.
    EXPECT_NE(s.flags & SprtInf::kFlagRotationChanged, 0u);
    Run(s);
    // The short way from 3 to -3 is 2 pi - 6, about 0.283, upwards. The end at about 3.283 lies
    // beyond pi, so it must come out as the equal angle -3 and not as the unwrapped sum.
    EXPECT_FLOAT_EQ(s.rotation.z, -3.0f);
    EXPECT_FLOAT_EQ(s.rotation.y, 2.0f);
}

// Three interpolators of equal length run side by side on separate fields: ScaleTo on the scale,
// 435 on the second scale and 430 on the texture scale. Unequal x and y targets show up components
// that have been swapped.
TEST_F(ScriptTest, ScaleInterpolatorsLandOnTheirTargets) {
    AnmScript script;
    script.ScaleTo(0, 4, 0, 3.0f, 5.0f)
        .Op(435, 0, {4, 0, 2.0f, 0.5f})
        .Op(430, 0, {4, 0, 4.0f, 2.0f})
        .Wait(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Prepare();
    Run(s, 2);
    // The scale starts at 1, so half of the way to (3, 5) is 1 + 2 / 2 = 2 and 1 + 4 / 2 = 3.
    EXPECT_FLOAT_EQ(s.scale.x, 2.0f);
    EXPECT_FLOAT_EQ(s.scale.y, 3.0f);
    Run(s, 2);
    // Exact comparison is meant: at the last frame the interpolator has to give the target itself,
    // not a sum of steps that carries rounding errors.
    EXPECT_EQ(s.scale, FVector2(3.0f, 5.0f));
    EXPECT_EQ(s.scale2, FVector2(2.0f, 0.5f));
    EXPECT_EQ(s.uvScale, FVector2(4.0f, 2.0f));
    EXPECT_NE(s.flags & SprtInf::kFlagScaleChanged, 0u);
    // The texture scale has a flag of its own, apart from the one shared by the two sprite scales.
    EXPECT_NE(s.flags & SprtInf::kFlagUvScaleChanged, 0u);
}

// The operands are the length, then three vectors, of which the middle one is the end point (8, 4,
// 0). The outer two are zero, and with zero tangents a Hermite curve is at exactly half of the way
// at half of the time, which gives the 4 expected for x after 2 of 4 frames.
TEST_F(ScriptTest, HermiteMoveEndsOnItsTarget) {
    AnmScript script;
    script.Op(420, 0, {4, 0.0f, 0.0f, 0.0f, 8.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f}).Wait(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Prepare();
    Run(s, 2);
    EXPECT_EQ(s.posInterp.mode, kInterpHermite);
    EXPECT_FLOAT_EQ(s.pos.x, 4.0f);
    Run(s, 2);
    // The end is compared exactly, unlike the half-way point, since evaluating the cubic could
    // otherwise leave the sprite a rounding error off its target.
    EXPECT_EQ(s.pos.x, 8.0f);
    EXPECT_EQ(s.pos.y, 4.0f);
}

// The operands are length, mode, angle and distance. An angle of pi / 2 with distance 10 gives (10
// * cos, 10 * sin) = (0, 10), so positive angles turn towards positive y.
TEST_F(ScriptTest, PolarMoveHeadsAlongTheAngle) {
    AnmScript script;
    script.Op(433, 0, {2, 0, kHalfPi, 10.0f}).Wait(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Prepare();
    Run(s, 2);
    // The cosine of the float nearest to pi / 2 is not quite zero, so x needs a tolerance.
    EXPECT_NEAR(s.pos.x, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(s.pos.y, 10.0f);
}

// ---------------------------------------------------------------------------
// Speeds

TEST_F(ScriptTest, SpeedsActEveryFrameAndKeepAnglesAndScrollInRange) {
    // RotateSpeed gives z one radian a frame, 416 makes the scale grow, and 425 and 426 scroll the
    // texture along u and v. The speeds already act in the frame that sets them, as the values
    // after Start show.
    AnmScript script;
    script.RotateSpeed(0, 0.0f, 0.0f, 1.0f)
        .Op(416, 0, {0.5f, 0.25f})
        .Op(425, 0, {0.75f})
        .Op(426, 0, {-0.5f})
        .Wait(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Start();
    EXPECT_NE(s.flags & SprtInf::kFlagSpeeds, 0u);
    EXPECT_FLOAT_EQ(s.rotation.z, 1.0f);
    EXPECT_EQ(s.scale, FVector2(1.5f, 1.25f));
    // Scroll values are kept from 0 up to 2: v went from 0 to -0.5 and comes back as 1.5.
    EXPECT_EQ(s.uvScroll, FVector2(0.75f, 1.5f));
    Run(s, 3);
    // Four frames at one radian make 4, which is beyond pi, so a full turn is taken off. Angles
    // that grew without limit would slowly lose precision.
    EXPECT_FLOAT_EQ(s.rotation.z, 4.0f - kTwoPi);
    EXPECT_EQ(s.scale, FVector2(3.0f, 2.0f));
    // Four steps of 0.75 make 3, less 2 is 1. For v the steps run 1.5, 1.0, 0.5, 0, and landing on
    // 0 exactly must not add another 2.
    EXPECT_EQ(s.uvScroll, FVector2(1.0f, 0.0f));
    // At half game speed a frame adds half of the growth: 3 + 0.25 and 2 + 0.125. The same script
    // goes on, so the speed is read anew each frame rather than fixed when the instruction ran.
    gameSpeed = 0.5f;
    Run(s);
    EXPECT_EQ(s.scale, FVector2(3.25f, 2.125f));
}

// Instruction 427 interpolates the scroll speed itself, not the scroll. It leaves kFlagSpeeds
// clear, so the speed reaches 1 while the texture stays where it is. Plain speed instructions such
// as 425 are what raise the flag.
TEST_F(ScriptTest, InterpolatedScrollSpeedWaitsForTheSpeedsFlag) {
    AnmScript script;
    script.Op(427, 0, {4, 0, 1.0f}).Wait(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Prepare();
    Run(s, 4);
    EXPECT_EQ(s.scrollSpeed.x, 1.0f);
    EXPECT_EQ(s.uvScroll.x, 0.0f);
    EXPECT_EQ(s.flags & SprtInf::kFlagSpeeds, 0u);
}

// ---------------------------------------------------------------------------
// Picture and state

struct FlipCase {
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // Run in order at time 0 and without operands. 308 flips x, 309 flips y, and 440 takes back
    // whatever flips are in force.
    std::vector<int16_t> opcodes;
    // Expected scale after the sequence, starting from (2, 3). A flip is stored twice, as a
    // negative scale and as a flag, and the two have to stay in step.
    FVector2 scale;
    bool flipX;
    bool flipY;
};

class FlipTest : public ScriptTest, public ::testing::WithParamInterface<FlipCase> {};

// Starting from unequal factors other than 1 shows that flipping negates the scale and does not
// overwrite it: 308 makes (2, 3) into (-2, 3), and a second 308 brings the 2 back.
TEST_P(FlipTest, FlipsAndUnflips) {
    const FlipCase& c = GetParam();
    AnmScript script;
    script.Scale(0, 2.0f, 3.0f);
    for (int16_t op : c.opcodes) script.Op(op, 0);
    script.Stay(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Start();
    EXPECT_EQ(s.scale, c.scale);
    EXPECT_EQ(s.FlipX(), c.flipX);
    EXPECT_EQ(s.FlipY(), c.flipY);
    EXPECT_NE(s.flags & SprtInf::kFlagScaleChanged, 0u);
}

// BothUnflipped checks that a single 440 undoes both axes. XUnflipped would also pass if 440
// simply negated x, but BothUnflipped adds y to that.
INSTANTIATE_TEST_SUITE_P(
    Sequences, FlipTest,
    ::testing::Values(FlipCase{"X", {308}, {-2.0f, 3.0f}, true, false},
                      FlipCase{"XTwice", {308, 308}, {2.0f, 3.0f}, false, false},
                      FlipCase{"XUnflipped", {308, 440}, {2.0f, 3.0f}, false, false},
                      FlipCase{"Y", {309}, {2.0f, -3.0f}, false, true},
                      FlipCase{"BothUnflipped", {308, 309, 440}, {2.0f, 3.0f}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// One instruction with its operands and a predicate on the sprite it leaves behind. A plain
// function pointer is enough because the lambdas in the table capture nothing.
struct StateCase {
    const char* name;
    int16_t opcode;
    std::vector<AnmOperand> operands;
    bool (*holds)(const SprtInf&);
};

class StateTest : public ScriptTest, public ::testing::WithParamInterface<StateCase> {};

// The script first shows picture 0, which makes the sprite active. That gives an instruction that
// clears a state, such as 310, something to undo, and the others run on an ordinary sprite with a
// picture.
TEST_P(StateTest, SetsTheField) {
    const StateCase& c = GetParam();
    AnmScript script;
    script.Sprite(0, 0).Op(c.opcode, 0, c.operands).Stay(0);
    ASSERT_NE(Load(script), nullptr);
    EXPECT_TRUE(c.holds(Start()));
}

// Turns a flag test into a bool so that the predicates below can return and combine it directly.
bool Has(const SprtInf& s, uint32_t bit) {
    return (s.flags & bit) != 0;
}

// Many operands are deliberately wider than their field, to pin down which bits count. Filter 7 is
// kept as 3, colour mode 0x0B as 3, owner tag 0x0D as 5, and 0x100 counts as 0 where the low byte
// decides. When a field grows, its case here has to change with it.
INSTANTIATE_TEST_SUITE_P(Instructions, StateTest,
                         ::testing::Values(StateCase{"RenderTypeLowByte",
                                                     302,
                                                     {0x105},
                                                     [](const SprtInf& s) {
                                                         // 0x105 has a bit above the low byte. It must
                                                         // neither reach the render type, which becomes 5,
                                                         // nor spill into the alpha source.
                                                         return s.renderType == 5 &&
                                                                s.AlphaSource() == 0;
                                                     }},
                                           StateCase{
                                               "BlendMode",
                                               303,
                                               {0x203},
                                               [](const SprtInf& s) { return s.blendMode == 3; }},
                                           StateCase{
                                               "Layer",
                                               304,
                                               {25},
                                               [](const SprtInf& s) { return s.layer == 25; }},
                                           StateCase{"NoDepthWrite",
                                                     305,
                                                     {1},
                                                     [](const SprtInf& s) {
                                                         return Has(s, SprtInf::kFlagNoDepthWrite);
                                                     }},
                                           // Only stored: nothing follows the camera
                                           // scroll until the stage camera exists.
                                           StateCase{
                                               "FollowsCameraBitStoredCameraStub",
                                               306,
                                               {3},
                                               [](const SprtInf& s) { return s.FollowsCamera(); }},
                                           StateCase{"ManagedBit",
                                                     307,
                                                     {1},
                                                     [](const SprtInf& s) {
                                                         return Has(s, SprtInf::kFlagManaged);
                                                     }},
                                           StateCase{
                                               "InactiveByLowByte",
                                               310,
                                               {0x100},
                                               [](const SprtInf& s) { return !s.IsActive(); }},
                                           StateCase{
                                               "Filter",
                                               311,
                                               {7},
                                               [](const SprtInf& s) { return s.Filter() == 3; }},
                                           StateCase{"Addressing",
                                                     312,
                                                     {5, 6},
                                                     [](const SprtInf& s) {
                                                         // Each direction keeps its own low two bits: 5
                                                         // becomes 1 and 6 becomes 2. The results differ, so
                                                         // swapped directions would show.
                                                         return s.AddressU() == 1 &&
                                                                s.AddressV() == 2;
                                                     }},
                                           StateCase{"ResolutionMode",
                                                     313,
                                                     {0x104},
                                                     [](const SprtInf& s) {
                                                         // Besides storing the low byte of 0x104, the
                                                         // instruction marks that the sprite has a mode of
                                                         // its own.
                                                         return s.resolutionMode == 4 &&
                                                                Has(s, SprtInf::kFlagOwnResolution);
                                                     }},
                                           StateCase{"FollowRootRotation",
                                                     314,
                                                     {1},
                                                     [](const SprtInf& s) {
                                                         return Has(
                                                             s, SprtInf::kFlagFollowRootRotation);
                                                     }},
                                           StateCase{"InheritColor",
                                                     315,
                                                     {1},
                                                     [](const SprtInf& s) {
                                                         return Has(s, SprtInf::kFlagInheritColor);
                                                     }},
                                           StateCase{"Hide",
                                                     317,
                                                     {},
                                                     [](const SprtInf& s) {
                                                         // The instruction has no operand and clears the
                                                         // visible bit. Hiding is separate from the active
                                                         // state, which 310 controls.
                                                         return !Has(s, SprtInf::kFlagVisible);
                                                     }},
                                           StateCase{"FollowRootScale",
                                                     318,
                                                     {1},
                                                     [](const SprtInf& s) {
                                                         return Has(s,
                                                                    SprtInf::kFlagFollowRootScale);
                                                     }},
                                           StateCase{"Position",
                                                     400,
                                                     {1.0f, 2.0f, 3.0f},
                                                     [](const SprtInf& s) {
                                                         return s.pos == FVector(1.0f, 2.0f, 3.0f);
                                                     }},
                                           StateCase{
                                               "Rotation",
                                               401,
                                               {1.0f, 2.0f, 3.0f},
                                               [](const SprtInf& s) {
                                                   return s.rotation == FVector(1.0f, 2.0f, 3.0f) &&
                                                          Has(s, SprtInf::kFlagRotationChanged);
                                               }},
                                           StateCase{"Alpha",
                                                     403,
                                                     {0x140},
                                                     [](const SprtInf& s) {
                                                         // A fresh sprite is opaque white, so setting alpha
                                                         // replaces the top byte only, with the low byte of
                                                         // 0x140.
                                                         return s.color == 0x40FFFFFFu;
                                                     }},
                                           StateCase{"Colour",
                                                     404,
                                                     {0x1FF, 0x80, 0x10},
                                                     [](const SprtInf& s) {
                                                         // Red 0x1FF is cut to 0xFF. Without the cut its
                                                         // ninth bit would run into the alpha byte when the
                                                         // colour is packed.
                                                         return s.color == 0xFFFF8010u;
                                                     }},
                                           StateCase{"SecondAlpha",
                                                     405,
                                                     {0x80},
                                                     [](const SprtInf& s) {
                                                         // Only the top byte is compared, as 405 is about the
                                                         // alpha of the second colour. The case for 406 masks
                                                         // that byte out in turn.
                                                         return (s.color2 >> 24) == 0x80u;
                                                     }},
                                           StateCase{"SecondColour",
                                                     406,
                                                     {1, 2, 3},
                                                     [](const SprtInf& s) {
                                                         return (s.color2 & 0xFFFFFFu) == 0x010203u;
                                                     }},
                                           StateCase{"ScreenUVBit",
                                                     419,
                                                     {1},
                                                     [](const SprtInf& s) {
                                                         return Has(s, SprtInf::kFlagScreenUV);
                                                     }},
                                           StateCase{"Anchors",
                                                     421,
                                                     {0x00020001},
                                                     [](const SprtInf& s) {
                                                         // One operand carries both anchors: the low 16 bits
                                                         // are for x and the high 16 bits for y.
                                                         return s.anchorX == 1 && s.anchorY == 2;
                                                     }},
                                           StateCase{
                                               "ColourMode",
                                               423,
                                               {0x0B},
                                               [](const SprtInf& s) { return s.ColorMode() == 3; }},
                                           StateCase{
                                               "OwnerTag",
                                               424,
                                               {0x0D},
                                               [](const SprtInf& s) { return s.OwnerTag() == 5; }},
                                           StateCase{"UVScale",
                                                     429,
                                                     {2.0f, 3.0f},
                                                     [](const SprtInf& s) {
                                                         return s.uvScale == FVector2(2.0f, 3.0f) &&
                                                                Has(s,
                                                                    SprtInf::kFlagUvScaleChanged);
                                                     }},
                                           StateCase{"StoredBit",
                                                     431,
                                                     {1},
                                                     [](const SprtInf& s) {
                                                         return Has(s, SprtInf::kFlagStored431);
                                                     }},
                                           StateCase{"IgnoreGameSpeed",
                                                     432,
                                                     {1},
                                                     [](const SprtInf& s) {
                                                         return Has(s,
                                                                    SprtInf::kFlagIgnoreGameSpeed);
                                                     }},
                                           StateCase{
                                               "SecondScale",
                                               434,
                                               {2.0f, 3.0f},
                                               [](const SprtInf& s) {
                                                   // The second scale raises the same changed flag as
                                                   // the first, since both go into the size that is
                                                   // drawn.
                                                   return s.scale2 == FVector2(2.0f, 3.0f) &&
                                                          Has(s, SprtInf::kFlagScaleChanged);
                                               }},
                                           StateCase{"AnchorOffset",
                                                     436,
                                                     {3.0f, 4.0f},
                                                     [](const SprtInf& s) {
                                                         return s.anchorOffset.x == 3.0f &&
                                                                s.anchorOffset.y == 4.0f;
                                                     }},
                                           StateCase{"RotationOrder",
                                                     437,
                                                     {0x0E},
                                                     [](const SprtInf& s) {
                                                         // 0x0E has bit 3 set, which must be dropped: the
                                                         // order keeps three bits, so 14 becomes 6.
                                                         return s.RotationOrder() == 6;
                                                     }},
                                           StateCase{"OriginMode",
                                                     438,
                                                     {0x06},
                                                     [](const SprtInf& s) {
                                                         return s.OriginMode() == 2;
                                                     }},
                                           StateCase{"NearFade",
                                                     439,
                                                     {1, 10.0f, 20.0f},
                                                     [](const SprtInf& s) {
                                                         return Has(s, SprtInf::kFlagNearFade) &&
                                                                s.nearFadeStart == 10.0f &&
                                                                s.nearFadeEnd == 20.0f;
                                                     }},
                                           StateCase{"ScriptOffset",
                                                     441,
                                                     {1.0f, 2.0f, 3.0f},
                                                     [](const SprtInf& s) {
                                                         return s.scriptOffset ==
                                                                FVector(1.0f, 2.0f, 3.0f);
                                                     }},
                                           StateCase{"IgnoreParent",
                                                     507,
                                                     {1},
                                                     [](const SprtInf& s) {
                                                         return Has(s, SprtInf::kFlagIgnoreParent);
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Instruction 422 moves the owner offset into the position and then zeroes it. Both halves matter:
// positions are summed when the corners are worked out, so an offset left in place would count
// twice.
TEST_F(ScriptTest, OwnerOffsetBecomesThePosition) {
    AnmScript script;
    script.Op(422, 0).Stay(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Prepare();
    // Set between Prepare and Run, because the instruction reads the offset in the very first
    // frame.
    s.ownerOffset = {5.0f, 6.0f, 7.0f};
    Run(s);
    EXPECT_EQ(s.pos, FVector(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(s.ownerOffset, FVector());
}

// Describes an instruction that fills a vector from three operands. Reading an operand can draw a
// random number, so the order of reading is visible from outside and changes which number lands in
// which component.
struct OrderCase {
    int16_t opcode;
    FVector SprtInf::*field;
    // {2, 1, 0} means x gets the third draw and z the first, so the operands are read from last to
    // first. Only the rotation of instruction 401 is read from first to last.
    int draw[3];  // which draw lands in x, y and z
};

class ReadOrderTest : public ScriptTest, public ::testing::WithParamInterface<OrderCase> {};

// The three operands are the same random variable, so the values differ solely by the order in
// which they are read. The expected values come from a copy of the seeded generator.
TEST_P(ReadOrderTest, ReadsTheComponentsInItsOrder) {
    const OrderCase& c = GetParam();
    AnmScript script;
    script.Op(c.opcode, 0, {FloatVar(kRandUnit), FloatVar(kRandUnit), FloatVar(kRandUnit)}).Stay(0);
    ASSERT_NE(Load(script), nullptr);
    // Seeding comes after loading and right before the sprite runs, so that the first draw after
    // the seed belongs to the script.
    g_rand[kRandPresentation].Seed(7);
    // This has to be a copy. Drawing from the shared generator would move it on, and the script
    // would get later numbers than those recorded here.
    RandInf r = g_rand[kRandPresentation];
    float draws[3];
    for (float& d : draws) d = r.GetFloatTo(1.0f);
    const FVector& v = Start().*c.field;
    EXPECT_EQ(v.x, draws[c.draw[0]]);
    EXPECT_EQ(v.y, draws[c.draw[1]]);
    EXPECT_EQ(v.z, draws[c.draw[2]]);
}

INSTANTIATE_TEST_SUITE_P(Instructions, ReadOrderTest,
                         ::testing::Values(OrderCase{400, &SprtInf::pos, {2, 1, 0}},
                                           OrderCase{401, &SprtInf::rotation, {0, 1, 2}},
                                           OrderCase{415, &SprtInf::rotationSpeed, {2, 1, 0}},
                                           OrderCase{441, &SprtInf::scriptOffset, {2, 1, 0}}));

// ---------------------------------------------------------------------------
// Pictures

TEST_F(ScriptTest, SpriteInstructionShowsAPictureAndNotesTheTime) {
    // The second picture number is far beyond the group's rectangles, and the third is valid
    // again. Together they show that a bad number is passed over without stopping the script.
    AnmScript script;
    script.Sprite(0, 3).Sprite(2, 1000).Sprite(4, 5).Stay(4);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Start();
    EXPECT_TRUE(s.IsActive());
    EXPECT_EQ(s.spriteNo, 3);
    EXPECT_EQ(s.size, FVector2(16.0f, 16.0f));
    // Start ran time 0, and these two frames run times 1 and 2, so the instruction with number
    // 1000 has just been executed.
    Run(s, 2);
    // A number beyond the group changes the picture of nothing, but is noted.
    EXPECT_EQ(s.spriteNo, 3);
    EXPECT_EQ(s.spriteSetTime, 2);
    Run(s, 2);
    EXPECT_EQ(s.spriteNo, 5);
    EXPECT_EQ(s.spriteSetTime, 4);
}

// A filter that can be told from none at all: it shifts the number by one, so picture 3 shows as
// 4.
int NextPicture(SprtInf*, int n) {
    return n + 1;
}

// The filter is installed before the first frame because the sprite instruction runs in that
// frame. The number kept in spriteNo is the filtered one.
TEST_F(ScriptTest, SpriteNumbersPassTheFilter) {
    AnmScript script;
    script.Sprite(0, 3).Stay(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Prepare();
    s.SetSprtNoFilter(NextPicture);
    Run(s);
    EXPECT_EQ(s.spriteNo, 4);
}

// The script is started twice, once without and once with the glyph file loaded. The valid picture
// 2 set just before gives the first run something to keep.
TEST_F(ScriptTest, NegativePictureIsTheTextPrintersRectangle288) {
    AnmScript script;
    script.Sprite(0, 2).Sprite(0, -1).Stay(0);
    ASSERT_NE(Load(script), nullptr);
    // Without the printer's glyphs the picture stays.
    EXPECT_EQ(Start().spriteNo, 2);

    AnmEntry glyphs = PictureEntry(32, 32);
    // A grid of 17 by 17 makes 289 rectangles, numbered 0 to 288, so the last one just exists.
    // Their size of 1 by 1 differs from the 16 by 16 of the group's own pictures, which shows that
    // the rectangle comes from this file.
    glyphs.AddSpriteGrid(17, 17, 1.0f, 1.0f);
    AnmFile file;
    file.Add(std::move(glyphs));
    ASSERT_NE(LoadAnm(2, "ascii.anm", file), nullptr);
    SprtInf& s = Start();
    EXPECT_EQ(s.spriteNo, 288);
    EXPECT_EQ(s.size, FVector2(1.0f, 1.0f));
}

// Instruction 301 takes a base and a range. The result lies from base to base + range - 1, here 3
// to 6, and a range of 0 has to give the base itself, since a remainder by zero is undefined.
TEST_F(ScriptTest, RandomPictureAddsAnUnsignedRemainder) {
    AnmScript script;
    script.Op(301, 0, {3, 4}).Stay(0);
    AnmScript noRange;
    noRange.Op(301, 0, {3, 0}).Stay(0);
    ASSERT_NE(Load({script, noRange}), nullptr);
    g_rand[kRandPresentation].Seed(5);
    RandInf r = g_rand[kRandPresentation];
    // The remainder is taken on the unsigned number. A signed one could be negative for large
    // draws and lead to pictures below the base.
    const int expected = 3 + static_cast<int>(r.Next() % 4u);
    // The script with a range must start first, as the expected value is based on the first number
    // after the seed.
    EXPECT_EQ(Start(0).spriteNo, expected);
    EXPECT_EQ(Start(1).spriteNo, 3);
}

// An angle about z and the picture it should select. The four operands of instruction 319 stand
// for facing 0, facing pi, negative angles between them, and positive angles between them, in that
// order.
struct QuadrantCase {
    float angle;
    int picture;
};

class QuadrantPictureTest : public ScriptTest,
                            public ::testing::WithParamInterface<QuadrantCase> {};

// Only the chosen operand is read: the others would draw random numbers.
TEST_P(QuadrantPictureTest, ReadsThePictureOfTheQuadrantFaced) {
    const QuadrantCase& c = GetParam();
    // The expected picture is a plain number, and the other three are random variables. Reading
    // any of those would advance the generator, which the comparison of its state at the end
    // detects.
    std::vector<AnmOperand> operands;
    for (int k = 0; k < 4; ++k) {
        const int picture[4] = {1, 2, 3, 4};
        operands.push_back(picture[k] == c.picture ? AnmOperand(c.picture) : IntVar(kRandInt));
    }
    AnmScript script;
    script.Rotate(0, 0.0f, 0.0f, c.angle).Op(319, 0, operands).Stay(0);
    ASSERT_NE(Load(script), nullptr);
    // Taken after loading, so that the comparison covers nothing but the sprite's first frame.
    const uint32_t state = g_rand[kRandPresentation].state;
    SprtInf& s = Start();
    EXPECT_EQ(s.spriteNo, c.picture);
    EXPECT_TRUE(s.IsActive());
    EXPECT_EQ(g_rand[kRandPresentation].state, state);
}

// The diagonals are listed because each has to belong to exactly one side: pi / 4 goes to picture
// 4, -pi / 4 to picture 3, and both 3 pi / 4 and -3 pi / 4 to picture 2. A change from < to <= in
// the instruction would show here.
INSTANTIATE_TEST_SUITE_P(Angles, QuadrantPictureTest,
                         ::testing::Values(QuadrantCase{0.0f, 1}, QuadrantCase{kPi / 4.0f, 4},
                                           QuadrantCase{-kPi / 4.0f, 3}, QuadrantCase{kPi, 2},
                                           QuadrantCase{kPi / 2.0f + kPi / 4.0f, 2},
                                           QuadrantCase{-(kPi / 2.0f + kPi / 4.0f), 2},
                                           QuadrantCase{1.0f, 4}, QuadrantCase{-1.0f, 3}));

// ---------------------------------------------------------------------------
// Children and effects

class ChildTest : public ScriptTest {
  protected:
    // The sprites of a list, front to back.
    static std::vector<SprtInf*> ListOf(LinkInf<SprtInf*>& list) {
        std::vector<SprtInf*> out;
        // The list is a ring whose head carries no sprite, so the walk ends on coming back to the
        // head, and an empty list gives an empty vector. The result is a snapshot: its pointers go
        // stale once a frame frees sprites.
        for (LinkInf<SprtInf*>* n = list.next; n != &list; n = n->next) out.push_back(n->item);
        return out;
    }
    // The same ring walk, over the links that a parent keeps to its children. These are separate
    // from the draw lists, so a child is found here whichever list it is drawn in.
    static std::vector<SprtInf*> ChildrenOf(SprtInf* s) {
        std::vector<SprtInf*> out;
        for (LinkInf<SprtInf*>* n = s->childHead.next; n != &s->childHead; n = n->next) {
            out.push_back(n->item);
        }
        return out;
    }
    // Gives the first sprite running the given script, searching the main list before the overlay,
    // or nullptr. It finds children without going through a parent, which the tests need for those
    // created without a link.
    SprtInf* Find(int script) {
        for (LinkInf<SprtInf*>* list : {&manager->ListSet()->main, &manager->ListSet()->overlay}) {
            for (SprtInf* s : ListOf(*list)) {
                if (s->scriptId == script) return s;
            }
        }
        return nullptr;
    }
};

// Four instructions create script 1 with different creation flags, and a fifth names script 99,
// which does not exist. That one must create nothing and must not stop the parent, hence four
// children and not five.
TEST_F(ChildTest, ChildInstructionsCreateLinkedChildrenThatHaveRunOnce) {
    AnmScript parent;
    parent.Child(0, 1).Op(501, 0, {1}).Op(502, 0, {1}).Op(503, 0, {1}).Child(0, 99).Wait(0);
    AnmScript child;
    child.SetInt(0, IntVar(kI0), 42).Wait(0);
    ASSERT_NE(Load({parent, child}), nullptr);
    SprtInf* p = Create(group_, 0);
    ASSERT_NE(p, nullptr);
    const std::vector<SprtInf*> children = ChildrenOf(p);
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(p->childCount, 4);
    for (SprtInf* c : children) {
        EXPECT_EQ(c->parent, p);
        EXPECT_EQ(c->root, p);
        // No frame has been run since Create, so 42 can be there only if the child's script
        // already ran once while it was being created.
        EXPECT_EQ(c->vars[0], 42);
        EXPECT_NE(c->handle.id, 0u);
    }
    // Flags 2 put a child in front, 4 in the overlay list.
    const std::vector<SprtInf*> main = ListOf(manager->ListSet()->main);
    const std::vector<SprtInf*> overlay = ListOf(manager->ListSet()->overlay);
    // The main list holds the parent and the two children without flag 4. The overlay list holds
    // the two with it.
    ASSERT_EQ(main.size(), 3u);
    ASSERT_EQ(overlay.size(), 2u);
    EXPECT_EQ(main[0]->createFlags, 2);
    // Flag 6 is 4 and 2 together: in the overlay list, and at its front, ahead of the child
    // created earlier with 4 alone.
    EXPECT_EQ(overlay[0]->createFlags, 6);
    EXPECT_EQ(overlay[1]->createFlags, 4);
}

// A script that makes two of itself as it starts and goes: a tree of 2^32
// creations without a bound, now cut short within one creation.
TEST_F(ChildTest, ScriptsThatMakeTwoOfThemselvesStopWithinABound) {
    // Each creation runs the new sprite's first frame at once, and that frame creates again, so
    // the recursion happens inside the single Create call below. Deleting itself does not help a
    // sprite, as the two creations come first.
    AnmScript doubling;
    doubling.Op(504, 0, {0}).Op(504, 0, {0}).Delete().Wait(0);
    ASSERT_NE(Load({doubling}), nullptr);
    // The result is not used: the top sprite deletes itself in its first frame, so the test looks
    // at the group's counter instead.
    Create(group_, 0);
    EXPECT_GT(group_->createdCount, 32) << "the bound is on the whole tree, not the first path";
    EXPECT_LE(group_->createdCount, 4097);
    // A frame after the cut-off checks that the lists left behind can still be walked and cleaned
    // up.
    RunFrame();
}

// Scripts that make two of themselves every frame, each looking its new sprite
// up by handle: the pool fills, then the heap up to its bound, and later
// creations are refused. Every live sprite is found by its own handle (heap
// handles by an index, not a walk of the lists), and a freed one's finds
// nothing.
TEST_F(ChildTest, SpritesThatDoubleEveryFrameStopAtTheHeapBound) {
    // The instructions wait for time 1 and the jump sets the time back to 0, so the body runs once
    // a frame. As nothing happens at time 0, a new sprite does not create more within its own
    // creation.
    AnmScript doubling;
    doubling.Label("again")
        .Op(505, 1, {0, 1.0f, 2.0f})
        .Op(505, 1, {0, 1.0f, 2.0f})
        .Jump(1, "again", 0);
    ASSERT_NE(Load({doubling}), nullptr);
    ASSERT_NE(Create(group_, 0), nullptr);
    // Ends the loop if the bound should fail. Growth multiplies from frame to frame, so a working
    // bound is reached well before this.
    constexpr int kMaxFrames = 20;
    int frames = 0;
    // Stops after the first whole frame that creates nothing. The start value -1 cannot equal a
    // count, so at least one frame runs.
    for (int made = -1; made != group_->createdCount && frames < kMaxFrames; ++frames) {
        made = group_->createdCount;
        RunFrame();
    }
    EXPECT_LT(frames, kMaxFrames) << "creations went on past the bounds";

    // Sprites come from the fixed pool and from the heap, each with its own limit, and a full
    // group fills both exactly.
    constexpr size_t kRoom = kSprtPoolSize + kMaxHeapSprites;
    LinkInf<SprtInf*>& main = manager->ListSet()->main;
    // Distinct handles that each find their own sprite.
    auto expectFoundByHandle = [&](const std::vector<SprtInf*>& live) {
        // Two sprites sharing a handle would make this set smaller than the list, even if a lookup
        // happened to work for one of them.
        std::unordered_set<uint32_t> handles;
        // Misses are counted and reported once, since one expectation per sprite could flood the
        // output with thousands of failures.
        int wrong = 0;
        for (SprtInf* s : live) {
            handles.insert(s->handle.id);
            if (manager->getSprt(s->handle) != s) ++wrong;
        }
        EXPECT_EQ(handles.size(), live.size());
        EXPECT_EQ(wrong, 0);
    };
    std::vector<SprtInf*> live = ListOf(main);
    ASSERT_EQ(live.size(), kRoom);
    expectFoundByHandle(live);

    std::vector<SprtID> freed;
    for (SprtInf* s : live) {
        // Heap sprites are chosen because their handles go through the index. They must be
        // childless because deleting a parent takes its children along, and then more than 100
        // sprites would disappear.
        if (freed.size() < 100 && !manager->IsPoolSprt(s) && s->childCount == 0) {
            // The handle is copied before the sprite is marked, as it is needed after the sprite
            // itself has been freed.
            freed.push_back(s->handle);
            manager->MarkDelete(s);
        }
    }
    ASSERT_EQ(freed.size(), 100u);
    // Marking only requests the deletion, and this frame carries it out. Refused creations are not
    // made up for in the same frame, so the list is short by exactly the freed number.
    RunFrame();
    EXPECT_EQ(ListOf(main).size(), kRoom - freed.size());
    for (SprtID id : freed) EXPECT_EQ(manager->getSprt(id), nullptr);
    // The room is taken again at the next frame.
    RunFrame();
    live = ListOf(main);
    EXPECT_EQ(live.size(), kRoom);
    expectFoundByHandle(live);
}

// Instruction 504 copies the creator's place and rotation at the moment of creation and sets no
// parent. The new sprite therefore neither follows its creator afterwards nor is deleted with it.
TEST_F(ChildTest, ChildAtStartsWhereTheCreatorIsWithoutALink) {
    AnmScript parent;
    parent.Pos(0, 10.0f, 20.0f).Rotate(0, 0.0f, 0.0f, 0.5f).Op(504, 0, {1}).Wait(0);
    AnmScript child;
    child.Wait(0);
    ASSERT_NE(Load({parent, child}), nullptr);
    SprtInf* p = Create(group_, 0);
    ASSERT_NE(p, nullptr);
    SprtInf* c = Find(1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent, nullptr);
    EXPECT_EQ(p->childCount, 0);
    // The creator's position arrives as the owner offset, not as pos, which leaves pos free for
    // the new sprite's own script.
    EXPECT_EQ(c->ownerOffset, FVector(10.0f, 20.0f, 0.0f));
    EXPECT_FLOAT_EQ(c->rotation.z, 0.5f);
}

// Creation flags of the creator and those expected on its child. 505 passes on the overlay flag
// alone, while 510 also adds flag 2, so a creator with 4 gets a child with 4 | 2 = 6.
struct OffsetChildCase {
    int16_t opcode;
    int creatorFlags;
    int childFlags;
};

class OffsetChildTest : public ChildTest, public ::testing::WithParamInterface<OffsetChildCase> {};

// The two numbers after the script number must arrive as the child's script offset, unchanged.
// Find is used because the child is in the overlay list in half of the cases.
TEST_P(OffsetChildTest, ChildGetsTheScriptOffset) {
    const OffsetChildCase& c = GetParam();
    AnmScript parent;
    parent.Op(c.opcode, 0, {1, 3.0f, 4.0f}).Wait(0);
    AnmScript child;
    child.Wait(0);
    ASSERT_NE(Load({parent, child}), nullptr);
    SprtInf* p = Create(group_, 0, nullptr, c.creatorFlags);
    ASSERT_NE(p, nullptr);
    SprtInf* kid = Find(1);
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(kid->parent, p);
    EXPECT_EQ(kid->createFlags, c.childFlags);
    EXPECT_EQ(kid->scriptOffset.x, 3.0f);
    EXPECT_EQ(kid->scriptOffset.y, 4.0f);
}

// The overlay bit of the creator passes creation flag 4 on.
INSTANTIATE_TEST_SUITE_P(Instructions, OffsetChildTest,
                         ::testing::Values(OffsetChildCase{505, 0, 0}, OffsetChildCase{505, 4, 4},
                                           OffsetChildCase{510, 0, 2}, OffsetChildCase{510, 4, 6}));

// The numbers tell the order of the steps. Turned by pi / 2, (10, 0) becomes (0, 10), and scaling
// by (1, 2) gives (0, 20). Scaling first would leave (10, 0) as it is and end at (0, 10).
TEST_F(ChildTest, PlacedChildOffsetIsTurnedThenScaledAsTheCreator) {
    AnmScript parent;
    parent.Rotate(0, 0.0f, 0.0f, kHalfPi).Scale(0, 1.0f, 2.0f).Op(506, 0, {1, 10.0f, 0.0f}).Wait(0);
    AnmScript child;
    child.Wait(0);
    ASSERT_NE(Load({parent, child}), nullptr);
    ASSERT_NE(Create(group_, 0), nullptr);
    SprtInf* kid = Find(1);
    ASSERT_NE(kid, nullptr);
    // The tolerance covers the cosine of pi / 2, which is not exactly zero as a float.
    EXPECT_NEAR(kid->scriptOffset.x, 0.0f, 1e-4f);
    EXPECT_NEAR(kid->scriptOffset.y, 20.0f, 1e-4f);
}

// One variable is set from each kind of storage: the first integers, the second integers, the
// floats and the range of random integers. They all have to be set before the child is created, as
// 509 copies in the child's first frame, within the creation.
TEST_F(ChildTest, ChildCopiesItsParentsVariables) {
    AnmScript parent;
    parent.SetInt(0, IntVar(kI0), 7)
        .SetInt(0, IntVar(10009), 9)
        .SetFloat(0, FloatVar(kF1), 2.5f)
        .SetInt(0, IntVar(10029), 12)
        .Child(0, 1)
        .Wait(0);
    AnmScript child;
    child.Op(509, 0).Wait(0);
    ASSERT_NE(Load({parent, child}), nullptr);
    ASSERT_NE(Create(group_, 0), nullptr);
    SprtInf* kid = Find(1);
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(kid->vars[0], 7);
    EXPECT_EQ(kid->vars2[1], 9);
    EXPECT_EQ(kid->fvars[1], 2.5f);
    EXPECT_EQ(kid->randIntRange, 12);
    // A top sprite has nobody to copy from.
    SprtInf* top = Create(group_, 1);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->vars[0], 0);
    EXPECT_EQ(top->randIntRange, 65536);
}

// Covers both ways for a child to go: by its own script at time 1, and along with its parent,
// which ends at time 3. The script of the long-lived child never ends by itself.
TEST_F(ChildTest, ChildEndingItselfIsFreedAndTakenWithItsParent) {
    AnmScript parent;
    parent.Child(0, 1).Child(0, 2).End(3);
    AnmScript shortLived;
    shortLived.Delete(1);
    AnmScript longLived;
    longLived.Wait(0);
    ASSERT_NE(Load({parent, shortLived, longLived}), nullptr);
    // Filled in by Create and needed later, because p must not be used once the parent has been
    // freed.
    SprtID id;
    SprtInf* p = Create(group_, 0, &id);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->FindChild(1, 0), nullptr);
    ASSERT_NE(p->FindChild(2, 0), nullptr);
    // Both handles are taken while both children live. Later the lookup by script number would
    // find nothing to ask.
    SprtID shortId = p->FindChild(1, 0)->handle;
    SprtID longId = p->FindChild(2, 0)->handle;
    RunFrame();
    EXPECT_FALSE(shortId.IsAlive());
    EXPECT_TRUE(longId.IsAlive());
    // The parent is still alive here, and the freed child must have left its list, or the count
    // and the links would refer to a sprite that is gone.
    EXPECT_EQ(p->childCount, 1);
    RunFrame();
    RunFrame();
    EXPECT_FALSE(id.IsAlive());
    EXPECT_FALSE(longId.IsAlive());
}

// No effect spawner is created here. Kinds 0 and 14 attach in the next test, where there is one,
// so here they check that a missing spawner is harmless, and the others check numbers outside the
// table. The last instruction shows that the script went on after each.
TEST_F(ScriptTest, EffectInstructionRefusesKindsOutsideTheTableAndGoesOn) {
    AnmScript script;
    for (int kind : {-1, 0, 14, 15, 1000}) script.Op(508, 0, {kind});
    script.SetInt(0, IntVar(kI0), 1).Wait(0);
    ASSERT_NE(Load(script), nullptr);
    SprtInf& s = Start();
    EXPECT_EQ(s.vars[0], 1);
    EXPECT_EQ(s.effect, nullptr);
}

// What effect attaches were made, by a stand-in attach function.
struct AttachCall {
    SprtInf* host;
    // Position and colour are copied out of the arguments, so the record does not depend on how
    // long the caller keeps them.
    FVector pos;
    uint32_t color;
    int side;
};
// An attach function is a plain function pointer without room for a context, so the calls are
// gathered in a global. The test empties it before each kind.
std::vector<AttachCall> g_attachCalls;

// Notes its arguments and starts no effect, so the test sees the call itself without depending on
// what a kind does.
int RecordAttach(SprtInf* host, const EffectArgInf* args, int side) {
    g_attachCalls.push_back({host, args->pos, args->color, side});
    return 0;
}

// Instruction 508 with side 0's effect spawner in place: the kind attaches to
// the sprite running the script, once, and the script goes on.
TEST_F(ScriptTest, EffectInstructionAttachesItsKindToTheSprite) {
    // The spawner asks for these three files, so they are put in place before it is created.
    const AnmFile files = PictureFile({ShowScript()});
    for (const char* name : {"bullet.anm", "effect.anm", "screenswitch.anm"}) AddAnm(name, files);
    // An ASSERT leaves the test by a return, and the destructor then still removes the spawner,
    // which later tests would otherwise find. It is declared before the creation so that a failure
    // there is covered too.
    struct SpawnerGuard {
        ~SpawnerGuard() { EffectInf::DeleteForSide(0); }
    } guard;
    ASSERT_NE(EffectInf::Create(0), nullptr);
    // Loading goes on over several ticks, so the spawner is not ready for the instruction straight
    // after Create.
    TickUntilLoaded();
    AnmScript script;
    // The kind is read from variable kI1, which lets one loaded script serve every kind. The loop
    // writes vars[1] after Prepare and before the frame that runs the instruction.
    script.Op(508, 0, {IntVar(kI1)}).SetInt(0, IntVar(kI0), 1).Wait(0);
    ASSERT_NE(Load(script), nullptr);
    for (int kind : {0, 7, 14}) {
        SCOPED_TRACE(kind);
        SprtInf& s = Prepare();
        s.vars[1] = kind;
        s.ownerOffset = {10.0f, 20.0f, 0.0f};
        s.color = 0xFF123456u;
        const EffectAttachFunc saved = effectKindRow(kind)->attach;
        effectSetAttach(kind, &RecordAttach);
        g_attachCalls.clear();
        Run(s);
        // The real function goes back before the first ASSERT that could return early, so a
        // failure cannot leave the recorder in the table.
        effectSetAttach(kind, saved);
        EXPECT_EQ(s.vars[0], 1);
        ASSERT_EQ(g_attachCalls.size(), 1u);
        EXPECT_EQ(g_attachCalls[0].host, &s);
        // The script sets no position, so the place handed to the effect is the owner offset
        // alone.
        EXPECT_EQ(g_attachCalls[0].pos, s.ownerOffset);
        EXPECT_EQ(g_attachCalls[0].color, s.color);
        EXPECT_EQ(g_attachCalls[0].side, 0);
    }
}

// ---------------------------------------------------------------------------
// Corners

class CornerTest : public ScriptTest {
  protected:
    // Rectangle 0: 20 x 10; 1: the same with pivot (4, 2) and size factors
    // (2, 0.5); 2: the same as 0 turned by a quarter.
    void LoadRectangles(std::vector<AnmScript> scripts) {
        AnmEntry entry = PictureEntry(64, 64);
        // The fixture's picture brings rectangles of its own. They are removed so that the ones
        // added below are numbered from 0.
        entry.sprites.clear();
        entry.AddSprite({0, 0, 20, 10});
        entry.AddSprite({0, 0, 20, 10, 4, 2, 2, 0.5f});
        entry.AddSprite({0, 0, 20, 10, 0, 0, 1, 1, kHalfPi});
        for (AnmScript& s : scripts) entry.AddScript(std::move(s));
        AnmFile file;
        file.Add(std::move(entry));
        group_ = LoadAnm(kSlot, "corners.anm", file);
        // An ASSERT in a helper returns only from the helper. That is why callers wrap this in
        // ASSERT_NO_FATAL_FAILURE, or they would go on with a null group.
        ASSERT_NE(group_, nullptr);
    }
};

// Two opposite corners are enough for a case. The corners are ordered top left, top right, bottom
// left, bottom right, as seen before any turning, so after a quarter turn "topLeft" can lie to the
// right.
struct CornerCase {
    const char* name;
    AnmScript script;
    FVector2 topLeft;
    FVector2 bottomRight;
};

class QuadCornerTest : public CornerTest, public ::testing::WithParamInterface<CornerCase> {};

// A quarter turn sends (x, y) to (-y, x). The half size of the 20 by 10 rectangle is (10, 5), so
// its corner (-10, -5) lands on (5, -10), both when the script turns it and when the rectangle is
// turned itself.
TEST_P(QuadCornerTest, CornersInScreenPixels) {
    const CornerCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(LoadRectangles({c.script}));
    SprtInf& s = Start();
    FVector corners[4];
    s.CalcCorners(corners);
    EXPECT_NEAR(corners[0].x, c.topLeft.x, 1e-4f);
    EXPECT_NEAR(corners[0].y, c.topLeft.y, 1e-4f);
    EXPECT_NEAR(corners[3].x, c.bottomRight.x, 1e-4f);
    EXPECT_NEAR(corners[3].y, c.bottomRight.y, 1e-4f);
    // The other two corners share the rectangle's edges when it is not turned.
    if (s.renderType != 1) {
        // Exact equality is right here: unturned corners have to share the same edge values, or
        // neighbouring quads could show seams.
        EXPECT_EQ(corners[1].x, corners[3].x);
        EXPECT_EQ(corners[1].y, corners[0].y);
        EXPECT_EQ(corners[2].x, corners[0].x);
        EXPECT_EQ(corners[2].y, corners[3].y);
    }
}

// The common start of the corner scripts: a picture and a place at time 0. Each case adds its own
// instructions and has to end with Stay.
AnmScript Quad(int picture, float x, float y) {
    AnmScript s;
    s.Sprite(0, picture).Pos(0, x, y);
    return s;
}

// In the pivot case the size is 20 * 2 by 10 * 0.5, or 40 by 5. The pivot (4, 2) is subtracted and
// the anchor offset (1, 1) added before the size factors, so x moves by -3 * 2 and y by -1 * 0.5,
// which gives -26 to 14 and -3 to 2. The centred case keeps its fraction, 10.3 - 10 = 0.3, so
// corners are not rounded to whole pixels.
INSTANTIATE_TEST_SUITE_P(
    Quads, QuadCornerTest,
    ::testing::Values(
        CornerCase{"Centred", Quad(0, 10.3f, 5.0f).Stay(0), {0.3f, 0.0f}, {20.3f, 10.0f}},
        CornerCase{"LeftTop", Quad(0, 0, 0).Op(421, 0, {0x00010001}).Stay(0), {0, 0}, {20, 10}},
        CornerCase{
            "RightBottom", Quad(0, 0, 0).Op(421, 0, {0x00020002}).Stay(0), {-20, -10}, {0, 0}},
        CornerCase{"UnknownAnchorIsCentred",
                   Quad(0, 0, 0).Op(421, 0, {0x00070005}).Stay(0),
                   {-10, -5},
                   {10, 5}},
        CornerCase{"PivotSizeFactorsAndAnchorOffset",
                   Quad(1, 0, 0).Op(436, 0, {1.0f, 1.0f}).Stay(0),
                   {-26, -3},
                   {14, 2}},
        CornerCase{"BothScales",
                   Quad(0, 0, 0).Scale(0, 2.0f, 3.0f).Op(434, 0, {0.5f, 1.0f}).Stay(0),
                   {-10, -15},
                   {10, 15}},
        CornerCase{"TurnedType1",
                   Quad(0, 0, 0).Op(302, 0, {1}).Rotate(0, 0.0f, 0.0f, kHalfPi).Stay(0),
                   {5, -10},
                   {-5, 10}},
        CornerCase{
            "TurnedByTheRectangle", Quad(2, 0, 0).Op(302, 0, {1}).Stay(0), {5, -10}, {-5, 10}},
        CornerCase{"Type3IsNotTurned",
                   Quad(0, 0, 0).Op(302, 0, {3}).Rotate(0, 0.0f, 0.0f, kHalfPi).Stay(0),
                   {-10, -5},
                   {10, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CornerTest, ResolutionModesScaleSizeAndPosition) {
    AnmScript script;
    script.Sprite(0, 0).Pos(0, 10.0f, 5.0f).Op(313, 0, {IntVar(kI0)}).Stay(0);
    ASSERT_NO_FATAL_FAILURE(LoadRectangles({script}));
    // With a scale of 1 the modes could not be told apart.
    g_app.layout.scale = 2.0f;
    // Unscaled, the centre (10, 5) less the half size (10, 5) gives (0, 0), and doubling both
    // gives (0, 0) again, as in modes 0, 1 and 2. Mode 5 doubles the size alone: 10 - 20 = -10.
    // Mode 3 doubles the position alone: 20 - 10 = 10.
    const struct {
        int mode;
        FVector2 topLeft;
    } cases[] = {{0, {0, 0}}, {1, {0, 0}}, {2, {0, 0}}, {5, {-10, -5}}, {3, {10, 5}}};
    for (const auto& c : cases) {
        SprtInf& s = Prepare();
        s.vars[0] = c.mode;  // not part of the template
        Run(s);
        FVector corners[4];
        s.CalcCorners(corners);
        EXPECT_EQ(corners[0].x, c.topLeft.x) << "mode " << c.mode;
        EXPECT_EQ(corners[0].y, c.topLeft.y) << "mode " << c.mode;
    }
}

// Both scales of the parent count: half the width is 10 * 2 * 2 = 40 and half the height 5 * 3 * 1
// = 15. The flag that ignores the parent brings the plain 10 back.
TEST_F(CornerTest, ParentScaleCountsOneLevelUnlessIgnored) {
    AnmScript script;
    script.Sprite(0, 0).Stay(0);
    ASSERT_NO_FATAL_FAILURE(LoadRectangles({script}));
    SprtInf& parent = Start();
    parent.scale = {2.0f, 3.0f};
    parent.scale2 = {2.0f, 1.0f};
    SprtInf& s = Start();
    // The link is set by hand, without entering the child in the parent's list. It is cleared
    // again at the end so that later cleanup does not meet half a link.
    s.parent = &parent;
    FVector corners[4];
    s.CalcCorners(corners);
    EXPECT_EQ(corners[0].x, -40.0f);
    EXPECT_EQ(corners[0].y, -15.0f);
    s.flags |= SprtInf::kFlagIgnoreParent;
    s.CalcCorners(corners);
    EXPECT_EQ(corners[0].x, -10.0f);
    s.parent = nullptr;
}

// Position, script offset and owner offset bring 1, 2 and 4. Any missing term gives a different
// sum, so a wrong result names the one left out.
TEST_F(CornerTest, DepthIsTheSumOfThePositionTerms) {
    AnmScript script;
    script.Sprite(0, 0).Pos(0, 0.0f, 0.0f, 1.0f).Op(441, 0, {0.0f, 0.0f, 2.0f}).Stay(0);
    ASSERT_NO_FATAL_FAILURE(LoadRectangles({script}));
    SprtInf& s = Prepare();
    s.ownerOffset = {0.0f, 0.0f, 4.0f};
    Run(s);
    FVector corners[4];
    s.CalcCorners(corners);
    for (const FVector& c : corners) EXPECT_EQ(c.z, 7.0f);
}

// Checks that CalcCorners writes nothing when it has no quad to give, so a caller must not rely on
// the array unless it was filled beforehand.
TEST_F(CornerTest, OtherRenderTypesAndMissingPicturesLeaveTheOutputAlone) {
    AnmScript billboard;
    billboard.Sprite(0, 0).Op(302, 0, {4}).Stay(0);
    AnmScript noPicture;
    noPicture.Sprite(0, 7).Stay(0);
    ASSERT_NO_FATAL_FAILURE(LoadRectangles({billboard, noPicture}));
    for (int n = 0; n < 2; ++n) {
        SprtInf& s = Start(n);
        // The instruction refuses a number beyond the group, as another test shows, so the bad
        // number has to be written into the sprite directly.
        if (n == 1) s.spriteNo = 7;  // beyond the three rectangles
        FVector corners[4];
        for (FVector& c : corners) c = {-1.0f, -2.0f, -3.0f};
        s.CalcCorners(corners);
        for (const FVector& c : corners) EXPECT_EQ(c, FVector(-1.0f, -2.0f, -3.0f)) << n;
    }
}

// Instruction 419 sets a flag that renews the texture coordinates each frame, while 418 takes them
// once. The sprite is 20 by 10, centred on a screen of 640 by 480, so its edges are at 310 and 330
// across and at 235 and 245 down.
TEST_F(CornerTest, ScreenUVsFollowTheCornersEveryFrame) {
    AnmScript follows;
    follows.Sprite(0, 0).Pos(0, 320.0f, 240.0f).Op(419, 0, {1}).MoveTo(0, 2, 0, 0.0f, 0.0f).Wait(0);
    AnmScript once;
    once.Sprite(0, 0).Pos(0, 320.0f, 240.0f).Op(418, 0).Pos(0, 0.0f, 0.0f).Wait(0);
    ASSERT_NO_FATAL_FAILURE(LoadRectangles({follows, once}));

    SprtInf& s = Start(0);
    // The corners are taken before the frame's move.
    EXPECT_EQ(s.cornerUV[0][0], 310.0f / 640.0f);
    EXPECT_EQ(s.cornerUV[0][1], 235.0f / 480.0f);
    EXPECT_EQ(s.cornerUV[1][0], 330.0f / 640.0f);
    EXPECT_EQ(s.cornerUV[2][1], 245.0f / 480.0f);
    // The extent is written as the same subtraction of quotients, because an exact comparison with
    // 20 / 640 could fail by a rounding error.
    EXPECT_EQ(s.uvExtent.x, 330.0f / 640.0f - 310.0f / 640.0f);
    EXPECT_EQ(s.uvExtent.y, 245.0f / 480.0f - 235.0f / 480.0f);
    // The second frame ends the move, but its corners still come from the half-way point. It takes
    // the third frame to see them at the origin.
    Run(s, 2);
    // At the origin now: what lies left of or above the screen reads 0.
    EXPECT_EQ(s.cornerUV[0][0], 0.0f);
    EXPECT_EQ(s.cornerUV[0][1], 0.0f);
    EXPECT_EQ(s.cornerUV[3][0], 10.0f / 640.0f);
    EXPECT_EQ(s.cornerUV[3][1], 5.0f / 480.0f);

    // The position changes to the origin right after 418 in the same frame, yet the coordinates
    // keep the old place, both now and after another frame.
    SprtInf& t = Start(1);
    EXPECT_EQ(t.cornerUV[0][0], 310.0f / 640.0f);
    Run(t);
    EXPECT_EQ(t.cornerUV[0][0], 310.0f / 640.0f);
}

}  // namespace
}  // namespace sprt_test
