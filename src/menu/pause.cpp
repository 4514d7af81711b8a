/*
 * Runs the menus that stand over a halted game: pause, end of play, game over and clear. An Open
 * method picks the kind and first sub-state, sets the game's paused flag and saves gameSpeed; Calc
 * then watches the pause key while closed and otherwise steps the sub-states in RunMenu, timed by
 * `timer`. A choice takes effect late: it stays in the cursor while the closing frames run, and
 * Close reads the current item to resume, continue, restart or return to the title. Whatever
 * starts a close must therefore leave the cursor on the intended item.
 */
#include "menu/pause.h"

#include <cstdio>

#include "core/log.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/pad.h"
#include "core/soundmgr.h"
#include "core/soundstream.h"
#include "game/front.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/replay.h"
#include "game/score.h"
#include "game/status.h"
#include "menu/manual.h"
#include "menu/pagegroup.h"
#include "menu/pausebackdrop.h"
#include "menu/menuinput.h"
#include "player/player.h"
#include "core/locktable.h"
#include "sprite/ascii.h"

namespace {

// Besides the opening, the slot list and the name entry ignore input for this long, and the name
// row slides into place over it.
constexpr int kPauseOpenFrames = 10;
constexpr int kPauseConfirmFrames = 20;
constexpr int kConfirmShown = 30;
constexpr int kCloseFrames = 12;
constexpr int kContinueLives = 2;
constexpr int kContinueBombs = 3;
constexpr int kContinuePowerLevels = 4;
constexpr float kPauseManualX = 32.0f;
// The slot list, and the row a name is typed on.
constexpr float kSlotsX = 48.0f;
constexpr float kSlotsY = 64.0f;
constexpr float kSlotStep = 15.0f;
constexpr float kNameRowY = 296.0f;
// Six characters at an advance of 9, so a name field starts at x 48 + 54 = 102.
constexpr float kSlotNameColumn = 6 * 9.0f;
// The sound queue runs at once when a menu opens; it never needs more passes.
constexpr int kQueuePasses = 64;

}  // namespace

PauseHooks& pauseHooks() {
    // Built on the first call, so other files can fill in their hooks whatever the start-up order.
    // The options pair stays unset until optionsFillPauseHooks runs, which RunSubScreen allows
    // for.
    static PauseHooks hooks = [] {
        PauseHooks h;
        h.startManual = [] {
            if (HelpInf* help = HelpInf::Create()) help->x = kPauseManualX;
        };
        // Running until it reports finished; then it goes.
        h.manualRunning = [] {
            HelpInf* help = HelpInf::GetInstance();
            if (help == nullptr) return false;
            if (!help->Finished()) return true;
            taskDelete(help);
            return false;
        };
        return h;
    }();
    return hooks;
}

PauseInf* PauseInf::Create() {
    return taskCreate<PauseInf>(MEM_TAG(PauseInf));
}

void PauseInf::Delete() {
    delete instance_;
}

PauseInf::PauseInf() {
    instance_ = this;
}

PauseInf::~PauseInf() {
    RemoveFuncs();
    menuSprite.Delete();
    backdrop.Delete();
    if (instance_ == this) instance_ = nullptr;
}

int PauseInf::Init() {
    timer.Set(0);
    openTimer.Set(0);
    if (g_sprtCtrl != nullptr) panelGroup = g_sprtCtrl->Group(FrontInf::kPanelSlot);
    // Both entries start disabled and wait for the module row's enable call. A panel group not
    // found yet is no failure, since CreateMenuSprite looks it up again.
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&PauseInf::Calc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&PauseInf::Draw>::Call, this));
    return 0;
}

// ---------------------------------------------------------------------------
// Small helpers

void PauseInf::SetSubState(int n) {
    subState = n;
    // Every wait in RunMenu counts from the last sub-state change. openTimer is left alone here
    // and counts from the opening of the menu.
    timer.Set(0);
}

bool PauseInf::ReplayPlaying() const {
    return g_replay != nullptr && g_replay->IsPlaying();
}

bool PauseInf::ContinuesUsed() const {
    return g_gameState.GetStageCounter() > 0;
}

// The pause menu proper (not the end menu) of a game being played.
bool PauseInf::PauseMenuInPlay() const {
    // The end menu shares kPauseKind; quickKeysOff, set when its items appear, is what tells the
    // two apart.
    return kind == kPauseKind && quickKeysOff == 0 && !ReplayPlaying();
}

