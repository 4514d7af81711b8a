/*
 * Runs script functions as cooperating contexts, one time step per call. SptInf::RunAll walks a
 * ring headed by the main context, and SptBaseInf::Run executes a context's instructions up to the
 * first whose time its clock has not reached. Handlers come from an opcode table, with the owner's
 * ExecCommand for the rest; they read operands through SptExec and answer an SptEnd that tells Run
 * how to move on. An operand error sets the context's faulted flag, which Run tests after the
 * handler, then logs and ends the context. Ended contexts stay in the ring until Sweep deletes
 * them, once no walk is under way.
 */
#include "script/eclvm.h"

#include <array>
#include <cstring>

#include "core/log.h"
#include "core/mathutil.h"
#include "core/memctrl.h"
#include "script/eclres.h"

namespace {

constexpr int kOpTableSize = ecl::kOpLastCore + 1;
// Asynchronous contexts one owner may hold; a script that starts more faults.
constexpr int kMaxAsync = 256;

uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
float BitsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
// Stack entries carry a type tag and convert on reading: an integer entry 3 is read by AsFloat as
// 3.0. With an unknown tag the bits are taken as the type asked for.
int32_t AsInt(uint32_t tag, uint32_t bits) {
    return tag == ecl::kTagFloat ? mathTruncToInt(BitsFloat(bits)) : static_cast<int32_t>(bits);
}
float AsFloat(uint32_t tag, uint32_t bits) {
    return tag == ecl::kTagInt ? static_cast<float>(static_cast<int32_t>(bits)) : BitsFloat(bits);
}

// The instruction at a context's position, checked against its function's
// bytes; null when the position is not a whole instruction inside them.
const uint8_t* InstructionAt(const SptResourceInf* res, int function, int64_t position) {
    const SptFuncEntry* f = res != nullptr ? res->Function(function) : nullptr;
    if (f == nullptr || position < 0) return nullptr;
    const int64_t length = f->CodeSize();
    if (position + ecl::kInsHeadSize > length) return nullptr;
    const uint8_t* ins = f->Code() + position;
    const int size = ecl::Read16(ins + ecl::kInsOffSize);
    if (size < ecl::kInsHeadSize + 4 * ins[ecl::kInsOffArgc] || position + size > length) {
        return nullptr;
    }
    return ins;
}

// ---------------------------------------------------------------------------
// The machine's own instructions: those bound to contexts.

SptEnd OpNop(SptExec&) {
    return SptEnd::Drop;
}

SptEnd OpEnd(SptExec&) {
    return SptEnd::End;
}

SptEnd OpReturn(SptExec& x) {
    SptBaseInf& c = x.ctx;
    SptStack& s = c.stack;
    // Leaving the frame puts sp back on top of the record CallByName pushed, whose words come off
    // in the reverse order. With sp at 0 there is no record, as for a function begun by Start on
    // an empty stack, and the context ends.
    if (!s.LeaveFrame()) {
        x.Fault("return without a frame");
        return SptEnd::End;
    }
    if (s.sp == 0) return SptEnd::End;
    uint32_t function, position, clock, saved;
    if (!s.PopRaw(&function) || !s.PopRaw(&position) || !s.PopRaw(&clock) || !s.PopRaw(&saved)) {
        x.Fault("return without a frame record");
        return SptEnd::End;
    }
    if (static_cast<int32_t>(saved) < 0 || saved > s.bytes.size()) {
        x.Fault("return to a bad stack position");
        return SptEnd::End;
    }
    // The saved sp was taken after the arguments were popped, so this drops record and arguments
    // together.
    s.sp = static_cast<int>(saved);
    if (static_cast<int32_t>(position) < 0) return SptEnd::End;
    // Back on the call instruction, which finishes without a drop.
    const uint8_t* call = InstructionAt(x.owner.resource, static_cast<int32_t>(function),
                                        static_cast<int32_t>(position));
    if (call == nullptr) {
        x.Fault("return to a bad position");
        return SptEnd::End;
    }
    c.funcIndex = static_cast<int32_t>(function);
    c.position = static_cast<int32_t>(position) + ecl::Read16(call + ecl::kInsOffSize);
    c.clock = BitsFloat(clock);
    return SptEnd::Continue;
}

SptEnd OpCall(SptExec& x) {
    return x.ctx.CallByName(x.ctx, 0, x) == 0 ? SptEnd::Continue : SptEnd::End;
}

SptEnd Jump(SptExec& x) {
    // Distance and time are taken as literal words, without variable lookup. Loading checked the
    // target, and Run checks it again as it fetches; the range test here protects the narrowing to
    // int.
    const int64_t target = static_cast<int64_t>(x.ctx.position) + static_cast<int32_t>(x.Raw(0));
    const int32_t time = static_cast<int32_t>(x.Raw(1));
    if (target < 0 || target > INT32_MAX) {
        x.Fault("jump out of the function");
        return SptEnd::End;
    }
    // Setting the clock lets a loop body wait afresh: after a jump back to time 30, an instruction
    // timed 40 is due 10 time units later.
    x.ctx.clock = static_cast<float>(time);
    x.ctx.position = static_cast<int>(target);
    return SptEnd::Continue;
}

SptEnd OpJump(SptExec& x) {
    return Jump(x);
}

SptEnd OpJumpIfZero(SptExec& x) {
    return x.PopStackInt() == 0 ? Jump(x) : SptEnd::Drop;
}

SptEnd OpJumpIfNotZero(SptExec& x) {
    return x.PopStackInt() != 0 ? Jump(x) : SptEnd::Drop;
}

SptEnd OpAsync(SptExec& x) {
    // CallByName pops the arguments itself, so the answer is Next, which advances without a second
    // drop.
    return x.owner.StartAsync(-1, 0, x) == 0 ? SptEnd::Next : SptEnd::End;
}

SptEnd OpAsyncId(SptExec& x) {
    x.cursor = ecl::kInsHeadSize;
    x.argIndex = 0;
    x.NextString();
    // The id is popped here, so StartAsync gets a skip of 1: CallByName starts again from the name
    // and steps over this word without popping a second time.
    const int32_t id = x.NextPopInt();
    if (x.ctx.faulted) return SptEnd::End;
    return x.owner.StartAsync(id, 1, x) == 0 ? SptEnd::Next : SptEnd::End;
}

SptEnd OpEndAsync(SptExec& x) {
    if (SptBaseInf* c = x.owner.FindAsync(x.Int(0))) c->position = -1;
    return SptEnd::Drop;
}

SptEnd OpSetAsyncFlag(SptExec& x) {
    if (SptBaseInf* c = x.owner.FindAsync(x.Int(0))) c->flags |= 1u;
    return SptEnd::Drop;
}

SptEnd OpClearAsyncFlag(SptExec& x) {
    if (SptBaseInf* c = x.owner.FindAsync(x.Int(0))) c->flags &= ~1u;
    return SptEnd::Drop;
}

SptEnd OpSetAsyncWord(SptExec& x) {
    const int32_t id = x.Int(0);
    const int32_t value = x.Int(1);
    if (SptBaseInf* c = x.owner.FindAsync(id)) c->userWord = value;
    return SptEnd::Drop;
}

SptEnd OpEndAllAsync(SptExec& x) {
    x.owner.EndAllAsync();
    return SptEnd::Next;
}

SptEnd OpWait(SptExec& x) {
    // Waiting turns the clock back instead of pausing. At clock 10 a wait of 30 leaves -20, so a
    // next instruction timed 10 is due 30 time units later.
    x.ctx.clock -= static_cast<float>(x.Int(0));
    return SptEnd::Drop;
}

SptEnd OpWaitFloat(SptExec& x) {
    x.ctx.clock -= x.Float(0);
    return SptEnd::Drop;
}

SptEnd OpEnterFrame(SptExec& x) {
    const int32_t n = x.Int(0);
    if (n < 0) {
        x.Fault("negative frame size");
        return SptEnd::End;
    }
    x.ctx.stack.EnterFrame(n);
    return SptEnd::Drop;
}

SptEnd OpLeaveFrame(SptExec& x) {
    if (!x.ctx.stack.LeaveFrame()) x.Fault("leave without a frame");
    return SptEnd::Drop;
}

// The machine's own handlers; the core set is added through SptSetOp.
std::array<SptOpFunc, kOpTableSize>& RawTable() {
    static std::array<SptOpFunc, kOpTableSize> table = [] {
        std::array<SptOpFunc, kOpTableSize> t{};
        t[ecl::kOpNop] = OpNop;
        t[ecl::kOpEnd] = OpEnd;
        t[ecl::kOpReturn] = OpReturn;
        t[ecl::kOpCall] = OpCall;
        t[ecl::kOpJump] = OpJump;
        t[ecl::kOpJumpIfZero] = OpJumpIfZero;
        t[ecl::kOpJumpIfNotZero] = OpJumpIfNotZero;
        t[ecl::kOpAsync] = OpAsync;
        t[ecl::kOpAsyncId] = OpAsyncId;
        t[ecl::kOpEndAsync] = OpEndAsync;
        t[ecl::kOpSetAsyncFlag] = OpSetAsyncFlag;
        t[ecl::kOpClearAsyncFlag] = OpClearAsyncFlag;
        t[ecl::kOpSetAsyncWord] = OpSetAsyncWord;
        t[ecl::kOpEndAllAsync] = OpEndAllAsync;
        t[ecl::kOpNop22] = OpNop;
        t[ecl::kOpWait] = OpWait;
        t[ecl::kOpWaitFloat] = OpWaitFloat;
        t[ecl::kOpNop30] = OpNop;
        t[ecl::kOpNop31] = OpNop;
        t[ecl::kOpEnterFrame] = OpEnterFrame;
        t[ecl::kOpLeaveFrame] = OpLeaveFrame;
        return t;
    }();
    return table;
}

// The whole table: the core set goes in once, after the machine's own.
std::array<SptOpFunc, kOpTableSize>& OpTable() {
    // Registration runs while this static is being initialized, so SptSetOp has to go through
    // RawTable; entering OpTable again from there would be undefined behaviour.
    static const bool registered = (SptRegisterCoreOps(), true);
    (void)registered;
    return RawTable();
}

}  // namespace

