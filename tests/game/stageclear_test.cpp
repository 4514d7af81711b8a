// The stage clear screen: its bonus, paid at once; the confirm window and the
// time-out; the stage end ten frames after it closes; the texts hidden while
// paused; a second screen replacing the first; and the dialogue opening it.
#include "game/stageclear.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "game/front_fixture.h"
#include "game/gamestate.h"
#include "platform/cp932.h"
#include "platform/null/null_font.h"
#include "sprite/ascii.h"
#include "sprite/grpfont.h"
#include "tools/demo/demo_text.h"

namespace {

// Puts recording hooks in place of the real ones: calls are counted, and the pause state and
// pressed keys come from plain members that a test sets before Calc or Draw.
class StageClearTest : public FrontTest {
  protected:
    void SetUp() override {
        FrontTest::SetUp();
        fonts_ = plat::MakeNullFontRasterizer();
        // The rasterizer is passed by reference and owned by fonts_, which therefore lives until
        // grpDeleteFonts has run in TearDown.
        ASSERT_TRUE(grpInitFonts(*fonts_));
        ASSERT_NE(LoadAnm(AsciiInf::kAnmSlot, "ascii.anm", DemoAsciiAnm(1.0f)), nullptr);
        manager->ReleaseAnim(AsciiInf::kTextAnmSlot);
        ASSERT_NE(LoadAnm(AsciiInf::kTextAnmSlot, "text.anm", DemoTextAnm()), nullptr);
        printer = AsciiInf::Create();
        ASSERT_NE(printer, nullptr);
        // Saved before the first overwrite below. The new hooks capture this fixture, so they must
        // not stay installed after it is gone.
        saved_ = stageClearHooks();
        StageClearHooks& h = stageClearHooks();
        h.beginStageClear = [this] { ++begins; };
        h.clearScreenHold = [this] { ++holdsCleared; };
        h.bgmFadeOut = [this](float s) { fades.push_back(s); };
        h.stageEnd = [this] { ++ends; };
        h.isPaused = [this] { return paused; };
        h.pressed = [this] { return pressed; };
    }
    void TearDown() override {
        // The screen goes first, while the hooks and the printer it works with are still there;
        // the base fixture is taken down last.
        StageClearInf::Destroy();
        stageClearHooks() = saved_;
        printer = taskDelete(printer);
        grpDeleteFonts();
        FrontTest::TearDown();
    }

    // Collects the strings that still have lifetime left, in the printer's order, converted to
    // UTF-8 so they compare with the literals here.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const JapaneseStrInf& r : printer->JapaneseStrs())
            if (r.lifetime > 0) out.push_back(plat::Cp932ToUtf8(r.text));
        return out;
    }

    AsciiInf* printer = nullptr;
    int begins = 0, holdsCleared = 0, ends = 0;
    std::vector<float> fades;
    bool paused = false;
    uint32_t pressed = 0;

  private:
    std::unique_ptr<plat::NullFontRasterizer> fonts_;
    StageClearHooks saved_;
};

