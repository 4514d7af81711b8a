// Cancelled bullets and their items: the point-item rhythm of item mode 4,
// the 32-pixel margin beyond the playfield, hidden bullets, and which
// bullets each area cancel takes and how many it answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bullet/bullet_fixture.h"
#include "bullet/item.h"
#include "support/play_status.h"

namespace {

// Cancels bullets directly or by area and checks what is left behind: items, the drop counter, the
// bullet's state and its vanishing sprite. Tests place motionless bullets with At, cancel them,
// then read the item list and the sprite table, which is indexed by the bullet's own index. The
// bullet manager and the item pool are shared by all rounds of a test, so rounds reset the bullets
// first, which also starts the drop counter at zero. Except in the hidden-bullet test no frame is
// run, so nothing moves or expires between a cancel and its checks.
class CancelTest : public BulletTest {
  protected:
    void SetUp() override {
        BulletTest::SetUp();
        ResetPlayStatus();
        items = ItemInf::Create(0);
        ASSERT_NE(items, nullptr);
    }
    // Undoes SetUp in reverse: the items and the status pointer go before the base fixture is torn
    // down.
    void TearDown() override {
        ItemInf::DeleteForSide(0);
        g_gameState.sides[0].status = nullptr;
        BulletTest::TearDown();
    }

    // Speed zero keeps the bullet exactly where the test puts it.
    BulletDataInf* At(float x, float y) { return ShootSingle(Pattern(), 0.0f, 0.0f, {x, y, 0}); }
    // Relies on new items being linked at the head of the active list. The empty check matters
    // because the head of an empty list carries no item.
    ItemDataInf* NewestItem() {
        return items->ActiveList().IsEmpty() ? nullptr : items->ActiveList().next->item;
    }

