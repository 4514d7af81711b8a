// Spell cards: a boss's named attack with a time limit and a capture bonus
// that shrinks while it runs. One card task per play side keeps the one card
// that may run at a time: its banner and bonus display, the bonus and its
// decay, whether it can still be captured, the per-card history counters and
// a wall-clock timer of how long the card really took (replays record it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/func.h"
#include "core/mathutil.h"
#include "core/timer.h"
#include "sprite/sprtlib.h"

struct GameSideInf;
struct GameModuleRow;

// Attempts and captures of one card in one mode (0 normal play, 1 spell
// practice).
struct CardTally {
    int32_t captures = 0;
    int32_t attempts = 0;
};

// The per-card history kept by the score file. Ids reach it only inside
// 0..kCards-1. Both records (the current character's and the all-characters
// one) are kept alike by the owner; counters stop at kMaxCount. Until the
// score file exists the history is empty and counts nothing.
class CardHistory {
  public:
    static constexpr int kCards = 40;
    static constexpr int32_t kMaxCount = 99999;

    virtual ~CardHistory() = default;
    // A card starts: its name is stored and its attempts counted.
    virtual void CountAttempt(int /*id*/, int /*mode*/, const char* /*name*/) {}
    virtual void CountCapture(int /*id*/, int /*mode*/) {}
    // The current character's counters.
    virtual CardTally Tally(int /*id*/, int /*mode*/) { return {}; }
};

// The history in force (never null); null installs the empty one.
CardHistory& cardHistory();
void cardSetHistory(CardHistory* history);

// What a card asks of the modules around it; the defaults answer "no replay"
// and do nothing.
class CardHooks {
  public:
    // Card-time slots of a replay's stage header.
    static constexpr int kClockSlots = 20;

    virtual ~CardHooks() = default;
    virtual bool IsReplayPlaying() { return false; }
    // The side panel's two card indicators get interrupt n.
    virtual void InterruptCardIndicators(int /*n*/) {}
    // The side panel's notice: kind 0 the bonus won, 1 the card failed.
    virtual void Notice(int /*kind*/, int /*value*/) {}
    // Whether the current stage background draws its layers.
    virtual void ShowStageBackground(bool /*on*/) {}
    // The recording replay's card time at a slot of the current stage's
    // header, and the played replay's (false when it has none there).
    virtual void StoreClock(int /*slot*/, int32_t /*value*/) {}
    virtual bool LoadClock(int /*slot*/, int32_t* /*value*/) { return false; }
    // Score added for a captured card.
    virtual void AddScore(int64_t points);
    virtual void PlaySound(int id);
    virtual double Now();
};

CardHooks& cardHooks();
void cardSetHooks(CardHooks* hooks);

class CardInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 40;
    static constexpr int kDrawPriority = 12;
    static constexpr int kNameSize = 64;
    static constexpr int kNoDecayDuration = 300;
    static constexpr int kGuardFrames = 60;
    static constexpr int32_t kMaxBonus = 999999999;
    static constexpr int kMaxSeconds = 999;
    static constexpr double kFrameSeconds = 0.0167;
    static constexpr int kCutInSlots = 8;

    enum : uint32_t {
        kRunning = 0x1,
        kCapturable = 0x2,
        kBannerMoved = 0x4,
        kNoDecay = 0x8,
        kAuraGone = 0x10,
        kBombGuard = 0x20,
        kClockRunning = 0x40,
        kTimedOut = 0x80,
        kLowerBanner = 0x100,
        kKeepBackground = 0x200,
    };
    enum : int {
        kSoundStart = 33,
        kSoundCapture = 46,
        kSoundTimedOut = 69,
    };

    // Builds side n's card task and stores it in the side's slot; null when
    // memory runs out.
    static CardInf* Create(int side);
    static void DeleteForSide(int side);

    CardInf();
    ~CardInf() override;
    int Init(int side);

    // A card running already is ended first, without award.
    void Start(int id, const char* name, int duration, int bossRecord);
    void End();
    // A bomb or a miss: from frame 60 on the card can no longer be captured;
    // before that a bomb only sets the bomb guard. A starting bomb says so:
    // its task counts as running only once its start is done.
    void LoseBonus(bool bombStarting = false);
    // The boss's time ran out while the bonus decays.
    void TimedOut();
    void TickRealTime();
    bool IsActive() const { return flags & kRunning; }
    bool TestFlag7() const { return flags & kTimedOut; }
    bool TestFlag8() const { return flags & kLowerBanner; }
    void DeleteAura();

    int Calc();
    int Draw();

    // What the drawing prints after the bonus: the card's history.
    static std::string HistoryText(const CardTally& tally);
    // Seconds x 100 + hundredths of a measured duration on the frame grid.
    static int32_t ClockValue(double elapsed);

    SprtID cutIn{};
    SprtID banner[3] = {};
    uint32_t bannerGlyphs = 0;  // the printer's glyph file 0 and 2 were made from
    SprtID aura{};
    Timer timer{};
    char name[kNameSize] = {};
    int32_t cardId = 0;
    uint32_t flags = 0;
    int32_t bonus = 0;
    int32_t initialBonus = 0;
    int32_t duration = 0;
    int32_t clockIndex = 0;
    int32_t frameCount = 0;
    double clockStart = 0.0;
    int32_t clockValue = 0;
    FVector bannerPos{};
    int32_t side = 0;
    GameSideInf* sideRec = nullptr;

  private:
    void TearDown();
    void CreateBanner();
    void CreateBannerGlyphs();
    void CreateAura();
    void CreateBossSprites(int bossRecord);
    bool BombRunning() const;
    bool HasHistory() const { return cardId >= 0 && cardId < CardHistory::kCards; }
    int Mode() const;

    // Print jobs hold a weak handle, dropped once the task is gone.
    std::shared_ptr<CardInf*> self_;
};

// Cards of a difficulty rank (10 for ranks 0..3).
int cardCountByRank(int rank);

// Unscrambles a card name field of an enemy script (scrambled by the script
// builder with the same constants): at most 127 bytes, cut to 63.
std::string cardUnscrambleName(const uint8_t* data, size_t size);

// The game task's row: create, enable, disable, destroy; its create installs
// the program's card hooks and enemy hooks.
void cardFillModuleRow(GameModuleRow& row);

// Wall-clock step of side 0's spell-card task, once after every present;
// nothing when side 0 has no spell-card task.
void cardTickRealTime();
