// The curve laser: a chain of nodes drawn as one strip. In path mode the head
// follows a chain of motion equations over the laser's clock and node i sits
// where the head was i frames earlier; in trail mode the head steers towards
// the player and each node takes the place of the one in front. A cancel
// removes nodes: the front is cut off and further long enough runs become
// lasers of their own on the same path.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bullet/bullettype.h"
#include "bullet/collision.h"
#include "bullet/laser.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/soundmgr.h"
#include "enemy/enemyctl.h"
#include "game/gamestate.h"
#include "player/player.h"

namespace {

constexpr int kSpecialBodyScript = 326;  // type 1
constexpr int kEnemyBodyScript = 11;     // type 2, from the enemies' animation index 3
constexpr int kEnemyBodyAnm = 3;
constexpr int kBodyScriptBase = 145;
constexpr int kCurveImageBase = 524;
constexpr int kEffectScript = 212;
// A turn at or below this marks a kAccelerate equation as having no drift: accel then adds speed
// along dir. Above it, turn is read as a direction and accel as a constant speed in that
// direction.
constexpr float kDriftTurn = -990.0f;

// Every image the body asks for is the colour's curve image.
int CurveFilter(SprtInf* sprite, int n) {
    // The filter reads the laser through userData, so StartBody sets that pointer before it
    // installs the filter. A sprite without one keeps the image its script asked for.
    const auto* l = static_cast<const LaserDataInf*>(sprite->userData);
    return l != nullptr ? kCurveImageBase + l->colourIndex : n;
}

// Whole frames of a curve's sum: none for a time that is not a number, and
// never more than the bound.
int32_t WholeFrames(float d) {
    // The negated test sends NaN here together with negative times and those under one frame; 0.9
    // gives 0.
    if (!(d >= 1.0f)) return 0;
    // Clamped before the cast, because converting a float beyond the int32_t range is undefined.
    // Infinity ends up at the bound too.
    if (d >= static_cast<float>(LaserCurveInf::kMaxCurveFrames))
        return LaserCurveInf::kMaxCurveFrames;
    return static_cast<int32_t>(d);
}

}  // namespace

LaserCurveInf::~LaserCurveInf() {
    // Releases what this class allocated; the hit boxes belong to the base class, whose destructor
    // runs afterwards.
    FreeCurveData();
    body.FreeUserData();
    origin.FreeUserData();
}

void LaserCurveInf::FreeCurveData() {
    path.clear();
    MemCtrlInf::DeleteArray(verts);
    // The pointers are cleared along with the capacity, so a second call finds nothing left to
    // free and Draw stops at its null test.
    verts = nullptr;
    MemCtrlInf::DeleteArray(nodes);
    nodes = nullptr;
    nodeCapacity_ = 0;
}

// ---------------------------------------------------------------------------
// The path

CurveEquationInf* LaserCurveInf::AppendEquation(float start) {
    // An equation can only follow another, whose end it sets, so an empty path is refused just
    // like a full one.
    if (path.empty() || path.size() >= static_cast<size_t>(kMaxEquations)) return nullptr;
    // The old equation stops exactly where the new one begins. Ranges are half open, so a node at
    // time start belongs to the new equation.
    path.back().end = start;
    CurveEquationInf e;
    e.start = start;
    // push_back may move the whole array: references into path taken before this call must not be
    // used after it.
    path.push_back(e);
    return &path.back();
}

