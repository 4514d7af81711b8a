// The side panel proper: the score roll-up and the hi-score, the notices with
// the card bonus digits, the icon rows, the marks, the labels built when the
// panel is enabled, and the texts queued with the on-screen text printer.
#include <algorithm>
#include <cstdint>

#include "core/mother.h"
#include "game/front.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "player/player.h"
#include "sprite/ascii.h"

namespace {

constexpr int kPanelLayer = -1;  // the script's own layer
constexpr int kOverlayList = 4;
constexpr int kSeparatorScripts = 12;
constexpr int kMaxBonusShown = 99'999'999;  // eight digits
constexpr int kFirstStageRow = 1;

// Scales the colour's own alpha by alpha / 255 and leaves red, green and blue alone, so a
// half-transparent shadow stays in proportion as the panel fades: 0x80 at alpha 128 gives 128 *
// 128 / 255 = 64. The alpha passed in must lie in 0..255.
uint32_t WithAlpha(uint32_t argb, int alpha) {
    const uint32_t a = (argb >> 24) * static_cast<uint32_t>(alpha) / 255u;
    return (argb & 0x00FFFFFFu) | a << 24;
}

void Colours(AsciiInf& p, uint32_t colour, uint32_t shadow, int alpha) {
    p.SetColor(WithAlpha(colour, alpha));
    p.SetShadowColor(WithAlpha(shadow, alpha));
}

}  // namespace

// ---------------------------------------------------------------------------
// Score

void FrontInf::UpdateScore() {
    const uint64_t score = g_gameState.MainStatus().GetScore();
    // A real score below the shown one is taken over at once. Without this the unsigned
    // subtraction below would wrap to a huge gap.
    if (score < shownScore) shownScore = score;
    const uint64_t gap = score - shownScore;
    // A gap of 3200 gives a step of 100, so the roll-up takes 32 calls. As the gap shrinks the
    // fresh step shrinks too, which is why the larger earlier one is kept. The cap at the gap
    // prevents overshooting and gives 0 when nothing is left to add.
    const uint64_t step = std::clamp<uint64_t>(gap / 32, 1, kMaxRollStep);
    // The step keeps its size until the shown score has caught up.
    rollStep = std::min(std::max(rollStep, step), gap);
    shownScore += rollStep;
    // Cleared on catching up, so the next gain gets a step sized to its own gap.
    if (shownScore >= score) rollStep = 0;
    // The hi-score follows the rolling shown score, not the real one, so both numbers climb
    // together on the panel.
    if (shownScore > g_gameState.GetHiScore()) {
        g_gameState.SetHiScore(shownScore);
        g_gameState.SetHiScoreDigit(g_gameState.GetStageCounter());
        // Once per game.
        if (!g_gameState.TestMode(GameStateInf::kModePanel)) Notice(kNoticeHiScore, 0);
        // Set after the test above, so later raises in the same game stay silent.
        g_gameState.SetMode(GameStateInf::kModePanel, 1);
    }
}

// Jumps straight to the real score with no roll-up. A hi-score below it is raised without a
// notice, and the once-per-game mode bit is left untouched.
void FrontInf::ResetScoreDisplay() {
    shownScore = g_gameState.MainStatus().GetScore();
    rollStep = 0;
    if (g_gameState.GetHiScore() < shownScore) g_gameState.SetHiScore(shownScore);
}

// ---------------------------------------------------------------------------
// Notices