void PauseInf::CreateMenuSprite(int script) {
    menuSprite.Delete();
    // The handle is emptied first, so with no panel group the menu has no sprite rather than a
    // stale one.
    menuSprite = SprtID();
    if (panelGroup == nullptr && g_sprtCtrl != nullptr)
        panelGroup = g_sprtCtrl->Group(FrontInf::kPanelSlot);
    // On the overlay list: its script runs while play stands still.
    if (panelGroup != nullptr)
        panelGroup->CreateSprtEx(&menuSprite, "fronttr", script, nullptr, 0.0f, -1,
                                 kMenuSpriteOverlay);
}

void PauseInf::InterruptChildren(std::initializer_list<int> ids, int n) {
    for (int id : ids) menuSprite.FindChildID(id, 0).Interrupt(n);
}

// The item's rows in the five menus; the menu sprite has at most one of them.
std::span<const int> PauseInf::ItemChildren(int item) {
    // The arrays are static, so the returned span outlives the call. An unknown item gives an
    // empty span and the callers' loops do nothing.
    static constexpr int kResumeRows[] = {125, 136};
    static constexpr int kTitleRows[] = {120, 126, 132, 135, 137};
    static constexpr int kSaveRows[] = {121, 127, 138};
    static constexpr int kManualRows[] = {122, 128};
    static constexpr int kOptionsRows[] = {123, 129};
    static constexpr int kRetryRows[] = {124};
    switch (item) {
        case kResume:
            return kResumeRows;
        case kToTitle:
            return kTitleRows;
        case kSaveReplay:
            return kSaveRows;
        case kManual:
            return kManualRows;
        case kOptions:
            return kOptionsRows;
        case kRetry:
            return kRetryRows;
        default:
            return {};
    }
}

// What the open menu cannot take, greyed on its rows at once (a cursor
// interrupt raised later the same frame would take the place of a pending
// one). A pop of the cursor forgets disabled items, so every return to the
// items sets them again.
void PauseInf::DisableItems() {
    auto disable = [this](int item) {
        cursor.Disable(item);
        for (int id : ItemChildren(item)) menuSprite.FindChildID(id, 0).InterruptNow(5);
    };
    // The end menu: of the six items with rows, kToTitle and kRetry stay open, and the early
    // return skips the tests below.
    if (kind == kPauseKind && quickKeysOff != 0) {
        for (int item : {kManual, kSaveReplay, kResume, kOptions}) disable(item);
        return;
    }
    if (kind == kPauseKind) {
        if (ReplayPlaying()) {
            disable(kSaveReplay);
            disable(kManual);
        }
    } else if ((mode & kModeClearBit) || g_gameState.IsPractice()) {
        // After a clear or in practice, Resume and Manual are closed; a plain game over loses
        // Resume only when no credits are left.
        disable(kResume);
        disable(kManual);
    } else if (g_gameState.credits <= 0) {
        disable(kResume);
    }
    // A game that continued cannot be saved from any menu.
    if (ContinuesUsed()) disable(kSaveReplay);
}

void PauseInf::ShowCursor(int base) {
    // The interrupt number is the base plus the cursor position: base 7 serves the items and 15
    // the two answers, so "no" at position 1 raises 16.
    menuSprite.Interrupt(cursor.GetCurrent() + base);
}

void PauseInf::SetPaused(bool on) {
    if (g_gameTask == nullptr) return;
    if (on) {
        g_gameTask->gameFlags |= GameInf::kPaused;
    } else {
        g_gameTask->gameFlags &= ~GameInf::kPaused;
    }
}

void PauseInf::PauseSound(bool withOpenSound) {
    g_soundManager.StopAllChannels();
    if (withOpenSound) menu::PlaySound(kSoundOpen);
    if (!g_gameState.IsSpellPractice()) g_soundManager.QueueCommand(CSoundManager::kCmdPause, 0, "");
    // Runs the queued commands within this frame, so the pause does not wait for a later sound
    // update. The pass limit ends the loop even if a command stays in the queue.
    for (int n = 0; n < kQueuePasses && g_soundManager.QueuedCommands() > 0; ++n)
        g_soundManager.ProcessQueue();
}

