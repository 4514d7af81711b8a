// Lasers of one play side: the manager (LaserInf) with its list of up to 512
// lasers, the argument records creators fill, the base every laser kind shares
// (LaserDataInf: transform steps, hit boxes and the player test, cancelling by
// pieces) and the four kinds: line (laserline.cpp), infinite (laserinf.cpp),
// curve (lasercurve.cpp) and beam (laserbeam.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "bullet/etama.h"
#include "core/func.h"
#include "core/link.h"
#include "core/mathutil.h"
#include "core/timer.h"
#include "sprite/sprtlib.h"

struct GameSideInf;
struct GameModuleRow;
class LaserInf;
class PlayerInf;

using LaserSteps = std::vector<EtamaTransformInf>;

// ---------------------------------------------------------------------------
// Argument records: plain values a creator fills; the new laser copies them.

struct LaserLineArgInf {
    FVector pos{};           // start point
    float angle = 0.0f;      // normalised
    float maxLength = 0.0f;  // grown to from the origin
    float startLength = 0.0f;
    float maxTravel = 0.0f;  // above 0: the head never passes this far from the origin
    float width = 0.0f;
    float speed = 0.0f;     // growth and travel per frame
    int32_t type = 0;       // bullet sprite type
    int32_t colour = 0;     // 0..15
    float distance = 0.0f;  // the start moves this far along the angle at creation
    int32_t firstStep = 0;
    int32_t flags = 0;  // bit 1: the hit box covers the whole length
    LaserSteps steps;
    int32_t shotSound = 0;  // negative: none
    int32_t stepSound = 0;
    int32_t side = 0;
};

struct LaserInfiniteArgInf {
    FVector pos{};     // origin
    FVector offset{};  // added to the origin every frame
    float angle = 0.0f;
    float turnSpeed = 0.0f;  // added to the angle every frame
    float maxLength = 0.0f;
    float startLength = 0.0f;
    float width = 0.0f;  // in the full phase
    float speed = 8.0f;  // growth per frame
    int32_t warnFrames = 0;
    int32_t widenFrames = 0;
    int32_t fullFrames = 0;
    int32_t shrinkFrames = 0;
    int32_t shotSound = 0;
    int32_t stepSound = 0;  // not used by this kind
    int32_t id = 0;         // the id the laser answers to
    float distance = 0.0f;  // the origin moves this far along the angle every frame
    int32_t firstStep = 0;
    int32_t type = 0;
    int32_t colour = 0;
    int32_t flags = 0;  // bit 0: follows boss 0; bit 1: carried into the pieces of a split
    LaserSteps steps;
    int32_t side = 0;
};

// One piece of a curve laser's head path over the laser's clock; covers the
// times start <= t < end.
struct CurveEquationInf {
    static constexpr float kOpen = 999999.0f;
    enum Type : int32_t { kStraight = 0, kAccelerate = 1, kCurve = 2 };

    float start = 0.0f;
    float end = 0.0f;
    int32_t type = kStraight;
    FVector dir{};  // unit vector of the starting angle
    FVector startPos{};
    Angle angle{};
    float speed = 0.0f;
    float accel = 0.0f;  // speed change per frame; a drift's length per frame
    float turn =
        0.0f;  // curve: per frame; accelerate: -990 or less along dir, else the drift's direction

    // A curve's head is a running sum over whole frames: its state after
    // whole frames is kept, so that the head's frame-by-frame evaluation
    // extends it instead of starting over (with the same operations in the
    // same order, so the result is the same).
    struct CurveState {
        int32_t frames = 0;
        FVector pos{};
        float angle = 0.0f;
        float speed = 0.0f;
    };
    CurveState last{};
    std::vector<CurveState> marks;  // every kMarkEvery frames from the start
};

struct LaserCurveArgInf {
    FVector pos{};  // origin
    float angle = 0.0f;
    float width = 0.0f;
    float speed = 0.0f;  // of the head at the start
    int32_t type = 0;    // 1 and 2 select special sprites
    int32_t colour = 0;
    int32_t nodeCount = 0;
    float distance = 0.0f;
    int32_t flags = 0;
    LaserSteps steps;
    int32_t shotSound = 0;
    int32_t stepSound = 0;
    int32_t firstStep = 0;
    // When set, the laser copies this path instead of starting a straight one.
    const std::vector<CurveEquationInf>* equations = nullptr;
    float startTime = 0.0f;  // the laser's clock at creation
    int32_t trailMode = 0;
    int32_t side = 0;
};

