// Enemy bullets of one play side: a fixed pool of bullet records with a free
// list and a live list, the bullet.anm sprite group, pattern shooting, the
// per-frame movement with the timed transform steps, off-screen removal and
// drawing by size class.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "bullet/etama.h"
#include "core/func.h"
#include "core/link.h"
#include "core/mathutil.h"
#include "core/timer.h"
#include "sprite/interp.h"
#include "sprite/sprtlib.h"

struct GameSideInf;
struct GameModuleRow;
class BulletInf;

// A volley that a step asked to fire; the manager fires it and then resumes
// the step list (kinds 13).
struct BulletFireRequest {
    EtamaShotInf shot{};
    EtamaArgRef pattern;
    bool cancelAfter = false;  // cancel the firing bullet once the volley is out
};

struct BulletDataInf {
    static constexpr int kSlotCount = 14;
    static constexpr int kCancelEffect = 4;  // the effect kind a cancel flashes with
    static constexpr int kMaxStep = 24;  // steps at this index and beyond never run
    // Step starts one bullet may make in one frame: a loop of instant steps
    // would otherwise never hand the frame back.
    static constexpr int kStepBudget = 64;
    static constexpr int kGrazeInterval = 60;
    static constexpr int kGrazeAllowance = 3;
    // Frames out of contact that give a bullet its grazes back.
    static constexpr int kGrazeRefill = 60;

    enum : uint32_t {
        kFlagCollide = 0x2,
        kFlagCircle = 0x10,
        kFlagScaled = 0x40,
        kFlagHidden = 0x200,
        kFlagEffectKindMask = 0x1800,
    };
    enum State : int32_t {
        kFree = 0,
        kFlying = 1,
        kAppearing = 2,
        kHit = 3,
        kCancelled = 4,
        kSentinel = 5,
    };

    LinkInf<BulletDataInf*> node{};
    uint32_t flags = 0;
    int32_t cancelProof = 0;
    SprtInf* body = nullptr;  // from the sprite pool, owned while live
    float speed = 0.0f;
    int32_t index = 0;
    int32_t tag = 0;
    int32_t offscreenGrace = 0;
    int32_t cancelScript = 0;
    int32_t step = 0;
    int32_t loopCount = 0;
    int32_t stepSound = 0;
    int32_t sizeClass = 0;
    float scale = 1.0f;
    int16_t type = 0;
    int16_t colour = 0;
    int32_t state = kFree;
    int32_t scriptMark = 0;
    SprtID extra{};
    BulletDataInf* drawLink = nullptr;
    FVector pos{};
    FVector vel{};
    float hitRadius = 0.0f;
    Angle angle{};
    uint32_t effectColour = 0;
    uint64_t activeKinds = 0;
    EtamaArgRef pattern;
    EtamaSlotInf slots[kSlotCount] = {};
    Interp<FVector> moveInterp{};
    Interp<float> scaleInterp{};
    Timer grazeTimer{};
    Timer nearTimer{};
    Timer missTimer{};
    int32_t grazeInterval = kGrazeInterval;
    int32_t grazeAllowance = kGrazeAllowance;
    float timeFactorA = 1.0f;
    float timeFactorB = 1.0f;
    Timer age{};
    int32_t side = 0;
    GameSideInf* sideRecord = nullptr;
    BulletInf* owner = nullptr;
    int32_t stepBudget = kStepBudget;

    bool IsHidden() const { return (flags & kFlagHidden) != 0; }
    bool IsActiveKind(int kind) const { return (activeKinds >> kind) & 1u; }
    void SetKind(int kind) { activeKinds |= uint64_t{1} << kind; }
    void ClearKind(int kind) { activeKinds &= ~(uint64_t{1} << kind); }

    // Type, colour and everything the type table decides; false, with
    // nothing changed, for a type or colour outside the table.
    bool SetSprite(int newType, int newColour);
    // Back to the free list (any state but 0): sprites returned, pattern dropped.
    void Release();
    // The vanishing animation (state 4); released when its script ends.
    // Item modes: 0 none, 1 one random stone item, 4 point items in a fixed
    // rhythm with random stones between; anything else drops nothing.
    int Cancel(int itemMode);
    // The item a cancel drops where the bullet was: none within 32 pixels
    // beyond the playfield's edges.
    void DropCancelItem(const FVector& at, int itemMode);

