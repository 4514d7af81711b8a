/*
 * Builds ANM files, scripts and PNG images in memory and compares the resulting bytes with layouts
 * worked out by hand. Reads go through small little-endian helpers, and expected instructions come
 * from a separate encoder, so a mistake in the builder is not repeated on the expecting side. The
 * container tests check header fields, tables, padding and the links between entries. The script
 * tests check operand encoding, variable masks and label offsets. The image tests send generated
 * pictures through the encoder and decoder and then through an entry that embeds one.
 */
#include "tools/format/anm_builder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/format/image_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first: the bytes 34 12 read as 0x1234. at() throws on an offset past the end, so a
// layout that is too short fails the test instead of reading stray memory.
uint16_t U16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
// The same 16 bits read as signed, so FF FF gives -1. WalkToEnd relies on this to recognise the
// end marker.
int16_t I16(const Bytes& b, size_t at) {
    return static_cast<int16_t>(U16(b, at));
}
uint32_t U32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(U16(b, at)) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}
// Reinterprets the stored bits without converting them, so a float written by the builder compares
// exactly, with no tolerance.
float F32(const Bytes& b, size_t at) {
    return std::bit_cast<float>(U32(b, at));
}
uint32_t FBits(float f) {
    return std::bit_cast<uint32_t>(f);
}
// The loop condition goes through at(), so a name without its zero byte ends in an exception
// rather than an endless read.
std::string CString(const Bytes& b, size_t at) {
    std::string s;
    while (b.at(at) != 0) s.push_back(static_cast<char>(b[at++]));
    return s;
}

// The bytes of one instruction, written out independently of the builder.
Bytes Instr(int16_t opcode, uint16_t size, int16_t time, uint16_t mask,
            std::vector<uint32_t> words = {}) {
    // The size is written as given and not counted from `words`. That lets a case state a size
    // that disagrees with the content, as RawWithBrokenSize does with 4 for 16 bytes.
    Bytes out;
    auto put16 = [&](uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    put16(static_cast<uint16_t>(opcode));
    put16(size);
    put16(static_cast<uint16_t>(time));
    put16(mask);
    for (uint32_t w : words) {
        out.insert(out.end(), {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)});
    }
    return out;
}
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// The end marker is a bare head: opcode FF FF, size 08 00, then time and mask of zero. A script's
// Bytes() finishes with it, so expected scripts append it too.
const Bytes kEnd = Instr(-1, 8, 0, 0);

// Follows a script's chain by the size fields the way the interpreter does and
// answers the offset of its end marker (relative to `at`).
size_t WalkToEnd(const Bytes& b, size_t at) {
    size_t off = 0;
    while (I16(b, at + off) != -1) {
        const uint16_t size = U16(b, at + off + 2);
        // EXPECT does not stop the walk, so the return below is needed as well: a size of 0 would
        // leave `off` in place and loop forever. SIZE_MAX matches no offset a test expects.
        EXPECT_GE(size, 8) << "at " << off;
        if (size < 8) return SIZE_MAX;
        off += size;
    }
    // The marker's own size is not used for walking, so it is checked separately here.
    EXPECT_EQ(U16(b, at + off + 2), 8);
    return off;
}

// A record is 40 bytes: the sprite's number, then nine floats from offset 4. That is why two
// records in a row lie 0x28 apart, as 0x50 and 0x78 do below.
void ExpectSprite(const Bytes& b, size_t at, uint32_t number, const AnmSprite& s) {
    EXPECT_EQ(U32(b, at), number);
    const float want[9] = {s.x,      s.y,           s.w,           s.h,       s.pivotX,
                           s.pivotY, s.sizeFactorX, s.sizeFactorY, s.rotation};
    for (int v = 0; v < 9; ++v) EXPECT_EQ(F32(b, at + 4 + 4 * v), want[v]) << "value " << v;
}

}  // namespace

// --- Container layout ---

