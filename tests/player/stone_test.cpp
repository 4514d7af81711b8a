// The stone weapons on the demo data, set up as the program does it (the
// manager from the start-up row, the stage modules from the game's table):
// equipment and the same-as-main rule, the per-id tables, charging and the
// attack's states and ends, the drop accumulator, the stage-clear stop and
// the dialogue pause; the base's group rule, formation offsets and shooting
// queries; each class's attack by id and character; equal seeds with each
// stone playing equal games.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bullet/bullet.h"
#include "bullet/etama.h"
#include "bullet/hit.h"
#include "bullet/item.h"
#include "core/loading.h"
#include "core/log.h"
#include "core/main.h"
#include "core/rand.h"
#include "enemy/enemyctl.h"
#include "game/front.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/record_format.h"
#include "game/replay.h"
#include "game/stage.h"
#include "game/stonedefaults.h"
#include "player/player.h"
#include "player/stoneweapon.h"
#include "sprite/effect.h"
#include "support/bullet_probe.h"
#include "support/play_status.h"
#include "support/sprite_fixture.h"
#include "support/temp_dir.h"
#include "tools/demo/demo_module_game.h"
#include "tools/format/record_builder.h"

namespace {

// The set-up is the one the stone benchmark uses (DemoModuleGame).
class StoneTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        AddFiles(BuiltOnce<&DemoModuleGame::Files>());
        ResetPlayStatus();
        ASSERT_TRUE(modules.Open()) << modules.error();
        weapons = modules.weapons();
    }
    void TearDown() override {
        modules.Close();
        SpriteTest::TearDown();
    }

    PlayerStatusInf& Status() { return g_gameState.stats.status[0]; }

    // A fresh game of the character with the chosen stones (main, normal,
    // slow, sub) at a power level, its first stage started on row `row`.
    void Start(int chara, const int (&stones)[4], int level = 4, int row = 1) {
        ASSERT_TRUE(modules.Start(chara, stones, level, row)) << modules.error();
        player = modules.player();
    }
    void End() { modules.End(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) RunFrame();
    }
    StoneBaseInf* Main() { return weapons->StoneAt(kStoneMain); }
    // Charges to the maximum: the attack starts.
    void Charge() { weapons->AddCharge(Status().GetStoneChargeMax()); }
    // Frames until the attack has ended (at most `limit`).
    int RunAttack(int limit) {
        int n = 0;
        while (weapons->GetAttackState() != WeaponStoneInf::kIdle && n < limit) {
            RunFrame();
            ++n;
        }
        return n;
    }

    DemoModuleGame modules;
    WeaponStoneInf* weapons = nullptr;
    PlayerInf* player = nullptr;
    GameInf& game = modules.game();
};

// ---------------------------------------------------------------------------
// Manager

TEST_F(StoneTest, ChosenStonesAreEquippedAndEightFollowsTheMainStone) {
    struct Case {
        int chara;
        int chosen[4];    // main, normal, slow, sub
        int equipped[4];  // the same order
        int follows[4];
    };
    const Case cases[] = {
        {0, {0, 8, 8, 8}, {0, 0, 0, 0}, {0, 1, 1, 1}},
        {1, {1, 8, 8, 8}, {1, 1, 1, 1}, {0, 1, 1, 1}},
        {0, {7, 2, 5, 8}, {7, 2, 5, 7}, {0, 0, 0, 1}},
        {1, {3, 6, 8, 4}, {3, 6, 3, 4}, {0, 0, 1, 0}},
        // Ids a replay or score file may bring: refused, red equipped.
        {0, {8, 9, -1, 8}, {0, 0, 0, 0}, {0, 0, 0, 1}},
        {1, {12, 8, 100, 3}, {0, 0, 0, 3}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.chosen[0] << c.chosen[1] << c.chosen[2] << c.chosen[3]);
        Start(c.chara, c.chosen);
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(Status().GetStoneLevel(p), c.equipped[p]) << p;
            EXPECT_EQ(Status().GetStoneFlag(p), c.follows[p]) << p;
            ASSERT_NE(weapons->StoneAt(p), nullptr);
            EXPECT_EQ(weapons->StoneAt(p)->id, c.equipped[p]);
            EXPECT_EQ(weapons->StoneAt(p)->position, p);
            EXPECT_EQ(weapons->StoneAt(p)->GetChara(), c.chara);
        }
        End();
    }
    // A character outside the table builds the first one's stones.
    weapons->RebuildStones(5);
    EXPECT_EQ(Main()->GetChara(), 0);
}

