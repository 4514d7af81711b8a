/*
 * Builds small scripts in memory, runs them frame by frame and checks what they leave behind. A
 * script is chained onto the function from Main(), with further functions added to the same file;
 * Start() then builds the image, loads it and starts "main", and each Step() runs one frame.
 * Results come back through the owner's ints and floats, while the main context shows the stack
 * pointer, the fault flag and the interpolators. Table tests make a new Machine for each row, and
 * the other script tests inherit one through the fixture. Owner inputs have to be set before the
 * first Step() that reads them.
 */
#include "script/eclops.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/mathutil.h"
#include "core/rand.h"
#include "script/eclres.h"
#include "script/eclvm.h"
#include "tools/format/ecl_builder.h"

namespace {

// Owner variables the scripts write their results into: ints at -1000, -1001
// ..., floats at -2000, -2001 ...; any other owner id has no address.
constexpr int kInts = -1000;
constexpr int kFloats = -2000;

// Operand for ints[i]: the ids count downwards, so IntOut(7) is id -1007. Only 0 to 7 have an
// address; a larger i gives an operand that cannot be written.
EclOperand IntOut(int i = 0) {
    return EclOperand::IntVar(kInts - i);
}
// Same scheme for floats[i]: FloatOut(2) is id -2002, again with 0 to 7 as the usable range.
EclOperand FloatOut(int i = 0) {
    return EclOperand::FloatVar(kFloats - i);
}

// Owner with just enough variables to observe a script. Both getters go through the Ref methods,
// so the id range is checked in one place for reading and writing. The arrays start at zero, which
// lets a test tell that a marker was not written.
class TestOwner : public SptInf {
  public:
    std::array<int32_t, 8> ints{};
    std::array<float, 8> floats{};

    int32_t GetIntVar(int id) override {
        // An id outside the range reads as 0 instead of failing; only a write notices the missing
        // address.
        const int32_t* p = RefIntVar(id);
        return p != nullptr ? *p : 0;
    }
    int32_t* RefIntVar(int id) override {
        // Accepts -1000 down to -1007 and turns the id into an index by subtraction: -1000 -
        // (-1003) = 3. Null for other ids is what makes a pop into them a fault.
        return id <= kInts && id > kInts - 8 ? &ints[kInts - id] : nullptr;
    }
    float GetFloatVar(int id) override {
        const float* p = RefFloatVar(id);
        return p != nullptr ? *p : 0.0f;
    }
    float* RefFloatVar(int id) override {
        // Accepts -2000 down to -2007, mapped like the ints: -2000 - (-2001) = 1.
        return id <= kFloats && id > kFloats - 8 ? &floats[kFloats - id] : nullptr;
    }
};

// A script file, its resource and an owner running it.
struct Machine {
    // "main"; call it once per script and chain (adding a function moves the
    // others).
    EclFunction& Main() { return file.Add("main"); }

    // Loads the file and starts "main".
    void Start() {
        image = file.Build();
        // A failed assertion returns from Start() only, so "main" is not started but the calling
        // test carries on with its next line.
        ASSERT_GE(res.Load(image.data(), image.size()), 0);
        owner.StartMain(&res, "main");
    }
    // Advances the clock by step, one frame by default. The tests rely on the result being 0 while
    // the main context is alive and -1 once it has ended or faulted.
    int Step(float step = 1.0f) { return owner.RunAll(step); }
    // The main context only; contexts started by a script are observed through owner.AsyncCount()
    // and the variables they write.
    const SptBaseInf& Ctx() const { return owner.mainCtx; }

    // Declaration order matters: members are destroyed from last to first, so the owner goes
    // before the resource it runs, and the resource before the image it was loaded from.
    EclFile file;
    std::vector<uint8_t> image;
    SptResourceInf res;
    TestOwner owner;
};

// Inheriting Machine lets a test body call Main(), Start() and Step() directly. Each TEST_F gets a
// new fixture object, so no script or variable carries over.
class EclOpsTest : public ::testing::Test, public Machine {};

// Picks the push instruction from the operand's own type, so a table row written as 2 makes an int
// entry and 1.5f a float entry. The mixed rows depend on this to exercise conversion.
EclFunction& Push(EclFunction& f, EclOperand v) {
    return v.isFloat() ? f.PushFloat(0, v) : f.PushInt(0, v);
}

// Compares by kind of value, as one tolerance check cannot serve all three: NaN is unequal even to
// itself, and finite results need slack for rounding, such as the cosine of a float half pi, which
// is not exactly 0.
void ExpectValue(float expected, float got, const std::string& what) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got)) << what << " gave " << got;
    } else if (std::isinf(expected)) {
        // Subtracting equal infinities gives NaN, which lies within no tolerance, so they are
        // compared exactly. This checks the sign as well.
        EXPECT_EQ(expected, got) << what;
    } else {
        EXPECT_NEAR(expected, got, 1e-5f) << what;
    }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------
// Arithmetic, comparisons and logic: push a (and b), run the opcode, pop the
// result into an owner variable.

struct StackCase {
    const char* name;
    int opcode;
    // Pushed first, so it is the left operand: "sub" with 2 and 5 gives -3.
    EclOperand a;
    // Pushed second and therefore on top; nullopt for the operators that take a single entry.
    std::optional<EclOperand> b;
    // Type of the result, not of the operands: the float comparisons leave an int 0 or 1. A pop
    // converts, so a wrong flag here could hide a result of the wrong type.
    bool floatResult;
    // A double holds any 32-bit int exactly, which a float does not: INT_MAX would round up to
    // 2147483648.
    double expected;  // an int result is compared exactly
};

