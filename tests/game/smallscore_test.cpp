// Score pop-ups: the ring of ten, the digits of a value, the rise under the
// game speed, the images a digit runs through as it ages, and the alpha by
// the distance from the player.
#include "game/smallscore.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/timer.h"
#include "game/gamestate.h"
#include "sprite/ascii.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_text.h"

namespace {

// Sets up what a pop-up needs to be drawn: the glyph images first, then the text printer, then the
// ring for side 0. The tests add pop-ups and step them with Calc, reading the slots directly.
class SmallScoreTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        ASSERT_NE(LoadAnm(AsciiInf::kAnmSlot, "ascii.anm", DemoAsciiAnm(1.0f)), nullptr);
        printer = AsciiInf::Create();
        ASSERT_NE(printer, nullptr);
        popups = SmallScoreInf::Create(0);
        ASSERT_NE(popups, nullptr);
    }
    void TearDown() override {
        SmallScoreInf::DeleteForSide(0);
        printer = taskDelete(printer);
        // The game speed is a global that one test lowers, so it is reset for whatever runs next.
        gameSpeed = 1.0f;
        SpriteTest::TearDown();
    }

    static std::vector<int> Digits(const SmallScoreInf::Popup& p) {
        return {p.digits, p.digits + p.digitCount};
    }

    AsciiInf* printer = nullptr;
    SmallScoreInf* popups = nullptr;
};

TEST_F(SmallScoreTest, TheSideTableHoldsItUntilItIsDeleted) {
    EXPECT_EQ(gameGetSmallScore(0), popups);
    // TearDown deletes the same side again, so deleting a side that is already empty has to be
    // harmless.
    SmallScoreInf::DeleteForSide(0);
    EXPECT_EQ(gameGetSmallScore(0), nullptr);
}

TEST_F(SmallScoreTest, ValuesBecomeDigitsLeastSignificantFirst) {
    struct Case {
        int value;
        std::vector<int> digits;
    } cases[] = {
        {0, {0}},   {7, {7}},     {1'234'567'890, {0, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {-1, {10}}, {-250, {10}},
    };
    for (const Case& c : cases) {
        popups->Add(FVector{10.0f, 20.0f, 0.0f}, c.value, 0xFF00FF00u);
        // The slot just filled. This works because the test adds only five pop-ups, so nextSlot
        // has not wrapped.
        const SmallScoreInf::Popup& p = popups->popups[popups->nextSlot - 1];
        EXPECT_EQ(Digits(p), c.digits) << c.value;
        EXPECT_EQ(p.active, 1);
        EXPECT_EQ(p.speedY, 1.0f);
        EXPECT_EQ(p.age.current, 0);
    }
}

TEST_F(SmallScoreTest, TheEleventhReplacesTheFirst) {
    // The values 0 to 9 fill the ring and 10 goes into slot 0, giving the digits 0 and 1. Slot 1
    // still holds its 1 and is the next to be replaced.
    for (int i = 0; i < 11; ++i) popups->Add(FVector{}, i, 0xFFFFFFFFu);
    const std::vector<int> tens{0, 1};
    EXPECT_EQ(Digits(popups->popups[0]), tens);  // 10
    EXPECT_EQ(Digits(popups->popups[1]), std::vector<int>{1});
    EXPECT_EQ(popups->nextSlot, 1);
}

TEST_F(SmallScoreTest, APopupRisesAtGameSpeedSlowsEveryFrameAndEndsPastSixtyFrames) {
    struct Case {
        float speed;
    } cases[] = {{1.0f}, {0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        gameSpeed = c.speed;
        popups->Add(FVector{0.0f, 100.0f, 0.0f}, 5, 0xFFFFFFFFu);
        SmallScoreInf::Popup& p = popups->popups[popups->nextSlot - 1];
        popups->Calc();
        // The step is scaled by the game speed, but the slowing is not. At speed 1 the height goes
        // 100, 99, 98.05, and at 0.5 it goes 100, 99.5, 99.025, while speedY becomes 0.95 and then
        // 0.9025 in both.
        EXPECT_FLOAT_EQ(p.pos.y, 100.0f - c.speed);
        EXPECT_FLOAT_EQ(p.speedY, 0.95f);
        popups->Calc();
        EXPECT_FLOAT_EQ(p.pos.y, 100.0f - c.speed - c.speed * 0.95f);
        EXPECT_FLOAT_EQ(p.speedY, 0.95f * 0.95f);
    }
    gameSpeed = 1.0f;
    popups->Add(FVector{}, 1, 0xFFFFFFFFu);
    SmallScoreInf::Popup& p = popups->popups[popups->nextSlot - 1];
    // After 60 steps the pop-up is still there, and the 61st ends it.
    for (int i = 0; i < 60; ++i) popups->Calc();
    EXPECT_EQ(p.active, 1);
    popups->Calc();
    EXPECT_EQ(p.active, 0);
}

TEST_F(SmallScoreTest, DigitsRunThroughTheirImagesLeftmostFirst) {
    struct Case {
        int digit, age, n, sprite;
    } cases[] = {
        {3, 0, 1, 292},  {3, 49, 1, 292}, {3, 50, 1, 303}, {3, 53, 1, 303},
        {3, 54, 1, 313}, {3, 57, 1, 313}, {3, 58, 1, -1},  {4, 45, 3, 293},
        {4, 46, 3, 304}, {4, 53, 3, 314}, {4, 54, 3, -1},  {10, 59, 1, 299},
    };
    // With n = 1 digit 3 changes at ages 50 and 54 and vanishes at 58. With n = 3 digit 4 changes
    // at 46 and is gone at 54, four frames sooner. The digit 10 keeps its one image, even at 59.
    for (const Case& c : cases) {
        EXPECT_EQ(SmallScoreInf::DigitSprite(static_cast<uint8_t>(c.digit), c.age, c.n), c.sprite)
            << c.digit << " at " << c.age << " with " << c.n;
    }
}

TEST_F(SmallScoreTest, AlphaGrowsWithTheDistanceFromThePlayer) {
    struct Case {
        int d2, alpha;
    } cases[] = {{0, 128}, {4096, 128}, {4097, 128}, {10240, 192}, {16384, 255}, {90000, 255}};
    // Up to 4096, which is 64 squared, the alpha stays at 128, and from 16384, 128 squared, it is
    // 255. Halfway between them, 10240 gives 192.
    for (const Case& c : cases) EXPECT_EQ(SmallScoreInf::AlphaForDistanceSq(c.d2), c.alpha) << c.d2;
}

TEST_F(SmallScoreTest, DrawingCentresTheNumberFromItsFirstFrame) {
    // No player: the distance is taken from (0, 400), far from the pop-up.
    popups->Add(FVector{100.0f, 50.0f, 0.0f}, 42, 0x8040C020u);
    manager->BeginFrame();
    // Drawn without a Calc, so the pop-up is at age 0 and must already be visible. The checks read
    // the sprite as the last digit left it.
    popups->Draw();
    // The last digit drawn is the units, one pitch right of the tens.
    EXPECT_FLOAT_EQ(popups->digitSprite.ownerOffset.x, 100.0f - 8.0f + 8.0f);
    // The colour's own alpha of 80 is replaced by the one for the distance: 100 squared plus 350
    // squared is 132500, well past 16384, so it is FF.
    EXPECT_EQ(popups->digitSprite.color, 0xFF40C020u);
    EXPECT_EQ(popups->digitSprite.spriteNo, 289 + 2);
}

}  // namespace
