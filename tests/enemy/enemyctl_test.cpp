// The enemy controller: creation with the stage script, spawning by function
// name, the frame walk, the kill-all family, the lookups and the boss slots;
// in a game on the demo data, the player's damage multiplier at the end of
// its frame.
#include "enemy/enemyctl.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/log.h"
#include "enemy/enemy_demo_fixture.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/stage.h"
#include "pack/arc_mngr.h"
#include "player/player.h"
#include "support/archive_builder.h"
#include "support/null_platform_test.h"
#include "tools/demo_run_fixture.h"
#include "tools/format/ecl_builder.h"

namespace {

constexpr const char* kCtlScript = "e4ctl.ecl";

class EnemyCtrlTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        EclFile file;
        file.Add("main").Frame(0).Wait(0, 100000).Return();
        file.Add("stay").Frame(0).Wait(0, 100000).Return();
        file.Add("ondeath").Frame(0).Wait(0, 100000).Return();
        // Returns from its outermost function at its fourth run.
        file.Add("brief").Frame(0).Wait(0, 3).Return();
        archive.Add(kCtlScript, file.Build());
        ASSERT_TRUE(g_arcMngr.Open(archive.Write().c_str()));
        ctrl = EnemyCtrlInf::Create(0, kCtlScript);
        ASSERT_NE(ctrl, nullptr);
    }
    void TearDown() override {
        EnemyCtrlInf::DeleteForSide(0);
        EnemyCtrlInf::DeleteForSide(1);
        g_arcMngr.Close();
        NullPlatformTest::TearDown();
    }

    EnemyInf* Spawn(const char* name = "stay", FVector at = {0.0f, 100.0f, 0.0f},
                    EnemyInf* parent = nullptr) {
        EnemyArgInf a;
        a.position = at;
        return ctrl->Spawn(name, a, parent);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ctrl->Calc();
    }

    TestArchive archive;
    EnemyCtrlInf* ctrl = nullptr;
};

TEST_F(EnemyCtrlTest, CreationFillsTheSideSlotAndAMissingScriptFailsIt) {
    EXPECT_EQ(gameGetEnemyCtrl(0), ctrl);
    EXPECT_EQ(ctrl->enemyLimit, EnemyCtrlInf::kEnemyLimit);
    EXPECT_FALSE(g_log.HasError());

    EXPECT_EQ(EnemyCtrlInf::Create(1, "absent.ecl"), nullptr);
    EXPECT_EQ(gameGetEnemyCtrl(1), nullptr);
    EXPECT_TRUE(g_log.HasError());
}

TEST_F(EnemyCtrlTest, IdsComeFromOneCounterThatSkipsZero) {
    const uint32_t before = EnemyID::Counter();
    EnemyInf* a = Spawn();
    EnemyInf* b = Spawn();
    EXPECT_EQ(a->GetID().id, before);
    EXPECT_EQ(b->GetID().id & 0xFFFFu, ((before & 0xFFFFu) + 1) & 0xFFFFu);

    while ((EnemyID::Counter() & 0xFFFFu) != 0xFFFFu) EnemyID::Advance(0);
    EXPECT_EQ(Spawn()->GetID().id, 0xFFFFu);
    EXPECT_EQ(Spawn()->GetID().id, 1u);
    EnemyID::Advance(1);
    EXPECT_EQ(EnemyID::Counter(), (1u << 16) | 3u);
    EnemyID::Advance(0);

    // A controller's construction advances the counter once.
    const uint32_t held = EnemyID::Counter();
    ASSERT_NE(EnemyCtrlInf::Create(1, kCtlScript), nullptr);
    EXPECT_EQ(EnemyID::Counter(), ((held + 1) & 0xFFFFu));
}

TEST_F(EnemyCtrlTest, TheStageScriptLivesUntilItsOutermostFunctionReturns) {
    EnemyInf* e = Spawn("brief");
    EXPECT_EQ(ctrl->GetEnemyCount(), 1);
    EXPECT_EQ(ctrl->GetBombEnable(), 1);
    EXPECT_EQ(ctrl->FindEnemy(e->GetID()), e);
    // Spawned outside a walk: the first walk only clears its calculated bit.
    Frames(3);
    EXPECT_EQ(ctrl->GetEnemyCount(), 1);
    Frames(1);
    EXPECT_EQ(ctrl->GetEnemyCount(), 0);
    EXPECT_EQ(ctrl->GetBombEnable(), 0);
}

