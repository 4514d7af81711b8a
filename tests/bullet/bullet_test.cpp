// The bullet manager: the pool's lists, pattern shooting by aim mode, spawn
// refusals, off-screen removal and the draw lists.
#include "bullet/bullet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bullet/bullet_fixture.h"
#include "bullet/bullettype.h"
#include "core/log.h"
#include "core/rand.h"
#include "enemy/enemy_demo_fixture.h"
#include "game/game.h"
#include "game/game_modules.h"

namespace {

// ---------------------------------------------------------------------------
// Pool

TEST_F(BulletTest, PoolHandsOutTheMostRecentlyFreedRecordFirst) {
    // The free list starts at the highest index, so the first bullet gets record 1999. One more
    // record, at index kPoolSize, is the sentinel and is not handed out.
    EXPECT_EQ(bullets->FreeList().next->item->index, 1999);
    EXPECT_EQ(bullets->Record(BulletInf::kPoolSize).state, BulletDataInf::kSentinel);
    BulletDataInf* b = ShootSingle(Pattern());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->index, 1999);
    EXPECT_EQ(b->state, BulletDataInf::kFlying);
    ASSERT_NE(b->body, nullptr);
    EXPECT_EQ(bullets->FreeList().next->item->index, 1998);

    // Released in the frame it was made: the next spawn reuses it.
    b->Release();
    // The pointer stays readable after the release because the record belongs to the pool; only
    // its state, body and pattern are given up.
    EXPECT_EQ(b->state, BulletDataInf::kFree);
    EXPECT_EQ(b->body, nullptr);
    EXPECT_EQ(b->pattern, nullptr);
    EXPECT_TRUE(bullets->LiveList().IsEmpty());
    EXPECT_EQ(ShootSingle(Pattern())->index, 1999);
}

TEST_F(BulletTest, AnExhaustedPoolStopsTheVolleyAndKeepsWhatWasMade) {
    // Leaves five records free, so the next volley of ten makes five bullets and stops: 1995 + 5 =
    // 2000.
    bullets->Shoot(Volley(1995, 1), Pattern());
    ASSERT_EQ(Live().size(), 1995u);
    bullets->Shoot(Volley(10, 1), Pattern());
    EXPECT_EQ(Live().size(), 2000u);
    EXPECT_TRUE(bullets->FreeList().IsEmpty());
    // An empty pool is answered with 1, a refused bullet with -1, so a caller can tell a volley
    // that must stop from one that may go on.
    EXPECT_EQ(bullets->ShootOne(Volley(1, 1), Pattern(), 0, 0, 0.0f), 1);
    Frames(1);
    EXPECT_EQ(bullets->GetLiveCount(), 2000);
}

TEST_F(BulletTest, ResetReturnsEverythingAndRebuildsTheListsInOrder) {
    bullets->Shoot(Volley(8, 2), Pattern());
    bullets->SetBounceArea(100.0f, 200.0f);
    // The exclusion is the one setting here that outlives Reset. The bounce area and the drop
    // counter are given values other than zero so that their clearing shows.
    bullets->SetSpawnExclusion(25.0f);
    bullets->dropCounter = 3;
    bullets->Reset();
    EXPECT_TRUE(bullets->LiveList().IsEmpty());
    // The rebuilt list runs from 1999 at the front down to 0 at the back, so a manager after Reset
    // hands out records in the same order as a new one.
    EXPECT_EQ(bullets->FreeList().next->item->index, 1999);
    EXPECT_EQ(bullets->FreeList().prev->item->index, 0);
    EXPECT_EQ(bullets->bounceW, 0.0f);
    EXPECT_EQ(bullets->bounceH, 0.0f);
    EXPECT_EQ(bullets->dropCounter, 0);
    EXPECT_EQ(bullets->spawnExclusion, 25.0f);
    for (int i = 0; i < BulletInf::kPoolSize; ++i) {
        ASSERT_EQ(bullets->Record(i).body, nullptr) << i;
        ASSERT_EQ(bullets->Record(i).pattern, nullptr) << i;
    }
    EXPECT_EQ(bullets->Record(BulletInf::kPoolSize).state, BulletDataInf::kSentinel);
}

TEST_F(BulletTest, DisableKeepsTheStatesAndDropsOnlyThePatterns) {
    const EtamaArgRef p = Pattern(1, {StepOf(30, {}, {100}), StepOf(18, {0.5f, 3.0f})});
    bullets->Shoot(Volley(3, 1), p);
    // One reference is held here and one by each of the three bullets.
    EXPECT_EQ(p.use_count(), 4);
    bullets->Disable();
    EXPECT_EQ(p.use_count(), 1);
    for (BulletDataInf* b : Live()) EXPECT_EQ(b->state, BulletDataInf::kFlying);
    // Run on without patterns: the lists are empty.
    Frames(50);
    EXPECT_EQ(bullets->GetLiveCount(), 3);
}

TEST_F(BulletTest, CreationFailsWithoutTheSpriteFile) {
    // The fixture's manager and its loaded animation go first; otherwise Create would still find
    // the sprites in their slot. The file is then replaced by an empty one.
    BulletInf::DeleteForSide(0);
    g_sprtCtrl->ReleaseAnim(BulletInf::kAnmSlot);
    AddFile("bullet.anm", {});
    // An empty log makes sure the message found below comes from this creation.
    g_log = LogInf();
    EXPECT_EQ(BulletInf::Create(0), nullptr);
    EXPECT_NE(g_log.Text().find("敵弾データが見つかりません。データが壊れています"),
              std::string::npos);
    EXPECT_EQ(g_gameState.sides[0].bullets.Get(), nullptr);
}