TEST(AnmFileLayout, OneEmbeddedEntryMatchesTheHandComputedLayout) {
    // Five bytes that are no PNG show that the data is stored as it comes. The odd length also
    // forces padding after the image block.
    AnmEntry e = AnmEntry::Embedded({0xDE, 0xAD, 0xBE, 0xEF, 0x42}, 16, 8);
    e.scale = true;
    e.fileX = 3;
    e.fileY = -2;
    e.AddSprite(0, 0, 8, 8);
    // The five values after the rectangle differ from one another and from the defaults, so a
    // swapped or dropped field shows up.
    const AnmSprite odd{8, 0, 8, 8, 1.5f, -2, 2, 0.5f, 0.25f};
    e.AddSprite(odd);
    e.AddScript(AnmScript().Sprite(0, 1).Stay(5));
    AnmFile file;
    file.Add(e);
    const Bytes b = file.Build();

    // 0x40 sprite table (2), 0x48 script table (1), 0x50 and 0x78 records,
    // 0xA0 name (13 bytes -> 0xB0), 0xB0 image block (16 + 5 -> 0xC8), 0xC8 script.
    ASSERT_EQ(b.size(), 0xE4u);
    EXPECT_EQ(U32(b, 0x00), 8u);
    EXPECT_EQ(U16(b, 0x04), 2);
    EXPECT_EQ(U16(b, 0x06), 1);
    EXPECT_EQ(U16(b, 0x08), 0);
    EXPECT_EQ(U16(b, 0x0a), 16);
    EXPECT_EQ(U16(b, 0x0c), 8);
    EXPECT_EQ(U16(b, 0x0e), 1);
    EXPECT_EQ(U32(b, 0x10), 0xA0u);
    EXPECT_EQ(I16(b, 0x14), 3);
    EXPECT_EQ(I16(b, 0x16), -2);
    EXPECT_EQ(U32(b, 0x18), 0u);
    EXPECT_EQ(U32(b, 0x1c), 0xB0u);
    EXPECT_EQ(b[0x20], 1);
    EXPECT_EQ(b[0x21], 0);
    EXPECT_EQ(b[0x22], 1);
    EXPECT_EQ(b[0x23], 0);
    EXPECT_EQ(U32(b, 0x24), 0u) << "last entry";
    EXPECT_EQ(U16(b, 0x28), 16) << "limits default to the declared size";
    EXPECT_EQ(U16(b, 0x2a), 8);
    for (size_t i = 0x2c; i < 0x40; ++i) EXPECT_EQ(b[i], 0) << i;

    // The sprite table takes 4 bytes per sprite and the script table 8 per script, a number and an
    // offset. Two sprites and one script therefore fill 0x40 to 0x50, where the first record
    // starts.
    EXPECT_EQ(U32(b, 0x40), 0x50u);
    EXPECT_EQ(U32(b, 0x44), 0x78u);
    EXPECT_EQ(U32(b, 0x48), 0u);
    EXPECT_EQ(U32(b, 0x4c), 0xC8u);
    ExpectSprite(b, 0x50, 0, AnmSprite{0, 0, 8, 8});
    ExpectSprite(b, 0x78, 1, odd);
    // Defaults of the five values: centred pivot, full size, no rotation.
    EXPECT_EQ(F32(b, 0x50 + 20), 0.0f);
    EXPECT_EQ(F32(b, 0x50 + 28), 1.0f);
    EXPECT_EQ(F32(b, 0x50 + 32), 1.0f);

    // Twelve characters and the zero byte end at 0xAD. The three bytes up to the next multiple of
    // 4 must be zero.
    EXPECT_EQ(CString(b, 0xA0), "embedded.png");
    for (size_t i = 0xAD; i < 0xB0; ++i) EXPECT_EQ(b[i], 0);

    // The image block has a 16-byte head: eight zero bytes, width, height and the data length. The
    // length is 5, without the three padding bytes that follow the data.
    for (size_t i = 0xB0; i < 0xB8; ++i) EXPECT_EQ(b[i], 0);
    EXPECT_EQ(I16(b, 0xB8), 16);
    EXPECT_EQ(I16(b, 0xBA), 8);
    EXPECT_EQ(U32(b, 0xBC), 5u);
    EXPECT_EQ(Bytes(b.begin() + 0xC0, b.begin() + 0xC5), (Bytes{0xDE, 0xAD, 0xBE, 0xEF, 0x42}));
    for (size_t i = 0xC5; i < 0xC8; ++i) EXPECT_EQ(b[i], 0);

    // Comparing up to b.end() also proves that nothing follows the end marker: 12 + 8 + 8 bytes
    // from 0xC8 reach 0xE4.
    EXPECT_EQ(Bytes(b.begin() + 0xC8, b.end()),
              Concat({Instr(300, 12, 0, 0, {1}), Instr(2, 8, 5, 0), kEnd}));
}

