/*
 * Runs the stone equipment screen and the in-game gauge panel as one state machine with a calc and
 * a draw callback. SetMode starts a sequence, Calc ticks the shared timer and steps the state, and
 * Draw prints the text that state calls for. Choices are kept in the score record; from there they
 * go to the player status, and then the stone weapons are rebuilt, in that order. Use counts are
 * recounted from the choices. Menu and panel share the pyramid, anchor and cursor members, so only
 * one of them runs at a time.
 */
#include "menu/stonemenu.h"

#include <algorithm>
#include <mutex>

#include "core/filectrl.h"
#include "core/loading.h"
#include "core/locktable.h"
#include "core/main.h"
#include "core/log.h"
#include "core/memctrl.h"
#include "core/pad.h"
#include "enemy/stoneenemy.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/score.h"
#include "menu/menuinput.h"
#include "platform/cp932.h"
#include "player/player.h"
#include "player/stoneweapon.h"
#include "sprite/ascii.h"
#include "sprite/effect.h"
#include "sprite/effects/effects.h"
#include "sprite/grpfont.h"

namespace {

constexpr const char* kStoneGroupName = "stone";
constexpr int kMenuWaitFrames = 20;
constexpr int kStoneFadeFrames = 20;
constexpr int kStoneConfirmFrames = 8;
constexpr int kStoneLeaveFrames = 40;
constexpr int kStoneCount = 9;
// This ninth id is not a stone of its own but refers back to the main one. It still has an entry
// in the nine-entry colour tables, so lookups need no special case for it.
constexpr int kSameAsMain = 8;
constexpr int kNameFont = 12;
// The list window's size before its carrier's scale, in the half pixels it
// is drawn in: scaled to 500 by 400 (or 480), it covers that many screen
// pixels, the rows' span.
constexpr float kListWindowSize = 2.0f;

bool ValidId(int id) {
    return id >= 0 && id < kStoneCount;
}

// The stones the cursor offers at a position: the main one takes the eight
// stones, the others "same as main" too.
int StoneChoices(int position) {
    return position == kStoneMain ? 8 : 9;
}

}  // namespace

// Indexed by stone id. Both stones of a pair share one colour here, so 2 and 3 are both blue; the
// text colours below tell them apart.
const uint32_t StoneMenuInf::kPyramidColors[9] = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF,
                                                  0xFF0000FF, 0xFFFFFF00, 0xFFFFFF00,
                                                  0xFF00C000, 0xFF00C000, 0xFF808080};
const uint32_t StoneMenuInf::kTextColors[9] = {0xFFFF8080, 0xFFFF4040, 0xFFC0C0FF,
                                               0xFF8080FF, 0xFFD0D040, 0xFFD0D000,
                                               0xFF80FF80, 0xFF40FF40, 0xFFA0A0A0};
// One entry per pair of stones, reached by id / 2: stones 6 and 7 both give entry 3.
const uint32_t StoneMenuInf::kSparkColors[4] = {0xF0FF1010, 0xF04040FF, 0xF0D0D000, 0xF020FF20};

// ---------------------------------------------------------------------------
// Score data

int StoneMenuInf::Chosen(int chara, int position) {
    // Without score data the default table answers, and the masks keep chara in 0..1 and position
    // in 0..3. With it, the counter call takes position first and chara second, the reverse of
    // this method.
    if (g_score == nullptr) return scorefmt::kDefaultEquipment[chara & 1][position & 3];
    return g_score->GetCharaCounter(position, chara);
}

void StoneMenuInf::SetChosen(int chara, int position, int id) {
    // Out-of-range arguments are dropped without a report. Id 8 passes for every position; the
    // main position is kept off it by the list cursor's count of eight.
    if (g_score == nullptr || chara < 0 || chara > 1 || position < 0 || position > 3 ||
        !ValidId(id))
        return;
    auto lock = ScoreLock();
    g_score->GetStatusChunk()->equipment[chara][position] = id;
}

int StoneMenuInf::Owned(int id) {
    if (!ValidId(id)) return 0;
    // Without score data no stone is owned, yet "same as main" stays available with the full count
    // of 9.
    if (g_score == nullptr) return id == kSameAsMain ? 9 : 0;
    auto lock = ScoreLock();
    return std::clamp(g_score->GetStatusChunk()->allClear[id], 0, 9);
}

int StoneMenuInf::Used(int id) {
    if (!ValidId(id) || g_score == nullptr) return 0;
    auto lock = ScoreLock();
    return std::clamp(g_score->GetStatusChunk()->used[id], 0, 9);
}

