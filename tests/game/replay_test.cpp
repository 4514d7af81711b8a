// The replay task: the record step (game words from the live buttons, the
// focus option), files written and loaded back equal, the whole-file checks
// that refuse a bad file, the play step and fast forward.
#include "game/replay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bullet/item.h"
#include "core/fps.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/pad.h"
#include "enemy/card.h"
#include "enemy/enemyhooks.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "platform/cp932.h"
#include "support/null_platform_test.h"
#include "support/temp_dir.h"
#include "tools/format/record_builder.h"

namespace {

// Drives the replay task frame by frame through recording, saving, loading and playback inside a
// temporary data folder. Live buttons go into a shared input slot, the task derives the game's
// words from them or from a file, and the tests read the result from the same slot. The usual
// order is to set the stage number, create the task, enable it, run frames, save, and delete the
// recorder before a player is created. Task, game pointer, stage number and options are globals,
// so the fixture puts back what it changes.
class ReplayTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        *rec = InputStateInf{};
        savedOptions = g_mother.config.options;
        game = std::make_unique<GameInf>();
        // Playback is refused while this pointer is null, so a game object has to stand here
        // before a test creates a player.
        g_gameTask = game.get();
        savedFolder = g_app.dataFolder;
        g_app.dataFolder = dir.str();
        std::filesystem::create_directories(dir / "replay");
        savedStats = g_gameState.stats;
        savedCalls = g_gameModules.calls;
    }
    void TearDown() override {
        // The task goes first, while the game, the data folder and the callbacks it may use are
        // still in place. The saved globals are put back after it.
        ReplayInf::Delete();
        g_gameModules.calls = savedCalls;
        g_gameState.stats = savedStats;
        g_app.dataFolder = savedFolder;
        g_gameTask = nullptr;
        game.reset();
        g_mother.config.options = savedOptions;
        *rec = InputStateInf{};
        NullPlatformTest::TearDown();
    }
    // One frame: the devices' merge, then the replay task's step.
    void Frame(uint32_t live) {
        // Push only brings in the live word. The game words change in Calc, so the order matters:
        // swapped, each frame would work on the buttons of the frame before.
        rec->Push(live);
        g_replay->Calc();
    }

    // Records the stages in order, `frames` each, with the live word of each
    // frame from `live`; the stages after the first begin as a next stage.
    void Record(const std::vector<std::pair<int, int>>& stages,
                const std::function<uint32_t(int)>& live) {
        for (size_t n = 0; n < stages.size(); ++n) {
            // The stage number is set before Create or BeginStage, because the stage's header
            // takes its index and its copy of the statistics from this global.
            g_gameState.stats.stage = stages[n].first;
            if (n == 0) {
                ASSERT_NE(ReplayInf::Create(ReplayInf::kModeRecord), nullptr);
            } else {
                g_replay->BeginStage();
            }
            // Enable starts the frame count at 0 for the new stage. Until then a fresh task stands
            // at -1 and a frame does not belong to a stage.
            g_replay->Enable();
            for (int f = 0; f < stages[n].second; ++f) Frame(live(f));
        }
    }
    std::vector<uint8_t> File(const char* name) {
        std::ifstream in(dir / "replay" / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void Write(const char* name, const std::vector<uint8_t>& data) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file can be loaded as soon as Write returns.
        std::ofstream(dir / "replay" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
    }

    // Points into the global input table, so the tests and the replay task see the same words. It
    // is reset in place and never owned here.
    InputStateInf* rec = g_inputState[InputInf::kRecordPlayer1];
    std::unique_ptr<GameInf> game;
    uint32_t savedOptions = 0;
    TempDir dir;
    std::string savedFolder;
    GameStatsInf savedStats;
    GameCalls savedCalls;
};

// Gives a repeatable word of nine button bits for a frame. The f / 13 term breaks up the plain
// steps of seven: frame 100 gives 700 + 7 = 707, and the mask leaves 195. A frame that is lost,
// doubled or shifted therefore shows up as a wrong word.
uint32_t Pattern(int f) {
    return static_cast<uint32_t>((f * 7 + f / 13) & 0x1FF);
}

TEST_F(ReplayTest, GameWordsFollowTheLiveButtonsWithTheirOwnDerivedWords) {
    ASSERT_NE(ReplayInf::Create(ReplayInf::kModeRecord), nullptr);
    g_replay->Enable();
    const struct {
        uint32_t live, held, pressed, released;
    } frames[] = {
        {kButtonLeft, kButtonLeft, kButtonLeft, 0},
        {kButtonLeft | kButtonSlow, kButtonLeft | kButtonSlow, kButtonSlow, 0},
        {kButtonSlow, kButtonSlow, 0, kButtonLeft},
        {0x10000u | kButtonShot, kButtonShot, kButtonShot, kButtonSlow},  // low 16 bits only
    };
    // The rows build on each other, since pressed and released compare a frame with the one
    // before. In the last row shot is newly pressed and slow is released, while bit 16 of the live
    // word must leave no trace.
    for (const auto& f : frames) {
        Frame(f.live);
        EXPECT_EQ(rec->TestHeld(~0u), f.held) << f.live;
        EXPECT_EQ(rec->TestPressed(~0u), f.pressed) << f.live;
        EXPECT_EQ(rec->gameReleased, f.released) << f.live;
    }
    // Held for 8 frames: held8; frame 26: the first repeat pulse.
    for (int n = 2; n <= 26; ++n) {
        Frame(kButtonShot);
        EXPECT_EQ(rec->gameHeld8 != 0, n >= 8) << n;
        EXPECT_EQ(rec->gameRepeat8 != 0, n == 26) << n;
    }
}

TEST_F(ReplayTest, ShotCountsAsFocusAfterNineFramesWhenTheOptionIsOn) {
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option);
        *rec = InputStateInf{};
        g_mother.config.options = option ? ConfigInf::kOptShotCountsAsFocus : 0u;
        ASSERT_NE(ReplayInf::Create(ReplayInf::kModeRecord), nullptr);
        g_replay->Enable();
        for (int n = 1; n <= 12; ++n) {
            Frame(kButtonShot);
            // Frames 1 to 9 of a held shot add nothing; from frame 10 the slow bit appears in the
            // held word, though the slow button is never pressed. With the option off it stays
            // clear for all twelve frames.
            EXPECT_EQ((rec->gameHeld & kButtonSlow) != 0, option && n > 9) << n;
        }
    }
}

