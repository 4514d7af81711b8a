// Builds dialogue files (.msg) in code: the write direction of the game's
// loader, for the tests and the demo data. Texts are given plain (code page
// 932) and stored scrambled with the game's own constants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/msg_format.h"

// The instructions of one script, appended in order.
class MsgScript {
  public:
    // Any instruction with raw argument bytes.
    MsgScript& Raw(uint16_t time, uint8_t opcode, std::vector<uint8_t> args = {});
    // Integer or float arguments at +4, +8.
    MsgScript& Op(uint16_t time, uint8_t opcode, std::vector<int32_t> args = {});
    MsgScript& OpF(uint16_t time, uint8_t opcode, std::vector<float> args);
    // A text instruction (15, 16, 17): the text, its terminator, scrambled.
    MsgScript& Text(uint16_t time, uint8_t opcode, const std::string& text);
    MsgScript& End(uint16_t time = 0) { return Op(time, msgfmt::kEnd); }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

// Scripts numbered from 0 in the order added; the table is written first.
class MsgFile {
  public:
    MsgFile& Add(MsgScript script);
    std::vector<uint8_t> Build() const;

  private:
    std::vector<MsgScript> scripts_;
};