void SptSetOp(int opcode, SptOpFunc func) {
    if (opcode >= 0 && opcode < kOpTableSize) RawTable()[opcode] = func;
}

SptOpFunc SptGetOp(int opcode) {
    return opcode >= 0 && opcode < kOpTableSize ? OpTable()[opcode] : nullptr;
}

// ---------------------------------------------------------------------------
// SptStack

void SptStack::Reset() {
    bytes.clear();
    bytes.reserve(256 * 4);
    sp = 0;
    fp = 0;
}

bool SptStack::Grow(int64_t end) {
    // bytes.size() is the highest reach since the last Reset, not the top of the stack; popped
    // bytes stay readable. Growing can move the storage, which ends pointers from WordAt.
    if (end > kMaxBytes) return false;
    if (end > static_cast<int64_t>(bytes.size())) bytes.resize(static_cast<size_t>(end));
    return true;
}

bool SptStack::ReadWord(int64_t at, uint32_t* word) const {
    if (at < 0 || at + 4 > static_cast<int64_t>(bytes.size())) return false;
    std::memcpy(word, bytes.data() + at, 4);
    return true;
}

bool SptStack::WriteWord(int64_t at, uint32_t word) {
    if (at < 0 || !Grow(at + 4)) return false;
    std::memcpy(bytes.data() + at, &word, 4);
    return true;
}

