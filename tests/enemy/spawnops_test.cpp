// Enemy instructions 300-344 and 800-802, run from built scripts: spawning
// (positions, mirroring, the boss and limit refusals, child links), the
// enemy's sprite slots and their properties, free-standing sprites and
// effects, and the instructions that reach other enemies by id.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "enemy/ins_table.h"
#include "game/gamestate.h"
#include "sprite/effect.h"
#include "sprite/sprtlib.h"
#include "support/sprite_fixture.h"
#include "tools/format/ecl_builder.h"

namespace {

// Load registers the built script under this name and creates the controller from it, so both uses
// must agree.
constexpr const char* kSpawnScript = "e4spawn.ecl";
constexpr int kAnmIndex = 2;  // the animation index the test group sits at
// Far longer than the few Calc calls a test makes, so a script that reaches this wait stays there
// while its enemy is inspected.
constexpr int kForever = 100000;

// Scripts 0..9 show a picture and stay; script 10 deletes its sprite at
// its fourth frame; script 11 runs for ever.
AnmFile TestAnm() {
    std::vector<AnmScript> scripts;
    // The position in the list is the script number, which the tests compare with scriptNo, so
    // inserting a script shifts the expected values of those after it.
    for (int i = 0; i < 10; ++i) scripts.push_back(ShowScript());
    AnmScript dies;
    dies.Sprite(0, 0).Delete(3);
    scripts.push_back(std::move(dies));
    AnmScript loops;
    loops.Sprite(0, 0).Label("top").Jump(1, "top", 0);
    scripts.push_back(std::move(loops));
    return PictureFile(std::move(scripts));
}

// SetUp prepares the effect manager, and each test then builds its functions, calls Load once and
// spawns enemies from them. The enemy controller exists only after Load, so Spawn and ChildrenOf
// must not be called before it.
class SpawnOpsTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // The game state is global, so it is reset here and again in TearDown to keep rank, phase
        // and the like from leaking between tests.
        g_gameState = GameStateInf();
        // One single-script file serves all three names, because the tests ask only whether an
        // effect got a sprite, not which picture it shows.
        AnmFile fxFile = PictureFile({ShowScript()});
        AddAnm("bullet.anm", fxFile);
        AddAnm("effect.anm", fxFile);
        AddAnm("screenswitch.anm", fxFile);
        effects = EffectInf::Create(0);
        // A fatal failure in SetUp keeps the test body from running, so the tests use effects
        // without checking it again.
        ASSERT_NE(effects, nullptr);
        TickUntilLoaded();
    }
    // Takes things down in the reverse of their creation: enemies first, then the effect manager,
    // then the base fixture they were built on.
    void TearDown() override {
        EnemyCtrlInf::DeleteForSide(0);
        EffectInf::DeleteForSide(0);
        SpriteTest::TearDown();
        g_gameState = GameStateInf();
    }

    // Loads the functions (with "stay" and "mark") as the side's script and
    // puts the test animation at kAnmIndex.
    void Load(EclFile& file) {
        file.Add("stay").Frame(0).Wait(0, kForever).Return();
        // Sets I1 to 7: shows that a restart reached it.
        file.Add("mark").Frame(0).PushInt(0, 7).PopInt(0, I(1)).Wait(0, kForever).Return();
        // Build comes after the two shared functions are added; a function added to the file after
        // this point would not be in the registered script.
        AddFile(kSpawnScript, file.Build());
        ctrl = EnemyCtrlInf::Create(0, kSpawnScript);
        ASSERT_NE(ctrl, nullptr);
        group = LoadAnm(EnemyCtrlInf::kFirstScriptAnmSlot, "e4spawn.anm", TestAnm());
        ASSERT_NE(group, nullptr);
        // The group can be attached only once both it and the controller exist. Until a script
        // selects kAnmIndex with 302, its enemies do not draw from this group by slot.
        ctrl->SetAnmGroup(kAnmIndex, group);
    }

    // Spawns without a parent and runs the enemy's first frame before returning, so results of
    // instructions at time 0 can be checked straight away. The arguments are taken by value: the
    // position is overwritten in the copy only, and a caller can use its own block again.
    EnemyInf* Spawn(const char* name, FVector at = {50.0f, 100.0f, 0.0f}, EnemyArgInf a = {}) {
        a.position = at;
        return ctrl->Spawn(name, a, nullptr);
    }

    // Matches on the recorded parent id instead of Parent(), because a child spawned without
    // linking still records the id while its Parent() is null.
    std::vector<EnemyInf*> ChildrenOf(const EnemyInf* e) {
        std::vector<EnemyInf*> out;
        LinkInf<EnemyInf*>& head = ctrl->Enemies();
        // The list is circular and its head carries no enemy, so the walk starts after the head
        // and ends on coming back to it. An empty list gives an empty result.
        for (LinkInf<EnemyInf*>* n = head.next; n != &head; n = n->next) {
            if (n->item->data.parentId == e->GetID()) out.push_back(n->item);
        }
        return out;
    }

    // The sprite the effect manager tracked last.
    SprtInf* LastTracked() { return effects->trackTable[effects->trackCursor].GetSprt(); }

    // Null means either that the slot does not exist or that it has no sprite; tests that must
    // tell the two apart also check the size of anmSlots.
    static SprtInf* SlotSprite(EnemyInf* e, size_t n) {
        return n < e->data.anmSlots.size() ? e->data.anmSlots[n].sprite.GetSprt() : nullptr;
    }

    EffectInf* effects = nullptr;
    // Null until Load has run. TearDown releases the controller through DeleteForSide, so this
    // pointer must not be deleted directly.
    EnemyCtrlInf* ctrl = nullptr;
    SprtGroupInf* group = nullptr;
};