void PauseInf::CaptureBackdrop() {
    CapturePlayfieldBackdrop(backdrop, kBackdropScript, kMenuSpriteOverlay);
}

void PauseInf::OpenKind(int newKind, int newSubState) {
    previousKind = kind;
    kind = newKind;
    SetSubState(newSubState);
    openTimer.Set(0);
    // Items disabled by an earlier menu must not carry over; each menu disables its own when its
    // items appear.
    cursor.ClearDisabled();
}

// ---------------------------------------------------------------------------
// Opening

void PauseInf::OpenPauseMenu() {
    // The play time is added up before the game is halted, and Close starts the play clock again.
    g_gameState.AddPlayTime();
    OpenKind(kPauseKind, kOpenPause);
    mode = kModeMenu;
    SetPaused(true);
    CreateMenuSprite(ReplayPlaying() ? kPauseReplayScript : kPauseScript);
    menuSprite.Interrupt(3);
    PauseSound(true);
    CaptureBackdrop();
    // A play speed of 0.5, say, is kept here while the menu runs at 1.0; reading it after the
    // assignment would lose it for Close.
    savedTimeScale = gameSpeed;
    gameSpeed = 1.0f;
    ShowPlayOverlays(false);
}

// The replay task's flag says the end menu is up: a replay's end marker, the
// ending's countdown and a practice's end may each ask for it.
void PauseInf::OpenEndMenu() {
    if (g_replay != nullptr && g_replay->EndMenuOpen()) return;
    g_gameState.AddPlayTime();
    OpenKind(kPauseKind, kOpenEnd);
    mode = kModeMenu;
    SetPaused(true);
    CreateMenuSprite(kEndScript);
    menuSprite.Interrupt(3);
    PauseSound(false);
    CaptureBackdrop();
    savedTimeScale = gameSpeed;
    gameSpeed = 1.0f;
    // Profile 0 stays set while this menu is up. Close restores the saved one and then stores -1,
    // which means there is none to restore.
    savedProfile = g_app.profileIndex;
    g_app.SetProfile(0);
    ShowPlayOverlays(false);
    if (g_replay != nullptr) g_replay->SetEndMenuOpen();
}

void PauseInf::OpenPracticeEndMenu() {
    g_gameState.AddPlayTime();
    // A replay of a practice shows no menu here and goes straight to the title.
    if (ReplayPlaying()) {
        g_mother.SetNextScene(kSceneTitle);
        return;
    }
    OpenEndMenu();
}

void PauseInf::OpenGameOverMenu() {
    g_gameState.AddPlayTime();
    if (ReplayPlaying()) {
        g_mother.SetNextScene(kSceneTitle);
        return;
    }
    // No menu sprite is made here: a ranking name may have to be entered first, and
    // OpenGameOverItems creates the sprite when the items appear.
    OpenKind(kGameOverKind, kOpenGameOver);
    mode = kModeMenu;
    SetPaused(true);
    PauseSound(true);
    CaptureBackdrop();
    if (!g_gameState.IsSpellPractice()) {
        // Name and position are read before the game over track replaces the music; Continue uses
        // them to pick the old track up where it stopped.
        savedMusic = g_soundManager.GetBgmName();
        CStreamingSound* stream = g_soundManager.Stream();
        savedMusicPosition = stream != nullptr ? stream->GetPlayTime() : 0.0;
        g_soundManager.QueueCommand(CSoundManager::kCmdPreload, 0, kGameOverMusic);
        g_soundManager.QueueCommand(CSoundManager::kCmdPlay, 0, "");
    }
    clearOpened = 0;
    savedTimeScale = gameSpeed;
    gameSpeed = 1.0f;
    ShowPlayOverlays(false);
}

void PauseInf::OpenClearMenu() {
    g_gameState.AddPlayTime();
    if (ReplayPlaying()) {
        g_mother.SetNextScene(kSceneTitle);
        return;
    }
    OpenKind(kClearKind, g_gameState.IsSpellPractice() ? kOpenClearPractice : kOpenClear);
    SetPaused(true);
    if (!g_gameState.IsPractice()) CaptureBackdrop();
    clearOpened = 1;
    savedTimeScale = gameSpeed;
    gameSpeed = 1.0f;
    ShowPlayOverlays(false);
    // The clear bit makes OpenGameOverItems show the clear script and DisableItems grey Resume and
    // Manual.
    mode = kModeMenu | kModeClearBit;
}

