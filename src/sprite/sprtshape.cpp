// Shape sprites: the script instructions that turn a sprite into a coloured
// primitive or a vertex-list shape, the user vertex block, and the per-frame
// rebuild of the rings, arcs, bands and triangles.
#include <cstdint>
#include <cstring>

#include "core/main.h"
#include "core/mathutil.h"
#include "core/memctrl.h"
#include "sprite/sprtexec.h"
#include "sprite/sprtlib.h"

namespace sprtexec {
namespace {

// Bytes per pair of vertices the instructions allocate.
constexpr int64_t kScreenPair = 2 * sizeof(sprtVERTEXC);  // 56
// A world vertex has 24 bytes and a screen vertex 28.
constexpr int64_t kWorldPair = 2 * sizeof(sprtVERTEX3C);  // 48
constexpr int64_t kTriangleBlock = 3 * sizeof(sprtVERTEXC);  // 84

// The product is formed in 64 bits, so a large count cannot overflow. A zero or negative one
// reaches AllocUserData as a size below 1 and is refused there.
void Block(SprtInf& s, int64_t n, int64_t bytesEach) {
    s.AllocUserData(n * bytesEach);
}

// 600-602, 609, 610: a vertex block of n pairs.
template <int Type, int64_t Bytes>
Flow OpVertexShape(SprtInf& s, Instr& in) {
    // Sizes the block but does not store the count. BuildShapeVertices takes its count from
    // vars[0], which the script has to set separately; a count larger than the block allows draws
    // no new vertices.
    s.renderType = Type;
    Block(s, ReadI(s, in, 0), Bytes);
    return Flow::kNext;
}

// Width and height.
template <int Type>
Flow OpSize(SprtInf& s, Instr& in) {
    s.renderType = Type;
    // Both operands are read before size changes.
    const float w = ReadF(s, in, 0);
    const float h = ReadF(s, in, 1);
    s.size = {w, h};
    return Flow::kNext;
}

// Width and a count; K2 stores twice the count (star points).
template <int Type, int K = 1>
Flow OpWidthCount(SprtInf& s, Instr& in) {
    s.renderType = Type;
    s.size.x = ReadF(s, in, 0);
    // Multiplied as unsigned so that a huge count wraps instead of overflowing a signed integer.
    // An operand of 5 with K = 2 stores 10. The height, size.y, keeps its value.
    s.vars[0] = static_cast<int32_t>(static_cast<uint32_t>(ReadI(s, in, 1)) * K);
    return Flow::kNext;
}

// Like OpWidthCount, but with a height as operand 1, which moves the count to operand 2.
template <int Type, int K = 1>
Flow OpSizeCount(SprtInf& s, Instr& in) {
    s.renderType = Type;
    const float w = ReadF(s, in, 0);
    const float h = ReadF(s, in, 1);
    s.size = {w, h};
    s.vars[0] = static_cast<int32_t>(static_cast<uint32_t>(ReadI(s, in, 2)) * K);
    return Flow::kNext;
}

// Rounded rectangles: size, corner radius, count.
template <int Type>
Flow OpRoundRect(SprtInf& s, Instr& in) {
    s.renderType = Type;
    const float w = ReadF(s, in, 0);
    const float h = ReadF(s, in, 1);
    s.size = {w, h};
    // The radius goes to fvars[0] and the count to vars[0], the same places OpRoundFrame uses.
    s.fvars[0] = ReadF(s, in, 2);
    s.vars[0] = ReadI(s, in, 3);
    return Flow::kNext;
}

// Rounded-rectangle frames: size, corner radius, thickness, count.
template <int Type>
Flow OpRoundFrame(SprtInf& s, Instr& in) {
    s.renderType = Type;
    const float w = ReadF(s, in, 0);
    const float h = ReadF(s, in, 1);
    s.size = {w, h};
    s.fvars[0] = ReadF(s, in, 2);
    s.fvars[1] = ReadF(s, in, 3);
    s.vars[0] = ReadI(s, in, 4);
    return Flow::kNext;
}

// Sets nothing but the render type; size, counts and vertex block stay as they are.
Flow OpPoint(SprtInf& s, Instr&) {
    s.renderType = 32;
    return Flow::kNext;
}

// The count is read once, for the block and I0 alike: a random operand
// cannot make them differ.
Flow OpDeviceRing(SprtInf& s, Instr& in) {
    s.renderType = 47;
    const int32_t n = ReadI(s, in, 0);
    // A count of 16 asks for 16 * 56 = 896 bytes.
    Block(s, n, kScreenPair);
    s.vars[0] = n;
    return Flow::kNext;
}

// Three vertices always suffice, so there is no count, and BuildShapeVertices does not look at
// vars[0] for this type. fvars[0] is the distance from the centre to each corner.
Flow OpTriangle(SprtInf& s, Instr& in) {
    s.renderType = 48;
    s.AllocUserData(kTriangleBlock);
    s.fvars[0] = ReadF(s, in, 0);
    return Flow::kNext;
}

struct ShapeOpTable {
    OpInfo ops[kShapeOpCount];