// Rebuilds the use counts from the three positions besides the main one, capping each at the owned
// number. With stone 3 owned once but chosen at two positions it counts 1, so Owned minus Used
// gives 0 and not -1.
void StoneMenuInf::RecountUsed(int chara) {
    if (g_score == nullptr) return;
    int used[kStoneCount] = {};
    for (int position : {kStoneNormal, kStoneSlow, kStoneSub}) {
        const int id = Chosen(chara, position);
        if (ValidId(id) && used[id] < Owned(id)) ++used[id];
    }
    // Taken only after the counting is done, because Owned takes the same lock on each call.
    auto lock = ScoreLock();
    std::copy(std::begin(used), std::end(used), g_score->GetStatusChunk()->used);
}

// ---------------------------------------------------------------------------
// Life

namespace {

// What the stone screen's pyramid shows: this menu's stone file, the chosen
// stones, and the stone weapons at work.
SprtGroupInf* PyramidStoneGroup() {
    // The hooks look the menu up through its instance on each call instead of keeping a pointer,
    // so they give null, -1 or false once it is gone.
    StoneMenuInf* menu = StoneMenuInf::GetInstance();
    return menu != nullptr ? menu->stoneGroup : nullptr;
}

int PyramidEquippedStone(int position) {
    StoneMenuInf* menu = StoneMenuInf::GetInstance();
    return menu != nullptr ? menu->EquippedStone(position) : -1;
}

bool PyramidStoneWorking(int position) {
    StoneMenuInf* menu = StoneMenuInf::GetInstance();
    WeaponStoneInf* weapons = menu != nullptr ? gameGetWeaponStone(menu->side) : nullptr;
    return weapons != nullptr && weapons->IsWorking(position);
}

}  // namespace

StoneMenuInf* StoneMenuInf::Create(int sideIndex) {
    StoneMenuInf* menu = taskCreate<StoneMenuInf>(MEM_TAG(StoneMenuInf), sideIndex);
    if (menu == nullptr) return nullptr;
    instance_ = menu;
    return menu;
}

void StoneMenuInf::Delete() {
    if (instance_ != nullptr) taskDelete(instance_);
    instance_ = nullptr;
}

StoneMenuInf::StoneMenuInf() = default;

StoneMenuInf::~StoneMenuInf() {
    RemoveFuncs();
    ReleaseSprites();
    // The sprites are made from this animation file, so they are deleted above before it is
    // released.
    if (stoneGroup != nullptr && g_sprtCtrl != nullptr) g_sprtCtrl->ReleaseAnim(kAnmSlot);
    if (instance_ == this) instance_ = nullptr;
    effectSetPyramidHooks({});
}

int StoneMenuInf::Init(int sideIndex) {
    side = sideIndex;
    sideRecord = g_gameState.elem48At(sideIndex);
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(side);
    stoneGroup = preloadAnimAsync(kAnmSlot, kAnmFile);
    if (stoneGroup == nullptr) {
        g_log.ErrorPrintf("%s", kBrokenData);
        return -1;
    }
    // Both callbacks are registered disabled: neither Calc nor Draw runs until the module row's
    // enable calls Enable on the menu.
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&StoneMenuInf::Calc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&StoneMenuInf::Draw>::Call, this));
    effectSetPyramidHooks({PyramidStoneGroup, PyramidEquippedStone, PyramidStoneWorking});
    int size = 0;
    uint8_t* data = fileLoad(kTextFile, &size, false);
    if (data == nullptr) {
        g_log.ErrorPrintf("error : %s が読み込めません\r\n", kTextFile);
        return -1;
    }
    text.Parse(data, static_cast<size_t>(size));
    MemCtrlInf::Free(data);
    return 0;
}

int StoneMenuInf::Chara() const {
    // Any value other than 1 counts as 0, so the result can index the two-character tables
    // directly.
    const int chara = g_gameState.MainStatus().GetChara();
    return chara == 1 ? 1 : 0;
}

