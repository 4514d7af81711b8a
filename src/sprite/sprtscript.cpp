// The animation script interpreter: one frame of a sprite's script, interrupt
// dispatch, and the control, arithmetic and branch instructions.
#include <cmath>
#include <cstdint>

#include "core/mathutil.h"
#include "core/mother.h"
#include "core/rand.h"
#include "core/scalarops.h"
#include "core/timer.h"
#include "sprite/sprtexec.h"
#include "sprite/sprtlib.h"

namespace sprtexec {
namespace {

// TakeInterrupt stops looking for labels at this opcode, so a label placed behind it is not found.
// Opcodes 1 and 2 also end a script when run, but the search steps over them.
constexpr int16_t kOpEnd = -1;
constexpr int16_t kOpWait = 3;
constexpr int16_t kOpLabel = 5;
// A label with this number handles interrupts that have no label of their own.
constexpr int32_t kCatchAll = -1;

using ops::AddF, ops::SubF, ops::MulF, ops::DivF;
using ops::SafeDiv, ops::SafeMod, ops::WrapAdd, ops::WrapMul, ops::WrapNeg, ops::WrapSub;

// Single-precision results of the double-precision library functions.
float ModF(float a, float b) {
    // The result takes the sign of a: ModF(-7, 3) is -1, not 2. A zero b gives NaN.
    return static_cast<float>(std::fmod(static_cast<double>(a), static_cast<double>(b)));
}
float SinF(float a) {
    return static_cast<float>(std::sin(static_cast<double>(a)));
}
float CosF(float a) {
    return static_cast<float>(std::cos(static_cast<double>(a)));
}
float TanF(float a) {
    return static_cast<float>(std::tan(static_cast<double>(a)));
}
// An argument outside -1 to 1 gives NaN.
float AcosF(float a) {
    return static_cast<float>(std::acos(static_cast<double>(a)));
}
float AtanF(float a) {
    return static_cast<float>(std::atan(static_cast<double>(a)));
}

// A malformed script (bad size, bad jump, running off its end) ends as
// instruction 2 does: the sprite stays as it is.
Flow EndScript(SprtInf& s) {
    // With a negative offset RunScript still calls the effect and the callback on later frames,
    // but returns before it reaches the script.
    s.offset = -1;
    return Flow::kStop;
}

// ---------------------------------------------------------------------------
// Control

Flow OpEndDelete(SprtInf& s, Instr&) {
    // kDelete makes RunScript return 1 at once, without this frame's speeds, interpolation or
    // timer tick.
    s.state &= static_cast<uint8_t>(~SprtInf::kStateActive);
    s.offset = -1;
    return Flow::kDelete;
}

Flow OpEnd(SprtInf& s, Instr&) {
    return EndScript(s);
}

Flow OpWait(SprtInf& s, Instr& in) {
    // An interrupt still pending here is taken in place of the wait, and TakeInterrupt then
    // decides where the script goes on.
    if (s.pendingInterrupt != 0) return TakeInterrupt(s, in.script);
    s.SetWaiting(true);
    // Undone by the end-of-frame tick: the wait runs again next frame.
    s.scriptTimer.Dec();
    // The offset is left on this instruction, so the next frame fetches the same wait again.
    return Flow::kEndFrame;
}

Flow OpWaitHidden(SprtInf& s, Instr& in) {
    s.state &= static_cast<uint8_t>(~SprtInf::kStateActive);
    return OpWait(s, in);
}

Flow OpDelay(SprtInf& s, Instr& in) {
    // Moves the script clock back, which postpones what follows. With the clock at 10 and an
    // operand of 5 it drops to 5, and an instruction stamped 10 has to wait for the clock to climb
    // again.
    s.scriptTimer.AddRaw(static_cast<float>(WrapNeg(ReadI(s, in, 0))));
    return Flow::kNext;
}

// Goes back to the time and offset that TakeInterrupt saved. There is one saved pair, so an
// interrupt taken inside a handler overwrites it, and the return then leads to the place of the
// latest interruption. The instruction at the saved offset is executed again, not skipped.
Flow OpReturn(SprtInf& s, Instr&) {
    s.scriptTimer.SetFrom(s.savedTime);
    s.offset = s.savedOffset;
    return Flow::kJumped;
}

// ---------------------------------------------------------------------------
// Arithmetic

// d = d op a
template <int32_t (*F)(int32_t, int32_t)>
Flow IntUpdate(SprtInf& s, Instr& in) {
    // The source operand is read before the destination is resolved. F is a template argument, so
    // each operation becomes a plain function that fits the OpFn table.
    const int32_t a = ReadI(s, in, 1);
    int32_t scratch;
    int32_t* d = IntDest(s, in, 0, scratch);
    *d = F(*d, a);
    return Flow::kNext;
}

template <float (*F)(float, float)>
Flow FloatUpdate(SprtInf& s, Instr& in) {
    const float a = ReadF(s, in, 1);
    float scratch;
    float* d = FloatDest(s, in, 0, scratch);
    *d = F(*d, a);
    return Flow::kNext;
}

// d = a op b
template <int32_t (*F)(int32_t, int32_t)>
Flow IntBinary(SprtInf& s, Instr& in) {
    // Named locals fix the order, a and then b. Written as F(ReadI(...), ReadI(...)), the order
    // would be up to the compiler, which matters once an operand's value depends on when it is
    // read.
    const int32_t a = ReadI(s, in, 1);
    const int32_t b = ReadI(s, in, 2);
    int32_t scratch;
    *IntDest(s, in, 0, scratch) = F(a, b);
    return Flow::kNext;
}

template <float (*F)(float, float)>
Flow FloatBinary(SprtInf& s, Instr& in) {
    const float a = ReadF(s, in, 1);
    const float b = ReadF(s, in, 2);
    float scratch;
    *FloatDest(s, in, 0, scratch) = F(a, b);
    return Flow::kNext;
}

// d = f(a)
template <float (*F)(float)>
Flow FloatUnary(SprtInf& s, Instr& in) {
    const float a = ReadF(s, in, 1);
    float scratch;
    *FloatDest(s, in, 0, scratch) = F(a);
    return Flow::kNext;
}

Flow OpSetInt(SprtInf& s, Instr& in) {
    const int32_t a = ReadI(s, in, 1);
    int32_t scratch;
    *IntDest(s, in, 0, scratch) = a;
    return Flow::kNext;
}

Flow OpSetFloat(SprtInf& s, Instr& in) {
    const float a = ReadF(s, in, 1);
    float scratch;
    *FloatDest(s, in, 0, scratch) = a;
    return Flow::kNext;
}

// Reads a, then d itself by the operand rule.
Flow OpFloatMod(SprtInf& s, Instr& in) {
    const float a = ReadF(s, in, 1);
    const float d = ReadF(s, in, 0);
    float scratch;
    *FloatDest(s, in, 0, scratch) = ModF(d, a);
    return Flow::kNext;
}

// Reads b before a.
Flow OpFloatMod3(SprtInf& s, Instr& in) {
    const float b = ReadF(s, in, 2);
    const float a = ReadF(s, in, 1);
    float scratch;
    *FloatDest(s, in, 0, scratch) = ModF(a, b);
    return Flow::kNext;
}

Flow OpRandInt(SprtInf& s, Instr& in) {
    // The limit is passed on as unsigned, so a negative operand becomes a very large one: -1 turns
    // into 4294967295.
    const int32_t a = ReadI(s, in, 1);
    int32_t scratch;
    *IntDest(s, in, 0, scratch) =
        static_cast<int32_t>(randPresentation().Range(static_cast<uint32_t>(a)));
    return Flow::kNext;
}

Flow OpRandFloat(SprtInf& s, Instr& in) {
    const float a = ReadF(s, in, 1);
    float scratch;
    *FloatDest(s, in, 0, scratch) = randPresentation().GetFloatTo(a);
    return Flow::kNext;
}

// Works in place on its single operand. Adding zero leaves the angle's direction alone and uses
// mathAddAngle just for its wrapping.
Flow OpNormalizeAngle(SprtInf& s, Instr& in) {
    float scratch;
    float* d = FloatDest(s, in, 0, scratch);
    *d = mathAddAngle(*d, 0.0f);
    return Flow::kNext;
}

// Reads the length before the angle.
Flow OpPolar(SprtInf& s, Instr& in) {
    const float length = ReadF(s, in, 3);
    const float angle = ReadF(s, in, 2);
    // Each output has its own scratch float, because mathPolarToXY writes both through references
    // and they must not share storage.
    float scratchX;
    float scratchY;
    float* x = FloatDest(s, in, 0, scratchX);
    float* y = FloatDest(s, in, 1, scratchY);
    mathPolarToXY(*x, *y, angle, length);
    return Flow::kNext;
}

// A random point of the ring between radii r0 and r1 (signed draw: radii
// between r0 - (r1 - r0) and r1).
Flow OpRandomRing(SprtInf& s, Instr& in) {
    const float r0 = ReadF(s, in, 2);
    const float r1 = ReadF(s, in, 3);
    RandInf& rand = randPresentation();
    // The radius is drawn before the angle; swapping the two draws would change the points a given
    // random sequence produces. With r0 = 10 and r1 = 16, a draw of -0.5 gives 10 + 6 * -0.5 = 7.
    const float r = r0 + (r1 - r0) * rand.GetSigned();
    const float angle = rand.GetAngle();
    float scratchX;
    float scratchY;
    float* x = FloatDest(s, in, 0, scratchX);
    float* y = FloatDest(s, in, 1, scratchY);
    mathPolarToXY(*x, *y, angle, r);
    return Flow::kNext;
}

// ---------------------------------------------------------------------------
// Branches

// Targets outside the script end it.
Flow JumpTo(SprtInf& s, const Instr& in, int32_t target, int32_t time) {
    // The target is a byte offset from the start of the script, and one equal to the size is
    // already outside. Whether a whole header fits there is checked by RunInstructions on its next
    // turn.
    if (target < 0 || target >= in.script.size) return EndScript(s);
    // The clock is set along with the offset, since the instructions at the target are compared
    // with it before they run. A backward jump that kept the old time would find their stamps
    // already passed.
    s.scriptTimer.Set(time);
    s.offset = target;
    return Flow::kJumped;
}

Flow OpJump(SprtInf& s, Instr& in) {
    return JumpTo(s, in, in.Int(0), in.Int(1));
}

// Counts down first and tests afterwards. A counter of 3 at the end of a loop body jumps back
// twice, so the body runs three times; a counter of 0 becomes -1 and falls through.
Flow OpLoop(SprtInf& s, Instr& in) {
    int32_t scratch;
    int32_t* counter = IntDest(s, in, 0, scratch);
    *counter = WrapSub(*counter, 1);
    if (*counter > 0) return JumpTo(s, in, in.Int(1), in.Int(2));
    return Flow::kNext;
}

template <bool (*Cmp)(int32_t, int32_t)>
Flow IntBranch(SprtInf& s, Instr& in) {
    // Operands 0 and 1 are the values compared; 2 and 3 are the target offset and the clock value
    // for JumpTo, used when the comparison holds.
    const int32_t a = ReadI(s, in, 0);
    const int32_t b = ReadI(s, in, 1);
    if (Cmp(a, b)) return JumpTo(s, in, in.Int(2), in.Int(3));
    return Flow::kNext;
}

// Ordered comparisons: with a NaN only != holds.
template <bool (*Cmp)(float, float)>
Flow FloatBranch(SprtInf& s, Instr& in) {
    const float a = ReadF(s, in, 0);
    const float b = ReadF(s, in, 1);
    if (Cmp(a, b)) return JumpTo(s, in, in.Int(2), in.Int(3));
    return Flow::kNext;
}

using ops::Eq, ops::Ne, ops::Lt, ops::Le, ops::Gt, ops::Ge;

// ---------------------------------------------------------------------------
// Dispatch

struct OpTable {
    // Slot 0 belongs to opcode -1, hence the + 1 wherever the table is indexed. A slot that is
    // never set keeps a null fn, and RunInstructions steps over such an instruction.
    OpInfo ops[kOpTableSize];

