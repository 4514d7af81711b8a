/*
 * Runs the title scene as a state machine: a loader thread reads the animations, then enables the
 * calculation, which runs one screen's step function a frame. Each screen is split into numbered
 * steps timed by one state timer that restarts on every step or state change. A single cursor
 * serves the screens in turn, pushed on the way into a screen and popped on the way back. Choices
 * that must outlast the task, such as the last difficulty, character and shot type, lie in
 * g_titleRun, whose entry mode also decides where a new title starts.
 */
#include "menu/title.h"

#include <mutex>

#include "core/loading.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/pad.h"
#include "core/rand.h"
#include "core/soundmgr.h"
#include "core/thread.h"
#include "game/gamestate.h"
#include "game/score.h"
#include "menu/menuinput.h"
#include "menu/stonemenu.h"
#include "platform/platform.h"
#include "player/stoneweapon.h"
#include "sprite/ascii.h"
#include "sprite/effect.h"

// Outlives the title task, so the cursors can return to the last choices when the title is made
// again.
TitleRunInf g_titleRun;
TitleInf* g_title = nullptr;

namespace {

// Three seconds of drawn frames at 60 a second.
constexpr int kLogoFrames = 180;
constexpr float kMenuX = 186.0f;
constexpr float kMenuY = 230.0f;
constexpr float kMenuStep = 23.0f;
constexpr int kMenuStyle = 7;
constexpr int kSoundLaunch = 50;

// Title sprites.
constexpr int kSpriteCharaPanel = 12;
constexpr int kSpriteShotPanel = 13;
constexpr int kSpriteMenu = 31;
constexpr int kSpriteDifficultyFrame = 34;
constexpr int kSpriteCharaFrame = 35;
constexpr int kSpriteStoneFrame = 36;
constexpr int kSpriteDifficultyPanel = 58;

// The loader thread calls this while the main thread may be working on the function chains, so the
// entry is changed under the chain lock.
void EnableEntry(funcChainInf* entry) {
    auto guard = LockSlotGuard(kLockChains);
    if (entry != nullptr) entry->Enable();
}

}  // namespace

TitleInf* TitleInf::Create() {
    return taskCreate<TitleInf>(MEM_TAG(TitleInf));
}

TitleInf::TitleInf() {
    g_title = this;
}

// The loader threads are joined first because they work on this object's members. The callbacks go
// next, so no frame runs on a half-destroyed title, and the sprites are deleted before the
// animations they were made from are released.
TitleInf::~TitleInf() {
    replays.RequestStop();
    loader_.StopAndJoin();
    musicRoom->loader.StopAndJoin();
    RemoveFuncs();
    for (SprtID& s : sprites) s.Delete();
    versionSprite.Delete();
    if (g_sprtCtrl != nullptr) {
        g_sprtCtrl->ReleaseAnim(kTitleSlot);
        g_sprtCtrl->ReleaseAnim(kVersionSlot);
    }
    CloseBackdrop();
    wave.Delete();
    if (g_inputTask != nullptr) g_inputTask->DetectPads();
    // Cleared only when it still points here, so a title created in the meantime keeps its
    // pointer.
    if (g_title == this) g_title = nullptr;
}

int TitleInf::Init() {
    // Both callbacks are registered disabled. The loader thread enables the calculation once
    // loading has ended or failed, and the calculation enables drawing when a screen is ready to
    // be drawn.
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&TitleInf::Calc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&TitleInf::Draw>::Call, this));
    // Not the loading screen's pacing.
    g_app.SetProfile(0);
    loader_.Start([this] { LoaderMain(); });
    return 0;
}

void TitleInf::Enable() {
    if (g_inputTask != nullptr) g_inputTask->DetectPads();
    TaskInf::Enable();
}

