/*
 * Runs one timed boss attack at a time for a play side and pays a bonus if the attack ends while
 * still capturable. Start resets the state and builds the sprites, Calc decays the bonus and moves
 * the banner, Draw prints the numbers, and End tears down and awards. What they share sits in the
 * flags word, the timer and the bonus. Sound, score, panel, background and replay are reached
 * through a replaceable hook object. The hooks used in play are defined at the end, and
 * cardFillModuleRow installs them before the task is built. A wall-clock step outside Calc watches
 * the running bit to time the card.
 */
#include "enemy/card.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "bullet/item.h"
#include "core/log.h"
#include "core/main.h"
#include "core/soundmgr.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "enemy/enemyhooks.h"
#include "game/background.h"
#include "game/front.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/replay.h"
#include "game/smallscore.h"
#include "game/stage.h"
#include "menu/stonemenu.h"
#include "player/bomb.h"
#include "player/player.h"
#include "script/ecl_format.h"
#include "sprite/ascii.h"
#include "sprite/effect.h"

namespace {

// Indexed by rank; Start multiplies the entry by the stage number, so stage 3 at rank 1 opens with
// 3 x 1000000 = 3000000. Start clamps the rank to 0..4, so the table must keep five entries.
constexpr int32_t kBonusPerStage[] = {500000, 1000000, 1500000, 2000000, 1000000};
constexpr int kNameBuffer = 128;
constexpr int kBannerMoveFrames = 120;
// Share of the remaining distance to the boss covered per Calc: from 100 away the aura is 95 away
// after one frame and 90.25 after two, if the boss stands still.
constexpr float kBannerEase = 0.05f;
constexpr int kAuraScript = 6;
constexpr int kFlashScript = 13;
constexpr int kTextBannerScript = 22;
constexpr int kCardsPerRank = 10;

CardHistory g_emptyHistory;
// Points at an object owned elsewhere, which has to stay alive until another is installed.
// g_cardHooks below follows the same rule.
CardHistory* g_history = &g_emptyHistory;
CardHooks g_defaultCardHooks;
CardHooks* g_cardHooks = &g_defaultCardHooks;

SprtGroupInf* EffectGroup(int side) {
    EffectInf* effects = gameGetEffectInf(side);
    return effects != nullptr ? effects->GetAnmGroup(EffectInf::kGroupEffect) : nullptr;
}

// Direct children of a sprite running one of two scripts get I2.
void SetChildTimes(SprtInf* parent, int duration) {
    // The list is circular with the parent's childHead as its end mark, so the walk stops on
    // reaching the head again. A null next means there is no list to walk.
    if (parent == nullptr || parent->childHead.next == nullptr) return;
    for (LinkInf<SprtInf*>* node = parent->childHead.next; node != &parent->childHead;
         node = node->next) {
        SprtInf* child = node->item;
        if (child != nullptr && (child->scriptNo == 4 || child->scriptNo == 5))
            child->vars[2] = duration;
    }
}

}  // namespace

CardHistory& cardHistory() {
    return *g_history;
}

void cardSetHistory(CardHistory* history) {
    g_history = history != nullptr ? history : &g_emptyHistory;
}

void CardHooks::AddScore(int64_t points) {
    g_gameState.AddScore(points);
}

void CardHooks::PlaySound(int id) {
    g_soundManager.PlaySE(id, 0);
}

double CardHooks::Now() {
    return appGetTime();
}

CardHooks& cardHooks() {
    return *g_cardHooks;
}

void cardSetHooks(CardHooks* hooks) {
    g_cardHooks = hooks != nullptr ? hooks : &g_defaultCardHooks;
}

int cardCountByRank(int rank) {
    return rank >= 0 && rank < 4 ? kCardsPerRank : 0;
}