// ---------------------------------------------------------------------------
// Per frame

int PauseInf::Calc() {
    if (kind == kClosed) {
        WatchPauseKey();
    } else {
        RunMenu();
    }
    timer.Tick();
    openTimer.Tick();
    return kFuncNext;
}

void PauseInf::WatchPauseKey() {
    // A pause is refused during a demo, without a running game task, while the game blocks it and
    // in the first frames of a stage.
    if (g_gameState.IsDemo() || g_gameTask == nullptr) return;
    if (g_gameTask->gameFlags & GameInf::kPauseBlocked) return;
    if (!g_gameTask->IsRunning() || g_gameTask->GetStageClock() < kFirstFrames) return;
    // A rebuilt window pauses too: the player was away from the game.
    if (menu::Pressed(kButtonPause) || g_mother.DeviceWasReset()) OpenPauseMenu();
}

void PauseInf::OpenMenuItems() {
    SetSubState(kMenu);
    cursor.SetCount(kItems);
    // DisableItems tells a pause menu from an end menu by this flag, so it has to be set first.
    quickKeysOff = 0;
    DisableItems();
    cursor.SetWrap(1);
    cursor.SetCurrent(kResume);
    ShowCursor(7);
}

void PauseInf::OpenGameOverItems() {
    SetSubState(kMenu);
    cursor.SetCount(kItems);
    cursor.SetWrap(1);
    const bool clear = (mode & kModeClearBit) || g_gameState.IsPractice();
    CreateMenuSprite(clear ? kClearScript : kGameOverScript);
    // Taken at once, because ShowCursor raises another interrupt in this frame, which would
    // replace one still pending.
    menuSprite.InterruptNow(3);
    DisableItems();
    if (clear) {
        cursor.SetCurrent(g_gameState.IsPractice() ? kRetry : kResume);
    } else {
        cursor.SetCurrent(g_gameState.credits <= 0 ? kToTitle : kResume);
    }
    ShowCursor(7);
}

void PauseInf::RunMenu() {
    // A case that returns is a whole step of its own; kMenu breaks out to the cursor handling
    // under the switch.
    switch (subState) {
        case kOpenPause:
            if (timer.current >= kPauseOpenFrames) OpenMenuItems();
            return;
        case kOpenEnd:
            if (timer.current < kPauseOpenFrames) return;
            SetSubState(kMenu);
            cursor.SetCount(kItems);
            quickKeysOff = 1;
            DisableItems();
            cursor.SetWrap(1);
            cursor.SetCurrent(kToTitle);
            ShowCursor(7);
            return;
        case kOpenGameOver:
        case kOpenClear:
        case 4:
        case kOpenClearPractice:
            if (timer.current < kPauseOpenFrames) return;
            if (FrontInf* front = FrontInf::GetInstance()) front->ResetScoreDisplay();
            // When RankingCheck says so, a name is entered before the items are shown, with the
            // menu sprite hidden and the list panel behind.
            if (RankingCheck()) {
                SetSubState(kRankingName);
                menuSprite.Hide();
                backdrop.Interrupt(kListPanelShown);
                return;
            }
            OpenGameOverItems();
            return;
        case kRankingName:
            RunRankingName();
            return;
        case kMenu:
            break;
        case kConfirm:
        case kConfirmSave:
            RunConfirmation();
            return;
        case kConfirmed:
            RunConfirmed();
            return;
        case kSlotsOpening:
            if (timer.current >= kPauseConfirmFrames) OpenSlots();
            return;
        case kSlotList:
            RunSlots();
            return;
        case kReplayName:
            RunReplayName();
            return;
        case kManualOpen:
            RunSubScreen(pauseHooks().startManual, pauseHooks().manualRunning);
            return;
        case kOptionsOpen:
            RunSubScreen(pauseHooks().startOptions, pauseHooks().optionsRunning,
                         kOptionsPanelShown);
            return;
        case kClosing:
            if (timer.current >= kCloseFrames) Close();
            return;
        default:
            return;
    }

    // The menu.
    if (kind == kGameOverKind && openTimer.current <= 1 && g_gameState.credits <= 0)
        cursor.Disable(kResume);
    cursor.SavePrevious();
    if (menu::MovePressed(kButtonUp)) cursor.Prev();
    if (menu::MovePressed(kButtonDown)) cursor.Next();
    if (cursor.Changed()) {
        ShowCursor(7);
        menu::PlaySound(menu::kSoundMove);
    }
    if (quickKeysOff == 0) {
        if (menu::Pressed(kRetryKey) && !cursor.IsDisabled(kRetry)) {
            cursor.SetCurrent(kRetry);
            ConfirmItem(kRetry);
            return;
        }
        if (menu::Pressed(kButtonPause)) {
            menuSprite.Interrupt(1);
            backdrop.Interrupt(1);
            // Close acts on the cursor's item, so the pause key has to put it on Resume wherever
            // it stood.
            cursor.SetCurrent(kResume);
            SetSubState(kClosing);
            return;
        }
    }
    // This key goes to the title without asking, and since it is tested outside quickKeysOff it
    // works in the end menu too.
    if (menu::Pressed(kTitleKey)) {
        menu::PlaySound(menu::kSoundConfirm);
        InterruptChildren({120}, 6);
        cursor.SetCurrent(kToTitle);
        SetSubState(kClosing);
        return;
    }
    if (menu::Confirm()) ConfirmItem(cursor.GetCurrent());
}

