// The player's collision interface: circle and rectangle contacts with their
// edge cases, the graze reward and the item-drop accumulator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bullet/hit.h"
#include "core/rand.h"
#include "game/game_modules.h"
#include "player/player_fixture.h"

namespace {

// Puts one player at (0, 400) and checks what its collision calls answer and what they change. The
// two contact tests run tables of cases: Arrange sets the status, player and dialogue inputs, one
// hit test is called, and the answer is compared along with the state the player is left in. The
// other tests cover the rewards of a graze, the accumulator that turns amounts into items, and the
// reading of the hit box percentage. The accumulator, the gameplay generator and side 0's status
// are shared with the game code, so SetUp gives the first two a known start and the tables set or
// reread what they compare.
class PlayerContactTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        player = Make();
        ASSERT_NE(player, nullptr);
        player->SetPos(0.0f, 400.0f);
        itemDropCounter().value = 0;
        // A fixed seed makes the draws repeatable from test to test.
        randGameplay() = RandInf(kRandGameplay);
        randGameplay().Seed(5150);
    }
    void TearDown() override {
        // The accumulator is reached through a free function and not owned by the fixture, so a
        // remainder would carry over into whatever test runs next.
        itemDropCounter().value = 0;
        PlayerTest::TearDown();
    }
    PlayerStatusInf& Status() { return g_gameState.stats.status[0]; }

    PlayerInf* player = nullptr;
};

// What a contact answers and whether the player was struck by it.
struct ContactCase {
    const char* what;
    // The tables fill these fields by position, so a new field belongs at the end or every row
    // shifts. Trailing fields a row leaves out keep their defaults.
    int percent = 0;  // hit box
    bool focused = false;
    // Also the state expected afterwards, unless the row is marked as struck.
    int32_t state = PlayerInf::kAlive;
    int invincible = 0;
    bool dialogue = false;
    int grazeOnly = 0;
    int answer = PlayerInf::kMiss;
    // Separate from the answer, because a circle that meets an invincible player answers 1 without
    // striking.
    bool struck = false;
};

// Writes each input on every call, zeros included, so that an invincibility or dialogue from one
// row cannot reach the next. grazeOnly is absent because the hit tests take it as an argument.
void Arrange(PlayerInf* p, RecordingHooks& hooks, const ContactCase& c) {
    g_gameState.stats.status[0].SetHitboxPercent(c.percent);
    p->focused = c.focused;
    p->state = c.state;
    p->SetInvincible(c.invincible);
    hooks.msgActive = c.dialogue;
}

TEST_F(PlayerContactTest, CircleContactsByDistanceStateAndDialogue) {
    struct Case : ContactCase {
        float dx;
        float radius;
    };
    // The two radii differ enough for one distance to tell them apart: at 10 away, 100 is below
    // 10^2 + 3^2 = 109 but not below 3^2 + 3^2 = 18.
    player->hitRadius = 3.0f;
    player->hitRadiusFocused = 10.0f;
    auto with = [](ContactCase base, float dx, float radius) {
        Case c;
        // Assigns the shared part only; dx and radius have no defaults and must be set after it.
        static_cast<ContactCase&>(c) = base;
        c.dx = dx;
        c.radius = radius;
        return c;
    };
    // The limits are strict. At 0 % a distance of 2.9 gives 8.41, below 9 and a hit, while 3.0
    // gives exactly 9 and only grazes. Comparisons with a distance that is not a number are false,
    // hence the miss in the last row.
    const Case cases[] = {
        // The circles overlap, but 4.5^2 = 20.25 is not below 3^2 + 3^2.
        with({"sum of the squares", 100, false, 1, 0, false, 0, 2}, 4.5f, 3.0f),
        with({"inside the sum of the squares", 100, false, 1, 0, false, 0, 1, true}, 4.2f, 3.0f),
        // A 0 % hit box: only a bullet over the player's centre hits.
        with({"0 %, centre within the bullet", 0, false, 1, 0, false, 0, 1, true}, 2.9f, 3.0f),
        with({"0 %, on the bullet's edge", 0, false, 1, 0, false, 0, 2}, 3.0f, 3.0f),
        // Graze reach 40: d^2 below 40^2 + 3^2 = 1609.
        with({"inside the graze reach", 0, false, 1, 0, false, 0, 2}, 40.1f, 3.0f),
        with({"past the graze reach", 0, false, 1, 0, false, 0, 0}, 40.2f, 3.0f),
        // A large bullet reaches radius / 2.5 further: 100 + 80.
        with({"large bullet grazing", 0, false, 1, 0, false, 0, 2}, 210.0f, 200.0f),
        with({"large bullet missing", 0, false, 1, 0, false, 0, 0}, 220.0f, 200.0f),
        // Focused, the focused radius counts: 10^2 + 3^2 = 109.
        with({"focused radius", 100, true, 1, 0, false, 0, 1, true}, 10.0f, 3.0f),
        with({"unfocused radius", 100, false, 1, 0, false, 0, 2}, 10.0f, 3.0f),
        with({"graze only", 0, false, 1, 0, false, 1, 2}, 0.0f, 3.0f),
        with({"graze only while dying", 0, false, 2, 0, false, 1, 2}, 0.0f, 3.0f),
        with({"dying", 0, false, 2, 0, false, 0, 0}, 0.0f, 3.0f),
        with({"hit window", 0, false, 4, 0, false, 0, 0}, 0.0f, 3.0f),
        // The bullet is used up, the player untouched.
        with({"invincible", 0, false, 1, 5, false, 0, 1}, 0.0f, 3.0f),
        with({"dialogue", 0, false, 1, 0, true, 0, 0}, 0.0f, 3.0f),
        with({"dialogue, graze only", 0, false, 1, 0, true, 1, 0}, 0.0f, 3.0f),
        with({"dialogue, graze distance", 0, false, 1, 0, true, 0, 2}, 20.0f, 3.0f),
        with({"not a number", 100, false, 1, 0, false, 0, 0},
             std::numeric_limits<float>::quiet_NaN(), 3.0f),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arrange(player, hooks, c);
        const int lives = Status().GetLives();
        // Offset along x only, so |dx| is the whole distance between the centres.
        const FVector at{player->pos.x + c.dx, player->pos.y, 0.0f};
        EXPECT_EQ(player->HitTestCircle(at, c.radius, c.grazeOnly), c.answer);
        EXPECT_EQ(player->state, c.struck ? PlayerInf::kHitWindow : c.state);
        // The contact must neither use up nor renew the invincibility.
        if (c.invincible > 0) {
            EXPECT_EQ(player->invincible.current, c.invincible);
        }
        EXPECT_EQ(Status().GetLives(), lives);  // a strike opens the hit window only
        player->state = PlayerInf::kAlive;
    }
}