// The field is cut to 127 bytes before it is unscrambled, which leaves the last buffer byte 0. The
// length is then searched within 63 bytes, so the result fits CardInf::name with its terminator
// even if no zero byte turns up.
std::string cardUnscrambleName(const uint8_t* data, size_t size) {
    uint8_t buffer[kNameBuffer] = {};
    const size_t n = std::min<size_t>(size, kNameBuffer - 1);
    if (data != nullptr) std::memcpy(buffer, data, n);
    ecl::ScrambleName(buffer, n);
    const size_t length = strnlen(reinterpret_cast<const char*>(buffer), CardInf::kNameSize - 1);
    return std::string(reinterpret_cast<const char*>(buffer), length);
}

// ---------------------------------------------------------------------------
// CardInf

CardInf* CardInf::Create(int side) {
    CardInf* card = taskCreate<CardInf>("card:615 CardInf", side);
    if (card == nullptr) return nullptr;
    // A side without a record still gets its task, but nothing is registered for it and
    // DeleteForSide then does nothing.
    if (GameSideInf* rec = g_gameState.elem48At(side)) rec->card.Set(card);
    return card;
}

void CardInf::DeleteForSide(int side) {
    if (GameSideInf* rec = g_gameState.elem48At(side)) rec->DeleteCard();
}

CardInf::CardInf() : self_(std::make_shared<CardInf*>(this)) {}

// The callbacks go first so that Calc and Draw can't run on a half-destroyed card, and dropping
// self_ makes queued print jobs give up. Sprites are deleted only while the sprite controller
// exists. The side's slot is cleared only if it still points here, so a card registered later
// keeps its place.
CardInf::~CardInf() {
    RemoveFuncs();
    self_.reset();
    if (g_sprtCtrl != nullptr) {
        cutIn.Delete();
        aura.Delete();
        for (SprtID& s : banner) s.Delete();
    }
    if (sideRec != nullptr && sideRec->card.Get() == this) sideRec->card.Clear();
}

int CardInf::Init(int sideIndex) {
    side = sideIndex;
    sideRec = g_gameState.elem48At(sideIndex);
    // Both callbacks are attached disabled; the module row's enable step turns them on, so a built
    // card doesn't run before that.
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&CardInf::Calc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&CardInf::Draw>::Call, this));
    timer.Set(0);
    return 0;
}

int CardInf::Mode() const {
    return g_gameState.IsSpellPractice() ? 1 : 0;
}

bool CardInf::BombRunning() const {
    const BombInf* bomb = gameGetBomb(0);
    return bomb != nullptr && bomb->IsActive();
}

// Shared by End and by a Start that cuts a running card short. It clears the running and guard
// bits but leaves kCapturable and kTimedOut, because End reads both after this call. The banner
// sprites get interrupt 1 rather than being deleted; the next CreateBanner or the destructor
// deletes them.
void CardInf::TearDown() {
    cardHooks().ShowStageBackground(true);
    for (SprtID& s : banner) s.Interrupt(1);
    flags &= ~(kRunning | kBombGuard);
    cutIn.Delete();
    cardHooks().InterruptCardIndicators(3);
    aura.Delete();
}

