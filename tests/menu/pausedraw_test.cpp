// The in-game menus over play as the program draws them on the demo data:
// a game started through the title's scene switch, the boss's card running,
// paused, then its manual opened, then the replay's slots and name. Whatever
// play shows (the stone gauge, the panel's banners, the balloons, the card's
// name) is drawn before the darkened capture of the playfield and the veil
// under it, which lifts its black; after it come only the menus' own sprites
// and the printed texts, of which play's kill-chain banner is not one. The
// pause and game-over menus hide the dialogue and the boss's marker while
// they are up. The lists that take the menu's place, the options page with
// its key configuration and the ranking's entry after a game over stand on a
// panel as the menu does, every text over the playfield on it, and the panel
// goes as the menu comes back. A screen mode changed from the menu's options
// lays play out for the new mode and keeps the capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "core/appwindow.h"
#include "enemy/card.h"
#include "enemy/enemyctl.h"
#include "game/front.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "game/msg.h"
#include "menu/keyconfig.h"
#include "menu/manual.h"
#include "menu/options.h"
#include "menu/pause.h"
#include "platform/cp932.h"
#include "player/player.h"
#include "sprite/ascii.h"
#include "support/program_run_fixture.h"
#include "tools/demo/demo_pause.h"
#include "tools/demo/demo_stage.h"

namespace {

// Frames of a stage before the pause key opens the menu, with a margin.
constexpr int kPauseReadyClock = PauseInf::kFirstFrames + 30;

class PauseDrawTest : public ProgramRunWithFontsTest {
  protected:
    // One frame; what an earlier one drew is dropped first.
    void Step() {
        device->draws.clear();
        Frame();
    }
    template <class Done>
    bool StepUntil(Done done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) Step();
        return done();
    }
    void Tap(uint32_t buttons) {
        Keys(buttons);
        Step();
        Keys(0);
        Step();
    }

    // The title's Game Start: stage 1 played until the pause key works.
    bool StartPlay() {
        g_gameState.SetPracticeCard(-1);
        g_gameState.SetStage(1);
        g_gameState.startSectionOverride = -1;
        g_mother.SetNextSceneRaw(kSceneGame);
        return StepUntil(
            [] { return g_gameTask != nullptr && g_gameTask->GetStageClock() >= kPauseReadyClock; },
            20000);
    }

    static uint32_t TextureOf(const SprtInf* s) {
        const SprtDataInf* r = s != nullptr ? s->GetSprtData() : nullptr;
        return r != nullptr ? g_sprtCtrl->GetTexture(r->textureId).value : 0;
    }
    static void AddTree(const SprtInf* s, std::set<uint32_t>& out) {
        if (s == nullptr) return;
        if (const uint32_t t = TextureOf(s); t != 0) out.insert(t);
        for (const LinkInf<SprtInf*>* n = s->childHead.next; n != nullptr && n != &s->childHead;
             n = n->next)
            AddTree(n->item, out);
    }
    // The file a texture belongs to, for the messages.
    static std::string FileOf(uint32_t texture) {
        for (int slot = 0; slot < kAnmSlotCount; ++slot) {
            const SprtGroupInf* g = g_sprtCtrl->Group(slot);
            for (int i = 0; g != nullptr && i < g->entryCount; ++i) {
                if (g->GetTexture(i).value == texture)
                    return g->fileName + " entry " + std::to_string(i);
            }
        }
        return texture == 0 ? "no texture" : "texture " + std::to_string(texture);
    }

    // What the menus over the playfield may draw with: their own sprites
    // (the pause menu's tree, the manual's), the printer's glyphs and the
    // texture of the Japanese strings it lists (a card's name shares it: the
    // states that list none show that the name stays under).
    std::set<uint32_t> MenuTextures() const {
        std::set<uint32_t> out;
        PauseInf* pause = PauseInf::GetInstance();
        AddTree(pause->menuSprite.GetSprt(), out);
        AddTree(pause->backdrop.GetSprt(), out);
        if (HelpInf* help = HelpInf::GetInstance()) {
            for (SprtID& id : help->sprites) AddTree(id.GetSprt(), out);
        }
        if (const SprtGroupInf* glyphs = g_sprtCtrl->Group(AsciiInf::kAnmSlot)) {
            for (int i = 0; i < glyphs->entryCount; ++i) out.insert(glyphs->GetTexture(i).value);
        }
        for (const JapaneseStrInf& r : g_ascii->JapaneseStrs()) out.insert(TextureOf(&r.sprite));
        return out;
    }

