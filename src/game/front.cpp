/*
 * Runs the displays around a stage: the boss's time digits, life gauges and marker, the stage
 * logo, music titles and the dialogue. Init loads the sprite groups and the dialogue file and
 * attaches its chain entries disabled; Enable switches them on and builds the sprites. From then
 * on Calc turns the values set by the enemy side into sprite changes, while DrawPanel and
 * DrawChain print over them. Menus, the card and the stage end are reached through frontHooks. On
 * a restart the loaded dialogue file passes through file-level storage to the next instance.
 */
#include "game/front.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/filectrl.h"
#include "core/loading.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/soundmgr.h"
#include "enemy/card.h"
#include "enemy/enemyctl.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/stage.h"
#include "menu/pause.h"
#include "menu/stonemenu.h"
#include "player/player.h"
#include "sprite/ascii.h"

namespace {

FrontInf* g_front = nullptr;
// The dialogue file a restarting game hands to the next game task, and its name.
MsgFileInf g_keptMsgFile;
// Only the pointer is kept, so the text has to outlive the front that set it.
const char* g_keptMsgName = nullptr;

bool Restarting() {
    return g_gameState.TestMode(GameStateInf::kModeRestart);
}

uint32_t CardFlags() {
    FrontHooks& h = frontHooks();
    return h.cardFlags ? h.cardFlags() : 0;
}

// Printed text comes after the in-game menus' darkened capture of the
// playfield, so the panel's printed extras are left out while one is open.
bool PauseMenuOpen() {
    FrontHooks& h = frontHooks();
    return h.pauseMenuOpen && h.pauseMenuOpen();
}

FVector PlayerPos() {
    PlayerInf* p = gameGetPlayer(0);
    // Without a player, y 400 counts as far from the boss time in the usual case, and as near when
    // card flag 0x100 is set, since 400 is above 320.
    return p != nullptr ? *p->GetPos() : FVector{0.0f, 400.0f, 0.0f};
}

void PlaySE(int id) {
    if (msgHooks().playSE) msgHooks().playSE(id);
}

}  // namespace

// Each hook looks its object up when called, so the set can be built before the objects exist. A
// missing object gives a neutral answer: no flags, not open, -1 or no action.
FrontHooks FrontProgramHooks() {
    FrontHooks h;
    h.cardFlags = [] {
        const CardInf* card = gameGetCard(0);
        return card != nullptr && card->IsActive() ? card->flags : 0u;
    };
    h.pauseMenuOpen = [] {
        const PauseInf* pause = PauseInf::GetInstance();
        return pause != nullptr && pause->IsOpen();
    };
    h.openGameOverMenu = [] {
        if (PauseInf* pause = PauseInf::GetInstance()) pause->OpenGameOverMenu();
    };
    h.stageEnd = [] {
        if (g_gameTask != nullptr) g_gameTask->StageEnd();
    };
    h.startStoneGauge = [] {
        if (StoneMenuInf* menu = StoneMenuInf::GetInstance()) menu->SetMode(1);
    };
    h.releaseStoneGauge = [] {
        if (StoneMenuInf* menu = StoneMenuInf::GetInstance()) menu->ReleaseSprites();
    };
    h.cardClock = [] {
        const CardInf* card = gameGetCard(0);
        return card != nullptr ? card->timer.current : -1;
    };
    h.cardSecondTime = [] {
        const CardInf* card = gameGetCard(0);
        return card != nullptr ? card->clockValue : -1;
    };
    h.loadedMusic = [] { return g_soundManager.GetBgmName(); };
    return h;
}

FrontHooks& frontHooks() {
    // Built on the first call and handed out by reference, so single hooks can be replaced or
    // emptied; that is why callers test a hook before using it.
    static FrontHooks hooks = FrontProgramHooks();
    return hooks;
}

FrontInf* FrontInf::Create(const StageRowInf* row) {
    return taskCreate<FrontInf>("front:402 FrontInf", row);
}

FrontInf* FrontInf::GetInstance() {
    return g_front;
}

void FrontInf::Destroy() {
    if (g_front != nullptr) taskDelete(g_front);
}