void CardInf::Start(int id, const char* cardName, int frames, int bossRecord) {
    // Scripts are meant to end a card first; one still running goes without award.
    if (IsActive()) TearDown();
    timer.Set(0);
    cardId = id;
    std::snprintf(name, sizeof name, "%s", cardName != nullptr ? cardName : "");
    // kKeepBackground is a starting value: CreateBossSprites replaces it from the boss record, and
    // a record index outside 0..1 leaves it set.
    flags |= kRunning | kCapturable | kKeepBackground;
    flags &= ~(kNoDecay | kAuraGone | kTimedOut);
    // Replays don't count, and ids outside 0..39 stay out of the history. The history gets the
    // card's own copy of the name, already cut to 63 characters.
    if (!cardHooks().IsReplayPlaying() && HasHistory())
        cardHistory().CountAttempt(cardId, Mode(), name);
    cardHooks().InterruptCardIndicators(2);
    flags &= ~kBombGuard;
    // A bomb already going when the card opens sets the guard at once; Calc drops it when the bomb
    // has stopped.
    if (BombRunning()) flags |= kBombGuard;
    frameCount = 1;
    // With this bit clear and the card running, the next TickRealTime takes a new start time.
    flags &= ~kClockRunning;
    CreateBanner();
    cardHooks().PlaySound(kSoundStart);
    duration = frames;
    // Needs duration, which is handed to the aura's child sprites, and sets bannerPos, which the
    // flash below uses as its place.
    CreateAura();
    const int stage = g_gameState.GetStage();
    const int rank = std::clamp(g_gameState.GetRank(), 0, 4);
    // Multiplied in 64 bits and clamped before narrowing, so an odd stage number can't overflow:
    // stage 4 at rank 3 gives 8000000, and a stage of 0 or less gives 0.
    const int64_t value = int64_t{stage} * kBonusPerStage[rank];
    initialBonus = bonus = static_cast<int32_t>(std::clamp<int64_t>(value, 0, kMaxBonus));
    if (SprtGroupInf* effects = EffectGroup(side)) {
        // The handle is local, so no later step of the card moves or interrupts this sprite.
        SprtID flash;
        effects->CreateSprite(&flash, "effect", kFlashScript, &bannerPos, 0.0f, -1);
    }
    CreateBossSprites(bossRecord);
}

// Parts 0 and 2 come from the printer's glyph file and part 1 is a text sprite chosen by side.
// Part 1 starts without its name: the posted job prints it and then sends interrupt 4. Without a
// printer the handles stay empty and the card still runs, with nothing drawn by Draw.
void CardInf::CreateBanner() {
    for (SprtID& s : banner) s.Delete();
    if (g_ascii == nullptr) return;
    CreateBannerGlyphs();
    if (SprtGroupInf* text = g_ascii->GetTextAnm())
        text->CreateSprt(&banner[1], "text", kTextBannerScript + side, -1);
    std::weak_ptr<CardInf*> weak = self_;
    // The job carries its own copies of the name and the sprite handle, so a later Start can
    // overwrite the card's fields without touching it. Card and sprite are both checked again when
    // it runs, as either may be gone. The name is passed as an argument, not as the format, so
    // percent signs in it print as they are.
    g_ascii->PostJob([weak, target = banner[1], text = std::string(name)]() mutable {
        if (weak.expired() || g_sprtCtrl == nullptr) return;
        SprtInf* sprite = target.GetSprt();
        if (sprite == nullptr) return;
        g_sprtCtrl->TextPrintfRight(nullptr, sprite, 0xFFFFFFu, 0xFF000000u, 4, 0, nullptr, {},
                                    "%s", text.c_str());
        target.InterruptNow(4);
    });
}

// The banner's parts made from the printer's glyph file.
void CardInf::CreateBannerGlyphs() {
    // Stored before the group is looked at: Calc compares this number with the printer's, so a
    // missing group isn't tried again on every frame. Callers have already checked g_ascii.
    bannerGlyphs = g_ascii->GlyphGeneration();
    if (SprtGroupInf* group = g_ascii->GetAnmGroup()) {
        group->CreateSprt(&banner[0], nullptr, 0, -1);
        group->CreateSprt(&banner[2], nullptr, 1, -1);
    }
}

void CardInf::CreateAura() {
    EnemyCtrlInf* ctrl = gameGetEnemyCtrl(side);
    EnemyInf* boss = ctrl != nullptr ? ctrl->GetBoss(0) : nullptr;
    // Starts on boss 0, or at the origin if there is none; from here Calc eases it after the boss.
    bannerPos = boss != nullptr ? boss->data.motion.position : FVector{};
    aura.Delete();
    if (SprtGroupInf* effects = EffectGroup(side)) {
        SprtInf* sprite = nullptr;
        effects->CreateSprite(&aura, "effect", kAuraScript, &bannerPos, 0.0f, -1, &sprite);
        SetChildTimes(aura.GetSprt(), duration);
    }
}

