// Bombs: the player's emergency weapon. The side's bomb task decides whether a
// bomb may start, starts the bomb of the side's character and steps it until
// it reports its end. The first character's bomb is a ring of homing orbs,
// the second's a wide beam fired upward that the player steers. While a bomb
// runs the player stays invincible (and 40 frames beyond its end); all its
// damage goes through hit objects, and it cancels the bullets it covers.
#pragma once

#include <cstdint>

#include "bullet/hit.h"
#include "core/func.h"
#include "core/mathutil.h"
#include "core/motion.h"
#include "core/timer.h"
#include "enemy/enemy.h"
#include "sprite/sprtlib.h"

struct GameSideInf;
struct GameModuleRow;
class PlayerInf;

// What the bombs need from modules not built yet; the defaults allow a bomb
// and do nothing else.
class BombHooks {
  public:
    virtual ~BombHooks() = default;
    // The side panel exists and no dialogue runs.
    virtual bool PanelAllowsBomb(int /*side*/) { return true; }
    // Side 0's spell card loses its bonus.
    virtual void LoseCardBonus(int /*side*/) {}
    virtual void CancelLasersInCircle(int /*side*/, const FVector& /*at*/, float /*radius*/,
                                      int /*itemMode*/) {}
    virtual void CancelLasersInRotRect(int /*side*/, const FVector& /*centre*/,
                                       const FVector& /*size*/, float /*angle*/) {}
};

// The hooks in force (never null); null installs the defaults.
BombHooks& bombHooks();
void bombSetHooks(BombHooks* hooks);

// The angle from point a to point b.
float vecAngleTo(const FVector& a, const FVector& b);
// A sprite's position in the playfield: its own position terms, then up its
// parents (each turned by its parent's rotation where it follows it), without
// the screen adjustment of the sprite engine's world position.
FVector sprtCalcWorldPos(const SprtInf& sprite);

// Base of the characters' bombs.
class BombBaseInf {
  public:
    static constexpr int kInvincibleFrames = 40;

    BombBaseInf() = default;
    virtual ~BombBaseInf();
    BombBaseInf(const BombBaseInf&) = delete;
    BombBaseInf& operator=(const BombBaseInf&) = delete;

    virtual int Init(int side) = 0;
    // Nonzero when the bomb has finished.
    virtual int Calc() { return 0; }
    virtual int Draw() { return 1; }
    // The bomb finishes: its sprites play out; the owner deletes it next.
    virtual int End() { return 0; }
    // Direct damage to a target: none, the hit objects deal it all.
    virtual int GetDamage(const FVector& /*point*/, const FVector2* /*size*/) { return 0; }

    Timer timer{};
    MotionInf motion{};
    SprtID sprite{};
    int32_t side = 0;
    GameSideInf* sideRec = nullptr;

  protected:
    // The steps every bomb's start shares: its sound, the card's lost bonus
    // and the enemies' bomb counter.
    void InitCommon(int sideIndex);
    PlayerInf* Player() const;
    // A sprite of the player's animation group at `at`; 0 without one.
    SprtID CreatePlayerSprite(const char* groupName, int script, const FVector& at);
};

// The second character's bomb: a beam from the player, steered by its
// sideways movement for 300 frames.
class BombVelkinAInf : public BombBaseInf {
  public:
    static constexpr int kBeamScript = 51;
    static constexpr int kCancelScript = 57;  // the beam's descendants that cancel
    static constexpr int kGlowScript = 65;
    static constexpr int kDamageFrames = 300;
    static constexpr float kTurn = kPi / 1200.0f;

    static BombBaseInf* Create();
    ~BombVelkinAInf() override;
    int Init(int side) override;
    int Calc() override;
    int End() override;

    FVector pos{};
    Angle angle{};
    SprtID beam{};

  private:
    // The no-shots flag off and the speed factor back to 1.
    void FreePlayer();
    void CancelAlongBeam();
};

// One orb of the first character's bomb.
struct BombOrbInf {
    static constexpr float kRadius = 56.0f;

    SprtID sprite{};
    MotionInf motion{};
    int32_t alive = 0;
    Timer timer{};
    FVector displacement{};
    EnemyID target{};
    EnemyInf* enemy = nullptr;
    int32_t index = 0;
    HitID hit{};
    float step = 0.0f;
};

// The first character's bomb: two rings of eight orbs that circle out from
// the player, fly off one by one and home on enemies, exploding once they
// have dealt enough damage or at frame 240.
class BombAozelAInf : public BombBaseInf {
  public:
    static constexpr int kOrbs = 24;
    static constexpr int kRingSize = 8;
    static constexpr int kMainScript = 61;
    static constexpr int kOrbScript = 46;
    static constexpr int kSecondRingFrame = 40;
    static constexpr int kExplodeAllFrame = 240;
    static constexpr int kEarliestEnd = 120;
    static constexpr int kOrbDamageLimit = 300;

    static BombBaseInf* Create();
    ~BombAozelAInf() override;
    int Init(int side) override;
    int Calc() override;
    int End() override;

    BombOrbInf orbs[kOrbs]{};

  private:
    void SetupOrb(BombOrbInf& orb, int k, const FVector& at, int damage, float radiusChange,
                  float step);
    void UpdateOrb(BombOrbInf& orb);
    // Released orbs turn towards the nearest enemy, or slow down off the field.
    void Home(BombOrbInf& orb);
    void ExplodeOrb(BombOrbInf& orb);
    FVector PlayerPos() const;
};

class BombInf : public TaskInf {
  public:
    static constexpr int kCalcPriority = 33;
    static constexpr int kDrawPriority = 44;
    static constexpr int kGaugeCost = 200;

    // Builds side n's bomb task and stores it in the side's slot; null when
    // memory runs out.
    static BombInf* Create(int side);
    static void DeleteForSide(int side);

    BombInf();
    ~BombInf() override;
    int Init(int side);

    // Stock above 0, no bomb running, the panel allows it and an enemy lives.
    bool CanBomb();
    // Replaces any previous bomb with the character's, and pays for it.
    void Start();
    bool IsActive() const { return active != 0; }
    // Active, and started fewer than n frames ago.
    bool IsActiveBefore(int n) const { return active != 0 && timer.IsBefore(n); }
    // Always 0: the hit objects deal the bomb's damage.
    int GetDamage(const FVector& point, const FVector2* size);
    // The running bomb finishes and is deleted.
    int End();

    int Calc();
    int Draw();

    BombBaseInf* current = nullptr;
    int32_t active = 0;
    Timer timer{};
    int32_t side = 0;
    GameSideInf* sideRec = nullptr;

  private:
    void DeleteCurrent();
};

// The game task's row: create, enable, disable, destroy.
void bombFillModuleRow(GameModuleRow& row);
