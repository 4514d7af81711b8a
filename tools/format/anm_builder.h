// Builds animation files (.anm) in code, byte for byte: the write direction of
// the sprite engine's loader, for the tests and the demo data.
//
// A file is a chain of entries. Each entry is laid out as
//   0x00  header (64 bytes; every offset in it is relative to the entry start)
//   0x40  sprite offset table (u32 per sprite)
//         script table (u32 script number, u32 offset, per script)
//         sprite records (40 bytes each)
//         texture name (zero-terminated)
//         embedded image block (16-byte head, then the image file), if any
//         scripts, one after another
// with every part starting on a 4-byte boundary. The next entry starts right
// after the last part of the one before (the link at 0x24 is that distance).
// Misuse (an unknown jump label, a count or size that does not fit its field)
// throws std::invalid_argument.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx.h"

// One 32-bit instruction operand: an integer or a float, either literal or
// naming a variable (its mask bit is then set). A variable id is stored as an
// integer in an integer operand and as a float value in a float operand.
class AnmOperand {
  public:
    enum class Kind : uint8_t { Int, Float };

    AnmOperand(int value) : kind_(Kind::Int), int_(value) {}
    AnmOperand(float value) : kind_(Kind::Float), float_(value) {}
    AnmOperand(double value) : kind_(Kind::Float), float_(static_cast<float>(value)) {}

    static AnmOperand IntVar(int id);
    static AnmOperand FloatVar(int id);

    Kind kind() const { return kind_; }
    bool isVar() const { return var_; }
    // The 32 bits as stored in the instruction.
    uint32_t Bits() const;

    // The same operand in a float slot: an integer literal becomes its float
    // value, an integer variable the float form of its id.
    AnmOperand AsFloat() const;
    // The same operand in an integer slot; a float literal is refused (it is
    // almost always a slip), a float variable keeps its id.
    AnmOperand AsInt() const;

  private:
    Kind kind_;
    bool var_ = false;
    int32_t int_ = 0;
    float float_ = 0;
};

// The instructions of one script. Instructions are appended in order; each is
// opcode (i16), size (u16), time (i16), operand mask (u16), then the operands.
// Bytes() appends the end marker (opcode -1, time 0) itself.
//
// Typed helpers put each operand into its slot's type (see AnmOperand::AsFloat
// and AsInt), so Pos(0, 100, 50) writes floats. Op() and Raw() write operands
// exactly as given.
class AnmScript {
  public:
    // Operands that name variables; usable wherever an operand goes.
    static AnmOperand Var(int id) { return AnmOperand::IntVar(id); }
    static AnmOperand FloatVar(int id) { return AnmOperand::FloatVar(id); }

    // Any instruction; the mask comes from the operands.
    AnmScript& Op(int16_t opcode, int16_t time, std::vector<AnmOperand> operands = {});
    // Any instruction from raw words and mask. `size` overrides the size field
    // (the stream still holds 8 + 4 * words bytes), for scripts that must be
    // malformed.
    AnmScript& Raw(int16_t opcode, int16_t time, uint16_t mask, std::vector<uint32_t> words,
                   std::optional<uint16_t> size = std::nullopt);

    // Control.
    AnmScript& End(int16_t time = 0) { return Op(-1, time); }
    AnmScript& Delete(int16_t time = 0) { return Op(1, time); }
    AnmScript& Stay(int16_t time = 0) { return Op(2, time); }
    AnmScript& Wait(int16_t time = 0) { return Op(3, time); }
    AnmScript& WaitHidden(int16_t time = 0) { return Op(4, time); }
    // Handler entry for interrupt n (-1: every interrupt without its own label).
    AnmScript& InterruptLabel(int16_t time, int n);
    AnmScript& Delay(int16_t time, AnmOperand frames);
    AnmScript& Return(int16_t time = 0) { return Op(7, time); }

    // Jump targets: Label names the byte offset of the next instruction
    // appended. Jumps may refer to labels placed before or after them.
    AnmScript& Label(const std::string& name);
    // 200: go to the label with the script timer set to targetTime.
    AnmScript& Jump(int16_t time, const std::string& label, int targetTime);
    // 201: decrement the counter variable; jump while it stays above 0. The
    // counter is written as given: pass Var(id).
    AnmScript& Loop(int16_t time, AnmOperand counter, const std::string& label, int targetTime);
    // 202..213: compare a with b (odd opcodes compare floats) and jump when true.
    AnmScript& Branch(int16_t opcode, int16_t time, AnmOperand a, AnmOperand b,
                      const std::string& label, int targetTime);
    // Any jump-like instruction: the leading operands as given, then the
    // label's offset and targetTime.
    AnmScript& Jump(int16_t opcode, int16_t time, std::vector<AnmOperand> leading,
                    const std::string& label, int targetTime);

    // Arithmetic.
    AnmScript& SetInt(int16_t time, AnmOperand dest, AnmOperand value);    // 100
    AnmScript& SetFloat(int16_t time, AnmOperand dest, AnmOperand value);  // 101

