/*
 * Loads, repairs, holds and saves the settings record and compares the result byte for byte with a
 * 176-byte image built by hand. A test usually writes a record into a temporary folder, calls
 * g_mother.LoadConfig on its path, then checks the file on the disk, the fields in g_mother.config
 * and the text in g_log. SaveConfig takes no path and finds the file through g_app.dataFolder.
 * These objects are global, so what one step leaves in them is seen by the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/config.h"
#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "support/null_platform_test.h"
#include "support/temp_dir.h"
#include "support/unreadable.h"
#include "tools/format/le_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The default record, written out field by field from the file format.
Bytes DefaultRecord() {
    // Bytes not set below stay zero, so comparing whole vectors also checks that the gaps are
    // written as zeros.
    Bytes b(176, 0);
    PutU32(b, 0, 0x200002);
    PutU32(b, 4, 176);
    // Three groups of eight slots: pad buttons, XInput indices, then virtual keys. A slot of -1
    // holds no button or key.
    const int map[24] = {0,  1,  2,  3,  -1,   -1,   -1,   -1,   0,    1,    5,    10,
                         -1, -1, -1, -1, 0x5A, 0x58, 0x10, 0x1B, 0x26, 0x28, 0x25, 0x27};
    // Both key maps start out the same. Each takes 24 slots of 2 bytes, so the first runs from 8
    // to 55, the second from 56 to 103, and the selected pad follows at 104.
    for (size_t base : {8u, 56u}) {
        for (int i = 0; i < 24; ++i) PutI16(b, base + 2 * i, map[i]);
    }
    PutI16(b, 112, 600);
    PutI16(b, 114, 600);
    b[117] = 1;
    b[118] = 1;
    PutU32(b, 120, 8);
    b[125] = 2;
    // Bytes 126 and 127 are the music and effect volumes, read as signed bytes.
    b[126] = 100;
    b[127] = 80;
    b[129] = 2;
    PutU32(b, 132, 0x80);
    PutU32(b, 136, 0x80000000);
    PutU32(b, 140, 0x80000000);
    PutU32(b, 144, 1);
    b[154] = 1;
    return b;
}

// Points path and g_app.dataFolder at the same folder, so that LoadConfig with a path and
// SaveConfig without one work on a single file.
class ConfigFileTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        g_app.dataFolder = dir.str();
        path = (dir / "qelo.cfg").string();
    }
    void TearDown() override {
        // While this is set SaveConfig leaves the file alone, so a flag left over from one test
        // would stop the saves of the next.
        g_mother.configHeld = false;
        NullPlatformTest::TearDown();
    }

    // The stream is a temporary: it is flushed and closed when the statement ends, so the bytes
    // are on the disk before LoadConfig runs. Opening truncates, so a short record leaves no tail
    // of a longer one.
    void Write(const Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // A missing file gives an empty vector, which no comparison with a full record can match.
    Bytes Read() const {
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), {});
    }

    TempDir dir;
    std::string path;
};

}  // namespace

TEST_F(ConfigFileTest, MissingFileBecomesTheDefaultRecordOnDisk) {
    EXPECT_EQ(g_mother.LoadConfig(path.c_str()), 0);
    EXPECT_EQ(Read(), DefaultRecord());
    EXPECT_NE(g_log.Text().find("コンフィグデータが見つからないので初期化しました\r\n"),
              std::string::npos);
    EXPECT_FALSE(g_log.HasError());
}

TEST_F(ConfigFileTest, RecordsThatFailTheChecksBecomeTheDefaults) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*spoil)(Bytes&);
    };
    const Case cases[] = {
        {"175 bytes", [](Bytes& b) { b.pop_back(); }},
        {"177 bytes", [](Bytes& b) { b.push_back(0); }},
        {"size field", [](Bytes& b) { PutU32(b, 4, 175); }},
        {"version", [](Bytes& b) { PutU32(b, 0, 0x200001); }},
        {"colour depth 2", [](Bytes& b) { b[116] = 2; }},
        {"music mode 3", [](Bytes& b) { b[117] = 3; }},
        {"effect mode 2", [](Bytes& b) { b[118] = 2; }},
        {"screen mode 10", [](Bytes& b) { PutU32(b, 120, 10); }},
        {"screen mode -1", [](Bytes& b) { PutU32(b, 120, 0xFFFFFFFF); }},
        {"frame skip 3", [](Bytes& b) { b[124] = 3; }},
        {"byte 125 at 3", [](Bytes& b) { b[125] = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes spoiled = DefaultRecord();
        spoiled[126] = 55;  // a change that must not survive
        c.spoil(spoiled);
        Write(spoiled);
        // A fresh log for each case, so that the check for an empty text covers this load alone.
        g_log = LogInf();
        EXPECT_EQ(g_mother.LoadConfig(path.c_str()), 0);
        // Byte 126 back at 100 instead of 55 shows that the whole record was replaced, not just
        // the spoiled field.
        EXPECT_EQ(Read(), DefaultRecord());
        EXPECT_EQ(g_log.Text(), "");  // replaced silently
    }
}

TEST_F(ConfigFileTest, ValidRecordRoundTripsUnchanged) {
    Bytes record = DefaultRecord();
    PutU32(record, 120, 3);  // windowed
    record[124] = 2;         // frame skip
    record[126] = 35;
    record[129] = 7;  // no known presentation mode: still accepted
    PutU32(record, 136, 100);
    // Slot 16 of the first map, at byte 8 + 2 * 16 = 40.
    PutI16(record, 8 + 2 * 16, 0x41);
    record[150] = 9;  // bytes the core does not read travel along
    Write(record);
    EXPECT_EQ(g_mother.LoadConfig(path.c_str()), 0);
    EXPECT_EQ(Read(), record);
    EXPECT_EQ(g_mother.config.screenMode, 3);
    EXPECT_EQ(g_mother.config.presentMode, 7);
}

// A bad mode byte costs the whole record, but a bad slot, pad number or volume is mended alone and
// the record is kept.
TEST_F(ConfigFileTest, OutOfRangeValuesAreBroughtIntoRange) {
    Bytes record = DefaultRecord();
    PutI16(record, 8 + 2 * 0, 128);    // pad button beyond the 128 buttons
    PutI16(record, 8 + 2 * 8, 12);     // XInput index beyond the 12 buttons
    PutI16(record, 8 + 2 * 9, 11);     // in range: kept
    PutI16(record, 56 + 2 * 16, 256);  // virtual key beyond 255
    PutI16(record, 56 + 2 * 17, -7);   // negative, not -1
    PutU32(record, 104, 0xFFFFFFFD);   // pad -3
    record[126] = 127;
    // Stored as 206. Only when read as a signed byte is it -50 and brought up to 0; read unsigned
    // it would end at 100.
    record[127] = static_cast<uint8_t>(-50);
    Write(record);
    ASSERT_EQ(g_mother.LoadConfig(path.c_str()), 0);
    const ConfigInf& c = g_mother.config;
    // A bad slot becomes -1 and is not moved to the nearest valid number, which would bind a
    // different button.
    EXPECT_EQ(c.maps[0].slots[0], -1);
    EXPECT_EQ(c.maps[0].slots[8], -1);
    EXPECT_EQ(c.maps[0].slots[9], 11);
    EXPECT_EQ(c.maps[1].slots[16], -1);
    EXPECT_EQ(c.maps[1].slots[17], -1);
    // The neighbour of the two bad slots keeps its default.
    EXPECT_EQ(c.maps[1].slots[18], 0x10);
    EXPECT_EQ(c.selectedPad, 0);
    EXPECT_EQ(c.musicVolume, 100);
    EXPECT_EQ(c.seVolume, 0);
}

TEST_F(ConfigFileTest, OptionBitsAreLoggedInTheirOrder) {
    Bytes record = DefaultRecord();
    // 0x7E is 2 + 4 + 8 + 16 + 32 + 64. Those six bits give the six lines below; 0x80, set by
    // default, logs nothing, and the exact comparison would show it if it did.
    PutU32(record, 132, 0x80 | 0x7E);  // bits 1..6
    Write(record);
    ASSERT_EQ(g_mother.LoadConfig(path.c_str()), 0);
    EXPECT_EQ(g_log.Text(),
              "フォグの使用を抑制します\r\n"
              "リファレンスラスタライザを強制します\r\n"
              "パッド、キーボードの入力に DirectInput を使用しません\r\n"
              "ＢＧＭをメモリに読み込みます\r\n"
              "垂直同期を取りません\r\n"
              "文字描画の環境を自動検出しません\r\n");
    EXPECT_EQ(g_mother.noVsync, 1);
}

TEST_F(ConfigFileTest, UnwritableFolderFailsWithTwoErrorLines) {
    std::string missing = (dir / "no-such-folder" / "qelo.cfg").string();
    // With the folder missing there is no file to read, so the loader turns to writing the
    // defaults, and it is that write which fails.
    EXPECT_EQ(g_mother.LoadConfig(missing.c_str()), -1);
    EXPECT_TRUE(g_log.HasError());
    EXPECT_NE(g_log.Text().find("ファイルが書き出せません " + missing + "\r\n"), std::string::npos);
    EXPECT_NE(g_log.Text().find("ディスクがいっぱいいっぱいになってませんか？"), std::string::npos);
}

// A file that is there but cannot be read is held for the run: the start
// logs it as errors and goes on with the defaults, and neither the start nor
// a menu's save writes over it. The next start reads it as ever.
TEST_F(ConfigFileTest, AFileThatCannotBeReadIsHeldThroughTheRunsSaves) {
    // The screen mode tells the records apart: 3 is the player's file, 8 the defaults, 2 the
    // change made in memory.
    Bytes mine = DefaultRecord();
    PutU32(mine, 120, 3);
    for (const Unreadable::Case& c : Unreadable::kCases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path);
        if (c.kind == Unreadable::kNoPermission) Write(mine);
        g_log = LogInf();
        {
            // The path is unreadable while this object lives. The block ends before the file is
            // read back below.
            Unreadable unreadable(path, c.kind);
            ASSERT_TRUE(unreadable.Real());
            EXPECT_EQ(g_mother.LoadConfig(path.c_str()), 0);
            EXPECT_EQ(g_mother.config.screenMode, 8) << "the defaults";
            g_mother.config.screenMode = 2;  // changed in the options menu
            // Skipping the write of a held file is no failure to the caller, so the result is
            // still 0.
            EXPECT_EQ(g_mother.SaveConfig(), 0);
        }
        EXPECT_TRUE(g_log.HasError());
        EXPECT_NE(g_log.Text().find("error : コンフィグデータ " + path +
                                    " が読み込めないので、上書きせずに残します\r\n"),
                  std::string::npos)
            << g_log.Text();
        // The message for a missing file belongs to the path that writes the defaults, which must
        // not be taken here.
        EXPECT_EQ(g_log.Text().find("見つからない"), std::string::npos) << g_log.Text();
        if (c.kind == Unreadable::kFolder) {
            EXPECT_TRUE(std::filesystem::is_directory(path));
            EXPECT_TRUE(std::filesystem::is_empty(path));
            // Removed here so that the count below finds an empty folder; in the other cases the
            // settings file is the one entry.
            std::filesystem::remove(path);
        } else {
            EXPECT_EQ(Read(), mine);
            EXPECT_EQ(g_mother.LoadConfig(path.c_str()), 0);
            EXPECT_EQ(g_mother.config.screenMode, 3) << "read again";
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}),
                  c.kind == Unreadable::kFolder ? 0 : 1)
            << "no temporary file left";
    }
    // Readable again, the run's saves write it.
    g_mother.config.screenMode = 2;
    EXPECT_EQ(g_mother.SaveConfig(), 0);
    Bytes saved = Read();
    ASSERT_EQ(saved.size(), 176u);
    EXPECT_EQ(saved[120], 2);
}

TEST_F(ConfigFileTest, SaveConfigWritesTheLiveRecord) {
    g_mother.config.SetDefaults();
    g_mother.config.seVolume = 45;
    EXPECT_EQ(g_mother.SaveConfig(), 0);
    Bytes expected = DefaultRecord();
    expected[127] = 45;
    EXPECT_EQ(Read(), expected);

    // The folder is changed after a good save, so SaveConfig must build its path anew on each
    // call.
    g_app.dataFolder = (dir / "gone").string();
    EXPECT_EQ(g_mother.SaveConfig(), -1);
    // The message names the bare file here, where LoadConfig gives the path it was called with.
    EXPECT_NE(g_log.Text().find("ファイルが書き出せません qelo.cfg"), std::string::npos);
}
