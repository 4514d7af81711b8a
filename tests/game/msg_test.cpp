// Dialogue: the file check at stage load, the runner's clock, key waits and
// skip rules, the opcode groups, speech balloons and their print jobs, and
// the side panel's dialogue entry (replacement, music and stage-end requests);
// in a game on the demo data a dialogue's start clears the field.
#include "game/msg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bullet/laser.h"
#include "core/log.h"
#include "core/pad.h"
#include "game/front.h"
#include "game/front_fixture.h"
#include "game/gamestate.h"
#include "game/msg_format.h"
#include "game/stage.h"
#include "support/bullet_probe.h"
#include "tools/demo/demo_text.h"
#include "tools/demo_run_fixture.h"
#include "tools/format/msg_builder.h"

namespace {

// Adds nothing to FrontTest; it gives the dialogue tests a suite name of their own.
class MsgTest : public FrontTest {};

// --- The file -------------------------------------------------------------

std::vector<uint8_t> Good() {
    // Two short scripts, one with text and one without. The damage tests below edit fixed byte
    // positions in this file, so changing a script here moves what they hit.
    MsgFile f;
    f.Add(MsgScript().Text(0, msgfmt::kBalloonLine, "hello").End());
    f.Add(MsgScript().Op(3, msgfmt::kSetSpeaker, {1}).End(3));
    return f.Build();
}

// A script number outside the table answers -1 on either side, so callers can test the offset
// without checking the count first. Script 0 starts at byte 16, directly behind the table.
TEST(MsgFile, AGoodFileKeepsItsTableUpToTheLowestScript) {
    MsgFileInf file;
    std::string why;
    ASSERT_TRUE(file.Load(Good(), &why)) << why;
    EXPECT_EQ(file.ScriptCount(), 2);
    EXPECT_EQ(file.ScriptOffset(0), 16);
    EXPECT_EQ(file.ScriptOffset(2), -1);
    EXPECT_EQ(file.ScriptOffset(-1), -1);
}

TEST(MsgFile, ABadFileIsRefusedWhole) {
    // Each edit starts from a new good file, so a row carries exactly one kind of damage. Byte 12
    // lies in the table ahead of script 0. The text row hits 16 + 4 + 5 = 25: past the table, the
    // 4-byte instruction head and the five letters of hello.
    auto edit = [](auto f) {
        std::vector<uint8_t> b = Good();
        f(b);
        return b;
    };
    std::string longText(300, 'a');
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"short table", {0, 0, 0, 0}},
        {"offset past the end", edit([](auto& b) { b[12] = 0xFF; })},
        {"offset inside the table", edit([](auto& b) { b[12] = 4; })},
        {"cut before the end", edit([](auto& b) { b.resize(b.size() - 4); })},
        {"instruction past the end", edit([](auto& b) { b[b.size() - 1] = 8; })},
        {"no end at all", MsgFile().Add(MsgScript().Op(0, msgfmt::kSerifOn)).Build()},
        {"text without its end", edit([](auto& b) { b[16 + 4 + 5] ^= 0xFF; })},  // the terminator
    };
    // A refused file must leave nothing half loaded: no script can be looked up afterwards, not
    // even one that was intact.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MsgFileInf file;
        EXPECT_FALSE(file.Load(c.bytes));
        EXPECT_FALSE(file.IsLoaded());
        EXPECT_EQ(file.ScriptOffset(0), -1);
    }
    // The longest text tried: 254 letters and the terminator make 255 bytes, the largest number
    // one byte can hold, and the file still loads.
    MsgFileInf file;
    EXPECT_TRUE(file.Load(
        MsgFile().Add(MsgScript().Text(0, msgfmt::kLine1, std::string(254, 'a')).End()).Build()));
}