// The sum is stage x 100,000, plus the four levels x 100,000, plus the incidents x point rate, cut
// to a multiple of ten. First case: 200,000 + 7 x 100,000 + 6 x 50,000 = 1,200,000. The last case
// runs far past 32 bits and stops at the largest multiple of ten that fits.
TEST_F(StageClearTest, TheBonusSumsStageRateIncidentsAndStonesInWholeTensWithinTheRange) {
    struct Case {
        int stage, rate;
        int incidents[4], levels[4];
        int32_t bonus;
    } cases[] = {
        {2, 50'000, {1, 2, 0, 3}, {4, 0, 1, 2}, 1'200'000},
        {0, 1'234, {1, 0, 0, 0}, {0, 0, 0, 0}, 1'230},
        {1, 0, {0, 0, 0, 0}, {9, 9, -3, 0}, 100'000 + 8 * 100'000},  // levels within 0..4
        {3, 1'000'000, {999'999, 999'999, 999'999, 999'999}, {4, 4, 4, 4}, INT32_MAX / 10 * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bonus);
        PlayerStatusInf st{};
        st.Reset(0);
        st.SetPointRateScale(10'000);
        st.SetPointRate(c.rate);
        for (int k = 0; k < 4; ++k) {
            st.incident[k] = c.incidents[k];
            st.level[k] = c.levels[k];
        }
        EXPECT_EQ(StageClearInf::ComputeBonus(st, c.stage), c.bonus);
    }
}

TEST_F(StageClearTest, TheFirstFramePaysTheBonusAndShowsTheBanner) {
    g_gameState.SetStage(2);
    PlayerStatusInf& st = g_gameState.stats.status[0];
    st.SetPointRateScale(10'000);
    st.SetPointRate(50'000);
    // With stage 2 and no colour levels this makes 200,000 + 6 x 50,000 = 500,000.
    st.incident[0] = 6;
    st.SetScore(1'000);
    StageClearInf* screen = StageClearInf::Create();
    ASSERT_NE(screen, nullptr);
    screen->Calc();
    EXPECT_EQ(screen->state, StageClearInf::kShowing);
    EXPECT_EQ(screen->bonus, 500'000);
    // The score is kept in tenths, so a bonus of 500,000 adds 50,000.
    EXPECT_EQ(st.GetScore(), 1'000u + 50'000u);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(holdsCleared, 1);
    EXPECT_EQ(screen->banner.GetSprt()->scriptId, StageClearInf::kBannerScript);
}

TEST_F(StageClearTest, ConfirmWorksFromFrame120AndTheScreenTimesOutAt300) {
    struct Case {
        int pressAt;  // frame of the screen's timer the key goes down in; -1 never
        int closedAt;
    } cases[] = {{119, 300}, {120, 120}, {200, 200}, {-1, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressAt);
        // The hooks add to these for the whole test, so each case starts them afresh.
        fades.clear();
        ends = 0;
        StageClearInf* screen = StageClearInf::Create();
        ASSERT_NE(screen, nullptr);
        while (screen->state != StageClearInf::kClosing) {
            // Read before Calc, which may advance the timer, so that frame is the one Calc acted
            // on.
            const int frame = screen->timer.current;
            // The key is down for a single frame and with a single bit of the confirm mask. A
            // press in frame 119 is too early and is not remembered, so that case runs to 300.
            pressed = frame == c.pressAt ? StageClearInf::kConfirm & 0x80000u : 0;
            screen->Calc();
            if (screen->state == StageClearInf::kClosing) {
                EXPECT_EQ(frame, c.closedAt);
                break;
            }
            // Ends the test if the screen never closes, which would otherwise loop forever.
            ASSERT_LT(frame, 400);
        }
        pressed = 0;
        EXPECT_FALSE(screen->banner.Exists());
        EXPECT_EQ(fades, std::vector<float>{2.0f});
        // The stage ends ten frames later and the screen goes with it.
        for (int i = 0; i < 9; ++i) screen->Calc();
        EXPECT_EQ(ends, 0);
        // The tenth call ends the stage and destroys the screen, so the pointer must not be used
        // after it.
        screen->Calc();
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(StageClearInf::GetInstance(), nullptr);
    }
}

TEST_F(StageClearTest, TextsShowWithTheBannerAndHideWhilePaused) {
    g_gameState.stats.status[0].incident[1] = 4;
    StageClearInf* screen = StageClearInf::Create();
    ASSERT_NE(screen, nullptr);
    screen->Calc();
    // Replaced after the first frame, once the bonus has been paid, to get a number whose
    // thousands separators can be checked.
    screen->bonus = 1'234'560;
    paused = true;
    screen->Draw();
    EXPECT_TRUE(Texts().empty());
    EXPECT_FALSE(screen->banner.GetSprt()->flags & SprtInf::kFlagVisible);
    paused = false;
    screen->Draw();
    const std::vector<std::string> texts = Texts();
    // The heading comes first and the bonus last; the row at index 2 shows incident[1], set to 4
    // above.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "クリアステータス");
    EXPECT_EQ(texts[2], "青の異変レベル　　　4");
    EXPECT_EQ(texts[5], "クリアボーナス　　　1,234,560");
    EXPECT_TRUE(screen->banner.GetSprt()->flags & SprtInf::kFlagVisible);
}

TEST_F(StageClearTest, ASecondScreenReplacesTheFirstAndNoPanelGroupMeansNoScreen) {
    StageClearInf* first = StageClearInf::Create();
    ASSERT_NE(first, nullptr);
    first->Calc();
    StageClearInf* second = StageClearInf::Create();
    // The first pointer is not used from here on, since Create has put a new screen in its place.
    // The new one is back in kStart, although the first had already run a frame.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(StageClearInf::GetInstance(), second);
    EXPECT_EQ(second->state, StageClearInf::kStart);
    StageClearInf::Destroy();
    // Without the panel animation Create returns null and leaves no instance behind.
    manager->ReleaseAnim(FrontInf::kPanelSlot);
    EXPECT_EQ(StageClearInf::Create(), nullptr);
    EXPECT_EQ(StageClearInf::GetInstance(), nullptr);
}

TEST_F(StageClearTest, TheDialoguesStageClearInstructionOpensTheScreen) {
    // Installs the program's own hook for this one instruction, so the path from script to screen
    // is the real one. No Calc follows, hence the state is still kStart.
    msgHooks().stageClear = MsgProgramHooks().stageClear;
    Run(MsgScript().Op(0, msgfmt::kStageClear));
    ASSERT_NE(StageClearInf::GetInstance(), nullptr);
    EXPECT_EQ(StageClearInf::GetInstance()->state, StageClearInf::kStart);
}

}  // namespace