// A replay keeps the follows-main flags by position (main, normal, slow,
// sub); played back, the stage header's flags are the ones in force, and the
// sub values follow them, whatever the chosen ids would give.
TEST_F(StoneTest, PlaybackTakesTheFollowsMainFlagsOfTheReplaysStage) {
    TempDir dir;
    const std::string savedFolder = g_app.dataFolder;
    g_app.dataFolder = dir.str();
    std::filesystem::create_directories(dir / "replay");

    // Recorded: the normal position follows the main stone, the slow one not.
    Start(0, {0, 8, 1, 0});
    ASSERT_NE(ReplayInf::Create(ReplayInf::kModeRecord), nullptr);
    g_replay->Enable();
    const rpyfmt::StageHeader* recorded = g_replay->GetStageHeader(g_gameState.GetStage());
    ASSERT_NE(recorded, nullptr);
    const uint8_t byPosition[4] = {0, 1, 0, 0};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(recorded->sameAsMain[p], byPosition[p]) << p;
        EXPECT_EQ(g_replay->GetDataHeader().followsMain[p], byPosition[p]) << p;
    }
    ReplayInf::Delete();
    End();

    // A file whose sub position follows the main stone though its chosen id
    // is its own red stone: alone it would add 12 %, following 7 %.
    Start(0, {0, 1, 1, 0});
    EXPECT_EQ(Status().GetRedBonus(), 12);
    std::vector<uint8_t> body = rpyDemoBody(1, 1);
    rpyfmt::DataHeader d;
    rpyfmt::StageHeader h;
    std::memcpy(&d, body.data(), sizeof d);
    std::memcpy(&h, body.data() + sizeof d, sizeof h);
    const int32_t chosen[4] = {0, 1, 1, 0};
    std::memcpy(d.stones, chosen, sizeof d.stones);
    h.stats = g_gameState.stats;
    h.stage = static_cast<int16_t>(g_gameState.GetStage());
    const uint8_t follows[4] = {0, 0, 0, 1};
    std::memcpy(h.sameAsMain, follows, sizeof h.sameAsMain);
    std::memcpy(body.data(), &d, sizeof d);
    std::memcpy(body.data() + sizeof d, &h, sizeof h);
    const std::vector<uint8_t> file = rpyPackFile(body);
    std::ofstream(dir / "replay" / "flags.rpy", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    GameInf& task = modules.game();
    task.replayMode = 1;
    ASSERT_NE(ReplayInf::Create(ReplayInf::kModePlay, "flags.rpy"), nullptr);
    g_replay->Enable();
    gameModuleRun(kGmWeaponStone, kGmEnable);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(Status().GetStoneFlag(p), follows[p]) << p;
    EXPECT_EQ(Status().GetStoneLevel(kStoneSub), 0);
    EXPECT_EQ(Status().GetRedBonus(), 7);

    // Out of playback the chosen ids decide again.
    task.replayMode = 0;
    gameModuleRun(kGmWeaponStone, kGmEnable);
    EXPECT_EQ(Status().GetStoneFlag(kStoneSub), 0);
    EXPECT_EQ(Status().GetRedBonus(), 12);
    ReplayInf::Delete();
    g_app.dataFolder = savedFolder;
}

TEST_F(StoneTest, PositionsMapToTheRecordsStorageOrderAndBack) {
    // The record keeps main, slow, normal, sub.
    const int stored[4] = {0, 2, 1, 3};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(stoneStoredIndex(p), stored[p]);
        EXPECT_EQ(stonePositionOfStored(stoneStoredIndex(p)), p);
        Status().SetStoneLevel(p, 10 + p);
        EXPECT_EQ(Status().inForce[stoneStoredIndex(p)], 10 + p);
    }
    EXPECT_EQ(stoneStoredIndex(4), -1);
    EXPECT_EQ(stonePositionOfStored(-1), -1);
}

