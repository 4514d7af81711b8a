#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "support/temp_dir.h"

#include "platform/sdl/sdl_video.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

TEST(DesktopHost, JapaneseLocaleComesFromTheFirstSetVariable) {
    const struct {
        std::map<std::string, std::string> env;
        bool japanese;
    } cases[] = {
        {{{"LANG", "ja_JP.UTF-8"}}, true},
        {{{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, false},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "ja_JP"}, {"LANG", "en_US"}}, true},
        {{{"LC_MESSAGES", ""}, {"LANG", "ja"}}, true},
        {{{"LANG", "en_US.UTF-8"}}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        DesktopHost host(LookupIn(c.env));
        EXPECT_EQ(host.IsJapaneseLocale(), c.japanese) << ::testing::PrintToString(c.env);
    }
}

TEST(DesktopHost, ErrorBoxWithoutDisplayGoesToStandardError) {
    DesktopHost host(LookupIn({}));
    ::testing::internal::CaptureStderr();
    host.ShowErrorBox("Title", "Line one\nLine two");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Title\nLine one\nLine two\n");
}

// A display that cannot be reached: the text is still on standard error, and
// so is the reason why no box came. The locale the box was tried in is the
// environment's again afterwards.
TEST(DesktopHost, ErrorBoxThatCannotBeShownSaysSo) {
    ScopedEnv display("DISPLAY", ":4093");
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    for (const std::optional<std::string>& lcAll :
         {std::optional<std::string>("C"), std::optional<std::string>()}) {
        ScopedEnv locale("LC_ALL", lcAll);
        DesktopHost host(LookupIn({{"DISPLAY", ":4093"}}));
        ::testing::internal::CaptureStderr();
        host.ShowErrorBox("Title", "Text");
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(err.starts_with("Title\nText\n")) << err;
        EXPECT_NE(err.find("the message box could not be shown: "), std::string::npos) << err;
        const char* after = getenv("LC_ALL");
        EXPECT_EQ(after != nullptr ? std::optional<std::string>(after) : std::nullopt, lcAll);
    }
}

// SDL's X11 box draws in the character set of the locale the environment
// names: one that is not UTF-8, or not there, gives way to C.UTF-8.
TEST(DesktopHost, ErrorBoxIsDrawnInAUtf8Locale) {
    using Env = std::optional<std::string>;
    const struct {
        Env lcAll, lcCtype, lang;
        Env boxLocale;
    } cases[] = {
        {"C", {}, {}, "C.UTF-8"},
        {"C", {}, "C.UTF-8", "C.UTF-8"},
        {"POSIX", {}, {}, "C.UTF-8"},
        {{}, {}, {}, "C.UTF-8"},
        {"C.UTF-8", {}, {}, {}},
        {{}, {}, "C.UTF-8", {}},
        {"", "C.utf8", "C", {}},
        {{}, "C", "C.UTF-8", "C.UTF-8"},
        {{}, {}, "xx_XX.UTF-8", "C.UTF-8"},  // named, but not there
    };
    for (const auto& c : cases) {
        ScopedEnv lcAll("LC_ALL", c.lcAll);
        ScopedEnv lcCtype("LC_CTYPE", c.lcCtype);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(ErrorBoxLocale(), c.boxLocale)
            << c.lcAll.value_or("-") << " " << c.lcCtype.value_or("-") << " "
            << c.lang.value_or("-");
    }
}

TEST(DesktopHost, InstanceLockLivesInTheRuntimeFolder) {
    TempDir temp;
    const std::string dir = temp.str();
    DesktopHost host(LookupIn({{"XDG_RUNTIME_DIR", dir}}));
    EXPECT_EQ(host.AcquireInstanceLock("game"), InstanceLock::Acquired);
    EXPECT_EQ(host.AcquireInstanceLock("game"), InstanceLock::AlreadyRunning);
    EXPECT_TRUE(fs::is_regular_file(fs::path(dir) / "game.lock"));
}

// SDL's dummy driver brings the video system up without a display.
TEST(DesktopHost, ScreenSaverRequestBeforeVideoInitIsAppliedAtInit) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    DesktopHost host(LookupIn({}));
    host.RestoreScreenSaver();
    {
        SdlVideo video(&host);
        ASSERT_TRUE(video.Init());
        EXPECT_TRUE(SDL_IsScreenSaverEnabled());
        host.DisableScreenSaver();
        EXPECT_FALSE(SDL_IsScreenSaverEnabled());
        host.RestoreScreenSaver();
        EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    // Hints outlive the test; later tests choose their own driver.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

// Without a display SDL would fall back to a driver that shows nothing, and
// the game would run on unseen; only an explicit request may choose it.
TEST(DesktopHost, VideoWithoutADisplayFailsUnlessAHeadlessDriverIsAsked) {
    ScopedEnv display("DISPLAY", std::nullopt);
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    ScopedEnv driver("SDL_VIDEODRIVER", std::nullopt);
    std::string error;
    EXPECT_FALSE(InitSdlVideo(0, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    EXPECT_TRUE(InitSdlVideo(0, error)) << error;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

}  // namespace
}  // namespace plat
