// The bullet type table: the image filter for each row shape, the cancel
// rules and the row values.
#include "bullet/bullettype.h"

#include <gtest/gtest.h>

namespace {

// n picks one of the five values of a colour's entry: for type 0 colour 5, n 0 gives 5 and n 4
// gives 0x0000ff, the word the cancel test below expects as that bullet's effect. An n outside 0
// to 4, or a type outside the table, comes back unchanged.
TEST(BulletTypeTable, ImageForSpriteNumber) {
    struct Case {
        int type, colour, n, image;
    };
    // A zero held in an entry is an answer and not a fall back to n: type 33 colour 2 gives 0 for
    // n 1, while type 39, which has no images of its own, gives the 1 back.
    const Case cases[] = {
        {0, 5, 0, 5},
        {0, 5, 1, 326},
        {0, 5, 2, 341},
        {0, 5, 3, 179},
        {0, 5, 4, 0x0000ff},
        {2, 15, 0, 31},
        {2, 15, 1, 330},
        {17, 1, 0, 321},
        {17, 1, 1, 330},
        {17, 2, 2, 337},
        {17, 5, 0, 0},
        {18, 7, 0, 375},
        {18, 7, 1, 330},
        {18, 7, 2, 0},
        {32, 3, 0, 435},
        {32, 3, 3, 293},
        {33, 2, 1, 0},
        {38, 4, 1, -1},
        {38, 4, 0, 356},
        {46, 0, 0, 604},
        {47, 3, 3, 293},
        {48, 0, 3, 260},
        // Rows that keep the images their scripts name.
        {25, 3, 0, 0},
        {25, 0, 2, 2},
        {39, 7, 1, 1},
        // Numbers beyond the five values of an entry, types beyond the table.
        {0, 5, 5, 5},
        {0, 5, -1, -1},
        {0, 5, 100, 100},
        {49, 0, 1, 1},
        {-1, 0, 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bulletTypeSpriteNo(c.type, c.colour, c.n), c.image)
            << "type " << c.type << " colour " << c.colour << " n " << c.n;
    }
}

TEST(BulletTypeTable, CancelRules) {
    struct Case {
        int type, colour, script;
        uint32_t effect;  // 0xdead: left alone
    };
    // Script 0 does not tell whether the effect was written. Type 39 colour 1 returns 0 and writes
    // 0, type 0 colour 16 returns 0 and writes nothing, and a type outside the table returns -1
    // and writes nothing.
    const Case cases[] = {
        {0, 5, 179, 0x0000ff},  {2, 0, 212, 0x808080},  {18, 1, 263, 0xff8080},
        {32, 3, 293, 0xffff80}, {46, 0, 284, 0xff8080}, {39, 0, 263, 0xff8080},
        {39, 1, 0, 0},          {0, 16, 0, 0xdead},     {17, 1, 8, 0xdead},
        {17, 0, 6, 0xdead},     {25, 9, 263, 0xdead},   {26, 0, 266, 0xdead},
        {27, 0, 269, 0xdead},   {28, 4, 278, 0xdead},   {49, 0, -1, 0xdead},
    };
    for (const Case& c : cases) {
        // The marker is set again for each case, or a value written by one case could pass for a
        // write by the next.
        uint32_t effect = 0xdead;
        EXPECT_EQ(bulletCancelScript(c.type, c.colour, &effect), c.script)
            << "type " << c.type << " colour " << c.colour;
        EXPECT_EQ(effect, c.effect) << "type " << c.type << " colour " << c.colour;
    }
}

TEST(BulletTypeTable, RowValues) {
    struct Case {
        int type, body;
        float radius;
        int sizeClass, rule, extra;
    };
    // The type 32 row also backs the sprite change in bulletstep_test.cpp, which expects radius 14
    // and size class 0, so the two must change together.
    const Case cases[] = {
        {0, 37, 2.4f, 5, 6, 114}, {3, 40, 2.0f, 5, 6, 114},  {4, 41, 4.0f, 3, 6, 0},
        {17, 54, 4.0f, 3, 0, 0},  {25, 110, 6.0f, 2, 7, 0},  {29, 83, 10.0f, 1, 6, 0},
        {32, 82, 14.0f, 0, 6, 0}, {33, 318, 12.0f, 2, 6, 0}, {38, 161, 4.0f, 2, 6, 0},
        {42, 323, 4.0f, 3, 6, 0}, {47, 331, 28.0f, 0, 6, 0}, {48, 325, 7.0f, 2, 6, 0},
    };
    for (const Case& c : cases) {
        const BulletTypeInf* row = bulletTypeRow(c.type);
        // The checks below read through row, so a null has to end the test here.
        ASSERT_NE(row, nullptr) << c.type;
        EXPECT_EQ(row->bodyScript, c.body) << c.type;
        EXPECT_FLOAT_EQ(row->hitRadius, c.radius) << c.type;
        EXPECT_EQ(row->sizeClass, c.sizeClass) << c.type;
        EXPECT_EQ(row->cancelRule, c.rule) << c.type;
        EXPECT_EQ(row->extraScript, c.extra) << c.type;
    }
    // Type 48 is the last row, so 49 and -1 are the nearest numbers outside the table on either
    // side.
    EXPECT_EQ(bulletTypeRow(49), nullptr);
    EXPECT_EQ(bulletTypeRow(-1), nullptr);
    // Entries beyond a type's colours hold zeros.
    EXPECT_EQ(bulletTypeRow(18)->colours[8].sprite[0], 0);
    EXPECT_EQ(bulletTypeRow(32)->colours[4].colourWord, 0);
}

}  // namespace
