// Spell cards: the bonus and its decay, captures and failures, the bonus lost
// before and after frame 60 with the bomb guard, the history and its text,
// the wall clock and its replay slots, and the names the scripts carry.
#include "enemy/card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/main.h"
#include "core/pad.h"
#include "enemy/enemy_play_fixture.h"
#include "enemy/enemyctl.h"
#include "game/front.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "player/bomb.h"
#include "player/player.h"
#include "script/ecl_format.h"
#include "sprite/ascii.h"
#include "support/program_run_fixture.h"
#include "support/worker_wait.h"
#include "tools/demo/demo_stage.h"
#include "tools/demo/demo_timeline.h"
#include "tools/format/ecl_builder.h"

namespace {

struct RecordingHistory : CardHistory {
    std::vector<int> attempts, captures;
    std::string lastName;
    CardTally tally{};
    void CountAttempt(int id, int, const char* name) override {
        attempts.push_back(id);
        lastName = name;
    }
    void CountCapture(int id, int) override { captures.push_back(id); }
    CardTally Tally(int, int) override { return tally; }
};

struct RecordingCardHooks : CardHooks {
    bool replay = false;
    double now = 0.0;
    int64_t score = 0;
    std::vector<std::pair<int, int>> notices;
    std::vector<int> sounds;
    std::vector<std::pair<int, int32_t>> stored;
    int32_t replayValue = 4321;
    bool IsReplayPlaying() override { return replay; }
    void Notice(int kind, int value) override { notices.emplace_back(kind, value); }
    void StoreClock(int slot, int32_t value) override { stored.emplace_back(slot, value); }
    bool LoadClock(int, int32_t* value) override {
        *value = replayValue;
        return true;
    }
    void AddScore(int64_t points) override { score += points; }
    void PlaySound(int id) override { sounds.push_back(id); }
    double Now() override { return now; }
};

class CardTest : public EnemyPlayTest {
  protected:
    void SetUp() override {
        EnemyPlayTest::SetUp();
        cardSetHooks(&cardHooks_);
        cardSetHistory(&history);
        g_gameState.SetStage(2);
        g_gameState.SetRank(1);
        card = CardInf::Create(0);
        ASSERT_NE(card, nullptr);
        ASSERT_EQ(gameGetCard(0), card);
    }
    void TearDown() override {
        CardInf::DeleteForSide(0);
        BombInf::DeleteForSide(0);
        cardSetHooks(nullptr);
        cardSetHistory(nullptr);
        g_gameState.SetStage(0);
        EnemyPlayTest::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) card->Calc();
    }
    void SetBomb(bool on) {
        if (gameGetBomb(0) == nullptr) {
            ASSERT_NE(BombInf::Create(0), nullptr);
        }
        gameGetBomb(0)->active = on ? 1 : 0;
    }

    RecordingCardHooks cardHooks_;
    RecordingHistory history;
    CardInf* card = nullptr;
};

TEST_F(CardTest, BonusComesFromStageAndRankAndDecaysToAThirdOverTheLimit) {
    struct Case {
        int stage, rank, duration;
        bool noDecay;
        int frames;
        int32_t bonus;
    };
    const Case cases[] = {
        {2, 1, 1800, false, 0, 2000000},
        {2, 1, 1800, false, 300, 2000000},
        {2, 1, 1800, false, 301, 2000000 - 890},
        {2, 1, 1800, false, 310, 2000000 - 10 * 890},
        {3, 3, 1800, false, 0, 6000000},
        {1, 4, 1800, false, 0, 1000000},
        {0, 2, 1800, false, 0, 0},
        // No decay when asked, nor when the limit leaves no time for it.
        {2, 1, 1800, true, 1000, 2000000},
        {2, 1, 300, false, 1000, 2000000},
        {2, 1, 120, false, 1000, 2000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stage << " " << c.rank << " " << c.duration);
        g_gameState.SetStage(c.stage);
        g_gameState.SetRank(c.rank);
        card->Start(3, "Test Sign", c.duration, -1);
        if (c.noDecay) card->flags |= CardInf::kNoDecay;
        Frames(c.frames);
        EXPECT_EQ(card->bonus, c.bonus);
        EXPECT_EQ(card->bonus % 10, 0);
        card->End();
    }
}