uint8_t* SptStack::WordAt(int64_t at) {
    // Callers write through a typed pointer, so the offset must be a multiple of 4. Unlike
    // WriteWord this does not grow the array.
    if (at < 0 || at % 4 != 0 || at + 4 > static_cast<int64_t>(bytes.size())) return nullptr;
    return bytes.data() + at;
}

bool SptStack::PushRaw(uint32_t word) {
    if (!WriteWord(sp, word)) return false;
    sp += 4;
    return true;
}

bool SptStack::PopRaw(uint32_t* word) {
    if (!ReadWord(static_cast<int64_t>(sp) - 4, word)) return false;
    sp -= 4;
    return true;
}

bool SptStack::PushInt(int32_t v) {
    if (!Grow(static_cast<int64_t>(sp) + ecl::kEntrySize)) return false;
    WriteWord(sp, ecl::kTagInt);
    WriteWord(sp + 4, static_cast<uint32_t>(v));
    sp += ecl::kEntrySize;
    return true;
}

bool SptStack::PushFloat(float v) {
    if (!Grow(static_cast<int64_t>(sp) + ecl::kEntrySize)) return false;
    WriteWord(sp, ecl::kTagFloat);
    WriteWord(sp + 4, FloatBits(v));
    sp += ecl::kEntrySize;
    return true;
}

bool SptStack::PopInt(int32_t* v) {
    if (!PeekInt(1, v)) return false;
    sp -= ecl::kEntrySize;
    return true;
}

bool SptStack::PopFloat(float* v) {
    if (!PeekFloat(1, v)) return false;
    sp -= ecl::kEntrySize;
    return true;
}

bool SptStack::PeekInt(int slot, int32_t* v) const {
    uint32_t tag, bits;
    // Slot 1 is the top entry, slot 2 the one under it; slot 0 would point at sp itself, past the
    // top.
    const int64_t at = static_cast<int64_t>(sp) - static_cast<int64_t>(ecl::kEntrySize) * slot;
    if (slot < 1 || !ReadWord(at, &tag) || !ReadWord(at + 4, &bits)) return false;
    *v = AsInt(tag, bits);
    return true;
}

bool SptStack::PeekFloat(int slot, float* v) const {
    uint32_t tag, bits;
    const int64_t at = static_cast<int64_t>(sp) - static_cast<int64_t>(ecl::kEntrySize) * slot;
    if (slot < 1 || !ReadWord(at, &tag) || !ReadWord(at + 4, &bits)) return false;
    *v = AsFloat(tag, bits);
    return true;
}

bool SptStack::Drop(int n) {
    if (n < 0 || n > sp) return false;
    sp -= n;
    return true;
}