struct LaserBeamArgInf {
    FVector pos{};
    float angle = 0.0f;
    float length = 0.0f;
    int32_t id = 0;
    int32_t colour = 0;
    int32_t option = 0;  // bit 0, set by SetParamFlag
    int32_t side = 0;
};

// One hit box of a laser for the present frame: a rectangle `length` long
// along `angle` and `height` across, centred on `centre`.
struct LaserHitDataInf {
    enum : uint32_t { kBuilt = 0x4, kValid = 0x8 };
    FVector centre{};
    float length = 0.0f;
    float height = 0.0f;
    float angle = 0.0f;
    float speed = 0.0f;
    uint32_t flags = 0;
};

// ---------------------------------------------------------------------------
// The base of every laser kind.

class LaserDataInf {
  public:
    enum Kind : int32_t { kLine = 0, kInfinite = 1, kCurve = 2, kBeam = 3 };
    enum State : int32_t {
        kCancelled = 1,  // not drawn; removed at the manager's next pass
        kActive = 2,
        kHarmless = 3,  // the infinite laser's telegraph, or after a kind-10 step
        kWidening = 4,
        kShrinking = 5,
    };
    enum : uint32_t {
        kFlagCalculated = 0x1,
        kDeleteMask = 0x6,  // deferred deletion: 1 marked, removed when it reaches 2
        kFlagFrozen = 0x10,
        kFlagMoved = 0x20,
        kFlagBoxesBuilt = 0x40,
    };
    static constexpr int kSlotCount = 24;
    // Slots of the step kinds, as the bullets number them.
    static constexpr int kSlotAccel = 1;
    static constexpr int kSlotTurn = 2;
    static constexpr int kSlotRedirect = 3;
    static constexpr int kSlotReflect = 4;
    static constexpr int kSlotWait = 5;
    static constexpr int kSlotWrap = 6;
    static constexpr int kSlotHome = 7;
    static constexpr int kSlotAccelTo = 10;
    static constexpr int kSlotKeep = 11;
    // Frames before a new line or curve laser can hurt.
    static constexpr int kFirstGrace = 30;
    // Slower than this, a laser stands still.
    static constexpr float kStill = 0.0001f;
    static constexpr int kGrazeEvery = 8;    // frames between a laser's grazes
    static constexpr int kMaxReadStep = 24;  // the infinite and curve lasers read no further
    // Step starts one laser may make in one frame: a loop of instant steps
    // (or a timed step of no frames) would otherwise never hand it back.
    static constexpr int kStepBudget = 64;
    // Pieces of 16 units a cancel walks at most (8192 units).
    static constexpr int kMaxPieces = 512;
    static constexpr float kPiece = 16.0f;
    static constexpr uint32_t kDefaultColour = 0xffd08080u;

    LaserDataInf() = default;
    virtual ~LaserDataInf();
    LaserDataInf(const LaserDataInf&) = delete;
    LaserDataInf& operator=(const LaserDataInf&) = delete;

    virtual void SetPosition(const FVector& p) { pos = p; }
    virtual void SetParamFlag(int /*value*/) {}
    // The hit boxes of this frame; their count.
    virtual int BuildHitData() { return 0; }
    // One frame: movement, steps, the player test and the sprites; nonzero
    // asks the manager to remove the laser.
    virtual int Calc() { return 0; }
    virtual int Draw() { return 0; }
    // Before deletion.
    virtual void FreeCurveData() {}
    // The cancels answer the pieces (or curve nodes) they cancelled and cut
    // or end the laser themselves. With honourProof a cancel-proof laser is
    // left alone.
    virtual int CancelInRotRect(const FVector& centre, const FVector& size, float angle,
                                bool honourProof);
    virtual int CancelInCircle(const FVector& centre, float radius, bool honourProof);
    virtual int CancelAll(bool honourProof);
    virtual void TestPlayer(int grazeOnly);

    // The infinite laser's record (offset, turn speed); null for other kinds.
    virtual LaserInfiniteArgInf* InfiniteRecord() { return nullptr; }

    int DeleteCounter() const { return static_cast<int>((flags & kDeleteMask) >> 1); }
    void MarkForDeletion() { flags = (flags & ~kDeleteMask) | (1u << 1); }
    bool IsActiveBit(int bit) const { return (stepMask >> bit) & 1u; }
    void SetBit(int bit) { stepMask |= uint64_t{1} << bit; }
    void ClearBit(int bit) { stepMask &= ~(uint64_t{1} << bit); }
    const LaserHitDataInf* Box(int i) const {
        return i >= 0 && i < boxCapacity ? &boxes[i] : nullptr;
    }

