// The options and the key configuration as the program draws them on the
// demo data, opened from the title and from the pause menu, with their
// longest values on show: the screen mode "BorderlessDBD" (the borderless
// dot-by-dot mode, at render scale 1 on an 800 x 600 desktop and 2 on a
// 1920 x 1080 one), both volumes at "100%", a key named "BackSpace" (taken
// on the keyboard page). Every text stays on the screen at the title, and
// every text printed inside the playfield stays inside it over the game,
// clear of the side panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "core/pad.h"
#include "game/game.h"
#include "menu/keyconfig.h"
#include "menu/options.h"
#include "menu/pause.h"
#include "menu/title.h"
#include "sprite/ascii.h"
#include "support/program_run_fixture.h"
#include "tools/demo/demo_text.h"

namespace {

constexpr int kVkBackSpace = 0x08;
constexpr float kPlayfieldRight = kDemoFrameLeft + kDemoFieldWidth;

struct Desktop {
    int width, height;
    float scale;  // the dot-by-dot mode's render scale there
};

void PrintTo(const Desktop& d, std::ostream* os) {
    *os << d.width << "x" << d.height;
}

// A queued text's drawn extent in logical pixels.
struct Extent {
    std::string text;
    float at = 0;  // where it was printed
    float left = 0, right = 0;
    int quads = 0;
    int copies = 1;       // 2 with a drop shadow
    bool spaces = false;  // drawn as glyphs (the proportional styles 6 to 9)
};

class OptionsScreenTest : public ProgramRunTest, public testing::WithParamInterface<Desktop> {
  protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_app.desktopWidth = GetParam().width;
        g_app.desktopHeight = GetParam().height;
    }

    static OptionTaskInf* Options() { return OptionTaskInf::GetInstance(); }
    static KeyConfigTaskInf* KeyConfig() { return KeyConfigTaskInf::GetInstance(); }

    bool OptionsTakeKeys() {
        return FramesUntil(
            [] {
                return Options() != nullptr && KeyConfig() == nullptr &&
                       Options()->GetState() == OptionTaskInf::kMenu;
            },
            300);
    }
    // The options' cursor moved to `item`.
    bool OptionsTo(int item) {
        for (int i = 0; i < 8 && Options()->cursor.GetCurrent() != item; ++i) Press(kButtonDown);
        return Options()->cursor.GetCurrent() == item;
    }
    // The screen mode stepped until `mode` is applied.
    bool ScreenModeTo(int mode) {
        if (!OptionsTo(OptionTaskInf::kScreen)) return false;
        for (int i = 0; i < 10 && g_app.GetWindowMode() != mode; ++i) {
            Press(kButtonRight);
            if (!OptionsTakeKeys()) return false;
        }
        return FramesUntil(
            [mode] {
                return g_app.GetWindowMode() == mode &&
                       (g_app.flags & AppInf::kModeChangePending) == 0;
            },
            60);
    }
    // The keyboard's page of the key configuration, opened from the options.
    bool OpenKeyboardPage() {
        return OptionsToKeyboardPage([this] { ExpectInside("the device page"); });
    }

    // The texts the last frame printed, each drawn again through the
    // printer's own draw to read where its glyphs lie.
    std::vector<Extent> Printed() {
        const float s = g_app.GetRenderScale();
        const float ox = g_mother.renderOffsetX;
        std::vector<Extent> out;
        // Layer 0's view, as its draw callback leaves it.
        g_mother.SelectView(2);
        for (int i = 0; i < g_ascii->QueuedCount(); ++i) {
            const AsciiEntryInf& e = g_ascii->Entry(i);
            device->draws.clear();
            g_ascii->DrawEntry(e);
            g_sprtCtrl->Flush();
            Extent x{e.text,
                     e.x / s,
                     1e9f,
                     -1e9f,
                     0,
                     e.shadow != 0 ? 2 : 1,
                     e.style >= 6 && e.style <= 9};
            for (const auto& rec : device->draws) {
                for (int q = 0; q + 6 <= rec.vertexCount; q += 6) {
                    x.left = std::min(x.left, rec.Vertex<plat::VertexC>(q).x + 0.5f);
                    x.right = std::max(x.right, rec.Vertex<plat::VertexC>(q + 5).x + 0.5f);
                    ++x.quads;
                }
            }
            if (x.right < x.left) continue;
            x.left = (x.left - ox) / s;
            x.right = (x.right - ox) / s;
            out.push_back(x);
        }
        return out;
    }

