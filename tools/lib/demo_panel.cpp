#include "tools/lib/demo_panel.h"

namespace {

// Screen layers: the frame (made on the overlay list, where layer 29 draws
// as 44) under the panel's texts, its icons, marks and labels after them.
constexpr int kFrameLayer = 29;
constexpr int kPanelLayer = 30;
constexpr int kFieldLayer = 31;
constexpr int kPictureBalloon = 0, kPictureMark = 1, kPictureStrip = 3;
constexpr float kIconLeft = 430.0f;
constexpr float kIconPitch = 28.0f;
constexpr int16_t kOpChildOffset = 505;

// The frame right of the playfield: the 64 x 16 strip picture made 224 x 480.
constexpr float kFrameScaleX = 3.5f, kFrameScaleY = 30.0f;
// The frame's bands left of, over and under the playfield: centre and size.
struct FrameBand {
    float x, y, width, height;
};
constexpr FrameBand kFrameBands[kDemoFrameBands] = {
    {16.0f, 240.0f, 32.0f, 480.0f}, {224.0f, 8.0f, 384.0f, 16.0f}, {224.0f, 472.0f, 384.0f, 16.0f}};

// An icon: interrupt 2 full, 3 empty, 5 not shown, 7..9 a part of one. The
// states change the colour, never the alpha: the panel's texts take the
// first life icon's. Each state waits for the next interrupt.
void Icon(AnmScript& s, int i, float y, int r, int g, int b) {
    s.Layer(0, kPanelLayer).Sprite(0, kPictureMark).Scale(0, 2.0f, 2.0f);
    s.Pos(0, kIconLeft + kIconPitch * static_cast<float>(i), y).Color(0, r, g, b).Wait(0);
    s.InterruptLabel(0, 2).Show(0).Color(0, r, g, b).Wait(0);
    s.InterruptLabel(0, 3).Show(0).Color(0, 70, 70, 80).Wait(0);
    s.InterruptLabel(0, 5).Hide(0).Wait(0);
    const int part[3][3] = {{110, 100, 110}, {r / 2 + 60, g / 2 + 60, b / 2 + 60},
                            {r * 3 / 4 + 30, g * 3 / 4 + 30, b * 3 / 4 + 30}};
    for (int k = 0; k < 3; ++k)
        s.InterruptLabel(0, 7 + k).Show(0).Color(0, part[k][0], part[k][1], part[k][2]).Wait(0);
}

// A banner in the playfield: shown, faded out after two seconds;
// interrupt 1 ends it at once.
void FieldBanner(AnmScript& s, float y, int r, int g, int b) {
    s.Layer(0, kFieldLayer).Pos(0, 224.0f, y).Sprite(0, kPictureStrip).Scale(0, 2.5f, 1.5f);
    s.Color(0, r, g, b).FadeTo(120, 60, 0, 0).Delete(180);
    s.InterruptLabel(0, 1).Delete(0);
}

// A label of the panel in its own colour.
void Label(AnmScript& s, float y, int r, int g, int b) {
    s.Layer(0, kPanelLayer).Pos(0, 528.0f, y).Sprite(0, kPictureStrip).Scale(0, 2.5f, 1.0f);
    s.Color(0, r, g, b).Wait(0).InterruptLabel(0, 1).Delete(0);
}

}  // namespace

bool DemoPanelScript(int n, AnmScript& s) {
    if (n == 0) {
        // 224 x 480, right of the playfield, with the bands round the rest
        // of it: what is drawn over the field's edge (a ripple's rim) stays
        // under the frame.
        s.Layer(0, kFrameLayer).Pos(0, 528.0f, 240.0f).Sprite(0, kPictureStrip);
        s.Scale(0, kFrameScaleX, kFrameScaleY).Color(0, 255, 230, 160);
        for (int band = 0; band < kDemoFrameBands; ++band) {
            const FrameBand& b = kFrameBands[band];
            s.Op(kOpChildOffset, 0, {kDemoFrameBandFirst + band, b.x - 528.0f, b.y - 240.0f});
        }
        s.Stay(0);
    } else if (n >= kDemoFrameBandFirst && n < kDemoFrameBandFirst + kDemoFrameBands) {
        // A child is drawn at its parent's scale times its own.
        const FrameBand& b = kFrameBands[n - kDemoFrameBandFirst];
        s.Layer(0, kFrameLayer).Sprite(0, kPictureStrip);
        s.Scale(0, b.width / 64.0f / kFrameScaleX, b.height / 16.0f / kFrameScaleY);
        s.Color(0, 255, 230, 160).Stay(0);
    } else if (n >= 32 && n <= 38) {
        Icon(s, n - 32, 100.0f, 255, 170, 220);
    } else if (n >= 40 && n <= 46) {
        Icon(s, n - 40, 140.0f, 140, 230, 255);
    } else if (n >= 49 && n <= 54) {
        // Card bonus and card failed higher up, the others under them, clear
        // of the dialogue's balloon.
        FieldBanner(s, n <= 50 ? 100.0f : 150.0f, 255, n == 50 ? 120 : 230, 120);
    } else if (n == 57) {
        s.Layer(0, kFieldLayer).Pos(0, 224.0f, 0.0f).Sprite(0, kPictureStrip);
        s.Scale(0, 6.0f, 0.25f).Color(0, 255, 255, 160).FadeTo(60, 60, 0, 0).Delete(120);
    } else if (n >= 58 && n <= 67) {
        s.Layer(0, kPanelLayer).Sprite(0, kPictureMark).Scale(0, 1.5f, 1.5f);
        s.Pos(0, kIconLeft + 14.0f * static_cast<float>(n - 58), 232.0f).Color(0, 240, 200, 60);
        s.Wait(0).InterruptLabel(0, 1).FadeTo(0, 20, 0, 0).Delete(20);
    } else if (n >= 69 && n <= 73) {
        // The start label: two seconds over the playfield.
        s.Layer(0, kFieldLayer).Pos(0, 224.0f, 200.0f).Sprite(0, kPictureStrip);
        s.Scale(0, 3.0f, 2.0f).Color(0, 160, 200, 255).FadeTo(90, 30, 0, 0).Delete(120);
    } else if (n >= 75 && n <= 79) {
        Label(s, 262.0f, 200, 120 + 20 * (n - 75), 255 - 30 * (n - 75));
    } else if (n == 84) {
        // Behind the card timer's figures.
        s.Layer(0, kPanelLayer).Pos(0, 252.0f, 156.0f).Sprite(0, kPictureStrip);
        s.Scale(0, 1.5f, 2.0f).Color(0, 60, 60, 100).FadeTo(150, 30, 0, 0).Delete(180);
    } else if (n == 101 || n == 102) {
        Label(s, 290.0f, n == 101 ? 120 : 240, 160, n == 101 ? 240 : 120);
    } else if (n == 111) {
        // The stage clear backdrop under the result texts.
        s.Layer(0, kPanelLayer).Pos(0, 224.0f, 262.0f).Sprite(0, kPictureBalloon);
        s.Scale(0, 5.0f, 5.0f).Color(0, 40, 40, 90).Stay(0);
    } else {
        return false;
    }
    return true;
}