TEST_F(ReplayTest, WithoutAGameTheStepLeavesTheWordsAndPlaybackIsRefused) {
    ASSERT_NE(ReplayInf::Create(ReplayInf::kModeRecord), nullptr);
    g_gameTask = nullptr;
    Frame(kButtonUp);
    // Up was pushed live, yet the game word stays 0: without a game the task does not carry the
    // live buttons over.
    EXPECT_EQ(rec->gameHeld, 0u);
    EXPECT_EQ(ReplayInf::Create(ReplayInf::kModePlay), nullptr);
    // A refused Create also leaves no task behind: the recorder made at the top of the test is
    // gone, not kept as a fallback.
    EXPECT_EQ(g_replay, nullptr);
}

TEST_F(ReplayTest, TheModuleRowCreatesEnablesAndDestroysTheTask) {
    GameModuleRow row;
    replayFillModuleRow(row);
    GameBuildInf build;
    ASSERT_EQ(row.create(build), 0);
    ASSERT_NE(g_replay, nullptr);
    // Creating the task does not start it. The counter stays at -1 until the enable step sets it
    // to 0.
    EXPECT_EQ(g_replay->frameCounter, -1);
    row.enable(0);
    EXPECT_EQ(g_replay->frameCounter, 0);
    row.destroy(0);
    EXPECT_EQ(g_replay, nullptr);
    // The build's other fields keep their defaults here. The row reports the refusal as a nonzero
    // result, where a successful create returns 0.
    build.replayMode = 1;
    EXPECT_NE(row.create(build), 0);
}

