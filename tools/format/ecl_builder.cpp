/*
 * Encodes script functions into instruction bytes and joins them into one file image. Typed calls
 * turn their operands into argument bytes, a variable mask and an argument count, then pass
 * through Append, which adds the head and extends the function's code. Jumps are stored with a
 * zero distance and a note of where they start; Bytes fills the distances in on a copy, so labels
 * may come after the jumps that use them. EclFile::Build then writes the header, extra block,
 * offset table, names and functions, and FunctionOffset repeats that size arithmetic.
 */
#include "tools/format/ecl_builder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "tools/format/le_bytes.h"

namespace {

// Copies the representation rather than converting the value: 1.0f gives 0x3F800000, not 1.
uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
void PutName(std::vector<uint8_t>& out, const std::string& name) {
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
}
// Alignment is counted from `from`, not from the start of the buffer, so a field can be padded to
// its own length wherever it lands.
void Pad4(std::vector<uint8_t>& out, size_t from) {
    while ((out.size() - from) % 4 != 0) out.push_back(0);
}

}  // namespace

EclOperand EclOperand::IntVar(int id) {
    EclOperand op(id);
    op.var_ = true;
    return op;
}

EclOperand EclOperand::FloatVar(int id) {
    EclOperand op(static_cast<float>(id));
    op.var_ = true;
    return op;
}

uint32_t EclOperand::Bits() const {
    return float_ ? FloatBits(flt_) : static_cast<uint32_t>(int_);
}

std::vector<uint8_t> eclStringField(const std::string& text) {
    std::vector<uint8_t> out;
    // Counts the NUL, then rounds up to a multiple of 4: "abc" takes 4 bytes, "abcd" takes 8. It
    // must agree with what PutName and Pad4 append below.
    const size_t length = (text.size() + 1 + 3) / 4 * 4;
    AppendU32(out, static_cast<uint32_t>(length));
    const size_t start = out.size();
    PutName(out, text);
    Pad4(out, start);
    return out;
}

std::vector<uint8_t> eclScrambledField(const std::string& text) {
    std::vector<uint8_t> out = eclStringField(text);
    // Skips the four length bytes, which stay readable; the NUL and padding are scrambled along
    // with the text.
    ecl::ScrambleName(out.data() + 4, out.size() - 4);
    return out;
}

// Every instruction is written here. A given `size` changes only the stored field; the bytes
// appended are still the head plus all of `args`.
EclFunction& EclFunction::Append(int16_t opcode, int32_t time, uint16_t mask, uint8_t argc,
                                 const std::vector<uint8_t>& args, std::optional<uint16_t> size,
                                 EclOpts opts) {
    const size_t whole = ecl::kInsHeadSize + args.size();
    // Checks the real length even when `size` overrides the field.
    if (whole > std::numeric_limits<uint16_t>::max()) {
        throw std::invalid_argument("instruction too large");
    }
    AppendU32(code_, static_cast<uint32_t>(time));
    AppendU16(code_, static_cast<uint16_t>(opcode));
    AppendU16(code_, size.value_or(static_cast<uint16_t>(whole)));
    AppendU16(code_, mask);
    code_.push_back(opts.rank);
    code_.push_back(argc);
    code_.push_back(opts.drop);
    // Three zero bytes complete the head: 4 + 2 + 2 + 2 + 1 + 1 + 1 + 3 = 16.
    code_.insert(code_.end(), 3, 0);
    code_.insert(code_.end(), args.begin(), args.end());
    return *this;
}

EclFunction& EclFunction::Op(int16_t opcode, int32_t time, std::vector<EclOperand> args,
                             EclOpts opts) {
    if (args.size() > 255) throw std::invalid_argument("too many arguments");
    uint16_t mask = 0;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].isVar()) {
            // Only variables are limited by the mask width; literals may follow up to the 255
            // arguments the count byte holds. With variables at arguments 0 and 2 the mask is 1 +
            // 4 = 5.
            if (i >= ecl::kMaskBits) throw std::invalid_argument("variable beyond argument 15");
            mask |= static_cast<uint16_t>(1u << i);
        }
        AppendU32(bytes, args[i].Bits());
    }
    return Append(opcode, time, mask, static_cast<uint8_t>(args.size()), bytes, std::nullopt, opts);
}

EclFunction& EclFunction::Raw(int16_t opcode, int32_t time, uint16_t mask,
                              std::vector<uint32_t> words, std::optional<uint16_t> size,
                              std::optional<uint8_t> argc, EclOpts opts) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words) AppendU32(bytes, w);
    return Append(opcode, time, mask, argc.value_or(static_cast<uint8_t>(words.size())), bytes,
                  size, opts);
}