// Offsets inside an entry count from that entry's own start, while sprite and script numbers
// continue through the file. Two entries are the least that can tell these two rules apart.
TEST(AnmFileLayout, SecondEntryIsLinkedAndNumberedAfterTheFirst) {
    AnmFile file;
    AnmEntry first = AnmEntry::Embedded({1, 2, 3, 4}, 4, 4);
    first.name = "a.png";
    first.AddSprite(0, 0, 4, 4);
    first.AddScript(AnmScript().Wait());
    file.Add(first);

    AnmEntry target = AnmEntry::RenderTarget(640, 480);
    target.AddSpriteGrid(2, 1, 320, 480);
    target.AddScript(AnmScript().Sprite(0, 1));
    target.AddScript(AnmScript().Wait());
    // Add answers the index of the new entry, which SpriteNumber and ScriptNumber take as their
    // first argument further down.
    EXPECT_EQ(file.Add(target), 1);
    const Bytes b = file.Build();

    // Entry 0: 0x40 sprite table, 0x44 script table, 0x4C record, 0x74 name
    // ("a.png" -> 0x7C), 0x7C image (16 + 4), 0x90 script (16 bytes): 0xA0 long.
    ASSERT_EQ(b.size(), 0xA0u + 0xD0u);
    EXPECT_EQ(U32(b, 0x24), 0xA0u) << "link is relative to the entry start";
    EXPECT_EQ(U32(b, 0x10), 0x74u);
    EXPECT_EQ(U32(b, 0x1c), 0x7Cu);
    EXPECT_EQ(U32(b, 0x40), 0x4Cu);
    EXPECT_EQ(U32(b, 0x48), 0x90u);
    // The data length is at offset 12 of the image block, here four bytes that need no padding.
    EXPECT_EQ(U32(b, 0x7C + 12), 4u);
    EXPECT_EQ(WalkToEnd(b, 0x90), 8u);

    // Entry 1 at 0xA0: 2 sprites, 2 scripts; records 0x58, 0x80; "@R" at 0xA8;
    // no image block; scripts at 0xAC (20 bytes) and 0xC0 (16 bytes).
    const size_t e1 = 0xA0;
    // Two sprites and two scripts take 8 + 16 bytes of tables, so the records start at 0x40 + 0x18
    // = 0x58. Two records of 40 bytes then end at 0xA8, and "@R" with its zero byte is padded to
    // 0xAC.
    EXPECT_EQ(U32(b, e1 + 0x00), 8u);
    EXPECT_EQ(U16(b, e1 + 0x04), 2);
    EXPECT_EQ(U16(b, e1 + 0x06), 2);
    EXPECT_EQ(U16(b, e1 + 0x0a), 640);
    EXPECT_EQ(U16(b, e1 + 0x0c), 480);
    EXPECT_EQ(U32(b, e1 + 0x10), 0xA8u);
    EXPECT_EQ(CString(b, e1 + 0xA8), "@R");
    EXPECT_EQ(U32(b, e1 + 0x1c), 0u);
    EXPECT_EQ(b[e1 + 0x20], 0);
    EXPECT_EQ(U32(b, e1 + 0x24), 0u);
    EXPECT_EQ(U32(b, e1 + 0x40), 0x58u);
    EXPECT_EQ(U32(b, e1 + 0x44), 0x80u);
    // Numbers run on across entries: sprites 1, 2 and scripts 1, 2.
    ExpectSprite(b, e1 + 0x58, 1, AnmSprite{0, 0, 320, 480});
    ExpectSprite(b, e1 + 0x80, 2, AnmSprite{320, 0, 320, 480});
    EXPECT_EQ(U32(b, e1 + 0x48), 1u);
    EXPECT_EQ(U32(b, e1 + 0x4c), 0xACu);
    EXPECT_EQ(U32(b, e1 + 0x50), 2u);
    EXPECT_EQ(U32(b, e1 + 0x54), 0xC0u);
    EXPECT_EQ(WalkToEnd(b, e1 + 0xAC), 12u);
    EXPECT_EQ(WalkToEnd(b, e1 + 0xC0), 8u);

    EXPECT_EQ(file.SpriteNumber(1, 1), 2);
    EXPECT_EQ(file.ScriptNumber(1, 0), 1);
    // Layout reports the same offsets that the header holds, relative to `start`, and 0 for an
    // entry without an image. The loader tests depend on it to find the bytes they damage.
    const std::vector<AnmEntryLayout> layout = file.Layout();
    ASSERT_EQ(layout.size(), 2u);
    EXPECT_EQ(layout[1].start, 0xA0u);
    EXPECT_EQ(layout[1].size, 0xD0u);
    EXPECT_EQ(layout[1].sprites, (std::vector<uint32_t>{0x58, 0x80}));
    EXPECT_EQ(layout[1].scripts, (std::vector<uint32_t>{0xAC, 0xC0}));
    EXPECT_EQ(layout[1].image, 0u);
    EXPECT_EQ(layout[1].firstSprite, 1);
    EXPECT_EQ(layout[1].firstScript, 1);
}