void FrontInf::Notice(int kind, int value) {
    struct Row {
        int slot, script;
    };
    // Slot 0 holds the card results and kind 6, slot 1 the other three. A new notice replaces the
    // one in its own slot, while one from each slot can show together. An unknown kind returns
    // before anything is deleted.
    Row row{};
    switch (kind) {
        case kNoticeCardBonus: row = {0, 49}; break;
        case kNoticeCardFailed: row = {0, 50}; break;
        case kNoticeFullPower: row = {1, 51}; break;
        case kNoticeHiScore: row = {1, 52}; break;
        case kNoticeExtend: row = {1, 53}; break;
        case kNoticeSix: row = {0, 54}; break;
        default: return;
    }
    noticeSlots[row.slot].Delete();
    if (panelGroup != nullptr)
        panelGroup->CreateSprt(&noticeSlots[row.slot], "fronttr", row.script, kPanelLayer);
    if (kind == kNoticeCardBonus) {
        // A bonus past eight digits shows as eight nines.
        const int bonus = std::clamp(value, 0, kMaxBonusShown);
        int rest = bonus;
        bool shown = false;
        SprtGroupInf* ascii = asciiAnmGroup();
        // Walks from the ten-millions down to the units. Leading zeros are hidden, zeros after the
        // first non-zero digit are shown: 1,020 hides four digits and shows 1, 0, 2, 0. A bonus of
        // 0 hides all eight. The clamp above keeps rest / d within 0..9, so the sprite number
        // stays within the ten digit sprites.
        for (int i = 0, d = 10'000'000; i < 8; ++i, d /= 10) {
            SprtID& digit = bonusDigits[i];
            digit.Delete();
            if (ascii != nullptr) ascii->CreateSprt(&digit, nullptr, kBonusDigitScript + i, -1);
            digit.SetSprite(kDigitSprite + rest / d);
            shown = shown || rest / d != 0;
            if (shown) {
                digit.Show();
            } else {
                digit.Hide();
            }
            rest %= d;
        }
        for (int k = 0; k < 2; ++k) {
            SprtID& sep = bonusDigits[8 + k];
            sep.Delete();
            // Entry 8 is the millions separator, entry 9 the thousands one: 12,345 gets only the
            // second, 1,234,567 both. The old sprite is deleted before this test, so a smaller
            // bonus leaves no separator behind from a larger one.
            const bool wanted = k == 0 ? bonus > 999'999 : bonus >= 1'000;
            if (!wanted || ascii == nullptr) continue;
            ascii->CreateSprt(&sep, nullptr, kSeparatorScripts + k, -1);
            sep.SetSprite(kSeparatorSprite);
        }
    }
    if (kind == kNoticeCardBonus || kind == kNoticeCardFailed) {
        // The flag and the result sprite belong together: the card times are drawn only while both
        // last, and CalcPanel and DrawCardTimer drop the flag once the sprite is gone.
        cardTimerShown = 1;
        cardResult.Delete();
        if (panelGroup != nullptr)
            panelGroup->CreateSprt(&cardResult, "fronttr", kCardResultScript, kPanelLayer);
    }
}

// ---------------------------------------------------------------------------
// Icon rows

void FrontInf::UpdateRow(SprtID* icons, int count, int pieces, int max) {
    // An empty first ID means the row has not been built yet, so early calls do nothing.
    if (icons[0].id == 0) return;
    max = std::clamp(max, 0, kIcons);
    // Each slot beyond the maximum shifts the whole row by 28: a maximum of 5 gives 56, a maximum
    // of 7 no shift.
    const FVector shift{static_cast<float>((kIcons - max) * 28), 0.0f, 0.0f};
    for (int i = 0; i < kIcons; ++i) icons[i].SetOffset(shift);
    // With count 2, pieces 1 and max 5, icons 0 and 1 get interrupt 2, icon 2 shows piece level 1,
    // icons 3 and 4 get interrupt 3, and icons 5 and 6, beyond the maximum, get 5. When count
    // reaches max there is no icon left for the pieces.
    const int full = std::clamp(count, 0, max);
    int i = 0;
    for (; i < full; ++i) icons[i].Interrupt(2);
    // The first icon that is not full shows the pieces at once; three make a
    // whole one.
    if (i < max) icons[i++].InterruptLevel(std::clamp(pieces, 0, 2));
    for (; i < max; ++i) icons[i].Interrupt(3);
    for (; i < kIcons; ++i) icons[i].Interrupt(5);
}

void FrontInf::InterruptCardIndicators(int n) {
    for (SprtID& s : cardIndicators) s.Interrupt(n);
}

