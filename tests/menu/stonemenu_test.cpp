#include "menu/stonemenu.h"

#include <map>

#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "platform/cp932.h"
#include "platform/null/null_font.h"
#include "sprite/ascii.h"
#include "sprite/effects/effects.h"
#include "sprite/grpfont.h"
#include "tools/demo/demo_stone_menu_art.h"
#include "tools/demo/demo_text.h"

namespace {

class StoneMenuTest : public MenuTest {
  protected:
    // Opens the menu for a character and runs it until the positions take keys.
    void Open(int chara) {
        g_gameState.SetPlayerChara(chara);
        stones->SetMode(0);
        Idle(21);
        ASSERT_EQ(stones->state, StoneMenuInf::kPositions);
        sounds.clear();
    }
    // From the centre to item 1..4 and into its stone list.
    void OpenList(int item) {
        static constexpr uint32_t kKeys[5] = {0, kButtonUp, kButtonLeft, kButtonRight, kButtonDown};
        Press(kKeys[item]);
        Press(kButtonShot);
        ASSERT_EQ(stones->state, StoneMenuInf::kStoneList);
        sounds.clear();
    }
};

TEST_F(StoneMenuTest, DirectKeysReachCornersAndGoBackToTheCentre) {
    struct Case {
        uint32_t first, second;
        int expected;
    };
    const Case cases[] = {
        {kButtonUp, kButtonUp, 1},      {kButtonUp, kButtonDown, 0},
        {kButtonDown, kButtonUp, 0},    {kButtonLeft, kButtonRight, 0},
        {kButtonRight, kButtonLeft, 0}, {kButtonLeft, kButtonUp, 1},
        {kButtonDown, kButtonDown, 4},  {kButtonRight, kButtonRight, 3},
    };
    for (const Case& c : cases) {
        Open(0);
        Press(c.first);
        Press(c.second);
        EXPECT_EQ(stones->positionCursor.GetCurrent(), c.expected);
        stones->Close();
    }
}

TEST_F(StoneMenuTest, OpeningPutsTheChosenStonesIntoTheStatusRecordAndCountsUse) {
    Status().equipment[1][0] = 5;
    Status().equipment[1][1] = 8;
    Status().equipment[1][2] = 8;
    Status().equipment[1][3] = 2;
    Status().allClear[2] = 1;
    Open(1);
    PlayerStatusInf& status = g_gameState.stats.status[0];
    EXPECT_EQ(status.GetSlotStone(kStoneMain), 5);
    EXPECT_EQ(status.GetSlotStone(kStoneNormal), 8);
    EXPECT_EQ(status.GetSlotStone(kStoneSub), 2);
    EXPECT_EQ(StoneMenuInf::Used(8), 2);
    EXPECT_EQ(StoneMenuInf::Used(2), 1);
    EXPECT_EQ(StoneMenuInf::Owned(8), 9);
}

TEST_F(StoneMenuTest, EveryMoveIsWrittenAtOnceAndCancelRestores) {
    Open(0);
    OpenList(2);  // normal
    const int saved = Status().equipment[0][kStoneNormal];
    Press(kButtonDown);
    const int moved = (saved + 1) % 9;
    EXPECT_EQ(Status().equipment[0][kStoneNormal], moved);
    EXPECT_EQ(g_gameState.stats.status[0].GetSlotStone(kStoneNormal), moved);
    EXPECT_EQ(stones->GetMainFocus(), 0);
    Press(kButtonBomb);
    EXPECT_EQ(Status().equipment[0][kStoneNormal], saved);
    EXPECT_EQ(g_gameState.stats.status[0].GetSlotStone(kStoneNormal), saved);
    EXPECT_EQ(sounds, (std::vector<int>{menu::kSoundMove, menu::kSoundCancel}));
    EXPECT_EQ(stones->state, StoneMenuInf::kMenuWait);
}

TEST_F(StoneMenuTest, OnlyStonesLeftCanBeConfirmedOutsideTheMain) {
    // Blue (2) owned once and already in the slow position.
    Status().allClear[2] = 1;
    Status().equipment[0][kStoneSlow] = 2;
    Status().equipment[0][kStoneNormal] = 8;
    Open(0);
    OpenList(2);  // normal: 8 chosen; up to blue
    for (int i = 0; i < 6; ++i) Press(kButtonUp);
    ASSERT_EQ(stones->stoneCursor.GetCurrent(), 2);
    sounds.clear();
    Press(kButtonShot);
    EXPECT_EQ(sounds, std::vector<int>{menu::kSoundRefused});
    EXPECT_EQ(stones->state, StoneMenuInf::kStoneList);
    Press(kButtonUp);  // red 1, not owned
    Press(kButtonShot);
    EXPECT_EQ(stones->state, StoneMenuInf::kStoneList);
    Press(kButtonBomb);

    // The main position takes any stone, owned or not.
    Idle(21);
    Press(kButtonRight);  // slow -> centre
    OpenList(1);
    EXPECT_EQ(stones->GetMainFocus(), 2);
    Press(kButtonDown);
    sounds.clear();
    Press(kButtonShot);
    EXPECT_EQ(sounds, std::vector<int>{menu::kSoundConfirm});
    EXPECT_EQ(Status().equipment[0][kStoneMain], 1);
}

TEST_F(StoneMenuTest, TheCentreConfirmsOrLeaves) {
    Open(0);
    Press(kButtonShot);
    EXPECT_EQ(stones->state, StoneMenuInf::kLeaving);
    EXPECT_FALSE(stones->IsConfirmed());
    Idle(8);
    EXPECT_TRUE(stones->IsConfirmed());
    Idle(40);
    EXPECT_FALSE(stones->IsShown());

    Open(0);
    Press(kButtonBomb);
    EXPECT_FALSE(stones->IsShown());
}

TEST_F(StoneMenuTest, GaugePanelWithoutAThresholdStaysEmpty) {
    PlayerStatusInf& status = g_gameState.stats.status[0];
    status.SetStoneEnemyThreshold(0);
    status.SetStoneEnemyCounter(50);
    stones->SetMode(1);
    Idle(22);
    ASSERT_EQ(stones->state, StoneMenuInf::kPanel);
    EXPECT_EQ(stones->displayFlag, StoneMenuInf::kPanelShown);
    SprtInf* enemy = stones->gaugePanel.FindChild(StoneMenuInf::kChildEnemy, 0);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->GetScaleX(), 0.0f);
    stones->ReleaseSprites();
    EXPECT_FALSE(stones->IsShown());
}

