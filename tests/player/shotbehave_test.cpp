// The shots' three behaviour tables, entry by entry, with the gameplay
// generator's draws replayed from a copy of its state; and the beams: their
// growth, their end conditions and their trim to what they touch.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/rand.h"
#include "player/shot_fixture.h"
#include "sprite/effect.h"

namespace {

// Screen y grows downwards, so an angle of -pi/2 points up and an angle of 0 points right. The
// sign of each expected angle below depends on this.
constexpr float kUp = -kHalfPi;
constexpr float kDeg = kPi / 180.0f;
const FVector kFrom(0.0f, 300.0f, 0.0f);    // shots are set up at (0, 310)
const FVector kNear(100.0f, 210.0f, 0.0f);  // 141 from there, at -pi/4

// Adds to the shot fixture what the behaviour tests share: an effect spawner for sparks and a way
// to read which interrupt a shot's sprite has been sent.
class ShotBehaviourTest : public ShotTest {
  protected:
    // The side's effect spawner, its effect file holding the spark script.
    void AddSparkEffects() {
        // The same script fills indices 0 to 147, so a spark finds a usable script whichever of
        // these it asks for, and the tests need only count the sprites created.
        std::vector<AnmScript> scripts;
        for (int i = 0; i < 148; ++i) scripts.push_back(ShowScript());
        const AnmFile file = PictureFile(std::move(scripts));
        AddAnm("bullet.anm", file);
        AddAnm("effect.anm", file);
        AddAnm("screenswitch.anm", file);
        // The files are registered before the spawner is created, and loading is then ticked to
        // its end. An ASSERT in a helper returns from the helper alone, so a failure here is
        // recorded but the calling test runs on.
        ASSERT_NE(EffectInf::Create(0), nullptr);
        TickUntilLoaded();
    }
    // Gives -1 for a shot without a sprite, which matches none of the interrupts the tests expect
    // (0 to 3). Callers first set the field to 0, so that a later value must come from the step
    // under test.
    static int Pending(ShotInf& s) {
        SprtInf* sp = s.sprite.GetSprt();
        return sp != nullptr ? sp->pendingInterrupt : -1;
    }
};

// Each case fires one shot and checks it against a copy of the generator taken just before. The
// checks draw from that copy in the order the behaviour must use, and comparing the two states
// afterwards catches a draw too many or too few, even where the angle happens to agree.
TEST_F(ShotBehaviourTest, FireBehaviours) {
    struct Case {
        const char* name;
        int index;
        std::function<void(ShtRecord&)> record;
        FVector enemyAt;
        std::function<void(PlayerInf*, EnemyInf&)> prepare;
        // The shot after set-up, the generator as it was before, the enemy.
        std::function<void(ShotInf&, RandInf&, EnemyInf&)> check;
    };
    auto none = [](ShtRecord&) {};
    auto nothing = [](PlayerInf*, EnemyInf&) {};
    const FVector far(0.0f, -100.0f, 0.0f);  // 410 away, straight up
    // Draws nothing from the copy, so cases using it also require the behaviour to leave the
    // generator untouched.
    auto angleIs = [](float expected) {
        return [expected](ShotInf& s, RandInf&, EnemyInf&) {
            EXPECT_FLOAT_EQ(s.motion.angle, mathNormalizeAngle(expected));
        };
    };
    auto spreadBy = [](float width) {
        return [width](ShotInf& s, RandInf& seed, EnemyInf&) {
            EXPECT_FLOAT_EQ(s.motion.angle, mathNormalizeAngle(kUp + seed.GetSigned() * width));
        };
    };
    // One angle draw is scaled by k and then turned to centre on straight up. A k of 0.5 thus
    // narrows the spread to half of what the draw covers, and 0.2 to a fifth.
    auto fromR = [](float k) {
        return [k](ShotInf& s, RandInf& seed, EnemyInf&) {
            EXPECT_FLOAT_EQ(s.motion.angle, mathNormalizeAngle(seed.GetAngle() * k + kUp));
        };
    };
    // The base angle is fixed at -pi/4, so the enemy must stand on that diagonal from (0, 310):
    // kNear is 100 across and 100 up, and case 15 uses 50 and 50. Without keepsTarget the shot
    // must hold the empty ID although it aimed.
    auto aimsAt = [](bool keepsTarget, float spread) {
        return [keepsTarget, spread](ShotInf& s, RandInf& seed, EnemyInf& e) {
            // A zero spread must not consume a draw, or the state comparison at the end of the
            // case would fail.
            const float u = spread != 0.0f ? seed.GetSigned() * spread : 0.0f;
            EXPECT_FLOAT_EQ(s.motion.angle, mathNormalizeAngle(-kPi / 4.0f + u));
            EXPECT_EQ(s.target, keepsTarget ? e.GetID() : EnemyID());
        };
    };
    auto pierces = [](ShotInf& s, RandInf&, EnemyInf&) {
        EXPECT_TRUE(s.pierce);
        EXPECT_FLOAT_EQ(s.motion.angle, kUp);
    };
    // A beam starts with no length and gains it in its update behaviour. Its hit object must not
    // follow the shot by itself, because the beam's update places it half a length ahead.
    auto beamStart = [](int interval) {
        return [interval](ShotInf& s, RandInf&, EnemyInf&) {
            EXPECT_EQ(s.hitW, 0.0f);
            HitInf* h = s.hitId.Get();
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->hitInterval, interval);
            EXPECT_EQ(h->width, 0.0f);
            EXPECT_EQ(s.flags & ShotInf::kFlagHitFollows, 0u);
        };
    };
    // Applied after the enemy exists but before the shot is fired, so that the target search at
    // set-up already sees the flag.
    auto unhittable = [](PlayerInf*, EnemyInf& e) {
        e.data.flags |= EnemyDataInf::kFlagNoShotDamage;
    };
    const Case cases[] = {
        {"0 none", 0, none, kNear, nothing, angleIs(kUp)},
        {"1 forgets the target", 1, none, kNear, nothing,
         [](ShotInf& s, RandInf&, EnemyInf&) { EXPECT_TRUE(s.target.IsNone()); }},
        {"2 sweeps a left-leaning record left", 2,
         [](ShtRecord& r) { r.angle = kUp - 0.5f, r.sweep = 0.3f; }, kNear,
         [](PlayerInf* p, EnemyInf&) {
             // A clock beyond one period has to wrap: 150 - 120 = 30, a quarter of the way round,
             // where the sine is 1. The whole sweep of 0.3 is then added on the side the record
             // leans to, here the left.
             p->shots.sweepClock.Set(150);
         },  // 30 of 120: the sine's top
         angleIs(kUp - 0.5f - 0.3f)},
        {"2 and a right-leaning one right", 2,
         [](ShtRecord& r) { r.angle = kUp + 0.5f, r.sweep = 0.3f; }, kNear,
         [](PlayerInf* p, EnemyInf&) { p->shots.sweepClock.Set(30); }, angleIs(kUp + 0.5f + 0.3f)},
        {"2 keeps a straight-up record", 2, [](ShtRecord& r) { r.sweep = 0.3f; }, kNear,
         [](PlayerInf* p, EnemyInf&) { p->shots.sweepClock.Set(30); }, angleIs(kUp)},
        {"3 aims within 400", 3, none, kNear, nothing, aimsAt(true, 0.0f)},
        {"3 aims up with none in range", 3, none, far, nothing, angleIs(kUp)},
        {"4 the nearest across at or below", 4, none, FVector(100.0f, 300.0f, 0.0f), nothing,
         angleIs(std::atan2(-10.0f, 100.0f))},
        {"4 none below keeps the angle", 4, [](ShtRecord& r) { r.angle = -1.0f; }, far, nothing,
         angleIs(-1.0f)},
        {"5 spreads 5 degrees", 5, none, kNear, nothing, spreadBy(5.0f * kDeg)},
        {"6 aims within 600 and spreads", 6, none, kNear, nothing, aimsAt(true, 5.0f * kDeg)},
        {"6 aims up with none in range", 6, none, FVector(0.0f, -400.0f, 0.0f), nothing,
         angleIs(kUp)},
        {"7 starts the ambush afresh", 7, none, kNear, nothing,
         [](ShotInf& s, RandInf&, EnemyInf&) {
             // Phase 0 is the state in which the ambush update still looks for an enemy beside it,
             // so set-up has to leave both the phase and the target clear.
             EXPECT_TRUE(s.target.IsNone());
             EXPECT_EQ(s.Phase(), 0u);
         }},
        {"8 starts a beam", 8, none, kNear, nothing, beamStart(1)},
        {"9 too", 9, none, kNear, nothing, beamStart(1)},
        {"10 spreads 4 degrees", 10, none, kNear, nothing, spreadBy(kTwoPi / 90.0f)},
        {"11 spreads by the parameter", 11, [](ShtRecord& r) { r.param = 0.3f; }, kNear, nothing,
         spreadBy(0.3f)},
        {"12 aims at the highest and spreads", 12, [](ShtRecord& r) { r.param = 0.2f; }, kNear,
         nothing, aimsAt(false, 0.2f)},
        {"12 leaves the angle without a hittable enemy", 12, [](ShtRecord& r) { r.angle = -1.0f; },
         kNear, unhittable, angleIs(-1.0f)},
        {"13 nothing", 13, none, kNear, nothing, angleIs(kUp)},
        {"14 from its option along the holder's aim", 14,
         [](ShtRecord& r) { r.source = 2, r.angle = 0.3f, r.param = 0.1f; }, kNear,
         [](PlayerInf* p, EnemyInf&) {
             // The holder's aim, the record's own angle and the spread times the record's
             // parameter add up: 0.2 + 0.3 + 2.0 * 0.1 = 0.7.
             p->shots.aimAngle = Angle(0.2f);
             p->shots.aimSpread = 2.0f;
             // Option positions are integers in units of 1/128, so this is (-50, 250) on the
             // playfield. The record's source counts from one, which makes source 2 the option at
             // index 1.
             p->OptionAt(1)->current = IVector2{-50 * 128, 250 * 128};
         },
         [](ShotInf& s, RandInf&, EnemyInf&) {
             EXPECT_FLOAT_EQ(s.motion.angle, 0.2f + 0.3f + 2.0f * 0.1f);
             EXPECT_FLOAT_EQ(s.motion.position.x, -50.0f);
             EXPECT_FLOAT_EQ(s.motion.position.y, 250.0f);
         }},
        {"15 aims within 128 without keeping the target", 15, none, FVector(50.0f, 260.0f, 0.0f),
         nothing, aimsAt(false, 0.0f)},
        {"15 aims up beyond", 15, none, kNear, nothing, angleIs(kUp)},
        {"16 half the circle upwards", 16, none, kNear, nothing, fromR(0.5f)},
        {"17 away from the player, at speed 16", 17, none, kNear,
         [](PlayerInf* p, EnemyInf&) { p->SetPos(50.0f, 400.0f); },
         [](ShotInf& s, RandInf& seed, EnemyInf&) {
             // The shot stays at (0, 310) while the player was moved to (50, 400), so the line
             // away from the player is (-50, -90), up and to the left at about -2.08. One signed
             // draw then adds a spread scaled by 2 degrees.
             const float away = std::atan2(310.0f - 400.0f, 0.0f - 50.0f);
             EXPECT_FLOAT_EQ(s.motion.angle,
                             mathNormalizeAngle(away + seed.GetSigned() * kTwoPi / 180.0f));
             EXPECT_EQ(s.motion.speed, 16.0f);
         }},
        {"18 nothing", 18, none, kNear, nothing, angleIs(kUp)},
        {"19 from below the screen", 19, none, kNear, nothing,
         [](ShotInf& s, RandInf& seed, EnemyInf&) {
             // The height is set outright and takes no draw; the single draw goes to the sideways
             // offset, scaled by 32.
             EXPECT_EQ(s.motion.position.y, 480.0f);
             EXPECT_NEAR(s.motion.position.x, seed.GetSigned() * 32.0f, 1e-4f);
         }},
        {"20 homes on the nearest within 640", 20, none, kNear, nothing, aimsAt(true, 0.0f)},
        {"20 drops a target it may not hit", 20, none, kNear, unhittable,
         [](ShotInf& s, RandInf&, EnemyInf&) {
             EXPECT_TRUE(s.target.IsNone());
             EXPECT_FLOAT_EQ(s.motion.angle, kUp);
         }},
        {"21 pierces", 21, none, kNear, nothing, pierces},
        {"22 homes with a spread", 22, none, kNear, nothing, aimsAt(true, 5.0f * kPi / 90.0f)},
        {"23 a fifth of the circle upwards", 23, none, kNear, nothing, fromR(0.2f)},
        {"24 scattered and large", 24, none, kNear, nothing,
         [](ShotInf& s, RandInf& seed, EnemyInf&) {
             EXPECT_NEAR(s.motion.position.x, seed.GetSigned() * 32.0f, 1e-4f);
             EXPECT_EQ(s.sprite.GetSprt()->scale.x, 2.0f);
             EXPECT_EQ(s.sprite.GetSprt()->scale.y, 2.0f);
         }},
        {"25 pierces and drifts", 25, none, kNear, nothing,
         [](ShotInf& s, RandInf& seed, EnemyInf&) {
             EXPECT_TRUE(s.pierce);
             // The one draw at set-up is for the angle, scaled by 10 degrees. The wobble starts at
             // zero and is filled in by update behaviour 12, so it must not cost a draw here.
             EXPECT_FLOAT_EQ(s.motion.angle, seed.GetSigned() * kPi / 18.0f + kUp);
             EXPECT_EQ(s.wobble[0], 0.0f);
             EXPECT_EQ(s.wobble[1], 0.0f);
         }},
        {"26 leans left with the player", 26, none, kNear,
         [](PlayerInf* p, EnemyInf&) { p->stepF.x = -0.2f; },
         [](ShotInf& s, RandInf&, EnemyInf&) {
             EXPECT_TRUE(s.pierce);
             EXPECT_EQ(s.flags & ShotInf::kFlagHitFollows, 0u);
             // The lean is a fixed 6 degrees whose side comes from the sign of the player's step.
             // The three cases put the threshold between 0.1, which counts as standing still, and
             // 0.2, which counts as moving.
             EXPECT_FLOAT_EQ(s.motion.angle, kUp - 6.0f * kDeg);
         }},
        {"26 right", 26, none, kNear, [](PlayerInf* p, EnemyInf&) { p->stepF.x = 0.2f; },
         angleIs(kUp + 6.0f * kDeg)},
        {"26 straight when barely moving", 26, none, kNear,
         [](PlayerInf* p, EnemyInf&) { p->stepF.x = 0.1f; }, angleIs(kUp)},
        {"27 starts a slow beam", 27, none, kNear, nothing, beamStart(4)},
        {"28 pierces", 28, none, kNear, nothing, pierces},
        {"29 spreads 10 degrees", 29, none, kNear, nothing, spreadBy(kPi / 18.0f)},
        {"30 pierces", 30, none, kNear, nothing, pierces},
        {"31 a quarter of the circle upwards", 31, none, kNear, nothing, fromR(0.25f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShtRecord r;
        c.record(r);
        // Set after the case's own changes, so a record function can't alter which behaviour is
        // tested.
        r.fireBehaviour = c.index;
        PlayerInf* p = Start({{r}}, c.enemyAt);
        ASSERT_NE(p, nullptr);
        c.prepare(p, *enemy);
        // Seeding comes after Start and prepare, so draws made there don't count. The copy has to
        // be taken before the shot is fired, since firing is what advances the real generator.
        randGameplay().Seed(1234);
        RandInf seed = randGameplay();
        ShotInf* s = FireOne(p, 0, kFrom);
        ASSERT_NE(s, nullptr);
        c.check(*s, seed, *enemy);
        // Every draw is accounted for.
        EXPECT_EQ(seed.state, randGameplay().state);
        Remove();
    }
}

// One update behaviour run on a shot, outside its motion step.
int RunUpdate(ShotInf& s, int index) {
    // Returns what the behaviour returns: 1 when the shot is to end, 0 when it lives on. No motion
    // step runs here, so a change of position comes from the behaviour itself, and tests that
    // depend on the age set it by hand.
    return shotUpdateBehaviour(index)(s);
}

// The rows pair a shot still steered with one already taken, which most of these behaviours must
// leave alone. Behaviour 10 shows the exception: it stops braking a taken shot but still ends it
// at age 20.
TEST_F(ShotBehaviourTest, SimpleUpdateBehaviours) {
    struct Case {
        const char* name;
        int index;
        int age;
        int mode;
        float speed, angle;
        float x;
        int result;
        float speedAfter, angleAfter;
    };
    const int m1 = ShotInf::kModeSteered, m2 = ShotInf::kModeTaken;
    // The speeds follow from fixed steps: behaviour 11 takes off 0.95, so 3.0 becomes 2.05, while
    // 1.0 would fall to 0.05 and is held at 0.2. A bounce mirrors the angle to -pi minus itself:
    // -0.3 becomes -pi + 0.3, which reverses the x direction and keeps y. The rows at 191 and 193
    // bracket the right wall.
    const Case cases[] = {
        {"2 accelerates", 2, 5, m1, 3.0f, kUp, 0.0f, 0, 3.3f, kUp},
        {"2 not once taken", 2, 5, m2, 3.0f, kUp, 0.0f, 0, 3.0f, kUp},
        {"6 accelerates", 6, 5, m1, 3.0f, kUp, 0.0f, 0, 3.3f, kUp},
        {"7 nothing", 7, 5, m1, 3.0f, kUp, 0.0f, 0, 3.0f, kUp},
        {"8 bounces off the right wall", 8, 5, m1, 3.0f, -0.3f, 193.0f, 0, 3.0f, -kPi + 0.3f},
        {"8 and the left", 8, 5, m1, 3.0f, -2.0f, -193.0f, 0, 3.0f, -kPi + 2.0f},
        {"8 not inside", 8, 5, m1, 3.0f, -0.3f, 191.0f, 0, 3.0f, -0.3f},
        {"9 accelerates", 9, 5, m1, 3.0f, kUp, 0.0f, 0, 3.1f, kUp},
        {"14 accelerates", 14, 5, m1, 3.0f, kUp, 0.0f, 0, 3.1f, kUp},
        {"14 not once taken", 14, 5, m2, 3.0f, kUp, 0.0f, 0, 3.0f, kUp},
        {"10 brakes", 10, 19, m1, 3.0f, kUp, 0.0f, 0, 2.78f, kUp},
        {"10 ends at age 20", 10, 20, m1, 3.0f, kUp, 0.0f, 1, 2.78f, kUp},
        {"10 ends at age 20 even when taken", 10, 20, m2, 3.0f, kUp, 0.0f, 1, 3.0f, kUp},
        {"11 brakes hard", 11, 10, m1, 3.0f, kUp, 0.0f, 0, 2.05f, kUp},
        {"11 down to 0.2", 11, 10, m1, 1.0f, kUp, 0.0f, 0, 0.2f, kUp},
        {"11 not when stopped", 11, 10, m1, 0.0f, kUp, 0.0f, 0, 0.0f, kUp},
        {"11 and off again at 120", 11, 120, m1, 0.2f, kUp, 0.0f, 0, 0.4f, kUp},
        {"16 bends up", 16, 5, m1, 3.0f, 0.0f, 0.0f, 0, 3.1f, kUp * 0.05f},
        {"16 not once taken", 16, 5, m2, 3.0f, 0.0f, 0.0f, 0, 3.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerInf* p = Start({{ShtRecord{}}});
        ASSERT_NE(p, nullptr);
        ShotInf* s = FireOne(p, 0, kFrom);
        ASSERT_NE(s, nullptr);
        // What firing set is overwritten, so the result depends on the row alone and not on the
        // default record.
        s->age.Set(c.age);
        s->mode = c.mode;
        s->motion.SetSpeed(c.speed);
        s->motion.SetAngle(c.angle);
        s->motion.position.x = c.x;
        EXPECT_EQ(RunUpdate(*s, c.index), c.result);
        EXPECT_NEAR(s->motion.speed, c.speedAfter, 1e-5f);
        EXPECT_NEAR(s->motion.angle, mathNormalizeAngle(c.angleAfter), 1e-5f);
        Remove();
    }
}

// Each update turns the shot by 8% of the remaining angle to its target, and the size of that
// angle decides whether it slows, holds its speed or gains. From age 60 the turning stops.
TEST_F(ShotBehaviourTest, HomingMissilesTurnUntilAge60ThenOnlyAccelerate) {
    struct Case {
        const char* name;
        FVector enemyAt;
        bool hittable;
        int age;
        float speed, angle;
        float speedAfter, angleAfter;
        bool keepsTarget;
    };
    // From (0, 310) kNear lies at -pi/4.
    const Case cases[] = {
        {"far off its course: slows, down to 4", kNear, true, 10, 4.1f, kHalfPi, 4.0f,
         kHalfPi + mathAngleDiff(-kPi / 4.0f, kHalfPi) * 0.08f, true},
        {"nearly on course: speeds up, up to 16", kNear, true, 10, 15.9f, -kPi / 4.0f + 0.1f, 16.0f,
         -kPi / 4.0f + 0.1f - 0.1f * 0.08f, true},
        {"in between: turns only", kNear, true, 10, 8.0f, -0.4f, 8.0f,
         -0.4f + (-kPi / 4.0f + 0.4f) * 0.08f, true},
        {"from age 60 no more turning", kNear, true, 60, 30.0f, 0.0f, 30.2f, 0.0f, true},
        {"no target within 256", FVector(0.0f, -100.0f, 0.0f), true, 10, 15.95f, 0.0f, 16.0f, 0.0f,
         false},
        {"a target it may not hit is dropped", kNear, false, 10, 8.0f, 0.0f, 8.1f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerInf* p = Start({{ShtRecord{}}}, c.enemyAt);
        ASSERT_NE(p, nullptr);
        if (!c.hittable) enemy->data.flags |= EnemyDataInf::kFlagNoShotDamage;
        ShotInf* s = FireOne(p, 0, kFrom);
        ASSERT_NE(s, nullptr);
        s->age.Set(c.age);
        s->motion.SetSpeed(c.speed);
        s->motion.SetAngle(c.angle);
        EXPECT_EQ(RunUpdate(*s, 1), 0);
        EXPECT_NEAR(s->motion.speed, c.speedAfter, 1e-5f);
        EXPECT_NEAR(s->motion.angle, mathNormalizeAngle(c.angleAfter), 1e-5f);
        EXPECT_EQ(s->target, c.keepsTarget ? enemy->GetID() : EnemyID());
        // Once taken, it is left alone.
        s->mode = ShotInf::kModeTaken;
        const float speed = s->motion.speed;
        RunUpdate(*s, 1);
        EXPECT_EQ(s->motion.speed, speed);
        Remove();
    }
}

// The enemy stands 10 below the shot and 100 to either side, which meets both conditions at once.
// Running both sides checks that the dash takes its direction from the enemy's side.
TEST_F(ShotBehaviourTest, AnAmbushWaitsBesideAnEnemyThenDashesAtIt) {
    for (float enemyX : {100.0f, -100.0f}) {
        SCOPED_TRACE(enemyX);
        PlayerInf* p = Start({{ShtRecord{}}}, FVector(enemyX, 320.0f, 0.0f));
        ASSERT_NE(p, nullptr);
        ShotInf* s = FireOne(p, 0, kFrom);
        ASSERT_NE(s, nullptr);
        // Cleared so that the 2 read below must have been sent by the stop.
        s->sprite.GetSprt()->pendingInterrupt = 0;
        // Level with it (within 16) and 16 or more beside it: it stops.
        RunUpdate(*s, 3);
        EXPECT_EQ(s->Phase(), 1u);
        EXPECT_EQ(Pending(*s), 2);
        EXPECT_EQ(s->motion.speed, 0.0f);
        EXPECT_EQ(s->targetPos.x, enemyX);
        // Four frames later it dashes towards where the enemy was.
        for (int i = 0; i < 3; ++i) RunUpdate(*s, 3);
        EXPECT_EQ(s->Phase(), 1u);
        RunUpdate(*s, 3);
        EXPECT_EQ(s->Phase(), 2u);
        EXPECT_EQ(s->motion.speed, 14.0f);
        // The dash is purely sideways: the enemy's 10 units of height difference do not tilt it.
        // Pi and -pi are the same direction, so the expected value goes through the same
        // normalisation as the shot's angle.
        EXPECT_FLOAT_EQ(s->motion.angle, enemyX > 0.0f ? 0.0f : mathNormalizeAngle(-kPi));
        Remove();
    }
    // Not level, or too close beside it: it flies on.
    for (FVector at : {FVector(100.0f, 327.0f, 0.0f), FVector(15.0f, 310.0f, 0.0f)}) {
        // Each position breaks one condition by a single unit: 327 is 17 below the shot's 310, and
        // 15 across is too close although it is level. The shot keeps its phase and its speed of
        // 10.
        PlayerInf* p = Start({{ShtRecord{}}}, at);
        ASSERT_NE(p, nullptr);
        ShotInf* s = FireOne(p, 0, kFrom);
        RunUpdate(*s, 3);
        EXPECT_EQ(s->Phase(), 0u);
        EXPECT_EQ(s->motion.speed, 10.0f);
        Remove();
    }
}

TEST_F(ShotBehaviourTest, DriftRedrawsItsWobbleEvery30Frames) {
    PlayerInf* p = Start({{ShtRecord{}}});
    ASSERT_NE(p, nullptr);
    ShotInf* s = FireOne(p, 0, kFrom);
    ASSERT_NE(s, nullptr);
    randGameplay().Seed(99);
    RandInf seed = randGameplay();
    // The turn is drawn before the push. Swapping the two in the behaviour would give the same
    // final state but different wobble values.
    const float turn = seed.GetSigned() * kDeg;
    const float push = seed.GetSigned() * 0.2f;
    RunUpdate(*s, 12);
    EXPECT_FLOAT_EQ(s->wobble[0], turn);
    EXPECT_FLOAT_EQ(s->wobble[1], push);
    EXPECT_FLOAT_EQ(s->motion.angle, kUp + turn);
    EXPECT_FLOAT_EQ(s->motion.speed, 10.0f + push);
    // Between redraws the same wobble applies; a slow shot is not slowed.
    s->age.Set(1);
    // At age 1 no redraw is due, so this hand-set push stays in place. It is negative and the shot
    // is already slow at 1.5, so the speed must not change.
    s->wobble[1] = -0.1f;
    s->motion.SetSpeed(1.5f);
    RunUpdate(*s, 12);
    EXPECT_EQ(s->motion.speed, 1.5f);
    EXPECT_EQ(seed.state, randGameplay().state);
}

TEST_F(ShotBehaviourTest, AStretchingShotDragsItsHitObjectBehindIt) {
    PlayerInf* p = Start({{ShtRecord{}}});
    ASSERT_NE(p, nullptr);
    ShotInf* s = FireOne(p, 0, kFrom);
    ASSERT_NE(s, nullptr);
    // Set on the shot after its hit object was made, so finding 17 on the hit object below shows
    // that the update passes the damage on.
    s->damage = 17;
    // Facing right puts the stretch on the x axis alone. The velocity is recalculated here because
    // no motion step does it for a directly run behaviour.
    s->motion.SetAngle(0.0f);
    s->motion.CalcVelocity();
    EXPECT_EQ(RunUpdate(*s, 13), 0);
    EXPECT_FLOAT_EQ(s->motion.speed, 10.1f);
    HitInf* h = s->hitId.Get();
    ASSERT_NE(h, nullptr);
    // Without a stretching child it is 16 long, its centre 8 behind.
    EXPECT_FLOAT_EQ(h->motion.position.x, s->motion.position.x - 8.0f);
    EXPECT_FLOAT_EQ(h->width, 16.0f);
    EXPECT_FLOAT_EQ(h->height, 28.0f);
    EXPECT_EQ(h->damage, 17);
    // At this age the behaviour asks for the shot's end by returning 1, where the first run
    // returned 0.
    s->age.Set(130);
    EXPECT_EQ(RunUpdate(*s, 13), 1);
}

TEST_F(ShotBehaviourTest, ASlashStopsStepsForwardThenCancelsBullets) {
    ShtRecord r;
    r.delay = 5;
    PlayerInf* p = Start({{r}});
    ASSERT_NE(p, nullptr);
    ShotInf* s = FireOne(p, 0, kFrom);
    ASSERT_NE(s, nullptr);
    // Forward is then +x, so the step can be read from the x position alone.
    s->motion.SetAngle(0.0f);
    struct Frame {
        int age;
        bool stopped;
        float x;  // moved by this frame
        int cancels;
    };
    // The ages sit on the edges of each stage, counted from the delay of 5. It freezes at 5, steps
    // 4 units at ages from 6 to 15, and cancels bullets and lasers from 15 to 24. Age 15 does
    // both, so the two stages overlap by one frame.
    const Frame frames[] = {{4, false, 0.0f, 0}, {5, true, 0.0f, 0},  {6, true, 4.0f, 0},
                            {14, true, 4.0f, 0}, {15, true, 4.0f, 1}, {16, true, 0.0f, 1},
                            {24, true, 0.0f, 1}, {25, true, 0.0f, 0}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.age);
        s->age.Set(f.age);
        const float x = s->motion.position.x;
        // The counters are zeroed for each row, so they show the cancels of this one update and
        // not a running total.
        hooks.bulletRectCancels = hooks.laserRectCancels = 0;
        RunUpdate(*s, 15);
        // The frozen flag stops ordinary motion, so the 4 units a frame are added to the position
        // by the behaviour itself.
        EXPECT_EQ((s->motion.flags & MotionInf::kFrozen) != 0, f.stopped);
        EXPECT_FLOAT_EQ(s->motion.position.x - x, f.x);
        EXPECT_EQ(hooks.bulletRectCancels, f.cancels);
        EXPECT_EQ(hooks.laserRectCancels, f.cancels);
    }
    EXPECT_EQ(s->motion.speed, 0.0f);
}

// Each case delivers one hit directly and checks what it leaves behind: the generators used, the
// shot's new state, sparks and an explosion's hit object. The two generators are counted apart,
// because a presentation draw must not disturb the gameplay sequence.
TEST_F(ShotBehaviourTest, HitBehaviours) {
    AddSparkEffects();
    struct Case {
        const char* name;
        int index;
        int gameplayDraws, effectDraws;
        bool defaultHit;  // slowed and its own hit object gone
        bool explodes;    // a circle of hit left in its place
        float growth;     // of that circle
        int duration, interval;
        float speedAfter;
        bool spark;
    };
    // The default hit cuts the speed to an eighth, 10 / 8 = 1.25, while the explosions set their
    // own. Behaviour 6 takes the circle's growth from the record's parameter, 0.75, where 4 and 10
    // use 1.0.
    const Case cases[] = {
        {"1 a spark back and the default hit", 1, 5, 0, true, false, 0, 0, 0, 1.25f, true},
        {"4 explodes", 4, 0, 0, false, true, 1.0f, 16, 2, 0.3f, false},
        {"5 the default hit with a sound", 5, 0, 0, true, false, 0, 0, 0, 1.25f, false},
        {"6 explodes by the parameter", 6, 0, 0, false, true, 0.75f, 20, 4, 2.0f, false},
        {"7 a spark of the effect generator", 7, 0, 1, true, false, 0, 0, 0, 1.25f, true},
        {"8 a growing spark", 8, 0, 4, true, false, 0, 0, 0, 1.25f, true},
        {"9 the default hit", 9, 0, 0, true, false, 0, 0, 0, 1.25f, false},
        {"10 explodes", 10, 0, 0, false, true, 1.0f, 16, 2, 0.3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShtRecord r;
        r.damage = 21;
        r.param = 0.75f;
        r.hitBehaviour = c.index;
        PlayerInf* p = Start({{r}});
        ASSERT_NE(p, nullptr);
        ShotInf* s = FireOne(p, 0, kFrom);
        ASSERT_NE(s, nullptr);
        HitCtrlInf* hits = gameGetHitCtrl(0);
        EffectInf* effect = gameGetEffectInf(0);
        SprtGroupInf* group = effect->GetAnmGroup(EffectInf::kGroupEffect);
        const int sprites = group->createdCount;
        // Remembered now because the hit clears the shot's own handle. The explosion's circle is
        // the next hit object made, so it is found below under this ID plus one.
        const uint32_t ownHit = s->hitId.id;
        s->sprite.GetSprt()->pendingInterrupt = 0;
        randGameplay().Seed(5);
        randPresentation().Seed(6);
        RandInf game = randGameplay(), present = randPresentation();
        const FVector2 size(30.0f, 30.0f);
        EXPECT_EQ(s->OnHit(FVector(0.0f, 250.0f, 0.0f), &size, 0.0f, 0.0f), 21);
        // Only the number of draws matters here, not what they are used for, so the copies are
        // simply stepped forward as often as the row says.
        for (int i = 0; i < c.gameplayDraws; ++i) game.Next();
        for (int i = 0; i < c.effectDraws; ++i) present.Next();
        EXPECT_EQ(game.state, randGameplay().state);
        EXPECT_EQ(present.state, randPresentation().state);
        EXPECT_EQ(s->mode, ShotInf::kModeTaken);
        EXPECT_TRUE(s->hitId.IsNone());
        EXPECT_EQ(Pending(*s), 1);
        EXPECT_FLOAT_EQ(s->motion.speed, c.speedAfter);
        EXPECT_EQ(group->createdCount, sprites + (c.spark ? 1 : 0));
        // The shot's own hit object is gone in either case, so the one left after an explosion
        // must be the circle.
        ASSERT_EQ(hits->CountLive(), c.explodes ? 1 : 0);
        if (c.explodes) {
            HitInf* circle = hits->FindHit(HitID(ownHit + 1));
            ASSERT_NE(circle, nullptr);
            HitInf& h = *circle;
            EXPECT_EQ(h.GetShape(), HitInf::kShapeCircle);
            EXPECT_EQ(h.radius, 24.0f);
            EXPECT_EQ(h.radiusGrowth, c.growth);
            EXPECT_EQ(h.life.current, c.duration);
            EXPECT_EQ(h.hitInterval, c.interval);
            EXPECT_EQ(h.damage, 21);
            EXPECT_NE(h.flags & HitInf::kKillCredit, 0u);
            EXPECT_FLOAT_EQ(h.motion.position.x, s->motion.position.x);
        }
        Remove();
    }
    // The spawner was made once before the loop and shared by the cases, so it is deleted after
    // the last one.
    EffectInf::DeleteForSide(0);
}

// ---------------------------------------------------------------------------
// Beams

class BeamTest : public ShotBehaviourTest {
  protected:
    // A linked beam on slot 3 started by fire behaviour 8 and run by update
    // behaviour `update`, fired from the player at (0, 400).
    ShotInf* FireBeam(int update, int holdFrames, int hit = 2) {
        // Kind 2 with a link slot is what lets the tests look the beam up through LinkedBeam(3).
        // With an offset of -10 and the player at y 400, the beam starts at y 390.
        ShtRecord r;
        r.kind = 2;
        r.linkSlot = 3;
        r.fireBehaviour = 8;
        r.updateBehaviour = update;
        r.hitBehaviour = hit;
        r.holdFrames = holdFrames;
        r.offsetY = -10.0f;
        r.damage = 6;
        r.speed = 0.0f;
        r.sparkScript = 1;
        // Group 1 holds a beam for option 1.
        ShtRecord forOption = r;
        // Source 1 is the option at index 0. The option cases below switch the stone's group
        // between this one, which has a record for it, and group 0, which has none.
        forOption.source = 1;
        forOption.linkSlot = 4;
        player = Start({{r}, {forOption}});
        // A gtest ASSERT can't be used in a function that returns a value, so failure is passed on
        // as null and the callers assert on it.
        if (player == nullptr) return nullptr;
        // The player is moved before firing, since the beam is set up from this position.
        player->SetPos(0.0f, 400.0f);
        return FireOne(player, 0, player->pos);
    }
    PlayerInf* player = nullptr;
};

// After 28 frames the length is 28 * 18 = 504, still below 512, so one more step takes it to 522,
// where growth stops. The 40 frames run well past that to show that it holds.
TEST_F(BeamTest, ABeamGrowsBy18WhileBelow512SoSettlesAt522) {
    for (int update : {4, 5}) {
        SCOPED_TRACE(update);
        ShotInf* s = FireBeam(update, 1000);
        ASSERT_NE(s, nullptr);
        // Behaviour 5 ends its beam once the stone's attack is over, so the attack has to count as
        // running during the growth.
        hooks.stoneState = 1;
        HitInf* h = s->hitId.Get();
        ASSERT_NE(h, nullptr);
        float length = 0.0f;
        for (int frame = 0; frame < 40; ++frame) {
            ASSERT_EQ(s->Update(), 0);
            if (length < 512.0f) length += 18.0f;
            ASSERT_EQ(s->hitW, length) << frame;
        }
        EXPECT_EQ(s->hitW, 522.0f);
        EXPECT_EQ(h->width, 522.0f);
        SprtInf* sp = s->sprite.GetSprt();
        EXPECT_EQ(sp->fvars[0], 522.0f);
        // The second sprite variable is the length relative to 512, so it goes slightly above 1
        // for a settled beam.
        EXPECT_FLOAT_EQ(sp->fvars[1], 522.0f / 512.0f);
        // At the player's position plus the offset, its hit object reaching
        // out half its length along it.
        const float y = player->pos.y - 10.0f;
        EXPECT_FLOAT_EQ(s->motion.position.y, y);
        EXPECT_FLOAT_EQ(h->motion.position.y, y - 261.0f);
        EXPECT_EQ(s->mode, ShotInf::kModeSteered);
        Remove();
    }
}

// Each update closes 0.4 of the gap to the record's angle, so an offset of 0.5 shrinks to 0.3. A
// tiny gap is closed at once: a 0.4 step from 0.0005 would leave 0.0003, which the comparison with
// kUp would reject.
TEST_F(BeamTest, ABeamTurnsTowardsItsRecordsAngle) {
    ShotInf* s = FireBeam(4, 1000);
    ASSERT_NE(s, nullptr);
    s->motion.SetAngle(kUp + 0.5f);
    RunUpdate(*s, 4);
    EXPECT_FLOAT_EQ(s->motion.angle, kUp + 0.5f - 0.5f * 0.4f);
    s->motion.SetAngle(kUp + 0.0005f);
    RunUpdate(*s, 4);
    EXPECT_FLOAT_EQ(s->motion.angle, kUp);
}

// Each case fires a fresh beam, changes one or more conditions and runs a single update. Behaviour
// 4 watches the player and the main attack; behaviour 5 follows the stone's attack instead. Both
// end on a dialogue, a missing enemy controller or an idle cycle without hold frames.
TEST_F(BeamTest, BeamsEndAsTheirConditionsSay) {
    struct Case {
        const char* name;
        int update;
        int holdFrames;
        std::function<void(ShotInf&)> change;
        bool ends;
    };
    const Case cases[] = {
        {"4 held by its hold frames", 4, 100, [](ShotInf&) {}, false},
        {"4 without hold frames while the cycle is idle", 4, 0, [](ShotInf&) {}, true},
        {"4 without hold frames while the cycle runs", 4, 0,
         [](ShotInf& s) { s.ctrl->shotTimer.Set(3); }, false},
        {"4 past its hold frames", 4, 100, [](ShotInf& s) { s.age.Set(100); }, true},
        {"4 the player dying", 4, 100, [this](ShotInf&) { player->state = PlayerInf::kDying; },
         true},
        {"4 the player in its hit window", 4, 100,
         [this](ShotInf&) { player->state = PlayerInf::kHitWindow; }, true},
        {"4 the options rebuilt", 4, 100,
         [](ShotInf& s) { s.ctrl->flags |= ShotCtrlInf::kFlagOptionsRebuilt; }, true},
        {"4 a dialogue", 4, 100, [this](ShotInf&) { hooks.msgActive = true; }, true},
        {"4 no enemy controller", 4, 100, [](ShotInf&) { EnemyCtrlInf::DeleteForSide(0); }, true},
        {"4 the main attack firing", 4, 100, [this](ShotInf&) { hooks.mainAttackFiring = true; },
         true},
        // An option's beam lasts while the stone's group holds a beam for it.
        {"4 an option's beam the stone's group still fires", 4, 100,
         [this](ShotInf& s) {
             // The beam was fired as the player's own and is handed to the option by hand, so this
             // case and the next differ only in the stone's group.
             s.option = player->OptionAt(0);
             hooks.shotGroup = 1;
         },
         false},
        {"4 an option's beam the stone's group no longer fires", 4, 100,
         [this](ShotInf& s) {
             s.option = player->OptionAt(0);
             hooks.shotGroup = 0;
         },
         true},
        {"5 while the attack runs", 5, 0,
         [this](ShotInf& s) {
             hooks.stoneState = 1;
             s.ctrl->shotTimer.Set(3);
         },
         false},
        {"5 past its hold frames it goes on", 5, 100,
         [this](ShotInf& s) {
             // An age of 500 against 100 hold frames and a dying player would each end a beam of
             // behaviour 4. Behaviour 5 must ignore both while the attack runs.
             hooks.stoneState = 1;
             s.age.Set(500);
             player->state = PlayerInf::kDying;
         },
         false},
        {"5 the attack over", 5, 100, [this](ShotInf&) { hooks.stoneState = 0; }, true},
        {"5 without hold frames while the cycle is idle", 5, 0,
         [this](ShotInf&) { hooks.stoneState = 1; }, true},
        {"5 a dialogue", 5, 100,
         [this](ShotInf&) {
             hooks.stoneState = 1;
             hooks.msgActive = true;
         },
         true},
        {"5 no enemy controller", 5, 100,
         [this](ShotInf&) {
             hooks.stoneState = 1;
             EnemyCtrlInf::DeleteForSide(0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back for every case, because a dialogue or main attack left on by an earlier one
        // would end the next beam for the wrong reason.
        hooks.msgActive = hooks.mainAttackFiring = false;
        hooks.stoneState = 0;
        ShotInf* s = FireBeam(c.update, c.holdFrames);
        ASSERT_NE(s, nullptr);
        c.change(*s);
        s->sprite.GetSprt()->pendingInterrupt = 0;
        // The result is 0 even for a beam that ends: ending releases it from its slot and drops
        // its hit object, but the shot itself lives on for a while as taken.
        ASSERT_EQ(RunUpdate(*s, c.update), 0);
        EXPECT_EQ(s->mode, c.ends ? ShotInf::kModeTaken : ShotInf::kModeSteered);
        EXPECT_EQ(s->hitId.IsNone(), c.ends);
        EXPECT_EQ(Pending(*s), c.ends ? 1 : 0);
        EXPECT_EQ(player->shots.LinkedBeam(3), c.ends ? nullptr : s);
        // An ended beam still follows, but grows no more.
        if (c.ends) {
            const float length = s->hitW;
            RunUpdate(*s, c.update);
            EXPECT_EQ(s->hitW, length);
        }
        Remove();
    }
}

TEST_F(BeamTest, ABeamHitTrimsItToItsTarget) {
    struct Case {
        const char* name;
        FVector target;
        bool rect;
        float length, objectWidth;
    };
    // The beam leaves (0, 390) straight up, 16 across.
    const float off = std::hypot(300.0f, 190.0f);
    // For the rectangle on the line, half its height plus half the beam's thickness is 16 + 8 =
    // 24, so its lower edge lies at 224 and the beam gets 390 - 224 + 8 = 174. The circle's edge
    // is at 200 + 10 + 8 = 218, giving 172 + 8 = 180. Off the line, the length is the distance to
    // the centre less 24, about 331, and the hit object is 16 longer.
    const Case cases[] = {
        // The rectangle enlarged by the beam's thickness: its bottom at 224.
        {"a rectangle on its line", FVector(0.0f, 200.0f, 0.0f), true, 166.0f + 8.0f, 174.0f},
        {"a rectangle off its line", FVector(300.0f, 200.0f, 0.0f), true, off - 24.0f,
         off - 24.0f + 16.0f},
        // A circle of radius 10 grown by half the thickness.
        {"a circle on its line", FVector(0.0f, 200.0f, 0.0f), false, 172.0f + 8.0f, 180.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShotInf* s = FireBeam(4, 1000);
        ASSERT_NE(s, nullptr);
        // Thirty updates bring the beam to its full 522, longer than any of the expected lengths,
        // so the hit has to shorten it.
        for (int i = 0; i < 30; ++i) s->Update();
        s->sprite.GetSprt()->pendingInterrupt = 0;
        const FVector2 size(32.0f, 32.0f);
        HitInf* h = s->hitId.Get();
        ASSERT_NE(h, nullptr);
        // A null size makes the target a circle, with the last argument as its radius; for the
        // rectangles the expected lengths come from the size alone.
        s->OnHit(c.target, c.rect ? &size : nullptr, 0.0f, 10.0f);
        EXPECT_NEAR(s->hitW, c.length, 1e-3f);
        EXPECT_NEAR(h->width, c.objectWidth, 1e-3f);
        // The first touch shows on its sprite.
        EXPECT_EQ(s->beamTouch, 1);
        EXPECT_EQ(s->beamShowHit, 1);
        EXPECT_EQ(Pending(*s), 2);
        Remove();
    }
}

// The hit is delivered by hand after each update, so the beam's short length in the first frames
// plays no part and the rhythm depends on its age alone.
TEST_F(BeamTest, ABeamDealsEvery4FramesAndSparksEvery2) {
    for (int hit : {2, 3}) {
        SCOPED_TRACE(hit);
        ShotInf* s = FireBeam(4, 1000, hit);
        ASSERT_NE(s, nullptr);
        // A beam's sparks are made in the player's own sprite group, so the counting is done there
        // and not in the effect spawner's group.
        SprtGroupInf* anm = player->GetAnm();
        std::vector<int32_t> dealt;
        std::vector<int> sparks;
        for (int frame = 0; frame < 8; ++frame) {
            ASSERT_EQ(s->Update(), 0);
            // Read after the update and just before the hit, so the difference counts sprites made
            // by the hit itself.
            const int before = anm->createdCount;
            const FVector2 size(32.0f, 32.0f);
            dealt.push_back(s->OnHit(FVector(0.0f, 100.0f, 0.0f), &size, 0.0f, 0.0f));
            sparks.push_back(anm->createdCount - before);
        }
        // Ages 1..8 after each update; behaviour 3 deals on every fresh age.
        if (hit == 2) {
            // Behaviour 2 deals its 6 at ages divisible by 4 and sparks at even ages, so ages 4
            // and 8 do both. Between them the hit returns 0.
            EXPECT_EQ(dealt, (std::vector<int32_t>{0, 0, 0, 6, 0, 0, 0, 6}));
            EXPECT_EQ(sparks, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
        } else {
            EXPECT_EQ(dealt, std::vector<int32_t>(8, 6));
            EXPECT_EQ(sparks, std::vector<int>(8, 0));
        }
        // A frame without a touch turns the touch picture off again.
        s->sprite.GetSprt()->pendingInterrupt = 0;
        // The loop ended with a hit, so the first of these updates still follows a touch. The
        // second is the first with no touch before it, and sends interrupt 3 to undo the 2 sent
        // when the touch began.
        s->Update();
        s->Update();
        EXPECT_EQ(s->beamShowHit, 0);
        EXPECT_EQ(Pending(*s), 3);
        Remove();
    }
}

}  // namespace