TEST_F(StoneTest, EachMainStoneSetsItsDurationAndChargeAndEachStageItsThreshold) {
    const int percent[8] = {30, 30, 40, 65, 100, 60, 70, 20};
    const int charge[8] = {130, 130, 150, 150, 180, 130, 130, 150};
    for (int id = 0; id < 8; ++id) {
        SCOPED_TRACE(id);
        Start(0, {id, 8, 8, 0});
        EXPECT_EQ(Status().GetStoneTimePercent(), percent[id]);
        EXPECT_EQ(Status().GetStoneChargeMax(), charge[id]);
        EXPECT_EQ(weapons->GetAttackDuration(), percent[id] * 1200 / 100);
        End();
    }
    // The second green sub stone lengthens the attack by 15 percent.
    Start(0, {0, 8, 8, 7});
    EXPECT_EQ(weapons->GetAttackDuration(), 360 + 54);
    End();

    // The stone-enemy counter is halved at a stage start and held 200 below
    // the stage's threshold (never below 0).
    struct Stage {
        int row, counterBefore, threshold, counterAfter;
    };
    Start(0, {0, 8, 8, 8});
    for (const Stage s : {Stage{0, 900, 0, 0}, Stage{1, 1000, 1100, 500}, Stage{1, 2000, 1100, 900},
                          Stage{2, 2000, 1600, 1000}, Stage{3, 9000, 2100, 1900}}) {
        SCOPED_TRACE(s.row);
        stageSetCurrentRow(s.row);
        Status().SetStoneEnemyCounter(s.counterBefore);
        weapons->RecomputeShotStats();
        EXPECT_EQ(Status().GetStoneEnemyThreshold(), s.threshold);
        EXPECT_EQ(Status().GetStoneEnemyCounter(), s.counterAfter);
    }
    End();
}

// The automated runs' preset: at a stage's start the charge and the counter
// take its values, held one short of the charge maximum and to the stage's
// threshold.
TEST_F(StoneTest, APresetSetsChargeAndCounterAtTheStagesStart) {
    setenv("QELO_STONE_PRESET", "99999,99999", 1);
    Start(0, {0, 8, 8, 8});
    unsetenv("QELO_STONE_PRESET");
    EXPECT_EQ(Status().GetStoneCharge(), Status().GetStoneChargeMax() - 1);
    EXPECT_EQ(Status().GetStoneEnemyCounter(), 1100);
    // The next charge picked up starts the attack.
    weapons->AddCharge(1);
    EXPECT_EQ(weapons->GetAttackState(), WeaponStoneInf::kRunning);
    End();
}

TEST_F(StoneTest, ChargeStartsTheAttackAtItsMaximumAndEmptiesWhenItEnds) {
    Start(0, {0, 8, 8, 8});
    weapons->AddCharge(129);
    EXPECT_EQ(weapons->GetAttackState(), WeaponStoneInf::kIdle);
    weapons->AddCharge(5);
    EXPECT_EQ(Status().GetStoneCharge(), 130);
    EXPECT_EQ(weapons->GetAttackState(), WeaponStoneInf::kRunning);
    EXPECT_TRUE(weapons->IsMainActive());
    EXPECT_EQ(Main()->attackTimer.current, 360);
    // Nothing is gained while it runs; the gauge drains with the attack.
    weapons->AddCharge(50);
    Frames(2);
    EXPECT_LT(Status().GetStoneCharge(), 130);
    EXPECT_TRUE(weapons->aura.IsAlive());
    RunAttack(2000);
    EXPECT_EQ(Status().GetStoneCharge(), 0);
    EXPECT_FALSE(weapons->aura.IsAlive() && weapons->aura.GetSprt()->IsActive() &&
                 weapons->IsMainActive());
    End();

    // The second red sub stone: one more on every tenth (fifteenth when it
    // follows the main stone) item, lighting the sub stone.
    for (auto [sub, period] : {std::pair{1, 10}, std::pair{8, 15}}) {
        Start(0, {1, 8, 8, sub});
        Status().SetStoneCharge(period - 1);
        weapons->AddCharge(1);
        EXPECT_EQ(Status().GetStoneCharge(), period + 1);
        EXPECT_EQ(weapons->GetStone3()->subLit, 1);
        weapons->AddCharge(1);
        EXPECT_EQ(Status().GetStoneCharge(), period + 2);
        End();
    }
}

