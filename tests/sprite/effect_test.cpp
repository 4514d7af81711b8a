/*
 * Checks the effect spawner of side 0 on its own: each kind's attach function is swapped for one
 * that only records its call, so a test sees what the spawner hands over without any effect being
 * run. A spawn goes straight to the kind's attach function, or waits in the queue until Calc has
 * counted its delay down. Further tests cover the table of tracked sprites, what Clear spares, a
 * damaged file and the rows the program calls. The fixture registers the sprite files before it
 * creates the spawner and lets them finish loading before a test spawns.
 */
#include "sprite/effect.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/loading.h"
#include "core/log.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "support/sprite_fixture.h"

namespace {

// The arguments are copied, so a test can look at them after the caller's own have gone; the host
// is kept only to be compared.
struct AttachCall {
    SprtInf* host;
    EffectArgInf args;
    int side;
};
std::vector<AttachCall> g_attached;

// Reads args without a check, so a spawn that reaches it here has to pass arguments, not null.
int RecordAttach(SprtInf* host, const EffectArgInf* args, int side) {
    g_attached.push_back({host, *args, side});
    return 0;
}

// Script 0 stays; script 1 deletes its sprite on its second frame.
class EffectTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        g_gameState = GameStateInf();
        g_attached.clear();
        AnmFile file = PictureFile({ShowScript(0), AnmScript().Sprite(0, 0).Delete(1)});
        AddAnm("bullet.anm", file);
        AddAnm("effect.anm", file);
        AddAnm("screenswitch.anm", file);
        effects = EffectInf::Create(0);
        ASSERT_NE(effects, nullptr);
        TickUntilLoaded();
        for (int k = 0; k < EffectInf::kKindCount; ++k) {
            // The row's own function is saved before it is replaced, since the kind table outlives
            // the test and TearDown has to put it back.
            saved[k] = effectKindRow(k)->attach;
            effectSetAttach(k, &RecordAttach);
        }
    }
    void TearDown() override {
        for (int k = 0; k < EffectInf::kKindCount; ++k) effectSetAttach(k, saved[k]);
        EffectInf::DeleteForSide(0);
        SpriteTest::TearDown();
    }

    EffectInf* effects = nullptr;
    EffectAttachFunc saved[EffectInf::kKindCount] = {};
};

TEST_F(EffectTest, CreationFillsTheSideSlotAndDeletionEmptiesIt) {
    EXPECT_EQ(gameGetEffectInf(0), effects);
    for (int g = 0; g < 3; ++g) EXPECT_NE(effects->GetAnmGroup(g), nullptr) << g;
    EXPECT_EQ(effects->GetAnmGroup(3), nullptr);
    EffectInf::DeleteForSide(0);
    EXPECT_EQ(gameGetEffectInf(0), nullptr);
}

TEST_F(EffectTest, SpawnMakesAShownCarrierAndAttachesWithTheArguments) {
    EffectArgInf a;
    a.pos = {10.0f, 20.0f, 0.0f};
    a.color = 0xFF00FF00u;
    SprtID out{123};
    const SprtID id = effects->Spawn(&out, 4, &a, nullptr);
    ASSERT_NE(id.id, 0u);
    EXPECT_EQ(out.id, id.id);
    SprtID probe = id;
    SprtInf* carrier = probe.GetSprt();
    ASSERT_NE(carrier, nullptr);
    EXPECT_TRUE(carrier->flags & SprtInf::kFlagVisible);
    EXPECT_EQ(carrier->GetGroup(), effects->GetAnmGroup(EffectInf::kGroupEffect));
    ASSERT_EQ(g_attached.size(), 1u);
    EXPECT_EQ(g_attached[0].host, carrier);
    EXPECT_EQ(g_attached[0].args.color, 0xFF00FF00u);
    EXPECT_EQ(g_attached[0].args.pos, a.pos);
    EXPECT_EQ(g_attached[0].side, 0);
}

TEST_F(EffectTest, SpawnOnAHostOrOfAnUnknownKind) {
    SprtInf* host = Create(effects->GetAnmGroup(0), 0);
    ASSERT_NE(host, nullptr);
    const EffectArgInf a;
    SprtID out{77};
    // With a host given no carrier is made, so the id is 0 although the effect was attached; 0
    // alone does not mean failure.
    EXPECT_EQ(effects->Spawn(&out, 5, &a, host).id, 0u);
    EXPECT_EQ(out.id, 0u);
    ASSERT_EQ(g_attached.size(), 1u);
    EXPECT_EQ(g_attached[0].host, host);

    // Kinds come from scripts: outside the table nothing is made.
    for (int kind : {-1, EffectInf::kKindCount, 1000}) {
        out = SprtID{77};
        EXPECT_EQ(effects->Spawn(&out, kind, &a, nullptr).id, 0u) << kind;
        EXPECT_EQ(out.id, 0u) << kind;
    }
    EXPECT_EQ(g_attached.size(), 1u);
}

