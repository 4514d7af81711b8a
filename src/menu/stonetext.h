// The stone descriptions of "stonetext.txt": a name and up to five lines per
// (character, stone, position), by text index character * 36 + stone * 4 +
// position. Stone 8 is "same as main" (the COMMON texts).
#pragma once

#include <cstdint>
#include <string>

struct StoneTextInf {
    static constexpr int kTexts = 72;
    static constexpr int kLines = 5;
    static constexpr int kLineBytes = 255;  // a stored line's longest text

    std::string names[kTexts];
    std::string lines[kTexts][kLines];

    // Index of a key "CHARACTER_POSITION_STONE" (exact, upper case), or -1.
    static int KeyIndex(const std::string& key);
    static int Index(int chara, int stone, int position) {
        return chara * 36 + stone * 4 + position;
    }
    // Reads the file's code page 932 text over this table. Unknown keys are
    // skipped with their lines; longer lines are cut on a character boundary.
    void Parse(const uint8_t* data, size_t size);
    // The first character's main name of stone id (what the notices print).
    const std::string& GetName(int id) const;
};

// The text tables' lines: the file without its carriage returns and form
// feeds, and the next line of it from `at` (no newline); false at the end.
std::string textTableText(const uint8_t* data, size_t size);
bool textTableNextLine(const std::string& text, size_t& at, std::string& line);
// s cut to at most `limit` bytes without splitting a two-byte character.
std::string cp932Cut(const std::string& s, size_t limit);