TEST(EclOpsTable, StackOperators) {
    using namespace ecl::core;
    // The wrapping rows keep the low 32 bits: 65536 * 65536 is 2^32 and leaves 0, and INT_MAX
    // squared is 2^62 - 2^32 + 1 and leaves 1. The remainder takes the sign of a, so INT_MIN by
    // INT_MAX is -1 with a quotient of -1. An int operator truncates a float entry first, which is
    // why 3 equals 3.9. The logical operators give 0 or 1, whereas the bit operators keep the
    // bits: 12 xor 10 is 1100 xor 1010, or 6.
    const StackCase cases[] = {
        {"add", kOpAddInt, 2, 3, false, 5},
        {"add wraps", kOpAddInt, INT_MAX, 1, false, INT_MIN},
        {"add INT_MIN and -1 wraps", kOpAddInt, INT_MIN, -1, false, INT_MAX},
        {"fadd", kOpAddFloat, 1.5f, 2.25f, true, 3.75f},
        {"fadd converts an int entry", kOpAddFloat, 3, 2.5f, true, 5.5f},
        {"sub", kOpSubInt, 2, 5, false, -3},
        {"sub wraps", kOpSubInt, INT_MIN, 1, false, INT_MAX},
        {"fsub", kOpSubFloat, 1.0f, 2.5f, true, -1.5f},
        {"mul", kOpMulInt, 6, -7, false, -42},
        {"mul wraps", kOpMulInt, 65536, 65536, false, 0},
        {"mul INT_MIN by -1 wraps", kOpMulInt, INT_MIN, -1, false, INT_MIN},
        {"mul INT_MAX by INT_MAX wraps", kOpMulInt, INT_MAX, INT_MAX, false, 1},
        {"fmul", kOpMulFloat, 1.5f, -2.0f, true, -3.0f},
        {"div truncates", kOpDivInt, 7, -2, false, -3},
        {"div negative", kOpDivInt, -7, 2, false, -3},
        {"div by zero", kOpDivInt, 7, 0, false, 0},
        {"div INT_MIN by -1", kOpDivInt, INT_MIN, -1, false, INT_MIN},
        {"fdiv", kOpDivFloat, 1.0f, 4.0f, true, 0.25f},
        {"fdiv by zero", kOpDivFloat, 1.0f, 0.0f, true, kInf},
        {"mod sign of a", kOpModInt, 7, -2, false, 1},
        {"mod negative a", kOpModInt, -7, 2, false, -1},
        {"mod by zero", kOpModInt, 7, 0, false, 0},
        {"mod INT_MIN by -1", kOpModInt, INT_MIN, -1, false, 0},
        {"mod INT_MIN by INT_MAX", kOpModInt, INT_MIN, INT_MAX, false, -1},
        {"eq truncates a float entry", kOpEqInt, 3, 3.9f, false, 1},
        {"eq", kOpEqInt, 3, 4, false, 0},
        {"feq", kOpEqFloat, 1.5f, 1.5f, false, 1},
        {"feq NaN", kOpEqFloat, kNaN, kNaN, false, 0},
        {"ne", kOpNeInt, 3, 4, false, 1},
        {"fne", kOpNeFloat, 2.0f, 2.0f, false, 0},
        {"fne NaN", kOpNeFloat, kNaN, kNaN, false, 1},
        {"lt", kOpLtInt, -1, 0, false, 1},
        {"flt", kOpLtFloat, 1.0f, 2.0f, false, 1},
        {"flt NaN", kOpLtFloat, kNaN, 1.0f, false, 0},
        {"le", kOpLeInt, 2, 2, false, 1},
        {"fle", kOpLeFloat, 2.5f, 2.0f, false, 0},
        {"gt", kOpGtInt, 3, 2, false, 1},
        {"fgt NaN", kOpGtFloat, kNaN, 0.0f, false, 0},
        {"ge", kOpGeInt, 2, 3, false, 0},
        {"fge", kOpGeFloat, 3.0f, 3.0f, false, 1},
        {"fge NaN", kOpGeFloat, 1.0f, kNaN, false, 0},
        {"not 0", kOpNotInt, 0, std::nullopt, false, 1},
        {"not 5", kOpNotInt, 5, std::nullopt, false, 0},
        {"fnot 0", kOpNotFloat, 0.0f, std::nullopt, false, 1},
        {"fnot -0", kOpNotFloat, -0.0f, std::nullopt, false, 1},
        {"fnot 0.5", kOpNotFloat, 0.5f, std::nullopt, false, 0},
        {"or", kOpLogicalOr, 0, 5, false, 1},
        {"or none", kOpLogicalOr, 0, 0, false, 0},
        {"and", kOpLogicalAnd, 3, -1, false, 1},
        {"and one", kOpLogicalAnd, 2, 0, false, 0},
        {"xor", kOpXor, 12, 10, false, 6},
        {"bit or", kOpBitOr, 12, 10, false, 14},
        {"bit and", kOpBitAnd, 12, 10, false, 8},
        {"sin", kOpSin, kHalfPi, std::nullopt, true, 1.0f},
        {"cos", kOpCos, 0.0f, std::nullopt, true, 1.0f},
        {"neg", kOpNegInt, 5, std::nullopt, false, -5},
        {"neg INT_MIN wraps", kOpNegInt, INT_MIN, std::nullopt, false, INT_MIN},
        {"neg INT_MAX", kOpNegInt, INT_MAX, std::nullopt, false, -INT_MAX},
        {"fneg", kOpNegFloat, 2.5f, std::nullopt, true, -2.5f},
        {"sqrt", kOpSqrt, 9.0f, std::nullopt, true, 3.0f},
        {"sqrt negative", kOpSqrt, -1.0f, std::nullopt, true, kNaN},
    };
    for (const StackCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A machine per row, because "main" may be added only once to a file and a fault in one
        // row must not affect the next.
        Machine m;
        // A frame without locals leaves just its 4-byte saved word on the stack, the baseline for
        // the stack check below. The reference stays valid because no other function is added.
        EclFunction& fn = m.Main().Frame(0);
        Push(fn, c.a);
        if (c.b) Push(fn, *c.b);
        fn.Op(static_cast<int16_t>(c.opcode), 0);
        if (c.floatResult) {
            fn.PopFloat(0, FloatOut());
        } else {
            fn.PopInt(0, IntOut());
        }
        // The wait holds the context alive at the end of the step. Without it End would run in the
        // same step, and Step() would return -1 even for a correct result.
        fn.Wait(0, 1).End();
        m.Start();
        ASSERT_EQ(0, m.Step());
        EXPECT_FALSE(m.Ctx().faulted);
        // The operands are gone and the result was popped: only the frame word.
        EXPECT_EQ(4, m.Ctx().stack.sp);
        if (c.floatResult) {
            ExpectValue(static_cast<float>(c.expected), m.owner.floats[0], c.name);
        } else {
            EXPECT_EQ(static_cast<int32_t>(c.expected), m.owner.ints[0]);
        }
    }
}