// The menu's texts through the on-screen printer, as the loading scene makes
// it, with the null platform's fonts.
class StoneMenuTextTest : public StoneMenuTest {
  protected:
    void SetUp() override {
        StoneMenuTest::SetUp();
        StartPrinter();
    }
    void TearDown() override {
        StopPrinter();
        StoneMenuTest::TearDown();
    }
    // What one drawing of the menu prints, in UTF-8, by position: records
    // it adds, and records it shows again (their lifetime set anew).
    std::vector<std::pair<std::string, FVector>> Printed() {
        std::map<const JapaneseStrInf*, int> before;
        for (const JapaneseStrInf& r : printer->JapaneseStrs()) before[&r] = r.lifetime;
        stones->Draw();
        std::vector<std::pair<std::string, FVector>> out;
        for (const JapaneseStrInf& r : printer->JapaneseStrs()) {
            const auto old = before.find(&r);
            if (old == before.end() || (old->second == 0 && r.lifetime != 0))
                out.emplace_back(plat::Cp932ToUtf8(r.text), FVector{r.x, r.y, 0.0f});
        }
        return out;
    }
    static bool Has(const std::vector<std::pair<std::string, FVector>>& texts,
                    const std::string& t) {
        for (const auto& [text, at] : texts)
            if (text == t) return true;
        return false;
    }
};

// The list's header and counts are the program's own texts: they reach the
// printer in code page 932 like the names from the text file.
TEST_F(StoneMenuTextTest, TheListsHeaderAndCountsArePrintedReadably) {
    Status().allClear[2] = 1;
    Open(0);
    OpenList(2);  // normal: blue owned once, the rest not at all
    Idle(21);
    std::string all;
    const auto texts = Printed();
    for (const auto& t : texts) all += t.first + "|";
    EXPECT_TRUE(Has(texts, "所持数")) << all;
    EXPECT_TRUE(Has(texts, "∞")) << all;
    EXPECT_TRUE(Has(texts, "０")) << all;
    EXPECT_TRUE(Has(texts, "１")) << all;
    Press(kButtonBomb);
    Idle(21);
    Press(kButtonRight);  // normal -> centre
    OpenList(1);          // main: no counts, a dash on every row
    Idle(21);
    const auto main = Printed();
    EXPECT_FALSE(Has(main, "所持数"));
    EXPECT_TRUE(Has(main, "ー"));
}

// The names stand by the pyramid's corners, in screen pixels at every render
// scale as the pyramid's place is; the left corner's ends at its place, and
// one that would run past the right edge ends on it.
TEST_F(StoneMenuTextTest, TheNamesStandByThePyramidsCorners) {
    struct Case {
        int position;
        float width, x, y;
    };
    const Case cases[] = {
        {0, 24, 420.0f, 100.0f}, {1, 24, 296.0f, 270.0f}, {2, 12, 620.0f, 270.0f},
        {3, 24, 470.0f, 400.0f}, {2, 48, 592.0f, 270.0f},
    };
    for (const Case& c : cases) {
        const FVector at = StoneMenuInf::NameAt(c.position, c.width);
        EXPECT_EQ(at.x, c.x) << c.position << " " << c.width;
        EXPECT_EQ(at.y, c.y) << c.position << " " << c.width;
    }
    // Through the menu: the main stone's name at the top corner.
    Open(0);
    const auto texts = Printed();
    const std::string main = plat::Cp932ToUtf8(
        stones->text.names[StoneTextInf::Index(0, StoneMenuInf::Chosen(0, 0), 0)]);
    bool found = false;
    for (const auto& [text, at] : texts) found |= text == main && at.x == 420.0f && at.y == 100.0f;
    EXPECT_TRUE(found) << main;
}

