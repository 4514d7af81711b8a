// Items: the two pools and what a request may be; placing and picturing;
// the rate-limited point item; falling, launched, auto-collected, attracted
// and homing items and the edges of their area; collection of every kind
// with the point values on, below and far below the line and at the top of
// their ranges; stone items waiting and resolving; the extra power item; the
// drawing of items and their markers; held frames and the chain entries. In a
// game on the demo data: the stone items' pictures, and what an item's script
// attached going with the item.
#include "bullet/item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <vector>

#include "bullet/bullet.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/rand.h"
#include "core/soundmgr.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "menu/stonemenu.h"
#include "player/player.h"
#include "sprite/effect.h"
#include "sprite/effects/effects.h"
#include "support/build_demo_data.h"
#include "support/golden.h"
#include "support/play_status.h"
#include "support/sprite_fixture.h"
#include "tools/demo/bullet_anm.h"
#include "tools/demo/demo_play.h"
#include "tools/demo/demo_stone_menu_art.h"
#include "tools/demo_run_fixture.h"

namespace {

using golden::kWhite;

// One number shown over the field. The value is in points, while the score counts tens: a popup of
// 3500 goes with a score gain of 350. A value of -1 stands for the level-up notice and is no
// amount.
struct Popup {
    FVector at;
    int value;
    uint32_t colour;
};

struct RecordingItemHooks : ItemHooks {
    int charge = 0;
    int lit = 0;
    bool stoneEnemy = false;
    bool bomb = false;
    bool dialogue = false;
    // Borrowed, not owned. While it is null, stone items enter play without a picture.
    SprtGroupInf* stones = nullptr;
    std::vector<Popup> popups;

    void AddStoneCharge(int n) override { charge += n; }
    void LightSubStone() override { ++lit; }
    bool IsStoneEnemyActive() override { return stoneEnemy; }
    bool IsBombFresh(int) override { return bomb; }
    bool IsMsgActive() override { return dialogue; }
    void AddPopup(int, const FVector& at, int value, uint32_t colour) override {
        popups.push_back({at, value, colour});
    }
    SprtGroupInf* StoneGroup() override { return stones; }
};

// Builds a side 0 by hand with a player, a bullet manager and an item manager, and no running
// game. Tests drop items, step the manager themselves through Frames, then read the item records,
// the play status and the recorded hooks.
class ItemTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // A fresh generator with a fixed seed makes the scatter angles and random stone colours
        // the same on each run, whatever earlier tests have drawn.
        randGameplay() = RandInf(kRandGameplay);
        randGameplay().Seed(1234);
        status = &ResetPlayStatus();
        // Items take their pictures from this file, so it has to be in its slot before a test
        // drops one.
        ASSERT_NE(LoadAnm(BulletInf::kAnmSlot, "bullet.anm", BulletAnmFile()), nullptr);
        player = MemCtrlInf::New<PlayerInf>("test PlayerInf");
        ASSERT_NE(player, nullptr);
        // From here the side holds the player, and TearDown deletes it through the side. The
        // player member is only a shortcut to the same object.
        g_gameState.sides[0].player.Set(player);
        ASSERT_NE(BulletInf::Create(0), nullptr);
        items = ItemInf::Create(0);
        ASSERT_NE(items, nullptr);
        itemSetHooks(&hooks);
        // The module table is a global. It is kept here and swapped for an empty one, so option
        // set-up is the one call given a handler.
        saved_ = g_gameModules;
        g_gameModules = GameModuleTable{};
        // The handler captures this fixture, so the saved table must be put back in TearDown.
        // Otherwise the global would keep a call into a destroyed object.
        g_gameModules.calls.setupOptions = [this](int level) { optionLevels.push_back(level); };
        SetPlayer(0.0f, 300.0f);
    }
    void TearDown() override {
        ItemInf::DeleteForSide(0);
        BulletInf::DeleteForSide(0);
        // Only the flash test creates an effect manager, but the deletion stands here so that a
        // failed assertion in that test cannot leave one behind for the next.
        EffectInf::DeleteForSide(0);
        g_gameState.sides[0].player.Delete();
        // The status is only unhooked from the side, not deleted, unlike the player on the line
        // before.
        g_gameState.sides[0].status = nullptr;
        g_gameModules = saved_;
        itemSetHooks(nullptr);
        g_soundManager.StopAllChannels();
        // The falling test halves this global, so it is set back here for the tests that follow.
        gameSpeed = 1.0f;
        SpriteTest::TearDown();
    }

    void SetPlayer(float x, float y) { player->pos = {x, y, 0.0f}; }
    // Spawns with the arguments most tests don't care about filled in. The result is null when the
    // request is refused, when the pool is full, or when a rated point item is not yet due. Angles
    // are in radians with y pointing down, so kHalfPi is straight down and -kHalfPi straight up.
    ItemDataInf* Drop(int kind, FVector at, float angle = 0.0f, float speed = 0.0f, int delay = 0,
                      uint32_t colour = kWhite) {
        return items->Spawn(kind, at, colour, angle, speed, delay, 0, -1);
    }
    // Calls Calc directly and not OnCalc, so no game flags can hold the frame back.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) items->Calc();
    }
    // Position of a record within the pool. Indexes below kOrdinaryCount belong to ordinary items
    // and those from there on to stone items, which is how a test tells which pool served a
    // request.
    int Index(const ItemDataInf* it) { return static_cast<int>(it - &items->Record(0)); }

    PlayerStatusInf* status = nullptr;
    PlayerInf* player = nullptr;
    ItemInf* items = nullptr;
    RecordingItemHooks hooks;
    std::vector<int> optionLevels;

  private:
    GameModuleTable saved_;
};

// ---------------------------------------------------------------------------
// Requests