// The thread only loads and waits; a failure is handed to the calculation,
// which asks for the quit scene on the main thread.
void TitleInf::LoaderMain() {
    titleGroup = preloadAnimAsync(kTitleSlot, kTitleFile);
    versionGroup = preloadAnimAsync(kVersionSlot, kVersionFile);
    // A null group means the load could not even be started; a load that fails later is seen in
    // the groups' failed flags after the wait below.
    if (titleGroup == nullptr || versionGroup == nullptr) {
        g_log.ErrorPrintf("%s", kBrokenData);
        // Stored with release before the entry is enabled and read with acquire at the top of
        // Calc, so the first calculated frame already sees the failure.
        failed_.store(true, std::memory_order_release);
        EnableEntry(calcEntry);
        return;
    }
    mainCursor.SetWrap(1);
    // The menus' two generators start anew at every title from the clock.
    const uint32_t now = plat::Get().clock->Milliseconds();
    g_rand[kRandMenu].Seed(now);
    g_rand[kRandMenu2].Seed(now);
    if (StoneMenuInf* stones = StoneMenuInf::GetInstance()) stones->Enable();
    lastShotMark = -1;
    while (g_sprtCtrl != nullptr && !g_sprtCtrl->IsAnimLoadDone()) {
        // On a stop request the thread leaves without enabling the calculation, which lets the
        // destructor's join finish and starts no frame on a title that is being torn down.
        if (ThreadInf::StopRequestedHere()) return;
        SleepMs(1);
    }
    if (titleGroup->failed || versionGroup->failed) {
        g_log.ErrorPrintf("%s", kBrokenData);
        failed_.store(true, std::memory_order_release);
        EnableEntry(calcEntry);
        return;
    }
    // The loading screen's logo stays its three seconds.
    while (g_loading != nullptr && g_loading->DrawnFrames() < kLogoFrames &&
           g_mother.QuitRequest() == 0) {
        if (ThreadInf::StopRequestedHere()) return;
        SleepMs(16);
    }
    ready_.store(true, std::memory_order_release);
    EnableEntry(calcEntry);
}

// ---------------------------------------------------------------------------
// Helpers

void TitleInf::SetState(int n) {
    // Only one earlier state is remembered. It is saved before the overwrite so that the new
    // screen's first step can tell where it was entered from.
    previousState = state;
    state = n;
    subState = 0;
    stateTimer.Set(0);
}

// Calc ticks the timer after the step has run, so the first test in the new step sees 1, not 0.
// Code that wants another start value must set the timer after this call.
void TitleInf::SetSubState(int n) {
    subState = n;
    stateTimer.Set(0);
}

void TitleInf::CreateSprite(int i) {
    if (i < 0 || i >= kSprites || titleGroup == nullptr) return;
    titleGroup->CreateSprt(&sprites[i], kGroupName, i, -1);
}

bool TitleInf::IsSpriteAlive(int i) {
    return i >= 0 && i < kSprites && sprites[i].IsAlive();
}

// Sends interrupt 1 and then forgets the handle without deleting the sprite, so the sprite's own
// script handles the end and the slot is free for a new one at once.
void TitleInf::CloseSprite(int i) {
    if (i < 0 || i >= kSprites) return;
    sprites[i].Interrupt(1);
    sprites[i] = SprtID();
}

void TitleInf::InterruptSprite(int i, int n) {
    if (i >= 0 && i < kSprites) sprites[i].Interrupt(n);
}

void TitleInf::InterruptSpriteNow(int i, int n) {
    if (i >= 0 && i < kSprites) sprites[i].InterruptNow(n);
}

// An index out of range gives an empty handle rather than an error, and callers chain Hide, Show
// or Interrupt on the result without testing it.
SprtID TitleInf::FindChild(int i, int id) {
    return i >= 0 && i < kSprites ? sprites[i].FindChildID(id, 0) : SprtID();
}

void TitleInf::CreateBackdrop() {
    if (backdrop.IsAlive() || g_sprtCtrl == nullptr) return;
    if (SprtGroupInf* text = g_sprtCtrl->Group(AsciiInf::kTextAnmSlot))
        text->CreateSprt(&backdrop, nullptr, kBackdropScript, -1);
}

void TitleInf::CloseBackdrop() {
    backdrop.Interrupt(1);
    backdrop = SprtID();
}

void TitleInf::SaveScore() {
    if (g_score != nullptr) g_score->StartSaveThread();
}

bool TitleInf::ClearFlag(int difficulty, int chara, int shotType) {
    if (g_score == nullptr || difficulty < 0 || difficulty >= kDifficulties) return false;
    // The lock is held until the return because r points into the score data and is read after the
    // lookup.
    auto lock = std::unique_lock<std::recursive_mutex>(g_lockTable.Get(kLockScore));
    const scorefmt::RecordChunk* r = g_score->GetCharaShotData(chara, shotType);
    return r != nullptr && r->clears[difficulty] != 0;
}