TEST_F(BulletTest, ModuleRowDrivesTheManager) {
    GameModuleRow row;
    bulletFillModuleRow(row);
    // The fixture has already made a manager for side 0; it is removed so that the row's create
    // starts from an empty side.
    row.destroy(0);
    EXPECT_EQ(gameGetBullets(0), nullptr);
    ASSERT_EQ(row.create(GameBuildInf{}), 0);
    // The fixture's pointer went stale with the destroy above and must be fetched anew before it
    // is used.
    bullets = gameGetBullets(0);
    ASSERT_NE(bullets, nullptr);
    row.enable(0);
    // Accepts a manager with no calc entry; where there is one, enabling must have left it
    // running.
    EXPECT_TRUE(bullets->calcEntry == nullptr || bullets->calcEntry->Runs());
    bullets->Shoot(Volley(4, 1), Pattern());
    row.reset(0);
    EXPECT_TRUE(bullets->LiveList().IsEmpty());
    row.disable(0);
    row.destroy(0);
    EXPECT_EQ(gameGetBullets(0), nullptr);
}

// ---------------------------------------------------------------------------
// Aim modes

struct AimCase {
    std::string name;
    int mode;
    int ways, rows;
    // What the second values do depends on the mode. In a fan a2 is the spacing: 0.2 gives 0,
    // -0.2, 0.2 for three ways, but 0.1, -0.1, 0.3, -0.3 for four. In the aimed ring it turns the
    // second row by 0.5. Speeds usually run from s1 to s2 over the rows: 4 and 2 over three rows
    // give 4, 3, 2.
    float a1, a2, s1, s2;
    std::vector<std::pair<float, float>> expected;  // angle, speed in spawn order
};

// The player straight below the volley: the aim angle is pi/2.
constexpr float P = kHalfPi;
// A third of a turn. The ring's last bullet, at two thirds, is written as minus one third, which
// SameAngle takes as the same direction.
constexpr float kThird = kTwoPi / 3.0f;

class AimModeTest : public BulletTest, public ::testing::WithParamInterface<AimCase> {};

TEST_P(AimModeTest, AnglesAndSpeeds) {
    const AimCase& c = GetParam();
    SetPlayer(0.0f, 300.0f);
    bullets->Shoot(Volley(c.ways, c.rows, c.a1, c.a2, c.s1, c.s2), Pattern(c.mode));
    const std::vector<BulletDataInf*> live = Live();
    // Fatal on a mismatch, as the loop indexes the expected list by the live bullets. The cases
    // with no ways or no rows expect an empty list and end here.
    ASSERT_EQ(live.size(), c.expected.size());
    for (size_t k = 0; k < live.size(); ++k) {
        EXPECT_TRUE(SameAngle(live[k]->angle, c.expected[k].first)) << "bullet " << k;
        EXPECT_NEAR(live[k]->speed, c.expected[k].second, 1e-4f) << "bullet " << k;
        // The velocity has to agree with the bullet's own angle and speed, y growing downwards: at
        // angle pi/2 and speed 2 it is (0, 2).
        EXPECT_NEAR(live[k]->vel.x, std::cos(live[k]->angle) * live[k]->speed, 1e-4f);
        EXPECT_NEAR(live[k]->vel.y, std::sin(live[k]->angle) * live[k]->speed, 1e-4f);
    }
}