TEST_F(ItemTest, OrdinaryAndStoneKindsDrawOnTheirOwnPools) {
    for (int i = 0; i < ItemInf::kOrdinaryCount; ++i) {
        ItemDataInf* it = Drop(ItemInf::kPoint, {0, 100, 0});
        ASSERT_NE(it, nullptr);
        EXPECT_LT(Index(it), ItemInf::kOrdinaryCount);
    }
    // A full ordinary pool still counts the request, and starves no stone.
    EXPECT_EQ(Drop(ItemInf::kPower, {0, 100, 0}), nullptr);
    // A request that fails for want of a free record is still counted, while one with a bad kind
    // or a non-finite number is not, as the next test shows. The rise by one past kOrdinaryCount
    // is that failed power item.
    EXPECT_EQ(items->spawnCounter, ItemInf::kOrdinaryCount + 1);
    for (int i = 0; i < ItemInf::kStoneCount; ++i) {
        // The stone pool must still be untouched at this point, although the ordinary one has just
        // run dry. The remainder cycles through five neighbouring kinds starting at red.
        ItemDataInf* it = Drop(ItemInf::kRedStone + i % 5, {0, 100, 0});
        ASSERT_NE(it, nullptr);
        EXPECT_GE(Index(it), ItemInf::kOrdinaryCount);
    }
    EXPECT_EQ(Drop(ItemInf::kRandomStone, {0, 100, 0}), nullptr);
    EXPECT_EQ(items->GetLiveCount(), ItemInf::kPoolSize);

    // Reset empties everything; the most recently freed record comes back first.
    items->Reset();
    EXPECT_EQ(items->GetLiveCount(), 0);
    EXPECT_EQ(items->spawnCounter, 0);
    EXPECT_TRUE(items->ActiveList().IsEmpty());
    ItemDataInf* first = Drop(ItemInf::kPoint, {0, 100, 0});
    // Records are handed out last freed, first used. After a reset the ordinary record with the
    // highest index is therefore on top.
    EXPECT_EQ(Index(first), ItemInf::kOrdinaryCount - 1);
    // y 480 is past the lower edge at 472, so a single frame frees this item and puts its record
    // on top of the free ones. The bomb item dropped afterwards gets that same record, though its
    // kind differs.
    ItemDataInf* gone = Drop(ItemInf::kPoint, {0, 480, 0});
    Frames(1);
    EXPECT_EQ(gone->state, ItemDataInf::kFree);
    EXPECT_EQ(items->GetLiveCount(), 1);
    EXPECT_EQ(Drop(ItemInf::kBomb, {0, 100, 0}), gone);
}

// Valid kinds run from 1 to 15, so 0 and 16 are the nearest values outside on either side. The
// other cases put a NaN or an infinity into the position, angle or speed in turn. There is no
// reset between cases, because each must leave the counter at 0 for the one after it.
TEST_F(ItemTest, RefusedRequestsChangeNothing) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        int kind;
        FVector at;
        float angle, speed;
    };
    for (const Case& c :
         {Case{"kind0", 0, {0, 100, 0}, 0, 1}, Case{"negative", -3, {0, 100, 0}, 0, 1},
          Case{"kind16", 16, {0, 100, 0}, 0, 1}, Case{"huge", 1 << 30, {0, 100, 0}, 0, 1},
          Case{"nanX", 2, {nan, 100, 0}, 0, 1}, Case{"infY", 9, {0, INFINITY, 0}, 0, 1},
          Case{"nanAngle", 2, {0, 100, 0}, nan, 1}, Case{"nanSpeed", 1, {0, 100, 0}, 0, nan}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(items->Spawn(c.kind, c.at, kWhite, c.angle, c.speed, 0, 0, -1), nullptr);
        EXPECT_EQ(items->spawnCounter, 0);
        EXPECT_EQ(items->GetLiveCount(), 0);
    }
}

TEST_F(ItemTest, ScatteredItemsAreThrownUpwardsUntilThePoolIsEmpty) {
    items->SpawnScattered({0, 200, 0}, 3, ItemInf::kPoint);
    ASSERT_EQ(items->GetLiveCount(), 3);
    // The active list is a ring whose head is ActiveList() itself, so the walk ends on returning
    // to the head. The head is no item and its item pointer must not be followed.
    for (auto* n = items->ActiveList().next; n != &items->ActiveList(); n = n->next) {
        const ItemDataInf& it = *n->item;
        EXPECT_EQ(it.kind, ItemInf::kPoint);
        EXPECT_NEAR(std::hypot(it.vel.x, it.vel.y), 2.0f, 1e-5f);
        // Straight up is an angle of -pi/2, so adding kHalfPi leaves the deviation from it. The
        // throw may lean up to pi/18, which is 10 degrees, to either side.
        EXPECT_LE(std::fabs(std::atan2(it.vel.y, it.vel.x) + kHalfPi), kPi / 18.0f + 1e-5f);
    }
    // A count far beyond the pool ends once the pool is empty; a refused
    // kind makes no request at all.
    items->SpawnScattered({0, 200, 0}, INT32_MAX, ItemInf::kRandomStone);
    EXPECT_EQ(items->GetLiveCount(), 3 + ItemInf::kStoneCount);
    // Each throw draws a random angle, so an unchanged generator state proves that nothing was
    // attempted. That holds for a kind out of range and for a good kind whose pool is already
    // empty.
    const RandInf before = randGameplay();
    items->SpawnScattered({0, 200, 0}, INT32_MAX, ItemInf::kKindEnd);
    items->SpawnScattered({0, 200, 0}, INT32_MAX, ItemInf::kGreenStone);
    EXPECT_EQ(randGameplay().state, before.state);
    EXPECT_EQ(items->GetLiveCount(), 3 + ItemInf::kStoneCount);
}

TEST_F(ItemTest, OrdinaryItemsArePlacedPicturedAndFallAtOnce) {
    struct Case {
        int kind;
        float x;
        int kindAfter;
        float xAfter;
    };
    // The start x is pulled into -192 to 192, so 250 becomes 192 and -300 becomes -192, while 192
    // itself is kept. Kind kBombPieceToo is turned into kBombPiece on entry, and its pictures
    // follow the new kind.
    for (const Case& c : {Case{ItemInf::kPower, 250, 1, 192}, Case{ItemInf::kPoint, -300, 2, -192},
                          Case{ItemInf::kBombPieceToo, 10, ItemInf::kBombPiece, 10},
                          Case{ItemInf::kFullPower, 192, 8, 192}}) {
        SCOPED_TRACE(c.kind);
        ItemDataInf* it = Drop(c.kind, {c.x, 50, 0}, kHalfPi, 2.0f, 0, 0xFF102030u);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->state, ItemDataInf::kFalling);
        EXPECT_EQ(it->kind, c.kindAfter);
        EXPECT_EQ(it->pos.x, c.xAfter);
        EXPECT_EQ(it->pos.y, 50.0f);
        EXPECT_NEAR(it->vel.x, 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(it->vel.y, 2.0f);
        EXPECT_TRUE(it->main.IsActive());
        // Picture and marker are picked by the kind after any change. A full power item, kind 8,
        // runs scripts 114 + 8 = 122 and 136 + 8 = 144.
        EXPECT_EQ(it->main.scriptId, 114 + c.kindAfter);
        EXPECT_EQ(it->indicator.scriptId, 136 + c.kindAfter);
        EXPECT_EQ(it->main.GetColor(), 0xFF102030u);
    }
}