void FrontInf::UpdateLifeRow(int count, int pieces, int max) {
    UpdateRow(lifeIcons, count, pieces, max);
}

void FrontInf::UpdateBombRow(int count, int pieces, int max) {
    UpdateRow(bombIcons, count, pieces, max);
}

// ---------------------------------------------------------------------------
// Set-up, the frame's steps and the tear-down

void FrontInf::BuildPanel() {
    if (panelGroup == nullptr) return;
    if (!panelFrame.Exists()) {
        panelGroup->CreateSprtEx(&panelFrame, "fronttr", kFrameScript, nullptr, 0.0f, kPanelLayer,
                                 kOverlayList);
    }
    // The first life icon stands for both rows, since they are created in the same loop.
    if (lifeIcons[0].id == 0) {
        for (int i = 0; i < kIcons; ++i) {
            panelGroup->CreateSprt(&lifeIcons[i], "fronttr", kLifeIconScript + i, kPanelLayer,
                                   &lifeIconSprts[i]);
            panelGroup->CreateSprt(&bombIcons[i], "fronttr", kBombIconScript + i, kPanelLayer,
                                   &bombIconSprts[i]);
        }
    }
    for (int k = 0; k < 2; ++k) {
        if (!cardIndicators[k].Exists())
            panelGroup->CreateSprt(&cardIndicators[k], "fronttr", kCardIndicatorScript + k,
                                   kPanelLayer);
    }
    PlayerStatusInf& st = g_gameState.MainStatus();
    UpdateLifeRow(st.GetLives(), st.GetLifePieces(), st.GetMaxLives());
    UpdateBombRow(st.GetBombs(), st.GetBombPieces(), st.GetMaxBombs());
    if (g_mother.GetNextScene() != kSceneNoLogo && !g_gameState.IsDemo() &&
        !g_gameState.IsSpellPractice())
        ShowMusicTitle(1);
    const bool replay = g_gameTask != nullptr && g_gameTask->IsReplay();
    if (g_gameState.GetStage() == kFirstStageRow && !replay && g_gameState.GetStageCounter() == 0) {
        // The collect line's hint, 80 half-pixels above the line.
        SprtID hint;
        // The ID is local, so the panel keeps no handle on the hint after placing it here.
        panelGroup->CreateSprt(&hint, "fronttr", kCollectHintScript, kPanelLayer);
        const PlayerInf* player = gameGetPlayer(0);
        const float line = player != nullptr ? player->GetCollectLineY() : 0.0f;
        // The line's y is doubled to get half-pixels: a line at 128 gives 256 - 80 = 176. Without
        // a player the line counts as 0.
        hint.SetOffset(FVector{0.0f, line * 2.0f - 80.0f, 0.0f});
    }
    const int rank = g_gameState.GetRank();
    if (g_mother.GetGameStartArg() != 0) {
        startLabel.Delete();
        panelGroup->CreateSprt(&startLabel, "fronttr", kStartLabelScript + rank, kPanelLayer);
        startLabel.Interrupt(3);
        if (frontHooks().startStoneGauge) frontHooks().startStoneGauge();
    }
    rankLabel.Delete();
    panelGroup->CreateSprt(&rankLabel, "fronttr", kRankLabelScript + rank, kPanelLayer);
    charaLabel.Delete();
    panelGroup->CreateSprt(&charaLabel, "fronttr", kCharaLabelScript + g_gameState.GetChara(),
                           kPanelLayer);
    // Marks still on screen from before are sent away by the next CalcPanel, which compares them
    // with this count.
    markCount = 0;
}

void FrontInf::CalcPanel() {
    if (cardTimerShown && !cardResult.Exists()) cardTimerShown = 0;
    // SetMarkCount only stores a number; the sprites are brought into line with it here. Going
    // from 5 to 3 sends marks 3 and 4 away, and a rise creates the missing ones.
    for (int i = 0; i < kMarks; ++i) {
        if (i < markCount && !marks[i].Exists()) {
            if (panelGroup != nullptr)
                panelGroup->CreateSprt(&marks[i], "fronttr", kMarkScript + i, kPanelLayer);
        } else if (i >= markCount && marks[i].Exists()) {
            marks[i].Interrupt(1);
            // Forgetting the ID at once means the interrupt is sent a single time, and the slot
            // can take a new mark even if the old sprite is still playing its exit.
            marks[i] = SprtID{};
        }
    }
}