TEST_F(PlayerContactTest, RectangleContactsGrazeWithinThirtyAndSpareTheInvincible) {
    struct Case : ContactCase {
        FVector centre;
        float angle;
    };
    // The focused radius is left alone, as no row here is focused.
    player->hitRadius = 3.0f;
    // A beam 100 long and 4 across, pointing down at the player from above.
    auto with = [](ContactCase base, float x, float y, float angle) {
        Case c;
        static_cast<ContactCase&>(c) = base;
        c.centre = {x, y, 0.0f};
        c.angle = angle;
        return c;
    };
    // Y grows downward, so a positive quarter turn points the length at the player from a smaller
    // y.
    const float down = kHalfPi;
    // The percentage shrinks the hit circle but not the graze reach: at 0 %, 34 across still
    // grazes, which 2 + 30 would not allow. Turned across, the beam's near side is 20 - 2 = 18
    // away, too far to hit but within 30. An invincible player answers 0 here, where a circle
    // answers 1.
    const Case cases[] = {
        with({"along the beam", 0, false, 1, 0, false, 0, 1, true}, 0.0f, 360.0f, down),
        // 2 across plus 3 + 30 of graze reach: 35.
        with({"beside the beam", 0, false, 1, 0, false, 0, 2}, 34.0f, 360.0f, down),
        with({"past the graze reach", 0, false, 1, 0, false, 0, 0}, 36.0f, 360.0f, down),
        // 20 above the player: along the beam a hit, turned across it a graze.
        with({"pointing at the player", 0, false, 1, 0, false, 0, 1, true}, 0.0f, 380.0f, down),
        with({"turned across", 0, false, 1, 0, false, 0, 2}, 0.0f, 380.0f, 0.0f),
        with({"beyond its end", 0, false, 1, 0, false, 0, 0}, 0.0f, 250.0f, down),
        // The hit circle takes the percentage: 100 % of 3 reaches 5 across.
        with({"full hit box", 100, false, 1, 0, false, 0, 1, true}, 4.0f, 360.0f, down),
        with({"invincible", 0, false, 1, 5, false, 0, 0}, 0.0f, 360.0f, down),
        with({"graze only", 0, false, 1, 0, false, 1, 2}, 0.0f, 360.0f, down),
        with({"dying", 0, false, 2, 0, false, 0, 0}, 0.0f, 360.0f, down),
        with({"dialogue", 0, false, 1, 0, true, 0, 0}, 0.0f, 360.0f, down),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arrange(player, hooks, c);
        EXPECT_EQ(player->HitTestRect(c.centre, c.angle, 4.0f, 100.0f, c.grazeOnly), c.answer);
        EXPECT_EQ(player->state, c.struck ? PlayerInf::kHitWindow : c.state);
        player->state = PlayerInf::kAlive;
    }
}