    LinkInf<LaserDataInf*> node{};
    uint32_t flags = 0;
    int32_t state = 0;
    int32_t kind = 0;
    Timer stateTimer{};
    Timer grazeTimer{};
    Timer clock{};
    FVector pos{};
    FVector velocity{};
    float angle = 0.0f;
    float length = 0.0f;
    float width = 0.0f;
    float speed = 0.0f;
    float travelled = 0.0f;  // line: how far the tail has left the origin (0 attached)
    int32_t id = 0;
    EtamaSlotInf slots[kSlotCount] = {};
    int32_t step = 0;
    uint64_t stepMask = 0;
    int32_t loopCount = 0;
    Timer firstGrace{};
    Timer secondGrace{};
    int32_t cancelProof = 0;
    uint32_t colour = kDefaultColour;  // of graze effects
    int32_t grazeCount = 0;
    LaserHitDataInf* boxes = nullptr;  // owned
    int32_t boxCapacity = 0;
    int32_t boxCount = 0;
    int32_t type = 0;
    int32_t colourIndex = 0;
    int32_t side = 0;
    GameSideInf* sideRecord = nullptr;
    LaserInf* owner = nullptr;
    int32_t stepBudget = kStepBudget;

  protected:
    // The shared set-up of the line, infinite and curve kinds: kind, state,
    // type, colour and side with the graze colour by the type; the creation
    // sound.
    void Begin(int32_t laserKind, int32_t firstState, int32_t laserType, int32_t colour,
               int32_t laserSide);
    void PlayShotSound(int32_t sound) const;
    bool AllocBoxes(int count, const char* tag);
    // Body sprite: `script` of `group` with the image filter, interrupt 2,
    // one script frame, additive, turned quads, playfield coordinates.
    void StartBody(SprtInf& body, SprtGroupInf* group, int script, int (*filter)(SprtInf*, int));
    // A straight body's image stretched to width x length, and drawn at pos
    // along angle.
    static void FitBar(SprtInf& body, float width, float length);
    static void DrawBar(SprtInf& body, const FVector& pos, float angle);
    // Origin sprite: script 58 + colour of the manager's group.
    void StartOrigin(SprtInf& origin);
    SprtGroupInf* Group() const;
    PlayerInf* Player() const;
    float AngleToPlayerFrom(const FVector& from) const;
    // The angle rule of the steps for this laser.
    float DecodeAngle(float a, float extra) const;

    // The frame's transform steps: starts, then the running timed steps, as
    // long as a pass ends one.
    void RunStepLoop();
    // Starts steps from the step index until one waits.
    virtual void RunExStep() {}
    // The frame of running timed step `bit`; true when it ended (its bit cleared).
    virtual bool OnStepBit(int /*bit*/) { return false; }
    // The step at `index` of the laser's own list, or null; `steps` is the
    // kind's record list.
    static const EtamaTransformInf* StepAt(const LaserSteps& steps, int index);
    // One more step start this frame; false once the budget is spent.
    bool TakeStepStart();
    // Kind 13: a volley from `from` with the laser's first steps.
    void FirePattern(const LaserSteps& steps, const EtamaTransformInf& a,
                     const EtamaTransformInf& b, const FVector& from);
    void SetBodyBlend(SprtInf& body, int on);

    // The player test of the line and infinite kinds on their one box.
    void TestPlayerOneBox(int grazeOnly, SprtInf& body);
    // Pieces of 16 units along the laser: how many satisfy the length rule
    // (op 0 rotated rectangle, 1 circle, 2 circle on an infinite laser, 3
    // cancel all), never more than kMaxPieces.
    int PieceCount(int op) const;
    FVector PieceCentre(int k) const;
    // The cancel effect at a piece or node; `rectLine` picks the line laser's
    // rectangle-cancel table.
    void SpawnCancelEffect(const FVector& at, bool rectLine) const;
    // Cuts by marks of `n` pieces; 1 when the laser went.
    virtual int SplitAtCancelled(const uint8_t* /*marks*/, int /*n*/) { return 0; }
    // Shared bodies of the piece cancels.
    int CancelPieces(int op, const FVector& centre, const FVector& size, float angle, float radius,
                     bool honourProof);
    // The step starts shared by the line and curve kinds: the redirect (kind
    // 4), the wall reflections (kind 6; the count left is written back into
    // the list at `index`, so the lasers a reflection makes reflect one time
    // fewer), cancel-proofing (7), harmless (10), a sound (11), the wrap (12);
    // other kinds do nothing. Then another body script (kind 9, the blend
    // kept).
    void StartSharedStep(LaserSteps& steps, int index, const EtamaTransformInf& t);
    void ChangeBodyScript(SprtInf& body, const EtamaTransformInf& t, int (*filter)(SprtInf*, int));
    // A body's images in the laser's type and colour.
    static int TypeImageFilter(SprtInf* sprite, int n);
    // Anything that is no number counts as outside: a laser whose speed or
    // angle a script made so would otherwise hold its place for the whole stage.
    static bool Outside(const FVector& p, float w) {
        return !(p.x + w > -192.0f && p.x - w < 192.0f && p.y + w > 0.0f && p.y - w < 448.0f);
    }
    // The step frames shared by the line and curve kinds.
    bool OnAccel(int slot, int bit);
    bool OnRedirect(int32_t stepSound);
    void PlayStepSound(int32_t sound) const;
};