TEST_F(StoneTest, AttackEndsLeaveTheCancelCircleOfTheirKind) {
    struct Case {
        int main;
        bool hit;  // the player is struck, else the time runs out
        float radius;
        int frames;  // of the circle; 0 none
    };
    const Case cases[] = {
        {0, true, 128.0f, 60}, {0, false, 24.0f, 4}, {6, true, 128.0f, 60}, {6, false, 24.0f, 0},
        {5, true, 128.0f, 0},  {7, true, 128.0f, 0}, {7, false, 24.0f, 0},  {3, false, 24.0f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.main << (c.hit ? " hit" : " time"));
        Start(0, {c.main, 8, 8, 8});
        Charge();
        Frames(2);
        if (c.hit) {
            weapons->SetAttackState(WeaponStoneInf::kPlayerHit);
        } else {
            Main()->attackTimer.Set(0);
        }
        Frames(1);
        EXPECT_EQ(weapons->GetAttackState(), WeaponStoneInf::kIdle);
        EXPECT_EQ(Main()->active, 0);
        EXPECT_EQ(weapons->cancelRadius, c.radius);
        // The first frame of the circle ran with the end.
        EXPECT_EQ(weapons->cancelTimer.current, c.frames > 0 ? c.frames - 1 : 0);
        End();
    }
}

TEST_F(StoneTest, YellowShieldAbsorbsHitsAt200FramesEach) {
    for (int chara = 0; chara < 2; ++chara) {
        Start(chara, {4, 8, 8, 8});
        Charge();
        const int duration = weapons->GetAttackDuration();
        ASSERT_EQ(duration, 1200);
        Frames(1);
        for (int hit = 1; hit <= 2; ++hit) {
            const int before = Main()->attackTimer.current;
            weapons->SetAttackState(WeaponStoneInf::kPlayerHit);
            Frames(1);
            EXPECT_EQ(weapons->GetAttackState(), WeaponStoneInf::kRunning);
            EXPECT_EQ(Main()->attackTimer.current, before - 200 - 1);
        }
        // A hit with 200 or fewer left ends it with the natural end's circle.
        Main()->attackTimer.Set(150);
        weapons->SetAttackState(WeaponStoneInf::kPlayerHit);
        Frames(1);
        EXPECT_EQ(weapons->GetAttackState(), WeaponStoneInf::kIdle);
        EXPECT_EQ(weapons->cancelRadius, 24.0f);
        End();
    }
}

TEST_F(StoneTest, StageClearStopsTheAttackAndDialoguePausesIt) {
    Start(0, {6, 8, 8, 8});
    Charge();
    Frames(3);
    const int left = Main()->attackTimer.current;
    FrontInf* front = FrontInf::GetInstance();
    ASSERT_NE(front, nullptr);
    front->StartMsg(0);
    ASSERT_TRUE(front->IsMsgActive());
    Frames(5);
    EXPECT_EQ(Main()->attackTimer.current, left);
    EXPECT_EQ(weapons->GetAttackState(), WeaponStoneInf::kRunning);
    EXPECT_FALSE(weapons->aura.IsAlive());
    End();

    Start(0, {0, 8, 8, 8});
    Charge();
    Frames(2);
    game.gameFlags |= GameInf::kStageClear;
    Frames(1);
    game.gameFlags &= ~GameInf::kStageClear;
    EXPECT_EQ(weapons->GetAttackState(), WeaponStoneInf::kIdle);
    EXPECT_EQ(Main()->active, 0);
    End();
}

TEST_F(StoneTest, TheDropAccumulatorIsTheManagersAndSpawnsOnlyAbove1500) {
    Start(0, {0, 8, 8, 8});
    EXPECT_EQ(&itemDropCounter(), &weapons->dropCounter);
    ItemInf* items = gameGetItems(0);
    ASSERT_NE(items, nullptr);
    const FVector at{0.0f, 200.0f, 0.0f};
    const int before = items->GetLiveCount();
    HitCtrlHooks hooks;
    hooks.AccumulateItemDrop(at, 1500, ItemInf::kRandomStone);
    EXPECT_EQ(items->GetLiveCount(), before);
    hooks.AccumulateItemDrop(at, 1, ItemInf::kRandomStone);
    EXPECT_EQ(items->GetLiveCount(), before + 1);
    EXPECT_EQ(weapons->dropCounter.value, 1);
    // A stage start empties it.
    gameModuleRun(kGmWeaponStone, kGmEnable);
    EXPECT_EQ(weapons->dropCounter.value, 0);
    End();
}

// ---------------------------------------------------------------------------
// Base

