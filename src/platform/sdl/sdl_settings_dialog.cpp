/*
 * Draws a small settings window with radio rows, a check box and one button, and reports what the
 * user does in it. Create opens the font and the video system, lays the controls out once, makes
 * the window and its renderer, and shows the model. PollEvent moves the window's events from SDL's
 * queue into pending_ and feeds them to Translate, which turns each into at most one DialogEvent.
 * A click does not change the model here; the picture follows when the caller passes an updated
 * model to Show.
 */
#include "platform/sdl/sdl_settings_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/x11_connection.h"

namespace plat {

namespace {

// Faces for the window's texts, which mix kana, kanji, full-width brackets and
// Latin letters; any Japanese-capable face is taken when none of these is there.
const std::vector<std::string> kDialogFamilies = {
    "IPAPGothic",         "IPAGothic",  "Noto Sans CJK JP",
    "Source Han Sans JP", "VL PGothic", "TakaoPGothic",
};
constexpr int kFontPx = 15;

constexpr int kMargin = 16;
constexpr int kPromptTop = 12;
// Also the height of the band that takes clicks, so neighbouring rows leave no dead gap.
constexpr int kRowPitch = 26;
constexpr int kMark = 13;  // radio and check-box size
constexpr int kMarkGap = 9;
constexpr int kButtonHeight = 30;
constexpr int kMinWidth = 340;

constexpr SDL_Color kFace{240, 240, 240, 255};
constexpr SDL_Color kInk{0, 0, 0, 255};
constexpr SDL_Color kGreyInk{109, 109, 109, 255};
constexpr SDL_Color kMarkInk{51, 51, 51, 255};
constexpr SDL_Color kGreyMark{191, 191, 191, 255};
constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr SDL_Color kButtonFace{225, 225, 225, 255};
constexpr SDL_Color kButtonDown{204, 228, 247, 255};
constexpr SDL_Color kDefaultEdge{0, 120, 215, 255};

void Fail(std::string* error, std::string reason) {
    if (error != nullptr) *error = std::move(reason);
}

// Coverage of a shape of kMark x kMark pixels, sampled 4 x 4 per pixel.
template <class Inside>
CoverageBitmap Shape(Inside inside) {
    CoverageBitmap bitmap;
    bitmap.Reset(kMark, kMark);
    for (int y = 0; y < kMark; ++y) {
        for (int x = 0; x < kMark; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at 0.125, 0.375, 0.625 and 0.875 inside the pixel. All 16 inside
                    // give a coverage of 255, 8 of them give 127.
                    if (inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0)) ++hits;
                }
            }
            bitmap.pixels[static_cast<size_t>(y) * kMark + x] =
                static_cast<uint8_t>(hits * 255 / 16);
        }
    }
    return bitmap;
}

double CentreDistance(double x, double y) {
    const double c = kMark / 2.0;
    return std::hypot(x - c, y - c);
}

// Distance to the segment from a to b, not to the endless line: t is the nearest point as a
// fraction of the way, held to 0..1, so strokes end round. For (0,0) to (10,0), the point (12,0)
// has t = 1.2, cut to 1, and distance 2. a and b must differ, or the division is by zero.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

