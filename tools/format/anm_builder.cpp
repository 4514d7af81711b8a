/*
 * Builds .anm files in memory: script calls append instructions as encoded words, entries gather
 * sprites, scripts and an image, and the file joins its entries into one byte array. Operands
 * carry their kind and a variable flag, so typed calls can turn an integer literal into the float
 * an instruction takes. Writing has two passes: Layout fixes the offsets, then Build fills the
 * bytes there, so both must agree on sizes. Jumps name labels that are looked up only when the
 * script's bytes are written, so a label may come after its jump.
 */
#include "tools/format/anm_builder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <stdexcept>

#include "tools/format/image_builder.h"
#include "tools/format/le_bytes.h"

namespace {

constexpr uint32_t kHeaderSize = 0x40;
// The sprite's number (4 bytes) and nine floats (36).
constexpr uint32_t kSpriteRecordSize = 40;
constexpr uint32_t kImageHeadSize = 16;
// Opcode, size, time and variable mask, two bytes each.
constexpr uint32_t kInstrHeadSize = 8;
// The size field has 16 bits and counts the head too: (65535 - 8) / 4 gives 16381 operands, an
// instruction of 65532 bytes.
constexpr size_t kMaxOperands = (0xFFFF - kInstrHeadSize) / 4;
constexpr int kMaskBits = 16;

[[noreturn]] void Fail(const std::string& why) {
    throw std::invalid_argument(why);
}

// Rounds up to a multiple of 4, so 5 becomes 8 and 8 stays. The sum is taken in 64 bits so that an
// oversized offset is caught here instead of wrapping round.
uint32_t Align4(uint64_t n) {
    const uint64_t aligned = (n + 3) & ~uint64_t{3};
    if (aligned > UINT32_MAX) Fail(".anm file larger than 4 GiB");
    return static_cast<uint32_t>(aligned);
}

uint16_t CheckU16(int value, const char* what) {
    if (value < 0 || value > 0xFFFF) Fail(std::string(what) + " does not fit 16 bits unsigned");
    return static_cast<uint16_t>(value);
}

int16_t CheckI16(int value, const char* what) {
    if (value < INT16_MIN || value > INT16_MAX) {
        Fail(std::string(what) + " does not fit 16 bits signed");
    }
    return static_cast<int16_t>(value);
}

std::vector<AnmOperand> AsFloats(std::initializer_list<AnmOperand> operands) {
    std::vector<AnmOperand> out;
    for (const AnmOperand& o : operands) out.push_back(o.AsFloat());
    return out;
}

std::vector<AnmOperand> AsInts(std::initializer_list<AnmOperand> operands) {
    std::vector<AnmOperand> out;
    for (const AnmOperand& o : operands) out.push_back(o.AsInt());
    return out;
}

}  // namespace

// --- AnmOperand ---

AnmOperand AnmOperand::IntVar(int id) {
    // The id is held as the value itself; only the flag, which Op turns into a mask bit, tells it
    // from a literal.
    AnmOperand o(id);
    o.var_ = true;
    return o;
}

// The id is kept as a float, so the written word holds the float pattern of the id, not its
// integer bits.
AnmOperand AnmOperand::FloatVar(int id) {
    AnmOperand o(static_cast<float>(id));
    o.var_ = true;
    return o;
}

// The word as it goes into the file: integer 1 gives 0x00000001, float 1.0 gives 0x3F800000.
uint32_t AnmOperand::Bits() const {
    return kind_ == Kind::Int ? static_cast<uint32_t>(int_) : std::bit_cast<uint32_t>(float_);
}

// A variable stays a variable and keeps its id; a literal is converted, so 3 becomes 3.0.
AnmOperand AnmOperand::AsFloat() const {
    if (kind_ == Kind::Float) return *this;
    return var_ ? FloatVar(int_) : AnmOperand(static_cast<float>(int_));
}

AnmOperand AnmOperand::AsInt() const {
    if (kind_ == Kind::Int) return *this;
    // A float literal is refused even when it is whole, rather than silently cut to an integer; a
    // float variable passes, as its id converts back.
    if (!var_) Fail("float literal " + std::to_string(float_) + " given for an integer operand");
    return IntVar(static_cast<int>(float_));
}

// --- AnmScript ---

AnmScript& AnmScript::Append(Instr instr) {
    if (instr.words.size() > kMaxOperands) Fail("instruction has too many operands");
    // Keeps the byte offset of the next instruction, which Label records and Bytes sizes its
    // buffer by. It counts the real words, whatever size Raw was told to write.
    size_ += kInstrHeadSize + 4 * static_cast<uint32_t>(instr.words.size());
    instrs_.push_back(std::move(instr));
    return *this;
}

