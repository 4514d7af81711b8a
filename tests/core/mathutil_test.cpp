/*
 * Pins down the numeric results of the math helpers: angle wrapping, rotation in the XY plane,
 * lengths, the float and integer vector types, and digit grouping. Case tables run through
 * value-parameterised fixtures; the rest are independent tests on local data. The choice of
 * comparison carries meaning: EXPECT_EQ asks for the exact value, EXPECT_FLOAT_EQ allows a few
 * units in the last place, and EXPECT_NEAR serves where the ideal result is zero or rounding has
 * piled up.
 */
#include "core/mathutil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

namespace {

// ---------------------------------------------------------------------------
// Angles

struct NormalizeCase {
    float in;
    float expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NormalizeCase; without it a failure would show the struct as raw bytes.
void PrintTo(const NormalizeCase& c, std::ostream* os) {
    *os << c.in;
}

class MathNormalizeAngleTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(MathNormalizeAngleTest, WrapsIntoOneTurn) {
    const NormalizeCase& c = GetParam();
    EXPECT_FLOAT_EQ(mathNormalizeAngle(c.in), c.expected);
    EXPECT_FLOAT_EQ(static_cast<float>(Angle(c.in)), c.expected);
}

// 7 needs one correction (about 0.7168) and 20 needs three (about 1.1504). Both ends of the range
// stay as they are: -pi is not turned into pi, so a half turn has two representations.
INSTANTIATE_TEST_SUITE_P(Cases, MathNormalizeAngleTest,
                         ::testing::Values(NormalizeCase{0.0f, 0.0f}, NormalizeCase{1.0f, 1.0f},
                                           NormalizeCase{7.0f, 7.0f - kTwoPi},
                                           NormalizeCase{-7.0f, -7.0f + kTwoPi},
                                           NormalizeCase{20.0f, 20.0f - kTwoPi - kTwoPi - kTwoPi},
                                           NormalizeCase{kPi, kPi}, NormalizeCase{-kPi, -kPi}));

TEST(MathNormalizeAngle, GivesUpAfterThirtyFourCorrections) {
    const float up = mathNormalizeAngle(1000.0f);
    EXPECT_GT(up, kPi);
    // 34 corrections of 2 pi take away 68 pi, about 213.63, so 1000 ends near 786.37, still out of
    // range. The 0.01 leaves room for the rounding of 34 float subtractions.
    EXPECT_NEAR(up, 1000.0 - 68.0 * 3.14159265358979, 0.01);

    const float down = mathNormalizeAngle(-1000.0f);
    EXPECT_LT(down, -kPi);
    EXPECT_NEAR(down, -1000.0 + 68.0 * 3.14159265358979, 0.01);

    // 34 turns out is still reached.
    EXPECT_LE(mathNormalizeAngle(1.0f + 34.0f * kTwoPi), kPi);
}

TEST(MathAngleDiff, CorrectsOnceTowardTheShortWay) {
    // The raw difference 6 is above pi, so the second operand is moved by one turn first: -3
    // becomes about 3.2832, and 3 minus that is the short way.
    EXPECT_FLOAT_EQ(mathAngleDiff(3.0f, -3.0f), 3.0f - (-3.0f + kTwoPi));  // about -0.2832
    EXPECT_NEAR(mathAngleDiff(3.0f, -3.0f), -0.2832f, 1e-4f);
    EXPECT_NEAR(mathAngleDiff(-3.0f, 3.0f), 0.2832f, 1e-4f);
    EXPECT_FLOAT_EQ(mathAngleDiff(1.0f, 0.25f), 0.75f);
    // A single correction: 10 - 0 stays above pi; the Angle forms then normalise.
    EXPECT_FLOAT_EQ(mathAngleDiff(10.0f, 0.0f), 10.0f - kTwoPi);
    // The one correction turns 10 into about 3.7168, so the difference is -3.7168, still below
    // -pi; normalising the result adds a turn and gives about 2.5664.
    EXPECT_FLOAT_EQ(Angle(0.0f).DiffFloat(10.0f), mathNormalizeAngle(0.0f - (10.0f - kTwoPi)));
}

TEST(Angle, EveryOperationNormalises) {
    EXPECT_EQ(Angle().Get(), 0.0f);

    Angle a(3.0f);
    // These four forms return a wrapped float and leave a at 3, which the following lines rely on:
    // 3 + 1 wraps to about -2.2832, 3 * 2 to about -0.2832.
    EXPECT_FLOAT_EQ(a.AddFloat(1.0f), 4.0f - kTwoPi);
    EXPECT_FLOAT_EQ(a.Add(Angle(1.0f)), 4.0f - kTwoPi);
    EXPECT_FLOAT_EQ(a.Scale(2.0f), 6.0f - kTwoPi);
    EXPECT_FLOAT_EQ(a.Diff(Angle(-3.0f)), 6.0f - kTwoPi);

    a.AddAssign(1.0f);
    EXPECT_FLOAT_EQ(a, 4.0f - kTwoPi);
    a.Set(-4.0f);
    EXPECT_FLOAT_EQ(a, -4.0f + kTwoPi);
    a = 7.0f;  // assignment from a float goes through the constructor
    EXPECT_FLOAT_EQ(a, 7.0f - kTwoPi);
}

TEST(Angle, AddFloatNormalisesOnlyTheSum) {
    // Add(Angle) normalises the operand first; AddFloat does not.
    const Angle a(1.0f);
    // The order matters past 34 turns: 1001 loses 68 pi once and ends near 787.37, while
    // Angle(1000) has lost them already and the sum loses them again, ending near 573.74.
    EXPECT_FLOAT_EQ(a.AddFloat(1000.0f), mathNormalizeAngle(1001.0f));
    EXPECT_FLOAT_EQ(a.Add(Angle(1000.0f)), mathNormalizeAngle(1.0f + mathNormalizeAngle(1000.0f)));
}

// ---------------------------------------------------------------------------
// Rotation and polar helpers

TEST(VecRotate, TurnsFromXTowardYAndMayWorkInPlace) {
    FVector v(1.0f, 0.0f, 7.0f);
    // Source and destination are the same object, so both coordinates must be read before either
    // is written. Storing x first would turn (1, 0) into (0, 0), since y would then be built from
    // the new x.
    vecRotate(v, v, kHalfPi);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
    EXPECT_EQ(v.z, 7.0f);

    FVector dst(0.0f, 0.0f, 9.0f);
    vecRotate(dst, FVector(2.0f, 3.0f, 5.0f), kPi);
    EXPECT_NEAR(dst.x, -2.0f, 1e-6f);
    EXPECT_NEAR(dst.y, -3.0f, 1e-6f);
    EXPECT_EQ(dst.z, 9.0f);
}

TEST(VecRotate, RotateZClearsZ) {
    FVector v(1.0f, 0.0f, 5.0f);
    v.RotateZ(kHalfPi);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
    EXPECT_EQ(v.z, 0.0f);
}

TEST(VecRotate, ArraysMatchSinglePoints) {
    const float a = 0.7f;
    const FVector2 src2[3] = {{1.0f, 2.0f}, {-3.0f, 0.5f}, {0.0f, -4.0f}};
    FVector src3[3] = {{1.0f, 2.0f, 10.0f}, {-3.0f, 0.5f, 11.0f}, {0.0f, -4.0f, 12.0f}};
    FVector2 out2[3];
    vecRotateArray2(out2, src2, a, 3);
    vecRotateArray3(src3, src3, a, 3);  // in place
    for (int i = 0; i < 3; ++i) {
        FVector one(src2[i].x, src2[i].y, 0.0f);
        vecRotate(one, one, a);
        // Exact equality needs the array forms to evaluate the same float expressions as
        // vecRotate; a rearranged formula could differ in the last bit and fail here.
        EXPECT_EQ(out2[i].x, one.x);
        EXPECT_EQ(out2[i].y, one.y);
        EXPECT_EQ(src3[i].x, one.x);
        EXPECT_EQ(src3[i].y, one.y);
        EXPECT_EQ(src3[i].z, 10.0f + static_cast<float>(i));
    }
}

TEST(MathPolar, LeavesZAlone) {
    FVector v(0.0f, 0.0f, 3.0f);
    mathPolarToVec(v, kHalfPi, 2.0f);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);

