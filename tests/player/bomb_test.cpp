// Bombs: when one may start and what it costs, the beam's timeline and
// steering, the orbs' rings, release and explosions, the player's
// invincibility during and after a bomb, and the world position of the
// sprites that place the beam's cancels.
#include "player/bomb.h"

#include <gtest/gtest.h>

#include <memory>

#include "bullet/bullet.h"
#include "bullet/hit.h"
#include "core/log.h"
#include "core/pad.h"
#include "enemy/enemyctl.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "support/play_status.h"
#include "support/sprite_fixture.h"
#include "tools/demo/bullet_anm.h"
#include "tools/demo/demo_play.h"
#include "tools/format/ecl_builder.h"

namespace {

constexpr const char* kEnemyScript = "st01.ecl";

struct CountingBombHooks : BombHooks {
    bool panel = true;
    int cardBonusLost = 0;
    int laserCircles = 0, laserRects = 0;
    bool PanelAllowsBomb(int) override { return panel; }
    void LoseCardBonus(int) override { ++cardBonusLost; }
    void CancelLasersInCircle(int, const FVector&, float, int) override { ++laserCircles; }
    void CancelLasersInRotRect(int, const FVector&, const FVector&, float) override {
        ++laserRects;
    }
};

// Every hit object counts in full, so a probe shows what lies where.
struct UnlimitedHitHooks : HitCtrlHooks {
    bool PlayerTicked(int) override { return true; }
    int32_t DamageLimit(int) override { return INT32_MAX; }
};

class BombTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        ResetPlayStatus().SetBombs(3);
        // The player's own hooks, whatever a game run earlier in the process
        // installed: those would make a second hit manager beside ours.
        playerSetHooks(nullptr);
        bombSetHooks(&bombHooks_);
        g_hitCtrlHooks = &hitHooks_;
        input_ = std::make_unique<InputInf>();
        ASSERT_NE(LoadAnm(BulletInf::kAnmSlot, "bullet.anm", BulletAnmFile()), nullptr);
        EclFile ecl;
        ecl.Add("stay").Frame(0).Wait(0, 100000).Return();
        AddFile(kEnemyScript, ecl.Build());
    }
    void TearDown() override {
        Clear();
        input_.reset();
        bombSetHooks(nullptr);
        g_hitCtrlHooks = nullptr;
        g_gameState.sides[0].status = nullptr;
        gameSpeed = 1.0f;
        SpriteTest::TearDown();
    }

    // Back to no modules and a fresh status, for the next case of a table.
    void Clear() {
        BombInf::DeleteForSide(0);
        PlayerInf::DeleteForSide(0);
        BulletInf::DeleteForSide(0);
        EnemyCtrlInf::DeleteForSide(0);
        Hold(0);
        ResetPlayStatus().SetBombs(3);
        bombHooks_ = CountingBombHooks{};
    }

    // The player of the character on the demo files, its hit objects and
    // bullets, an enemy controller with `enemies` live enemies, and the bomb
    // task, all running in the chains.
    void Build(int chara, int enemies = 1) {
        g_gameState.stats.status[0].SetChara(chara);
        ASSERT_NE(LoadAnm(PlayerInf::kAnmSlot, DemoPlayerAnmName(chara), DemoPlayerAnm(chara)),
                  nullptr);
        AddFile(DemoShotTableName(chara), DemoShotTable(chara).Build());
        player = PlayerInf::Create(0);
        ASSERT_NE(player, nullptr) << g_log.Text();
        hits = HitCtrlInf::Create(0);
        ASSERT_NE(hits, nullptr);
        ASSERT_NE(BulletInf::Create(0), nullptr);
        EnemyCtrlInf* ctrl = EnemyCtrlInf::Create(0, kEnemyScript);
        ASSERT_NE(ctrl, nullptr);
        for (int i = 0; i < enemies; ++i) ctrl->Spawn("stay", EnemyArgInf{}, nullptr);
        bomb = BombInf::Create(0);
        ASSERT_NE(bomb, nullptr);
        ASSERT_EQ(gameGetBomb(0), bomb);
        player->Enable();
        hits->Enable();
        bomb->Enable();
    }
    void Hold(uint32_t buttons) {
        if (g_inputState[InputInf::kRecordPlayer1] != nullptr)
            g_inputState[InputInf::kRecordPlayer1]->gameHeld = buttons;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) RunFrame();
    }
    // Frames until the bomb has ended (at most `limit`); the frames run.
    int RunToEnd(int limit) {
        int n = 0;
        while (bomb->IsActive() && n < limit) {
            RunFrame();
            ++n;
        }
        return n;
    }
    int32_t Probe(const FVector& at) {
        return hits->CalcDamage(at, nullptr, 0.0f, 1.0f, nullptr, nullptr, 1, EnemyID());
    }
    BombVelkinAInf* Beam() { return static_cast<BombVelkinAInf*>(bomb->current); }
    BombAozelAInf* Orbs() { return static_cast<BombAozelAInf*>(bomb->current); }

    PlayerInf* player = nullptr;
    HitCtrlInf* hits = nullptr;
    BombInf* bomb = nullptr;
    CountingBombHooks bombHooks_;
    UnlimitedHitHooks hitHooks_;
    std::unique_ptr<InputInf> input_;
};