void FrontInf::TearDownPanel() {
    startLabel.Delete();
    for (SprtID& d : bonusDigits) d.Delete();
    noticeSlots[0].Delete();
    noticeSlots[1].Delete();
    for (SprtID& m : marks) m = SprtID{};
    markCount = 0;
    panelFlags |= kTornDownBits;
}

// ---------------------------------------------------------------------------
// Texts

void FrontInf::DrawCardTimer() {
    if (!cardTimerShown) return;
    FrontHooks& h = frontHooks();
    // A missing hook counts as no running card, which also removes the result sprite.
    const int clock = h.cardClock ? h.cardClock() : -1;
    if (clock < 0) {
        cardTimerShown = 0;
        cardResult.Delete();
        return;
    }
    SprtInf* result = cardResult.GetSprt();
    if (result == nullptr) {
        cardTimerShown = 0;
        return;
    }
    AsciiInf& p = *g_ascii;
    // The times take the result sprite's alpha, so they fade in step with it.
    p.SetColorAlpha(static_cast<int>(result->GetAlpha()));
    p.SetLayer(2);
    p.SetStyle(4);
    // The clock counts 60 frames to the second: 754 frames print as 12 and 34 * 100 / 60 = 56, so
    // "12.56s". The fraction is drawn smaller and slightly lower.
    p.Printf(FVector{224.0f, 144.0f, 0.0f}, "%3d.", std::min(clock / 60, 999));
    p.SetScale(0.6f, 0.6f);
    p.Printf(FVector{268.0f, 150.0f, 0.0f}, "%.2ds", (clock % 60) * 100 / 60);
    const int second = h.cardSecondTime ? h.cardSecondTime() : -1;
    // Seconds x 100 + hundredths are split again, 1234 into 12 and 34. Without a second time the
    // row reads 999.99.
    const int seconds = second < 0 ? 999 : std::min(second / 100, 999);
    const int hundredths = second < 0 ? 99 : second % 100;
    p.SetColor((0xFF808080u & 0x00FFFFFFu) | (result->color & 0xFF000000u));
    p.SetScale(1.0f, 1.0f);
    p.Printf(FVector{224.0f, 160.0f, 0.0f}, "%3d.", seconds);
    p.SetScale(0.6f, 0.6f);
    p.Printf(FVector{268.0f, 166.0f, 0.0f}, "%.2ds", hundredths);
    // The printer is shared, so its settings go back to plain values before the panel's other
    // texts are queued.
    p.SetScale(1.0f, 1.0f);
    p.SetColor(0xFFFFFFFFu);
    p.SetStyle(0);
    p.SetLayer(0);
}