void PauseInf::ConfirmItem(int item) {
    menu::PlaySound(menu::kSoundConfirm);
    // Resume closes the whole menu instead.
    if (item != kResume) {
        for (int id : ItemChildren(item)) menuSprite.FindChildID(id, 0).Interrupt(6);
    }
    switch (item) {
        case kResume:
            menuSprite.Interrupt(1);
            backdrop.Interrupt(1);
            SetSubState(kClosing);
            break;
        case kToTitle:
            // Leaving a game in play asks yes or no first; a replay, the end menu, game over and
            // clear close straight away.
            SetSubState(PauseMenuInPlay() ? kConfirm : kClosing);
            break;
        case kSaveReplay:
            // Saving from kPauseKind asks first: LeaveSlots goes on to the title from there, so a
            // yes also ends the game.
            SetSubState(kind == kPauseKind ? kConfirmSave : kSlotsOpening);
            break;
        case kManual:
            subScreenStarted = false;
            SetSubState(kManualOpen);
            break;
        case kOptions:
            subScreenStarted = false;
            SetSubState(kOptionsOpen);
            break;
        case kRetry:
            cursor.SetCurrent(kRetry);
            if (PauseMenuInPlay()) {
                SetSubState(kConfirm);
            } else {
                backdrop.Delete();
                SetSubState(kClosing);
            }
            break;
        default:
            break;
    }
    confirmFrom = subState;
}

void PauseInf::RunConfirmation() {
    if (timer.current < kPauseConfirmFrames) return;
    // This exact frame sets the question up. The timer moves on once per Calc, so the push happens
    // once; the answers start on position 1, "no", and are highlighted at frame 30.
    if (timer.current == kPauseConfirmFrames) {
        cursor.Push();
        cursor.SetCount(2);
        cursor.SetWrap(1);
        cursor.SetCurrent(1);
        menuSprite.Interrupt(14);
        return;
    }
    if (timer.current == kConfirmShown) ShowCursor(15);
    if (kind == kPauseKind && quickKeysOff == 0 && menu::Pressed(kButtonPause)) {
        // The pop comes first, or Resume would be set on the yes/no cursor instead of the items'.
        cursor.Pop();
        menuSprite.Interrupt(1);
        backdrop.Interrupt(1);
        cursor.SetCurrent(kResume);
        SetSubState(kClosing);
        return;
    }
    cursor.SavePrevious();
    if (menu::MovePressed(kButtonUp)) cursor.Prev();
    if (menu::MovePressed(kButtonDown)) cursor.Next();
    if (cursor.Changed()) {
        ShowCursor(15);
        menu::PlaySound(menu::kSoundMove);
    }
    const bool onYes = cursor.GetCurrent() == 0;
    auto answerNo = [this] {
        InterruptChildren({143}, 6);
        confirmedYes = false;
        SetSubState(kConfirmed);
        menu::PlaySound(menu::kSoundCancel);
    };
    if (menu::Confirm()) {
        if (onYes) {
            InterruptChildren({142}, 6);
            menu::PlaySound(menu::kSoundConfirm);
            confirmedYes = true;
            // A yes to saving goes on to the slots; a yes to title or retry passes through
            // RunConfirmed.
            SetSubState(subState == kConfirmSave ? kSlotsOpening : kConfirmed);
        } else {
            answerNo();
        }
    } else if (menu::Cancel()) {
        if (onYes) {
            menu::PlaySound(menu::kSoundCancel);
            cursor.SetCurrent(1);
            ShowCursor(15);
        } else {
            answerNo();
        }
    }
}