// A function that spawns "stay" with `op` at (10, 20), life 300, stored
// value 77, item 5, then sets I0 to 1 to show that it went on.
void AddSpawner(EclFile& file, const std::string& name, int op, const std::string& child = "stay") {
    // The write to I0 follows the spawn in the same frame, so a script that stopped at a refused
    // spawn would not reach it.
    file.Add(name)
        .Frame(0)
        .OpString(static_cast<int16_t>(op), 0, {}, child, {10.0f, 20.0f, 300, 77, 5})
        .PushInt(0, 1)
        .PopInt(0, I(0))
        .Wait(0, kForever)
        .Return();
}

TEST_F(SpawnOpsTest, SpawnPositionsMirroringAndArguments) {
    EclFile file;
    // Each function is named after its opcode, as in s300, so the table below can find it from the
    // number alone.
    for (int op : {300, 301, 304, 305, 321}) AddSpawner(file, "s" + std::to_string(op), op);
    Load(file);

    struct Case {
        int op;
        bool mirroredSpawner;
        FVector at;
        bool mirroredChild;
    };
    // The spawner stands at (50, 100) and the operands are (10, 20). Opcodes 300, 304 and 321 add
    // them to the spawner's position, giving (60, 120), while 301 and 305 take them as the
    // position itself.
    const Case cases[] = {
        {300, false, {60, 120, 0}, false},
        {301, false, {10, 20, 0}, false},
        {304, false, {60, 120, 0}, true},
        {305, false, {10, 20, 0}, true},
        {321, false, {60, 120, 0}, false},
        // A mirrored spawner reflects its offset, not its own position, and
        // toggles the child's mirroring.
        {300, true, {40, 120, 0}, true},
        {301, true, {-10, 20, 0}, true},
        {304, true, {40, 120, 0}, false},
        {305, true, {-10, 20, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.op << (c.mirroredSpawner ? " mirrored" : ""));
        EnemyArgInf a;
        a.mirror = c.mirroredSpawner ? 1 : 0;
        // Values the child can only have received from its spawner, since "stay" writes no
        // variables. One integer and one float cover both kinds.
        a.vars.ints[2] = 6;
        a.vars.floats[5] = 1.5f;
        // For a mirrored spawner the x operand is negated before use: 50 - 10 = 40 for 300, and
        // plain -10 for 301. The y operand stays as it is, so y is 120 or 20 as before.
        EnemyInf* spawner = Spawn(("s" + std::to_string(c.op)).c_str(), {50, 100, 0}, a);
        const std::vector<EnemyInf*> kids = ChildrenOf(spawner);
        ASSERT_EQ(kids.size(), 1u);
        EnemyInf* child = kids[0];
        EXPECT_EQ(*child->GetPos(), c.at);
        // The child is mirrored when exactly one of two things holds: the spawner is mirrored, or
        // the opcode is 304 or 305. A mirrored spawner using 304 therefore yields an unmirrored
        // child.
        EXPECT_EQ((child->data.state & EnemyDataInf::kStateMirrored) != 0, c.mirroredChild);
        EXPECT_EQ(child->data.life.life, 300);
        EXPECT_EQ(child->Args().storedValue, 77);
        EXPECT_EQ(child->data.drop.mainItem, 5);
        EXPECT_EQ(child->data.vars.ints[2], 6);
        EXPECT_EQ(child->data.vars.floats[5], 1.5f);
        // The child was found by its parent id, yet it has no parent link, because linking must
        // first be switched on with 341.
        EXPECT_EQ(child->Parent(), nullptr);
        EXPECT_EQ(spawner->data.vars.ints[0], 1);
        // Empties the list before the next case; spawner, kids and child must not be used after
        // this call.
        ctrl->Clear();
    }
}

TEST_F(SpawnOpsTest, RefusedSpawnsCreateNothingAndTheScriptGoesOn) {
    EclFile file;
    // The four no-boss variants are tried against a boss, while plain 300 is kept for the limit
    // check at the end.
    for (int op : {309, 310, 311, 312, 300}) AddSpawner(file, "s" + std::to_string(op), op);
    Load(file);

    // With a boss in slot 0 the no-boss variants do nothing.
    EnemyInf* boss = Spawn("stay");
    ctrl->SetBoss(0, boss);
    for (int op : {309, 310, 311, 312}) {
        // The test's own spawn succeeds although a boss is present; the refusal lies in the
        // instruction the spawner runs, not in every way of making an enemy.
        EnemyInf* spawner = Spawn(("s" + std::to_string(op)).c_str());
        EXPECT_TRUE(ChildrenOf(spawner).empty()) << op;
        EXPECT_EQ(spawner->data.vars.ints[0], 1) << op;
    }
    ctrl->SetBoss(0, nullptr);
    // With the slot empty again the same function does create a child, which shows that the boss
    // caused the refusal and not a bad operand or name.
    EXPECT_EQ(ChildrenOf(Spawn("s309")).size(), 1u);

    // At the enemy limit nothing spawns either.
    ctrl->enemyLimit = ctrl->GetEnemyCount();
    // The limit equals the count before this call, yet the direct spawn still gives an enemy. Its
    // own 300 then finds the count above the limit and creates nothing.
    EnemyInf* spawner = Spawn("s300");
    EXPECT_TRUE(ChildrenOf(spawner).empty());
    EXPECT_EQ(spawner->data.vars.ints[0], 1);
}

TEST_F(SpawnOpsTest, ChildLinksAndFollowingTheParent) {
    EclFile file;
    // Linking is a mode of the spawner: 341 switches it on for later spawns and 342 switches it
    // off, so the first child is linked and the second is not. 343 separately sets the flag for
    // following the parent.
    file.Add("link")
        .Frame(0)
        .Op(341, 0)
        .OpString(300, 0, {}, "stay", {0.0f, 0.0f, 1, 0, 0})
        .Op(342, 0)
        .OpString(300, 0, {}, "stay", {0.0f, 0.0f, 1, 0, 0})
        .Op(343, 0, {3})
        .Wait(0, kForever)
        .Return();
    Load(file);
    EnemyInf* parent = Spawn("link");
    const std::vector<EnemyInf*> kids = ChildrenOf(parent);
    ASSERT_EQ(kids.size(), 2u);
    // Counting the linked children keeps the check independent of the order in which the list
    // holds them.
    int linked = 0;
    for (EnemyInf* k : kids) linked += k->Parent() == parent;
    EXPECT_EQ(linked, 1);
    // The flag is clear because 342 ran last; the child linked earlier keeps its link all the
    // same.
    EXPECT_EQ(parent->data.aux & EnemyDataInf::kAuxLinkChildren, 0u);
    EXPECT_NE(parent->data.aux & EnemyDataInf::kAuxFollowParent, 0u);
}

TEST_F(SpawnOpsTest, AFunctionThatSpawnsItselfAtOnceIsBounded) {
    // Each spawn runs the child's first frame inside the parent's: without a
    // bound this recursion would only end with the stack.
    EclFile file;
    file.Add("loop")
        .Frame(0)
        .OpString(300, 0, {}, "loop", {0.0f, 0.0f, 1, 0, 0})
        .Wait(0, kForever)
        .Return();
    Load(file);
    // That this call returns at all is the main point. The counts below show that nesting went
    // several levels deep before it was cut off.
    Spawn("loop");
    EXPECT_GT(ctrl->GetEnemyCount(), 8);
    EXPECT_LE(ctrl->GetEnemyCount(), 100);
}

TEST_F(SpawnOpsTest, InstructionsOnOtherEnemiesById) {
    // I0 holds the id. I1 := exists; F0, F1 := the position by 324; F2, F3 by 801.
    EclFile file;
    // The order matters: 340 removes the enemy it names, so it comes after the three instructions
    // that read the same enemy.
    file.Add("probe")
        .Frame(0)
        .Op(344, 0, {I(1), I(0)})
        .Op(324, 0, {F(0), F(1), I(0)})
        .Op(801, 0, {F(2), F(3), I(0)})
        .Op(340, 0, {I(0)})
        .Wait(0, kForever)
        .Return();
    // Writes another enemy's x to record 0 and its y to a new record 1.
    file.Add("records")
        .Frame(0)
        .Op(324, 0, {EclOperand::FloatVar(-9995), EclOperand::FloatVar(-9993), I(0)})
        .Wait(0, kForever)
        .Return();
    Load(file);

    EnemyInf* target = Spawn("stay", {-30.0f, 70.0f, 0.0f});
    EnemyArgInf a;
    a.vars.ints[0] = static_cast<int32_t>(target->GetID().id);
    // Neither coordinate of either enemy is -1, so finding -1 afterwards proves that 801 left its
    // outputs alone.
    a.vars.floats[2] = a.vars.floats[3] = -1.0f;
    EnemyInf* e = Spawn("probe", {5.0f, 6.0f, 0.0f}, a);
    EXPECT_EQ(e->data.vars.ints[1], 1);
    EXPECT_EQ(e->data.vars.floats[0], -30.0f);
    EXPECT_EQ(e->data.vars.floats[1], 70.0f);
    EXPECT_EQ(e->data.vars.floats[2], -30.0f);
    EXPECT_EQ(e->data.vars.floats[3], 70.0f);
    // The enemy is only marked at this point; it stays in memory until the next Calc, which is why
    // it can still be asked.
    EXPECT_TRUE(target->IsRemoved());

    // An id naming no enemy: 324 gives the enemy's own position, 801 and 340
    // do nothing.
    ctrl->Calc();  // deletes the target
    // Created after the target is gone, so it would be the one hit if an old id were mistaken for
    // a newer enemy's.
    EnemyInf* bystander = Spawn("stay");
    // The argument block still carries the removed target's id, which now names nobody.
    EnemyInf* lost = Spawn("probe", {5.0f, 6.0f, 0.0f}, a);
    EXPECT_EQ(lost->data.vars.ints[1], 0);
    EXPECT_EQ(lost->data.vars.floats[0], 5.0f);
    EXPECT_EQ(lost->data.vars.floats[1], 6.0f);
    EXPECT_EQ(lost->data.vars.floats[2], -1.0f);
    EXPECT_EQ(lost->data.vars.floats[3], -1.0f);
    EXPECT_FALSE(bystander->IsRemoved());

    a.vars.ints[0] = static_cast<int32_t>(bystander->GetID().id);
    // This enemy starts at the origin, so the 50 and 100 found below can only come from the
    // bystander.
    EnemyInf* r = Spawn("records", {}, a);
    // An enemy's motion records grow on demand: writing to record 1 created it.
    ASSERT_EQ(r->data.moves.size(), 2u);
    EXPECT_EQ(r->data.moves[0].motion.position.x, 50.0f);
    // The bystander's y, 100, lands in the x of record 1, because the operand picks a record's x
    // whichever value is written to it.
    EXPECT_EQ(r->data.moves[1].motion.position.x, 100.0f);
}

TEST_F(SpawnOpsTest, RestartAnotherEnemyOrItselfAtAFunction) {
    EclFile file;
    // The async call gives the target a second running script, so the restart has something to
    // drop.
    file.Add("busy").Frame(0).Async(0, "stay").Wait(0, kForever).Return();
    file.Add("restarter").Frame(0).OpString(800, 0, {I(0)}, "mark").Wait(0, kForever).Return();
    // Restarts itself (once listed, after its first frame): the instruction
    // after 800 never runs.
    file.Add("self")
        .Frame(0)
        .OpString(800, 1, {EclOperand::IntVar(-9914)}, "mark")
        .PushInt(1, 1)
        .PopInt(1, I(2))
        .Wait(0, kForever)
        .Return();
    Load(file);

    EnemyInf* target = Spawn("busy");
    ASSERT_EQ(target->AsyncCount(), 1);
    EnemyArgInf a;
    a.vars.ints[0] = static_cast<int32_t>(target->GetID().id);
    Spawn("restarter", {}, a);
    // The other enemy's async scripts are dropped within the restarter's own first frame; the new
    // function only runs when the target is next calculated.
    EXPECT_EQ(target->AsyncCount(), 0);
    ctrl->Calc();
    ctrl->Calc();
    EXPECT_EQ(target->data.vars.ints[1], 7);

    EnemyInf* self = Spawn("self");
    ctrl->Calc();
    ctrl->Calc();
    EXPECT_EQ(self->data.vars.ints[1], 7);
    EXPECT_EQ(self->data.vars.ints[2], 0);
    // A restart swaps the script of the living enemy, so pointers and ids held elsewhere stay
    // valid.
    EXPECT_FALSE(self->IsRemoved());
}

TEST_F(SpawnOpsTest, BossEventJumpSkipsTheCallerEmptySlotsAndUnsetEvents) {
    EclFile file;
    file.Add("caller").Frame(0).Op(802, 1, {0}).Op(802, 3, {0}).Wait(3, kForever).Return();
    Load(file);
    // Gives an enemy one life event that leads to "mark", so an I1 of 7 shows that its event was
    // taken. The resize leaves entry 0 as the sole entry, the one the caller asks for.
    auto withEvent = [](EnemyInf* e, int threshold) {
        e->data.events.resize(1);
        e->data.events[0].lifeThreshold = threshold;
        std::strcpy(e->data.events[0].lifeFunction, "mark");
    };
    EnemyInf* fired = Spawn("stay");
    EnemyInf* noEvents = Spawn("stay");
    EnemyInf* beyond = Spawn("stay");
    EnemyInf* caller = Spawn("caller");
    withEvent(fired, 50);
    withEvent(caller, 100);
    // All three bosses carry a usable event, so only the rules about the caller and the slot range
    // can explain why two of them do not react.
    withEvent(beyond, 10);
    ctrl->SetBoss(0, caller);
    // The caller is entered as boss 0 both in the controller's table and in its own data.
    caller->data.bossSlot = 0;
    ctrl->SetBoss(2, fired);   // slot 1 stays empty
    ctrl->SetBoss(3, beyond);  // only slots 0..2 are asked
    for (int i = 0; i < 3; ++i) ctrl->Calc();
    EXPECT_EQ(fired->data.vars.ints[1], 7);
    EXPECT_EQ(caller->data.vars.ints[1], 0);
    EXPECT_EQ(beyond->data.vars.ints[1], 0);

    // A fired event (threshold -1) and a boss without the entry are skipped.
    fired->data.vars.ints[1] = 0;
    fired->data.events[0].lifeThreshold = -1;
    ctrl->SetBoss(1, noEvents);
    for (int i = 0; i < 2; ++i) ctrl->Calc();
    EXPECT_EQ(fired->data.vars.ints[1], 0);
    EXPECT_EQ(noEvents->data.vars.ints[1], 0);
    // Asking for entry 0 of an empty list must not create it.
    EXPECT_TRUE(noEvents->data.events.empty());
}

TEST_F(SpawnOpsTest, SettingSlots) {
    EclFile file;
    // In 303 the first operand is the slot and the second the script. Starting with slot 2 grows
    // the list to three, and script -1 leaves that slot without a sprite.
    file.Add("slots")
        .Frame(0)
        .Op(302, 0, {kAnmIndex})
        .Op(303, 0, {2, -1})
        .Op(303, 0, {1, 0})
        .Op(303, 0, {0, 3})
        .Wait(0, kForever)
        .Return();
    // 306 on slot 0 makes script 1 the direction script. The later instructions count from it: 313
    // shows 1 + 5 = 6, 316 with variant 2 shows 1 + 5 + 2 = 8, and variant -1 shows script 1
    // itself.
    file.Add("direction")
        .Frame(0)
        .Op(302, 0, {kAnmIndex})
        .Op(306, 0, {0, 1})
        .Op(306, 0, {1, 2})
        .Op(313, 0, {2})
        .Op(316, 0, {3, 2})
        .Op(316, 0, {4, -1})
        .Wait(0, kForever)
        .Return();
    // The instruction waits until time 1 so that the test can set the direction fields by hand
    // after the spawn.
    file.Add("reset").Frame(0).Op(318, 1).Wait(1, kForever).Return();
    file.Add("hidden")
        .Frame(0)
        .Op(302, 0, {kAnmIndex})
        .Op(303, 1, {0, 1})
        .Wait(1, kForever)
        .Return();
    Load(file);

    EnemyInf* e = Spawn("slots");
    ASSERT_EQ(e->data.anmSlots.size(), 3u);
    EXPECT_EQ(SlotSprite(e, 2), nullptr);
    ASSERT_NE(SlotSprite(e, 1), nullptr);
    EXPECT_EQ(SlotSprite(e, 1)->scriptNo, 0);
    ASSERT_NE(SlotSprite(e, 0), nullptr);
    EXPECT_EQ(SlotSprite(e, 0)->scriptNo, 3);
    EXPECT_EQ(SlotSprite(e, 0)->layer, e->data.layerBase + 7);
    EXPECT_TRUE(SlotSprite(e, 0)->flags & SprtInf::kFlagVisible);
    // The main script, file and extent follow slot 0 alone; slot 1 was given script 0 first and
    // has no say in them.
    EXPECT_EQ(e->data.mainScript, 3);
    EXPECT_EQ(e->data.mainAnmFile, kAnmIndex);
    EXPECT_EQ(e->data.mainExtent, FVector2(16.0f, 16.0f));

    EnemyInf* d = Spawn("direction");
    EXPECT_TRUE(d->data.state & EnemyDataInf::kStateDirSprite);
    EXPECT_EQ(d->data.dirBaseScript, 1);  // slot 1 did not change it
    EXPECT_EQ(d->data.mainScript, 1);
    const int expected[] = {1, 2, 6, 8, 1};
    for (size_t n = 0; n < 5; ++n) {
        ASSERT_NE(SlotSprite(d, n), nullptr) << n;
        EXPECT_EQ(SlotSprite(d, n)->scriptNo, expected[n]) << n;
    }

    EnemyInf* r = Spawn("reset");
    // This script never runs 302, so the animation index has to be set here for 318 to find a
    // group.
    r->data.anmFile = kAnmIndex;
    r->data.dirBaseScript = 4;
    r->data.direction = 1;
    r->data.state |= EnemyDataInf::kStateDirSprite;
    ctrl->Calc();
    ctrl->Calc();
    ASSERT_NE(SlotSprite(r, 0), nullptr);
    // 318 puts the direction script back in slot 0 and ends direction handling: the direction
    // returns to 0 and the state bit is cleared.
    EXPECT_EQ(SlotSprite(r, 0)->scriptNo, 4);
    EXPECT_EQ(r->data.mainScript, 4);
    EXPECT_EQ(r->data.mainAnmFile, kAnmIndex);
    EXPECT_EQ(r->data.direction, 0);
    EXPECT_FALSE(r->data.state & EnemyDataInf::kStateDirSprite);

    EnemyInf* h = Spawn("hidden");
    // Set before the script creates its sprite at time 1, so the new sprite must take its
    // visibility from the enemy's flag.
    h->data.flags |= EnemyDataInf::kFlagHidden;
    ctrl->Calc();
    ctrl->Calc();
    ASSERT_NE(SlotSprite(h, 0), nullptr);
    EXPECT_FALSE(SlotSprite(h, 0)->flags & SprtInf::kFlagVisible);
}

TEST_F(SpawnOpsTest, PosesCountFromTheDirectionScriptAndWrap) {
    // 313 shows the direction script + 5 in the slot, 316 the direction
    // script + 5 + variant (a negative variant: the direction script itself),
    // in 32-bit wrapping sums; a number outside the group's scripts shows
    // nothing.
    struct Case {
        const char* what;
        int base;
        int16_t opcode;
        int variant;
        int shown;  // -1: no sprite
    };
    // With INT_MAX as base, adding 5 wraps to INT_MIN + 4, which is no script. In the last case
    // INT_MAX + 5 + INT_MAX is 2^32 + 3, which wraps to 3, a script that exists.
    const Case cases[] = {
        {"313 from -1", -1, 313, 0, 4},
        {"313 from INT_MAX", INT_MAX, 313, 0, -1},
        {"313 from INT_MIN", INT_MIN, 313, 0, -1},
        {"316 variant 2", 1, 316, 2, 8},
        {"316 variant -1", 3, 316, -1, 3},
        {"316 variant INT_MIN", 3, 316, INT_MIN, 3},
        {"316 variant INT_MAX", 3, 316, INT_MAX, -1},
        {"316 wraps round", INT_MAX, 316, INT_MAX, 3},
    };
    EclFile file;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The first operand is the slot. The pose goes to slot 1 because 306 fills slot 0, and the
        // two results must stay apart.
        std::vector<EclOperand> args{1};
        if (c.opcode == 316) args.push_back(c.variant);
        file.Add("pose" + std::to_string(i))
            .Frame(0)
            .Op(302, 0, {kAnmIndex})
            .Op(306, 0, {0, c.base})
            .Op(c.opcode, 0, args)
            .PushInt(0, 1)
            .PopInt(0, I(0))
            .Wait(0, kForever)
            .Return();
    }
    Load(file);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        EnemyInf* e = Spawn(("pose" + std::to_string(i)).c_str());
        EXPECT_EQ(e->data.vars.ints[0], 1);
        // The direction script is stored as given even when no such script exists; the range is
        // checked only when a sprite is to be shown.
        EXPECT_EQ(e->data.dirBaseScript, c.base);
        if (c.shown < 0) {
            EXPECT_EQ(SlotSprite(e, 1), nullptr);
        } else {
            ASSERT_NE(SlotSprite(e, 1), nullptr);
            EXPECT_EQ(SlotSprite(e, 1)->scriptNo, c.shown);
        }
    }
}