    constexpr void Set(int opcode, OpFn fn, uint8_t operands) {
        // Indexed from kShapeOpFirst without the extra slot for opcode -1; Ops adds that shift
        // when it copies the table.
        ops[opcode - kShapeOpFirst] = OpInfo{fn, operands};
    }
};

// The first template argument is the render type, which does not follow the opcode order: 610 sets
// type 25, 611 sets 19. The operand count must match what the handler reads, as RunInstructions
// checks bounds with it.
constexpr ShapeOpTable BuildShapeOps() {
    ShapeOpTable t{};
    t.Set(600, OpVertexShape<9, kScreenPair>, 1);
    t.Set(601, OpVertexShape<13, kScreenPair>, 1);
    t.Set(602, OpVertexShape<14, kScreenPair>, 1);
    t.Set(603, OpSize<16>, 2);
    t.Set(604, OpWidthCount<17>, 2);
    t.Set(605, OpWidthCount<18>, 2);
    t.Set(606, OpSize<20>, 2);
    t.Set(607, OpSize<21>, 2);
    t.Set(608, OpSize<22>, 2);
    t.Set(609, OpVertexShape<24, kWorldPair>, 1);
    t.Set(610, OpVertexShape<25, kWorldPair>, 1);
    t.Set(611, OpSizeCount<19>, 3);
    t.Set(612, OpSize<27>, 2);
    t.Set(613, OpSize<26>, 2);
    t.Set(614, OpSize<28>, 2);
    t.Set(615, OpSizeCount<29>, 3);
    t.Set(616, OpSizeCount<30>, 3);
    t.Set(617, OpWidthCount<31>, 2);
    t.Set(618, OpPoint, 0);
    t.Set(619, OpWidthCount<33>, 2);
    t.Set(620, OpSizeCount<34>, 3);
    t.Set(621, OpSizeCount<35>, 3);
    t.Set(622, OpSizeCount<36>, 3);
    t.Set(623, OpRoundRect<37>, 4);
    t.Set(624, OpRoundRect<38>, 4);
    t.Set(625, OpRoundFrame<39>, 5);
    t.Set(626, OpRoundFrame<40>, 5);
    t.Set(627, OpRoundFrame<41>, 5);
    t.Set(628, OpWidthCount<42, 2>, 2);
    t.Set(629, OpWidthCount<43, 2>, 2);
    t.Set(630, OpSizeCount<44, 2>, 3);
    t.Set(631, OpSizeCount<45, 2>, 3);
    t.Set(632, OpSizeCount<46, 2>, 3);
    t.Set(633, OpDeviceRing, 1);
    t.Set(634, OpTriangle, 1);
    return t;
}

constexpr ShapeOpTable kShapeOpTable = BuildShapeOps();

}  // namespace

// The table has static storage, so the pointer stays valid for the whole run.
const OpInfo* ShapeOps() {
    return kShapeOpTable.ops;
}

}  // namespace sprtexec