AnmScript& AnmScript::Op(int16_t opcode, int16_t time, std::vector<AnmOperand> operands) {
    Instr instr{opcode, time, 0, {}, std::nullopt, -1, {}};
    for (size_t i = 0; i < operands.size(); ++i) {
        if (operands[i].isVar()) {
            // The mask has one bit per operand: variables at 0 and 2 give mask 5. Later operands
            // may still be literals.
            if (i >= kMaskBits) Fail("only operands 0..15 can name variables");
            instr.mask |= static_cast<uint16_t>(1u << i);
        }
        instr.words.push_back(operands[i].Bits());
    }
    return Append(std::move(instr));
}

// Takes the mask and words as given, with no operand conversion. A given size replaces only the
// number in the instruction's head; offsets still follow the real word count.
AnmScript& AnmScript::Raw(int16_t opcode, int16_t time, uint16_t mask, std::vector<uint32_t> words,
                          std::optional<uint16_t> size) {
    return Append(Instr{opcode, time, mask, std::move(words), size, -1, {}});
}

AnmScript& AnmScript::InterruptLabel(int16_t time, int n) {
    return Op(5, time, {n});
}

AnmScript& AnmScript::Delay(int16_t time, AnmOperand frames) {
    return Op(6, time, {frames.AsInt()});
}

AnmScript& AnmScript::Label(const std::string& name) {
    // Marks the place of the next instruction appended, in bytes from the script's start: after
    // one instruction with two operands that is 16. A label placed last points at the end marker
    // that Bytes adds.
    if (!labels_.emplace(name, size_).second) Fail("label \"" + name + "\" placed twice");
    return *this;
}

AnmScript& AnmScript::Jump(int16_t time, const std::string& label, int targetTime) {
    return Jump(200, time, {}, label, targetTime);
}

AnmScript& AnmScript::Loop(int16_t time, AnmOperand counter, const std::string& label,
                           int targetTime) {
    return Jump(201, time, {counter.AsInt()}, label, targetTime);
}

AnmScript& AnmScript::Branch(int16_t opcode, int16_t time, AnmOperand a, AnmOperand b,
                             const std::string& label, int targetTime) {
    if (opcode < 202 || opcode > 213) Fail("compare-and-jump opcodes are 202..213");
    // Odd opcodes compare floats and even ones integers, so both sides are brought to that kind; a
    // float literal under an even opcode throws.
    const bool floats = opcode % 2 == 1;
    return Jump(opcode, time, {floats ? a.AsFloat() : a.AsInt(), floats ? b.AsFloat() : b.AsInt()},
                label, targetTime);
}

// The shared form of the jumps: the leading operands, then the target's offset, then the target
// time. The target word is 0 for now, and its index is remembered so that Bytes can put the offset
// in; it is 0 for the plain jump, 1 for the loop and 2 for the comparisons.
AnmScript& AnmScript::Jump(int16_t opcode, int16_t time, std::vector<AnmOperand> leading,
                           const std::string& label, int targetTime) {
    const int labelWord = static_cast<int>(leading.size());
    leading.push_back(0);
    leading.push_back(targetTime);
    Op(opcode, time, std::move(leading));
    instrs_.back().labelWord = labelWord;
    instrs_.back().label = label;
    return *this;
}

AnmScript& AnmScript::SetInt(int16_t time, AnmOperand dest, AnmOperand value) {
    // The destination goes through the same conversion as the value and keeps its variable flag,
    // so a float variable given here is written with its integer id.
    return Op(100, time, AsInts({dest, value}));
}

AnmScript& AnmScript::SetFloat(int16_t time, AnmOperand dest, AnmOperand value) {
    return Op(101, time, AsFloats({dest, value}));
}

AnmScript& AnmScript::Sprite(int16_t time, AnmOperand n) {
    return Op(300, time, {n.AsInt()});
}

AnmScript& AnmScript::Pos(int16_t time, AnmOperand x, AnmOperand y, AnmOperand z) {
    return Op(400, time, AsFloats({x, y, z}));
}

AnmScript& AnmScript::Rotate(int16_t time, AnmOperand x, AnmOperand y, AnmOperand z) {
    return Op(401, time, AsFloats({x, y, z}));
}

AnmScript& AnmScript::Scale(int16_t time, AnmOperand x, AnmOperand y) {
    return Op(402, time, AsFloats({x, y}));
}

AnmScript& AnmScript::Alpha(int16_t time, AnmOperand a) {
    return Op(403, time, {a.AsInt()});
}