    constexpr void Set(int opcode, OpFn fn, uint8_t operands) {
        ops[opcode + 1] = OpInfo{fn, operands};
    }
};

// The last argument of Set is how many four-byte operands the handler may read. RunInstructions
// checks the script's bounds with it, so a count that is too low would let a handler read past the
// end.
constexpr OpTable BuildControlOps() {
    OpTable t{};
    t.Set(-1, OpEndDelete, 0);
    t.Set(1, OpEndDelete, 0);
    t.Set(2, OpEnd, 0);
    t.Set(3, OpWait, 0);
    t.Set(4, OpWaitHidden, 0);
    // 5 (label) does nothing when reached in sequence.
    t.Set(6, OpDelay, 1);
    t.Set(7, OpReturn, 0);

    // The count includes the destination: d = d + a (102) has 2, d = a + b (112) has 3. From 100
    // to 123 even opcodes work on integers and odd ones on floats.
    t.Set(100, OpSetInt, 2);
    t.Set(101, OpSetFloat, 2);
    t.Set(102, IntUpdate<WrapAdd>, 2);
    t.Set(103, FloatUpdate<AddF>, 2);
    t.Set(104, IntUpdate<WrapSub>, 2);
    t.Set(105, FloatUpdate<SubF>, 2);
    t.Set(106, IntUpdate<WrapMul>, 2);
    t.Set(107, FloatUpdate<MulF>, 2);
    t.Set(108, IntUpdate<SafeDiv>, 2);
    t.Set(109, FloatUpdate<DivF>, 2);
    t.Set(110, IntUpdate<SafeMod>, 2);
    t.Set(111, OpFloatMod, 2);
    t.Set(112, IntBinary<WrapAdd>, 3);
    t.Set(113, FloatBinary<AddF>, 3);
    t.Set(114, IntBinary<WrapSub>, 3);
    t.Set(115, FloatBinary<SubF>, 3);
    t.Set(116, IntBinary<WrapMul>, 3);
    t.Set(117, FloatBinary<MulF>, 3);
    t.Set(118, IntBinary<SafeDiv>, 3);
    t.Set(119, FloatBinary<DivF>, 3);
    t.Set(120, IntBinary<SafeMod>, 3);
    t.Set(121, OpFloatMod3, 3);
    t.Set(122, OpRandInt, 2);
    t.Set(123, OpRandFloat, 2);
    t.Set(124, FloatUnary<SinF>, 2);
    t.Set(125, FloatUnary<CosF>, 2);
    t.Set(126, FloatUnary<TanF>, 2);
    t.Set(127, FloatUnary<AcosF>, 2);
    t.Set(128, FloatUnary<AtanF>, 2);
    t.Set(129, OpNormalizeAngle, 1);
    t.Set(130, OpPolar, 4);
    t.Set(131, OpRandomRing, 4);

    // Target and time count as operands too, so a comparison has 4: two values, the target and the
    // time.
    t.Set(200, OpJump, 2);
    t.Set(201, OpLoop, 3);
    t.Set(202, IntBranch<Eq<int32_t>>, 4);
    t.Set(203, FloatBranch<Eq<float>>, 4);
    t.Set(204, IntBranch<Ne<int32_t>>, 4);
    t.Set(205, FloatBranch<Ne<float>>, 4);
    t.Set(206, IntBranch<Lt<int32_t>>, 4);
    t.Set(207, FloatBranch<Lt<float>>, 4);
    t.Set(208, IntBranch<Le<int32_t>>, 4);
    t.Set(209, FloatBranch<Le<float>>, 4);
    t.Set(210, IntBranch<Gt<int32_t>>, 4);
    t.Set(211, FloatBranch<Gt<float>>, 4);
    t.Set(212, IntBranch<Ge<int32_t>>, 4);
    t.Set(213, FloatBranch<Ge<float>>, 4);
    return t;
}

constexpr OpTable kControlOps = BuildControlOps();

// The whole table, opcode + 1 -> handler; the sprite instructions come from
// their own file.
const OpInfo* Ops() {
    // Built on the first call and kept; C++ makes the initialisation of a local static safe
    // between threads. Entry i of an imported table is opcode first + i, so it lands in slot first
    // + 1 + i.
    static const OpTable table = [] {
        OpTable t = kControlOps;
        const OpInfo* spriteOps = SpriteOps();
        for (int i = 0; i < kSpriteOpCount; ++i) t.ops[kSpriteOpFirst + 1 + i] = spriteOps[i];
        const OpInfo* shapeOps = ShapeOps();
        for (int i = 0; i < kShapeOpCount; ++i) t.ops[kShapeOpFirst + 1 + i] = shapeOps[i];
        return t;
    }();
    return table.ops;
}

// On failure out is left as it was, and RunScript then ends the script. The size table is required
// as well as the script, because every bounds check depends on the size.
bool FindScript(const SprtInf& s, ScriptView& out) {
    const SprtGroupInf* g = s.GetScriptGroup();
    if (g == nullptr || !g->HasScript(s.scriptNo) || g->scriptSizes == nullptr) return false;
    out.base = g->scripts[s.scriptNo];
    out.size = g->scriptSizes[s.scriptNo];
    return true;
}

Flow RunInstructions(SprtInf& s, const ScriptView& script) {
    const OpInfo* ops = Ops();
    // The budget stops a script that keeps jumping without waiting from holding up the frame. When
    // it runs out the offset stays put, and the script resumes there next frame. Skipped
    // instructions use it up as well.
    for (int budget = kMaxInstructionsPerFrame;; --budget) {
        const int offset = s.offset;
        // The offset is fetched anew on each turn because handlers may move it. The header must
        // fit before any of its fields are read.
        if (offset < 0 || offset > script.size - kHeaderSize) return EndScript(s);
        const uint8_t* p = script.base + offset;
        // An instruction runs once the clock has reached its stamp: at clock 4 a stamp of 4 runs,
        // while a stamp of 5 ends the frame with the offset unchanged.
        if (LoadI16(p + 4) > s.scriptTimer.current) return Flow::kEndFrame;
        if (budget == 0) return Flow::kEndFrame;

        const int16_t opcode = LoadI16(p);
        const uint16_t size = LoadU16(p + 2);
        static constexpr OpInfo kUnknown{};
        // The range test comes before the lookup. An opcode outside the table gets an entry with
        // no handler and no operands, and so is skipped by its size.
        const OpInfo& op = opcode >= -1 && opcode < kOpTableSize - 1 ? ops[opcode + 1] : kUnknown;
        // Every operand the opcode may read lies inside the script.
        const int reads = kHeaderSize + 4 * op.operands;
        // A size below the header, zero for example, would keep the loop on the same spot. The
        // larger of the declared size and the bytes the handler may read must fit: opcode 202
        // needs the header plus 16 bytes even if it declares less.
        if (size < kHeaderSize || (size > reads ? size : reads) > script.size - offset) {
            return EndScript(s);
        }
        if (op.fn == nullptr) {
            s.offset = offset + size;
            continue;
        }
        Instr in{p, script, size, LoadU16(p + 6)};
        const Flow flow = op.fn(s, in);
        // kNext steps by the declared size, not by the operand count. After kJumped the handler
        // has already set the offset, so it is left alone. Other results go back to RunScript.
        if (flow == Flow::kNext) {
            s.offset = offset + size;
        } else if (flow != Flow::kJumped) {
            return flow;
        }
    }
}

// The sprite's own speed for one run, on this thread only: game speed 1 when
// it ignores the game speed, then slowed from the real game speed. Ends on
// every way out.
class GameSpeedScope {
  public:
    // SpeedOf runs before the override is in place, so it reads the speed in force outside this
    // scope.
    explicit GameSpeedScope(const SprtInf& s) : override_(SpeedOf(s)) {}