// ---------------------------------------------------------------------------
// Kinds

class LaserLineInf : public LaserDataInf {
  public:
    LaserLineInf() = default;
    ~LaserLineInf() override;
    int Init(const LaserLineArgInf& record);
    int BuildHitData() override;
    int Calc() override;
    int Draw() override;
    void TestPlayer(int grazeOnly) override { TestPlayerOneBox(grazeOnly, body); }
    int Move();
    FVector GetEndPoint() const;

    LaserLineArgInf rec;
    SprtInf body{};
    SprtInf origin{};
    SprtInf end{};

  protected:
    void RunExStep() override;
    bool OnStepBit(int bit) override;
    int SplitAtCancelled(const uint8_t* marks, int n) override;

  private:
    bool OnReflect();
};

class LaserInfiniteInf : public LaserDataInf {
  public:
    LaserInfiniteInf() = default;
    ~LaserInfiniteInf() override;
    int Init(const LaserInfiniteArgInf& record);
    void SetPosition(const FVector& p) override;
    int BuildHitData() override;
    int Calc() override;
    int Draw() override;
    void TestPlayer(int grazeOnly) override { TestPlayerOneBox(grazeOnly, body); }
    LaserInfiniteArgInf* InfiniteRecord() override { return &rec; }
    int Move();

    LaserInfiniteArgInf rec;
    SprtInf body{};
    SprtInf origin{};

  protected:
    void RunExStep() override;
    int SplitAtCancelled(const uint8_t* marks, int n) override;
};

// One node of a curve laser.
struct LaserCurveVtxInf {
    FVector pos{};
    FVector velocity{};
    float angle = 0.0f;
    float speed = 0.0f;  // distance covered in one frame at this point of the path
};

class LaserCurveInf : public LaserDataInf {
  public:
    // Nodes a curve laser may have (the cancels' marks hold as many).
    static constexpr int kMaxNodes = 512;
    // Equations a path may hold: an endless loop of path steps stops adding
    // them here.
    static constexpr int kMaxEquations = 256;
    // Whole frames a curve's head is summed over at most.
    static constexpr int32_t kMaxCurveFrames = 1 << 20;
    static constexpr int32_t kMarkEvery = 4096;

    LaserCurveInf() = default;
    ~LaserCurveInf() override;
    int Init(const LaserCurveArgInf& record);
    int BuildHitData() override;
    int Calc() override;
    int Draw() override;
    void FreeCurveData() override;
    int CancelInRotRect(const FVector& centre, const FVector& size, float angle,
                        bool honourProof) override;
    int CancelInCircle(const FVector& centre, float radius, bool honourProof) override;
    int CancelAll(bool honourProof) override;
    void TestPlayer(int grazeOnly) override;
    int Move();

    // A new equation starting at `start` after the last one; null (the path
    // unchanged) when the path holds kMaxEquations already.
    CurveEquationInf* AppendEquation(float start);
    // The head on equation `e` at time t: position, speed and angle.
    static void EvalHead(CurveEquationInf& e, float t, LaserCurveVtxInf& out);
    // The node one frame behind `prev` on equation `e` at time t.
    static void EvalFollower(CurveEquationInf& e, const LaserCurveVtxInf& prev, float t,
                             LaserCurveVtxInf& out);
    // Node `node` at time t on the first equation covering t; unchanged when none.
    void EvalNode(LaserCurveVtxInf& node, const LaserCurveVtxInf* prev, float t, bool follower);
    int NodeCount() const { return rec.nodeCount; }
    LaserCurveVtxInf* Nodes() { return nodes; }
    std::vector<CurveEquationInf>& Path() { return path; }