// Half-step rings start half a spacing round: four ways are pi/2 apart, so they begin at pi/4 and
// go on to 3 pi/4, 5 pi/4 and 7 pi/4, the last two written as negatives. The ellipse takes s1 as
// its speed along x and s2 along y. The flattened ring scales the y part: 3 x 0.5 = 1.5. The
// unknown mode ignores its angles and shoots at 0. The closing lambda names each test after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Modes, AimModeTest,
    ::testing::Values(
        AimCase{"FanOdd", 1, 3, 1, 0.0f, 0.2f, 2, 2, {{0, 2}, {-0.2f, 2}, {0.2f, 2}}},
        AimCase{
            "FanEven", 1, 4, 1, 0.0f, 0.2f, 2, 2, {{0.1f, 2}, {-0.1f, 2}, {0.3f, 2}, {-0.3f, 2}}},
        AimCase{
            "AimedFan", 0, 3, 1, 0.1f, 0.2f, 2, 2, {{P + 0.1f, 2}, {P - 0.1f, 2}, {P + 0.3f, 2}}},
        AimCase{"RowSpeeds", 1, 1, 3, 0.0f, 0.0f, 4, 2, {{0, 4}, {0, 3}, {0, 2}}},
        AimCase{"Ring", 3, 3, 1, 0.0f, 0.0f, 1, 1, {{0, 1}, {kThird, 1}, {-kThird, 1}}},
        AimCase{"AimedRingRows",
                2,
                2,
                2,
                0.0f,
                0.5f,
                4,
                2,
                {{P, 4}, {P + kPi, 4}, {P + 0.5f, 2}, {P + kPi + 0.5f, 2}}},
        AimCase{
            "AimedHalfStepRing", 4, 2, 1, 0.0f, 0.0f, 1, 1, {{P + kHalfPi, 1}, {P - kHalfPi, 1}}},
        AimCase{"HalfStepRing",
                5,
                4,
                1,
                0.0f,
                0.0f,
                1,
                1,
                {{kPi / 4, 1}, {3 * kPi / 4, 1}, {-3 * kPi / 4, 1}, {-kPi / 4, 1}}},
        AimCase{"MirroredPairsOddRows",
                9,
                1,
                3,
                0.0f,
                0.2f,
                2,
                6,
                {{P, 2}, {P - 0.2f, 6}, {P + 0.2f, 6}}},
        AimCase{"MirroredPairsEvenRows", 10, 1, 2, 0.0f, 0.2f, 2, 6, {{0.1f, 2}, {-0.1f, 2}}},
        AimCase{"MirroredPairsOneRow", 10, 2, 1, 0.3f, 0.2f, 5, 9, {{0.3f, 5}, {kPi + 0.3f, 5}}},
        AimCase{
            "Ellipse", 11, 4, 1, 0.0f, 0.0f, 2, 1, {{0, 2}, {kHalfPi, 1}, {kPi, 2}, {-kHalfPi, 1}}},
        AimCase{
            "FlattenedRing", 12, 2, 1, 0.0f, 0.0f, 3, 0.5f, {{kHalfPi, 1.5f}, {-kHalfPi, 1.5f}}},
        AimCase{"UnknownMode", 13, 2, 1, 1.0f, 1.0f, 3, 3, {{0, 3}, {0, 3}}},
        AimCase{"NoWays", 1, 0, 3, 0.0f, 0.0f, 1, 1, {}},
        AimCase{"NoRows", 1, 3, 0, 0.0f, 0.0f, 1, 1, {}}),
    [](const ::testing::TestParamInfo<AimCase>& info) { return info.param.name; });

TEST_F(BulletTest, RandomModesDrawFromTheGameplayGeneratorInOrder) {
    struct Case {
        int mode;
        // Which of the two values the mode draws at random; the other one is computed.
        bool angle, speed;
    };
    for (const Case& c : {Case{6, true, false}, Case{7, false, true}, Case{8, true, true}}) {
        bullets->Reset();
        // Seeded alike before the shot and before the check, so the loop below draws the very
        // numbers the volley used.
        randGameplay().Seed(99);
        bullets->Shoot(Volley(4, 1, 0.5f, 0.25f, 2.0f, 3.0f), Pattern(c.mode));
        randGameplay().Seed(99);
        const std::vector<BulletDataInf*> live = Live();
        ASSERT_EQ(live.size(), 4u);
        for (int j = 0; j < 4; ++j) {
            // Mode 7 keeps an even ring turned by the first angle: bullet 1 of 4 flies at pi/2 +
            // 0.5.
            float a = c.mode == 7 ? static_cast<float>(j) * kTwoPi / 4.0f + 0.5f : 0.0f;
            // The angle is drawn before the speed, bullet by bullet. In mode 8 the sequence is
            // angle, speed, angle, speed; swapping these two lines would compare the wrong
            // numbers.
            if (c.angle) a = 0.5f + randGameplay().GetSignedTo(0.25f);
            // Here the second speed is a range added to the first, not a final speed: the draw
            // lies on top of 2.
            const float s = c.speed ? 2.0f + randGameplay().GetFloatTo(3.0f) : 2.0f;
            EXPECT_TRUE(SameAngle(live[j]->angle, a)) << "mode " << c.mode << " bullet " << j;
            EXPECT_FLOAT_EQ(live[j]->speed, s) << "mode " << c.mode << " bullet " << j;
        }
    }
}

TEST_F(BulletTest, DistanceMovesTheStartButNotTheAim) {
    SetPlayer(0.0f, 300.0f);
    EtamaArgRef p = Pattern(0);
    p->distance = 10.0f;
    // An even aimed fan spaced pi/2 puts its bullets pi/4 to either side of the aim. Aiming from
    // the shifted starts instead would give other angles, as those lie about 7 units off the line
    // to the player.
    bullets->Shoot(Volley(2, 1, 0.0f, kHalfPi), p);
    const std::vector<BulletDataInf*> live = Live();
    ASSERT_EQ(live.size(), 2u);
    // Both aimed from the volley's origin: pi/2 -/+ pi/4.
    EXPECT_TRUE(SameAngle(live[0]->angle, kHalfPi + kPi / 4));
    EXPECT_TRUE(SameAngle(live[1]->angle, kHalfPi - kPi / 4));
    for (BulletDataInf* b : live) {
        EXPECT_NEAR(b->pos.x, std::cos(b->angle) * 10.0f, 1e-4f);
        EXPECT_NEAR(b->pos.y, 100.0f + std::sin(b->angle) * 10.0f, 1e-4f);
        // A bullet lies at z 0.1 although its volley was given z 0.
        EXPECT_FLOAT_EQ(b->pos.z, 0.1f);
    }
}

// ---------------------------------------------------------------------------
// What a new bullet takes from its volley and its type

