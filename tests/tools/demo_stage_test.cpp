// The demo stage files: every stage row's script loads through the game's
// loader with the enemy animation file it names, the enemy controller runs
// it without a script fault, and the stage-1 wave's paths cross the
// playfield and leave it.
#include "tools/demo/demo_stage.h"
#include "support/build_demo_data.h"
#include "tools/demo/demo_stone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "core/log.h"
#include "core/mother.h"
#include "enemy/enemyctl.h"
#include "game/stage.h"
#include "game/std_format.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_data.h"

namespace {

class DemoStageTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        AddFiles(BuiltOnce<DemoStageFiles>());
    }
    void TearDown() override {
        EnemyCtrlInf::DeleteForSide(0);
        SpriteTest::TearDown();
    }

    // The controller is built on a loader thread while this one runs the
    // loading ticks, as the game's set-up does.
    EnemyCtrlInf* CreateCtrl(const char* script) {
        EnemyCtrlInf* ctrl = nullptr;
        RunOnLoader([&] { ctrl = EnemyCtrlInf::Create(0, script); });
        return ctrl;
    }

    static void Frames(EnemyCtrlInf* ctrl, int n) {
        for (int i = 0; i < n; ++i) ctrl->Calc();
    }
    static std::vector<EnemyInf*> Enemies(EnemyCtrlInf* ctrl) {
        std::vector<EnemyInf*> list;
        LinkInf<EnemyInf*>& head = ctrl->Enemies();
        for (LinkInf<EnemyInf*>* n = head.next; n != &head; n = n->next) list.push_back(n->item);
        return list;
    }
    static bool Faulted() { return g_log.Text().find("script error") != std::string::npos; }
};

TEST_F(DemoStageTest, EveryStageRowsScriptLoadsWithItsEnemyAnimationAndRunsWithoutAFault) {
    for (int n = 0; n < kStageCount; ++n) {
        const char* script = stageGetRow(n)->script;
        SCOPED_TRACE(script);
        EnemyCtrlInf* ctrl = CreateCtrl(script);
        ASSERT_NE(ctrl, nullptr);
        EXPECT_FALSE(g_log.HasError()) << g_log.Text();

        // The first animation name fills index 2 from side 0's first slot.
        SprtGroupInf* enemies = ctrl->GetAnmGroup(ecl::kFirstAnimIndex);
        ASSERT_NE(enemies, nullptr);
        EXPECT_EQ(enemies, manager->Group(ecl::kAnimSlotBase));
        // The looks, then the four stones' after the scripts between.
        EXPECT_EQ(enemies->scriptCount, kDemoStoneLookScript + kDemoStoneColours);
        for (int s = 0; s < kDemoEnemyScripts; ++s) EXPECT_NE(Create(enemies, s), nullptr) << s;
        for (int c = 0; c < kDemoStoneColours; ++c)
            EXPECT_NE(Create(enemies, kDemoStoneLookScript + c), nullptr) << c;

        // As the game starts a stage: "main" with no arguments, then many
        // frames; the stage's main never ends, and every stage spawns a wave.
        ASSERT_NE(ctrl->Spawn("main", EnemyArgInf{}, nullptr), nullptr);
        int most = 0;
        for (int frame = 0; frame < 600; ++frame) {
            ctrl->Calc();
            most = std::max(most, ctrl->GetEnemyCount());
        }
        EXPECT_GE(ctrl->GetEnemyCount(), 1);
        EXPECT_GT(most, 1);
        EXPECT_FALSE(Faulted()) << g_log.Text();
        EnemyCtrlInf::DeleteForSide(0);
    }
}

