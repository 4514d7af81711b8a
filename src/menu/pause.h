// The in-game menu task: it watches the pause key and runs the menus shown
// over the frozen playfield: the pause menu, the end menu of a practice run
// or a replay, the game-over menu with its credits and the clear menu. From
// them the player resumes, continues, retries, returns to the title, saves
// the replay (slot list and name entry), or opens the manual or the options.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/func.h"
#include "core/timer.h"
#include "menu/menucursor.h"
#include "menu/nameentry.h"
#include "menu/replaylist.h"
#include "sprite/sprtlib.h"

struct GameModuleRow;
struct GameCalls;

// Screens the menu opens that live elsewhere. A null start means the screen
// is not there, and the menu comes back at once.
struct PauseHooks {
    std::function<void()> startManual;
    std::function<bool()> manualRunning;
    std::function<void()> startOptions;
    std::function<bool()> optionsRunning;
};
PauseHooks& pauseHooks();

class PauseInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 15;
    static constexpr int kDrawPriority = 95;
    static constexpr int kSlots = 25;
    static constexpr int kItems = 6;
    static constexpr int kPauseScript = 144;
    static constexpr int kPauseReplayScript = 145;
    static constexpr int kEndScript = 146;
    static constexpr int kGameOverScript = 147;
    static constexpr int kClearScript = 148;
    static constexpr int kBackdropScript = 82;  // of the text group
    // The backdrop's interrupts for the panel the lists stand on while they
    // take the menu's place (the slots, a name, the ranking), and the options
    // page with it (sized to its rows).
    static constexpr int kListPanelShown = 2;
    static constexpr int kListPanelGone = 3;
    static constexpr int kOptionsPanelShown = 4;
    static constexpr int kFadeScript = 3;
    static constexpr int kSoundOpen = 14;
    static constexpr uint32_t kRetryKey = 0x200000;
    static constexpr uint32_t kTitleKey = 0x10000;
    static constexpr const char* kGameOverMusic = "zobiq_08";
    static constexpr int kFirstFrames = 30;  // of a stage, before pausing works
    // The name entry's character grid.
    static constexpr float kNameGridX = 108.0f;
    static constexpr float kNameGridY = 320.0f;

    enum Kind : int { kClosed = 0, kPauseKind = 1, kGameOverKind = 2, kClearKind = 3 };
    enum Item : int { kResume = 0, kToTitle = 1, kSaveReplay = 2, kManual = 3, kOptions = 4,
                      kRetry = 5 };
    enum SubState : int {
        kOpenPause = 0,
        kOpenEnd = 1,
        kOpenGameOver = 2,
        kOpenClear = 3,
        kOpenClearPractice = 5,
        kMenu = 6,
        kConfirm = 7,
        kConfirmed = 8,
        kConfirmSave = 9,
        kSlotsOpening = 10,
        kSlotList = 11,
        kReplayName = 12,
        kManualOpen = 14,
        kRankingName = 15,
        kOptionsOpen = 16,
        kClosing = 18,
    };
    enum Mode : int { kModeMenu = 0, kModeSlots = 1, kModeName = 2, kModeClearBit = 4 };

    static PauseInf* Create();
    static PauseInf* GetInstance() { return instance_; }
    static void Delete();

    PauseInf();
    ~PauseInf() override;
    int Init();

    void OpenPauseMenu();
    void OpenEndMenu();
    // Adds the play time, then the end menu (or the title during playback).
    void OpenPracticeEndMenu();
    void OpenGameOverMenu();
    void OpenClearMenu();
    bool IsOpen() const { return kind != kClosed; }
    // Whether the ranking's name entry or the replay saving (its slots and
    // name) is up.
    bool TakingName() const {
        return kind != kClosed && (subState == kRankingName || (mode & 3) != kModeMenu);
    }

    int Calc();
    int Draw();

    Timer timer;
    Timer openTimer;
    MenuCursorInf cursor;
    NameEntryInf names{menu::kSoundCancel};
    SprtID menuSprite{};
    SprtID backdrop{};
    int kind = kClosed;
    int previousKind = kClosed;
    int subState = kOpenPause;
    int clearOpened = 0;
    int noRanking = 1;
    int quickKeysOff = 0;
    std::unique_ptr<ReplayEntryInf> slots[kSlots];  // null: an empty row
    float savedTimeScale = 1.0f;
    double savedMusicPosition = 0.0;
    std::string savedMusic;
    int mode = kModeMenu;
    SprtGroupInf* panelGroup = nullptr;

  private:
    void SetSubState(int n);
    void OpenKind(int newKind, int newSubState);
    void CreateMenuSprite(int script);
    void InterruptChildren(std::initializer_list<int> ids, int n);
    static std::span<const int> ItemChildren(int item);
    void DisableItems();
    void ShowCursor(int base);
    void PauseSound(bool withOpenSound);
    void CaptureBackdrop();
    void SetPaused(bool on);
    void WatchPauseKey();
    void OpenMenuItems();
    void OpenGameOverItems();
    // The ranking check of a game-over or clear menu: true when a place
    // waits for its name.
    bool RankingCheck();
    void RunRankingName();
    void DrawRanking();
    void ShowPlayOverlays(bool shown);
    void RunMenu();
    void ConfirmItem(int item);
    void RunConfirmation();
    void RunConfirmed();
    void OpenSlots();
    void RunSlots();
    void LeaveSlots();
    void RunReplayName();
    void SaveToSlot(int slot);
    void LoadSlots();
    // `panel`: the backdrop's interrupt that shows the screen's panel, or 0
    // for a screen that is opaque.
    void RunSubScreen(const std::function<void()>& start, const std::function<bool()>& running,
                      int panel = 0);
    void Close();
    void Continue();
    void Fade();
    bool PauseMenuInPlay() const;
    bool ContinuesUsed() const;
    bool ReplayPlaying() const;
    void DrawSlots();
    void DrawNameEntry();

    int confirmFrom = kConfirm;
    bool confirmedYes = false;
    int savedProfile = -1;  // the present-sleep profile the end menu replaced
    bool subScreenStarted = false;

    static inline PauseInf* instance_ = nullptr;
};

// The game's row (create, enable, disable, destroy) and its end-menu calls.
void pauseFillModuleRow(GameModuleRow& row, GameCalls& calls);