// Two neighbouring shot types share a level: 4 and 5 both give 32. RunCharacter uses the same
// formula on the chosen main stone, so the two screens must stay in step.
void TitleInf::SetCharacterLevel(int chara, int shotType) {
    FindChild(kSpriteCharaPanel, chara + 6).InterruptLevel(shotType / 2 + 30);
}

// ---------------------------------------------------------------------------
// Frame

void TitleInf::StartTitleMusic() {
    g_mother.BgmLoad(0, kTitleMusic);
    g_mother.BgmPlay(0, 0);
}

void TitleInf::RunMusic() {
    if ((flags & kMusicPending) == 0) return;
    ++musicWait;
    // In entry mode 1 the music starts on the call in which the count reaches kMusicWait; in other
    // modes it starts on the first call. RunStart sets the flag after this function has run for
    // that frame, so counting begins one frame later.
    if (g_titleRun.entryMode == 1 && musicWait < kMusicWait) return;
    g_mother.BgmStop();
    g_soundManager.ClearBgmName();
    g_mother.BgmLoad(0, kTitleMusic);
    g_mother.BgmPlay(0, 0);
    flags &= ~kMusicPending;
    musicWait = 0;
}

int TitleInf::Calc() {
    // Tested before anything else because the loader enables this callback on failure too, and
    // then the sprite groups may be null or unusable.
    if (failed_.load(std::memory_order_acquire)) {
        g_mother.SetNextSceneRaw(kSceneQuit);
        return kFuncNext;
    }
    RunMusic();
    switch (state) {
        case kStart: RunStart(); break;
        case kMainMenu:
            // Repeated on every frame of the main menu, which also covers a return from a screen
            // that left drawing disabled.
            if (drawEntry != nullptr) drawEntry->Enable();
            RunMainMenu();
            break;
        case kQuit:
            g_mother.SetNextSceneRaw(kSceneQuit);
            g_mother.BgmStop();
            break;
        case kDifficulty: RunDifficulty(); break;
        case kCharacter: RunCharacter(); break;
        case kStones: RunStones(); break;
        case kStopMusic:
        case kStopMusic2: g_mother.BgmStop(); break;
        case kReplayList: RunReplayList(); break;
        case kRanking: RunRanking(); break;
        case kReplaySave: RunReplaySave(); break;
        case kManualState: RunManual(); break;
        case kOptions: RunOptions(); break;
        case kPlayerDataMenu: RunPlayerData(); break;
        case kRecords: RunRecords(); break;
        case kAchievementList: RunAchievements(); break;
        case kMusicRoomScreen: RunMusicRoom(); break;
        default: break;
    }
    // Ticked after the step, so a step that has just been entered starts its count at 1 on the
    // next frame.
    stateTimer.Tick();
    // Both counters run down to 0 and stop there; DrawMainMenu passes their current values on to
    // colour and move the items.
    if (moveShake.IsAfter(0)) moveShake.Dec();
    if (confirmFlash.IsAfter(0)) confirmFlash.Dec();
    return kFuncNext;
}

