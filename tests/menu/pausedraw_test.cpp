// The in-game menus over play as the program draws them on the demo data:
// a game started through the title's scene switch, paused, then its manual
// opened, then the replay's slots and name. Whatever play shows (the stone
// gauge, the panel's banners, the balloons) is drawn before the darkened
// capture of the playfield; after it come only the menus' own sprites and
// the printed texts, of which play's kill-chain banner is not one. The lists
// that take the menu's place stand on a panel as the menu does. A screen mode
// changed from the menu's options lays play out for the new mode and keeps
// the capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "core/appwindow.h"
#include "game/front.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "menu/manual.h"
#include "menu/options.h"
#include "menu/pause.h"
#include "player/player.h"
#include "sprite/ascii.h"
#include "support/program_run_fixture.h"

namespace {

// Frames of a stage before the pause key opens the menu, with a margin.
constexpr int kPauseReadyClock = PauseInf::kFirstFrames + 30;

class PauseDrawTest : public ProgramRunTest {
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
    // (the pause menu's tree, the manual's) and the printer's glyphs.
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

    // The backdrop's panel for the lists: its alpha, -1 without one.
    static int ListPanelAlpha() {
        const SprtInf* backdrop = PauseInf::GetInstance()->backdrop.GetSprt();
        if (backdrop == nullptr) return -1;
        const LinkInf<SprtInf*>* n = backdrop->childHead.next;
        if (n == nullptr || n == &backdrop->childHead) return -1;
        return static_cast<int>(n->item->GetAlpha());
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
        // Bright shots, items and balloons in the capture stay well under
        // the menus' texts: at most half their brightness.
        const plat::NullDevice::DrawRecord& drawn = device->draws[at];
        uint32_t brightest = 0;
        for (int v = 0; v < drawn.vertexCount; ++v) {
            const uint32_t c = drawn.Vertex<plat::VertexC>(v).color;
            for (int shift : {0, 8, 16}) brightest = std::max(brightest, (c >> shift) & 0xFFu);
        }
        EXPECT_LE(brightest, 0x80u) << "the capture is shown nearly as bright as play";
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
