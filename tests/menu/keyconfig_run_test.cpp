// The key configuration as the program opens it on the demo data, from the
// title's options: the keyboard page refuses the screenshot key with the
// refusal sound, heard through the sound manager, keeps its cursor and its
// keys, and goes on taking the keys a slot may hold.
#include <gtest/gtest.h>

#include "core/pad.h"
#include "core/soundmgr.h"
#include "menu/keyconfig.h"
#include "menu/menuinput.h"
#include "menu/options.h"
#include "menu/title.h"
#include "support/program_run_fixture.h"
#include "support/virtual_keys.h"

namespace {

constexpr int kVkHome = 0x24;

class KeyConfigRunTest : public ProgramRunTest {
  protected:
    static KeyConfigTaskInf* KeyConfig() { return KeyConfigTaskInf::GetInstance(); }
    static bool Heard(int id) {
        const plat::SoundBuffer* channel = g_soundManager.Channel(id);
        return channel != nullptr && channel->IsPlaying();
    }
    // A key down for one frame and up for the next.
    void Tap(int vk) {
        input.SetKey(vk, true);
        Frame();
        input.SetKey(vk, false);
        Frame();
    }
    // From the title's main menu through Option and Key Config to the
    // keyboard's page, taking keys.
    bool OpenKeyboardPage() {
        if (!ToMainMenu()) return false;
        for (int i = 0; i < 12 && g_title->mainCursor.GetCurrent() != TitleInf::kOption; ++i)
            Press(kButtonDown);
        Press(kButtonShot);
        if (!FramesUntil(
                [] {
                    const OptionTaskInf* options = OptionTaskInf::GetInstance();
                    return options != nullptr && options->GetState() == OptionTaskInf::kMenu;
                },
                300)) {
            return false;
        }
        return OptionsToKeyboardPage();
    }
};

TEST_F(KeyConfigRunTest, TheKeyboardPageRefusesTheScreenshotKey) {
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    ASSERT_TRUE(OpenKeyboardPage());
    KeyConfigTaskInf* k = KeyConfig();
    ASSERT_EQ(k->cursor.GetCurrent(), 0);
    ASSERT_EQ(k->Entry(0), kVkZ);
    ASSERT_FALSE(Heard(menu::kSoundRefused));

    Tap(kVkHome);
    EXPECT_TRUE(FramesUntil([] { return Heard(menu::kSoundRefused); }, 10));
    EXPECT_EQ(k->cursor.GetCurrent(), 0);
    EXPECT_EQ(k->Entry(0), kVkZ);
    EXPECT_EQ(k->GetSubState(), 2);

    // The next key is the shot's.
    Tap(kVkA);
    EXPECT_EQ(k->Entry(0), kVkA);
    EXPECT_EQ(k->cursor.GetCurrent(), 1);
    EXPECT_FALSE(g_log.HasError()) << g_log.Text();
}

}  // namespace
