// Fixture: one side at play for enemy damage and death. Side 0's player,
// status, bullet, hit-object and item managers, effect spawner and enemy
// controller; recording hooks in place of the modules not built (bombs,
// cards, dialogue, the side panel, sounds) and of the item spawns that the
// stone accumulator asks for. The enemy script's "target" shows a main
// sprite from the test animation (index 2) and stays; "bare" only stays;
// "phase2" and "timeout" set I1 to 2 and 3, "dying" counts a defeat (564).
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "bullet/bullet_fixture.h"
#include "bullet/hit.h"
#include "bullet/item.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "enemy/enemyhooks.h"
#include "enemy/enemyops.h"
#include "game/status.h"
#include "script/eclvm.h"
#include "sprite/effect.h"
#include "support/play_status.h"
#include "tools/format/ecl_builder.h"

struct RecordingEnemyHooks : EnemyHooks {
    bool bomb = false;
    bool msg = false;
    bool card = false;
    uint32_t cardFlags = 0;
    bool stoneEnemy = false;
    int cardTimeOuts = 0;
    int subStoneLit = 0;
    std::vector<std::pair<int, int>> clocks;  // seconds, hundredths
    struct Mark {
        int slot, mark;
        float fraction;
        int kind;
    };
    std::vector<Mark> marks;
    std::vector<int> sounds;

    bool IsBombActive(int) override { return bomb; }
    bool IsMsgActive() override { return msg; }
    bool IsCardActive(int) override { return card; }
    uint32_t CardFlags(int) override { return cardFlags; }
    void CardTimedOut(int) override { ++cardTimeOuts; }
    bool IsStoneEnemyActive() override { return stoneEnemy; }
    void LightSubStone() override { ++subStoneLit; }
    void ShowBossClock(int, int seconds, int hundredths) override {
        clocks.emplace_back(seconds, hundredths);
    }
    void SetGaugeMark(int slot, int mark, float fraction, int kind) override {
        marks.push_back({slot, mark, fraction, kind});
    }
    void PlaySound(int id, float) override { sounds.push_back(id); }
};

// Hit objects count every frame and answer their full damage, without the
// player's cap (the player here does not run its frames).
struct UncappedHitHooks : HitCtrlHooks {
    bool PlayerTicked(int) override { return true; }
    int32_t DamageLimit(int) override { return INT32_MAX; }
};

struct DropRecordingPlayerHooks : PlayerHooks {
    std::vector<int> kinds;
    void SpawnItem(int kind, const FVector&, uint32_t, float, float, int, int, int) override {
        kinds.push_back(kind);
    }
};

class EnemyPlayTest : public BulletTest {
  protected:
    static constexpr int kAnm = 2;
    static constexpr int kForever = 100000;
    static constexpr const char* kScript = "e4damage.ecl";

    static EclOperand I(int n) { return EclOperand::IntVar(-9985 + n); }

    void SetUp() override {
        BulletTest::SetUp();
        status = &ResetPlayStatus();
        enemySetHooks(&hooks);
        playerSetHooks(&playerHooks);
        g_hitCtrlHooks = &hitHooks;
        itemDropCounter().value = 0;
        const AnmFile fx = PictureFile({ShowScript(), ShowScript()});
        AddAnm("effect.anm", fx);
        AddAnm("screenswitch.anm", fx);
        effects = EffectInf::Create(0);
        ASSERT_NE(effects, nullptr);
        TickUntilLoaded();
        hits = HitCtrlInf::Create(0);
        ASSERT_NE(hits, nullptr);
        items = ItemInf::Create(0);
        ASSERT_NE(items, nullptr);

        EclFile file;
        file.Add("target")
            .Frame(0)
            .Op(302, 0, {kAnm})
            .Op(303, 0, {0, 0})
            .Wait(0, kForever)
            .Return();
        file.Add("bare").Frame(0).Wait(0, kForever).Return();
        file.Add("phase2").Frame(0).PushInt(0, 2).PopInt(0, I(1)).Wait(0, kForever).Return();
        file.Add("timeout").Frame(0).PushInt(0, 3).PopInt(0, I(1)).Wait(0, kForever).Return();
        file.Add("dying").Frame(0).Op(564, 0, {}).Return();
        AddExtraFunctions(file);
        AddFile(kScript, file.Build());
        ctrl = EnemyCtrlInf::Create(0, kScript);
        ASSERT_NE(ctrl, nullptr);
        group = LoadAnm(EnemyCtrlInf::kFirstScriptAnmSlot, "e4damage.anm",
                        PictureFile({ShowScript(), ShowScript()}));
        ASSERT_NE(group, nullptr);
        ctrl->SetAnmGroup(kAnm, group);
        SetPlayer(0.0f, 400.0f);
    }
    void TearDown() override {
        EnemyCtrlInf::DeleteForSide(0);
        ItemInf::DeleteForSide(0);
        HitCtrlInf::DeleteForSide(0);
        EffectInf::DeleteForSide(0);
        g_hitCtrlHooks = nullptr;
        playerSetHooks(nullptr);
        enemySetHooks(nullptr);
        g_gameState.sides[0].status = nullptr;
        g_gameState.gameMode = GameStateInf::kGameNormal;
        g_gameState.SetStagePhase(0);
        g_gameState.SetRank(0);
        BulletTest::TearDown();
    }
    virtual void AddExtraFunctions(EclFile&) {}

    // An enemy with its main sprite at `at` and `life`, past its spawn's
    // frames and no longer invulnerable.
    EnemyInf* Target(int32_t life = 100, FVector at = {0.0f, 100.0f, 0.0f},
                     const char* function = "target") {
        EnemyArgInf a;
        a.position = at;
        a.life = life;
        EnemyInf* e = ctrl->Spawn(function, a, nullptr);
        EXPECT_NE(e, nullptr);
        if (e == nullptr) return nullptr;
        ctrl->Calc();
        e->data.invulnTimer.Set(0);
        e->data.state &= ~EnemyDataInf::kStateSturdy;
        return e;
    }
    // A hit object over the point for the next frame (or longer).
    HitID HitAt(const FVector& at, int32_t damage, bool killCredit = false, int32_t frames = 1) {
        HitID id = hits->AddCircle(at, 8.0f, 0.0f, frames, damage);
        if (HitInf* h = id.Get()) h->SetKillCredit(killCredit);
        return id;
    }
    // One frame: the enemies, then the hit objects (which forget this
    // frame's targets).
    void Frame() {
        ctrl->Calc();
        hits->Calc();
    }
    std::vector<ItemDataInf*> Items() {
        std::vector<ItemDataInf*> out;
        auto& head = items->ActiveList();
        for (auto* n = head.prev; n != &head; n = n->prev) out.push_back(n->item);
        return out;
    }
    // Every enemy gone (the walk deletes the removed ones).
    void RemoveAll() {
        for (auto* n = ctrl->Enemies().next; n != &ctrl->Enemies(); n = n->next)
            n->item->MarkRemoved();
        ctrl->Calc();
    }
    bool Alive(EnemyID id) { return ctrl->FindEnemy(id) != nullptr; }

    PlayerStatusInf* status = nullptr;
    RecordingEnemyHooks hooks;
    DropRecordingPlayerHooks playerHooks;
    UncappedHitHooks hitHooks;
    EffectInf* effects = nullptr;
    HitCtrlInf* hits = nullptr;
    ItemInf* items = nullptr;
    EnemyCtrlInf* ctrl = nullptr;
    SprtGroupInf* group = nullptr;
};