    vecEllipsePoint(v, 0.0f, 4.0f, 9.0f);
    EXPECT_FLOAT_EQ(v.x, 4.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 3.0f);

    float x = 0.0f, y = 0.0f;
    mathPolarToXY(x, y, kPi, 5.0f);
    EXPECT_FLOAT_EQ(x, -5.0f);
    EXPECT_NEAR(y, 0.0f, 1e-5f);
}

// ---------------------------------------------------------------------------
// Lengths and distances

TEST(VecLength, TwoDimensionalHelpersIgnoreZ) {
    // Large z values make a slip visible: with z counted, the squared length would be 10025
    // instead of 25.
    const FVector p(3.0f, 4.0f, 100.0f);
    const FVector q(0.0f, 0.0f, -50.0f);
    EXPECT_FLOAT_EQ(vecLengthSq(p), 25.0f);
    EXPECT_FLOAT_EQ(vecLength(p), 5.0f);
    EXPECT_FLOAT_EQ(vecDistanceSq(p, q), 25.0f);
    EXPECT_FLOAT_EQ(vecDistance(p, q), 5.0f);
    EXPECT_FLOAT_EQ(vec3LengthSq(FVector(1.0f, 2.0f, 2.0f)), 9.0f);
    EXPECT_FLOAT_EQ(vec3Length(FVector(1.0f, 2.0f, 2.0f)), 3.0f);
    EXPECT_FLOAT_EQ(FVector(1.0f, 2.0f, 2.0f).Length(), 3.0f);
    EXPECT_FLOAT_EQ(vecHypot(3.0f, 4.0f), 5.0f);
    EXPECT_FLOAT_EQ(vecLengthSq2(3.0f, 4.0f), 25.0f);
}

TEST(VecLength, LooseDistanceTakesBothXFirst) {
    // (x1, x2, y1, y2): the points (0, 0) and (3, 4).
    EXPECT_FLOAT_EQ(vecDistanceSq2(0.0f, 3.0f, 0.0f, 4.0f), 25.0f);
    EXPECT_FLOAT_EQ(vecDistance2(0.0f, 3.0f, 0.0f, 4.0f), 5.0f);
    // Read as (x1, y1, x2, y2) this would be 5.
    EXPECT_FLOAT_EQ(vecDistance2(0.0f, 0.0f, 3.0f, 4.0f), 1.0f);
}

TEST(VecNormalize, ShortVectorsAreNotNormalised) {
    FVector2 out;
    vec2Normalize(out, FVector2(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(out.x, 0.6f);
    EXPECT_FLOAT_EQ(out.y, 0.8f);
    // The length is about 0.0071, under the cutoff, so the input is copied unchanged; the zero
    // vector below likewise comes back as it is, without a NaN.
    vec2Normalize(out, FVector2(0.005f, 0.005f));
    EXPECT_EQ(out, FVector2(0.005f, 0.005f));
    vec2Normalize(out, FVector2());
    EXPECT_EQ(out, FVector2());

    FVector v;
    // Below the cutoff the vector is scaled without being normalised: 0.001 * 5 gives 0.005, so a
    // caller can't count on the requested length for tiny input.
    vecSetLength(v, FVector(0.0f, 0.0f, 0.001f), 5.0f);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.005f);
    vecSetLength(v, FVector(0.0f, 3.0f, 4.0f), 10.0f);
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, 6.0f);
    EXPECT_FLOAT_EQ(v.z, 8.0f);
}

// ---------------------------------------------------------------------------
// FVector

struct RoundCase {
    float x, y;
    float expectedX, expectedY;
};
void PrintTo(const RoundCase& c, std::ostream* os) {
    *os << '(' << c.x << ", " << c.y << ')';
}

class FVectorRoundXYTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(FVectorRoundXYTest, FloorsToHundredths) {
    const RoundCase& c = GetParam();
    FVector v(c.x, c.y, 1.2345f);
    v.RoundXY();
    EXPECT_FLOAT_EQ(v.x, c.expectedX);
    EXPECT_FLOAT_EQ(v.y, c.expectedY);
    EXPECT_EQ(v.z, 1.2345f);
}

// Flooring differs from both rounding and truncation: 1.239 becomes 1.23 where rounding gives
// 1.24, and -1.231 becomes -1.24 where truncation gives -1.23. Even -0.004 drops to -0.01.
INSTANTIATE_TEST_SUITE_P(Cases, FVectorRoundXYTest,
                         ::testing::Values(RoundCase{1.239f, -1.231f, 1.23f, -1.24f},
                                           RoundCase{10.006f, -0.004f, 10.0f, -0.01f},
                                           RoundCase{-0.005f, 0.0f, -0.01f, 0.0f},
                                           RoundCase{192.0f, 448.0f, 192.0f, 448.0f}));

TEST(FVector, NamedOperations) {
    const FVector a(1.0f, 2.0f, 3.0f);
    const FVector b(4.0f, 6.0f, 8.0f);
    EXPECT_EQ(a.Add(b), FVector(5.0f, 8.0f, 11.0f));
    EXPECT_EQ(b.Sub(a), FVector(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(a.Scaled(2.0f), FVector(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(b.Div(2.0f), FVector(2.0f, 3.0f, 4.0f));
    EXPECT_FLOAT_EQ(FVector(0.0f, -1.0f, 9.0f).GetAngle(), -kHalfPi);

    FVector c = a;
    EXPECT_EQ(&c.AddAssign(b), &c);
    // The chain works on c itself: (5, 8, 11) less a is (4, 6, 8), times 3 is (12, 18, 24), halved
    // (6, 9, 12).
    c.SubAssign(a).MulAssign(3.0f).DivScalar(2.0f);
    EXPECT_EQ(c, FVector(6.0f, 9.0f, 12.0f));

    FVector arr[3] = {{1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}};
    // At steps from this vector to a neighbour in memory, so it makes sense for elements of an
    // array, with the caller keeping the index inside.
    EXPECT_EQ(&arr[0].At(2), &arr[2]);
}

TEST(FVector2, InPlaceFormsReturnTheNewValue) {
    FVector2 v(1.0f, 2.0f);
    EXPECT_EQ(v.AddAssign(FVector2(1.0f, 1.0f)), FVector2(2.0f, 3.0f));
    EXPECT_EQ(v.MulAssign(2.0f), FVector2(4.0f, 6.0f));
    EXPECT_EQ(v, FVector2(4.0f, 6.0f));
    EXPECT_EQ(v.Sub(FVector2(4.0f, 6.0f)), FVector2::Zero());
    EXPECT_EQ(v.Scale(0.5f).Add(FVector2(1.0f, 1.0f)), FVector2(3.0f, 4.0f));
}

TEST(MathClear, MatrixAndVector4) {
    FMatrix m;
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(i + 1);
    mathClearMatrix(m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i / 4][i % 4], 0.0f);

    FVector4 v{1.0f, 2.0f, 3.0f, 4.0f};
    v.Clear();
    EXPECT_EQ(v.x + v.y + v.z + v.w, 0.0f);
}

TEST(MathFabs, ClearsTheSignBit) {
    EXPECT_EQ(mathFabs(-2.5f), 2.5f);
    EXPECT_EQ(mathFabs(2.5f), 2.5f);
    // -0.0f == 0.0f is true, so an equality check would miss the sign; a version that negates when
    // x < 0 would return -0 here.
    EXPECT_FALSE(std::signbit(mathFabs(-0.0f)));
}

// ---------------------------------------------------------------------------
// Integer vectors

TEST(IVector, ConstructorsStoreBlueGreenRed) {
    // Red lands in z and blue in x, the reverse of the argument order. The word form gives the
    // same layout and drops the alpha byte 0x80. FromXYZ, used below, stores its arguments in
    // order.
    const IVector fromInts(0x11, 0x22, 0x33);  // red, green, blue
    EXPECT_EQ(fromInts.x, 0x33);
    EXPECT_EQ(fromInts.y, 0x22);
    EXPECT_EQ(fromInts.z, 0x11);

    const IVector fromWord(0x80112233u);  // ARGB
    EXPECT_EQ(fromWord, fromInts);
}

TEST(IVector, ArithmeticWraps) {
    const IVector a = IVector::FromXYZ(INT32_MAX, 5, -5);
    const IVector b = IVector::FromXYZ(1, 2, 3);
    // Overflow wraps as in two's complement; a plain signed addition would be undefined behaviour
    // for INT32_MAX + 1.
    EXPECT_EQ(a.Add(b), IVector::FromXYZ(INT32_MIN, 7, -2));
    EXPECT_EQ(IVector::FromXYZ(INT32_MIN, 0, 0).Sub(b), IVector::FromXYZ(INT32_MAX, -2, -3));
}

TEST(IVector2, ConversionsTruncateTowardZero) {
    // One unit is 1/128: -0.01 * 128 = -1.28 truncates to -1, where flooring would give -2.
    // ToFVector divides by 128 again.
    EXPECT_EQ(IVector2::FromFVector(FVector(-0.01f, 0.01f, 0.0f)), IVector2(-1, 1));
    EXPECT_EQ(IVector2::FromFVector(FVector(1.5f, -1.5f, 0.0f)), IVector2(192, -192));
    const FVector f = IVector2(-1, 256).ToFVector();
    EXPECT_EQ(f, FVector(-0.0078125f, 2.0f, 0.0f));
}

TEST(IVector2, ConversionOutOfRangeIsDefined) {
    // NaN and values past int32 come out as INT32_MIN instead of undefined behaviour.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(IVector2::FromFVector(FVector(1e30f, nan, 0.0f)), IVector2(INT32_MIN, INT32_MIN));
    EXPECT_EQ(mathTruncToInt(-2147483648.0f), INT32_MIN);
    EXPECT_EQ(mathTruncToInt(2147483520.0f), 2147483520);
}

TEST(IVector2, Arithmetic) {
    EXPECT_EQ(IVector2(-3, 3).DivInt(2), IVector2(-1, 1));
    EXPECT_EQ(IVector2(-3, 3).MulInt(-2), IVector2(6, -6));
    EXPECT_EQ(IVector2(1, 2).Sub(IVector2(3, 5)), IVector2(-2, -3));
    IVector2 p(INT32_MAX, 0);
    EXPECT_EQ(p.AddAssign(IVector2(1, 1)), IVector2(INT32_MIN, 1));
    EXPECT_EQ(p, IVector2(INT32_MIN, 1));

    EXPECT_FALSE(IVector2(0, 0).NotEqual(0));
    EXPECT_TRUE(IVector2(0, 1).NotEqual(0));
    EXPECT_TRUE(IVector2(-1, 0).NotEqual(0));
}

// ---------------------------------------------------------------------------
// Thousands separators

struct CommaCase {
    int64_t value;
    const char* expected;
};
void PrintTo(const CommaCase& c, std::ostream* os) {
    *os << c.value;
}

class NumToCommaTextTest : public ::testing::TestWithParam<CommaCase> {};

TEST_P(NumToCommaTextTest, GroupsThreeDigits) {
    char buf[256];
    std::memset(buf, 'X', sizeof buf);
    numToCommaText(buf, sizeof buf, GetParam().value);
    EXPECT_STREQ(buf, GetParam().expected);
}

// Inner groups keep their zeros ("1,000,005"), but leading zeros after the cut to fifteen digits
// do not: 10^15 + 5 prints as "5". INT64_MIN has no positive counterpart, so its digits can't come
// from simply negating the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumToCommaTextTest,
    ::testing::Values(CommaCase{0, "0"}, CommaCase{999, "999"}, CommaCase{1000, "1,000"},
                      CommaCase{-5, "-5"}, CommaCase{999999, "999,999"},
                      CommaCase{1000005, "1,000,005"}, CommaCase{-1234567, "-1,234,567"},
                      CommaCase{1000000000000, "1,000,000,000,000"},
                      CommaCase{999999999999999, "999,999,999,999,999"},
                      CommaCase{-999999999999999, "-999,999,999,999,999"},
                      // Only the low fifteen digits are shown.
                      CommaCase{1234567890123456789, "567,890,123,456,789"},
                      CommaCase{1000000000000005, "5"}, CommaCase{INT64_MAX, "372,036,854,775,807"},
                      CommaCase{INT64_MIN, "-372,036,854,775,808"}));

TEST(NumToCommaText, NeverWritesPastTheBuffer) {
    struct Case {
        size_t size;
        const char* expected;
    };
    // "-1,234,567" cut to the buffer, always NUL-terminated.
    const Case cases[] = {{1, ""}, {2, "-"}, {5, "-1,2"}, {10, "-1,234,56"}, {11, "-1,234,567"}};
    for (const Case& c : cases) {
        char buf[16];
        std::memset(buf, 'X', sizeof buf);
        numToCommaText(buf, c.size, -1234567);
        EXPECT_STREQ(buf, c.expected) << "size " << c.size;
        // With size 5, four characters and the terminator fit, and bytes 5 to 15 have to keep
        // their fill.
        for (size_t i = c.size; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 'X') << "size " << c.size;
    }

    char untouched = 'X';
    // Size 0 leaves no room even for the terminator, so nothing may be written.
    numToCommaText(&untouched, 0, 123);
    EXPECT_EQ(untouched, 'X');
}

}  // namespace