// Calls the helpers directly with the inputs for which plain C++ division, remainder or negation
// is undefined: a zero divisor, and INT_MIN with -1, whose quotient 2147483648 does not fit an
// int. INT_MAX by -1 is the ordinary neighbour that must still give the exact result.
TEST(EclIntArithmetic, NeverTraps) {
    using namespace ecl::core;
    EXPECT_EQ(0, sptDivInt(INT_MIN, 0));
    EXPECT_EQ(INT_MIN, sptDivInt(INT_MIN, -1));
    EXPECT_EQ(-INT_MAX, sptDivInt(INT_MAX, -1));
    EXPECT_EQ(0, sptModInt(INT_MIN, -1));
    EXPECT_EQ(0, sptModInt(INT_MIN, 0));
    EXPECT_EQ(INT_MIN, sptNegInt(INT_MIN));
}

// ---------------------------------------------------------------------------
// Stack and variables

TEST_F(EclOpsTest, PushAndPopThroughLocalsAndOwnerVariables) {
    // The value 9 goes through local 0 and is doubled to 18. Local numbers are byte offsets, so
    // the 8-byte frame holds an int at 0 and a float at 4 without overlap.
    owner.ints[1] = 9;
    Main()
        .Frame(8)
        .PushInt(0, IntOut(1))  // an owner variable
        .PopInt(0, EclOperand::Local(0))
        .PushInt(0, EclOperand::Local(0))
        .PushInt(0, 2)
        .Op(ecl::core::kOpMulInt, 0)
        .PopInt(0, IntOut(0))  // 18
        .PushInt(0, 3)         // an int entry popped as float converts
        .PopFloat(0, EclOperand::LocalF(4))
        .PushFloat(0, EclOperand::LocalF(4))
        .PopFloat(0, FloatOut(0))
        .Wait(0, 1)
        .End();
    Start();
    ASSERT_EQ(0, Step());
    EXPECT_EQ(18, owner.ints[0]);
    // The source variable is only read, so it keeps its 9.
    EXPECT_EQ(9, owner.ints[1]);
    EXPECT_EQ(3.0f, owner.floats[0]);
    EXPECT_EQ(12, Ctx().stack.sp);  // the 8-byte frame and its saved word
}

// Conversion cuts towards zero on both sides: -2.7 becomes -2, where rounding down would give -3.
TEST_F(EclOpsTest, FloatEntryPoppedAsIntTruncates) {
    Main()
        .Frame(0)
        .PushFloat(0, 2.7f)
        .PopInt(0, IntOut())
        .PushFloat(0, -2.7f)
        .PopInt(0, IntOut(1))
        .Wait(0, 1)
        .End();
    Start();
    Step();
    EXPECT_EQ(2, owner.ints[0]);
    EXPECT_EQ(-2, owner.ints[1]);
}

TEST_F(EclOpsTest, PushOfAStackSlotPopsTheTop) {
    // Push with a stack-slot operand takes the top entry whatever slot is
    // written, then pushes it again: 5 7 -> 5 7, and 5 + 7 = 12.
    Main()
        .Frame(0)
        .PushInt(0, 5)
        .PushInt(0, 7)
        .PushInt(0, EclOperand::Stack(2))
        .Op(ecl::core::kOpAddInt, 0)
        .PopInt(0, IntOut())
        .Wait(0, 1)
        .End();
    Start();
    Step();
    EXPECT_EQ(12, owner.ints[0]);
    // The sum alone does not prove which entry was taken: copying the 5 from below the top would
    // leave 5 7 5, and 7 + 5 is 12 too. That would leave a spare 8-byte entry and a stack pointer
    // of 12 instead of 4.
    EXPECT_EQ(4, Ctx().stack.sp);
}