    // Whether the panel's kill-chain entry, run now, prints the banner.
    static bool BannerPrinted() {
        funcChainInf* entry = FrontInf::GetInstance()->chainDrawEntry;
        const int before = g_ascii->QueuedCount();
        entry->callback(entry->arg);
        bool printed = false;
        for (int i = before; i < g_ascii->QueuedCount(); ++i) {
            const std::string text = g_ascii->Entry(i).text;
            printed |= text == "hit" || text == "hits";
        }
        return printed;
    }

    // The backdrop's child on the menus' layer, the panel for the lists,
    // or on its own layer, the veil under it (null without one).
    static SprtInf* BackdropChild(bool ownLayer) {
        const SprtInf* backdrop = PauseInf::GetInstance()->backdrop.GetSprt();
        if (backdrop == nullptr || backdrop->childHead.next == nullptr) return nullptr;
        for (const LinkInf<SprtInf*>* n = backdrop->childHead.next; n != &backdrop->childHead;
             n = n->next) {
            if ((n->item->layer == backdrop->layer) == ownLayer) return n->item;
        }
        return nullptr;
    }
    // The lists' panel and its alpha (-1 without one).
    static SprtInf* ListPanel() { return BackdropChild(false); }
    static int ListPanelAlpha() {
        const SprtInf* panel = ListPanel();
        return panel != nullptr ? static_cast<int>(panel->GetAlpha()) : -1;
    }

    // Every text the last frame printed over the playfield (left of the
    // frame's right edge at x 416), plain or Japanese, lies on the lists'
    // panel, clear of its rim; answers how many there were.
    int ExpectTextsOnListPanel(const char* what) {
        SCOPED_TRACE(what);
        SprtInf* panel = ListPanel();
        FVector corners[4];
        EXPECT_TRUE(panel != nullptr && manager->CalcQuadCorners(panel, corners)) << "no panel";
        if (panel == nullptr) return 0;
        const float scale = g_app.GetRenderScale();
        const DemoBox shown{corners[0].x / scale, corners[0].y / scale, corners[3].x / scale,
                            corners[3].y / scale};
        // Left of, over, right of its place by the alignment (0 centre, 1
        // left or top, 2 right or bottom).
        const auto from = [](float at, float size, int align) {
            return align == 0 ? at - size / 2 : align == 2 ? at - size : at;
        };
        int texts = 0;
        const auto expectOn = [&](const std::string& text, const DemoBox& box) {
            if (box.left >= 416.0f) return;
            ++texts;
            EXPECT_TRUE(DemoPauseListPanelHolds(shown, box))
                << "\"" << text << "\" at " << box.left << "," << box.top << " - " << box.right
                << "," << box.bottom << " off the panel " << shown.left << "," << shown.top << " - "
                << shown.right << "," << shown.bottom;
        };
        for (int i = 0; i < g_ascii->QueuedCount(); ++i) {
            const AsciiEntryInf& e = g_ascii->Entry(i);
            if (e.style != 0) continue;  // the menus' rows; the side panel's figures use others
            const float w = g_ascii->Style().charSpacing * e.scaleX *
                            static_cast<float>(std::string(e.text).size());
            const float h = kPlainTextHeight * e.scaleY;
            const float left = from(e.x / scale, w, e.alignH), top = from(e.y / scale, h, e.alignV);
            expectOn(e.text, {left, top, left + w, top + h});
        }
        for (const JapaneseStrInf& r : g_ascii->JapaneseStrs()) {
            // Drawn at half its rendered size, its shadow two pixels lower right.
            const float w = static_cast<float>(r.width) / 2 * r.scaleX;
            const float h = static_cast<float>(r.height) / 2 * r.scaleY;
            const float left = from(r.x / scale, w, r.alignH), top = from(r.y / scale, h, r.alignV);
            expectOn(plat::Cp932ToUtf8(r.text), {left, top, left + w + 2, top + h + 2});
        }
        return texts;
    }
    static constexpr float kPlainTextHeight = 14.0f;

