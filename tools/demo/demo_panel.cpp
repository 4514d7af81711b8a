#include "tools/demo/demo_panel.h"

#include <iterator>

#include "tools/demo/demo_panel_art.h"

namespace {

// Screen layers: the frame (made on the overlay list, where layer 29 draws
// as 44) under the panel's texts, its icons, marks and labels after them.
constexpr int kFrameLayer = 29;
constexpr int kPanelLayer = 30;
constexpr int kFieldLayer = 31;
constexpr int kPictureBalloon = 0, kPictureStrip = 3;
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

// An icon: interrupt 2 full, 3 empty, 5 not shown, 7..9 a part of one (0,
// 1 or 2 pieces of three). The states change the picture, never the colour
// or alpha: the panel's texts take the first life icon's. Each state waits
// for the next interrupt.
void Icon(AnmScript& s, int first, int i, float y) {
    s.Layer(0, kPanelLayer).Sprite(0, first + kPanelIconFills - 1);
    s.Pos(0, kIconLeft + kIconPitch * static_cast<float>(i), y).Wait(0);
    s.InterruptLabel(0, 2).Show(0).Sprite(0, first + kPanelIconFills - 1).Wait(0);
    s.InterruptLabel(0, 3).Show(0).Sprite(0, first).Wait(0);
    s.InterruptLabel(0, 5).Hide(0).Wait(0);
    for (int k = 0; k < 3; ++k) s.InterruptLabel(0, 7 + k).Show(0).Sprite(0, first + k).Wait(0);
}

// A banner in the playfield: shown, faded out after two seconds;
// interrupt 1 ends it at once.
void FieldBanner(AnmScript& s, float y, int r, int g, int b) {
    s.Layer(0, kFieldLayer).Pos(0, 224.0f, y).Sprite(0, kPictureStrip).Scale(0, 2.5f, 1.5f);
    s.Color(0, r, g, b).FadeTo(120, 60, 0, 0).Delete(180);
    s.InterruptLabel(0, 1).Delete(0);
}

// A badge of the panel (the rank or the pilot), gone on interrupt 1.
void Badge(AnmScript& s, int sprite, float x, float y) {
    s.Layer(0, kPanelLayer).Pos(0, x, y).Sprite(0, sprite).Scale(0, 0.9f, 0.9f);
    s.Wait(0).InterruptLabel(0, 1).Delete(0);
}

// The frame's pictures, children of it: the rows' labels left of or under
// their figures, dividers between the groups and the marks' gauge frame.
// Centres in screen pixels; a label's colour follows its figures'.
struct FramePicture {
    int art;
    float x, y, scale;
    int r, g, b;
};
constexpr float kLabelScale = 0.75f;
constexpr float kLabelLeft = 424.0f;
float LabelX(PanelLabel label) {
    return kLabelLeft + static_cast<float>(PanelLabelRect(label).width) * kLabelScale / 2.0f;
}
const FramePicture kFramePictures[] = {
    {kArtLabel + int(PanelLabel::HiScore), LabelX(PanelLabel::HiScore), 51.0f, kLabelScale, 170,
     170, 180},
    {kArtLabel + int(PanelLabel::Score), LabelX(PanelLabel::Score), 73.0f, kLabelScale, 120, 150,
     255},
    {kArtDivider, 528.0f, 86.0f, 1.0f, 255, 255, 255},
    {kArtLabel + int(PanelLabel::Player), LabelX(PanelLabel::Player), 125.0f, kLabelScale, 255, 130,
     190},
    {kArtLabel + int(PanelLabel::Bomb), LabelX(PanelLabel::Bomb), 163.0f, kLabelScale, 110, 190,
     255},
    {kArtDivider, 528.0f, 176.0f, 1.0f, 255, 255, 255},
    {kArtLabel + int(PanelLabel::Power), LabelX(PanelLabel::Power), 191.0f, kLabelScale, 230, 90,
     90},
    {kArtLabel + int(PanelLabel::Point), LabelX(PanelLabel::Point), 213.0f, kLabelScale, 200, 110,
     210},
    {kArtGauge,
     kIconLeft - kPanelMarkPitch / 2.0f - kPanelGaugeMargin + PanelGaugeFrameRect().width / 2.0f,
     232.0f, 1.0f, 255, 255, 255},
    {kArtDivider, 528.0f, 247.0f, 1.0f, 255, 255, 255},
};
constexpr int kFramePictureCount = static_cast<int>(std::size(kFramePictures));
static_assert(kDemoFramePictureFirst + kFramePictureCount <= 32);

}  // namespace

AnmEntry DemoPanelArtEntry() {
    AnmEntry entry = AnmEntry::Embedded(DemoPanelSheet());
    const auto add = [&](const PanelArtRect& r) {
        entry.AddSprite(static_cast<float>(r.x), static_cast<float>(r.y),
                        static_cast<float>(r.width), static_cast<float>(r.height));
    };
    for (int fill = 0; fill < kPanelIconFills; ++fill) add(PanelLifeRect(fill));
    for (int fill = 0; fill < kPanelIconFills; ++fill) add(PanelBombRect(fill));
    add(PanelMarkRect());
    add(PanelGaugeFrameRect());
    add(PanelDividerRect());
    for (int n = 0; n < static_cast<int>(PanelLabel::Count); ++n)
        add(PanelLabelRect(static_cast<PanelLabel>(n)));
    for (int rank = 0; rank < kPanelRanks; ++rank) add(PanelRankRect(rank));
    for (int chara = 0; chara < kPanelPilots; ++chara) add(PanelPilotRect(chara));
    for (int banner = 0; banner < kPanelBanners; ++banner) add(PanelBannerRect(banner));
    return entry;
}