TEST_F(ItemTest, RatedPointItemsComeOnceInTenOverTheRankPlusOne) {
    // Each request adds rank + 1 and the item comes once the sum reaches 10. At rank 2 the sums
    // are 3, 6, 9 and 12, so the fourth request succeeds. The sum then returns to 0 and the
    // surplus 2 is not carried over.
    for (auto [rank, requests] : {std::pair{0, 10}, {1, 5}, {2, 4}, {3, 3}, {4, 2}}) {
        SCOPED_TRACE(rank);
        items->Reset();
        g_gameState.SetRank(rank);
        for (int i = 1; i < requests; ++i) EXPECT_EQ(Drop(ItemInf::kRatedPoint, {}), nullptr);
        ItemDataInf* it = Drop(ItemInf::kRatedPoint, {});
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->kind, ItemInf::kPoint);
        EXPECT_EQ(items->pointAccumulator, 0);
        // Requests that only added to the sum count as spawn requests too, although they returned
        // null.
        EXPECT_EQ(items->spawnCounter, requests);
    }
    // Other kinds leave the count alone.
    items->Reset();
    g_gameState.SetRank(0);
    // Nine requests at rank 0 bring the sum to 9. Had the point or red stone item cleared it, the
    // rated request below would fail.
    for (int i = 0; i < 9; ++i) Drop(ItemInf::kRatedPoint, {});
    Drop(ItemInf::kPoint, {});
    Drop(ItemInf::kRedStone, {});
    EXPECT_NE(Drop(ItemInf::kRatedPoint, {}), nullptr);
}

// ---------------------------------------------------------------------------
// Motion

TEST_F(ItemTest, FallingItemsAreFreedBeyondTheirArea) {
    // Keeps the player beyond the attraction range of 70 and below the collection line, so the
    // edges of the area alone decide what happens to the item.
    SetPlayer(-150.0f, 300.0f);  // out of reach
    struct Case {
        const char* name;
        FVector at;
        float angle, speed;
        bool freed;
    };
    // The lower edge is crossed only beyond 472, whereas the sides already free an item at exactly
    // 200 from the middle. From the limit of 192, a speed of 8 reaches 200 and is freed, while
    // 7.99 stops at 199.99 and stays.
    for (const Case& c :
         {Case{"below472", {0, 472.01f, 0}, 0, 0, true}, Case{"at472", {0, 472, 0}, 0, 0, false},
          Case{"right200", {192, 100, 0}, 0, 8.0f, true},
          Case{"rightShort", {192, 100, 0}, 0, 7.99f, false},
          Case{"left200", {-192, 100, 0}, kPi, 8.0f, true}}) {
        SCOPED_TRACE(c.name);
        items->Reset();
        ItemDataInf* it = Drop(ItemInf::kPoint, c.at, c.angle, c.speed);
        ASSERT_NE(it, nullptr);
        Frames(1);
        EXPECT_EQ(it->state == ItemDataInf::kFree, c.freed);
        EXPECT_EQ(items->GetLiveCount(), c.freed ? 0 : 1);
    }
}

TEST_F(ItemTest, FallingItemsStopDriftingAndFallAtMostTwoPixels) {
    SetPlayer(-150.0f, 440.0f);
    // Thrown up and to the right at 45 degrees, the item starts with a vertical speed of 2 *
    // sin(-pi/4), about -1.41. After 10 frames it is still rising and must keep its sideways
    // speed. By frame 60 the sideways speed must be gone, and by frame 120 the fall must stand at
    // its cap of 2.
    ItemDataInf* it = Drop(ItemInf::kPoint, {0, 200, 0}, -kPi / 4.0f, 2.0f);
    const float vx = it->vel.x;
    Frames(10);
    EXPECT_EQ(it->vel.x, vx);
    EXPECT_LT(it->vel.y, 0.0f);
    Frames(50);
    EXPECT_EQ(it->vel.x, 0.0f);
    Frames(60);
    EXPECT_EQ(it->vel.y, 2.0f);
    EXPECT_EQ(it->state, ItemDataInf::kFalling);
    // At half game speed it moves half as far.
    const float y = it->pos.y;
    // At the cap a full frame moves the item 2 pixels, so a frame at half game speed moves it 1.
    gameSpeed = 0.5f;
    Frames(1);
    EXPECT_FLOAT_EQ(it->pos.y, y + 1.0f);
}

TEST_F(ItemTest, AutoCollectionByTheLineBombsAndDialogue) {
    struct Case {
        const char* name;
        float playerY;
        int playerState;
        bool bomb, dialogue;
        int state;  // of a falling item after one frame
    };
    const int alive = PlayerInf::kAlive, dying = PlayerInf::kDying, hit = PlayerInf::kHitWindow;
    // Two separate rules are told apart here. The line needs a player strictly above it (y below
    // 128) who is alive. A fresh bomb or a dialogue collects wherever the player is, even while
    // dying. The item lies more than 200 pixels from the player, so plain attraction cannot be
    // what moves it.
    for (const Case& c : {
             Case{"aboveTheLine", 100, alive, false, false, ItemDataInf::kCollecting},
             Case{"onTheLine", 128, alive, false, false, ItemDataInf::kFalling},
             Case{"aboveWhileDying", 100, dying, false, false, ItemDataInf::kFalling},
             Case{"aboveInTheHitWindow", 100, hit, false, false, ItemDataInf::kFalling},
             Case{"bomb", 300, alive, true, false, ItemDataInf::kCollecting},
             Case{"dialogue", 300, alive, false, true, ItemDataInf::kCollecting},
             Case{"bombWhileDying", 300, dying, true, false, ItemDataInf::kCollecting},
             Case{"dialogueWhileDying", 300, dying, false, true, ItemDataInf::kCollecting},
         }) {
        SCOPED_TRACE(c.name);
        items->Reset();
        SetPlayer(-150.0f, c.playerY);
        player->state = c.playerState;
        hooks.bomb = c.bomb;
        hooks.dialogue = c.dialogue;
        ItemDataInf* it = Drop(ItemInf::kPoint, {100, 350, 0});
        Frames(1);
        EXPECT_EQ(it->state, c.state);
        if (c.state == ItemDataInf::kCollecting) {
            // Moved at the collection speed in the same frame, then sped up.
            EXPECT_NEAR(std::hypot(it->pos.x - 100.0f, it->pos.y - 350.0f), 5.0f, 1e-3f);
            // It moves first at the starting speed of 5 and gains 0.2 afterwards, so the stored
            // speed is already one step ahead of the distance covered.
            EXPECT_FLOAT_EQ(it->homingSpeed, 5.2f);
        }
    }
    // While dying, items next to the player are neither collected nor attracted.
    items->Reset();
    hooks.bomb = hooks.dialogue = false;
    player->state = dying;
    SetPlayer(0.0f, 300.0f);
    // One item lies right on the player and the other 50 away, inside the attraction range of 70.
    // With a living player the first would be picked up and the second drawn in.
    ItemDataInf* touching = Drop(ItemInf::kPoint, {0, 300, 0});
    ItemDataInf* near = Drop(ItemInf::kPoint, {50, 300, 0});
    Frames(1);
    EXPECT_EQ(touching->state, ItemDataInf::kFalling);
    EXPECT_EQ(near->state, ItemDataInf::kFalling);
    EXPECT_EQ(items->GetLiveCount(), 2);
    EXPECT_EQ(status->GetPointItemCount(), 0);
}