FrontInf::FrontInf() {
    g_front = this;
}

FrontInf::~FrontInf() {
    TearDownPanel();
    if (frontHooks().releaseStoneGauge) frontHooks().releaseStoneGauge();
    // The running dialogue was made from msgFile_, so it goes before that file is moved away
    // below.
    msg_.reset();
    RemoveFuncs();
    // This entry was not attached through AttachDraw, so it gets a removal of its own.
    if (chainDrawEntry != nullptr && g_funcCtrl != nullptr) g_funcCtrl->Remove(chainDrawEntry);
    for (SprtID& d : timerDigits) d.Delete();
    bossName.Delete();
    enemyMarker.Delete();
    msgBanner.Delete();
    for (Gauge& g : gauges) DropGaugeSprites(g);
    if (g_sprtCtrl != nullptr) {
        // A restart drops only the logo's sprites and keeps its animation loaded for the next
        // game. The panel's animation stays in both cases; the loading row's unload releases it.
        if (Restarting()) {
            g_sprtCtrl->DeleteSlotSprts(kLogoSlot, false);
        } else {
            g_sprtCtrl->ReleaseAnim(kLogoSlot);
        }
        g_sprtCtrl->DeleteSlotSprts(kPanelSlot, false);
    }
    // The file and its name are handed on together. Leaving without a restart clears both, so a
    // later game cannot take up the dialogue of an earlier stage.
    if (Restarting() && msgFile_.IsLoaded()) {
        g_keptMsgFile = std::move(msgFile_);
        g_keptMsgName = msgName_;
    } else if (!Restarting()) {
        g_keptMsgFile.Clear();
        g_keptMsgName = nullptr;
    }
    // Cleared only while it still points here, so deleting an older instance does not lose a newer
    // one.
    if (g_front == this) g_front = nullptr;
}

int FrontInf::Init(const StageRowInf* row) {
    // Loaded by the loading task as a rule; a game set up without it loads it here.
    panelGroup = preloadAnimWait(kPanelSlot, kPanelFile);
    // A wait that was given up says nothing about the data, so no error is logged then, but Init
    // fails all the same.
    if (panelGroup == nullptr) {
        if (!preloadAnimWaitGivenUp()) g_log.ErrorPrintf("%s", kBrokenData);
        return -1;
    }
    if (LoadStageFiles(row) != 0) return -1;
    // The entries start disabled, so nothing runs before Enable has built the sprites.
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&FrontInf::Calc>::Call, this));
    AttachDraw(
        funcAddDrawDisabled(kPanelDrawPriority, &FuncThunk<&FrontInf::DrawPanel>::Call, this));
    {
        // Attached under the chains' lock: this runs on the game task's sub thread.
        auto guard = LockSlotGuard(kLockChains);
        chainDrawEntry =
            funcAddDrawDisabled(kDrawPriority, &FuncThunk<&FrontInf::DrawChain>::Call, this);
        if (chainDrawEntry != nullptr) chainDrawEntry->holder = &chainDrawEntry;
    }
    return 0;
}

