// Hit objects: lifetime and hit rhythm, the shape pairs, the damage rules of
// one frame (one hit per enemy, cap, callback, probe, limit, score), the
// enemy feed, handles, the pool spilling onto the heap and id wrapping.
#include "bullet/hit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "core/func.h"
#include "core/memctrl.h"
#include "core/timer.h"
#include "enemy/enemyctl.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "pack/arc_mngr.h"
#include "player/player.h"
#include "support/archive_builder.h"
#include "support/null_platform_test.h"
#include "tools/format/ecl_builder.h"

namespace {

struct Drop {
    FVector pos;
    int32_t amount;
    int32_t kind;
};

struct FakeHooks : HitCtrlHooks {
    bool ticked = true;
    int32_t limit = INT32_MAX;
    int32_t bomb = 0;
    int32_t shotDamage = -1;
    std::vector<int32_t> shotCalls;
    std::function<void()> duringShot;
    std::vector<Drop> drops;

    bool PlayerTicked(int) override { return ticked; }
    int32_t DamageLimit(int) override { return limit; }
    int32_t BombDamage(int, const FVector&, const FVector2*) override { return bomb; }
    void AccumulateItemDrop(const FVector& pos, int32_t amount, int32_t kind) override {
        drops.push_back({pos, amount, kind});
    }
    int32_t OwnerShotDamage(int32_t shot, const FVector&, const FVector2*, float, float) override {
        shotCalls.push_back(shot);
        if (duringShot) duringShot();
        return shotDamage;
    }
};

const FVector kTarget{0.0f, 100.0f, 0.0f};
const FVector kFarAway{1000.0f, 1000.0f, 0.0f};
constexpr float kTargetRadius = 4.0f;

class HitObjTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        g_funcCtrl = &funcs;
        g_gameState = GameStateInf();
        g_hitCtrlHooks = &hooks;
        ctrl = HitCtrlInf::Create(0);
        ASSERT_NE(ctrl, nullptr);
    }
    void TearDown() override {
        HitCtrlInf::DeleteForSide(1);
        HitCtrlInf::DeleteForSide(0);
        g_hitCtrlHooks = nullptr;
        gameSpeed = 1.0f;
        funcs.Shutdown();
        g_funcCtrl = nullptr;
        NullPlatformTest::TearDown();
    }

    // A circle over the target, alive for `duration` frames.
    HitID Over(int32_t damage, int32_t duration = 100) {
        return ctrl->AddCircle(kTarget, 8.0f, 0.0f, duration, damage);
    }
    int32_t Ask(EnemyID target = EnemyID(), int* flag = nullptr, FVector* pos = nullptr,
                int probe = 0) {
        return ctrl->CalcDamage(kTarget, nullptr, 0.0f, kTargetRadius, flag, pos, probe, target);
    }
    uint64_t Score() { return g_gameState.stats.status[0].GetScore(); }

    FuncCtrlInf funcs;
    FakeHooks hooks;
    HitCtrlInf* ctrl = nullptr;
};

TEST_F(HitObjTest, ManagerRegistersInItsSideAndStepsOnceEnabled) {
    EXPECT_EQ(gameGetHitCtrl(0), ctrl);
    ASSERT_NE(ctrl->calcEntry, nullptr);
    EXPECT_EQ(ctrl->calcEntry->priority, HitCtrlInf::kCalcPriority);

    const HitID id = Over(1, 2);
    funcs.RunCalc();  // registered disabled: nothing ages
    EXPECT_NE(ctrl->FindHit(id), nullptr);

    GameModuleRow row;
    hitFillModuleRow(row);
    row.enable(0);
    funcs.RunCalc();
    funcs.RunCalc();
    EXPECT_EQ(ctrl->FindHit(id), nullptr);
    EXPECT_EQ(ctrl->CountLive(), 0);

    row.destroy(0);
    ctrl = nullptr;
    EXPECT_EQ(gameGetHitCtrl(0), nullptr);
}