    // One frame: movement, steps, removal and the player test; 1 when the
    // bullet was released.
    int Step();
    int Update();
    // The player contact: 0 miss, 1 hit (the bullet is used up), 2 graze.
    // A graze counts on at most three frames of one contact; an uncounted one
    // tints and jitters the bullet.
    int TestPlayer();
    // Used up on the player: state 3 and a vanishing sprite drifting on the
    // way the bullet flew (its handle; 0 without one).
    SprtID Consume();
    // A counted graze with the side's yellow sub stone equipped adds to its
    // charge (the status record's roll value); past 22 it lights the sub
    // stone, starts over low and answers true: the bullet is to be used up.
    bool YellowGrazeCharge();

    // Starts steps from the step index until one waits. Answers true when a
    // step asked to fire a volley (`fire` filled, the index already past it):
    // the caller fires it and calls again to go on.
    bool RunTransforms(BulletFireRequest* fire);
    // The per-frame motions of the running timed steps in their fixed order;
    // true when any of them ended.
    bool RunMotions();
    void RunWrap();

    // The angle rule of the steps: a reserved magnitude keeps the angle or
    // aims (at the player, randomly, at boss 0); anything else is absolute.
    float DecodeAngle(float a, float extra);
    float AngleToPlayer() const;

  private:
    void StartStep(const EtamaTransformInf& t, const EtamaTransformInf& b, BulletFireRequest* fire,
                   bool* fired);
    void StartAccel(const EtamaTransformInf& t, int slot, int bit, float perFrame);
    void SpawnEnemy(const EtamaTransformInf& t);
    // Kind 27: a line (A.ip[0] 0) or infinite (1) laser from the bullet.
    void FireLaser(const EtamaTransformInf& a, const EtamaTransformInf& b);
    void PlayStepSound() const;
    void ChangeSprite(const EtamaTransformInf& t);
    // Off the playfield by the unscaled image.
    bool OffScreenUnscaled() const;
    bool CannotComeBack() const;
    bool MotionAccel(int slot, int bit);
    bool MotionTurn();
    bool MotionRedirect();
    bool MotionBounce();
    bool MotionHome();
    bool MotionMoveTo();
    bool MotionDrift();
    bool MotionKeepOnScreen();
    bool MotionWait();
    bool MotionHide();
};

class BulletInf : public TaskInf {
  public:
    static constexpr int kPoolSize = 2000;
    static constexpr int kDrawLists = 6;
    static constexpr int kCalcPriority = 38;
    static constexpr int kDrawPriority = 41;
    static constexpr int kAnmSlot = 7;
    static constexpr int kDrawLayer = 12;
    // Bullets the spawn exclusion (or a full sprite pool) may refuse in one
    // frame: the refusal that reaches it ends its volley, as does every later
    // refusal of the frame. A refused bullet costs a bullet's set-up, and a
    // volley may ask for 32767 x 32767.
    static constexpr int kRefusalsPerFrame = 16384;

    // Null when the bullet sprite file is missing (logged) or memory runs out.
    static BulletInf* Create(int side);
    // Deletes the side's manager and empties its slot.
    static void DeleteForSide(int side);

    BulletInf();
    ~BulletInf() override;
    void Disable() override;

    int Init(int side);
    // Stage start and retry: every bullet gone, the lists rebuilt in order.
    void Reset();

    // Fires a volley; 0. Volleys that their bullets fire at once (and theirs
    // in turn) are handled one after another in the order nested calls would
    // make them, without growing the stack.
    int Shoot(const EtamaShotInf& shot, const EtamaArgRef& pattern);
    // One bullet of a volley: 1 no free record, -1 refused (spawn exclusion
    // or a type or colour outside the table), 0 made.
    int ShootOne(const EtamaShotInf& shot, const EtamaArgRef& pattern, int way, int row, float aim);

    int CalcAll();
    int DrawAll();
    int OnCalc();
    int OnDraw();

