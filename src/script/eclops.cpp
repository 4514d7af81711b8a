#include "script/eclops.h"

#include <cmath>

#include "core/mathutil.h"
#include "core/rand.h"
#include "core/scalarops.h"
#include "sprite/interp.h"

using namespace ecl::core;

int32_t sptDivInt(int32_t a, int32_t b) {
    return ops::SafeDiv(a, b);
}

int32_t sptModInt(int32_t a, int32_t b) {
    return ops::SafeMod(a, b);
}

int32_t sptNegInt(int32_t a) {
    return ops::WrapNeg(a);
}

namespace {

using ops::AddF, ops::SubF, ops::MulF, ops::DivF, ops::WrapAdd, ops::WrapMul, ops::WrapSub;

// A faulted instruction pushes and writes nothing more; the context ends.
SptEnd Finish(SptExec& x, SptEnd how) {
    return x.ctx.faulted ? SptEnd::End : how;
}

template <class R>
SptEnd PushResult(SptExec& x, R r) {
    if (x.ctx.faulted) return SptEnd::End;
    x.Push(r);
    return Finish(x, SptEnd::Next);
}

// Two-operand stack instructions: b is on top and popped first; the result is
// a OP b.
template <auto F>
SptEnd IntBinary(SptExec& x) {
    const int32_t b = x.PopStackInt();
    const int32_t a = x.PopStackInt();
    return PushResult(x, static_cast<int32_t>(F(a, b)));
}

template <auto F>
SptEnd FloatBinary(SptExec& x) {
    const float b = x.PopStackFloat();
    const float a = x.PopStackFloat();
    return PushResult(x, F(a, b));
}

// Float operands, int result (comparisons).
template <auto F>
SptEnd FloatCompare(SptExec& x) {
    const float b = x.PopStackFloat();
    const float a = x.PopStackFloat();
    return PushResult(x, static_cast<int32_t>(F(a, b) ? 1 : 0));
}

template <auto F>
SptEnd IntUnary(SptExec& x) {
    const int32_t a = x.PopStackInt();
    return PushResult(x, static_cast<int32_t>(F(a)));
}

template <auto F>
SptEnd FloatUnary(SptExec& x) {
    const float a = x.PopStackFloat();
    return PushResult(x, F(a));
}

// Stack and variables.

SptEnd PushIntOp(SptExec& x) {
    return PushResult(x, x.PopInt(0));
}

SptEnd PushFloatOp(SptExec& x) {
    return PushResult(x, x.PopFloat(0));
}

SptEnd PopIntOp(SptExec& x) {
    const int32_t v = x.PopStackInt();
    int32_t* var = x.IntVar(0);
    if (!x.ctx.faulted) *var = v;
    return Finish(x, SptEnd::Next);
}

SptEnd PopFloatOp(SptExec& x) {
    const float v = x.PopStackFloat();
    float* var = x.FloatVar(0);
    if (!x.ctx.faulted) *var = v;
    return Finish(x, SptEnd::Next);
}

// Post-decrement. The variable is written before the push, which may move a
// local's storage.
SptEnd DecrementOp(SptExec& x) {
    int32_t* var = x.IntVar(0);
    if (x.ctx.faulted) return SptEnd::End;
    const int32_t v = *var;
    *var = WrapSub(v, 1);
    return PushResult(x, v);
}

// Geometry. Every operand is read before anything is written, so a target may
// also be an input.

// Whether both output targets of a two-output helper have an address (and
// nothing faulted before): a fault writes neither.
bool PairResolves(SptExec& x) {
    x.FloatVar(0);
    x.FloatVar(1);
    return !x.ctx.faulted;
}

// Each output is looked up right before its write: looking up an owner
// variable may grow the owner's storage (an enemy's motion records) and move
// what an address taken earlier pointed into.
SptEnd WritePair(SptExec& x, float px, float py) {
    *x.FloatVar(0) = px;
    *x.FloatVar(1) = py;
    return SptEnd::Drop;
}

SptEnd PolarOp(SptExec& x) {
    const float angle = mathNormalizeAngle(x.Float(2));
    const float length = x.Float(3);
    if (!PairResolves(x)) return SptEnd::End;
    float px;
    float py;
    mathPolarToXY(px, py, angle, length);
    return WritePair(x, px, py);
}

SptEnd NormalizeOp(SptExec& x) {
    float* var = x.FloatVar(0);
    if (x.ctx.faulted) return SptEnd::End;
    *var = mathNormalizeAngle(*var);
    return SptEnd::Drop;
}

// var = Fn(a, b), the two inputs read before the output is written.
template <float (*Fn)(float, float)>
SptEnd FloatOf2Op(SptExec& x) {
    float* var = x.FloatVar(0);
    const float a = x.Float(1);
    const float b = x.Float(2);
    if (x.ctx.faulted) return SptEnd::End;
    *var = Fn(a, b);
    return SptEnd::Drop;
}

// Operand order of the angle difference: from the second to the first.
float AngleFromTo(float a, float b) {
    return mathAngleDiff(b, a);
}

SptEnd AngleToOp(SptExec& x) {
    float* var = x.FloatVar(0);
    const float x1 = x.Float(1);
    const float y1 = x.Float(2);
    const float x2 = x.Float(3);
    const float y2 = x.Float(4);
    if (x.ctx.faulted) return SptEnd::End;
    *var = std::atan2(y2 - y1, x2 - x1);
    return SptEnd::Drop;
}

// The point (px, py) rotated by angle into the two outputs.
SptEnd WriteRotated(SptExec& x, float px, float py, float angle) {
    FVector p{};
    p.x = px;
    p.y = py;
    vecRotate(p, p, angle);
    return WritePair(x, p.x, p.y);
}

SptEnd RotateOp(SptExec& x) {
    const float px = x.Float(2);
    const float py = x.Float(3);
    const float angle = mathNormalizeAngle(x.Float(4));
    if (!PairResolves(x)) return SptEnd::End;
    return WriteRotated(x, px, py, angle);
}

SptEnd RandomRingOp(SptExec& x) {
    const float r0 = x.Float(2);
    const float r1 = x.Float(3);
    if (!PairResolves(x)) return SptEnd::End;
    // The draw order is part of the replay.
    const float u = randGameplay().GetSigned();
    const float angle = randGameplay().GetAngle();
    const float length = r0 + (r1 - r0) * u;
    float px;
    float py;
    mathPolarToXY(px, py, angle, length);
    return WritePair(x, px, py);
}

SptEnd EllipsePointOp(SptExec& x) {
    const float theta = x.Float(2);
    const float radius = x.Float(3);
    const float phi = x.Float(4);
    const float ratio = x.Float(5);
    if (!PairResolves(x)) return SptEnd::End;
    const float a = mathNormalizeAngle(theta - phi);
    return WriteRotated(x, mathCos(a) * radius * ratio, mathSin(a) * radius, phi);
}

SptEnd ReflectAngleOp(SptExec& x) {
    float* var = x.FloatVar(0);
    const float a = x.Float(1);
    const float b = x.Float(2);
    if (x.ctx.faulted) return SptEnd::End;
    *var = 2.0f * mathNormalizeAngle(b) - mathNormalizeAngle(a);
    return SptEnd::Drop;
}

SptEnd SignXOp(SptExec& x) {
    float* var = x.FloatVar(0);
    const float a = mathNormalizeAngle(x.Float(1));
    if (x.ctx.faulted) return SptEnd::End;
    *var = (a > -kHalfPi && a < kHalfPi) ? 1.0f : -1.0f;
    return SptEnd::Drop;
}

SptEnd SignYOp(SptExec& x) {
    float* var = x.FloatVar(0);
    const float a = mathNormalizeAngle(x.Float(1));
    if (x.ctx.faulted) return SptEnd::End;
    *var = a < 0.0f ? -1.0f : 1.0f;
    return SptEnd::Drop;
}

// Interpolation bound to the variable of argument 1. The machine advances the
// record after every run and resolves that argument again each time, with
// locals taken from the frame position saved here.
SptEnd StartInterp(SptExec& x, bool withTerms) {
    const int slot = x.Int(0);
    float* target = x.FloatVar(1);
    const int duration = x.Int(2);
    const int mode = x.Int(3);
    const float from = x.Float(4);
    const float to = x.Float(5);
    const float term1 = withTerms ? x.Float(6) : 0.0f;
    const float term2 = withTerms ? x.Float(7) : 0.0f;
    if (x.ctx.faulted) return SptEnd::End;
    SptInterpRecord* rec = x.ctx.InterpSlot(slot);
    if (rec == nullptr) {
        x.Fault("interpolator slot out of range");
        return SptEnd::End;
    }
    if (!withTerms && duration <= 0) {
        rec->interp.Stop();
        if (slot == static_cast<int>(x.ctx.interps.size()) - 1) x.ctx.interps.pop_back();
        return SptEnd::Drop;
    }
    rec->funcIndex = x.ctx.funcIndex;
    rec->position = x.ctx.position;
    rec->framePos = x.ctx.stack.fp;
    rec->interp.Start(duration, mode, from, to);
    rec->interp.SetBezier1(term1);
    rec->interp.SetBezier2(term2);
    *target = from;
    return SptEnd::Drop;
}

SptEnd InterpOp(SptExec& x) {
    return StartInterp(x, false);
}

SptEnd InterpTermsOp(SptExec& x) {
    return StartInterp(x, true);
}

// The operators as functions, for the templates above.
using ops::Eq, ops::Ne, ops::Lt, ops::Le, ops::Gt, ops::Ge;
int32_t NotI(int32_t a) {
    return a == 0;
}
int32_t NotF(float a) {
    return a == 0.0f;
}
int32_t OrL(int32_t a, int32_t b) {
    return a != 0 || b != 0;
}
int32_t AndL(int32_t a, int32_t b) {
    return a != 0 && b != 0;
}
int32_t XorB(int32_t a, int32_t b) {
    return a ^ b;
}
int32_t OrB(int32_t a, int32_t b) {
    return a | b;
}
int32_t AndB(int32_t a, int32_t b) {
    return a & b;
}
float NegF(float a) {
    return -a;
}
float SqrtF(float a) {
    return std::sqrt(a);
}

}  // namespace

