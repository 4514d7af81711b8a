// Pattern records: defaults, independent copies, and the bound on step lists.
#include "bullet/etama.h"

#include <gtest/gtest.h>

namespace {

// A new pattern starts with two steps. At answers null on both sides of the range, at index 2 and
// at -1, so a caller that walks too far gets null.
TEST(EtamaArg, DefaultsHoldTwoEndSteps) {
    const EtamaArgRef p = EtamaArgInf::Create();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Count(), 2);
    EXPECT_EQ(p->At(0)->kind, 0);
    EXPECT_EQ(p->At(1)->name, nullptr);
    EXPECT_EQ(p->At(2), nullptr);
    EXPECT_EQ(p->At(-1), nullptr);
    EXPECT_EQ(p->shotSound, 21);
    EXPECT_EQ(p->stepSound, 38);
    EXPECT_EQ(p->aimMode, 0);
    EXPECT_EQ(p->firstStep, 0);
    EXPECT_EQ(p->distance, 0.0f);

    const EtamaShotInf shot;
    EXPECT_EQ(shot.ways, 0);
    EXPECT_EQ(shot.rows, 0);
    EXPECT_EQ(shot.pos, FVector{});
}

TEST(EtamaArg, CopiesAreIndependentOfTheOriginal) {
    const EtamaArgRef fired = EtamaArgInf::Create();
    fired->Grow(4);
    fired->At(3)->kind = 2;
    fired->At(3)->fp[0] = 0.5f;
    fired->shotSound = -1;
    // Copy has to duplicate the steps as well as the fields. If both records shared step storage,
    // the 9.0 written to step 3 of the copy would show up in the original, which must keep 0.5.
    const EtamaArgRef copy = EtamaArgInf::Copy(*fired);
    ASSERT_NE(copy, nullptr);
    copy->At(3)->fp[0] = 9.0f;
    copy->Grow(8);
    copy->stepSound = -1;
    EXPECT_EQ(fired->Count(), 4);
    EXPECT_EQ(fired->At(3)->fp[0], 0.5f);
    EXPECT_EQ(fired->stepSound, 38);
    EXPECT_EQ(copy->At(3)->kind, 2);
    EXPECT_EQ(copy->shotSound, -1);
}

TEST(EtamaArg, GrowthIsBoundedAndNeverShrinks) {
    const EtamaArgRef p = EtamaArgInf::Create();
    // Asking for fewer steps than are held succeeds and changes nothing: Grow(1) is true and the
    // count stays 2.
    EXPECT_TRUE(p->Grow(1));
    EXPECT_EQ(p->Count(), 2);
    EXPECT_TRUE(p->Grow(EtamaArgInf::kMaxSteps));
    EXPECT_EQ(p->Count(), EtamaArgInf::kMaxSteps);
    EXPECT_EQ(p->At(EtamaArgInf::kMaxSteps - 1)->kind, 0);
    EXPECT_FALSE(p->Grow(EtamaArgInf::kMaxSteps + 1));
    // The largest 32-bit request must be refused like kMaxSteps + 1, with the steps already held
    // left in place.
    EXPECT_FALSE(p->Grow(0x7fffffff));
    EXPECT_EQ(p->Count(), EtamaArgInf::kMaxSteps);
}

}  // namespace
