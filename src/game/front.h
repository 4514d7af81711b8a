// The side panel task: the panel right of the playfield (score roll-up and
// hi-score, life and bomb icon rows, notices, marks, labels and texts), its
// dialogue side (the stage's dialogue file, the running dialogue, the music
// and stage-end requests of the enemy scripts, the stage logo and the
// dialogue banner) and the boss displays (boss time, ring gauges with their
// markers, name banner, enemy position marker).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/func.h"
#include "core/timer.h"
#include "game/msg.h"
#include "sprite/sprtlib.h"

struct GameCalls;
struct GameModuleRow;
struct LoadingModuleRow;
struct StageRowInf;

// The modules the panel reaches outside itself: the defaults reach the
// running card, the pause menu, the game task and the stone menu; tests
// replace single entries.
struct FrontHooks {
    // The running spell card's flags (bit 0 running, bit 7 ends in the
    // game-over menu, bit 8 screen half); 0 without a card.
    std::function<uint32_t()> cardFlags;
    std::function<bool()> pauseMenuOpen;
    std::function<void()> openGameOverMenu;
    std::function<void()> stageEnd;
    // The stone gauge panel starts (a fresh start of play) and, with the
    // panel, lets its sprites go.
    std::function<void()> startStoneGauge;
    std::function<void()> releaseStoneGauge;
    // The running card's frame clock, and its second time as seconds x 100 +
    // hundredths (-1: none).
    std::function<int()> cardClock;
    std::function<int()> cardSecondTime;
    // The name of the music now loaded ("" or null: none).
    std::function<const char*()> loadedMusic;
};
FrontHooks& frontHooks();
FrontHooks FrontProgramHooks();

class FrontInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 42;
    static constexpr int kDrawPriority = 58;
    static constexpr int kPanelDrawPriority = 52;
    static constexpr int kPanelSlot = 5;
    static constexpr int kLogoSlot = 6;
    static constexpr const char* kPanelFile = "fronttr.anm";
    static constexpr int kBannerScript = 48;
    static constexpr int kMarkerScript = 100;
    static constexpr int kBossNameScript = 150;
    static constexpr int kRingScript = 374;
    static constexpr int kGaugeMarkerScript = 377;
    static constexpr int kDigitScript = 2;  // of the on-screen text group; 3 the units
    static constexpr int kDigitSprite = 239;
    static constexpr int kNoLifeRing = 100000;
    // The panel proper.
    static constexpr int kFrameScript = 0;
    static constexpr int kLifeIconScript = 32;
    static constexpr int kBombIconScript = 40;
    static constexpr int kIcons = 7;
    static constexpr int kCollectHintScript = 57;
    static constexpr int kMarkScript = 58;
    static constexpr int kMarks = 10;
    static constexpr int kStartLabelScript = 69;
    static constexpr int kRankLabelScript = 75;
    static constexpr int kCardResultScript = 84;
    static constexpr int kCardIndicatorScript = 85;  // and 86
    static constexpr int kCharaLabelScript = 101;
    static constexpr int kBonusDigitScript = 4;  // of the on-screen text group; 12, 13 separators
    static constexpr int kSeparatorSprite = 253;
    static constexpr uint64_t kMaxRollStep = 578'910;
    static constexpr uint32_t kAllClearBit = 1u << 4;
    static constexpr uint32_t kTornDownBits = 7u << 5;
    enum NoticeKind : int {
        kNoticeCardBonus = 0,
        kNoticeCardFailed = 1,
        kNoticeFullPower = 2,
        kNoticeHiScore = 3,
        kNoticeExtend = 4,
        kNoticeSix = 6,
    };
    // panelFlags fields.
    static constexpr int kAlertShift = 1;
    static constexpr uint32_t kAlertMask = 3u << kAlertShift;
    static constexpr int kTimeStateShift = 9;
    static constexpr uint32_t kTimeStateMask = 3u << kTimeStateShift;
    enum : int { kTimeNormal = 0, kTimeNear = 1, kTimeHidden = 2 };

    struct GaugeMarker {
        float threshold = 0.0f;  // 0: none
        int value = 0;
    };
    struct Gauge {
        float shownFraction = 0.0f;
        float targetFraction = 0.0f;
        int life = 0;
        GaugeMarker markers[4];
        SprtID sprites[7];  // ring, its two parts, four markers
        int created = 0;
        int playerNear = 0;
    };

    static FrontInf* Create(const StageRowInf* row);
    static FrontInf* GetInstance();
    // Deletes the panel, if any.
    static void Destroy();

    FrontInf();
    ~FrontInf() override;
    // On the game task's sub thread: the panel file (preloaded into slot 5,
    // else loaded now), the stage files, the chain entries (off). 0 or -1.
    int Init(const StageRowInf* row);
    void Enable() override;
    void Disable() override;

    // The row's logo file into slot 6 and its dialogue file for side 0's
    // character and main stone, checked whole (a file kept from the game
    // before is taken instead). 0, or -1 (logged) when either fails.
    int LoadStageFiles(const StageRowInf* row);
    // A game task ends: the dialogue goes; restarting keeps the stage files
    // for the next task, otherwise they are released. Only a restart of play
    // (mode bit 0) keeps them: the game state has no "continue counted" bit.
    void ReleaseStageFiles();

    int Calc();
    int DrawPanel();
    // Drawing at priority 58: view 4, then side 0's kill chain refreshes and
    // queues its "hits" banner.
    int DrawChain();

    // The enemy scripts' entry: n >= 0 starts dialogue n (replacing any; a
    // number outside the file's table is ignored), -1 the boss music, -3 the
    // stage music, -2 the end of the stage's last dialogue.
    void StartMsg(int n);
    bool IsMsgActive() const { return msg_ != nullptr; }
    MsgInf* GetMsg() const { return msg_.get(); }
    const MsgFileInf& GetMsgFile() const { return msgFile_; }
    SprtGroupInf* GetAnm() const { return panelGroup; }
    SprtGroupInf* GetLogo() const { return logoGroup; }
    void ShowStageLogo();
    // Script 1 (stage) or 2 (boss) of the logo file: the music title.
    void ShowMusicTitle(int script);
    void ShowMsgBanner();
    void ClearMsgBanner();

    // The panel proper (its set-up is Enable).
    // Rolls the shown score toward the real one and raises the hi-score.
    void UpdateScore();
    void ResetScoreDisplay();
    void Notice(int kind, int value);
    void UpdateLifeRow(int count, int pieces, int max);
    void UpdateBombRow(int count, int pieces, int max);
    void SetMarkCount(int n) { markCount = std::clamp(n, 0, kMarks); }
    void SetAllClear() { panelFlags |= kAllClearBit; }
    // Interrupt n on both card indicators: 2 as a card starts, 3 as it ends.
    void InterruptCardIndicators(int n);
    // Interrupt 1 on notice slot 0 (a seamless next stage starts).
    void NoticeLeave() { noticeSlots[0].Interrupt(1); }

    // Boss displays.
    void SetBossTimer(int seconds, int hundredths);
    // boss 0..1, k 0..3; others are ignored.
    void SetGaugeMarker(int boss, int k, float threshold, int value);
    void ShowBossName();
    int TimeState() const { return static_cast<int>((panelFlags & kTimeStateMask) >> 9); }
    int AlertLevel() const { return static_cast<int>((panelFlags & kAlertMask) >> 1); }

    SprtID lifeIcons[kIcons] = {};
    SprtID bombIcons[kIcons] = {};
    SprtID timerDigits[2] = {};
    uint32_t timerGlyphs = 0;  // the printer's glyph file they were made from
    SprtInf* lifeIconSprts[kIcons] = {};
    SprtInf* bombIconSprts[kIcons] = {};
    SprtID enemyMarker{};
    SprtID bonusDigits[10] = {};
    SprtID noticeSlots[3] = {};
    SprtID marks[kMarks] = {};
    SprtID startLabel{};
    SprtID rankLabel{};
    SprtID charaLabel{};
    SprtID cardResult{};
    SprtID cardIndicators[2] = {};
    int cardTimerShown = 0;
    SprtID panelFrame{};
    uint64_t shownScore = 0;
    uint64_t rollStep = 0;
    int markCount = 0;
    int logosShown = 0;  // stage logos this panel showed
    SprtID bossName{};
    SprtID msgBanner{};
    Timer clock{};
    SprtGroupInf* logoGroup = nullptr;
    uint32_t panelFlags = 0;
    int bossSeconds = -1;
    int bossHundredths = 0;
    int lastBossSeconds = -1;
    Gauge gauges[3];
    SprtGroupInf* panelGroup = nullptr;
    // The priority-58 drawing entry (the task's own drawing entry is the panel's).
    funcChainInf* chainDrawEntry = nullptr;

  private:
    void BuildPanel();
    void CalcPanel();
    void TearDownPanel();
    void UpdateRow(SprtID* icons, int count, int pieces, int max);
    void CalcMarks();
    void DrawCardTimer();
    void DrawPanelTexts();
    void MakeTimerDigits();
    void CalcBossTime();
    void CalcGauges();
    void CalcEnemyMarker();
    void DropGaugeSprites(Gauge& g);
    bool BossTimeActive();

    const StageRowInf* row_ = nullptr;
    const char* msgName_ = nullptr;  // the stage table's name of msgFile_
    std::unique_ptr<MsgInf> msg_;
    MsgFileInf msgFile_;
};

// The panel's entries in the program's tables: the game task's row (create,
// resume = LoadStageFiles, enable, release = ReleaseStageFiles, destroy) and
// the loading task's preload of "fronttr.anm".
void frontFillModuleRow(GameModuleRow& row);
LoadingModuleRow frontLoadingRow();
// The game task's single calls into the panel: the score roll-up, the
// notice leaving at a seamless next stage, the all-clear mark.
void frontFillGameCalls(GameCalls& calls);
