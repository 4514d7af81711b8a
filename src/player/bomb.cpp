/*
 * Runs one side's bomb from start to end and holds what the characters' bombs share. Start picks a
 * factory by character, builds and initialises the bomb, then takes the cost; from then on the
 * task's Calc steps it every frame. A nonzero result from the bomb's own Calc leads to End, which
 * deletes it. The task's functions are added disabled, so nothing runs until the module row's
 * enable is called.
 */
#include "player/bomb.h"

#include <cmath>

#include "core/log.h"
#include "core/memctrl.h"
#include "core/soundmgr.h"
#include "enemy/enemyctl.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "player/player.h"

namespace {

constexpr int kSoundBomb = 49;
// Deeper parent chains than this are taken as damaged.
constexpr int kMaxParentDepth = 4096;

BombHooks g_defaultBombHooks;
BombHooks* g_bombHooks = &g_defaultBombHooks;

using BombFactory = BombBaseInf* (*)();
// Indexed by the character number, so the order matters: 0 gives the orbs, 1 the beam.
constexpr BombFactory kFactories[] = {&BombAozelAInf::Create, &BombVelkinAInf::Create};
constexpr int kFactoryCount = static_cast<int>(sizeof kFactories / sizeof kFactories[0]);

FVector LocalPos(const SprtInf& s) {
    return s.pos + s.scriptOffset + s.ownerOffset;
}

}  // namespace

BombHooks& bombHooks() {
    return *g_bombHooks;
}

// The object stays the caller's: only the pointer is kept, so it must outlive its use here or be
// replaced with null first.
void bombSetHooks(BombHooks* hooks) {
    g_bombHooks = hooks != nullptr ? hooks : &g_defaultBombHooks;
}

// Y grows downwards in the playfield, so a point straight above gives -pi/2: from (0, 0) to (0,
// -5) is atan2(-5, 0).
float vecAngleTo(const FVector& a, const FVector& b) {
    return std::atan2(b.y - a.y, b.x - a.x);
}

// Each sprite's offset is turned by its direct parent's rotation alone; the sum so far is not
// turned again further up. A child at (10, 0) that doesn't follow the rotation, under a root at
// (100, 50), gives (110, 50). A sprite that ignores its parent ends the walk, and at the depth
// limit the partial sum is returned.
FVector sprtCalcWorldPos(const SprtInf& sprite) {
    // A loop rather than recursion: trees may be deep.
    FVector world{};
    const SprtInf* s = &sprite;
    for (int depth = 0; s != nullptr && depth < kMaxParentDepth; ++depth) {
        FVector p = LocalPos(*s);
        const SprtInf* parent = (s->flags & SprtInf::kFlagIgnoreParent) == 0 ? s->parent : nullptr;
        if (parent != nullptr && (s->flags & SprtInf::kFlagFollowRootRotation) != 0) {
            vecRotate(p, p, parent->rotation.z);
        }
        world += p;
        s = parent;
    }
    return world;
}

// ---------------------------------------------------------------------------
// BombBaseInf

BombBaseInf::~BombBaseInf() {
    if (g_sprtCtrl != nullptr) sprite.Delete();
}

void BombBaseInf::InitCommon(int sideIndex) {
    side = sideIndex;
    sideRec = g_gameState.elem48At(sideIndex);
    g_soundManager.PlaySE(kSoundBomb, 0);
    bombHooks().LoseCardBonus(0);
    if (EnemyCtrlInf* ctrl = gameGetEnemyCtrl(0)) ctrl->AddBombCount(1);
}

PlayerInf* BombBaseInf::Player() const {
    return gameGetPlayer(side);
}

SprtID BombBaseInf::CreatePlayerSprite(const char* groupName, int script, const FVector& at) {
    SprtID id;
    PlayerInf* player = Player();
    SprtGroupInf* group = player != nullptr ? player->GetAnm() : nullptr;
    if (group != nullptr) group->CreateSprite(&id, groupName, script, &at, 0.0f, -1);
    return id;
}

// ---------------------------------------------------------------------------
// BombInf