EclFunction& EclFunction::OpString(int16_t opcode, int32_t time, std::vector<EclOperand> before,
                                   const std::string& text, std::vector<EclOperand> after,
                                   EclOpts opts) {
    uint16_t mask = 0;
    std::vector<uint8_t> bytes;
    int index = 0;
    auto put = [&](const EclOperand& op) {
        if (op.isVar()) {
            if (index >= ecl::kMaskBits) throw std::invalid_argument("variable beyond argument 15");
            mask |= static_cast<uint16_t>(1u << index);
        }
        AppendU32(bytes, op.Bits());
        ++index;
    };
    for (const EclOperand& op : before) put(op);
    const std::vector<uint8_t> field = eclStringField(text);
    bytes.insert(bytes.end(), field.begin(), field.end());
    // The string takes one argument number, and so one mask bit, however many bytes it fills. With
    // one operand before it, the first operand after it is argument 2.
    ++index;
    for (const EclOperand& op : after) put(op);
    return Append(opcode, time, mask, static_cast<uint8_t>(index), bytes, std::nullopt, opts);
}

EclFunction& EclFunction::OpCard(int16_t opcode, int32_t time, EclOperand id, EclOperand frames,
                                 EclOperand record, const std::string& name) {
    uint16_t mask = 0;
    std::vector<uint8_t> bytes;
    int index = 0;
    // The indexes here are 0 to 2, so they need no check against the mask width. The name follows
    // as argument 3, making the count 4.
    for (const EclOperand& op : {id, frames, record}) {
        if (op.isVar()) mask |= static_cast<uint16_t>(1u << index);
        AppendU32(bytes, op.Bits());
        ++index;
    }
    const std::vector<uint8_t> field = eclScrambledField(name);
    bytes.insert(bytes.end(), field.begin(), field.end());
    return Append(opcode, time, mask, static_cast<uint8_t>(index + 1), bytes, std::nullopt, {});
}

// The operand's type picks the opcode, for variables as well: a FloatVar selects the float form.
EclFunction& EclFunction::Wait(int32_t time, EclOperand frames) {
    return Op(frames.isFloat() ? ecl::kOpWaitFloat : ecl::kOpWait, time, {frames});
}

// The name is argument 0 and the optional id argument 1, so passed values start at 2 with an id
// and at 1 without (`id` null). Each passed value takes 8 bytes but one argument number: source
// type, destination type, two zero bytes, then the operand.
EclFunction& EclFunction::CallBlock(int16_t opcode, int32_t time, const std::string& name,
                                    const EclOperand* id, const std::vector<EclParam>& params) {
    uint16_t mask = 0;
    std::vector<uint8_t> bytes = eclStringField(name);
    int index = 1;
    if (id) {
        if (id->isVar()) mask |= 1u << index;
        AppendU32(bytes, id->Bits());
        ++index;
    }
    for (const EclParam& p : params) {
        if (p.value.isVar()) {
            if (index >= ecl::kMaskBits) throw std::invalid_argument("variable beyond argument 15");
            mask |= static_cast<uint16_t>(1u << index);
        }
        bytes.push_back(static_cast<uint8_t>(p.src));
        bytes.push_back(static_cast<uint8_t>(p.dst));
        bytes.push_back(0);
        bytes.push_back(0);
        AppendU32(bytes, p.value.Bits());
        ++index;
    }
    if (index > 255) throw std::invalid_argument("too many arguments");
    return Append(opcode, time, mask, static_cast<uint8_t>(index), bytes, std::nullopt, {});
}

EclFunction& EclFunction::Call(int32_t time, const std::string& name,
                               std::vector<EclParam> params) {
    return CallBlock(ecl::kOpCall, time, name, nullptr, params);
}

EclFunction& EclFunction::Async(int32_t time, const std::string& name,
                                std::vector<EclParam> params) {
    return CallBlock(ecl::kOpAsync, time, name, nullptr, params);
}

EclFunction& EclFunction::AsyncId(int32_t time, const std::string& name, EclOperand id,
                                  std::vector<EclParam> params) {
    return CallBlock(ecl::kOpAsyncId, time, name, &id, params);
}

// Placing the same name again moves the label, and every jump to it, including earlier ones, then
// resolves to the last position.
EclFunction& EclFunction::Label(const std::string& name) {
    labels_[name] = Here();
    return *this;
}

EclFunction& EclFunction::JumpOp(int16_t opcode, int32_t time, const std::string& label,
                                 int32_t targetTime) {
    // Must run before Op, while Here() is still the start of the jump itself. The 0 passed as
    // argument 0 is overwritten in Bytes.
    fixups_.push_back({Here(), label});
    return Op(opcode, time, {0, targetTime});
}

EclFunction& EclFunction::Jump(int32_t time, const std::string& label, int32_t targetTime) {
    return JumpOp(ecl::kOpJump, time, label, targetTime);
}

EclFunction& EclFunction::JumpIfZero(int32_t time, const std::string& label, int32_t targetTime) {
    return JumpOp(ecl::kOpJumpIfZero, time, label, targetTime);
}