// Builds the card's own sprites from entry 0 or 1 of the stage row's bosses; another index leaves
// the card without them. Bit 0 of keepBackground decides whether Calc hides the stage background
// from frame 60 on.
void CardInf::CreateBossSprites(int bossRecord) {
    if (bossRecord < 0 || bossRecord > 1) return;
    const StageBossInf& r = stageCurrentRow()->bosses[bossRecord];
    EnemyCtrlInf* ctrl = gameGetEnemyCtrl(side);
    // Slots outside the enemies' animation table, or not loaded, give nothing.
    auto group = [ctrl](int slot) -> SprtGroupInf* {
        if (ctrl == nullptr || slot < 0 || slot >= kCutInSlots) return nullptr;
        return ctrl->GetAnmGroup(slot);
    };
    cutIn.Delete();
    if (SprtGroupInf* g = group(r.cardAnm)) g->CreateSprt(&cutIn, nullptr, r.cardScript, -1);
    if (r.keepBackground & 1) {
        flags |= kKeepBackground;
    } else {
        flags &= ~kKeepBackground;
    }
    if (SprtGroupInf* g = group(r.cardAnm2)) {
        SprtID second;
        g->CreateSprt(&second, nullptr, r.cardScript2, -1);
    }
}

// A card still capturable pays the bonus as it stands after decay, and the capture is counted
// under the same replay and id limits as the attempt. The timeout sound is separate from that
// choice: a card that timed out within its first 60 frames can still be capturable and then plays
// both sounds.
void CardInf::End() {
    if (!IsActive()) return;
    TearDown();
    if (flags & kCapturable) {
        cardHooks().AddScore(bonus);
        cardHooks().Notice(0, bonus);
        if (!cardHooks().IsReplayPlaying() && HasHistory())
            cardHistory().CountCapture(cardId, Mode());
        cardHooks().PlaySound(kSoundCapture);
    } else {
        cardHooks().Notice(1, 0);
    }
    if (flags & kTimedOut) cardHooks().PlaySound(kSoundTimedOut);
}

// At timer 59 a miss changes nothing and a bomb sets the guard; at 60 either one drops the bonus
// to 0 and ends the capture. Bonus and kCapturable must change together, since Calc decays a
// capturable bonus and would push a 0 below zero.
void CardInf::LoseBonus(bool bombStarting) {
    if (!IsActive()) return;
    if (timer.IsAtLeast(kGuardFrames)) {
        bonus = 0;
        flags &= ~(kCapturable | kBombGuard);
    } else if (bombStarting || BombRunning()) {
        flags |= kBombGuard;
    }
}

// With kNoDecay set, running out of time isn't a failure and the card stays capturable. Otherwise
// the timeout is marked and LoseBonus applies its own 60-frame limit.
void CardInf::TimedOut() {
    if (!IsActive() || (flags & kNoDecay)) return;
    flags |= kTimedOut;
    LoseBonus();
}

void CardInf::DeleteAura() {
    flags |= kAuraGone;
    aura.Delete();
}