TEST_F(ItemTest, HomingSpeedsUpToTwelveAndAttractionIsAThird) {
    SetPlayer(0.0f, 40.0f);  // above the line
    ItemDataInf* it = Drop(ItemInf::kPoint, {0, 470, 0});
    float last = 0.0f;
    // The speed climbs from 5 by 0.2 a frame and needs 35 steps to reach 12. In 38 frames the item
    // covers about 330 pixels, from y 470 to about 140, so it is still 100 short of the player at
    // 40 and has not been picked up.
    for (int frame = 0; frame < 38; ++frame) {
        const FVector before = it->pos;
        // Before the first frame the item is still falling and its stored homing speed is not in
        // use yet, so the known starting speed stands in.
        const float speed = frame == 0 ? 5.0f : it->homingSpeed;
        Frames(1);
        ASSERT_EQ(it->state, ItemDataInf::kCollecting);
        // Straight at the player at the speed it had.
        EXPECT_NEAR(before.y - it->pos.y, speed, 1e-3f);
        last = it->homingSpeed;
    }
    // The speed stops rising once it has reached 12. Rounding in the repeated additions of 0.2 can
    // leave it just under 12 and allow one more step, which is why the test accepts a range under
    // 12.2.
    EXPECT_GE(last, 12.0f);
    EXPECT_LT(last, 12.2f);

    // Attracted within 70 but out of the pick-up reach of 30.
    items->Reset();
    SetPlayer(0.0f, 300.0f);
    // Distances from the player at y 300 are 60 and 71, one on each side of the range of 70.
    ItemDataInf* near = Drop(ItemInf::kPoint, {0, 240, 0});
    ItemDataInf* far = Drop(ItemInf::kPoint, {0, 229, 0});
    Frames(1);
    EXPECT_EQ(near->state, ItemDataInf::kAttracted);
    // The frame that starts the attraction sets a third of 5 without adding to it, unlike
    // auto-collection, which already shows 5.2 after its first frame. The gain of 0.2 comes with
    // the next frame and is not divided by three.
    EXPECT_FLOAT_EQ(near->homingSpeed, 5.0f / 3.0f);
    EXPECT_EQ(far->state, ItemDataInf::kFalling);
    Frames(1);
    EXPECT_FLOAT_EQ(near->homingSpeed, 5.0f / 3.0f + 0.2f);

    // A struck player lets homing items drop (those still within reach are
    // attracted again).
    items->Reset();
    SetPlayer(0.0f, 100.0f);
    // One homing step from 300 below leaves the item far outside the attraction range. When the
    // player is struck it therefore stays in the falling state, starting again from rest.
    ItemDataInf* homing = Drop(ItemInf::kPoint, {0, 400, 0});
    Frames(1);
    ASSERT_EQ(homing->state, ItemDataInf::kCollecting);
    player->state = PlayerInf::kHitWindow;
    Frames(1);
    EXPECT_EQ(homing->state, ItemDataInf::kFalling);
    EXPECT_EQ(homing->vel.x, 0.0f);
    EXPECT_EQ(homing->vel.y, 0.0f);
}

// ---------------------------------------------------------------------------
// Collection

// What collection may change.
struct Tally {
    int power, lifePieces, lives, bombPieces, bombs, pointRate, stoneGauge, yellowGauge, charge;
    uint64_t score;  // tens
    bool operator==(const Tally&) const = default;
};

// Lets a failed comparison print the counters by name and not as raw bytes. It has to sit in the
// same namespace as Tally for the test library to find it.
std::ostream& operator<<(std::ostream& os, const Tally& t) {
    return os << "power " << t.power << " lifePieces " << t.lifePieces << " lives " << t.lives
              << " bombPieces " << t.bombPieces << " bombs " << t.bombs << " pointRate "
              << t.pointRate << " stoneGauge " << t.stoneGauge << " yellowGauge " << t.yellowGauge
              << " charge " << t.charge << " score " << t.score;
}