void LaserCurveInf::EvalHead(CurveEquationInf& e, float t, LaserCurveVtxInf& out) {
    // Position is worked out from the equation's own start, not from an earlier node. The range
    // end is not checked, which lets AppendPathStep evaluate an equation at the very time it
    // closes.
    const float d = t - e.start;
    switch (e.type) {
        case CurveEquationInf::kStraight:
            out.pos = {e.startPos.x + e.dir.x * d * e.speed, e.startPos.y + e.dir.y * d * e.speed,
                       e.startPos.z + e.dir.z * d * e.speed};
            out.speed = e.speed;
            out.angle = e.angle;
            return;
        case CurveEquationInf::kAccelerate:
            if (e.turn <= kDriftTurn) {
                // The closed form of adding up one speed per frame, from frame 0 to frame d. With
                // speed 2, accel 0.5 and d 4 it gives (2 + 4) * 5 / 2 = 15, the same as 2 + 2.5 +
                // 3 + 3.5 + 4.
                const float along = (d * e.accel + 2.0f * e.speed) * (d + 1.0f) / 2.0f;
                out.pos = {e.startPos.x + e.dir.x * along, e.startPos.y + e.dir.y * along,
                           e.startPos.z + e.dir.z * along};
                out.speed = e.accel * d + e.speed;
                out.angle = e.angle;
            } else {
                // Two constant velocities added together: speed along angle and accel along turn.
                // Speed 3 along 0 with accel 4 along a quarter turn gives (3, 4), so the head
                // moves at 5 and its angle is that of the sum.
                const float vx = mathCos(e.angle) * e.speed + mathCos(e.turn) * e.accel;
                const float vy = mathSin(e.angle) * e.speed + mathSin(e.turn) * e.accel;
                out.pos = {e.startPos.x + vx * d, e.startPos.y + vy * d, e.startPos.z};
                out.speed = vecHypot(vx, vy);
                out.angle = std::atan2(vy, vx);
            }
            return;
        case CurveEquationInf::kCurve: {
            // The sum from the nearest state kept: the last one asked for, or
            // the mark below when the time went back.
            const int32_t frames = WholeFrames(d);
            CurveEquationInf::CurveState st;
            // A kept state serves only if it does not lie past the frame wanted, since the sum
            // below runs forwards. The kept states also depend on startPos, angle, speed, turn and
            // accel, so these must not change once the equation has been evaluated.
            if (e.last.frames > 0 && e.last.frames <= frames) {
                st = e.last;
            } else {
                // marks[m - 1] holds the state after m * kMarkEvery frames. The minimum covers
                // times the sum has not reached yet, for which the furthest mark is the best
                // start.
                const size_t mark =
                    std::min(static_cast<size_t>(frames / kMarkEvery), e.marks.size());
                if (mark > 0) {
                    st = e.marks[mark - 1];
                } else {
                    st.frames = 0;
                    st.pos = e.startPos;
                    st.angle = e.angle;
                    st.speed = e.speed;
                }
            }
            while (st.frames < frames) {
                // The step is taken with the angle and speed held before the frame; both change
                // only afterwards. EvalFollower undoes the frame in this order, so the two must be
                // changed together.
                st.pos.x = st.pos.x + mathCos(st.angle) * st.speed;
                st.pos.y = st.pos.y + mathSin(st.angle) * st.speed;
                st.angle = mathNormalizeAngle(st.angle + e.turn);
                st.speed = st.speed + e.accel;
                ++st.frames;
                // The size test keeps a mark from being stored twice when the sum runs again over
                // frames it has already covered, and so keeps index and frame number in step.
                if (st.frames % kMarkEvery == 0 &&
                    e.marks.size() < static_cast<size_t>(st.frames / kMarkEvery)) {
                    e.marks.push_back(st);
                }
            }
            // Stored before the fraction is added, so kept states stand on whole frames and later
            // sums can go on from them.
            e.last = st;
            // The rest of a frame is a straight piece of the next step: for d = 10.25, ten frames
            // are summed and a quarter of the eleventh step is added.
            const float f = d - std::floor(d);
            out.pos = {st.pos.x + mathCos(st.angle) * st.speed * f,
                       st.pos.y + mathSin(st.angle) * st.speed * f, st.pos.z};
            out.speed = st.speed;
            out.angle = st.angle;
            return;
        }
        default:
            return;
    }
}

void LaserCurveInf::EvalFollower(CurveEquationInf& e, const LaserCurveVtxInf& prev, float t,
                                 LaserCurveVtxInf& out) {
    // Works one frame back from the node in front, so prev must already be placed for this same
    // frame. That is why the callers go through the nodes in rising order.
    const float x = prev.speed;
    const float a = prev.angle;
    switch (e.type) {
        case CurveEquationInf::kStraight:
            out.pos = {prev.pos.x - e.dir.x * e.speed, prev.pos.y - e.dir.y * e.speed,
                       prev.pos.z - e.dir.z * e.speed};
            out.speed = e.speed;
            out.angle = e.angle;
            return;
        case CurveEquationInf::kAccelerate:
            if (e.turn <= kDriftTurn) {
                // The node's speed is one accel below that of the node in front, and this lower
                // speed is also the gap between the two.
                const float back = x - e.accel;
                out.pos = {prev.pos.x - e.dir.x * back, prev.pos.y - e.dir.y * back,
                           prev.pos.z - e.dir.z * back};
                out.speed = back;
                out.angle = a;
            } else {
                // A drift is a straight line in time: the node sits where the
                // head was at its own time.
                EvalHead(e, t, out);
            }
            return;
        case CurveEquationInf::kCurve: {
            // Going one frame back crosses a frame boundary. For t = 7.25 the node in front is at
            // 8.25: a quarter of its step leads back to frame 8, and three quarters of the step
            // before lead on to 7.25. At a whole t the second part is the full step.
            const float f = t - std::floor(t);
            float px = prev.pos.x - mathCos(a) * x * f;
            float py = prev.pos.y - mathSin(a) * x * f;
            // Speed and angle as they were before the frame's changes, undoing one pass of the sum
            // in EvalHead.
            const float s = x - e.accel;
            const float back = mathNormalizeAngle(a - e.turn);
            px -= mathCos(back) * s * (1.0f - f);
            py -= mathSin(back) * s * (1.0f - f);
            out.pos = {px, py, prev.pos.z};
            out.speed = s;
            out.angle = back;
            return;
        }
        default:
            return;
    }
}

