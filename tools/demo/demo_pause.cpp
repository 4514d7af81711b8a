#include "tools/demo/demo_pause.h"

#include <string>

#include "tools/demo/demo_menu_art.h"
#include "tools/demo/demo_pages.h"
#include "tools/demo/demo_text.h"
#include "tools/format/anm_ops.h"
#include "tools/format/image_builder.h"

namespace {

// The menus' sprites live on the overlay list, which draws layers 29-36 as
// 44-51, after the frame is shown. A menu stands over all of play, whose
// sprites may lie on any main-list layer up to 34 (the panel's banners, the
// balloons and their lines, the stone gauge and its gems use 29-31): the
// backdrop on 34, drawn after all of them, the menus on 35 over it, and
// the menus' texts, printed after every sprite layer but 36, over both.
// (Overlay layer 26 would draw into the second target before the frame is
// composed, where the whole-screen view's place is not the playfield's in
// every screen mode.)
constexpr int kPauseMenuLayer = 35;
constexpr int kBackdropLayer = 34;
// The capture under the menus, darkened well below play's colours (the
// copy alone takes at most a third off, and bright shots, items and
// balloons would read as lying over the menus' texts) and shown in part
// over a flat dark veil, so its contrast drops with its brightness: a
// multiply alone keeps black outlines black, and a card's name in its
// bold outline would stand out as undimmed.
constexpr int kBackdropShade = 112;
constexpr int kBackdropAlpha = 128;
constexpr int kVeilTone[3] = {54, 50, 58};
constexpr int kFadeLayer = 36;
constexpr int kDimLayer = 28;  // drawn after the title's wave, before its sprites
constexpr int kDimAlpha = 160;
constexpr int kLabelWidth = 256;
constexpr int kLabelHeight = 24;
constexpr float kRowStep = 26.0f;
constexpr int16_t kOpOverlayChild = 501;
constexpr int16_t kOpIfEqual = 202;
constexpr int kDisabledVar = 10000;  // an item's: 1 once disabled

enum Label : int {
    kPause,
    kReplayPause,
    kReplayEnd,
    kGameOver,
    kAllClear,
    kResume,
    kContinue,
    kToTitle,
    kSave,
    kManual,
    kOptions,
    kRetry,
    kReally,
    kYes,
    kNo,
    kLabels,
};
const char* const kLabelTexts[kLabels] = {
    "PAUSE",   "REPLAY PAUSED", "REPLAY END",      "GAME OVER",   "ALL CLEAR",
    "RESUME",  "CONTINUE",      "RETURN TO TITLE", "SAVE REPLAY", "MANUAL",
    "OPTIONS", "RETRY",         "REALLY?",         "YES",         "NO"};

// Item children: the item (row) they stand for and their label. The menus
// share the rows they have in common, so each item's rows are the ones the
// program interrupts for it.
struct Item {
    int script;
    int item;
    int label;
};
constexpr Item kMenuItems[] = {
    {120, 1, kToTitle},  {121, 2, kSave},    {122, 3, kManual},  {123, 4, kOptions},
    {124, 5, kRetry},    {125, 0, kResume},  {126, 1, kToTitle}, {127, 2, kSave},
    {128, 3, kManual},   {129, 4, kOptions}, {132, 1, kToTitle}, {135, 1, kToTitle},
    {136, 0, kContinue}, {137, 1, kToTitle}, {138, 2, kSave},
};
constexpr int kQuestion = 140;
// The menus' framed panel and cursor bar (sprites after the labels). The
// panel is painted near the size it is shown at, so its rim stays thin and
// its corners small.
constexpr int kPanelScript = 149;
constexpr int kCursorScript = 139;
constexpr int kMenuPanelSprite = kLabels, kCursorSprite = kLabels + 1;
constexpr int kPanelW = 160, kPanelH = 140, kBarW = 64, kBarH = 16;
// The panel round the title and the items, and grown over the question.
constexpr float kPanelWidth = 300.0f;
// The menus' titles are drawn half as large again; their children's sizes
// follow that scale, their places do not.
constexpr float kTitleScale = 1.5f;
constexpr float kPanelTop = -38.0f, kPanelBottom = 222.0f, kAskBottom = 310.0f;
constexpr int kYesScript = 142;
constexpr int kNoScript = 143;
// The lists the in-game menus show without their menu (the replay slots, a
// name being typed, the ranking) stand on the same panel, over the box their
// rows and name grid take: the playfield is dimmed under them as under a menu.
constexpr float kListLeft = 40.0f, kListTop = 56.0f, kListRight = 408.0f, kListBottom = 462.0f;
// The options page opened from the menu (from y 56), on the same panel
// round its rows and those of its key configuration: the values reach
// x 409, the keyboard page's help lines y 454.
constexpr float kOptionsLeft = 33.0f, kOptionsTop = 36.0f, kOptionsRight = 415.0f,
                kOptionsBottom = 460.0f;
// That panel's picture, painted near the size it is shown at so its rim
// stays thin: the options' values come within a few pixels of it.
constexpr int kListPanelW = 384, kListPanelH = 416;
constexpr int kPanelAlpha = 235;

// The menus: title label, colour, children in item order, and whether they ask.
struct Menu {
    int script;
    int title;
    int r, g, b;
    int children[6];
    bool asks;
};
constexpr Menu kMenus[] = {
    {144, kPause, 120, 170, 255, {125, 120, 121, 122, 123, 124}, true},
    {145, kReplayPause, 80, 220, 200, {125, 126, 127, 128, 129, 124}, true},
    {146, kReplayEnd, 200, 130, 255, {125, 132, 121, 122, 123, 124}, false},
    {147, kGameOver, 255, 90, 90, {136, 135, 138, 122, 123, 124}, false},
    {148, kAllClear, 255, 210, 80, {136, 137, 138, 122, 123, 124}, false},
};

AnmScript& Base(AnmScript& s, int sprite, float y, int alpha) {
    return s.Layer(0, kPauseMenuLayer).Sprite(0, sprite).Pos(0, 0.0f, y).Alpha(0, alpha);
}

AnmScript& Closing(AnmScript& s) {
    return s.InterruptLabel(0, 1).FadeTo(0, 10, 0, 0).Delete(10);
}

// An item: lit by interrupt (item + 7), dim by the other items', grey once
// disabled (5, and it stays grey as the cursor moves), orange when chosen
// (6), faint while a question is asked (14).
AnmScript ItemScript(const Item& item, int firstLabel) {
    AnmScript s;
    Base(s, firstLabel + item.label, kRowStep * static_cast<float>(item.item + 2), 160).Wait(0);
    for (int n = 7; n <= 12; ++n) {
        const bool lit = n == item.item + 7;
        s.InterruptLabel(0, n).Branch(kOpIfEqual, 0, AnmScript::Var(kDisabledVar), 1, "grey", 0);
        s.Alpha(0, lit ? 255 : 160);
        s.Color(0, 255, 255, lit ? 120 : 255).Wait(0);
    }
    s.InterruptLabel(0, 5).SetInt(0, AnmScript::Var(kDisabledVar), 1);
    s.Label("grey").Alpha(0, 110).Color(0, 120, 120, 120).Wait(0);
    s.InterruptLabel(0, 6).Alpha(0, 255).Color(0, 255, 160, 60).Wait(0);
    s.InterruptLabel(0, 14).Alpha(0, 60).Wait(0);
    Closing(s);
    return s;
}

// The question and its answers: shown by 14, yes lit by 15 and no by 16,
// gone again when the items come back.
AnmScript AskScript(int script, int firstLabel) {
    const int label = script == kQuestion ? kReally : script == kYesScript ? kYes : kNo;
    const float row = script == kQuestion ? 8.5f : script == kYesScript ? 9.5f : 10.5f;
    AnmScript s;
    Base(s, firstLabel + label, kRowStep * row, 0).Wait(0);
    s.InterruptLabel(0, 14).Alpha(0, 255).Color(0, 255, 255, 255).Wait(0);
    for (int n : {15, 16}) {
        const bool lit = (n == 15 && script == kYesScript) || (n == 16 && script == kNoScript);
        s.InterruptLabel(0, n).Alpha(0, lit || script == kQuestion ? 255 : 160);
        s.Color(0, 255, 255, lit ? 120 : 255).Wait(0);
    }
    s.InterruptLabel(0, 6).Color(0, 255, 160, 60).Wait(0);
    for (int n = 7; n <= 12; ++n) s.InterruptLabel(0, n).Alpha(0, 0).Wait(0);
    Closing(s);
    return s;
}

// The framed panel behind a menu, reaching down over the question while it
// is asked (14) and back with the items (7 to 12).
AnmScript PanelScript(int firstLabel) {
    const auto place = [](AnmScript& s, float bottom, int frames) {
        const float h = bottom - kPanelTop;
        if (frames == 0) {
            s.Pos(0, 0.0f, kPanelTop + h / 2);
            s.Scale(0, kPanelWidth / kPanelW / kTitleScale, h / kPanelH / kTitleScale);
        } else {
            s.MoveTo(0, frames, 1, 0.0f, kPanelTop + h / 2);
            s.ScaleTo(0, frames, 1, kPanelWidth / kPanelW / kTitleScale, h / kPanelH / kTitleScale);
        }
    };
    AnmScript s;
    // On the menus' layer, created before the items: the backdrop, captured
    // after the menu opens, would cover anything under it.
    s.Layer(0, kPauseMenuLayer).Sprite(0, firstLabel + kMenuPanelSprite);
    place(s, kPanelBottom, 0);
    s.Alpha(0, 0).FadeTo(0, 10, 0, kPanelAlpha).Wait(0);
    s.InterruptLabel(0, 14);
    place(s, kAskBottom, 6);
    s.Wait(0);
    for (int n = 7; n <= 12; ++n) {
        s.InterruptLabel(0, n);
        place(s, kPanelBottom, 6);
        s.Wait(0);
    }
    Closing(s);
    return s;
}

// The cursor bar under the current item (7 to 12), under yes (15) or no
// (16) while the question is asked; it flashes when chosen (6).
AnmScript CursorScript(int firstLabel) {
    AnmScript s;
    s.Layer(0, kPauseMenuLayer).Sprite(0, firstLabel + kCursorSprite).Pos(0, 0.0f, kRowStep * 2);
    s.Scale(0, 260.0f / kBarW / kTitleScale, 26.0f / kBarH / kTitleScale);
    s.Alpha(0, 0).FadeTo(0, 10, 0, 150).Wait(0);
    for (int n = 7; n <= 12; ++n) {
        s.InterruptLabel(0, n).MoveTo(0, 4, 1, 0.0f, kRowStep * static_cast<float>(n - 7 + 2));
        s.Wait(0);
    }
    s.InterruptLabel(0, 14).Alpha(0, 0).Wait(0);
    for (int n : {15, 16}) {
        s.InterruptLabel(0, n).Alpha(0, 150);
        s.MoveTo(0, 4, 1, 0.0f, kRowStep * (n == 15 ? 9.5f : 10.5f)).Wait(0);
    }
    s.InterruptLabel(0, 6).Alpha(0, 255).FadeTo(0, 14, 0, 150).Wait(0);
    Closing(s);
    return s;
}

// A menu: its title over the playfield's upper half, the items below it, on
// a framed panel with a cursor bar.
AnmScript MenuScript(const Menu& menu, int firstLabel) {
    AnmScript s;
    s.Layer(0, kPauseMenuLayer).Sprite(0, firstLabel + menu.title).Pos(0, 224.0f, 120.0f);
    s.Scale(0, kTitleScale, kTitleScale).Color(0, menu.r, menu.g, menu.b);
    s.Alpha(0, 0).FadeTo(0, 10, 0, 255);
    // Children on the overlay list as well, so they answer while play is paused.
    for (int child : {kPanelScript, kCursorScript}) s.Op(kOpOverlayChild, 0, {child});
    for (int child : menu.children) s.Op(kOpOverlayChild, 0, {child});
    if (menu.asks) {
        for (int child : {kQuestion, kYesScript, kNoScript}) s.Op(kOpOverlayChild, 0, {child});
    }
    s.Wait(0);
    Closing(s);
    return s;
}

}  // namespace