// Made after the manager's step in frame 0; the enemy asks once per frame.
TEST_F(HitObjTest, LifetimeAndHitIntervalDecideTheFramesThatHit) {
    struct Case {
        int32_t duration;
        int32_t interval;
        std::vector<int> hitFrames;
        int liveAfter;  // objects left after 8 frames
    };
    const Case cases[] = {
        {0, 1, {0}, 0},
        {1, 1, {0}, 0},
        {3, 1, {0, 1, 2}, 0},
        {5, 2, {1, 3}, 0},  // counts 5, 4, 3, 2, 1: the even ones
        {9999999, 3, {0, 3, 6}, 1},
        {5, 0, {}, 0},  // an interval of 0 never hits
    };
    for (const Case& c : cases) {
        const HitID id = Over(10, c.duration);
        ctrl->FindHit(id)->SetHitInterval(c.interval);
        std::vector<int> hits;
        for (int frame = 0; frame < 8; ++frame) {
            if (Ask() > 0) hits.push_back(frame);
            ctrl->Calc();
        }
        EXPECT_EQ(hits, c.hitFrames) << "duration " << c.duration << " interval " << c.interval;
        EXPECT_EQ(ctrl->CountLive(), c.liveAfter) << "duration " << c.duration;
        HitID(id).Remove();
    }
}

TEST_F(HitObjTest, StepMovesGrowsAndAges) {
    const HitID circle = ctrl->AddCircle({10.0f, 20.0f, 0.0f}, 64.0f, 8.0f, 50, 1);
    HitInf* h = ctrl->FindHit(circle);
    ASSERT_NE(h, nullptr);
    MotionInf m;
    m.position = {10.0f, 20.0f, 0.0f};
    m.SetSpeed(2.0f);
    m.SetAngle(0.0f);
    h->SetArea(m);
    ctrl->Calc();
    EXPECT_EQ(h->radius, 72.0f);
    EXPECT_EQ(h->motion.position.x, 12.0f);
    EXPECT_EQ(h->life.current, 49);

    // Half game speed: the life loses half a frame per step.
    gameSpeed = 0.5f;
    ctrl->Calc();
    ctrl->Calc();
    EXPECT_EQ(h->life.current, 48);
}

TEST_F(HitObjTest, ShapePairs) {
    struct Case {
        const char* name;
        bool circle;  // the object's shape
        float at;     // the object's x; the target sits at x = 0
        bool rectTarget;
        bool hit;
    };
    // Objects: a 10 x 10 square or a circle of radius 3. Targets: a 10 x 10
    // square or a circle of radius 2, centred at (0, 100).
    const Case cases[] = {
        {"square, square target sharing a side", false, 10.0f, true, true},
        {"square, square target apart", false, 10.5f, true, false},
        {"square, circle target touching", false, 7.0f, false, true},
        {"square, circle target apart", false, 7.5f, false, false},
        {"circle, square target touching", true, 8.0f, true, true},
        {"circle, square target apart", true, 8.5f, true, false},
        {"circle, circle target touching", true, 5.0f, false, true},
        {"circle, circle target apart", true, 5.01f, false, false},
    };
    const FVector2 square{10.0f, 10.0f};
    for (const Case& c : cases) {
        const FVector at{c.at, 100.0f, 0.0f};
        HitID id = c.circle ? ctrl->AddCircle(at, 3.0f, 0.0f, 10, 7)
                            : ctrl->AddRect(at, 10.0f, 10.0f, 0.0f, 10, 7);
        const int32_t got = ctrl->CalcDamage(kTarget, c.rectTarget ? &square : nullptr, 0.0f, 2.0f,
                                             nullptr, nullptr, 0, EnemyID());
        EXPECT_EQ(got, c.hit ? 7 : 0) << c.name;
        id.Remove();
    }

    // Any other shape never hits.
    HitInf* odd = ctrl->FindHit(Over(7));
    odd->flags = (odd->flags & ~HitInf::kShapeMask) | (2u << HitInf::kShapeShift);
    EXPECT_EQ(Ask(), 0);
}

TEST_F(HitObjTest, EachObjectHitsOneEnemyOncePerFrame) {
    Over(10);
    Over(5);
    const EnemyID a(0x0001), b(0x0002);
    EXPECT_EQ(Ask(a), 15);
    EXPECT_EQ(Ask(a), 0);  // the same enemy asking again
    EXPECT_EQ(Ask(b), 15);
    EXPECT_EQ(Ask(), 15);  // no target: the rule does not apply
    EXPECT_EQ(Ask(), 15);
    ctrl->Calc();
    EXPECT_EQ(Ask(a), 15);  // cleared by the step
}