TEST_F(EffectTest, QueuedSpawnsWaitTheirDelayAndAFullQueueDrops) {
    const EffectArgInf a;
    // A delay of n lets the spawn go on run n + 1: delay 0 on the first run, delay 3 on the
    // fourth.
    effects->QueueSpawn(0, 4, &a, nullptr);
    effects->QueueSpawn(3, 4, &a, nullptr);
    const struct {
        int run;
        size_t spawned;
    } kRuns[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
    for (const auto& r : kRuns) {
        effects->Calc();
        EXPECT_EQ(g_attached.size(), r.spawned) << "run " << r.run;
    }
    EXPECT_EQ(effects->QueuedCount(), 0);

    // Five more than the queue holds: the extra ones are dropped and the count stops at
    // kQueueSize.
    for (int i = 0; i < EffectInf::kQueueSize + 5; ++i) effects->QueueSpawn(10, 4, &a, nullptr);
    EXPECT_EQ(effects->QueuedCount(), EffectInf::kQueueSize);
    effects->Clear();
    EXPECT_EQ(effects->QueuedCount(), 0);
}

TEST_F(EffectTest, AQueuedSpawnWhoseHostDiedIsDropped) {
    SprtID hostId;
    SprtInf* host = Create(effects->GetAnmGroup(0), 0, &hostId);
    ASSERT_NE(host, nullptr);
    const EffectArgInf a;
    effects->QueueSpawn(2, 4, &a, host);
    hostId.Delete();
    // Delay 2 would come due on the third run, so four frames are enough to show that the spawn
    // was dropped.
    for (int i = 0; i < 4; ++i) RunFrame();
    EXPECT_TRUE(g_attached.empty());
    EXPECT_EQ(effects->QueuedCount(), 0);
}

TEST_F(EffectTest, TrackingHandsOutSlotsRoundRobinAndReusesDeadOnes) {
    SprtID live;
    ASSERT_NE(Create(effects->GetAnmGroup(0), 0, &live), nullptr);
    // The handle is the slot number with kTrackBit set, so slot 0 also gives a value other than 0,
    // which is left to mean that no slot was free.
    const uint32_t first = effects->TrackSprt(live);
    EXPECT_EQ(first, 1u | EffectInf::kTrackBit);  // the search starts after slot 0
    EXPECT_EQ(effects->TrackedAt(first)->id, live.id);

    // Fill every slot with the live sprite: the table is then full.
    for (int i = 1; i < EffectInf::kTrackSlots; ++i) EXPECT_NE(effects->TrackSprt(live), 0u);
    EXPECT_EQ(effects->FindFreeTrackSlot(), -1);
    EXPECT_EQ(effects->TrackSprt(live), 0u);

    // A slot whose sprite ended is handed out again.
    SprtID dying;
    ASSERT_NE(Create(effects->GetAnmGroup(0), 1, &dying), nullptr);
    effects->trackTable[500] = dying;
    for (int i = 0; i < 3; ++i) RunFrame();
    EXPECT_EQ(effects->trackTable[500].id, 0u);  // the spawner's frame zeroed it
    // Slot 500 is the only free one, so the search must reach it wherever it starts.
    EXPECT_EQ(effects->FindFreeTrackSlot(), 500);
    EXPECT_EQ(effects->TrackedAt(EffectInf::kTrackSlots), nullptr);
}

TEST_F(EffectTest, ClearKeepsSpritesWithTheKeepBitAndTheScreenSwitch) {
    SprtID plain, kept, screen;
    ASSERT_NE(Create(effects->GetAnmGroup(EffectInf::kGroupEffect), 0, &plain), nullptr);
    SprtInf* k = Create(effects->GetAnmGroup(EffectInf::kGroupBullet), 0, &kept);
    ASSERT_NE(k, nullptr);
    // The bit of value 2 in groupDeletion is what Clear spares; the screen switch sprite below
    // survives by its group, without the bit.
    k->groupDeletion |= 2;
    ASSERT_NE(Create(effects->GetAnmGroup(EffectInf::kGroupScreenSwitch), 0, &screen), nullptr);
    effects->Clear();
    RunFrame();
    EXPECT_FALSE(plain.IsAlive());
    EXPECT_TRUE(kept.IsAlive());
    EXPECT_TRUE(screen.IsAlive());
}

TEST_F(EffectTest, AMissingFileIsLoggedAndItsKindsSpawnNothing) {
    EffectInf::DeleteForSide(0);
    // The slot has to be emptied as well, so that Create loads the file again and meets the three
    // bytes below.
    manager->ReleaseAnim(EffectInf::kEffectSlot);
    AddFile("effect.anm", {1, 2, 3});
    g_log.Clear();
    effects = EffectInf::Create(0);
    ASSERT_NE(effects, nullptr);  // the spawner still runs
    EXPECT_NE(g_log.Text().find("データが壊れています"), std::string::npos);
    EXPECT_EQ(effects->GetAnmGroup(EffectInf::kGroupEffect), nullptr);
    TickUntilLoaded();
    const EffectArgInf a;
    // Kind 4 without a host needs a carrier from the missing group, so it ends before the attach
    // function is called.
    EXPECT_EQ(effects->Spawn(nullptr, 4, &a, nullptr).id, 0u);
    EXPECT_TRUE(g_attached.empty());
}

TEST_F(EffectTest, TheProgramRowsBuildClearAndDeleteSideZerosSpawner) {
    EffectInf::DeleteForSide(0);
    const LoadingModuleRow loading = effectLoadingRow();
    ASSERT_EQ(loading.preload(), 0);
    effects = gameGetEffectInf(0);
    ASSERT_NE(effects, nullptr);

    GameModuleRow row;
    GameCalls calls;
    effectFillModuleRow(row, calls);
    EXPECT_FALSE(calls.effectReady());  // the files are still being built
    TickUntilLoaded();
    EXPECT_TRUE(calls.effectReady());

    const EffectArgInf a;
    effects->QueueSpawn(5, 4, &a, nullptr);
    row.release(0);  // the end of a game
    EXPECT_EQ(effects->QueuedCount(), 0);
    row.disable(0);
    EXPECT_FALSE(effects->calcEntry->Runs());
    row.enable(0);
    EXPECT_TRUE(effects->calcEntry->Runs());

    loading.unload();
    EXPECT_EQ(gameGetEffectInf(0), nullptr);
    row.release(0);  // nothing left: ignored
    // With no spawner there is nothing to wait for, which counts as ready.
    EXPECT_TRUE(calls.effectReady());
}

}  // namespace
