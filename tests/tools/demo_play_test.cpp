// The demo data for play: both characters' shot tables fill every weapon
// group with shots that fly up from the character or its options; the sprite
// files load with every script the player, its shots and the bullets start;
// and a game set up by the program's module table on the demo data builds the
// player, its hit objects and the bullet manager, plays with the stage's
// enemies, and tears them all down.
#include "tools/demo/demo_play.h"
#include "support/build_demo_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "bullet/bullet.h"
#include "bullet/bullettype.h"
#include "bullet/hit.h"
#include "bullet/item.h"
#include "bullet/laser.h"
#include "core/loading.h"
#include "core/log.h"
#include "core/mother.h"
#include "core/pad.h"
#include "demo_game_fixture.h"
#include "demo_run_fixture.h"
#include "enemy/enemyctl.h"
#include "game/front.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/msg.h"
#include "game/smallscore.h"
#include "game/stage.h"
#include "game/stageclear.h"
#include "menu/pause.h"
#include "player/player.h"
#include "player/shottable.h"
#include "sprite/effect.h"
#include "sprite/effects/effects.h"
#include "support/play_status.h"
#include "support/sprite_fixture.h"
#include "tools/demo/bullet_anm.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_effect.h"
#include "tools/demo/demo_front.h"
#include "tools/demo/demo_module_game.h"
#include "tools/demo/demo_stage.h"
#include "tools/format/ecl_builder.h"
#include "tools/format/image_builder.h"

namespace {

ShotTableInf LoadTable(int chara) {
    ShotTableInf table;
    EXPECT_EQ(table.LoadImage(DemoShotTable(chara).Build()), 0) << table.LastError();
    return table;
}

TEST(DemoPlayFiles, TheArchiveHoldsBothCharactersAndTheBulletSprites) {
    std::set<std::string> names;
    for (const ArcSource& f : BuildDemoDataFiles()) names.insert(f.name);
    for (const char* name : {"pl00.anm", "pl00.sht", "pl01.anm", "pl01.sht", "bullet.anm"})
        EXPECT_TRUE(names.count(name)) << name;
}

TEST(DemoPlayFiles, ShotTablesHoldTheMovementAndEveryStonesFormationAndCaps) {
    for (int chara = 0; chara < kDemoCharaCount; ++chara) {
        SCOPED_TRACE(chara);
        const ShotTableInf table = LoadTable(chara);
        ASSERT_TRUE(table.IsLoaded());
        EXPECT_EQ(table.GroupCount(), kDemoShotGroups);
        EXPECT_EQ(table.PowerLevels(), kDemoPowerLevels);
        // Focused is slower; a diagonal step (taken on both axes) is about as
        // long as a straight one.
        for (int focused = 0; focused < 2; ++focused) {
            const float straight = table.Speed(focused);
            const float diagonal = table.Speed(2 + focused);
            EXPECT_GT(diagonal, 0.0f);
            EXPECT_NEAR(diagonal * std::sqrt(2.0f), straight, straight * 0.05f);
        }
        EXPECT_LT(table.Speed(1), table.Speed(0));
        for (int stone = 0; stone < ShotTableInf::kStoneRows; ++stone) {
            // A cap of 0 would let no hit object hurt anything.
            for (int column = 0; column < 3; ++column) EXPECT_GT(table.DamageCap(stone, column), 0);
            for (bool focused : {false, true}) {
                for (int n = 1; n <= 4; ++n) {
                    for (int i = 0; i < n; ++i) {
                        const ShotOffsetInf* at = table.OptionOffset(stone, focused, n, i);
                        ASSERT_NE(at, nullptr);
                        EXPECT_LE(std::abs(at->x) + std::abs(at->y), 64.0f);
                    }
                }
            }
        }
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(table.OptionScript(k), kDemoPlOption);
            EXPECT_EQ(table.GlowScript(k), kDemoPlGlow);
        }
    }
}

TEST(DemoPlayFiles, EveryWeaponGroupFiresShotsThatFlyUpTheirSprites) {
    const std::set<int> shotScripts = {kDemoPlShot, kDemoPlOptionShot, kDemoPlFocusShot};
    for (int chara = 0; chara < kDemoCharaCount; ++chara) {
        const ShotTableInf table = LoadTable(chara);
        for (int stone = 0; stone < kDemoShotGroups / 20; ++stone) {
            int previousMain = 0;
            for (int level = 0; level <= kDemoPowerLevels; ++level) {
                SCOPED_TRACE(testing::Message()
                             << chara << " stone " << stone << " level " << level);
                const int base = stone * 20 + level;
                // Main groups grow with the power; the options' groups have
                // one shot per option (one more each level, up to four); the
                // attack is a fan.
                const int main = table.GroupSize(base);
                EXPECT_GE(main, std::max(2, previousMain));
                previousMain = main;
                const int options = std::min(level, 4);
                EXPECT_EQ(table.GroupSize(base + 5), options);
                EXPECT_EQ(table.GroupSize(base + 10), options);
                EXPECT_EQ(table.GroupSize(base + 15), 5 + level);
                for (int g : {base, base + 5, base + 10, base + 15}) {
                    const ShotRecordInf* r = table.Group(g);
                    ASSERT_NE(r, nullptr) << g;
                    for (int i = 0; i < table.GroupSize(g); ++i, ++r) {
                        SCOPED_TRACE(g * 256 + i);
                        // Focused, the options hold linked beams, one link slot each.
                        const bool beam = g == base + 10;
                        EXPECT_TRUE(shotScripts.count(r->script) ||
                                    (beam && r->script == kDemoPlLinkBeam));
                        EXPECT_GT(r->damage, 0);
                        EXPECT_EQ(r->speed > 0.0f, !beam);
                        EXPECT_LT(std::sin(r->angle), -0.8f);  // up, within about 35 degrees
                        // Fires within the 15-frame cycle.
                        EXPECT_TRUE(r->period == 0 || (r->phase >= 0 && r->phase < r->period));
                        EXPECT_LE(r->period, 15);
                        if (beam) {
                            EXPECT_EQ(r->kind, ShotRecordInf::kKindLinkedBeam);
                            EXPECT_EQ(r->linkSlot, i);
                            EXPECT_EQ(r->fireBehaviour, 8);
                            EXPECT_EQ(r->updateBehaviour, 4);
                            EXPECT_EQ(r->hitBehaviour, 2);
                        } else if (g == base + 5) {
                            // Unfocused, homing missiles.
                            EXPECT_EQ(r->fireBehaviour, 20);
                            EXPECT_EQ(r->updateBehaviour, 1);
                        } else {
                            // Plain shots, and in the main group an aimed spread.
                            EXPECT_TRUE(r->fireBehaviour == 0 ||
                                        (g == base && r->fireBehaviour == 6));
                            EXPECT_EQ(r->updateBehaviour, 0);
                            EXPECT_EQ(r->hitBehaviour, 0);
                        }
                        // Options' groups come from options 1..n in order.
                        const bool fromOption = g == base + 5 || g == base + 10;
                        EXPECT_EQ(r->SourceSlot(), fromOption ? i + 1 : 0);
                    }
                }
            }
        }
    }
}