TEST_F(BulletTest, SpawnTakesTheTypeRowAndStartsTheBodyScript) {
    EtamaShotInf shot = Volley(1, 1);
    shot.type = 0;
    shot.colour = 5;
    bullets->Shoot(shot, Pattern());
    BulletDataInf* b = Live().at(0);
    EXPECT_EQ(b->type, 0);
    EXPECT_EQ(b->colour, 5);
    // These numbers repeat the row of type 0, so a change to that row has to be made here as well.
    EXPECT_FLOAT_EQ(b->hitRadius, 2.4f);
    EXPECT_EQ(b->sizeClass, 5);
    EXPECT_EQ(b->cancelScript, 179);
    EXPECT_EQ(b->effectColour, 0x0000ffu);
    EXPECT_EQ(b->stepSound, 38);
    EXPECT_EQ(b->offscreenGrace, 5);
    EXPECT_EQ(b->grazeAllowance, 3);
    EXPECT_TRUE(b->flags & BulletDataInf::kFlagCollide);
    EXPECT_TRUE(b->flags & BulletDataInf::kFlagCircle);
    // The body shows the type's image for its colour, placed on the playfield.
    EXPECT_EQ(b->body->scriptId, 37);
    // The sprite number fits sixteen colours to a type: type 0 with colour 5 gives 5, and type 4
    // with colour 1 below gives 4 x 16 + 1 = 65.
    EXPECT_EQ(b->body->spriteNo, 5);
    EXPECT_EQ(b->body->OriginMode(), 1);
    EXPECT_NE(b->extra.GetSprt(), nullptr);

    shot.type = 4;  // no companion sprite, effect colour from its rule too
    shot.colour = 1;
    bullets->Shoot(shot, Pattern());
    // The first bullet is still alive, so the new one stands second in spawn order.
    b = Live().at(1);
    // Id 0 marks the absence of a companion sprite.
    EXPECT_EQ(b->extra.id, 0u);
    EXPECT_EQ(b->body->spriteNo, 65);
}

TEST_F(BulletTest, TypesAndColoursOutsideTheTableAreRefused) {
    struct Case {
        int type, colour;
    };
    // Types -1 and 49 and colours -1 and 16 are each refused with the other value valid, so both
    // ends of both ranges are checked apart. The last case is the largest signed 16-bit number.
    for (const Case& c : {Case{49, 0}, Case{-1, 0}, Case{0, 16}, Case{0, -1}, Case{0x7fff, 0}}) {
        EtamaShotInf shot = Volley(3, 1);
        shot.type = c.type;
        shot.colour = c.colour;
        bullets->Shoot(shot, Pattern());
        EXPECT_TRUE(bullets->LiveList().IsEmpty()) << c.type << "/" << c.colour;
        EXPECT_EQ(bullets->ShootOne(shot, Pattern(), 0, 0, 0.0f), -1);
    }
    // Refused at once, not bullet by bullet over a billion ways and rows.
    EtamaShotInf huge = Volley(32767, 32767);
    huge.colour = 99;
    EXPECT_EQ(bullets->Shoot(huge, Pattern()), 0);
    EXPECT_TRUE(bullets->LiveList().IsEmpty());
}

TEST_F(BulletTest, SpawnExclusionDropsBulletsNearThePlayerOnly) {
    SetPlayer(0.0f, 200.0f);
    // The limit is a squared distance, 2500 for a radius of 50. The first shot starts 40 above the
    // player, and 1600 is below 2500, so it is refused.
    bullets->SetSpawnExclusion(50.0f * 50.0f);
    EXPECT_EQ(bullets->ShootOne(Volley(1, 1, 0, 0, 1, 1, {0, 160, 0}), Pattern(), 0, 0, 0), -1);
    EXPECT_TRUE(bullets->LiveList().IsEmpty());
    // A refusal costs nothing: record 1999 is still first in the free list and holds no reference
    // to the pattern.
    EXPECT_EQ(bullets->FreeList().next->item->index, 1999);
    EXPECT_EQ(bullets->Record(1999).pattern, nullptr);
    // The volley goes on past a refused bullet.
    EtamaArgRef p = Pattern(1);
    // The spacing of pi around pi/2 sends the bullets to 0 and pi, so they start at x 45 and -45.
    // 45 squared is 2025, inside the limit; the 55 used next gives 3025, outside it.
    p->distance = 45.0f;
    // A two-way fan sideways: both bullets start 45 from the player.
    bullets->Shoot(Volley(2, 1, kHalfPi, kPi, 1, 1, {0, 200, 0}), p);
    EXPECT_EQ(Live().size(), 0u);
    p->distance = 55.0f;
    bullets->Shoot(Volley(2, 1, kHalfPi, kPi, 1, 1, {0, 200, 0}), p);
    EXPECT_EQ(Live().size(), 2u);
}

TEST_F(BulletTest, DelayedAppearanceAsFirstStep) {
    struct Case {
        int variant;
        bool raisesFlag;  // the body script's appearance handler runs
    };
    for (const Case& c : {Case{1, false}, Case{0, true}}) {
        bullets->Reset();
        BulletDataInf* b = ShootSingle(Pattern(1, {StepOf(1, {}, {c.variant}), {}}), 0.0f, 2.0f);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->state, BulletDataInf::kAppearing);
        // At speed 2 the start is set back by 4 x 2 = 8.
        EXPECT_FLOAT_EQ(b->pos.x, -8.0f);  // four velocity steps back
        EXPECT_EQ(b->step, 1);
        // Variant 0 runs the script's appearance handler at once, which sets the variable; variant
        // 1 leaves it at zero.
        EXPECT_EQ(b->body->vars[0] != 0, c.raisesFlag);
        Frames(1);
        // At half speed until the script raises its flag.
        EXPECT_FLOAT_EQ(b->pos.x, c.raisesFlag ? -7.0f + 2.0f : -7.0f) << c.variant;
        EXPECT_EQ(b->state, c.raisesFlag ? BulletDataInf::kFlying : BulletDataInf::kAppearing);
    }
}