TEST_F(EnemyCtrlTest, AnEnemyWhoseFirstFrameEndsItIsDeletedByTheNextWalk) {
    EnemyInf* e = Spawn("nowhere");
    EXPECT_FALSE(e->mainCtx.HasPosition());
    EXPECT_TRUE(e->IsRemoved());
    Spawn("stay");
    Frames(1);
    EXPECT_EQ(ctrl->GetEnemyCount(), 1);
    EXPECT_EQ(ctrl->GetBombEnable(), 1);
}

// Spawns one enemy from inside the walk, once.
EnemyInf* g_spawnedInWalk = nullptr;
int SpawnOnce(EnemyDataInf& d) {
    if (g_spawnedInWalk == nullptr) {
        g_spawnedInWalk = d.owner->Ctrl()->Spawn("stay", EnemyArgInf{}, d.owner);
    }
    return 0;
}

TEST_F(EnemyCtrlTest, AnEnemySpawnedDuringTheWalkRunsOnceThenSkipsAFrame) {
    g_spawnedInWalk = nullptr;
    EnemyInf* parent = Spawn();
    Frames(1);
    parent->data.frameRoutine = SpawnOnce;
    Frames(1);
    EnemyInf* child = g_spawnedInWalk;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Parent(), parent);
    EXPECT_EQ(ctrl->GetEnemyCount(), 2);
    EXPECT_EQ(child->data.clock.current, 1);  // its first frame, inside the spawn
    Frames(1);
    EXPECT_EQ(child->data.clock.current, 1);  // skipped once
    Frames(1);
    EXPECT_EQ(child->data.clock.current, 2);
}

TEST_F(EnemyCtrlTest, AParentsDeletionRemovesItsChildrenSafely) {
    EnemyInf* parent = Spawn();
    EnemyInf* child = Spawn("stay", {}, parent);
    EnemyInf* grandchild = Spawn("stay", {}, child);
    parent->MarkRemoved();
    Frames(1);
    EXPECT_EQ(ctrl->GetEnemyCount(), 2);
    EXPECT_TRUE(child->IsRemoved());
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_FALSE(grandchild->IsRemoved());
    Frames(1);
    EXPECT_EQ(ctrl->GetEnemyCount(), 1);
    EXPECT_TRUE(grandchild->IsRemoved());
    Frames(1);
    EXPECT_EQ(ctrl->GetEnemyCount(), 0);
}

struct ProtectionCase {
    const char* what;
    uint32_t flags;
    uint32_t state;
    bool killed;
};

TEST_F(EnemyCtrlTest, KillAllSparesProtectedEnemiesUnlessFlaggedKillable) {
    using D = EnemyDataInf;
    const ProtectionCase cases[] = {
        {"plain", 0, 0, true},
        {"hidden", D::kFlagHidden, 0, false},
        {"does not die", D::kFlagNoDeath, 0, false},
        {"no kill-all", D::kFlagNoKillAll, 0, false},
        {"boss", 0, D::kStateBoss, false},
        {"boss, killable", D::kFlagKillable, D::kStateBoss, true},
        {"no kill-all, killable", D::kFlagNoKillAll | D::kFlagKillable, 0, true},
        {"other flags", D::kFlagNoShotDamage | D::kFlagNoContact, D::kStateScroll, true},
    };
    for (const ProtectionCase& c : cases) {
        EnemyInf* e = Spawn();
        e->data.flags = c.flags;
        e->data.state |= c.state;
        e->data.drop.mainItem = 4;
        e->data.killWeight = 3;
        ctrl->KillAll();
        EXPECT_EQ(e->IsRemoved(), c.killed) << c.what;
        if (c.killed) {
            EXPECT_EQ(e->data.drop.mainItem, 0) << c.what;
            EXPECT_EQ(e->data.killWeight, 0) << c.what;
            EXPECT_EQ(e->data.lastHitPos, FVector(0.0f, 192.0f, 0.0f)) << c.what;
            EXPECT_TRUE(e->data.anmSlots.empty()) << c.what;
        }
        ctrl->Clear();
    }
}