void TitleInf::RunStart() {
    // The old wave goes before a new one is built below. The callback reaches the title through
    // g_title and tests it, so it does nothing once the title is gone.
    wave.Delete();
    if (g_sprtCtrl != nullptr) {
        for (int slot : {5, 7, 2, 0}) g_sprtCtrl->DeleteSlotSprts(slot, false);
    }
    if (g_ascii != nullptr) g_ascii->HideLoading();
    wave.Build([](SprtInf*) {
        if (g_title != nullptr) g_title->wave.Step();
        return 0;
    });
    if (g_titleRun.entryMode == 3) {
        // Back from a game: the ranking entry at once.
        mainCursor.SetCount(kItems);
        // The main menu's cursor is set up by hand and pushed, as if the player had entered from
        // Game Start, so the stack has the main menu below the ranking screen. This path returns
        // before the music flag is touched.
        mainCursor.SetCurrent(kGameStart);
        mainCursor.Push();
        SetState(kRanking);
        g_titleRun.entryMode = 1;
        if (drawEntry != nullptr) drawEntry->Enable();
        RunRanking();
        return;
    }
    // A return from a demo leaves the music as it is and puts back the rank saved in the game
    // state; otherwise the title music is queued for RunMusic. This has to be decided before
    // SetMode below changes the mode.
    if (!g_gameState.IsDemo()) {
        flags |= kMusicPending;
        musicWait = 0;
    } else {
        flags &= ~kMusicPending;
        g_gameState.SetRank(g_gameState.savedRank);
    }
    g_gameState.SetMode(GameStateInf::kModeDemo, 0);
    // Must be read before the switch, which turns entry mode 0 into 1.
    if (g_titleRun.entryMode == 0) flags |= kFirstTitle;
    else flags &= ~kFirstTitle;
    switch (g_titleRun.entryMode) {
        case 0: g_titleRun.entryMode = 1; break;
        case 1:
            if (g_gameState.GetRank() == 4) mainCursor.SetCurrent(kExtraStart);
            break;
        case 2:
            // Back from a replay of the list: the list again, on that replay.
            g_gameState.SetGameMode(GameStateInf::kGameNormal);
            // The same preparation as for the ranking, with Replay as the item to come back to.
            mainCursor.SetCount(kItems);
            mainCursor.SetCurrent(kReplay);
            mainCursor.Push();
            SetState(kReplayList);
            g_titleRun.entryMode = 1;
            if (drawEntry != nullptr) drawEntry->Enable();
            RunReplayList();
            return;
        default: break;
    }
    SetState(kMainMenu);
    if (drawEntry != nullptr) drawEntry->Enable();
    // Runs the first step in this same frame, so the menu's sprites exist without an empty frame
    // in between.
    RunMainMenu();
}

// Step 0 sets up the cursor and sprites, step 1 waits for them to appear, step 2 takes input and
// step 4 waits before leaving for the chosen screen. The text is drawn from step 2 on.
void TitleInf::RunMainMenu() {
    switch (subState) {
        case 0:
            CloseBackdrop();
            mainCursor.SetCount(kItems);
            mainCursor.SetWrap(1);
            mainCursor.Disable(kExtraStart);
            mainCursor.Disable(kPractice);
            mainCursor.Disable(kSpellPractice);
            SetSubState(1);
            // The first title creates the logo and menu and lets them play from the start, so
            // input opens once the timer passes 130. Later visits reuse living sprites, send them
            // interrupt 2 and skip most of that wait.
            if (flags & kFirstTitle) {
                CreateSprite(kSpriteLogo);
                CreateSprite(kSpriteMenu);
                flags &= ~kFirstTitle;
            } else {
                if (!IsSpriteAlive(kSpriteLogo)) CreateSprite(kSpriteLogo);
                InterruptSpriteNow(kSpriteLogo, 2);
                if (!IsSpriteAlive(kSpriteMenu)) CreateSprite(kSpriteMenu);
                InterruptSpriteNow(kSpriteMenu, 2);
                if (previousState != kOptions) InterruptSpriteNow(kSpriteLogo, 2);
                // Has to follow SetSubState(1), which zeroes the timer. From 120, input opens
                // after about ten frames.
                stateTimer.Set(120);
            }
            break;
        case 1:
            // A later visit starts this step at 120 and its first test sees
            // 121: at 120 or after, or the mark its menu's confirm closed
            // would never come back.
            if (stateTimer.IsAtLeast(120) && !versionSprite.IsAlive() && versionGroup != nullptr)
                versionGroup->CreateSprt(&versionSprite, nullptr, 0, -1);
            if (stateTimer.IsAfter(130)) SetSubState(2);
            break;
        case 2: {
            // While the notice gate answers true, the menu takes no input in this frame.
            if (RunNoticeGate()) break;
            mainCursor.SavePrevious();
            if (menu::MovePressed(kButtonUp)) mainCursor.Prev();
            if (menu::MovePressed(kButtonDown)) mainCursor.Next();
            // Compared with the position saved before the input, so a move that ends where it
            // began makes neither sound nor shake.
            if (mainCursor.Changed()) {
                menu::PlaySound(menu::kSoundMove);
                moveShake.Set(8);
            }
            if (menu::Cancel()) {
                menu::PlaySound(menu::kSoundCancel);
                // The first cancel only moves the cursor to Quit; a cancel with the cursor already
                // there leaves.
                if (mainCursor.GetCurrent() == kQuitItem) SetSubState(4);
                else mainCursor.SetCurrent(kQuitItem);
            } else if (menu::Confirm()) {
                confirmFlash.Set(30);
                if (mainCursor.GetCurrent() == kQuitItem) {
                    menu::PlaySound(menu::kSoundCancel);
                } else {
                    menu::PlaySound(menu::kSoundConfirm);
                    // Quit keeps the menu and version mark on screen, while any other item closes
                    // both before the change of screen.
                    CloseSprite(kSpriteMenu);
                    versionSprite.Interrupt(1);
                }
                SetSubState(4);
            }
            break;
        }
        case 4: {
            // Gives the confirm sound and flash some twenty frames before the screen changes. The
            // cursor takes no input here, so the item is still the one confirmed.
            if (stateTimer.IsBefore(20)) break;
            const int item = mainCursor.GetCurrent();
            if (item == kQuitItem) {
                SetState(kQuit);
                break;
            }
            // The other screens join as they are built; until then their
            // items leave the menu as it was.
            if (item == kManual) {
                InterruptSpriteNow(kSpriteLogo, 3);
                mainCursor.Push();
                SetState(kManualState);
                break;
            }
            if (item != kGameStart && item != kReplay && item != kOption &&
                item != kPlayerData && item != kMusicRoom) {
                SetSubState(2);
                break;
            }
            // Pushed only once the item is known to lead somewhere; pushing for an item that goes
            // back to step 2 would leave an entry on the stack that nothing pops.
            InterruptSpriteNow(kSpriteLogo, 3);
            mainCursor.Push();
            if (item == kReplay || item == kPlayerData || item == kMusicRoom) {
                SetState(item == kReplay ? kReplayList
                         : item == kPlayerData ? kPlayerDataMenu : kMusicRoomScreen);
                break;
            }
            if (item == kOption) {
                SetState(kOptions);
                break;
            }
            g_gameState.SetGameMode(GameStateInf::kGameNormal);
            g_gameState.SetRank(g_titleRun.lastDifficulty);
            SetState(kDifficulty);
            break;
        }
        default: break;
    }
}