    LaserCurveArgInf rec;
    SprtInf body{};
    SprtInf origin{};
    float widthFactor = 1.1f;
    int32_t trailMode = 0;
    LaserCurveVtxInf* nodes = nullptr;  // owned, rec.nodeCount of them
    sprtVERTEXC* verts = nullptr;       // owned, 2 x rec.nodeCount
    std::vector<CurveEquationInf> path;

  protected:
    void RunExStep() override;
    bool OnStepBit(int bit) override;
    int SplitAtCancelled(const uint8_t* marks, int n) override;

  private:
    // Kinds 2 and 3: an equation of `type` from time ip[1] on.
    void AppendPathStep(const EtamaTransformInf& t, int32_t type);
    void PlaceNodes();
    bool OnHome();
    int CancelNodes(bool circle, const FVector& centre, const FVector& size, float angle,
                    float radius, bool honourProof);
    int nodeCapacity_ = 0;
};

class LaserBeamInf : public LaserDataInf {
  public:
    LaserBeamInf() = default;
    ~LaserBeamInf() override;
    int Init(const LaserBeamArgInf& record);
    void SetParamFlag(int value) override { rec.option = (rec.option & ~1) | (value & 1); }
    int CancelInRotRect(const FVector&, const FVector&, float, bool) override { return 0; }
    int CancelInCircle(const FVector&, float, bool) override { return 0; }
    int CancelAll(bool honourProof) override;
    void TestPlayer(int) override {}

    LaserBeamArgInf rec;
    SprtInf body{};
};

// ---------------------------------------------------------------------------
// The manager

class LaserInf : public TaskInf {
  public:
    static constexpr int kMaxLasers = 512;
    static constexpr int kCalcPriority = 37;
    static constexpr int kDrawPriority = 39;
    static constexpr int kAnmSlot = 7;
    static constexpr int kDrawLayer = 12;
    static constexpr int32_t kFirstId = 0x10000;

    // Null when the bullet sprite file is missing (logged) or memory runs out.
    static LaserInf* Create(int side);
    // Deletes the side's manager and empties its slot.
    static void DeleteForSide(int side);

    LaserInf();
    ~LaserInf() override;
    int Init(int side);

    // A new laser from the record: the id handed out, or 0 when nothing was
    // made (512 lasers present, no memory, or the record refused). Infinite
    // and beam lasers then answer to the record's id instead.
    int AddLaser(const LaserLineArgInf& record);
    int AddLaser(const LaserInfiniteArgInf& record);
    int AddLaser(const LaserCurveArgInf& record);
    int AddLaser(const LaserBeamArgInf& record);

    // Every laser not already cancelled; 1.
    int CancelAll(int unused, bool honourProof);
    // The pieces cancelled over every laser not already cancelled; the
    // rectangle reaches only lasers calculated at least once.
    int CancelInCircle(const FVector& centre, float radius, int unused, bool honourProof);
    int CancelInRotRect(const FVector& centre, const FVector& size, float angle, int unused,
                        bool honourProof);
    // Every laser cancelled, grace and cancel-proof ignored; 0.
    int ForceCancelAll();
    // Stage start and retry: every laser gone at once.
    void DeleteAll();
    // The newest laser answering to the id; null when none.
    LaserDataInf* FindById(int32_t id);

    int CalcAll();
    int DrawAll();
    int OnCalc();
    int OnDraw();

    int GetCount() const { return count; }
    LinkInf<LaserDataInf*>& List() { return list; }
    SprtGroupInf* GetAnmGroup() const { return anmGroup; }
    int GetSide() const { return side; }
    GameSideInf* GetSideRecord() const { return sideRecord; }

    LinkInf<LaserDataInf*> list{};
    int32_t count = 0;
    int32_t nextId = kFirstId;
    SprtGroupInf* anmGroup = nullptr;
    int32_t side = 0;
    GameSideInf* sideRecord = nullptr;

  private:
    template <class Laser, class Record>
    int Add(const char* tag, const Record& record);
    void Remove(LaserDataInf* laser);
    // Calls f on every laser in list order; f may not remove lasers, and
    // lasers it adds (at the front) are not visited.
    template <class F>
    void ForEach(F f);
};

// The manager's row in the game task's module table.
void laserFillModuleRow(GameModuleRow& row);