TEST(AnmFileLayout, TextureKindsSetNameFlagAndImageBlock) {
    struct Case {
        AnmEntry entry;
        const char* name;
        uint8_t embedded;
        bool hasImage;
    };
    AnmEntry file = AnmEntry::ImageFile("tex/pic.png", 64, 32);
    // The entry is changed before it is copied into `cases`, so both the loop and the checks after
    // it see these values.
    file.fileX = 16;
    file.limitWidth = 48;
    const Case cases[] = {
        {AnmEntry::Embedded(SolidImage(2, 2, 0xFF00FF00)), "embedded.png", 1, true},
        {AnmEntry::RenderTarget(), "@R", 0, false},
        {AnmEntry::Dynamic("@text", 256, 128, 0), "@text", 0, false},
        {file, "tex/pic.png", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnmFile f;
        f.Add(c.entry);
        const Bytes b = f.Build();
        // The name is found through its header offset, because the space in front of it depends on
        // the tables and records.
        EXPECT_EQ(CString(b, U32(b, 0x10)), c.name);
        EXPECT_EQ(b[0x20], c.embedded);
        EXPECT_EQ(U32(b, 0x1c) != 0, c.hasImage);
        EXPECT_EQ(U16(b, 0x0a), c.entry.width);
        EXPECT_EQ(U16(b, 0x0e), c.entry.format);
        // Names and images of different lengths must still leave the file a multiple of 4 bytes
        // long.
        EXPECT_EQ(b.size() % 4, 0u);
    }
    AnmFile f;
    f.Add(file);
    const Bytes b = f.Build();
    EXPECT_EQ(I16(b, 0x14), 16);
    // The set limit of 48 replaces the declared width of 64, while the untouched height limit
    // falls back to the declared 32.
    EXPECT_EQ(U16(b, 0x28), 48);
    EXPECT_EQ(U16(b, 0x2a), 32);
}

TEST(AnmFileLayout, NoEntriesGiveNoBytes) {
    EXPECT_TRUE(AnmFile().Build().empty());
}

// --- Instruction encoding ---

namespace {

// One script call or chain and the bytes it should give. The label becomes part of the test name,
// so it may hold only characters that GoogleTest accepts there.
struct EncodeCase {
    const char* label;
    std::function<void(AnmScript&)> build;
    Bytes want;  // without the end marker
};

class AnmScriptEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

// Integer variables, used below in both integer and float slots. The slot decides whether the id
// is stored as an integer or as the bits of a float.
const AnmOperand V0 = AnmScript::Var(10000);
const AnmOperand V1 = AnmScript::Var(10001);

}  // namespace

TEST_P(AnmScriptEncodeTest, WritesHeadOperandsAndMask) {
    AnmScript s;
    GetParam().build(s);
    EXPECT_EQ(s.Bytes(), Concat({GetParam().want, kEnd}));
}

// An instruction's size is 8 for the head plus 4 per operand, so three operands give 20. Mask bit
// n is set when operand n is a variable: Pos(0, 1.5, FloatVar(10004), V1) has variables in places
// 1 and 2 and gives 0b110. Operands are converted to the slot's type, so the integer 100 in a Pos
// is stored as 100.0f and a float variable in a Color as the integer id.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnmScriptEncodeTest,
    ::testing::Values(
        EncodeCase{"Empty", [](AnmScript&) {}, {}},
        EncodeCase{"SpriteLiteral", [](AnmScript& s) { s.Sprite(5, 3); },
                   Instr(300, 12, 5, 0, {3})},
        EncodeCase{"SpriteVariable", [](AnmScript& s) { s.Sprite(0, V1); },
                   Instr(300, 12, 0, 1, {10001})},
        EncodeCase{"NegativeTime", [](AnmScript& s) { s.Delete(-1); }, Instr(1, 8, -1, 0)},
        EncodeCase{"PosIntsBecomeFloats", [](AnmScript& s) { s.Pos(2, 100, -50); },
                   Instr(400, 20, 2, 0, {FBits(100), FBits(-50), FBits(0)})},
        EncodeCase{"FloatSlotsTakeVariablesAsFloatIds",
                   [](AnmScript& s) { s.Pos(0, 1.5, AnmScript::FloatVar(10004), V1); },
                   Instr(400, 20, 0, 0b110, {FBits(1.5f), FBits(10004), FBits(10001)})},
        EncodeCase{"IntSlotsTakeFloatVariablesAsIntIds",
                   [](AnmScript& s) { s.Color(0, 255, AnmScript::FloatVar(10002), 0); },
                   Instr(404, 20, 0, 0b010, {255, 10002, 0})},
        EncodeCase{"OpKeepsOperandTypes",
                   [](AnmScript& s) {
                       // Op has no slot types to convert to, so each operand keeps its own: a
                       // float id, an integer id and a float literal. The first two are variables,
                       // hence mask 0b011.
                       s.Op(113, 7, {AnmScript::FloatVar(10004), V0, 2.5f});
                   },
                   Instr(113, 20, 7, 0b011, {FBits(10004), 10000, FBits(2.5f)})},
        EncodeCase{"MoveTo", [](AnmScript& s) { s.MoveTo(10, 60, 8, 0, 10); },
                   Instr(407, 28, 10, 0, {60, 8, FBits(0), FBits(10), FBits(0)})},
        EncodeCase{"FadeToVariableDuration", [](AnmScript& s) { s.FadeTo(0, V0, 0, 255); },
                   Instr(409, 20, 0, 1, {10000, 0, 255})},
        EncodeCase{"CatchAllLabel", [](AnmScript& s) { s.InterruptLabel(0, -1); },
                   Instr(5, 12, 0, 0, {0xFFFFFFFF})},
        EncodeCase{"ControlSequence",
                   [](AnmScript& s) { s.Sprite(0, 0).Wait().InterruptLabel(0, 1).Delete(); },
                   Concat({Instr(300, 12, 0, 0, {0}), Instr(3, 8, 0, 0), Instr(5, 12, 0, 0, {1}),
                           Instr(1, 8, 0, 0)})},
        EncodeCase{"RawWithBrokenSize",
                   [](AnmScript& s) { s.Raw(0, 3, 0x8000, {1, 2}, uint16_t{4}); },
                   Instr(0, 4, 3, 0x8000, {1, 2})}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return info.param.label; });