class DemoPlayTest : public SpriteTest {};

TEST_F(DemoPlayTest, PlayerSpritesShowEveryScriptAndShotsVanishOnInterrupt1) {
    for (int chara = 0; chara < kDemoCharaCount; ++chara) {
        SCOPED_TRACE(chara);
        SprtGroupInf* group =
            LoadAnm(PlayerInf::kAnmSlot, DemoPlayerAnmName(chara), DemoPlayerAnm(chara));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->scriptCount, kDemoPlScriptCount);
        for (int s = 0; s < kDemoPlScriptCount; ++s) EXPECT_NE(Create(group, s), nullptr) << s;
        // Shots and options are drawn in the playfield's camera.
        for (int s : {kDemoPlShot, kDemoPlOptionShot, kDemoPlFocusShot, kDemoPlOption}) {
            SprtID id;
            SprtInf* sprite = Create(group, s, &id);
            ASSERT_NE(sprite, nullptr);
            RunFrame();
            EXPECT_GE(sprite->layer, 3);
            EXPECT_LE(sprite->layer, 19);
            // Waits until a hit or the end of its life, then fades away.
            for (int i = 0; i < 30; ++i) RunFrame();
            EXPECT_TRUE(id.IsAlive()) << s;
            id.Interrupt(1);
            for (int i = 0; i < 12; ++i) RunFrame();
            EXPECT_FALSE(id.IsAlive()) << s;
        }
        SprtID spark;
        ASSERT_NE(Create(group, kDemoPlSpark, &spark), nullptr);
        for (int i = 0; i < 12; ++i) RunFrame();
        EXPECT_FALSE(spark.IsAlive());
        manager->ReleaseAnim(PlayerInf::kAnmSlot);
    }
}

TEST_F(DemoPlayTest, BulletSpritesHoldEveryImageAndScriptTheTypeTableNamesInItsColour) {
    const AnmFile file = DemoBulletAnm();
    SprtGroupInf* group = LoadAnm(BulletInf::kAnmSlot, "bullet.anm", file);
    ASSERT_NE(group, nullptr);
    const BulletAnmOptions counts;
    // The items' pictures and markers follow the bullets' images.
    EXPECT_EQ(group->spriteCount, counts.imageCount + 2 * kDemoItemKinds);
    EXPECT_EQ(DemoItemImage(1), counts.imageCount);
    EXPECT_EQ(group->scriptCount, counts.scriptCount);
    const std::optional<plat::Image> picture = DecodePng(file.entries[0].image);
    ASSERT_TRUE(picture.has_value());
    const std::vector<AnmSprite>& rects = file.entries[0].sprites;

    for (int type = 0; type < BulletTypeInf::kTypeCount; ++type) {
        SCOPED_TRACE(type);
        const BulletTypeInf* row = bulletTypeRow(type);
        EXPECT_TRUE(group->HasScript(row->bodyScript));
        EXPECT_TRUE(row->extraScript == 0 || group->HasScript(row->extraScript));
        for (int colour = 0; colour < BulletTypeInf::kColourCount; ++colour) {
            const int cancel = bulletCancelScript(type, colour);
            EXPECT_TRUE(cancel < 0 || group->HasScript(cancel)) << colour;
            const BulletColourEntryInf& c = row->colours[colour];
            // Entries past a type's colours are left empty.
            const bool used = c.sprite[0] != 0 || c.colourWord != 0;
            if (c.sprite[0] < 0 || !used) continue;
            ASSERT_LT(c.sprite[0], group->spriteCount);
            // A square image as large as the hit radius asks, with a white
            // core and a rim of the entry's colour across its middle row (the
            // first entry to name an image gives it).
            const AnmSprite& r = rects[static_cast<size_t>(c.sprite[0])];
            EXPECT_EQ(r.w, r.h);
            EXPECT_GE(r.w / 2.0f, row->hitRadius);
            const int y = static_cast<int>(r.y + r.h / 2.0f);
            const uint32_t core = picture->At(static_cast<int>(r.x + r.w / 2.0f), y);
            uint32_t rim = 0;
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w / 2.0f); ++x) {
                const uint32_t p = picture->At(x, y);
                if ((p & 0xFFFFFFu) == static_cast<uint32_t>(c.colourWord) && p >> 24 == 0xFFu) {
                    rim = p;
                    break;
                }
            }
            bool firstToName = true;
            for (int t = 0; t < type && firstToName; ++t) {
                for (const BulletColourEntryInf& other : bulletTypeRow(t)->colours)
                    if (other.sprite[0] == c.sprite[0]) firstToName = false;
            }
            for (int k = 0; k < colour && firstToName; ++k)
                if (row->colours[k].sprite[0] == c.sprite[0]) firstToName = false;
            // The demo lasers' colours of their type are bars of their own.
            const bool laser = type == kDemoLaserType &&
                               (colour == kDemoLineColour || colour == kDemoInfiniteColour ||
                                colour == kDemoCurveColour);
            if (firstToName && !laser) {
                EXPECT_EQ(rim & 0xFFFFFFu, static_cast<uint32_t>(c.colourWord)) << colour;
                EXPECT_EQ(rim >> 24, 0xFFu) << colour;
                EXPECT_EQ(core, 0xFFFFFFFFu) << colour;
            }
        }
    }
}