// The old value 1 is pushed and the local drops to 0. Loops rely on this order, since they compare
// the pushed value and not the local.
TEST_F(EclOpsTest, DecrementPushesTheOldValue) {
    Main()
        .Frame(4)
        .PushInt(0, 1)
        .PopInt(0, EclOperand::Local(0))
        .Op(ecl::core::kOpDecrement, 0, {EclOperand::Local(0)})
        .PopInt(0, IntOut(0))
        .PushInt(0, EclOperand::Local(0))
        .PopInt(0, IntOut(1))
        .Wait(0, 1)
        .End();
    Start();
    Step();
    EXPECT_EQ(1, owner.ints[0]);
    EXPECT_EQ(0, owner.ints[1]);
}

TEST_F(EclOpsTest, PeekedStackOperandsStayUntilTheDrop) {
    // Length of (3, 4) from two peeked stack entries; the drop of 16 bytes
    // removes both afterwards.
    Main()
        .Frame(0)
        .PushFloat(0, 3.0f)
        .PushFloat(0, 4.0f)
        .Op(ecl::core::kOpLength, 0, {FloatOut(), EclOperand::StackF(2), EclOperand::StackF(1)},
            {.drop = 16})
        .Wait(0, 1)
        .End();
    Start();
    Step();
    EXPECT_FLOAT_EQ(5.0f, owner.floats[0]);
    // Two entries of 8 bytes above the frame word made 20; the drop of 16 brings it back to 4.
    EXPECT_EQ(4, Ctx().stack.sp);
}

TEST_F(EclOpsTest, StackInstructionsIgnoreTheStackDrop) {
    using namespace ecl::core;
    // 1 2 3, add with a drop of one entry: the drop is not applied, so the
    // stack holds 1 5 and a second add gives 6.
    Main()
        .Frame(0)
        .PushInt(0, 1)
        .PushInt(0, 2)
        .PushInt(0, 3)
        .Op(kOpAddInt, 0, {}, {.drop = 8})
        .Op(kOpAddInt, 0)
        .PopInt(0, IntOut())
        .Wait(0, 1)
        .End();
    Start();
    // Had the drop been applied, only the 1 would remain after the first add, and the second add
    // would fault for want of an operand.
    ASSERT_EQ(0, Step());
    EXPECT_EQ(6, owner.ints[0]);
    EXPECT_EQ(4, Ctx().stack.sp);
}

// ---------------------------------------------------------------------------
// Jumps, loops, waits and calls

TEST_F(EclOpsTest, CountdownLoopSumsInOneFrame) {
    using namespace ecl::core;
    // local 0 counts 10 down to 1, local 4 sums it: 55.
    Main()
        .Frame(8)
        .PushInt(0, 10)
        .PopInt(0, EclOperand::Local(0))
        .PushInt(0, 0)
        .PopInt(0, EclOperand::Local(4))
        .Label("loop")
        .PushInt(0, EclOperand::Local(4))
        .PushInt(0, EclOperand::Local(0))
        .Op(kOpAddInt, 0)
        .PopInt(0, EclOperand::Local(4))
        .Op(kOpDecrement, 0, {EclOperand::Local(0)})
        .PushInt(0, 1)
        .Op(kOpGtInt, 0)
        .JumpIfNotZero(0, "loop", 0)
        .PushInt(0, EclOperand::Local(4))
        .PopInt(0, IntOut())
        .End();
    // The decrement pushes the old count, and the loop repeats while that is above 1. On the tenth
    // round the old count is 1, local 0 becomes 0 and the jump falls through, so 10 down to 1 are
    // each added once.
    Start();
    EXPECT_EQ(-1, Step());
    // Both End and a fault make Step() return -1, so the flag is needed to tell a normal finish
    // from a broken script.
    EXPECT_FALSE(Ctx().faulted);
    EXPECT_EQ(55, owner.ints[0]);
}

