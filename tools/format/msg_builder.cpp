/*
 * Encodes instructions as a four-byte head plus arguments, and joins finished scripts behind a
 * table of offsets. Op, OpF and Text turn their arguments into bytes and pass them to Raw, which
 * writes the head.
 */
#include "tools/format/msg_builder.h"

#include <cstring>
#include <stdexcept>

#include "tools/format/le_bytes.h"

MsgScript& MsgScript::Raw(uint16_t time, uint8_t opcode, std::vector<uint8_t> args) {
    // The head holds the length in one byte, so Op and OpF can take at most 63 values (252 bytes).
    // The check comes before the first push, so a refused call leaves the script unchanged.
    if (args.size() > 255) throw std::invalid_argument("instruction arguments over 255 bytes");
    bytes_.push_back(static_cast<uint8_t>(time));
    bytes_.push_back(static_cast<uint8_t>(time >> 8));
    bytes_.push_back(opcode);
    bytes_.push_back(static_cast<uint8_t>(args.size()));
    bytes_.insert(bytes_.end(), args.begin(), args.end());
    return *this;
}

MsgScript& MsgScript::Op(uint16_t time, uint8_t opcode, std::vector<int32_t> args) {
    std::vector<uint8_t> raw;
    for (int32_t a : args) AppendU32(raw, static_cast<uint32_t>(a));
    return Raw(time, opcode, std::move(raw));
}

MsgScript& MsgScript::OpF(uint16_t time, uint8_t opcode, std::vector<float> args) {
    std::vector<uint8_t> raw;
    for (float a : args) {
        uint32_t bits;
        std::memcpy(&bits, &a, sizeof bits);
        AppendU32(raw, bits);
    }
    return Raw(time, opcode, std::move(raw));
}

MsgScript& MsgScript::Text(uint16_t time, uint8_t opcode, const std::string& text) {
    std::vector<uint8_t> raw(text.begin(), text.end());
    raw.push_back(0);
    // The terminator is already in the buffer, so it is scrambled and counted with the text.
    msgfmt::ScrambleText(raw.data(), raw.size());
    return Raw(time, opcode, std::move(raw));
}

MsgFile& MsgFile::Add(MsgScript script) {
    scripts_.push_back(std::move(script));
    return *this;
}

std::vector<uint8_t> MsgFile::Build() const {
    std::vector<uint8_t> out;
    // Offsets count from the start of the file. The loop writes 8 bytes per entry, which
    // kEntrySize must match: two scripts, the first of 12 bytes, start at 16 and 28.
    uint32_t offset = static_cast<uint32_t>(scripts_.size() * msgfmt::kEntrySize);
    for (const MsgScript& s : scripts_) {
        AppendU32(out, 0);
        AppendU32(out, offset);
        offset += static_cast<uint32_t>(s.Bytes().size());
    }
    for (const MsgScript& s : scripts_) out.insert(out.end(), s.Bytes().begin(), s.Bytes().end());
    return out;
}