void FrontInf::DrawPanelTexts() {
    // This also covers DrawCardTimer, which uses the printer without testing it.
    if (g_ascii == nullptr) return;
    DrawCardTimer();
    AsciiInf& p = *g_ascii;
    SprtInf* first = lifeIcons[0].GetSprt();
    // The first life icon sets the alpha for the panel texts, so they fade with the icon row;
    // without it they are opaque.
    const int alpha = first != nullptr ? static_cast<int>(first->GetAlpha()) : 255;
    PlayerStatusInf& st = g_gameState.MainStatus();
    p.SetStyle(10);
    p.SetLayer(3);
    Colours(p, 0xFF000000u, 0xFFFFFFFFu, 255);

    p.SetAlign(2, 1);
    Colours(p, 0xFF707070u, 0x80FFFFFFu, alpha);
    p.PrintScore(FVector{620.0f, 42.0f, 0.0f}, static_cast<int64_t>(g_gameState.GetHiScore()),
                 g_gameState.GetHiScoreDigit());
    Colours(p, 0xFF001080u, 0xD0FFFFFFu, alpha);
    p.PrintScore(FVector{620.0f, 64.0f, 0.0f}, static_cast<int64_t>(shownScore),
                 g_gameState.GetStageCounter());

    p.SetAlign(1, 1);
    p.SetScale(0.6f, 0.6f);
    Colours(p, 0xFF000000u, 0xFFFFFFFFu, alpha);
    const int needed = st.GetNextExtendPieces();
    // A three-digit requirement moves the text 7 to the left to make room. From 999,999 up there
    // is no piece count to show, and dashes stand in.
    const float lifeX = needed >= 100 ? 569.0f : 576.0f;
    if (needed < 999'999) {
        p.PrintIntPadded(FVector{lifeX, 120.0f, 0.0f}, st.GetLifePieces(), 3, ' ');
        p.Printf(FVector{lifeX + 21.0f, 120.0f, 0.0f}, "/%d", needed);
    } else {
        p.Printf(FVector{lifeX, 120.0f, 0.0f}, "-/-");
    }
    p.PrintIntPadded(FVector{576.0f, 158.0f, 0.0f}, st.GetBombPieces(), 3, ' ');
    p.Printf(FVector{597.0f, 158.0f, 0.0f}, "/%d", PlayerStatusInf::kBombPiecesPerBomb);

    const int perLevel = st.GetPowerPerLevel();
    const int power = st.GetPower();
    Colours(p, 0xFF800000u, 0x80FFD0D0u, alpha);
    p.SetScale(1.0f, 1.0f);
    // Power is shown in levels with two decimals: with 100 per level, 345 prints "3." and then
    // "45". The level size must not be 0. The fraction is padded with zeros, so 305 reads 3.05.
    p.Printf(FVector{540.0f, 182.0f, 0.0f}, "%d.", power / perLevel);
    p.SetScale(0.6f, 0.6f);
    p.PrintIntPadded(FVector{560.0f, 189.0f, 0.0f}, power % perLevel * 100 / perLevel, 2, '0');
    p.SetScale(1.0f, 1.0f);
    p.Printf(FVector{574.0f, 182.0f, 0.0f}, "/%d.", st.GetMaxPower() / perLevel);
    p.SetScale(0.6f, 0.6f);
    p.Printf(FVector{606.0f, 189.0f, 0.0f}, "00");

    const int rate = st.GetPointRate();
    const int scale = st.GetPointRateScale();
    Colours(p, 0xFF701070u, 0x80F0C0F0u, alpha);
    p.SetScale(1.0f, 1.0f);
    p.SetAlign(2, 1);
    // Split like the power, with the rate's own scale as the divisor, which must not be 0: a rate
    // of 150 on a scale of 100 gives "1." and "50".
    p.Printf(FVector{608.0f, 204.0f, 0.0f}, "%d.", rate / scale);
    // The fraction under the power's: right after the point (the right
    // alignment counts the '.' a whole digit wide), ending at the margin
    // the values above keep.
    p.SetAlign(1, 1);
    p.SetScale(0.6f, 0.6f);
    p.PrintIntPadded(FVector{606.0f, 211.0f, 0.0f}, rate % scale * 100 / scale, 2, '0');

    p.SetAlign(1, 1);
    p.SetScale(1.0f, 1.0f);
    p.SetColor(0xFFFFFFFFu);
    p.SetShadowColor(0xFF000000u);
    p.SetStyle(0);
    p.SetLayer(0);
}

// Each call looks the panel up when it runs and does nothing without one, so the table can be
// filled before the panel exists and stays usable after it is destroyed.
void frontFillGameCalls(GameCalls& c) {
    c.updateScore = [] {
        if (FrontInf* f = FrontInf::GetInstance()) f->UpdateScore();
    };
    c.noticeLeave = [] {
        if (FrontInf* f = FrontInf::GetInstance()) f->NoticeLeave();
    };
    c.markPanelAllClear = [] {
        if (FrontInf* f = FrontInf::GetInstance()) f->SetAllClear();
    };
}