TEST_F(ReplayTest, EveryFileTheGameWritesLoadsBackEqual) {
    const struct Case {
        const char* name;
        std::vector<std::pair<int, int>> stages;  // stage row, frames
        // A failed save must not spoil the recording: the later save still has to hold the same
        // frames and a single end marker. The 36'000 frame case places that marker just past a
        // full block.
        int failed;  // saves refused first, as a folder stands in the way
        int saves;
        // The line expected in the file's text. Row 0 is left out of a range, so a run over rows 0
        // to 3 reads 1 ～ 3, but it is named when it is the only stage.
        const char* stageLine;
    } cases[] = {
        {"one stage", {{1, 100}}, 0, 1, "Stage 1\r\n"},
        {"only row 0", {{0, 31}}, 0, 1, "Stage 0\r\n"},
        {"a full run from row 0", {{0, 40}, {1, 50}, {2, 31}, {3, 90}}, 0, 1, "Stage 1 ～ 3\r\n"},
        {"rows 2 and 3", {{2, 30}, {3, 1}}, 0, 1, "Stage 2 ～ 3\r\n"},
        {"saved twice", {{1, 61}}, 0, 2, "Stage 1\r\n"},
        {"saved after two failed saves", {{1, 61}}, 2, 1, "Stage 1\r\n"},
        {"past one block", {{2, 36'001}}, 0, 1, "Stage 2\r\n"},
        {"failed at a block's end", {{2, 36'000}}, 1, 1, "Stage 2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record(c.stages, Pattern);
        // Stored after the last stage has been recorded and before the save, so slot 5 changes in
        // that stage's header alone. Index 20 has to be ignored without touching a neighbouring
        // value.
        g_replay->StoreCardClock(5, 1234);  // into the stage played last
        g_replay->StoreCardClock(20, 1);    // no such card
        if (c.failed > 0) {
            std::filesystem::remove(dir / "replay" / "round.rpy");
            // A directory under the file's name makes opening it for writing fail. The file of the
            // case before is removed first, and the empty directory is removed again so that the
            // real save can succeed.
            std::filesystem::create_directory(dir / "replay" / "round.rpy");
            for (int n = 0; n < c.failed; ++n) ASSERT_EQ(g_replay->Save("round.rpy", true), -1);
            std::filesystem::remove(dir / "replay" / "round.rpy");
        }
        for (int n = 0; n < c.saves; ++n) ASSERT_EQ(g_replay->Save("round.rpy", true), 0);
        const std::vector<uint8_t> file = File("round.rpy");
        const std::string info = plat::Utf8ToCp932(std::string("Name round.rp\r\n"));
        EXPECT_NE(std::string(file.begin(), file.end()).find(plat::Utf8ToCp932(c.stageLine)),
                  std::string::npos);
        EXPECT_NE(std::string(file.begin(), file.end()).find(info), std::string::npos);

        ReplayInf* loaded = ReplayInf::CreateLoadOnly("round.rpy");
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetDataHeader().stageCount, static_cast<int>(c.stages.size()));
        EXPECT_STREQ(loaded->GetDataHeader().name, "round.rp");  // the name's first 8 characters
        replay::Parsed parsed;
        ASSERT_EQ(replay::Parse(file.data(), file.size(), parsed), 0);
        for (size_t n = 0; n < c.stages.size(); ++n) {
            const auto [stage, frames] = c.stages[n];
            const bool last = n + 1 == c.stages.size();
            ASSERT_NE(loaded->GetStageHeader(stage), nullptr);
            EXPECT_EQ(*loaded->GetStageHeader(stage)->cardClocks, 0u);
            // A slot without a stored clock holds its index times 0xDEADDEAD, cut to 32 bits. Slot
            // 0 is therefore 0 and slot 3 is 0x9C099C07, so an untouched slot can be told from a
            // stored one.
            EXPECT_EQ(loaded->GetStageHeader(stage)->cardClocks[3], 3u * 0xDEADDEADu);
            EXPECT_EQ(loaded->GetStageHeader(stage)->cardClocks[5],
                      last ? 1234u : 5u * 0xDEADDEADu);
            EXPECT_EQ(loaded->GetStageHeader(stage)->stats.stage, stage);
            // One end marker, on the stage played last, however often it was saved.
            ASSERT_EQ(loaded->GetFrameCount(stage), frames + (last ? 1 : 0));
            for (int f = 0; f < frames; ++f) {
                const rpyfmt::Frame fr = parsed.FrameAt(stage, f);
                ASSERT_EQ(fr.held, Pattern(f)) << f;
                ASSERT_FALSE(fr.IsEnd());
            }
            EXPECT_EQ(parsed.FrameAt(stage, frames).IsEnd(), last);
            // One speed byte covers 30 frames, rounded up: 31 frames need 2 and 100 need 4. The
            // end marker adds none, so 36'000 frames give exactly 1200.
            EXPECT_EQ(parsed.stages[stage].speedCount, (frames + 29) / 30);
        }
        // The caller owns what CreateLoadOnly returns and frees it here. Delete then removes the
        // recorder, so the next case starts without a task.
        taskDelete(loaded);
        ReplayInf::Delete();
    }
}

// Each speed byte is the frame rate the meter measured last, not its
// slowdown tally, which grows all game long.
TEST_F(ReplayTest, SpeedBytesHoldTheMeasuredFrameRate) {
    FPSInf meter;
    clock.Set(5.0);
    meter.Measure();
    for (int second = 0; second < 2; ++second) {
        // Thirty-three evenly spaced measurements in each of two seconds give the meter a steady
        // rate of 33. The last one of a second falls exactly on the full second.
        for (int i = 1; i <= 33; ++i) {
            clock.Set(5.0 + second + i / 33.0);
            meter.Measure();
        }
    }
    // The tally is set to 660, far from the rate. Cut to a byte it would be 148, so a recorder
    // that took the tally could not pass by chance.
    meter.SetAchieved(20 * 33.0);  // twenty seconds of play at that rate
    ASSERT_NEAR(meter.GetFps(), 33.0f, 0.01f);
    Record({{1, 90}}, Pattern);
    ASSERT_EQ(g_replay->Save("speed.rpy", true), 0);
    const std::vector<uint8_t> file = File("speed.rpy");
    replay::Parsed parsed;
    ASSERT_EQ(replay::Parse(file.data(), file.size(), parsed), 0);
    const auto& stage = parsed.stages[1];
    // 90 frames at one byte per 30 give three bytes. The clock stands still while recording, so
    // the same rate is expected in each.
    ASSERT_EQ(stage.speedCount, 3);
    for (int n = 0; n < stage.speedCount; ++n) EXPECT_EQ(parsed.body[stage.speeds + n], 33) << n;
}

TEST_F(ReplayTest, BadFilesAreRefusedWhole) {
    Record({{1, 40}, {2, 20}}, Pattern);
    ASSERT_EQ(g_replay->Save("good.rpy", true), 0);
    const std::vector<uint8_t> good = File("good.rpy");
    const std::vector<uint8_t> body = rpyUnpackBody(good);
    ASSERT_FALSE(body.empty());
    int32_t firstData = 0;
    // The unpacked body starts with a 256 byte header, followed by a 672 byte header for each
    // stage and that stage's data. The data size lies 12 bytes into the stage header and is needed
    // to find where the second stage begins.
    std::memcpy(&firstData, body.data() + 256 + 12, 4);
    const size_t second = 256 + 672 + static_cast<size_t>(firstData);
    // Copied bytewise, as the offsets point into a plain byte buffer. The caller has to keep the
    // whole value inside the vector, since nothing here extends it.
    auto put32 = [](std::vector<uint8_t>& v, size_t at, int32_t x) { std::memcpy(&v[at], &x, 4); };
    auto put16 = [](std::vector<uint8_t>& v, size_t at, int16_t x) { std::memcpy(&v[at], &x, 2); };
    using Patch = std::function<void(std::vector<uint8_t>&)>;
    const struct Case {
        const char* name;
        // A case fills one of the two patches. File patches work on the packed file with its 48
        // byte header, body patches on the unpacked contents. The frame count case asks for
        // firstData / 6 + 1 frames: at six bytes a frame, 240 bytes hold 40, so 41 no longer fit.
        Patch body, file;  // the body is packed again after its patch
    } cases[] = {
        {"47 bytes", nullptr, [](auto& f) { f.resize(47); }},
        {"magic", nullptr, [](auto& f) { f[0] = 'Z'; }},
        {"version", nullptr, [&](auto& f) { put16(f, 4, 5); }},
        {"file header size", nullptr, [&](auto& f) { put32(f, 28, 49); }},
        {"stage header size", nullptr, [&](auto& f) { put32(f, 36, 671); }},
        {"packed size past the file", nullptr,
         [&](auto& f) { put32(f, 40, static_cast<int32_t>(f.size())); }},
        {"cut inside the body", nullptr,
         [](auto& f) {
             uint32_t packed = 0;
             std::memcpy(&packed, &f[40], 4);
             // Leaves the header as it was and drops the last byte of the packed data, so the size
             // stated at offset 40 is one more than what follows the header.
             f.resize(48 + packed - 1);
         }},
        {"raw size past the bound", nullptr,
         [&](auto& f) { put32(f, 44, static_cast<int32_t>(rpyfmt::kMaxRawSize + 1)); }},
        {"raw size not the stream's", nullptr,
         [&](auto& f) { put32(f, 44, static_cast<int32_t>(body.size() + 1)); }},
        {"no stage", [&](auto& b) { put32(b, 212, 0); }, nullptr},
        {"five stages", [&](auto& b) { put32(b, 212, 5); }, nullptr},
        {"stage index 4", [&](auto& b) { put16(b, 256, 4); }, nullptr},
        {"stage index -1", [&](auto& b) { put16(b, second, -1); }, nullptr},
        {"one stage twice", [&](auto& b) { put16(b, second, 1); }, nullptr},
        {"frames past the data", [&](auto& b) { put32(b, 256 + 8, firstData / 6 + 1); }, nullptr},
        {"negative frames", [&](auto& b) { put32(b, 256 + 8, -1); }, nullptr},
        {"data past the body", [&](auto& b) { put32(b, second + 12, 1 << 20); }, nullptr},
        {"character 2", [&](auto& b) { put32(b, 216, 2); }, nullptr},
        {"main stone 8", [&](auto& b) { put32(b, 220, 8); }, nullptr},
        {"slow stone 9", [&](auto& b) { put32(b, 228, 9); }, nullptr},
        {"rank 5", [&](auto& b) { put32(b, 240, 5); }, nullptr},
        {"card 50", [&](auto& b) { put32(b, 252, 50); }, nullptr},
        {"card -2", [&](auto& b) { put32(b, 252, -2); }, nullptr},
        {"flags", [](auto& b) { b[10] = 4; }, nullptr},
        {"configuration version", [&](auto& b) { put32(b, 32, 0x200003); }, nullptr},
        {"screen mode 10", [&](auto& b) { put32(b, 32 + 120, 10); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy of the good file, so one patch cannot carry over and
        // hide the effect of the next.
        std::vector<uint8_t> file = good;
        if (c.body) {
            std::vector<uint8_t> patched = body;
            c.body(patched);
            // Packing again keeps the file readable up to the changed field, so it is the check on
            // that field that has to refuse the file, not a damaged stream.
            file = rpyPackFile(patched);
        }
        if (c.file) c.file(file);
        Write("bad.rpy", file);
        EXPECT_EQ(ReplayInf::CreateLoadOnly("bad.rpy"), nullptr);
    }
    // The untouched file still loads after the refusals, so they come from the patches and leave
    // nothing behind that blocks a later load.
    ReplayInf* again = ReplayInf::CreateLoadOnly("good.rpy");
    EXPECT_NE(again, nullptr);
    taskDelete(again);
    Write("x", good);
    // Only a plain file name inside the replay folder is accepted. "../replay/good.rpy" leads back
    // to a file that exists and is valid, so it is the form of the name that is refused.
    for (const char* name : {"", ".", "..", "replay/good.rpy", "../replay/good.rpy", "missing.rpy"})
        EXPECT_EQ(ReplayInf::CreateLoadOnly(name), nullptr) << name;
}

// The game's cards keep their clock values in the recording's stage header
// and take them back from it in playback.
TEST_F(ReplayTest, CardClocksGoIntoTheRecordingAndComeBackInPlayback) {
    GameModuleTable table = ProgramGameModules();
    table.rows[kGmCard].create(GameBuildInf{});  // installs the game's card hooks
    Record({{1, 10}}, Pattern);
    // Goes through the card hooks instead of the replay task, to show that the two are connected.
    // Record has to come first, as the clock needs a stage to be stored in.
    cardHooks().StoreClock(2, 4321);
    ASSERT_EQ(g_replay->Save("clock.rpy", true), 0);
    int32_t value = 0;
    EXPECT_FALSE(cardHooks().LoadClock(2, &value));  // a recording gives nothing back
    ReplayInf::Delete();

    // Playback begins with the stage named here, so it has to match the one recorded before Create
    // runs.
    g_gameState.stats.stage = 1;
    ASSERT_NE(ReplayInf::Create(ReplayInf::kModePlay, "clock.rpy"), nullptr);
    ASSERT_TRUE(cardHooks().LoadClock(2, &value));
    EXPECT_EQ(value, 4321);
    // kClockSlots is one past the last valid index, the nearest value the range check has to turn
    // away.
    EXPECT_FALSE(cardHooks().LoadClock(CardHooks::kClockSlots, &value));
    // The stage is looked up at the moment of the call: the same player that just gave 4321 gives
    // nothing once the global names a stage without a header.
    g_gameState.stats.stage = 2;  // a stage the file does not hold
    EXPECT_FALSE(cardHooks().LoadClock(2, &value));
    table.rows[kGmCard].destroy(0);
    // The hooks are global and would stay active for later tests, so they are cleared once the
    // card row has been destroyed.
    cardSetHooks(nullptr);
    enemySetHooks(nullptr);
    itemSetHooks(nullptr);
}

TEST_F(ReplayTest, PlaybackFeedsTheRecordedWordsAndStopsAtTheEndMarker) {
    for (const bool endMarker : {true, false}) {
        SCOPED_TRACE(endMarker);
        *rec = InputStateInf{};
        g_mother.config.options = ConfigInf::kOptShotCountsAsFocus;
        Record({{1, 60}}, [](int f) { return f < 40 ? kButtonShot : kButtonLeft; });
        std::vector<uint32_t> held, held8, pressed;
        // The recorded words as the game saw them.
        *rec = InputStateInf{};
        // Sets the counter back to 0, so this second run writes the same 60 frames over the first
        // ones. The recording keeps its length, while the loop collects the words to compare with
        // playback.
        g_replay->Enable();
        for (int f = 0; f < 60; ++f) {
            Frame(f < 40 ? kButtonShot : kButtonLeft);
            held.push_back(rec->gameHeld);
            held8.push_back(rec->gameHeld8);
            pressed.push_back(rec->gamePressed);
        }
        ASSERT_EQ(g_replay->Save("play.rpy", endMarker), 0);
        ReplayInf::Delete();

        // Played back without the option and with other keys held live.
        g_mother.config.options = 0;
        bool endMenu = false;
        // The callback holds a reference to this pass's local flag, so the player is deleted
        // before the pass ends. TearDown puts the original callbacks back.
        g_gameModules.calls.openEndMenu = [&endMenu] { endMenu = true; };
        g_gameState.stats.stage = 1;
        ASSERT_NE(ReplayInf::Create(ReplayInf::kModePlay, "play.rpy"), nullptr);
        EXPECT_TRUE(g_replay->IsPlaying());
        *rec = InputStateInf{};
        // The player exists but is not enabled, so neither the file nor the live key may reach the
        // game.
        Frame(kButtonUp);  // before the stage begins: no input
        EXPECT_EQ(rec->gameHeld, 0u);
        g_replay->Enable();
        for (int f = 0; f < 60; ++f) {
            Frame(kButtonUp);
            ASSERT_EQ(rec->gameHeld, held[static_cast<size_t>(f)]) << f;
            // The focus bit the option added is held anew in playback.
            ASSERT_EQ(rec->gameHeld8 & ~kButtonSlow, held8[static_cast<size_t>(f)]) << f;
            // The option is off now, so the slow bit can only come from the recorded held words.
            // It is there from index 9, the tenth frame of shot, to index 39, the last one.
            EXPECT_EQ((rec->gameHeld & kButtonSlow) != 0, f >= 9 && f < 40) << f;
        }
        EXPECT_EQ(rec->gamePressed, pressed.back());
        for (int f = 0; f < 3; ++f) {
            Frame(kButtonUp);
            EXPECT_EQ(rec->gameHeld, 0u);
            EXPECT_EQ(rec->gamePressed | rec->gameReleased, 0u);
        }
        EXPECT_EQ(endMenu, endMarker);
        // The end marker stops the count; frames past the last keep counting.
        EXPECT_EQ(g_replay->frameCounter, endMarker ? 60 : 63);
        ReplayInf::Delete();
    }
}

TEST_F(ReplayTest, FastForwardRunsGameFramesToTheNextMultipleOfEight) {
    Record({{1, 200}}, Pattern);
    ASSERT_EQ(g_replay->Save("fast.rpy", true), 0);
    ReplayInf::Delete();
    // The first fast frame only runs up to the next multiple of eight: after 13 frames it takes 3
    // to reach 16. From a multiple such as 0 or 8 it runs a full 8, never 0.
    const struct {
        int plainFrames;  // drawn frames played before shot is held
        int firstDrawn;   // game frames in the first drawn frame with shot held
    } cases[] = {{0, 8}, {1, 7}, {7, 1}, {8, 8}, {13, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plainFrames);
        g_gameState.stats.stage = 1;
        ASSERT_NE(ReplayInf::Create(ReplayInf::kModePlay, "fast.rpy"), nullptr);
        g_replay->Enable();
        // One drawn frame: the calculation chain from the play step to fast
        // forward, again while fast forward asks for it.
        auto drawn = [&](bool shot) {
            // Sets the live word directly, without Push, because only the shot state matters here.
            // The buttons the game receives come from the file.
            rec->current = shot ? kButtonShot : 0u;
            int frames = 0;
            do {
                g_replay->Calc();
                ++frames;
            } while (g_replay->CalcFast() == kFuncRestartPass);
            return frames;
        };
        for (int n = 0; n < c.plainFrames; ++n) EXPECT_EQ(drawn(false), 1);
        EXPECT_EQ(drawn(true), c.firstDrawn);
        // The counter now stands on a multiple of eight, so each further drawn frame runs exactly
        // eight game frames, whatever the start was.
        EXPECT_EQ(drawn(true), 8);
        EXPECT_EQ(drawn(true), 8);
        // Letting go of shot ends fast forward at once. Even the longest case has then used 13 + 3
        // + 16 + 1 = 33 of the 200 frames, so the end of the recording plays no part.
        EXPECT_EQ(drawn(false), 1);
        ReplayInf::Delete();
    }
}

}  // namespace
