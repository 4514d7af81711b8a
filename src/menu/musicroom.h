// The music room's tracks from "musiccmt_tr.txt": per track the music file,
// its title and eight comment lines; row i plays under heard mark i.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/thread.h"

struct MusicCommentTable {
    static constexpr int kTracks = 32;
    static constexpr int kCommentLines = 8;
    static constexpr size_t kFileBytes = 63;   // longest stored text, terminator aside
    static constexpr size_t kTextBytes = 65;
    static constexpr const char* kFile = "musiccmt_tr.txt";

    int count = 0;
    std::string files[kTracks];
    std::string titles[kTracks];
    std::string comments[kTracks][kCommentLines];

    // The file's code page 932 text over an empty table.
    void Parse(const uint8_t* data, size_t size);
    // Reads the file from the archive; a missing one leaves the table empty
    // and logs it.
    void Load();
};

// The room's state in the title task.
struct MusicRoomInf {
    static constexpr int kRows = 10;
    static constexpr int kWarningLines = 8;
    static constexpr const char* kWarning[kWarningLines] = {
        "　",
        "　　＊＊選択した曲はまだゲーム中で再生されていません＊＊",
        " ",
        "　　　　曲のコメントがネタバレになる恐れがあります。",
        "　　　　　　　　　それでも再生しますか？",
        "　",
        "　　　再生したい方は、もう一度決定ボタンを押してください。",
        "　　　再生したくない方は、カーソルを移動してください。",
    };

    MusicCommentTable table;
    int shownLines = 0;
    int selected = 0;
    int warning = 0;
    int listTop = 0;
    std::atomic<bool> loaded{false};
    ThreadInf loader;

    // The list top that keeps `cursor` within the ten shown rows.
    static int ScrollTop(int top, int cursor);
};
