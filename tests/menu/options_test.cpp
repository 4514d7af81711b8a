// The options menu: its steps (volumes, window modes per desktop size class),
// the menu's keys, the key configuration's hand-over, the volumes reaching
// the sound manager and the file written on leaving, and the title and pause
// menu opening it.
#include "menu/options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/main.h"
#include "core/mother.h"
#include "core/soundmgr.h"
#include "game/game_modules.h"
#include "menu/keyconfig.h"
#include "menu/pause.h"
#include "menu/title.h"
#include "menu_fixture.h"
#include "support/sound_fixture.h"
#include "support/temp_dir.h"
#include "support/worker_wait.h"

namespace {

// A step adds or takes off five from the value as it stands, without snapping to a multiple of
// five, and the result is then held to 0 and 100. So 3 goes up to 8, and 98 goes down to 93 but up
// to 100 rather than 103.
TEST(OptionSteps, VolumesMoveByFiveInsideZeroToHundred) {
    struct Case {
        int from;
        int down;
        int up;
    };
    const Case cases[] = {{3, 0, 8},      {98, 93, 100}, {0, 0, 5},
                          {100, 95, 100}, {5, 0, 10},    {4, 0, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(OptionTaskInf::VolumeDown(c.from), c.down);
        EXPECT_EQ(OptionTaskInf::VolumeUp(c.from), c.up);
    }
}

// The size class decides the way only where the cycle branches. With class 3, stepping forward
// runs 2, 6, 8, 9 and back to 2. Class 0 runs 0, 3, 8, 9 and back to 0.
TEST(OptionSteps, WindowModesCycleThroughTheDesktopsSizeClass) {
    // For size classes 0..5 and one outside them (7).
    constexpr int kClasses[] = {0, 1, 2, 3, 4, 5, 7};
    struct Case {
        int mode;
        // Column i belongs to kClasses[i], not to class i, so the last column holds the results
        // for class 7.
        int next[7];
        int prev[7];
    };
    // Forward, the class picks the window reached from mode 2 and the mode reached from 9.
    // Backward, it picks the window reached from 8. The unknown class 7 has no window, so forward
    // from 2 and backward from 8 the mode stays as it is. The steps are not mirror images: with
    // class 3, mode 0 goes forward to 3, but 8 goes back to 6.
    const Case cases[] = {
        {0, {3, 3, 3, 3, 3, 3, 3}, {9, 9, 9, 9, 9, 9, 9}},
        {1, {4, 4, 4, 4, 4, 4, 4}, {9, 9, 9, 9, 9, 9, 9}},
        {2, {3, 4, 5, 6, 7, 5, 2}, {9, 9, 9, 9, 9, 9, 9}},
        {3, {8, 8, 8, 8, 8, 8, 8}, {0, 0, 0, 0, 0, 0, 0}},
        {4, {8, 8, 8, 8, 8, 8, 8}, {1, 1, 1, 1, 1, 1, 1}},
        {5, {8, 8, 8, 8, 8, 8, 8}, {2, 2, 2, 2, 2, 2, 2}},
        {6, {8, 8, 8, 8, 8, 8, 8}, {2, 2, 2, 2, 2, 2, 2}},
        {7, {8, 8, 8, 8, 8, 8, 8}, {2, 2, 2, 2, 2, 2, 2}},
        {8, {9, 9, 9, 9, 9, 9, 9}, {3, 4, 5, 6, 7, 5, 8}},
        {9, {0, 1, 2, 2, 2, 2, 2}, {8, 8, 8, 8, 8, 8, 8}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", class " << kClasses[i]);
            EXPECT_EQ(OptionTaskInf::NextWindowMode(c.mode, kClasses[i]), c.next[i]);
            EXPECT_EQ(OptionTaskInf::PrevWindowMode(c.mode, kClasses[i]), c.prev[i]);
        }
    }
}

// The menu edits the program-wide configuration and window mode, so the fixture starts each test
// from the defaults and puts both back afterwards. Tests open the menu through Open() and send it
// keys frame by frame.
class OptionsTest : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        g_mother.config.SetDefaults();
        savedMode = g_app.GetWindowMode();
        // A request left over from earlier would make ModeChangePending() true before the menu has
        // done anything.
        g_app.flags &= ~AppInf::kModeChangePending;
    }
    void TearDown() override {
        // A test may end with either task still open. A menu that closed by itself has no instance
        // left, so the null checks skip it.
        if (KeyConfigTaskInf* k = KeyConfigTaskInf::GetInstance()) taskDelete(k);
        if (OptionTaskInf* o = OptionTaskInf::GetInstance()) taskDelete(o);
        g_app.SetWindowMode(savedMode);
        // Cleared after the mode is put back, so that no pending change is carried into the next
        // test.
        g_app.flags &= ~AppInf::kModeChangePending;
        g_mother.config.SetDefaults();
        MenuTest::TearDown();
    }
    // The menu taking keys.
    OptionTaskInf* Open(int fromPause = 0) {
        OptionTaskInf* o = OptionTaskInf::Create({140.0f, 80.0f, 0.0f});
        EXPECT_NE(o, nullptr);
        // Set between the creation and the first frame, so the task already knows its opener when
        // it first runs.
        o->fromPause = fromPause;
        for (int i = 0; i < 20 && o->GetState() != OptionTaskInf::kMenu; ++i) Idle(1);
        EXPECT_EQ(o->GetState(), OptionTaskInf::kMenu);
        // Drops whatever was played while opening, so a test compares just the sounds of its own
        // keys.
        sounds.clear();
        return o;
    }
    bool ModeChangePending() const { return (g_app.flags & AppInf::kModeChangePending) != 0; }
    // LoadConfig fills g_mother.config itself. The live configuration is therefore copied first
    // and swapped back after the load, which leaves the file's values in the copy that is
    // returned.
    ConfigInf SavedConfig() {
        ConfigInf saved = g_mother.config;
        g_mother.LoadConfig((data / "qelo.cfg").string().c_str());
        std::swap(saved, g_mother.config);
        return saved;
    }

    int savedMode = 0;
};

