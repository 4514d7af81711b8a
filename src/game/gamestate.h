// The global game state: each side's module table, the hi-score, the mode
// bits and the statistics block that replays store. It outlives every game
// task, so score, lives and stage survive the task's replacement.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "core/func.h"
#include "game/status.h"

class BulletInf;
class PlayerInf;
class EnemyCtrlInf;
class ItemInf;
class CardInf;
class LaserInf;
class BombInf;
class SmallScoreInf;
class EffectInf;
class HitCtrlInf;
class WeaponStoneInf;

// Deletes a module through its task base: its virtual destructor, then its
// memory through the allocator. Null is ignored.
void gameDeleteTask(TaskInf* task);

// One slot of a side's module table. A module's creation stores itself with
// Set, where its type is complete; the slot then also keeps the module's task
// base, so it can delete the module without seeing the module's definition.
template <class T>
class GameSlot {
  public:
    T* Get() const { return module_; }

    template <class U>
    requires std::derived_from<U, TaskInf> && std::convertible_to<U*, T*>
    void Set(U* module) {
        module_ = module;
        task_ = module;
    }

    // Forgets the module without deleting it (a module's own destructor).
    void Clear() {
        module_ = nullptr;
        task_ = nullptr;
    }

    // Deletes the module, if any, and empties the slot. The slot is empty
    // before the destructor runs, so the module may clear it again.
    void Delete() {
        TaskInf* task = task_;
        Clear();
        gameDeleteTask(task);
    }

  private:
    T* module_ = nullptr;
    TaskInf* task_ = nullptr;
};

// The modules of one play side, through which they find each other.
struct GameSideInf {
    GameSlot<BulletInf> bullets;
    GameSlot<PlayerInf> player;
    GameSlot<EnemyCtrlInf> enemyCtrl;
    GameSlot<ItemInf> items;
    GameSlot<CardInf> card;
    GameSlot<LaserInf> laser;
    GameSlot<BombInf> bomb;
    GameSlot<SmallScoreInf> smallScore;
    GameSlot<EffectInf> effect;
    PlayerStatusInf* status = nullptr;  // the side's record in the statistics block
    GameSlot<HitCtrlInf> hitCtrl;
    GameSlot<WeaponStoneInf> weaponStone;

    void DeleteBullet() { bullets.Delete(); }
    void DeletePlayer() { player.Delete(); }
    void DeleteEnemyCtrl() { enemyCtrl.Delete(); }
    void DeleteItem() { items.Delete(); }
    void DeleteCard() { card.Delete(); }
    void DeleteLaser() { laser.Delete(); }
    void DeleteBomb() { bomb.Delete(); }
    void DeleteSmallScore() { smallScore.Delete(); }
    void DeleteEffect() { effect.Delete(); }
    void DeleteHitCtrl() { hitCtrl.Delete(); }
    void DeleteWeaponStone() { weaponStone.Delete(); }

    WeaponStoneInf* GetWeaponStone() const { return weaponStone.Get(); }
};

// Statistics of the game in progress; replays store it byte for byte at every
// stage start. Getters answer the field clamped to its range.
struct GameStatsInf {
    static constexpr int kMaxFrames = 999'999'999;
    static constexpr int kMaxMisses = 99'999;
    static constexpr int kMaxContinues = 9;
    static constexpr int kRankExtra = 4;

    PlayerStatusInf status[2];
    int32_t rank = 1;            // 0..3, 4 the extra rank
    int32_t stageResetFlag = 0;  // read by the player's stage reset
    int32_t continues = 0;
    int32_t playFrames = 0;   // frames of play of the stage
    int32_t stageFrames = 0;  // every frame of the stage
    int32_t stage = 0;        // row of the stage table
    int32_t startStage = 0;   // where a restart of play goes back to
    int32_t phase = 0;        // set by the enemy scripts
    int32_t spare512 = -1;
    int32_t practiceCard = -1;
    int32_t misses = 0;
    int32_t spare524 = 0;
    int32_t spare528 = 0;
    int32_t pointValue = 0;  // x 100, kept within the two limits below
    int32_t pointValueMin = 0;
    int32_t pointValueMax = 0;
    int32_t spare544 = -1;
    int32_t spare548 = 0;