TEST_F(StoneTest, StonesFireTheirPositionsGroupsAndAnswerTheirOffsets) {
    Start(0, {3, 2, 6, 1}, 2);
    struct Case {
        int position, group;
    };
    for (const Case c : {Case{kStoneMain, 3 * 20 + 2}, Case{kStoneNormal, 2 * 20 + 2 + 5},
                         Case{kStoneSlow, 6 * 20 + 2 + 10}, Case{kStoneSub, 0}}) {
        EXPECT_EQ(weapons->StoneAt(c.position)->GetShotGroup(2), c.group) << c.position;
    }
    EXPECT_EQ(weapons->GetShotGroup(), 2 * 20 + 2 + 5);

    // Formations: 160 bytes per stone from byte 212, focused 80 further.
    const auto* base = reinterpret_cast<const uint8_t*>(&player->GetShotTable()->Header());
    auto byteOf = [&](const ShotOffsetInf* o) {
        return reinterpret_cast<const uint8_t*>(o) - base;
    };
    StoneBaseInf* main = Main();  // id 3
    EXPECT_EQ(byteOf(main->GetOptionPos(1, 0)), 692);
    EXPECT_EQ(byteOf(main->GetSlowOptionPos(1, 0)), 772);
    EXPECT_EQ(byteOf(main->GetOptionPos(4, 3)), 692 + 8 * 9);
    EXPECT_EQ(byteOf(main->GetOptionPos(0, 0)), 692);
    EXPECT_EQ(byteOf(main->GetOptionPos(7, 2)), 692);
    End();

    // The shooting queries follow the shot cycle and focus, and are off
    // while the main stone fires its attack groups.
    Start(0, {0, 8, 8, 8});
    StoneBaseInf* normal = weapons->StoneAt(kStoneNormal);
    player->shots.shotTimer.Set(3);
    player->focused = false;
    EXPECT_EQ(normal->IsNormalShooting(), 1);
    EXPECT_EQ(normal->IsSlowShooting(), 0);
    player->focused = true;
    EXPECT_EQ(normal->IsSlowShooting(), 1);
    weapons->mainAttackFiring = 1;
    EXPECT_EQ(normal->IsSlowShooting(), 0);
    EXPECT_EQ(normal->IsNormalShooting(), 0);
    End();
}

