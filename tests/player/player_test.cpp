// The player task: loading and its failures, movement at both speeds with the
// playfield clamp, focus, the position history, and the life cycle (hit window,
// deathbomb, death, game over, respawn and entrance); in a replay played back
// on the demo data, the stage start's position and shot flags.
#include "player/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/pad.h"
#include "core/timer.h"
#include "game/game_modules.h"
#include "game/replay.h"
#include "player/player_fixture.h"
#include "tools/demo_run_fixture.h"

namespace {

// The power per level is seeded with 300, a value the test table does not hold, so the 100 read
// back further down can only have been written to the status by the creation.
TEST_F(PlayerTest, CreateLoadsTheCharacterAndItsTable) {
    g_gameState.stats.status[0].SetPowerPerLevel(300);
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(gameGetPlayer(0), p);
    EXPECT_EQ(g_gameState.elem48At(0)->player.Get()->GetPos(), &p->pos);
    EXPECT_EQ(*p->GetPos(), FVector(0.0f, 400.0f, 0.0f));
    // Fixed positions count in 1/128 pixel, so y = 400 pixels is stored as 400 * 128 = 51200.
    // Later tests compare these integers because they are exact.
    EXPECT_EQ(*p->RefFixedPos(), IVector2(0, 51200));
    const int32_t speeds[4] = {576, 256, 416, 204};
    // The table's float speeds become fixed-point steps by multiplying by 128 and dropping the
    // fraction: 4.5 gives 576, and 1.6 gives 204.8, kept as 204. The order is straight, straight
    // focused, diagonal, diagonal focused.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p->speeds[i], speeds[i]) << i;
    EXPECT_EQ(p->GetShotTable()->PowerPerLevel(), 100);
    EXPECT_EQ(g_gameState.stats.status[0].GetPowerPerLevel(), 100);
    EXPECT_EQ(p->GetShotRecord(0), p->GetShotTable()->Group(0));
    EXPECT_EQ(p->state, PlayerInf::kAlive);
    // A new player's options are parked at y = -400 pixels, far above the playfield. Indexes run
    // from 0 to 9, and the next one answers null rather than reading past the end.
    EXPECT_EQ(p->OptionAt(9)->current.y, -400 * 128);
    EXPECT_EQ(p->OptionAt(10), nullptr);
    // Registered at the Part's priorities, off until the game enables them.
    ASSERT_NE(p->calcEntry, nullptr);
    ASSERT_NE(p->drawEntry, nullptr);
    EXPECT_EQ(p->calcEntry->priority, PlayerInf::kCalcPriority);
    EXPECT_EQ(p->drawEntry->priority, PlayerInf::kDrawPriority);
    EXPECT_FALSE(p->calcEntry->Runs());
    p->Enable();
    EXPECT_TRUE(p->calcEntry->Runs());
    EXPECT_NE(p->shots.flags & ShotCtrlInf::kFlagOptionsRebuilt, 0u);
}

// Each case breaks one input of the creation and expects the same outcome: a null result, no
// player registered for the side, the damaged-data message in the log and the animation slot
// released.
TEST_F(PlayerTest, ABadShotTableOrAnimationFailsTheCreation) {
    struct Case {
        const char* name;
        int chara;
        bool anm;  // the character's animation is in its slot
        std::vector<uint8_t> sht;
    };
    // The built file ends with the group's end mark, which takes one record. Cutting off that
    // record leaves a group whose scan would run past the end of the data.
    std::vector<uint8_t> unterminated = ShtFile{}.Group(0, {ShtRecord{}}).Build();
    unterminated.resize(unterminated.size() - ShtFile::kRecordSize);
    std::vector<uint8_t> countPastEnd = ShtFile{}.Build();
    // Overwriting this header byte makes the table claim more groups than the file holds, while
    // its size stays that of a well-formed table.
    countPastEnd[2] = 0x40;
    const Case cases[] = {
        {"no shot table", 1, true, {}},
        {"a table shorter than its header", 0, true, std::vector<uint8_t>(1000, 0)},
        {"a group without its end mark", 0, true, unterminated},
        {"a group count past the end", 0, true, countPastEnd},
        {"no animation for the character", 2, false, {}},
    };
    for (const Case& c : cases) {
        // A failed creation empties the animation slot, so it has to be refilled before the next
        // case. The last case skips this on purpose and relies on the release by the case before
        // it, so it must stay behind at least one failing case.
        if (c.anm) ReloadAnm();
        // An empty vector means that no file is added. The fixture supplies only pl00.sht, so
        // character 1 has no table to find.
        if (!c.sht.empty()) AddFile("pl00.sht", c.sht);
        g_gameState.stats.status[0].SetChara(c.chara);
        // The log is cleared for each case, otherwise the message left by an earlier failure would
        // satisfy the search below.
        g_log = LogInf();
        EXPECT_EQ(PlayerInf::Create(0), nullptr) << c.name;
        EXPECT_EQ(gameGetPlayer(0), nullptr) << c.name;
        EXPECT_NE(g_log.Text().find("データが壊れています\r\n"), std::string::npos) << c.name;
        // The failed player released its animation slot.
        EXPECT_EQ(manager->Group(PlayerInf::kAnmSlot), nullptr) << c.name;
    }
}

TEST_F(PlayerTest, MovesAtBothSpeedsByTheDirectionTable) {
    // The slow cases need a live enemy on the side, since focus is refused without one and they
    // would then move at the full speeds.
    AddEnemy();
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    Frames(p, 4);  // focusing is allowed from the fourth frame on
    struct Case {
        uint32_t held;
        int dx, dy;  // in 1/128 pixel
    };
    const uint32_t U = kButtonUp, D = kButtonDown, L = kButtonLeft, R = kButtonRight;
    const Case cases[] = {
        {0, 0, 0},
        {U, 0, -576},
        {D, 0, 576},
        {L, -576, 0},
        {R, 576, 0},
        {U | L, -416, -416},
        {U | R, 416, -416},
        {D | L, -416, 416},
        {D | R, 416, 416},
        {U | D, 0, 576},          // down wins
        {L | R, -576, 0},         // left wins
        {U | D | L, -416, -416},  // up and left match first
        {kButtonSlow | U, 0, -256},
        {kButtonSlow | R, 256, 0},
        {kButtonSlow | U | L, -204, -204},
        {kButtonSlow | D | R, 204, 204},
    };
    for (const Case& c : cases) {
        // Each case restarts well inside the playfield, so that the clamp at the edges cannot
        // shorten a step and no case depends on where the last one ended.
        p->SetPos(10.0f, 200.0f);
        Hold(c.held);
        // Read after SetPos, so the differences below measure the step of this one frame alone.
        const IVector2 before = *p->RefFixedPos();
        p->Calc();
        EXPECT_EQ(p->RefFixedPos()->x - before.x, c.dx) << std::hex << c.held;
        EXPECT_EQ(p->RefFixedPos()->y - before.y, c.dy) << std::hex << c.held;
        EXPECT_EQ(p->IsFocused(), (c.held & kButtonSlow) != 0) << std::hex << c.held;
        // The float position is derived from the fixed one and must follow it every frame; 1/128
        // pixel is the finest step it can show.
        EXPECT_FLOAT_EQ(p->GetPos()->x, p->RefFixedPos()->x / 128.0f);
    }
    // Half game speed halves the step (truncated).
    gameSpeed = 0.5f;
    // Slow is no longer held, so the full step of 576 applies and half of it is 288. The fixture's
    // TearDown puts the global game speed back to 1 for the tests that follow.
    Hold(kButtonRight);
    const int32_t x = p->RefFixedPos()->x;
    p->Calc();
    EXPECT_EQ(p->RefFixedPos()->x - x, 288);
    EXPECT_FLOAT_EQ(p->stepF.x, 288.0f);
}

TEST_F(PlayerTest, FocusNeedsALiveEnemyAndFourFrames) {
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    Hold(kButtonSlow | kButtonRight);
    Frames(p, 6);
    EXPECT_FALSE(p->IsFocused());  // no enemy controller
    // The reset starts the frame count again, so the six frames already played do not count
    // towards the four that focusing needs. It leaves the position alone.
    p->ResetForStage();
    AddEnemy();
    for (int frame = 0; frame < 6; ++frame) {
        const int32_t x = p->RefFixedPos()->x;
        p->Calc();
        // Frames 0 to 3 still move at 576 although slow is held. From frame 4 on, focus and the
        // slower step of 256 set in together, in the same frame.
        EXPECT_EQ(p->IsFocused(), frame >= 4) << frame;
        EXPECT_EQ(p->RefFixedPos()->x - x, frame >= 4 ? 256 : 576) << frame;
    }
    // The fixed position at the switch into focus.
    EXPECT_EQ(p->focusSwitchPos.x, 10 * 576);
}

TEST_F(PlayerTest, TheFocusMarkerFollowsThePlayerAndVanishesOnRelease) {
    AddEnemy();
    AddEffects();
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    Frames(p, 4);
    Hold(kButtonSlow | kButtonRight);
    Frames(p, 2);
    // The handle is copied because the release clears the player's own one; the copy is the only
    // way left to look at the sprite afterwards.
    SprtID marker = p->focusMarker;
    ASSERT_TRUE(marker.IsAlive());
    EXPECT_EQ(marker.GetSprt()->ownerOffset, *p->GetPos());
    Hold(kButtonRight);
    p->Calc();
    EXPECT_EQ(p->focusMarker.id, 0u);
    // It plays its vanishing animation instead of being deleted.
    ASSERT_TRUE(marker.IsAlive());
    // The interrupt is only pending here, because the sprite's script has not run since the
    // release. The player merely asks for the vanishing animation and lets go of the sprite.
    EXPECT_EQ(marker.GetSprt()->pendingInterrupt, 1);
}

TEST_F(PlayerTest, HitAndDeathLeaveTheirEffectSprites) {
    AddEffects();
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    EffectInf* effects = gameGetEffectInf(0);
    p->Hit();
    p->Die();
    // The death effect is tracked by the spawner, at the player.
    SprtID* tracked = effects->TrackedAt(effects->trackCursor);
    ASSERT_NE(tracked, nullptr);
    ASSERT_TRUE(tracked->IsAlive());
    EXPECT_EQ(tracked->GetSprt()->ownerOffset, *p->GetPos());
    // A handle of 0 means that nothing was spawned. A null spawner and a script number outside the
    // file, which holds 0 to 22, both end that way without a crash.
    EXPECT_EQ(effectSpawnTrackedSprite(nullptr, 0, 21, {}, 0.0f), 0u);
    EXPECT_EQ(effectSpawnTrackedSprite(effects, 0, 99, {}, 0.0f), 0u);  // no such script
    const uint32_t handle = effectSpawnTrackedSprite(effects, 0, 21, {}, 0.0f);
    // The tracking bit marks the handle as one that TrackedAt can resolve, which the next check
    // does.
    EXPECT_EQ(handle & EffectInf::kTrackBit, EffectInf::kTrackBit);
    EXPECT_TRUE(effects->TrackedAt(handle)->IsAlive());
}

TEST_F(PlayerTest, ThePlayerNeverLeavesThePlayfield) {
    struct Case {
        uint32_t held;
        float x, y;
    };
    const Case cases[] = {
        {kButtonLeft, -184.0f, 400.0f},
        {kButtonRight, 184.0f, 400.0f},
        {kButtonUp, 0.0f, 32.0f},
        {kButtonDown, 0.0f, 432.0f},
        {kButtonUp | kButtonLeft, -184.0f, 32.0f},
    };
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    for (const Case& c : cases) {
        p->SetPos(0.0f, 400.0f);
        Hold(c.held);
        // 200 frames are more than enough to reach any edge: a straight run covers 4.5 * 200 = 900
        // pixels and a diagonal one 650 per axis, while the longest way, from y = 400 up to 32, is
        // 368.
        Frames(p, 200);
        EXPECT_EQ(*p->GetPos(), FVector(c.x, c.y, 0.0f)) << std::hex << c.held;
    }
    // Speeds from a damaged table (any int32) still land on the edges.
    p->SetPos(0.0f, 400.0f);
    for (int32_t s : {INT32_MIN, INT32_MAX}) {
        // These are the player's own copies of the speeds, so the loaded table stays as it was.
        // With such extremes the sum of position and step must not wrap round before it is
        // clamped, or the player would land outside the limits.
        for (int32_t& speed : p->speeds) speed = s;
        Hold(kButtonDown | kButtonRight);
        p->Calc();
        EXPECT_GE(p->RefFixedPos()->x, PlayerInf::kMinX);
        EXPECT_LE(p->RefFixedPos()->x, PlayerInf::kMaxX);
        EXPECT_GE(p->RefFixedPos()->y, PlayerInf::kMinY);
        EXPECT_LE(p->RefFixedPos()->y, PlayerInf::kMaxY);
    }
}

TEST_F(PlayerTest, TheHistoryShiftsOnlyWhileMoving) {
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    // The reset fills the whole history with the present position, so even entries that have never
    // been reached by a shift hold a usable place.
    p->ResetForStage();
    const IVector2 start = *p->RefFixedPos();
    Hold(0);
    Frames(p, 3);
    for (const IVector2& h : p->history) EXPECT_EQ(h, start);
    Hold(kButtonRight);
    Frames(p, 2);
    // Entry 0 is the newest and already includes this frame's step; each older entry lies one
    // moving frame further back.
    EXPECT_EQ(p->history[0], IVector2(start.x + 2 * 576, start.y));
    EXPECT_EQ(p->history[1], IVector2(start.x + 576, start.y));
    EXPECT_EQ(p->history[2], start);
    // Standing still adds nothing, so the trail keeps its spread of 576 per entry instead of
    // collapsing onto the player.
    Hold(0);
    Frames(p, 2);
    EXPECT_EQ(p->history[0], IVector2(start.x + 2 * 576, start.y));
    EXPECT_EQ(p->history[2], start);
}

TEST_F(PlayerTest, AnglesToAndFromThePlayer) {
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    p->SetPos(0.0f, 100.0f);
    // Y grows downwards, so half pi points down the screen. AngleFrom looks from the given point
    // to the player, and AngleTo looks the other way.
    EXPECT_FLOAT_EQ(p->AngleFrom({0.0f, 0.0f, 0.0f}), kHalfPi);  // from above: down
    EXPECT_FLOAT_EQ(p->AngleTo({0.0f, 0.0f, 0.0f}), -kHalfPi);
    EXPECT_FLOAT_EQ(p->AngleFrom({100.0f, 100.0f, 0.0f}), kPi);
    EXPECT_FLOAT_EQ(p->AngleTo({100.0f, 100.0f, 0.0f}), 0.0f);
    // When the two points coincide there is no direction, and both calls answer straight down,
    // where a plain atan2(0, 0) would give 0. The differing z shows that depth plays no part.
    EXPECT_FLOAT_EQ(p->AngleFrom({0.0f, 100.0f, 5.0f}), kHalfPi);
    EXPECT_FLOAT_EQ(p->AngleTo({0.0f, 100.0f, 0.0f}), kHalfPi);
    // SetPos truncates to 1/128 pixel.
    p->SetPos(1.0f / 256.0f, -0.01f);
    // Truncation goes towards zero: 1/256 * 128 = 0.5 becomes 0, and -0.01 * 128 = -1.28 becomes
    // -1, where rounding down would give -2.
    EXPECT_EQ(*p->RefFixedPos(), IVector2(0, -1));
}

TEST_F(PlayerTest, DamageCapFollowsStonesFocusAndTheMainAttack) {
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    PlayerStatusInf& s = g_gameState.stats.status[0];
    s.SetStoneLevel(kStoneNormal, 2);
    s.SetStoneLevel(kStoneSlow, 5);
    // The test table's caps spell out their origin: the tens digit is the stone id and the units
    // digit the place in its triple. Unfocused play reads the first cap of the normal stone, here
    // 21.
    EXPECT_EQ(p->GetShotSet(), 21);
    p->focused = true;
    // Focus switches to the slow stone, id 5, and to the second cap of its triple.
    EXPECT_EQ(p->GetShotSet(), 52);
    hooks.stoneState = 1;
    // The main attack takes the third cap. The player is still focused, so the stone remains the
    // slow one and the result is 53 rather than 23.
    EXPECT_EQ(p->GetShotSet(), 53);
}

TEST_F(PlayerTest, ABombInsideTheHitWindowCancelsTheDeath) {
    AddEnemy();
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    hooks.canBomb = true;
    p->Hit();
    EXPECT_EQ(p->state, PlayerInf::kHitWindow);
    // The hit itself grants a short invincibility, so that further bullets cannot strike again
    // while the window for a bomb is open.
    EXPECT_EQ(p->invincible.current, 6);
    EXPECT_EQ(hooks.cardBonusLost, 2);
    // Every enemy of side 0 is marked as touched by the miss.
    EnemyInf* e = gameGetEnemyCtrl(0)->Enemies().next->item;
    EXPECT_TRUE(e->data.aux & EnemyDataInf::kAuxCaught);
    // The first Calc after the hit handles count 0, so seven calls leave count 7 for the frame in
    // which the button is pressed.
    Frames(p, 7);  // counts 0..6
    EXPECT_EQ(p->state, PlayerInf::kHitWindow);
    Press(kButtonBomb);
    p->Calc();  // count 7: still in time
    EXPECT_EQ(hooks.bombs, 1);
    EXPECT_EQ(p->state, PlayerInf::kAlive);
    // Coming back to life does not restart the state count from zero; it stands at 61 after this
    // frame. No life is taken, because Die has not run.
    EXPECT_EQ(p->stateTimer.current, 61);
    EXPECT_EQ(g_gameState.stats.status[0].GetLives(), 2);
}

TEST_F(PlayerTest, TheWindowClosesAtCountEightBeforeAnyBomb) {
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    hooks.canBomb = true;
    g_gameState.stats.status[0].SetColorLevel(kColorRed, 3);
    g_gameState.stats.status[0].SetColorLevel(kColorBlue, 1);
    // The game-wide miss count is compared with its value before the hit, separately from the
    // player's own count in the status.
    const int misses = g_gameState.stats.GetMissCount();
    p->Hit();
    // Eight calls handle counts 0 to 7 and leave the window open, so the bomb press meets count 8,
    // one frame later than in the test above.
    Frames(p, 8);
    Press(kButtonBomb);
    p->Calc();  // count 8: Die runs first
    EXPECT_EQ(hooks.bombs, 0);
    EXPECT_EQ(p->state, PlayerInf::kDying);
    PlayerStatusInf& s = g_gameState.stats.status[0];
    EXPECT_EQ(s.GetLives(), 1);
    EXPECT_EQ(s.GetMissCount(), 1);
    // A death takes two levels from each colour and stops at zero: red goes from 3 to 1, blue from
    // 1 to 0.
    EXPECT_EQ(s.GetColorLevel(kColorRed), 1);
    EXPECT_EQ(s.GetColorLevel(kColorBlue), 0);
    EXPECT_EQ(g_gameState.stats.GetMissCount(), misses + 1);
    EXPECT_EQ(p->invincible.current, 179);
}

TEST_F(PlayerTest, InvincibilityFlashesBlueAndTheHighlightRed) {
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    // The reset puts the state count at 0, which keeps it in step with the loop counters below;
    // both flashing patterns depend on that count.
    p->ResetForStage();
    p->playerFlags |= PlayerInf::kFlagHighlight;
    // Invincible: blue on every third count of the state timer, highlight or not.
    p->SetInvincible(6);
    const int invincible[] = {1, 0, 0, 1, 0, 0};
    for (int count = 0; count < 6; ++count) {
        p->Calc();
        EXPECT_EQ(p->sprite.ColorMode(), invincible[count]) << count;
        if (invincible[count]) {
            EXPECT_EQ(p->sprite.color2, 0xff0000ffu) << count;
        }
    }
    EXPECT_FALSE(p->IsInvincible());
    // Then the highlight: red for the first half of every 8 counts.
    for (int count = 6; count < 18; ++count) {
        // Counts 6 to 17 reach both halves of the highlight's cycle: off at 6 and 7, on at 8 to
        // 11, off at 12 to 15 and on again from 16.
        p->Calc();
        EXPECT_EQ(p->sprite.ColorMode(), count % 8 < 4 ? 1 : 0) << count;
        if (count % 8 < 4) {
            EXPECT_EQ(p->sprite.color2, 0xffff0000u) << count;
        }
    }
    // The next frame is count 18, and 18 % 8 = 2 would be a red one. The plain colour mode
    // therefore comes from clearing the flag and not from the cycle.
    p->playerFlags &= ~PlayerInf::kFlagHighlight;
    p->Calc();
    EXPECT_EQ(p->sprite.ColorMode(), 0);
}

TEST_F(PlayerTest, TheCharacterIsDrawnAtItsPositionExceptWhileDying) {
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    p->SetPos(20.0f, 300.0f);
    EXPECT_EQ(p->Draw(), kFuncNext);
    EXPECT_EQ(p->sprite.ownerOffset, FVector(20.0f, 300.0f, 0.0f));
    EXPECT_EQ(p->sprite.OriginMode(), 1);
    p->Die();
    // Moving the dying player shows that Draw no longer copies the position to the sprite, which
    // keeps the place of the last drawing before the death.
    p->SetPos(-50.0f, 100.0f);
    EXPECT_EQ(p->Draw(), kFuncNext);
    EXPECT_EQ(p->sprite.ownerOffset, FVector(20.0f, 300.0f, 0.0f));
}

TEST_F(PlayerTest, AHitDuringTheMainStoneAttackIsAbsorbed) {
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    hooks.stoneState = 1;
    p->Hit();
    EXPECT_EQ(p->state, PlayerInf::kAlive);
    // The hook only records the requested state and stoneState itself stays 1. The hit is spent on
    // the attack: no hit window opens, and the invincibility is 4 instead of the usual 6.
    EXPECT_EQ(hooks.stoneStateSet, 2);
    EXPECT_EQ(p->invincible.current, 4);
    EXPECT_EQ(g_gameState.stats.status[0].GetLives(), 2);
}

TEST_F(PlayerTest, DeathLosesPowerByLevelAndDropsSevenItems) {
    struct Case {
        // The loss grows with the power held: 60 at 250, 80 at 350 and 100 at 400. At 150 the
        // result rests on the floor of one level, 100.
        int power, after;
    };
    // A level is 100; the status record never goes below one level.
    const Case cases[] = {{150, 100}, {250, 190}, {350, 270}, {400, 300}};
    for (const Case& c : cases) {
        PlayerInf* p = Make();
        ASSERT_NE(p, nullptr);
        g_gameState.stats.status[0].SetPower(c.power);
        hooks.items.clear();
        p->SetPos(0.0f, 100.0f);
        p->Die();
        // Counts 0 to 2 leave the power untouched; the loss and the items both belong to count 3,
        // so a caller that reads the power right after Die still sees the old value.
        Frames(p, 3);
        EXPECT_EQ(g_gameState.stats.status[0].GetPower(), c.power) << c.power;
        p->Calc();  // count 3
        EXPECT_EQ(g_gameState.stats.status[0].GetPower(), c.after) << c.power;
        ASSERT_EQ(hooks.items.size(), 7u);
        for (const RecordingHooks::Item& item : hooks.items) {
            EXPECT_EQ(item.kind, 1);
            EXPECT_EQ(item.at, FVector(0.0f, 100.0f, 0.0f));
            EXPECT_EQ(item.colour, 0xffffffffu);
            EXPECT_EQ(item.speed, 3.0f);
            EXPECT_EQ(item.delay, 0);
            EXPECT_EQ(item.sound, -1);
        }
        // Aimed at (0, y - 224), i.e. straight up, fanned -3.5 .. +2.5 steps of pi/28.
        const float step = kPi / 28.0f;
        EXPECT_FLOAT_EQ(hooks.items[0].angle, -kHalfPi - 3.5f * step);
        EXPECT_FLOAT_EQ(hooks.items[6].angle, -kHalfPi + 2.5f * step);
        // Deletes the player and puts its animation back, so that the next power is tried on a
        // newly created one.
        Remove();
    }
}

TEST_F(PlayerTest, RespawnThenEntranceGlidesUpWithTheClearingCircle) {
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    g_gameState.stats.status[0].SetBombs(1);
    p->SetPos(50.0f, 300.0f);
    p->Die();
    Frames(p, 30);
    EXPECT_EQ(p->state, PlayerInf::kDying);
    p->Calc();  // count 30: respawn
    EXPECT_EQ(p->state, PlayerInf::kEntering);
    // The place of death is kept in deathPos, because the respawn moves the player to the bottom
    // centre for the entrance.
    EXPECT_EQ(p->deathPos, FVector(50.0f, 300.0f, 0.0f));
    EXPECT_EQ(p->invincible.current, 279);
    // The respawn refills the bombs from the single one set above to the number a life starts
    // with.
    EXPECT_EQ(g_gameState.stats.status[0].GetBombs(), g_gameState.stats.status[0].GetStartBombs());
    ASSERT_EQ(hooks.circles.size(), 1u);
    EXPECT_EQ(hooks.circles[0].radius, 32.0f);
    EXPECT_EQ(hooks.circles[0].growth, 16.0f);
    EXPECT_EQ(hooks.circles[0].duration, 30);
    EXPECT_EQ(hooks.circles[0].damage, 150);
    EXPECT_FALSE(hooks.circles[0].reporting);

    // Counts 1..59 of the entrance: y = (count * -10240) / 60 + 61440.
    for (int count = 1; count < 60; ++count) {
        p->Calc();
        // The glide starts at 61440 (480 pixels), below the playfield, and ends at 51200 (400
        // pixels). The product is divided with truncation: count 1 gives -10240 / 60 = -170 and so
        // y = 61270.
        EXPECT_EQ(p->RefFixedPos()->y, count * -10240 / 60 + 61440) << count;
        EXPECT_EQ(p->RefFixedPos()->x, 0) << count;
    }
    // Bullets are cancelled in the second half of the glide only, once per frame for counts 30 to
    // 59, which makes 30 calls.
    EXPECT_EQ(hooks.bulletCancels, 59 - 30 + 1);
    // The respawn's own circle is followed by one more for each of those 30 frames; unlike the
    // first, these report their hits.
    EXPECT_EQ(hooks.circles.size(), 1u + 30u);
    EXPECT_EQ(hooks.circles.back().radius, 120.0f);
    EXPECT_TRUE(hooks.circles.back().reporting);
    Hold(kButtonLeft);
    p->Calc();  // count 60: alive, and it moves in the same frame
    EXPECT_EQ(p->state, PlayerInf::kAlive);
    EXPECT_EQ(p->playerFlags & PlayerInf::kFlagOptionsReleased, 0u);
    // The player becomes alive exactly at y = 51200, and the held key moves it 576 to the left
    // before the frame ends.
    EXPECT_EQ(*p->RefFixedPos(), IVector2(-576, 51200));
}

TEST_F(PlayerTest, GameOverOpensTheMenuUnlessAReplayPlays) {
    for (bool replay : {false, true}) {
        PlayerInf* p = Make();
        ASSERT_NE(p, nullptr);
        hooks.replay = replay;
        hooks.gameOverMenus = 0;
        g_gameState.stats.status[0].SetLives(0);
        p->Die();
        EXPECT_EQ(g_gameState.stats.status[0].GetLives(), -1);
        // The menu is asked for at count 30 in place of the respawn, which is put off by one
        // frame. The recording hook only counts the request and does not stop the game, so the
        // task can go on.
        Frames(p, 31);  // counts 0..30
        EXPECT_EQ(hooks.gameOverMenus, replay ? 0 : 1) << replay;
        EXPECT_EQ(p->state, PlayerInf::kDying) << replay;
        p->Calc();  // the next frame respawns, with negative lives
        EXPECT_EQ(p->state, PlayerInf::kEntering) << replay;
        Remove();
    }
}

TEST_F(PlayerTest, TheModuleRowBuildsResetsAndDestroysThePlayer) {
    GameModuleRow row;
    GameCalls calls;
    playerFillModuleRow(row, calls);
    ASSERT_EQ(row.create(GameBuildInf{}), 0);
    PlayerInf* p = gameGetPlayer(0);
    ASSERT_NE(p, nullptr);
    p->state = PlayerInf::kDying;
    p->speeds[0] = 1;
    row.reset(0);
    // The reset brings back the alive state and takes the speeds from the loaded table again,
    // undoing the two changes made above.
    EXPECT_EQ(p->state, PlayerInf::kAlive);
    EXPECT_EQ(p->speeds[0], 576);
    row.enable(0);
    EXPECT_TRUE(p->calcEntry->Runs());
    row.disable(0);
    EXPECT_FALSE(p->calcEntry->Runs());
    row.destroy(0);
    EXPECT_EQ(gameGetPlayer(0), nullptr);
    // Destroying the player released its animation. It is put back so that the 10-byte table is
    // the only reason for the creation to fail, which the row reports as a non-zero result.
    ReloadAnm();
    AddFile("pl00.sht", std::vector<uint8_t>(10, 0));
    EXPECT_NE(row.create(GameBuildInf{}), 0);
}

// Recording and playback need a whole running game, so this test uses the demo data instead of the
// small table and recording hooks of PlayerTest.
class PlayerReplayTest : public DemoRunTest {};

// Played back, a stage starts with the player where the recording had it (its
// position history too) and the flag word of every shot, live or free, at 1.
TEST_F(PlayerReplayTest, PlaybacksStageStartPlacesThePlayerAndSetsEveryShotsFlagWord) {
    ASSERT_TRUE(StartPlay());
    // Taken before the first recorded frame; the run to the left that follows makes the player end
    // elsewhere, so a position merely left over would not match.
    const IVector2 start = *Player()->RefFixedPos();
    Frames(60, kButtonLeft | kButtonShot | kButtonSlow);
    ASSERT_NE(g_replay, nullptr);
    ASSERT_EQ(g_replay->Save("flags.rpy", true), 0);
    run.EndGame();

    ASSERT_TRUE(run.StartReplay("flags.rpy")) << run.error();
    // Playback places the player when the stage starts, so the test waits until the stage clock
    // runs before looking, and gives up after 600 frames.
    ASSERT_TRUE(FramesUntil([] { return g_gameTask->GetStageClock() > 0; }, 600));
    PlayerInf* player = Player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(*player->RefFixedPos(), start);
    EXPECT_EQ(player->history[32], start);
    int shots = 0;
    for (LinkInf<ShotInf*>* list : {&player->shots.active, &player->shots.free}) {
        // Both lists are rings whose head holds no shot, so the walk ends on coming back to the
        // head, and an empty list is skipped.
        for (auto* n = list->next; n != list; n = n->next, ++shots)
            EXPECT_EQ(n->item->flags, ShotInf::kFlagHitFollows) << shots;
    }
    // Each shot sits in either the active or the free list, so the two together must add up to the
    // whole pool; a smaller sum would mean that some flag words went unchecked.
    EXPECT_EQ(shots, ShotCtrlInf::kPoolSize);
}

}  // namespace