// Serves both Init and the resume of a front that already exists. A null row falls back on the
// current stage's. On -1 row_ and logoGroup have already changed.
int FrontInf::LoadStageFiles(const StageRowInf* row) {
    row_ = row != nullptr ? row : stageCurrentRow();
    logoGroup = row_->logo != nullptr ? preloadAnimWait(kLogoSlot, row_->logo) : nullptr;
    if (logoGroup == nullptr) {
        if (!preloadAnimWaitGivenUp()) g_log.ErrorPrintf("%s", kBrokenData);
        return -1;
    }
    // A file kept by a restart is taken over without reading it again, and the store is emptied so
    // that only one front gets it.
    if (g_keptMsgFile.IsLoaded()) {
        msgFile_ = std::move(g_keptMsgFile);
        g_keptMsgFile.Clear();
        msgName_ = g_keptMsgName;
        g_keptMsgName = nullptr;
        DebugTrace("%s load Skip\n", msgName_ != nullptr ? msgName_ : "");
    } else {
        const PlayerStatusInf& status = g_gameState.stats.status[0];
        const char* name = row_->GetDialogue(status.GetChara(), status.GetShotType());
        msgName_ = name;
        int size = 0;
        uint8_t* data = name != nullptr ? fileLoad(gameMakePath(name), &size, false) : nullptr;
        std::string why;
        bool ok = false;
        if (data != nullptr) {
            // The parser gets its own copy, so the raw buffer can be freed whether or not parsing
            // succeeds. A stage without a dialogue name never gets here and fails below.
            ok = msgFile_.Load(std::vector<uint8_t>(data, data + size), &why);
            MemCtrlInf::Free(data);
        }
        if (!ok) {
            // why can be filled only by Load, which needs a name, so name is not null here.
            if (!why.empty()) g_log.Printf("%s: %s\n", name, why.c_str());
            g_log.ErrorPrintf("%s", kBrokenData);
            return -1;
        }
    }
    clock.Clear();
    shownScore = g_gameState.stats.status[0].GetScore();
    // -1 stands for no time and keeps BossTimeActive false until SetBossTimer brings one.
    bossSeconds = -1;
    lastBossSeconds = -1;
    return 0;
}

void FrontInf::ReleaseStageFiles() {
    msg_.reset();
    // On a restart the logo and the dialogue file stay, for the destructor to hand on.
    if (Restarting()) return;
    if (g_sprtCtrl != nullptr) g_sprtCtrl->ReleaseAnim(kLogoSlot);
    logoGroup = nullptr;
    msgFile_.Clear();
    msgName_ = nullptr;
}

void FrontInf::Enable() {
    TaskInf::Enable();
    {
        auto guard = LockSlotGuard(kLockChains);
        if (chainDrawEntry != nullptr) chainDrawEntry->Enable();
    }
    BuildPanel();
    // Enable can follow a Disable, so digits and marker are made only when they are not there yet.
    if (timerDigits[0].id == 0 && timerDigits[1].id == 0) MakeTimerDigits();
    if (!enemyMarker.Exists() && panelGroup != nullptr)
        panelGroup->CreateSprt(&enemyMarker, "fronttr", kMarkerScript, -1);
    for (Gauge& g : gauges) g.created = 0;
    ClearMsgBanner();
}

void FrontInf::Disable() {
    TaskInf::Disable();
    auto guard = LockSlotGuard(kLockChains);
    if (chainDrawEntry != nullptr) chainDrawEntry->Disable();
}

// ---------------------------------------------------------------------------
// Requests of the enemy scripts

void FrontInf::StartMsg(int n) {
    // Negative numbers are commands: -1 plays the boss music, -3 the stage music and -2 ends the
    // stage. Other numbers open a dialogue script.
    if (n == -1 || n == -3) {
        const int e = n == -1 ? 1 : 0;
        const char* music = e == 1 ? row_->bossMusic : row_->stageMusic;
        // Spell practice outside a replay leaves music that is already loaded running, and shows
        // no title for it. The names are compared as text with ".wav" added, since equal names may
        // lie at different addresses.
        if (g_gameState.IsSpellPractice() && !(g_gameTask != nullptr && g_gameTask->IsReplay()) &&
            music != nullptr) {
            FrontHooks& h = frontHooks();
            const char* loaded = h.loadedMusic ? h.loadedMusic() : nullptr;
            if (loaded != nullptr && std::string(loaded) == std::string(music) + ".wav") return;
        }
        if (msgHooks().bgmPlay)
            msgHooks().bgmPlay(e, e == 1 ? row_->bossMusicNumber : row_->stageMusicNumber);
        // Stage music uses title script 1 and boss music script 2; script 0 of the same group is
        // the stage logo.
        ShowMusicTitle(e + 1);
        return;
    }
    if (n == -2) {
        FrontHooks& h = frontHooks();
        // Card flag 0x80 opens the game-over menu in place of the stage end.
        if (CardFlags() & 0x80) {
            if (h.openGameOverMenu) h.openGameOverMenu();
        } else if (h.stageEnd) {
            h.stageEnd();
        }
        return;
    }
    // An unknown number returns before the reset, so a dialogue in progress goes on.
    if (msgFile_.ScriptOffset(n) < 0) return;
    // Without this reset the new dialogue would be constructed while the old one is still alive.
    msg_.reset();
    msg_ = std::make_unique<MsgInf>(msgFile_, n);
}