// A lead byte and the byte after it form one character, so an underscore in second place is not a
// space. Replacing underscores without following the characters would break that text.
TEST(MsgText, DecodingTurnsUnderscoresToSpacesOutsideDoubleByteCharactersAndCopies) {
    struct Case {
        std::string plain, shown;
    } cases[] = {
        {"a_b", "a b"},   {"\x82_x_", "\x82_x "},  // the lead byte takes the '_' after it
        {"_", " "},       {"", ""},
        {"\x82", "\x82"},  // a lead byte just before the end stops there
    };
    for (const Case& c : cases) {
        // The terminator is scrambled along with the text, so it has to be appended first and
        // counted in the size.
        std::vector<uint8_t> stored(c.plain.begin(), c.plain.end());
        stored.push_back(0);
        msgfmt::ScrambleText(stored.data(), stored.size());
        // Shows that the stored bytes really differ from the plain text, or the decoding check
        // would prove little. An empty text has no bytes to differ, so it is compared with a dummy
        // that can't match.
        EXPECT_NE(std::string(stored.begin(), stored.end() - 1), c.plain.empty() ? "x" : c.plain);
        EXPECT_EQ(msgfmt::DecodeText(stored.data(), stored.size()), c.shown);
    }
}

// --- The panel's dialogue entry -------------------------------------------

TEST_F(MsgTest, AMissingOrBrokenDialogueFileFailsThePanel) {
    // Three bytes are too few for a valid table. The panel is refused as a whole: no pointer comes
    // back, an error is logged and no instance stays registered.
    AddFile("st01a0.msg", {1, 2, 3});
    EXPECT_EQ(FrontInf::Create(stageGetRow(1)), nullptr);
    EXPECT_TRUE(g_log.HasError());
    EXPECT_EQ(FrontInf::GetInstance(), nullptr);
    // Row 0 has no dialogue for the second character.
    g_log.Clear();
    ReloadLogo();
    // The dialogue file depends on the character as well as the stage row, so the character must
    // be set before the panel is created. The log was cleared above, so the error found below
    // belongs to this attempt.
    g_gameState.stats.status[0].SetChara(1);
    EXPECT_EQ(FrontInf::Create(stageGetRow(0)), nullptr);
    EXPECT_TRUE(g_log.HasError());
}

// StartMsg clears the field itself, before any frame, but leaves the script for Calc. The first
// Calc runs time 0 and steps the clock to 1, the second steps it to 2, and the third meets the end
// at time 2 and removes the dialogue.
TEST_F(MsgTest, StartingRunsTimeZeroAtOnceClearsPlayAndEndsInTheSameFrameAsOpcode0) {
    ASSERT_NE(Panel({MsgScript().Op(0, msgfmt::kSetSpeaker, {2}).End(2)}), nullptr);
    front->StartMsg(0);
    ASSERT_TRUE(front->IsMsgActive());
    EXPECT_EQ(clears, 1);
    // Valid only while the dialogue is active; the end frees it, so it is not read after the third
    // Calc.
    MsgInf* m = front->GetMsg();
    front->Calc();
    EXPECT_EQ(m->speaker, 2);
    EXPECT_EQ(m->clock.current, 1);
    front->Calc();
    EXPECT_TRUE(front->IsMsgActive());
    front->Calc();  // clock 2: the end
    EXPECT_FALSE(front->IsMsgActive());
    EXPECT_EQ(front->GetMsg(), nullptr);
}

// Only 0 and 1 exist in this file. Numbers past the table, and negative ones that are not
// requests, must leave the panel without a dialogue.
TEST_F(MsgTest, NumbersOutsideTheTableAreIgnoredAndANewNumberReplacesTheRunningOne) {
    ASSERT_NE(Panel({MsgScript().Op(0, msgfmt::kWaitKey, {1000}).End(),
                     MsgScript().Op(0, msgfmt::kWaitKey, {1000}).End()}),
              nullptr);
    front->StartMsg(5);
    front->StartMsg(-4);
    EXPECT_FALSE(front->IsMsgActive());
    front->StartMsg(0);
    Frames(10);
    MsgInf* first = front->GetMsg();
    ASSERT_NE(first, nullptr);
    // Set by hand, so the replacement can be seen to start from fresh values and not to inherit
    // the old speaker.
    first->speaker = 1;
    // The handle is kept, not a sprite pointer, because it can still be asked whether its sprite
    // is alive after the sprite has gone.
    const SprtID oldLine = first->lineSprites[0];
    front->StartMsg(1);
    MsgInf* second = front->GetMsg();
    EXPECT_EQ(second->scriptNo, 1);
    EXPECT_EQ(second->clock.current, 0);
    EXPECT_EQ(second->speaker, 0);
    // The old line sprite is checked after a frame has run, not straight after StartMsg.
    RunFrame();
    SprtID probe = oldLine;
    EXPECT_FALSE(probe.IsAlive());
}