TEST_F(SpawnOpsTest, BadSlotsAndAnimationIndexesDoNothing) {
    EclFile file;
    file.Add("bad")
        .Frame(0)
        .Op(302, 0, {9})
        .Op(303, 0, {0, 1})  // no such animation index
        .Op(302, 0, {6})
        .Op(303, 0, {0, 1})  // an index without a group
        .Op(302, 0, {kAnmIndex})
        .Op(303, 0, {100000, 1})
        .Op(303, 0, {-1, 1})
        .Op(306, 0, {-3, 1})
        .Op(317, 0, {7, 1})  // these three do not grow the slots
        .Op(320, 0, {7, 1.0f, 2.0f})
        .Op(322, 0, {7, 0})
        .PushInt(0, 1)
        .PopInt(0, I(0))
        .Wait(0, kForever)
        .Return();
    file.Add("grow").Frame(0).Op(319, 0, {4, 1.0f}).Wait(0, kForever).Return();
    Load(file);
    EnemyInf* e = Spawn("bad");
    EXPECT_EQ(e->data.vars.ints[0], 1);
    // Slot numbers 100000, -1 and -3 are refused before the list is resized, so a script cannot
    // make it grow without limit.
    EXPECT_EQ(e->data.anmSlots.size(), 1u);
    EXPECT_EQ(SlotSprite(e, 0), nullptr);
    EXPECT_FALSE(e->data.state & EnemyDataInf::kStateDirSprite);
    // A property of a slot without a sprite grows the slots and changes nothing.
    EnemyInf* g = Spawn("grow");
    // Slot 4 needs five entries, so the list grows that far although no sprite is there to turn.
    EXPECT_EQ(g->data.anmSlots.size(), 5u);
}