TEST_F(DemoPlayTest, LasersShowBarsOfTheirColourAndShortCancelSparks) {
    const AnmFile file = DemoBulletAnm();
    SprtGroupInf* group = LoadAnm(BulletInf::kAnmSlot, "bullet.anm", file);
    ASSERT_NE(group, nullptr);
    const std::optional<plat::Image> picture = DecodePng(file.entries[0].image);
    ASSERT_TRUE(picture.has_value());
    const std::vector<AnmSprite>& rects = file.entries[0].sprites;
    const struct {
        int colour;
        uint32_t rgb;
    } looks[] = {{kDemoLineColour, kDemoLineRgb},
                 {kDemoInfiniteColour, kDemoInfiniteRgb},
                 {kDemoCurveColour, kDemoCurveRgb}};
    for (const auto& l : looks) {
        // The line and infinite lasers' image runs top to bottom (the sprite
        // is turned along the laser); the curve image left to right (the
        // strip runs its u along the nodes). Full along the bar's middle,
        // faded at its sides.
        const struct {
            int image;
            bool across;
        } bars[] = {{bulletTypeSpriteNo(kDemoLaserType, l.colour, 0), false},
                    {524 + l.colour, true}};
        for (const auto& b : bars) {
            SCOPED_TRACE(b.image);
            const AnmSprite& r = rects[static_cast<size_t>(b.image)];
            const auto at = [&](float along, float side) {
                const float x = b.across ? along : side;
                const float y = b.across ? side : along;
                return picture->At(static_cast<int>(r.x + x * (r.w - 1.0f)),
                                   static_cast<int>(r.y + y * (r.h - 1.0f)));
            };
            for (float along : {0.0f, 0.5f, 1.0f}) {
                const uint32_t middle = at(along, 0.5f);
                EXPECT_EQ(middle & 0xFFFFFFu, l.rgb) << along;
                EXPECT_GT(middle >> 24, 0xF0u) << along;
                EXPECT_LT(at(along, 0.0f) >> 24, 0x40u) << along;
                EXPECT_LT(at(along, 1.0f) >> 24, 0x40u) << along;
            }
        }
        EXPECT_TRUE(group->HasScript(212 + 2 * l.colour));
    }
}

// A vanishing bullet shows its own colour and a cut laser's sparks the
// laser's: no laser colour's spark script (212 + 2 x colour) is a bullet
// colour's vanishing script (212 + 3 x colour from type 2 on), so neither
// draws the other's picture.
TEST_F(DemoPlayTest, VanishingBulletsAndCutLaserSparksEachShowTheirOwnColour) {
    const AnmFile file = DemoBulletAnm();
    SprtGroupInf* group = LoadAnm(BulletInf::kAnmSlot, "bullet.anm", file);
    ASSERT_NE(group, nullptr);
    const std::optional<plat::Image> picture = DecodePng(file.entries[0].image);
    ASSERT_TRUE(picture.has_value());
    const std::vector<AnmSprite>& rects = file.entries[0].sprites;
    // The image a script shows once started.
    std::map<int, int> shown;
    const auto imageOf = [&](int script) {
        if (auto it = shown.find(script); it != shown.end()) return it->second;
        SprtInf* s = Create(group, script);
        RunFrame();
        return shown[script] = s != nullptr ? s->spriteNo : -1;
    };
    // Whether the image's middle row holds a full pixel of the colour.
    const auto holds = [&](int image, uint32_t rgb) {
        if (image < 0 || image >= static_cast<int>(rects.size())) return false;
        const AnmSprite& r = rects[static_cast<size_t>(image)];
        const int y = static_cast<int>(r.y + r.h / 2.0f);
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
            if (picture->At(x, y) == (0xFF000000u | rgb)) return true;
        }
        return false;
    };

    std::set<int> vanishing;
    std::set<std::pair<int, uint32_t>> checked;
    for (int type = 0; type < BulletTypeInf::kTypeCount; ++type) {
        for (int colour = 0; colour < BulletTypeInf::kColourCount; ++colour) {
            uint32_t rgb = 0;
            const int script = bulletCancelScript(type, colour, &rgb);
            if (script <= 0) continue;
            vanishing.insert(script);
            // Under rule 6 the vanishing picture is in the entry's colour.
            if (bulletTypeRow(type)->cancelRule != 6 || !checked.insert({script, rgb}).second)
                continue;
            EXPECT_TRUE(holds(imageOf(script), rgb))
                << "type " << type << " colour " << colour << ": script " << script
                << " shows image " << imageOf(script);
        }
    }
    const struct {
        int colour;
        uint32_t rgb;
    } lasers[] = {{kDemoLineColour, kDemoLineRgb},
                  {kDemoInfiniteColour, kDemoInfiniteRgb},
                  {kDemoCurveColour, kDemoCurveRgb}};
    for (const auto& l : lasers) {
        SCOPED_TRACE(l.colour);
        const int spark = 212 + 2 * l.colour;
        EXPECT_EQ(vanishing.count(spark), 0u) << "script " << spark << " also vanishes a bullet";
        EXPECT_TRUE(holds(imageOf(spark), l.rgb)) << "shows image " << imageOf(spark);
    }
}