void TitleInf::RunDifficulty() {
    switch (subState) {
        case 0:
            CreateBackdrop();
            mainCursor.SetCount(kDifficulties);
            mainCursor.SetWrap(0);
            mainCursor.SetCurrent(g_titleRun.lastDifficulty);
            CloseSprite(kSpriteDifficultyPanel);
            CreateSprite(kSpriteDifficultyPanel);
            InterruptSpriteNow(kSpriteDifficultyPanel, 3);
            // Entering sends the cursor plus 13, while a move in step 2 sends the cursor plus 7:
            // for difficulty 2 that is 15 on entry and 9 after a move.
            InterruptSprite(kSpriteDifficultyPanel, mainCursor.GetCurrent() + 13);
            CreateSprite(kSpriteDifficultyFrame);
            SetSubState(1);
            for (int d = 0; d < kDifficulties; ++d) {
                // The mark of a difficulty stays visible only if both characters have cleared it
                // with every shot type; the loops stop at the first one missing. This needs the
                // panel created above, since the marks are its children.
                bool all = true;
                for (int c = 0; c < 2 && all; ++c)
                    for (int s = 0; s < kShotTypes && all; ++s) all = ClearFlag(d, c, s);
                if (!all) FindChild(kSpriteDifficultyPanel, 17 + d).Hide();
            }
            break;
        case 1:
            if (stateTimer.IsAfter(6)) SetSubState(2);
            break;
        case 2:
            mainCursor.SavePrevious();
            if (menu::MovePressed(kButtonUp | kButtonLeft)) mainCursor.Prev();
            if (menu::MovePressed(kButtonDown | kButtonRight)) mainCursor.Next();
            if (mainCursor.Changed()) {
                menu::PlaySound(menu::kSoundMove);
                InterruptSpriteNow(kSpriteDifficultyPanel, 3);
                InterruptSprite(kSpriteDifficultyPanel, mainCursor.GetCurrent() + 7);
            }
            if (menu::Cancel()) {
                SetSubState(4);
                menu::PlaySound(menu::kSoundCancel);
                CloseSprite(kSpriteDifficultyPanel);
            } else if (menu::Confirm()) {
                InterruptSprite(kSpriteDifficultyPanel, 6);
                FindChild(kSpriteDifficultyPanel, 48 + mainCursor.GetCurrent()).Interrupt(2);
                SetSubState(3);
                menu::PlaySound(menu::kSoundConfirm);
            }
            break;
        case 3:
            if (stateTimer.IsBefore(14)) break;
            CloseSprite(kSpriteDifficultyFrame);
            SetState(kCharacter);
            // The difficulty is read out of the cursor before the push, after which the same
            // cursor is set up for the two characters.
            g_gameState.SetRank(mainCursor.GetCurrent());
            g_titleRun.lastDifficulty = mainCursor.GetCurrent();
            mainCursor.Push();
            mainCursor.SetWrap(1);
            mainCursor.SetCount(2);
            mainCursor.SetCurrent(g_titleRun.lastCharacter);
            g_gameState.SetPlayerChara(g_titleRun.lastCharacter);
            break;
        case 4:
            if (stateTimer.IsBefore(6)) break;
            CloseSprite(kSpriteDifficultyFrame);
            SetState(kMainMenu);
            // Backing out also keeps the highlighted difficulty. It must be read before the pop,
            // which brings back the main menu's position.
            g_gameState.SetRank(mainCursor.GetCurrent());
            g_titleRun.lastDifficulty = mainCursor.GetCurrent();
            mainCursor.Pop();
            break;
        default: break;
    }
}

