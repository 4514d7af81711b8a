/*
 * Checks two results a sprite computes from its own data: the drawn size under its scale and its
 * parent's, and the end point of a position interpolation.
 */
#include <gtest/gtest.h>

#include "sprite/sprtlib.h"
#include "support/sprite_fixture.h"

namespace {

class SprtExtentTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        group = LoadAnm(3, "extent.anm", PictureFile({ShowScript(0), ShowScript(0)}));
        ASSERT_NE(group, nullptr);
    }
    SprtGroupInf* group = nullptr;
};

TEST_F(SprtExtentTest, DrawnSizeIsTheRectangleUnderTheWorldScale) {
    SprtInf* top = Create(group, 0);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->size.x, 16.0f);
    SprtID childId;
    group->CreateChildSprt(&childId, 1, top, 0);
    SprtInf* child = childId.GetSprt();
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->root, top);

    const struct {
        float topX, topY, childX, childY;
        bool ignoreParent;
        float width, height;  // of the child
    } kCases[] = {
        {1, 1, 1, 1, false, 16, 16},
        {2, 3, 1, 1, false, 32, 48},
        {2, 3, 0.5f, -1, false, 16, -48},  // a mirrored sprite keeps its sign
        {2, 3, 0.5f, 2, true, 8, 32},      // ignoring the parent: its own scale
    };
    // One child serves all rows, so the flag is cleared as well as set. With scales 2 and 0.5 the
    // width is 16 * 2 * 0.5 = 16; ignoring the parent leaves 16 * 0.5 = 8.
    for (const auto& c : kCases) {
        top->SetScale(c.topX, c.topY);
        child->SetScale(c.childX, c.childY);
        if (c.ignoreParent) {
            child->flags |= SprtInf::kFlagIgnoreParent;
        } else {
            child->flags &= ~SprtInf::kFlagIgnoreParent;
        }
        EXPECT_FLOAT_EQ(child->GetDrawWidth(), c.width) << c.topX << " " << c.childX;
        EXPECT_FLOAT_EQ(child->GetDrawHeight(), c.height) << c.topY << " " << c.childY;
        EXPECT_FLOAT_EQ(top->GetDrawWidth(), 16.0f * c.topX);
    }
}

TEST_F(SprtExtentTest, PositionInterpolationReachesItsEndAndIgnoresOldTerms) {
    SprtInf* s = Create(group, 0);
    ASSERT_NE(s, nullptr);
    // A Bezier term left from an earlier use; StartPosInterp has to zero it, or it would bend the
    // new path.
    s->posInterp.SetBezier1({100.0f, 100.0f, 0.0f});
    s->StartPosInterp(4, 0, {0.0f, 0.0f, 0.0f}, {8.0f, -4.0f, 0.0f});
    EXPECT_EQ(s->posInterp.term1, FVector{});
    FVector v;
    // With a duration of 4 the fourth update must return exactly the target, and the duration then
    // reads 0.
    for (int i = 0; i < 4; ++i) v = s->posInterp.Update();
    EXPECT_EQ(v, FVector(8.0f, -4.0f, 0.0f));
    EXPECT_EQ(s->posInterp.GetDuration(), 0);
}

}  // namespace
