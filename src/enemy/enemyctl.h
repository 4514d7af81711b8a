// The enemy controller: the per-side task that owns every enemy of a play
// side. It loads the stage's enemy scripts, spawns enemies by function name,
// runs each once per frame and deletes those that have ended, keeps the boss
// slots and the side's shared script variables, and answers the lookups other
// modules make.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "core/func.h"
#include "core/link.h"
#include "enemy/enemy.h"

#include "script/eclres.h"

class EnemyCtrlInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 36;
    static constexpr int kDrawPriority = 23;
    static constexpr int kBossSlots = 16;
    static constexpr int kAnmTableSize = 8;
    // Animation indices that are not the scripts' own files.
    static constexpr int kAnmBullets = 0;     // "bullet.anm"
    static constexpr int kAnmEffects = 1;     // "effect.anm"
    static constexpr int kAnmBackground = 7;  // the stage background's file
    static constexpr int kEnemyLimit = 99999;
    // Animation slots the enemy scripts load into: side 0 the odd ones, side 1 the even.
    static constexpr int kFirstScriptAnmSlot = 25;
    static constexpr int kLastScriptAnmSlot = 32;
    // A spawn runs the child's first frame at once, and that frame may spawn
    // again (by instruction, or through a bullet's spawn step): spawns nested
    // deeper than this are refused instead of exhausting the stack.
    static constexpr int kMaxSpawnDepth = 64;

    // Builds side n's controller with the stage's script file and stores it
    // in the side's slot; null (nothing kept) when the script cannot be loaded.
    static EnemyCtrlInf* Create(int side, const char* scriptName);
    // Deletes side n's controller and empties the slot.
    static void DeleteForSide(int side);

    EnemyCtrlInf();
    ~EnemyCtrlInf() override;

    // 0, or -1 when the stage's script file (or one it needs) fails to load.
    int Init(int side, const char* scriptName);
    // A controller kept over a restart of play: an empty enemy list; the
    // script resource stays loaded.
    void ResetList(const char* scriptName);
    // Stage start, restart and tear-down: every enemy deleted without a death
    // routine, boss slots and the loaded-name list emptied, the callbacks off,
    // the shared variables zeroed. The miss and bomb counters stay.
    void Clear();

    // A new enemy running the named function; linked as the parent's child
    // when one is given. Its first frame runs before this returns. Null when
    // memory runs out or kMaxSpawnDepth spawns are already under way.
    EnemyInf* Spawn(const char* name, const EnemyArgInf& args, EnemyInf* parent);

    // One frame: every enemy runs once; those that end are deleted.
    int Calc();
    int Draw();
    // The chain entries: Calc while the game runs; the drawing pass.
    int OnCalc();
    int OnDraw();

    // Kill-all family: every unprotected enemy dies without drops and without
    // counting as defeated, and is deleted by the next frame.
    void KillAll();
    void KillGroup(int tag);
    void KillAllWithoutDeathFunction();
    void KillAllButStones();
    // Protected from the kill-all family.
    static bool IsProtected(const EnemyInf& e);

    // Lookups; none for id 0 or an enemy that is gone.
    EnemyInf* FindEnemy(EnemyID id);
    bool HasEnemy(EnemyID id) { return FindEnemy(id) != nullptr; }
    // The nearest targetable enemy strictly inside the radius (newest first
    // among equal distances); 0 when none.
    void FindNearest(EnemyID* out, const FVector& point, float radius);
    int GetEnemyCount() const { return enemyCount_; }
    // Enemies that are not invulnerable.
    int CountVulnerable();
    // While it holds, the player may bomb and act: some enemy lives.
    int GetBombEnable() const { return enemyCount_ != 0 ? 1 : 0; }

    // Boss slots 0..15 (outside: std::out_of_range from the checked array).
    EnemyInf* GetBoss(int slot);
    void SetBoss(int slot, EnemyInf* enemy);
    bool AnyBoss() const;
    EnemyID GetBossID(int slot) const { return bossSlots_.at(slot); }

    // Animation group behind a script's animation index: 0 the side's bullets,
    // 1 its effects, 7 the stage background, the others the table (filled by
    // the script loader). Null when that module or file is absent; outside
    // 0..7 std::out_of_range.
    SprtGroupInf* GetAnmGroup(int index);
    SprtGroupInf* SetAnmGroup(int index, SprtGroupInf* group);

    void SetNoMissFlag(int n) { noMissFlag = n; }
    void AddMissCount(int n) { missCount += n; }
    void AddBombCount(int n) { bombCount += n; }

    int GetSide() const { return side_; }
    GameSideInf* GetSideInf() const { return sideInf_; }
    EclResourceInf* GetResource() const { return resource_; }
    LinkInf<EnemyInf*>& Enemies() { return enemies_; }

    // Takes an enemy off the list (its destructor); a walk in progress goes on
    // with the enemy after it.
    void Unlink(EnemyInf* enemy);

    EnemyVarInf vars{};
    int32_t missCount = 0;  // +1 at each death of the side's player
    int32_t bombCount = 0;  // +1 at each bomb start
    int32_t noMissFlag = 0;
    uint32_t bossGaugeFlags = 0;  // bit 0 hides the side panel's boss gauge
    int32_t enemyLimit = 0;
    int32_t stoneEventValue = 0;

  private:
    // One kill of the family: which enemies it picks, and whether their death
    // functions are dropped.
    struct KillOrder {
        enum Kind : uint8_t { kAll, kGroup, kQuiet, kButStones };
        Kind kind = kAll;
        int32_t tag = 0;
        bool operator==(const KillOrder&) const = default;
    };
    // A death function may kill all again, and so on through every enemy:
    // kills nested deeper than this wait for the outermost one to finish.
    static constexpr int kMaxKillDepth = 16;
    static bool Picks(const KillOrder& order, const EnemyInf& e);
    // Kills every unprotected enemy the order picks, or queues the order when
    // kMaxKillDepth kills are already under way.
    void KillWhere(const KillOrder& order);
    void KillWalk(const KillOrder& order);
    void Kill(EnemyInf* e, bool dropDeathFunction);
    void DeleteAllEnemies();

    std::array<EnemyID, kBossSlots> bossSlots_{};
    EclAnmTable anmTable_{};
    EclResourceInf* resource_ = nullptr;
    LinkInf<EnemyInf*> enemies_{};
    LinkInf<EnemyInf*>* walkNext_ = nullptr;  // the node the running walk visits next
    int killDepth_ = 0;                        // kills under way, outermost included
    std::deque<KillOrder> waitingKills_;       // queued by kills nested too deep
    int enemyCount_ = 0;
    int side_ = 0;
    GameSideInf* sideInf_ = nullptr;
};