// A position's description: its card at the place the stone file gives,
// sized to its lines, the name at the card's top left and the lines below.
TEST_F(StoneMenuTextTest, TheDescriptionStandsOnItsCard) {
    Status().equipment[0][kStoneNormal] = 2;
    Open(0);
    Press(kButtonLeft);  // normal
    Idle(3);
    const auto texts = Printed();
    SprtInf* card = stones->highlights[2].GetSprt();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->pos.x, kDemoStoneCardX * 2.0f);
    EXPECT_EQ(card->pos.y, kDemoStoneCardY * 2.0f);
    EXPECT_EQ(card->GetScale()->y, (2 * 40 + 80) / 2.0f);
    const int index = StoneTextInf::Index(0, 2, kStoneNormal);
    const std::string name = plat::Cp932ToUtf8(stones->text.names[index]);
    const std::string first = plat::Cp932ToUtf8(stones->text.lines[index][0]);
    bool nameAt = false, lineBelow = false;
    for (const auto& [text, at] : texts) {
        nameAt |= text == name && at.x == kDemoStoneCardX && at.y == kDemoStoneCardY;
        lineBelow |= text == first && at.x == kDemoStoneCardX && at.y == kDemoStoneCardY + 40.0f;
    }
    EXPECT_TRUE(nameAt) << name;
    EXPECT_TRUE(lineBelow) << first;
}

TEST_F(StoneMenuTest, TextsComeFromTheArchive) {
    EXPECT_FALSE(stones->GetName(0).empty());
    EXPECT_FALSE(stones->text.lines[StoneTextInf::Index(1, 8, 3)][0].empty());
}

}  // namespace

namespace {

TEST_F(StoneMenuTest, ThePyramidShowsTheMenusStonesAndTheChosenEquipment) {
    const EffectPyramidHooks& hooks = effectPyramidHooks();
    ASSERT_NE(hooks.stoneGroup, nullptr);
    ASSERT_NE(hooks.equippedStone, nullptr);
    ASSERT_NE(hooks.stoneWorking, nullptr);
    EXPECT_EQ(hooks.stoneGroup(), stones->stoneGroup);

    // The status record's character picks the score data's row.
    const int chosen[2][4] = {{5, 8, 2, 8}, {1, 6, 8, 3}};
    for (int chara = 0; chara < 2; ++chara)
        for (int p = 0; p < 4; ++p) Status().equipment[chara][p] = chosen[chara][p];
    for (int chara = 0; chara < 2; ++chara) {
        g_gameState.SetPlayerChara(chara);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(hooks.equippedStone(p), chosen[chara][p]) << p;
    }
    // No game: no stone weapons at work.
    for (int p = 0; p < 4; ++p) EXPECT_FALSE(hooks.stoneWorking(p)) << p;

    // The pyramid's stones come from the menu's stone file.
    SprtID host;
    stones->stoneGroup->CreateSprt(&host, nullptr, EffectPyramidInf::kScriptStone, -1);
    ASSERT_NE(host.GetSprt(), nullptr);
    EffectArgInf args;
    args.param = 96.0f;
    ASSERT_EQ(effectAttachPyramid(host.GetSprt(), &args, 0), 0);
    auto* pyramid = dynamic_cast<EffectPyramidInf*>(host.GetSprt()->effect.get());
    ASSERT_NE(pyramid, nullptr);
    for (SprtID& stone : pyramid->stones) {
        SprtInf* s = stone.GetSprt();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->scriptSlot, StoneMenuInf::kAnmSlot);
    }
    host.Delete();
    RunFrame();

    // Without the menu the pyramid has no stone file.
    StoneMenuInf::Delete();
    EXPECT_EQ(effectPyramidHooks().stoneGroup, nullptr);
}

class StoneMenuFilesTest : public SpriteTest {
  protected:
    // Every demo menu file but `missing`: no menu, and the log says why.
    void ExpectFailureWithout(const char* missing, const char* message) {
        std::vector<ArcSource> files = BuiltOnce<DemoMenuFiles>();
        std::erase_if(files, [&](const ArcSource& f) { return f.name == missing; });
        AddFiles(std::move(files));
        EXPECT_EQ(StoneMenuInf::Create(0), nullptr);
        EXPECT_EQ(StoneMenuInf::GetInstance(), nullptr);
        EXPECT_TRUE(g_log.HasError());
        EXPECT_NE(g_log.Text().find(message), std::string::npos) << g_log.Text();
        TickUntilLoaded();
    }
};

TEST_F(StoneMenuFilesTest, WithoutItsTextsTheMenuFailsNamingTheFile) {
    ExpectFailureWithout("stonetext.txt", "stonetext.txt");
}

TEST_F(StoneMenuFilesTest, WithoutItsSpritesTheMenuFailsAsBrokenData) {
    ExpectFailureWithout("stone.anm", "データが壊れています");
}

}  // namespace
