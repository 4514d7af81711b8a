// Bombs on the demo data through the program's module table: the bomb key
// starts the character's bomb, which clears the stage's bullets around it;
// the stage's boss declares its spell card, which a bomb in its first
// second only guards.
#include <gtest/gtest.h>

#include "bullet/bullet.h"
#include "bullet/item.h"
#include "core/log.h"
#include "core/mother.h"
#include "core/pad.h"
#include "core/rand.h"
#include "demo_game_fixture.h"
#include "enemy/card.h"
#include "enemy/enemyctl.h"
#include "enemy/enemyhooks.h"
#include "game/front.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/stage.h"
#include "player/bomb.h"
#include "player/player.h"
#include "support/play_status.h"
#include "tools/demo/demo_play.h"
#include "tools/demo/demo_stage.h"

namespace {

// Long enough for the stage's second section to fill the playfield.
constexpr int kFramesBefore = 690;
// Well inside either bomb, once the orbs fly off.
constexpr int kBombFrames = 120;

class DemoBombTest : public DemoGameTest {
  protected:
    // Builds the player, then the other modules, on a loader thread as a
    // fresh game does, and starts the stage; false when the set-up failed.
    bool Start(int chara) {
        PlayerStatusInf& status = ResetPlayStatus();
        status.SetChara(chara);
        status.SetLives(3);
        status.SetBombs(3);
        randGameplay().Seed(5);
        if (!BuildStageOne()) return false;
        // Row 1's stone-enemy threshold, which the stone weapons (not made
        // here) would set: no stone enemy comes out.
        status.SetStoneEnemyThreshold(1100);
        g_gameModules.calls.spawnMain();
        gameModulesEnableStart();
        return true;
    }
    // Frames with the live buttons as the input task would leave them.
    void Frames(int n, uint32_t buttons = 0) {
        for (int i = 0; i < n; ++i) {
            g_inputState[InputInf::kRecordPlayer1]->current = buttons;
            RunFrame();
        }
    }
};

// Bullets still in flight (neither used up nor cancelled).
int Flying(BulletInf* bullets) {
    int n = 0;
    LinkInf<BulletDataInf*>& head = bullets->LiveList();
    for (auto* node = head.next; node != &head; node = node->next) {
        const int32_t state = node->item->state;
        if (state == BulletDataInf::kFlying || state == BulletDataInf::kAppearing) ++n;
    }
    return n;
}

TEST_F(DemoBombTest, TheBombKeyStartsTheCharactersBombWhichClearsBullets) {
    for (int chara = 0; chara < kDemoCharaCount; ++chara) {
        SCOPED_TRACE(chara);
        // The same game twice: the second time the bomb key is pressed.
        int flying[2] = {};
        for (int bombed = 0; bombed < 2; ++bombed) {
            ASSERT_TRUE(Start(chara)) << g_log.Text();
            GameInf game;
            g_gameTask = &game;
            BombInf* bomb = gameGetBomb(0);
            ASSERT_NE(bomb, nullptr);
            BulletInf* bullets = gameGetBullets(0);
            Frames(kFramesBefore);
            EXPECT_FALSE(bomb->IsActive());
            const uint32_t key = bombed != 0 ? kButtonBomb : 0u;
            Frames(1, key);
            EXPECT_EQ(bomb->IsActive(), bombed != 0);
            EXPECT_EQ(g_gameState.stats.status[0].GetBombs(), bombed != 0 ? 2 : 3);
            // Held down, the key starts nothing more.
            Frames(kBombFrames, key);
            EXPECT_EQ(g_gameState.stats.status[0].GetBombs(), bombed != 0 ? 2 : 3);
            flying[bombed] = Flying(bullets);
            g_gameTask = nullptr;
            gameModulesTearDown(GameTearDownInf{});
        }
        EXPECT_LT(flying[1] * 2, flying[0]) << flying[1] << " with, " << flying[0] << " without";
    }
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

// The boss of the demo stage, spawned as its main context does: the game's
// card task takes its named card, the enemies and the panel see it, and a
// bomb in the card's first second keeps the bonus behind the bomb guard
// while the items gather.
TEST_F(DemoBombTest, TheBossDeclaresItsCardAndAnEarlyBombOnlyGuardsTheBonus) {
    ASSERT_TRUE(Start(0)) << g_log.Text();
    g_gameState.SetStage(1);
    GameInf game;
    g_gameTask = &game;
    EnemyArgInf args;
    args.position = {0.0f, 96.0f, 0.0f};
    args.life = kDemoBossLife;
    EnemyInf* boss = gameGetEnemyCtrl(0)->Spawn(kDemoBossFunction, args, nullptr);
    ASSERT_NE(boss, nullptr);
    Frames(10);
    CardInf* card = gameGetCard(0);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->IsActive());
    EXPECT_STREQ(card->name, kDemoCardName);
    EXPECT_EQ(card->duration, kDemoCardFrames);
    EXPECT_GT(card->bonus, 0);
    EXPECT_TRUE(enemyHooks().IsCardActive(0));
    // The boss draws after its bullets, which leave from its middle.
    ASSERT_FALSE(boss->data.anmSlots.empty());
    SprtInf* body = boss->data.anmSlots[0].sprite.GetSprt();
    ASSERT_NE(body, nullptr);
    EXPECT_GT(SprtCtrlInf::LayerDrawPriority(body->layer), BulletInf::kDrawPriority);
    // The panel shows the boss's time left.
    FrontInf* front = FrontInf::GetInstance();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->bossSeconds, (kDemoCardFrames - 10) / 60);

    const int32_t bonus = card->bonus;
    Frames(1, kButtonBomb);
    ASSERT_TRUE(gameGetBomb(0)->IsActive());
    EXPECT_TRUE(card->flags & CardInf::kBombGuard);
    EXPECT_TRUE(card->flags & CardInf::kCapturable);
    EXPECT_EQ(card->bonus, bonus);
    EXPECT_TRUE(enemyHooks().IsBombActive(0));
    EXPECT_TRUE(itemHooks().IsBombFresh(0));
    Frames(60);
    EXPECT_FALSE(itemHooks().IsBombFresh(0));
    g_gameTask = nullptr;
    g_gameState.SetStage(0);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

}  // namespace