void SptRegisterCoreOps() {
    SptSetOp(ecl::kOpPushInt, PushIntOp);
    SptSetOp(ecl::kOpPopInt, PopIntOp);
    SptSetOp(ecl::kOpPushFloat, PushFloatOp);
    SptSetOp(ecl::kOpPopFloat, PopFloatOp);

    SptSetOp(kOpAddInt, IntBinary<WrapAdd>);
    SptSetOp(kOpAddFloat, FloatBinary<AddF>);
    SptSetOp(kOpSubInt, IntBinary<WrapSub>);
    SptSetOp(kOpSubFloat, FloatBinary<SubF>);
    SptSetOp(kOpMulInt, IntBinary<WrapMul>);
    SptSetOp(kOpMulFloat, FloatBinary<MulF>);
    SptSetOp(kOpDivInt, IntBinary<sptDivInt>);
    SptSetOp(kOpDivFloat, FloatBinary<DivF>);
    SptSetOp(kOpModInt, IntBinary<sptModInt>);

    // Float comparisons are IEEE ones: with a NaN only != holds.
    SptSetOp(kOpEqInt, IntBinary<Eq<int32_t>>);
    SptSetOp(kOpEqFloat, FloatCompare<Eq<float>>);
    SptSetOp(kOpNeInt, IntBinary<Ne<int32_t>>);
    SptSetOp(kOpNeFloat, FloatCompare<Ne<float>>);
    SptSetOp(kOpLtInt, IntBinary<Lt<int32_t>>);
    SptSetOp(kOpLtFloat, FloatCompare<Lt<float>>);
    SptSetOp(kOpLeInt, IntBinary<Le<int32_t>>);
    SptSetOp(kOpLeFloat, FloatCompare<Le<float>>);
    SptSetOp(kOpGtInt, IntBinary<Gt<int32_t>>);
    SptSetOp(kOpGtFloat, FloatCompare<Gt<float>>);
    SptSetOp(kOpGeInt, IntBinary<Ge<int32_t>>);
    SptSetOp(kOpGeFloat, FloatCompare<Ge<float>>);

    SptSetOp(kOpNotInt, IntUnary<NotI>);
    SptSetOp(kOpNotFloat, FloatUnary<NotF>);
    SptSetOp(kOpLogicalOr, IntBinary<OrL>);
    SptSetOp(kOpLogicalAnd, IntBinary<AndL>);
    SptSetOp(kOpXor, IntBinary<XorB>);
    SptSetOp(kOpBitOr, IntBinary<OrB>);
    SptSetOp(kOpBitAnd, IntBinary<AndB>);
    SptSetOp(kOpDecrement, DecrementOp);

    SptSetOp(kOpSin, FloatUnary<mathSin>);
    SptSetOp(kOpCos, FloatUnary<mathCos>);
    SptSetOp(kOpNegInt, IntUnary<sptNegInt>);
    SptSetOp(kOpNegFloat, FloatUnary<NegF>);
    SptSetOp(kOpSqrt, FloatUnary<SqrtF>);

    SptSetOp(kOpPolar, PolarOp);
    SptSetOp(kOpNormalizeAngle, NormalizeOp);
    SptSetOp(kOpLengthSq, FloatOf2Op<vecLengthSq2>);
    SptSetOp(kOpLength, FloatOf2Op<vecHypot>);
    SptSetOp(kOpAngleTo, AngleToOp);
    SptSetOp(kOpAngleDiff, FloatOf2Op<AngleFromTo>);
    SptSetOp(kOpRotate, RotateOp);
    SptSetOp(kOpInterp, InterpOp);
    SptSetOp(kOpInterpTerms, InterpTermsOp);
    SptSetOp(kOpRandomRing, RandomRingOp);
    SptSetOp(kOpEllipsePoint, EllipsePointOp);
    SptSetOp(kOpReflectAngle, ReflectAngleOp);
    SptSetOp(kOpSignX, SignXOp);
    SptSetOp(kOpSignY, SignYOp);
}
