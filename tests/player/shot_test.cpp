// The player's shot holder and its shots: the fire button's two cycles and
// what stops them, which records of a group fire, a shot's set-up, its
// frame, the default hit, shots beyond the pool and the linked beams.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "core/rand.h"
#include "player/shot_fixture.h"

namespace {

using Fires = std::vector<std::pair<int, int>>;

// (k mod 15, k mod 120) for the frames from `first` on, `n` of them.
Fires Counts(int first, int n) {
    Fires out;
    for (int k = first; k < first + n; ++k) out.emplace_back(k % 15, k % 120);
    return out;
}

TEST_F(ShotTest, TheFireButtonRunsTheTwoCycles) {
    struct Case {
        const char* name;
        std::function<bool(int)> held;  // by frame
        int frames;
        Fires fires;
        int longCount;  // the 120-frame cycle's count at the end (-1 idle)
    };
    Fires twoTaps = Counts(0, 15);
    for (int k = 20; k < 35; ++k) twoTaps.emplace_back(k - 20, k);
    const Case cases[] = {
        // One frame fires the whole cycle and starts the long one, which
        // also runs to its end.
        {"a tap", [](int f) { return f == 0; }, 119, Counts(0, 15), 119},
        {"a tap, long after", [](int f) { return f == 0; }, 125, Counts(0, 15), -1},
        // Held, count 14 and count 0 fall on consecutive frames, and the
        // long cycle goes round from 119 to 0.
        {"held", [](int) { return true; }, 250, Counts(0, 250), 10},
        // A second tap while the long cycle runs keeps its count.
        {"two taps", [](int f) { return f == 0 || f == 20; }, 40, twoTaps, 40},
        {"never", [](int) { return false; }, 30, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerInf* p = Start({{ShtRecord{}}});
        ASSERT_NE(p, nullptr);
        hooks.fires.clear();
        for (int f = 0; f < c.frames; ++f) {
            Hold(c.held(f) ? uint32_t{kButtonShot} : 0u);
            p->Calc();
            EXPECT_EQ((p->shots.flags & ShotCtrlInf::kFlagFireHeld) != 0, c.held(f)) << f;
        }
        EXPECT_EQ(hooks.fires, c.fires);
        EXPECT_EQ(p->shots.longTimer.current, c.longCount);
        Remove();
    }
}

TEST_F(ShotTest, NothingFiresInTheFirst20FramesAfterAResetOrAClear) {
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        PlayerInf* p = Start({{ShtRecord{}}});
        ASSERT_NE(p, nullptr);
        if (clear) {
            p->shots.ClearAll();
        } else {
            p->ResetForStage();
        }
        hooks.fires.clear();
        Hold(kButtonShot);
        Frames(p, ShotCtrlInf::kStartFrames);
        EXPECT_TRUE(hooks.fires.empty());
        p->Calc();
        EXPECT_EQ(hooks.fires, Counts(0, 1));
        Remove();
    }
}

TEST_F(ShotTest, SuppressionsStopARunningCycle) {
    struct Case {
        const char* name;
        std::function<void(PlayerInf*)> on, off;
        bool longStops;  // the long cycle is stopped too
    };
    const Case cases[] = {
        {"a dialogue", [this](PlayerInf*) { hooks.msgActive = true; },
         [this](PlayerInf*) { hooks.msgActive = false; }, true},
        {"no live enemy", [](PlayerInf*) { gameGetEnemyCtrl(0)->Clear(); },
         [this](PlayerInf*) { AddEnemyAt(FVector()); }, true},
        {"no enemy controller", [](PlayerInf*) { EnemyCtrlInf::DeleteForSide(0); },
         [this](PlayerInf*) { AddEnemy(); }, true},
        {"the second character's bomb",
         [](PlayerInf* p) { p->playerFlags |= PlayerInf::kFlagSecondBomb; },
         [](PlayerInf* p) { p->playerFlags &= ~PlayerInf::kFlagSecondBomb; }, true},
        // A player that is not alive stops only the short cycle, and the
        // long one stands still.
        {"the hit window", [](PlayerInf* p) { p->state = PlayerInf::kHitWindow; },
         [](PlayerInf* p) { p->state = PlayerInf::kAlive; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerInf* p = Start({{ShtRecord{}}});
        ASSERT_NE(p, nullptr);
        p->deathbombWindow = 1000;
        hooks.fires.clear();
        Hold(kButtonShot);
        Frames(p, 5);
        ASSERT_EQ(hooks.fires, Counts(0, 5));
        c.on(p);
        Frames(p, 3);
        EXPECT_EQ(hooks.fires.size(), 5u);
        EXPECT_FALSE(p->shots.IsCycleRunning());
        EXPECT_EQ(p->shots.longTimer.current, c.longStops ? -1 : 5);
        c.off(p);
        hooks.fires.clear();
        p->Calc();
        // Both cycles start again from 0, or the long one goes on.
        EXPECT_EQ(hooks.fires, (Fires{{0, c.longStops ? 0 : 5}}));
        Remove();
    }
}

TEST_F(ShotTest, TheStonesDropTheirShotsOfPositionsLeftOnlyWhileTheCycleIsIdle) {
    PlayerInf* p = Start({{ShtRecord{}}});
    ASSERT_NE(p, nullptr);
    hooks.stoneShotClears.clear();
    Hold(kButtonShot);
    p->Calc();
    Hold(0);
    Frames(p, 15);
    // "All" while the cycle is idle after the frame's fire control.
    std::vector<bool> expected(14, false);
    expected.push_back(true);
    expected.push_back(true);
    EXPECT_EQ(hooks.stoneShotClears, expected);
}

TEST_F(ShotTest, RecordsFireByPeriodAndPhase) {
    struct Case {
        int8_t period, phase, period2, phase2;
        int a, b;
        bool fires;
    };
    const Case cases[] = {
        {0, 5, 0, 0, 3, 7, true},   // period 0 always fires
        {0, 0, 4, 1, 3, 6, true},   // the second period is not consulted then
        {3, 1, 0, 0, 4, 0, true},   // a mod 3 = 1
        {3, 1, 0, 0, 5, 0, false},  //
        {3, 0, 0, 0, 0, 0, true},   //
        {4, 2, 6, 1, 2, 7, true},   // with a second period b decides: 7 mod 6 = 1
        {4, 2, 6, 1, 2, 8, false},  // even though a matches
        {4, 2, 6, 1, 3, 13, true},  // and a need not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.period) << "/" << int(c.phase) << " " << int(c.period2) << "/"
                     << int(c.phase2) << " a " << c.a << " b " << c.b);
        ShtRecord plain, r;
        r.period = c.period;
        r.phase = c.phase;
        r.period2 = c.period2;
        r.phase2 = c.phase2;
        r.damage = 77;
        PlayerInf* p = Start({{plain}, {plain, r, plain}});
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->shots.Fire(c.a, c.b, 1), 0);
        std::vector<int32_t> ids;
        for (ShotInf* s : Live(p)) ids.push_back(s->recordId);
        // Index n counts every record, fired or not.
        const std::vector<int32_t> expected = c.fires ? std::vector<int32_t>{0x100, 0x101, 0x102}
                                                      : std::vector<int32_t>{0x100, 0x102};
        EXPECT_EQ(ids, expected);
        Remove();
    }
    // Groups that are absent or beyond the table fire nothing.
    PlayerInf* p = Start({{ShtRecord{}}});
    ASSERT_NE(p, nullptr);
    for (int g : {1, 159, 400, -1}) p->shots.Fire(0, 0, g);
    EXPECT_EQ(p->shots.CountActive(), 0);
}

TEST_F(ShotTest, SetUpPlacesAimsAndArmsTheShot) {
    const float up = -kHalfPi;
    struct Case {
        const char* name;
        ShtRecord record;
        bool focused;
        bool small;
        FVector at;               // after set-up (before the first update)
        float angle, speed;       // NaN: computed from the seed below
        int32_t damage;           // with the option bonus
        float hitW, hitH, scale;  // hit size and the sprite's second scale
    };
    auto rec = [](auto change) {
        ShtRecord r;
        r.damage = 40;
        r.offsetX = 3.0f;
        r.offsetY = -5.0f;
        r.speed = 10.0f;
        change(r);
        return r;
    };
    const FVector from(20.0f, 300.0f, 0.0f);
    const FVector option(-40.0f, 280.0f, 0.0f);  // option slot 1's position
    const float nan = std::nanf("");
    const Case cases[] = {
        // The first update brings it to source + offset.
        {"from the given position", rec([](ShtRecord&) {}), false, false,
         FVector(23.0f, 305.0f, 0.0f), up, 10.0f, 40, 8.0f, 16.0f, 1.1f},
        {"kind 4 starts there", rec([](ShtRecord& r) { r.kind = 4; }), false, false,
         FVector(23.0f, 295.0f, 0.0f), up, 10.0f, 40, 8.0f, 16.0f, 1.1f},
        {"kind 6 too", rec([](ShtRecord& r) { r.kind = 6; }), false, false,
         FVector(23.0f, 295.0f, 0.0f), up, 10.0f, 40, 8.0f, 16.0f, 1.1f},
        {"kind 7 does not", rec([](ShtRecord& r) { r.kind = 7; }), false, false,
         FVector(23.0f, 305.0f, 0.0f), up, 10.0f, 40, 8.0f, 16.0f, 1.1f},
        // Source 6 is the origin; every non-zero source takes the bonus.
        {"from the origin", rec([](ShtRecord& r) { r.source = 6; }), false, false,
         FVector(3.0f, 5.0f, 0.0f), up, 10.0f, 40 + 40 * 25 / 100, 8.0f, 16.0f, 1.1f},
        // Unfocused the blue bonus (25 %), focused the red one (50 %).
        {"from an option", rec([](ShtRecord& r) { r.source = 2; }), false, false,
         FVector(-37.0f, 285.0f, 0.0f), up, 10.0f, 50, 8.0f, 16.0f, 1.1f},
        {"from an option, focused", rec([](ShtRecord& r) { r.source = 2; }), true, false,
         FVector(-37.0f, 285.0f, 0.0f), up, 10.0f, 60, 8.0f, 16.0f, 1.1f},
        {"small shots", rec([](ShtRecord&) {}), false, true, FVector(23.0f, 305.0f, 0.0f), up,
         10.0f, 40, 8.0f * 0.8f, 16.0f * 0.8f, 0.8f},
        {"a linked beam keeps its scale", rec([](ShtRecord& r) { r.kind = 2; }), false, true,
         FVector(23.0f, 305.0f, 0.0f), up, 10.0f, 40, 8.0f * 0.8f, 16.0f * 0.8f, 1.0f},
        // Special angles: 995 takes the option's aim, 1000 spreads it.
        {"angle 995 from an option", rec([](ShtRecord& r) { r.source = 2, r.angle = 995.0f; }),
         false, false, FVector(nan, nan, 0.0f), 0.5f, 10.0f, 50, 8.0f, 16.0f, 1.1f},
        {"angle 1000 from an option", rec([](ShtRecord& r) { r.source = 2, r.angle = 1000.0f; }),
         false, false, FVector(nan, nan, 0.0f), nan, nan, 50, 8.0f, 16.0f, 1.1f},
        {"angle 1000 from the player", rec([](ShtRecord& r) { r.angle = 1000.0f; }), false, false,
         FVector(nan, nan, 0.0f), mathNormalizeAngle(1000.0f), 10.0f, 40, 8.0f, 16.0f, 1.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerInf* p = Start({{c.record}});
        ASSERT_NE(p, nullptr);
        PlayerStatusInf& status = g_gameState.stats.status[0];
        status.SetRedBonus(50);
        status.SetBlueBonus(25);
        PlayerOptionInf& o = *p->OptionAt(1);
        o.current =
            IVector2{static_cast<int32_t>(option.x * 128), static_cast<int32_t>(option.y * 128)};
        o.angle = Angle(0.5f);
        p->focused = c.focused;
        if (c.small) p->shots.flags |= ShotCtrlInf::kFlagSmallShots;
        randGameplay().Seed(7);
        RandInf seed = randGameplay();
        ShotInf* s = FireOne(p, 0, from);
        ASSERT_NE(s, nullptr);
        float angle = c.angle, speed = c.speed;
        if (std::isnan(angle)) {
            angle = mathNormalizeAngle(0.5f + seed.GetSigned() * (kPi / 12.0f));
            speed = seed.GetSigned() * 2.0f + 10.0f;
        }
        EXPECT_FLOAT_EQ(s->motion.angle, angle);
        EXPECT_FLOAT_EQ(s->motion.speed, speed);
        if (!std::isnan(c.at.x)) {
            EXPECT_NEAR(s->motion.position.x, c.at.x, 1e-4f);
            EXPECT_NEAR(s->motion.position.y, c.at.y, 1e-4f);
        }
        EXPECT_EQ(s->mode, ShotInf::kModeSteered);
        EXPECT_EQ(s->age.current, 0);
        EXPECT_EQ(s->damage, c.damage);
        EXPECT_FLOAT_EQ(s->hitW, c.hitW);
        EXPECT_FLOAT_EQ(s->hitH, c.hitH);
        EXPECT_EQ((s->flags & ShotInf::kFlagFocused) != 0, c.focused);
        EXPECT_NE(s->flags & ShotInf::kFlagHitFollows, 0u);
        // Every non-zero source names its option slot, even the origin's 6.
        const int source = c.record.source;
        EXPECT_EQ(s->option, source != 0 ? p->OptionAt(source - 1) : nullptr);
        SprtInf* sp = s->sprite.GetSprt();
        ASSERT_NE(sp, nullptr);
        EXPECT_FLOAT_EQ(sp->scale2.x, c.scale);
        EXPECT_FLOAT_EQ(sp->ownerOffset.x, s->motion.position.x);
        // Its hit object: the rectangle at the shot, owned by it, crediting kills.
        HitInf* h = s->hitId.Get();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->callback, HitInf::kCallbackOwnerShot);
        EXPECT_EQ(h->ownerShot, static_cast<int32_t>(s->id));
        EXPECT_NE(h->flags & HitInf::kKillCredit, 0u);
        EXPECT_EQ(h->life.current, 9999999);
        EXPECT_EQ(h->damage, c.damage);
        EXPECT_FLOAT_EQ(h->width, c.hitW);
        EXPECT_FLOAT_EQ(h->height, c.hitH);
        Remove();
    }
}

TEST_F(ShotTest, AShotMovesByItsRecordAndFollowsWithItsHitObject) {
    ShtRecord r;
    r.angleStep = 0.1f;
    r.speedStep = 0.5f;
    r.life = 3;
    PlayerInf* p = Start({{r}});
    ASSERT_NE(p, nullptr);
    ShotInf* s = FireOne(p, 0, FVector(0.0f, 300.0f, 0.0f));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Update(), 0);
    EXPECT_NEAR(s->motion.position.y, 310.0f + 10.5f * std::sin(-kHalfPi + 0.1f), 5e-3f);
    EXPECT_FLOAT_EQ(s->motion.angle, -kHalfPi + 0.1f);
    EXPECT_FLOAT_EQ(s->motion.speed, 10.5f);
    HitInf* h = s->hitId.Get();
    ASSERT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(h->motion.position.x, s->motion.position.x);
    EXPECT_FLOAT_EQ(h->motion.position.y, s->motion.position.y);
    EXPECT_FLOAT_EQ(h->angle, s->motion.angle);
    EXPECT_EQ(s->age.current, 1);
    // At the end of its life its sprite is told, once.
    s->Update();
    s->Update();
    ASSERT_EQ(s->age.current, 3);
    s->sprite.GetSprt()->pendingInterrupt = 0;
    s->Update();
    EXPECT_EQ(s->sprite.GetSprt()->pendingInterrupt, 1);
    EXPECT_EQ(s->age.current, -998);
    // Taken over, the record no longer steers it.
    s->mode = ShotInf::kModeTaken;
    s->Update();
    EXPECT_FLOAT_EQ(s->motion.speed, 12.0f);
    // Without its sprite it goes.
    s->sprite.Delete();
    EXPECT_EQ(s->Update(), -1);
    EXPECT_EQ(p->shots.CountActive(), 0);
    EXPECT_EQ(h->id, HitID());  // its hit object went with it
}