AnmEntry DemoPauseLabels() {
    plat::Image image = SolidImage(kLabelWidth, kLabelHeight * 16 + kPanelH, 0);
    for (int n = 0; n < kLabels; ++n) {
        const std::string text = kLabelTexts[n];
        const int width = static_cast<int>(text.size()) * (kFontWidth + 1) * 2;
        DrawFontText(image, (kLabelWidth - width) / 2, n * kLabelHeight + 5, 2, text, 0xFFFFFFFFu);
    }
    PaintFramedPanel(image, 0, kLabelHeight * 16, kPanelW, kPanelH);
    PaintCursorBar(image, kPanelW, kLabelHeight * 16, kBarW, kBarH);
    AnmEntry entry = AnmEntry::Embedded(image);
    for (int n = 0; n < kLabels; ++n)
        entry.AddSprite(0, static_cast<float>(n * kLabelHeight), kLabelWidth, kLabelHeight);
    entry.AddSprite(0, kLabelHeight * 16, kPanelW, kPanelH);
    entry.AddSprite(kPanelW, kLabelHeight * 16, kBarW, kBarH);
    return entry;
}

bool DemoPauseScript(int n, int firstLabel, AnmScript& s) {
    for (const Menu& menu : kMenus) {
        if (menu.script == n) {
            s = MenuScript(menu, firstLabel);
            return true;
        }
    }
    for (const Item& item : kMenuItems) {
        if (item.script == n) {
            s = ItemScript(item, firstLabel);
            return true;
        }
    }
    if (n == kQuestion || n == kYesScript || n == kNoScript) {
        s = AskScript(n, firstLabel);
        return true;
    }
    if (n == kPanelScript || n == kCursorScript) {
        s = n == kPanelScript ? PanelScript(firstLabel) : CursorScript(firstLabel);
        return true;
    }
    return false;
}

