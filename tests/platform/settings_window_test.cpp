// The real settings window. It needs a display: these tests run when $DISPLAY
// is set (under xvfb-run, say) or QELO_GL_TESTS=1, and are skipped otherwise. With
// QELO_DIALOG_SHOT_DIR set they save what they drew as settings-ja.png and
// settings-en.png in that folder, for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <string>

#include "core/setdlg.h"
#include "platform/sdl/sdl_settings_dialog.h"
#include "support/sanitizer.h"

#include <stb_image_write.h>

// Last: Xlib's macros clash with names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plat {
namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

class SettingsWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* gl = std::getenv("QELO_GL_TESTS");
        const bool forced = gl != nullptr && std::string(gl) == "1";
        if (!Set("DISPLAY") && !forced) GTEST_SKIP() << "no display (set QELO_GL_TESTS=1)";
        // Held for the whole test, so the event queue outlives each window.
        // SDL's D-Bus helpers, and X11's shared-memory extension on the first
        // present of a connection, keep what they allocate to the end: let
        // that happen once here, unwatched.
        QELO_LSAN_DISABLE();
        const int init = SDL_InitSubSystem(SDL_INIT_VIDEO);
        if (init == 0) WarmUp();
        QELO_LSAN_ENABLE();
        ASSERT_EQ(init, 0) << SDL_GetError();
        initialized_ = true;
    }

    static void WarmUp() {
        SDL_Window* window = SDL_CreateWindow("", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
        if (window == nullptr) return;
        if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) {
            SDL_RenderPresent(renderer);
            SDL_DestroyRenderer(renderer);
        }
        SDL_DestroyWindow(window);
    }
    void TearDown() override {
        if (initialized_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    static DialogModel Model(bool japanese) {
        DialogModel model = settingsDialogModel(japanese);
        model.checkBox = true;
        model.rows[kSettingsModeRow[3]].checked = true;
        settingsDialogDisable(model, 1920, 1080);  // rows 5 and 6 greyed
        return model;
    }

    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    static void PushClick(uint32_t window, SDL_Point down, SDL_Point up) {
        for (auto [type, at] : {std::pair{SDL_MOUSEBUTTONDOWN, down}, {SDL_MOUSEBUTTONUP, up}}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = window;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = at.x;
            e.button.y = at.y;
            Push(e);
        }
    }

    static void PushKey(uint32_t window, SDL_Scancode scancode) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = window;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = scancode;
        Push(e);
    }

    bool initialized_ = false;
};

struct Pixel {
    uint8_t r, g, b;
};

Pixel At(const std::vector<uint8_t>& rgba, int width, SDL_Point p) {
    const size_t i = (static_cast<size_t>(p.y) * width + p.x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

// Darkest grey level in a band of rows around a row's text.
int DarkestInRow(const std::vector<uint8_t>& rgba, int width, SDL_Point rowPoint) {
    int darkest = 255;
    for (int y = rowPoint.y - 6; y <= rowPoint.y + 6; ++y) {
        for (int x = rowPoint.x - 10; x < width - 16; ++x) {
            darkest = std::min<int>(darkest, At(rgba, width, {x, y}).g);
        }
    }
    return darkest;
}

TEST_F(SettingsWindowTest, DrawsEveryRowInBothLocales) {
    for (bool japanese : {true, false}) {
        SCOPED_TRACE(japanese ? "Japanese" : "other");
        std::string error;
        auto dialog = SdlSettingsDialog::Create(Model(japanese), &error);
        ASSERT_TRUE(dialog) << error;
        std::vector<uint8_t> rgba;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(dialog->ReadPixels(rgba, width, height)) << SDL_GetError();
        EXPECT_GE(width, 340);
        EXPECT_GE(height, 350);
        for (int row = 0; row < kSettingsRows; ++row) {
            SCOPED_TRACE(row);
            const int darkest = DarkestInRow(rgba, width, dialog->RowPoint(row));
            if (row == 5 || row == 6) {
                EXPECT_GT(darkest, 80);  // greyed
                EXPECT_LT(darkest, 160);
            } else {
                EXPECT_LT(darkest, 60);  // black text
            }
        }
        if (Set("QELO_DIALOG_SHOT_DIR")) {
            const std::string dir = std::getenv("QELO_DIALOG_SHOT_DIR");
            std::filesystem::create_directories(dir);
            const std::string path = dir + (japanese ? "/settings-ja.png" : "/settings-en.png");
            EXPECT_NE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4), 0)
                << path;
        }
    }
}