TEST_F(DemoStageTest, Stage1WaveEnemiesCrossThePlayfieldAndLeaveIt) {
    EnemyCtrlInf* ctrl = CreateCtrl("st01.ecl");
    ASSERT_NE(ctrl, nullptr);
    EnemyInf* main = ctrl->Spawn("main", EnemyArgInf{}, nullptr);
    ASSERT_NE(main, nullptr);
    const EnemyID mainId = main->GetID();
    const std::vector<DemoStageSpawn>& wave = DemoStage1Wave();

    // The stage script spawns the wave at its times, each enemy where the
    // table says, showing the enemy animation and flying its path.
    std::vector<EnemyID> spawned;
    // The laser enemy comes first and stays where it was put.
    const auto isLaserEnemy = [](EnemyInf* e) {
        return e->GetPos()->x == 0.0f && e->GetPos()->y == 48.0f;
    };
    int frame = 0;
    for (const DemoStageSpawn& s : wave) {
        Frames(ctrl, s.time - frame + 1);
        frame = s.time + 1;
        EXPECT_EQ(ctrl->GetEnemyCount(), 2 + static_cast<int>(spawned.size()) + 1) << s.time;
        EnemyInf* e = nullptr;
        for (EnemyInf* candidate : Enemies(ctrl)) {
            if (candidate->GetID() != mainId && !isLaserEnemy(candidate) &&
                std::find(spawned.begin(), spawned.end(), candidate->GetID()) == spawned.end())
                e = candidate;
        }
        ASSERT_NE(e, nullptr) << s.time;
        spawned.push_back(e->GetID());
        EXPECT_EQ(e->GetPos()->x, s.x) << s.time;
        EXPECT_EQ(e->GetPos()->y, s.y) << s.time;
        EXPECT_FLOAT_EQ(e->data.moves[0].motion.speed, s.speed) << s.time;
        ASSERT_FALSE(e->data.anmSlots.empty());
        EXPECT_NE(e->data.anmSlots[0].sprite.GetSprt(), nullptr) << s.time;
        // Shootable, counted, and dropping items when it dies.
        EXPECT_EQ(e->data.life.life, s.life) << s.time;
        EXPECT_EQ(e->data.hurtSize, FVector2(kDemoHurtSize, kDemoHurtSize)) << s.time;
        EXPECT_EQ(e->data.killWeight, 1) << s.time;
        EXPECT_EQ(e->data.drop.mainItem, s.item) << s.time;
        EXPECT_EQ(e->data.drop.counts[0], kDemoPowerDrops) << s.time;
        EXPECT_EQ(e->data.drop.counts[1], kDemoPointDrops) << s.time;
        EXPECT_EQ(e->data.deathFunction, e->resource->FindFunction(kDemoDefeatFunction));
        EXPECT_GE(e->data.deathFunction, 0);
    }
    EXPECT_TRUE(
        std::any_of(wave.begin(), wave.end(), [](const DemoStageSpawn& s) { return s.item != 0; }));
    // Every enemy of the wave leaves the playfield within 300 frames of the
    // last spawn and is deleted; later waves keep coming.
    Frames(ctrl, 300);
    for (EnemyID id : spawned) EXPECT_EQ(ctrl->FindEnemy(id), nullptr);
    EXPECT_FALSE(Faulted()) << g_log.Text();
}

TEST(DemoStageFiles, EveryFileAStageRowNamesIsInTheDemoData) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const ArcSource& f : BuildDemoDataFiles()) files[f.name] = f.data;
    const auto has = [&](const char* name) { return name != nullptr && files.count(name) != 0; };
    for (int n = 0; n < kStageCount; ++n) {
        SCOPED_TRACE(n);
        const StageRowInf& row = *stageGetRow(n);
        EXPECT_TRUE(has(row.script)) << row.script;
        EXPECT_TRUE(has(row.logo)) << row.logo;
        for (const char* dialogue : row.dialogue) {
            if (dialogue != nullptr) {
                EXPECT_TRUE(has(dialogue)) << dialogue;
            }
        }
        // The background and the animation file its header names.
        ASSERT_TRUE(has(row.background)) << row.background;
        const std::vector<uint8_t>& std = files[row.background];
        ASSERT_GE(std.size(), static_cast<size_t>(stdfmt::kOffAnmName + stdfmt::kAnmNameSize));
        const char* anm = reinterpret_cast<const char*>(std.data() + stdfmt::kOffAnmName);
        ASSERT_NE(std::memchr(anm, 0, stdfmt::kAnmNameSize), nullptr);
        EXPECT_TRUE(has(anm)) << anm;
    }
    EXPECT_TRUE(has(kDemoEnemyAnm));
}

}  // namespace
