/*
 * Carries calls from the player, the hit objects and the bombs to the managers that do the work.
 * Most methods fetch their manager anew at the call and, if there is none, do nothing or answer a
 * neutral value such as 0, false or null, so nothing here holds a pointer between frames. Player
 * calls come through PlayHooks, damage questions through PlayHitHooks and the bombs' questions
 * through PlayBombHooks. The three objects hold no data and are built on the first call of their
 * accessor.
 */
#include "player/play_hooks.h"

#include <cstdlib>
#include <cstring>

#include "bullet/bullet.h"
#include "bullet/hit.h"
#include "bullet/item.h"
#include "bullet/laser.h"
#include "enemy/card.h"
#include "enemy/stoneenemy.h"
#include "game/front.h"
#include "game/gamestate.h"
#include "game/replay.h"
#include "menu/pause.h"
#include "menu/stonemenu.h"
#include "player/bomb.h"
#include "player/stoneweapon.h"

// PlayerInf::Create deletes the new player again when this answers anything but 0.
int PlayHooks::CreateHitCtrl(int side) {
    return HitCtrlInf::Create(side) != nullptr ? 0 : -1;
}

void PlayHooks::AddHitCircle(int /*side*/, const FVector& at, float radius, float growth,
                             int duration, int damage, bool reporting) {
    // Every creator puts its hit objects into side 0's manager.
    HitCtrlInf* ctrl = gameGetHitCtrl(0);
    if (ctrl == nullptr) return;
    HitID id = ctrl->AddCircle(at, radius, growth, duration, damage);
    if (reporting) id.SetReportFlag();
}

void PlayHooks::CancelBullets(int side, const FVector& at, float radius) {
    if (BulletInf* bullets = gameGetBullets(side))
        bullets->CancelInCircle(at, radius, 0, BulletInf::kNoCancelLimit, 0);
}

void PlayHooks::CancelBulletsInRotRect(int side, const FVector& at, const FVector& size,
                                       float angle) {
    if (BulletInf* bullets = gameGetBullets(side)) bullets->CancelInRotRect(at, size, angle, 0, 0);
}

namespace {

// The group of a stone position: its equipped id x 20 + level + the
// position's offset.
int StoneGroup(PlayerStatusInf* status, int position, int level, int offset) {
    // GetStoneLevel is used here as the equipped id. Id 2 at level 3 with offset 10 gives 2 * 20 +
    // 3 + 10 = 53. The offsets 0, 5 and 10 leave five levels to a position: level 5 at offset 0
    // would give the same group as level 0 at offset 5. Without a status the id counts as 0.
    const int id = status != nullptr ? status->GetStoneLevel(position) : 0;
    return id * 20 + level + offset;
}

int PowerLevel(int side) {
    PlayerStatusInf* status = gameGetStats(side);
    return status != nullptr ? status->GetPowerLevel() : 0;
}

}  // namespace

void PlayHooks::FireStones(PlayerInf& player, int a, int b, int level) {
    PlayerStatusInf* status = gameGetStats(0);
    ShotCtrlInf& shots = player.shots;
    // Cleared before the manager is looked up, so both ways of firing start with the flag off.
    shots.flags &= ~ShotCtrlInf::kFlagSmallShots;
    // A manager takes over the whole volley; the plain groups below must not fire as well.
    if (WeaponStoneInf* weapons = gameGetWeaponStone(0)) {
        weapons->Fire(a, b, level);
        return;
    }
    shots.Fire(a, b, StoneGroup(status, kStoneMain, level, 0));
    if (player.IsFocused()) {
        shots.Fire(a, b, StoneGroup(status, kStoneSlow, level, 10));
    } else {
        shots.Fire(a, b, StoneGroup(status, kStoneNormal, level, 5));
    }
}

// The plain case repeats the arithmetic of the second shot in FireStones, so the offsets 10 and 5
// must change in both places together. The stone ids come from side 0, the level from the player's
// own side.
int PlayHooks::StoneShotGroup(PlayerInf& player) {
    if (WeaponStoneInf* weapons = gameGetWeaponStone(0)) return weapons->GetShotGroup();
    PlayerStatusInf* status = gameGetStats(0);
    const int level = PowerLevel(player.GetSide());
    return player.IsFocused() ? StoneGroup(status, kStoneSlow, level, 10)
                              : StoneGroup(status, kStoneNormal, level, 5);
}

void PlayHooks::ClearStoneShots(PlayerInf& /*player*/, bool all) {
    if (WeaponStoneInf* weapons = gameGetWeaponStone(0)) weapons->ClearShots(all);
}

bool PlayHooks::MainAttackFiring(int side) {
    const WeaponStoneInf* weapons = gameGetWeaponStone(side);
    return weapons != nullptr && weapons->mainAttackFiring != 0;
}

int PlayHooks::OptionSpriteIndex() {
    WeaponStoneInf* weapons = gameGetWeaponStone(0);
    return weapons != nullptr ? weapons->GetOptionSpriteIndex() : 0;
}

void PlayHooks::SetOptionHooks(PlayerOptionInf& option, int index) {
    if (WeaponStoneInf* weapons = gameGetWeaponStone(0)) weapons->SetOptionHooks(option, index);
}

// The 0 given without a manager differs from the 1 that PlayerInf::Hit looks for, so a hit then
// goes through to the player.
int PlayHooks::StoneAttackState(int side) {
    const WeaponStoneInf* weapons = gameGetWeaponStone(side);
    return weapons != nullptr ? weapons->GetAttackState() : 0;
}