    // The sprite.
    AnmScript& Sprite(int16_t time, AnmOperand n);  // 300
    AnmScript& RenderType(int16_t time, int type) { return Op(302, time, {type}); }
    AnmScript& BlendMode(int16_t time, int mode) { return Op(303, time, {mode}); }
    AnmScript& Layer(int16_t time, int layer) { return Op(304, time, {layer}); }
    AnmScript& Show(int16_t time = 0) { return Op(316, time); }
    AnmScript& Hide(int16_t time = 0) { return Op(317, time); }
    AnmScript& Pos(int16_t time, AnmOperand x, AnmOperand y, AnmOperand z = 0);  // 400
    AnmScript& Rotate(int16_t time, AnmOperand x, AnmOperand y, AnmOperand z);   // 401
    AnmScript& Scale(int16_t time, AnmOperand x, AnmOperand y);                  // 402
    AnmScript& Alpha(int16_t time, AnmOperand a);                                // 403
    AnmScript& Color(int16_t time, AnmOperand r, AnmOperand g, AnmOperand b);    // 404
    AnmScript& Tint(int16_t time, uint32_t rgb);  // 404 from an 0xRRGGBB word
    AnmScript& MoveTo(int16_t time, AnmOperand frames, int mode, AnmOperand x, AnmOperand y,
                      AnmOperand z = 0);                                         // 407
    AnmScript& FadeTo(int16_t time, AnmOperand frames, int mode, AnmOperand a);  // 409
    AnmScript& ScaleTo(int16_t time, AnmOperand frames, int mode, AnmOperand x,
                       AnmOperand y);                                                // 412
    AnmScript& RotateSpeed(int16_t time, AnmOperand x, AnmOperand y, AnmOperand z);  // 415
    AnmScript& Child(int16_t time, AnmOperand script);                               // 500
    // 600-634: a shape, its operands in the instruction's order, each written
    // as the instruction reads it (sizes, radii and angles floats, counts ints).
    AnmScript& Shape(int16_t time, int opcode, std::vector<AnmOperand> operands = {});

    // Byte offset of a label placed so far; of the next instruction (Here).
    uint32_t OffsetOf(const std::string& label) const;
    uint32_t Here() const { return size_; }
    size_t InstructionCount() const { return instrs_.size(); }

    // The encoded stream, end marker included.
    std::vector<uint8_t> Bytes() const;

  private:
    struct Instr {
        int16_t opcode;
        int16_t time;
        uint16_t mask;
        std::vector<uint32_t> words;
        std::optional<uint16_t> size;
        int labelWord = -1;  // the word that receives the label's offset
        std::string label;
    };
    AnmScript& Append(Instr instr);

    std::vector<Instr> instrs_;
    std::map<std::string, uint32_t> labels_;
    uint32_t size_ = 0;
};

// One sprite rectangle in declared texture units, with the five values the
// renderer takes as they stand.
struct AnmSprite {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    float pivotX = 0;
    float pivotY = 0;
    float sizeFactorX = 1;  // the quad's corners are multiplied by these
    float sizeFactorY = 1;
    float rotation = 0;  // radians
};

// One entry: a texture, the rectangles cut from it and the scripts using them.
struct AnmEntry {
    uint32_t version = 8;
    uint16_t width = 0;  // declared size: the unit of the rectangles
    uint16_t height = 0;
    uint16_t format = 1;  // 0 = the loader picks, 1..8 = A8R8G8B8
    // "@R..." = back-buffer-sized render target, "@..." = blank dynamic
    // texture, anything else = image file (unused when embedded).
    std::string name = "embedded.png";
    bool embedded = true;
    // The image block is written when embedded or when image bytes are given.
    std::vector<uint8_t> image;  // an image file (PNG)
    int16_t imageWidth = 0;
    int16_t imageHeight = 0;
    bool scale = false;  // smaller textures below render scale 2
    int16_t fileX = 0;   // area taken from an image file
    int16_t fileY = 0;
    std::optional<uint16_t> limitWidth;  // default: the declared size
    std::optional<uint16_t> limitHeight;
    std::vector<AnmSprite> sprites;
    std::vector<AnmScript> scripts;

    // An embedded PNG of the image; the declared size is the image's size.
    static AnmEntry Embedded(const plat::Image& image);
    static AnmEntry Embedded(std::vector<uint8_t> png, int width, int height);
    static AnmEntry RenderTarget(int width = 640, int height = 480, std::string name = "@R");
    static AnmEntry Dynamic(std::string name, int width, int height, uint16_t format = 1);
    // A texture read from an image file on disk.
    static AnmEntry ImageFile(std::string name, int width, int height);

    // Index within this entry.
    int AddSprite(const AnmSprite& sprite);
    int AddSprite(float x, float y, float w, float h);
    // cols x rows rectangles of cellW x cellH from (x0, y0), row by row;
    // answers the index of the first.
    int AddSpriteGrid(int cols, int rows, float cellW, float cellH, float x0 = 0, float y0 = 0);
    int AddScript(AnmScript script);
};

// Where the parts of one entry landed. Offsets are relative to the entry start
// except `start`.
struct AnmEntryLayout {
    uint32_t start = 0;  // in the file
    uint32_t size = 0;   // up to the next entry
    uint32_t scriptTable = 0;
    std::vector<uint32_t> sprites;  // the 40-byte records
    uint32_t name = 0;
    uint32_t image = 0;             // image block; 0 when there is none
    std::vector<uint32_t> scripts;  // first instructions
    int firstSprite = 0;            // numbering across the file
    int firstScript = 0;
};

class AnmFile {
  public:
    std::vector<AnmEntry> entries;

    // Index of the entry.
    int Add(AnmEntry entry);
    // Number across the file of sprite or script k of entry e.
    int SpriteNumber(int entry, int k) const;
    int ScriptNumber(int entry, int k) const;

    std::vector<AnmEntryLayout> Layout() const;
    std::vector<uint8_t> Build() const;
};