  private:
    static float SpeedOf(const SprtInf& s) {
        const float real = gameSpeed;
        float speed = real;
        if ((s.flags & SprtInf::kFlagIgnoreGameSpeed) != 0) speed = 1.0f;
        const float k = s.GetSlowRate();
        if (k > 0.0f) {
            // Slowing starts from the real speed even when the flag has just set 1. With real = 2
            // and k = 0.25 the result is 2 - 0.5 = 1.5; with k = 1.5 it would be -1 and is held at
            // 0.
            const float slowed = real - k * real;
            speed = slowed < 0.0f ? 0.0f : slowed;
        }
        return speed;
    }

    GameSpeedFactor::Override override_;
};

}  // namespace

// Searches from the start of the script for a label with the pending number, then moves the script
// there. RunScript calls it before the instructions, OpWait in the middle of them.
Flow TakeInterrupt(SprtInf& s, const ScriptView& script) {
    const int32_t n = s.pendingInterrupt;
    int label = -1;
    int catchAll = -1;
    for (int at = 0; at <= script.size - kHeaderSize;) {
        const uint8_t* p = script.base + at;
        const int16_t opcode = LoadI16(p);
        const uint16_t size = LoadU16(p + 2);
        // A size that is too small would stall the walk and one that is too large would leave the
        // script, so the search ends with what it has found so far.
        if (opcode == kOpEnd || size < kHeaderSize || size > script.size - at) break;
        if (opcode == kOpLabel && script.size - at >= kHeaderSize + 4) {
            const int32_t number = LoadI32(p + kHeaderSize);
            if (number == n) {
                label = at;
                break;
            }
            // An exact match ends the search, but a catch-all does not, as the exact label may
            // come later. Of several catch-alls the last one seen counts.
            if (number == kCatchAll) catchAll = at;
        }
        at += size;
    }
    // Cleared before the outcome is known, so an interrupt without a handler is dropped and not
    // tried again next frame.
    s.pendingInterrupt = 0;
    s.SetWaiting(false);
    if (label < 0) label = catchAll;
    if (label < 0) {
        // No handler: a waiting script keeps waiting, any other goes on.
        const int at = s.offset;
        if (at >= 0 && at <= script.size - kHeaderSize && LoadI16(script.base + at) == kOpWait) {
            s.scriptTimer.Dec();
            return Flow::kEndFrame;
        }
        // The offset has not changed, so execution continues where it was. A hidden wait (4) also
        // comes this way: it runs again, finds nothing pending and waits.
        return Flow::kJumped;
    }
    const uint8_t* l = script.base + label;
    // Time and offset are saved before they are overwritten, for OpReturn to restore.
    s.savedTime.SetFrom(s.scriptTimer);
    s.savedOffset = s.offset;
    s.scriptTimer.Set(LoadI16(l + 4));
    // Starts behind the label itself, with the clock at the label's own stamp.
    s.offset = label + LoadU16(l + 2);
    // Shows a sprite again that a hidden wait had made inactive.
    s.state |= SprtInf::kStateActive;
    return Flow::kJumped;
}

}  // namespace sprtexec