BombInf* BombInf::Create(int side) {
    BombInf* bomb = taskCreate<BombInf>("BombInf", side);
    if (bomb == nullptr) return nullptr;
    if (GameSideInf* rec = g_gameState.elem48At(side)) rec->bomb.Set(bomb);
    return bomb;
}

void BombInf::DeleteForSide(int side) {
    if (GameSideInf* rec = g_gameState.elem48At(side)) rec->DeleteBomb();
}

BombInf::BombInf() {
    DebugTrace("initialize BombInf \n");
}

BombInf::~BombInf() {
    DebugTrace("shutdown BombInf \n");
    // The calc and draw functions come off before the bomb they would step is deleted.
    RemoveFuncs();
    DeleteCurrent();
    // The slot is cleared only while it still names this task, so a newer task stored there is
    // kept.
    if (sideRec != nullptr && sideRec->bomb.Get() == this) sideRec->bomb.Clear();
}

int BombInf::Init(int sideIndex) {
    side = sideIndex;
    sideRec = g_gameState.elem48At(sideIndex);
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&BombInf::Calc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&BombInf::Draw>::Call, this));
    timer.Set(0);
    current = nullptr;
    return 0;
}

// The members are reset before the delete, so code run by the bomb's destructor finds no running
// bomb here.
void BombInf::DeleteCurrent() {
    BombBaseInf* old = current;
    current = nullptr;
    active = 0;
    MemCtrlInf::DeleteTask(old);
}

bool BombInf::CanBomb() {
    PlayerStatusInf* status = gameGetStats(side);
    if (status == nullptr || status->GetBombs() <= 0) return false;
    if (active != 0) return false;
    if (!bombHooks().PanelAllowsBomb(side)) return false;
    const EnemyCtrlInf* ctrl = gameGetEnemyCtrl(side);
    return ctrl != nullptr && ctrl->GetEnemyCount() != 0;
}

// Does not ask CanBomb; that is for the caller to do first.
void BombInf::Start() {
    DeleteCurrent();
    PlayerStatusInf* status = gameGetStats(side);
    const int chara = status != nullptr ? status->GetChara() : 0;
    // A character outside the table gets the first one's bomb.
    const BombFactory factory = kFactories[chara >= 0 && chara < kFactoryCount ? chara : 0];
    current = factory();
    // Payment comes after this check, so a failed allocation costs no bomb and no gauge, though
    // the previous bomb is already gone.
    if (current == nullptr) return;
    current->Init(side);
    active = 1;
    timer.Set(0);
    if (status != nullptr) status->UseBomb();
    if (PlayerStatusInf* status0 = gameGetStats(0)) status0->AddGauge(-kGaugeCost);
}

int BombInf::GetDamage(const FVector& point, const FVector2* size) {
    if (current != nullptr) current->GetDamage(point, size);
    return 0;
}

int BombInf::End() {
    if (current == nullptr) return 0;
    // The result is read before the deletion, since the bomb is gone afterwards.
    const int r = current->End();
    DeleteCurrent();
    return r;
}

int BombInf::Calc() {
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetSide(side);
    if (current != nullptr) {
        if (active != 0) enemyCtrlMarkPlayerMiss(gameGetEnemyCtrl(0));
        // End deletes the bomb, so it must not be used after this call.
        if (current->Calc() != 0) End();
    }
    // Ticks with or without a bomb, so its value means something only while active is set;
    // IsActiveBefore checks both.
    timer.Tick();
    return kFuncNext;
}

int BombInf::Draw() {
    if (current != nullptr) current->Draw();
    return kFuncNext;
}

void bombFillModuleRow(GameModuleRow& row) {
    row.create = [](const GameBuildInf& b) { return BombInf::Create(b.side) != nullptr ? 0 : -1; };
    row.enable = [](int side) {
        if (BombInf* bomb = gameGetBomb(side)) bomb->Enable();
    };
    row.disable = [](int side) {
        if (BombInf* bomb = gameGetBomb(side)) bomb->Disable();
    };
    row.destroy = [](int side) { BombInf::DeleteForSide(side); };
}