TEST_F(ItemTest, EveryKindIsCollectedByItsRule) {
    // This reference is used after each ResetPlayStatus in the loop below, so that call has to
    // refill the same object and not put another in its place.
    PlayerStatusInf& s = *status;
    auto tally = [&] {
        return Tally{s.GetPower(),
                     s.GetLifePieces(),
                     s.GetLives(),
                     s.GetBombPieces(),
                     s.GetBombs(),
                     s.GetPointRate(),
                     s.GetStoneEnemyCounter(),
                     s.GetYellowGauge(),
                     hooks.charge,
                     s.GetScore()};
    };
    using Popups = std::vector<std::pair<int, uint32_t>>;
    // Passing a hundred of power shows this notice and rebuilds the options once with the argument
    // -1. A jump from 50 to 400 passes several hundreds and still gives one notice and one
    // rebuild.
    const Popups levelUp = {{-1, 0xFFFFFF40u}};
    struct Case {
        const char* name;
        int kind;
        int power;
        std::function<void(Tally&)> change;
        std::vector<int> optionLevels;
        Popups popups;
        bool stoneEnemy = false;
    };
    const std::vector<Case> cases = {
        {"power", 1, 50, [](Tally& t) { t.power = 51, t.score += 10; }, {}, {}},
        {"powerLevelUp", 1, 99, [](Tally& t) { t.power = 100, t.score += 10; }, {-1}, levelUp},
        // Full power: 9000 less 172/450 of it for the player 172 below the line.
        {"powerAtFull", 1, 400, [](Tally& t) { t.score += 556; }, {}, {{5560, 0xFFFFFFFFu}}},
        {"powerLevel", 3, 50, [](Tally& t) { t.power = 150, t.score += 10; }, {-1}, levelUp},
        {"powerLevelAtFull", 3, 400, [](Tally& t) { t.score += 2000; }, {}, {{20000, 0xFF808080u}}},
        {"lifePiece", 4, 0, [](Tally& t) { t.lifePieces = 1; }, {}, {}},
        {"life", 5, 0, [](Tally& t) { t.lives += 1; }, {}, {}},
        {"bombPiece", 6, 0, [](Tally& t) { t.bombPieces = 1; }, {}, {}},
        {"bombPieceToo", 14, 0, [](Tally& t) { t.bombPieces = 1; }, {}, {}},
        {"bomb", 7, 0, [](Tally& t) { t.bombs += 1; }, {}, {}},
        {"fullPower", 8, 50, [](Tally& t) { t.power = 400; }, {-1}, levelUp},
        {"fullPowerAtFull", 8, 400, [](Tally& t) { t.score += 500; }, {}, {{5000, 0xFF40FF40u}}},
        {"yellowStone",
         11,
         0,
         [](Tally& t) { t.pointRate = 1, t.stoneGauge = 1, t.yellowGauge = 10, t.charge = 1; },
         {},
         {}},
        {"stoneWhileAStoneEnemyIsOut",
         11,
         0,
         [](Tally& t) { t.pointRate = 1, t.charge = 1; },
         {},
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        items->Reset();
        ResetPlayStatus();
        s.SetBombs(2);
        s.SetPower(c.power);
        hooks = RecordingItemHooks{};
        hooks.stoneEnemy = c.stoneEnemy;
        optionLevels.clear();
        // The snapshot is taken after the case's bombs and power are set, then edited by the case.
        // What change leaves alone must be equal afterwards. Taking it earlier would count the
        // set-up as an effect of the item.
        Tally want = tally();
        c.change(want);
        // Dropped right on the player, an ordinary item is picked up as soon as it is in play, and
        // a stone item after its wait.
        ASSERT_NE(Drop(c.kind, player->pos), nullptr);
        Frames(5);  // stone items wait up to four frames
        EXPECT_EQ(items->GetLiveCount(), 0);
        EXPECT_EQ(tally(), want);
        EXPECT_EQ(optionLevels, c.optionLevels);
        Popups popups;
        for (const Popup& p : hooks.popups) popups.emplace_back(p.value, p.colour);
        EXPECT_EQ(popups, c.popups);
    }
}

// On or above the line a point item pays half the point value plus point value * rate / scale, in
// yellow. Below it pays 90 percent of that, less 1/450 for each pixel of depth, in white. The
// result is rounded down to tens and is at least 10: at a depth of 450 nothing would be left, and
// 10 is paid.
TEST_F(ItemTest, PointValuesOnAndBelowTheLineAndAtTheTopOfTheirRanges) {
    struct Case {
        const char* name;
        int pv, rate, scale;
        float lineY, itemY;
        bool bomb;  // auto-collected
        int64_t value;
        uint32_t colour;
    };
    // The top cases need 64-bit steps, as 1000000 * 1000000 does not fit in 32 bits. In
    // flooredToTens, 10001 / 2 gives 5000 and 10001 * 3 / 7000 gives 4, and the sum of 5004 is cut
    // to 5000. An auto-collected item pays the full value however low it lies.
    for (const Case& c : {
             Case{"onTheLine", 10000, 0, 5000, 128, 128, false, 5000, 0xFFFFFF00u},
             Case{"aboveTheLine", 10000, 0, 5000, 128, 100, false, 5000, 0xFFFFFF00u},
             // 4500 less 100/450 of it.
             Case{"below100", 10000, 0, 5000, 128, 228, false, 3500, 0xFFFFFFFFu},
             Case{"below450", 10000, 0, 5000, 0, 450, false, 10, 0xFFFFFFFFu},
             Case{"autoCollectedBelow", 10000, 0, 5000, 128, 228, true, 5000, 0xFFFFFF00u},
             // 500000 + 10^12 / 5000.
             Case{"topOnTheLine", 1000000, 1000000, 5000, 128, 128, false, 200500000, 0xFFFFFF00u},
             // 180450000 less 344/450 of it.
             Case{"topBelow344", 1000000, 1000000, 5000, 128, 472, false, 42506000, 0xFFFFFFFFu},
             Case{"flooredToTens", 10001, 3, 7000, 128, 128, false, 5000, 0xFFFFFF00u},
         }) {
        SCOPED_TRACE(c.name);
        items->Reset();
        ResetPlayStatus();
        hooks = RecordingItemHooks{};
        hooks.bomb = c.bomb;
        status->SetPointValue(c.pv);
        status->SetPointRate(c.rate);
        status->SetPointRateScale(c.scale);
        // One case moves the line to 0 because the full depth of 450 has to fit above the lower
        // edge at 472, which the usual line at 128 does not allow.
        player->collectLineY = c.lineY;
        // The player just below the item (and not above the line).
        SetPlayer(0.0f, c.itemY + 10.0f);
        ItemDataInf* it = Drop(ItemInf::kPoint, {0, c.itemY, 0});
        Frames(1);
        // Ten pixels is well inside the pick-up reach of 30, so one frame is enough to collect the
        // item.
        EXPECT_EQ(it->state, ItemDataInf::kFree);
        ASSERT_EQ(hooks.popups.size(), 1u);
        EXPECT_EQ(hooks.popups[0].value, c.value);
        EXPECT_EQ(hooks.popups[0].colour, c.colour);
        EXPECT_EQ(status->GetScore(), static_cast<uint64_t>(c.value / 10));
        EXPECT_EQ(status->GetPointItemCount(), 1);
    }
}

TEST_F(ItemTest, PowerItemsAtFullPowerScoreByThePlayersHeight) {
    struct Case {
        int pv;
        float playerY;
        int64_t value;
    };
    // 10000 on the line; 9000 less 100/450 of it for the player 100.9 below;
    // 900000 less 304/450 of it at the lowest the player goes.
    for (const Case& c :
         {Case{10000, 128, 10000}, Case{10000, 228.9f, 7000}, Case{1000000, 432, 292000}}) {
        SCOPED_TRACE(c.playerY);
        items->Reset();
        ResetPlayStatus();
        hooks = RecordingItemHooks{};
        status->SetPower(400);
        status->SetPointValue(c.pv);
        SetPlayer(0.0f, c.playerY);
        // Collected at a height that differs from the player's.
        Drop(ItemInf::kPower, {0, c.playerY - 20.0f, 0});
        Frames(1);
        ASSERT_EQ(hooks.popups.size(), 1u);
        EXPECT_EQ(hooks.popups[0].value, c.value);
        EXPECT_EQ(status->GetScore(), static_cast<uint64_t>(c.value / 10));
    }
}

// ---------------------------------------------------------------------------
// Stone items

TEST_F(ItemTest, StoneItemsWaitByTheSpawnCountThenAreLaunched) {
    SetPlayer(-150.0f, 440.0f);
    // The spawn counts 1 to 4 wait 1, 2, 3 and 0 frames more than one.
    std::vector<ItemDataInf*> stones;
    for (int i = 0; i < 4; ++i)
        stones.push_back(Drop(ItemInf::kBlueStone, {0, 200, 0}, -kHalfPi, 2));
    // The wait is the remainder of the spawn count by 4, plus one. Counts 1, 2, 3 and 4 give 2, 3,
    // 4 and 1 frames, which spreads stones dropped together over four frames.
    const int waits[4] = {2, 3, 4, 1};
    for (int frame = 1; frame <= 5; ++frame) {
        Frames(1);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " stone " << i);
            // Still while waiting, moving once launched.
            const bool launched = frame >= waits[i];
            EXPECT_EQ(stones[i]->state, launched ? ItemDataInf::kLaunched : ItemDataInf::kWaiting);
            // The frame that launches a stone does not move it yet. After that it moves first and
            // then gains 0.03 of downward speed, which sums to 0.015 * m * (m - 1) over m moves.
            // The last stone has made 4 moves by frame 5 and stands at 200 - 8 + 0.18 = 192.18.
            const int moves = frame - waits[i];
            if (moves > 0) {
                EXPECT_NEAR(stones[i]->pos.y, 200.0f - 2.0f * moves + 0.015f * moves * (moves - 1),
                            1e-3f);
            } else {
                EXPECT_EQ(stones[i]->pos.y, 200.0f);
            }
        }
    }
    // Launched items fall once they have stopped rising; no stone picture
    // without the stone menu's group, and never a marker.
    Frames(70);
    for (ItemDataInf* it : stones) {
        EXPECT_EQ(it->state, ItemDataInf::kFalling);
        EXPECT_FALSE(it->main.IsActive());
        EXPECT_FALSE(it->indicator.IsActive());
    }

    // With the group, the stone's own picture, placed at the item.
    std::vector<AnmScript> scripts(41, ShowScript());
    hooks.stones = LoadAnm(StoneMenuInf::kAnmSlot, "stone.anm", PictureFile(std::move(scripts)));
    ASSERT_NE(hooks.stones, nullptr);
    for (int kind = ItemInf::kRedStone; kind <= ItemInf::kGreenStone; ++kind) {
        // The reset also restarts the spawn count, so each stone here waits two frames, within the
        // five that are run.
        items->Reset();
        ItemDataInf* it = Drop(kind, {30, 200, 0});
        Frames(5);
        EXPECT_TRUE(it->main.IsActive());
        EXPECT_EQ(it->main.scriptId, 36 + kind - 8);
        EXPECT_FALSE(it->indicator.IsActive());
    }
}