    // The demo boss's first card, declared by the boss as the stage does.
    static bool StartCard() {
        EnemyArgInf args;
        args.position = {0.0f, 96.0f, 0.0f};
        args.life = kDemoBossLife;
        if (gameGetEnemyCtrl(0)->Spawn(kDemoBossFunction, args, nullptr) == nullptr) return false;
        return gameGetCard(0) != nullptr;
    }

    // What of the dialogue and the boss's marker shows.
    static std::vector<std::string> OverlaysShown() {
        std::vector<std::string> out;
        FrontInf* front = FrontInf::GetInstance();
        if (front == nullptr) return out;
        const auto add = [&out](SprtID& id, const char* what) {
            const SprtInf* s = id.GetSprt();
            if (s != nullptr && (s->flags & SprtInf::kFlagVisible) != 0) out.emplace_back(what);
        };
        add(front->enemyMarker, "the boss's marker");
        if (MsgInf* msg = front->GetMsg()) {
            for (SprtID& id : msg->leftPortraits) add(id, "a portrait");
            for (SprtID& id : msg->rightPortraits) add(id, "a portrait");
            for (SprtID& id : msg->lineSprites) add(id, "a line");
            add(msg->bossSprite, "the boss's portrait");
            add(msg->balloon, "the balloon");
        }
        return out;
    }
    static bool MarkerShown() {
        const std::vector<std::string> shown = OverlaysShown();
        return std::find(shown.begin(), shown.end(), "the boss's marker") != shown.end();
    }

    // The boss's card with its marker and its dialogue up, then the menu
    // opened by the pause key or by the last life lost: neither shows while
    // the menu is up, and the marker shows again once play goes on (by the
    // pause key again, or the game over's Continue).
    void ExpectOverlaysHiddenUnderTheMenu(PauseInf::Kind kind) {
        ASSERT_TRUE(RunToTitle()) << g_log.Text();
        ASSERT_TRUE(StartPlay()) << g_log.Text();
        ASSERT_TRUE(StartCard());
        FrontInf* front = FrontInf::GetInstance();
        front->StartMsg(0);
        ASSERT_TRUE(StepUntil([] { return MarkerShown() && OverlaysShown().size() >= 3; }, 120))
            << "shown in play: " << ::testing::PrintToString(OverlaysShown());

        if (kind == PauseInf::kGameOverKind) {
            g_gameState.credits = 1;  // for the Continue
            g_gameState.stats.status[0].SetLives(0);
            gameGetPlayer(0)->Hit();
        } else {
            Tap(kButtonPause);
        }
        PauseInf* pause = PauseInf::GetInstance();
        ASSERT_TRUE(StepUntil([pause] { return pause->IsOpen(); }, 300)) << "no menu";
        ASSERT_EQ(pause->kind, kind);
        ASSERT_NE(front->GetMsg(), nullptr) << "the dialogue ended before the menu opened";
        for (int i = 0; i < 40; ++i) {
            Step();
            ASSERT_EQ(OverlaysShown(), std::vector<std::string>{})
                << "shown " << i << " frames into the menu";
        }

        ASSERT_TRUE(StepUntil([pause] { return pause->subState == PauseInf::kMenu; }, 60));
        for (int i = 0; i < 8 && pause->cursor.GetCurrent() != PauseInf::kResume; ++i)
            Tap(kButtonUp);
        ASSERT_EQ(pause->cursor.GetCurrent(), PauseInf::kResume);
        Tap(kButtonShot);
        ASSERT_TRUE(StepUntil([pause] { return !pause->IsOpen(); }, 60)) << "play never went on";
        EXPECT_TRUE(StepUntil(MarkerShown, 10)) << "the marker stays hidden in play";
        EXPECT_FALSE(g_log.HasError()) << g_log.Text();
    }

