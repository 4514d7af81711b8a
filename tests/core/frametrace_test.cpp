// The frame trace, a test aid for the end-to-end flows: with its switch set
// the input task writes one line a frame, with the keys it read, the title's
// state and, in play, the game's counts; without it nothing is written.
#include "core/frametrace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/pad.h"
#include "menu/title.h"
#include "support/temp_dir.h"
#include "tools/demo_run_fixture.h"

namespace {

// The value after `name` in a trace line, or nullopt.
std::optional<std::string> Value(const std::string& line, const std::string& name) {
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        if (word == name && in >> word) return word;
    }
    return std::nullopt;
}

std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class FrameTraceTest : public DemoRunTest {
  protected:
    void TearDown() override {
        frameTraceClose();
        DemoRunTest::TearDown();
    }
    // Frames as the title's menus take them, the shot key pressed every
    // other frame, until a game runs; then `frames` with left held.
    void ToGameThenLeft(int frames) {
        ASSERT_TRUE(run.OpenTitle()) << run.error();
        for (int f = 0; f < 3000 && !run.InGame(); ++f) run.Frame(f % 2 == 0 ? kButtonShot : 0u);
        ASSERT_TRUE(run.InGame()) << "the menus never started a game";
        Frames(frames, kButtonLeft);
    }
    std::filesystem::path trace = dir / "frames.txt";
};

TEST_F(FrameTraceTest, OneLineAFrameWithItsKeysTheTitleAndPlay) {
    ScopedEnv on("QELO_FRAME_TRACE", trace.string());
    frameTraceClose();  // the switch is read again
    ToGameThenLeft(120);
    frameTraceClose();
    const std::vector<std::string> lines = Lines(trace);
    ASSERT_GT(lines.size(), 120u);

    long previous = -1;
    bool shot = false, mainMenu = false, difficulty = false, left = false;
    long lastPlay = -1;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const long frame = std::stol(Value(line, "frame").value_or("-1"));
        if (previous >= 0) {
            ASSERT_EQ(frame, previous + 1) << "a frame without its line";
        }
        previous = frame;
        const std::string keys = Value(line, "keys").value_or("");
        const std::string buttons = Value(line, "buttons").value_or("");
        // Z (virtual key 0x5a) is the shot.
        if (keys == "90") {
            EXPECT_EQ(buttons, "0x1");
            shot = true;
        }
        if (keys == "-") {
            EXPECT_EQ(buttons, "0");
        }
        const std::string title = Value(line, "title").value_or("");
        mainMenu |= title == std::to_string(TitleInf::kMainMenu);
        difficulty |= mainMenu && title == std::to_string(TitleInf::kDifficulty);
        const long play = std::stol(Value(line, "play").value_or("-2"));
        ASSERT_GE(play, -1);
        if (play >= 0) {
            EXPECT_GE(play, lastPlay) << "frames of play run backwards";
            lastPlay = play;
            EXPECT_EQ(Value(line, "stage"), "1");
            EXPECT_TRUE(Value(line, "lives").has_value());
            EXPECT_TRUE(Value(line, "bullets").has_value());
            left |= keys == "37" && buttons == "0x40";
        } else {
            EXPECT_FALSE(Value(line, "lives").has_value());
        }
    }
    EXPECT_TRUE(shot) << "no line with the shot key";
    EXPECT_TRUE(difficulty) << "no main menu, then difficulty screen";
    EXPECT_TRUE(left) << "no line of play with left held";
    EXPECT_GT(lastPlay, 60);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

// Off, and a path that cannot be opened: no file, and the run goes on, the
// run log saying why rather than counting an error.
TEST_F(FrameTraceTest, WritesNothingWithoutItsSwitchOrAWritablePath) {
    struct Case {
        std::optional<std::string> value;
        bool logged;
    };
    const std::filesystem::path folder = dir / "a-folder";
    std::filesystem::create_directory(folder);
    for (const Case& c :
         {Case{std::nullopt, false}, Case{"", false}, Case{folder.string(), true}}) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        ScopedEnv env("QELO_FRAME_TRACE", c.value);
        frameTraceClose();
        g_log = LogInf();
        Frames(5);
        EXPECT_FALSE(std::filesystem::exists(trace));
        EXPECT_EQ(g_log.Text().find("frame trace: cannot open") != std::string::npos, c.logged)
            << g_log.Text();
        EXPECT_FALSE(g_log.HasError());
    }
}

}  // namespace