// Negative numbers are requests and start no script: -1 asks for the boss music, -3 for the stage
// music and -2 for the end of the stage.
TEST_F(MsgTest, MusicAndStageEndRequests) {
    ASSERT_NE(Panel({MsgScript().End()}), nullptr);
    const StageRowInf* row = stageGetRow(1);
    front->StartMsg(-1);
    front->StartMsg(-3);
    // A boss track appears in the log as 100 plus its number and a stage track as the plain
    // number, so the log shows the kind as well as the order.
    EXPECT_EQ(music, (std::vector<int>{100 + row->bossMusicNumber, row->stageMusicNumber}));
    front->StartMsg(-2);
    EXPECT_EQ(stageEnds, 1);
    // With this card flag set, the same request opens the game over menu instead, and the count of
    // stage ends stays at 1.
    cardFlags = 0x80;
    front->StartMsg(-2);
    EXPECT_EQ(stageEnds, 1);
    EXPECT_EQ(gameOverMenus, 1);
}

// Spell practice keeps the music that is already playing: a request for the
// track now loaded neither restarts it nor shows its title again.
TEST_F(MsgTest, SpellPracticeKeepsTheMusicAlreadyLoaded) {
    ASSERT_NE(Panel({MsgScript().End()}), nullptr);
    const StageRowInf* row = stageGetRow(1);
    // The row holds the name without an extension while the loaded name carries one. The
    // comparison needs the whole file name, so the bare name counts as a different track and is
    // played.
    const std::string stage = std::string(row->stageMusic) + ".wav";
    const std::string boss = std::string(row->bossMusic) + ".wav";
    std::string loaded;
    // The hook reads the string by reference, so each case only has to assign loaded to change the
    // answer.
    frontHooks().loadedMusic = [&loaded] { return loaded.c_str(); };
    struct Case {
        const char* name;
        int mode;
        std::string loaded;
        int n;
        bool plays;
    } cases[] = {
        {"stage music loaded", GameStateInf::kGameSpellPractice, stage, -3, false},
        {"boss music loaded", GameStateInf::kGameSpellPractice, boss, -1, false},
        {"nothing loaded", GameStateInf::kGameSpellPractice, "", -3, true},
        {"the name without its extension", GameStateInf::kGameSpellPractice, row->stageMusic, -3,
         true},
        {"a normal game", GameStateInf::kGameNormal, stage, -3, true},
    };
    const int savedMode = g_gameState.gameMode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_gameState.gameMode = c.mode;
        loaded = c.loaded;
        music.clear();
        // Titles of earlier cases may still be there, so the count is compared before and after
        // the request and not with a fixed number.
        const int titles = LogoSprites();
        front->StartMsg(c.n);
        EXPECT_EQ(music.size(), c.plays ? 1u : 0u);
        EXPECT_EQ(LogoSprites() - titles, c.plays ? 1 : 0);
    }
    g_gameState.gameMode = savedMode;
}

// --- Clock and instruction loop --------------------------------------------