TEST(AnmScriptJumps, LabelsResolveToByteOffsetsBothWays) {
    AnmScript s;
    // The offsets on the right are running sums of instruction sizes; a label adds no bytes. "top"
    // is used after it is defined and "out" before, so the chain covers jumps in both directions.
    s.Sprite(0, 0)                                                // 0, 12 bytes
        .Label("top")                                             // 12
        .Pos(0, 0, 0)                                             // 12, 20 bytes
        .Loop(1, AnmScript::Var(10000), "top", 0)                 // 32, 20 bytes
        .Branch(203, 1, AnmScript::FloatVar(10004), 2, "out", 5)  // 52, 24 bytes
        .Jump(2, "top", 1)                                        // 76, 16 bytes
        .Label("out")                                             // 92
        .Delete(3);
    EXPECT_EQ(s.OffsetOf("top"), 12u);
    EXPECT_EQ(s.OffsetOf("out"), 92u);
    EXPECT_EQ(s.Here(), 100u);
    const Bytes b = s.Bytes();
    // The first 32 bytes, the Sprite and the Pos, are left out. Jump targets appear as plain byte
    // offsets, 12 and 92, and set no mask bit; the one bit present belongs to the variable in
    // operand 0.
    EXPECT_EQ(Bytes(b.begin() + 32, b.end()),
              Concat({Instr(201, 20, 1, 0b001, {10000, 12, 0}),
                      Instr(203, 24, 1, 0b001, {FBits(10004), FBits(2), 92, 5}),
                      Instr(200, 16, 2, 0, {12, 1}), Instr(1, 8, 3, 0), kEnd}));
    EXPECT_EQ(WalkToEnd(b, 0), 100u);
}