int SprtInf::RunScript() {
    using namespace sprtexec;
    // A frozen sprite does nothing at all this frame; its effect and callback are not called
    // either.
    if ((frozen & 1u) != 0) return 0;
    // Set up before the effect runs, so that effect, callback, script and timers share one speed.
    const GameSpeedScope speed(*this);
    if (effect != nullptr && effect->Calc() != 0) return 1;
    if (callback != nullptr && callback(this) != 0) return 1;
    if (offset < 0) return 0;
    ageTimer.Tick();

    ScriptView script;
    if (!FindScript(*this, script)) {
        offset = -1;
        return 0;
    }
    // Starting from kJumped lets the instructions run when no interrupt is pending. A kEndFrame
    // from TakeInterrupt means the script is still waiting, and they are skipped.
    Flow flow = Flow::kJumped;
    if (pendingInterrupt != 0) flow = TakeInterrupt(*this, script);
    if (flow != Flow::kEndFrame) flow = RunInstructions(*this, script);
    if (flow == Flow::kDelete) return 1;
    if (flow == Flow::kStop) return 0;

    if ((flags & kFlagSpeeds) != 0) ApplySpeeds();
    // Drifts with the scenery: the stage camera's movement of this frame.
    if (FollowsCamera()) ownerOffset += g_mother.views[MotherInf::kStageCameraView].lastMove;
    if ((flags & kFlagScreenUV) != 0) MapCornersToScreenUV(*this);
    // Interpolation comes before the vertices, so that the shape is built from this frame's values
    // and not the last frame's.
    UpdateInterps();
    BuildShapeVertices();
    scriptTimer.Tick();
    return 0;
}
