// Fixture: side 0's player over a small shot table and picture file, with
// recording hooks in place of the modules it reaches, player 0's status as a
// game start leaves it and the input task's first record.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "bullet/hit.h"
#include "core/log.h"
#include "core/pad.h"
#include "enemy/enemyctl.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "sprite/effect.h"
#include "support/play_status.h"
#include "support/sprite_fixture.h"
#include "tools/format/ecl_builder.h"
#include "tools/format/sht_builder.h"

inline constexpr const char* kPlayerTestEnemyScript = "st01.ecl";
// Scripts of the test picture file: 0..4 the player's looks, then the
// option and glow scripts of sprite sets 0 and 1.
inline constexpr int kTestOptionScript = 5;
inline constexpr int kTestGlowScript = 6;
inline constexpr int kTestOptionScript1 = 7;
inline constexpr int kTestGlowScript1 = 8;
inline constexpr int kTestPlayerScripts = 9;

// Records what the player asks of the modules it reaches through its hooks.
struct RecordingHooks : PlayerHooks {
    struct Circle {
        FVector at;
        float radius, growth;
        int duration, damage;
        bool reporting;
    };
    struct Item {
        int kind;
        FVector at;
        uint32_t colour;
        float angle, speed;
        int delay, sound;
    };
    bool canBomb = false;
    int stoneState = 0;
    bool replay = false;
    bool msgActive = false;
    bool stoneEnemy = false;
    int optionSet = 0;
    SprtGroupInf* stoneGroup = nullptr;
    PlayerOptionInf::Hook optionHook = nullptr;  // installed as both hooks
    int bombs = 0, gameOverMenus = 0, cardBonusLost = 0;
    int bulletCancels = 0, laserCancels = 0, stoneStateSet = -1;
    std::vector<Item> items;
    std::vector<Circle> circles;
    std::vector<int> optionHookIndexes;
    // The stone weapons' side of the shots: each fire's counters, and the
    // group fired then (none when negative).
    std::vector<std::pair<int, int>> fires;
    int fireGroup = -1;
    std::vector<bool> stoneShotClears;
    int shotGroup = 0;
    bool mainAttackFiring = false;
    bool makeHitCtrl = false;
    int bulletRectCancels = 0,
        laserRectCancels = 0;  // the player's load makes the side's hit objects

    int CreateHitCtrl(int side) override {
        return !makeHitCtrl || HitCtrlInf::Create(side) != nullptr ? 0 : -1;
    }
    bool CanBomb(int) override { return canBomb; }
    void StartBomb(int) override { ++bombs; }
    void CancelBullets(int, const FVector&, float) override { ++bulletCancels; }
    void CancelLasers(int, const FVector&, float, bool) override { ++laserCancels; }
    void AddHitCircle(int, const FVector& at, float radius, float growth, int duration, int damage,
                      bool reporting) override {
        circles.push_back({at, radius, growth, duration, damage, reporting});
    }
    void SpawnItem(int kind, const FVector& at, uint32_t colour, float angle, float speed,
                   int delay, int, int sound) override {
        items.push_back({kind, at, colour, angle, speed, delay, sound});
    }
    int StoneAttackState(int) override { return stoneState; }
    void SetStoneAttackState(int, int s) override { stoneStateSet = s; }
    void LoseCardBonus(int) override { ++cardBonusLost; }
    bool IsReplayPlaying() override { return replay; }
    void OpenGameOverMenu() override { ++gameOverMenus; }
    int OptionSpriteIndex() override { return optionSet; }
    void SetOptionHooks(PlayerOptionInf& o, int index) override {
        optionHookIndexes.push_back(index);
        o.hookFocused = o.hookUnfocused = optionHook;
    }
    bool IsStoneEnemyActive() override { return stoneEnemy; }
    bool IsMsgActive() override { return msgActive; }
    SprtGroupInf* StoneMenuGroup() override { return stoneGroup; }
    void CancelBulletsInRotRect(int, const FVector&, const FVector&, float) override {
        ++bulletRectCancels;
    }
    void CancelLasersInRotRect(int, const FVector&, const FVector&, float) override {
        ++laserRectCancels;
    }
    void FireStones(PlayerInf& p, int a, int b, int) override {
        fires.emplace_back(a, b);
        if (fireGroup >= 0) p.shots.Fire(a, b, fireGroup);
    }
    void ClearStoneShots(PlayerInf&, bool all) override { stoneShotClears.push_back(all); }
    int StoneShotGroup(PlayerInf&) override { return shotGroup; }
    bool MainAttackFiring(int) override { return mainAttackFiring; }
};