TEST_F(MsgTest, SameTimeInstructionsRunTogetherAndALaterOneWaitsForItsFrame) {
    using namespace msgfmt;
    // Run leaves the dialogue after its first frame: time 0 has been executed and the clock stands
    // at 1. The instructions at time 5 are split by a yield, which ends the frame in their middle.
    MsgInf* m = Run(MsgScript()
                        .OpF(0, kBalloonPos, {10.0f, 20.0f})
                        .Op(0, kBalloonStyle, {0x13})
                        .Op(5, kSetSpeaker, {1})
                        .Op(5, kSerifOn)
                        .Op(5, kYield)
                        .Op(5, kSetSpeaker, {2})
                        .End(9));
    ASSERT_NE(m, nullptr);
    // Script positions are doubled when stored: 10 and 20 become 20 and 40.
    EXPECT_EQ(m->balloonPos.x, 20.0f);
    EXPECT_EQ(m->balloonPos.y, 40.0f);
    // Style answers only the low digit of the argument, so 0x13 gives 3.
    EXPECT_EQ(m->Style(), 3);
    Frames(4);  // clock 1..4
    EXPECT_EQ(m->speaker, 0);
    // The yield stops the loop before the clock steps. It must stay at 5, or the instructions
    // after the yield would no longer be due at their own time.
    Frames(1);  // clock 5: up to the yield, without a clock step
    EXPECT_EQ(m->speaker, 1);
    EXPECT_TRUE(m->flags & MsgInf::kFlagSerif);
    EXPECT_EQ(m->clock.current, 5);
    // The loop resumes behind the yield and does not repeat the two instructions before it, then
    // steps the clock to 6 as usual.
    Frames(1);  // the rest of time 5 in the next frame
    EXPECT_EQ(m->speaker, 2);
    EXPECT_EQ(m->clock.current, 6);
}