int SptStack::EnterFrame(int n) {
    if (n < 0 || static_cast<int64_t>(sp) + n >= ecl::kFrameLimit) {
        DebugTrace("Script stack over\n");
        return -1;
    }
    // The frame is n bytes of locals followed by the old fp. With sp 40, fp 8 and n 16 the 8 goes
    // to offset 56, sp becomes 60 and fp 40; LeaveFrame turns this back to 40 and 8.
    const int old = sp;
    if (!WriteWord(static_cast<int64_t>(sp) + n, static_cast<uint32_t>(fp))) return -1;
    sp += n + 4;
    fp = old;
    return 0;
}

bool SptStack::LeaveFrame() {
    const int t = fp;
    uint32_t saved;
    // The link is taken from just below sp, so operands left on the stack would be read in its
    // place; the range test refuses a value that cannot be a stack offset.
    if (!PopRaw(&saved)) return false;
    if (static_cast<int32_t>(saved) < 0 || saved > bytes.size()) return false;
    fp = static_cast<int>(saved);
    sp = t;
    return true;
}

// ---------------------------------------------------------------------------
// SptBaseInf

SptBaseInf::SptBaseInf() {
    node.item = this;
    node.next = node.prev = &node;
    stack.Reset();
}

void SptBaseInf::Reset() {
    clock = 0.0f;
    funcIndex = -1;
    position = -1;
    id = -1;
    userWord = 0;
    flags &= ~1u;
    interps.clear();
    stack.Reset();
    faulted = false;
    // Tells a Run in progress that its context was reset under it, so that it does not advance the
    // new position.
    ++restarts;
}

void SptBaseInf::End() {
    funcIndex = -1;
    position = -1;
}

void SptBaseInf::Start(int function) {
    funcIndex = function;
    position = function >= 0 ? 0 : -1;
    clock = 0.0f;
    faulted = false;
    ++restarts;
}

const uint8_t* SptBaseInf::Instruction() const {
    if (!HasPosition() || owner == nullptr) return nullptr;
    return InstructionAt(owner->resource, funcIndex, position);
}

SptInterpRecord* SptBaseInf::InterpSlot(int slot) {
    if (slot < 0 || slot >= kMaxInterps) return nullptr;
    if (interps.size() < static_cast<size_t>(slot) + 1) interps.resize(slot + 1);
    return &interps[slot];
}

// Copies the arguments in instruction x onto target's stack and points target at the named
// function. For a plain call target is the caller itself; for an asynchronous one it is a fresh
// context whose stack is empty. Above the old sp go four record words, then the parameters, which
// lie above the new sp: the callee's EnterFrame then takes them in as its first locals.
int SptBaseInf::CallByName(SptBaseInf& target, int skip, SptExec& x) {
    SptStack& t = target.stack;
    x.cursor = ecl::kInsHeadSize;
    x.argIndex = 0;
    const std::string_view nameView = x.NextString();
    // Steps over words the handler has read; argIndex moves along so that the variable flags still
    // match their arguments.
    for (int k = 0; k < skip; ++k) {
        x.NextRaw();
        ++x.argIndex;
    }
    const std::string name(nameView);
    // Taken before arguments are popped. Writing above this point keeps the parameters clear of
    // values still waiting below it.
    const int b = t.sp;
    int64_t w = static_cast<int64_t>(b) + ecl::kFrameRecordSize;
    // An empty stack means there is no caller; one zero word goes under the record, and the -1
    // words pushed below make the return end the context.
    if (b == 0) {
        if (!t.PushRaw(0)) x.Fault("stack full");
        w = 4 + ecl::kFrameRecordSize;
    }
    const int values = x.argc() - 1 - skip;
    for (int k = 0; k < values && !x.ctx.faulted; ++k) {
        // A parameter takes two words but counts as one argument: types, then value. The low byte
        // is the source type, the next the type the callee wants, so 'i' with 'f' turns 3 into the
        // bits of 3.0.
        const uint32_t types = x.NextRaw();
        const uint8_t src = static_cast<uint8_t>(types);
        const uint8_t dst = static_cast<uint8_t>(types >> 8);
        uint32_t word;
        if (src == 'f' || src == 'g') {
            const float v = x.NextPopFloat();
            word = dst == 'f' ? FloatBits(v) : static_cast<uint32_t>(mathTruncToInt(v));
        } else {
            const int32_t v = x.NextPopInt();
            word = dst == 'f' ? FloatBits(static_cast<float>(v)) : static_cast<uint32_t>(v);
        }
        // The array grows to hold each parameter before it is stored.
        if (!t.WriteWord(w, word)) x.Fault("stack full");
        w += 4;
    }
    if (x.ctx.faulted) {
        End();
        return -1;
    }
    // For a plain call s is below b by what was popped. With two 8-byte entries popped from sp 40,
    // the record starts at 40 but saves 24, and the return goes to 24.
    const int s = t.sp;
    t.sp = b != 0 ? b : 4;
    const bool caller = b != 0;
    t.PushRaw(static_cast<uint32_t>(s));
    t.PushRaw(caller ? FloatBits(clock) : 0xFFFFFFFFu);
    t.PushRaw(caller ? static_cast<uint32_t>(position) : 0xFFFFFFFFu);
    t.PushRaw(caller ? static_cast<uint32_t>(funcIndex) : 0xFFFFFFFFu);

    SptInf* o = owner;
    SptBaseInf* previous = o->current;
    o->current = &target;
    const int function = o->resource != nullptr ? o->resource->FindFunction(name.c_str()) : -1;
    target.funcIndex = function;
    target.position = 0;
    target.clock = 0.0f;
    ++target.restarts;
    // An unknown name ends the caller with a trace; faulted stays clear, so LogFault is not
    // called.
    if (function < 0) {
        DebugTrace(" error : 未定義の関数名 %s\n", name.c_str());
        End();
        o->current = previous;
        return -1;
    }
    o->current = previous;
    return 0;
}