void TitleInf::RunCharacter() {
    switch (subState) {
        case 0:
            mainCursor.SetCount(2);
            // Created only when missing, because the stone screen keeps the character panel alive
            // and returns here with it.
            if (!IsSpriteAlive(kSpriteCharaFrame)) CreateSprite(kSpriteCharaFrame);
            if (!IsSpriteAlive(kSpriteCharaPanel)) CreateSprite(kSpriteCharaPanel);
            InterruptSpriteNow(kSpriteCharaPanel, 3);
            InterruptSprite(kSpriteCharaPanel, mainCursor.GetCurrent() + 7);
            SetSubState(1);
            for (int c = 0; c < 2; ++c) {
                SprtID mark = FindChild(kSpriteCharaPanel, 15 + c);
                // Shown first because step 3 hides both marks on the way to the stone screen; they
                // are then hidden again for a character who has not cleared the current rank with
                // every shot type.
                mark.Show();
                bool all = true;
                for (int s = 0; s < kShotTypes && all; ++s)
                    all = ClearFlag(g_gameState.GetRank(), c, s);
                if (!all) mark.Hide();
            }
            break;
        case 1:
            if (!stateTimer.IsAfter(6)) break;
            SetSubState(2);
            // Each character's panel shows the level of the main stone saved for that character,
            // not only for the highlighted one: stone 5 gives 5 / 2 + 30 = 32.
            for (int c = 0; c < 2; ++c)
                FindChild(kSpriteCharaPanel, 6 + c).InterruptLevel(StoneMenuInf::Chosen(c, 0) / 2 + 30);
            break;
        case 2:
            if (menu::MovePressed(kButtonLeft)) {
                menu::PlaySound(menu::kSoundMove);
                // The interrupt for the character being left uses the cursor before it moves, the
                // one for the arriving character uses it after. From character 0, Left sends 25,
                // wraps to 1 and sends 14; Right sends 19 and then 8.
                InterruptSpriteNow(kSpriteCharaPanel, mainCursor.GetCurrent() + 25);
                mainCursor.Prev();
                InterruptSprite(kSpriteCharaPanel, mainCursor.GetCurrent() + 13);
            }
            if (menu::MovePressed(kButtonRight)) {
                menu::PlaySound(menu::kSoundMove);
                InterruptSpriteNow(kSpriteCharaPanel, mainCursor.GetCurrent() + 19);
                mainCursor.Next();
                InterruptSprite(kSpriteCharaPanel, mainCursor.GetCurrent() + 7);
            }
            if (menu::Confirm()) {
                const int c = mainCursor.GetCurrent();
                for (int id : {c + 6, c + 8, 4, 5}) FindChild(kSpriteCharaPanel, id).Interrupt(6);
                menu::PlaySound(menu::kSoundConfirm);
                SetSubState(3);
            } else if (menu::Cancel()) {
                SetSubState(4);
                menu::PlaySound(menu::kSoundCancel);
            }
            break;
        case 3: {
            if (stateTimer.IsBefore(14)) break;
            SaveScore();
            SetState(kStones);
            const int chara = mainCursor.GetCurrent();
            // The character is taken from the cursor before the push, since from here on the
            // cursor holds a shot type from 0 to 8.
            g_gameState.SetPlayerChara(chara);
            g_titleRun.lastCharacter = chara;
            mainCursor.Push();
            mainCursor.SetWrap(1);
            mainCursor.SetCount(9);
            mainCursor.SetCurrent(g_titleRun.lastShotType);
            // All four saved stones are copied into the status record before the weapons are
            // rebuilt for this character. Without a weapon stone object both steps are skipped.
            if (WeaponStoneInf* w = gameGetWeaponStone(0)) {
                for (int p = 0; p < 4; ++p)
                    g_gameState.stats.status[0].SetSlotStone(p, StoneMenuInf::Chosen(chara, p));
                w->RebuildStones(chara);
            }
            FindChild(kSpriteCharaPanel, 15).Hide();
            FindChild(kSpriteCharaPanel, 16).Hide();
            // The panel itself stays alive for the stone screen, which keeps its level up to date;
            // only its frame is closed.
            InterruptSprite(kSpriteCharaPanel, 6);
            CloseSprite(kSpriteCharaFrame);
            break;
        }
        case 4:
            if (stateTimer.IsBefore(6)) break;
            SaveScore();
            CloseSprite(kSpriteCharaPanel);
            CloseSprite(kSpriteCharaFrame);
            SetState(g_gameState.IsSpellPractice() ? kMainMenu : kDifficulty);
            // The character goes into the game state before the pop replaces the cursor's value,
            // and lastCharacter is then read back from there.
            g_gameState.SetPlayerChara(mainCursor.GetCurrent());
            mainCursor.Pop();
            g_titleRun.lastCharacter = g_gameState.GetChara();
            break;
        default: break;
    }
}