void LaserCurveInf::EvalNode(LaserCurveVtxInf& node, const LaserCurveVtxInf* prev, float t,
                             bool follower) {
    for (CurveEquationInf& e : path) {
        // The equation is picked by the node's own time, even if the node in front has already
        // passed into the next one. If no range holds t, the node stays as it is.
        if (!(e.start <= t && t < e.end)) continue;
        // Starting from a copy of the node means that an equation type without a formula leaves
        // position, speed and angle unchanged.
        LaserCurveVtxInf out = node;
        if (follower && prev != nullptr) {
            EvalFollower(e, *prev, t, out);
        } else {
            EvalHead(e, t, out);
        }
        // Only these three are taken over; the node's velocity is not touched by the path.
        node.pos = out.pos;
        node.speed = out.speed;
        node.angle = out.angle;
        return;
    }
}

void LaserCurveInf::AppendPathStep(const EtamaTransformInf& t, int32_t eqType) {
    // ip[0] is how many frames the step lasts and ip[1] the clock time at which it begins. A
    // negative ip[0] leaves the new equation open.
    const bool ends = t.ip[0] >= 0;
    // Room for both equations is checked before anything is added, so a step goes in whole or not
    // at all.
    if (path.empty() || path.size() + (ends ? 2u : 1u) > static_cast<size_t>(kMaxEquations))
        return;  // the path stays as it was
    const auto start = static_cast<float>(t.ip[1]);
    LaserCurveVtxInf h;
    // The state at the join is read from the old last equation before AppendEquation puts a new
    // one behind it. Starting from it keeps position, speed and angle continuous.
    EvalHead(path.back(), start, h);
    AppendEquation(start);
    // An index, because the second AppendEquation further down may move the equations.
    const size_t k = path.size() - 1;
    {
        CurveEquationInf& e = path[k];
        e.type = eqType;
        e.startPos = {h.pos.x, h.pos.y, 0.0f};
        e.speed = h.speed;
        e.angle = Angle(h.angle);
        e.dir = {mathCos(e.angle), mathSin(e.angle), 0.0f};
        e.accel = t.fp[0];
        e.turn = t.fp[1];
        e.end = CurveEquationInf::kOpen;
    }
    if (!ends) return;
    // On straight at the speed reached.
    const auto stop = static_cast<float>(int64_t{t.ip[1]} + t.ip[0]);
    // Needs every field of path[k] set, because a kCurve evaluation leaves its sums behind in the
    // equation.
    EvalHead(path[k], stop, h);
    AppendEquation(stop);
    CurveEquationInf& f = path.back();
    f.type = CurveEquationInf::kStraight;
    f.startPos = h.pos;
    f.speed = h.speed;
    f.angle = Angle(h.angle);
    f.dir = {mathCos(f.angle), mathSin(f.angle), 0.0f};
    f.end = CurveEquationInf::kOpen;
}

// ---------------------------------------------------------------------------
// Life