TEST_F(BombTest, ABombIsRefusedWithoutStockWhileOneRunsDuringDialogueOrWithoutEnemies) {
    struct Case {
        const char* what;
        int bombs;
        bool running;
        bool panel;
        bool controller;
        int enemies;
        bool allowed;
    };
    const Case cases[] = {
        {"all set", 1, false, true, true, 1, true},
        {"no stock", 0, false, true, true, 1, false},
        {"a bomb runs", 2, true, true, true, 1, false},
        {"dialogue or no panel", 1, false, false, true, 1, false},
        {"no enemy controller", 1, false, true, false, 0, false},
        {"no live enemy", 1, false, true, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(0, c.enemies);
        if (!c.controller) EnemyCtrlInf::DeleteForSide(0);
        g_gameState.stats.status[0].SetBombs(c.bombs);
        if (c.running) bomb->Start();
        bombHooks_.panel = c.panel;
        EXPECT_EQ(bomb->CanBomb(), c.allowed);
        Clear();
    }
}

TEST_F(BombTest, AStartPaysOneBombAndGaugeAndCountsOnceForEveryCharacter) {
    for (int chara : {0, 1, 7}) {
        SCOPED_TRACE(chara);
        Build(chara);
        PlayerStatusInf& status = g_gameState.stats.status[0];
        status.AddGauge(1000);
        bomb->Start();
        EXPECT_TRUE(bomb->IsActive());
        EXPECT_EQ(status.GetBombs(), 2);
        EXPECT_EQ(status.stoneEnemyGauge, 800);
        EXPECT_EQ(gameGetEnemyCtrl(0)->bombCount, 1);
        EXPECT_EQ(bombHooks_.cardBonusLost, 1);
        // A character without a bomb of its own gets the first one's.
        const bool beam = chara == 1;
        EXPECT_EQ(dynamic_cast<BombVelkinAInf*>(bomb->current) != nullptr, beam);
        EXPECT_EQ((player->playerFlags & PlayerInf::kFlagSecondBomb) != 0, beam);
        // Items are pulled in during its first 60 frames; no direct damage.
        Frames(59);
        EXPECT_TRUE(bomb->IsActiveBefore(60));
        Frames(1);
        EXPECT_FALSE(bomb->IsActiveBefore(60));
        EXPECT_EQ(bomb->GetDamage(player->pos, nullptr), 0);
        Clear();
    }
}

TEST_F(BombTest, BeamDamagesSlowsAndBlocksShotsFor300FramesThenPlaysOut) {
    Build(1);
    bomb->Start();
    ASSERT_TRUE(Beam()->beam.IsAlive());
    ASSERT_NE(Beam()->beam.FindChild(BombVelkinAInf::kCancelScript, 0), nullptr);
    const FVector origin = player->pos;
    const FVector up(0.0f, -1.0f, 0.0f);
    for (int t = 0; t <= 300; ++t) {
        RunFrame();
        SCOPED_TRACE(t);
        // The hit rectangles of every third frame from frame 3 live for that
        // frame only (the bomb's clock has not ticked at frame 0).
        const bool fired = t % 3 == 0 && t > 0;
        ASSERT_EQ(hits->CountLive(), fired ? 3 : 0);
        ASSERT_EQ(player->speedFactor, 0.5f);
        ASSERT_EQ((player->playerFlags & PlayerInf::kFlagSecondBomb) != 0, t < 300);
        ASSERT_EQ(player->invincible.current, BombBaseInf::kInvincibleFrames);
        if (t == 3) {
            // Along the beam and across it: distance, offset across, damage.
            struct Spot {
                float along, across;
                int32_t damage;
            };
            for (const Spot& s :
                 {Spot{20, 0, 50 + 15}, Spot{208, 0, 50 + 15 + 15}, Spot{208, 20, 15 + 15},
                  Spot{300, 100, 15}, Spot{300, 140, 0}, Spot{540, 0, 15}, Spot{-60, 0, 0}}) {
                SCOPED_TRACE(s.along);
                const FVector at = origin + up * s.along + FVector(s.across, 0.0f, 0.0f);
                EXPECT_EQ(Probe(at), s.damage);
            }
        }
    }
    // From frame 300 the beam narrows away; the bomb ends once it is gone,
    // with the player free again.
    const int more = RunToEnd(100);
    EXPECT_GT(more, 1);
    EXPECT_LT(more, 100);
    EXPECT_EQ(bomb->current, nullptr);
    EXPECT_EQ(player->playerFlags & PlayerInf::kFlagSecondBomb, 0u);
}

TEST_F(BombTest, BeamTurnsTowardsTheSideMovedToAndKeepsItsAngle) {
    struct Case {
        const char* what;
        uint32_t buttons;
        float turns;  // of pi/1200 per frame
    };
    const Case cases[] = {
        {"left", kButtonLeft, -1.0f},
        {"right", kButtonRight, 1.0f},
        {"still", 0, 0.0f},
        {"up only", kButtonUp, 0.0f},
        {"down and left", kButtonDown | kButtonLeft, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(1);
        bomb->Start();
        // The player steps before the bomb turns, in the same frame.
        Hold(c.buttons);
        Frames(60);
        Hold(0);
        const float expected = -kHalfPi + c.turns * 60.0f * BombVelkinAInf::kTurn;
        EXPECT_NEAR(Beam()->angle, expected, 1e-4f);
        // It never turns back by itself.
        Frames(30);
        EXPECT_NEAR(Beam()->angle, expected, 1e-4f);
        Clear();
    }
}

TEST_F(BombTest, HoweverTheBeamEndsThePlayerMayShootAndMoveAgain) {
    enum How { kBeamGone, kEnded, kTaskDeleted };
    for (How how : {kBeamGone, kEnded, kTaskDeleted}) {
        SCOPED_TRACE(how);
        Build(1);
        bomb->Start();
        Frames(20);
        ASSERT_NE(player->playerFlags & PlayerInf::kFlagSecondBomb, 0u);
        if (how == kBeamGone) {
            Beam()->beam.Delete();
            RunFrame();
        } else if (how == kEnded) {
            bomb->End();
        } else {
            BombInf::DeleteForSide(0);
        }
        EXPECT_EQ(player->playerFlags & PlayerInf::kFlagSecondBomb, 0u);
        EXPECT_EQ(player->speedFactor, 1.0f);
        if (how != kTaskDeleted) {
            EXPECT_FALSE(bomb->IsActive());
        }
        // The sprites left behind no longer follow the deleted bomb.
        Frames(40);
        Clear();
    }
}

TEST_F(BombTest, OrbRingsAreSetUpAtFrames0And40AndReleasedOneByOne) {
    Build(0);
    bomb->Start();
    RunFrame();  // frame 0
    BombAozelAInf* b = Orbs();
    for (int i = 0; i < BombAozelAInf::kOrbs; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b->orbs[i].alive, i < 8 ? 1 : 0);
    }
    EXPECT_EQ(hits->CountLive(), 8);
    Frames(40);  // frames 1..40
    for (int i = 0; i < BombAozelAInf::kOrbs; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b->orbs[i].alive, i < 16 ? 1 : 0);
        if (i < 16) {
            EXPECT_EQ(b->orbs[i].index, i % 8);
            EXPECT_EQ(b->orbs[i].hit.Get()->damage, i < 8 ? 15 : 7);
        }
    }
    EXPECT_EQ(b->orbs[8].step, -b->orbs[0].step);
    // Orb k of a ring leaves 90 + 10k frames after its ring: ring 1 from
    // frame 90, ring 2 (set up at 40) from frame 130.
    struct Release {
        int orb;
        int frame;
    };
    const Release releases[] = {{0, 90}, {3, 120}, {7, 160}, {8, 130}, {12, 170}, {15, 200}};
    for (int frame = 41; frame <= 200; ++frame) {
        RunFrame();
        for (const Release& r : releases) {
            const bool flying = b->orbs[r.orb].motion.GetMode() == MotionInf::kModeVelocity;
            ASSERT_EQ(flying, frame >= r.frame) << "orb " << r.orb << " frame " << frame;
        }
    }
    // Released orbs fly on along their last movement, not back to the player.
    EXPECT_GT(b->orbs[0].motion.GetSpeed(), 0.0f);
}