TEST_F(EnemyCtrlTest, KillVariantsPickTheirEnemies) {
    const int ondeath = ctrl->GetResource()->FindFunction("ondeath");
    EnemyInf* tagged = Spawn();
    EnemyInf* other = Spawn();
    EnemyInf* stone = Spawn();
    tagged->data.tag = 5;
    stone->data.state |= EnemyDataInf::kStateStone;
    for (EnemyInf* e : {tagged, other, stone}) e->data.deathFunction = ondeath;

    ctrl->KillGroup(5);
    EXPECT_TRUE(tagged->IsRemoved());
    EXPECT_FALSE(other->IsRemoved());
    EXPECT_EQ(tagged->mainCtx.funcIndex, ondeath);  // its death script runs

    ctrl->KillAllButStones();
    EXPECT_TRUE(other->IsRemoved());
    EXPECT_FALSE(stone->IsRemoved());

    int hooked = 0;
    stone->deathHook = [&](EnemyInf*) { return ++hooked; };
    const int before = stone->mainCtx.funcIndex;
    ctrl->KillAllWithoutDeathFunction();
    EXPECT_TRUE(stone->IsRemoved());
    EXPECT_EQ(stone->mainCtx.funcIndex, before);
    EXPECT_EQ(hooked, 1);

    // An enemy already killed does not die a second time.
    ctrl->KillAll();
    EXPECT_EQ(hooked, 1);
    Frames(1);
    EXPECT_EQ(ctrl->GetEnemyCount(), 0);
}