TEST_F(ShotTest, OffScreenShotsGoOnlyFromAge15AndNeverKinds2And8) {
    struct Case {
        int8_t kind;
        int releasedAt;  // update that releases it (0: none in 40)
    };
    const Case cases[] = {{0, 15}, {7, 15}, {2, 0}, {8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        ShtRecord r;
        r.kind = c.kind;
        r.speed = 0.0f;
        PlayerInf* p = Start({{r}});
        ASSERT_NE(p, nullptr);
        // Wholly above the playfield from the start.
        ShotInf* s = FireOne(p, 0, FVector(0.0f, -300.0f, 0.0f));
        ASSERT_NE(s, nullptr);
        s->sprite.GetSprt()->SetOriginMode(1);  // on a playfield layer
        int released = 0;
        for (int u = 0; u < 40 && released == 0; ++u) {
            if (s->Update() != 0) released = u;
        }
        EXPECT_EQ(released, c.releasedAt);
        Remove();
    }
    // Inside the playfield it stays.
    PlayerInf* p = Start({{ShtRecord{}}});
    ASSERT_NE(p, nullptr);
    ShotInf* s = FireOne(p, 0, FVector(0.0f, 200.0f, 0.0f));
    ASSERT_NE(s, nullptr);
    s->sprite.GetSprt()->SetOriginMode(1);
    s->motion.SetSpeed(0.0f);
    for (int u = 0; u < 30; ++u) ASSERT_EQ(s->Update(), 0);
}

TEST_F(ShotTest, TheDefaultHitSlowsTheShotAndTakesItsHitObject) {
    for (bool pierce : {false, true}) {
        SCOPED_TRACE(pierce);
        PlayerInf* p = Start({{ShtRecord{}}});
        ASSERT_NE(p, nullptr);
        ShotInf* s = FireOne(p, 0, FVector(0.0f, 300.0f, 0.0f));
        ASSERT_NE(s, nullptr);
        s->pierce = pierce;
        s->damage = 33;
        const HitID hit = s->hitId;
        EXPECT_EQ(s->GetDamage(), 33);
        EXPECT_EQ(s->mode, pierce ? ShotInf::kModeSteered : ShotInf::kModeTaken);
        EXPECT_FLOAT_EQ(s->motion.speed, pierce ? 10.0f : 10.0f / 8.0f);
        EXPECT_FLOAT_EQ(s->motion.position.z, pierce ? 0.0f : 0.1f);
        EXPECT_EQ(s->sprite.GetSprt()->pendingInterrupt, pierce ? 0 : 1);
        EXPECT_EQ(s->hitId.IsNone(), !pierce);
        EXPECT_EQ(HitID(hit).Get() == nullptr, !pierce);
        // It flies on slowly, unsteered, until its sprite ends.
        EXPECT_EQ(s->Update(), 0);
        EXPECT_EQ(p->shots.CountActive(), 1);
        Remove();
    }
}

// Through the game's own hooks: an enemy area struck by a shot's hit object
// takes what the shot's hit gives.
TEST_F(ShotTest, TheGamesHitObjectsReachTheirShots) {
    ShtRecord plain, exploding;
    plain.damage = 12;
    exploding.damage = 30;
    exploding.hitBehaviour = 4;
    PlayerInf* p = Start({{plain}, {exploding}});
    ASSERT_NE(p, nullptr);
    HitCtrlInf* hits = gameGetHitCtrl(0);
    // Stone 5's cap of 51 lets both through.
    g_gameState.stats.status[0].SetStoneLevel(kStoneNormal, 5);
    const FVector at(0.0f, 200.0f, 0.0f);
    ShotInf* s = FireOne(p, 0, at);
    ASSERT_NE(s, nullptr);
    s->Update();
    const FVector2 size(32.0f, 32.0f);
    int flag = 0;
    FVector hitPos;
    EXPECT_EQ(hits->CalcDamage(s->motion.position, &size, 0.0f, 0.0f, &flag, &hitPos, 0, EnemyID()),
              12);
    EXPECT_EQ(s->mode, ShotInf::kModeTaken);  // the default hit
    EXPECT_EQ(hits->CountLive(), 0);
    // A hit behaviour answers instead: the explosion replaces the shot's
    // own object with a growing circle.
    ShotInf* e = FireOne(p, 1, at);
    ASSERT_NE(e, nullptr);
    e->Update();
    EXPECT_EQ(hits->CalcDamage(e->motion.position, &size, 0.0f, 0.0f, &flag, &hitPos, 0, EnemyID()),
              30);
    EXPECT_TRUE(e->hitId.IsNone());
    EXPECT_EQ(hits->CountLive(), 1);
    // A shot that is gone answers with the object's own damage.
    EXPECT_EQ(playHitHooks().OwnerShotDamage(0x1234, at, &size, 0.0f, 0.0f), -1);
}

TEST_F(ShotTest, ShotsBeyondThePoolCarryTheHoldersSideAndAreFreedOnRelease) {
    PlayerInf* p = Start({{ShtRecord{}}});
    ASSERT_NE(p, nullptr);
    std::vector<uint32_t> ids;
    for (int i = 0; i < ShotCtrlInf::kPoolSize + 2; ++i) {
        ShotInf* s = FireOne(p, 0, FVector(0.0f, 300.0f, 0.0f));
        ASSERT_NE(s, nullptr) << i;
        ids.push_back(s->id);
    }
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[255], 256u);
    EXPECT_EQ(ids[256], ShotInf::kHeapBit | 257u);
    ShotInf* beyond = p->shots.FindById(ids[256]);
    ASSERT_NE(beyond, nullptr);
    EXPECT_TRUE(beyond < p->shots.pool || beyond >= p->shots.pool + ShotCtrlInf::kPoolSize);
    EXPECT_EQ(beyond->side, 0);
    EXPECT_EQ(beyond->ctrl, &p->shots);
    EXPECT_NE(beyond->hitId.Get(), nullptr);
    EXPECT_EQ(p->shots.FindById(0), nullptr);
    // Released, it is freed (the sanitizer sees a leak or a use after free);
    // pool shots go back to the free list.
    beyond->Release();
    EXPECT_EQ(p->shots.FindById(ids[256]), nullptr);
    p->shots.FindById(ids[0])->Release();
    EXPECT_EQ(p->shots.free.next->item, &p->shots.pool[0]);
    // The next one takes the freed pool shot with the next serial.
    ShotInf* next = FireOne(p, 0, FVector());
    EXPECT_EQ(next, &p->shots.pool[0]);
    EXPECT_EQ(next->id, 259u);
    p->shots.ClearAll();
    EXPECT_EQ(p->shots.CountActive(), 0);
}