TEST_F(MsgTest, OpcodeGroups) {
    using namespace msgfmt;
    const StageRowInf* row = stageGetRow(1);
    // Each script ends in a long key wait, so the dialogue is still there when its check looks at
    // it. Raw rows write arguments of a chosen byte length: skippable is read from a single byte,
    // while a speaker given only one byte, 1, reads as 0.
    struct Case {
        const char* name;
        MsgScript script;
        std::function<void(MsgInf*)> check;
    } cases[] = {
        {"speakers reset the lines",
         MsgScript()
             .Op(0, kTextOffsetY, {12})
             .Op(0, kSerifOn)
             .Op(0, kSpeakRight, {0})
             .Op(0, kWaitKey, {999}),
         [](MsgInf* m) {
             // Changing the speaker undoes what was set before it: the serif flag is cleared and
             // the offset of 12 returns to 0.
             EXPECT_EQ(m->speaker, 1);
             EXPECT_FALSE(m->flags & MsgInf::kFlagSerif);
             EXPECT_EQ(m->lineSprites[0].GetScriptOffset()->y, 0.0f);
         }},
        {"text offset", MsgScript().Op(0, kTextOffsetY, {12}).Op(0, kWaitKey, {999}),
         [](MsgInf* m) {
             // One instruction moves every line sprite, including those with no text yet.
             for (SprtID& l : m->lineSprites) EXPECT_EQ(l.GetScriptOffset()->y, 12.0f);
         }},
        {"speaker outside 0..2 is ignored",
         MsgScript().Op(0, kSetSpeaker, {1}).Op(0, kSetSpeaker, {7}).Op(0, kWaitKey, {999}),
         [](MsgInf* m) { EXPECT_EQ(m->speaker, 1); }},
        {"skippable from the first byte",
         MsgScript().Raw(0, kSetSkippable, {3}).Op(0, kWaitKey, {999}),
         [](MsgInf* m) { EXPECT_TRUE(m->flags & MsgInf::kFlagSkippable); }},
        {"music",
         MsgScript()
             .Op(0, kBossMusic)
             .Op(0, kMusicFade)
             .OpF(0, kMusicFadeTime, {0.5f})
             .Op(0, kWaitKey, {999}),
         [this, row](MsgInf*) {
             EXPECT_EQ(music, std::vector<int>{100 + row->bossMusicNumber});
             // The plain fade takes 2 seconds by default, and the timed one uses its argument.
             EXPECT_EQ(fades, (std::vector<float>{2.0f, 0.5f}));
             // The stage frames were set to 50 before this case, so reading 0 shows that the
             // script restarted them.
             EXPECT_EQ(g_gameState.stats.GetStageFrames(), 0);
         }},
        {"stage clear and banner",
         MsgScript().Op(0, kStageClear).Op(0, kBanner).Op(0, kWaitKey, {999}),
         [this](MsgInf*) {
             EXPECT_EQ(stageClears, 1);
             // The banner belongs to the panel and not to the dialogue, so it is looked up on
             // front.
             EXPECT_TRUE(front->msgBanner.Exists());
         }},
        {"unknown opcodes are skipped by their size",
         MsgScript()
             .Raw(0, 3, {1, 2, 3})
             .Raw(0, 12)
             .Raw(0, 30, {9})
             .Raw(0, 99, {1, 2, 3, 4, 5})
             .Op(0, kSetSpeaker, {2})
             .Op(0, kWaitKey, {999}),
         [](MsgInf* m) { EXPECT_EQ(m->speaker, 2); }},
        {"indices outside the portraits and records do nothing",
         MsgScript()
             .Op(0, kLeftEnter, {2})
             .Op(0, kRightEnter, {-1})
             .Op(0, kRightEnter, {4})
             .Op(0, kBossEnter, {2})
             .Op(0, kLeftLeave, {9})
             .Op(0, kRightLeave, {-3})
             .Op(0, kLeftFace, {1, 4})
             .Op(0, kRightFace, {1, -1})
             .Op(0, kDim, {0, 5})
             .Op(0, kLight, {1, 4})
             .Op(0, kSpeakLeft, {8})
             .Op(0, kWaitKey, {999}),
         [](MsgInf* m) {
             // A handle with id 0 holds no sprite. An index one past the end, a negative one and a
             // large one must all be dropped before any array is touched.
             for (SprtID& p : m->leftPortraits) EXPECT_EQ(p.id, 0u);
             for (SprtID& p : m->rightPortraits) EXPECT_EQ(p.id, 0u);
             EXPECT_EQ(m->bossSprite.id, 0u);
             EXPECT_EQ(m->speaker, 0);
         }},
        {"short arguments read as 0",
         MsgScript().Op(0, kSetSpeaker, {2}).Raw(0, kSetSpeaker, {1}).Op(0, kWaitKey, {999}),
         [](MsgInf* m) { EXPECT_EQ(m->speaker, 0); }},
    };
    // The cases share one fixture, so its logs and counters are emptied before each script. The
    // script is moved out of the row, which is why the loop variable is not const.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        music.clear();
        fades.clear();
        stageClears = 0;
        g_gameState.stats.SetStageFrames(50);
        MsgInf* m = Run(std::move(c.script));
        ASSERT_NE(m, nullptr);
        c.check(m);
        // Run must build a new panel for the next case, so the old one is destroyed and its
        // pointer dropped here.
        FrontInf::Destroy();
        front = nullptr;
    }
}

// --- Key waits and skipping -------------------------------------------------