// A label after the last instruction resolves to 16, the length of the Jump, which is where the
// end marker begins.
TEST(AnmScriptJumps, LabelAtTheEndTargetsTheEndMarker) {
    AnmScript s;
    s.Jump(0, "end", 0).Label("end");
    EXPECT_EQ(s.Bytes(), Concat({Instr(200, 16, 0, 0, {16, 0}), kEnd}));
}

TEST(AnmScriptJumps, MisuseIsRefused) {
    AnmScript unknown;
    // An unknown label is accepted at first because it may still be defined later. The error can
    // come only when the bytes are asked for.
    unknown.Jump(0, "nowhere", 0);
    EXPECT_THROW(unknown.Bytes(), std::invalid_argument);

    AnmScript twice;
    twice.Label("a");
    EXPECT_THROW(twice.Label("a"), std::invalid_argument);

    AnmScript s;
    // The calls on `s` below are refused at once and must leave nothing behind, which the final
    // instruction count of 0 confirms.
    EXPECT_THROW(s.Branch(201, 0, 1, 2, "x", 0), std::invalid_argument);
    EXPECT_THROW(s.Sprite(0, 1.5f), std::invalid_argument) << "float literal in an int slot";
    // The mask has 16 bits, for operands 0 to 15. The variable sits in operand 16, just past them.
    std::vector<AnmOperand> seventeen(17, 0);
    seventeen[16] = AnmScript::Var(10000);
    EXPECT_THROW(s.Op(0, 0, seventeen), std::invalid_argument) << "no mask bit for operand 16";
    // 8 + 4 * 16382 is 65536, one more than the 16-bit size field can hold.
    EXPECT_THROW(s.Op(0, 0, std::vector<AnmOperand>(16382, 0)), std::invalid_argument);
    EXPECT_EQ(s.InstructionCount(), 0u);
}

// --- Images ---

namespace {

struct ImageCase {
    const char* label;
    std::function<plat::Image()> make;
};

class ImagePngRoundTripTest : public ::testing::TestWithParam<ImageCase> {};

}  // namespace

// Pixels are compared with their alpha, and some cases hold colour under an alpha of 0, so the
// round trip must not drop or premultiply it. Encoding twice must give identical bytes, or files
// built from the same input would differ.
TEST_P(ImagePngRoundTripTest, DecodesToTheSamePixelsAndEncodesStably) {
    const plat::Image image = GetParam().make();
    const Bytes png = EncodePng(image);
    // Stops the test before memcmp could read past a shorter result.
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(EncodePng(image), png);
    const std::optional<plat::Image> back = DecodePng(png);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, image.width);
    EXPECT_EQ(back->height, image.height);
    EXPECT_EQ(back->pixels, image.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Generators, ImagePngRoundTripTest,
    ::testing::Values(
        ImageCase{"Solid", [] { return SolidImage(3, 2, 0x80FF4020); }},
        ImageCase{
            "Horizontal",
            [] { return GradientImage(7, 3, 0xFF000000, 0x00FFFFFF, GradientDir::Horizontal); }},
        ImageCase{
            "Vertical",
            [] { return GradientImage(2, 9, 0xFF102030, 0xFFF0E0D0, GradientDir::Vertical); }},
        ImageCase{"Checker", [] { return CheckerImage(9, 5, 2, 0xFFFFFFFF, 0x00000000); }},
        ImageCase{"Glyphs", [] { return GlyphSheetImage(4, 3, 8, 6, 0xFFFFFFFF, 0x00000000); }}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return info.param.label; });

TEST(ImageBuilder, GradientsRunChannelByChannelFromEdgeToEdge) {
    // Five columns make four steps, so column 2 is halfway. Red 255 / 2 is 127.5 and rounds up to
    // 0x80; green 0x80 and blue 0x40 halve exactly.
    const plat::Image h = GradientImage(5, 2, 0xFF000000, 0xFFFF8040, GradientDir::Horizontal);
    EXPECT_EQ(h.At(0, 1), 0xFF000000u);
    EXPECT_EQ(h.At(2, 1), 0xFF804020u);
    EXPECT_EQ(h.At(4, 0), 0xFFFF8040u);
    const plat::Image v = GradientImage(2, 3, 0x00000000, 0xFE000000, GradientDir::Vertical);
    EXPECT_EQ(v.At(1, 0), 0x00000000u);
    EXPECT_EQ(v.At(1, 1), 0x7F000000u);
    EXPECT_EQ(v.At(0, 2), 0xFE000000u);
    // A single pixel has no distance between its edges and takes the first colour.
    EXPECT_EQ(GradientImage(1, 1, 0x11223344, 0xFFFFFFFF, GradientDir::Horizontal).At(0, 0),
              0x11223344u);
}