void DemoPauseTextScripts(AnmFile& text) {
    // A white square for the fade, and the capture target: a blank picture
    // the menu copies the darkened playfield into, at the render scale (its
    // texels are half the declared units below scale 2), so the playfield's
    // 384 x 448 pixels are 768 x 896 declared units at every scale.
    AnmEntry white = AnmEntry::Embedded(SolidImage(16, 16, 0xFFFFFFFFu));
    white.AddSprite(0, 0, 16, 16);
    AnmEntry target = AnmEntry::Embedded(SolidImage(1024, 1024, 0));
    target.scale = true;
    target.AddSprite(0, 0, 768, 896);
    plat::Image framed = SolidImage(kListPanelW, kListPanelH, 0);
    PaintFramedPanel(framed, 0, 0, kListPanelW, kListPanelH);
    AnmEntry listPanel = AnmEntry::Embedded(framed);
    listPanel.AddSprite(0, 0, kListPanelW, kListPanelH);
    text.Add(std::move(white));
    text.Add(std::move(target));
    text.Add(std::move(listPanel));
    const int whiteEntry = static_cast<int>(text.entries.size()) - 3;
    const int square = text.SpriteNumber(whiteEntry, 0);
    const int field = text.SpriteNumber(whiteEntry + 1, 0);
    const int panel = text.SpriteNumber(whiteEntry + 2, 0);
    std::vector<AnmScript>& scripts = text.entries.front().scripts;

    // The screen fades to black and stays so until the scene goes.
    AnmScript fade;
    fade.Layer(0, kFadeLayer).Sprite(0, square).Pos(0, 320.0f, 240.0f).Scale(0, 40.0f, 30.0f);
    fade.Color(0, 0, 0, 0).Alpha(0, 0).FadeTo(0, 12, 0, 255).Stay(0);
    if (scripts.size() > kDemoPauseFadeScript) scripts[kDemoPauseFadeScript] = std::move(fade);

    // The title's dimming behind its sub-screens: over the wave backdrop,
    // under the screens' sprites; interrupt 1 lifts it.
    AnmScript dim;
    dim.Layer(0, kDimLayer).Sprite(0, square).Pos(0, 320.0f, 240.0f).Scale(0, 40.0f, 30.0f);
    dim.Color(0, 0, 0, 0).Alpha(0, 0).FadeTo(0, 15, 0, kDimAlpha).Wait(0);
    dim.InterruptLabel(0, 1).FadeTo(0, 10, 0, 0).Delete(10);
    if (scripts.size() > kDemoDimScript) scripts[kDemoDimScript] = std::move(dim);

    // The darkened playfield at its place; interrupt 1 fades it out.
    while (scripts.size() < kDemoPauseBackdropScript) {
        AnmScript filler;
        filler.Stay(0);
        scripts.push_back(std::move(filler));
    }
    // It carries the lists' panel (the next script) and the veil (the one
    // after), on the overlay list too. Children made as it is created go
    // into the list, and so are drawn, before it: the veil lies under it.
    AnmScript backdrop;
    backdrop.Op(kOpResolution, 0, {kHalfPixels}).Layer(0, kBackdropLayer).Sprite(0, field);
    backdrop.Pos(0, (kDemoFrameLeft + kDemoFieldWidth / 2.0f) * kHalfPixels,
                 (kDemoFieldTop + kDemoFieldHeight / 2.0f) * kHalfPixels);
    backdrop.Color(0, kBackdropShade, kBackdropShade, kBackdropShade).Alpha(0, kBackdropAlpha);
    backdrop.Op(kOpOverlayChild, 0, {kDemoPauseBackdropScript + 2});
    backdrop.Op(kOpOverlayChild, 0, {kDemoPauseBackdropScript + 1}).Wait(0);
    backdrop.InterruptLabel(0, 1).FadeTo(0, 12, 0, 0).Delete(12);
    scripts.push_back(std::move(backdrop));

    // The lists' panel, on the menus' layer: shown round the lists by
    // interrupt 2 or round the options page by 4, gone again by 3 as the
    // menu comes back.
    const auto place = [](AnmScript& s, float left, float top, float right, float bottom) {
        s.Pos(0, (left + right) / 2.0f, (top + bottom) / 2.0f);
        s.Scale(0, (right - left) / kListPanelW, (bottom - top) / kListPanelH);
    };
    AnmScript list;
    list.Op(kOpIgnoreParent, 0, {1}).Layer(0, kPauseMenuLayer).Sprite(0, panel);
    place(list, kListLeft, kListTop, kListRight, kListBottom);
    list.Alpha(0, 0).Wait(0);
    list.InterruptLabel(0, 2);
    place(list, kListLeft, kListTop, kListRight, kListBottom);
    list.FadeTo(0, 10, 0, kPanelAlpha).Wait(0);
    list.InterruptLabel(0, 4);
    place(list, kOptionsLeft, kOptionsTop, kOptionsRight, kOptionsBottom);
    list.FadeTo(0, 10, 0, kPanelAlpha).Wait(0);
    list.InterruptLabel(0, 3).FadeTo(0, 10, 0, 0).Wait(0);
    list.InterruptLabel(0, 1).FadeTo(0, 12, 0, 0).Delete(12);
    scripts.push_back(std::move(list));

    // The veil: the playfield in one dark tone, opaque, fading out with the
    // capture over it.
    AnmScript veil;
    veil.Op(kOpIgnoreParent, 0, {1}).Layer(0, kBackdropLayer).Sprite(0, square);
    veil.Pos(0, kDemoFrameLeft + kDemoFieldWidth / 2.0f, kDemoFieldTop + kDemoFieldHeight / 2.0f);
    veil.Scale(0, kDemoFieldWidth / 16.0f, kDemoFieldHeight / 16.0f);
    veil.Color(0, kVeilTone[0], kVeilTone[1], kVeilTone[2]).Wait(0);
    veil.InterruptLabel(0, 1).FadeTo(0, 12, 0, 0).Delete(12);
    scripts.push_back(std::move(veil));
}

bool DemoPausePanelHolds(const DemoBox& shown, const DemoBox& box) {
    return FramedPanelHolds(kPanelW, kPanelH, shown, box);
}

bool DemoPauseListPanelHolds(const DemoBox& shown, const DemoBox& box) {
    return FramedPanelHolds(kListPanelW, kListPanelH, shown, box);
}
