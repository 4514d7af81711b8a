// The side panel proper: the score roll-up and the hi-score notice, the icon
// rows, the notices with the card bonus digits, the marks, the texts it
// queues with the text printer, the kill chain's "hits" banner, the stage
// logo, and the stage files over a restart and a next stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "game/front.h"
#include "game/front_fixture.h"
#include "game/status.h"
#include "player/player.h"
#include "sprite/ascii.h"
#include "tools/demo/demo_text.h"

namespace {

// The fixture sets up an enabled panel with one empty dialogue script and a text printer, so a
// test can change the game's state, call the panel directly and read the result from its sprites
// and from the printer's queue. Unless a test runs a frame, it sees what the panel asked for,
// before the sprites act on it.
class PanelTest : public FrontTest {
  protected:
    // The hi-score and the mode bits live in the global game state, so they are set before the
    // panel is made and enabled. The printer exists by then too, as the panel queues its texts
    // there.
    void SetUp() override {
        FrontTest::SetUp();
        g_gameState.hiScore = 0;
        g_gameState.modeBits = 0;
        ASSERT_NE(LoadAnm(AsciiInf::kAnmSlot, "ascii.anm", DemoAsciiAnm(1.0f)), nullptr);
        printer = AsciiInf::Create();
        ASSERT_NE(printer, nullptr);
        ASSERT_NE(Panel({MsgScript().End()}), nullptr);
        front->Enable();
    }
    // The panel goes before the printer it queues texts with. The mode bits are cleared after it,
    // since the global state outlives the test and some tests set bits there.
    void TearDown() override {
        FrontInf::Destroy();
        printer = taskDelete(printer);
        g_gameState.modeBits = 0;
        FrontTest::TearDown();
    }

    PlayerStatusInf& Status() { return g_gameState.stats.status[0]; }
    // The interrupt a sprite has been sent but has not yet run; 0 means none is waiting and -1
    // that the sprite is gone. It has to be read before the next frame.
    static int Pending(SprtID id) {
        SprtInf* s = id.GetSprt();
        return s != nullptr ? s->pendingInterrupt : -1;
    }
    // Tells which picture script a slot holds; -1 stands for an empty slot, so one comparison
    // checks both presence and kind.
    static int ScriptOf(SprtID id) {
        SprtInf* s = id.GetSprt();
        return s != nullptr ? s->scriptId : -1;
    }
    // A deleted sprite counts as not visible, the same as one whose flag is off.
    static bool Visible(SprtID id) {
        SprtInf* s = id.GetSprt();
        return s != nullptr && (s->flags & SprtInf::kFlagVisible);
    }
    // The queued text at a place (after its shadow copy), or null.
    const AsciiEntryInf* TextAt(float x, float y) const {
        const AsciiEntryInf* found = nullptr;
        for (int i = 0; i < printer->QueuedCount(); ++i) {
            const AsciiEntryInf& e = printer->Entry(i);
            // The search goes on to the end, so the entry queued last at a place wins. The
            // coordinates are compared exactly and must be the very numbers the panel passes.
            if (e.x == x && e.y == y) found = &e;
        }
        return found;
    }
    // The shadow copy queued under it.
    const AsciiEntryInf* ShadowAt(float x, float y) const {
        const AsciiEntryInf* text = TextAt(x, y);
        // Relies on the queue's order: the shadow is the entry directly before its text. The first
        // entry has nothing before it, hence the null.
        return text != nullptr && text != &printer->Entry(0) ? text - 1 : nullptr;
    }

    // Runs the priority-58 drawing entry; answers the kill-chain banner's
    // texts it queued.
    std::vector<std::string> DrawChain() {
        // The callback is called directly, not through the task chain, so it runs whether or not
        // the entry is enabled. Remembering the queue's length first keeps texts from earlier
        // calls out of the answer.
        funcChainInf* entry = front->chainDrawEntry;
        const int before = printer->QueuedCount();
        EXPECT_EQ(entry->callback(entry->arg), 1);
        std::vector<std::string> out;
        for (int i = before; i < printer->QueuedCount(); ++i) {
            // Style 6 tells the banner's texts from others; the panel's own texts use style 10.
            if (printer->Entry(i).style == 6) out.push_back(printer->Entry(i).text);
        }
        return out;
    }

