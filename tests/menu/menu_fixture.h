// Fixture: the sprite manager on the null platform with the demo menu files
// in the archive, a score file in a temporary data folder, the stone menu
// made as the loader makes it, and the menu sounds recorded.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/main.h"
#include "core/pad.h"
#include "game/gamestate.h"
#include "game/score.h"
#include "menu/menuinput.h"
#include "menu/stonemenu.h"
#include "support/sprite_fixture.h"
#include "tools/lib/demo_menu.h"
#include "tools/lib/demo_pages.h"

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
        for (const ArcSource& f : DemoMenuFiles()) AddFile(f.name, f.data);
        for (const ArcSource& f : DemoPagesFiles()) AddFile(f.name, f.data);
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

    TempDir data;
    GameStatsInf savedState;
    StoneMenuInf* stones = nullptr;
    std::vector<int> sounds;
};