// Speeds, caps by stone, the option sprite sets and, for stone ids 2 and 5,
// formations whose entry k is (k + 1, -(k + 1)) pixels unfocused and
// (-2(k + 1), 2(k + 1)) + 0.3 focused.
inline ShtFile PlayerTestTable() {
    ShtFile f;
    f.speeds = {4.5f, 2.0f, 3.25f, 1.6f};  // 576, 256, 416, 204 in 1/128 pixel
    f.powerLevels = 3;
    f.powerPerLevel = 20;
    f.damageCaps[2] = {21, 22, 23};
    f.damageCaps[5] = {51, 52, 53};
    f.optionScripts = {kTestOptionScript, kTestOptionScript1};
    f.glowScripts = {kTestGlowScript, kTestGlowScript1};
    for (int stone : {2, 5}) {
        for (int k = 0; k < 10; ++k) {
            const float n = static_cast<float>(k + 1);
            f.formations[stone][k] = {n, -n};
            f.formations[stone][10 + k] = {-2.0f * n + 0.3f, 2.0f * n + 0.3f};
        }
    }
    f.Group(0, {ShtRecord{}});
    return f;
}

class PlayerTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        PlayerStatusInf& status = ResetPlayStatus();
        playerSetHooks(&hooks);
        status.SetChara(0);
        input = std::make_unique<InputInf>();
        Hold(0);
        Press(0);
        ReloadAnm();
        AddFile("pl00.sht", PlayerTestTable().Build());
        EclFile ecl;
        ecl.Add("stay").Frame(0).Wait(0, 100000).Return();
        AddFile(kPlayerTestEnemyScript, ecl.Build());
    }
    void TearDown() override {
        PlayerInf::DeleteForSide(0);
        EnemyCtrlInf::DeleteForSide(0);
        EffectInf::DeleteForSide(0);
        Hold(0);
        Press(0);
        input.reset();
        playerSetHooks(nullptr);
        g_gameState.sides[0].status = nullptr;
        gameSpeed = 1.0f;
        SpriteTest::TearDown();
    }

    // A deleted player releases its animation slot; the loader would wait on
    // this thread for a new one, so tests put it back built.
    void ReloadAnm() {
        if (manager->Group(PlayerInf::kAnmSlot) != nullptr) return;
        std::vector<AnmScript> scripts;
        for (int i = 0; i < kTestPlayerScripts; ++i) scripts.push_back(ShowScript());
        ASSERT_NE(LoadAnm(PlayerInf::kAnmSlot, "pl00.anm", PictureFile(std::move(scripts))),
                  nullptr);
    }
    void Remove() {
        PlayerInf::DeleteForSide(0);
        ReloadAnm();
    }
    PlayerInf* Make() {
        PlayerInf* p = PlayerInf::Create(0);
        EXPECT_NE(p, nullptr) << g_log.Text();
        return p;
    }
    // A live enemy on the side, so that focusing is allowed.
    void AddEnemy() {
        EnemyCtrlInf* ctrl = EnemyCtrlInf::Create(0, kPlayerTestEnemyScript);
        ASSERT_NE(ctrl, nullptr);
        ctrl->Spawn("stay", EnemyArgInf{}, nullptr);
        ASSERT_EQ(ctrl->GetEnemyCount(), 1);
    }
    // The side's effect spawner with scripts 0..22 in its effect file.
    void AddEffects() {
        std::vector<AnmScript> scripts;
        for (int i = 0; i < 23; ++i) scripts.push_back(ShowScript());
        const AnmFile file = PictureFile(std::move(scripts));
        AddAnm("bullet.anm", file);
        AddAnm("effect.anm", file);
        AddAnm("screenswitch.anm", file);
        ASSERT_NE(EffectInf::Create(0), nullptr);
        TickUntilLoaded();
    }
    void Hold(uint32_t buttons) { g_inputState[InputInf::kRecordPlayer1]->gameHeld = buttons; }
    void Press(uint32_t buttons) { g_inputState[InputInf::kRecordPlayer1]->gamePressed = buttons; }
    void Frames(PlayerInf* p, int n) {
        for (int i = 0; i < n; ++i) p->Calc();
    }

    RecordingHooks hooks;
    std::unique_ptr<InputInf> input;
};