TEST_F(ItemTest, RandomStonesMostlyTakeTheColourOfAHeldStone) {
    SetPlayer(-150.0f, 440.0f);
    for (int position = 0; position < 4; ++position) status->SetStoneLevel(position, 4);  // yellow
    std::vector<ItemDataInf*> stones;
    // The stone pool must have room for all 200, because a null from a full pool would be followed
    // in the loop below.
    for (int i = 0; i < 200; ++i) stones.push_back(Drop(ItemInf::kRandomStone, {0, 300, 0}));
    const uint32_t before = randGameplay().state;
    Frames(5);
    std::map<int, int> kinds;
    int draws = 0;
    for (ItemDataInf* it : stones) {
        EXPECT_NE(it->state, ItemDataInf::kWaiting);
        ++kinds[it->kind];
    }
    // Two draws each: the branch and the stone.
    RandInf replay = randGameplay();
    replay.state = before;
    while (replay.state != randGameplay().state && draws < 1000) {
        replay.Next();
        ++draws;
    }
    EXPECT_EQ(draws, 400);
    EXPECT_EQ(kinds.count(ItemInf::kRandomStone), 0u);
    for (const auto& kind : kinds) {
        EXPECT_GE(kind.first, ItemInf::kRedStone);
        EXPECT_LE(kind.first, ItemInf::kGreenStone);
    }
    // Five in eight by the held stone, plus a quarter of the rest.
    EXPECT_GT(kinds[ItemInf::kYellowStone], 120);
    EXPECT_LT(kinds[ItemInf::kYellowStone], 170);
    EXPECT_GT(kinds[ItemInf::kRedStone], 5);
}

TEST_F(ItemTest, TheSecondBlueSubStoneAddsAPowerItemEveryTenthOrFourteenth) {
    SetPlayer(-150.0f, 440.0f);
    for (auto [followsMain, period] : {std::pair{0, 10}, std::pair{1, 14}}) {
        SCOPED_TRACE(period);
        items->Reset();
        hooks.lit = 0;
        status->SetBlue2Flag(1);
        status->SetStoneFlag(3, followsMain);
        const FVector at{0, 200, 0};
        // Two fewer than the period are dropped, because the extra item counts as a power request
        // too. With a period of 10, eight drops bring nothing, and the ninth brings an extra that
        // makes the tenth.
        for (int i = 0; i < period - 2; ++i) Drop(ItemInf::kPower, at, -kHalfPi, 1.0f, 3);
        EXPECT_EQ(items->GetLiveCount(), period - 2);
        EXPECT_EQ(hooks.lit, 0);
        // The next one brings another first, nearby and 16 frames later.
        ItemDataInf* it = Drop(ItemInf::kPower, at, -kHalfPi, 1.0f, 3);
        EXPECT_EQ(items->GetLiveCount(), period);
        EXPECT_EQ(hooks.lit, 1);
        // New items go to the head of the list. The extra was spawned before the item that caused
        // it, so it comes second.
        ItemDataInf* extra = items->ActiveList().next->next->item;
        EXPECT_EQ(items->ActiveList().next->item, it);
        // The delay of 3 that was asked for is passed on to the extra item with 16 added.
        EXPECT_EQ(extra->delay, 19);
        EXPECT_LE(std::fabs(extra->pos.x - at.x), 16.0f);
        EXPECT_LE(std::fabs(extra->pos.y - at.y), 16.0f);
        EXPECT_EQ(items->powerBonusCounter, period);
        // Other kinds do not count.
        Drop(ItemInf::kPoint, at);
        EXPECT_EQ(items->powerBonusCounter, period);
    }
}

// ---------------------------------------------------------------------------
// Entering play and drawing

