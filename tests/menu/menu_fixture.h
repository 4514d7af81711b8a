// Fixture: the sprite manager on the null platform with the demo menu files
// in the archive, a score file in a temporary data folder, the stone menu
// made as the loader makes it, and the menu sounds recorded.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/main.h"
#include "core/pad.h"
#include "game/gamestate.h"
#include "game/score.h"
#include "menu/menuinput.h"
#include "menu/stonemenu.h"
#include "platform/null/null_font.h"
#include "sprite/ascii.h"
#include "sprite/grpfont.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_menu.h"
#include "tools/demo/demo_pages.h"
#include "tools/demo/demo_text.h"
#include "tools/format/record_builder.h"

class MenuTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        g_app.dataFolder = data.str();
        std::filesystem::create_directories(data / "replay");
        savedState = g_gameState.stats;
        g_gameState.stats.Reset();
        g_gameState.BindStatus(0);
        ScoreInf* score = ScoreInf::Create();
        ASSERT_NE(score, nullptr);
        score->Wait();
        AddFiles(BuiltOnceJoined<DemoMenuFiles, DemoPagesFiles>());
        *g_inputState[InputInf::kRecordPlayer1] = InputStateInf();
        menu::g_soundSink = [this](int id) { sounds.push_back(id); };
        stones = StoneMenuInf::Create(0);
        ASSERT_NE(stones, nullptr);
        TickUntilLoaded();
        stones->Enable();
    }
    void TearDown() override {
        StoneMenuInf::Delete();
        ScoreInf::Delete();
        menu::g_soundSink = nullptr;
        *g_inputState[InputInf::kRecordPlayer1] = InputStateInf();
        g_gameState.stats = savedState;
        SpriteTest::TearDown();
    }
    // Frames with nothing held.
    void Idle(int frames) {
        for (int i = 0; i < frames; ++i) Frame(0);
    }
    void Frame(uint32_t buttons) {
        g_inputState[InputInf::kRecordPlayer1]->Push(buttons);
        RunFrame();
    }
    // Held for one frame, then released for one.
    void Press(uint32_t buttons) {
        Frame(buttons);
        Frame(0);
    }
    scorefmt::StatusChunk& Status() { return *g_score->GetStatusChunk(); }

    // The on-screen printer as the loading scene makes it, on the demo
    // glyphs and the null platform's fonts; StopPrinter in the tear-down.
    void StartPrinter() {
        fonts = plat::MakeNullFontRasterizer();
        ASSERT_TRUE(grpInitFonts(*fonts));
        ASSERT_NE(LoadAnm(AsciiInf::kAnmSlot, "ascii.anm", DemoAsciiAnm(1.0f)), nullptr);
        manager->ReleaseAnim(AsciiInf::kTextAnmSlot);
        ASSERT_NE(LoadAnm(AsciiInf::kTextAnmSlot, "text.anm", DemoTextAnm()), nullptr);
        printer = AsciiInf::Create();
        ASSERT_NE(printer, nullptr);
    }
    void StopPrinter() {
        if (printer != nullptr) taskDelete(printer);
        printer = nullptr;
        grpDeleteFonts();
    }

    TempDir data;
    GameStatsInf savedState;
    StoneMenuInf* stones = nullptr;
    std::vector<int> sounds;
    std::unique_ptr<plat::FontRasterizer> fonts;
    AsciiInf* printer = nullptr;
};

// Entries of the replay folder named like numbered replays (slots 2 to 7):
// a real replay padded to the largest size a save writes, which loads, then
// one byte larger, a folder, a sparse file of 3 GB, a link to a device that
// never ends and a pipe nobody writes, none of which may be read.
struct OddReplayFile {
    const char* what;
    int slot;
    bool loads;
};
inline std::vector<OddReplayFile> PlaceOddReplayFiles(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const std::vector<OddReplayFile> files = {
        {"a replay as large as a save can be", 2, true},
        {"a replay one byte larger", 3, false},
        {"a folder", 4, false},
        {"a sparse file of 3 GB", 5, false},
        {"a link to /dev/zero", 6, false},
        {"a pipe", 7, false},
    };
    auto path = [&folder](int slot) { return folder / ("qelo_0" + std::to_string(slot) + ".rpy"); };
    const std::vector<uint8_t> replay = rpyPackFile(rpyDemoBody(2, 10));
    for (int slot : {2, 3}) {
        std::ofstream(path(slot), std::ios::binary)
            .write(reinterpret_cast<const char*>(replay.data()),
                   static_cast<std::streamsize>(replay.size()));
        fs::resize_file(path(slot), rpyfmt::kMaxFileSize + (slot == 3 ? 1u : 0u));
    }
    fs::create_directory(path(4));
    std::ofstream(path(5), std::ios::binary).write("zv3z", 4);
    fs::resize_file(path(5), uintmax_t{3} << 30);
    fs::create_symlink("/dev/zero", path(6));
    ::mkfifo(path(7).c_str(), 0600);
    return files;
}