TEST_F(OptionsTest, VolumesAndDefaultEditTheConfiguration) {
    g_mother.config.musicVolume = 3;
    g_mother.config.seVolume = 98;
    OptionTaskInf* o = Open();
    struct Step {
        uint32_t key;
        int music;
        int se;
    };
    // Each row gives both volumes after its key. The cursor starts on the screen mode, so the
    // first Down reaches the music: 3 falls to 0, stays there, then rises to 5. The effects go
    // from 98 to 100, then to 95. "Default" sets 100 and 80.
    const Step steps[] = {
        {kButtonDown, 3, 98},  {kButtonLeft, 0, 98},   {kButtonLeft, 0, 98}, {kButtonRight, 5, 98},
        {kButtonDown, 5, 98},  {kButtonRight, 5, 100}, {kButtonLeft, 5, 95}, {kButtonDown, 5, 95},
        {kButtonRight, 5, 95},                          // "Key Config" takes no steps
        {kButtonDown, 5, 95},  {kButtonShot, 100, 80},  // "Default"
    };
    for (const Step& s : steps) {
        Press(s.key);
        EXPECT_EQ(g_mother.config.musicVolume, s.music);
        EXPECT_EQ(g_mother.config.seVolume, s.se);
    }
    EXPECT_EQ(o->cursor.GetCurrent(), OptionTaskInf::kDefault);
}

// The new mode is stored in the frame of the key press, but the request to carry it out is raised
// only when the transition ends, four frames later. The menu takes keys again from that same
// frame.
TEST_F(OptionsTest, ScreenModeChangesAfterTheTransition) {
    g_app.SetWindowMode(kModeWindow640);
    g_mother.config.sizeClass = 1;
    OptionTaskInf* o = Open();
    // A single frame with the key, because the frames up to the request are counted from here.
    Frame(kButtonLeft);
    EXPECT_EQ(g_app.GetWindowMode(), kModeFullscreen640);
    EXPECT_EQ(o->GetState(), OptionTaskInf::kModeChange);
    Idle(3);
    EXPECT_FALSE(ModeChangePending());
    Idle(1);
    EXPECT_TRUE(ModeChangePending());
    EXPECT_EQ(o->GetState(), OptionTaskInf::kMenu);
    // The next step goes from the new mode.
    Press(kButtonLeft);
    EXPECT_EQ(g_app.GetWindowMode(), kModeStretched);
    // Five frames outlast the four of the transition; a key sent sooner would meet the menu still
    // in kModeChange.
    Idle(5);
    Press(kButtonLeft);
    EXPECT_EQ(g_app.GetWindowMode(), kModeDotByDot);
    Idle(5);
    Press(kButtonLeft);
    // Size class 1 leads back to the 960 window, not to the 640 one the test started from.
    EXPECT_EQ(g_app.GetWindowMode(), kModeWindow960);
    EXPECT_EQ(g_mother.config.screenMode, kModeWindow960);
}