    // Made in SetUp and deleted in TearDown, where taskDelete's result replaces the pointer.
    AsciiInf* printer = nullptr;
};

// The numbers fit a step of a 32nd of the gap, at least 1 and at most 578,910. A gap of 3,200
// gives 100 for 32 frames; 10 gives 1 for 10 frames; 100,000,000 hits the upper bound and takes
// 172 full steps and a last one of 427,480. A step worked out anew from the shrinking gap would
// fail the first case.
TEST_F(PanelTest, ScoreRollsUpByAStepKeptUntilCaughtUpAndDropsAtOnce) {
    struct Case {
        uint64_t from, to;
        uint64_t step;  // every frame's step but the last
        int frames;     // until caught up
    } cases[] = {
        {0, 3'200, 100, 32},
        {500, 510, 1, 10},
        {0, 100'000'000, 578'910, 173},
        {7'000, 7'001, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        front->shownScore = c.from;
        // Zero means no step is kept, so the next update picks one for this case's gap. The roll
        // must leave it at zero again when it ends.
        front->rollStep = 0;
        Status().SetScore(c.to);
        int frames = 0;
        // The limit of 1000 keeps a roll that never arrives from hanging the test; the frame count
        // below then fails instead.
        while (front->shownScore < c.to && frames < 1000) {
            const uint64_t before = front->shownScore;
            front->UpdateScore();
            ++frames;
            // The frame that catches up may take a shorter step, so it is left out of the
            // comparison.
            if (front->shownScore < c.to) {
                EXPECT_EQ(front->shownScore - before, c.step);
            }
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(front->shownScore, c.to);
        EXPECT_EQ(front->rollStep, 0u);
    }
    // A drop (a new game, a retry) shows at once.
    Status().SetScore(40);
    // The last case left 7,001 on show, so a single update has to bring it down to 40.
    front->UpdateScore();
    EXPECT_EQ(front->shownScore, 40u);
}

// The shown score starts level with the hi-score, so one point more passes it in a single update.
// The digit 3 comes from the stage counter set here, and script 52 is the notice of kind 3.
TEST_F(PanelTest, PassingTheHiScoreShowsItsNoticeOncePerGameAndTakesTheContinueDigit) {
    g_gameState.hiScore = 100;
    g_gameState.SetStageCounter(3);
    front->shownScore = 100;
    Status().SetScore(101);
    front->UpdateScore();
    EXPECT_EQ(g_gameState.GetHiScore(), 101u);
    EXPECT_EQ(g_gameState.GetHiScoreDigit(), 3);
    EXPECT_EQ(ScriptOf(front->noticeSlots[1]), 52);
    EXPECT_TRUE(g_gameState.TestMode(GameStateInf::kModePanel));
    // With the first notice removed, a sprite found in this slot later could only be a second
    // notice.
    front->noticeSlots[1].Delete();
    Status().SetScore(150);
    // The gap from 101 to 150 is 49 points, which at one point a frame takes 49 updates; 100 leave
    // room to spare.
    for (int i = 0; i < 100; ++i) front->UpdateScore();
    EXPECT_EQ(g_gameState.GetHiScore(), 150u);
    EXPECT_FALSE(front->noticeSlots[1].Exists());
    // Below the hi-score nothing moves it.
    front->ResetScoreDisplay();
    Status().SetScore(10);
    front->UpdateScore();
    EXPECT_EQ(g_gameState.GetHiScore(), 150u);
}

// As the cases show, interrupt 2 makes an icon full, 3 empty and 5 hidden. With 2 of 7 and one
// piece, icons 0 and 1 are full, icon 2 is partial and the rest are empty. A count above the
// maximum is cut to it: 7 of 4 fills four icons and hides three.
TEST_F(PanelTest, IconRowsShowFullPartialEmptyAndHiddenIconsShiftedByTheMaximum) {
    // Interrupts left for the icons' next run; the partial icon (0) takes its
    // level at once (its picture: frontpanel_art_test).
    struct Case {
        int count, pieces, max;
        std::vector<int> interrupts;  // of icons 0..6
    } cases[] = {
        {2, 1, 7, {2, 2, 0, 3, 3, 3, 3}},
        {0, 0, 3, {0, 3, 3, 5, 5, 5, 5}},
        {3, 2, 5, {2, 2, 2, 0, 3, 5, 5}},
        {5, 2, 5, {2, 2, 2, 2, 2, 5, 5}},  // full: no partial icon
        {7, 0, 4, {2, 2, 2, 2, 5, 5, 5}},
        {1, 5, 2, {2, 0, 5, 5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << "/" << c.pieces << "/" << c.max);
        for (int row = 0; row < 2; ++row) {
            SprtID* icons = row == 0 ? front->lifeIcons : front->bombIcons;
            if (row == 0) {
                front->UpdateLifeRow(c.count, c.pieces, c.max);
            } else {
                front->UpdateBombRow(c.count, c.pieces, c.max);
            }
            // No frame runs between the cases, so interrupts from the case before are still
            // waiting. Icon 0 goes from 2 in the first case to 0 in the second, which shows that
            // the partial icon also drops its old interrupt.
            std::vector<int> got;
            for (int i = 0; i < FrontInf::kIcons; ++i) {
                got.push_back(Pending(icons[i]));
                // The row moves by 28 for each of the seven icons the maximum leaves out: a
                // maximum of 5 gives 56, one of 7 gives 0. Hidden icons are moved too, so their
                // sprites must still exist.
                EXPECT_EQ(icons[i].GetSprt()->ownerOffset.x, (7 - c.max) * 28.0f);
            }
            EXPECT_EQ(got, c.interrupts);
        }
    }
}

// The test changes only the player's status and never calls the panel, so the rows and the notice
// must be reached through the status itself.
TEST_F(PanelTest, StatusChangesReachTheRowsAndNoticesThroughTheProgramsSink) {
    Status().SetBombs(1);
    Status().AddBombPieces(1);
    EXPECT_EQ(Pending(front->bombIcons[0]), 2);
    EXPECT_EQ(Pending(front->bombIcons[1]), 0) << "the partial icon takes its level at once";
    EXPECT_EQ(Pending(front->bombIcons[2]), 3);
    // One below the maximum, so the next gain reaches full power and brings up script 51, the
    // notice of kind 2.
    Status().SetPower(Status().GetMaxPower() - 1);
    Status().AddPower(5);
    EXPECT_EQ(ScriptOf(front->noticeSlots[1]), 51);
}

// Kinds 0, 1 and 6 use slot 0, and kinds 2, 3 and 4 use slot 1. Kinds 0 and 1 also bring up the
// card timer. A bonus of 1,234,567 needs seven digits and both separators, 999 needs three digits
// and none, and a bonus of 0 shows no digits at all.
TEST_F(PanelTest, NoticesTakeTheirSlotAndTheCardBonusShowsItsDigitsAndSeparators) {
    struct Case {
        int kind, value;
        int slot, script;
        int digitsShown;
        bool millions, thousands, cardTimer;
    } cases[] = {
        {0, 1'234'567, 0, 49, 7, true, true, true}, {0, 999, 0, 49, 3, false, false, true},
        {0, 0, 0, 49, 0, false, false, true},       {1, 0, 0, 50, 0, false, false, true},
        {2, 0, 1, 51, 0, false, false, false},      {3, 0, 1, 52, 0, false, false, false},
        {4, 0, 1, 53, 0, false, false, false},      {6, 0, 0, 54, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << ": " << c.value);
        // Digits and the timer flag from the case before would otherwise be counted as this
        // notice's.
        for (SprtID& d : front->bonusDigits) d.Delete();
        front->cardTimerShown = 0;
        front->Notice(c.kind, c.value);
        EXPECT_EQ(ScriptOf(front->noticeSlots[c.slot]), c.script);
        int shown = 0;
        std::string digits;
        // Places 0 to 7 hold digits with the leading one first, so joining the visible ones in
        // order spells the number; places 8 and 9 are the separators.
        for (int i = 0; i < 8; ++i) {
            if (!Visible(front->bonusDigits[i])) continue;
            ++shown;
            digits += static_cast<char>('0' + front->bonusDigits[i].GetSprt()->spriteNo -
                                        FrontInf::kDigitSprite);
        }
        EXPECT_EQ(shown, c.digitsShown);
        if (c.kind == 0 && c.value != 0) {
            EXPECT_EQ(digits, std::to_string(c.value));
        }
        EXPECT_EQ(front->bonusDigits[8].Exists(), c.millions);
        EXPECT_EQ(front->bonusDigits[9].Exists(), c.thousands);
        EXPECT_EQ(front->cardTimerShown, c.cardTimer ? 1 : 0);
        if (c.cardTimer) {
            EXPECT_EQ(ScriptOf(front->cardResult), 84);
        }
    }
    // A new banner replaces what its slot held; kinds 5 and 7 show nothing.
    const SprtID before = front->noticeSlots[0];
    // Slot 0 still holds the banner of kind 6 from the last case; an unchanged id proves that it
    // was neither removed nor made again.
    front->Notice(5, 0);
    front->Notice(7, 0);
    EXPECT_EQ(front->noticeSlots[0].id, before.id);
}

// SetMarkCount limits the count at once, 50 becoming 10, while the sprites are checked after the
// Calc that follows it.
TEST_F(PanelTest, MarksFollowTheCountAndLeaveOnInterruptOne) {
    front->SetMarkCount(3);
    front->Calc();
    for (int i = 0; i < FrontInf::kMarks; ++i) {
        EXPECT_EQ(ScriptOf(front->marks[i]), i < 3 ? 58 + i : -1) << i;
    }
    // A copy of the id is needed, because the panel empties its own slot when a mark leaves while
    // the sprite lives on to play its interrupt 1.
    SprtID third = front->marks[2];
    front->SetMarkCount(2);
    front->Calc();
    EXPECT_EQ(front->marks[2].id, 0u);
    EXPECT_EQ(Pending(third), 1);
    front->SetMarkCount(50);
    EXPECT_EQ(front->markCount, 10);
}

// The scores get one more digit at the end: 123,456 with the digit 7 reads 1,234,567, and 5,000
// with stage counter 2 reads 50,002. Power 250 at 100 a level splits into "2." and "50". The point
// rate, 12,345 over 10,000, is 1.2345 and is cut, not rounded, to "1." and "23".
TEST_F(PanelTest, TheTextsTakeTheirPlacesColoursAndFormats) {
    PlayerStatusInf& st = Status();
    g_gameState.hiScore = 123'456;
    g_gameState.hiScoreDigit = 7;
    g_gameState.SetStageCounter(2);
    // The panel prints the rolled score, not the status's, so setting it here needs no updates
    // first.
    front->shownScore = 5'000;
    st.SetPowerPerLevel(100);
    st.SetMaxPower(400);
    st.SetPower(250);
    st.SetPointRateScale(10'000);
    st.SetPointRate(12'345);
    st.SetLifePieces(1);
    st.SetBombPieces(2);
    front->DrawPanel();

    struct Expect {
        float x, y;
        const char* text;
        uint32_t colour, shadow;
        int alignH;
        float scale;
    } expects[] = {
        {620, 42, "1,234,567", 0xFF707070u, 0x80FFFFFFu, 2, 1.0f},
        {620, 64, "50,002", 0xFF001080u, 0xD0FFFFFFu, 2, 1.0f},
        {576, 120, "  1", 0xFF000000u, 0xFFFFFFFFu, 1, 0.6f},
        {597, 120, "/3", 0xFF000000u, 0xFFFFFFFFu, 1, 0.6f},
        {576, 158, "  2", 0xFF000000u, 0xFFFFFFFFu, 1, 0.6f},
        {597, 158, "/3", 0xFF000000u, 0xFFFFFFFFu, 1, 0.6f},
        {540, 182, "2.", 0xFF800000u, 0x80FFD0D0u, 1, 1.0f},
        {560, 189, "50", 0xFF800000u, 0x80FFD0D0u, 1, 0.6f},
        {574, 182, "/4.", 0xFF800000u, 0x80FFD0D0u, 1, 1.0f},
        {606, 189, "00", 0xFF800000u, 0x80FFD0D0u, 1, 0.6f},
        {608, 204, "1.", 0xFF701070u, 0x80F0C0F0u, 2, 1.0f},
        {606, 211, "23", 0xFF701070u, 0x80F0C0F0u, 1, 0.6f},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.text);
        const AsciiEntryInf* got = TextAt(e.x, e.y);
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got->text, e.text);
        EXPECT_EQ(got->color, e.colour);
        EXPECT_EQ(ShadowAt(e.x, e.y)->color, e.shadow);
        EXPECT_EQ(got->alignH, e.alignH);
        EXPECT_EQ(got->scaleX, e.scale);
        EXPECT_EQ(got->style, 10);
        EXPECT_EQ(got->layer, 3);
    }
    // The printer's state is back to its defaults.
    EXPECT_EQ(printer->Style().style, 0);
    EXPECT_EQ(printer->Style().alignH, 1);
}

// Drawn in the demo's digits, the point rate's fraction stands under the
// power's "00" and ends, as that does, at the right edge of the score.
TEST_F(PanelTest, ThePointRatesFractionEndsAtTheValuesRightEdge) {
    PlayerStatusInf& st = Status();
    st.SetPowerPerLevel(100);
    st.SetMaxPower(400);
    st.SetPower(250);
    st.SetPointRateScale(10'000);
    st.SetPointRate(24'600);
    front->shownScore = 123'456;
    // The 640 x 480 window's views: the texts draw over the whole screen.
    g_app.SetWindowMode(kModeWindow640);
    g_app.ApplyWindowMode(true);
    g_mother.SetupViews();
    manager->BeginFrame();
    front->DrawPanel();
    // The texts are only queued until the printer draws their layer, so counting the draws here
    // leaves out anything drawn before them.
    const size_t before = device->draws.size();
    printer->OnDrawLayer3();
    // The glyphs' left and right edges, by the row their tops lie in.
    struct Row {
        float top;
        // The edges start the wrong way round, so the first glyph sets both. A row with no glyphs
        // keeps its left beyond its right, which the assertion below catches.
        float left = 1e9f, right = -1e9f;
    } rows[] = {{64}, {189}, {211}};
    const float scale = g_app.GetRenderScale();
    for (size_t d = before; d < device->draws.size(); ++d) {
        const auto& rec = device->draws[d];
        // A glyph is six vertices, with its top left corner first and its bottom right corner
        // last.
        for (int q = 0; q + 6 <= rec.vertexCount; q += 6) {
            const plat::VertexC tl = rec.Vertex<plat::VertexC>(q);
            const plat::VertexC br = rec.Vertex<plat::VertexC>(q + 5);
            for (Row& r : rows) {
                // Dividing by the render scale turns device pixels back into the panel's
                // coordinates. The tolerance of 3 keeps out the large figures of the same lines,
                // whose tops lie 7 higher, at 182 and 204.
                if (std::abs(tl.y / scale - r.top) > 3.0f) continue;
                r.left = std::min(r.left, tl.x / scale);
                r.right = std::max(r.right, br.x / scale);
            }
        }
    }
    const Row& score = rows[0];
    const Row& power = rows[1];
    const Row& point = rows[2];
    ASSERT_GT(point.right, point.left) << "no fraction drawn";
    EXPECT_NEAR(point.right, score.right, 1.0f);
    // Only the right edge is compared for the power, as its row also holds the "50" further left.
    EXPECT_NEAR(point.right, power.right, 1.0f);
    EXPECT_NEAR(point.right - point.left, 2 * 12 * 0.6f, 1.0f);
}

// Checks first that 1000 extends really push the next one's pieces to 999,999 or more. The dashes
// are one text at x 569, in place of the separate count and "/3".
TEST_F(PanelTest, LifePiecesWithNoExtendLeftPrintDashes) {
    Status().SetExtends(1000);
    ASSERT_GE(Status().GetNextExtendPieces(), 999'999);
    front->DrawPanel();
    const AsciiEntryInf* got = TextAt(569, 120);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got->text, "-/-");
}

// The icon's alpha 0x80 replaces the text's full alpha and scales the shadow's: 0xD0 is 208, and
// half of it is 104, or 0x68. The clock counts 60 frames a second, so 150 reads 2.50 s, and a
// second time of -1 prints as 999.99.
TEST_F(PanelTest, ThePanelAlphaIsTheFirstLifeIconsAndTheCardTimerFollowsTheResult) {
    front->lifeIcons[0].GetSprt()->color = 0x80FFFFFFu;
    int clock = 150;
    // The clock is captured by reference, so changing the variable later changes what the panel
    // reads without a new hook.
    frontHooks().cardClock = [&clock] { return clock; };
    frontHooks().cardSecondTime = [] { return -1; };
    front->Notice(1, 0);
    front->DrawPanel();
    EXPECT_EQ(TextAt(620, 64)->color, 0x80001080u);
    EXPECT_EQ(ShadowAt(620, 64)->color, 0x68FFFFFFu);
    const AsciiEntryInf* seconds = TextAt(224, 144);
    ASSERT_NE(seconds, nullptr);
    EXPECT_STREQ(seconds->text, "  2.");
    EXPECT_STREQ(TextAt(268, 150)->text, "50s");
    EXPECT_STREQ(TextAt(224, 160)->text, "999.");
    EXPECT_STREQ(TextAt(268, 166)->text, "99s");
    // Without a card the timer goes with its frame.
    clock = -1;
    front->DrawPanel();
    EXPECT_EQ(front->cardTimerShown, 0);
    EXPECT_FALSE(front->cardResult.Exists());
}

// The rank and the pilot each pick their label's script by being added to a base, 75 and 101.
// Enabling a second time must keep the same sprites, shown by equal ids, yet it sets the mark
// count back to 0.
TEST_F(PanelTest, EnableBuildsTheFrameIconsAndLabelsOnce) {
    EXPECT_EQ(ScriptOf(front->panelFrame), 0);
    EXPECT_EQ(ScriptOf(front->lifeIcons[6]), 38);
    EXPECT_EQ(ScriptOf(front->bombIcons[0]), 40);
    EXPECT_EQ(ScriptOf(front->rankLabel), 75 + g_gameState.GetRank());
    EXPECT_EQ(ScriptOf(front->charaLabel), 101 + g_gameState.GetChara());
    const SprtID frame = front->panelFrame, icon = front->lifeIcons[0];
    front->SetMarkCount(4);
    front->Enable();
    EXPECT_EQ(front->panelFrame.id, frame.id);
    EXPECT_EQ(front->lifeIcons[0].id, icon.id);
    EXPECT_EQ(front->markCount, 0);
}

// A restart of play keeps the logo and the dialogue for the next game task;
// anything else lets them go, and a panel set up again takes them (kept) or
// loads them anew.
TEST_F(PanelTest, StageFilesStayOverARestartAndGoOtherwise) {
    struct Case {
        const char* name;
        uint32_t mode;
        bool kept;
    } cases[] = {{"restart", GameStateInf::kModeRestart, true}, {"next stage", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReloadLogo();
        // The mode at the moment of release decides what is kept, so it is set just before and
        // cleared again before the files are loaded.
        g_gameState.modeBits = c.mode;
        front->ReleaseStageFiles();
        EXPECT_EQ(front->GetMsgFile().IsLoaded(), c.kept);
        EXPECT_EQ(manager->Group(FrontInf::kLogoSlot) != nullptr, c.kept);
        ReloadLogo();
        g_gameState.modeBits = 0;
        EXPECT_EQ(front->LoadStageFiles(stageGetRow(1)), 0);
        EXPECT_TRUE(front->GetMsgFile().IsLoaded());
    }
}

// Destroying the panel and making it again is how a game task hands over: a
// restart keeps the logo slot (its sprites go) and passes the dialogue file
// on, so a changed file on disk is not read; a next stage loads both anew.
TEST_F(PanelTest, ThePanelMadeAgainTakesTheKeptFilesOnARestartAndLoadsThemOnANextStage) {
    // Builds a dialogue file of empty scripts whose number serves as a mark: the first panel's
    // file has one and the file put on disk later has three, so the count tells which was taken.
    auto dialogue = [](int scripts) {
        MsgFile f;
        for (int i = 0; i < scripts; ++i) f.Add(MsgScript().End());
        return f.Build();
    };
    struct Case {
        const char* name;
        uint32_t mode;
        bool logoKept;
        int scripts;  // of the new panel's dialogue file
    } cases[] = {
        {"restart", GameStateInf::kModeRestart, true, 1},
        {"next stage", 0, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrontInf::Destroy();
        ASSERT_NE(Panel({MsgScript().End()}), nullptr);
        // Kept only to compare with the slot's group afterwards; it is not followed, as the group
        // may be gone by then.
        SprtGroupInf* logo = front->GetLogo();
        front->ShowStageLogo();
        ASSERT_EQ(LogoSprites(0), 1);
        g_gameState.modeBits = c.mode;
        FrontInf::Destroy();
        front = nullptr;
        g_gameState.modeBits = 0;
        // Lets the sprites deleted with the panel leave before they are counted.
        RunFrame();
        EXPECT_EQ(manager->Group(FrontInf::kLogoSlot) == logo, c.logoKept);
        if (c.logoKept) {
            EXPECT_EQ(LogoSprites(0), 0);
        }
        AddFile("st01a0.msg", dialogue(3));
        ReloadLogo();
        front = FrontInf::Create(stageGetRow(1));
        ASSERT_NE(front, nullptr) << g_log.Text();
        EXPECT_EQ(front->GetMsgFile().ScriptCount(), c.scripts);
    }
}

TEST_F(PanelTest, TheStageLogoShowsUnlessTheSceneIsEightOrTheDemoPlays) {
    struct Case {
        const char* name;
        int scene;
        uint32_t mode;
        int logos;
    } cases[] = {
        {"a game", kSceneNone, 0, 1},
        {"scene 8", 8, 0, 0},
        {"demo play", kSceneNone, GameStateInf::kModeDemo, 0},
    };
    // The scene belongs to the global supervisor, so it is put back at the end for the tests that
    // follow.
    const int savedScene = g_mother.GetNextScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the logo of the case before, and the frame lets it go, so the count starts from
        // none.
        manager->DeleteSlotSprts(FrontInf::kLogoSlot, false);
        RunFrame();
        g_mother.SetNextSceneRaw(c.scene);
        g_gameState.modeBits = c.mode;
        front->ShowStageLogo();
        EXPECT_EQ(LogoSprites(0), c.logos);
    }
    g_mother.SetNextSceneRaw(savedScene);
    g_gameState.modeBits = 0;
}

// The entry waits for Enable like the others, draws in view 4 and has side
// 0's kill chain restart its 120-frame banner whenever the count has grown.
TEST_F(PanelTest, TheChainEntryDrawsTheHitsBannerInViewFour) {
    // The fixture's panel is already enabled, so a new one is made to see the entry before Enable.
    FrontInf::Destroy();
    ASSERT_NE(Panel({MsgScript().End()}), nullptr);
    ASSERT_NE(front->chainDrawEntry, nullptr);
    EXPECT_EQ(front->chainDrawEntry->priority, FrontInf::kDrawPriority);
    EXPECT_FALSE(front->chainDrawEntry->Runs());
    front->Enable();
    EXPECT_TRUE(front->chainDrawEntry->Runs());

    // Without a player only the view changes.
    EXPECT_TRUE(DrawChain().empty());
    EXPECT_EQ(g_mother.curView, 4);

    // The steps share one chain, so its count runs 0, 1, 1, 3, and the word turns to "hits" above
    // one. A step without a new kill leaves the timer at 50: drawing restarts it but does not
    // count it down.
    PlayerInf player;
    g_gameState.sides[0].player.Set(&player);
    KillChainInf& chain = *player.GetKillChain();
    struct Step {
        const char* what;
        int kills;
        int bannerLeft;  // before drawing
        std::vector<std::string> texts;
        int bannerAfter;
    } steps[] = {
        {"no kill", 0, 0, {}, 0},
        {"the first kill", 1, 0, {"1", "hit"}, 120},
        {"no new kill", 0, 50, {"1", "hit"}, 50},
        {"the chain grows", 2, 50, {"3", "hits"}, 120},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        for (int i = 0; i < s.kills; ++i) chain.AddKill(10);
        // Set after the kills, so a value of 120 afterwards can only come from the drawing.
        chain.bannerTimer.Set(s.bannerLeft);
        // Any view but 4 will do; it shows that each drawing sets the view itself.
        g_mother.curView = 2;
        EXPECT_EQ(DrawChain(), s.texts);
        EXPECT_EQ(g_mother.curView, 4);
        EXPECT_EQ(chain.bannerTimer.current, s.bannerAfter);
    }
    // The player is a local of this test, so the side must let go of it before it is destroyed.
    g_gameState.sides[0].player.Clear();
    // Disabled with the panel.
    front->Disable();
    EXPECT_FALSE(front->chainDrawEntry->Runs());
}

// For each case all three files are first put in order and then one is spoiled, so the failure can
// be laid to that one. The dialogue has no animation slot, hence its -1.
TEST_F(PanelTest, EachMissingFileFailsTheSetUpWithTheMessage) {
    FrontInf::Destroy();
    struct Case {
        const char* name;
        int slot;
        const char* file;
    } cases[] = {
        {"panel", FrontInf::kPanelSlot, "fronttr.anm"},
        {"logo", FrontInf::kLogoSlot, "st01logo.anm"},
        {"dialogue", -1, "st01a0.msg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.Clear();
        ReloadLogo();
        // The panel case released this slot, so the cases after it need the animation loaded
        // again.
        if (manager->Group(FrontInf::kPanelSlot) == nullptr)
            LoadAnm(FrontInf::kPanelSlot, "fronttr.anm", DemoFrontAnm());
        AddFile("st01a0.msg", [] {
            MsgFile f;
            f.Add(MsgScript().End());
            return f.Build();
        }());
        // The loaded animation has to go as well as the file's contents; otherwise the set-up
        // could take the one still in its slot.
        if (c.slot >= 0) manager->ReleaseAnim(c.slot);
        AddFile(c.file, {});
        EXPECT_EQ(FrontInf::Create(stageGetRow(1)), nullptr);
        // The message says that the data is broken; a failed set-up must also leave no panel
        // instance behind.
        EXPECT_NE(g_log.Text().find("データが壊れています"), std::string::npos);
        EXPECT_EQ(FrontInf::GetInstance(), nullptr);
        // Puts good contents back, so the next case fails on its own file and not on this one.
        AddFile("fronttr.anm", DemoFrontAnm().Build());
        AddFile("st01logo.anm", DemoStageLogoAnm().Build());
    }
}

}  // namespace