TEST_F(HitObjTest, ReportFlagAndHitPosition) {
    int flag = -1;
    FVector pos{-1.0f, -1.0f, -1.0f};
    ctrl->AddCircle({1.0f, 100.0f, 0.0f}, 8.0f, 0.0f, 10, 3);
    EXPECT_EQ(Ask(EnemyID(), &flag, &pos), 3);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(pos, FVector(1.0f, 100.0f, 0.0f));

    Over(4).SetReportFlag();
    ctrl->AddCircle({2.0f, 100.0f, 0.0f}, 8.0f, 0.0f, 10, 5);
    EXPECT_EQ(Ask(EnemyID(), &flag, &pos), 12);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(pos, FVector(2.0f, 100.0f, 0.0f));  // the last counted object

    // With nothing reporting, a bomb's direct damage sets it.
    ctrl->FindHit(HitID(2))->SetReportFlag(false);
    hooks.bomb = 1;
    EXPECT_EQ(Ask(EnemyID(), &flag), 13);
    EXPECT_EQ(flag, 1);
}

TEST_F(HitObjTest, CapEndsTheObjectAtTheHitThatFindsItReached) {
    HitID id = Over(100);
    HitInf* h = id.Get();
    h->SetDamageCap(300);
    std::vector<int32_t> frames;
    for (int i = 0; i < 6; ++i) {
        frames.push_back(Ask());
        ctrl->Calc();
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{100, 100, 100, 100, 0, 0}));
    EXPECT_EQ(id.Get(), nullptr);
    EXPECT_EQ(id, HitID());         // the stale handle was zeroed
    EXPECT_EQ(h->GetDealt(), 400);  // pool memory stays readable
}

// Objects beyond the pool are freed when they end; neither the cap nor a
// callback that ends objects may leave the damage pass reading freed memory
// (the sanitizer build catches it).
TEST_F(HitObjTest, HeapObjectsEndingDuringTheDamagePass) {
    for (int i = 0; i < HitCtrlInf::kPoolSize; ++i) {
        ctrl->AddCircle(kFarAway, 1.0f, 0.0f, 100, 1);
    }
    HitID capped = Over(50);
    HitID shot = Over(20);
    HitID next = Over(30);
    ASSERT_TRUE(capped.id & HitID::kHeapBit);
    ASSERT_TRUE(next.id & HitID::kHeapBit);
    capped.Get()->SetDamageCap(50);
    shot.Get()->SetCallback(HitInf::kCallbackOwnerShot);
    shot.Get()->SetOwnerShot(77);
    hooks.shotDamage = 60;

    FVector pos;
    EXPECT_EQ(Ask(EnemyID(), nullptr, &pos), 50 + 60 + 30);
    ctrl->Calc();
    // The shot ends its own object and the one after it from its callback.
    hooks.duringShot = [&] {
        HitID(shot).Remove();
        HitID(next).Remove();
    };
    EXPECT_EQ(Ask(EnemyID(), nullptr, &pos), 50 + 60);
    EXPECT_EQ(hooks.shotCalls, (std::vector<int32_t>{77, 77}));
    EXPECT_EQ(ctrl->FindHit(capped), nullptr);
    EXPECT_EQ(ctrl->FindHit(shot), nullptr);
    EXPECT_EQ(ctrl->FindHit(next), nullptr);
    EXPECT_EQ(ctrl->CountLive(), HitCtrlInf::kPoolSize);
}

TEST_F(HitObjTest, OwnerShotCallback) {
    struct Case {
        int32_t shotDamage;
        int probe;
        int32_t expected;
        size_t calls;
    };
    const Case cases[] = {
        {250, 0, 250, 1},
        {0, 0, 0, 1},    // 0 replaces the damage too
        {-1, 0, 40, 1},  // negative keeps the object's own
        {250, 1, 40, 0},
    };
    for (const Case& c : cases) {
        HitID id = Over(40);
        id.Get()->SetCallback(HitInf::kCallbackOwnerShot);
        hooks.shotDamage = c.shotDamage;
        hooks.shotCalls.clear();
        EXPECT_EQ(Ask(EnemyID(), nullptr, nullptr, c.probe), c.expected) << c.shotDamage;
        EXPECT_EQ(hooks.shotCalls.size(), c.calls);
        EXPECT_EQ(id.Get()->GetDealt(), c.probe ? 0 : 40);
        id.Remove();
    }
}