void FrontInf::ShowStageLogo() {
    if (g_mother.GetNextScene() == kSceneNoLogo || g_gameState.IsDemo()) return;
    if (logoGroup == nullptr) return;
    logoGroup->CreateSprt(nullptr, nullptr, 0, -1);
    ++logosShown;
}

void FrontInf::ShowMusicTitle(int script) {
    if (logoGroup != nullptr) logoGroup->CreateSprt(nullptr, nullptr, script, -1);
}

void FrontInf::ShowMsgBanner() {
    if (panelGroup != nullptr) panelGroup->CreateSprt(&msgBanner, "fronttr", kBannerScript, -1);
}

void FrontInf::ClearMsgBanner() {
    if (!msgBanner.Exists()) return;
    msgBanner.Interrupt(1);
    // The sprite is let go, not deleted, so it can play on after its interrupt while a new banner
    // gets a fresh handle.
    msgBanner = SprtID{};
}

// ---------------------------------------------------------------------------
// One frame

int FrontInf::Calc() {
    CalcPanel();
    CalcBossTime();
    CalcGauges();
    // A nonzero result ends the dialogue. The time and gauges have run by then, so they react to
    // its end one frame later.
    if (msg_ != nullptr && msg_->Calc() != 0) msg_.reset();
    CalcEnemyMarker();
    clock.Tick();
    return 1;
}

bool FrontInf::BossTimeActive() {
    EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
    return ctrl != nullptr && bossSeconds >= 0 && ctrl->GetBoss(0) != nullptr &&
           (ctrl->bossGaugeFlags & 1u) == 0 && !IsMsgActive();
}

void FrontInf::MakeTimerDigits() {
    SprtGroupInf* ascii = asciiAnmGroup();
    if (ascii == nullptr) return;
    // The generation is noted so that CalcBossTime can tell when these digits come from replaced
    // glyphs.
    timerGlyphs = g_ascii->GlyphGeneration();
    for (int k = 0; k < 2; ++k) {
        SprtInf* s = nullptr;
        ascii->CreateSprt(&timerDigits[k], nullptr, kDigitScript + k, -1, &s);
        if (s != nullptr) s->SetOriginMode(0);
        timerDigits[k].Hide();
    }
}

