// The sprite manager and the root supervisor drawing through the OpenGL
// device in one windowed mode, for the tests that check the supervisor's
// passes on real pixels. Runs only with QELO_GL_TESTS=1.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/mother.h"
#include "platform/sdl/gl_device.h"
#include "support/gl_window.h"
#include "support/sprite_fixture.h"

class MotherGlTest : public SpriteTest {
  protected:
    // Call first from SetUp; it skips the test when GL tests are off.
    void SetUp() override;
    // Call last from TearDown: textures go before the device.
    void TearDown() override;

    // Puts the supervisor in `mode` on a desktop of that size with a GL
    // device of its render size.
    void OpenDevice(int mode, const char* title, int desktopWidth = 1920, int desktopHeight = 1080);

    // After OpenDevice: the supervisor registered with the demo text file and
    // `pictures` (in kPictureSlot) loaded and its render targets made, in the
    // game scene. TearDown undoes it.
    static constexpr int kPictureSlot = 3;
    void StartGameScene(const AnmFile& pictures);
    SprtGroupInf* pictures_ = nullptr;

    // The screen mode changed while the program runs, as the player does it:
    // the options menu opened and its screen item stepped once with `button`
    // (kButtonLeft or kButtonRight), the frame loop applying the new mode
    // (StepScreenModeInOptions), the menu left again.
    void StepScreenModeInOptions(uint32_t button);

    // One frame: the draw chain run between `BeginScene` and `EndScene`, the
    // back buffer read. `before` runs first inside the scene.
    template <typename Before>
    plat::Image DrawFrame(Before before) {
        gl_->BeginScene();
        before();
        manager->BeginFrame();
        chains.RunDraw();
        manager->Flush();
        gl_->EndScene();
        plat::Image image;
        EXPECT_TRUE(gl_->ReadBack(plat::kBackBuffer, image));
        return image;
    }
    plat::Image DrawFrame() {
        return DrawFrame([] {});
    }

    SDL_Window* window_ = nullptr;
    plat::GlDevice* gl_ = nullptr;

  private:
    std::array<ViewInf, MotherInf::kViewCount> savedViews_{};
    std::string archivePath_;
    bool sceneStarted_ = false;
    bool registered_ = false;
    plat::PresentParams savedParams_;
};