// ---------------------------------------------------------------------------
// Volleys fired by new bullets

// Each parent fires a two-way volley of type 1 from its first step; the
// children start past that step.
EtamaArgRef ParentPattern(int cancelParent) {
    // One volley takes up two steps: the first holds mode, counts and speeds, the second only data
    // for it, so its kind is left alone. Children begin at step 2, beyond both, and therefore fire
    // nothing themselves.
    std::vector<EtamaTransformInf> steps(3);
    steps[0].kind = 13;
    steps[0].ip[0] = 3;  // ring
    steps[0].ip[1] = 2;  // children start at step 2
    steps[0].ip[2] = 2;
    steps[0].ip[3] = 1;
    steps[0].fp[2] = 1.5f;
    steps[0].fp[3] = 1.5f;
    steps[1].ip[0] = 1;  // type
    steps[1].ip[1] = 3;  // colour
    steps[1].ip[2] = cancelParent;
    EtamaArgRef p = EtamaArgInf::Create();
    p->aimMode = 1;
    p->transforms = steps;
    return p;
}

TEST_F(BulletTest, VolleysFromFirstStepsComeInNestedOrder) {
    // Two parents with two children each make six bullets. The types 0, 1, 1, 0, 1, 1 show that a
    // parent's children are made before the next bullet of the parent's own volley.
    bullets->Shoot(Volley(2, 1, 0.0f, 1.0f), ParentPattern(0));
    const std::vector<BulletDataInf*> live = Live();
    ASSERT_EQ(live.size(), 6u);
    const int types[] = {0, 1, 1, 0, 1, 1};
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(live[k]->type, types[k]) << k;
    EXPECT_EQ(live[1]->colour, 3);
    EXPECT_FLOAT_EQ(live[1]->speed, 1.5f);
    EXPECT_EQ(live[1]->step, 2);
    // The child carries a pattern of its own, with the first step and the ring mode from the
    // parent's step, while the parent's pattern has mode 1.
    EXPECT_EQ(live[1]->pattern->firstStep, 2);
    EXPECT_EQ(live[1]->pattern->aimMode, 3);
    EXPECT_EQ(live[1]->pattern->shotSound, 21);
    EXPECT_EQ(live[0]->state, BulletDataInf::kFlying);
}

TEST_F(BulletTest, ParentCancelledOnceItsVolleyIsOut) {
    bullets->Shoot(Volley(1, 1), ParentPattern(1));
    const std::vector<BulletDataInf*> live = Live();
    // The cancelled parent still counts: it stays in the live list while its vanishing sprite
    // plays.
    ASSERT_EQ(live.size(), 3u);
    EXPECT_EQ(live[0]->state, BulletDataInf::kCancelled);
    EXPECT_EQ(live[1]->state, BulletDataInf::kFlying);
}

TEST_F(BulletTest, SelfRefiringPatternFillsThePoolWithoutDeepCalls) {
    // Every bullet fires one more from the same list: a chain as long as the pool.
    std::vector<EtamaTransformInf> steps(2);
    // The child's first step, ip[1], keeps its default, so each child begins at this step again
    // and fires in turn. Only the empty pool ends the chain.
    steps[0].kind = 13;
    steps[0].ip[0] = 1;
    steps[0].ip[2] = 1;
    steps[0].ip[3] = 1;
    steps[0].fp[0] = 0.01f;
    EtamaArgRef p = Pattern(1, steps);
    bullets->Shoot(Volley(1, 1), p);
    // Were each bullet made inside its parent's call, the chain would nest 2000 calls deep.
    EXPECT_EQ(Live().size(), 2000u);
    EXPECT_TRUE(bullets->FreeList().IsEmpty());
    bullets->Reset();
    EXPECT_TRUE(bullets->LiveList().IsEmpty());
}

// ---------------------------------------------------------------------------
// Leaving the screen

struct OffScreenCase {
    std::string name;
    FVector start;
    float angle, speed;
    int removedInFrame;  // 0: still there after 40 frames
};

class OffScreenTest : public BulletTest, public ::testing::WithParamInterface<OffScreenCase> {};

TEST_P(OffScreenTest, RemovedInTheFrameItLeaves) {
    const OffScreenCase& c = GetParam();
    // The default aim mode 1 is not aimed, so the bullet flies at the case's own angle whatever
    // the player's position.
    BulletDataInf* b = ShootSingle(Pattern(), c.angle, c.speed, c.start);
    ASSERT_NE(b, nullptr);
    int removed = 0;
    // A bullet is out once its whole image is, 8 units each way from the centre. The right case
    // reaches 185 + 15 = 200 in frame 15, where its left side touches 192. At the top, -72 + 8 =
    // -64 is out but -71 is not.
    for (int f = 1; f <= 40 && removed == 0; ++f) {
        bullets->CalcAll();
        if (b->state == BulletDataInf::kFree) removed = f;
    }
    // Bullets that start outside go in frame 6 because the first five frames are exempt.
    EXPECT_EQ(removed, c.removedInFrame);
}