int StoneMenuInf::GetMainFocus() const {
    if (state == kStoneList && Position() == kStoneMain) return 2;
    if ((state == kPositions || state == kMenuWait) && Position() == kStoneMain) return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Modes

SprtID StoneMenuInf::SpawnEffect(int kind, const FVector& pos, uint32_t color, float size,
                                 bool menu) {
    SprtID id{};
    EffectInf* effects = gameGetEffectInf(side);
    // With no effects on this side the handle comes back empty, so callers test GetSprt before
    // they touch the sprite.
    if (effects == nullptr) return id;
    EffectArgInf args;
    args.pos = pos;
    args.color = color;
    args.param = size;
    args.size = {size, size, 0.0f};
    return menu ? effects->SpawnMenu(&id, kind, &args, nullptr)
                : effects->Spawn(&id, kind, &args, nullptr);
}

// Mode 0 opens the equipment menu, 1 starts the wait that leads to the gauge panel, and 2 shows
// the title sprite alone. Other values change nothing.
void StoneMenuInf::SetMode(int mode) {
    switch (mode) {
        case 0: OpenMenu(); break;
        case 1:
            stateTimer.Set(0);
            state = kPanelWait;
            break;
        case 2:
            stateTimer.Set(0);
            // Calc has no step for this state, so the sprite stands until ShowShotType, Close or
            // ReleaseSprites acts on it.
            state = kTitleSprite;
            if (stoneGroup != nullptr) {
                const FVector at{1000.0f, 800.0f, 0.0f};
                stoneGroup->CreateSprite(&titleStone, kStoneGroupName, kTitleScript, &at, 0.0f, -1);
                titleStone.InterruptNow(4);
            }
            break;
        default: break;
    }
}

void StoneMenuInf::CopyChosenToStatus() {
    const int chara = Chara();
    for (int p = 0; p < 4; ++p) g_gameState.MainStatus().SetSlotStone(p, Chosen(chara, p));
}

void StoneMenuInf::RebuildWeapons() {
    if (WeaponStoneInf* w = gameGetWeaponStone(side)) w->RebuildStones(Chara());
}

void StoneMenuInf::FadePyramidTo(uint32_t from, uint32_t to) {
    if (SprtInf* s = pyramid.GetSprt()) {
        // Set at once, so the fade starts from this colour and not from the one the effect was
        // spawned with.
        s->SetColor(from);
        s->StartColorInterp(kStoneFadeFrames, 0, from, to);
    }
}

void StoneMenuInf::OpenMenu() {
    displayFlag = kMenuOpen;
    // Into the status record's chosen stones; the weapons put them in force.
    CopyChosenToStatus();
    RecountUsed(Chara());
    pyramid = SpawnEffect(kEffectPyramid, {450.0f, 240.0f, 0.0f}, 0xFFFF0000, 192.0f, false);
    stateTimer.Set(0);
    // Item 0 is the centre and items 1 to 4 are the corners, each one higher than the stone
    // position it stands for. The pyramid's label for an item is item + 7, hence the 7 sent below.
    positionCursor.SetCount(5);
    positionCursor.SetWrap(1);
    pyramid.Interrupt(7);
    positionCursor.SetCurrent(0);
    // The menu fades from the chosen main stone's colour to the colour of the shot type in force;
    // BuildPanel fades the other way. An id outside the table falls back to entry 0.
    const int main = Chosen(Chara(), kStoneMain);
    const int inForce = g_gameState.MainStatus().GetShotType();
    FadePyramidTo(kPyramidColors[ValidId(main) ? main : 0],
                  kPyramidColors[ValidId(inForce) ? inForce : 0]);
    if (stoneGroup != nullptr)
        stoneGroup->CreateSprt(&listAnchor, kStoneGroupName, kAnchorScript, -1);
    state = kMenuWait;
}

// Sends label 1 to the pyramid and highlights and leaves their ending to the scripts, where
// ReleaseSprites deletes them outright. Both end hidden and idle.
void StoneMenuInf::Close() {
    pyramid.Interrupt(1);
    highlights[0].Interrupt(1);
    highlights[1].Interrupt(1);
    highlights[2].Interrupt(1);
    listWindow.Delete();
    listMarker.Delete();
    gaugePanel.Delete();
    titleStone.Delete();
    displayFlag = kHidden;
    state = kIdle;
}

void StoneMenuInf::ReleaseSprites() {
    pyramid.Delete();
    highlights[0].Delete();
    highlights[1].Delete();
    highlights[2].Delete();
    listWindow.Delete();
    listMarker.Delete();
    gaugePanel.Delete();
    titleStone.Delete();
    displayFlag = kHidden;
    state = kIdle;
}

void StoneMenuInf::ShowShotType(int n) {
    // Acts on the sprite that mode 2 creates; shot type 3 jumps to label 10.
    titleStone.InterruptNow(7 + n);
}

// ---------------------------------------------------------------------------
// The equipment menu

void StoneMenuInf::FadeHighlights() {
    // Each handle is emptied after its interrupt, so the old sprite can finish on its own while
    // the handle is reused for the next corner.
    for (SprtID& h : highlights) {
        h.Interrupt(1);
        h = SprtID();
    }
}

void StoneMenuInf::RunPositions() {
    const int item = positionCursor.GetCurrent();
    positionCursor.SavePrevious();
    // Direct keys: each direction reaches its corner from the centre and
    // goes back to the centre from the opposite corner.
    if (menu::Pressed(kButtonUp)) positionCursor.SetCurrent(item == 4 ? 0 : 1);
    else if (menu::Pressed(kButtonDown)) positionCursor.SetCurrent(item == 1 ? 0 : 4);
    else if (menu::Pressed(kButtonLeft)) positionCursor.SetCurrent(item == 3 ? 0 : 2);
    else if (menu::Pressed(kButtonRight)) positionCursor.SetCurrent(item == 2 ? 0 : 3);

    // At the centre, cancel closes the menu at once without the leaving state. At a corner it only
    // returns to the centre and carries on, so the change handling below plays the move sound and
    // drops the highlights.
    if (menu::Cancel()) {
        if (positionCursor.GetCurrent() == 0) {
            Close();
            return;
        }
        positionCursor.SetCurrent(0);
    }
    const int now = positionCursor.GetCurrent();
    if (positionCursor.Changed()) {
        menu::PlaySound(menu::kSoundMove);
        pyramid.Interrupt(now + 7);
        FadeHighlights();
        if (now >= 1 && stoneGroup != nullptr) {
            // Each corner has two highlight scripts four apart: corner 1 uses kHighlightScript + 1
            // and + 5. The third sprite is the box behind the description.
            stoneGroup->CreateSprt(&highlights[0], kStoneGroupName, now + kHighlightScript, -1);
            stoneGroup->CreateSprt(&highlights[1], kStoneGroupName, now + kHighlightScript + 4, -1);
            stoneGroup->CreateSprt(&highlights[2], kStoneGroupName, kBoxScript, -1);
        }
        // The description's lines are timed from this moment, so a new corner reveals its text
        // afresh.
        stateTimer.Set(0);
    }
    if (!menu::Confirm()) return;
    menu::PlaySound(menu::kSoundConfirm);
    if (now == 0) {
        // Confirming the centre does not close the menu here; Calc first raises the confirmed flag
        // and later calls Close.
        state = kLeaving;
        stateTimer.Set(0);
        pyramid.Interrupt(27);
        return;
    }
    OpenList();
}

void StoneMenuInf::OpenList() {
    const int item = positionCursor.GetCurrent();
    const int position = item - 1;
    // The anchor has to take this corner's label before its offset and position are read below:
    // item 2 goes to label 8. Without a script offset listOrigin keeps its former value.
    listAnchor.InterruptNow(item + 6);
    if (FVector* offset = listAnchor.GetScriptOffset()) listOrigin = *offset;
    FVector at = listOrigin;
    if (SprtInf* anchor = listAnchor.GetSprt()) at = *anchor->GetPos();
    listWindow = SpawnEffect(kEffectWindow, at, 0x80202020, kListWindowSize, false);
    if (SprtInf* w = listWindow.GetSprt()) {
        const FVector2 to{500.0f, position == kStoneMain ? 400.0f : 480.0f};
        // The window grows while it slides from the anchor's position to the list's origin. Both
        // run for kStoneFadeFrames, the same time DrawList waits before it prints the rows.
        w->StartScaleInterp(kStoneFadeFrames, 1, {1.0f, 1.0f}, to);
        w->StartPosInterp(kStoneFadeFrames, 1, at, listOrigin);
    }
    if (stoneGroup != nullptr) {
        FVector markerAt = listOrigin;
        if (position == kStoneMain) markerAt.y += 20.0f;
        stoneGroup->CreateSprite(&listMarker, kStoneGroupName, kMarkerScript, &markerAt, 0.0f, -1);
    }
    stoneCursor.SetCount(StoneChoices(position));
    stoneCursor.SetWrap(1);
    // Kept for cancel, which puts it back, and for DrawList, which tints its row.
    savedStone = Chosen(Chara(), position);
    stoneCursor.SetCurrent(savedStone);
    listMarker.Interrupt(savedStone + 7);
    state = kStoneList;
    stateTimer.Set(0);
    // The description box is dropped while the list is open; CloseList creates it again.
    highlights[2].Interrupt(1);
    highlights[2] = SprtID();
}

void StoneMenuInf::RunList() {
    const int item = positionCursor.GetCurrent();
    const int position = item - 1;
    const int chara = Chara();
    stoneCursor.SavePrevious();
    if (menu::MovePressed(kButtonUp)) stoneCursor.Prev();
    if (menu::MovePressed(kButtonDown)) stoneCursor.Next();
    // A move takes effect at once, not on confirm: the choice is stored, copied to the status and
    // put into the weapons. Cancel therefore has to undo all three.
    if (stoneCursor.Changed()) {
        const int id = stoneCursor.GetCurrent();
        menu::PlaySound(menu::kSoundMove);
        listMarker.Interrupt(id + 7);
        SetChosen(chara, position, id);
        g_gameState.MainStatus().SetSlotStone(position, id);
        RebuildWeapons();
        pyramid.Interrupt(item + 12);
        // Read after the rebuild, since the weapons are what puts the chosen stones in force.
        const int inForce = g_gameState.MainStatus().GetShotType();
        // Starts from the colour now showing, so a second move during a fade does not make the
        // pyramid jump.
        if (SprtInf* s = pyramid.GetSprt())
            s->StartColorInterp(kStoneFadeFrames, 0, s->GetColor(),
                                kPyramidColors[ValidId(inForce) ? inForce : 0]);
    }
    if (menu::Confirm()) {
        const int id = stoneCursor.GetCurrent();
        // A main stone needs no spare copy. Elsewhere one must be left over: owned 2 and used 1
        // passes, owned 1 and used 1 is refused and the list stays open. The use counts date from
        // before the list opened, as moves do not recount them.
        if (position == kStoneMain || Owned(id) - Used(id) >= 1) {
            menu::PlaySound(menu::kSoundConfirm);
            CloseList();
        } else {
            menu::PlaySound(menu::kSoundRefused);
        }
        return;
    }
    if (menu::Cancel()) {
        menu::PlaySound(menu::kSoundCancel);
        stoneCursor.SetCurrent(savedStone);
        SetChosen(chara, position, savedStone);
        // Copies all four positions from the score record, so savedStone must be stored there
        // first and the weapons rebuilt afterwards.
        CopyChosenToStatus();
        RebuildWeapons();
        CloseList();
    }
}

void StoneMenuInf::CloseList() {
    // The choice is final here, so the counts are brought up to date for the next list.
    RecountUsed(Chara());
    listWindow.Interrupt(1);
    listMarker.Interrupt(1);
    listWindow = SprtID();
    listMarker = SprtID();
    // Going back through the wait state holds input for another 20 frames, counted from the timer
    // reset below.
    state = kMenuWait;
    stateTimer.Set(0);
    const int item = positionCursor.GetCurrent();
    pyramid.Interrupt(item + 7);
    if (item >= 1 && stoneGroup != nullptr)
        stoneGroup->CreateSprt(&highlights[2], kStoneGroupName, kBoxScript, -1);
}

// ---------------------------------------------------------------------------
// The gauge panel

void StoneMenuInf::BuildPanel() {
    displayFlag = kPanelShown;
    pyramid = SpawnEffect(kEffectPyramid, {528.0f, 350.0f, 0.0f}, 0xFFFF0000, 96.0f, true);
    pyramid.Interrupt(17);
    positionCursor.SetCount(5);
    positionCursor.SetCurrent(0);
    const int inForce = g_gameState.MainStatus().GetShotType();
    const int main = Chosen(Chara(), kStoneMain);
    FadePyramidTo(kPyramidColors[ValidId(inForce) ? inForce : 0],
                  kPyramidColors[ValidId(main) ? main : 0]);
    if (stoneGroup == nullptr) return;
    stoneGroup->CreateSprt(&listAnchor, kStoneGroupName, kAnchorScript, -1);
    stoneGroup->CreateSprt(&gaugePanel, kStoneGroupName, kPanelScript, -1);
    const float percent = static_cast<float>(g_gameState.MainStatus().GetStoneTimePercent());
    const int threshold = g_gameState.MainStatus().GetStoneEnemyThreshold();
    // The spans are shares of a 480 wide gauge texture: 200 percent or a threshold of 5000 fills
    // it. At 100 percent the span is 0.5, so the rectangle below starts at 240 and is 240 wide,
    // which keeps its right end fixed.
    const float chargeSpan = percent / 200.0f;
    const float enemySpan = static_cast<float>(threshold) / 5000.0f;
    const uint32_t colour = kTextColors[ValidId(inForce) ? inForce : 0];
    const struct {
        int child;
        float r;
    } rects[] = {{kChildCharge, chargeSpan},
                 {kChildChargeBack, chargeSpan},
                 {kChildEnemy, enemySpan},
                 {kChildEnemyBack, enemySpan}};
    for (const auto& r : rects) {
        if (SprtInf* c = gaugePanel.FindChild(r.child, 0)) {
            c->SetTexRect(480.0f - 480.0f * r.r, 0.0f, 480.0f * r.r, 16.0f);
            c->SetColor(colour);
        }
    }
    if (SprtInf* frame = gaugePanel.FindChild(kChildFrame, 0)) frame->SetColor(colour);
}

void StoneMenuInf::RunPanel() {
    PlayerStatusInf& status = g_gameState.MainStatus();
    // Clamped to 0..7 so that inForce / 2 stays within the four spark colours.
    const int inForce = std::clamp(status.GetShotType(), 0, 7);
    const int chargeMax = status.GetStoneChargeMax();
    const float c = chargeMax > 0 ? static_cast<float>(status.GetStoneCharge()) / chargeMax : 0.0f;
    const float percent = static_cast<float>(status.GetStoneTimePercent()) / 200.0f;
    if (SprtInf* child = gaugePanel.FindChild(kChildCharge, 0)) child->SetScaleX(c);
    WeaponStoneInf* weapons = gameGetWeaponStone(side);
    if (weapons != nullptr && weapons->IsMainActive() && stateTimer.Mod(4) == 0) {
        // The spark starts at the filled end and its negative length reaches back to the gauge's
        // start at 80. At 100 percent and half charge, 0.5 * 0.5 * 480 is 120, so it starts at
        // 200.
        SprtID spark = SpawnEffect(kEffectGaugeLine, {percent * c * 480.0f + 80.0f, 920.0f, 0.0f},
                                   kSparkColors[inForce / 2], -(percent * c) * 480.0f, true);
        (void)spark;
    }
    // No stone enemies on a row without a threshold: the gauge stays empty.
    const int threshold = status.GetStoneEnemyThreshold();
    const float e =
        threshold > 0 ? static_cast<float>(status.GetStoneEnemyCounter()) / threshold : 0.0f;
    StoneEnemyCtrlInf* enemies = StoneEnemyCtrlInf::GetInstance();
    const int colour = enemies != nullptr ? std::clamp(enemies->GetCurrentColor(), 0, 3) : 0;
    if (SprtInf* child = gaugePanel.FindChild(kChildEnemy, 0)) {
        child->SetScaleX(e);
        // The controller's colour counts pairs of stones, so doubling it gives the first stone of
        // the pair: 3 reads entry 6.
        child->SetColor(kTextColors[colour * 2]);
    }
    // Cut again each frame to follow the current threshold, as BuildPanel's rectangle fits only
    // the threshold at that time.
    const float enemySpan = static_cast<float>(threshold) / 5000.0f;
    for (int id : {kChildEnemy, kChildEnemyBack}) {
        if (SprtInf* child = gaugePanel.FindChild(id, 0))
            child->SetTexRect(480.0f - 480.0f * enemySpan, 0.0f, 480.0f * enemySpan, 16.0f);
    }
    if (StoneEnemyCtrlInf::IsStoneEnemyActive() && stateTimer.Mod(4) == 0) {
        // This gauge runs upwards from 912. Half of a threshold of 2500 gives 0.5 * 480 * 0.5, or
        // 120, so the line starts at 792.
        const float length = e * 480.0f * static_cast<float>(threshold) / 5000.0f;
        SpawnEffect(kEffectGaugeLine, {80.0f, 912.0f - length, 0.0f}, kSparkColors[colour], length,
                    true);
    }
    PlayerInf* player = gameGetPlayer(side);
    if (player == nullptr) return;
    const FVector at = *player->GetPos();
    // The two sets of limits differ so that the panel does not flicker at the border. It hides
    // below -168 and under 320, and returns only at -160 or beyond, or at 304 or higher up; at x =
    // -165 it keeps its present state.
    if (!panelHidden && at.x < -168.0f && at.y > 320.0f) {
        panelHidden = 1;
        gaugePanel.Interrupt(5);
    } else if (panelHidden && !(at.x < -160.0f && at.y > 304.0f)) {
        panelHidden = 0;
        gaugePanel.Interrupt(4);
    }
}

// ---------------------------------------------------------------------------
// Frame

int StoneMenuInf::Calc() {
    stateTimer.Tick();
    switch (state) {
        case kMenuWait:
            // When the wait ends, the case falls through, so input is handled in that same frame.
            if (stateTimer.IsBefore(kMenuWaitFrames)) break;
            state = kPositions;
            [[fallthrough]];
        case kPositions: RunPositions(); break;
        case kStoneList: RunList(); break;
        case kLeaving:
            // The confirmed flag is up from tick 8 until Close hides the menu at tick 40.
            if (stateTimer.Equals(kStoneConfirmFrames)) displayFlag = kConfirmed;
            if (stateTimer.IsAtLeast(kStoneLeaveFrames)) Close();
            break;
        case kPanelWait:
            if (stateTimer.IsBefore(kMenuWaitFrames)) break;
            BuildPanel();
            state = kPanel;
            [[fallthrough]];
        case kPanel: RunPanel(); break;
        default: break;
    }
    return kFuncNext;
}

// ---------------------------------------------------------------------------
// Text

// The names sit by the pyramid's corners, in screen pixels as the pyramid's
// place is, so they stand by their gems at every render scale. The left
// corner's name ends at its place, beside the pyramid's face rather than
// across its edge; a name that would run past the screen's right edge is
// moved left to end on it.
void StoneMenuInf::DrawNames() {
    const int chara = Chara();
    const ScreenSpace space = g_app.Space();
    g_ascii->SetJFont(kNameFont);
    g_ascii->SetShadowColor(0xFF000000);
    for (int p = 0; p < 4; ++p) {
        const int id = Chosen(chara, p);
        // An id outside the tables leaves its corner blank and the other names still print.
        if (!ValidId(id)) continue;
        const std::string& name = text.names[StoneTextInf::Index(chara, id, p)];
        g_ascii->SetColor(kTextColors[id]);
        // Measured in frame pixels, as its font is made.
        const float width =
            space.LogicalLength(static_cast<float>(grpGetTextSize(name.c_str(), kNameFont).cx));
        g_ascii->JPrintf(NameAt(p, width), "%s", name.c_str());
    }
}

FVector StoneMenuInf::NameAt(int position, float width) {
    static constexpr FVector kAt[4] = {
        {420.0f, 100.0f, 0.0f}, {320.0f, 270.0f, 0.0f}, {620.0f, 270.0f, 0.0f}, {470.0f, 400.0f, 0.0f}};
    FVector at = kAt[position & 3];
    // The left corner's text must end at 320, so a name 96 wide starts at 224.
    if ((position & 3) == kStoneNormal) at.x -= width;
    at.x = std::min(at.x, kScreenWidth - width);
    return at;
}

// The box stands at the second highlight's place (render pixels, so in
// screen pixels once divided by the render scale), the lines below it.
void StoneMenuInf::DrawDescription() {
    const int chara = Chara();
    const int position = Position();
    const int id = Chosen(chara, position);
    if (!ValidId(id)) return;
    FVector at{};
    // Without the highlight sprite the position stays at zero and the text is printed from there.
    if (SprtInf* h = highlights[1].GetSprt()) h->GetWorldPos(at);
    at = g_app.Space().LogicalOf(at);
    const int index = StoneTextInf::Index(chara, id, position);
    int lines = 0;
    for (const std::string& l : text.lines[index]) lines += l.empty() ? 0 : 1;
    if (SprtInf* box = highlights[2].GetSprt()) {
        // The box's sprite is placed in half pixels.
        const int shown = id == kSameAsMain ? (position == kStoneSub ? 5 : 4) : lines;
        box->pos = {at.x * 2.0f, at.y * 2.0f, 0.0f};
        // Each line adds 40 half pixels, matching the 20 screen pixels that show steps by, and the
        // 80 covers the 40 taken by the name. Three lines give 200, halved to a scale of 100.
        box->SetScale(96.0f, static_cast<float>(shown * 40 + 80) / 2.0f);
    }
    FVector pen{at.x, at.y + (position == kStoneMain ? 100.0f - 20.0f * lines : 0.0f), 0.0f};
    g_ascii->SetJFont(16);
    g_ascii->SetColor(kTextColors[id]);
    g_ascii->JPrintf(pen, "%s", text.names[index].c_str());
    pen.y += 40.0f;
    g_ascii->SetJFont(3);
    g_ascii->SetColor(0xFF000000);
    const auto show = [&](const std::string& line, int k) {
        // Line k appears once the timer has passed k, so the lines come in one after another. The
        // pen moves on even for a line not yet shown, which keeps the later ones in place.
        if (stateTimer.IsAfter(k)) g_ascii->JPrintf(pen, "%s", line.c_str());
        pen.y += 20.0f;
    };
    if (id != kSameAsMain) {
        for (int k = 0; k < StoneTextInf::kLines; ++k) show(text.lines[index][k], k);
        return;
    }
    const int main = Chosen(chara, kStoneMain);
    if (ValidId(main)) {
        const int mainIndex = StoneTextInf::Index(chara, main, position);
        show(text.lines[mainIndex][0], 0);
        show(text.lines[mainIndex][2], 1);
    }
    pen.y += 40.0f;
    g_ascii->SetColor(0xFFC0C0C0);
    show(text.lines[index][0], 2);
    if (position == kStoneSub) show(text.lines[index][1], 3);
}

// The list's origin is its window's place, in half pixels as the window is
// placed; the rows' offsets from it are screen pixels, as the window's size
// is (500 x 400 or 480 pixels: the rows fill it, where halved offsets would
// crowd them into its top left).
void StoneMenuInf::DrawList() {
    if (stateTimer.IsBefore(kStoneFadeFrames)) return;
    const int chara = Chara();
    const int position = Position();
    // The printer takes code page 932, as the text file gives the names.
    static const std::string header = plat::Utf8ToCp932("所持数");
    static const std::string counts[4] = {plat::Utf8ToCp932("ー"), plat::Utf8ToCp932("∞"),
                                          plat::Utf8ToCp932("１"), plat::Utf8ToCp932("０")};
    const FVector origin{listOrigin.x / 2, listOrigin.y / 2, 0.0f};
    if (position != kStoneMain) {
        g_ascii->SetColor(0xFFA0A0A0);
        g_ascii->SetStateA(0xC0000000);
        g_ascii->JPrintf({origin.x + 240.0f, origin.y - 226.0f, 0.0f}, "%s", header.c_str());
    }
    g_ascii->SetJFont(5);
    // Rows step by 24, so the main list's eight run from -190 to -22 against the origin and the
    // other lists' nine from -210 to -18.
    float y = origin.y + (position == kStoneMain ? -190.0f : -210.0f);
    for (int id = 0; id < StoneChoices(position); ++id, y += 24.0f) {
        const int left = std::min(Owned(id) - Used(id), 9);
        uint32_t colour = 0xFFFFFFFF;
        // The stone held when the list opened is tested first, so it keeps its tint even with no
        // copy left. Rows of the main list do not turn grey, as the main position needs no spare
        // copy.
        if (id == savedStone) colour = 0xFFFFFFA0;
        else if (position != kStoneMain && id != kSameAsMain && left <= 0) colour = 0xFF606060;
        g_ascii->SetColor(colour);
        const float x = origin.x - 240.0f;
        g_ascii->JPrintf({x, y, 0.0f}, "%s",
                         text.names[StoneTextInf::Index(chara, id, position)].c_str());
        // The main list shows a dash and "same as main" the infinity sign. Other stones show only
        // whether one is free, so three left over still prints as 1.
        const std::string& count = position == kStoneMain ? counts[0]
                                   : id == kSameAsMain    ? counts[1]
                                   : left > 0             ? counts[2]
                                                          : counts[3];
        g_ascii->JPrintf({x + 224.0f, y, 0.0f}, "%s", count.c_str());
    }
}

int StoneMenuInf::Draw() {
    if (g_ascii == nullptr) return kFuncNext;
    if (state == kPositions || state == kMenuWait) {
        if (positionCursor.GetCurrent() == 0) DrawNames();
        else DrawDescription();
    } else if (state == kStoneList) {
        DrawList();
    }
    // Puts back the printer's style, so the fonts and colours set here do not carry over to
    // whatever prints next.
    g_ascii->ResetStyle();
    return kFuncNext;
}

// ---------------------------------------------------------------------------
// Rows

LoadingModuleRow stoneMenuLoadingRow() {
    LoadingModuleRow row;
    row.name = "stonemenu";
    // The menu is created for side 0, and a failed creation is reported to the loader as -1.
    row.preload = [] { return StoneMenuInf::Create(0) != nullptr ? 0 : -1; };
    row.unload = [] { StoneMenuInf::Delete(); };
    return row;
}

void stoneMenuFillModuleRow(GameModuleRow& row) {
    // The argument is ignored, as there is one menu to switch; without an instance the call does
    // nothing.
    row.enable = [](int) {
        if (StoneMenuInf* m = StoneMenuInf::GetInstance()) m->Enable();
    };
    row.disable = [](int) {
        if (StoneMenuInf* m = StoneMenuInf::GetInstance()) m->Disable();
    };
}
