// Fixture: the title task over the menu fixture with the text printer, the
// demo records files, and the Japanese texts each frame draws.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/mother.h"
#include "core/soundmgr.h"
#include "menu/title.h"
#include "menu/trophy.h"
#include "menu_fixture.h"
#include "platform/cp932.h"
#include "platform/null/null_font.h"
#include "sprite/ascii.h"
#include "sprite/grpfont.h"
#include "support/sound_fixture.h"
#include "support/worker_wait.h"
#include "tools/demo/demo_records.h"
#include "tools/demo/demo_text.h"

class TitleScreenTest : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        fonts_ = plat::MakeNullFontRasterizer();
        ASSERT_TRUE(grpInitFonts(*fonts_));
        ASSERT_NE(LoadAnm(AsciiInf::kAnmSlot, "ascii.anm", DemoAsciiAnm(1.0f)), nullptr);
        manager->ReleaseAnim(AsciiInf::kTextAnmSlot);
        ASSERT_NE(LoadAnm(AsciiInf::kTextAnmSlot, "text.anm", DemoTextAnm()), nullptr);
        printer = AsciiInf::Create();
        ASSERT_NE(printer, nullptr);
        printer->Enable();
        AddFiles(BuiltOnce<DemoRecordsFiles>());
        ASSERT_EQ(TrophyMsgInf::LoadTable(), 0);
        TickUntilLoaded();
        g_titleRun = TitleRunInf();
        g_mother.SetNextSceneRaw(kSceneTitle);
        AddFiles(EffectWaves());
        ASSERT_NO_FATAL_FAILURE(FreshSound());
    }
    void TearDown() override {
        if (g_title != nullptr) taskDelete(g_title);
        g_titleRun = TitleRunInf();
        g_soundManager.Shutdown();
        TrophyInf::ReleaseTable();
        printer = taskDelete(printer);
        grpDeleteFonts();
        MenuTest::TearDown();
    }

    // The sound manager started anew on the null audio device, its command
    // queue empty: the music the screens ask for stays there to be read.
    void FreshSound() {
        g_soundManager.Shutdown();
        ASSERT_EQ(g_soundManager.Init(), 0);
    }

    // A frame with its drawing, so the screens print their texts.
    void Step(uint32_t buttons) {
        g_inputState[InputInf::kRecordPlayer1]->Push(buttons);
        chains.RunCalc();
        chains.RunDraw();
    }
    void Key(uint32_t buttons) {
        Step(buttons);
        Step(0);
    }
    void Wait(int frames) {
        for (int i = 0; i < frames; ++i) Step(0);
    }

    // The main menu with its loader done, taking keys.
    TitleInf* AtMenu() {
        TitleInf* title = TitleInf::Create();
        EXPECT_NE(title, nullptr);
        if (title != nullptr)
            WaitForWorker([&] { return title->Ready(); }, [&] { TickUntilLoaded(); });
        for (int i = 0; i < 300 && title->GetSubState() != 2; ++i) Wait(1);
        EXPECT_EQ(title->GetState(), TitleInf::kMainMenu);
        EXPECT_EQ(title->GetSubState(), 2);
        sounds.clear();
        return title;
    }
    // Chooses a main menu item and waits for its screen to take keys.
    void Open(TitleInf* title, int item, int state, int subState) {
        title->mainCursor.SetCurrent(item);
        Key(kButtonShot);
        RunTo(title, state, subState);
        sounds.clear();
    }
    // Frames (with a little time for the title's threads) until the state.
    void RunTo(TitleInf* title, int state, int subState) {
        for (int i = 0;
             i < 2000 && !(title->GetState() == state && title->GetSubState() == subState); ++i) {
            Wait(1);
            if (i > 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(title->GetState(), state);
        ASSERT_EQ(title->GetSubState(), subState);
    }

    // The Japanese texts drawn last frame (the drawing drops the older
    // ones), in UTF-8.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const JapaneseStrInf& r : printer->JapaneseStrs())
            out.push_back(plat::Cp932ToUtf8(r.text));
        return out;
    }
    bool Shows(const std::string& utf8) const {
        for (const std::string& t : Texts())
            if (t.find(utf8) != std::string::npos) return true;
        return false;
    }
    // The plain texts drawn last frame.
    bool ShowsPlain(const std::string& text) const {
        for (int i = 0; i < printer->QueuedCount(); ++i)
            if (std::string(printer->Entry(i).text).find(text) != std::string::npos) return true;
        return false;
    }

    AsciiInf* printer = nullptr;

  private:
    std::unique_ptr<plat::NullFontRasterizer> fonts_;
};