int LaserCurveInf::Init(const LaserCurveArgInf& record) {
    if (!bulletTypeValid(record.type, record.colour)) return -1;
    // Two nodes are the least that work: there are n - 1 hit boxes and Draw divides by n - 1.
    if (record.nodeCount < 2 || record.nodeCount > kMaxNodes) return -1;
    SprtGroupInf* enemyGroup = nullptr;
    // The enemy group is looked up before any member changes, so a type 2 laser without one is
    // refused with nothing set up.
    if (record.type == 2) {
        const GameSideInf* sideOf = g_gameState.elem48At(record.side);
        EnemyCtrlInf* ctrl = sideOf != nullptr ? sideOf->enemyCtrl.Get() : nullptr;
        enemyGroup = ctrl != nullptr ? ctrl->GetAnmGroup(kEnemyBodyAnm) : nullptr;
        if (enemyGroup == nullptr) return -1;
    }
    rec = record;
    // Has to come before the sprites start: CurveFilter and StartOrigin read the colourIndex set
    // here, and the body's first script frame already calls the filter.
    Begin(kCurve, kActive, rec.type, rec.colour, rec.side);
    if (type == 1) {
        // Types 1 and 2 get no filter, so they show the images of their own scripts. The body
        // change in RunExStep makes the same choice.
        StartBody(body, Group(), kSpecialBodyScript, nullptr);
        widthFactor = 1.1f;
    } else if (type == 2) {
        StartBody(body, enemyGroup, kEnemyBodyScript, nullptr);
        widthFactor = 0.55f;
    } else {
        StartBody(body, Group(), type + kBodyScriptBase, &CurveFilter);
        widthFactor = 1.1f;
    }
    trailMode = rec.trailMode;
    StartOrigin(origin);

    const int n = rec.nodeCount;
    // Two vertices for each node, one on either side of the strip.
    verts = MemCtrlInf::NewArray<sprtVERTEXC>("laser:2578 sprtVERTEXC", static_cast<size_t>(2 * n));
    nodes = MemCtrlInf::NewArray<LaserCurveVtxInf>("laser:2580 LaserCurveVtxInf",
                                                   static_cast<size_t>(n));
    // Whichever array did succeed stays owned by the object and is freed by the destructor.
    if (verts == nullptr || nodes == nullptr) return -1;
    nodeCapacity_ = n;

    pos = rec.pos;
    // The offset is folded into rec.pos and then cleared. SplitAtCancelled copies rec for its new
    // lasers, and a distance left in it would push them out a second time.
    if (rec.distance != 0.0f) {
        pos.x += mathCos(rec.angle) * rec.distance;
        pos.y += mathSin(rec.angle) * rec.distance;
        rec.pos = pos;
        rec.distance = 0.0f;
    }
    width = rec.width;
    angle = rec.angle;
    speed = rec.speed;
    mathPolarToVec(velocity, angle, speed);
    velocity.z = 0.0f;
    // Nodes whose time has not come yet wait at the source, so every one needs a usable position
    // from the start.
    for (int i = 0; i < n; ++i) {
        nodes[i].pos = pos;
        nodes[i].angle = angle;
        nodes[i].speed = speed;
    }
    clock.Set(0);
    // A run split off from another laser starts with a clock already well on. NaN or infinity is
    // left out, since each node's time is worked out from the clock.
    if (std::isfinite(rec.startTime)) clock.AddRaw(rec.startTime);
    stateTimer.Set(0);

    if (rec.equations != nullptr && !rec.equations->empty()) {
        // A copy, so that path steps taken later by either laser do not bend the other.
        path = *rec.equations;
        step = 99;  // a copied path runs no steps
    } else {
        CurveEquationInf e;
        e.type = CurveEquationInf::kStraight;
        // From 0 with an open end, so each node whose time is not negative finds an equation
        // before any step has added one.
        e.start = 0.0f;
        e.end = CurveEquationInf::kOpen;
        e.dir = {mathCos(angle), mathSin(angle), 0.0f};
        e.startPos = pos;
        e.angle = Angle(angle);
        e.speed = speed;
        path.assign(1, e);
        step = rec.firstStep;
    }
    // The pointer may lead into another laser's path, as it does for a split run. It has been
    // copied by now and must not be kept.
    rec.equations = nullptr;
    nodes[0].velocity = velocity;
    PlaceNodes();

    firstGrace.Set(kFirstGrace);
    PlayShotSound(rec.shotSound);
    grazeTimer.Set(0);
    return AllocBoxes(n - 1, "laser:2700 LaserHitDataInf") ? 0 : -1;
}

void LaserCurveInf::PlaceNodes() {
    const float now = clock.GetFloat();
    bool follower = false;
    for (int i = 0; i < rec.nodeCount; ++i) {
        // With the clock at 2.5, nodes 0, 1 and 2 stand at times 2.5, 1.5 and 0.5, while node 3 at
        // -0.5 keeps its place at the source.
        const float t = now - static_cast<float>(i);
        if (t >= 0.0f) {
            EvalNode(nodes[i], i > 0 ? &nodes[i - 1] : nullptr, t, follower);
            // Only the first node placed is evaluated from the equation itself; the ones behind
            // are stepped back from their predecessor.
            follower = true;
        }
    }
}

