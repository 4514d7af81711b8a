/*
 * Turns the stone text file into a table of names and description lines. The raw bytes are first
 * stripped to plain lines, then an "@KEY" line selects a text index and the lines after it fill
 * that entry until the next "@" line, a line starting with a backslash or the end. Text is kept as
 * code page 932 bytes, so cutting has to respect two-byte characters.
 */
#include "menu/stonetext.h"

#include <cstring>

namespace {

constexpr const char* kCharas[] = {"AOZEL", "VELKIN"};
constexpr const char* kPositions[] = {"MAIN", "WIDE", "NARROW", "SUB"};
constexpr const char* kStones[] = {"RED",     "RED2",   "BLUE",   "BLUE2", "YELLOW",
                                   "YELLOW2", "GREEN",  "GREEN2", "COMMON"};

bool IsLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace

std::string textTableText(const uint8_t* data, size_t size) {
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\r' && data[i] != '\f') text.push_back(static_cast<char>(data[i]));
    }
    return text;
}

bool textTableNextLine(const std::string& text, size_t& at, std::string& line) {
    if (at >= text.size()) return false;
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    line.assign(text, at, end - at);
    at = end + 1;
    return true;
}

std::string cp932Cut(const std::string& s, size_t limit) {
    size_t i = 0;
    while (i < s.size()) {
        // A lead byte counts as two bytes, so a pair is taken whole or not at all: one plain byte
        // followed by a pair, cut to 2, keeps only the first byte. A lone lead byte at the end can
        // push i one past the size, hence the min below.
        const size_t len = IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1;
        if (i + len > limit) break;
        i += len;
    }
    return s.substr(0, std::min(i, s.size()));
}

int StoneTextInf::KeyIndex(const std::string& key) {
    for (int c = 0; c < 2; ++c) {
        for (int p = 0; p < 4; ++p) {
            // The loops visit the same 2 x 4 x 9 names that the table has entries for, but Index
            // takes the stone before the position, so the argument order differs from the order in
            // the key.
            for (int s = 0; s < 9; ++s) {
                const std::string name =
                    std::string(kCharas[c]) + "_" + kPositions[p] + "_" + kStones[s];
                if (name == key) return Index(c, s, p);
            }
        }
    }
    return -1;
}

void StoneTextInf::Parse(const uint8_t* data, size_t size) {
    const std::string text = textTableText(data, size);
    size_t at = 0;
    std::string line;
    bool pending = false;  // `line` holds an "@" line not acted on yet
    // When pending is set the next line is not read, because the inner loop has already consumed
    // the "@" line that ended the previous entry.
    while (pending || textTableNextLine(text, at, line)) {
        pending = false;
        if (!line.empty() && line[0] == '\\') return;
        if (line.empty() || line[0] != '@') continue;
        const int index = KeyIndex(line.substr(1));
        if (index < 0) continue;  // its lines are skipped as non-"@" lines
        // Undoes Index: 50 is character 1, stone 3 (14 / 4) and position 2, the key
        // VELKIN_NARROW_BLUE2.
        const int chara = index / 36, stone = index % 36 / 4, position = index % 4;
        // Only a MAIN entry has a name line, directly after its key. It is copied to all four
        // positions of that stone, so the other entries start with their description.
        if (position == 0) {
            std::string name;
            textTableNextLine(text, at, name);
            name = cp932Cut(name, kLineBytes);
            for (int p = 0; p < 4; ++p) names[Index(chara, stone, p)] = name;
        }
        for (std::string& l : lines[index]) l.clear();
        int stored = 0;
        while (textTableNextLine(text, at, line)) {
            if (!line.empty() && line[0] == '\\') return;
            if (!line.empty() && line[0] == '@') {
                pending = true;
                break;
            }
            if (line.empty() || line[0] == '#') continue;
            // Lines beyond the fifth are still read, to reach the next key, but dropped.
            if (stored < kLines) lines[index][stored++] = cp932Cut(line, kLineBytes);
        }
    }
}

const std::string& StoneTextInf::GetName(int id) const {
    static const std::string empty;
    // 4 * id is Index(0, id, 0), so the name comes from the first character's MAIN entry.
    return id >= 0 && id < 9 ? names[4 * id] : empty;
}