void SptBaseInf::StepInterps() {
    for (SptInterpRecord& r : interps) {
        if (r.interp.GetDuration() == 0) continue;
        const float value = r.interp.Update();
        // The target is looked up anew at each step from the instruction that started the
        // interpolation, because a stored pointer would go bad when the stack grows. Argument 1
        // names the variable: an offset of 0 or more counts from the record's framePos, not the
        // current fp, so a later call does not divert it; a negative one belongs to the owner.
        const uint8_t* ins = InstructionAt(owner->resource, r.funcIndex, r.position);
        float* target = nullptr;
        if (ins != nullptr && ins[ecl::kInsOffArgc] >= 2 &&
            (ecl::Read16(ins + ecl::kInsOffMask) & 2u) != 0) {
            const float ref = ecl::ReadF32(ins + ecl::kInsHeadSize + 4);
            if (ref >= 0.0f) {
                if (ref < 2147483648.0f) {
                    target = reinterpret_cast<float*>(
                        stack.WordAt(static_cast<int64_t>(r.framePos) + static_cast<int64_t>(ref)));
                }
            } else {
                target = owner->RefFloatVar(mathTruncToInt(ref));
            }
        }
        if (target == nullptr) {
            // Its variable is gone: the interpolation stops.
            r.interp.Stop();
            continue;
        }
        *target = value;
    }
}

// Answers 0 while the context lives on and -1 once it has ended. Instructions run until one is not
// yet due or a command asks to stop; then the interpolations take one step.
int SptBaseInf::Run(float step) {
    if (!HasPosition() || dead) return -1;
    int budget = SptInf::kRunBudget;
    for (;;) {
        const uint8_t* ins = Instruction();
        if (ins == nullptr) {
            faulted = true;
            owner->LogFault(*this, "position outside the function");
            End();
            return -1;
        }
        // The clock moves once per call, at the first instruction not yet due. From clock 0 with
        // step 1, an instruction timed 2 makes two calls wait and runs in the third.
        if (clock < static_cast<float>(ecl::ReadI32(ins + ecl::kInsOffTime))) {
            clock += step;
            break;
        }
        const int size = ecl::Read16(ins + ecl::kInsOffSize);
        // An instruction without a rank bit in common is passed over with no drop and no charge to
        // the budget; size is at least a head, so this cannot loop in place.
        if ((ins[ecl::kInsOffRank] & rankMask) == 0) {
            position += size;
            continue;
        }
        if (--budget < 0) {
            faulted = true;
            owner->LogFault(*this, "too many instructions in one frame");
            End();
            return -1;
        }
        // Position and function alone would miss a restart at the same place, such as a function
        // started again from its first instruction; the counter shows it.
        const uint32_t restartsBefore = restarts;
        const int functionBefore = funcIndex;
        const int positionBefore = position;
        const int drop = ins[ecl::kInsOffDrop];
        SptExec x(*this, ins);
        const int opcode = x.opcode();
        SptOpFunc func = opcode >= 0 && opcode < kOpTableSize ? OpTable()[opcode] : nullptr;
        SptEnd end;
        if (func != nullptr) {
            end = func(x);
        } else {
            const int r = owner->ExecCommand(x);
            // ExecCommand covers opcodes without a handler: -1 leaves the position for the next
            // call of Run, 1 looks at the current position again at once, and other answers count
            // as done.
            end = r == -1 ? SptEnd::Stop : r == 1 ? SptEnd::Retest : SptEnd::Drop;
        }
        // Operand helpers carry on with 0 after an error, so the handler has run to its end by
        // now; its SptEnd no longer counts.
        if (faulted) {
            owner->LogFault(*this, "bad operand");
            End();
            return -1;
        }
        // Ended by itself, by another context, or freed while it ran.
        if (end == SptEnd::End || dead || !HasPosition()) {
            End();
            return -1;
        }
        // Restarted by the instruction, or moved by a nested run: the new
        // position is not advanced.
        if ((restarts != restartsBefore || funcIndex != functionBefore ||
             position != positionBefore) &&
            (end == SptEnd::Drop || end == SptEnd::Next)) {
            end = SptEnd::Retest;
        }
        if (end == SptEnd::Drop) {
            if (!stack.Drop(drop)) {
                faulted = true;
                owner->LogFault(*this, "stack drop below the bottom");
                End();
                return -1;
            }
            position += size;
        } else if (end == SptEnd::Next) {
            position += size;
        } else if (end == SptEnd::Stop) {
            break;
        }
    }
    StepInterps();
    return 0;
}