TEST_F(BombTest, AnOrbExplodesOnceItsHitObjectHasDealt300) {
    for (int dealt : {299, 300}) {
        SCOPED_TRACE(dealt);
        Build(0);
        bomb->Start();
        Frames(10);
        BombAozelAInf* b = Orbs();
        const int before = hits->CountLive();
        b->orbs[2].hit.Get()->dealt = dealt;
        RunFrame();
        const bool exploded = dealt >= BombAozelAInf::kOrbDamageLimit;
        EXPECT_EQ(b->orbs[2].alive, exploded ? 0 : 1);
        EXPECT_EQ(b->orbs[2].hit.IsNone(), exploded);
        // Its own hit object goes and a growing blast takes its place.
        EXPECT_EQ(hits->CountLive(), before);
        EXPECT_EQ(b->orbs[3].alive, 1);
        Clear();
    }
}

TEST_F(BombTest, AnOrbWhoseHitObjectIsGoneKeepsFlyingWithoutExploding) {
    Build(0);
    bomb->Start();
    Frames(10);
    BombAozelAInf* b = Orbs();
    b->orbs[1].hit.Remove();
    Frames(100);
    EXPECT_EQ(b->orbs[1].alive, 1);
    EXPECT_TRUE(b->orbs[1].sprite.IsAlive());
}