// Returns null with the reason in error when a step fails, otherwise a window already shown and
// painted. The font is opened before the video system, so a missing font leaves nothing to take
// down.
std::unique_ptr<SdlSettingsDialog> SdlSettingsDialog::Create(const DialogModel& model,
                                                             std::string* error) {
    FontSpec spec;
    spec.families = kDialogFamilies;
    spec.pixelHeight = kFontPx;
    std::string reason;
    auto font = MakeSystemFontRasterizer()->Open(spec, &reason);
    if (!font) {
        Fail(error, "font: " + reason);
        return nullptr;
    }
    if (!InitSdlVideo(0, reason)) {
        Fail(error, reason);
        return nullptr;
    }
    // From here the dialog's end takes down what was made.
    std::unique_ptr<SdlSettingsDialog> dialog(new SdlSettingsDialog(std::move(font)));
    dialog->Layout(model);
    // Made at its laid-out size: a window resized before its renderer has
    // heard of it shows its first picture misplaced, a band left undrawn.
    dialog->window_ =
        SDL_CreateWindow(model.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         dialog->width_, dialog->height_, SDL_WINDOW_HIDDEN);
    if (dialog->window_ == nullptr) {
        Fail(error, std::string("SDL_CreateWindow: ") + SDL_GetError());
        return nullptr;
    }
    WatchConnectionLoss(dialog->window_);
    dialog->renderer_ = SDL_CreateRenderer(dialog->window_, -1, SDL_RENDERER_SOFTWARE);
    if (dialog->renderer_ == nullptr) {
        Fail(error, std::string("SDL_CreateRenderer: ") + SDL_GetError());
        return nullptr;
    }
    // Textures belong to a renderer, so the marks can be made no earlier than this.
    dialog->MakeShapes();
    SDL_ShowWindow(dialog->window_);
    SDL_RaiseWindow(dialog->window_);
    dialog->Show(model);
    return dialog;
}

SdlSettingsDialog::SdlSettingsDialog(std::unique_ptr<Font> font) : font_(std::move(font)) {}

// The marks are white masks that DrawShape tints. The ring covers distances 5.3 to 6.5 from the
// centre, the outer rim of the disc, and the tick is two strokes meeting at (5.5, 9.0), each about
// 1.8 pixels thick.
void SdlSettingsDialog::MakeShapes() {
    id_ = SDL_GetWindowID(window_);
    const double outer = kMark / 2.0;
    disc_ = TextureOf(Shape([&](double x, double y) { return CentreDistance(x, y) < outer; }));
    ring_ = TextureOf(Shape([&](double x, double y) {
        const double d = CentreDistance(x, y);
        return d < outer && d >= outer - 1.2;
    }));
    dot_ = TextureOf(Shape([](double x, double y) { return CentreDistance(x, y) < 3.2; }));
    tick_ = TextureOf(Shape([](double x, double y) {
        return SegmentDistance(x, y, 3.0, 6.5, 5.5, 9.0) < 0.9 ||
               SegmentDistance(x, y, 5.5, 9.0, 10.0, 3.8) < 0.9;
    }));
}