TEST_F(ShotTest, IdsWrapPastZeroAndSkipOnesStillLive) {
    PlayerInf* p = Start({{ShtRecord{}}});
    ASSERT_NE(p, nullptr);
    ShotInf* keep = FireOne(p, 0, FVector());
    ASSERT_EQ(keep->id, 1u);
    p->shots.stamp = 0xFFFF;
    EXPECT_EQ(FireOne(p, 0, FVector())->id, 0xFFFFu);
    // Serial 0 is never used, and 1 is still live.
    EXPECT_EQ(FireOne(p, 0, FVector())->id, 2u);
}

TEST_F(ShotTest, ALinkedBeamIsRenewedAndItsSlotFreedHoweverItGoes) {
    ShtRecord beam, other;
    beam.kind = other.kind = 2;
    beam.linkSlot = other.linkSlot = 7;
    other.damage = 99;
    PlayerInf* p = Start({{beam}, {other}});
    ASSERT_NE(p, nullptr);
    ShotInf* s = FireOne(p, 0, FVector(0.0f, 300.0f, 0.0f));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(p->shots.LinkedBeam(7), s);
    EXPECT_FLOAT_EQ(s->beamAngle, beam.angle);
    // Fired again while it lives, it takes the new record instead of doubling.
    p->shots.FireAt(1, 0, 0, FVector());
    EXPECT_EQ(p->shots.CountActive(), 1);
    EXPECT_EQ(s->recordId, 0x100);
    EXPECT_EQ(s->Record()->damage, 99);
    // Its sprite gone, it is released and the slot no longer names it.
    s->sprite.Delete();
    EXPECT_EQ(s->Update(), -1);
    EXPECT_EQ(p->shots.LinkedBeam(7), nullptr);
    ShotInf* again = FireOne(p, 0, FVector());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(p->shots.LinkedBeam(7), again);
    EXPECT_EQ(FireOne(p, 1, FVector()), nullptr);  // renewed again
    // A clear empties the table.
    p->shots.ClearAll();
    EXPECT_EQ(p->shots.LinkedBeam(7), nullptr);
    EXPECT_EQ(p->shots.linkInUse[7], 0);
}