TEST_F(DemoPlayTest, ItemsShowPicturesOfTheirOwnAndMarkersOfTheirColour) {
    const AnmFile file = DemoBulletAnm();
    SprtGroupInf* group = LoadAnm(BulletInf::kAnmSlot, "bullet.anm", file);
    ASSERT_NE(group, nullptr);
    const std::optional<plat::Image> picture = DecodePng(file.entries[0].image);
    ASSERT_TRUE(picture.has_value());
    const std::vector<AnmSprite>& rects = file.entries[0].sprites;
    auto pixels = [&](int image) {
        const AnmSprite& r = rects[static_cast<size_t>(image)];
        std::vector<uint32_t> out;
        for (int y = 0; y < static_cast<int>(r.h); ++y)
            for (int x = 0; x < static_cast<int>(r.w); ++x)
                out.push_back(picture->At(static_cast<int>(r.x) + x, static_cast<int>(r.y) + y));
        return out;
    };
    std::set<std::vector<uint32_t>> looks;
    for (int kind = 1; kind <= kDemoItemKinds; ++kind) {
        SCOPED_TRACE(kind);
        for (auto [script, image] : {std::pair{114 + kind, DemoItemImage(kind)},
                                     std::pair{136 + kind, DemoItemMarkerImage(kind)}}) {
            SprtID id;
            SprtInf* s = Create(group, script, &id);
            ASSERT_NE(s, nullptr);
            RunFrame();
            // Shown and kept: items and markers live as long as their item.
            EXPECT_EQ(s->spriteNo, image);
            for (int i = 0; i < 30; ++i) RunFrame();
            EXPECT_TRUE(id.IsAlive());
            EXPECT_TRUE(s->IsActive());
            const std::vector<uint32_t> look = pixels(image);
            EXPECT_TRUE(std::any_of(look.begin(), look.end(),
                                    [](uint32_t c) { return (c >> 24) == 0xFFu; }));
            looks.insert(look);
            id.Delete();
        }
    }
    EXPECT_EQ(looks.size(), static_cast<size_t>(2 * kDemoItemKinds));
}

// A game built by the program's module table on the demo data, its set-up
// on a loader thread while this one runs the loading ticks.
class DemoPlayGameTest : public DemoGameTest {
  protected:
    void SetUp() override {
        DemoGameTest::SetUp();
        ResetPlayStatus();
    }

    // Stage 1 for the first character as a game start builds it, with the
    // effect file loaded, reset and enabled for its frames.
    void StartStageOneWithEffects() {
        ASSERT_TRUE(LoadEffects());
        g_gameState.stats.status[0].SetChara(0);
        GameBuildInf build;
        build.row = stageGetRow(1);
        ASSERT_EQ(Build(build), 0) << g_log.Text();
        gameModulesResetStage();
        gameModulesEnableStart();
    }
};

TEST_F(DemoPlayGameTest, BuildsPlayerHitObjectsAndBulletsAndPlaysTheStageWithThem) {
    for (int chara = 0; chara < kDemoCharaCount; ++chara) {
        SCOPED_TRACE(chara);
        g_gameState.stats.status[0].SetChara(chara);
        GameBuildInf build;
        build.row = stageGetRow(1);
        ASSERT_EQ(Build(build), 0) << g_log.Text();
        PlayerInf* player = gameGetPlayer(0);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(gameGetHitCtrl(0), nullptr);
        ASSERT_NE(gameGetBullets(0), nullptr);
        ASSERT_NE(gameGetEnemyCtrl(0), nullptr);
        EXPECT_EQ(player->GetAnm(), manager->Group(PlayerInf::kAnmSlot));
        EXPECT_EQ(player->GetAnm()->scriptCount, kDemoPlScriptCount);
        EXPECT_EQ(player->GetShotTable()->GroupCount(), kDemoShotGroups);
        EXPECT_EQ(player->speeds[0], static_cast<int32_t>(DemoShotTable(chara).speeds[0] * 128.0f));
        EXPECT_EQ(g_gameState.stats.status[0].GetMaxPower(), kDemoPowerLevels * 100);

        // A stage start: the stage script spawns its enemies and the player
        // stays in play among them.
        gameModulesResetStage();
        gameModulesEnableStart();
        g_gameModules.calls.spawnMain();
        for (int i = 0; i < 120; ++i) RunFrame();
        EXPECT_GT(gameGetEnemyCtrl(0)->GetEnemyCount(), 1);
        EXPECT_EQ(player->state, PlayerInf::kAlive);
        EXPECT_EQ(player->pos.y, 400.0f);

        // Struck and dying, the player comes back with its blast: the hit
        // objects reach the side's manager through the game's hooks.
        player->Hit();
        for (int i = 0; i < 60 && player->state != PlayerInf::kEntering; ++i) RunFrame();
        ASSERT_EQ(player->state, PlayerInf::kEntering);
        EXPECT_EQ(gameGetHitCtrl(0)->CountLive(), 1);
        EXPECT_FALSE(g_log.HasError()) << g_log.Text();

        gameModulesTearDown(GameTearDownInf{});
        EXPECT_EQ(gameGetPlayer(0), nullptr);
        EXPECT_EQ(gameGetHitCtrl(0), nullptr);
        EXPECT_EQ(gameGetBullets(0), nullptr);
        EXPECT_EQ(gameGetEnemyCtrl(0), nullptr);
    }
}