EclFunction& EclFunction::JumpIfNotZero(int32_t time, const std::string& label,
                                        int32_t targetTime) {
    return JumpOp(ecl::kOpJumpIfNotZero, time, label, targetTime);
}

uint32_t EclFunction::OffsetOf(const std::string& label) const {
    auto it = labels_.find(label);
    if (it == labels_.end()) throw std::invalid_argument("unknown label " + label);
    return it->second;
}

// Patches a copy, so code can be appended and Bytes called again. A jump to a label never placed
// throws here, not when the jump is added.
std::vector<uint8_t> EclFunction::Bytes() const {
    std::vector<uint8_t> out = code_;
    for (const Fixup& f : fixups_) {
        // Measured from the start of the jump instruction, and negative for backward jumps: a
        // label at 16 reached from a jump at 48 gives -32. It goes into the first argument,
        // directly after the head.
        const int64_t distance = static_cast<int64_t>(OffsetOf(f.label)) - f.at;
        PutU32(out, f.at + ecl::kInsHeadSize,
               static_cast<uint32_t>(static_cast<int32_t>(distance)));
    }
    return out;
}

// The reference points into a vector, so a later Add may invalidate it; finish one function before
// adding the next. Equal names are not merged.
EclFunction& EclFile::Add(const std::string& name) {
    functions_.emplace_back(name, EclFunction{});
    return functions_.back().second;
}

std::vector<uint8_t> EclFile::ExtraHeader() const {
    // An `extra` that is set wins even when it is empty, and `anims` and `includes` are then
    // ignored.
    if (extra) return *extra;
    std::vector<uint8_t> out;
    if (anims.empty() && includes.empty()) return out;
    out.insert(out.end(), ecl::kAnimMagic, ecl::kAnimMagic + 4);
    // With includes but no animations this section is still written, with a count of 0.
    AppendU32(out, static_cast<uint32_t>(anims.size()));
    for (const std::string& name : anims) PutName(out, name);
    Pad4(out, 0);
    if (!includes.empty()) {
        out.insert(out.end(), ecl::kIncludeMagic, ecl::kIncludeMagic + 4);
        AppendU32(out, static_cast<uint32_t>(includes.size()));
        for (const std::string& name : includes) PutName(out, name);
        Pad4(out, 0);
    }
    return out;
}

// Must follow the same order and padding as Build. The code of functions before k is encoded to
// get its size, so an unresolved label there throws. k equal to the function count gives the end
// of the file.
uint32_t EclFile::FunctionOffset(int k) const {
    size_t at = ecl::kHeaderSize + ExtraHeader().size() + 4 * functions_.size();
    for (const auto& [name, fn] : functions_) at += name.size() + 1;
    at = (at + 3) / 4 * 4;
    for (int i = 0; i < k; ++i) at += ecl::kFuncHeadSize + functions_[i].second.Bytes().size();
    return static_cast<uint32_t>(at);
}

std::vector<uint8_t> EclFile::Build() const {
    const std::vector<uint8_t> extraBlock = ExtraHeader();
    // Both values go into 16-bit header fields, written low byte first below.
    if (extraBlock.size() > std::numeric_limits<uint16_t>::max() ||
        functions_.size() > std::numeric_limits<uint16_t>::max()) {
        throw std::invalid_argument("file too large");
    }
    std::vector<uint8_t> out(ecl::kHeaderSize, 0);
    std::memcpy(out.data(), ecl::kMagic, 4);
    out[ecl::kOffVersion] = static_cast<uint8_t>(version);
    out[ecl::kOffVersion + 1] = static_cast<uint8_t>(version >> 8);
    out[ecl::kOffExtraSize] = static_cast<uint8_t>(extraBlock.size());
    out[ecl::kOffExtraSize + 1] = static_cast<uint8_t>(extraBlock.size() >> 8);
    out[ecl::kOffFuncCount] = static_cast<uint8_t>(functions_.size());
    out[ecl::kOffFuncCount + 1] = static_cast<uint8_t>(functions_.size() >> 8);
    // Sized first and copied into: an insert at the end of the fixed-size
    // header trips a false out-of-bounds warning in GCC 12's optimiser.
    out.resize(ecl::kHeaderSize + extraBlock.size());
    std::copy(extraBlock.begin(), extraBlock.end(), out.begin() + ecl::kHeaderSize);
    const size_t offsets = out.size();
    // Reserves the offset table as zeros, because function positions are known only once the names
    // after it are written and padded.
    out.resize(out.size() + 4 * functions_.size());
    for (const auto& [name, fn] : functions_) PutName(out, name);
    Pad4(out, 0);
    for (size_t k = 0; k < functions_.size(); ++k) {
        // Taken before the head is appended, so the table entry points at the function's head and
        // not at its first instruction.
        PutU32(out, offsets + 4 * k, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), ecl::kFuncHeadSize, 0);
        const std::vector<uint8_t> code = functions_[k].second.Bytes();
        out.insert(out.end(), code.begin(), code.end());
    }
    return out;
}
