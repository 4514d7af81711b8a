// Fixture: side 0's player over a shot table of the test's own groups, with
// a live enemy, the side's hit objects (made by the player's load) and the
// game's owner-shot hook.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "bullet/hit.h"
#include "player/play_hooks.h"
#include "player/player_fixture.h"

class ShotTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        hooks.makeHitCtrl = true;
        g_hitCtrlHooks = &playHitHooks();
    }
    void TearDown() override {
        PlayerInf::DeleteForSide(0);
        g_hitCtrlHooks = nullptr;
        PlayerTest::TearDown();
    }

    // The player over these groups (group g = groups[g]), with an enemy at
    // `enemyAt`, its holder past its first 20 frames.
    PlayerInf* Start(const std::vector<std::vector<ShtRecord>>& groups,
                     FVector enemyAt = FVector(0.0f, -100.0f, 0.0f)) {
        ShtFile f = PlayerTestTable();
        for (size_t g = 0; g < groups.size(); ++g) f.Group(static_cast<int>(g), groups[g]);
        AddFile("pl00.sht", f.Build());
        PlayerInf* p = Make();
        if (p == nullptr) return nullptr;
        EnemyCtrlInf::DeleteForSide(0);
        AddEnemy();
        enemy = &FirstEnemy();
        enemy->data.motion.position = enemyAt;
        Frames(p, ShotCtrlInf::kStartFrames);
        return p;
    }
    EnemyInf& FirstEnemy() {
        EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
        return *ctrl->Enemies().next->item;
    }
    EnemyInf* AddEnemyAt(const FVector& at) {
        EnemyInf* e = gameGetEnemyCtrl(0)->Spawn("stay", EnemyArgInf{}, nullptr);
        if (e != nullptr) e->data.motion.position = at;
        return e;
    }
    // The live shots in list order.
    static std::vector<ShotInf*> Live(PlayerInf* p) {
        std::vector<ShotInf*> out;
        for (LinkInf<ShotInf*>* n = p->shots.active.next; n != &p->shots.active; n = n->next)
            out.push_back(n->item);
        return out;
    }
    // Fires group g from `at` and answers the one shot it made.
    static ShotInf* FireOne(PlayerInf* p, int g, const FVector& at, int a = 0) {
        const int before = p->shots.CountActive();
        p->shots.FireAt(g, a, 0, at);
        if (p->shots.CountActive() != before + 1) return nullptr;
        return p->shots.active.prev->item;
    }

    EnemyInf* enemy = nullptr;
};