TEST_F(ItemTest, ItemsEnteringPlayFlashAfterTheirDelay) {
    std::vector<AnmScript> scripts(95, ShowScript());
    const AnmFile file = PictureFile(std::move(scripts));
    // Both files are registered before the effect manager is made, and the wait until loading has
    // finished must come before its group is asked for.
    AddAnm("effect.anm", file);
    AddAnm("screenswitch.anm", file);
    EffectInf* effects = EffectInf::Create(0);
    ASSERT_NE(effects, nullptr);
    TickUntilLoaded();
    SprtGroupInf* group = effects->GetAnmGroup(EffectInf::kGroupEffect);
    ASSERT_NE(group, nullptr);
    SetPlayer(-150.0f, 440.0f);
    for (int kind = ItemInf::kPower; kind <= ItemInf::kFullPower; ++kind) {
        SCOPED_TRACE(kind);
        const bool flashes = kind != ItemInf::kPowerLevel && kind != ItemInf::kFullPower;
        // The group's count only ever goes up, so each kind is measured from where the one before
        // left it. An item without delay flashes inside Spawn, and a delayed one flashes on the
        // frame its delay runs out.
        const int before = group->createdCount;
        Drop(kind, {0, 100, 0});
        EXPECT_EQ(group->createdCount, before + (flashes ? 1 : 0));
        ItemDataInf* late = Drop(kind, {0, 100, 0}, 0.0f, 0.0f, 2);
        Frames(1);
        EXPECT_EQ(group->createdCount, before + (flashes ? 1 : 0));
        EXPECT_EQ(late->pos.y, 100.0f);  // still while it waits
        Frames(1);
        EXPECT_EQ(group->createdCount, before + (flashes ? 2 : 0));
        // Dropped with a speed of 0, the item must first gain speed before its position can
        // change, so it is given two more frames.
        Frames(2);
        EXPECT_GT(late->pos.y, 100.0f);
    }
}

TEST_F(ItemTest, ItemsShowTheirPictureOrTheirMarkerAboveTheTop) {
    // The views are global and the cases below widen their clip edges, so they are copied here and
    // put back at the end of the test.
    const auto savedViews = std::to_array(g_mother.views);
    struct Case {
        const char* name;
        float mainY;    // the main sprite's own y
        float markerY;  // the marker's own y
        int delay;
        int drawn;       // quads
        uint32_t alpha;  // of the marker, when it is drawn
    };
    // The main sprite's own y decides which of the two is drawn: at -8 still the picture, at -20
    // the marker. The marker's own y sets its alpha before it is pinned to 8. At 4 the alpha is
    // 95, and at -20 the sum goes negative and keeps only its low byte: 161 is 256 - 95.
    for (const Case& c :
         {Case{"picture", 0, 0, 0, 1, 0}, Case{"pictureAtMinus8", -8, 0, 0, 1, 0},
          Case{"markerFaint", -20, 4, 0, 1, 95}, Case{"markerFull", -20, 30, 0, 1, 255},
          Case{"markerLowByte", -20, -20, 0, 1, 161}, Case{"waiting", 0, 0, 5, 0, 0}}) {
        SCOPED_TRACE(c.name);
        items->Reset();
        ItemDataInf* it = Drop(ItemInf::kPoint, {40, 60, 0}, 0.0f, 0.0f, c.delay);
        // Nothing is culled.
        for (ViewInf& v : g_mother.views) {
            v.clipLeft = v.clipTop = -10000.0f;
            v.clipRight = v.clipBottom = 10000.0f;
        }
        // Set by hand after the spawn, in place of what running the sprite scripts would have left
        // there.
        it->main.pos.y = c.mainY;
        it->indicator.pos.y = c.markerY;
        const size_t before = device->draws.size();
        items->Draw();
        // Draw only queues the sprites. They reach the device, where the test can count them, with
        // the flush.
        manager->Flush();
        int quads = 0;
        // A quad is drawn as two triangles, which makes six vertices, and several quads may share
        // one draw.
        for (size_t d = before; d < device->draws.size(); ++d)
            quads += device->draws[d].vertexCount / 6;
        EXPECT_EQ(quads, c.drawn);
        if (c.drawn == 0) continue;
        EXPECT_EQ(it->main.ownerOffset.x, 40.0f);
        EXPECT_EQ(it->indicator.ownerOffset.y, 60.0f);
        if (c.alpha != 0) {
            EXPECT_EQ(it->indicator.pos.y, 8.0f);
            EXPECT_EQ(it->indicator.GetAlpha(), c.alpha);
        } else {
            EXPECT_EQ(it->indicator.pos.y, c.markerY);
        }
    }
    // The camera pass draws nothing.
    const size_t before = device->draws.size();
    items->DrawCamera();
    manager->Flush();
    EXPECT_EQ(device->draws.size(), before);
    std::copy(savedViews.begin(), savedViews.end(), g_mother.views);
}

// ---------------------------------------------------------------------------
// The task

TEST_F(ItemTest, HeldOrLoadingGamesSkipTheFrame) {
    GameInf game;
    g_gameTask = &game;
    SetPlayer(-150.0f, 440.0f);
    ItemDataInf* it = Drop(ItemInf::kPoint, {0, 100, 0}, kHalfPi, 1.0f);
    // Each flag has to hold the frame on its own. The item stays at 100 through all three, and the
    // one free frame afterwards takes it to exactly 101, so no held frames were saved up.
    for (uint32_t flags : {GameInf::kCalcHeld, GameInf::kLoading, GameInf::kHoldModules}) {
        game.gameFlags = flags;
        items->OnCalc();
        EXPECT_EQ(it->pos.y, 100.0f) << flags;
    }
    game.gameFlags = 0;
    items->OnCalc();
    EXPECT_EQ(it->pos.y, 101.0f);
    // The game object lives on this function's stack, so the global must let go of it before the
    // test returns.
    g_gameTask = nullptr;
}

TEST_F(ItemTest, TheModuleRowBuildsSwitchesAndDeletesTheSidesManager) {
    // The fixture's manager goes first, so that the one found below can only have come from the
    // row's create.
    ItemInf::DeleteForSide(0);
    items = nullptr;
    EXPECT_EQ(gameGetItems(0), nullptr);
    GameModuleRow row;
    itemFillModuleRow(row);
    ASSERT_EQ(row.create(GameBuildInf{}), 0);
    ItemInf* m = gameGetItems(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetSide(), 0);
    const funcChainInf* entries[3] = {m->calcEntry, m->drawEntry, m->CameraEntry()};
    const int priorities[3] = {39, 35, 19};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(entries[i], nullptr);
        EXPECT_EQ(entries[i]->priority, priorities[i]);
        // All three entries are registered switched off, so a manager that has been created does
        // nothing until its row is enabled. Reset empties the items and disable stops the entries,
        // and neither deletes the manager.
        EXPECT_FALSE(entries[i]->Runs());
    }
    row.enable(0);
    for (const funcChainInf* e : entries) EXPECT_TRUE(e->Runs());
    m->Spawn(ItemInf::kPoint, {0, 100, 0}, kWhite, 0.0f, 0.0f, 0, 0, -1);
    EXPECT_EQ(m->GetLiveCount(), 1);
    row.reset(0);
    EXPECT_EQ(m->GetLiveCount(), 0);
    row.disable(0);
    for (const funcChainInf* e : entries) EXPECT_FALSE(e->Runs());
    row.destroy(0);
    EXPECT_EQ(gameGetItems(0), nullptr);
}

// ---------------------------------------------------------------------------
// In a game