// Also runs on a dialog that Create gave up halfway, hence the null checks. Textures go before the
// renderer that owns them. Leftover events are moved into pending_, which dies with the object,
// while the video system is still up.
SdlSettingsDialog::~SdlSettingsDialog() {
    for (auto& [text, entry] : texts_) SDL_DestroyTexture(entry.texture);
    for (SDL_Texture* shape : {disc_, ring_, dot_, tick_}) {
        if (shape != nullptr) SDL_DestroyTexture(shape);
    }
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    // Events of the window that arrived after the last poll must not reach
    // whatever window comes next.
    SDL_PumpEvents();
    TakeEvents();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Stacks the controls from top to bottom and fits the width to the widest prompt, row or check
// text. With a line height of 18 and three rows, rowsTop_ is 12 + 18 + 10 = 40, checkTop_ is 40 +
// 78 + 8 = 126, the button starts at 126 + 26 + 12 = 164 and height_ is 164 + 30 + 16 = 210.
void SdlSettingsDialog::Layout(const DialogModel& model) {
    int widest = font_->Measure(model.prompt).width;
    for (const auto& row : model.rows) {
        widest = std::max(widest, kMark + kMarkGap + font_->Measure(row.text).width);
    }
    widest = std::max(widest, kMark + kMarkGap + font_->Measure(model.checkText).width);
    width_ = std::max(kMinWidth, widest + 2 * kMargin + 8);
    rowsTop_ = kPromptTop + font_->LineHeight() + 10;
    checkTop_ = rowsTop_ + static_cast<int>(model.rows.size()) * kRowPitch + 8;
    const int buttonWidth = std::max(110, font_->Measure(model.buttonText).width + 40);
    button_ = {(width_ - buttonWidth) / 2, checkTop_ + kRowPitch + 12, buttonWidth, kButtonHeight};
    height_ = button_.y + button_.h + kMargin;
}

// Keeps the layout made in Create, so a later model needs the same number of rows, and texts no
// wider than the first one's, to fit.
void SdlSettingsDialog::Show(const DialogModel& model) {
    model_ = model;
    Redraw();
}

void SdlSettingsDialog::Redraw() {
    Draw();
    SDL_RenderPresent(renderer_);
}

// Rows and the check box take clicks across nearly the full width, not just on mark and text. With
// rowsTop_ at 40, y = 70 gives (70 - 40) / 26, row 1. The 8 pixels between the last row and the
// check box hit nothing. Disabled rows are reported like the others.
SdlSettingsDialog::Target SdlSettingsDialog::TargetAt(int x, int y) const {
    if (SDL_Point p{x, y}; SDL_PointInRect(&p, &button_)) return {Hit::Button, -1};
    if (x < kMargin - 4 || x >= width_ - kMargin + 4) return {};
    if (y >= rowsTop_ && y < rowsTop_ + static_cast<int>(model_.rows.size()) * kRowPitch) {
        return {Hit::Row, (y - rowsTop_) / kRowPitch};
    }
    if (y >= checkTop_ && y < checkTop_ + kRowPitch) return {Hit::Check, -1};
    return {};
}

// A point that TargetAt resolves to this row, halfway down its band. The row number is not checked
// against the model.
SDL_Point SdlSettingsDialog::RowPoint(int row) const {
    return {kMargin + kMark + kMarkGap + 20, rowsTop_ + row * kRowPitch + kRowPitch / 2};
}

SDL_Point SdlSettingsDialog::CheckPoint() const {
    return {kMargin + kMark / 2, checkTop_ + kRowPitch / 2};
}

SDL_Point SdlSettingsDialog::ButtonPoint() const {
    return {button_.x + button_.w / 2, button_.y + button_.h / 2};
}

// Each distinct text is rendered once and kept until the dialog ends. The texture is white, so one
// entry serves both black and grey ink. A text that gave no texture is cached as well, and
// DrawText skips it.
const SdlSettingsDialog::Text& SdlSettingsDialog::TextOf(const std::string& text) {
    auto found = texts_.find(text);
    if (found != texts_.end()) return found->second;
    const CoverageBitmap coverage = font_->Render(text);
    Text entry{TextureOf(coverage), coverage.width, coverage.height};
    return texts_.emplace(text, entry).first->second;
}

SDL_Texture* SdlSettingsDialog::TextureOf(const CoverageBitmap& coverage) {
    if (coverage.width <= 0 || coverage.height <= 0) return nullptr;
    std::vector<uint32_t> argb(static_cast<size_t>(coverage.width) * coverage.height);
    for (int y = 0; y < coverage.height; ++y) {
        for (int x = 0; x < coverage.width; ++x) {
            // White with the coverage as alpha: 127 becomes 0x7FFFFFFF. The colour modulation
            // multiplies, so white takes on exactly the colour asked for.
            argb[static_cast<size_t>(y) * coverage.width + x] =
                (static_cast<uint32_t>(coverage.At(x, y)) << 24) | 0xFFFFFFu;
        }
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                          coverage.width, coverage.height);
    if (texture == nullptr) return nullptr;
    SDL_UpdateTexture(texture, nullptr, argb.data(), coverage.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

void SdlSettingsDialog::DrawText(const std::string& text, int x, int centreY, SDL_Color colour) {
    const Text& entry = TextOf(text);
    if (entry.texture == nullptr) return;
    // Set on every draw because the texture is shared and keeps the colour of its last use.
    SDL_SetTextureColorMod(entry.texture, colour.r, colour.g, colour.b);
    const SDL_Rect to{x, centreY - entry.height / 2, entry.width, entry.height};
    SDL_RenderCopy(renderer_, entry.texture, nullptr, &to);
}

void SdlSettingsDialog::DrawShape(SDL_Texture* shape, int x, int y, SDL_Color colour) {
    if (shape == nullptr) return;
    SDL_SetTextureColorMod(shape, colour.r, colour.g, colour.b);
    const SDL_Rect to{x, y, kMark, kMark};
    SDL_RenderCopy(renderer_, shape, nullptr, &to);
}

// Paints the whole window from model_ and the press state but does not present it; Redraw and
// ReadPixels do that afterwards.
void SdlSettingsDialog::Draw() {
    SDL_SetRenderDrawColor(renderer_, kFace.r, kFace.g, kFace.b, 255);
    SDL_RenderClear(renderer_);
    DrawText(model_.prompt, kMargin, kPromptTop + font_->LineHeight() / 2, kInk);

    const int textX = kMargin + kMark + kMarkGap;
    for (size_t i = 0; i < model_.rows.size(); ++i) {
        const DialogRow& row = model_.rows[i];
        const int centre = rowsTop_ + static_cast<int>(i) * kRowPitch + kRowPitch / 2;
        const int markY = centre - kMark / 2;
        // Painted back to front: disc, ring, dot. A disabled row's disc takes the window's own
        // colour, so it seems empty inside its grey ring.
        DrawShape(disc_, kMargin, markY, row.disabled ? kFace : kWhite);
        DrawShape(ring_, kMargin, markY, row.disabled ? kGreyMark : kMarkInk);
        if (row.checked) DrawShape(dot_, kMargin, markY, row.disabled ? kGreyMark : kMarkInk);
        DrawText(row.text, textX, centre, row.disabled ? kGreyInk : kInk);
    }

    const int checkCentre = checkTop_ + kRowPitch / 2;
    const SDL_Rect box{kMargin, checkCentre - kMark / 2, kMark, kMark};
    SDL_SetRenderDrawColor(renderer_, kWhite.r, kWhite.g, kWhite.b, 255);
    SDL_RenderFillRect(renderer_, &box);
    SDL_SetRenderDrawColor(renderer_, kMarkInk.r, kMarkInk.g, kMarkInk.b, 255);
    SDL_RenderDrawRect(renderer_, &box);
    if (model_.checkBox) DrawShape(tick_, box.x, box.y, kMarkInk);
    DrawText(model_.checkText, textX, checkCentre, kInk);

    // pressedInside_ also becomes true on a press elsewhere, so the target has to be tested too.
    const bool down = pressedInside_ && pressed_.hit == Hit::Button;
    const SDL_Color fill = down ? kButtonDown : kButtonFace;
    SDL_SetRenderDrawColor(renderer_, fill.r, fill.g, fill.b, 255);
    SDL_RenderFillRect(renderer_, &button_);
    // The default button's edge is doubled.
    SDL_SetRenderDrawColor(renderer_, kDefaultEdge.r, kDefaultEdge.g, kDefaultEdge.b, 255);
    SDL_RenderDrawRect(renderer_, &button_);
    const SDL_Rect inner{button_.x + 1, button_.y + 1, button_.w - 2, button_.h - 2};
    SDL_RenderDrawRect(renderer_, &inner);
    const Text& label = TextOf(model_.buttonText);
    DrawText(model_.buttonText, button_.x + (button_.w - label.width) / 2,
             button_.y + button_.h / 2, kInk);
}

// SDL_FilterEvents walks the queue and removes the events for which the callback returns 0; those
// have been copied to pending_ in order. Events of other windows and of unlisted types stay
// queued. Key releases, text and wheel events are taken although Translate ignores them, so they
// do not linger in the queue.
void SdlSettingsDialog::TakeEvents() {
    SDL_FilterEvents(
        [](void* self, SDL_Event* event) -> int {
            auto* dialog = static_cast<SdlSettingsDialog*>(self);
            uint32_t window = 0;
            switch (event->type) {
                case SDL_QUIT:
                    // A quit event names no window, so it is taken whatever the id.
                    dialog->pending_.push_back(*event);
                    return 0;
                case SDL_WINDOWEVENT:
                    window = event->window.windowID;
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    window = event->key.windowID;
                    break;
                case SDL_TEXTINPUT:
                    window = event->text.windowID;
                    break;
                case SDL_TEXTEDITING:
                    window = event->edit.windowID;
                    break;
                case SDL_MOUSEMOTION:
                    window = event->motion.windowID;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    window = event->button.windowID;
                    break;
                case SDL_MOUSEWHEEL:
                    window = event->wheel.windowID;
                    break;
                default:
                    return 1;
            }
            if (window != dialog->id_) return 1;
            dialog->pending_.push_back(*event);
            return 0;
        },
        this);
}

// Repaints are done here on the spot. An event that means nothing to the caller leaves the type at
// None, which PollEvent skips.
DialogEvent SdlSettingsDialog::Translate(const SDL_Event& event) {
    DialogEvent out;
    switch (event.type) {
        case SDL_QUIT:
            out.type = DialogEventType::Close;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                out.type = DialogEventType::Close;
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                Redraw();
            }
            break;
        case SDL_KEYDOWN:
            out.virtualKey = VirtualKeyFromScancode(event.key.keysym.scancode);
            if (out.virtualKey != 0) {
                out.type = DialogEventType::KeyDown;
                out.repeat = event.key.repeat != 0;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                // Remembered until the release. A press on empty space is stored too and leads to
                // no click.
                pressed_ = TargetAt(event.button.x, event.button.y);
                pressedInside_ = true;
                if (pressed_.hit == Hit::Button) Redraw();
            }
            break;
        case SDL_MOUSEMOTION:
            // The button looks pressed only while the pointer stays on it.
            if (pressed_.hit == Hit::Button) {
                const bool inside = TargetAt(event.motion.x, event.motion.y) == pressed_;
                if (inside != pressedInside_) {
                    pressedInside_ = inside;
                    Redraw();
                }
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                // A click is a press and a release on the same control.
                const Target target = TargetAt(event.button.x, event.button.y);
                // Read before pressed_ is cleared. The redraw has to follow the clearing, or the
                // button would be painted as still pressed.
                const bool wasButton = pressed_.hit == Hit::Button;
                if (target == pressed_) {
                    if (target.hit == Hit::Row) {
                        out.type = DialogEventType::RowClicked;
                        out.row = target.row;
                    } else if (target.hit == Hit::Check) {
                        out.type = DialogEventType::CheckToggled;
                    } else if (target.hit == Hit::Button) {
                        out.type = DialogEventType::ButtonClicked;
                    }
                }
                pressed_ = {};
                pressedInside_ = false;
                if (wasButton) Redraw();
            }
            break;
        default:
            break;
    }
    return out;
}

// Returns one event per call; the rest wait in pending_ for the next. False means that nothing is
// left to report for now, not that the window has closed.
bool SdlSettingsDialog::PollEvent(DialogEvent& out) {
    SDL_PumpEvents();
    TakeEvents();
    while (!pending_.empty()) {
        const SDL_Event event = pending_.front();
        pending_.pop_front();
        out = Translate(event);
        if (out.type != DialogEventType::None) return true;
    }
    return false;
}

// Draws afresh because a renderer's buffer is undefined after a present, so the read has to come
// between Draw and SDL_RenderPresent. rgba is resized to width * height * 4 bytes, in R, G, B, A
// order with no padding between rows. On false its contents are not a usable picture.
bool SdlSettingsDialog::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    Draw();
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
    rgba.resize(static_cast<size_t>(width) * height * 4);
    const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(),
                                         width * 4) == 0;
    SDL_RenderPresent(renderer_);
    return ok;
}

// Turns a failed Create into a null pointer and one line on standard error, so the caller has to
// check for null.
std::unique_ptr<DialogWindow> SdlDialogFactory::Open(const DialogModel& model) {
    std::string error;
    auto dialog = SdlSettingsDialog::Create(model, &error);
    if (!dialog) std::fprintf(stderr, "settings window: %s\n", error.c_str());
    return dialog;
}

}  // namespace plat
