// The program as it runs on the null platform over the demo data: its own
// loading rows, game modules and scene switch, the data folder and archives
// in temporary folders, frames run as the frame loop runs them and keys
// pressed on the null keyboard.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "core/config.h"
#include "core/loading.h"
#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/pad.h"
#include "core/soundmgr.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "menu/keyconfig.h"
#include "menu/options.h"
#include "menu/title.h"
#include "platform/null/null_font.h"
#include "sprite/grpfont.h"
#include "support/build_demo_data.h"
#include "support/options_mode_step.h"
#include "support/sprite_fixture.h"
#include "support/title_keys.h"
#include "tools/demo/demo_data.h"

class ProgramRunTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        g_mother.flags = 0x880;
        g_mother.config.SetDefaults();
        savedFolder_ = g_app.dataFolder;
        g_app.dataFolder = data.str();
        std::filesystem::create_directories(data / "replay");
        std::string error;
        ASSERT_TRUE(WriteBuildDemoData(dir.path(), BuildDemoDataFiles(), &error)) << error;
        archivePath_ = (dir / kDemoDataArchive).string();
        g_mother.archiveName = archivePath_.c_str();
        LoadingInf::musicArchiveName = (dir / kDemoMusicArchive).string();
        g_gameState = GameStateInf();
        g_loadingModules = ProgramLoadingModules();
        g_gameModules = ProgramGameModules();
        g_mother.modules = ProgramSceneModules();
    }
    void TearDown() override {
        if (g_mother.QuitRequest() == 0) g_mother.SetQuitRequest(1);
        g_mother.Shutdown();
        g_mother.modules = {};
        g_soundManager.Shutdown();
        g_loadingModules = ProgramLoadingModules();
        g_gameModules = ProgramGameModules();
        LoadingInf::musicArchiveName = "uqbgm_tr.dat";
        g_mother.archiveName = "qelotr.dat";
        g_app.dataFolder = savedFolder_;
        SpriteTest::TearDown();
    }

    // One frame: the calculation, then the drawing. 0 when the program quits.
    // As the frame loop does, a pending screen-mode change is applied by the
    // loop's reset sequence first, and a reset is reported for one frame.
    int Frame() {
        if ((g_app.flags & AppInf::kModeChangePending) && !g_app.ResetSequence()) return 0;
        const int result = chains.RunCalc();
        if (result != 0) chains.RunDraw();
        g_mother.flags &= ~MotherInf::kDeviceWasReset;
        return result;
    }
    // From the program's start to its title menu, the loading thread working
    // between the frames.
    bool RunToTitle() {
        if (g_mother.RegisterFuncs() != 0) return false;
        // Bounded by the clock only against a hang: a busy machine's loading
        // thread may need many frames.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (g_title != nullptr && g_title->Ready()) return true;
            if (Frame() == 0) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
    // Frames until the title's main menu takes keys.
    bool ToMainMenu() {
        return FramesUntil([] { return TitleTakesKeys(TitleInf::kMainMenu); }, 600);
    }
    // Game buttons (kButton* bits) held on the keyboard for one frame, then
    // released for one.
    void Press(uint32_t buttons) {
        Keys(buttons);
        Frame();
        Keys(0);
        Frame();
    }
    void Keys(uint32_t buttons) { HoldButtonsOnKeyboard(input, buttons); }
    // Frames until `done` holds, at most `limit`; whether it held.
    template <class Done>
    bool FramesUntil(Done done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) Frame();
        return done();
    }
    // From the open options menu through Key Config's device page (where
    // `atDevicePage` looks) to the keyboard's page, taking keys.
    bool OptionsToKeyboardPage(const std::function<void()>& atDevicePage = [] {}) {
        OptionTaskInf* options = OptionTaskInf::GetInstance();
        for (int i = 0; i < 8 && options->cursor.GetCurrent() != OptionTaskInf::kKeyConfig; ++i)
            Press(kButtonDown);
        if (options->cursor.GetCurrent() != OptionTaskInf::kKeyConfig) return false;
        Press(kButtonShot);
        const auto keyConfig = [] { return KeyConfigTaskInf::GetInstance(); };
        if (!FramesUntil(
                [&] {
                    return keyConfig() != nullptr &&
                           keyConfig()->GetState() == KeyConfigTaskInf::kDevicePage &&
                           keyConfig()->GetSubState() == 2;
                },
                120)) {
            return false;
        }
        atDevicePage();
        Press(kButtonShot);
        return FramesUntil(
            [&] {
                return keyConfig()->GetState() == KeyConfigTaskInf::kButtonPage &&
                       keyConfig()->GetSubState() == 2 &&
                       keyConfig()->stateTimer.IsAtLeast(KeyConfigTaskInf::kCaptureFrames);
            },
            120);
    }
    // The title's Game Start on stage 1, played until the stage clock reaches
    // `frames` with the player in place.
    bool PlayStage1(int frames) {
        g_gameState.SetPracticeCard(-1);
        g_gameState.SetStage(1);
        g_gameState.startSectionOverride = -1;
        g_mother.SetNextSceneRaw(kSceneGame);
        return FramesUntil(
            [frames] {
                return g_gameTask != nullptr && g_gameTask->GetStageClock() >= frames &&
                       gameGetPlayer(0) != nullptr;
            },
            20000);
    }
    // The window's close box, as the event pump hands it over.
    void CloseBox() { g_app.WndProc(plat::Event{plat::EventType::CloseRequest}); }
    bool LogHas(const std::string& text) const {
        return g_log.Text().find(text) != std::string::npos;
    }

    TempDir data;

  private:
    std::string savedFolder_;
    std::string archivePath_;
};

// The same with the text renderer over the null fonts (the IPA faces' sizes,
// a box per character), so printed texts have their sizes.
class ProgramRunWithFontsTest : public ProgramRunTest {
  protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        fonts_ = plat::MakeNullFontRasterizer({"IPAGothic", "IPAMincho"}, true);
        ASSERT_TRUE(grpInitFonts(*fonts_));
    }
    void TearDown() override {
        ProgramRunTest::TearDown();
        grpDeleteFonts();
    }

  private:
    std::unique_ptr<plat::NullFontRasterizer> fonts_;
};