int LaserCurveInf::Move() {
    // Moves at most once per frame; Calc takes the flag off when the frame is done.
    if (flags & kFlagMoved) return 0;
    flags |= kFlagMoved;
    // The nodes are about to change, so TestPlayer has to build the boxes anew.
    flags &= ~kFlagBoxesBuilt;
    // Steps run first: they may change the path, or the speed, angle and velocity that the trail's
    // head takes below.
    RunStepLoop();
    const int n = rec.nodeCount;
    if (trailMode != 0) {
        // From the back to the front, so each node is read before it is overwritten. The other way
        // round would copy node 0 into all of them.
        for (int i = n - 1; i >= 1; --i) nodes[i] = nodes[i - 1];
        nodes[0].speed = speed;
        nodes[0].velocity = velocity;
        nodes[0].pos += velocity;
        nodes[0].angle = angle;
    } else if ((flags & kFlagFrozen) == 0) {
        // The clock goes on in Calc while the laser is frozen, so once released the nodes stand
        // where the present clock puts them, not where they stopped.
        const float now = clock.GetFloat();
        bool follower = false;
        for (int i = 0; i < n; ++i) {
            const float t = now - static_cast<float>(i);
            if (t >= 0.0f) {
                EvalNode(nodes[i], i > 0 ? &nodes[i - 1] : nullptr, t, follower);
                follower = true;
            } else {
                // A node before its time is put back at the source, which also covers a laser
                // whose clock was set back.
                nodes[i].pos = rec.pos;
                nodes[i].velocity = {};
                nodes[i].angle = rec.angle;
                nodes[i].speed = rec.speed;
            }
        }
    }
    // During the first frames, or while the keep step is active, the laser survives even with
    // every node outside.
    if (firstGrace.current > 0 || IsActiveBit(8)) {
        firstGrace.Dec();
        return 0;
    }
    // One node still inside is enough to keep the laser; 1 tells Calc that it can go.
    for (int i = 0; i < n; ++i) {
        if (!Outside(nodes[i].pos, width)) return 0;
    }
    return 1;
}

int LaserCurveInf::Calc() {
    if (Move() != 0) return 1;
    // After Move, so the boxes come from this frame's nodes, and before the clock advances, so
    // nodes and boxes agree in time.
    TestPlayer(0);
    body.RunScript();
    origin.RunScript();
    clock.Add(1.0f);
    flags &= ~kFlagMoved;
    return 0;
}