class ItemGameTest : public DemoRunTest {
  protected:
    // Frames until none of the items waits any more.
    bool UntilLaunched(const std::vector<ItemDataInf*>& items) {
        return FramesUntil(
            [&] {
                return std::none_of(items.begin(), items.end(), [](const ItemDataInf* it) {
                    return it->state == ItemDataInf::kWaiting;
                });
            },
            8);
    }
};

// Stone items take their colour's gem from the stone menu's file as they
// enter play, and the items' drawing shows it; a random stone shows the
// colour it resolves to.
TEST_F(ItemGameTest, StoneItemsShowTheirColoursGemFromTheStoneMenusFile) {
    ASSERT_TRUE(StartPlay());
    ItemInf* items = gameGetItems(0);
    ASSERT_NE(items, nullptr);
    const StoneMenuInf* menu = StoneMenuInf::GetInstance();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->stoneGroup, nullptr);
    std::vector<ItemDataInf*> stones;
    for (int kind = ItemInf::kRedStone; kind <= ItemInf::kRandomStone; ++kind) {
        // The kinds stand 60 pixels apart in one row, so the gems do not cover each other.
        const FVector at{-120.0f + 60.0f * static_cast<float>(kind - ItemInf::kRedStone), 160.0f,
                         0.0f};
        ItemDataInf* it = items->Spawn(kind, at, kWhite, 0.0f, 0.0f, 0, 0, -1);
        ASSERT_NE(it, nullptr) << kind;
        stones.push_back(it);
    }
    ASSERT_TRUE(UntilLaunched(stones));

    // Forgets what the game has drawn so far, so that a matching texture below can only come from
    // the items.
    device->draws.clear();
    items->Draw();
    g_sprtCtrl->Flush();
    for (const ItemDataInf* it : stones) {
        SCOPED_TRACE(it->kind);
        // The random stone must have become a real colour by now. These bounds must hold before
        // the kind is used as an index into the colour table further down.
        ASSERT_GE(it->kind, ItemInf::kRedStone);
        ASSERT_LE(it->kind, ItemInf::kGreenStone);
        const int colour = it->kind - ItemInf::kRedStone;
        ASSERT_TRUE(it->main.IsActive());
        EXPECT_EQ(it->main.scriptSlot, StoneMenuInf::kAnmSlot);
        EXPECT_EQ(it->main.scriptNo, kDemoStoneItemScript + colour);
        const SprtDataInf* r = it->main.GetSprtData();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->x1 - r->x0, kDemoStoneItemSize);
        // Drawn with the stone file's picture, which holds the colour's gem.
        const plat::TextureId texture = menu->stoneGroup->GetTexture(r->entry);
        EXPECT_TRUE(std::any_of(device->draws.begin(), device->draws.end(),
                                [&](const auto& d) { return d.state.texture == texture; }));
        const plat::NullDevice::Texture* t = device->Find(texture);
        ASSERT_NE(t, nullptr);
        // Samples one pixel inside the gem, counted from the top left corner of the sprite's
        // rectangle. It must be the opaque colour of this kind, which proves that the right part
        // of the shared texture was picked.
        const uint32_t facet =
            t->pixels.At(static_cast<int>(r->x0) + 10, static_cast<int>(r->y0) + 5);
        EXPECT_EQ(facet, 0xFF000000u | kDemoStoneItemRgb[colour]);
    }
}

// The power item's script attaches a charge point to the item's own sprite:
// freed, the item takes it with it (its particles end), and the next item of
// the record starts without it.
class ItemEffectGameTest : public ItemGameTest {
  protected:
    std::vector<ArcSource> Files() override {
        std::vector<ArcSource> files = BuildDemoDataFiles();
        // Starts from the usual bullet file and replaces a single script, so the rest of the game
        // finds what it expects.
        AnmFile bullets = DemoBulletAnm();
        // Its particles fly legs of I0 frames: long enough to outlive a
        // short-lived item.
        AnmScript power;
        // kI0 is the id of a script variable and not an amount. The value stored in it is 600, the
        // length in frames of a particle's leg, which is ten times the longest the test waits for
        // the item to go.
        power.Sprite(0, DemoItemImage(ItemInf::kPower)).SetInt(0, AnmScript::Var(kI0), 600);
        power.Op(kOpEffect, 0, {kChargePoint}).Stay(0);
        bullets.entries[0].scripts[kDemoItemScript] = std::move(power);
        for (ArcSource& f : files) {
            // The file is swapped by name. If no file had that name, the item would run its usual
            // script and the test would stop at its check for the attached effect.
            if (f.name == "bullet.anm") f.data = bullets.Build();
        }
        return files;
    }
    static constexpr int16_t kOpEffect = 508;
    static constexpr int kChargePoint = 1;
    static constexpr int kI0 = 10000;
};

TEST_F(ItemEffectGameTest, WhatAnItemsScriptAttachedGoesWithTheItem) {
    ASSERT_TRUE(StartPlay());
    ItemInf* items = gameGetItems(0);
    ASSERT_NE(items, nullptr);
    // Away from the player, falling out of the field within a few frames.
    const FVector at{150.0f, 420.0f, 0.0f};
    // From y 420 at 2 pixels a frame the edge at 472 is passed after about 26 frames. That leaves
    // time for the first particles to launch and is well within the 60 frames allowed below.
    ItemDataInf* it = items->Spawn(ItemInf::kPower, at, kWhite, kHalfPi, 2.0f, 0, 0, -1);
    ASSERT_NE(it, nullptr);
    auto* charge = dynamic_cast<EffectChargePointInf*>(it->main.effect.get());
    ASSERT_NE(charge, nullptr) << "the script attached nothing";
    ASSERT_TRUE(FramesUntil([&] { return charge->Launched() > 0; }, 10));
    // The ids are copied out while the effect is alive, because the item owns the effect and
    // charge dangles once the item is freed. An id of 0 marks an empty place.
    std::vector<SprtID> particles;
    for (const SprtID& id : charge->particles)
        if (id.id != 0) particles.push_back(id);

    ASSERT_TRUE(FramesUntil([&] { return it->state == ItemDataInf::kFree; }, 60));
    EXPECT_EQ(it->main.effect, nullptr);
    EXPECT_TRUE(FramesUntil(
        [&] {
            return std::none_of(particles.begin(), particles.end(),
                                [](SprtID id) { return id.IsAlive(); });
        },
        2))
        << "the particles outlived their item";

    // The most recently freed record comes first.
    ItemDataInf* next = items->Spawn(ItemInf::kPoint, at, kWhite, kHalfPi, 2.0f, 0, 0, -1);
    ASSERT_EQ(next, it);
    EXPECT_EQ(next->main.effect, nullptr);
}

}  // namespace
