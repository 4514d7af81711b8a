// Fixture: side 0's bullet manager over the generic bullet sprite file, with a
// player to aim at and the gameplay generator seeded.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "bullet/bullet.h"
#include "core/memctrl.h"
#include "core/rand.h"
#include "core/soundmgr.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "support/sprite_fixture.h"
#include "tools/demo/bullet_anm.h"

// Prepares a small playing field for bullet tests and gives them short ways to shoot and look at
// the result. SetUp loads the sprite file before it creates the manager, because creation fails
// without that file. A test describes its shot with Volley, Pattern and StepOf, fires it, advances
// time with Frames and reads the records back through Live or ShootSingle. TearDown removes the
// manager first, then the player it aimed at, and puts the game speed back to 1.
class BulletTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // A fresh generator with a fixed seed gives the same random numbers whichever tests ran
        // before.
        randGameplay() = RandInf(kRandGameplay);
        randGameplay().Seed(1234);
        ASSERT_NE(LoadAnm(BulletInf::kAnmSlot, "bullet.anm", BulletAnmFile()), nullptr);
        player = MemCtrlInf::New<PlayerInf>("test PlayerInf");
        ASSERT_NE(player, nullptr);
        g_gameState.sides[0].player.Set(player);
        bullets = BulletInf::Create(0);
        ASSERT_NE(bullets, nullptr);
    }
    void TearDown() override {
        BulletInf::DeleteForSide(0);
        g_gameState.sides[0].player.Delete();
        g_soundManager.StopAllChannels();
        gameSpeed = 1.0f;
        SpriteTest::TearDown();
    }

    void SetPlayer(float x, float y) { *player->GetPos() = FVector(x, y, 0.0f); }

    static EtamaShotInf Volley(int ways, int rows, float a1 = 0.0f, float a2 = 0.0f,
                               float s1 = 1.0f, float s2 = 1.0f,
                               FVector at = {0.0f, 100.0f, 0.0f}) {
        EtamaShotInf s;
        s.pos = at;
        s.ways = static_cast<int16_t>(ways);
        s.rows = static_cast<int16_t>(rows);
        s.angle1 = a1;
        s.angle2 = a2;
        s.speed1 = s1;
        s.speed2 = s2;
        return s;
    }
    static EtamaArgRef Pattern(int aimMode = 1, std::vector<EtamaTransformInf> steps = {}) {
        EtamaArgRef p = EtamaArgInf::Create();
        p->aimMode = static_cast<uint16_t>(aimMode);
        if (!steps.empty()) p->transforms = std::move(steps);
        return p;
    }
    static EtamaTransformInf StepOf(int kind, std::vector<float> fp = {}, std::vector<int> ip = {},
                                    int noWait = 0) {
        EtamaTransformInf t;
        t.kind = kind;
        // At most four parameters of each sort are taken; further ones are dropped, and those not
        // given keep the step's defaults.
        for (size_t k = 0; k < fp.size() && k < 4; ++k) t.fp[k] = fp[k];
        for (size_t k = 0; k < ip.size() && k < 4; ++k) t.ip[k] = ip[k];
        t.noWait = noWait;
        return t;
    }

    // Live bullets in the order they were made (the live list is newest first).
    std::vector<BulletDataInf*> Live() {
        std::vector<BulletDataInf*> out;
        auto& head = bullets->LiveList();
        // The head is a sentinel in a ring, so walking prev from it starts at the oldest bullet
        // and ends on coming back to it.
        for (auto* n = head.prev; n != &head; n = n->prev) out.push_back(n->item);
        return out;
    }
    // The one bullet of a single-bullet volley.
    BulletDataInf* ShootSingle(const EtamaArgRef& pattern, float angle = 0.0f, float speed = 1.0f,
                               FVector at = {0.0f, 100.0f, 0.0f}) {
        bullets->Shoot(Volley(1, 1, angle, 0.0f, speed, speed, at), pattern);
        // New bullets go in at the front, so next is the one just made. An empty list, as after a
        // refused shot, gives null.
        return bullets->LiveList().IsEmpty() ? nullptr : bullets->LiveList().next->item;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) bullets->CalcAll();
    }

    PlayerInf* player = nullptr;
    BulletInf* bullets = nullptr;
};

// Equal angles, modulo a turn.
inline ::testing::AssertionResult SameAngle(float a, float b) {
    // Angles a whole turn apart count as equal: -pi/2 matches 3 pi/2.
    const float d = mathNormalizeAngle(a - b);
    if (std::fabs(d) < 1e-4f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b;
}