TEST(ImageBuilder, CheckerStartsWithTheFirstColour) {
    // Cells are two pixels wide and the colours are the plain values 1 and 2. The sum of x / 2 and
    // y / 2 decides: (2, 0) gives 1, odd, the second colour; (4, 4) gives 4, even, the first.
    const plat::Image c = CheckerImage(5, 5, 2, 1, 2);
    EXPECT_EQ(c.At(0, 0), 1u);
    EXPECT_EQ(c.At(1, 1), 1u);
    EXPECT_EQ(c.At(2, 0), 2u);
    EXPECT_EQ(c.At(0, 2), 2u);
    EXPECT_EQ(c.At(4, 4), 1u);
}

// Reads the pattern back out of the pixels and compares it with GlyphCellBits. A cell of 11 x 8
// has a one-pixel border around nine blocks of 3 x 2, and block n stands for bit n.
TEST(ImageBuilder, GlyphCellsCarryTheirOwnBlockPattern) {
    const int cols = 5, rows = 4, cw = 11, ch = 8;
    const plat::Image sheet = GlyphSheetImage(cols, rows, cw, ch, 0xFFFFFFFF, 0);
    for (int cell = 0; cell < cols * rows; ++cell) {
        const int left = (cell % cols) * cw;
        const int top = (cell / cols) * ch;
        uint32_t bits = 0;
        // Blocks run left to right, then down. The sampled columns are 1, 4 and 7 within the inner
        // area and the sampled rows 1, 3 and 5, one point in each block.
        for (int block = 0; block < 9; ++block) {
            // Centre of the block within the 9 x 6 inner area.
            const int x = left + 1 + (9 * (block % 3) + 4) / 3;
            const int y = top + 1 + (6 * (block / 3) + 3) / 3;
            if (sheet.At(x, y) == 0xFFFFFFFFu) bits |= 1u << block;
        }
        EXPECT_EQ(bits, GlyphCellBits(cell)) << "cell " << cell;
        for (int x = left; x < left + cw; ++x) {
            EXPECT_EQ(sheet.At(x, top), 0u);
            EXPECT_EQ(sheet.At(x, top + ch - 1), 0u);
        }
    }
    // A width of 4 leaves 2 pixels inside the border for three columns of blocks.
    EXPECT_THROW(GlyphSheetImage(1, 1, 4, 8), std::invalid_argument);
    // 32 * 16 is 512 cells, as many as nine bits have values when the empty pattern is counted.
    EXPECT_THROW(GlyphSheetImage(32, 16, 8, 8), std::invalid_argument);
}

// Bad input gives an empty optional and no exception: nothing at all, bytes without the signature,
// and a real PNG cut in half, which still starts correctly.
TEST(ImageBuilder, DecodeRefusesBytesThatAreNoImage) {
    EXPECT_FALSE(DecodePng({}).has_value());
    EXPECT_FALSE(DecodePng({'n', 'o', 'p', 'e'}).has_value());
    Bytes cut = EncodePng(SolidImage(4, 4, 0xFFFFFFFF));
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(DecodePng(cut).has_value());
}

TEST(AnmEntryImage, EmbeddedImageDeclaresItsSizeAndDecodesBack) {
    const plat::Image image = CheckerImage(6, 4, 1, 0xFF0000FF, 0xFFFFFF00);
    AnmEntry e = AnmEntry::Embedded(image);
    EXPECT_EQ(e.width, 6);
    EXPECT_EQ(e.height, 4);
    AnmFile f;
    f.Add(e);
    const Bytes b = f.Build();
    // The header's offset serves directly as a file position because the first entry starts at 0.
    const size_t block = U32(b, 0x1c);
    EXPECT_EQ(I16(b, block + 8), 6);
    EXPECT_EQ(I16(b, block + 10), 4);
    // Skips the 16-byte head and takes as many bytes as its length field says, so padding after
    // the data does not reach the decoder.
    const Bytes png(b.begin() + block + 16, b.begin() + block + 16 + U32(b, block + 12));
    const std::optional<plat::Image> back = DecodePng(png);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->pixels, image.pixels);
}