    // New game: misses cleared and both status records reset.
    void Reset();

    int GetRank() const;
    void SetRank(int n);
    static int ClampBit(int v) { return statClamp(v, 0, 1); }

    int GetContinues() const;
    void SetContinues(int n);
    void CountContinue();

    int GetPlayFrames() const;
    void SetPlayFrames(int n);
    void AddPlayFrames(int n);
    int GetStageFrames() const;
    void SetStageFrames(int n);
    void AddStageFrames(int n);

    int GetStage() const;
    int GetStartStage() const;
    int GetPhase() const;
    void SetPhase(int n);

    int GetPracticeCard() const;
    void SetPracticeCard(int n);

    int GetMissCount() const;
    void AddStageMiss();

    int GetPointValue() const;
    void SetPointValue(int n);
    // The limits of a rank, and the value at its minimum.
    void ResetPointValue(int forRank);

    // Stage progression, with the stage table: the index stops at the last
    // row; back to the start stage for a restart of play.
    void NextStage();
    void ReturnToStartStage();
};

static_assert(std::is_trivially_copyable_v<GameStatsInf>);
static_assert(std::is_standard_layout_v<GameStatsInf>);
static_assert(std::has_unique_object_representations_v<GameStatsInf>);
static_assert(sizeof(GameStatsInf) == 552);
static_assert(offsetof(GameStatsInf, status) == 0);
static_assert(offsetof(GameStatsInf, rank) == 480);
static_assert(offsetof(GameStatsInf, stageResetFlag) == 484);
static_assert(offsetof(GameStatsInf, continues) == 488);
static_assert(offsetof(GameStatsInf, playFrames) == 492);
static_assert(offsetof(GameStatsInf, stageFrames) == 496);
static_assert(offsetof(GameStatsInf, stage) == 500);
static_assert(offsetof(GameStatsInf, startStage) == 504);
static_assert(offsetof(GameStatsInf, phase) == 508);
static_assert(offsetof(GameStatsInf, practiceCard) == 516);
static_assert(offsetof(GameStatsInf, misses) == 520);
static_assert(offsetof(GameStatsInf, pointValue) == 532);
static_assert(offsetof(GameStatsInf, pointValueMin) == 536);
static_assert(offsetof(GameStatsInf, pointValueMax) == 540);
static_assert(offsetof(GameStatsInf, spare548) == 548);

// The score file's bookkeeping that the game state feeds. Its owner installs
// it; with nothing installed the additions are dropped.
class GameScoreHooks {
  public:
    virtual ~GameScoreHooks() = default;
    // Adds to the play-time totals of the status chunk and of the current record.
    virtual void AddPlayTime(int64_t hundredths) = 0;
};

extern GameScoreHooks* g_gameScoreHooks;

// The sink of the state hash (FNV-1a, 64 bits).
class GameDigest {
  public:
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            hash_ ^= p[i];
            hash_ *= 0x100000001b3ull;
        }
    }
    template <class T>
    void Value(const T& v) {
        static_assert(std::has_unique_object_representations_v<T> || std::is_floating_point_v<T>);
        Bytes(&v, sizeof v);
    }
    uint64_t Result() const { return hash_; }

  private:
    uint64_t hash_ = 0xcbf29ce484222325ull;
};

// One module's part of the state hash: its live objects on the playfield, so
// a replay that goes out of step shows in the frame it does.
struct GameDigestEntry {
    const char* name;
    void (*digest)(GameDigest& into);
};
// The program's entries (player, shots, enemies, bullets, lasers, items).
std::span<const GameDigestEntry> gameDigestTable();

class GameStateInf {
  public:
    static constexpr int kSideCount = 2;
    // Mode bits.
    enum : uint32_t {
        kModeRestart = 1u << 0,  // the next game task keeps the enemy controller
        kModeSpare1 = 1u << 1,
        kModeSeamless = 1u << 2,  // next stage: most modules are kept
        kModePanel = 1u << 3,     // owned by the side panel's score roll-up
        kModeSpare4 = 1u << 4,
        kModeDemo = 1u << 5,  // demo play; cleared by the title
    };
    enum : int { kGameNormal = 0, kGameSpellPractice = 2 };
    // Continues a new game from the title offers: one for each of the three
    // stages. The continues used show as the ranking score's last digit and
    // count to 9, so every one of them is kept.
    static constexpr int32_t kNewGameCredits = 3;