// Each branch writes its own marker, and the variable starts at 0, so a result of 0 would mean
// that neither branch ran.
TEST(EclOpsTable, ConditionalJumpsTakeTheirBranch) {
    struct Case {
        const char* name;
        int16_t opcode;
        EclOperand pushed;
        int32_t expected;  // 1 jumped, 2 fell through
    };
    const Case cases[] = {
        {"if zero, 0", ecl::kOpJumpIfZero, 0, 1},
        {"if zero, 0.5 truncates to 0", ecl::kOpJumpIfZero, 0.5f, 1},
        {"if zero, 3", ecl::kOpJumpIfZero, 3, 2},
        {"if not zero, 3", ecl::kOpJumpIfNotZero, 3, 1},
        {"if not zero, 0", ecl::kOpJumpIfNotZero, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        EclFunction& fn = m.Main().Frame(0);
        Push(fn, c.pushed);
        // The fall-through part has its own End before the label. Without it that path would run
        // on into "taken" and overwrite its 2 with 1.
        fn.JumpOp(c.opcode, 0, "taken", 0)
            .PushInt(0, 2)
            .PopInt(0, IntOut())
            .End()
            .Label("taken")
            .PushInt(0, 1)
            .PopInt(0, IntOut())
            .End();
        m.Start();
        EXPECT_EQ(-1, m.Step());
        EXPECT_EQ(c.expected, m.owner.ints[0]);
        // The tested entry is consumed whether the jump is taken or not, so only the frame word is
        // left on both paths.
        EXPECT_EQ(4, m.Ctx().stack.sp);
    }
}

TEST_F(EclOpsTest, WaitsDelayTheFollowingInstructions) {
    // Int wait of 10 at time 5: the marker at time 5 runs ten runs later.
    // Float wait of 2.5 afterwards: clock 5 - 2.5, the marker at 5 runs on
    // the third run after it.
    Main()
        .Frame(0)
        .Wait(5, 10)
        .PushInt(5, 1)
        .PopInt(5, IntOut())
        .Wait(5, 2.5f)
        .PushInt(5, 2)
        .PopInt(5, IntOut())
        .Wait(5, 1000)
        .End();
    Start();
    int runs = 0;
    // The limit of 100 runs stops the loop if the marker is not reached, and the count below then
    // fails.
    while (owner.ints[0] != 1 && runs < 100) {
        Step();
        ++runs;
    }
    // The first run sees clock 0, so time 5 is reached on run 6. The wait sets the clock to 5 - 10
    // = -5, and ten more steps bring it back to 5 on run 16.
    EXPECT_EQ(16, runs);  // first due on run 6, ten more
    EXPECT_EQ(0, Step(0.0f));
    EXPECT_EQ(1, owner.ints[0]);  // nothing becomes due at step 0
    // The float wait left the clock at 2.5 and run 16 then advanced it to 3.5, where the zero step
    // kept it. The next three runs see 3.5, 4.5 and 5.5, and only the last has passed 5.
    Step();
    Step();
    EXPECT_EQ(1, owner.ints[0]);
    Step();
    EXPECT_EQ(2, owner.ints[0]);
}

// Both parameters name stack slot 1: the first takes the 2.7 off the top, which makes the 3 the
// top for the second.
TEST_F(EclOpsTest, CallPassesConvertedValuesAndRestoresTheStack) {
    // 3 pushed as int goes into a float parameter, 2.7 pushed as float into an
    // int one; both pushes are consumed by the call.
    Main()
        .Frame(0)
        .PushInt(0, 3)
        .PushFloat(0, 2.7f)
        .Call(0, "sub",
              {EclParam(EclOperand::StackF(1), 'f', 'i'), EclParam(EclOperand::Stack(1), 'i', 'f')})
        .Wait(0, 1000)
        .End();
    // The parameters arrive in the callee's locals in order: the first, cut to 2, at offset 0 and
    // the second, now 3.0, at offset 4.
    file.Add("sub")
        .Frame(8)
        .PushInt(0, EclOperand::Local(0))
        .PopInt(0, IntOut())
        .PushFloat(0, EclOperand::LocalF(4))
        .PopFloat(0, FloatOut())
        .Return();
    Start();
    ASSERT_EQ(0, Step());
    EXPECT_EQ(2, owner.ints[0]);
    EXPECT_EQ(3.0f, owner.floats[0]);
    // Neither the callee's 8-byte frame nor the two pushed arguments remain after the return.
    EXPECT_EQ(4, Ctx().stack.sp);
}

TEST_F(EclOpsTest, AsyncContextRunsUntilEndedById) {
    // The worker first runs on the second frame and counts every frame; main
    // ends it by id on the fourth, before the worker's turn.
    Main().Frame(0).AsyncId(0, "worker", 7).Wait(0, 3).EndAsync(0, 7).Wait(0, 1000).End();
    file.Add("worker")
        .Frame(0)
        .Label("top")
        .PushInt(0, IntOut())
        .PushInt(0, 1)
        .Op(ecl::core::kOpAddInt, 0)
        .PopInt(0, IntOut())
        .Wait(0, 1)
        .Jump(0, "top", 0);
    Start();
    // Ten steps go well past the fourth frame, so a worker that survived its end would have
    // counted beyond 2.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(0, Step());
    EXPECT_EQ(0, owner.AsyncCount());
    // One count each for frames 2 and 3.
    EXPECT_EQ(2, owner.ints[0]);
}

// ---------------------------------------------------------------------------
// Geometry helpers

struct GeometryCase {
    const char* name;
    int opcode;
    std::vector<EclOperand> inputs;  // after the one or two outputs
    // One or two. With one, y is not compared and the rows leave it at 0.
    int outputs;
    float x;
    float y;
};

TEST(EclOpsTable, GeometryHelpers) {
    using namespace ecl::core;
    // Angles grow from +x towards +y, so a point below, with the larger y, lies at pi/2. The
    // difference from 3 to -3 is -6, and adding 2pi gives the short way, about 0.283. Reflecting
    // 0.5 about 1 gives 2 * 1 - 0.5 = 1.5. The unrotated ellipse reaches 10 along y and 10 * 0.5 =
    // 5 along x; its angle counts in world space, so pi/2 on an ellipse turned by pi/2 meets the 5
    // side. At exactly pi/2 the x sign is already negative.
    const GeometryCase cases[] = {
        {"polar normalises the angle", kOpPolar, {kHalfPi + kTwoPi, 2.0f}, 2, 0.0f, 2.0f},
        {"length squared", kOpLengthSq, {3.0f, 4.0f}, 1, 25.0f, 0},
        {"length", kOpLength, {3.0f, -4.0f}, 1, 5.0f, 0},
        {"angle to a point below", kOpAngleTo, {1.0f, 1.0f, 1.0f, 3.0f}, 1, kHalfPi, 0},
        {"angle to a point left", kOpAngleTo, {1.0f, 0.0f, -1.0f, 0.0f}, 1, kPi, 0},
        {"angle diff", kOpAngleDiff, {0.5f, 1.5f}, 1, 1.0f, 0},
        {"angle diff the short way", kOpAngleDiff, {3.0f, -3.0f}, 1, -6.0f + kTwoPi, 0},
        {"rotate", kOpRotate, {1.0f, 0.0f, kHalfPi}, 2, 0.0f, 1.0f},
        {"rotate normalises", kOpRotate, {0.0f, 2.0f, kPi + kTwoPi}, 2, 0.0f, -2.0f},
        {"ellipse point", kOpEllipsePoint, {0.0f, 10.0f, 0.0f, 0.5f}, 2, 5.0f, 0.0f},
        {"ellipse point rotated", kOpEllipsePoint, {kHalfPi, 10.0f, kHalfPi, 0.5f}, 2, 0.0f, 5.0f},
        {"ellipse point off the axis",
         kOpEllipsePoint,
         {kHalfPi, 10.0f, 0.0f, 0.5f},
         2,
         0.0f,
         10.0f},
        {"reflect", kOpReflectAngle, {0.5f, 1.0f}, 1, 1.5f, 0},
        {"reflect normalises the inputs", kOpReflectAngle, {7.0f, 0.0f}, 1, kTwoPi - 7.0f, 0},
        {"sign x of 0", kOpSignX, {0.0f}, 1, 1.0f, 0},
        {"sign x of 1.5", kOpSignX, {1.5f}, 1, 1.0f, 0},
        {"sign x of pi/2", kOpSignX, {kHalfPi}, 1, -1.0f, 0},
        {"sign x of 2", kOpSignX, {2.0f}, 1, -1.0f, 0},
        {"sign x of -2", kOpSignX, {-2.0f}, 1, -1.0f, 0},
        {"sign x of 2pi", kOpSignX, {kTwoPi}, 1, 1.0f, 0},
        {"sign y of 0", kOpSignY, {0.0f}, 1, 1.0f, 0},
        {"sign y of -0.1", kOpSignY, {-0.1f}, 1, -1.0f, 0},
        {"sign y of 4", kOpSignY, {4.0f}, 1, -1.0f, 0},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Outputs come first in the operand list, then the inputs, so the list is put together
        // from the row's output count.
        std::vector<EclOperand> args{FloatOut(0)};
        if (c.outputs == 2) args.push_back(FloatOut(1));
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        Machine m;
        m.Main().Frame(0).Op(static_cast<int16_t>(c.opcode), 0, args).Wait(0, 1).End();
        // Some rows expect 0, the arrays' initial value, so a distinct filler is needed to show an
        // output that was not written.
        m.owner.floats.fill(-123.0f);
        m.Start();
        ASSERT_EQ(0, m.Step());
        EXPECT_FALSE(m.Ctx().faulted);
        ExpectValue(c.x, m.owner.floats[0], "x");
        if (c.outputs == 2) ExpectValue(c.y, m.owner.floats[1], "y");
        // The filler must survive behind the outputs, which shows that the opcode wrote no third
        // value.
        EXPECT_EQ(-123.0f, m.owner.floats[2]);
    }
}

// 4 lies beyond pi and becomes 4 - 2pi, about -2.283. The lower limit -pi belongs to the range and
// must come back unchanged, not as +pi.
TEST_F(EclOpsTest, NormaliseRewritesItsVariable) {
    using namespace ecl::core;
    owner.floats[0] = 4.0f;
    owner.floats[1] = -kPi;
    Main()
        .Frame(0)
        .Op(kOpNormalizeAngle, 0, {FloatOut(0)})
        .Op(kOpNormalizeAngle, 0, {FloatOut(1)})
        .Wait(0, 1)
        .End();
    Start();
    Step();
    EXPECT_NEAR(4.0f - kTwoPi, owner.floats[0], 1e-6f);
    EXPECT_EQ(-kPi, owner.floats[1]);
}

TEST_F(EclOpsTest, GeometryTargetMayBeAnInput) {
    // The point is read before either output is written.
    owner.floats[0] = 1.0f;
    // Turning (1, 0) by pi/2 gives (0, 1). If the new x were stored before y was computed, y would
    // be made from x = 0 and come out as 0.
    owner.floats[1] = 0.0f;
    Main()
        .Frame(0)
        .Op(ecl::core::kOpRotate, 0, {FloatOut(0), FloatOut(1), FloatOut(0), FloatOut(1), kHalfPi})
        .Wait(0, 1)
        .End();
    Start();
    Step();
    EXPECT_NEAR(0.0f, owner.floats[0], 1e-6f);
    EXPECT_NEAR(1.0f, owner.floats[1], 1e-6f);
}

TEST_F(EclOpsTest, RandomRingDrawsTheRadiusFactorThenTheAngle) {
    // The generator is shared by the whole program, so it is seeded here to make the result
    // independent of earlier tests.
    randGameplay().Seed(1234);
    // A copy, taken before the script runs: it predicts the draws without using up any from the
    // shared generator.
    RandInf expect = randGameplay();
    // The order of these two draws is part of what is checked; swapping them would give other
    // values from the same seed.
    const float u = expect.GetSigned();
    const float angle = expect.GetAngle();
    // The factor scales the distance between the two radii: a u of 0.5 would give 10 + 20 * 0.5 =
    // 20.
    const float length = 10.0f + (30.0f - 10.0f) * u;

    Main()
        .Frame(0)
        .Op(ecl::core::kOpRandomRing, 0, {FloatOut(0), FloatOut(1), 10.0f, 30.0f})
        .Wait(0, 1)
        .End();
    Start();
    Step();
    EXPECT_FLOAT_EQ(std::cos(angle) * length, owner.floats[0]);
    EXPECT_FLOAT_EQ(std::sin(angle) * length, owner.floats[1]);
    EXPECT_EQ(expect.state, randGameplay().state);  // exactly two draws
}

// ---------------------------------------------------------------------------
// Interpolation

TEST_F(EclOpsTest, InterpolationWritesStartThenAdvancesEveryRun) {
    // Linear 0 -> 10 over 10 frames into an owner float.
    Main()
        .Frame(0)
        .Op(ecl::core::kOpInterp, 0, {0, FloatOut(), 10, 0, 0.0f, 10.0f})
        .Wait(0, 1000)
        .End();
    Start();
    Step();
    EXPECT_FLOAT_EQ(1.0f, owner.floats[0]);  // start written, then one frame
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_FLOAT_EQ(5.0f, owner.floats[0]);
    // Fifteen runs in all, five more than the duration, so the value must stop at its end and not
    // overshoot.
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_FLOAT_EQ(10.0f, owner.floats[0]);
    ASSERT_EQ(1u, Ctx().interps.size());
    // A finished interpolator keeps its slot, and a duration of 0 marks it as idle.
    EXPECT_EQ(0, Ctx().interps[0].interp.GetDuration());
}

TEST_F(EclOpsTest, InterpolationWithTerms) {
    // Hermite 0 -> 10 with a start tangent of 10: at half time
    // 10 * h01(0.5) + 10 * h10(0.5) = 5 + 1.25.
    Main()
        .Frame(0)
        .Op(ecl::core::kOpInterpTerms, 0,
            {1, FloatOut(), 10, kInterpHermite, 0.0f, 10.0f, 10.0f, 0.0f})
        .Wait(0, 1000)
        .End();
    Start();
    // Five of ten frames puts the curve at half time.
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_FLOAT_EQ(6.25f, owner.floats[0]);
    // Using slot 1 first creates slot 0 as well, since the list is indexed by slot number.
    EXPECT_EQ(2u, Ctx().interps.size());
}

TEST_F(EclOpsTest, InterpolatedLocalKeepsMovingWhileACalleeRuns) {
    // "outer" animates its local 0 from 0 towards 10, then calls "inner",
    // which waits 5 frames in a frame of its own: outer's local (not inner's)
    // goes on moving and holds 5 when inner returns.
    Main().Frame(0).Call(0, "outer").End();
    file.Add("outer")
        .Frame(8)
        .Op(ecl::core::kOpInterp, 0, {0, EclOperand::LocalF(0), 10, 0, 0.0f, 10.0f})
        .Call(0, "inner")
        .PushFloat(0, EclOperand::LocalF(0))
        .PopFloat(0, FloatOut(0))
        .Wait(0, 1000)
        .Return();
    file.Add("inner")
        .Frame(8)
        .PushFloat(0, EclOperand::LocalF(0))
        .PopFloat(0, FloatOut(1))
        .Wait(0, 5)
        .PushFloat(0, EclOperand::LocalF(0))
        .PopFloat(0, FloatOut(2))
        .Return();
    Start();
    // The wait of 5 lets inner continue on run 6. Outer's local has advanced once in each of runs
    // 1 to 5 by then, and it is read before the sixth advance.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(0, Step());
    EXPECT_FLOAT_EQ(5.0f, owner.floats[0]);
    EXPECT_EQ(0.0f, owner.floats[1]);
    // Both functions use offset 0 in their own frames. A target looked up relative to the running
    // frame would have moved this local instead of outer's.
    EXPECT_EQ(0.0f, owner.floats[2]);  // inner's own local untouched
}

TEST_F(EclOpsTest, ZeroDurationStopsASlotAndDropsOnlyTheLast) {
    using namespace ecl::core;
    Main()
        .Frame(0)
        .Op(kOpInterp, 0, {0, FloatOut(0), 10, 0, 0.0f, 10.0f})
        .Op(kOpInterp, 0, {2, FloatOut(1), 10, 0, 0.0f, 10.0f})
        .Op(kOpInterp, 0, {2, FloatOut(1), 0, 0, 0.0f, 10.0f})
        .Op(kOpInterp, 0, {0, FloatOut(0), -1, 0, 0.0f, 10.0f})
        .Wait(0, 1000)
        .End();
    Start();
    Step();
    // Slot 2 made the list three long, and stopping it, as the last slot, removes it. Slot 1 stays
    // although it was not used, and slot 0 is stopped in place so that the slots behind it keep
    // their numbers.
    ASSERT_EQ(2u, Ctx().interps.size());
    EXPECT_EQ(0, Ctx().interps[0].interp.GetDuration());
    EXPECT_EQ(0.0f, owner.floats[0]);  // stopped before it ever advanced
}

// ---------------------------------------------------------------------------
// Faults end the context, never the program.

TEST(EclOpsTable, BadOperandsEndTheContext) {
    using namespace ecl::core;
    struct Case {
        const char* name;
        // Adds the faulting instructions after the frame is set up. A plain function pointer is
        // enough because the lambdas capture nothing.
        void (*build)(EclFunction&);
    };
    const Case cases[] = {
        {"add on an empty stack", [](EclFunction& f) { f.Op(kOpAddInt, 0); }},
        {"add with one entry", [](EclFunction& f) { f.PushInt(0, 1).Op(kOpAddInt, 0); }},
        {"sqrt on an empty stack", [](EclFunction& f) { f.Op(kOpSqrt, 0); }},
        {"pop into an immediate", [](EclFunction& f) { f.PushInt(0, 1).PopInt(0, 5); }},
        {"pop into a stack slot",
         [](EclFunction& f) { f.PushInt(0, 1).PushInt(0, 1).PopInt(0, EclOperand::Stack(1)); }},
        {"pop into an owner id without address",
         [](EclFunction& f) { f.PushInt(0, 1).PopInt(0, EclOperand::IntVar(-5000)); }},
        {"pop float into a local past the stack",
         [](EclFunction& f) { f.PushFloat(0, 1.0f).PopFloat(0, EclOperand::LocalF(4096)); }},
        {"push a local past the stack",
         [](EclFunction& f) { f.PushInt(0, EclOperand::Local(4096)); }},
        {"decrement an immediate", [](EclFunction& f) { f.Op(kOpDecrement, 0, {3}); }},
        {"peek below the bottom",
         [](EclFunction& f) {
             // No entry has been pushed, so both peeks would reach past the stack's entries.
             f.Op(kOpLength, 0, {FloatOut(), EclOperand::StackF(1), EclOperand::StackF(2)});
         }},
        {"geometry into an immediate",
         [](EclFunction& f) {
             f.Op(kOpPolar, 0, {1.0f, FloatOut(), 0.0f, 1.0f});
         }},
        {"interpolator slot -1",
         [](EclFunction& f) {
             f.Op(kOpInterp, 0, {-1, FloatOut(), 10, 0, 0.0f, 1.0f});
         }},
        {"interpolator slot 64",
         [](EclFunction& f) {
             f.Op(kOpInterp, 0, {64, FloatOut(), 10, 0, 0.0f, 1.0f});
         }},
        {"interpolator slot INT_MIN",
         [](EclFunction& f) {
             f.Op(kOpInterp, 0, {INT_MIN, FloatOut(), 10, 0, 0.0f, 1.0f});
         }},
        {"interpolator slot INT_MAX",
         [](EclFunction& f) {
             // INT_MAX + 1 does not fit an int, so the slot has to be refused before a list size
             // is computed from it.
             f.Op(kOpInterpTerms, 0,
                  {INT_MAX, FloatOut(), INT_MAX, INT_MIN, 0.0f, 1.0f, 0.0f, 0.0f});
         }},
        {"interpolation into an immediate",
         [](EclFunction& f) {
             f.Op(kOpInterpTerms, 0, {0, 2.0f, 10, 0, 0.0f, 1.0f, 0.0f, 0.0f});
         }},
        {"operand missing from the instruction",
         [](EclFunction& f) {
             // Supplies one of the four inputs, so reading the second one must fault.
             f.Op(kOpAngleTo, 0, {FloatOut(), 1.0f});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        EclFunction& fn = m.Main().Frame(0);
        c.build(fn);
        // The marker goes to ints[7], which none of the rows uses. The long wait would keep a
        // healthy context alive, so a -1 from the first step can only come from a fault.
        fn.PushInt(0, 1).PopInt(0, IntOut(7)).Wait(0, 1000).End();
        m.Start();
        EXPECT_EQ(-1, m.Step());
        EXPECT_TRUE(m.Ctx().faulted);
        EXPECT_EQ(0, m.owner.ints[7]);  // nothing after the fault ran
        EXPECT_FALSE(m.Ctx().HasPosition());
        // A faulted context is not resumed: a further step reports the end again.
        EXPECT_EQ(-1, m.Step());
    }
}

// The division finds an empty stack and ends its own context. Main has to stay alive, write its
// marker after the wait and keep Step() at 0.
TEST_F(EclOpsTest, FaultInAnAsyncContextLeavesTheOthersRunning) {
    Main()
        .Frame(0)
        .Async(0, "bad")
        .Wait(0, 1)
        .PushInt(0, 1)
        .PopInt(0, IntOut())
        .Wait(0, 1000)
        .End();
    file.Add("bad").Frame(0).Op(ecl::core::kOpDivInt, 0).Return();
    Start();
    ASSERT_EQ(0, Step());
    ASSERT_EQ(0, Step());
    // The faulted context is removed from the count, not kept as a dead entry.
    EXPECT_EQ(0, owner.AsyncCount());
    EXPECT_EQ(1, owner.ints[0]);
}

}  // namespace
