// The text printer in the running program on the demo data, across a
// screen-mode change made in the options: from the 640 x 480 window to the
// borderless dot-by-dot mode on a larger desktop (render scale 1.5 or 2),
// applied by the frame loop's reset. The same texts in the fixed styles then
// show the same ink, glyph by glyph, in logical pixels: each glyph as wide
// as before against its advance, read from the glyph textures under the
// quads drawn. Made in the pause menu during a spell card, the change leaves
// play with what it showed from the glyph file: the boss's time, the card's
// bonus, the score pop-ups. Without the new scale's glyph file the printer
// says the data is broken and goes on with the old one.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "core/pad.h"
#include "enemy/card.h"
#include "enemy/enemyctl.h"
#include "game/front.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "game/smallscore.h"
#include "menu/options.h"
#include "menu/pause.h"
#include "menu/title.h"
#include "sprite/ascii.h"
#include "support/build_demo_data.h"
#include "support/program_run_fixture.h"
#include "tools/demo/demo_stage.h"

namespace {

// A glyph's ink across the screen, in logical pixels.
struct Ink {
    float left = 0, right = 0;
};

struct Sample {
    int style;
    const char* text;
    uint32_t color;  // tells its quads from everything else drawn
};

constexpr Sample kSamples[] = {
    {0, "BorderlessDBD", 0xFF102031u},
    {1, "60.0fps", 0xFF102032u},
    {2, "Stage:1-2", 0xFF102033u},
    {4, "1,234.5", 0xFF102034u},
};

struct Desktop {
    int width, height;
    float scale;  // the dot-by-dot mode's render scale there
};

void PrintTo(const Desktop& d, std::ostream* os) {
    *os << d.width << "x" << d.height;
}

class AsciiProgramTest : public ProgramRunTest {
  protected:
    // The desktop the borderless modes fill.
    static void OnDesktop(int width, int height) {
        g_app.desktopWidth = width;
        g_app.desktopHeight = height;
    }

    // The printer's glyph file, "" without one.
    static std::string GlyphFile() {
        const SprtGroupInf* glyphs = g_ascii != nullptr ? g_ascii->GetAnmGroup() : nullptr;
        return glyphs != nullptr ? glyphs->fileName : "";
    }

    static bool OptionsTakeKeys() {
        const OptionTaskInf* o = OptionTaskInf::GetInstance();
        return o != nullptr && o->GetState() == OptionTaskInf::kMenu;
    }
    // In the options, which open on it, the screen mode one step to the
    // right: from the window to the borderless dot-by-dot mode.
    bool StepScreenMode() {
        if (!FramesUntil(OptionsTakeKeys, 120)) return false;
        Press(kButtonRight);
        return FramesUntil([] { return g_app.GetRenderScale() != 1.0f; }, 60);
    }

    // Each sample printed once through the program's printer and drawn in
    // the next frame: the ink of each glyph drawn in its colour.
    std::vector<std::vector<Ink>> DrawSamples() {
        float y = 300.0f;
        for (const Sample& s : kSamples) {
            g_ascii->ResetStyle();
            g_ascii->SetStyle(s.style);
            g_ascii->SetColor(s.color);
            // Past the printer's ageing at the frame's start.
            g_ascii->SetLifetime(1);
            g_ascii->PrintStr(FVector{100.0f, y, 0.0f}, s.text);
            y += 24.0f;
        }
        g_ascii->ResetStyle();
        device->draws.clear();
        Frame();
        std::vector<std::vector<Ink>> out;
        for (const Sample& s : kSamples) out.push_back(InkOf(s.color));
        return out;
    }