// The test image is 16 x 16.
INSTANTIATE_TEST_SUITE_P(
    Edges, OffScreenTest,
    ::testing::Values(OffScreenCase{"RightEdgeAt200", {185, 100, 0}, 0.0f, 1.0f, 15},
                      OffScreenCase{"NotInTheFirstFiveFrames", {250, 100, 0}, 0.0f, 0.0f, 6},
                      OffScreenCase{"LeftEdge", {-199, 100, 0}, 0.0f, 0.0f, 0},
                      OffScreenCase{"LeftEdgeOut", {-200, 100, 0}, 0.0f, 0.0f, 6},
                      OffScreenCase{"TopMarginIs64", {0, -71, 0}, 0.0f, 0.0f, 0},
                      OffScreenCase{"AboveTopMargin", {0, -72, 0}, 0.0f, 0.0f, 6},
                      OffScreenCase{"BottomEdge", {0, 455, 0}, 0.0f, 0.0f, 0},
                      OffScreenCase{"BelowBottom", {0, 456, 0}, 0.0f, 0.0f, 6}),
    [](const ::testing::TestParamInfo<OffScreenCase>& info) { return info.param.name; });

TEST_F(BulletTest, KeepOffScreenStepHoldsTheRemoval) {
    BulletDataInf* b =
        ShootSingle(Pattern(1, {StepOf(8, {}, {20}), {}}), 0.0f, 0.0f, {250, 100, 0});
    ASSERT_NE(b, nullptr);
    // The bullet starts outside at 250 and would go in frame 6 without its first step. That step
    // holds it for 20 frames: still flying after 19, gone after 21.
    Frames(19);
    EXPECT_EQ(b->state, BulletDataInf::kFlying);
    Frames(2);
    EXPECT_EQ(b->state, BulletDataInf::kFree);
}

// ---------------------------------------------------------------------------
// Cancelling one bullet

TEST_F(BulletTest, CancelShowsTheVanishingSpriteAndEndsWithTheScript) {
    struct Case {
        float x;
        int itemMode;
        // A drop needs item mode 1 and a place not too far out: -212, some way past the left edge,
        // still counts, but -232 does not.
        int drops;  // the drop counter afterwards
    };
    for (const Case& c : {Case{0, 1, 1}, Case{-212, 1, 1}, Case{-232, 1, 0}, Case{0, 0, 0}}) {
        bullets->Reset();
        BulletDataInf* b = ShootSingle(Pattern(), 0.0f, 2.0f, {c.x, 100, 0});
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Cancel(c.itemMode), 0);
        EXPECT_EQ(b->state, BulletDataInf::kCancelled);
        // Cancelling moves the bullet on by half its velocity, 2 / 2 = 1, and there it stops.
        EXPECT_FLOAT_EQ(b->pos.x, c.x + 1.0f);
        EXPECT_EQ(bullets->dropCounter, c.drops) << c.x;
        // Vanishing sprites are kept by the manager under the record's index, apart from the
        // bullet's body.
        SprtInf* vanish = bullets->cancelSprites[b->index].GetSprt();
        ASSERT_NE(vanish, nullptr);
        EXPECT_EQ(vanish->scriptId, 164);
        // Still, and released when its script ends after the interrupt.
        Frames(1);
        EXPECT_FLOAT_EQ(b->pos.x, c.x + 1.0f);
        // Three frames after the cancel the script has ended and the record is free again.
        Frames(2);
        EXPECT_EQ(b->state, BulletDataInf::kFree);
    }
}

