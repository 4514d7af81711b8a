// Builds compiled script files (.ecl) in code, byte for byte, after the layout
// in script/ecl_format.h: functions by name, instructions with typed operands,
// labels for jumps, calls with passed values, string operands, and the enemy
// extra header (animation names and includes). Misuse (an unknown label, a
// value that does not fit its field) throws std::invalid_argument.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "script/ecl_format.h"

// One 32-bit operand: an int or a float, literal or naming a variable (its mask
// bit is then set). Variables: a local at byte n (Local), a stack entry from
// the top (Stack(1) is the top), an owner variable (id below -100). In a float
// operand a variable is written as the float value of its number.
class EclOperand {
  public:
    EclOperand(int value) : float_(false), int_(value) {}
    EclOperand(float value) : float_(true), flt_(value) {}
    EclOperand(double value) : float_(true), flt_(static_cast<float>(value)) {}

    static EclOperand IntVar(int id);
    static EclOperand FloatVar(int id);
    static EclOperand Local(int byte) { return IntVar(byte); }
    static EclOperand LocalF(int byte) { return FloatVar(byte); }
    static EclOperand Stack(int slot) { return IntVar(-slot); }
    static EclOperand StackF(int slot) { return FloatVar(-slot); }

    bool isFloat() const { return float_; }
    bool isVar() const { return var_; }
    uint32_t Bits() const;

  private:
    bool float_;
    bool var_ = false;
    int32_t int_ = 0;
    float flt_ = 0;
};

// A value passed by a call: the operand, its source type ('i', 'f' or 'g') and
// the type the callee's local receives ('i' or 'f'). By default both types
// follow the operand.
struct EclParam {
    EclParam(EclOperand v) : value(v), src(v.isFloat() ? 'f' : 'i'), dst(src) {}
    EclParam(EclOperand v, char s, char d) : value(v), src(s), dst(d) {}
    EclOperand value;
    char src;
    char dst;
};

// Instruction options beyond the operands.
struct EclOpts {
    uint8_t rank = ecl::kRankAll;
    uint8_t drop = 0;
};

// The instructions of one function, in order.
class EclFunction {
  public:
    // Any instruction; mask and argument count come from the operands.
    EclFunction& Op(int16_t opcode, int32_t time, std::vector<EclOperand> args = {},
                    EclOpts opts = {});
    // Any instruction from raw parts, for malformed scripts. `size` overrides
    // the size field (the stream still holds 16 + 4 * words bytes); `argc`
    // the argument count.
    EclFunction& Raw(int16_t opcode, int32_t time, uint16_t mask, std::vector<uint32_t> words,
                     std::optional<uint16_t> size = std::nullopt,
                     std::optional<uint8_t> argc = std::nullopt, EclOpts opts = {});
    // An instruction with a string operand: `before`, the string field, then
    // `after` (the string counts as one argument).
    // A spell-card instruction: id, frames, boss record, then the scrambled name.
    EclFunction& OpCard(int16_t opcode, int32_t time, EclOperand id, EclOperand frames,
                        EclOperand record, const std::string& name);
    EclFunction& OpString(int16_t opcode, int32_t time, std::vector<EclOperand> before,
                          const std::string& text, std::vector<EclOperand> after = {},
                          EclOpts opts = {});

    // Frames and control.
    EclFunction& Frame(int bytes, int32_t time = 0) {
        return Op(ecl::kOpEnterFrame, time, {bytes});
    }
    EclFunction& LeaveFrame(int32_t time = 0) { return Op(ecl::kOpLeaveFrame, time); }
    EclFunction& Return(int32_t time = 0) { return Op(ecl::kOpReturn, time); }
    EclFunction& End(int32_t time = 0) { return Op(ecl::kOpEnd, time); }
    EclFunction& Nop(int32_t time = 0) { return Op(ecl::kOpNop, time); }
    EclFunction& Wait(int32_t time, EclOperand frames);  // 23 (int) or 24 (float)
    EclFunction& Call(int32_t time, const std::string& name, std::vector<EclParam> params = {});
    EclFunction& Async(int32_t time, const std::string& name, std::vector<EclParam> params = {});
    EclFunction& AsyncId(int32_t time, const std::string& name, EclOperand id,
                         std::vector<EclParam> params = {});
    EclFunction& EndAsync(int32_t time, EclOperand id) { return Op(ecl::kOpEndAsync, time, {id}); }
    EclFunction& EndAllAsync(int32_t time = 0) { return Op(ecl::kOpEndAllAsync, time); }

    // Stack.
    EclFunction& PushInt(int32_t time, EclOperand v) { return Op(ecl::kOpPushInt, time, {v}); }
    EclFunction& PushFloat(int32_t time, EclOperand v) { return Op(ecl::kOpPushFloat, time, {v}); }
    EclFunction& PopInt(int32_t time, EclOperand var) { return Op(ecl::kOpPopInt, time, {var}); }
    EclFunction& PopFloat(int32_t time, EclOperand var) {
        return Op(ecl::kOpPopFloat, time, {var});
    }

    // Jumps: Label names the position of the next instruction appended; a jump
    // goes there with the clock set to targetTime (give it the target's time).
    EclFunction& Label(const std::string& name);
    EclFunction& Jump(int32_t time, const std::string& label, int32_t targetTime);
    EclFunction& JumpIfZero(int32_t time, const std::string& label, int32_t targetTime);
    EclFunction& JumpIfNotZero(int32_t time, const std::string& label, int32_t targetTime);
    // Any jump-like opcode (distance and time as arguments 0 and 1).
    EclFunction& JumpOp(int16_t opcode, int32_t time, const std::string& label, int32_t targetTime);

    // Position of a label placed so far; of the next instruction.
    uint32_t OffsetOf(const std::string& label) const;
    uint32_t Here() const { return static_cast<uint32_t>(code_.size()); }

    // The instructions (labels resolved), without the 16-byte function head.
    std::vector<uint8_t> Bytes() const;

  private:
    struct Fixup {
        uint32_t at;  // the instruction's start
        std::string label;
    };
    EclFunction& Append(int16_t opcode, int32_t time, uint16_t mask, uint8_t argc,
                        const std::vector<uint8_t>& args, std::optional<uint16_t> size,
                        EclOpts opts);
    EclFunction& CallBlock(int16_t opcode, int32_t time, const std::string& name,
                           const EclOperand* id, const std::vector<EclParam>& params);

    std::vector<uint8_t> code_;
    std::vector<Fixup> fixups_;
    std::map<std::string, uint32_t> labels_;
};

// The string field of a name: u32 length (a multiple of 4), then the name, its
// NUL and padding.
std::vector<uint8_t> eclStringField(const std::string& text);
// A string field whose bytes (the text and its padding) are scrambled as the
// spell-card instructions carry their names.
std::vector<uint8_t> eclScrambledField(const std::string& text);

// A whole file. Functions are written in the order added; the loader sorts
// them by name.
class EclFile {
  public:
    EclFunction& Add(const std::string& name);
    // Enemy extra header. Without animation names and includes no block is
    // written (unless `extra` is set).
    std::vector<std::string> anims;
    std::vector<std::string> includes;
    // Writes these bytes as the extra-header block instead.
    std::optional<std::vector<uint8_t>> extra;
    uint16_t version = ecl::kVersion;

    // The enemy extra-header block of anims and includes.
    std::vector<uint8_t> ExtraHeader() const;
    std::vector<uint8_t> Build() const;
    // File offset of function k's head in the last layout.
    uint32_t FunctionOffset(int k) const;

  private:
    std::vector<std::pair<std::string, EclFunction>> functions_;
};