// The stone menu task handles the picking itself. This function opens it, follows its focus and
// the resulting shot type each frame to update the panels, and leaves when the menu reports that
// it is confirmed or hidden.
void TitleInf::RunStones() {
    StoneMenuInf* stones = StoneMenuInf::GetInstance();
    PlayerStatusInf& status = g_gameState.stats.status[0];
    switch (subState) {
        case 0:
            mainCursor.SetCount(3);
            CreateSprite(kSpriteShotPanel);
            for (int s = 0; s < kShotTypes; ++s) {
                if (!ClearFlag(g_gameState.GetRank(), g_gameState.GetChara(), s))
                    FindChild(kSpriteShotPanel, s + 22).Hide();
            }
            // GetMainFocus returns 0 to 2, so -1 makes the first pass of step 2 send the panel its
            // interrupt whatever the focus is.
            lastStoneMode = -1;
            lastShotMark = -1;
            if (stones != nullptr) stones->SetMode(0);
            SetSubState(1);
            break;
        case 1:
            if (!stateTimer.IsAfter(30)) break;
            CreateSprite(kSpriteStoneFrame);
            SetSubState(2);
            break;
        case 2: {
            const int mode = stones != nullptr ? stones->GetMainFocus() : 0;
            // Indexed by the main focus: 0 none, 1 main position highlighted, 2 its stone list
            // open. A new focus value needs an entry here.
            static constexpr int kModeInterrupts[3] = {3, 7, 37};
            if (mode != lastStoneMode) {
                lastStoneMode = mode;
                InterruptSpriteNow(kSpriteShotPanel, kModeInterrupts[mode]);
            }
            const int shotType = status.GetShotType();
            if (shotType != lastShotMark) {
                InterruptSpriteNow(kSpriteShotPanel, 3);
                // Interrupt 3 is the one for no focus, so with a focus the mode's own is sent
                // again afterwards: going from shot type 2 to 4 in mode 1 sends 3, 17 and 7. The
                // first pass, with the mark at -1, leaves out 17.
                if (mode != 0 && lastShotMark > 0) InterruptSpriteNow(kSpriteShotPanel, 17);
                lastShotMark = shotType;
                if (mode != 0) InterruptSpriteNow(kSpriteShotPanel, kModeInterrupts[mode]);
                SetCharacterLevel(g_gameState.GetChara(), shotType);
                // The launch reads the shot type from this cursor, so the
                // menu's choice is what the game starts with.
                mainCursor.SetCount(9);
                mainCursor.SetCurrent(shotType);
            }
            // Without a stone menu the choice counts as confirmed at once, so the game can still
            // be started.
            if (stones == nullptr || stones->IsConfirmed()) SetSubState(3);
            else if (!stones->IsShown()) SetSubState(4);
            break;
        }
        case 3: {
            EffectInf* effects = gameGetEffectInf(0);
            // Takes back the tick that Calc adds at the end of the frame, so the launch countdown
            // stands still until the effects are ready.
            if (effects != nullptr && !effects->IsReady()) stateTimer.Dec();
            // Equality makes the loading text, the fade and the sound start once, about thirty
            // frames before the scene change, which leaves the music time to fade.
            if (stateTimer.Equals(10)) {
                if (g_ascii != nullptr) g_ascii->ShowLoading(480.0f, 392.0f);
                g_mother.BgmFadeOut(0.05f);
                menu::PlaySound(kSoundLaunch);
            }
            if (stateTimer.IsBefore(40)) break;
            // Written to the status record before the shot type is read back for lastShotType.
            status.SetStoneLevel(0, mainCursor.GetCurrent());
            g_titleRun.lastShotType = g_gameState.GetShotType();
            mainCursor.Push();
            g_gameState.SetPracticeCard(-1);
            // A new game's continues; a practice run has none.
            g_gameState.credits = g_gameState.IsPractice() ? 0 : GameStateInf::kNewGameCredits;
            SetState(kQuit);
            // Ranks 0 to 3 begin at stage 1; from rank 4 on the stage is left as it is.
            if (g_gameState.GetRank() < 4) g_gameState.SetStage(1);
            g_gameState.startSectionOverride = -1;
            g_mother.SetNextSceneRaw(kSceneGame);
            break;
        }
        case 4:
            if (stateTimer.IsBefore(6)) break;
            // Kept so that RunCharacter puts the cursor back on this shot type when the stone
            // screen is opened again.
            g_titleRun.lastShotType = g_gameState.GetShotType();
            CloseSprite(kSpriteShotPanel);
            SetCharacterLevel(g_gameState.GetChara(), g_gameState.GetShotType());
            CloseSprite(kSpriteStoneFrame);
            SetState(kCharacter);
            // Matches the push made when RunCharacter opened this screen, so the cursor is back on
            // the character.
            mainCursor.Pop();
            SaveScore();
            break;
        default: break;
    }
}