// PlayerInf::Hit uses this to move the state from 1 to 2 when the main attack absorbs a hit.
void PlayHooks::SetStoneAttackState(int side, int state) {
    if (WeaponStoneInf* weapons = gameGetWeaponStone(side)) weapons->SetAttackState(state);
}

bool PlayHooks::IsStoneEnemyActive() {
    return StoneEnemyCtrlInf::IsStoneEnemyActive();
}

// The caller chooses whether cancel-proof lasers are spared; the entering player uses both
// settings at different radii. The rectangle version below fixes the choice to sparing them.
void PlayHooks::CancelLasers(int side, const FVector& at, float radius, bool honourProof) {
    if (LaserInf* lasers = gameGetLaser(side)) lasers->CancelInCircle(at, radius, 0, honourProof);
}

void PlayHooks::CancelLasersInRotRect(int side, const FVector& at, const FVector& size,
                                      float angle) {
    if (LaserInf* lasers = gameGetLaser(side)) lasers->CancelInRotRect(at, size, angle, 0, true);
}

void PlayHooks::SpawnItem(int kind, const FVector& at, uint32_t colour, float angle, float speed,
                          int delay, int unused, int appearSound) {
    if (ItemInf* items = gameGetItems(0))
        items->Spawn(kind, at, colour, angle, speed, delay, unused, appearSound);
}

// PlayerInf::Calc asks this before StartBomb, which makes no such check itself.
bool PlayHooks::CanBomb(int side) {
    BombInf* bomb = gameGetBomb(side);
    return bomb != nullptr && bomb->CanBomb();
}

void PlayHooks::StartBomb(int side) {
    if (BombInf* bomb = gameGetBomb(side)) bomb->Start();
}

int32_t PlayHitHooks::BombDamage(int side, const FVector& pos, const FVector2* size) {
    BombInf* bomb = gameGetBomb(side);
    return bomb != nullptr ? bomb->GetDamage(pos, size) : 0;
}

PlayHooks& playHooks() {
    static PlayHooks hooks;
    return hooks;
}

int32_t PlayHitHooks::OwnerShotDamage(int32_t shotId, const FVector& pos, const FVector2* size,
                                      float angle, float radius) {
    // The side is in the id, above the serial.
    const auto id = static_cast<uint32_t>(shotId);
    // Bits 16 to 23 hold the side: id 0x00010005 belongs to side 1. The unsigned copy keeps the
    // shift free of sign bits.
    PlayerInf* player = gameGetPlayer(static_cast<int>((id >> 16) & 0xFFu));
    ShotInf* shot = player != nullptr ? player->shots.FindById(id) : nullptr;
    // With the player or the shot gone, -1 makes the hit object fall back on its own damage.
    if (shot == nullptr) return -1;
    const int32_t d = shot->OnHit(pos, size, angle, radius);
    // A negative answer would keep the object's own damage instead.
    return d < 0 ? 0 : d;
}

PlayHitHooks& playHitHooks() {
    static PlayHitHooks hooks;
    return hooks;
}

// Without a panel the answer is no, while IsMsgActive also answers false then. The two are
// therefore not opposites, and one cannot stand in for the other.
bool PlayBombHooks::PanelAllowsBomb(int /*side*/) {
    const FrontInf* front = FrontInf::GetInstance();
    return front != nullptr && !front->IsMsgActive();
}

// The item mode is not passed on, and cancel-proof lasers are spared.
void PlayBombHooks::CancelLasersInCircle(int side, const FVector& at, float radius,
                                         int /*itemMode*/) {
    if (LaserInf* lasers = gameGetLaser(side)) lasers->CancelInCircle(at, radius, 0, true);
}

void PlayBombHooks::CancelLasersInRotRect(int side, const FVector& centre, const FVector& size,
                                          float angle) {
    if (LaserInf* lasers = gameGetLaser(side))
        lasers->CancelInRotRect(centre, size, angle, 0, true);
}

PlayBombHooks& playBombHooks() {
    static PlayBombHooks hooks;
    return hooks;
}

void PlayHooks::LoseCardBonus(int /*side*/) {
    if (CardInf* card = gameGetCard(0)) card->LoseBonus();
}

bool PlayHooks::IsMsgActive() {
    const FrontInf* front = FrontInf::GetInstance();
    return front != nullptr && front->IsMsgActive();
}

// No replay object counts as not playing, which lets CalcDying open the game-over menu.
bool PlayHooks::IsReplayPlaying() {
    return g_replay != nullptr && g_replay->IsPlaying();
}

void PlayHooks::OpenGameOverMenu() {
    // Automated runs that watch a long stretch of play ask to play on.
    const char* playOn = std::getenv("QELO_PLAY_ON");
    // Just the exact text "1" counts. With the menu skipped, PlayerInf::CalcDying goes on to
    // Respawn at its next run, although the lives are below zero.
    if (playOn != nullptr && std::strcmp(playOn, "1") == 0) return;
    if (PauseInf* pause = PauseInf::GetInstance()) pause->OpenGameOverMenu();
}

void PlayBombHooks::LoseCardBonus(int /*side*/) {
    // Called from the bomb's own start, before its task counts as running.
    if (CardInf* card = gameGetCard(0)) card->LoseBonus(true);
}

SprtGroupInf* PlayHooks::StoneMenuGroup() {
    StoneMenuInf* menu = StoneMenuInf::GetInstance();
    return menu != nullptr ? menu->stoneGroup : nullptr;
}