    void SetBounceArea(float width, float height) { bounceW = width, bounceH = height; }
    void SetSpawnExclusion(float squaredDistance) { spawnExclusion = squaredDistance; }
    SprtGroupInf* GetAnmGroup() const { return anmGroup; }
    // Area cancels, newest bullet first; each answers how many it cancelled
    // (the lasers' come with the laser manager). CancelAll: every bullet but
    // those hitting the player, cancel-proof or not (one already vanishing
    // vanishes again). CancelInCircleForce: flying and appearing bullets
    // within radius + half their hit radius, cancel-proof or not, keeping
    // their cancel effect. CancelInCircle: the same sparing cancel-proof ones,
    // at most maxCount (at least 1), each with the given cancel effect kind.
    // CancelInCircleIf: as CancelInCircle without a limit, no items and no
    // effect, for the bullets whose position the predicate accepts.
    // CancelInRotRect: flying and appearing bullets not cancel-proof whose
    // circle (hit radius x scale) touches the rectangle and the playfield.
    // A negative reach holds nothing.
    int CancelAll(int itemMode);
    int CancelInCircleForce(const FVector& centre, float radius, int itemMode);
    int CancelInCircle(const FVector& centre, float radius, int itemMode, int maxCount,
                       int effectKind);
    static constexpr int kNoCancelLimit = 99999;  // a maxCount that holds none back
    int CancelInCircleIf(const FVector& centre, float radius,
                         const std::function<int(const FVector&)>& accept);
    int CancelInRotRect(const FVector& centre, const FVector& size, float angle, int itemMode,
                        int effectKind);

    int GetLiveCount() const { return liveCount; }
    LinkInf<BulletDataInf*>& LiveList() { return live; }
    LinkInf<BulletDataInf*>& FreeList() { return free; }
    BulletDataInf& Record(int i) { return records[i]; }
    int GetSide() const { return side; }
    // The player's position, or null without a player.
    FVector* PlayerPos() const;
    // The angle from a point to the player; pi/2 (straight down) when they
    // coincide or there is no player.
    float AngleToPlayerFrom(const FVector& from) const;

    BulletDataInf* drawHead[kDrawLists] = {};
    BulletDataInf* drawTail[kDrawLists] = {};
    int32_t liveCount = 0;
    float spawnExclusion = 0.0f;
    float bounceW = 0.0f;
    float bounceH = 0.0f;
    BulletDataInf records[kPoolSize + 1];
    SprtID cancelSprites[kPoolSize + 1] = {};
    LinkInf<BulletDataInf*> free{};
    LinkInf<BulletDataInf*> live{};
    int32_t dropCounter = 0;
    SprtGroupInf* anmGroup = nullptr;
    int32_t side = 0;
    GameSideInf* sideRecord = nullptr;

  private:
    // One volley in progress on the shooting stack.
    struct ShootFrame {
        EtamaShotInf shot{};
        EtamaArgRef pattern;
        float aim = 0.0f;
        int row = 0;
        int way = 0;
        bool single = false;  // one bullet only (ShootOne), no sound
        bool done = false;
        int result = 0;
        // A bullet of this volley whose first steps fired a volley of their
        // own: it goes on with its steps once that volley is out.
        BulletDataInf* spawning = nullptr;
        bool cancelAfter = false;
    };

    // SpawnRecord's result for a volley that no bullet of can be made.
    static constexpr int kVolleyRefused = -2;
    // A new bullet up to (not including) its first steps and script frame;
    // the record, or null with the result in *result.
    BulletDataInf* SpawnRecord(const EtamaShotInf& shot, const EtamaArgRef& pattern, int way,
                               int row, float aim, int* result);
    void PushVolley(const EtamaShotInf& shot, EtamaArgRef pattern);
    // Runs the stack down to `base` entries.
    void RunShootStack(size_t base);
    static void Advance(ShootFrame& f);
    // A fresh record list: 0..1999 on the free list, 1999 at the front.
    void BuildLists();

    std::vector<ShootFrame> shootStack_;
    int singleResult_ = 0;
    int refusals_ = 0;  // this frame's, up to kRefusalsPerFrame
};

// The angle rule of the transform steps for a bullet or laser at `pos`
// flying along `angle` on the side: a reserved magnitude keeps the angle or
// aims (at the player, randomly, at boss 0); anything else is absolute.
float etamaDecodeAngle(float angle, const FVector& pos, float a, float extra, GameSideInf* side);

// The manager's row in the game task's module table, for whoever wires it:
// create, reset (stage start and retry), enable, disable and destroy.
void bulletFillModuleRow(GameModuleRow& row);