// A window the desktop cannot hold is passed over for the largest that
// fits, also where the size class (from the file) names it.
TEST_F(OptionsTest, ScreenModeStepsPassOverAWindowTheDesktopCannotHold) {
    // The desktop size is not among the things the fixture restores, so the test keeps it and puts
    // it back itself.
    const int savedW = g_app.desktopWidth, savedH = g_app.desktopHeight;
    // Size class 3 names a window 1440 high. That is too tall for a desktop of 1080, so the step
    // lands on the 1280 window; a desktop of 2048 holds it, and the 1920 window is taken.
    const struct {
        int desktopW, desktopH, window;
    } cases[] = {{1920, 1080, kModeWindow1280}, {2560, 2048, kModeWindow1920}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktopH);
        g_app.desktopWidth = c.desktopW;
        g_app.desktopHeight = c.desktopH;
        // From this mode a step to the right takes its window from the size class, which is the
        // choice under test.
        g_app.SetWindowMode(kModeFullscreen1280);
        g_mother.config.sizeClass = 3;  // the 1920 x 1440 window's
        OptionTaskInf* o = Open();
        Press(kButtonRight);
        EXPECT_EQ(g_app.GetWindowMode(), c.window);
        EXPECT_EQ(g_mother.config.screenMode, c.window);
        // The menu and its pending change must both be gone before the next case opens a menu of
        // its own.
        taskDelete(o);
        g_app.flags &= ~AppInf::kModeChangePending;
    }
    g_app.desktopWidth = savedW;
    g_app.desktopHeight = savedH;
}

// The pause key closes the menu at once when the pause menu opened it. In the other cases the
// first press just moves the cursor to "Quit", and the menu stays open.
TEST_F(OptionsTest, CancelAndThePauseKeyLeaveAsTheOpenerSays) {
    struct Case {
        int fromPause;
        uint32_t key;
        bool leaves;
        int cursor;  // when it stays
    };
    const Case cases[] = {
        {0, kButtonPause, false, OptionTaskInf::kQuit},
        {1, kButtonPause, true, 0},
        {0, kButtonBomb, false, OptionTaskInf::kQuit},
        {1, kButtonBomb, false, OptionTaskInf::kQuit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fromPause << " " << c.key);
        OptionTaskInf* o = Open(c.fromPause);
        Press(c.key);
        EXPECT_EQ(o->GetState() == OptionTaskInf::kLeaving, c.leaves);
        if (!c.leaves) {
            EXPECT_EQ(o->cursor.GetCurrent(), c.cursor);
        }
        taskDelete(o);
    }
}