void FrontInf::CalcBossTime() {
    auto setState = [this](int s) {
        panelFlags = (panelFlags & ~kTimeStateMask) | (static_cast<uint32_t>(s) << kTimeStateShift);
    };
    // The printer's glyph file, and the digits made from it, are replaced
    // when the render scale changes: made again from the new one, they come
    // in as they do when the time first shows.
    if (g_ascii != nullptr && g_ascii->GlyphGeneration() != timerGlyphs) {
        for (SprtID& d : timerDigits) d.Delete();
        MakeTimerDigits();
        // The hidden state makes the switch below bring the new digits in. Their numbers are set
        // here, as the later test sees no change when the seconds stayed the same.
        setState(kTimeHidden);
        if (lastBossSeconds >= 0) {
            timerDigits[0].SetSprite(kDigitSprite + lastBossSeconds / 10);
            timerDigits[1].SetSprite(kDigitSprite + lastBossSeconds % 10);
        }
    }
    auto both = [this](auto f) {
        for (SprtID& d : timerDigits) f(d);
    };
    if (!BossTimeActive()) {
        both([](SprtID& d) { d.Hide(); });
        setState(kTimeHidden);
        return;
    }
    both([](SprtID& d) { d.Show(); });
    const float y = PlayerPos().y;
    const uint32_t card = CardFlags();
    const bool lower = card & 0x100;
    switch (TimeState()) {
        case kTimeNormal:
            // Near begins below 128 and ends only at 160, so a player hovering at the limit does
            // not flip the digits every frame: at 140 either state holds. With flag 0x100 the
            // limits count from the bottom, 320 and 288.
            if ((!lower && y < 128.0f) || (lower && y > 448.0f - 128.0f)) {
                both([](SprtID& d) { d.Interrupt(5); });
                setState(kTimeNear);
            }
            break;
        case kTimeNear:
            if ((!lower && y >= 160.0f) || (lower && y <= 448.0f - 160.0f)) {
                both([](SprtID& d) { d.Interrupt(4); });
                setState(kTimeNormal);
            }
            break;
        default:
            // Digits that were hidden come in here, with interrupt 2 or 3 by bit 0 of the card
            // flags, then the 4 that also ends the near state.
            both([card](SprtID& d) { d.InterruptNow(card & 1 ? 2 : 3); });
            both([](SprtID& d) { d.InterruptNow(4); });
            setState(kTimeNormal);
            break;
    }
    // Warnings fire only on the frame in which the seconds drop: 4, 3 and 2 give interrupt 8 and
    // sound 11, while 1 and 0 give 9 and 12. A rise means a new time.
    if (bossSeconds < lastBossSeconds) {
        if (bossSeconds < 2) {
            both([](SprtID& d) { d.Interrupt(9); });
            PlaySE(12);
        } else if (bossSeconds < 5) {
            both([](SprtID& d) { d.Interrupt(8); });
            PlaySE(11);
        }
    } else if (bossSeconds > lastBossSeconds) {
        both([](SprtID& d) { d.Interrupt(7); });
    }
    if (bossSeconds != lastBossSeconds) {
        // 57 becomes the digits 5 and 7; SetBossTimer's cap at 99 keeps the tens to one digit.
        timerDigits[0].SetSprite(kDigitSprite + bossSeconds / 10);
        timerDigits[1].SetSprite(kDigitSprite + bossSeconds % 10);
    }
    lastBossSeconds = bossSeconds;
}

void FrontInf::DropGaugeSprites(Gauge& g) {
    if (!g.created) return;
    for (SprtID& s : g.sprites) s.Delete();
    g.created = 0;
}

void FrontInf::CalcGauges() {
    EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
    if (ctrl == nullptr || (ctrl->bossGaugeFlags & 1u)) return;
    for (int b = 0; b < 2; ++b) {
        Gauge& g = gauges[b];
        EnemyInf* e = ctrl->GetBoss(b);
        if (e == nullptr) {
            // With the boss gone the fraction returns to 0, so the next ring fills from empty. A
            // gauge that is only hidden, as below, keeps its fraction and comes back at that
            // length.
            g.shownFraction = 0.0f;
            for (GaugeMarker& m : g.markers) m.threshold = 0.0f;
            DropGaugeSprites(g);
            if (b == 0) bossName.Delete();
            continue;
        }
        const EnemyLifeInf& life = e->GetLifeRef();
        // A maximum of 0 or less has no fraction to show.
        if (life.life >= kNoLifeRing || life.maxLife <= 0 || e->IsInvulnerable() || IsMsgActive()) {
            DropGaugeSprites(g);
            continue;
        }
        g.life = life.life;
        g.targetFraction = static_cast<float>(life.life) / static_cast<float>(life.maxLife);
        // The ring fills by 0.025 a frame, 40 frames from empty to full, while damage shows at
        // once through the clamp on the next line.
        if (g.targetFraction > g.shownFraction) g.shownFraction += 0.025f;
        if (g.shownFraction > g.targetFraction) g.shownFraction = g.targetFraction;
        if (!g.created && panelGroup != nullptr) {
            // Sprites 0 to 2 take ring scripts 0 to 2, and the four markers, sprites 3 to 6, share
            // script 3.
            for (int i = 0; i < 7; ++i)
                panelGroup->CreateSprt(&g.sprites[i], "fronttr", kRingScript + std::min(i, 3), -1);
            g.created = 1;
        }
        ShowBossName();
        if (SprtInf* ring = g.sprites[0].GetSprt()) ring->SetRotateX(-g.shownFraction * kTwoPi);
        const FVector ep = *e->GetPos();
        // Sprite offsets are twice the playfield's units; z is not scaled.
        const FVector p{ep.x * 2.0f, ep.y * 2.0f, ep.z};
        for (int i = 0; i < 3; ++i) g.sprites[i].SetOffset(p);
        for (int k = 0; k < 4; ++k) {
            SprtID& marker = g.sprites[3 + k];
            const float t = g.markers[k].threshold;
            // A threshold of 0 means unset, and a marker goes once the shown life has fallen to
            // it.
            if (t != 0.0f && t < g.shownFraction) {
                marker.Show();
                // A threshold of 0.25 gives -1.5 pi, the same direction as half pi; the marker
                // then sits 112 from the ring's centre at that angle.
                const float a = mathNormalizeAngle(-kPi - kTwoPi * t);
                marker.SetRotateZ(a);
                FVector r;
                vecRotate(r, FVector{0.0f, 112.0f, 0.0f}, a);
                marker.SetOffset(FVector{p.x + r.x, p.y + r.y, p.z});
            } else {
                marker.Hide();
            }
        }
        const FVector pp = PlayerPos();
        const float d2 = vecDistanceSq2(ep.x, pp.x, ep.y, pp.y);
        // The limits are squared distances, 80 to enter and 96 to leave. The gap between them
        // keeps the sprites from switching back and forth at the edge.
        if (!g.playerNear && d2 < 6400.0f) {
            for (SprtID& s : g.sprites) s.Interrupt(3);
            g.playerNear = 1;
        } else if (g.playerNear && d2 >= 9216.0f) {
            for (SprtID& s : g.sprites) s.Interrupt(2);
            g.playerNear = 0;
        }
    }
}

