// The settings window of the desktop build: a small fixed-size SDL window
// drawn with the software renderer, its texts rasterised with the system's
// Japanese-capable font.
#pragma once

#include <SDL.h>

#include <deque>
#include <unordered_map>

#include "platform/dialog.h"
#include "platform/font.h"

namespace plat {

class SdlSettingsDialog : public DialogWindow {
  public:
    // Inits SDL video for the window's life; null (reason in error) when the
    // font, video, window or renderer cannot be had.
    static std::unique_ptr<SdlSettingsDialog> Create(const DialogModel& model,
                                                     std::string* error = nullptr);
    ~SdlSettingsDialog() override;
    SdlSettingsDialog(const SdlSettingsDialog&) = delete;
    SdlSettingsDialog& operator=(const SdlSettingsDialog&) = delete;

    void Show(const DialogModel& model) override;
    // Takes only this window's events (and quit requests) off SDL's queue and
    // leaves every other window's where they are.
    bool PollEvent(DialogEvent& out) override;

    // The window as drawn now: RGBA, rows top-down.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    uint32_t WindowId() const { return id_; }
    // Points inside the controls, in window pixels.
    SDL_Point RowPoint(int row) const;
    SDL_Point CheckPoint() const;
    SDL_Point ButtonPoint() const;

  private:
    struct Text {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
    };
    enum class Hit { None, Row, Check, Button };
    struct Target {
        Hit hit = Hit::None;
        int row = -1;
        bool operator==(const Target&) const = default;
    };

    explicit SdlSettingsDialog(std::unique_ptr<Font> font);
    // The marks' textures, once the renderer is there; the window's id.
    void MakeShapes();
    void Layout(const DialogModel& model);
    void Draw();
    void Redraw();  // draws and presents
    void DrawText(const std::string& text, int x, int centreY, SDL_Color colour);
    void DrawShape(SDL_Texture* shape, int x, int y, SDL_Color colour);
    const Text& TextOf(const std::string& text);
    SDL_Texture* TextureOf(const CoverageBitmap& coverage);
    Target TargetAt(int x, int y) const;
    // This window's events and quit requests, off SDL's queue into pending_.
    void TakeEvents();
    // The dialog event one SDL event stands for; None for those handled here.
    DialogEvent Translate(const SDL_Event& event);

    std::unique_ptr<Font> font_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    uint32_t id_ = 0;
    DialogModel model_;
    std::unordered_map<std::string, Text> texts_;
    SDL_Texture* disc_ = nullptr;
    SDL_Texture* ring_ = nullptr;
    SDL_Texture* dot_ = nullptr;
    SDL_Texture* tick_ = nullptr;
    std::deque<SDL_Event> pending_;
    Target pressed_;  // control under the mouse button when it went down
    bool pressedInside_ = false;

    // Layout, in pixels.
    int width_ = 0;
    int height_ = 0;
    int rowsTop_ = 0;
    int checkTop_ = 0;
    SDL_Rect button_{};
};

class SdlDialogFactory : public DialogFactory {
  public:
    std::unique_ptr<DialogWindow> Open(const DialogModel& model) override;
};

}  // namespace plat