int CardInf::Calc() {
    if (!IsActive()) return kFuncNext;
    ++frameCount;
    // The printer's glyph file, and the banner parts made from it, are
    // replaced when the render scale changes: made again from the new one.
    if (g_ascii != nullptr && g_ascii->GlyphGeneration() != bannerGlyphs) {
        CreateBannerGlyphs();
        // The remade parts start afresh, so they need interrupt 3 again if the banner had moved;
        // the text part wasn't remade and kept its state.
        if (flags & kBannerMoved) {
            banner[0].Interrupt(3);
            banner[2].Interrupt(3);
        }
    }
    if (timer.IsAtLeast(kGuardFrames) && (flags & kKeepBackground) == 0)
        cardHooks().ShowStageBackground(false);
    // A limit of 300 frames or less leaves no time to decay over; a lost
    // bonus stays at 0.
    if (timer.IsAtLeast(kNoDecayDuration) && (flags & kNoDecay) == 0 &&
        (flags & kCapturable) != 0 && duration > kNoDecayDuration) {
        // Spreads two thirds of the opening bonus over the frames after 300, cutting the rest to
        // tens. With 2000000 and a limit of 1800, (2000000 - 666666) / 1500 = 888, so 2000000 goes
        // to 1999112 and is cut to 1999110. The test on duration also keeps the divisor above 0.
        bonus -= (initialBonus - initialBonus / 3) / (duration - kNoDecayDuration);
        bonus -= bonus % 10;
    }
    timer.Tick();
    // The limits for leaving and returning lie 32 apart, so a player hovering at the edge doesn't
    // make the banner jump back and forth: it moves at y below 96 and returns above 128, or above
    // 352 and below 320 for the lower banner. Without a player y is 240, which counts as out of
    // the way in both cases.
    if (timer.IsAtLeast(kBannerMoveFrames)) {
        PlayerInf* player = gameGetPlayer(side);
        const float y = player != nullptr ? player->GetPos()->y : 240.0f;
        const bool lower = flags & kLowerBanner;
        if ((flags & kBannerMoved) == 0) {
            if ((!lower && y < 96.0f) || (lower && y > 352.0f)) {
                for (SprtID& s : banner) s.Interrupt(3);
                flags |= kBannerMoved;
            }
        } else if ((!lower && y > 128.0f) || (lower && y < 320.0f)) {
            for (SprtID& s : banner) s.Interrupt(2);
            flags &= ~kBannerMoved;
        }
    }
    EnemyCtrlInf* ctrl = gameGetEnemyCtrl(side);
    if (EnemyInf* boss = ctrl != nullptr ? ctrl->GetBoss(0) : nullptr) {
        bannerPos += (boss->data.motion.position - bannerPos) * kBannerEase;
        aura.SetOffset(bannerPos);
    }
    if (!BombRunning()) flags &= ~kBombGuard;
    return kFuncNext;
}

// Captures are tested first, then attempts: 5 of 12 reads 05/12, 7 of 140 reads 07/99+, and from
// 100 captures on the word replaces the counts.
std::string CardInf::HistoryText(const CardTally& tally) {
    char text[32];
    if (tally.captures >= 100) {
        std::snprintf(text, sizeof text, "MASTER");
    } else if (tally.attempts >= 100) {
        std::snprintf(text, sizeof text, "%.2d/99+", tally.captures);
    } else {
        std::snprintf(text, sizeof text, "%.2d/%.2d", tally.captures, tally.attempts);
    }
    return text;
}

// The text takes the alpha of banner part 2, so both fade together, and nothing is printed once
// that sprite is gone. The printer is shared, so style, layer and alpha are put back at the end.
int CardInf::Draw() {
    if (!IsActive() || g_ascii == nullptr) return kFuncNext;
    SprtInf* third = banner[2].GetSprt();
    if (third == nullptr) return kFuncNext;
    g_ascii->SetStyle(2);
    g_ascii->SetLayer(2);
    g_ascii->SetColorAlpha(static_cast<int>(third->GetAlpha()));
    if (flags & kCapturable) {
        g_ascii->Printf(FVector{266.0f, 37.0f, 0.0f}, "%8d", bonus);
    } else {
        g_ascii->Printf(FVector{282.0f, 37.0f, 0.0f}, "$");
    }
    // An id outside the history shows as 00/00.
    const CardTally tally = HasHistory() ? cardHistory().Tally(cardId, Mode()) : CardTally{};
    g_ascii->Printf(FVector{360.0f, 37.0f, 0.0f}, "%s", HistoryText(tally).c_str());
    g_ascii->SetStyle(0);
    g_ascii->SetLayer(0);
    g_ascii->SetColorAlpha(255);
    return kFuncNext;
}