void PauseInf::RunConfirmed() {
    if (timer.current < kPauseConfirmFrames) return;
    // The pop brings back the item that asked, title or retry, and Close acts on it after a yes.
    // After a no the disabled marks are gone, so the items are greyed again.
    cursor.Pop();
    if (confirmedYes) {
        menuSprite.Interrupt(1);
        SetSubState(kClosing);
        return;
    }
    DisableItems();
    ShowCursor(7);
    SetSubState(kMenu);
}

// ---------------------------------------------------------------------------
// Replay slots

void PauseInf::LoadSlots() {
    for (int n = 0; n < kSlots; ++n) slots[n] = replaylist::Load(replaylist::SlotFile(n + 1));
}

void PauseInf::OpenSlots() {
    mode = kModeSlots;
    SetSubState(kSlotList);
    menuSprite.Hide();
    backdrop.Interrupt(kListPanelShown);
    // The item cursor is pushed while the same object walks the slots; LeaveSlots pops it.
    cursor.Push();
    cursor.SetCount(kSlots);
    cursor.SetCurrent(0);
    LoadSlots();
}

void PauseInf::RunSlots() {
    if (timer.current < kPauseOpenFrames) return;
    cursor.SavePrevious();
    if (menu::MovePressed(kButtonUp)) cursor.Prev();
    if (menu::MovePressed(kButtonDown)) cursor.Next();
    if (cursor.Changed()) menu::PlaySound(menu::kSoundMove);
    if (menu::Confirm()) {
        mode = kModeName;
        SetSubState(kReplayName);
        // Set before the name row is drawn, since DrawNameEntry prints the header about to be
        // saved.
        if (g_replay != nullptr) g_replay->SetDateAndStage();
        const char* last = g_score != nullptr ? g_score->GetStatusChunk()->name : "        ";
        names.Begin(last);
        menu::PlaySound(menu::kSoundConfirm);
    } else if (menu::Cancel()) {
        LeaveSlots();
        menu::PlaySound(menu::kSoundCancel);
    }
}

void PauseInf::LeaveSlots() {
    mode = kModeMenu;
    backdrop.Interrupt(kListPanelGone);
    cursor.Pop();
    cursor.SetCount(kItems);
    cursor.SetWrap(1);
    ShowCursor(7);
    for (auto& slot : slots) slot.reset();
    // From kPauseKind, leaving the list goes on to the title whether or not anything was saved;
    // game over and clear return to their items.
    if (kind == kPauseKind) {
        cursor.SetCurrent(kToTitle);
        SetSubState(kClosing);
        return;
    }
    SetSubState(kMenu);
    menuSprite.Show();
    DisableItems();
}

void PauseInf::RunReplayName() {
    if (timer.current < kPauseOpenFrames) return;
    switch (names.Step()) {
        case NameEntryInf::Result::Done:
            SaveToSlot(cursor.GetCurrent());
            break;
        case NameEntryInf::Result::CancelOnEmpty:
            menu::PlaySound(menu::kSoundCancel);
            mode = kModeSlots;
            SetSubState(kSlotList);
            break;
        default:
            break;
    }
}

