// The frame trace, a test aid for the end-to-end flows: with its switch set
// the input task writes one line a frame, with the keys it read, the state
// and cursor of each menu on the screen, the screenshots taken and, in play,
// the game's counts; without it nothing is written.
#include "core/frametrace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/pad.h"
#include "game/gamestate.h"
#include "menu/keyconfig.h"
#include "menu/manual.h"
#include "menu/options.h"
#include "menu/pause.h"
#include "menu/stonemenu.h"
#include "menu/title.h"
#include "support/program_run_fixture.h"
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
        ASSERT_TRUE(run.ConfirmIntoGame()) << run.error();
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
    bool shot = false, mainMenu = false, difficulty = false, left = false, laser = false;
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
            // The kinds of laser out, a bit each: none while none is counted.
            const int kinds = std::stoi(Value(line, "laserKinds").value_or("-1"));
            ASSERT_GE(kinds, 0);
            ASSERT_LT(kinds, 16);
            if (kinds != 0) {
                EXPECT_NE(Value(line, "lasers"), "0");
                laser = true;
            }
        } else {
            EXPECT_FALSE(Value(line, "lives").has_value());
        }
    }
    EXPECT_TRUE(shot) << "no line with the shot key";
    EXPECT_TRUE(difficulty) << "no main menu, then difficulty screen";
    EXPECT_TRUE(left) << "no line of play with left held";
    EXPECT_TRUE(laser) << "no line of play with a laser out";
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

// The program on the demo data steered through the title's screens one
// press at a time, as the end-to-end flows steer it.
class FrameTraceProgramTest : public ProgramRunTest {
  protected:
    void TearDown() override {
        frameTraceClose();
        ProgramRunTest::TearDown();
    }
    // Frames until `done` holds, failing the test when it never does.
    template <class Done>
    void Until(Done done, const char* what) {
        ASSERT_TRUE(FramesUntil(done, 900)) << "never " << what;
    }
    void TitleTakingKeys(int state) {
        Until([state] { return TitleTakesKeys(state); }, "a title screen taking keys");
    }
    void Presses(uint32_t button, int n) {
        for (int i = 0; i < n; ++i) Press(button);
    }
    std::filesystem::path trace = dir / "frames.txt";
};