TEST_F(SpawnOpsTest, SlotSpriteProperties) {
    EclFile file;
    // Colour and alpha operands keep their low byte: 0x1FF becomes 0xFF and 0x180 becomes 0x80,
    // which gives the colour 0x80FF2030 with alpha on top.
    file.Add("set")
        .Frame(0)
        .Op(302, 0, {kAnmIndex})
        .Op(303, 0, {1, 0})
        .Op(319, 0, {1, 0.5f})
        .Op(325, 0, {1, 0x1FF, 0x20, 0x30})
        .Op(327, 0, {1, 0x180})
        .Op(329, 0, {1, 2.0f, 3.0f})
        .Op(331, 0, {1, 0x40})
        .Op(335, 0, {1, 0.5f, 0.25f})
        .Op(336, 0, {1, 30})
        .Op(337, 0, {1, 3})
        .Op(320, 0, {1, 5.0f, 6.0f})
        .Op(322, 0, {1, 0})
        .Op(317, 0, {1, 0x10005})
        .Wait(0, kForever)
        .Return();
    // The second operand is the duration. Each fade has a different one, so a value stored in the
    // wrong interpolation would show.
    file.Add("fade")
        .Frame(0)
        .Op(302, 0, {kAnmIndex})
        .Op(303, 0, {1, 0})
        .Op(326, 0, {1, 10, 0, 0x11, 0x22, 0x33})
        .Op(328, 0, {1, 12, 0, 0x1FF})
        .Op(330, 0, {1, 14, 0, 4.0f, 5.0f})
        .Op(332, 0, {1, 16, 0, 0x80})
        .Op(333, 0, {1, 18, 0, 7.0f, 8.0f})
        .Wait(0, kForever)
        .Return();
    Load(file);

    EnemyInf* e = Spawn("set");
    SprtInf* s = SlotSprite(e, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->rotation.z, 0.5f);
    EXPECT_EQ(s->color, 0x80FF2030u);
    EXPECT_EQ(s->scale, FVector2(2.0f, 3.0f));
    EXPECT_EQ(s->color2 >> 24, 0x40u);
    EXPECT_EQ(s->scale2, FVector2(0.5f, 0.25f));
    EXPECT_EQ(s->layer, 30);
    EXPECT_EQ(s->blendMode, 3);
    // 320 moves the slot relative to the enemy and 322 names the parent slot; both live in the
    // slot, not in the sprite.
    EXPECT_EQ(e->data.anmSlots[1].offset, FVector(5.0f, 6.0f, 0.0f));
    EXPECT_EQ(e->data.anmSlots[1].parent, 0);
    EXPECT_EQ(s->pendingInterrupt, 5);  // the low 16 bits, signed

    EnemyInf* f = Spawn("fade");
    SprtInf* t = SlotSprite(f, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->colorInterp.duration, 10);
    EXPECT_EQ(t->colorInterp.end, IVector(0x11, 0x22, 0x33));
    EXPECT_EQ(t->alphaInterp.duration, 12);
    EXPECT_EQ(t->alphaInterp.end, 0xFF);
    EXPECT_EQ(t->scaleInterp.end, FVector2(4.0f, 5.0f));
    EXPECT_EQ(t->alpha2Interp.end, 0x80);
    EXPECT_NE(t->ColorMode(), 0);  // the second colour shows
    EXPECT_EQ(t->posInterp.duration, 18);
    EXPECT_EQ(t->posInterp.end, FVector(7.0f, 8.0f, 0.0f));
}