TEST_F(StoneTest, EachPositionWorksByItsOwnQuestion) {
    // Red main and normal, second blue slow, first green sub.
    Start(0, {0, 8, 3, 6});
    struct Case {
        const char* what;
        bool cycle, focused, attack, subLit;
        bool working[4];  // main, normal, slow, sub
    };
    const Case cases[] = {
        {"idle", false, false, false, false, {false, false, false, false}},
        {"shooting", true, false, false, false, {false, true, false, false}},
        {"focused", true, true, false, false, {false, false, true, false}},
        {"attack", true, false, true, false, {true, false, false, false}},
        {"sub effect", false, false, false, true, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->shots.shotTimer.Set(c.cycle ? 3 : ShotCtrlInf::kIdle);
        player->focused = c.focused;
        weapons->mainAttackFiring = c.attack ? 1 : 0;
        Main()->active = c.attack ? 1 : 0;
        weapons->StoneAt(kStoneSub)->SetSubFlag(c.subLit ? 1 : 0);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(weapons->IsWorking(p), c.working[p]) << p;
    }
    for (int p : {-1, 4}) EXPECT_FALSE(weapons->IsWorking(p));
    End();
}

// ---------------------------------------------------------------------------
// Classes

TEST_F(StoneTest, SubStonesWriteTheirValues) {
    struct Case {
        int sub;
        bool follows;
        int PlayerStatusInf::*field;
        int value;
    };
    auto value = [&](int id) -> int {
        PlayerStatusInf& s = Status();
        switch (id) {
            case 0:
                return s.GetRedBonus();
            case 1:
                return s.GetRed2Flag();
            case 2:
                return s.GetBlueBonus();
            case 3:
                return s.GetBlue2Flag();
            case 4:
                return s.GetYellowFlag();
            case 6:
                return s.GetGreenBonus();
            case 7:
                return s.GetGreen2Bonus();
            default:
                return -1;
        }
    };
    const int alone[8] = {12, 1, 12, 1, 1, -1, 30, 15};
    const int following[8] = {7, 1, 7, 1, 1, -1, 20, 10};
    for (int chara = 0; chara < 2; ++chara) {
        for (int id = 0; id < 8; ++id) {
            if (id == 5) continue;
            SCOPED_TRACE(testing::Message() << chara << " " << id);
            Start(chara, {id == 0 ? 1 : 0, 8, 8, id});
            EXPECT_EQ(value(id), alone[id]);
            End();
            Start(chara, {id, 8, 8, 8});
            EXPECT_EQ(value(id), following[id]);
            End();
        }
    }
}

TEST_F(StoneTest, DrainAttacksLast360FramesShootingAnd1352Idle) {
    for (int id : {0, 1, 2}) {
        for (int chara = 0; chara < 2; ++chara) {
            SCOPED_TRACE(testing::Message() << id << " " << chara);
            for (bool shooting : {true, false}) {
                Start(chara, {id, 8, 8, 8});
                Charge();
                int frames = 0;
                while (weapons->IsMainActive() && frames < 3000) {
                    if (shooting) player->shots.flags |= ShotCtrlInf::kFlagFireHeld;
                    RunFrame();
                    ++frames;
                }
                // A duration d (360 for the reds) lasts d frames shooting;
                // idle, 29 frames, then one count every fourth frame from
                // 32 on (1352 frames for 360). The frame that finds the time
                // gone ends it.
                const int d = weapons->GetAttackDuration();
                EXPECT_EQ(d, id == 2 ? 480 : 360);
                EXPECT_EQ(frames, (shooting ? d : 32 + 4 * (d - 30)) + 1);
                End();
            }
        }
    }
}

TEST_F(StoneTest, BandSparkAndRingKeepTheirShapes) {
    for (int chara = 0; chara < 2; ++chara) {
        SCOPED_TRACE(chara);
        // The band settles at 224 whatever the player's height above it.
        Start(chara, {3, 8, 8, 8});
        player->SetPos(0.0f, 100.0f);
        Charge();
        auto* band = static_cast<StoneBlue2Inf*>(Main());
        EXPECT_EQ(band->bandY, chara == 0 ? 448.0f : 0.0f);
        // The first character's band rises to it, the second's comes down.
        float reach = band->bandY;
        for (int i = 0; i < 600 && weapons->IsMainActive(); ++i) {
            RunFrame();
            reach = chara == 0 ? std::min(reach, band->bandY) : std::max(reach, band->bandY);
        }
        if (chara == 0) {
            EXPECT_GE(reach, 224.0f);
        } else {
            EXPECT_LE(reach, 224.0f);
        }
        EXPECT_NEAR(band->bandY, 224.0f, 0.5f);
        End();

        // The spark rises 280 pixels over the attack, growing from 16 to 96.
        Start(chara, {7, 8, 8, 8});
        Charge();
        auto* spark = static_cast<StoneGreen2Inf*>(Main());
        const float startY = spark->centre.y;
        float radius = 0.0f;
        while (weapons->IsMainActive()) {
            RunFrame();
            radius = std::max(radius, spark->radius);
        }
        EXPECT_NEAR(startY - spark->centre.y, 280.0f, 0.5f);
        EXPECT_EQ(radius, 96.0f);
        End();

        // The closing ring: radius 0 at its first frame, 590 at its last.
        Start(chara, {5, 8, 8, 8});
        Charge();
        Main()->attackTimer.Set(0);
        Frames(1);
        auto* ring = static_cast<StoneYellow2Inf*>(Main());
        EXPECT_EQ(ring->ringTimer.current, 59);
        EXPECT_EQ(ring->RingRadius(), 10.0f);  // frame 1 (radius 0) ran with the end
        ring->ringTimer.Set(1);
        EXPECT_EQ(ring->RingRadius(), 590.0f);
        Frames(1);
        EXPECT_EQ(ring->ringTimer.current, 0);
        End();
    }
}

TEST_F(StoneTest, YellowOrbsFollowTheOptionCountAndTheirHitsGoAtAStageStart) {
    for (int chara = 0; chara < 2; ++chara) {
        SCOPED_TRACE(chara);
        Start(chara, {0, 4, 4, 8}, 2);
        StoneOrbSetInf& orbs = weapons->OrbSet(0, chara);
        auto live = [&] {
            int n = 0;
            for (int i = 0; i < 4; ++i) {
                const bool orb = orbs.orbs[i].IsAlive();
                const bool hit = orbs.hits[i].Get() != nullptr;
                EXPECT_EQ(orb, hit) << i;
                n += orb ? 1 : 0;
            }
            return n;
        };
        weapons->Fire(0, 0, 2);
        EXPECT_EQ(live(), 2);
        HitInf* hit = orbs.hits[0].Get();
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->radius, 32.0f);
        EXPECT_EQ(hit->damage, 2);
        EXPECT_EQ(hit->hitInterval, 3);
        weapons->Fire(0, 0, 3);
        EXPECT_EQ(live(), 3);
        weapons->Fire(0, 0, 1);
        EXPECT_EQ(live(), 1);
        // A stage start forgets the orbs and takes their hit areas away.
        const HitID kept = orbs.hits[0];
        gameModuleRun(kGmWeaponStone, kGmEnable);
        EXPECT_EQ(HitID(kept).Get(), nullptr);
        End();
    }
}