void PauseInf::SaveToSlot(int slot) {
    // Back to the list before saving, so that success and failure both end there.
    mode = kModeSlots;
    SetSubState(kSlotList);
    const std::string file = replaylist::SlotFile(slot + 1);
    char name[NameEntryInf::kMaxLength + 1];
    // Cut or padded to eight characters: "AB" becomes AB and six blanks.
    std::snprintf(name, sizeof name, "%-8.8s", names.Name());
    if (g_replay == nullptr || g_replay->Save(file.c_str(), true, name) != 0) {
        // The old file stays, and so does its row.
        g_log.ErrorPrintf("error : %s cannot be written\r\n", file.c_str());
        menu::PlaySound(menu::kSoundRefused);
        return;
    }
    menu::PlaySound(menu::kSoundSaved);
    // Read back from the file, so the row shows what is on disk.
    slots[slot] = replaylist::Load(file);
    if (g_score != nullptr) {
        // The score data is shared, so the name is written under its lock. RunSlots offers it as
        // the starting name next time.
        auto lock = std::unique_lock<std::recursive_mutex>(g_lockTable.Get(kLockScore));
        std::snprintf(g_score->GetStatusChunk()->name, sizeof g_score->GetStatusChunk()->name,
                      "%s", name);
    }
    menu::PlaySound(menu::kSoundConfirm);
}

// ---------------------------------------------------------------------------
// Manual and options

void PauseInf::RunSubScreen(const std::function<void()>& start,
                            const std::function<bool()>& running, int panel) {
    // Three phases share this sub-state: a wait of 20 frames, one frame that starts the screen,
    // then polling until it is gone. An empty running hook counts as finished, so the items come
    // back on the next frame.
    if (timer.current < kPauseConfirmFrames) return;
    if (!subScreenStarted) {
        subScreenStarted = true;
        menuSprite.Hide();
        // A screen of rows stands on a panel, as the lists do.
        if (panel != 0) backdrop.Interrupt(panel);
        if (start) start();
        return;
    }
    if (running && running()) return;
    if (panel != 0) backdrop.Interrupt(kListPanelGone);
    SetSubState(kMenu);
    menuSprite.Show();
}

// ---------------------------------------------------------------------------
// Closing

void PauseInf::Fade() {
    if (g_sprtCtrl != nullptr) {
        if (SprtGroupInf* text = g_sprtCtrl->Group(AsciiInf::kTextAnmSlot)) {
            // The handle is dropped on return, so the fade runs on its own while the menu's
            // sprites go at once.
            SprtID fade;
            text->CreateSprt(&fade, nullptr, kFadeScript, -1);
        }
    }
    menuSprite.Delete();
    backdrop.Delete();
}

void PauseInf::Close() {
    g_gameState.StartPlayClock();
    gameSpeed = savedTimeScale;
    if (savedProfile >= 0) g_app.SetProfile(savedProfile);
    savedProfile = -1;
    // Play is released here for kPauseKind alone; after a game over, Continue does it.
    if (kind == kPauseKind) {
        SetPaused(false);
        ShowPlayOverlays(true);
    } else {
        menuSprite.Interrupt(1);
        backdrop.Interrupt(1);
    }
    const int item = cursor.GetCurrent();
    if (item == kResume && kind == kPauseKind) {
        g_soundManager.ResumeAllChannels();
        g_soundManager.QueueCommand(CSoundManager::kCmdResume, 0, "");
    } else if (item == kResume && kind == kGameOverKind) {
        if (clearOpened != 0) {
            g_mother.SetNextScene(kSceneRestartPlay);
        } else {
            Continue();
        }
    } else if (item == kToTitle) {
        Fade();
        g_mother.SetNextScene(kSceneTitle);
    } else if (item == kRetry) {
        Fade();
        g_mother.SetNextScene(ReplayPlaying() ? kSceneRestartReplay : kSceneRestartPlay);
    }
    // Let go, not deleted: sprites still playing their closing interrupt are left to finish.
    menuSprite = SprtID();
    backdrop = SprtID();
    previousKind = kind;
    // Cleared last, since the branches above go by it; from the next frame Calc watches the pause
    // key again.
    kind = kClosed;
    mode = kModeMenu;
}