AnmScript& AnmScript::Color(int16_t time, AnmOperand r, AnmOperand g, AnmOperand b) {
    return Op(404, time, AsInts({r, g, b}));
}

// Splits 0xRRGGBB into its parts: 0x50C060 gives 80, 192, 96. Bits above the low 24 are ignored.
AnmScript& AnmScript::Tint(int16_t time, uint32_t rgb) {
    return Color(time, static_cast<int>((rgb >> 16) & 0xFFu), static_cast<int>((rgb >> 8) & 0xFFu),
                 static_cast<int>(rgb & 0xFFu));
}

AnmScript& AnmScript::MoveTo(int16_t time, AnmOperand frames, int mode, AnmOperand x, AnmOperand y,
                             AnmOperand z) {
    return Op(407, time, {frames.AsInt(), mode, x.AsFloat(), y.AsFloat(), z.AsFloat()});
}

AnmScript& AnmScript::FadeTo(int16_t time, AnmOperand frames, int mode, AnmOperand a) {
    return Op(409, time, {frames.AsInt(), mode, a.AsInt()});
}

AnmScript& AnmScript::ScaleTo(int16_t time, AnmOperand frames, int mode, AnmOperand x,
                              AnmOperand y) {
    return Op(412, time, {frames.AsInt(), mode, x.AsFloat(), y.AsFloat()});
}

AnmScript& AnmScript::RotateSpeed(int16_t time, AnmOperand x, AnmOperand y, AnmOperand z) {
    return Op(415, time, AsFloats({x, y, z}));
}

AnmScript& AnmScript::Child(int16_t time, AnmOperand script) {
    return Op(500, time, {script.AsInt()});
}

AnmScript& AnmScript::Shape(int16_t time, int opcode, std::vector<AnmOperand> operands) {
    // The operand kinds of 600..634: f float, i int.
    static constexpr const char* kKinds[35] = {
        "i",    "i",     "i",     "ff",    "fi",  "fi", "ff",  "ff",  "ff",  "i",   "i",   "ffi",
        "ff",   "ff",    "ff",    "ffi",   "ffi", "fi", "",    "fi",  "ffi", "ffi", "ffi", "fffi",
        "fffi", "ffffi", "ffffi", "ffffi", "fi",  "fi", "ffi", "ffi", "ffi", "i",   "f"};
    // An opcode outside the table gets an empty kind list, so its operands go out as the caller
    // typed them.
    const char* kinds = opcode >= 600 && opcode <= 634 ? kKinds[opcode - 600] : "";
    // Operands beyond the listed kinds are left alone too. For 611, "ffi", the integers 32, 32, 8
    // become 32.0, 32.0 and 8.
    for (size_t k = 0; k < operands.size() && kinds[k] != '\0'; ++k) {
        operands[k] = kinds[k] == 'f' ? operands[k].AsFloat() : operands[k].AsInt();
    }
    return Op(static_cast<int16_t>(opcode), time, std::move(operands));
}

// Throws for a name that was never placed; as Bytes is the caller, a mistyped label shows up when
// the file is built, not at the jump.
uint32_t AnmScript::OffsetOf(const std::string& label) const {
    const auto it = labels_.find(label);
    if (it == labels_.end()) Fail("unknown label \"" + label + "\"");
    return it->second;
}

std::vector<uint8_t> AnmScript::Bytes() const {
    // Room for the instructions plus the end marker's head, the same sum Layout reserves for the
    // script.
    std::vector<uint8_t> out(size_ + kInstrHeadSize);
    size_t at = 0;
    auto head = [&](int16_t opcode, uint16_t size, int16_t time, uint16_t mask) {
        PutU16(out, at, static_cast<uint16_t>(opcode));
        PutU16(out, at + 2, size);
        PutU16(out, at + 4, static_cast<uint16_t>(time));
        PutU16(out, at + 6, mask);
        at += kInstrHeadSize;
    };
    for (const Instr& instr : instrs_) {
        const auto realSize = static_cast<uint16_t>(kInstrHeadSize + 4 * instr.words.size());
        head(instr.opcode, instr.size.value_or(realSize), instr.time, instr.mask);
        for (size_t i = 0; i < instr.words.size(); ++i) {
            // A labelWord of -1 matches no index, so instructions without a label keep all their
            // words.
            const bool isTarget = static_cast<int>(i) == instr.labelWord;
            PutU32(out, at, isTarget ? OffsetOf(instr.label) : instr.words[i]);
            at += 4;
        }
    }
    // The end marker: opcode -1 with no operands. It is not counted in size_, so more instructions
    // can be appended after a call.
    head(-1, kInstrHeadSize, 0, 0);
    return out;
}