bool DemoPanelScript(int n, int art, AnmScript& s) {
    if (n == 0) {
        // 224 x 480, right of the playfield, with the bands round the rest
        // of it: what is drawn over the field's edge (a ripple's rim) stays
        // under the frame. Its pictures ride on it as children.
        s.Layer(0, kFrameLayer).Pos(0, 528.0f, 240.0f).Sprite(0, kPictureStrip);
        s.Scale(0, kFrameScaleX, kFrameScaleY).Color(0, 255, 230, 160);
        for (int band = 0; band < kDemoFrameBands; ++band) {
            const FrameBand& b = kFrameBands[band];
            s.Op(kOpChildOffset, 0, {kDemoFrameBandFirst + band, b.x - 528.0f, b.y - 240.0f});
        }
        for (int k = 0; k < kFramePictureCount; ++k) {
            const FramePicture& p = kFramePictures[k];
            s.Op(kOpChildOffset, 0, {kDemoFramePictureFirst + k, p.x - 528.0f, p.y - 240.0f});
        }
        s.Stay(0);
    } else if (n >= kDemoFrameBandFirst && n < kDemoFrameBandFirst + kDemoFrameBands) {
        // A child is drawn at its parent's scale times its own.
        const FrameBand& b = kFrameBands[n - kDemoFrameBandFirst];
        s.Layer(0, kFrameLayer).Sprite(0, kPictureStrip);
        s.Scale(0, b.width / 64.0f / kFrameScaleX, b.height / 16.0f / kFrameScaleY);
        s.Color(0, 255, 230, 160).Stay(0);
    } else if (n >= kDemoFramePictureFirst && n < kDemoFramePictureFirst + kFramePictureCount) {
        // Over the frame's own picture, which would veil them on its layer.
        const FramePicture& p = kFramePictures[n - kDemoFramePictureFirst];
        s.Layer(0, kPanelLayer).Sprite(0, art + p.art);
        s.Scale(0, p.scale / kFrameScaleX, p.scale / kFrameScaleY);
        s.Color(0, p.r, p.g, p.b).Stay(0);
    } else if (n >= 32 && n <= 38) {
        Icon(s, art + kArtLife, n - 32, 100.0f);
    } else if (n >= 40 && n <= 46) {
        Icon(s, art + kArtBomb, n - 40, 140.0f);
    } else if (n >= 49 && n <= 53) {
        // Card bonus and card failed higher up, the others under them, clear
        // of the dialogue's balloon.
        s.Layer(0, kFieldLayer).Pos(0, 224.0f, n <= 50 ? 100.0f : 150.0f);
        s.Sprite(0, art + kArtBanner + (n - 49)).FadeTo(120, 60, 0, 0).Delete(180);
        s.InterruptLabel(0, 1).Delete(0);
    } else if (n == 54) {
        FieldBanner(s, 150.0f, 255, 230, 120);
    } else if (n == 57) {
        s.Layer(0, kFieldLayer).Pos(0, 224.0f, 0.0f).Sprite(0, kPictureStrip);
        s.Scale(0, 6.0f, 0.25f).Color(0, 255, 255, 160).FadeTo(60, 60, 0, 0).Delete(120);
    } else if (n >= 58 && n <= 67) {
        // A mark in its slot of the gauge frame.
        s.Layer(0, kPanelLayer).Sprite(0, art + kArtMark);
        s.Pos(0, kIconLeft + static_cast<float>(kPanelMarkPitch * (n - 58)), 232.0f);
        s.Wait(0).InterruptLabel(0, 1).FadeTo(0, 20, 0, 0).Delete(20);
    } else if (n >= 69 && n <= 73) {
        // The start label: the rank's badge, two seconds over the playfield's
        // middle, under the stone enemy's notice (which a preset counter
        // brings at once) and its growing copies.
        s.Layer(0, kFieldLayer)
            .Pos(0, 224.0f, kDemoStartLabelY)
            .Sprite(0, art + kArtRank + (n - 69));
        s.Scale(0, 2.0f, 2.0f).FadeTo(90, 30, 0, 0).Delete(120);
    } else if (n >= 75 && n <= 79) {
        Badge(s, art + kArtRank + (n - 75), 474.0f, 262.0f);
    } else if (n == 84) {
        // Behind the card timer's two lines: the card's time from (224, 144)
        // (a blank before two digits), the best time under it, both to
        // (290, 176).
        s.Layer(0, kPanelLayer).Pos(0, 258.0f, 160.0f).Sprite(0, kPictureStrip);
        s.Scale(0, 80.0f / 64.0f, 44.0f / 16.0f).Color(0, 60, 60, 100);
        s.FadeTo(150, 30, 0, 0).Delete(180);
    } else if (n == 85 || n == 86) {
        // The card indicators, on the frame's band over the playfield's top
        // corners: lit while a card runs.
        s.Layer(0, kPanelLayer).Pos(0, n == 85 ? 40.0f : 408.0f, 8.0f).Sprite(0, art + kArtMark);
        s.Color(0, 255, 90, 90).Hide(0).Wait(0);
        s.InterruptLabel(0, 2).Show(0).Wait(0);
        s.InterruptLabel(0, 3).Hide(0).Wait(0);
    } else if (n == 101 || n == 102) {
        Badge(s, art + kArtPilot + (n - 101), 584.0f, 262.0f);
    } else if (n == 111) {
        // The stage clear backdrop under the result texts.
        s.Layer(0, kPanelLayer).Pos(0, 224.0f, 262.0f).Sprite(0, kPictureBalloon);
        s.Scale(0, 5.0f, 5.0f).Color(0, 40, 40, 90).Stay(0);
    } else {
        return false;
    }
    return true;
}