TEST_F(SpawnOpsTest, FreeStandingSpritesAreTracked) {
    EclFile file;
    file.Add("at").Frame(0).Op(307, 0, {kAnmIndex, 1}).Wait(0, kForever).Return();
    file.Add("plain").Frame(0).Op(308, 0, {kAnmIndex, 2}).Wait(0, kForever).Return();
    file.Add("made").Frame(0).Op(314, 0, {kAnmIndex, 3}).Wait(0, kForever).Return();
    file.Add("turned").Frame(0).Op(315, 0, {kAnmIndex, 4, 0.5f}).Wait(0, kForever).Return();
    file.Add("offset")
        .Frame(0)
        .Op(338, 0, {kAnmIndex, 5, 4.0f, -3.0f, 0.25f})
        .Wait(0, kForever)
        .Return();
    file.Add("ahead1").Frame(0).Op(339, 0, {kAnmIndex, 10, 1}).Wait(0, kForever).Return();
    file.Add("ahead9").Frame(0).Op(339, 0, {kAnmIndex, 10, 9}).Wait(0, kForever).Return();
    // The largest positive count on a script that never ends: only a bound inside the instruction
    // lets this spawn return.
    file.Add("endless").Frame(0).Op(339, 0, {kAnmIndex, 11, 0x7FFFFFFF}).Wait(0, kForever).Return();
    file.Add("nogroup").Frame(0).Op(307, 0, {6, 1}).Wait(0, kForever).Return();
    Load(file);
    const FVector at{50.0f, 100.0f, 0.0f};

    struct Case {
        const char* function;
        int script;
        FVector offset;
        float rotation;
    };
    // The sprite's place is the enemy's position except for 308, which leaves the offset at zero.
    // 338 adds its own offset, giving (54, 97).
    const Case cases[] = {
        {"at", 1, at, 0.0f},
        {"plain", 2, {}, 0.0f},
        {"made", 3, at, 0.0f},
        {"turned", 4, at, 0.5f},
        {"offset", 5, at + FVector(4.0f, -3.0f, 0.0f), 0.25f},
    };
    for (const Case& c : cases) {
        Spawn(c.function, at);
        // Must be read directly after the spawn, because each new tracked sprite moves the cursor
        // on.
        SprtInf* s = LastTracked();
        ASSERT_NE(s, nullptr) << c.function;
        EXPECT_EQ(s->scriptNo, c.script) << c.function;
        EXPECT_EQ(s->ownerOffset, c.offset) << c.function;
        EXPECT_EQ(s->rotation.z, c.rotation) << c.function;
    }

    // Running the script ahead: one frame keeps it, nine reach its deletion.
    Spawn("ahead1");
    EXPECT_NE(LastTracked(), nullptr);
    Spawn("ahead9");
    SprtInf* gone = LastTracked();
    // A sprite that deleted itself may already be out of the table or only marked for removal;
    // either counts as gone.
    EXPECT_TRUE(gone == nullptr || gone->deleteMark != 0);

    // A count from the file cannot stall the frame.
    Spawn("endless");
    SprtInf* busy = LastTracked();
    ASSERT_NE(busy, nullptr);
    EXPECT_GT(busy->ageTimer.current, 100);

    const int cursor = effects->trackCursor;
    Spawn("nogroup");
    // The missing group is noticed before a tracking slot is taken, so the cursor stays put.
    EXPECT_EQ(effects->trackCursor, cursor);
}

TEST_F(SpawnOpsTest, EffectsTakeAFreeTrackingSlot) {
    EclFile file;
    file.Add("effect").Frame(0).Op(334, 0, {4}).Wait(0, kForever).Return();
    file.Add("unknown").Frame(0).Op(334, 0, {99}).Wait(0, kForever).Return();
    file.Add("death").Frame(0).Op(323, 0, {1, 44}).Wait(0, kForever).Return();
    Load(file);
    Spawn("effect");
    EXPECT_NE(LastTracked(), nullptr);
    Spawn("unknown");
    // The previous spawn left a live sprite under the cursor, so an id of 0 here means that
    // another slot was chosen and stayed empty.
    EXPECT_EQ(effects->trackTable[effects->trackCursor].id, 0u);
    EnemyInf* e = Spawn("death");
    // 323 only stores the pair for later; no effect is started by it here.
    EXPECT_EQ(e->data.deathEffectAnm, 1);
    EXPECT_EQ(e->data.deathEffectScript, 44);
}

}  // namespace