// Every area cancel answers how many bullets it cancelled: of a flying
// bullet, a cancel-proof one, one vanishing already, one that hit the player
// and one far away.
TEST_F(BulletTest, AreaCancelsAnswerHowManyTheyCancelled) {
    const FVector centre = {0.0f, 100.0f, 0.0f};
    struct Case {
        const char* name;
        // Kept as a function because the bullets it acts on are made anew in the loop, after this
        // table is built.
        std::function<int()> cancel;
        int count;
    };
    // The total of 4 leaves out just the bullet that was vanishing already. The radius of 400 also
    // reaches the far bullet, 250 away, yet only one is cancelled with the fourth argument 0. A
    // negative radius must find nothing; squared without a check, -100 would reach as far as 100.
    const Case cases[] = {
        {"all", [&] { return bullets->CancelAll(0); }, 4},
        {"forced circle", [&] { return bullets->CancelInCircleForce(centre, 40.0f, 0); }, 2},
        {"circle", [&] { return bullets->CancelInCircle(centre, 40.0f, 0, 100, 0); }, 1},
        {"circle of one", [&] { return bullets->CancelInCircle(centre, 400.0f, 0, 0, 0); }, 1},
        {"circle of negative radius",
         [&] { return bullets->CancelInCircle(centre, -100.0f, 0, 100, 0); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bullets->Reset();
        ASSERT_NE(ShootSingle(Pattern(), 0.0f, 0.0f, centre), nullptr);
        BulletDataInf* proof = ShootSingle(Pattern(), 0.0f, 0.0f, centre);
        BulletDataInf* vanishing = ShootSingle(Pattern(), 0.0f, 0.0f, centre);
        BulletDataInf* hit = ShootSingle(Pattern(), 0.0f, 0.0f, centre);
        ASSERT_NE(ShootSingle(Pattern(), 0.0f, 0.0f, {150.0f, 300.0f, 0.0f}), nullptr);
        ASSERT_TRUE(proof && vanishing && hit);
        // Proof against the plain circle, which therefore counts only the ordinary flying bullet
        // at the centre.
        proof->cancelProof = 100;
        vanishing->Cancel(0);
        // Set by hand, as no collision runs in this test.
        hit->state = BulletDataInf::kHit;
        EXPECT_EQ(c.cancel(), c.count);
    }
}

// ---------------------------------------------------------------------------
// Draw lists

TEST_F(BulletTest, DrawListsBySizeClassNewestFirst) {
    EtamaShotInf small = Volley(1, 1);  // type 0: class 5
    EtamaShotInf large = Volley(1, 1);
    large.type = 32;  // class 0
    bullets->Shoot(small, Pattern());
    bullets->Shoot(large, Pattern());
    bullets->Shoot(small, Pattern());
    bullets->Shoot(large, Pattern(1, {StepOf(26, {}, {10}), {}}));  // hidden
    Frames(1);
    const std::vector<BulletDataInf*> live = Live();
    ASSERT_EQ(live.size(), 4u);
    // The hidden bullet has the same size class and is newer, so it would head this list if it
    // were linked. The visible large one is alone there.
    EXPECT_EQ(bullets->drawHead[0], live[1]);
    EXPECT_EQ(live[1]->drawLink, nullptr);
    // Each list links the newest first, so the third bullet leads to the first.
    EXPECT_EQ(bullets->drawHead[5], live[2]);
    EXPECT_EQ(live[2]->drawLink, live[0]);
    // The hidden bullet is missing from the draw lists but still counted as live.
    EXPECT_EQ(bullets->GetLiveCount(), 4);
    for (int k = 1; k < 5; ++k) EXPECT_EQ(bullets->drawHead[k], nullptr);
    EXPECT_EQ(bullets->DrawAll(), 0);
    EXPECT_FLOAT_EQ(live[0]->body->ownerOffset.x, live[0]->pos.x);
}

TEST_F(BulletTest, HeldFramesKeepBulletsInPlaceButDrawnAndAgeing) {
    GameInf game;
    // The task lives on this test's stack, so the global pointer has to be cleared before the test
    // returns. The checks in between are not fatal, so the last line is reached even when one
    // fails.
    g_gameTask = &game;
    BulletDataInf* b = ShootSingle(Pattern(), 0.0f, 3.0f);
    game.gameFlags = GameInf::kCalcHeld;
    bullets->OnCalc();
    bullets->OnCalc();
    // Two held frames at speed 3 would otherwise have brought it to 6.
    EXPECT_FLOAT_EQ(b->pos.x, 0.0f);
    EXPECT_EQ(b->age.current, 2);
    EXPECT_EQ(bullets->drawHead[5], b);
    EXPECT_EQ(bullets->GetLiveCount(), 1);
    // While the modules are held or loading, the frame does nothing at all.
    game.gameFlags = GameInf::kLoading;
    bullets->OnCalc();
    EXPECT_EQ(b->age.current, 2);
    game.gameFlags = 0;
    bullets->OnCalc();
    // The first free frame moves it by one step only; held frames are not made up for.
    EXPECT_FLOAT_EQ(b->pos.x, 3.0f);
    g_gameTask = nullptr;
}

TEST_F(BulletTest, BulletsMoveByTheirVelocityAndAge) {
    BulletDataInf* b = ShootSingle(Pattern(), kHalfPi, 3.0f);
    Frames(4);
    // Four frames at speed 3 straight down: 100 + 12 = 112.
    EXPECT_NEAR(b->pos.y, 112.0f, 1e-4f);
    EXPECT_EQ(b->age.current, 4);
}

// ---------------------------------------------------------------------------
// Volleys in the demo game

class BulletDemoTest : public EnemyDemoTest {
  protected:
    // Mode 6 draws an angle but no speed, which is what lets the tests equate draws with bullets
    // tried. The long wait after the shot keeps the function from returning, so the enemy fires
    // once and stays.
    static void AddVolley(EclFile& f) {
        // Ways, rows and the spawn exclusion's radius from the enemy's own I0,
        // I1 and F0; random angles, one draw a bullet.
        f.Add("Volley")
            .Frame(0)
            .Op(526, 0, {EclOperand::FloatVar(-9981)})
            .Op(602, 0, {0, kDemoBulletType, kDemoBulletColour})
            .Op(605, 0, {0, 2.0, 1.0})
            .Op(606, 0, {0, EclOperand::IntVar(-9985), EclOperand::IntVar(-9984)})
            .Op(607, 0, {0, 6})
            .Op(604, 0, {0, 0.0, 3.0})
            .Op(601, 0, {0})
            .Wait(0, 100000)
            .Return();
    }
    EnemyInf* Volley(int ways, int rows, float exclusion) {
        EnemyArgInf args;
        args.position = {0.0f, 100.0f, 0.0f};
        args.life = 100;
        // The script reads these three values through its variable operands, so one script serves
        // volleys of different sizes.
        args.vars.ints[0] = ways;
        args.vars.ints[1] = rows;
        args.vars.floats[0] = exclusion;
        return enemies->Spawn("Volley", args, nullptr);
    }
    static int Live() {
        int n = 0;
        LinkInf<BulletDataInf*>& head = gameGetBullets(0)->LiveList();
        // The list is a ring closed by its head, so the walk stops on reaching the head again.
        for (auto* node = head.next; node != &head; node = node->next) ++n;
        return n;
    }
    // Gameplay numbers drawn since `from`, counting up to `limit`.
    static int DrawsSince(RandInf from, int limit) {
        int n = 0;
        // Steps a copy of the generator until it catches up with the real one, which is left
        // untouched. If it never does, the result is limit + 1, more than a caller expecting up to
        // limit can mistake for a match.
        while (from.state != randGameplay().state && n <= limit) {
            from.Next();
            ++n;
        }
        return n;
    }
};

// A bullet the spawn exclusion refuses still draws its numbers, so replays
// stay in step; but the refusals of one frame are bounded, so a volley of
// 32767 x 32767 that the exclusion refuses whole ends within the frame. The
// next frame's volleys go on.
TEST_F(BulletDemoTest, RefusedBulletsDrawTheirNumbersUpToTheFramesBound) {
    struct Case {
        const char* what;
        int ways, rows;
        float exclusion;
        // A refused bullet still costs its draw: 100 x 3 refused bullets make 300 draws and no
        // bullet. The huge volley stops at the bound instead.
        int made, draws;
    };
    constexpr int kBound = BulletInf::kRefusalsPerFrame;
    const Case cases[] = {
        {"made", 30, 1, 0.0f, 30, 30},
        {"refused", 100, 3, 10000.0f, 0, 300},
        {"refused whole, huge", 32767, 32767, 10000.0f, 0, kBound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Start(AddVolley));
        // Copied after Start, so that numbers drawn while the game starts up are not counted.
        const RandInf before = randGameplay();
        ASSERT_NE(Volley(c.ways, c.rows, c.exclusion), nullptr);
        // Checked before a frame has passed: the enemy's function already fires during Spawn.
        EXPECT_EQ(Live(), c.made);
        EXPECT_EQ(DrawsSince(before, kBound + 1), c.draws);
        // The refusal count belongs to one frame, so a frame has to pass before the next volley.
        // Its 30 bullets then join those already made: 60 in the first case, 30 in the others.
        Frames(1);
        ASSERT_NE(Volley(30, 1, 0.0f), nullptr);
        EXPECT_EQ(Live(), c.made + 30);
        EXPECT_FALSE(g_log.HasError()) << g_log.Text();
        End();
    }
}

// A speed or angle that a script made no number puts a bullet or laser
// nowhere: it leaves the playfield like one that flew off, instead of
// holding its place in the pool for the rest of the stage. (Infinite lasers
// end by their times.)
TEST_F(BulletDemoTest, BulletsAndLasersWithoutANumberForSpeedOrAngleLeave) {
    // Comparisons with NaN are false, so a test such as x > limit would not find such a bullet
    // outside and would keep it for good.
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    const float kDown = 1.5707964f;
    // Infinite lasers get an angle case only; the other kinds are tried with a bad speed and a bad
    // angle in turn.
    enum What { kBullets, kLine, kInfinite, kCurve };
    struct Case {
        const char* what;
        What kind;
        float speed, angle;
    };
    const Case cases[] = {
        {"bullets, speed", kBullets, kNaN, kDown},   {"bullets, angle", kBullets, 2.0f, kNaN},
        {"bullets, endless speed", kBullets, kInf, kDown},
        {"line laser, speed", kLine, kNaN, kDown},   {"line laser, angle", kLine, 4.0f, kNaN},
        {"curve laser, speed", kCurve, kNaN, kDown}, {"curve laser, angle", kCurve, 2.5f, kNaN},
        {"infinite laser, angle", kInfinite, 8.0f, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Start([&](EclFile& f) {
            EclFunction& fire = f.Add("Fire").Frame(0);
            // Bullets and lasers are set up in different shot slots, 0 and 1. The bullets use the
            // unaimed mode 1, so the bad angle reaches them without an aim worked in.
            if (c.kind == kBullets) {
                fire.Op(602, 0, {0, kDemoBulletType, kDemoBulletColour})
                    .Op(605, 0, {0, c.speed, c.speed})
                    .Op(606, 0, {0, 8, 2})
                    .Op(607, 0, {0, 1})
                    .Op(604, 0, {0, c.angle, 0.3})
                    .Op(601, 0, {0});
            } else {
                fire.Op(602, 0, {1, kDemoLaserType, kDemoLineColour})
                    .Op(605, 0, {1, c.speed, c.speed})
                    .Op(604, 0, {1, c.angle, 0.0})
                    .Op(700, 0, {1, 0.0, 120.0, 0.0, 10.0})
                    .Op(701, 0, {1, 32, 10, 10, 10, 0});
                // The setup is shared by the three laser kinds; only this last instruction decides
                // which one is fired.
                const int16_t op = c.kind == kLine ? 702 : c.kind == kCurve ? 711 : 703;
                fire.Op(op, 0, {1, 7});
            }
            fire.Wait(0, 100000).Return();
        }));
        ASSERT_NE(Spawn("Fire"), nullptr);
        // Without this check the zero counts below would also pass if nothing had been fired at
        // all.
        EXPECT_GT(Live() + gameGetLaser(0)->GetCount(), 0) << "fired";
        Frames(120);
        EXPECT_EQ(Live(), 0);
        EXPECT_EQ(gameGetLaser(0)->GetCount(), 0);
        EXPECT_FALSE(g_log.HasError()) << g_log.Text();
        End();
    }
}

}  // namespace
