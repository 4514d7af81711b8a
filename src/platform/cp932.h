// Code page 932 (Shift-JIS as Windows extends it), the encoding of the game's
// texts, to and from UTF-8. The only place the program converts it.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// A byte sequence that is not code page 932 (or is cut off at the end) gives
// U+FFFD for its first byte and conversion goes on at the next one.
std::string Cp932ToUtf8(std::string_view text);
// A malformed UTF-8 sequence or a character code page 932 lacks gives '?'.
std::string Utf8ToCp932(std::string_view text);

// True for a byte that starts a two-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsCp932LeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The longest prefix of at most `limit` bytes that does not end inside a
// two-byte character.
size_t Cp932Truncate(std::string_view text, size_t limit);

}  // namespace plat