// The enemies' animation indices as the program sets them up on the demo
// data: 0 and 1 the files of the side's bullet manager and effect spawner
// (the spawner preloaded as the loading task does it), 2 the stage's enemy
// file, which a stage start keeps. Enemy sprites and a bullet's sprite step
// draw from them.
TEST_F(DemoPlayGameTest, EnemyAnimationIndicesReachTheBulletEffectAndStageFiles) {
    EclFile probe;
    EclFunction& f = probe.Add("probe").Frame(0);
    for (int index = 0; index < 3; ++index) f.Op(302, 0, {index}).Op(303, 0, {index, 0});
    f.Wait(0, 100000).Return();
    AddFile("probe.ecl", probe.Build());
    ASSERT_TRUE(LoadEffects());
    g_gameState.stats.status[0].SetChara(0);
    GameBuildInf build;
    build.row = stageGetRow(1);
    ASSERT_EQ(Build(build), 0) << g_log.Text();
    gameModulesResetStage();
    gameModulesEnableStart();
    EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
    BulletInf* bullets = gameGetBullets(0);
    ASSERT_NE(ctrl, nullptr);
    ASSERT_NE(bullets, nullptr);
    ASSERT_EQ(ctrl->GetResource()->LoadFile("probe.ecl"), 0);
    EnemyInf* enemy = ctrl->Spawn("probe", EnemyArgInf{}, nullptr);
    ASSERT_NE(enemy, nullptr);

    struct Case {
        int index;
        int slot;
    };
    const Case cases[] = {
        {EnemyCtrlInf::kAnmBullets, BulletInf::kAnmSlot},
        {EnemyCtrlInf::kAnmEffects, EffectInf::kEffectSlot},
        {2, EnemyCtrlInf::kFirstScriptAnmSlot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        SprtGroupInf* file = manager->Group(c.slot);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ctrl->GetAnmGroup(c.index), file);
        ASSERT_GT(enemy->data.anmSlots.size(), static_cast<size_t>(c.index));
        const SprtInf* sprite = enemy->data.anmSlots[static_cast<size_t>(c.index)].sprite.GetSprt();
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->GetScriptGroup(), file);

        EtamaShotInf shot;
        shot.pos = {0.0f, 100.0f, 0.0f};
        shot.ways = 1;
        shot.rows = 1;
        shot.speed1 = shot.speed2 = 1.0f;
        EtamaArgRef pattern = EtamaArgInf::Create();
        EtamaTransformInf step;
        step.kind = 9;
        step.ip[0] = 0x8000 | c.index;
        pattern->transforms = {step, {}};
        ASSERT_EQ(bullets->Shoot(shot, pattern), 0);
        ASSERT_FALSE(bullets->LiveList().IsEmpty());
        const BulletDataInf* b = bullets->LiveList().next->item;
        ASSERT_NE(b->body, nullptr);
        EXPECT_EQ(b->body->GetScriptGroup(), file);
    }
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