TEST_F(HitObjTest, LimitAndScore) {
    struct Case {
        int32_t damage;
        int32_t limit;
        int probe;
        int32_t expected;
        uint64_t scoreTens;
    };
    const Case cases[] = {
        {5, INT32_MAX, 0, 5, 1},       // 5 / 10 + 10 = 10 points
        {900, INT32_MAX, 0, 900, 10},  // 100 points
        {900, 500, 0, 500, 6},         // paid on the limit: 60 points
        {900, INT32_MAX, 1, 900, 0},   // a probe pays nothing
    };
    for (const Case& c : cases) {
        HitID id = Over(c.damage);
        hooks.limit = c.limit;
        const uint64_t before = Score();
        EXPECT_EQ(Ask(EnemyID(), nullptr, nullptr, c.probe), c.expected) << c.damage;
        EXPECT_EQ(Score() - before, c.scoreTens) << c.damage;
        id.Remove();
    }
    const uint64_t before = Score();
    EXPECT_EQ(Ask(), 0);
    EXPECT_EQ(Score(), before);
}

TEST_F(HitObjTest, DroppedFrameOfThePlayerTouchesNothing) {
    HitID id = Over(10);
    hooks.ticked = false;
    EXPECT_EQ(Ask(EnemyID(5)), 0);
    EXPECT_EQ(id.Get()->GetDealt(), 0);
    hooks.ticked = true;
    EXPECT_EQ(Ask(EnemyID(5)), 10);  // the last target was not set
}

TEST_F(HitObjTest, WithoutHooksTheSidesPlayerDecides) {
    g_hitCtrlHooks = nullptr;
    Over(10);
    EXPECT_EQ(Ask(), 10);  // no player: every frame counts, no limit

    PlayerInf* player = MemCtrlInf::New<PlayerInf>("test PlayerInf");
    ASSERT_NE(player, nullptr);
    g_gameState.sides[0].player.Set(player);
    g_gameState.BindStatus(0);
    player->stateTimer.Set(3);
    EXPECT_EQ(Ask(), std::min(10, player->GetShotSet()));
    player->stateTimer.previous = player->stateTimer.current;  // a dropped frame
    EXPECT_EQ(Ask(), 0);
    g_gameState.sides[0].DeletePlayer();
}

TEST_F(HitObjTest, HandlesResolveThroughSideZero) {
    HitID id = ctrl->AddRect({1.0f, 2.0f, 0.0f}, 4.0f, 4.0f, 7.0f, 10, 1);
    HitInf* h = id.Get();
    ASSERT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(h->angle, mathNormalizeAngle(7.0f));
    id.SetPos({5.0f, 6.0f, 0.0f});
    EXPECT_EQ(h->motion.position, FVector(5.0f, 6.0f, 0.0f));
    EXPECT_EQ(id.SetReportFlag(), id);
    EXPECT_TRUE(h->flags & HitInf::kReport);

    HitID copy = id;
    id.Remove();
    EXPECT_FALSE(h->IsLive());
    EXPECT_EQ(h->id, HitID());
    EXPECT_EQ(copy.SetReportFlag(), HitID());
    EXPECT_TRUE(copy.IsNone());
    copy.SetPos({9.0f, 9.0f, 0.0f});  // no-ops on a handle that no longer resolves
    copy.Remove();
    h->Remove();  // removing twice is harmless
    EXPECT_EQ(ctrl->CountLive(), 0);
    EXPECT_EQ(HitID().Get(), nullptr);
}