TEST_F(BombTest, EveryOrbExplodesAtFrame240AndTheBombEndsWhenTheirSpritesAreGone) {
    Build(0);
    bomb->Start();
    Frames(240);  // frames 0..239
    BombAozelAInf* b = Orbs();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b->orbs[i].alive, 1) << i;
    RunFrame();  // frame 240
    for (int i = 0; i < BombAozelAInf::kOrbs; ++i) {
        EXPECT_EQ(b->orbs[i].alive, 0) << i;
        EXPECT_TRUE(b->orbs[i].hit.IsNone()) << i;
    }
    // Sixteen blasts, without the orbs' own objects.
    EXPECT_EQ(hits->CountLive(), 16);
    EXPECT_TRUE(bomb->IsActive());
    const int more = RunToEnd(100);
    EXPECT_GT(more, 1);
    EXPECT_LT(more, 100);
    EXPECT_EQ(bomb->current, nullptr);
}

TEST_F(BombTest, ThePlayerStaysInvincibleFor40FramesAfterEitherBombEnds) {
    for (int chara : {0, 1}) {
        SCOPED_TRACE(chara);
        Build(chara);
        bomb->Start();
        RunToEnd(600);
        ASSERT_FALSE(bomb->IsActive());
        EXPECT_EQ(player->invincible.current, BombBaseInf::kInvincibleFrames);
        Frames(BombBaseInf::kInvincibleFrames - 1);
        EXPECT_TRUE(player->IsInvincible());
        RunFrame();
        EXPECT_FALSE(player->IsInvincible());
        Clear();
    }
}

TEST_F(BombTest, WhileABombRunsEveryEnemyIsMarkedCaught) {
    Build(0, 2);
    auto caught = [] {
        int n = 0;
        LinkInf<EnemyInf*>& head = gameGetEnemyCtrl(0)->Enemies();
        for (auto* node = head.next; node != &head; node = node->next) {
            if (node->item->data.aux & EnemyDataInf::kAuxCaught) ++n;
        }
        return n;
    };
    RunFrame();
    EXPECT_EQ(caught(), 0);
    bomb->Start();
    RunFrame();
    EXPECT_EQ(caught(), 2);
}

TEST(BombWorldPos, SumsThePositionTermsUpTheParentsTurningWhereAsked) {
    SprtInf root, mid, leaf;
    root.pos = {100.0f, 200.0f, 0.0f};
    root.rotation.z = kHalfPi;
    mid.parent = &root;
    mid.pos = {10.0f, 0.0f, 0.0f};
    mid.scriptOffset = {0.0f, 5.0f, 0.0f};
    mid.ownerOffset = {1.0f, 0.0f, 0.0f};
    mid.rotation.z = kPi;
    leaf.parent = &mid;
    leaf.pos = {0.0f, 4.0f, 0.0f};
    struct Case {
        const char* what;
        uint32_t midFlags, leafFlags;
        FVector expected;
    };
    const Case cases[] = {
        {"no turning", 0, 0, {111.0f, 209.0f, 0.0f}},
        // mid's (11, 5) turned a quarter: (-5, 11).
        {"mid turns with root", SprtInf::kFlagFollowRootRotation, 0, {95.0f, 215.0f, 0.0f}},
        // leaf's (0, 4) turned half round by its own parent: (0, -4).
        {"leaf turns with mid", 0, SprtInf::kFlagFollowRootRotation, {111.0f, 201.0f, 0.0f}},
        {"leaf ignores its parent", 0, SprtInf::kFlagIgnoreParent, {0.0f, 4.0f, 0.0f}},
        {"mid ignores root", SprtInf::kFlagIgnoreParent, 0, {11.0f, 9.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mid.flags = c.midFlags;
        leaf.flags = c.leafFlags;
        const FVector p = sprtCalcWorldPos(leaf);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-3f);
    }
    EXPECT_EQ(sprtCalcWorldPos(root).x, 100.0f);
    EXPECT_NEAR(vecAngleTo({0, 0, 0}, {0, -5, 0}), -kHalfPi, 1e-6f);
}

}  // namespace