// ---------------------------------------------------------------------------
// Drawing

void TitleInf::DrawMainMenu() {
    // Before step 2 the items are not drawn, while the logo and menu sprites are still appearing.
    if (g_ascii == nullptr || subState < 2) return;
    g_ascii->SetStyle(kMenuStyle);
    g_ascii->SetAlign(0, 1);
    for (int i = 0; i < kItems; ++i) {
        FVector at{kMenuX, kMenuY + kMenuStep * static_cast<float>(i), 0.0f};
        // Takes the position by pointer as well as setting the colour, so it must run before the
        // text is printed there. Unmoved, item 3 lies at y = 230 + 3 * 23 = 299.
        asciiSetMenuItemColor(&at, i, mainCursor, confirmFlash.current, moveShake.current);
        g_ascii->Printf(at, "%s", kItemTexts[i]);
    }
    // The text printer is shared with other tasks, so style, alignment and colours are put back
    // for whoever prints next.
    g_ascii->SetStyle(0);
    g_ascii->SetAlign(1, 1);
    g_ascii->SetColor(0xFFFFFFFF);
    g_ascii->SetShadowColor(0xFF000000);
}

int TitleInf::Draw() {
    switch (state) {
        case kMainMenu: DrawMainMenu(); break;
        case kReplayList: DrawReplayList(); break;
        case kRanking: DrawRanking(); break;
        case kReplaySave: DrawReplaySave(); break;
        case kRecords: DrawRecords(); break;
        case kAchievementList: DrawAchievements(); break;
        case kMusicRoomScreen: DrawMusicRoom(); break;
        // The remaining states print no text from here; the difficulty, character and stone
        // screens are built from sprites.
        default: break;
    }
    return kFuncNext;
}
