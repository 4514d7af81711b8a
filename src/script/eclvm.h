// The script machine: an owner (SptInf) runs a main context and any number of
// asynchronous contexts (SptBaseInf), each a coroutine with its own position,
// clock, typed operand stack with frames of locals, and float interpolators
// bound to script variables. Once per frame the owner runs every context: a
// context executes every instruction its clock has reached, then its clock
// advances by the step.
//
// Instructions are walked in place in the loaded image. A script fault (a bad
// operand, an empty stack, a write without an address, a jump out of the
// function, too many instructions in one run) ends that context only, logged
// once per owner; nothing a file holds can crash the program or loop forever
// inside one frame.
//
// Opcodes 0-97 go through one dispatch table (SptSetOp). The machine registers
// the opcodes bound to contexts itself: 0, 1, 10-24, 30, 31, 40, 41. The core
// instruction set registers the rest in SptRegisterCoreOps. Every opcode
// without a handler, every negative one and every one above 97 goes to the
// owner's ExecCommand.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/link.h"
#include "script/ecl_format.h"
#include "sprite/interp.h"

class SptResourceInf;
class SptInf;
class SptBaseInf;
class SptExec;

// How an instruction ends.
enum class SptEnd : int {
    Drop,      // apply the instruction's stack drop, then the next instruction
    Next,      // the next instruction, no drop
    Continue,  // the handler has moved the position; test that instruction's time
    Stop,      // stop this context for the frame; the same instruction runs next frame
    End,       // the context ends
    Retest,    // back to the time test with the current position at once
};

using SptOpFunc = SptEnd (*)(SptExec& x);

// Handler of opcode 0..97 (null: the owner's ExecCommand).
void SptSetOp(int opcode, SptOpFunc func);
SptOpFunc SptGetOp(int opcode);
// Defined by the core instruction set: registers opcodes 42-97.
void SptRegisterCoreOps();

// The operand stack: bytes addressed like 32-bit words. Tagged entries are a
// tag word and a value word; frame records are raw words. Every access is
// checked; a failed one answers false and changes nothing.
class SptStack {
  public:
    static constexpr int kMaxBytes = 64 * 1024;

    void Reset();  // empty, room for 256 words

    bool PushRaw(uint32_t word);
    bool PopRaw(uint32_t* word);
    bool PushInt(int32_t v);
    bool PushFloat(float v);
    // Pop or peek with a wanted type; the other type is converted (float to
    // int truncates).
    bool PopInt(int32_t* v);
    bool PopFloat(float* v);
    // slot: 1 is the top entry, 2 the one below ...
    bool PeekInt(int slot, int32_t* v) const;
    bool PeekFloat(int slot, float* v) const;
    // Removes bytes from the top (an instruction's stack drop).
    bool Drop(int bytes);

    // 0, or -1 when sp + n would reach the frame limit (nothing changes).
    int EnterFrame(int n);
    bool LeaveFrame();

    // A 32-bit word at an absolute byte offset; the write grows the array.
    bool ReadWord(int64_t at, uint32_t* word) const;
    bool WriteWord(int64_t at, uint32_t word);
    // Address of the word at an absolute byte offset inside the array, or null.
    uint8_t* WordAt(int64_t at);

    int sp = 0;  // bytes in use
    int fp = 0;  // where the current frame's locals begin
    std::vector<uint8_t> bytes;

  private:
    bool Grow(int64_t end);
};

// A float interpolation bound to a script variable: argument 1 of the
// instruction that started it, resolved again every frame with locals taken
// from the frame position saved at the start.
struct SptInterpRecord {
    Interp<float> interp{};
    int framePos = 0;
    int funcIndex = -1;
    int position = -1;
};

// One context.
class SptBaseInf {
  public:
    static constexpr int kMaxInterps = 64;

    SptBaseInf();
    SptBaseInf(const SptBaseInf&) = delete;  // linked through its own node
    SptBaseInf& operator=(const SptBaseInf&) = delete;

    // Clock 0, no position, id -1, flags and user word 0, no interpolators,
    // an empty stack; owner and rank mask stay.
    void Reset();
    // -1 when it has no position or has just ended, else 0.
    int Run(float step);
    // The current instruction, or null.
    const uint8_t* Instruction() const;
    // Ends the context (position and function index -1).
    void End();
    bool HasPosition() const { return funcIndex >= 0 && position >= 0; }
    // Moves to the start of a function with clock 0 (a restart).
    void Start(int function);

    // The call of the current instruction x (argument 0 the name field) on
    // target (this context or a new one): the values after the first `skip`
    // arguments are popped from this context and become the callee's first
    // locals. 0, or -1 when the name is unknown (this context then ends).
    int CallByName(SptBaseInf& target, int skip, SptExec& x);
    // Interpolator record of a slot, growing the array; null for a slot
    // outside 0..kMaxInterps-1.
    SptInterpRecord* InterpSlot(int slot);

    float clock = 0.0f;
    int funcIndex = -1;
    int position = -1;
    SptStack stack;
    int id = -1;
    SptInf* owner = nullptr;
    int32_t userWord = 0;
    uint8_t rankMask = ecl::kRankAll;
    std::vector<SptInterpRecord> interps;
    uint32_t flags = 0;