TEST_F(MsgTest, KeyWaits) {
    using namespace msgfmt;
    // A wait counts the frame in which it begins, so a timeout of 120 passes in frame 120 and not
    // 121. A shot press ends it in the frame of the press, while another button leaves the timeout
    // of 30 to run out.
    struct Case {
        const char* name;
        int timeout;
        int pressFrame;     // -1 none
        uint32_t buttons;   // pressed then
        int goesOnInFrame;  // 1 = the frame the dialogue started
    } cases[] = {
        {"a wait of 0 passes at once", 0, -1, 0, 1},
        {"times out in its 120th frame", 120, -1, 0, 120},
        {"shot goes on at once", 120, 10, MsgInf::kShot, 10},
        {"other buttons do not", 30, 10, 0x8, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sounds.clear();
        // The speaker change behind the first wait is the visible sign that it has passed. It runs
        // in the same frame, because both instructions share time 0.
        ASSERT_NE(Panel({MsgScript()
                             .Op(0, kWaitKey, {c.timeout})
                             .Op(0, kSetSpeaker, {2})
                             .Op(1, kWaitKey, {1000})
                             .End(1)}),
                  nullptr);
        front->StartMsg(0);
        MsgInf* m = front->GetMsg();
        int passed = -1;
        for (int frame = 1; frame <= 200 && passed < 0; ++frame) {
            // Set anew in every frame, so the press lasts one frame only, as a real one would.
            input->gamePressed = frame == c.pressFrame ? c.buttons : 0;
            front->Calc();
            if (m->speaker == 2) passed = frame;
        }
        EXPECT_EQ(passed, c.goesOnInFrame);
        // A passed wait sounds once, whether a press, the timeout or a zero wait ended it.
        EXPECT_EQ(sounds, std::vector<int>{0});
        // After a wait of 120 frames the clock reads 1 and not 120: it steps only once, in the
        // frame that gets past the wait.
        EXPECT_EQ(m->clock.current, 1) << "the clock stands still while a wait holds";
        FrontInf::Destroy();
    }
}

// Skipping needs all three: a skippable dialogue, a press made during it, and shot held for at
// least 20 frames. The press keeps a button held since before the dialogue from skipping text the
// player has not seen.
TEST_F(MsgTest, HoldingShotSkipsOnlyWhenSkippableAndArmedByAPress) {
    using namespace msgfmt;
    struct Case {
        const char* name;
        bool skippable;
        bool armed;
        uint32_t heldFrames;
        bool skips;
    } cases[] = {
        {"skippable, armed, held 20", true, true, 20, true},
        {"held 19", true, true, 19, false},
        {"never pressed in this dialogue", true, false, 40, false},
        {"not skippable", false, true, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sounds.clear();
        // The next instructions lie at time 500, far beyond the few frames played here, so speaker
        // 2 can only appear if the clock was jumped forward.
        ASSERT_NE(Panel({MsgScript()
                             .Op(0, kSetSkippable, {c.skippable ? 1 : 0})
                             .Op(0, kWaitKey, {30})
                             .Op(500, kSetSpeaker, {2})
                             .Op(500, kWaitKey, {1000})
                             .Op(1000, kSetSpeaker, {1})
                             .End(2000)}),
                  nullptr);
        front->StartMsg(0);
        MsgInf* m = front->GetMsg();
        input->gamePressed = c.armed ? MsgInf::kShot : 0;
        front->Calc();  // arms (a press also passes the first wait, with its sound)
        // The press is withdrawn, so from here on only the held state can move the dialogue.
        input->gamePressed = 0;
        // With the Calc above this makes 30 frames, the whole timeout, so both kinds of case are
        // past the first wait with one sound.
        if (!c.armed) Frames(29);  // the wait times out instead
        Hold(MsgInf::kShot, c.heldFrames);
        front->Calc();
        // A single Calc reaches time 500 but not time 1000, where the speaker would become 1: the
        // skip goes from one group of instructions to the next.
        EXPECT_EQ(m->speaker == 2, c.skips);
        // The skipped wait passes silently; only the first one sounded.
        EXPECT_EQ(sounds, std::vector<int>{0});
        // Releases the button, so the next case does not begin with it already held.
        Hold(0, 0);
        FrontInf::Destroy();
    }
}

// --- Balloons and print jobs ----------------------------------------------

TEST_F(MsgTest, TwoPlainLinesMakeATwoLineBalloonOfTheWiderWidth) {
    using namespace msgfmt;
    // Both widths noted here fit 16 * (bytes - 3), which gives -16 for the two-letter line. The
    // three texts fall in separate frames, so the balloon can be checked after each.
    MsgInf* m = Run(MsgScript()
                        .Op(0, kSpeakRight, {0})
                        .Op(0, kBalloonStyle, {1})
                        .Text(0, kBalloonLine, "0123456789")      // 10 bytes: 112
                        .Text(1, kBalloonLine, "01234567890123")  // 14 bytes: 176
                        .Text(2, kBalloonLine, "ab")              // negative width
                        .Op(3, kWaitKey, {999}));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->lineCount, 1);
    // The style number is the speaker times three plus the style: 1 * 3 + 1 = 4.
    EXPECT_EQ(m->balloonStyleNo, 1 * 3 + 1);
    EXPECT_EQ(m->balloonWidth, 112.0f);
    ASSERT_TRUE(m->balloon.Exists());
    front->Calc();
    // The second line adds 24 to the style number for the two-line form, and the balloon takes the
    // wider of the two widths.
    EXPECT_EQ(m->balloonStyleNo, 4 + 24);
    EXPECT_EQ(m->balloonWidth, 176.0f);
    // The anchor's script number includes the current balloon style, so it must be looked up with
    // 28, not with the earlier 4.
    SprtInf* anchor = m->balloon.FindChild(MsgInf::kAnchorScript + 28, 0);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->fvars[0], 176.0f + 16.0f);
    // The line offsets follow the anchor (speaker 1: 26 to its right).
    FVector world;
    anchor->GetWorldPos(world);
    // The world position is doubled to reach the line's coordinates, the same factor of two as for
    // balloon positions.
    EXPECT_FLOAT_EQ(m->lineSprites[0].GetSprt()->ownerOffset.x, world.x * 2.0f + 26.0f);

    // Before line 2's job completes, a third line goes into line 2 again.
    front->Calc();
    // The third line must not add 24 again, and its narrower width must not shrink the balloon.
    EXPECT_EQ(m->balloonStyleNo, 4 + 24);
    EXPECT_EQ(m->balloonWidth, 176.0f);
    // Nothing is printed until the jobs run. They keep the order of the script, and the last two
    // both go to the second line.
    RunJobs();
    ASSERT_EQ(prints.size(), 3u);
    EXPECT_EQ(prints[0].line, 0);
    EXPECT_EQ(prints[1].line, 1);
    EXPECT_EQ(prints[2].line, 1);
    EXPECT_EQ(prints[0].font, MsgInf::kFontLine);
    // Reports the second line's print as finished, which sets the line count back to 0.
    prints[2].done();
    EXPECT_EQ(m->lineCount, 0);
}