// ---------------------------------------------------------------------------
// SptExec

SptExec::SptExec(SptBaseInf& c, const uint8_t* i) : ctx(c), owner(*c.owner), ins(i) {}

void SptExec::Fault(const char*) {
    ctx.faulted = true;
}

bool SptExec::ArgWord(int offset, uint32_t* word) {
    if (offset < ecl::kInsHeadSize || offset + 4 > size()) {
        Fault("argument outside the instruction");
        *word = 0;
        return false;
    }
    *word = ecl::Read32(ins + offset);
    return true;
}

uint32_t SptExec::Raw(int i) {
    uint32_t word = 0;
    if (i >= 0 && i < (size() - ecl::kInsHeadSize) / 4) {
        ArgWord(ecl::kInsHeadSize + 4 * i, &word);
    } else {
        Fault("argument outside the instruction");
    }
    return word;
}

int32_t SptExec::ReadInt(uint32_t raw, bool var, bool pop) {
    if (!var) return static_cast<int32_t>(raw);
    const int32_t v = static_cast<int32_t>(raw);
    int32_t result = 0;
    bool ok = true;
    // A variable's number picks its home: 0 or more is a byte offset from fp, kStackSlotMin to -1
    // an operand stack entry, and lower numbers belong to the owner. Popping ignores the slot: -2
    // peeks at the second entry but pops the top one. Frame words have no tag, so no conversion
    // takes place there.
    if (v >= 0) {
        uint32_t word = 0;
        ok = ctx.stack.ReadWord(static_cast<int64_t>(ctx.stack.fp) + v, &word);
        result = static_cast<int32_t>(word);
    } else if (v >= ecl::kStackSlotMin) {
        ok = pop ? ctx.stack.PopInt(&result) : ctx.stack.PeekInt(-v, &result);
    } else {
        return owner.GetIntVar(v);
    }
    if (!ok) {
        Fault("bad int variable");
        return 0;
    }
    return result;
}

float SptExec::ReadFloat(uint32_t raw, bool var, bool pop) {
    const float f = BitsFloat(raw);
    if (!var) return f;
    float result = 0.0f;
    bool ok = true;
    // Float variables are named by a float: 8.0 is offset 8, -2.0 stack slot 2. The 2^31 bound
    // keeps the conversion to an integer in range.
    if (f >= 0.0f) {
        uint32_t word = 0;
        ok =
            f < 2147483648.0f &&
            ctx.stack.ReadWord(static_cast<int64_t>(ctx.stack.fp) + static_cast<int64_t>(f), &word);
        result = BitsFloat(word);
    } else if (f >= static_cast<float>(ecl::kStackSlotMin) && f <= -1.0f) {
        const int slot = static_cast<int>(-f);
        ok = pop ? ctx.stack.PopFloat(&result) : ctx.stack.PeekFloat(slot, &result);
    } else {
        return owner.GetFloatVar(mathTruncToInt(f));
    }
    if (!ok) {
        Fault("bad float variable");
        return 0.0f;
    }
    return result;
}

int32_t* SptExec::RefInt(uint32_t raw, bool var) {
    int32_t* p = nullptr;
    if (var) {
        const int32_t v = static_cast<int32_t>(raw);
        if (v >= 0) {
            p = reinterpret_cast<int32_t*>(
                ctx.stack.WordAt(static_cast<int64_t>(ctx.stack.fp) + v));
        } else {
            p = owner.RefIntVar(v);
        }
    }
    if (p == nullptr) {
        Fault("no address to write");
        // Handlers can write without testing for null, so a failed lookup hands them a scratch
        // word; the fault ends the context afterwards.
        sinkWord_ = 0;
        return reinterpret_cast<int32_t*>(&sinkWord_);
    }
    return p;
}