    // Machine bookkeeping.
    LinkInf<SptBaseInf*> node;
    uint32_t restarts = 0;  // bumped by every restart, so a run notices it
    bool faulted = false;
    bool dead = false;  // freed while a walk runs; unlinked after it

  private:
    void StepInterps();
};

// The instruction being executed and its operands. Argument i of an
// instruction without a string operand is the word at byte 16 + 4 i; a cursor
// (Next*, String) reads arguments in order across string fields. Reads out of
// the instruction, of the stack or of the frame mark a fault and answer 0; a
// write address is never null (a fault gets a dummy word).
class SptExec {
  public:
    SptExec(SptBaseInf& ctx, const uint8_t* ins);

    SptBaseInf& ctx;
    SptInf& owner;
    const uint8_t* ins;

    int32_t time() const { return ecl::ReadI32(ins + ecl::kInsOffTime); }
    int opcode() const { return static_cast<int16_t>(ecl::Read16(ins + ecl::kInsOffOpcode)); }
    int size() const { return ecl::Read16(ins + ecl::kInsOffSize); }
    uint16_t mask() const { return ecl::Read16(ins + ecl::kInsOffMask); }
    int argc() const { return ins[ecl::kInsOffArgc]; }
    int drop() const { return ins[ecl::kInsOffDrop]; }

    // Argument i by index (peek reading: a stack slot stays).
    int32_t Int(int i);
    float Float(int i);
    // Pop reading: a stack-slot operand removes the top entry.
    int32_t PopInt(int i);
    float PopFloat(int i);
    // Write addresses of variable arguments. A local's address points into the
    // stack array: valid until the next push.
    int32_t* IntVar(int i);
    float* FloatVar(int i);
    // The raw word of argument i (plain values such as jump distances).
    uint32_t Raw(int i);
    // A raw word read as argument i under its mask bit (peek reading).
    int32_t IntOf(uint32_t raw, int i);
    float FloatOf(uint32_t raw, int i);

    // Cursor: the byte offset of the next argument and its logical number.
    int cursor = ecl::kInsHeadSize;
    int argIndex = 0;
    uint32_t NextRaw();  // a word; the logical number does not advance
    int32_t NextInt();
    float NextFloat();
    int32_t NextPopInt();
    float NextPopFloat();
    int32_t* NextIntVar();
    float* NextFloatVar();
    // A string field (u32 length L, then L bytes holding a NUL): the text up to
    // the NUL; a fault gives an empty text.
    std::string_view NextString();
    // A string field's bytes whole (scrambled names may hold zeros); empty on
    // a fault.
    std::string_view NextBytes();

    // Marks a script fault (the context ends after this instruction).
    void Fault(const char* what);

    // Typed stack of the running context, faults marked.
    void Push(int32_t v);
    void Push(float v);
    int32_t PopStackInt();
    float PopStackFloat();

  private:
    int32_t ReadInt(uint32_t raw, bool var, bool pop);
    float ReadFloat(uint32_t raw, bool var, bool pop);
    int32_t* RefInt(uint32_t raw, bool var);
    float* RefFloat(uint32_t raw, bool var);
    bool IsVar(int i) const { return i < ecl::kMaskBits && (mask() >> i) & 1u; }
    bool ArgWord(int offset, uint32_t* word);
    uint32_t sinkWord_ = 0;
};

// The owner of a main context and its asynchronous contexts.
class SptInf {
  public:
    // Instructions one run of a context may execute; more is a fault.
    static constexpr int kRunBudget = 1 << 15;

    SptInf();
    virtual ~SptInf();
    SptInf(const SptInf&) = delete;
    SptInf& operator=(const SptInf&) = delete;

    // Instructions the machine does not implement: 0 next (with the stack
    // drop), -1 stop this context for the frame, 1 test the same instruction
    // again (after the owner restarted the context).
    virtual int ExecCommand(SptExec& x);
    // Owner variables (ids below -100 for reading; any negative id for the
    // addresses). No address: null.
    virtual int32_t GetIntVar(int id);
    virtual int32_t* RefIntVar(int id);
    virtual float GetFloatVar(int id);
    virtual float* RefFloatVar(int id);

    // The main context back to its reset state; current = main.
    void Reset();
    // Ends every asynchronous context; inside a run they are freed after it.
    void FreeAsync();
    // Sets the resource and starts the current context at a function; an
    // unknown name leaves it without a position. Answers 0.
    int StartMain(SptResourceInf* res, int function);
    int StartMain(SptResourceInf* res, const char* name);
    // Runs every context once; -1 when the main context has ended.
    int RunAll(float step);
    // Starts an asynchronous context with the function named by the current
    // instruction (its first `skip` arguments after the name are not passed).
    int StartAsync(int id, int skip, SptExec& x);
    // First context with the id, from the main context on; null when none.
    SptBaseInf* FindAsync(int id);
    // Every asynchronous context loses its position (removed at its next run).
    void EndAllAsync();
    // Number of asynchronous contexts still linked.
    int AsyncCount() const;
    // Writes the first script fault of this owner to the run log.
    void LogFault(SptBaseInf& ctx, const char* what);

    SptBaseInf* current = nullptr;
    SptBaseInf mainCtx;
    SptResourceInf* resource = nullptr;
    LinkInf<SptBaseInf*> contexts;  // head holds the main context, newest async next
    bool faultLogged = false;

  private:
    void Sweep();
    int walkDepth_ = 0;
};
