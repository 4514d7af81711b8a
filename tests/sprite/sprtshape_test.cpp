// Shape sprites on the null platform: what each shape instruction (600-634)
// leaves in the sprite, and the vertex lists rebuilt at the end of a script
// frame, with the counts that build nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sprite/sprtlib.h"
#include "support/sprite_fixture.h"

namespace {

constexpr int kSlot = 6;
const AnmOperand kVarI0 = AnmScript::Var(10000);
const AnmOperand kVarI1 = AnmScript::Var(10001);
AnmOperand VarF(int n) {
    return AnmScript::FloatVar(10004 + n);
}

class SprtShapeTest : public SpriteTest {
  protected:
    // A sprite running one script on a 16 x 16 picture.
    SprtInf* Run(AnmScript script) {
        SprtGroupInf* group = LoadAnm(kSlot, "shape.anm", PictureFile({std::move(script)}));
        if (group == nullptr) return nullptr;
        return Create(group, 0);
    }
    // Scripts of the vertex lists go on every frame (a sprite that stays
    // rebuilds nothing): a jump back at time 1.
    static AnmScript Head() {
        AnmScript s;
        s.Sprite(0, 0);
        return s;
    }
};

TEST_F(SprtShapeTest, EachInstructionSetsItsTypeBlockAndTerms) {
    const struct {
        int op;
        std::vector<AnmOperand> operands;
        int type;
        int blockBytes;  // 0: no block
        FVector size;
        int i0;
        float f0, f1;
    } cases[] = {
        {600, {8}, 9, 8 * 56, {}, 0, 0, 0},
        {601, {8}, 13, 8 * 56, {}, 0, 0, 0},
        {602, {8}, 14, 8 * 56, {}, 0, 0, 0},
        {609, {8}, 24, 8 * 48, {}, 0, 0, 0},
        {610, {8}, 25, 8 * 48, {}, 0, 0, 0},
        {603, {10.0f, 20.0f}, 16, 0, {10, 20, 0}, 0, 0, 0},
        {604, {10.0f, 6}, 17, 0, {10, 0, 0}, 6, 0, 0},
        {611, {10.0f, 20.0f, 5}, 19, 0, {10, 20, 0}, 5, 0, 0},
        {618, {}, 32, 0, {}, 0, 0, 0},
        {623, {10.0f, 20.0f, 3.0f, 4}, 37, 0, {10, 20, 0}, 4, 3, 0},
        {625, {10.0f, 20.0f, 3.0f, 2.0f, 4}, 39, 0, {10, 20, 0}, 4, 3, 2},
        {628, {10.0f, 5}, 42, 0, {10, 0, 0}, 10, 0, 0},  // star points: twice
        {630, {10.0f, 20.0f, 5}, 44, 0, {10, 20, 0}, 10, 0, 0},
        {633, {8}, 47, 8 * 56, {}, 8, 0, 0},
        {634, {5.0f}, 48, 3 * 28, {}, 0, 5, 0},
        // Counts that make no block.
        {600, {0}, 9, 0, {}, 0, 0, 0},
        {633, {-3}, 47, 0, {}, -3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        AnmScript s = Head();
        s.Shape(0, c.op, c.operands).Stay(0);
        SprtInf* sprite = Run(std::move(s));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->renderType, c.type);
        EXPECT_EQ(sprite->userVerts != nullptr, c.blockBytes > 0);
        EXPECT_EQ(sprite->userVertsSize, c.blockBytes);
        // Zeros: the picture's size stays.
        if (c.size.x != 0.0f) {
            EXPECT_EQ(sprite->size.x, c.size.x);
        }
        if (c.size.y != 0.0f) {
            EXPECT_EQ(sprite->size.y, c.size.y);
        }
        EXPECT_EQ(sprite->vars[0], c.i0);
        EXPECT_EQ(sprite->fvars[0], c.f0);
        EXPECT_EQ(sprite->fvars[1], c.f1);
        manager->ReleaseAnim(kSlot);
    }
}

// A screen ring of five pairs: four round the circle from the rotation, the
// outer and inner radii from the scale (width 10 about a mean of 40), then
// the first pair again at texture v = I1.
TEST_F(SprtShapeTest, ARingClosesOnItsFirstPair) {
    AnmScript s = Head();
    s.Shape(0, 600, {5}).SetInt(0, kVarI0, 5).SetInt(0, kVarI1, 2);
    s.Pos(0, 100, 50).Scale(0, 10.0f, 40.0f).Label("frame").Jump(1, "frame", 0);
    SprtInf* sprite = Run(std::move(s));
    ASSERT_NE(sprite, nullptr);
    sprite->RunScript();
    const auto* v = static_cast<const sprtVERTEXC*>(sprite->userVerts);
    ASSERT_NE(v, nullptr);
    // About the sprite's place on the screen (its position from its origin).
    FVector c;
    sprite->GetWorldPos(c);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const float a = static_cast<float>(i) * 1.5707964f;
        EXPECT_NEAR(v[2 * i].x, c.x + 45.0f * std::cos(a), 1e-3f);
        EXPECT_NEAR(v[2 * i].y, c.y + 45.0f * std::sin(a), 1e-3f);
        EXPECT_NEAR(v[2 * i + 1].x, c.x + 35.0f * std::cos(a), 1e-3f);
        EXPECT_NEAR(v[2 * i + 1].y, c.y + 35.0f * std::sin(a), 1e-3f);
        EXPECT_NEAR(v[2 * i].v, 0.5f * static_cast<float>(i), 1e-5f);
        EXPECT_EQ(v[2 * i].rhw, 1.0f);
    }
    EXPECT_EQ(v[8].x, v[0].x);
    EXPECT_EQ(v[9].y, v[1].y);
    EXPECT_FLOAT_EQ(v[8].v, 2.0f);
}