float* SptExec::RefFloat(uint32_t raw, bool var) {
    float* p = nullptr;
    if (var) {
        const float f = BitsFloat(raw);
        if (f >= 0.0f) {
            if (f < 2147483648.0f) {
                p = reinterpret_cast<float*>(
                    ctx.stack.WordAt(static_cast<int64_t>(ctx.stack.fp) + static_cast<int64_t>(f)));
            }
        } else {
            p = owner.RefFloatVar(mathTruncToInt(f));
        }
    }
    if (p == nullptr) {
        Fault("no address to write");
        sinkWord_ = 0;
        return reinterpret_cast<float*>(&sinkWord_);
    }
    return p;
}

int32_t SptExec::Int(int i) {
    return ReadInt(Raw(i), IsVar(i), false);
}
float SptExec::Float(int i) {
    return ReadFloat(Raw(i), IsVar(i), false);
}
int32_t SptExec::PopInt(int i) {
    return ReadInt(Raw(i), IsVar(i), true);
}
float SptExec::PopFloat(int i) {
    return ReadFloat(Raw(i), IsVar(i), true);
}
int32_t* SptExec::IntVar(int i) {
    return RefInt(Raw(i), IsVar(i));
}
float* SptExec::FloatVar(int i) {
    return RefFloat(Raw(i), IsVar(i));
}
int32_t SptExec::IntOf(uint32_t raw, int i) {
    return ReadInt(raw, IsVar(i), false);
}
float SptExec::FloatOf(uint32_t raw, int i) {
    return ReadFloat(raw, IsVar(i), false);
}

uint32_t SptExec::NextRaw() {
    uint32_t word = 0;
    // argIndex is left alone because a word need not be an argument of its own; the typed readers
    // below count it. cursor must be set to the end of the head before the first read.
    if (ArgWord(cursor, &word)) cursor += 4;
    return word;
}

int32_t SptExec::NextInt() {
    const uint32_t raw = NextRaw();
    return ReadInt(raw, IsVar(argIndex++), false);
}
float SptExec::NextFloat() {
    const uint32_t raw = NextRaw();
    return ReadFloat(raw, IsVar(argIndex++), false);
}
int32_t SptExec::NextPopInt() {
    const uint32_t raw = NextRaw();
    return ReadInt(raw, IsVar(argIndex++), true);
}
float SptExec::NextPopFloat() {
    const uint32_t raw = NextRaw();
    return ReadFloat(raw, IsVar(argIndex++), true);
}
int32_t* SptExec::NextIntVar() {
    const uint32_t raw = NextRaw();
    return RefInt(raw, IsVar(argIndex++));
}
float* SptExec::NextFloatVar() {
    const uint32_t raw = NextRaw();
    return RefFloat(raw, IsVar(argIndex++));
}

std::string_view SptExec::NextString() {
    const uint32_t length = NextRaw();
    ++argIndex;
    if (ctx.faulted) return {};
    if (length > static_cast<uint32_t>(size() - cursor)) {
        Fault("string outside the instruction");
        return {};
    }
    const char* text = reinterpret_cast<const char*>(ins + cursor);
    const void* nul = std::memchr(text, 0, length);
    if (nul == nullptr) {
        Fault("string without an end");
        return {};
    }
    // Moves by the stored length, not the text's: "boss" in an 8-byte field gives a 4-character
    // view and moves cursor by 8. The view points into the script image.
    cursor += static_cast<int>(length);
    return std::string_view(text, static_cast<const char*>(nul) - text);
}

std::string_view SptExec::NextBytes() {
    const uint32_t length = NextRaw();
    ++argIndex;
    if (ctx.faulted) return {};
    if (length > static_cast<uint32_t>(size() - cursor)) {
        Fault("string outside the instruction");
        return {};
    }
    const char* bytes = reinterpret_cast<const char*>(ins + cursor);
    cursor += static_cast<int>(length);
    return std::string_view(bytes, length);
}

void SptExec::Push(int32_t v) {
    if (!ctx.stack.PushInt(v)) Fault("stack full");
}
void SptExec::Push(float v) {
    if (!ctx.stack.PushFloat(v)) Fault("stack full");
}
int32_t SptExec::PopStackInt() {
    int32_t v = 0;
    if (!ctx.stack.PopInt(&v)) Fault("pop from an empty stack");
    return v;
}
float SptExec::PopStackFloat() {
    float v = 0.0f;
    if (!ctx.stack.PopFloat(&v)) Fault("pop from an empty stack");
    return v;
}

// ---------------------------------------------------------------------------
// SptInf

SptInf::SptInf() {
    // The main context heads the ring and is a member, so it is visited first and is not deleted
    // with the others.
    contexts.InitHead(&mainCtx);
    mainCtx.owner = this;
    current = &mainCtx;
}