    // After a frame: at the title every text lies on the screen; over the
    // game every text printed inside the playfield lies inside it.
    void ExpectInside(const char* what) {
        SCOPED_TRACE(what);
        Frame();
        const bool overGame = g_gameTask != nullptr;
        const float left = overGame ? kDemoFrameLeft : 0.0f;
        const float right = overGame ? kPlayfieldRight : kScreenWidth;
        int checked = 0;
        for (const Extent& x : Printed()) {
            if (x.at < left || x.at >= right) continue;
            ++checked;
            EXPECT_GE(x.left, left) << x.text;
            EXPECT_LE(x.right, right) << x.text;
            // A glyph wholly off the view is not drawn at all.
            const auto glyphs = std::count_if(x.text.begin(), x.text.end(), [&](char c) {
                return c != '\n' && (c != ' ' || x.spaces);
            });
            EXPECT_EQ(x.quads, x.copies * glyphs) << x.text;
        }
        EXPECT_GE(checked, 4) << "too few texts";
    }
    // The queue holds `text` as printed by the last frame.
    bool Shows(const std::string& text) {
        for (int i = 0; i < g_ascii->QueuedCount(); ++i)
            if (text == g_ascii->Entry(i).text) return true;
        return false;
    }
};

TEST_P(OptionsScreenTest, TheLongestValuesStayOnTheScreenAndOffTheSidePanel) {
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    ASSERT_TRUE(ToMainMenu());
    for (int i = 0; i < 12 && g_title->mainCursor.GetCurrent() != TitleInf::kOption; ++i)
        Press(kButtonDown);
    Press(kButtonShot);
    ASSERT_TRUE(OptionsTakeKeys());

    // Both volumes at their most, in the window first.
    ASSERT_TRUE(OptionsTo(OptionTaskInf::kSeVol));
    for (int i = 0; i < 8 && g_mother.config.seVolume < 100; ++i) Press(kButtonRight);
    ASSERT_EQ(g_mother.config.seVolume, 100);
    ASSERT_EQ(g_mother.config.musicVolume, 100);
    ExpectInside("the title's options, in the window");
    ASSERT_TRUE(Shows("100%"));

    ASSERT_TRUE(ScreenModeTo(kModeDotByDot));
    ASSERT_EQ(g_app.GetRenderScale(), GetParam().scale);
    ASSERT_TRUE(OptionsTakeKeys());
    ExpectInside("the title's options, dot by dot");
    ASSERT_TRUE(Shows("BorderlessDBD"));

    // The shot key becomes BackSpace; the others are taken as they are.
    ASSERT_TRUE(OpenKeyboardPage());
    input.SetKey(kVkBackSpace, true);
    Frame();
    input.SetKey(kVkBackSpace, false);
    ExpectInside("the title's keyboard page");
    ASSERT_TRUE(Shows("BackSpace"));
    for (int item = 1; item <= KeyConfigTaskInf::kKeyEntries; ++item) {
        KeyConfigTaskInf* k = KeyConfig();
        ASSERT_TRUE(FramesUntil(
            [k] { return k->stateTimer.IsAtLeast(KeyConfigTaskInf::kCaptureFrames); }, 60));
        ASSERT_EQ(k->cursor.GetCurrent(), item);
        const int code = item < KeyConfigTaskInf::kKeyEntries ? k->Entry(item) : kVkBackSpace;
        input.SetKey(code, true);
        Frame();
        input.SetKey(code, false);
        Frame();
    }
    ASSERT_EQ(g_mother.config.maps[0].slots[InputMapInf::kKeyboard], kVkBackSpace);
    ASSERT_TRUE(FramesUntil(
        [] {
            return KeyConfig() != nullptr &&
                   KeyConfig()->GetState() == KeyConfigTaskInf::kDevicePage &&
                   KeyConfig()->GetSubState() == 2;
        },
        120));
    for (int i = 0; i < 4 && KeyConfig()->cursor.GetCurrent() != KeyConfigTaskInf::kDeviceQuit; ++i)
        Press(kButtonDown);
    Press(kButtonShot);
    ASSERT_TRUE(OptionsTakeKeys());
    Press(kButtonBomb);
    Press(kButtonBomb);
    ASSERT_TRUE(FramesUntil([] { return Options() == nullptr; }, 60));

    // A game, paused, its options and keyboard page over the playfield.
    ASSERT_TRUE(PlayStage1(PauseInf::kFirstFrames + 30)) << g_log.Text();
    Press(kButtonPause);
    PauseInf* pause = PauseInf::GetInstance();
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(FramesUntil([pause] { return pause->subState == PauseInf::kMenu; }, 60));
    for (int i = 0; i < 8 && pause->cursor.GetCurrent() != PauseInf::kOptions; ++i)
        Press(kButtonDown);
    ASSERT_EQ(pause->cursor.GetCurrent(), PauseInf::kOptions);
    Press(kButtonShot);
    ASSERT_TRUE(OptionsTakeKeys());
    ExpectInside("the in-game options");
    ASSERT_TRUE(Shows("BorderlessDBD"));
    ASSERT_TRUE(Shows("100%"));
    ASSERT_TRUE(OpenKeyboardPage());
    ExpectInside("the in-game keyboard page");
    ASSERT_TRUE(Shows("BackSpace"));
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

INSTANTIATE_TEST_SUITE_P(DotByDot, OptionsScreenTest,
                         testing::Values(Desktop{800, 600, 1.0f}, Desktop{1920, 1080, 2.0f}),
                         [](const testing::TestParamInfo<Desktop>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