    // One frame of the open menu: the backdrop is drawn, darkened, and after
    // it only the menus' textures.
    void ExpectMenusOverPlay(const char* what) {
        SCOPED_TRACE(what);
        Step();
        PauseInf* pause = PauseInf::GetInstance();
        const uint32_t backdrop = TextureOf(pause->backdrop.GetSprt());
        ASSERT_NE(backdrop, 0u) << "no backdrop";
        const std::set<uint32_t> menus = MenuTextures();
        size_t at = device->draws.size();
        for (size_t i = 0; i < device->draws.size(); ++i) {
            if (device->draws[i].state.texture.value == backdrop) {
                at = i;
                break;
            }
        }
        ASSERT_LT(at, device->draws.size()) << "the backdrop was not drawn";
        const auto play = [&](const plat::NullDevice::DrawRecord& d) {
            return d.state.texture.value != backdrop && !menus.contains(d.state.texture.value);
        };
        EXPECT_TRUE(std::any_of(device->draws.begin(),
                                device->draws.begin() + static_cast<std::ptrdiff_t>(at), play))
            << "play drew nothing under it";
        // The capture shows in part over a veil drawn before it, which
        // covers play (white at the worst, black at the best) in part.
        const SprtInf* veilSprite = BackdropChild(true);
        ASSERT_NE(veilSprite, nullptr) << "no veil";
        size_t under = at;
        for (size_t i = 0; i < at; ++i) {
            if (device->draws[i].state.texture.value == TextureOf(veilSprite)) under = i;
        }
        ASSERT_LT(under, at) << "the veil is not drawn under the capture";
        const uint32_t veil = device->draws[under].Vertex<plat::VertexC>(0).color;
        // Bright shots, items and balloons in the capture stay well under
        // the menus' texts: at most half their brightness.
        const plat::NullDevice::DrawRecord& drawn = device->draws[at];
        // And its black (a card's name's bold outline) comes out dark grey:
        // white at most four times as bright, as the menus lower contrast.
        uint32_t brightest = 0;
        uint32_t darkest = 0xFFu;
        for (int v = 0; v < drawn.vertexCount; ++v) {
            const uint32_t c = drawn.Vertex<plat::VertexC>(v).color;
            const uint32_t alpha = c >> 24, veilAlpha = veil >> 24;
            for (int shift : {0, 8, 16}) {
                const uint32_t below =
                    (((veil >> shift) & 0xFFu) * veilAlpha + 0xFFu * (0xFFu - veilAlpha)) / 0xFFu;
                const uint32_t white =
                    (((c >> shift) & 0xFFu) * alpha + below * (0xFFu - alpha)) / 0xFFu;
                brightest = std::max(brightest, white);
                const uint32_t black = ((veil >> shift) & 0xFFu) * veilAlpha / 0xFFu;
                darkest = std::min(darkest, black * (0xFFu - alpha) / 0xFFu);
            }
        }
        EXPECT_LE(brightest, 0x80u) << "the capture is shown nearly as bright as play";
        EXPECT_GE(darkest * 4, brightest) << "black in the capture stays black";
        std::vector<std::string> over;
        for (size_t i = at + 1; i < device->draws.size(); ++i) {
            if (play(device->draws[i]))
                over.push_back(FileOf(device->draws[i].state.texture.value));
        }
        EXPECT_TRUE(over.empty()) << "drawn over the menus: " << ::testing::PrintToString(over);
    }
};

}  // namespace