// On the demo text file a balloon's two lines print into areas of their own,
// the second shown under the first, and all lines read from their top left.
TEST_F(MsgTest, OnTheDemoTextFileTheTwoLinesHaveTheirOwnAreasTheSecondUnderTheFirst) {
    using namespace msgfmt;
    // The slot already holds the fixture's text animation, so it is released before the demo file
    // is loaded in its place.
    manager->ReleaseAnim(0);
    LoadAnm(0, "text.anm", DemoTextAnm());
    MsgInf* m = Run(MsgScript()
                        .Op(0, kSpeakRight, {0})
                        .Text(0, kBalloonLine, "You came this far?")
                        .Text(1, kBalloonLine, "Then show me.")
                        .Op(2, kWaitKey, {999}));
    ASSERT_NE(m, nullptr);
    // The second line is due at time 1, one frame after the first, so its sprite is set up only
    // after this Calc.
    front->Calc();
    SprtInf* first = m->lineSprites[0].GetSprt();
    SprtInf* second = m->lineSprites[1].GetSprt();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Equal texture rows would make the second print overwrite the first.
    EXPECT_NE(first->texelRect[1], second->texelRect[1]);
    FVector a, b;
    first->GetWorldPos(a);
    second->GetWorldPos(b);
    // The lines share their left edge, and y grows downwards, so the larger y is the lower line.
    EXPECT_EQ(a.x, b.x);
    EXPECT_GT(b.y, a.y);
    for (SprtID& line : m->lineSprites) {
        SprtInf* s = line.GetSprt();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->anchorX, 1);
        EXPECT_EQ(s->anchorY, 1);
    }
}