// A band in the world: F0 the angle it spans, F1 its height, F2 its radius,
// F3 the angle of its middle; three pairs at 0, 90 and 180 degrees.
TEST_F(SprtShapeTest, ABandStandsAtItsRadiusAcrossItsSpan) {
    AnmScript s = Head();
    s.Shape(0, 609, {3}).SetInt(0, kVarI0, 3);
    s.SetFloat(0, VarF(0), 3.1415927f).SetFloat(0, VarF(1), 20.0f).SetFloat(0, VarF(2), 100.0f);
    s.SetFloat(0, VarF(3), 1.5707964f).Label("frame").Jump(1, "frame", 0);
    SprtInf* sprite = Run(std::move(s));
    ASSERT_NE(sprite, nullptr);
    sprite->RunScript();
    const auto* v = static_cast<const sprtVERTEX3C*>(sprite->userVerts);
    ASSERT_NE(v, nullptr);
    const float expected[3][2] = {{100, 0}, {0, 100}, {-100, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[2 * i].x, expected[i][0], 1e-3f);
        EXPECT_NEAR(v[2 * i].z, expected[i][1], 1e-3f);
        EXPECT_EQ(v[2 * i].y, 10.0f);
        EXPECT_EQ(v[2 * i + 1].y, -10.0f);
        EXPECT_NEAR(v[2 * i + 1].x, expected[i][0], 1e-3f);
    }
}

// The triangle's corners from its size: the apex at the origin, the base
// 1.5 sizes below it and the size times root 3 wide.
TEST_F(SprtShapeTest, ATriangleHangsFromItsApex) {
    AnmScript s = Head();
    s.Shape(0, 634, {10.0f}).Label("frame").Jump(1, "frame", 0);
    SprtInf* sprite = Run(std::move(s));
    ASSERT_NE(sprite, nullptr);
    sprite->RunScript();
    const auto* v = static_cast<const sprtVERTEX3C*>(sprite->userVerts);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_EQ(v[0].y, 0.0f);
    EXPECT_NEAR(v[1].x, -8.660254f, 1e-3f);
    EXPECT_NEAR(v[1].y, 15.0f, 1e-3f);
    EXPECT_NEAR(v[2].x, 8.660254f, 1e-3f);
    EXPECT_NEAR(v[2].y, 15.0f, 1e-3f);
}

// I0 outside 2..the pairs the block holds builds nothing: the block stays
// as allocated (zeros).
TEST_F(SprtShapeTest, CountsOutsideTheBlockBuildNothing) {
    for (int i0 : {1, 9, -1}) {
        SCOPED_TRACE(i0);
        AnmScript s = Head();
        s.Shape(0, 600, {8})
            .SetInt(0, kVarI0, i0)
            .Pos(0, 100, 50)
            .Scale(0, 10.0f, 40.0f)
            .Label("frame")
            .Jump(1, "frame", 0);
        SprtInf* sprite = Run(std::move(s));
        ASSERT_NE(sprite, nullptr);
        sprite->RunScript();
        const auto* v = static_cast<const sprtVERTEXC*>(sprite->userVerts);
        ASSERT_NE(v, nullptr);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(v[k].x, 0.0f) << k;
        manager->ReleaseAnim(kSlot);
    }
}

}  // namespace