void FrontInf::CalcEnemyMarker() {
    // A menu opened earlier this frame (by the last life lost, a replay's
    // end) hid it; it stays hidden until play goes on.
    if (g_gameTask != nullptr && (g_gameTask->gameFlags & GameInf::kPaused)) return;
    EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0);
    EnemyInf* e = ctrl != nullptr ? ctrl->GetBoss(0) : nullptr;
    if (e == nullptr || (e->data.flags & EnemyDataInf::kFlagHidden) || !e->IsTargetable()) {
        enemyMarker.Hide();
        return;
    }
    enemyMarker.Show();
    const int lifeNow = e->GetLifeRef().life;
    const bool card = CardFlags() & 1u;
    const int first = card ? 2000 : 700, second = card ? 1000 : 400, third = card ? 400 : 200;
    int level = AlertLevel();
    // The level rises at most one step a frame: without a card, life falling from 800 to 100
    // passes levels 1, 2 and 3 in three frames. At level 3, life above the third limit returns it
    // to 0.
    switch (level) {
        case 0:
            if (lifeNow < first) enemyMarker.Interrupt(7), level = 1;
            break;
        case 1:
            if (lifeNow < second) enemyMarker.Interrupt(8), level = 2;
            break;
        case 2:
            if (lifeNow < third) enemyMarker.Interrupt(9), level = 3;
            break;
        default:
            if (lifeNow > third) enemyMarker.Interrupt(10), level = 0;
            break;
    }
    panelFlags = (panelFlags & ~kAlertMask) | (static_cast<uint32_t>(level) << kAlertShift);
    const FVector ep = *e->GetPos();
    // Adding 192 turns the field's -192 to 192 into 0 to 384, 32 more is the margin, and doubling
    // gives sprite units: x 0 lands at 448.
    enemyMarker.SetOffset(FVector{(ep.x + 32.0f + 192.0f) * 2.0f, 960.0f, 0.0f});
    const float d = std::fabs(ep.x - PlayerPos().x);
    // The marker fades as the player comes under the boss: at distance 32 alpha is 64 + 95 = 159.
    // Outside the field's width it is 0.
    int alpha = d >= 64.0f ? 255 : 64 + static_cast<int>(d * 191.0f / 64.0f);
    if (ep.x < -192.0f || ep.x > 192.0f) alpha = 0;
    if (SprtInf* s = enemyMarker.GetSprt())
        s->color = (s->color & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
}

