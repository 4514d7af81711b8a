/*
 * Checks the random number generator through its raw fields, its integer draws and the float draws
 * built on them. Seeding sets the starting state, each draw steps it by a multiply and a
 * remainder, and the narrower or float results are computed from that one step. Most tests compare
 * against fixed numbers or run two equally seeded generators side by side. The last two cover the
 * shared global generators and the lock a draw waits for.
 */
#include "core/rand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/locktable.h"
#include "core/mathutil.h"

namespace {

TEST(RandInf, ConstructedWords) {
    const RandInf r(3);
    EXPECT_EQ(r.reserved, 0u);
    EXPECT_EQ(r.state, 1u);
    EXPECT_EQ(r.low, 0u);
    EXPECT_EQ(r.high, 0xFFFF00u);
    EXPECT_EQ(r.range, 0u);
    EXPECT_EQ(r.instance, 3u);
}

TEST(RandInf, MinimalStandardSequence) {
    RandInf r;
    r.Seed(1);
    EXPECT_EQ(r.range, 0x7FFFFFFFu);
    EXPECT_EQ(r.Next(), 48271u);
    // Each value is the previous one times 48271, modulo 0x7FFFFFFF: 48271 * 48271 = 2330089441,
    // less 2147483647, gives 182605794.
    EXPECT_EQ(r.Next(), 182605794u);
    EXPECT_EQ(r.Next(), 1291394886u);
    EXPECT_EQ(r.GetSeed(), 1291394886u);
}

TEST(RandInf, SeedsThatReduceToZeroBehaveAsOne) {
    // Zero, the modulus itself and twice the modulus all leave remainder 0, a state that
    // multiplication could never leave.
    for (uint32_t seed : {0u, 0x7FFFFFFFu, 0xFFFFFFFEu}) {
        RandInf r;
        r.Seed(seed);
        EXPECT_EQ(r.state, 1u) << seed;
        EXPECT_EQ(r.GetSeed(), seed);  // the value as given
        EXPECT_EQ(r.Next(), 48271u) << seed;
        EXPECT_EQ(r.Next(), 182605794u) << seed;
    }
}

TEST(RandInf, GetSeedContinuesTheSequence) {
    RandInf a;
    a.Seed(123456789);
    for (int i = 0; i < 3; ++i) a.Next();
    RandInf b;
    // After a draw GetSeed returns the last value drawn, so seeding with it resumes the sequence
    // at the next one.
    b.Seed(a.GetSeed());
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.Next(), b.Next()) << i;
}

TEST(RandInf, RangeZeroDoesNotDraw) {
    RandInf a;
    RandInf b;
    a.Seed(42);
    b.Seed(42);
    EXPECT_EQ(a.Range(0), 0u);
    EXPECT_EQ(a.Next(), b.Next());

    const uint32_t v = b.Next();
    EXPECT_EQ(a.Range(1000), v % 1000);
}

TEST(RandInf, UnseededDrawDoesNotDivideByZero) {
    RandInf r;  // range is 0 until seeded
    EXPECT_EQ(r.Next(), 48271u);
    EXPECT_EQ(r.Next(), 182605794u);
    EXPECT_EQ(r.Range(10), 1291394886u % 10);
}

TEST(RandInf, NarrowDrawsTakeTheLowBits) {
    RandInf a;
    RandInf b;
    a.Seed(7);
    b.Seed(7);
    EXPECT_EQ(a.NextU16(), b.Next() & 0xFFFFu);
    EXPECT_EQ(a.NextByte(), b.Next() & 0xFFu);
    // Equal seeds here show that each narrow draw used up exactly one step.
    EXPECT_EQ(a.GetSeed(), b.GetSeed());
}

TEST(RandInf, FloatDrawsStayInTheirRanges) {
    RandInf r;
    r.Seed(2024);
    for (int i = 0; i < 20000; ++i) {
        const float u = r.GetUnit();
        ASSERT_GE(u, 0.0f);
        // The upper end is included: as a float the divisor rounds to 2^31, and so does the
        // largest draw, 2147483646.
        ASSERT_LE(u, 1.0f);
        const float s = r.GetSigned();
        ASSERT_GE(s, -1.0f);
        ASSERT_LE(s, 1.0f);
        const float a = r.GetAngle();
        ASSERT_GE(a, -kPi);
        ASSERT_LE(a, kPi);
    }
}

TEST(RandInf, FloatDrawsFollowTheFormula) {
    RandInf r;
    r.Seed(1);  // the next value is 48271
    EXPECT_EQ(r.GetUnit(), 48271.0f / (2147483647.0f - 1.0f));
    r.Seed(1);
    EXPECT_EQ(r.GetSigned(), 48271.0f / (2147483647.0f / 2.0f - 1.0f) - 1.0f);
    r.Seed(1);
    EXPECT_EQ(r.GetFloatTo(10.0f), 48271.0f / (2147483647.0f - 1.0f) * 10.0f);
    r.Seed(1);
    EXPECT_EQ(r.GetSignedTo(-2.0f), (48271.0f / (2147483647.0f / 2.0f - 1.0f) - 1.0f) * -2.0f);
    r.Seed(1);
    EXPECT_EQ(r.GetAngle(), (48271.0f / (2147483647.0f / 2.0f - 1.0f) - 1.0f) * kPi);
}

TEST(RandInf, GlobalsAreSeededInOrder) {
    for (int i = 0; i < kRandCount; ++i) EXPECT_EQ(g_rand[i].instance, static_cast<uint32_t>(i));
    EXPECT_EQ(&randGameplay(), &g_rand[0]);
    EXPECT_EQ(&randPresentation(), &g_rand[1]);

    randSeedAll(1000);
    EXPECT_EQ(g_rand[0].GetSeed(), 1000u);
    EXPECT_EQ(g_rand[1].GetSeed(), 1000u);
    // From index 1 on, the seed is divided by the index and rounded down: 1000 / 2 = 500, 1000 / 3
    // = 333.
    EXPECT_EQ(g_rand[2].GetSeed(), 500u);
    EXPECT_EQ(g_rand[3].GetSeed(), 333u);
}

TEST(RandInf, DrawsWaitForTheGeneratorsLock) {
    RandInf r;
    r.Seed(1);
    std::atomic<bool> drawn{false};
    std::thread worker;
    {
        auto guard = LockSlotGuard(kLockRand);
        worker = std::thread([&] {
            r.Next();
            drawn = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(drawn.load());
    }
    // Joined only after the guard's scope ends; joining while the lock is held would wait forever.
    worker.join();
    EXPECT_TRUE(drawn.load());
    EXPECT_EQ(r.GetSeed(), 48271u);
}

}  // namespace