// Rounds to the nearest multiple of 0.0167 s, then cuts to hundredths: 12.34 leaves a remainder of
// 0.0154, goes up to 12.3413 and returns 1234. The negated test also sends a NaN to 0. Seconds are
// capped at 999 before the cast, so the result is at most 99999.
int32_t CardInf::ClockValue(double elapsed) {
    if (!(elapsed > 0.0)) return 0;
    const double r = std::fmod(elapsed, kFrameSeconds);
    elapsed -= r;
    if (r >= kFrameSeconds / 2.0) elapsed += kFrameSeconds;
    const double whole = std::floor(elapsed);
    const int seconds = static_cast<int>(std::min<double>(whole, kMaxSeconds));
    const int hundredths = static_cast<int>((elapsed - whole) * 100.0);
    return seconds * 100 + hundredths;
}

// Compares the running bit with kClockRunning to find the two edges: a card that has begun takes a
// start time, and one that has ended gets its time worked out. A card that starts and ends between
// two calls leaves no time.
void CardInf::TickRealTime() {
    CardHooks& h = cardHooks();
    if (IsActive() && (flags & kClockRunning) == 0) {
        clockStart = h.Now();
        flags |= kClockRunning;
        return;
    }
    if (IsActive() || (flags & kClockRunning) == 0) return;
    clockValue = ClockValue(h.Now() - clockStart);
    flags &= ~kClockRunning;
    // Only a stopped clock takes a slot, and only the header's slots exist.
    if (clockIndex >= 0 && clockIndex < CardHooks::kClockSlots) {
        // Outside playback the measured time is stored; playback replaces it with the stored one,
        // or keeps the measurement if there is none. The index moves on either way, so recording
        // and playback stay on the same slots.
        if (!h.IsReplayPlaying()) {
            h.StoreClock(clockIndex, clockValue);
        } else {
            int32_t stored = 0;
            if (h.LoadClock(clockIndex, &stored)) clockValue = stored;
        }
        ++clockIndex;
    }
}

void cardTickRealTime() {
    if (CardInf* card = gameGetCard(0)) card->TickRealTime();
}

// ---------------------------------------------------------------------------
// The program's hooks