TEST_F(CardTest, ACaptureScoresTheBonusAndAFailureOnlyNotices) {
    card->Start(5, "Captured", 1800, -1);
    Frames(301);
    const int32_t bonus = card->bonus;
    card->End();
    EXPECT_FALSE(card->IsActive());
    EXPECT_EQ(cardHooks_.score, bonus);
    EXPECT_EQ(cardHooks_.notices, (std::vector<std::pair<int, int>>{{0, bonus}}));
    EXPECT_EQ(history.attempts, std::vector<int>{5});
    EXPECT_EQ(history.captures, std::vector<int>{5});
    EXPECT_EQ(history.lastName, "Captured");
    EXPECT_EQ(cardHooks_.sounds, (std::vector<int>{CardInf::kSoundStart, CardInf::kSoundCapture}));

    // A boss running out of time on a decaying card: failed, with its sound.
    cardHooks_ = RecordingCardHooks{};
    card->Start(6, "Timed out", 1800, -1);
    Frames(100);
    card->TimedOut();
    card->End();
    EXPECT_EQ(cardHooks_.score, 0);
    EXPECT_EQ(cardHooks_.notices, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(history.captures, std::vector<int>{5});
    EXPECT_EQ(cardHooks_.sounds, (std::vector<int>{CardInf::kSoundStart, CardInf::kSoundTimedOut}));

    // Nothing happens without a running card.
    cardHooks_ = RecordingCardHooks{};
    card->End();
    card->LoseBonus();
    EXPECT_TRUE(cardHooks_.notices.empty());
}

TEST_F(CardTest, TheBonusIsLostFromFrame60AndABombBeforeThatOnlyGuards) {
    struct Case {
        int frame;
        bool bomb;  // a bomb starts (else the player is hit)
        bool capturable;
        bool guard;
    };
    const Case cases[] = {
        {59, true, true, true},
        {59, false, true, false},
        {60, true, false, false},
        {60, false, false, false},
        {200, false, false, false},
        {400, false, false, false},  // a lost bonus decays no further (below 0)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " " << c.bomb);
        SetBomb(false);
        card->Start(1, "Guarded", 1800, -1);
        Frames(c.frame);
        // A bomb's start reaches the card before its task counts as running.
        card->LoseBonus(c.bomb);
        SetBomb(c.bomb);
        Frames(1);
        EXPECT_EQ((card->flags & CardInf::kCapturable) != 0, c.capturable);
        EXPECT_EQ((card->flags & CardInf::kBombGuard) != 0, c.guard);
        EXPECT_EQ(card->bonus == 0, !c.capturable);
        card->End();
    }
    // The guard goes with the bomb, and a card started during a bomb has it.
    SetBomb(true);
    card->Start(1, "During a bomb", 1800, -1);
    EXPECT_TRUE(card->flags & CardInf::kBombGuard);
    Frames(1);
    EXPECT_TRUE(card->flags & CardInf::kBombGuard);
    SetBomb(false);
    Frames(1);
    EXPECT_FALSE(card->flags & CardInf::kBombGuard);
}

TEST_F(CardTest, HistoryReachesOnlyKnownCardsAndNotDuringAReplay) {
    struct Case {
        int id;
        bool replay;
        bool counted;
    };
    const Case cases[] = {
        {0, false, true},   {39, false, true}, {-1, false, false},
        {40, false, false}, {12, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        history = RecordingHistory{};
        cardHooks_.replay = c.replay;
        card->Start(c.id, "Card", 1800, -1);
        card->End();
        EXPECT_EQ(history.attempts.size(), c.counted ? 1u : 0u);
        EXPECT_EQ(history.captures.size(), c.counted ? 1u : 0u);
    }
}

TEST_F(CardTest, HistoryTextShowsCapturesAttemptsAndMastery) {
    struct Case {
        int captures, attempts;
        const char* text;
    };
    const Case cases[] = {
        {3, 7, "03/07"},   {0, 0, "00/00"},      {40, 150, "40/99+"},
        {99, 99, "99/99"}, {100, 120, "MASTER"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CardInf::HistoryText({c.captures, c.attempts}), c.text);
    }
}

TEST_F(CardTest, AStartDuringACardEndsTheFirstWithoutAward) {
    card->Start(1, "First", 1800, -1);
    card->Start(2, "Second", 1800, -1);
    EXPECT_TRUE(card->IsActive());
    EXPECT_EQ(cardHooks_.score, 0);
    EXPECT_TRUE(history.captures.empty());
    EXPECT_EQ(history.attempts, (std::vector<int>{1, 2}));
    EXPECT_STREQ(card->name, "Second");
}

TEST_F(CardTest, ClockRoundsToTheFrameGridAndCapsTheSeconds) {
    struct Case {
        double seconds;
        int32_t value;
    };
    const Case cases[] = {
        {12.34, 1234}, {0.0, 0}, {1.0, 100}, {2.5, 250}, {1000.0, 99999}, {-3.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(CardInf::ClockValue(c.seconds), c.value);
    }
}

TEST_F(CardTest, TheClockFillsOneReplaySlotPerCardWithinTheHeader) {
    // Recording: the clock starts on the tick after the start and stops on
    // the tick after the end.
    for (int n = 0; n < CardHooks::kClockSlots + 3; ++n) {
        cardHooks_.now = 100.0 * n;
        card->Start(1, "Timed", 1800, -1);
        cardTickRealTime();
        cardHooks_.now += 12.34;
        card->End();
        cardTickRealTime();
        cardTickRealTime();
    }
    ASSERT_EQ(cardHooks_.stored.size(), static_cast<size_t>(CardHooks::kClockSlots));
    for (int n = 0; n < CardHooks::kClockSlots; ++n) {
        EXPECT_EQ(cardHooks_.stored[static_cast<size_t>(n)], std::make_pair(n, 1234));
    }

    // Playing back: the value comes from the replay.
    CardInf::DeleteForSide(0);
    card = CardInf::Create(0);
    ASSERT_NE(card, nullptr);
    cardHooks_ = RecordingCardHooks{};
    cardHooks_.replay = true;
    card->Start(1, "Played", 1800, -1);
    cardTickRealTime();
    card->End();
    cardTickRealTime();
    EXPECT_EQ(card->clockValue, cardHooks_.replayValue);
    EXPECT_TRUE(cardHooks_.stored.empty());
}

TEST_F(CardTest, NamesAreUnscrambledCutAndBoundedByTheBuffer) {
    struct Case {
        std::string name;
        std::string expected;
    };
    // A byte equal to the key scrambles to 0 and must still come back.
    const std::string keyByte(1, static_cast<char>(ecl::kNameKey));
    const Case cases[] = {
        {"Star Sign \"Night Sky\"", "Star Sign \"Night Sky\""},
        {keyByte + "abc", keyByte + "abc"},
        {"", ""},
        {std::string(100, 'x'), std::string(63, 'x')},
        {std::string(300, 'y'), std::string(63, 'y')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        const std::vector<uint8_t> field = eclScrambledField(c.name);
        EXPECT_EQ(cardUnscrambleName(field.data() + 4, field.size() - 4), c.expected);
    }
    EXPECT_EQ(cardUnscrambleName(nullptr, 0), "");
    EXPECT_EQ(cardCountByRank(0), 10);
    EXPECT_EQ(cardCountByRank(3), 10);
    EXPECT_EQ(cardCountByRank(4), 0);
}

// The program from its start on the demo data (its loading task makes the
// text file and the printer), a game launched as the title's Game Start
// launches it, and the text renderer over the null fonts (the IPA faces'
// sizes, a box per character).
class CardDemoTest : public ProgramRunWithFontsTest {
  protected:
    static constexpr int kDigitRect = 240;  // the digit style's '1'

    // Stage 1 running with its player; false when it never did.
    bool StartPlay() {
        if (!RunToTitle()) return false;
        g_gameState.SetPracticeCard(-1);
        g_gameState.SetStage(1);
        g_gameState.startSectionOverride = -1;
        g_mother.SetNextSceneRaw(kSceneGame);
        Frame();
        const auto guard = std::chrono::steady_clock::now() + kWorkerHangCap;
        // The set-up runs on the sub thread while the frames go on.
        while (g_mother.subThread.IsRunning()) {
            if (std::chrono::steady_clock::now() > guard || Frame() == 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return FramesUntil(
            [] {
                return g_gameTask != nullptr && g_gameTask->GetStageClock() > 0 &&
                       gameGetPlayer(0) != nullptr;
            },
            600);
    }
    // The first and last texel columns holding text or outline in the name's
    // area of the text texture; -1, -1 when none do.
    std::pair<int, int> NameColumns(SprtInf* name) const {
        const plat::Image& img =
            device->Find(manager->GetTexture(name->GetSprtData()->textureId))->pixels;
        int first = -1, last = -1;
        for (int y = name->texelRect[1]; y < name->texelRect[3]; ++y) {
            for (int x = name->texelRect[0]; x < name->texelRect[2]; ++x) {
                if ((img.At(x, y) >> 24) == 0) continue;
                if (first < 0 || x < first) first = x;
                last = std::max(last, x);
            }
        }
        return {first, last};
    }
};

// Each of the demo boss's cards shows its whole name, outline and all,
// inside the area its banner shows, right-aligned against the area's end;
// a bonus lost to a bomb shows its mark where the bonus's digits stood, and
// as the card ends its two times stand inside the box behind them.
TEST_F(CardDemoTest, TheNamesShowWholeAndALostBonusItsMarkAndTheEndItsTimesInTheirBox) {
    ASSERT_TRUE(StartPlay());
    EnemyArgInf args;
    args.position = {0.0f, 96.0f, 0.0f};
    args.life = kDemoBossLife;
    ASSERT_NE(gameGetEnemyCtrl(0)->Spawn(kDemoBossFunction, args, nullptr), nullptr);
    CardInf* card = gameGetCard(0);
    ASSERT_NE(card, nullptr);
    // The boss declares the first card; the second as it would once the
    // first ends (the longer name starts further left).
    int before = -1;
    for (const char* name : {kDemoCardName, kDemoCard2Name}) {
        SCOPED_TRACE(name);
        if (name == kDemoCard2Name) {
            card->End();
            card->Start(kDemoCard2Id, kDemoCard2Name, kDemoCard2Frames, 0);
        }
        ASSERT_TRUE(FramesUntil([card] { return card->IsActive(); }, 60));
        ASSERT_STREQ(card->name, name);
        SprtInf* banner = card->banner[1].GetSprt();
        ASSERT_NE(banner, nullptr);
        ASSERT_TRUE(FramesUntil(
            [&] {
                const int first = NameColumns(banner).first;
                return first >= 0 && first != before;
            },
            30))
            << "the name was never printed";
        const auto [first, last] = NameColumns(banner);
        before = first;
        EXPECT_GT(first, banner->texelRect[0]) << "the name's start is cut";
        EXPECT_LT(last, banner->texelRect[2] - 1) << "the name's end is cut";
        EXPECT_GE(last, banner->texelRect[2] - 8) << "not against the area's end";
    }

    // A bomb once the card's first second is over costs the bonus.
    for (int f = 0; f < 70; ++f) Frame();
    Keys(kButtonBomb);
    ASSERT_TRUE(FramesUntil([card] { return (card->flags & CardInf::kCapturable) == 0; }, 10));
    Keys(0);
    Frame();
    const AsciiInf& printer = *g_ascii;
    const AsciiEntryInf* mark = nullptr;
    for (int i = 0; i < printer.QueuedCount(); ++i)
        if (std::string(printer.Entry(i).text) == "$") mark = &printer.Entry(i);
    ASSERT_NE(mark, nullptr);
    const float scale = g_app.GetRenderScale();
    const int rect = 287;  // the letter styles' '$'
    const SprtDataInf& glyph = printer.GetAnmGroup()->sprites[rect];
    // From its place to where the bonus's eight digits (7 apart from x 266)
    // end, and tall as a letter.
    EXPECT_FLOAT_EQ(mark->x / scale + glyph.width / scale, 266.0f + 8 * 7.0f);
    EXPECT_FLOAT_EQ(glyph.height / scale, 10.0f);

    // The card ends without its bonus: the panel shows its time and the
    // best time over a box (the result's sprite).
    card->End();
    for (int f = 0; f < 3; ++f) Frame();
    FrontInf* front = FrontInf::GetInstance();
    ASSERT_NE(front, nullptr);
    ASSERT_EQ(front->cardTimerShown, 1);
    FVector corners[4];
    SprtInf* result = front->cardResult.GetSprt();
    ASSERT_TRUE(result != nullptr && manager->CalcQuadCorners(result, corners));
    const float boxLeft = corners[0].x / scale, boxTop = corners[0].y / scale;
    const float boxRight = corners[3].x / scale, boxBottom = corners[3].y / scale;
    // The times' glyphs: the printer's digit style, drawn over the box.
    const uint32_t digits =
        manager->GetTexture(printer.GetAnmGroup()->sprites[kDigitRect].textureId).value;
    device->draws.clear();
    Frame();
    int glyphs = 0;
    float textTop = 1e9f, textBottom = -1e9f;
    for (const plat::NullDevice::DrawRecord& rec : device->draws) {
        if (rec.state.texture.value != digits || rec.format != plat::VertexFormat::C) continue;
        for (int q = 0; q + 6 <= rec.vertexCount; q += 6) {
            const plat::VertexC tl = rec.Vertex<plat::VertexC>(q);
            const plat::VertexC br = rec.Vertex<plat::VertexC>(q + 5);
            const float left = tl.x / scale, top = tl.y / scale;
            const float right = br.x / scale, bottom = br.y / scale;
            // Only those over the playfield by the box: the first card's
            // bonus, still fading, and the boss's time lie higher, the side
            // panel's figures right of it.
            const float middle = (top + bottom) / 2;
            if (left >= 416.0f || middle < boxTop - 12.0f || middle > boxBottom + 12.0f) continue;
            ++glyphs;
            textTop = std::min(textTop, top);
            textBottom = std::max(textBottom, bottom);
            EXPECT_TRUE(left >= boxLeft && right <= boxRight && top >= boxTop &&
                        bottom <= boxBottom)
                << "a glyph at " << left << "," << top << " - " << right << "," << bottom
                << " outside the box " << boxLeft << "," << boxTop << " - " << boxRight << ","
                << boxBottom;
        }
    }
    // Seconds, point and hundredths with their "s", on both lines.
    EXPECT_GE(glyphs, 2 * 5);
    EXPECT_GE(textBottom - textTop, 30.0f) << "not both lines";
}

}  // namespace