SptInf::~SptInf() {
    while (!contexts.IsEmpty()) {
        LinkInf<SptBaseInf*>* n = contexts.next;
        n->Unlink();
        MemCtrlInf::Delete(n->item);
    }
}

int SptInf::ExecCommand(SptExec&) {
    return 0;
}
int32_t SptInf::GetIntVar(int) {
    return 0;
}
int32_t* SptInf::RefIntVar(int) {
    return nullptr;
}
float SptInf::GetFloatVar(int) {
    return 0.0f;
}
float* SptInf::RefFloatVar(int) {
    return nullptr;
}

void SptInf::LogFault(SptBaseInf& ctx, const char* what) {
    // Later faults of the same owner stay silent while faultLogged is set. Run calls this before
    // End, which would wipe the function and position printed here.
    if (faultLogged) return;
    faultLogged = true;
    const SptFuncEntry* f = resource != nullptr ? resource->Function(ctx.funcIndex) : nullptr;
    g_log.Printf("script error: %s (%s, %d)\r\n", what, f != nullptr ? f->name : "-", ctx.position);
}

void SptInf::Reset() {
    mainCtx.Reset();
    mainCtx.owner = this;
    current = &mainCtx;
    contexts.item = &mainCtx;
}

void SptInf::FreeAsync() {
    // Contexts are just marked here when a walk is under way, as RunAll still holds pointers to
    // them; its outermost call sweeps them later. The main context is reset in either case.
    for (LinkInf<SptBaseInf*>* n = contexts.next; n != &contexts; n = n->next) {
        n->item->End();
        n->item->dead = true;
    }
    if (walkDepth_ == 0) Sweep();
    Reset();
}

void SptInf::Sweep() {
    for (LinkInf<SptBaseInf*>* n = contexts.next; n != &contexts;) {
        LinkInf<SptBaseInf*>* next = n->next;
        if (n->item->dead) {
            n->Unlink();
            MemCtrlInf::Delete(n->item);
        }
        n = next;
    }
}

int SptInf::StartMain(SptResourceInf* res, int function) {
    resource = res;
    // During a run this restarts the context that is executing, which Run notices by the restart
    // count; outside one, current is the main context.
    current->Start(res != nullptr && res->Function(function) != nullptr ? function : -1);
    return 0;
}

int SptInf::StartMain(SptResourceInf* res, const char* name) {
    return StartMain(res, res != nullptr ? res->FindFunction(name) : -1);
}

int SptInf::RunAll(float step) {
    // A nested run (from an instruction) hands the running context back after it.
    SptBaseInf* const outer = current;
    ++walkDepth_;
    int result = 0;
    LinkInf<SptBaseInf*>* n = &contexts;
    do {
        // Taken before the context runs, so one that it pushes at the front waits for the next
        // walk.
        LinkInf<SptBaseInf*>* next = n->next;
        SptBaseInf* c = n->item;
        if (!c->dead) {
            current = c;
            if (c->Run(step) != 0) {
                if (c == &mainCtx) {
                    result = -1;
                    break;
                }
                // Marked, not deleted: an instruction of an outer walk may still be executing in
                // this context.
                c->dead = true;
            }
        }
        n = next;
    } while (n != &contexts);
    if (--walkDepth_ == 0) {
        current = &mainCtx;
        Sweep();
    } else {
        current = outer;
    }
    return result;
}

int SptInf::StartAsync(int id, int skip, SptExec& x) {
    if (AsyncCount() >= kMaxAsync) {
        x.Fault("too many asynchronous contexts");
        return -1;
    }
    SptBaseInf* c = MemCtrlInf::New<SptBaseInf>(MEM_TAG(SptBaseInf));
    if (c == nullptr) {
        x.ctx.End();
        return -1;
    }
    c->owner = this;
    c->id = id;
    c->rankMask = current->rankMask;
    contexts.PushFront(&c->node);
    return current->CallByName(*c, skip, x);
}

SptBaseInf* SptInf::FindAsync(int id) {
    // Starts at the main context, so -1, the id Reset gives it, finds that one ahead of contexts
    // started without an id.
    LinkInf<SptBaseInf*>* n = &contexts;
    do {
        if (!n->item->dead && n->item->id == id) return n->item;
        n = n->next;
    } while (n != &contexts);
    return nullptr;
}

void SptInf::EndAllAsync() {
    for (LinkInf<SptBaseInf*>* n = contexts.next; n != &contexts; n = n->next) n->item->End();
}

int SptInf::AsyncCount() const {
    int count = 0;
    for (const LinkInf<SptBaseInf*>* n = contexts.next; n != &contexts; n = n->next) {
        // A context that has ended but not been reached by a walk is not yet dead and still counts
        // toward kMaxAsync.
        if (!n->item->dead) ++count;
    }
    return count;
}