    GameSideInf sides[kSideCount];
    uint64_t hiScore = 0;  // shown on the side panel, in tens of points
    int32_t hiScoreDigit = 0;
    uint32_t modeBits = 0;
    int32_t gameMode = kGameNormal;
    int32_t spare[4] = {};
    GameStatsInf stats;
    double playClockMark = 0.0;  // clock seconds at the last play-time update
    int32_t credits = 0;         // continues the game-over menu still offers
    int32_t savedRank = 1;       // difficulty to return to after demo play
    int32_t startSectionOverride = -1;

    // The side's module table; null outside the two sides.
    GameSideInf* elem48At(int side);
    // Points the side's status slot at its record in the statistics block.
    void BindStatus(int side);

    // Player 0's score. Negative points add nothing.
    void AddScore(int64_t points);
    void SetScore(int64_t v);
    // The player's own record (side 0).
    PlayerStatusInf& MainStatus() { return stats.status[0]; }
    int GetChara() const { return stats.status[0].GetChara(); }
    int GetShotType() const { return stats.status[0].GetShotType(); }
    void SetPlayerChara(int chara) { stats.status[0].SetChara(chara); }

    int GetRank() const { return stats.GetRank(); }
    void SetRank(int n) { stats.SetRank(n); }
    int GetStage() const { return stats.GetStage(); }
    // Stage index, start stage and current row together (with the stage table).
    void SetStage(int n);
    int GetStagePhase() const { return stats.GetPhase(); }
    void SetStagePhase(int n) { stats.SetPhase(n); }

    int GetPracticeCard() const { return stats.GetPracticeCard(); }
    void SetPracticeCard(int n) { stats.SetPracticeCard(n); }
    int GetGameMode() const { return gameMode; }
    // Leaving any mode but spell practice drops the practice card.
    void SetGameMode(int mode);
    bool IsPractice() const { return gameMode != kGameNormal; }
    bool IsSpellPractice() const { return gameMode == kGameSpellPractice; }

    bool TestMode(uint32_t bit) const { return modeBits & bit; }
    void SetMode(uint32_t bit, int on) { modeBits = on ? modeBits | bit : modeBits & ~bit; }
    bool GetEndFlag() const { return TestMode(kModeRestart); }
    bool IsDemo() const { return TestMode(kModeDemo); }

    uint64_t GetHiScore() const { return hiScore; }
    void SetHiScore(uint64_t v) { hiScore = v; }
    int GetHiScoreDigit() const { return hiScoreDigit; }
    void SetHiScoreDigit(int n) { hiScoreDigit = n; }

    // Continues used.
    int GetStageCounter() const { return stats.GetContinues(); }
    void SetStageCounter(int n) { stats.SetContinues(n); }
    void CountContinue() { stats.CountContinue(); }

    // Play-time measurement for the score file; both do nothing during a replay.
    void StartPlayClock();
    void AddPlayTime();

    // A digest of everything a replay must reproduce: statistics, hi-score,
    // modes, the stage clock (the game task holds it), the gameplay random
    // generator and each module's playfield entry. Module pointers, the wall
    // clock and the credits (a replay neither stores nor uses them) are left
    // out.
    uint64_t Hash(uint32_t stageClock) const;
};

extern GameStateInf g_gameState;

// Side table access; each answers null for an empty slot or a side outside 0..1.
BulletInf* gameGetBullets(int side);
PlayerInf* gameGetPlayer(int side);
EnemyCtrlInf* gameGetEnemyCtrl(int side);
ItemInf* gameGetItems(int side);
CardInf* gameGetCard(int side);
LaserInf* gameGetLaser(int side);
BombInf* gameGetBomb(int side);
SmallScoreInf* gameGetSmallScore(int side);
EffectInf* gameGetEffectInf(int side);
PlayerStatusInf* gameGetStats(int side);
HitCtrlInf* gameGetHitCtrl(int side);
WeaponStoneInf* gameGetWeaponStone(int side);
GameStatsInf* gameGetStageInfo();

uint64_t gameStateHash(uint32_t stageClock);