// ---------------------------------------------------------------------------
// The user vertex block

void* SprtInf::AllocUserData(int64_t n) {
    // The old block goes first, even if the request is then refused, so a failed call does not
    // leave earlier vertices behind under a new render type.
    FreeUserData();
    flags &= ~kFlagVertsOffset;
    // The limit itself is still allowed. OpVertexShape and the other callers here ignore a null
    // result, because BuildShapeVertices tests the block before writing.
    if (n < 1 || n > kMaxUserData) return nullptr;
    void* block = MemCtrlInf::Malloc(static_cast<size_t>(n), "userVerts");
    if (block == nullptr) return nullptr;
    // Zeroed because drawing may come before the first rebuild, and a rebuild that returns early
    // writes nothing.
    std::memset(block, 0, static_cast<size_t>(n));
    userVerts = block;
    userVertsSize = static_cast<int>(n);
    return block;
}

// ---------------------------------------------------------------------------
// Shape vertices

namespace {

// Values shared by every vertex of one rebuild, gathered once by FrameOf.
struct ShapeFrame {
    uint32_t c0, c1;      // colour word; second colour word in colour modes 1 on
    float u0, u1;         // top-left and top-right u, scrolled
    float scrollV;
};

ShapeFrame FrameOf(const SprtInf& s) {
    ShapeFrame f;
    f.c0 = s.color;
    // In colour mode 0 both words are the same, so builders can use c1 without asking for the
    // mode.
    f.c1 = s.ColorMode() != 0 ? s.color2 : s.color;
    f.u0 = s.cornerUV[0][0] + s.uvScroll.x;
    f.u1 = s.cornerUV[1][0] + s.uvScroll.x;
    f.scrollV = s.uvScroll.y;
    return f;
}

// Outer and inner radii of a ring of width `width` around a mean radius, with
// the direct parent's scale and the resolution mode.
void RingRadii(const SprtInf& s, float width, float mean, float& r1, float& r2) {
    // A width of 10 around a mean of 50 gives radii 55 and 45.
    r1 = width * 0.5f + mean;
    r2 = mean - width * 0.5f;
    if (s.parent != nullptr && (s.flags & SprtInf::kFlagIgnoreParent) == 0) {
        // The parent's x scale acts on the outer radius and its y scale on the inner one. With a
        // scale of (2, 1) the radii 55 and 45 become 110 and 45, so the band grows thicker.
        r1 = r1 * s.parent->scale.x;
        r2 = r2 * s.parent->scale.y;
    }
    const float k = g_app.Space().FramePixelsPer(ShapeUnit(s.resolutionMode));
    r1 = r1 * k, r2 = r2 * k;
}

// Writes pair i: the even vertex at r1 with cOut and the left u, the odd one at r2 with cIn and
// the right u. The layout is chosen at compile time, since the screen vertex has one more field
// after z and neither initialiser list suits the other type.
template <class V>
void PutPair(V* out, int i, float cx, float cy, float cz, float a, float r1, float r2, uint32_t cOut,
             uint32_t cIn, const ShapeFrame& f, float v) {
    const float c = mathCos(a), sn = mathSin(a);
    if constexpr (sizeof(V) == sizeof(sprtVERTEXC)) {
        out[2 * i] = {cx + c * r1, cy + sn * r1, cz, 1.0f, cOut, f.u0, v + f.scrollV};
        out[2 * i + 1] = {cx + c * r2, cy + sn * r2, cz, 1.0f, cIn, f.u1, v + f.scrollV};
    } else {
        out[2 * i] = {cx + c * r1, cy + sn * r1, cz, cOut, f.u0, v + f.scrollV};
        out[2 * i + 1] = {cx + c * r2, cy + sn * r2, cz, cIn, f.u1, v + f.scrollV};
    }
}

// A closed ring of n pairs: n - 1 pairs round the circle, then the first pair
// again at the last texture v.
template <class V>
void BuildRing(V* out, int n, float cx, float cy, float cz, float a, float r1, float r2,
               const ShapeFrame& f, float vStepTotal) {
    // n must be at least 2, or this divides by zero; BuildShapeVertices makes sure of it. With n =
    // 5 the step is a quarter turn: pairs 0 to 3 lie on the circle and pair 4 closes it.
    const float step = kTwoPi / static_cast<float>(n - 1);
    const float vStep = vStepTotal / static_cast<float>(n - 1);
    float v = 0.0f;
    for (int i = 0; i < n - 1; ++i) {
        PutPair(out, i, cx, cy, cz, a, r1, r2, f.c0, f.c1, f, v);
        v = v + vStep;
        a = mathAddAngle(a, step);
    }
    // The closing pair is copied, not computed, so that rounding in the summed angle cannot leave
    // a gap. Its v still has to differ: with n = 5 and a total of 2 the pairs run 0, 0.5, 1, 1.5,
    // and the copy gets 2.
    out[2 * (n - 1)] = out[0];
    out[2 * (n - 1) + 1] = out[1];
    out[2 * (n - 1)].v = v + f.scrollV;
    out[2 * (n - 1) + 1].v = v + f.scrollV;
}

}  // namespace

