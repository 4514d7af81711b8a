// Enemy damage and death: the damage of a frame and what changes it, card
// scaling, the life and time events of a boss, contact and graze with the
// player, the hit flash and sounds, the death routine with its drops, and the
// reward of a credited kill.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "enemy/enemy_play_fixture.h"

namespace {

constexpr uint32_t kLowLifeRed = 0xFF0000FFu;
constexpr uint32_t kBlinkColour = 0xFFFF00FFu;

bool FlashOn(const SprtInf& s) {
    return ((s.renderFlags[1] >> 2) & 7u) == 1u;
}

class EnemyDamageTest : public EnemyPlayTest {
  protected:
    SprtInf& Main(EnemyInf* e) { return *e->data.anmSlots[0].sprite.GetSprt(); }
    int Sounds(int id) const {
        int n = 0;
        for (int s : hooks.sounds) n += s == id ? 1 : 0;
        return n;
    }
};

// ---------------------------------------------------------------------------
// Life

TEST(EnemyLifeDamage, PlainAndCardScaledLife) {
    struct Case {
        const char* what;
        bool scaled;
        int32_t life, floor, fine, damage;
        int32_t lifeAfter, fineAfter;
    };
    const Case cases[] = {
        {"plain", false, 100, 0, 0, 30, 70, 0},
        {"plain below zero", false, 10, 0, 0, 30, -20, 0},
        {"scaled above the floor counts a seventh", true, 700, 500, 4900, 70, 690, 4830},
        {"scaled remainder stays in the fine life", true, 700, 500, 4900, 6, 699, 4894},
        {"scaled with no floor", true, 100, 0, 700, 14, 98, 686},
        {"plain clamps", false, INT32_MIN + 5, 0, 0, 10, INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        EnemyInf e;
        e.data.life.flags = c.scaled ? 1u : 0u;
        e.data.life.life = c.life;
        e.data.life.segmentFloor = c.floor;
        e.data.life.fineLife = c.fine;
        e.LifeDamage(c.damage);
        EXPECT_EQ(e.data.life.life, c.lifeAfter) << c.what;
        EXPECT_EQ(e.data.life.fineLife, c.fineAfter) << c.what;
        EXPECT_EQ(e.data.life.totalDamage, c.damage) << c.what;
    }
}

// ---------------------------------------------------------------------------
// The damage of a frame

TEST_F(EnemyDamageTest, WhatChangesTheDamageOfAFrame) {
    struct Case {
        const char* what;
        std::function<void(EnemyInf&)> setUp;
        int32_t lifeAfter;
        int32_t totalDamage;
        int bombSounds;
        int32_t damage = 100;
    };
    const Case cases[] = {
        {"plain", [](EnemyInf&) {}, 900, 100, 0},
        {"player entering", [this](EnemyInf&) { player->state = PlayerInf::kEntering; }, 980, 20,
         0},
        {"player dying", [this](EnemyInf&) { player->state = PlayerInf::kDying; }, 980, 20, 0},
        {"player in its hit window", [this](EnemyInf&) { player->state = PlayerInf::kHitWindow; },
         900, 100, 0},
        {"player multiplier", [this](EnemyInf&) { player->damageMultiplier = 1.5f; }, 850, 150, 0},
        {"dialogue", [this](EnemyInf&) { hooks.msg = true; }, 1000, 0, 0},
        {"bomb with factor 0.5",
         [this](EnemyInf& e) {
             hooks.bomb = true;
             e.data.bombDamageFactor = 0.5f;
         },
         950, 50, 1},
        {"bomb with factor 0 still sounds",
         [this](EnemyInf& e) {
             hooks.bomb = true;
             e.data.bombDamageFactor = 0.0f;
         },
         1000, 0, 1},
        {"negative factor, no sound",
         [this](EnemyInf& e) {
             hooks.bomb = true;
             e.data.bombDamageFactor = -0.5f;
         },
         1050, -50, 0},
        {"factor without a bomb", [](EnemyInf& e) { e.data.bombDamageFactor = 0.5f; }, 900, 100, 0},
        {"no life loss (flag 4)",
         [](EnemyInf& e) { e.data.flags |= EnemyDataInf::kFlagNoLifeLoss; }, 1000, 100, 0},
        {"invulnerable", [](EnemyInf& e) { e.data.invulnTimer.Set(5); }, 1000, 100, 0},
        {"shots do no damage (flag 0)",
         [](EnemyInf& e) { e.data.flags |= EnemyDataInf::kFlagNoShotDamage; }, 1000, 0, 0},
        {"hidden (flag 5)", [](EnemyInf& e) { e.data.flags |= EnemyDataInf::kFlagHidden; }, 1000, 0,
         0},
        {"no hurt box",
         [](EnemyInf& e) {
             e.data.hurtSize = {0.0f, 24.0f};
         },
         1000, 0, 0},
        {"damage hook adds",
         [](EnemyInf& e) { e.data.damageHook = [](EnemyDataInf&, int d) { return d / 2; }; }, 850,
         150, 0},
        {"stone enemy with a damage bonus",
         [this](EnemyInf& e) {
             e.data.state |= EnemyDataInf::kStateStone;
             status->SetGreenBonus(50);
         },
         850, 150, 0},
        {"soft card damage",
         [this](EnemyInf&) {
             hooks.card = true;
             hooks.cardFlags = EnemyHooks::kCardSoftDamage;
         },
         997, 3, 0},
        {"soft card damage of 7 is none",
         [this](EnemyInf&) {
             hooks.card = true;
             hooks.cardFlags = EnemyHooks::kCardSoftDamage;
         },
         1000, 0, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hooks = RecordingEnemyHooks{};
        player->state = PlayerInf::kAlive;
        player->damageMultiplier = 1.0f;
        status->SetGreenBonus(0);
        EnemyInf* e = Target(1000);
        c.setUp(*e);
        HitAt(*e->GetPos(), c.damage);
        Frame();
        EXPECT_EQ(e->data.life.life, c.lifeAfter);
        EXPECT_EQ(e->data.life.totalDamage, c.totalDamage);
        EXPECT_EQ(Sounds(36), c.bombSounds);
        RemoveAll();
    }
}

TEST_F(EnemyDamageTest, AHitCutsARunningChainDownToFiveFrames) {
    struct Case {
        int32_t count, timer, timerAfter;
    };
    const Case cases[] = {{2, 25, 5}, {1, 2, 5}, {0, 25, 25}};
    KillChainInf& chain = *player->GetKillChain();
    for (const Case& c : cases) {
        chain.count = c.count;
        chain.chainTimer.Set(c.timer);
        EnemyInf* e = Target(1000);
        HitAt(*e->GetPos(), 10);
        Frame();
        EXPECT_EQ(chain.chainTimer.current, c.timerAfter) << c.count << " " << c.timer;
        RemoveAll();
    }
}

TEST_F(EnemyDamageTest, DeathByDamageUnlessFlag7) {
    EnemyInf* e = Target(50);
    const EnemyID id = e->GetID();
    HitAt(*e->GetPos(), 100);
    Frame();
    EXPECT_FALSE(Alive(id));

    EnemyInf* sturdy = Target(50);
    sturdy->data.flags |= EnemyDataInf::kFlagNoDeath;
    HitAt(*sturdy->GetPos(), 100);
    Frame();
    ASSERT_TRUE(Alive(sturdy->GetID()));
    EXPECT_EQ(sturdy->data.life.life, -50);
    EXPECT_TRUE(sturdy->data.state & EnemyDataInf::kStateHit);
}

TEST_F(EnemyDamageTest, AnEnemyWithoutAMainSpriteTakesNoDamageAndTouchesNoOne) {
    EnemyInf* e = Target(100, *player->GetPos(), "bare");
    HitAt(*e->GetPos(), 50);
    Frame();
    EXPECT_EQ(e->data.life.life, 100);
    EXPECT_EQ(player->state, PlayerInf::kAlive);
}

// ---------------------------------------------------------------------------
// Boss events

TEST_F(EnemyDamageTest, LifeEventsFireAtTheFirstArmedRecord) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, const char*>> events;  // threshold, function
        int32_t life, damage;
        int32_t lifeAfter;
        int32_t marker;  // I1 after the frame: which function runs
        int32_t floorAfter;
    };
    const Case cases[] = {
        {"falls below the threshold: life set to it", {{1000, "phase2"}}, 1200, 250, 1000, 2, 1000},
        {"stays above", {{1000, "phase2"}}, 1200, 150, 1050, 0, 1000},
        {"a spent record is skipped", {{-1, "timeout"}, {500, "phase2"}}, 600, 50, 550, 0, 500},
        {"the next armed record fires", {{-1, "timeout"}, {500, "phase2"}}, 600, 150, 500, 2, 500},
        {"only the first armed record",
         {{800, "timeout"}, {900, "phase2"}},
         1000,
         150,
         850,
         0,
         800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnemyInf* e = Target(c.life);
        for (const auto& [threshold, name] : c.events) {
            EnemyEventInf ev;
            ev.lifeThreshold = threshold;
            std::snprintf(ev.lifeFunction, sizeof ev.lifeFunction, "%s", name);
            e->data.events.push_back(ev);
        }
        e->data.clock.Set(40);
        HitAt(*e->GetPos(), c.damage);
        Frame();
        EXPECT_EQ(e->data.life.life, c.lifeAfter);
        EXPECT_EQ(e->data.vars.ints[1], c.marker);
        EXPECT_EQ(e->data.life.segmentFloor, c.floorAfter);
        if (c.marker != 0) {
            // Fired: spent, and the script restarted on a fresh clock.
            EXPECT_LT(e->data.clock.current, 2);
            EXPECT_EQ(e->data.events.back().lifeThreshold, -1);
        }
        RemoveAll();
    }
}

TEST_F(EnemyDamageTest, ALifeEventCountsTheDefeatOnlyInTheSpawnPhase) {
    for (bool samePhase : {true, false}) {
        const int defeats = status->GetDefeatCount();
        EnemyInf* e = Target(600);
        e->data.killWeight = 3;
        EnemyEventInf ev;
        ev.lifeThreshold = 500;
        std::snprintf(ev.lifeFunction, sizeof ev.lifeFunction, "phase2");
        e->data.events.push_back(ev);
        if (!samePhase) g_gameState.SetStagePhase(e->data.spawnPhase + 1);
        HitAt(*e->GetPos(), 200);
        Frame();
        EXPECT_EQ(status->GetDefeatCount() - defeats, samePhase ? 3 : 0);
        EXPECT_EQ(e->data.killWeight, samePhase ? 0 : 3);
        RemoveAll();
        g_gameState.SetStagePhase(0);
    }
}

TEST_F(EnemyDamageTest, ABossClockShowsTheTimeLeft) {
    EnemyInf* e = Target(1000);
    e->data.state |= EnemyDataInf::kStateBoss;
    EnemyEventInf ev;
    ev.lifeThreshold = 500;
    ev.timeLimit = 3600;
    e->data.events.push_back(ev);
    e->data.clock.Set(0);
    Frame();
    Frame();
    ASSERT_EQ(hooks.clocks.size(), 2u);
    EXPECT_EQ(hooks.clocks[0], std::make_pair(60, 0));
    EXPECT_EQ(hooks.clocks[1], std::make_pair(59, 98));

    // Not a boss: no clock shown.
    e->data.state &= ~EnemyDataInf::kStateBoss;
    Frame();
    EXPECT_EQ(hooks.clocks.size(), 2u);
}

TEST_F(EnemyDamageTest, TimeOutsByCard) {
    struct Case {
        const char* what;
        bool card;
        uint32_t flags;
        bool timeEventBit;
        int cardTimeOuts;
        int defeats;
    };
    const Case cases[] = {
        {"no card", false, 0, true, 1, 0},
        {"an ordinary card loses its bonus", true, 0, true, 1, 0},
        {"a survival card outlasted defeats", true, EnemyHooks::kCardSurvival, false, 0, 2},
        {"survival flags kept, no card", false, EnemyHooks::kCardSurvival, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hooks.card = c.card;
        hooks.cardFlags = c.flags;
        hooks.cardTimeOuts = 0;
        ctrl->noMissFlag = 1;
        const int defeats = status->GetDefeatCount();
        EnemyInf* e = Target(1000);
        e->data.killWeight = 2;
        e->data.events.resize(2);
        e->data.events[1].lifeThreshold = 400;
        e->data.events[1].timeLimit = 300;
        std::snprintf(e->data.events[1].timeFunction, 64, "timeout");
        std::snprintf(e->data.events[1].lifeFunction, 64, "phase2");
        e->data.clock.Set(299);
        Frame();
        EXPECT_EQ(e->data.vars.ints[1], 0);
        Frame();
        EXPECT_EQ(e->data.vars.ints[1], 3);
        EXPECT_EQ(e->data.life.life, 400);
        EXPECT_EQ(e->data.events[1].lifeThreshold, -1);
        EXPECT_EQ((e->data.state & EnemyDataInf::kStateTimeEvent) != 0, c.timeEventBit);
        EXPECT_EQ(hooks.cardTimeOuts, c.cardTimeOuts);
        EXPECT_EQ(ctrl->noMissFlag, c.cardTimeOuts != 0 ? 0 : 1);
        EXPECT_EQ(status->GetDefeatCount() - defeats, c.defeats);
        EXPECT_EQ(e->data.killWeight, 0);
        RemoveAll();
    }
}

TEST_F(EnemyDamageTest, APureTimeEventNeedsAnArmedThreshold) {
    EnemyInf* e = Target(1000);
    e->data.events.resize(1);
    e->data.events[0].lifeThreshold = -1;
    e->data.events[0].timeLimit = 10;
    std::snprintf(e->data.events[0].timeFunction, 64, "timeout");
    e->data.clock.Set(50);
    Frame();
    EXPECT_EQ(e->data.vars.ints[1], 0);
    EXPECT_EQ(e->data.life.life, 1000);
}

// ---------------------------------------------------------------------------
// Contact and graze

TEST_F(EnemyDamageTest, ContactStrikesOrGrazesThePlayer) {
    struct Case {
        const char* what;
        std::function<void(EnemyInf&)> setUp;
        bool struck;
        int grazes;  // in 12 frames
    };
    static int hookCalls = 0;
    const Case cases[] = {
        {"a body over the player strikes it", [](EnemyInf&) {}, true, 0},
        {"no contact (flag 1)", [](EnemyInf& e) { e.data.flags |= EnemyDataInf::kFlagNoContact; },
         false, 0},
        {"hidden (flag 5)", [](EnemyInf& e) { e.data.flags |= EnemyDataInf::kFlagHidden; }, false,
         0},
        {"no-contact frames", [](EnemyInf& e) { e.data.noContactTimer.Set(30); }, false, 0},
        {"moving with the scroll", [](EnemyInf& e) { e.data.state |= EnemyDataInf::kStateScroll; },
         false, 0},
        {"a contact hook instead",
         [](EnemyInf& e) {
             e.data.contactHook = [](EnemyDataInf&) {
                 ++hookCalls;
                 return 0;
             };
         },
         false, 0},
        {"a grazing body grazes every 6 frames",
         [](EnemyInf& e) { e.data.flags |= EnemyDataInf::kFlagGrazeContact; }, false, 2},
        {"a grazing rectangle too",
         [](EnemyInf& e) {
             e.data.flags |= EnemyDataInf::kFlagGrazeContact | EnemyDataInf::kFlagRectHit;
             e.data.bodySize = {40.0f, 10.0f};
             e.data.hitAngle = 0.3f;
         },
         false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->state = PlayerInf::kAlive;
        player->SetInvincible(0);
        hookCalls = 0;
        const int grazes = status->GetGrazeTotal();
        SetPlayer(0.0f, 400.0f);
        EnemyInf* e = Target(100);
        c.setUp(*e);
        e->data.clock.Set(0);
        SetPlayer(e->GetPos()->x, e->GetPos()->y);
        const bool hooked = e->data.contactHook != nullptr;
        for (int i = 0; i < 12 && player->state == PlayerInf::kAlive; ++i) Frame();
        EXPECT_EQ(player->state != PlayerInf::kAlive, c.struck);
        EXPECT_EQ(status->GetGrazeTotal() - grazes, c.grazes);
        if (hooked) {
            EXPECT_EQ(hookCalls, 12);
        }
        RemoveAll();
    }
}

// ---------------------------------------------------------------------------
// Flash and sounds

TEST_F(EnemyDamageTest, AHitFlashesAndSoundsByKindAndLife) {
    struct Case {
        const char* what;
        uint32_t state;
        int32_t lifeAfter;
        bool card;
        uint32_t cardFlags;
        int32_t hitSound;
        int sound;  // -1: none
    };
    const uint32_t boss = EnemyDataInf::kStateBoss, sturdy = EnemyDataInf::kStateSturdy;
    const Case cases[] = {
        {"an ordinary enemy", 0, 100, false, 0, -1, 34},
        {"ordinary, low on life", 0, 10, false, 0, -1, 34},
        {"a boss low on life", boss, 899, false, 0, -1, 35},
        {"a boss at 900", boss, 900, false, 0, -1, 34},
        {"sturdy under a card below 200", sturdy, 199, true, 0, -1, 35},
        {"sturdy under a card at 200", sturdy, 200, true, 0, -1, 34},
        {"a boss under a survival card", boss, 10, true, EnemyHooks::kCardSurvival, -1, 34},
        {"its own hit sound", boss, 10, false, 0, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hooks.sounds.clear();
        hooks.card = c.card;
        hooks.cardFlags = c.cardFlags;
        EnemyInf* e = Target(c.lifeAfter + 1);
        e->data.state |= c.state;
        e->data.hitSound = c.hitSound;
        e->data.deathSound = -1;
        HitAt(*e->GetPos(), 1);
        Frame();
        ASSERT_EQ(e->data.life.life, c.lifeAfter);
        EXPECT_EQ(hooks.sounds, std::vector<int>{c.sound});
        EXPECT_TRUE(FlashOn(Main(e)));
        EXPECT_EQ(Main(e).color2, kLowLifeRed);
        EXPECT_EQ(e->data.flashFrames, 4);

        // The flash holds four frames off, then the next hit may flash again.
        hooks.sounds.clear();
        for (int i = 0; i < 4; ++i) {
            HitAt(*e->GetPos(), 0);
            Frame();
            EXPECT_FALSE(FlashOn(Main(e)));
        }
        EXPECT_EQ(e->data.flashFrames, 0);
        EXPECT_TRUE(hooks.sounds.empty());
        RemoveAll();
    }
}

TEST_F(EnemyDamageTest, NoFlashFlagSilencesTheHit) {
    EnemyInf* e = Target(100);
    e->data.flags |= EnemyDataInf::kFlagNoFlash;
    HitAt(*e->GetPos(), 1);
    Frame();
    EXPECT_EQ(e->data.life.life, 99);
    EXPECT_TRUE(hooks.sounds.empty());
    EXPECT_EQ(e->data.flashFrames, 0);
}

TEST_F(EnemyDamageTest, BlinkAndLowLifeShowEveryFourthFrame) {
    struct Case {
        const char* what;
        uint32_t state;
        int32_t life;
        uint32_t colour;  // on the fourth frames; 0: the sprite never flashes
    };
    const Case cases[] = {
        {"blinking", EnemyDataInf::kStateBlink, 1000, kBlinkColour},
        {"a boss below 500", EnemyDataInf::kStateBoss, 499, kLowLifeRed},
        {"a boss at 500", EnemyDataInf::kStateBoss, 500, 0},
        {"an ordinary enemy low on life", 0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnemyInf* e = Target(c.life);
        e->data.state |= c.state;
        e->data.clock.Set(0);
        Main(e).color2 = 0;
        std::vector<bool> flashes;
        for (int i = 0; i < 8; ++i) {
            Frame();
            flashes.push_back(FlashOn(Main(e)));
        }
        const bool shows = c.colour != 0;
        EXPECT_EQ(flashes,
                  (std::vector<bool>{shows, false, false, false, shows, false, false, false}));
        EXPECT_EQ(Main(e).color2, c.colour);
        RemoveAll();
    }
}

// ---------------------------------------------------------------------------
// Death

TEST_F(EnemyDamageTest, DeathRunsChildrenSoundEffectDeathFunctionAndHookOnce) {
    EnemyInf* parent = Target(100, {20.0f, 100.0f, 0.0f});
    std::vector<EnemyInf*> kids;
    for (int i = 0; i < 2; ++i) {
        EnemyArgInf a;
        a.position = {0.0f, 50.0f, 0.0f};
        kids.push_back(ctrl->Spawn("target", a, parent));
        ASSERT_NE(kids.back(), nullptr);
        kids.back()->data.deathSound = 7;
        kids.back()->data.deathEffectScript = -1;
    }
    EnemyDataInf& d = parent->data;
    d.deathSound = 5;
    d.deathEffectAnm = kAnm;
    d.deathEffectScript = 1;
    d.lastHitPos = {10.0f, 100.0f, 0.0f};  // to the left: the effect points right
    d.killWeight = 1;
    d.deathFunction = parent->resource->FindFunction("dying");
    ASSERT_GE(d.deathFunction, 0);
    std::vector<std::string> order;
    parent->deathHook = [&](EnemyInf* e) {
        order.push_back("hook");
        EXPECT_EQ(e, parent);
        return 0;
    };
    const int defeats = status->GetDefeatCount();
    const int tracked = effects->trackCursor;

    EXPECT_EQ(parent->Die(), 1);
    EXPECT_EQ(hooks.sounds, (std::vector<int>{7, 7, 5}));
    for (EnemyInf* kid : kids) EXPECT_TRUE(kid->IsRemoved());
    EXPECT_TRUE(parent->IsRemoved());
    EXPECT_EQ(order, std::vector<std::string>{"hook"});
    EXPECT_EQ(status->GetDefeatCount() - defeats, 1);  // the death function's 564
    EXPECT_EQ(d.deathFunction, -1);
    EXPECT_NE(effects->trackCursor, tracked);
    SprtInf* effect = effects->trackTable[effects->trackCursor].GetSprt();
    ASSERT_NE(effect, nullptr);
    EXPECT_FLOAT_EQ(effect->rotation.z, 0.0f);

    // Once only.
    EXPECT_EQ(parent->Die(), 1);
    EXPECT_EQ(hooks.sounds.size(), 3u);
    EXPECT_EQ(order.size(), 1u);
    Frame();
    EXPECT_EQ(ctrl->GetEnemyCount(), 0);
}

TEST_F(EnemyDamageTest, TheDeathEffectPointsUpAfterAHitAtTheCentre) {
    EnemyInf* e = Target(100);
    e->data.deathEffectAnm = kAnm;
    e->data.deathEffectScript = 1;
    e->data.lastHitPos = *e->GetPos() + FVector(0.1f, 0.1f, 0.0f);
    e->Die();
    SprtInf* effect = effects->trackTable[effects->trackCursor].GetSprt();
    ASSERT_NE(effect, nullptr);
    EXPECT_FLOAT_EQ(effect->rotation.z, -kHalfPi);
}

TEST_F(EnemyDamageTest, DropsTheMainItemAndScattersTheCounts) {
    struct Case {
        const char* what;
        int32_t main, bombFree;
        bool caught;
        int expectedMain;  // 0: none
    };
    const Case cases[] = {
        {"main item", ItemInf::kPowerLevel, 0, false, ItemInf::kPowerLevel},
        {"bomb-free item when not caught", ItemInf::kPowerLevel, ItemInf::kLife, false,
         ItemInf::kLife},
        {"main item when caught by a bomb", ItemInf::kPowerLevel, ItemInf::kLife, true,
         ItemInf::kPowerLevel},
        {"no main item, caught", 0, ItemInf::kLife, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        items->Reset();
        EnemyInf* e = Target(100, {30.0f, 150.0f, 0.0f});
        EnemyDropInf& drop = e->data.drop;
        drop.mainItem = c.main;
        drop.bombFreeItem = c.bombFree;
        drop.counts[ItemInf::kPower - 1] = 3;
        drop.counts[ItemInf::kPoint - 1] = 2;
        drop.counts[15] = 5;  // never released
        drop.bonusCounts[0] = 4;
        drop.scatterWidth = 40.0f;
        drop.scatterHeight = 20.0f;
        e->DropItems(*e->GetPos(), c.caught);

        std::vector<ItemDataInf*> list = Items();
        ASSERT_EQ(list.size(), c.expectedMain != 0 ? 6u : 5u);
        size_t next = 0;
        if (c.expectedMain != 0) {
            EXPECT_EQ(list[0]->kind, c.expectedMain);
            EXPECT_EQ(list[0]->pos, *e->GetPos());
            next = 1;
        }
        const int kinds[] = {1, 1, 1, 2, 2};
        for (int k : kinds) {
            const ItemDataInf* it = list[next++];
            EXPECT_EQ(it->kind, k);
            // On an ellipse between half and the whole scatter size.
            const float x = (it->pos.x - 30.0f) / 40.0f, y = (it->pos.y - 150.0f) / 20.0f;
            const float r2 = x * x + y * y;
            EXPECT_GE(r2, 0.25f - 1e-4f);
            EXPECT_LE(r2, 1.0f + 1e-4f);
        }
        for (int32_t n : drop.counts) EXPECT_EQ(n, 0);
        EXPECT_EQ(drop.mainItem, 0);
        EXPECT_EQ(drop.bonusCounts[0], 4);
        RemoveAll();
    }
}

TEST_F(EnemyDamageTest, BonusCountsDecay) {
    struct Case {
        int32_t decayTime, timer, bonus;
        size_t items;
    };
    const Case cases[] = {
        {100, 0, 10, 12},   // the whole bonus
        {100, 30, 10, 9},   // 10 - 30 * 10 / 100
        {100, 99, 10, 3},   // 10 - 9
        {100, 100, 10, 2},  // run out
        {0, 0, 10, 2},      // no decay time: no bonus
        {-5, 0, 10, 2},     // nor a negative one
        {100, 0, -4, 2},    // a negative bonus is ignored
    };
    for (const Case& c : cases) {
        items->Reset();
        EnemyInf* e = Target(100);
        EnemyDropInf& drop = e->data.drop;
        drop.counts[ItemInf::kPoint - 1] = 2;
        drop.bonusCounts[ItemInf::kPoint - 1] = c.bonus;
        drop.decayTime = c.decayTime;
        drop.decayTimer.Set(c.timer);
        e->DropItems(*e->GetPos(), false);
        EXPECT_EQ(Items().size(), c.items) << c.decayTime << " " << c.timer << " " << c.bonus;
        RemoveAll();
    }
}

TEST_F(EnemyDamageTest, AHugeCountFillsThePoolAndStops) {
    EnemyInf* e = Target(100);
    e->data.drop.counts[0] = INT32_MAX;
    e->data.drop.counts[1] = INT32_MAX;
    e->data.drop.bonusCounts[1] = INT32_MAX;
    e->data.drop.decayTime = 10;
    e->DropItems(*e->GetPos(), false);
    EXPECT_EQ(items->GetLiveCount(), ItemInf::kOrdinaryCount);
}

// ---------------------------------------------------------------------------
// Rewards

TEST_F(EnemyDamageTest, ACreditedKillPaysByChainLength) {
    struct Case {
        int32_t countBefore;
        int32_t points;
    };
    const Case cases[] = {{0, 15}, {1, 20}, {3, 30}, {7, 70}, {8, 80}, {20, 80}};
    KillChainInf& chain = *player->GetKillChain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countBefore);
        chain.count = c.countBefore;
        chain.chainTimer.Set(0);
        const int rate = status->GetPointRate();
        const int gauge = status->GetStoneEnemyCounter();
        EnemyInf* e = Target(100);
        e->data.aux |= EnemyDataInf::kAuxKillCredit;
        e->data.chainOnDeath = 7;
        e->Die();
        EXPECT_EQ(chain.count, c.countBefore + 1);
        EXPECT_EQ(chain.chainTimer.current, 7);
        EXPECT_EQ(status->GetPointRate() - rate, c.points);
        EXPECT_EQ(status->GetStoneEnemyCounter() - gauge, c.points);
        Frame();
    }
}

TEST_F(EnemyDamageTest, ACreditedKillFeedsTheStoneDropsAndAGauge) {
    // Stone ids by position: main red (0), normal blue (3), slow yellow (4),
    // sub "same as main" (8), which counts as the main one's.
    status->SetStoneLevel(0, 0);
    status->SetStoneLevel(1, 3);
    status->SetStoneLevel(2, 4);
    status->SetStoneLevel(3, 8);
    const int colourOfPosition[] = {0, 1, 2, 0};
    for (int kill = 0; kill < 12; ++kill) {
        SCOPED_TRACE(kill);
        player->GetKillChain()->count = 0;
        int before[4];
        for (int g = 0; g < 4; ++g) before[g] = status->GetColorGauge(g);
        itemDropCounter().value = 0;
        playerHooks.kinds.clear();
        EnemyInf* e = Target(100);
        e->data.aux |= EnemyDataInf::kAuxKillCredit;

        // The draws in order: the scatter's angle, the stone, the angle of
        // the stone item thrown up, maybe a stone kind.
        RandInf shadow = randGameplay();
        shadow.GetAngle();
        const int r = static_cast<int>(shadow.Next() % 5);
        shadow.GetSignedTo(kPi / 18.0f);  // the stone item thrown up
        const int colour = r == 4 ? static_cast<int>(shadow.Next() % 8) / 2 : colourOfPosition[r];
        e->Die();

        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(status->GetColorGauge(g) - before[g], g == colour ? 15 : 0) << g;
        // 2000 over the step of 1500: one stone item of kind r + 9.
        EXPECT_EQ(playerHooks.kinds, std::vector<int>{ItemInf::kRedStone + r});
        EXPECT_EQ(itemDropCounter().value, 500);
        Frame();
    }
}

TEST_F(EnemyDamageTest, NoRewardWithoutCreditAndNoGaugesBesideAStoneEnemy) {
    const int rate = status->GetPointRate();
    EnemyInf* e = Target(100);
    e->Die();
    EXPECT_EQ(status->GetPointRate(), rate);
    EXPECT_EQ(player->GetKillChain()->count, 0);
    EXPECT_EQ(itemDropCounter().value, 0);

    hooks.stoneEnemy = true;
    int before[4];
    for (int g = 0; g < 4; ++g) before[g] = status->GetColorGauge(g);
    const int gauge = status->GetStoneEnemyCounter();
    e = Target(100);
    e->data.aux |= EnemyDataInf::kAuxKillCredit;
    e->Die();
    EXPECT_EQ(status->GetPointRate() - rate, 15);
    EXPECT_EQ(status->GetStoneEnemyCounter(), gauge);
    for (int g = 0; g < 4; ++g) EXPECT_EQ(status->GetColorGauge(g), before[g]);
}

TEST_F(EnemyDamageTest, AKillByShotsCreditsThroughTheHitObject) {
    EnemyInf* e = Target(10);
    e->data.drop.counts[0] = 2;
    e->data.killWeight = 1;
    const int rate = status->GetPointRate();
    HitAt(*e->GetPos(), 100, true);
    Frame();
    EXPECT_EQ(ctrl->GetEnemyCount(), 0);
    EXPECT_EQ(status->GetPointRate() - rate, 15);
    EXPECT_EQ(items->GetLiveCount(), 2);
}

TEST_F(EnemyDamageTest, AKillAllDropsNothingAndCountsNoDefeatButPaysACreditedChain) {
    const int rate = status->GetPointRate();
    const int defeats = status->GetDefeatCount();
    EnemyInf* credited = Target(1000);
    EnemyInf* plain = Target(1000, {50.0f, 50.0f, 0.0f});
    // Struck by a kill-credit object in its last frame.
    HitAt(*credited->GetPos(), 1, true);
    Frame();
    ASSERT_TRUE(credited->data.aux & EnemyDataInf::kAuxKillCredit);
    for (EnemyInf* e : {credited, plain}) {
        e->data.drop.mainItem = ItemInf::kLife;
        e->data.drop.counts[0] = 4;
        e->data.killWeight = 1;
        e->data.deathFunction = e->resource->FindFunction("dying");
    }
    ctrl->KillAll();
    EXPECT_EQ(items->GetLiveCount(), 0);
    EXPECT_EQ(status->GetDefeatCount(), defeats);
    EXPECT_EQ(status->GetPointRate() - rate, 15);
    EXPECT_EQ(player->GetKillChain()->count, 1);
}

}  // namespace