TEST_F(OptionsTest, LeavingWritesTheWholeConfigurationAfterTenFrames) {
    g_app.SetWindowMode(kModeWindow640);
    Open();
    Frame(kButtonRight);
    Idle(5);
    Press(kButtonDown);
    Press(kButtonLeft);
    // The first cancel moves the cursor to "Quit" and the second one leaves.
    Press(kButtonBomb);
    Press(kButtonBomb);
    EXPECT_EQ(sounds, (std::vector<int>{10, 9, 9}));
    // The menu outlives the second cancel by eight more frames without touching the disk. On the
    // ninth the task is gone and the file is there.
    Idle(8);
    EXPECT_NE(OptionTaskInf::GetInstance(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(data / "qelo.cfg"));
    Idle(1);
    EXPECT_EQ(OptionTaskInf::GetInstance(), nullptr);
    // Both edits must be in the file: one step down from 100 gives 95, and one step right from the
    // 640 window gives dot by dot.
    const ConfigInf saved = SavedConfig();
    EXPECT_EQ(saved.musicVolume, 95);
    EXPECT_EQ(saved.screenMode, kModeDotByDot);
}

TEST_F(OptionsTest, KeyConfigOpensAfterThirtyFramesAndTheMenuStartsAgain) {
    OptionTaskInf* o = Open();
    for (int i = 0; i < 3; ++i) Press(kButtonDown);
    ASSERT_EQ(o->cursor.GetCurrent(), OptionTaskInf::kKeyConfig);
    Frame(kButtonShot);
    // The countdown starts at 30 and has already lost one by the end of the frame that took the
    // key.
    EXPECT_EQ(o->keyConfigFlash.current, 29);
    // No input for 30 frames.
    for (int i = 0; i < 30; ++i) Frame(i % 2 ? 0u : uint32_t{kButtonUp});
    // The 30 frames alternated Up with no key, so each Up counted as a fresh press, yet the cursor
    // did not move. The key configuration appears on the frame after them.
    EXPECT_EQ(KeyConfigTaskInf::GetInstance(), nullptr);
    EXPECT_EQ(o->cursor.GetCurrent(), OptionTaskInf::kKeyConfig);
    Idle(1);
    KeyConfigTaskInf* k = KeyConfigTaskInf::GetInstance();
    ASSERT_NE(k, nullptr);
    // The options wait while it runs: quit it through its third item.
    for (int i = 0; i < 10; ++i) Idle(1);
    // The options have gone back to their first state and wait there, so the next three presses
    // reach the key configuration alone.
    EXPECT_EQ(o->GetState(), OptionTaskInf::kStart);
    Press(kButtonDown);
    Press(kButtonDown);
    Press(kButtonShot);
    Idle(12);
    ASSERT_EQ(KeyConfigTaskInf::GetInstance(), nullptr);
    Idle(8);
    EXPECT_EQ(o->GetState(), OptionTaskInf::kMenu);
    // Because the menu starts over, the cursor is on the first item again and not on "Key Config",
    // where it was left.
    EXPECT_EQ(o->cursor.GetCurrent(), OptionTaskInf::kScreen);
}

// ---------------------------------------------------------------------------
// The volumes on the null audio device

class OptionsSoundTest : public SoundTest {
  protected:
    // Builds a one-track music archive and plays it, because MusicGain() reads the buffer of a
    // running stream. The index goes through the sound archive, while the music data is written as
    // a plain file beside it.
    void SetUp() override {
        SoundTest::SetUp();
        g_soundManager.Shutdown();  // an empty command queue
        g_funcCtrl = &chains;
        g_app.dataFolder = dir.str();
        *g_inputState[InputInf::kRecordPlayer1] = InputStateInf();
        const MusicArchive music = BuildMusicArchive(
            {{"qelo_01.wav", {2, 44100, 16}, PcmSine({2, 44100, 16}, 44100 * 4, 440.0), 0, 0}});
        ASSERT_EQ(Start({{"uqbgm_tr.fmt", music.index}}), 0);
        const std::string path = (archive.dir() / "uqbgm_tr.dat").string();
        WriteBytes(path, music.data);
        ASSERT_EQ(g_soundManager.LoadMusicIndex("uqbgm_tr.fmt"), 0);
        ASSERT_EQ(g_soundManager.StartStreamingBGM(path.c_str()), 0);
        g_mother.BgmLoad(0, "qelo_01");
        g_mother.BgmPlay(0, 0);
        // Loading and playing are queued commands; the stream exists once the queue has been
        // worked off.
        FramesUntilEmpty();
        ASSERT_NE(g_soundManager.Stream(), nullptr);
    }
    void TearDown() override {
        // The menu's calculation hangs in these chains, so the task is deleted before they are
        // shut down.
        if (OptionTaskInf* o = OptionTaskInf::GetInstance()) taskDelete(o);
        *g_inputState[InputInf::kRecordPlayer1] = InputStateInf();
        chains.Shutdown();
        g_funcCtrl = nullptr;
        g_app.dataFolder.clear();
        SoundTest::TearDown();
    }
    // The order matters: the buttons are pushed before the calculation that reads them, and the
    // sound frame comes last so that a volume change has reached the mixer when the step returns.
    void Step(uint32_t buttons) {
        g_inputState[InputInf::kRecordPlayer1]->Push(buttons);
        chains.RunCalc();
        Frame();
    }
    void Press(uint32_t buttons) {
        Step(buttons);
        Step(0);
    }
    int MusicGain() { return g_soundManager.Stream()->Buffer()->Volume(); }
    // Plays the effect anew and runs a frame before reading its channel, so the value reflects the
    // volume now in force.
    int EffectGain(int id) {
        g_soundManager.PlaySE(id, 0);
        Frame();
        return g_soundManager.Channel(id)->Volume();
    }

    FuncCtrlInf chains;
    TempDir dir;
};

TEST_F(OptionsSoundTest, AVolumeStepReachesTheMusicAndTheEffectsAndHoldsAfterARestart) {
    const int music100 = MusicGain();
    const int effect80 = EffectGain(5);
    OptionTaskInf::Create({140.0f, 80.0f, 0.0f});
    for (int i = 0; i < 10; ++i) Step(0);
    Press(kButtonDown);
    // Four steps take the music from 100 to 80, and the ten below take the effects from 80 to 30.
    for (int i = 0; i < 4; ++i) Press(kButtonLeft);
    Press(kButtonDown);
    for (int i = 0; i < 10; ++i) Press(kButtonLeft);
    EXPECT_EQ(g_soundManager.MusicPercent(), 80);
    EXPECT_EQ(g_soundManager.SePercent(), 30);
    const int music80 = MusicGain();
    const int effect30 = EffectGain(5);
    // The device's gains are not percentages, so they are compared just for being lower than
    // before.
    EXPECT_LT(music80, music100);
    EXPECT_LT(effect30, effect80);

    // "Default" is heard only from the next change or the next start.
    Press(kButtonDown);
    Press(kButtonDown);
    Press(kButtonShot);
    EXPECT_EQ(g_mother.config.musicVolume, 100);
    // "Default" changes the configuration without passing it on: the configuration says 100 while
    // the mixer still plays at 80.
    EXPECT_EQ(g_soundManager.MusicPercent(), 80);
    EXPECT_EQ(MusicGain(), music80);
    Press(kButtonDown);
    Press(kButtonShot);  // "Quit": the menu goes and writes the file
    for (int i = 0; i < 12; ++i) Step(0);
    ASSERT_EQ(OptionTaskInf::GetInstance(), nullptr);

    // A restart: the configuration read again, the mixer started from it.
    g_soundManager.Shutdown();
    g_mother.config.SetDefaults();
    g_mother.LoadConfig((dir / "qelo.cfg").string().c_str());
    ASSERT_EQ(g_soundManager.Init(), 0);
    // Hands the configuration just read to the freshly started mixer, which is how the defaults
    // chosen earlier become audible.
    g_soundManager.ApplyVolumes();
    EXPECT_EQ(g_soundManager.MusicPercent(), 100);
    EXPECT_EQ(g_soundManager.SePercent(), 80);
}

// ---------------------------------------------------------------------------
// Wiring: the title's "Option" item and the pause menu's hooks

class OptionsWiringTest : public OptionsTest {
  protected:
    void TearDown() override {
        if (g_title != nullptr) taskDelete(g_title);
        g_titleRun = TitleRunInf();
        g_soundManager.Shutdown();
        OptionsTest::TearDown();
    }
};

TEST_F(OptionsWiringTest, TheTitlesOptionItemRunsTheMenuAndComesBack) {
    g_titleRun = TitleRunInf();
    g_mother.SetNextSceneRaw(kSceneTitle);
    TitleInf* title = TitleInf::Create();
    ASSERT_NE(title, nullptr);
    // The title loads its files on a worker, so loading has to be ticked along until it reports
    // ready.
    ASSERT_TRUE(WaitForWorker([&] { return title->Ready(); }, [&] { TickUntilLoaded(); }));
    for (int i = 0; i < 200 && title->GetSubState() != 2; ++i) Idle(1);
    for (int i = 0; i < 3; ++i) Press(kButtonUp);
    ASSERT_EQ(title->mainCursor.GetCurrent(), TitleInf::kOption);
    Press(kButtonShot);
    // The title opens the options some frames after the key, hence the bounded wait.
    for (int i = 0; i < 30 && OptionTaskInf::GetInstance() == nullptr; ++i) Idle(1);
    OptionTaskInf* o = OptionTaskInf::GetInstance();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(title->GetState(), TitleInf::kOptions);
    EXPECT_EQ(o->origin.x, 140.0f);
    EXPECT_EQ(o->origin.y, 80.0f);
    EXPECT_EQ(o->fromPause, 0);
    Idle(10);
    Press(kButtonBomb);
    Press(kButtonBomb);
    Idle(12);
    EXPECT_EQ(OptionTaskInf::GetInstance(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(data / "qelo.cfg"));
    // The title gets one more frame to notice that the options are gone and to return to its main
    // menu, with the cursor still on the item that opened them.
    Idle(1);
    EXPECT_EQ(title->GetState(), TitleInf::kMainMenu);
    EXPECT_EQ(title->mainCursor.GetCurrent(), TitleInf::kOption);
}

TEST_F(OptionsWiringTest, ThePauseMenuOpensTheOptionsInsideTheGame) {
    // ProgramGameModules() fills in hooks shared by the whole program; they are kept here and put
    // back at the end so that later tests find them unchanged.
    const PauseHooks saved = pauseHooks();
    ProgramGameModules();
    ASSERT_TRUE(pauseHooks().startOptions);
    ASSERT_TRUE(pauseHooks().optionsRunning);
    EXPECT_FALSE(pauseHooks().optionsRunning());
    pauseHooks().startOptions();
    OptionTaskInf* o = OptionTaskInf::GetInstance();
    ASSERT_NE(o, nullptr);
    // This mark lets the pause key close the options directly. The hook also places them at 52, 56
    // instead of the title's 140, 80.
    EXPECT_EQ(o->fromPause, 1);
    EXPECT_EQ(o->origin.x, 52.0f);
    EXPECT_EQ(o->origin.y, 56.0f);
    EXPECT_TRUE(pauseHooks().optionsRunning());
    pauseHooks() = saved;
}

}  // namespace