// --- AnmEntry ---

AnmEntry AnmEntry::Embedded(const plat::Image& image) {
    // The texture takes exactly the picture's size, and the picture is stored as PNG.
    return Embedded(EncodePng(image), image.width, image.height);
}

AnmEntry AnmEntry::Embedded(std::vector<uint8_t> png, int width, int height) {
    AnmEntry e;
    // The size is the caller's word, not read from the PNG. It is checked both as unsigned for the
    // texture and as signed for the image, so neither side can exceed 32767.
    e.width = CheckU16(width, "texture width");
    e.height = CheckU16(height, "texture height");
    e.image = std::move(png);
    e.imageWidth = CheckI16(width, "image width");
    e.imageHeight = CheckI16(height, "image height");
    return e;
}

AnmEntry AnmEntry::RenderTarget(int width, int height, std::string name) {
    // A Dynamic entry with the default format; note that the name moves from last argument to
    // first.
    return Dynamic(std::move(name), width, height);
}

AnmEntry AnmEntry::Dynamic(std::string name, int width, int height, uint16_t format) {
    AnmEntry e = ImageFile(std::move(name), width, height);
    e.format = format;
    return e;
}

AnmEntry AnmEntry::ImageFile(std::string name, int width, int height) {
    AnmEntry e;
    e.name = std::move(name);
    // With this off and no image bytes, Layout reserves no image block and the entry carries only
    // the name and size.
    e.embedded = false;
    e.width = CheckU16(width, "texture width");
    e.height = CheckU16(height, "texture height");
    return e;
}

int AnmEntry::AddSprite(const AnmSprite& sprite) {
    sprites.push_back(sprite);
    // The index counts within this entry; scripts need the number across the file, which
    // SpriteNumber gives.
    return static_cast<int>(sprites.size()) - 1;
}

int AnmEntry::AddSprite(float x, float y, float w, float h) {
    AnmSprite s;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    return AddSprite(s);
}

// Cells go row by row, so column c of row r is first + r * cols + c: with 4 columns, column 2 of
// row 1 is first + 6. Returns the first cell's index.
int AnmEntry::AddSpriteGrid(int cols, int rows, float cellW, float cellH, float x0, float y0) {
    const int first = static_cast<int>(sprites.size());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) AddSprite(x0 + c * cellW, y0 + r * cellH, cellW, cellH);
    }
    return first;
}

int AnmEntry::AddScript(AnmScript script) {
    scripts.push_back(std::move(script));
    return static_cast<int>(scripts.size()) - 1;
}

// --- AnmFile ---

int AnmFile::Add(AnmEntry entry) {
    entries.push_back(std::move(entry));
    return static_cast<int>(entries.size()) - 1;
}

// Numbers run on through the entries in order: after entries with 1 and 6 sprites, sprite 0 of
// entry 2 is number 7. Sprites added later to an earlier entry shift the result, so fill the
// earlier entries first. Neither k nor the entry's own index is checked.
int AnmFile::SpriteNumber(int entry, int k) const {
    int n = 0;
    for (int e = 0; e < entry; ++e) n += static_cast<int>(entries.at(e).sprites.size());
    return n + k;
}

int AnmFile::ScriptNumber(int entry, int k) const {
    int n = 0;
    for (int e = 0; e < entry; ++e) n += static_cast<int>(entries.at(e).scripts.size());
    return n + k;
}

// Places each entry as header, sprite offsets, script table, sprite records, name, image, scripts.
// An entry's start counts from the file's start, all its other offsets from the entry. With one
// sprite, one script and an empty name, the script table is at 68, the sprite record at 76, the
// name at 116 and the image at 120.
std::vector<AnmEntryLayout> AnmFile::Layout() const {
    std::vector<AnmEntryLayout> out;
    uint64_t start = 0;
    int sprites = 0;
    int scripts = 0;
    for (const AnmEntry& e : entries) {
        // Build writes both counts into 16-bit fields, where a larger one would be cut.
        if (e.sprites.size() > 0xFFFF) Fail("more than 65535 sprites in one entry");
        if (e.scripts.size() > 0xFFFF) Fail("more than 65535 scripts in one entry");
        AnmEntryLayout l;
        l.start = Align4(start);
        l.firstSprite = sprites;
        l.firstScript = scripts;
        l.scriptTable = kHeaderSize + 4 * static_cast<uint32_t>(e.sprites.size());
        uint64_t at = l.scriptTable + 8 * static_cast<uint64_t>(e.scripts.size());
        for (size_t k = 0; k < e.sprites.size(); ++k) {
            l.sprites.push_back(Align4(at));
            at = l.sprites.back() + kSpriteRecordSize;
        }
        l.name = Align4(at);
        // One byte more than the name, for its closing zero.
        at = l.name + e.name.size() + 1;
        // An entry marked embedded gets an image head even when its image is empty.
        if (e.embedded || !e.image.empty()) {
            l.image = Align4(at);
            at = l.image + uint64_t{kImageHeadSize} + e.image.size();
        }
        for (const AnmScript& s : e.scripts) {
            l.scripts.push_back(Align4(at));
            at = l.scripts.back() + uint64_t{s.Here()} + kInstrHeadSize;
        }
        l.size = Align4(at);
        start = uint64_t{l.start} + l.size;
        sprites += static_cast<int>(e.sprites.size());
        scripts += static_cast<int>(e.scripts.size());
        out.push_back(std::move(l));
    }
    Align4(start);  // the whole file stays within 32-bit offsets
    return out;
}