TEST_F(MsgTest, PlacedLinesKeepTheLineCountAndMalformedOnesPrintPlainly) {
    using namespace msgfmt;
    // A placed line starts with a bar, then x, y and the text, separated by commas. The third text
    // has a semicolon, so it fails to parse and is shown whole as an ordinary line.
    MsgInf* m = Run(MsgScript()
                        .Op(0, kSerifOn)
                        .Text(0, kBalloonLine, "|12,-4,over_here")
                        .Text(0, kBalloonLine, "|3,4,again")
                        .Text(0, kBalloonLine, "|3;4,broken")
                        .Op(0, kWaitKey, {999}));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->lineCount, 1);  // only the malformed one counted
    RunJobs();
    ASSERT_EQ(prints.size(), 3u);
    EXPECT_EQ(prints[0].line, 2);
    EXPECT_EQ(prints[0].text, "over here");
    EXPECT_EQ(prints[0].x, 12);
    EXPECT_EQ(prints[0].y, -4);
    EXPECT_EQ(prints[0].font, MsgInf::kFontPlaced);
    EXPECT_EQ(prints[1].line, 2);
    EXPECT_EQ(prints[2].line, 0);
    EXPECT_EQ(prints[2].text, "|3;4,broken");
    EXPECT_EQ(prints[2].font, MsgInf::kFontSerif);
}

// A print job and its completion report can both outlive the dialogue that asked for them, so each
// has to find its dialogue again and do nothing when it is gone.
TEST_F(MsgTest, JobsOfAGoneDialogueAreDroppedAndLinesUseTheFontOfTheirRun) {
    MsgInf* m = Run(MsgScript().Text(0, msgfmt::kLine1, "first").Op(0, msgfmt::kWaitKey, {999}));
    ASSERT_NE(m, nullptr);
    // The line was queued without this flag. Printing in serif shows that the font is chosen when
    // the job runs, not when the text instruction does.
    m->flags |= MsgInf::kFlagSerif;  // read when the job runs
    RunJobs();
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].font, MsgInf::kFontSerif);
    EXPECT_EQ(prints[0].text, "first");

    // Replaced before its job runs, and before a finished print reports.
    front->StartMsg(0);
    // Runs time 0 of the replacement, which queues its line; a job must be waiting for the next
    // StartMsg to make stale.
    front->Calc();
    ASSERT_EQ(jobs.size(), 1u);
    // Taken from the first dialogue's print, which has been replaced by now, and called only
    // further down.
    std::function<void()> done = std::move(prints[0].done);
    front->StartMsg(0);
    RunJobs();
    // Still the one print from before: the queued job found its dialogue replaced and printed
    // nothing.
    EXPECT_EQ(prints.size(), 1u);
    done();  // nothing to reach: no crash
    FrontInf::Destroy();
    front = nullptr;
    // The queue may also be run after the whole panel is gone.
    RunJobs();
}

// --- In a game --------------------------------------------------------------

class MsgGameTest : public DemoRunTest {};

// Opened by anything, not only by the enemies' dialogue instruction (which
// clears the field itself as well), a dialogue starts on a field without
// bullets or lasers.
TEST_F(MsgGameTest, ADialoguesStartCancelsEveryBulletAndLaser) {
    ASSERT_TRUE(StartPlay());
    LaserInf* lasers = gameGetLaser(0);
    ASSERT_NE(lasers, nullptr);
    // Walks a ring that ends when it comes back to its own head. A cancelled laser can stay in the
    // list while it fades, so lasers are counted by state and delete counter and not by list
    // length.
    auto liveLasers = [lasers] {
        int n = 0;
        for (auto* l = lasers->List().next; l != &lasers->List(); l = l->next) {
            const LaserDataInf& laser = *l->item;
            n += laser.state != LaserDataInf::kCancelled && laser.DeleteCounter() == 0 ? 1 : 0;
        }
        return n;
    };
    // Stage 1's first wave fires every laser kind.
    ASSERT_TRUE(FramesUntil([&] { return liveLasers() >= 2 && UncancelledBullets() > 0; }, 60 * 60))
        << "no lasers";
    // Called directly, so the clearing can come from StartMsg alone.
    FrontInf::GetInstance()->StartMsg(0);
    ASSERT_TRUE(FrontInf::GetInstance()->IsMsgActive());
    // No frame runs in between, so the field must already be clear when StartMsg returns.
    EXPECT_EQ(liveLasers(), 0);
    EXPECT_EQ(UncancelledBullets(), 0);
}

}  // namespace