int FrontInf::DrawPanel() {
    DrawPanelTexts();
    if (g_ascii == nullptr || !BossTimeActive() || PauseMenuOpen()) return 1;
    SprtInf* tens = timerDigits[0].GetSprt();
    if (tens == nullptr) return 1;
    // The hundredths take their place and colour from the tens sprite, so they move and fade with
    // the digits.
    const FVector at = tens->pos;
    g_ascii->SetStyle(4);
    g_ascii->SetLayer(2);
    g_ascii->SetColor(tens->color);
    g_ascii->Printf(FVector{at.x + 16.0f, at.y - 7.0f, 0.0f}, ".");
    g_ascii->SetScale(0.6f, 0.6f);
    g_ascii->Printf(FVector{at.x + 24.0f, at.y - 1.0f, 0.0f}, "%.2d", bossHundredths);
    // The printer's settings last beyond this call, so they are put back for whoever prints next.
    g_ascii->SetScale(1.0f, 1.0f);
    g_ascii->SetColor(0xFFFFFFFFu);
    g_ascii->SetLayer(0);
    g_ascii->SetStyle(0);
    return 1;
}

int FrontInf::DrawChain() {
    g_mother.SelectView(4);
    // Like the boss clock's hundredths, or it would print over the menu's rows.
    if (PauseMenuOpen()) return 1;
    if (PlayerInf* p = gameGetPlayer(0)) p->GetKillChain()->DrawBanner();
    return 1;
}

// ---------------------------------------------------------------------------
// Boss displays fed by the enemy side

void FrontInf::SetBossTimer(int seconds, int hundredths) {
    // Two digits are all there is room for, so 100 seconds or more shows as 99.99.
    if (seconds < 100) {
        bossSeconds = seconds;
        bossHundredths = hundredths;
    } else {
        bossSeconds = bossHundredths = 99;
    }
}

void FrontInf::SetGaugeMarker(int boss, int k, float threshold, int value) {
    if (boss < 0 || boss > 1 || k < 0 || k > 3) return;
    gauges[boss].markers[k] = {threshold, value};
}

void FrontInf::ShowBossName() {
    // CalcGauges calls this every frame a gauge is shown, so an existing name ends it early. A
    // negative namePanel below means the boss has no name to show.
    if (bossName.Exists() || panelGroup == nullptr || row_ == nullptr) return;
    const StageBossInf& boss = row_->BossForPhase(g_gameState.GetStagePhase());
    if (boss.namePanel < 0) return;
    panelGroup->CreateSprt(&bossName, "fronttr", kBossNameScript + boss.namePanel, -1);
}

// ---------------------------------------------------------------------------
// Tables

void frontFillModuleRow(GameModuleRow& row) {
    row.name = "front";
    row.create = [](const GameBuildInf& b) { return FrontInf::Create(b.row) != nullptr ? 0 : -1; };
    // Resume keeps the instance and loads only the stage's own files; with no front to resume it
    // fails.
    row.resume = [](const GameBuildInf& b) {
        FrontInf* f = FrontInf::GetInstance();
        return f != nullptr ? f->LoadStageFiles(b.row) : -1;
    };
    row.enable = [](int) {
        if (FrontInf* f = FrontInf::GetInstance()) f->Enable();
    };
    row.disable = [](int) {
        if (FrontInf* f = FrontInf::GetInstance()) f->Disable();
    };
    row.release = [](int) {
        if (FrontInf* f = FrontInf::GetInstance()) f->ReleaseStageFiles();
    };
    row.destroy = [](int) { FrontInf::Destroy(); };
}

LoadingModuleRow frontLoadingRow() {
    LoadingModuleRow row;
    row.name = "front";
    // This only starts the load, and Init waits for it later. Failure is reported as 1 here,
    // unlike the -1 of the module row.
    row.preload = [] {
        if (preloadAnimAsync(FrontInf::kPanelSlot, FrontInf::kPanelFile) != nullptr) return 0;
        g_log.ErrorPrintf("%s", kBrokenData);
        return 1;
    };
    row.unload = [] {
        if (g_sprtCtrl != nullptr) g_sprtCtrl->ReleaseAnim(FrontInf::kPanelSlot);
    };
    return row;
}