std::vector<uint8_t> AnmFile::Build() const {
    const std::vector<AnmEntryLayout> layout = Layout();
    if (layout.empty()) return {};
    // Starts zeroed, and Build relies on it: padding, header fields it does not set and the zero
    // after each name are never written.
    std::vector<uint8_t> out(layout.back().start + layout.back().size);
    for (size_t i = 0; i < entries.size(); ++i) {
        const AnmEntry& e = entries[i];
        const AnmEntryLayout& l = layout[i];
        const size_t base = l.start;
        const bool last = i + 1 == entries.size();

        PutU32(out, base + 0x00, e.version);
        PutU16(out, base + 0x04, static_cast<uint16_t>(e.sprites.size()));
        PutU16(out, base + 0x06, static_cast<uint16_t>(e.scripts.size()));
        PutU16(out, base + 0x0a, e.width);
        PutU16(out, base + 0x0c, e.height);
        PutU16(out, base + 0x0e, e.format);
        PutU32(out, base + 0x10, l.name);
        PutU16(out, base + 0x14, static_cast<uint16_t>(e.fileX));
        PutU16(out, base + 0x16, static_cast<uint16_t>(e.fileY));
        PutU32(out, base + 0x1c, l.image);
        out[base + 0x20] = e.embedded ? 1 : 0;
        out[base + 0x22] = e.scale ? 1 : 0;
        // The distance to the next entry, counted from this one's start; 0 ends the chain.
        PutU32(out, base + 0x24, last ? 0 : l.size);
        // Unless set, the limits are the texture's own size.
        PutU16(out, base + 0x28, e.limitWidth.value_or(e.width));
        PutU16(out, base + 0x2a, e.limitHeight.value_or(e.height));

        for (size_t k = 0; k < e.sprites.size(); ++k) {
            PutU32(out, base + kHeaderSize + 4 * k, l.sprites[k]);
            const AnmSprite& s = e.sprites[k];
            const size_t at = base + l.sprites[k];
            // Not read by the loader; the sprite's number keeps dumps readable.
            PutU32(out, at, static_cast<uint32_t>(l.firstSprite + k));
            const float values[9] = {s.x,      s.y,           s.w,           s.h,       s.pivotX,
                                     s.pivotY, s.sizeFactorX, s.sizeFactorY, s.rotation};
            for (int v = 0; v < 9; ++v) PutF32(out, at + 4 + 4 * v, values[v]);
        }

        for (size_t k = 0; k < e.scripts.size(); ++k) {
            // Each table row pairs the script's number across the file with its offset in this
            // entry.
            PutU32(out, base + l.scriptTable + 8 * k, static_cast<uint32_t>(l.firstScript + k));
            PutU32(out, base + l.scriptTable + 8 * k + 4, l.scripts[k]);
            const std::vector<uint8_t> bytes = e.scripts[k].Bytes();
            std::copy(bytes.begin(), bytes.end(), out.begin() + base + l.scripts[k]);
        }

        std::copy(e.name.begin(), e.name.end(), out.begin() + base + l.name);

        // Offset 0 is the header's own place, so it can stand for no image. The first 8 bytes of
        // the image head stay zero.
        if (l.image != 0) {
            const size_t at = base + l.image;
            PutU16(out, at + 8, static_cast<uint16_t>(e.imageWidth));
            PutU16(out, at + 10, static_cast<uint16_t>(e.imageHeight));
            PutU32(out, at + 12, static_cast<uint32_t>(e.image.size()));
            std::copy(e.image.begin(), e.image.end(), out.begin() + at + kImageHeadSize);
        }
    }
    return out;
}