    // The ink under every quad drawn in `color`: the texel columns holding
    // bright, mostly opaque texels, placed on the screen as the quad maps
    // them, then taken to logical pixels.
    std::vector<Ink> InkOf(uint32_t color) const {
        const float s = g_app.GetRenderScale();
        const float ox = g_mother.renderOffsetX;
        std::vector<Ink> glyphs;
        for (const auto& rec : device->draws) {
            const plat::NullDevice::Texture* t = device->Find(rec.state.texture);
            for (int q = 0; t != nullptr && q + 6 <= rec.vertexCount; q += 6) {
                const plat::VertexC tl = rec.Vertex<plat::VertexC>(q);
                const plat::VertexC br = rec.Vertex<plat::VertexC>(q + 5);
                if (tl.color != color) continue;
                const plat::Image& img = t->pixels;
                const int u0 = static_cast<int>(std::lround(tl.u * static_cast<float>(img.width)));
                const int u1 = static_cast<int>(std::lround(br.u * static_cast<float>(img.width)));
                const int v0 = static_cast<int>(std::lround(tl.v * static_cast<float>(img.height)));
                const int v1 = static_cast<int>(std::lround(br.v * static_cast<float>(img.height)));
                int first = -1, last = -1;
                for (int x = u0; x < u1; ++x) {
                    for (int y = v0; y < v1; ++y) {
                        const uint32_t p = img.At(x, y);
                        if ((p >> 24) < 128 || ((p >> 16) & 0xFF) < 128) continue;
                        if (first < 0) first = x;
                        last = x;
                        break;
                    }
                }
                if (first < 0 || u1 <= u0) continue;
                const float left = tl.x + 0.5f, right = br.x + 0.5f;
                const float perTexel = (right - left) / static_cast<float>(u1 - u0);
                glyphs.push_back({(left + static_cast<float>(first - u0) * perTexel - ox) / s,
                                  (left + static_cast<float>(last + 1 - u0) * perTexel - ox) / s});
            }
        }
        return glyphs;
    }
};

class AsciiScaleTest : public AsciiProgramTest, public testing::WithParamInterface<Desktop> {
  protected:
    void SetUp() override {
        AsciiProgramTest::SetUp();
        OnDesktop(GetParam().width, GetParam().height);
    }
};

TEST_P(AsciiScaleTest, GlyphsKeepTheirWidthAgainstTheAdvanceAfterAScreenModeChange) {
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    ASSERT_TRUE(ToMainMenu());
    ASSERT_EQ(g_app.GetRenderScale(), 1.0f);
    const std::vector<std::vector<Ink>> before = DrawSamples();

    for (int i = 0; i < 12 && g_title->mainCursor.GetCurrent() != TitleInf::kOption; ++i)
        Press(kButtonDown);
    ASSERT_EQ(g_title->mainCursor.GetCurrent(), TitleInf::kOption);
    Press(kButtonShot);
    ASSERT_TRUE(StepScreenMode());
    ASSERT_EQ(g_app.GetRenderScale(), GetParam().scale);
    Frame();
    const std::vector<std::vector<Ink>> after = DrawSamples();

    // Smoothed edges may gain or lose a pixel of the larger scale.
    const float slack = 1.0f / GetParam().scale + 0.25f;
    for (size_t i = 0; i < std::size(kSamples); ++i) {
        SCOPED_TRACE(kSamples[i].text);
        ASSERT_FALSE(before[i].empty()) << "not drawn at scale 1";
        ASSERT_EQ(after[i].size(), before[i].size());
        for (size_t g = 0; g < before[i].size(); ++g) {
            SCOPED_TRACE(g);
            EXPECT_NEAR(after[i][g].right - after[i][g].left,
                        before[i][g].right - before[i][g].left, slack);
            EXPECT_NEAR(after[i][g].left, before[i][g].left, slack);
        }
        // The text as a whole spans the same part of the screen.
        EXPECT_NEAR(after[i].back().right - after[i].front().left,
                    before[i].back().right - before[i].front().left, slack);
    }
}

INSTANTIATE_TEST_SUITE_P(DotByDot, AsciiScaleTest,
                         testing::Values(Desktop{1024, 768, 1.5f}, Desktop{1920, 1080, 2.0f}),
                         [](const testing::TestParamInfo<Desktop>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST_F(AsciiProgramTest, AChangeInThePauseMenuLeavesPlayWithWhatItShowedFromTheGlyphs) {
    OnDesktop(1920, 1080);
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    ASSERT_TRUE(PlayStage1(PauseInf::kFirstFrames + 30)) << g_log.Text();
    EnemyArgInf args;
    args.position = {0.0f, 96.0f, 0.0f};
    args.life = kDemoBossLife;
    ASSERT_NE(gameGetEnemyCtrl(0)->Spawn(kDemoBossFunction, args, nullptr), nullptr);
    CardInf* card = gameGetCard(0);
    FrontInf* front = FrontInf::GetInstance();
    ASSERT_NE(card, nullptr);
    ASSERT_NE(front, nullptr);
    ASSERT_TRUE(
        FramesUntil([&] { return card->IsActive() && front->timerDigits[0].Exists(); }, 300));
    ASSERT_EQ(GlyphFile(), "ascii.anm");
    // The time's tens in logical pixels, as wide as its advance.
    const auto tensWidth = [front] {
        FVector c[4];
        SprtInf* tens = front->timerDigits[0].GetSprt();
        if (tens == nullptr || !g_sprtCtrl->CalcQuadCorners(tens, c)) return 0.0f;
        return (c[1].x - c[0].x) / g_app.GetRenderScale();
    };
    const float tensBefore = tensWidth();
    ASSERT_GT(tensBefore, 0.0f);

    Press(kButtonPause);
    PauseInf* pause = PauseInf::GetInstance();
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(FramesUntil([pause] { return pause->subState == PauseInf::kMenu; }, 60));
    for (int i = 0; i < 8 && pause->cursor.GetCurrent() != PauseInf::kOptions; ++i)
        Press(kButtonDown);
    Press(kButtonShot);
    ASSERT_TRUE(StepScreenMode());
    ASSERT_EQ(g_app.GetRenderScale(), 2.0f);
    // The frame that brought the new scale drew with its glyph file.
    EXPECT_EQ(GlyphFile(), "ascii1280.anm");
    // The pause key leaves the options, and the confirm key on Resume the menu.
    ASSERT_TRUE(FramesUntil(OptionsTakeKeys, 60));
    Press(kButtonPause);
    ASSERT_TRUE(FramesUntil([pause] { return pause->subState == PauseInf::kMenu; }, 120));
    for (int i = 0; i < 8 && pause->cursor.GetCurrent() != PauseInf::kResume; ++i) Press(kButtonUp);
    Press(kButtonShot);
    ASSERT_TRUE(FramesUntil([pause] { return !pause->IsOpen(); }, 120));

    SprtGroupInf* glyphs = g_ascii->GetAnmGroup();
    ASSERT_NE(glyphs, nullptr);
    EXPECT_EQ(glyphs->fileName, "ascii1280.anm");
    // Shooting the boss until points float up, a few frames of them drawn.
    SmallScoreInf* popups = gameGetSmallScore(0);
    ASSERT_NE(popups, nullptr);
    const auto floating = [popups] {
        return std::any_of(std::begin(popups->popups), std::end(popups->popups),
                           [](const SmallScoreInf::Popup& p) { return p.active != 0; });
    };
    Keys(kButtonShot);
    ASSERT_TRUE(FramesUntil(floating, 1200));
    for (int i = 0; i < 10; ++i) Frame();
    Keys(0);
    ASSERT_TRUE(card->IsActive()) << "the card ended before it could be seen";
    const struct {
        const char* what;
        SprtID& id;
    } made[] = {{"the time's tens", front->timerDigits[0]},
                {"the time's units", front->timerDigits[1]},
                {"the banner's first part", card->banner[0]},
                {"the banner's last part", card->banner[2]}};
    for (const auto& m : made) {
        SprtInf* s = m.id.GetSprt();
        ASSERT_NE(s, nullptr) << m.what << " not made again";
        EXPECT_EQ(s->spriteSlot, AsciiInf::kAnmSlot) << m.what;
    }
    // The time's digits are the new file's, as large on the screen as before.
    SprtInf* tens = front->timerDigits[0].GetSprt();
    EXPECT_EQ(tens->size.x, glyphs->sprites[tens->spriteNo].width);
    EXPECT_NEAR(tensWidth(), tensBefore, 0.5f);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

TEST_F(AsciiProgramTest, WithoutTheNewScalesGlyphFileTheOldOneStays) {
    OnDesktop(1920, 1080);
    std::vector<ArcSource> files = BuildDemoDataFiles();
    std::erase_if(files, [](const ArcSource& f) { return f.name == "ascii1280.anm"; });
    std::string error;
    ASSERT_TRUE(WriteBuildDemoData(dir.path(), files, &error)) << error;
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    ASSERT_TRUE(ToMainMenu());
    for (int i = 0; i < 12 && g_title->mainCursor.GetCurrent() != TitleInf::kOption; ++i)
        Press(kButtonDown);
    Press(kButtonShot);
    ASSERT_TRUE(StepScreenMode());
    Frame();
    EXPECT_TRUE(LogHas("データが壊れています")) << g_log.Text();
    EXPECT_EQ(GlyphFile(), "ascii.anm");
    for (const std::vector<Ink>& glyphs : DrawSamples()) EXPECT_FALSE(glyphs.empty());
    // Tried once, not every frame.
    const auto reports = [] {
        const std::string log = g_log.Text();
        const std::string line = "データが壊れています";
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    const size_t once = reports();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(reports(), once);
}

}  // namespace