TEST_F(PlayerContactTest, AGrazeCountsSparksFeedsTheDropsAndRaisesThePointRate) {
    // The effects and the enemy have to exist before their holders are fetched below.
    AddEffects();
    AddEnemy();
    EffectInf* effects = gameGetEffectInf(0);
    EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
    struct Case {
        const char* what;
        bool boss;
        bool stoneEnemy;
        int rate;  // point rate gained
        int drop;  // added to the accumulator
    };
    const Case cases[] = {
        {"plain", false, false, 10, 1000},
        {"boss", true, false, 50, 1000},
        {"stone enemy", false, true, 10, 1500},
    };
    const FVector at{12.0f, 380.0f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Passing null takes the boss away again, so the third row does not inherit the second
        // row's larger rate.
        ctrl->SetBoss(0, c.boss ? ctrl->Enemies().next->item : nullptr);
        hooks.stoneEnemy = c.stoneEnemy;
        // From 0, even the largest gain of 1500 stays whole, since an item needs more than 1500.
        itemDropCounter().value = 0;
        // Leaves this graze's spark as the only one in the queue.
        effects->Clear();
        const int graze = Status().GetGrazeTotal();
        const int rate = Status().GetPointRate();
        // A copy, so predicting the draw does not advance the game's own generator.
        RandInf expected = randGameplay();
        const uint32_t delay = expected.Next() % 4;

        player->Graze(at, 0x00123456u);
        EXPECT_EQ(Status().GetGrazeTotal(), graze + 1);
        EXPECT_EQ(Status().GetPointRate(), rate + c.rate);
        EXPECT_EQ(itemDropCounter().value, c.drop);
        // Equal seeds mean the graze drew just as often as the copy, once.
        EXPECT_EQ(randGameplay().GetSeed(), expected.GetSeed());
        // The spark waits its drawn delay, in the colour made opaque.
        ASSERT_EQ(effects->QueuedCount(), 1);
        EXPECT_EQ(effects->spawnQueue[0].kind, 4);
        EXPECT_EQ(effects->spawnQueue[0].delay, static_cast<int>(delay));
        EXPECT_EQ(effects->spawnQueue[0].args.color, 0xff123456u);
        EXPECT_EQ(effects->spawnQueue[0].args.pos, at);
    }
    // The total stops at its maximum.
    Status().SetGrazeTotal(99999999);
    player->Graze(at, 0);
    EXPECT_EQ(Status().GetGrazeTotal(), 99999999);
}

TEST_F(PlayerContactTest, TheDropAccumulatorSpawnsOnePerStepStrictlyAboveIt) {
    struct Case {
        int32_t before, amount;
        size_t spawned;
        int32_t after;
    };
    // An item is spawned and 1500 taken off while the value is above 1500: 4501 goes to 3001, 1501
    // and 1, three items, but 4500 stops at 1500 after two. A negative amount may take the value
    // below zero.
    const Case cases[] = {
        {0, 1500, 0, 1500},  // exactly one step: nothing yet
        {1500, 1, 1, 1},    {1000, 1000, 1, 500}, {0, 4501, 3, 1},
        {0, 4500, 2, 1500}, {200, -300, 0, -100},
    };
    const FVector at{-30.0f, 200.0f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + c.amount);
        hooks.items.clear();
        itemDropCounter().value = c.before;
        itemDropCounter().Add(at, c.amount, 11);
        EXPECT_EQ(itemDropCounter().value, c.after);
        ASSERT_EQ(hooks.items.size(), c.spawned);
        for (const RecordingHooks::Item& item : hooks.items) {
            EXPECT_EQ(item.kind, 11);
            EXPECT_EQ(item.at, at);
            EXPECT_EQ(item.colour, 0xffffffffu);
            EXPECT_EQ(item.speed, 2.0f);
            EXPECT_EQ(item.delay, 0);
            EXPECT_EQ(item.sound, -1);
            // Thrown up within ten degrees of vertical.
            EXPECT_LE(std::fabs(item.angle + kHalfPi), kPi / 18.0f + 1e-6f);
        }
    }
}

// The hit objects' damage and the stage start reach the accumulator as the
// program wires them.
TEST_F(PlayerContactTest, HitObjectsFeedTheAccumulatorAndAStageStartEmptiesIt) {
    hooks.items.clear();
    // The default hooks, not the recording ones, so the call takes the program's own route: 1600
    // yields one item and leaves 100.
    HitCtrlHooks defaults;
    defaults.AccumulateItemDrop({5.0f, 6.0f, 0.0f}, 1600, 13);
    EXPECT_EQ(itemDropCounter().value, 100);
    ASSERT_EQ(hooks.items.size(), 1u);
    EXPECT_EQ(hooks.items[0].kind, 13);
    GameModuleTable table = ProgramGameModules();
    ASSERT_TRUE(table.rows[kGmWeaponStone].enable);
    // Relies on the 100 left above; from an empty accumulator the reset would prove nothing.
    table.rows[kGmWeaponStone].enable(0);
    EXPECT_EQ(itemDropCounter().value, 0);
}

TEST_F(PlayerContactTest, TheHitBoxPercentageIsReadClamped) {
    player->hitRadius = 4.0f;
    const struct {
        int stored;
        float radius;
    } cases[] = {{0, 0.0f}, {50, 2.0f}, {100, 4.0f}, {250, 4.0f}, {-5, 0.0f}};
    for (const auto& c : cases) {
        // Stored directly, past SetHitboxPercent, so the clamping seen is that of the reading: 250
        // counts as 100 and gives 4, not 10, and -5 counts as 0.
        Status().hitboxPercent = c.stored;
        EXPECT_EQ(player->HitRadius(), c.radius) << c.stored;
    }
}

}  // namespace