// The stage's effects as the program sets the game up on the demo data: the
// wave enemies leave a streak (effect kind 2) where they appear, and the
// laser enemy's second sprite carries a ring spark (kind 7) of radius 32.
TEST_F(DemoPlayGameTest, StageEnemiesStartTheirEffects) {
    ASSERT_NO_FATAL_FAILURE(StartStageOneWithEffects());
    g_gameModules.calls.spawnMain();
    for (int i = 0; i < 30; ++i) RunFrame();
    int streaks = 0, rings = 0;
    LinkInf<SprtInf*>& main = manager->ListSet()->main;
    for (LinkInf<SprtInf*>* n = main.next; n != &main; n = n->next) {
        SprtInf* s = n->item;
        if (dynamic_cast<EffectLineEffectInf*>(s->effect.get()) != nullptr) ++streaks;
        if (dynamic_cast<EffectLineSparkInf*>(s->effect.get()) != nullptr) {
            ++rings;
            EXPECT_EQ(s->scale.x, static_cast<float>(kDemoRingSparkRadius));
        }
    }
    EXPECT_GE(streaks, 1);
    EXPECT_EQ(rings, 1);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

// The stage's enemies as the program sets the game up: struck by kill-credit
// hit objects they die, count in the defeated tally, pay the point rate and
// scatter their items.
TEST_F(DemoPlayGameTest, StageEnemiesShotDownCountAsDefeatedAndDropItems) {
    ASSERT_NO_FATAL_FAILURE(StartStageOneWithEffects());
    PlayerStatusInf& status = g_gameState.stats.status[0];
    // The stone weapons (not made here) would give row 1 its threshold: no
    // stone enemy comes out while the stage's own are counted.
    status.SetStoneEnemyThreshold(1100);
    g_gameModules.calls.spawnMain();
    EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
    HitCtrlInf* hits = gameGetHitCtrl(0);
    ItemInf* items = gameGetItems(0);
    ASSERT_NE(ctrl, nullptr);
    ASSERT_NE(hits, nullptr);
    ASSERT_NE(items, nullptr);
    const int rate = status.GetPointRate();

    int mostItems = 0;
    for (int frame = 0; frame < 300; ++frame) {
        // A strong hit object over every enemy that can be hurt.
        LinkInf<EnemyInf*>& head = ctrl->Enemies();
        for (LinkInf<EnemyInf*>* n = head.next; n != &head; n = n->next) {
            if (n->item->data.killWeight == 0) continue;
            HitInf* h = hits->AddCircle(*n->item->GetPos(), 4.0f, 0.0f, 1, 20).Get();
            ASSERT_NE(h, nullptr);
            h->SetKillCredit(true);
        }
        // The enemies' step waits for a game task, which this test has not:
        // it runs them itself, ahead of the hit objects' step.
        ctrl->Calc();
        RunFrame();
        mostItems = std::max(mostItems, items->GetLiveCount());
    }
    // Every killable enemy that appeared and is gone was shot down.
    int killableLeft = 0;
    LinkInf<EnemyInf*>& head = ctrl->Enemies();
    for (LinkInf<EnemyInf*>* n = head.next; n != &head; n = n->next) {
        if (n->item->data.killWeight != 0) ++killableLeft;
    }
    EXPECT_GE(status.GetEnemyCount(), 5);
    EXPECT_EQ(status.GetDefeatCount(), status.GetEnemyCount() - killableLeft);
    EXPECT_GT(status.GetPointRate(), rate);
    EXPECT_GE(mostItems, kDemoPowerDrops + kDemoPointDrops);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

// A killed player's power items come out of the side's item manager through
// the game's hooks, fall back, and are collected once the player rises above
// the collect line; its entrance cancels the bullets around it.
TEST_F(DemoPlayGameTest, AKilledPlayersPowerItemsAreThrownAndCollected) {
    PlayerStatusInf& status = g_gameState.stats.status[0];
    status.SetChara(0);
    GameBuildInf build;
    build.row = stageGetRow(1);
    ASSERT_EQ(Build(build), 0) << g_log.Text();
    ItemInf* items = gameGetItems(0);
    PlayerInf* player = gameGetPlayer(0);
    BulletInf* bullets = gameGetBullets(0);
    ASSERT_NE(items, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(bullets, nullptr);
    gameModulesResetStage();
    gameModulesEnableStart();
    status.SetPower(200);

    EtamaShotInf shot;
    shot.pos = {0.0f, 150.0f, 0.0f};
    shot.ways = 3;
    shot.rows = 1;
    shot.angle2 = 0.3f;
    EtamaArgRef still = EtamaArgInf::Create();
    still->aimMode = 1;
    bullets->Shoot(shot, still);
    ASSERT_EQ(bullets->LiveList().IsEmpty(), false);

    player->Hit();
    for (int i = 0; i < 30 && items->GetLiveCount() == 0; ++i) RunFrame();
    ASSERT_EQ(items->GetLiveCount(), 7);
    EXPECT_EQ(status.GetPower(), 140);  // a level-2 death loses 60
    for (auto* n = items->ActiveList().next; n != &items->ActiveList(); n = n->next) {
        const ItemDataInf& it = *n->item;
        EXPECT_EQ(it.kind, ItemInf::kPower);
        EXPECT_LT(it.vel.y, 0.0f);  // thrown upwards
        // The item's own picture from the demo bullet sprites.
        EXPECT_TRUE(it.main.IsActive());
        EXPECT_EQ(it.main.spriteNo, DemoItemImage(ItemInf::kPower));
    }

    // The entrance clears the bullets about the player.
    for (int i = 0; i < 120 && player->state != PlayerInf::kAlive; ++i) RunFrame();
    ASSERT_EQ(player->state, PlayerInf::kAlive);
    for (auto* n = bullets->LiveList().next; n != &bullets->LiveList(); n = n->next)
        EXPECT_EQ(n->item->state, BulletDataInf::kCancelled);

    const uint64_t score = status.GetScore();
    player->SetInvincible(1000);
    player->SetPos(0.0f, 100.0f);
    for (int i = 0; i < 120 && items->GetLiveCount() > 0; ++i) RunFrame();
    EXPECT_EQ(items->GetLiveCount(), 0);
    EXPECT_EQ(status.GetPower(), 147);
    EXPECT_EQ(status.GetScore(), score + 70);  // 100 points each
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();

    // The next stage keeps the manager, emptied; leaving the game deletes it.
    items->Spawn(ItemInf::kPoint, {0.0f, 200.0f, 0.0f}, 0xFFFFFFFFu, 0.0f, 0.0f, 0, 0, -1);
    gameModulesTearDown({.nextStage = true, .keepEnemyCtrl = false, .keepReplay = false});
    EXPECT_EQ(gameGetItems(0), items);
    EXPECT_EQ(items->GetLiveCount(), 0);
    gameModulesTearDown(GameTearDownInf{});
    EXPECT_EQ(gameGetItems(0), nullptr);
}

// A damaged shot table fails the game's set-up with the player's message,
// and nothing of the player stays behind.
TEST_F(DemoPlayGameTest, ABrokenShotTableFailsTheSetUp) {
    AddFile("pl00.sht", std::vector<uint8_t>(16, 0));
    g_gameState.stats.status[0].SetChara(0);
    GameBuildInf build;
    build.row = stageGetRow(1);
    EXPECT_NE(Build(build), 0);
    EXPECT_EQ(gameGetPlayer(0), nullptr);
    EXPECT_EQ(gameGetHitCtrl(0), nullptr);
    EXPECT_NE(g_log.Text().find("データが壊れています"), std::string::npos);
}

}  // namespace

// The side panel as the game's set-up builds it on the demo data: the panel
// file, the stage logo and the row's dialogue file for the character; the
// stage's dialogue runs through its key waits and ends, and a teardown
// leaves no panel.
TEST_F(DemoPlayGameTest, TheSidePanelLoadsTheStageFilesAndRunsItsDialogue) {
    GameBuildInf build;
    build.row = stageGetRow(1);
    ASSERT_EQ(Build(build), 0) << g_log.Text();
    FrontInf* front = FrontInf::GetInstance();
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front->GetAnm(), nullptr);
    EXPECT_EQ(front->GetAnm()->groupName, "fronttr");
    EXPECT_EQ(front->GetAnm()->scriptCount, kDemoFrontScripts);
    ASSERT_NE(front->GetLogo(), nullptr);
    EXPECT_EQ(front->GetMsgFile().ScriptCount(), 2);

    gameModulesResetStage();
    gameModulesEnableStart();
    g_gameModules.calls.spawnMain();
    front->StartMsg(0);
    ASSERT_TRUE(front->IsMsgActive());
    InputStateInf* input = g_inputState[InputInf::kRecordPlayer1];
    int frames = 0;
    for (; frames < 60 && front->IsMsgActive(); ++frames) {
        input->gamePressed = frames % 10 == 5 ? MsgInf::kShot : 0;
        RunFrame();
    }
    input->gamePressed = 0;
    EXPECT_FALSE(front->IsMsgActive()) << frames;
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();

    gameModulesTearDown(GameTearDownInf{});
    EXPECT_EQ(FrontInf::GetInstance(), nullptr);
}

// A menu over play hides the running dialogue (balloon, lines, portraits)
// for as long as it is open, whatever the dialogue does meanwhile.
TEST_F(DemoPlayGameTest, ThePauseMenuHidesTheRunningDialogueUntilPlayGoesOn) {
    GameBuildInf build;
    build.row = stageGetRow(1);
    ASSERT_EQ(Build(build), 0) << g_log.Text();
    gameModulesResetStage();
    gameModulesEnableStart();
    FrontInf* front = FrontInf::GetInstance();
    PauseInf* pause = PauseInf::GetInstance();
    ASSERT_NE(front, nullptr);
    ASSERT_NE(pause, nullptr);
    front->StartMsg(0);
    for (int n = 0; n < 30; ++n) RunFrame();
    MsgInf* msg = front->GetMsg();
    ASSERT_NE(msg, nullptr);
    const auto shown = [msg] {
        int n = 0;
        for (SprtID* id : {&msg->balloon, &msg->leftPortraits[0], &msg->lineSprites[0]}) {
            const SprtInf* s = id->GetSprt();
            n += s != nullptr && (s->flags & SprtInf::kFlagVisible) != 0;
        }
        return n;
    };
    ASSERT_GT(shown(), 0);
    pause->OpenPauseMenu();
    for (int n = 0; n < 40; ++n) {
        RunFrame();
        ASSERT_EQ(shown(), 0) << "frame " << n;
    }
}

// The panel proper, the score pop-ups and the stage clear screen as the
// game's set-up builds them on the demo data: the panel's frame and icons,
// stage 1's first wave setting a mark and awarding points with a pop-up that
// the roll-up counts in, and the closing dialogue opening the clear screen,
// which pays its bonus and ends the stage.
TEST_F(DemoPlayGameTest, StageOneMarksAndRewardsItsWavesAndItsLastDialogueOpensTheClearScreen) {
    g_gameState.SetStage(1);
    GameBuildInf build;
    build.row = stageGetRow(1);
    ASSERT_EQ(Build(build), 0) << g_log.Text();
    FrontInf* front = FrontInf::GetInstance();
    ASSERT_NE(front, nullptr);
    SmallScoreInf* popups = gameGetSmallScore(0);
    ASSERT_NE(popups, nullptr);
    gameModulesResetStage();
    gameModulesEnableStart();
    EXPECT_TRUE(front->panelFrame.Exists());
    // Two lives of seven: the icons take their states on their next frame.
    RunFrame();
    SprtInf* full = front->lifeIcons[0].GetSprt();
    SprtInf* empty = front->lifeIcons[6].GetSprt();
    ASSERT_NE(full, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(full->spriteNo, empty->spriteNo);  // a full star, an empty one
    EXPECT_EQ(full->GetAlpha(), 255u);
    EXPECT_TRUE(front->bombIcons[6].Exists());

    GameCalls& calls = g_gameModules.calls;
    calls.spawnMain();
    PlayerStatusInf& st = g_gameState.stats.status[0];
    const uint64_t start = st.GetScore();
    // The first wave and its gap; the player takes no hits in this check.
    // Without a game task the enemies are stepped by hand.
    int waveFrames = 0;
    for (; waveFrames < 420 && front->markCount == 0; ++waveFrames) {
        RunFrame();
        gameGetEnemyCtrl(0)->Calc();
        calls.updateScore();
        if (PlayerInf* p = gameGetPlayer(0)) p->SetInvincible(100);
    }
    EXPECT_EQ(front->markCount, 1);
    EXPECT_GE(st.GetScore(), start + kDemoWaveReward / 10);
    EXPECT_GT(popups->nextSlot, 0);
    for (int i = 0; i < 200 && front->shownScore != st.GetScore(); ++i) {
        RunFrame();
        calls.updateScore();
    }
    EXPECT_EQ(front->shownScore, st.GetScore());

    int ends = 0;
    frontHooks().stageEnd = [&ends] { ++ends; };
    stageClearHooks().stageEnd = [&ends] { ++ends; };
    const uint64_t before = st.GetScore();
    front->StartMsg(1);
    InputStateInf* input = g_inputState[InputInf::kRecordPlayer1];
    for (int i = 0; i < 120 && StageClearInf::GetInstance() == nullptr; ++i) {
        input->gamePressed = i % 10 == 5 ? MsgInf::kShot : 0;
        RunFrame();
    }
    input->gamePressed = 0;
    ASSERT_NE(StageClearInf::GetInstance(), nullptr);
    for (int i = 0; i < 320 && ends == 0; ++i) RunFrame();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(StageClearInf::GetInstance(), nullptr);
    // Stage index 1: at least its 100,000 points.
    EXPECT_GE(st.GetScore(), before + 10'000);
    EXPECT_TRUE(front->IsMsgActive());  // the dialogue outlasts the screen
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
    frontHooks() = FrontProgramHooks();
    stageClearHooks() = StageClearProgramHooks();
}

// The later stages are short (both rows run the one script): it sends one
// wave, then its closing dialogue opens the stage clear screen, which ends
// the stage.
TEST_F(DemoPlayGameTest, LaterStagesSendAWaveAndTheirClosingDialogueEndsThem) {
    const int stage = kLastStage;
    g_gameState.SetStage(stage);
    GameBuildInf build;
    build.row = stageGetRow(stage);
    ASSERT_EQ(Build(build), 0) << g_log.Text();
    gameModulesResetStage();
    gameModulesEnableStart();
    int ends = 0;
    frontHooks().stageEnd = [&ends] { ++ends; };
    stageClearHooks().stageEnd = [&ends] { ++ends; };
    g_gameModules.calls.spawnMain();

    InputStateInf* input = g_inputState[InputInf::kRecordPlayer1];
    int most = 0;
    bool cleared = false;
    for (int i = 0; i < 2400 && ends == 0; ++i) {
        // The shot key, now and then, moves the dialogue on.
        input->gamePressed = i % 10 == 5 ? MsgInf::kShot : 0;
        RunFrame();
        gameGetEnemyCtrl(0)->Calc();
        if (PlayerInf* p = gameGetPlayer(0)) p->SetInvincible(100);
        most = std::max(most, gameGetEnemyCtrl(0)->GetEnemyCount());
        cleared = cleared || StageClearInf::GetInstance() != nullptr;
    }
    input->gamePressed = 0;
    EXPECT_GT(most, 1);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
    frontHooks() = FrontProgramHooks();
    stageClearHooks() = StageClearProgramHooks();
}

// Stage 1 as the program sets the game up on the demo data: its main script
// shows the stage logo (script 0 of the row's logo file) as it starts.
TEST_F(DemoPlayGameTest, StageOneShowsItsLogo) {
    g_gameState.SetStage(1);
    GameBuildInf build;
    build.row = stageGetRow(1);
    ASSERT_EQ(Build(build), 0) << g_log.Text();
    FrontInf* front = FrontInf::GetInstance();
    ASSERT_NE(front, nullptr);
    SprtGroupInf* logo = front->GetLogo();
    ASSERT_NE(logo, nullptr);
    auto logos = [&] {
        int n = 0;
        LinkInf<SprtInf*>& main = manager->ListSet()->main;
        for (LinkInf<SprtInf*>* l = main.next; l != &main; l = l->next)
            if (l->item->GetGroup() == logo && l->item->scriptId == 0) ++n;
        return n;
    };
    gameModulesResetStage();
    gameModulesEnableStart();
    EXPECT_EQ(logos(), 0);
    g_gameModules.calls.spawnMain();
    for (int i = 0; i < 10 && logos() == 0; ++i) {
        RunFrame();
        gameGetEnemyCtrl(0)->Calc();
    }
    EXPECT_EQ(logos(), 1);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

// A graze in stage 1 as the program sets the game up on the demo data: the
// player kept beside the stage's own bullets, within reach but clear of
// them, earns grazes, and each queues the zigzag spark (effect kind 4), the
// way play shows that spark (no enemy of the stage cancels with it).
TEST_F(DemoPlayGameTest, AGrazeInStageOneSpawnsTheZigzagSpark) {
    ASSERT_NO_FATAL_FAILURE(StartStageOneWithEffects());
    PlayerStatusInf& status = g_gameState.stats.status[0];
    g_gameModules.calls.spawnMain();
    PlayerInf* player = gameGetPlayer(0);
    BulletInf* bullets = gameGetBullets(0);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(bullets, nullptr);
    const int grazes = status.GetGrazeTotal();

    int sparks = 0;
    for (int frame = 0; frame < 900 && sparks == 0; ++frame) {
        for (auto* n = bullets->LiveList().next; n != &bullets->LiveList(); n = n->next) {
            const BulletDataInf& b = *n->item;
            if (b.state != BulletDataInf::kFlying || !(b.flags & BulletDataInf::kFlagCollide) ||
                b.pos.y < 32.0f || b.pos.y > 416.0f || std::fabs(b.pos.x) > 160.0f) {
                continue;
            }
            // 16 beside its edge: inside the graze reach of 40, outside the hit.
            player->SetPos(b.pos.x + b.hitRadius + 16.0f, b.pos.y);
            break;
        }
        player->SetInvincible(100);
        gameGetEnemyCtrl(0)->Calc();
        RunFrame();
        LinkInf<SprtInf*>& main = manager->ListSet()->main;
        for (LinkInf<SprtInf*>* l = main.next; l != &main; l = l->next) {
            if (dynamic_cast<EffectShortLineEffectInf*>(l->item->effect.get()) != nullptr) ++sparks;
        }
    }
    EXPECT_GT(status.GetGrazeTotal(), grazes);
    EXPECT_GE(sparks, 1);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

// A laser cut in play breaks into sparks of its own colour that fade and go:
// the second character's bomb, its beam fired up under the opening laser
// enemy, cuts the enemy's infinite laser.
class LaserSparkGameTest : public DemoRunTest {};

TEST_F(LaserSparkGameTest, ABombCutsTheInfiniteLaserIntoFadingSparksOfItsColour) {
    ASSERT_TRUE(StartPlay(1));
    LaserInf* lasers = gameGetLaser(0);
    ASSERT_NE(lasers, nullptr);
    const auto infiniteOut = [&] {
        LinkInf<LaserDataInf*>& list = lasers->List();
        for (LinkInf<LaserDataInf*>* n = list.next; n != &list; n = n->next) {
            if (n->item->kind == LaserDataInf::kInfinite &&
                n->item->colourIndex == kDemoInfiniteColour &&
                n->item->state == LaserDataInf::kActive)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(FramesUntil(infiniteOut, 600));
    const int sparkScript = 212 + 2 * kDemoInfiniteColour;
    const auto sparks = [&] {
        std::vector<SprtInf*> out;
        LinkInf<SprtInf*>& main = manager->ListSet()->main;
        for (LinkInf<SprtInf*>* l = main.next; l != &main; l = l->next) {
            if (l->item->scriptSlot == LaserInf::kAnmSlot && l->item->scriptId == sparkScript)
                out.push_back(l->item);
        }
        return out;
    };
    run.Frame(kButtonBomb);
    ASSERT_TRUE(FramesUntil([&] { return !sparks().empty(); }, 60)) << "the bomb cut nothing";

    // Each spark shows the laser's colour from the bullet file's texture.
    const SprtGroupInf* group = lasers->GetAnmGroup();
    ASSERT_NE(group, nullptr);
    for (const SprtInf* s : sparks()) {
        const SprtDataInf* r = s->GetSprtData();
        ASSERT_NE(r, nullptr);
        const plat::NullDevice::Texture* t = device->Find(group->GetTexture(r->entry));
        ASSERT_NE(t, nullptr);
        const uint32_t middle = t->pixels.At(static_cast<int>((r->x0 + r->x1) / 2.0f),
                                             static_cast<int>((r->y0 + r->y1) / 2.0f));
        EXPECT_EQ(middle & 0xFFFFFFu, kDemoInfiniteRgb);
        EXPECT_GT(middle >> 24, 0xF0u);
    }
    // One spark fades frame by frame and is gone within a fifth of a second.
    SprtID first = sparks().front()->handle;
    uint32_t alpha = first.GetSprt()->color >> 24;
    int frames = 0;
    for (; frames < 12 && first.IsAlive(); ++frames) {
        run.Frame(0);
        if (SprtInf* s = first.GetSprt()) {
            EXPECT_LT(s->color >> 24, alpha) << frames;
            alpha = s->color >> 24;
        }
    }
    EXPECT_FALSE(first.IsAlive()) << "after " << frames << " frames";
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}