namespace {

// What the game's card reaches: the game task's replay mode, the current
// stage background, the replay header's card times and the panel's notices
// and card indicators.
class PlayCardHooks : public CardHooks {
  public:
    bool IsReplayPlaying() override { return g_gameTask != nullptr && g_gameTask->IsReplay(); }
    void Notice(int kind, int value) override {
        if (FrontInf* front = FrontInf::GetInstance()) front->Notice(kind, value);
    }
    void InterruptCardIndicators(int n) override {
        if (FrontInf* front = FrontInf::GetInstance()) front->InterruptCardIndicators(n);
    }
    void ShowStageBackground(bool on) override {
        if (BackGroundInf* bg = BackGroundInf::Get(0)) bg->ShowLayers(on);
    }
    void StoreClock(int slot, int32_t value) override {
        if (g_replay != nullptr) g_replay->StoreCardClock(slot, static_cast<uint32_t>(value));
    }
    // The slot is checked against the header's own array. On false, value is left alone, which
    // lets TickRealTime keep its measurement.
    bool LoadClock(int slot, int32_t* value) override {
        if (g_replay == nullptr || !g_replay->IsPlaying()) return false;
        const rpyfmt::StageHeader* h = g_replay->GetStageHeader(g_gameState.GetStage());
        if (h == nullptr || slot < 0 || slot >= static_cast<int>(std::size(h->cardClocks)))
            return false;
        *value = static_cast<int32_t>(h->cardClocks[slot]);
        return true;
    }
};

// What the game's enemies reach: bombs, dialogue, the spell card and the
// panel's boss displays. Stone enemies and weapons keep the defaults.
class PlayEnemyHooks : public EnemyHooks {
  public:
    bool IsBombActive(int side) override {
        const BombInf* bomb = gameGetBomb(side);
        return bomb != nullptr && bomb->IsActive();
    }
    bool IsMsgActive() override {
        const FrontInf* front = FrontInf::GetInstance();
        return front != nullptr && front->IsMsgActive();
    }
    bool IsCardActive(int side) override {
        const CardInf* card = gameGetCard(side);
        return card != nullptr && card->IsActive();
    }
    // Enemies get the raw CardInf flag word, so its bit values are shared with them; a side
    // without a card reads as 0.
    uint32_t CardFlags(int side) override {
        const CardInf* card = gameGetCard(side);
        return card != nullptr ? card->flags : 0;
    }
    void CardTimedOut(int side) override {
        if (CardInf* card = gameGetCard(side)) card->TimedOut();
    }
    void ShowBossClock(int /*side*/, int seconds, int hundredths) override {
        if (FrontInf* front = FrontInf::GetInstance()) front->SetBossTimer(seconds, hundredths);
    }
    void SetGaugeMark(int bossSlot, int mark, float fraction, int kind) override {
        if (FrontInf* front = FrontInf::GetInstance())
            front->SetGaugeMarker(bossSlot, mark, fraction, kind);
    }
    void SetMarkCount(int count) override {
        if (FrontInf* front = FrontInf::GetInstance()) front->SetMarkCount(count);
    }
    void ShowScorePopup(int side, const FVector& at, int points) override {
        if (SmallScoreInf* popups = gameGetSmallScore(side)) popups->Add(at, points, 0xFFFFFFFFu);
    }
};

// Items auto-collect during a bomb's first 60 frames and during dialogue;
// stone items are pictured from the stone menu's file.
class PlayItemHooks : public ItemHooks {
  public:
    bool IsBombFresh(int side) override {
        const BombInf* bomb = gameGetBomb(side);
        return bomb != nullptr && bomb->IsActiveBefore(kBombFreshFrames);
    }
    bool IsMsgActive() override {
        const FrontInf* front = FrontInf::GetInstance();
        return front != nullptr && front->IsMsgActive();
    }
    void AddPopup(int side, const FVector& at, int value, uint32_t colour) override {
        if (SmallScoreInf* popups = gameGetSmallScore(side)) popups->Add(at, value, colour);
    }
    SprtGroupInf* StoneGroup() override {
        const StoneMenuInf* menu = StoneMenuInf::GetInstance();
        return menu != nullptr ? menu->stoneGroup : nullptr;
    }

  private:
    static constexpr int kBombFreshFrames = 60;
};

}  // namespace

void cardFillModuleRow(GameModuleRow& row) {
    // The hook objects are static because the setters keep bare pointers to them after this call.
    // They are installed before Create, so the new card uses them from the start, and installing
    // them again for another side changes nothing.
    row.create = [](const GameBuildInf& b) {
        static PlayCardHooks cardHooksForPlay;
        static PlayEnemyHooks enemyHooksForPlay;
        static PlayItemHooks itemHooksForPlay;
        cardSetHooks(&cardHooksForPlay);
        enemySetHooks(&enemyHooksForPlay);
        itemSetHooks(&itemHooksForPlay);
        return CardInf::Create(b.side) != nullptr ? 0 : -1;
    };
    row.enable = [](int side) {
        if (CardInf* card = gameGetCard(side)) card->Enable();
    };
    // Disabling leaves the task and its fields in place; destroy is the step that deletes it.
    row.disable = [](int side) {
        if (CardInf* card = gameGetCard(side)) card->Disable();
    };
    row.destroy = [](int side) { CardInf::DeleteForSide(side); };
}