void PauseInf::Continue() {
    PlayerStatusInf* status = g_gameState.stats.status;
    status->SetLives(kContinueLives);
    status->SetLifePieces(0);
    status->SetBombs(kContinueBombs);
    status->SetBombPieces(0);
    // Power goes to zero first, so the sum below is exactly four levels: at 100 a level, 400,
    // whatever was held before.
    status->SetPower(0);
    status->SetPower(status->GetPower() + kContinuePowerLevels * status->GetPowerPerLevel());
    status->RefreshLifeRow();
    status->RefreshBombRow();
    if (PlayerInf* player = gameGetPlayer(0)) player->SetupOptions(-1);
    g_gameState.CountContinue();
    --g_gameState.credits;
    status->SetScore(0);
    SetPaused(false);
    g_soundManager.ResumeAllChannels();
    if (!savedMusic.empty()) {
        g_soundManager.QueueCommand(CSoundManager::kCmdPlay, -1, savedMusic.c_str());
        // The queue is drained before the seek, so that the position is applied to the restored
        // track and not to the game over music.
        for (int n = 0; n < kQueuePasses && g_soundManager.QueuedCommands() > 0; ++n)
            g_soundManager.ProcessQueue();
        if (CStreamingSound* stream = g_soundManager.Stream()) stream->Seek(savedMusicPosition);
    }
    ShowPlayOverlays(true);
}

// ---------------------------------------------------------------------------
// Drawing

int PauseInf::Draw() {
    if (!backdrop.IsAlive() || g_ascii == nullptr) return kFuncNext;
    if (subState == kRankingName) {
        DrawRanking();
    } else if ((mode & 3) == kModeSlots) {
        DrawSlots();
    } else if ((mode & 3) == kModeName) {
        DrawNameEntry();
    } else if (kind == kGameOverKind && subState != kManualOpen && subState != kOptionsOpen &&
               !g_gameState.IsSpellPractice()) {
        g_ascii->SetColor(0xFFFFFFFFu);
        g_ascii->Printf(FVector{184.0f, 448.0f, 0.0f}, "Credit %d", g_gameState.credits);
    }
    return kFuncNext;
}

void PauseInf::DrawSlots() {
    for (int n = 0; n < kSlots; ++n) {
        g_ascii->SetColor(cursor.IsCurrent(n) ? menu::kYellow : menu::kGrey);
        // Row n stands at y 64 + 15 * n, so row 2 is at 94. A slot without a replay passes null.
        g_ascii->Printf(
            FVector{kSlotsX, kSlotsY + kSlotStep * static_cast<float>(n), 0.0f}, "%s",
            replaylist::Row(n + 1, slots[n].get(), replaylist::RowKind::kPause).c_str());
    }
}

void PauseInf::DrawNameEntry() {
    // The row being saved slides from its place in the list to the entry's.
    const int slot = cursor.GetCurrent();
    const float from = kSlotsY + kSlotStep * static_cast<float>(slot);
    // t runs from 0 to 1 over 10 frames. Row 2 starts at 94; at frame 5 t is 0.5 and y is 94 + 202
    // * 0.5 = 195.
    const float t = timer.current < kPauseOpenFrames
                        ? static_cast<float>(timer.current) / kPauseOpenFrames
                        : 1.0f;
    if (g_replay != nullptr) {
        g_ascii->SetColor(menu::kYellow);
        g_ascii->Printf(
            FVector{kSlotsX, from + (kNameRowY - from) * t, 0.0f}, "%s",
            replaylist::SavingRow(slot + 1, g_replay->HeaderToSave(), replaylist::RowKind::kPause)
                .c_str());
    }
    // The keyboard appears when the slide ends, the same frame from which RunReplayName takes
    // input.
    if (timer.current < kPauseOpenFrames) return;
    // Over the row's blank name, after "No.nn ".
    names.Draw({kSlotsX + kSlotNameColumn, kNameRowY, 0.0f}, {kNameGridX, kNameGridY, 0.0f});
}

// ---------------------------------------------------------------------------
// The game's row

void pauseFillModuleRow(GameModuleRow& row, GameCalls& calls) {
    // Failure is reported as -1. The other hooks look the instance up when called, so they do
    // nothing once the menu is deleted.
    row.create = [](const GameBuildInf&) { return PauseInf::Create() != nullptr ? 0 : -1; };
    row.enable = [](int) {
        if (PauseInf* p = PauseInf::GetInstance()) p->Enable();
    };
    row.disable = [](int) {
        if (PauseInf* p = PauseInf::GetInstance()) p->Disable();
    };
    row.destroy = [](int) { PauseInf::Delete(); };
    calls.openEndMenu = [] {
        if (PauseInf* p = PauseInf::GetInstance()) p->OpenEndMenu();
    };
    calls.openPracticeEndMenu = [] {
        if (PauseInf* p = PauseInf::GetInstance()) p->OpenPracticeEndMenu();
    };
}