TEST_F(EnemyCtrlTest, FindNearestTakesTheClosestTargetableEnemyStrictlyInside) {
    EnemyInf* far = Spawn("stay", {30.0f, 0.0f, 0.0f});
    EnemyInf* nearA = Spawn("stay", {0.0f, 10.0f, 0.0f});
    EnemyInf* nearB = Spawn("stay", {10.0f, 0.0f, 0.0f});
    EnemyInf* hidden = Spawn("stay", {1.0f, 0.0f, 0.0f});
    hidden->data.flags |= EnemyDataInf::kFlagHidden;
    EnemyID out{99};
    ctrl->FindNearest(&out, {}, 100.0f);
    EXPECT_EQ(out, nearB->GetID());  // newest of the two at distance 10
    ctrl->FindNearest(&out, {}, 10.0f);
    EXPECT_TRUE(out.IsNone());
    ctrl->FindNearest(&out, {30.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_TRUE(out.IsNone());  // radius 0 finds nothing, not even at the point
    nearB->data.state |= EnemyDataInf::kStateNoTarget;
    nearA->data.flags |= EnemyDataInf::kFlagNoShotDamage;
    ctrl->FindNearest(&out, {}, 100.0f);
    EXPECT_EQ(out, far->GetID());
}

TEST_F(EnemyCtrlTest, BossSlotsHoldIdsAndForgetEnemiesThatAreGone) {
    EXPECT_FALSE(ctrl->AnyBoss());
    EnemyInf* boss = Spawn();
    boss->data.bossSlot = 1;
    ctrl->SetBoss(1, boss);
    EXPECT_TRUE(ctrl->AnyBoss());
    EXPECT_EQ(ctrl->GetBoss(1), boss);
    EXPECT_EQ(ctrl->GetBoss(0), nullptr);
    EXPECT_EQ(boss->GetID().GetEnemy(), boss);
    EXPECT_THROW(ctrl->GetBoss(EnemyCtrlInf::kBossSlots), std::out_of_range);
    EXPECT_THROW(ctrl->SetBoss(-1, boss), std::out_of_range);

    const EnemyID id = boss->GetID();
    boss->MarkRemoved();
    Frames(1);
    EXPECT_FALSE(ctrl->AnyBoss());
    EXPECT_EQ(id.GetEnemy(), nullptr);
    EXPECT_EQ(id.GetPos(), FVector());
}

TEST_F(EnemyCtrlTest, ClearEmptiesTheSideButKeepsTheMissAndBombCounters) {
    EnemyInf* e = Spawn();
    ctrl->SetBoss(0, e);
    ctrl->vars.ints[2] = 7;
    ctrl->vars.floats[5] = 1.5f;
    ctrl->AddMissCount(2);
    ctrl->AddBombCount(3);
    ctrl->Clear();
    EXPECT_EQ(ctrl->GetEnemyCount(), 0);
    EXPECT_FALSE(ctrl->AnyBoss());
    EXPECT_EQ(ctrl->vars.ints[2], 0);
    EXPECT_EQ(ctrl->vars.floats[5], 0.0f);
    EXPECT_EQ(ctrl->missCount, 2);
    EXPECT_EQ(ctrl->bombCount, 3);
    EXPECT_TRUE(ctrl->GetResource()->loadedNames.empty());
    // The functions stay loaded.
    Spawn("main");
    EXPECT_EQ(ctrl->GetEnemyCount(), 1);
    ctrl->ResetList(kCtlScript);
    EXPECT_EQ(ctrl->GetEnemyCount(), 0);
}

TEST_F(EnemyCtrlTest, AnimationTableIsRangeChecked) {
    EXPECT_EQ(ctrl->GetAnmGroup(3), nullptr);
    EXPECT_THROW(ctrl->GetAnmGroup(8), std::out_of_range);
    EXPECT_THROW(ctrl->SetAnmGroup(-1, nullptr), std::out_of_range);
}

TEST_F(EnemyCtrlTest, TheModuleRowBuildsResetsAndDeletesTheController) {
    const GameModuleTable table = ProgramGameModules();
    const GameModuleRow& row = table.rows[kGmEnemyCtrl];
    StageRowInf stage{};
    stage.script = kCtlScript;
    GameBuildInf build;
    build.side = 1;
    build.row = &stage;
    ASSERT_EQ(row.create(build), 0);
    EnemyCtrlInf* side1 = gameGetEnemyCtrl(1);
    ASSERT_NE(side1, nullptr);
    side1->Spawn("stay", EnemyArgInf{}, nullptr);
    row.reset(1);
    EXPECT_EQ(side1->GetEnemyCount(), 0);
    EXPECT_EQ(row.resume(build), 0);
    EXPECT_EQ(gameGetEnemyCtrl(1), side1);
    row.destroy(1);
    EXPECT_EQ(gameGetEnemyCtrl(1), nullptr);

    stage.script = "absent.ecl";
    EXPECT_NE(row.create(build), 0);

    // The game task's calls go to side 0.
    EXPECT_FALSE(table.calls.enemyActionFlag());
    table.calls.spawnMain();
    EXPECT_EQ(ctrl->GetEnemyCount(), 1);
    EXPECT_TRUE(table.calls.enemyActionFlag());
}

class EnemyCtrlGameTest : public DemoRunTest {};

// The multiplier counts for one frame's damage: the controller's frame turns
// it into the player's highlight flag (above 1.01) and sets it back to 1.
// While the flag holds, the player flashes red four frames in eight.
TEST_F(EnemyCtrlGameTest,
       TheDamageMultiplierLastsAFrameAndAboveOnePointZeroOneHighlightsThePlayer) {
    constexpr uint32_t kRed = 0xffff0000u;
    ASSERT_TRUE(StartPlay());
    PlayerInf* player = Player();
    ASSERT_FALSE(player->IsInvincible());
    auto showsRed = [player] {
        const bool secondColour = ((player->sprite.renderFlags[1] >> 2) & 7u) == 1u;
        return secondColour && player->sprite.color2 == kRed;
    };
    struct Case {
        float multiplier;
        bool highlight;
    };
    for (const Case c : {Case{1.0f, false}, Case{1.01f, false}, Case{1.02f, true}, Case{2.0f, true},
                         Case{1.0f, false}}) {
        SCOPED_TRACE(c.multiplier);
        int red = 0;
        // The player reads the flag the controller left in the frame before.
        for (int f = 0; f <= 8; ++f) {
            player->damageMultiplier = c.multiplier;
            run.Frame(0);
            EXPECT_EQ(player->damageMultiplier, 1.0f) << f;
            EXPECT_EQ((player->playerFlags & PlayerInf::kFlagHighlight) != 0, c.highlight) << f;
            if (f > 0) red += showsRed() ? 1 : 0;
        }
        EXPECT_EQ(red, c.highlight ? 4 : 0);
    }
}

// Death functions that kill all in the demo game: each death runs a kill-all
// from inside the one that killed it, however many enemies there are.
class EnemyCtrlDemoTest : public EnemyDemoTest {
  protected:
    static void AddChain(EclFile& f) {
        const EclOperand counter = EclOperand::IntVar(-9926);  // the side's shared I0
        for (const auto& [member, death, kill] :
             {std::tuple{"MemberAll", "DieAll", 525},
              std::tuple{"MemberButStones", "DieButStones", 573}}) {
            f.Add(member).Frame(0).OpString(550, 0, {}, death).Wait(0, 100000).Return();
            f.Add(death)
                .Frame(0)
                .PushInt(0, counter)
                .PushInt(0, 1)
                .Op(50, 0)
                .PopInt(0, counter)
                .Op(static_cast<int16_t>(kill), 0)
                .Return();
        }
        f.Add("KillAllNow").Frame(0).Wait(0, 1).Op(525, 0).Wait(0, 100000).Return();
    }
};

TEST_F(EnemyCtrlDemoTest, KillAllsFromDeathFunctionsEndEveryEnemyHoweverMany) {
    for (const int members : {3, 40, 10000}) {
        SCOPED_TRACE(members);
        ASSERT_NO_FATAL_FAILURE(Start(AddChain));
        for (int i = 0; i < members; ++i) {
            const float x = static_cast<float>(i % 300) - 150.0f;
            ASSERT_NE(Spawn(i % 2 == 0 ? "MemberAll" : "MemberButStones", {x, 100.0f, 0.0f}),
                      nullptr);
        }
        ASSERT_NE(Spawn("KillAllNow"), nullptr);
        EXPECT_EQ(enemies->GetEnemyCount(), members + 1);
        Frames(2);
        EXPECT_EQ(enemies->vars.ints[0], members) << "each death function ran once";
        EXPECT_EQ(enemies->GetEnemyCount(), 0);
        EXPECT_FALSE(g_log.HasError()) << g_log.Text();
        End();
    }
}

// Linked children die before their parent, each with its own first: a chain
// as long as the enemy limit, every link with a death function, dies from its
// root, deepest first.
TEST_F(EnemyCtrlDemoTest, ALinkedChainAsLongAsTheEnemyLimitDiesDeepestFirst) {
    const EclOperand counter = EclOperand::IntVar(-9926);  // the side's shared I0
    const EclOperand first = EclOperand::IntVar(-9925);    // and I1
    const EclOperand own = EclOperand::IntVar(-9985);      // the enemy's own I0
    ASSERT_NO_FATAL_FAILURE(Start([&](EclFile& f) {
        f.Add("Root").Frame(0).Wait(0, 2).Op(560, 0).Wait(0, 100000).Return();
        f.Add("Link").Frame(0).OpString(550, 0, {}, "LinkDies").Wait(0, 100000).Return();
        // The first link to die notes its place in the chain.
        f.Add("LinkDies")
            .Frame(0)
            .PushInt(0, counter)
            .JumpIfNotZero(0, "counted", 0)
            .PushInt(0, own)
            .PopInt(0, first)
            .Label("counted")
            .PushInt(0, counter)
            .PushInt(0, 1)
            .Op(50, 0)
            .PopInt(0, counter)
            .Return();
    }));
    const int links = EnemyCtrlInf::kEnemyLimit - 1;
    EnemyInf* parent = Spawn("Root");
    ASSERT_NE(parent, nullptr);
    for (int i = 1; i <= links; ++i) {
        EnemyArgInf args;
        args.position = {0.0f, 100.0f, 0.0f};
        args.vars.ints[0] = i;
        parent = enemies->Spawn("Link", args, parent);
        ASSERT_NE(parent, nullptr);
    }
    Frames(3);
    EXPECT_EQ(enemies->vars.ints[0], links);
    EXPECT_EQ(enemies->vars.ints[1], links) << "the deepest link died first";
    Frames(1);
    EXPECT_EQ(enemies->GetEnemyCount(), 0);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

}  // namespace
