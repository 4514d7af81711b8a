// The title scene's task: loads the title sprites on a thread of its own,
// plays the title music and runs one state machine for the main menu and the
// game start screens (difficulty, character, stones).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/func.h"
#include "core/thread.h"
#include "core/timer.h"
#include "menu/menucursor.h"
#include "menu/musicroom.h"
#include "menu/nameentry.h"
#include "menu/replaylist.h"
#include "menu/titlewave.h"
#include "sprite/sprtlib.h"

// Kept for the whole run, outside the task.
struct TitleRunInf {
    // 0 first title of the run, 1 normal, 2 back from a replay of the list,
    // 3 back from a game (only the switch back to the menu sets it).
    int entryMode = 0;
    int lastDifficulty = 1;
    int lastCharacter = 0;
    int lastShotType = 0;
    int lastReplay = 0;
    int lastAchievement = 0;
};
extern TitleRunInf g_titleRun;

class TitleInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 11;
    static constexpr int kDrawPriority = 89;
    static constexpr int kTitleSlot = 11;
    static constexpr int kVersionSlot = 12;
    static constexpr const char* kTitleFile = "titletr.anm";
    static constexpr const char* kVersionFile = "title_v_tr.anm";
    static constexpr const char* kGroupName = "titletr";
    static constexpr const char* kTitleMusic = "qelo_01";
    static constexpr int kSprites = 139;
    // Sprites of the title's file several screens show.
    static constexpr int kSpriteLogo = 0;
    static constexpr int kSpriteDifficultyBase = 64;
    static constexpr int kSpriteStones = 72;
    static constexpr int kDifficulties = 4;
    static constexpr int kShotTypes = 8;
    static constexpr int kBackdropScript = 19;  // of the text file's group
    static constexpr int kMusicWait = 30;

    enum State : int {
        kStart = 0,
        kMainMenu = 1,
        kQuit = 2,
        kOptions = 3,
        kDifficulty = 5,
        kCharacter = 6,
        kStones = 7,
        kStopMusic = 9,
        kPlayerDataMenu = 10,
        kRecords = 11,
        kReplayList = 12,
        kStopMusic2 = 13,
        kMusicRoomScreen = 14,
        kRanking = 15,
        kReplaySave = 16,
        kManualState = 17,
        kAchievementList = 23,
    };
    enum Item : int {
        kGameStart = 0,
        kExtraStart = 1,
        kPractice = 2,
        kSpellPractice = 3,
        kReplay = 4,
        kPlayerData = 5,
        kMusicRoom = 6,
        kOption = 7,
        kManual = 8,
        kQuitItem = 9,
        kItems = 10,
    };
    static constexpr const char* kItemTexts[kItems] = {
        "Game Start", "Extra Start", "Practice", "Spell Practice", "Replay",
        "Player Data", "Music Room", "Option",   "Manual",         "Quit"};
    static constexpr uint32_t kMusicPending = 1u << 0;
    static constexpr uint32_t kFirstTitle = 1u << 1;

    // Scene 4: the task with its loader running; null when memory runs out.
    static TitleInf* Create();
    TitleInf();
    ~TitleInf() override;
    int Init();
    void Enable() override;

    void SetState(int n);
    void SetSubState(int n);
    int GetState() const { return state; }
    int GetSubState() const { return subState; }
    // Whether a screen that takes a name is up: the ranking's entry or the
    // replay saving (its slots and name).
    bool TakingName() const { return state == kRanking || state == kReplaySave; }

    // The title sprite table.
    void CreateSprite(int i);
    bool IsSpriteAlive(int i);
    void CloseSprite(int i);
    void InterruptSprite(int i, int n);
    void InterruptSpriteNow(int i, int n);
    SprtID FindChild(int i, int id);

    int Calc();
    int Draw();

    // Whether the loader is done (the calculation runs).
    bool Ready() const { return ready_.load(std::memory_order_acquire); }

    SprtGroupInf* titleGroup = nullptr;
    SprtGroupInf* versionGroup = nullptr;
    int state = kStart;
    int previousState = kStart;
    int subState = 0;
    MenuCursorInf mainCursor;
    Timer stateTimer;
    SprtID sprites[kSprites] = {};
    SprtID backdrop{};
    TitleWaveInf wave;
    SprtID versionSprite{};
    int musicWait = 0;
    uint32_t flags = 0;
    Timer moveShake;
    Timer confirmFlash;
    int lastStoneMode = -1;
    int lastShotMark = -1;
    // Replay list, ranking entry and replay saving.
    MenuCursorInf pageCursor;
    NameEntryInf nameEntry;
    int noRank = 0;
    ReplayListInf replays;
    int selectedReplay = 0;
    int selectedStage = 0;
    // Player data and music room.
    MenuCursorInf difficultyCursor;
    int recordsMode = 0;  // 0 rankings, 1 spell cards, 2 achievements
    int shownAchievement = 0;
    std::unique_ptr<MusicRoomInf> musicRoom = std::make_unique<MusicRoomInf>();

  private:
    void LoaderMain();
    void RunMusic();
    void RunStart();
    void RunMainMenu();
    void RunDifficulty();
    void RunCharacter();
    void RunStones();
    void RunReplayList();
    void RunRanking();
    void RunReplaySave();
    bool RunNoticeGate();
    void RunManual();
    void RunOptions();
    void RunPlayerData();
    void RunRecords();
    void RunAchievements();
    void RunMusicRoom();
    void StartScan(bool slotsOnly);
    void StopScan();
    void StartTitleMusic();
    void DrawMainMenu();
    void DrawReplayList();
    void DrawRanking();
    void DrawReplaySave();
    void DrawRecords();
    void DrawAchievements();
    void DrawMusicRoom();
    void CreateBackdrop();
    void CloseBackdrop();
    void SaveScore();
    bool ClearFlag(int difficulty, int chara, int shotType);
    void SetCharacterLevel(int chara, int shotType);

    ThreadInf loader_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> failed_{false};
};

extern TitleInf* g_title;