    ItemInf* items = nullptr;
};

TEST_F(CancelTest, ModeFourDropsPointItemsInItsRhythm) {
    // Drop n (1..10): always a point item, always a stone, or by chance.
    enum Drop { kPointItem, kStone, kChance };
    // Index i holds drop i + 1, so the chance drops 2, 4, 7 and 9 sit at indices 1, 3, 6 and 8,
    // and the sure point items at 4 and 9.
    const Drop rhythm[10] = {kStone, kChance, kStone, kChance, kPointItem,
                             kStone, kChance, kStone, kChance, kPointItem};
    int chancePoints[10] = {};
    for (uint32_t k = 1; k <= 12; ++k) {
        const uint32_t seed = k * 1000003u;
        SCOPED_TRACE(seed);
        bullets->Reset();
        items->Reset();
        randGameplay().Seed(seed);
        std::vector<BulletDataInf*> shot;
        for (int i = 0; i < 10; ++i) shot.push_back(At(static_cast<float>(i * 10 - 50), 120));
        // A copy, not a reference, taken after the shots: draws made by shooting are already
        // behind it, and advancing it leaves the game's generator alone.
        RandInf mirror = randGameplay();
        int stones = 0;
        for (int i = 0; i < 10; ++i) {
            shot[static_cast<size_t>(i)]->Cancel(4);
            ItemDataInf* it = NewestItem();
            ASSERT_NE(it, nullptr);
            EXPECT_EQ(items->GetLiveCount(), i + 1);
            const bool point = it->kind == ItemInf::kPoint;
            if (rhythm[i] != kChance) {
                EXPECT_EQ(point, rhythm[i] == kPointItem) << i;
            }
            if (point) {
                // Straight up at 2.2, falling at once.
                EXPECT_EQ(it->state, ItemDataInf::kFalling);
                EXPECT_NEAR(it->vel.x, 0.0f, 1e-6f);
                EXPECT_FLOAT_EQ(it->vel.y, -2.2f);
                if (rhythm[i] == kChance) ++chancePoints[i];
            } else {
                EXPECT_EQ(it->kind, ItemInf::kRandomStone);
                EXPECT_EQ(it->state, ItemDataInf::kWaiting);
                EXPECT_NEAR(std::hypot(it->vel.x, it->vel.y), 2.0f, 1e-5f);
                // Straight up is an angle of minus a quarter turn, so adding kHalfPi gives the
                // deviation, which may be at most 10 degrees either way.
                EXPECT_LE(std::fabs(std::atan2(it->vel.y, it->vel.x) + kHalfPi),
                          kPi / 18.0f + 1e-5f);
                ++stones;
            }
        }
        EXPECT_EQ(bullets->dropCounter, 10);
        // One draw for each scattered stone, one for each of drops 2, 4, 7 and 9.
        for (int i = 0; i < stones + 4; ++i) mirror.Next();
        // Equal states prove the exact number of draws. If two of the four chance drops become
        // stones, there are 4 + 2 = 6 stones and 6 + 4 = 10 draws.
        EXPECT_EQ(mirror.state, randGameplay().state);
    }
    // Over the seeds, each chance drop went both ways.
    for (int i : {1, 3, 6, 8}) {
        EXPECT_GT(chancePoints[i], 0) << i;
        EXPECT_LT(chancePoints[i], 12) << i;
    }
}

TEST_F(CancelTest, NoItemWithin32PixelsBeyondThePlayfield) {
    struct Case {
        const char* name;
        float x, y;
        bool drops;
    };
    // The right edge is at 192 and the bottom at 448, so 224 and 480 lie exactly 32 out and drop
    // nothing, while one pixel less does. The left side is only bracketed, at 20 and 40 pixels
    // out.
    for (const Case& c : {Case{"left40", -232, 100, false}, Case{"left20", -212, 100, true},
                          Case{"right32", 224, 100, false}, Case{"right31", 223, 100, true},
                          Case{"top32", 0, -32, false}, Case{"top31", 0, -31, true},
                          Case{"bottom32", 0, 480, false}, Case{"bottom31", 0, 479, true}}) {
        for (int mode : {1, 4}) {
            SCOPED_TRACE(testing::Message() << c.name << " mode " << mode);
            bullets->Reset();
            items->Reset();
            BulletDataInf* b = At(c.x, c.y);
            ASSERT_NE(b, nullptr);
            b->Cancel(mode);
            EXPECT_EQ(bullets->dropCounter, c.drops ? 1 : 0);
            EXPECT_EQ(items->GetLiveCount(), c.drops ? 1 : 0);
            // The vanishing sprite shows either way.
            EXPECT_NE(bullets->cancelSprites[b->index].GetSprt(), nullptr);
        }
    }
    // Modes other than 1 and 4 count the drop but drop nothing.
    bullets->Reset();
    items->Reset();
    At(0, 100)->Cancel(2);
    EXPECT_EQ(bullets->dropCounter, 1);
    EXPECT_EQ(items->GetLiveCount(), 0);
}

TEST_F(CancelTest, HiddenBulletsVanishSilentlyAndGoAtTheirNextUpdate) {
    BulletDataInf* b = ShootSingle(Pattern(1, {StepOf(26, {}, {10}), {}}));
    ASSERT_NE(b, nullptr);
    Frames(1);
    // Without this check the silence below could pass for a bullet that was never hidden.
    ASSERT_TRUE(b->IsHidden());
    b->Cancel(1);
    EXPECT_EQ(b->state, BulletDataInf::kCancelled);
    // Id 0 means that no vanishing sprite was made.
    EXPECT_EQ(bullets->cancelSprites[b->index].id, 0u);
    EXPECT_EQ(bullets->dropCounter, 0);
    EXPECT_EQ(items->GetLiveCount(), 0);
    Frames(1);
    EXPECT_EQ(b->state, BulletDataInf::kFree);
}

TEST_F(CancelTest, EachAreaCancelTakesItsBulletsAndCountsThem) {
    const FVector centre{0, 100, 0};
    constexpr float kRadius = 20.0f;
    struct Setup {
        std::string name;
        FVector at;
        int state = BulletDataInf::kFlying;
        int cancelProof = 0;
    };
    // Oldest first; the live list runs the other way. The rectangles reach
    // the circles of those just beyond the circles' reach.
    const float hitRadius = At(0, 0)->hitRadius;
    // The "beyond" bullet sits 20.5 + r/2 from the centre and the rectangles reach 20 + r, so they
    // touch it only when r is at least 1.
    ASSERT_GE(hitRadius, 1.0f);
    // The circle cancels count only half the hit radius: a radius of 2.4 gives a reach of 21.2.
    const float reach = kRadius + hitRadius / 2.0f;
    bullets->Reset();
    const std::vector<Setup> setups = {
        {"flying", {0, 100, 0}},
        {"proof", {0, 100, 0}, BulletDataInf::kFlying, 30},
        {"appearing", {10, 100, 0}, BulletDataInf::kAppearing},
        {"hit", {0, 100, 0}, BulletDataInf::kHit},
        {"vanishing", {0, 100, 0}, BulletDataInf::kCancelled},
        {"far", {150, 400, 0}},
        {"edge", {0, 100 + reach - 0.01f, 0}},
        {"beyond", {0, 100 + reach + 0.5f, 0}},
        {"offField", {-200, 100, 0}},
    };
    struct Case {
        const char* name;
        std::function<int()> cancel;
        std::vector<std::string> taken;
    };
    // The list is walked newest first, so "edge" is the first bullet within the circle and the one
    // a limit of one takes. A limit of zero still takes it, as the limit does not stop the first
    // bullet. "hit" is in no list.
    const std::vector<Case> cases = {
        {"all",
         [&] { return bullets->CancelAll(0); },
         {"flying", "proof", "appearing", "vanishing", "far", "edge", "beyond", "offField"}},
        {"force",
         [&] { return bullets->CancelInCircleForce(centre, kRadius, 0); },
         {"flying", "proof", "appearing", "edge"}},
        {"circle",
         [&] { return bullets->CancelInCircle(centre, kRadius, 0, 99, 1); },
         {"flying", "appearing", "edge"}},
        {"circleOfOne",
         [&] { return bullets->CancelInCircle(centre, kRadius, 0, 1, 1); },
         {"edge"}},
        {"circleOfNone",
         [&] { return bullets->CancelInCircle(centre, kRadius, 0, 0, 1); },
         {"edge"}},
        {"circleIf",
         [&] {
             // Refuses "appearing", which stands at x = 10 inside the circle.
             return bullets->CancelInCircleIf(centre, kRadius,
                                              [](const FVector& p) { return p.x < 5.0f ? 1 : 0; });
         },
         {"flying", "edge"}},
        {"rect",
         [&] {
             // "offField" at x = -200 lies within the rectangle's width but is passed over for
             // being outside the playfield.
             return bullets->CancelInRotRect(centre, {500, 40, 0}, 0.0f, 0, 2);
         },
         {"flying", "appearing", "edge", "beyond"}},
        {"turnedRect",
         [&] {
             // Width and height are swapped and then turned a quarter, which covers the same area
             // as "rect" and must take the same bullets.
             return bullets->CancelInRotRect(centre, {40, 500, 0}, kHalfPi, 0, 2);
         },
         {"flying", "appearing", "edge", "beyond"}},
        {"negativeReach", [&] { return bullets->CancelInCircleForce(centre, -100.0f, 0); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bullets->Reset();
        std::map<std::string, BulletDataInf*> made;
        std::map<std::string, uint32_t> vanishing;
        for (const Setup& s : setups) {
            BulletDataInf* b = At(s.at.x, s.at.y);
            ASSERT_NE(b, nullptr);
            b->cancelProof = s.cancelProof;
            // A real cancel gives this bullet a vanishing sprite, whose id is recorded below, so a
            // second cancel shows as a changed id.
            if (s.state == BulletDataInf::kCancelled) b->Cancel(0);
            b->state = s.state;
            // Every bullet starts with cancel effect kind 3.
            b->flags |= BulletDataInf::kFlagEffectKindMask;
            made[s.name] = b;
            vanishing[s.name] = bullets->cancelSprites[b->index].id;
        }
        const int count = c.cancel();
        EXPECT_EQ(count, static_cast<int>(c.taken.size()));
        for (const Setup& s : setups) {
            BulletDataInf* b = made[s.name];
            const bool taken = std::find(c.taken.begin(), c.taken.end(), s.name) != c.taken.end();
            SCOPED_TRACE(s.name);
            // Taken: a new vanishing sprite and state 4.
            EXPECT_EQ(bullets->cancelSprites[b->index].id != vanishing[s.name], taken);
            EXPECT_EQ(b->state, taken ? BulletDataInf::kCancelled : s.state);
            if (!taken) continue;
            const uint32_t effect = (b->flags & BulletDataInf::kFlagEffectKindMask) >> 11;
            const std::string name = c.name;
            // Kind 3 surviving means the cancel left the bits alone; the circle and rectangle
            // calls write their last argument, 1 or 2. "circleIf" must be matched before the
            // prefix test, since it also begins with "circle".
            if (name == "all" || name == "force") {
                EXPECT_EQ(effect, 3u);
            } else if (name == "circleIf") {
                EXPECT_EQ(effect, 0u);
            } else if (name.rfind("circle", 0) == 0) {
                EXPECT_EQ(effect, 1u);
            } else {
                EXPECT_EQ(effect, 2u);
            }
        }
        EXPECT_EQ(items->GetLiveCount(), 0);
    }
}

TEST_F(CancelTest, ARectangleCancelWithItemsDropsOneForEachBulletOnTheField) {
    // The bullet at 260 is inside the 600-wide rectangle but past the right edge at 192, so it is
    // neither taken nor counted.
    for (float x : {-150.0f, -50.0f, 50.0f, 150.0f, 260.0f}) At(x, 200);
    EXPECT_EQ(bullets->CancelInRotRect({0, 200, 0}, {600, 50, 0}, 0.0f, 1, 0), 4);
    EXPECT_EQ(items->GetLiveCount(), 4);
    EXPECT_EQ(bullets->dropCounter, 4);
}

}  // namespace