// Rebuilds the vertices in place from the sprite's current values. It allocates nothing; a missing
// or too small block leaves the sprite's vertices as they are.
void SprtInf::BuildShapeVertices() {
    const int type = renderType;
    const bool screen = type == 9 || type == 13 || type == 14;
    const bool world = type == 24 || type == 25 || type == 47 || type == 48;
    if (!screen && !world) return;
    const int64_t vertexBytes = screen ? sizeof(sprtVERTEXC) : sizeof(sprtVERTEX3C);
    // Counts how many vertices of this layout fit. Types 47 and 48 are allocated with 28-byte
    // vertices but written with 24-byte ones, so the block has room to spare: 10 pairs are 560
    // bytes, which hold 23 vertices where 20 are needed.
    const int64_t held = userVerts != nullptr && userVertsSize > 0 ? userVertsSize / vertexBytes : 0;
    const int n = vars[0];
    if (type == 48) {
        if (held < 3) return;
    } else if (n < 2 || 2 * static_cast<int64_t>(n) > held) {
        return;
    }
    flags &= ~kFlagVertsOffset;
    const ShapeFrame f = FrameOf(*this);
    // How far the texture's v runs over the whole length of the shape.
    const float repeat = static_cast<float>(vars[1]);

    switch (type) {
        case 9: {
            FVector c;
            GetWorldPos(c);
            float r1, r2;
            // For these types scale does not stretch the sprite: x is the width of the ring and y
            // its mean radius.
            RingRadii(*this, scale.x, scale.y, r1, r2);
            BuildRing(static_cast<sprtVERTEXC*>(userVerts), n, c.x, c.y, c.z, rotation.z, r1, r2,
                      f, repeat);
            return;
        }
        case 13:
        case 14: {
            FVector c;
            GetWorldPos(c);
            float r1, r2;
            RingRadii(*this, scale.x, scale.y, r1, r2);
            const float span = rotation.x;
            // rotation.x is the angle covered. Type 13 centres it on rotation.z, type 14 starts
            // there: with a span of 1 and rotation.z = 2, type 13 runs from 1.5 to 2.5 and type 14
            // from 2 to 3.
            float a = mathNormalizeAngle(type == 13 ? rotation.z - span / 2.0f : rotation.z);
            const float step = span / static_cast<float>(n - 1);
            const float vStep = repeat / static_cast<float>(n - 1);
            float v = 0.0f;
            auto* out = static_cast<sprtVERTEXC*>(userVerts);
            for (int i = 0; i < n; ++i) {
                // An arc is open, so all n pairs are computed and the last lies at the full span.
                // Both edges use c1, unlike the ring with its two colours.
                PutPair(out, i, c.x, c.y, c.z, a, r1, r2, f.c1, f.c1, f, v);
                v = v + vStep;
                a = mathAddAngle(a, step);
            }
            return;
        }
        case 24:
        case 25: {
            // fvars[0] is the angle covered, centred on fvars[3]. The points lie around the origin
            // in the xz plane; the sprite's position is not added.
            float a = mathNormalizeAngle(fvars[3] - fvars[0] / 2.0f);
            const float step = fvars[0] / static_cast<float>(n - 1);
            const float vStep = repeat / static_cast<float>(n - 1);
            // A vertical band at radius F2, F1 high; or a flat ring F1 wide.
            const float rA = type == 24 ? fvars[2] : fvars[2] - fvars[1] / 2.0f;
            // With F1 = 4 and F2 = 10, type 24 has both edges at radius 10 and heights 2 and -2,
            // while type 25 has radii 8 and 12 at height 0.
            const float rB = type == 24 ? fvars[2] : fvars[2] + fvars[1] / 2.0f;
            const float yA = type == 24 ? fvars[1] / 2.0f : 0.0f;
            const float yB = type == 24 ? -fvars[1] / 2.0f : 0.0f;
            float v = 0.0f;
            auto* out = static_cast<sprtVERTEX3C*>(userVerts);
            for (int i = 0; i < n; ++i) {
                const float c = mathCos(a), sn = mathSin(a);
                out[2 * i] = {c * rA, yA, sn * rA, f.c1, f.u0, v + f.scrollV};
                out[2 * i + 1] = {c * rB, yB, sn * rB, f.c1, f.u1, v + f.scrollV};
                v = v + vStep;
                a = mathAddAngle(a, step);
            }
            return;
        }
        case 47: {
            float r1, r2;
            // Width and mean radius come from fvars here, leaving scale unused, and the ring is
            // built around the origin.
            RingRadii(*this, fvars[0], fvars[1], r1, r2);
            BuildRing(static_cast<sprtVERTEX3C*>(userVerts), n, 0.0f, 0.0f, 0.0f, rotation.z, r1,
                      r2, f, repeat);
            return;
        }
        case 48: {
            float v = fvars[0];
            if (parent != nullptr && (flags & kFlagIgnoreParent) == 0) v = v * parent->scale.x;
            v = v * g_app.Space().FramePixelsPer(ShapeUnit(resolutionMode));
            // The three angles are a third of a turn apart. For v = 10 the corners are near (0,
            // -10), (-8.66, 5) and (8.66, 5).
            const float p0x = mathCos(-1.5707964f) * v, p0y = mathSin(-1.5707964f) * v;
            const float p1x = mathCos(2.6179938f) * v, p1y = mathSin(2.6179938f) * v;
            const float p2x = mathCos(0.5235988f) * v, p2y = mathSin(0.5235988f) * v;
            const float su = uvScroll.x, sv = uvScroll.y;
            auto* out = static_cast<sprtVERTEX3C*>(userVerts);
            // Positions are relative to the first corner, which therefore sits at the origin; for
            // v = 10 the others are near (-8.66, 15) and (8.66, 15). Its u is halfway between the
            // upper texture corners: 0.25 and 0.75 give 0.5.
            out[0] = {0.0f, 0.0f, 0.0f, f.c0,
                      (cornerUV[1][0] - cornerUV[0][0]) / 2.0f + cornerUV[0][0] + su,
                      cornerUV[0][1] + sv};
            out[1] = {p1x - p0x, p1y - p0y, 0.0f, f.c1, cornerUV[2][0] + su, cornerUV[2][1] + sv};
            out[2] = {p2x - p0x, p2y - p0y, 0.0f, f.c1, cornerUV[3][0] + su, cornerUV[3][1] + sv};
            return;
        }
        default:
            return;
    }
}