TEST_F(StoneTest, SecondYellowSubConvertsAroundEachOptionOnItsFrame) {
    // Bullets beside each of the four options; option i's turn comes on
    // frames 4i (mod 16), and each converted bullet becomes a player shot.
    Start(0, {0, 8, 8, 5}, 4);
    Frames(10);  // the options in their places
    BulletInf* bullets = gameGetBullets(0);
    ASSERT_NE(bullets, nullptr);
    auto* sub = static_cast<StoneYellow2Inf*>(weapons->GetStone3());
    for (int frame = 0; frame < 16; ++frame) {
        const int before = player->shots.CountActive();
        sub->subTimer.Set(frame);
        sub->subTimer.previous = frame - 1;
        for (int i = 0; i < 4; ++i) StandBullet(player->options[i].pos);
        const int live = UncancelledBullets();
        sub->CalcSub();
        const bool turn = frame % 4 == 0;
        EXPECT_EQ(UncancelledBullets(), turn ? live - 1 : live) << frame;
        EXPECT_EQ(sub->subLit, turn ? 1 : 0) << frame;
        if (turn) {
            EXPECT_GT(player->shots.CountActive(), before) << frame;
        }
        bullets->CancelAll(0);
        RunFrame();
    }
    End();
}

// Equal seeds and inputs with each main stone play equal games, the attack
// included.
TEST_F(StoneTest, EqualSeedsPlayEqualGamesWithEveryStone) {
    for (int id = 0; id < 8; ++id) {
        SCOPED_TRACE(id);
        uint64_t hashes[2];
        for (uint64_t& h : hashes) {
            randGameplay().Seed(1234);
            Start(id % 2, {id, 8, 8, 8});
            Status().SetStoneCharge(Status().GetStoneChargeMax() - 1);
            for (int i = 0; i < 240; ++i) {
                if (i == 30) weapons->AddCharge(1);
                player->shots.flags |= ShotCtrlInf::kFlagFireHeld;
                RunFrame();
            }
            h = gameStateHash(240) ^ static_cast<uint64_t>(Status().GetStoneCharge());
            End();
        }
        EXPECT_EQ(hashes[0], hashes[1]);
    }
}

TEST(StoneDefaultsTest, EquipmentComesFromTheDefaultsByCharacter) {
    int out[4];
    stoneDefaultEquipment(1, out);
    EXPECT_EQ((std::vector<int>(out, out + 4)), (std::vector<int>{1, 8, 8, 8}));
    stoneDefaultEquipment(7, out);
    EXPECT_EQ((std::vector<int>(out, out + 4)), (std::vector<int>{0, 8, 8, 8}));
}

TEST(StoneDefaultsTest, APresetIsTwoNumbersOfAtMostFiveDigits) {
    struct Case {
        const char* text;
        bool ok;
        int charge = -5, counter = -5;
    };
    for (const Case c : {Case{"130,1100", true, 130, 1100}, Case{"0,0", true, 0, 0},
                         Case{"99999,5", true, 99999, 5}, Case{"100000,5", false},
                         Case{"1,", false}, Case{",1", false}, Case{"1,2,3", false},
                         Case{"-1,2", false}, Case{"", false}, Case{nullptr, false}}) {
        int out[2] = {-5, -5};
        EXPECT_EQ(stoneParsePreset(c.text, out), c.ok) << (c.text ? c.text : "null");
        EXPECT_EQ(out[0], c.charge);
        EXPECT_EQ(out[1], c.counter);
    }
}

}  // namespace