int LaserCurveInf::Draw() {
    const int n = rec.nodeCount;
    if (g_sprtCtrl == nullptr || n < 2 || verts == nullptr) return 0;
    // Along the body's image from node 0 to the last (the whole texture when
    // the image fills it).
    const float left = body.cornerUV[0][0];
    // n nodes have n - 1 gaps, so the last node lands on the image's far edge: with an image from
    // 0 to 1 and five nodes, du is 0.25 and node 4 gets 1.
    const float du = (body.cornerUV[1][0] - left) / static_cast<float>(n - 1);
    const float top = body.cornerUV[0][1];
    const float bottom = body.cornerUV[2][1];
    const float half = width / 2.0f;
    const float ox = g_sprtCtrl->quadOffsetX;
    const float oy = g_sprtCtrl->quadOffsetY;
    for (int i = 0; i < n; ++i) {
        const LaserCurveVtxInf& node = nodes[i];
        float a = node.angle + kHalfPi;
        // A joint takes the mean of its own normal and that of the node in front, so the strip
        // does not break at bends. Halving the normalized difference goes the short way round: for
        // angles of 170 and -170 degrees the difference is 20 degrees, not 340.
        if (i > 0) a = a + mathNormalizeAngle(nodes[i - 1].angle + kHalfPi - a) / 2.0f;
        // The far side is the same normal turned half a turn.
        const float nx = mathCos(a) * half;
        const float ny = mathSin(a) * half;
        FVector pa{node.pos.x + nx, node.pos.y + ny, 0.0f};
        FVector pb{node.pos.x - nx, node.pos.y - ny, 0.0f};
        body.AdjustWorldPos(pa);
        body.AdjustWorldPos(pb);
        const float u = left + static_cast<float>(i) * du;
        verts[2 * i] = {pa.x + ox, pa.y + oy, 0.0f, 1.0f, 0xffffffffu, u, top};
        verts[2 * i + 1] = {pb.x + ox, pb.y + oy, 0.0f, 1.0f, 0xffffffffu, u, bottom};
    }
    // Refilled every frame: the view origin goes on again.
    body.flags &= ~SprtInf::kFlagVertsOffset;
    g_sprtCtrl->DrawSprtVerts(&body, verts, 2 * n);
    // In path mode, until the clock passes n the last node is still at the source or has just left
    // it, so the glow is drawn there. Afterwards the laser has come away from it.
    if (n >= clock.current) {
        origin.SetOffset(nodes[n - 1].pos);
        g_sprtCtrl->DrawSprt(&origin);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The player

int LaserCurveInf::BuildHitData() {
    flags |= kFlagBoxesBuilt;
    const int n = rec.nodeCount;
    const float ca = mathCos(angle);
    const float sa = mathSin(angle);
    float sum = 0.0f;
    int count = 0;
    // At most one box for each node but the last, which is what Init allocated; boxCapacity also
    // stops the loop if there is no array.
    for (int j = 0; j + 1 < n && count < boxCapacity; ++j) {
        const LaserCurveVtxInf& node = nodes[j];
        const float reach = node.speed * 0.5f;
        const float mx = node.pos.x + mathCos(node.angle) * reach;
        const float my = node.pos.y + mathSin(node.angle) * reach;
        sum += node.speed;
        // Once the spacings from the head reach 16, every node has a box.
        if (!(sum >= 16.0f)) continue;
        LaserHitDataInf& box = boxes[count++];
        const float on = node.speed / 2.0f;
        box.centre = {mx + ca * on, my + sa * on, 0.0f};
        // A tenth longer than one frame's travel: a node moving at 10 gets a box of 11.
        box.length = node.speed * 1.1f;
        // Narrower than the drawn strip: a width of 16 with a factor of 1.1 gives 8.8.
        box.height = width * 0.5f * widthFactor;
        box.angle = node.angle;
        box.speed = node.speed;
        box.flags = LaserHitDataInf::kBuilt;
    }
    boxCount = count;
    return count;
}

void LaserCurveInf::TestPlayer(int grazeOnly) {
    // Built on demand, once after each Move.
    if ((flags & kFlagBoxesBuilt) == 0) BuildHitData();
    if (boxCount == 0) return;
    PlayerInf* player = Player();
    if (player == nullptr) return;
    int grazed = -1;
    FVector grazedAt{};
    const int count = boxCount;
    for (int b = 0; b < count; ++b) {
        // A cut made in this loop moves the nodes but leaves the boxes alone, so each pass tests a
        // box as it was built before the first cut.
        const LaserHitDataInf box = boxes[b];
        const int r = player->HitTestRect(box.centre, box.angle, box.height, box.length, grazeOnly);
        if (r == PlayerInf::kStruck) {
            // Opens a gap around the player instead of removing the laser. Nodes under cancelProof
            // stay.
            CancelInRotRect(*player->GetPos(), FVector(32.0f, 32.0f, 0.0f), 0.0f, true);
        } else if (r == PlayerInf::kGrazed && grazed < 0) {
            // Remembers just the first grazed box, the one nearest the head, so a laser wound
            // around the player gives one graze per test and not one per box.
            grazed = b;
            grazedAt = *player->GetPos();
        }
    }
    if (grazed >= 0 && grazeTimer.Every(8)) {
        const LaserHitDataInf& box = boxes[grazed];
        FVector nearest;
        // The graze is reported at the point of the box's centre line nearest to the player, not
        // at the box's centre.
        hitNearestOnSegment(box.centre, box.length, box.angle, grazedAt, nearest);
        player->Graze(nearest, colour);
    }
    grazeTimer.Tick();
}

// ---------------------------------------------------------------------------
// Steps

void LaserCurveInf::RunExStep() {
    // Starts steps one after another until one has to wait. A return leaves step where it is, so
    // the same step is tried again on the next pass.
    for (;;) {
        if (step < 0 || step >= kMaxReadStep) return;
        const EtamaTransformInf* at = StepAt(rec.steps, step);
        if (at == nullptr || at->kind == 0) return;
        // Without noWait, a step waits until every running step has ended.
        if (at->noWait == 0 && stepMask != 0) return;
        // Kinds 1 to 63 share their number with the bit they set. A second start while the bit is
        // on would overwrite the slot still in use.
        if (at->kind > 0 && at->kind < 64 && IsActiveBit(at->kind)) return;
        // Kind 16 can jump backwards, and with nothing to wait for such a loop would not end; the
        // budget cuts it off for this frame.
        if (!TakeStepStart()) return;
        // A copy, because StartSharedStep can write a lowered count into rec.steps while this step
        // is being handled.
        const EtamaTransformInf t = *at;
        const int index = step;
        int advance = 1;
        switch (t.kind) {
            case 2:
                AppendPathStep(t, CurveEquationInf::kAccelerate);
                break;
            case 3:
                AppendPathStep(t, CurveEquationInf::kCurve);
                break;
            case 8:
                SetBit(8);
                slots[kSlotKeep].timer.Set(t.ip[0]);
                slots[kSlotKeep].n[0] = t.ip[1];
                break;
            case 9:
                ChangeBodyScript(body, t, type == 1 || type == 2 ? nullptr : &CurveFilter);
                break;
            case 13: {
                // This step takes up two entries, the second holding further shot values. If it is
                // missing, zeros stand in.
                const EtamaTransformInf* next = StepAt(rec.steps, index + 1);
                const EtamaTransformInf b = next != nullptr ? *next : EtamaTransformInf{};
                // Moves past both entries, and the continue below skips the usual advance.
                step = index + 2;
                const FVector from{pos.x + mathCos(angle) * length, pos.y + mathSin(angle) * length,
                                   0.0f};
                FirePattern(rec.steps, t, b, from);
                continue;
            }
            case 15:
                id = t.ip[0];
                break;
            case 16:
                // The target is taken exactly as given; one outside the list ends the steps at the
                // tests above.
                advance = 0;
                step = t.ip[0];
                break;
            case 20:
                SetBodyBlend(body, t.ip[0]);
                break;
            case 28:
                flags = (t.ip[0] & 1) ? flags | kFlagFrozen : flags & ~kFlagFrozen;
                break;
            case 30:
                // A wait below 1 sets no bit, so the next step follows at once.
                if (t.ip[0] >= 1) {
                    SetBit(30);
                    slots[kSlotWait].timer.Set(t.ip[0]);
                }
                break;
            case 31: {
                // From here on the nodes trail the head and the path is no longer evaluated; no
                // step here switches back.
                trailMode = 1;
                SetBit(31);
                EtamaSlotInf& s = slots[kSlotHome];
                // fa is the speed aimed for, fb an angle added to the aim, vec.x the share of the
                // velocity difference taken up per tick, and n[0] the number of ticks.
                s.fa = t.fp[0];
                s.fb = t.fp[1];
                s.vec.x = t.fp[2];
                s.timer.Set(0);
                s.n[0] = t.ip[0];
                break;
            }
            default:
                StartSharedStep(rec.steps, index, t);
                break;
        }
        step += advance;
    }
}

bool LaserCurveInf::OnStepBit(int bit) {
    switch (bit) {
        case 4:
            return slots[kSlotRedirect].n[3] == 0 && OnRedirect(rec.stepSound);
        case 31:
            return OnHome();
        case 8: {
            Timer& t = slots[kSlotKeep].timer;
            t.Dec();
            if (t.current > 0) return false;
            // With the bit gone, Move may again remove the laser once all its nodes are outside.
            ClearBit(8);
            return true;
        }
        default:
            return false;
    }
}

bool LaserCurveInf::OnHome() {
    EtamaSlotInf& s = slots[kSlotHome];
    if (s.timer.current >= s.n[0]) {
        ClearBit(31);
        return true;
    }
    // Aims from the head node, which Move carries along, and not from where the laser was fired.
    pos = nodes[0].pos;
    const float aim = mathNormalizeAngle(s.fb + AngleToPlayerFrom(pos));
    FVector target{};
    mathPolarToVec(target, aim, s.fa);
    // Turns gradually: with a share of 0.1, a velocity of (4, 0) and a target of (0, 4) give (3.6,
    // 0.4). A share of 1 would turn at once.
    velocity += (target - velocity) * s.vec.x;
    velocity.z = 0.0f;
    // Speed and angle are taken back from the eased velocity, because Move copies all three into
    // node 0.
    speed = vecLength(velocity);
    angle = std::atan2(velocity.y, velocity.x);
    s.timer.Tick();
    return false;
}

// ---------------------------------------------------------------------------
// Cancelling by nodes

int LaserCurveInf::CancelAll(bool honourProof) {
    if (honourProof && cancelProof != 0) return 0;
    if (SprtGroupInf* group = Group()) {
        // One effect for every third node is enough to cover the strip.
        for (int i = 0; i < rec.nodeCount; i += 3) {
            SprtID id;
            group->CreateSprite(&id, "bullet", kEffectScript + 2 * colourIndex, &nodes[i].pos, 0.0f,
                                -1);
        }
    }
    state = kCancelled;
    return 0;
}

int LaserCurveInf::CancelNodes(bool circle, const FVector& centre, const FVector& size,
                               float areaAngle, float radius, bool honourProof) {
    if (honourProof && cancelProof != 0) return 0;
    // Refuses negative radii and NaN. The test below squares the radius, so -5 would otherwise
    // count as 5.
    if (circle && !(radius >= 0.0f)) return 0;
    const int n = rec.nodeCount;
    std::vector<uint8_t> marks(static_cast<size_t>(n), 0);
    SprtGroupInf* group = Group();
    int marked = 0;
    for (int i = 0; i < n; ++i) {
        const FVector& p = nodes[i].pos;
        const bool inside =
            circle ? vecDistanceSq(centre, p) <= radius * radius
                   : hitPointRotRect(centre.x, centre.y, size.x, size.y, areaAngle, p.x, p.y);
        if (!inside) continue;
        marks[static_cast<size_t>(i)] = 1;
        ++marked;
        // Effects go by node index, not by how many were hit: of a cancelled stretch from 8 to 21,
        // nodes 10 and 20 show one.
        if (i % 10 == 0 && group != nullptr) {
            SprtID id;
            group->CreateSprite(&id, "bullet", kEffectScript + 2 * colourIndex, &p, 0.0f, -1);
        }
    }
    // With nothing left there is no run to keep, so the split is skipped.
    if (marked == n) {
        MarkForDeletion();
    } else if (marked > 0) {
        SplitAtCancelled(marks.data(), n);
    }
    return marked;
}

int LaserCurveInf::CancelInRotRect(const FVector& centre, const FVector& size, float areaAngle,
                                   bool honourProof) {
    return CancelNodes(false, centre, size, areaAngle, 0.0f, honourProof);
}

int LaserCurveInf::CancelInCircle(const FVector& centre, float radius, bool honourProof) {
    return CancelNodes(true, centre, FVector{}, 0.0f, radius, honourProof);
}

int LaserCurveInf::SplitAtCancelled(const uint8_t* marksIn, int n) {
    std::vector<uint8_t> marks(marksIn, marksIn + n);
    int i = 0;
    while (i < n && marks[static_cast<size_t>(i)] != 0) ++i;
    // If the clock is at 50 and three front nodes go, node 3, which stood at time 47, becomes node
    // 0 with the clock at 47 and so has not moved.
    if (i > 0) {
        // The front goes: the clock steps back so that every node takes the
        // place of the one i behind it (done at once here, so the rest of
        // the frame sees the nodes where they now are).
        marks.erase(marks.begin(), marks.begin() + i);
        // Copying towards the front is allowed within one array, since each source lies behind its
        // target.
        std::copy(nodes + i, nodes + n, nodes);
        clock.AddRaw(-static_cast<float>(i));
        n -= i;
        rec.nodeCount = n;
        // Fewer than four nodes are not kept as a laser; the same limit holds for the runs further
        // back.
        if (n < 4) {
            MarkForDeletion();
            return 1;
        }
    }
    int k = 0;
    while (k < n && marks[static_cast<size_t>(k)] == 0) ++k;
    // k is the length of the run at the front, which stays this laser's own. With four nodes kept,
    // two cancelled, five kept, one cancelled and two kept, k is 4, the run of five becomes a new
    // laser and the last two vanish.
    for (int j = k; j < n;) {
        while (j < n && marks[static_cast<size_t>(j)] != 0) ++j;
        const int start = j;
        while (j < n && marks[static_cast<size_t>(j)] == 0) ++j;
        const int m = j - start;
        // The cancelled stretch reached the end, so no run follows it.
        if (m == 0) break;
        // In trail mode the nodes only record where the head has been and do not lie on path, so
        // runs behind a gap are dropped.
        if (trailMode != 0 || m < 4 || owner == nullptr) continue;
        // The run goes on as a laser of its own on the same path.
        LaserCurveArgInf r = rec;
        r.nodeCount = m;
        r.equations = &path;
        // Node 0 of the new laser must stand where node start stood: with the clock at 50 and
        // start 6, it begins at 44.
        r.startTime = clock.GetFloat() - static_cast<float>(start);
        // A negative number plays nothing, so a split makes no shot sound.
        r.shotSound = -1;
        owner->AddLaser(r);
    }
    // The later runs are already lasers of their own, so this laser can end without taking them
    // along.
    if (k < 4) {
        MarkForDeletion();
    } else {
        rec.nodeCount = k;
    }
    return 0;
}