// The window's pixels as the X server has them (what the screen shows of
// it), RGBA rows top-down; empty when it is no X window.
std::vector<uint8_t> OnScreen(uint32_t windowId, int& width, int& height) {
    std::vector<uint8_t> rgba;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return rgba;
    }
    Display* display = info.info.x11.display;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) return rgba;
    width = attributes.width;
    height = attributes.height;
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned int>(width),
                              static_cast<unsigned int>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return rgba;
    rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            uint8_t* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            out[0] = static_cast<uint8_t>((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
            out[1] =
                static_cast<uint8_t>((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
            out[2] =
                static_cast<uint8_t>((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            out[3] = 255;
        }
    }
    XDestroyImage(image);
    return rgba;
}

// As it opens, the screen shows the window whole, as drawn: no band of it
// left undrawn (a window sized after its renderer was made showed its first
// picture shifted down, its top rows black).
TEST_F(SettingsWindowTest, TheScreenShowsTheWholeWindowAsDrawn) {
    for (bool japanese : {true, false}) {
        SCOPED_TRACE(japanese ? "Japanese" : "other");
        std::string error;
        auto dialog = SdlSettingsDialog::Create(Model(japanese), &error);
        ASSERT_TRUE(dialog) << error;
        int width = 0;
        int height = 0;
        const std::vector<uint8_t> shown = OnScreen(dialog->WindowId(), width, height);
        if (shown.empty()) GTEST_SKIP() << "not an X window";
        std::vector<uint8_t> drawn;
        int drawnWidth = 0;
        int drawnHeight = 0;
        ASSERT_TRUE(dialog->ReadPixels(drawn, drawnWidth, drawnHeight)) << SDL_GetError();
        ASSERT_EQ(width, drawnWidth);
        ASSERT_EQ(height, drawnHeight);
        int firstRow = -1;
        int rowsDiffering = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Pixel a = At(shown, width, {x, y});
                const Pixel b = At(drawn, width, {x, y});
                if (a.r != b.r || a.g != b.g || a.b != b.b) {
                    if (firstRow < 0) firstRow = y;
                    ++rowsDiffering;
                    break;
                }
            }
        }
        EXPECT_EQ(rowsDiffering, 0) << "of " << height << " rows, from row " << firstRow;
    }
}

TEST_F(SettingsWindowTest, ReportsClicksKeysAndCloseOfItsOwnWindowOnly) {
    std::string error;
    auto dialog = SdlSettingsDialog::Create(Model(false), &error);
    ASSERT_TRUE(dialog) << error;
    DialogEvent event;
    while (dialog->PollEvent(event)) {
    }  // whatever showing the window caused
    const uint32_t id = dialog->WindowId();
    const uint32_t other = id + 100;

    PushKey(other, SDL_SCANCODE_RETURN);
    PushClick(id, dialog->RowPoint(3), dialog->RowPoint(3));
    PushClick(id, dialog->RowPoint(1), dialog->RowPoint(2));  // released elsewhere: no click
    PushClick(id, dialog->CheckPoint(), dialog->CheckPoint());
    PushClick(id, dialog->ButtonPoint(), dialog->ButtonPoint());
    PushKey(id, SDL_SCANCODE_DOWN);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(close);

    const DialogEvent expected[] = {
        {DialogEventType::RowClicked, 3, 0, false},
        {DialogEventType::CheckToggled, -1, 0, false},
        {DialogEventType::ButtonClicked, -1, 0, false},
        {DialogEventType::KeyDown, -1, 0x28, false},
        {DialogEventType::Close, -1, 0, false},
    };
    for (const auto& want : expected) {
        ASSERT_TRUE(dialog->PollEvent(event));
        EXPECT_EQ(event.type, want.type);
        EXPECT_EQ(event.row, want.row);
        EXPECT_EQ(event.virtualKey, want.virtualKey);
    }
    EXPECT_FALSE(dialog->PollEvent(event));

    // The other window's key is still queued, also once this window is gone.
    dialog.reset();
    SDL_Event left{};
    ASSERT_EQ(SDL_PeepEvents(&left, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1);
    EXPECT_EQ(left.key.windowID, other);
}

}  // namespace
}  // namespace plat