TEST_F(HitObjTest, PoolSpillsOntoTheHeap) {
    std::vector<HitID> pooled;
    for (int i = 0; i < HitCtrlInf::kPoolSize; ++i) pooled.push_back(Over(1));
    for (const HitID& id : pooled) EXPECT_FALSE(id.id & HitID::kHeapBit);

    HitID spilled = Over(1);
    EXPECT_TRUE(spilled.id & HitID::kHeapBit);
    EXPECT_EQ(spilled.id & 0xFFFFu, 257u);
    ASSERT_NE(spilled.Get(), nullptr);
    EXPECT_EQ(Ask(), HitCtrlInf::kPoolSize + 1);
    // The heap bit tells a serial's two objects apart; other bits name none.
    EXPECT_EQ(ctrl->FindHit(HitID(257u)), nullptr);
    EXPECT_EQ(ctrl->FindHit(HitID(pooled[0].id | HitID::kHeapBit)), nullptr);
    EXPECT_EQ(ctrl->FindHit(HitID(pooled[0].id | 0x10000u)), nullptr);
    EXPECT_EQ(ctrl->FindHit(HitID(spilled.id | 0x80000000u)), nullptr);
    EXPECT_EQ(ctrl->FindHit(pooled[0]), pooled[0].Get());

    spilled.Remove();  // freed (the sanitizer build would report a leak)
    pooled[10].Remove();
    const HitID reused = Over(1);
    EXPECT_FALSE(reused.id & HitID::kHeapBit);
    EXPECT_EQ(ctrl->CountLive(), HitCtrlInf::kPoolSize);

    // Spilled objects still alive when the manager goes are freed with it.
    Over(1);
    Over(1);
}

TEST_F(HitObjTest, IdsWrapPastSerialsStillInUse) {
    const HitID first = Over(1);  // keeps serial 1
    EXPECT_EQ(first.id, 1u);
    HitID last;
    for (uint32_t serial = 2; serial <= 0xFFFF; ++serial) {
        last = Over(1);
        ASSERT_EQ(last.id, serial);
        last.Remove();
    }
    // 65535 wraps to 1, which the first object still holds: it is passed over.
    EXPECT_EQ(Over(1).id, 2u);
    EXPECT_EQ(Over(1).id, 3u);
}

// The second side's ids start at 65537 (the side's counter): its first object,
// the ones after it, those beyond the pool and the serials after a wrap are
// all found by id, and ids of the same serial on the other side are not.
TEST_F(HitObjTest, SideOneFindsEveryIdItHandsOut) {
    HitCtrlInf* side1 = HitCtrlInf::Create(1);
    ASSERT_NE(side1, nullptr);
    EXPECT_EQ(gameGetHitCtrl(1), side1);
    const HitID first = side1->AddCircle(kTarget, 8.0f, 0.0f, 100, 1);
    EXPECT_EQ(first.id, 0x10001u);
    ASSERT_NE(side1->FindHit(first), nullptr);
    EXPECT_EQ(side1->FindHit(first)->side, 1);
    EXPECT_EQ(side1->FindHit(HitID(1u)), nullptr);
    EXPECT_EQ(ctrl->FindHit(first), nullptr);  // side 0 holds no such object
    std::vector<HitID> ids{first};
    for (int i = 1; i <= HitCtrlInf::kPoolSize; ++i)
        ids.push_back(side1->AddCircle(kTarget, 8.0f, 0.0f, 100, 1));
    EXPECT_EQ(ids[1].id, 2u);
    EXPECT_TRUE(ids.back().id & HitID::kHeapBit);
    for (const HitID& id : ids) {
        SCOPED_TRACE(id.id);
        HitInf* h = side1->FindHit(id);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->id, id);
    }
    EXPECT_EQ(side1->CountLive(), HitCtrlInf::kPoolSize + 1);
    EXPECT_EQ(side1->CalcDamage(kTarget, nullptr, 0.0f, kTargetRadius, nullptr, nullptr, 0, {}),
              HitCtrlInf::kPoolSize + 1);
    // After a wrap serial 1 is free, as the first object still holds 65537.
    for (size_t i = 1; i < ids.size(); ++i) side1->FindHit(ids[i])->Remove();
    HitID made;
    do {
        made = side1->AddCircle(kTarget, 8.0f, 0.0f, 100, 1);
        side1->FindHit(made)->Remove();
    } while ((made.id & 0xFFFFu) != 0xFFFFu);
    const HitID wrapped = side1->AddCircle(kTarget, 8.0f, 0.0f, 100, 1);
    EXPECT_EQ(wrapped.id, 2u) << "serial 1 shares its slot with 65537";
    EXPECT_EQ(side1->FindHit(wrapped)->id, wrapped);
    EXPECT_EQ(side1->FindHit(first)->id, first);
    side1->FindHit(first)->Remove();
    EXPECT_EQ(side1->FindHit(first), nullptr);
    EXPECT_EQ(side1->FindHit(wrapped)->id, wrapped);
    HitCtrlInf::DeleteForSide(1);
    EXPECT_EQ(gameGetHitCtrl(1), nullptr);
}