// Each menu the flows steer reports its cursor and what it sets (and -1
// while it is not on the screen), and a screenshot is counted in the line
// after the frame that read its key: the state its picture shows.
TEST_F(FrameTraceProgramTest, EveryMenuReportsItsCursorAndEachScreenshotItsState) {
    ScopedEnv on("QELO_FRAME_TRACE", trace.string());
    frameTraceClose();
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    TitleTakingKeys(TitleInf::kMainMenu);
    // Game Start to Replay, over the disabled items; a screenshot there.
    Press(kButtonDown);
    input.SetKey(0x24, true);  // Home, the snapshot key
    Frame();
    g_app.CheckSnapshotKey();  // as the frame is shown
    input.SetKey(0x24, false);
    Frame();
    // The replay list's next page, and back.
    Press(kButtonShot);
    TitleTakingKeys(TitleInf::kReplayList);
    Press(kButtonRight);
    Press(kButtonBomb);
    TitleTakingKeys(TitleInf::kMainMenu);
    // Down to Option; the music volume down a step, the sounds' up a step;
    // Key Config and its second item; out of both.
    Presses(kButtonDown, 3);
    Press(kButtonShot);
    Until(
        [] {
            return OptionTaskInf::GetInstance() != nullptr &&
                   OptionTaskInf::GetInstance()->GetState() == OptionTaskInf::kMenu;
        },
        "the options");
    Press(kButtonDown);
    Press(kButtonLeft);
    Press(kButtonDown);
    Press(kButtonRight);
    Press(kButtonDown);
    Press(kButtonShot);
    Until(
        [] {
            return KeyConfigTaskInf::GetInstance() != nullptr &&
                   KeyConfigTaskInf::GetInstance()->GetSubState() == 2;
        },
        "the key configuration");
    Press(kButtonDown);
    Press(kButtonDown);
    Press(kButtonShot);
    Until(
        [] {
            return KeyConfigTaskInf::GetInstance() == nullptr &&
                   OptionTaskInf::GetInstance()->GetState() == OptionTaskInf::kMenu;
        },
        "the options again");
    Presses(kButtonBomb, 2);
    TitleTakingKeys(TitleInf::kMainMenu);
    // Up to Music Room: a piece not heard yet asks first.
    Press(kButtonUp);
    Press(kButtonShot);
    TitleTakingKeys(TitleInf::kMusicRoomScreen);
    Press(kButtonDown);
    Press(kButtonShot);
    Press(kButtonBomb);
    TitleTakingKeys(TitleInf::kMainMenu);
    // Down to Manual, its second page in the index.
    Presses(kButtonDown, 2);
    Press(kButtonShot);
    Until(
        [] {
            return HelpInf::GetInstance() != nullptr &&
                   HelpInf::GetInstance()->subState == HelpInf::kIndex;
        },
        "the manual's index");
    for (int i = 0; i < HelpInf::kInputDelay + 2; ++i) Frame();
    Press(kButtonDown);
    Press(kButtonBomb);
    TitleTakingKeys(TitleInf::kMainMenu);
    // Down round the end to Game Start: Hard, the second character, the
    // stone screen's main position, the next stone in its list, back to
    // the centre and into play.
    Presses(kButtonDown, 2);
    Press(kButtonShot);
    TitleTakingKeys(TitleInf::kDifficulty);
    Press(kButtonDown);
    Press(kButtonShot);
    TitleTakingKeys(TitleInf::kCharacter);
    Press(kButtonRight);
    Press(kButtonShot);
    const auto stoneState = [](int state) {
        return [state] {
            return StoneMenuInf::GetInstance() != nullptr &&
                   StoneMenuInf::GetInstance()->state == state;
        };
    };
    Until(stoneState(StoneMenuInf::kPositions), "the stone screen");
    Press(kButtonUp);
    Press(kButtonShot);
    Until(stoneState(StoneMenuInf::kStoneList), "the stone list");
    for (int i = 0; i < 30; ++i) Frame();
    const int firstStone = StoneMenuInf::GetInstance()->stoneCursor.GetCurrent();
    Press(kButtonDown);
    const int nextStone = StoneMenuInf::GetInstance()->stoneCursor.GetCurrent();
    ASSERT_NE(nextStone, firstStone) << "the list did not move";
    Press(kButtonShot);
    Until(stoneState(StoneMenuInf::kPositions), "the positions again");
    for (int i = 0; i < 30; ++i) Frame();
    Press(kButtonDown);
    Press(kButtonShot);
    // The in-game menu once play has run a second: Save Replay, yes, slot
    // 1, its name entry; a letter typed and the grid's cursor moved on.
    Until([] { return g_mother.curScene == kSceneGame && g_gameState.stats.GetPlayFrames() >= 60; },
          "a second of play");
    const auto pauseStep = [](int sub) {
        return [sub] {
            return PauseInf::GetInstance() != nullptr && PauseInf::GetInstance()->subState == sub;
        };
    };
    const auto pauseCursorTo = [this](int item) {
        for (int n = 0; n < 8 && PauseInf::GetInstance()->cursor.GetCurrent() != item; ++n) {
            Press(kButtonDown);
        }
        ASSERT_EQ(PauseInf::GetInstance()->cursor.GetCurrent(), item);
    };
    Press(kButtonPause);
    Until(pauseStep(PauseInf::kMenu), "the in-game menu");
    for (int i = 0; i < 35; ++i) Frame();
    pauseCursorTo(PauseInf::kSaveReplay);
    Press(kButtonShot);
    Until(pauseStep(PauseInf::kConfirmSave), "the saving's question");
    for (int i = 0; i < 35; ++i) Frame();
    pauseCursorTo(0);
    Press(kButtonShot);
    Until(pauseStep(PauseInf::kSlotList), "the slot list");
    for (int i = 0; i < 35; ++i) Frame();
    pauseCursorTo(0);
    Press(kButtonShot);
    Until(pauseStep(PauseInf::kReplayName), "the name entry");
    for (int i = 0; i < 35; ++i) Frame();
    Press(kButtonShot);
    Press(kButtonRight);
    Frame();
    frameTraceClose();

    // Lines showing these values, in this order.
    struct Expect {
        const char* what;
        std::vector<std::pair<std::string, std::string>> values;
    };
    const std::vector<Expect> expected = {
        {"the main menu on Replay, no other menu",
         {{"title", "1"},
          {"titleCursor", "4"},
          {"titlePage", "0"},
          {"musicWarning", "-1"},
          {"options", "-1"},
          {"optionsMode", "-1"},
          {"optionsSe", "-1"},
          {"keyConfig", "-1"},
          {"keyConfigSub", "-1"},
          {"manual", "-1"},
          {"stones", "-1"},
          {"stoneList", "-1"},
          {"nameCursor", "-1"},
          {"nameLength", "-1"},
          {"notice", "-1"},
          {"pause", "0"},
          {"snap", "0"}}},
        {"the screenshot of it", {{"title", "1"}, {"titleCursor", "4"}, {"snap", "1"}}},
        {"the replay list's second page", {{"title", "12"}, {"titlePage", "1"}}},
        {"the main menu on Option", {{"title", "1"}, {"titleCursor", "7"}}},
        {"the options on BGM Vol at 95%",
         {{"title", "3"},
          {"options", "2"},
          {"optionsCursor", "1"},
          {"optionsMode", std::to_string(g_mother.config.screenMode)},
          {"optionsBgm", "95"}}},
        {"the options on SE Vol at 85%", {{"optionsCursor", "2"}, {"optionsSe", "85"}}},
        {"the options on Key Config", {{"options", "3"}, {"optionsCursor", "3"}}},
        {"the key configuration taking keys on its second item",
         {{"keyConfig", "1"}, {"keyConfigSub", "2"}, {"keyConfigCursor", "1"}}},
        {"the options on Quit after it",
         {{"keyConfig", "-1"}, {"options", "2"}, {"optionsCursor", "5"}}},
        {"the music room's list", {{"title", "14"}, {"musicWarning", "0"}}},
        {"its question for a piece not heard", {{"title", "14"}, {"musicWarning", "1"}}},
        {"the main menu on Music Room", {{"title", "1"}, {"titleCursor", "6"}}},
        {"the manual's index on the second page",
         {{"title", "17"}, {"manual", "1"}, {"manualSub", "1"}, {"manualCursor", "1"}}},
        {"the difficulty on Hard", {{"title", "5"}, {"titleCursor", "2"}, {"manual", "-1"}}},
        {"the second character", {{"title", "6"}, {"titleCursor", "1"}}},
        {"the stone screen on its centre", {{"title", "7"}, {"stones", "3"}, {"stonePos", "0"}}},
        {"the stone screen on the main position", {{"stones", "3"}, {"stonePos", "1"}}},
        {"its stone list", {{"stones", "4"}, {"stonePos", "1"}}},
        {"the next stone", {{"stones", "4"}, {"stoneList", std::to_string(nextStone)}}},
        {"the in-game menu on Save Replay",
         {{"pause", "1"}, {"pauseSub", "6"}, {"pauseCursor", "2"}, {"stones", "-1"}}},
        {"the replay's empty name", {{"pauseSub", "12"}, {"nameCursor", "0"}, {"nameLength", "0"}}},
        {"a letter typed", {{"pauseSub", "12"}, {"nameCursor", "0"}, {"nameLength", "1"}}},
        {"the grid's next entry", {{"pauseSub", "12"}, {"nameCursor", "1"}, {"nameLength", "1"}}},
    };
    const std::vector<std::string> lines = Lines(trace);
    size_t at = 0;
    std::string before;  // the line before the one that counts the screenshot
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.what);
        const auto matches = [&e](const std::string& line) {
            for (const auto& [name, value] : e.values) {
                if (Value(line, name) != value) return false;
            }
            return true;
        };
        while (at < lines.size() && !matches(lines[at])) ++at;
        ASSERT_LT(at, lines.size()) << "no such line after the one before";
        if (before.empty() && Value(lines[at], "snap") == "1") before = lines[at - 1];
    }
    // The key was read in the frame the picture was taken in, the line before.
    const std::string keys = Value(before, "keys").value_or("");
    EXPECT_NE(("," + keys + ",").find(",36,"), std::string::npos) << before;
    EXPECT_EQ(Value(before, "snap"), "0") << before;
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

}  // namespace