TEST_F(ShotTest, TheGameFiresTheMainGroupThenTheFocusGroup) {
    // Through the game's hooks: main stone 1 at level 2 fires group 22,
    // then group 27 unfocused or 32 focused, small shots off.
    std::vector<std::vector<ShtRecord>> groups(40, std::vector<ShtRecord>{});
    for (int g : {22, 27, 32}) {
        ShtRecord r;
        r.damage = static_cast<int16_t>(g);
        groups[g] = {r};
    }
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused);
        PlayerInf* p = Start(groups);
        ASSERT_NE(p, nullptr);
        PlayerStatusInf& status = g_gameState.stats.status[0];
        status.SetStoneLevel(kStoneMain, 1);
        status.SetStoneLevel(kStoneNormal, 1);
        status.SetStoneLevel(kStoneSlow, 1);
        status.SetPower(200);
        ASSERT_EQ(status.GetPowerLevel(), 2);
        p->focused = focused;
        p->shots.flags |= ShotCtrlInf::kFlagSmallShots;
        playHooks().FireStones(*p, 0, 0, 2);
        std::vector<int32_t> damage;
        for (ShotInf* s : Live(p)) damage.push_back(s->damage);
        EXPECT_EQ(damage, (std::vector<int32_t>{22, focused ? 32 : 27}));
        EXPECT_EQ(p->shots.flags & ShotCtrlInf::kFlagSmallShots, 0u);
        EXPECT_EQ(playHooks().StoneShotGroup(*p), focused ? 32 : 27);
        Remove();
    }
}

}  // namespace