TEST_F(PauseDrawTest, TheMenusAndTheDarkenedCaptureUnderThemLieOverEverythingOfPlay) {
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    ASSERT_TRUE(StartPlay()) << g_log.Text();
    // The boss's card showing its name along the playfield's top.
    ASSERT_TRUE(StartCard());
    CardInf* card = gameGetCard(0);
    ASSERT_TRUE(StepUntil([card] { return card->IsActive() && card->banner[1].IsAlive(); }, 60));
    // A kill chain running as the menu opens: its banner shows in play.
    KillChainInf* chain = gameGetPlayer(0)->GetKillChain();
    chain->AddKill(30);
    ASSERT_TRUE(BannerPrinted());

    Tap(kButtonPause);
    PauseInf* pause = PauseInf::GetInstance();
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(StepUntil([pause] { return pause->subState == PauseInf::kMenu; }, 60));
    ExpectMenusOverPlay("the pause menu");
    EXPECT_GT(chain->bannerTimer.current, 0);
    EXPECT_FALSE(BannerPrinted()) << "the banner prints over the menu";

    for (int i = 0; i < 8 && pause->cursor.GetCurrent() != PauseInf::kManual; ++i) Tap(kButtonDown);
    ASSERT_EQ(pause->cursor.GetCurrent(), PauseInf::kManual);
    Tap(kButtonShot);
    ASSERT_TRUE(StepUntil(
        [] {
            const HelpInf* help = HelpInf::GetInstance();
            return help != nullptr && help->subState == HelpInf::kIndex;
        },
        120))
        << "the manual did not open";
    ExpectMenusOverPlay("the manual's index");
    EXPECT_EQ(ListPanelAlpha(), 0) << "the lists' panel shows under the manual";

    // Back to the menu, then the replay's slots and a name for one: the
    // menu goes and the lists' panel takes its place.
    for (int i = 0; i < HelpInf::kInputDelay; ++i) Step();
    Tap(kButtonBomb);
    ASSERT_TRUE(StepUntil([pause] { return pause->subState == PauseInf::kMenu; }, 120));
    for (int i = 0; i < 8 && pause->cursor.GetCurrent() != PauseInf::kSaveReplay; ++i)
        Tap(kButtonUp);
    ASSERT_EQ(pause->cursor.GetCurrent(), PauseInf::kSaveReplay);
    Tap(kButtonShot);
    ASSERT_TRUE(StepUntil([pause] { return pause->subState == PauseInf::kConfirmSave; }, 10));
    for (int i = 0; i < 30; ++i) Step();
    Tap(kButtonUp);  // yes
    Tap(kButtonShot);
    ASSERT_TRUE(StepUntil([pause] { return pause->subState == PauseInf::kSlotList; }, 60));
    for (int i = 0; i < 12; ++i) Step();
    ExpectMenusOverPlay("the replay's slots");
    EXPECT_EQ(ListPanelAlpha(), 235);
    Tap(kButtonShot);
    ASSERT_EQ(pause->subState, PauseInf::kReplayName);
    for (int i = 0; i < 12; ++i) Step();
    ExpectMenusOverPlay("a replay's name");
    EXPECT_EQ(ListPanelAlpha(), 235);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

// The dialogue and the boss's marker lie outside the darkened capture (the
// marker on the frame's band below the playfield), so every in-game menu
// hides them while it is up: the game over's as the pause's.
TEST_F(PauseDrawTest, ThePauseMenuHidesTheDialogueAndTheBossMarker) {
    ExpectOverlaysHiddenUnderTheMenu(PauseInf::kPauseKind);
}

TEST_F(PauseDrawTest, TheGameOverMenuHidesTheDialogueAndTheBossMarker) {
    ExpectOverlaysHiddenUnderTheMenu(PauseInf::kGameOverKind);
}

// The options page and its key configuration take the menu's place on the
// lists' panel, every row and help line on it; the panel goes again as the
// menu comes back.
TEST_F(PauseDrawTest, TheOptionsPageAndItsKeyConfigurationStandOnThePanel) {
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    ASSERT_TRUE(StartPlay()) << g_log.Text();
    Tap(kButtonPause);
    PauseInf* pause = PauseInf::GetInstance();
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(StepUntil([pause] { return pause->subState == PauseInf::kMenu; }, 60));
    const auto openOptions = [&] {
        for (int i = 0; i < 8 && pause->cursor.GetCurrent() != PauseInf::kOptions; ++i)
            Tap(kButtonDown);
        ASSERT_EQ(pause->cursor.GetCurrent(), PauseInf::kOptions);
        Tap(kButtonShot);
        ASSERT_TRUE(StepUntil(
            [] {
                const OptionTaskInf* options = OptionTaskInf::GetInstance();
                return options != nullptr && options->GetState() == OptionTaskInf::kMenu;
            },
            120));
        for (int i = 0; i < 12; ++i) Step();  // the panel fades in
    };
    ASSERT_NO_FATAL_FAILURE(openOptions());
    ExpectMenusOverPlay("the options page");
    EXPECT_EQ(ListPanelAlpha(), 235);
    // A short screen mode's value and the widest.
    const int mode = g_app.GetWindowMode();
    for (int shown : {kModeWindow640, kModeDotByDot}) {
        g_app.SetWindowMode(shown);
        Step();
        EXPECT_GE(ExpectTextsOnListPanel("the options page"), 8);
    }
    g_app.SetWindowMode(mode);

    // Left by its Quit: the menu comes back and the panel goes.
    Tap(kButtonBomb);
    Tap(kButtonBomb);
    ASSERT_TRUE(StepUntil([pause] { return pause->subState == PauseInf::kMenu; }, 120));
    for (int i = 0; i < 12; ++i) Step();
    EXPECT_EQ(ListPanelAlpha(), 0) << "the panel stays under the menu";

    // Again, into the key configuration's device page and keyboard page.
    ASSERT_NO_FATAL_FAILURE(openOptions());
    ASSERT_TRUE(OptionsToKeyboardPage([this] {
        Step();
        EXPECT_GE(ExpectTextsOnListPanel("the key configuration's device page"), 4);
    }));
    Step();
    EXPECT_GE(ExpectTextsOnListPanel("the keyboard page"), 2 * KeyConfigTaskInf::kKeyEntries);
    ExpectMenusOverPlay("the keyboard page");
    EXPECT_EQ(ListPanelAlpha(), 235);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

// A game over whose score wins a ranking place: the place's name is typed on
// the lists' panel, over the darkened playfield; the panel goes as the
// game-over menu comes back.
TEST_F(PauseDrawTest, TheRankingsEntryAfterAGameOverStandsOnThePanelUntilTheNameIsDone) {
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    ASSERT_TRUE(StartPlay()) << g_log.Text();
    // The last life lost with a score above any in the ranking.
    PlayerStatusInf& status = g_gameState.stats.status[0];
    status.SetScore(99'999'990);
    status.SetLives(0);
    gameGetPlayer(0)->Hit();
    PauseInf* pause = PauseInf::GetInstance();
    ASSERT_TRUE(StepUntil(
        [pause] { return pause->IsOpen() && pause->subState == PauseInf::kRankingName; }, 300))
        << "no ranking entry after the game over";
    const auto menuShown = [pause] {
        const SprtInf* menu = pause->menuSprite.GetSprt();
        return menu != nullptr && (menu->flags & SprtInf::kFlagVisible) != 0;
    };
    for (int i = 0; i < 12; ++i) Step();
    ExpectMenusOverPlay("the ranking's entry");
    EXPECT_EQ(ListPanelAlpha(), 235);
    EXPECT_FALSE(menuShown()) << "the game-over menu shows over the entry";
    // The ten rows, the typed name and the grid.
    EXPECT_GE(ExpectTextsOnListPanel("the ranking's entry"), 10 + NameEntryInf::kEntries);

    // The end entry takes the name (left from the first column to the last,
    // up into the grid's last row); the game-over menu comes back.
    if (pause->names.Cursor() != NameEntryInf::kEndEntry) {
        Tap(kButtonLeft);
        Tap(kButtonUp);
    }
    ASSERT_EQ(pause->names.Cursor(), NameEntryInf::kEndEntry);
    Tap(kButtonShot);
    ASSERT_EQ(pause->subState, PauseInf::kMenu);
    for (int i = 0; i < 12; ++i) Step();
    EXPECT_EQ(ListPanelAlpha(), 0) << "the panel stays under the game-over menu";
    EXPECT_TRUE(menuShown());
    ExpectMenusOverPlay("the game-over menu");
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

// From the 640 x 480 window into dot by dot on a 1920 x 1080 desktop (render
// scale 1 to 2): the stage's camera view keeps the area the mode change laid
// out while play goes on (the stage wrote back the area it took at its start,
// so the stage drew where the old mode's playfield was).
TEST_F(PauseDrawTest, AModeChangeFromTheOptionsKeepsTheNewLayoutThroughPlay) {
    // The reset leaves the new mode's parameters behind.
    struct KeepParams {
        plat::PresentParams saved = g_mother.presentParams;
        ~KeepParams() { g_mother.presentParams = saved; }
    } keep;
    g_app.desktopWidth = 1920;
    g_app.desktopHeight = 1080;
    g_app.SetWindowMode(kModeWindow640);
    g_app.ApplyWindowMode(true);
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    ASSERT_TRUE(StartPlay()) << g_log.Text();
    const ViewInf before = g_mother.views[MotherInf::kStageCameraView];

    Tap(kButtonPause);
    PauseInf* pause = PauseInf::GetInstance();
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(StepUntil([pause] { return pause->subState == PauseInf::kMenu; }, 60));
    for (int i = 0; i < 8 && pause->cursor.GetCurrent() != PauseInf::kOptions; ++i) {
        Tap(kButtonDown);
    }
    ASSERT_EQ(pause->cursor.GetCurrent(), PauseInf::kOptions);
    Tap(kButtonShot);
    ASSERT_TRUE(StepUntil([] { return OptionTaskInf::GetInstance() != nullptr; }, 60));
    ViewInf laidOut;
    ASSERT_NO_FATAL_FAILURE(StepScreenModeInOptions(
        clock,
        [this](uint32_t buttons) {
            Keys(buttons);
            Step();
        },
        kButtonRight, [&laidOut] { laidOut = g_mother.views[MotherInf::kStageCameraView]; }));
    ASSERT_EQ(g_app.GetWindowMode(), kModeDotByDot);
    ASSERT_NE(laidOut.viewport.x, before.viewport.x) << "the new mode moves nothing";

    ASSERT_TRUE(StepUntil([pause] { return pause->subState == PauseInf::kMenu; }, 120));
    // The darkened capture under the menu, made at scale 1, is whole at
    // scale 2 and still shows the playfield.
    const SprtInf* backdrop = pause->backdrop.GetSprt();
    const SprtDataInf* rect = backdrop != nullptr ? backdrop->GetSprtData() : nullptr;
    ASSERT_NE(rect, nullptr);
    const plat::NullDevice::Texture* capture =
        device->Find(g_sprtCtrl->GetTexture(rect->textureId));
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->pixels.width, 1024);
    int shown = 0;
    int texels = 0;
    for (int y = static_cast<int>(rect->y0); y < static_cast<int>(rect->y1); y += 8) {
        for (int x = static_cast<int>(rect->x0); x < static_cast<int>(rect->x1); x += 8) {
            shown += (capture->pixels.At(x, y) >> 24) == 0xFF;
            ++texels;
        }
    }
    EXPECT_EQ(shown, texels) << "the capture was emptied by the mode change";
    for (int i = 0; i < 8 && pause->cursor.GetCurrent() != PauseInf::kResume; ++i) {
        Tap(kButtonUp);
    }
    ASSERT_EQ(pause->cursor.GetCurrent(), PauseInf::kResume);
    Tap(kButtonShot);
    ASSERT_TRUE(StepUntil([pause] { return !pause->IsOpen(); }, 120)) << "play never resumed";
    const int clock0 = g_gameTask->GetStageClock();
    ASSERT_TRUE(StepUntil([clock0] { return g_gameTask->GetStageClock() >= clock0 + 30; }, 600));

    const ViewInf& view = g_mother.views[MotherInf::kStageCameraView];
    EXPECT_EQ(view.viewport.x, laidOut.viewport.x);
    EXPECT_EQ(view.viewport.y, laidOut.viewport.y);
    EXPECT_EQ(view.viewport.width, laidOut.viewport.width);
    EXPECT_EQ(view.viewport.height, laidOut.viewport.height);
    EXPECT_EQ(view.camX, laidOut.camX);
    EXPECT_EQ(view.camY, laidOut.camY);
    EXPECT_EQ(view.centreX, laidOut.centreX);
    EXPECT_EQ(view.top, laidOut.top);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}
