// The scene switch's tear-down of every task, run by the program's own scene
// modules on the demo data: the options menu and the key configuration, opened
// from the title with the keyboard, go with the rest when the window is
// closed or the program restarts, writing the configuration as they go.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/mother.h"
#include "core/pad.h"
#include "menu/keyconfig.h"
#include "menu/options.h"
#include "menu/title.h"
#include "support/program_run_fixture.h"

namespace {

struct TearDownCase {
    const char* name;
    bool keyConfig;  // opened from the options, which stay under it
    bool restart;    // the full restart (scene 17) instead of the close box
    int result;      // of the frame's calculation: 0 quits, -1 restarts
};

class SceneTearDownTest : public ProgramRunTest,
                          public ::testing::WithParamInterface<TearDownCase> {
  protected:
    // The title's "Option" item chosen at its main menu.
    OptionTaskInf* OpenOptions() {
        if (!FramesUntil([] { return g_title->GetSubState() == 2; }, 200)) return nullptr;
        for (int i = 0; i < 12 && g_title->mainCursor.GetCurrent() != TitleInf::kOption; ++i)
            Press(kButtonUp);
        if (g_title->mainCursor.GetCurrent() != TitleInf::kOption) return nullptr;
        Press(kButtonShot);
        FramesUntil([] { return OptionTaskInf::GetInstance() != nullptr; }, 60);
        return OptionTaskInf::GetInstance();
    }
    // Its "Key Config" item chosen once the menu takes keys.
    KeyConfigTaskInf* OpenKeyConfig(OptionTaskInf* options) {
        if (!FramesUntil([options] { return options->GetState() == OptionTaskInf::kMenu; }, 120))
            return nullptr;
        for (int i = 0; i < 8 && options->cursor.GetCurrent() != OptionTaskInf::kKeyConfig; ++i)
            Press(kButtonDown);
        Press(kButtonShot);
        FramesUntil([] { return KeyConfigTaskInf::GetInstance() != nullptr; }, 120);
        return KeyConfigTaskInf::GetInstance();
    }
};

TEST_P(SceneTearDownTest, DeletesTheOpenMenusWhichWriteTheConfiguration) {
    const TearDownCase& c = GetParam();
    const std::filesystem::path cfg = data / "qelo.cfg";
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    OptionTaskInf* options = OpenOptions();
    ASSERT_NE(options, nullptr);
    if (c.keyConfig) {
        ASSERT_NE(OpenKeyConfig(options), nullptr);
    }
    ASSERT_FALSE(std::filesystem::exists(cfg));

    if (c.restart) {
        g_mother.SetNextSceneRaw(kSceneFullRestart);
    } else {
        CloseBox();
    }
    EXPECT_EQ(Frame(), c.result);
    EXPECT_EQ(g_title, nullptr);
    EXPECT_EQ(OptionTaskInf::GetInstance(), nullptr);
    EXPECT_EQ(KeyConfigTaskInf::GetInstance(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(cfg)) << "the menus write the configuration as they go";
}

INSTANTIATE_TEST_SUITE_P(OpenMenus, SceneTearDownTest,
                         ::testing::Values(TearDownCase{"OptionsAtTheCloseBox", false, false, 0},
                                           TearDownCase{"KeyConfigAtTheCloseBox", true, false, 0},
                                           TearDownCase{"OptionsAtAFullRestart", false, true, -1},
                                           TearDownCase{"KeyConfigAtAFullRestart", true, true, -1}),
                         [](const ::testing::TestParamInfo<TearDownCase>& info) {
                             return info.param.name;
                         });

}  // namespace