// The enemy the damage lands on: a small controller with one script.
class HitObjEnemyTest : public HitObjTest {
  protected:
    void SetUp() override {
        HitObjTest::SetUp();
        EclFile file;
        file.Add("stay").Frame(0).Wait(0, 100000).Return();
        archive.Add("hitenemy.ecl", file.Build());
        ASSERT_TRUE(g_arcMngr.Open(archive.Write().c_str()));
        ASSERT_NE(EnemyCtrlInf::Create(0, "hitenemy.ecl"), nullptr);
        EnemyArgInf args;
        args.position = kTarget;
        enemy = gameGetEnemyCtrl(0)->Spawn("stay", args, nullptr);
        ASSERT_NE(enemy, nullptr);
    }
    void TearDown() override {
        EnemyCtrlInf::DeleteForSide(0);
        g_arcMngr.Close();
        HitObjTest::TearDown();
    }

    TestArchive archive;
    EnemyInf* enemy = nullptr;
};

TEST_F(HitObjEnemyTest, CountedHitsFeedTheItemDropAndKillCredit) {
    ctrl->AddCircle({10.0f, 100.0f, 0.0f}, 12.0f, 0.0f, 10, 30);
    ctrl->AddCircle({0.0f, 120.0f, 0.0f}, 30.0f, 0.0f, 10, 20);
    EXPECT_EQ(Ask(enemy->GetID()), 50);
    ASSERT_EQ(hooks.drops.size(), 2u);
    EXPECT_EQ(hooks.drops[0].amount, 30);  // the running total each time
    EXPECT_EQ(hooks.drops[1].amount, 50);
    EXPECT_EQ(hooks.drops[0].pos, FVector(5.0f, 100.0f, 0.0f));  // halfway to the target
    EXPECT_EQ(hooks.drops[1].pos, FVector(0.0f, 110.0f, 0.0f));
    EXPECT_EQ(hooks.drops[0].kind, HitCtrlInf::kDropItemKind);
    EXPECT_FALSE(enemy->data.aux & EnemyDataInf::kAuxKillCredit);

    // A stone enemy counts ten times; the kill credit comes from bit 6.
    ctrl->Calc();
    hooks.drops.clear();
    enemy->data.state |= EnemyDataInf::kStateStone;
    ctrl->FindHit(HitID(2))->SetKillCredit(true);
    EXPECT_EQ(Ask(enemy->GetID()), 50);
    ASSERT_EQ(hooks.drops.size(), 2u);
    EXPECT_EQ(hooks.drops[1].amount, 500);
    EXPECT_TRUE(enemy->data.aux & EnemyDataInf::kAuxKillCredit);

    // Without a target there is no enemy to feed.
    hooks.drops.clear();
    EXPECT_EQ(Ask(), 50);
    EXPECT_TRUE(hooks.drops.empty());
}

TEST_F(HitObjEnemyTest, ProbeMarksTargetsFeedsAndRemovesCappedObjects) {
    HitID reporting = Over(30).SetReportFlag();
    HitID capped = Over(10);
    capped.Get()->SetDamageCap(0);  // already reached
    capped.Get()->SetKillCredit(true);

    int flag = 0;
    EXPECT_EQ(Ask(enemy->GetID(), &flag, nullptr, 1), 40);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(hooks.drops.size(), 2u);
    EXPECT_TRUE(enemy->data.aux & EnemyDataInf::kAuxKillCredit);
    EXPECT_EQ(ctrl->FindHit(capped), nullptr);
    EXPECT_EQ(reporting.Get()->GetDealt(), 0);

    // The normal call of the same frame: the probed objects skip this enemy.
    EXPECT_EQ(Ask(enemy->GetID(), &flag), 0);
    EXPECT_EQ(flag, 0);
}

}  // namespace
