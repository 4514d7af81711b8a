#include "tools/demo/demo_title_panels.h"

#include <algorithm>
#include <utility>

#include "tools/demo/demo_art.h"
#include "tools/demo/demo_menu_art.h"
#include "tools/format/anm_ops.h"
#include "tools/format/image_builder.h"

namespace {

constexpr int kTitlePanelLayer = 28;  // under the screens' rows
constexpr int kTitlePanelFade = 8;
// Painted large, so that stretched over a screen its rim stays thin and its
// corners small.
constexpr int kPanelPictureSize = 256;
constexpr int kPanelAlpha = 235;
constexpr int kArrowSize = 16;
constexpr int kBarW = 64, kBarH = 16;
// The achievements' cursor bar: round a cell's two characters (from the
// cell's place, 16 wide and high in the records' font).
constexpr float kCellBarW = 34.0f, kCellBarH = 24.0f;
constexpr int kCellBarAlpha = 176;
constexpr int kArrowLeft = 73, kArrowRight = 74, kArrowUp = 75, kArrowDown = 76;

// A small triangle pointing right (turn 0), down (1), left (2) or up (3),
// white for the scripts to tint.
void PaintArrow(plat::Image& img, int x0, int y0, int turn) {
    for (int y = 0; y < kArrowSize; ++y) {
        for (int x = 0; x < kArrowSize; ++x) {
            float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            for (int t = 0; t < turn; ++t) {
                const float turned = fy;
                fy = kArrowSize - fx;
                fx = turned;
            }
            // Inside the triangle (3, 2) - (13, 8) - (3, 14), with a soft edge.
            const float d = std::min(
                {fx - 3.0f, (14.0f - fy) - (fx - 3.0f) * 0.6f, (fy - 2.0f) - (fx - 3.0f) * 0.6f});
            if (d <= 0.0f) continue;
            ArtBlend(img, x0 + x, y0 + y, ArtArgb(std::min(1.0f, d), 0xFFFFFF));
        }
    }
}

}  // namespace

const std::vector<DemoTitlePanel>& DemoTitlePanels() {
    // Around the rows the screens print, clear of the left band the dimming
    // checks look at (x < 12): the replay rows, of up to 63 characters (any
    // slow rate below 100%), from x 32 in the list and in the saving; the
    // music room's comments and its warning, whose longest line ends at
    // x 576, on one panel.
    static const std::vector<DemoTitlePanel> panels = {
        {kDemoReplayListHeader, 14.0f, 64.0f, 612.0f, 470.0f},
        {kDemoReplaySaveHeader, 14.0f, 64.0f, 612.0f, 478.0f},  // down to its name grid
        {39, 30.0f, 66.0f, 610.0f, 442.0f},                     // records
        {kDemoRankingHeader, 30.0f, 66.0f, 610.0f, 478.0f},     // down to its name grid
        {40, 50.0f, 90.0f, 352.0f, 262.0f},                     // music list
        {40, 92.0f, 312.0f, 604.0f, 472.0f},                    // music comment
        {47, 114.0f, 106.0f, 526.0f, 232.0f},                   // achievements grid
    };
    return panels;
}

bool DemoTitlePanelHolds(const DemoTitlePanel& panel, const DemoBox& box) {
    return FramedPanelHolds(kPanelPictureSize, kPanelPictureSize,
                            {panel.left, panel.top, panel.right, panel.bottom}, box);
}

DemoBox DemoAchievementCursorBox(int i) {
    const float x = 130.0f + 38.0f * static_cast<float>(i % 10) + 8.0f;
    const float y = 120.0f + 34.0f * static_cast<float>(i / 10) + 8.0f;
    return {x - kCellBarW / 2, y - kCellBarH / 2, x + kCellBarW / 2, y + kCellBarH / 2};
}

std::vector<int> DemoTitlePanelChildren(int header) {
    std::vector<int> children;
    const std::vector<DemoTitlePanel>& panels = DemoTitlePanels();
    for (size_t k = 0; k < panels.size(); ++k)
        if (panels[k].header == header)
            children.push_back(kDemoTitlePanelFirst + static_cast<int>(k));
    if (header == kDemoAchievementsHeader) children.push_back(kDemoAchievementCursor);
    return children;
}

void DemoTitlePanelScripts(AnmFile& file) {
    plat::Image img = SolidImage(kPanelPictureSize, kPanelPictureSize + kArrowSize, 0);
    PaintFramedPanel(img, 0, 0, kPanelPictureSize, kPanelPictureSize);
    for (int turn = 0; turn < 4; ++turn)
        PaintArrow(img, turn * kArrowSize, kPanelPictureSize, turn);
    PaintCursorBar(img, 4 * kArrowSize, kPanelPictureSize, kBarW, kBarH);
    AnmEntry entry = AnmEntry::Embedded(img);
    entry.AddSprite(0, 0, kPanelPictureSize, kPanelPictureSize);
    for (int turn = 0; turn < 4; ++turn)
        entry.AddSprite(static_cast<float>(turn * kArrowSize), kPanelPictureSize, kArrowSize,
                        kArrowSize);
    entry.AddSprite(4 * kArrowSize, kPanelPictureSize, kBarW, kBarH);
    file.Add(std::move(entry));
    const int art = static_cast<int>(file.entries.size()) - 1;
    const int sprite = file.SpriteNumber(art, 0);
    const int arrow = file.SpriteNumber(art, 1);
    const int bar = file.SpriteNumber(art, 5);
    std::vector<AnmScript>& scripts = file.entries.front().scripts;
    // The records' and ranking's choices: left and right beside the
    // character's name, up and down beside the difficulty; each flashes when
    // its key turns the table (interrupt 2).
    const struct {
        int script;
        float x, y;
        int turn;
    } arrows[] = {{kArrowLeft, 244.0f, 92.0f, 2},
                  {kArrowRight, 396.0f, 92.0f, 0},
                  {kArrowUp, 486.0f, 17.0f, 3},
                  {kArrowDown, 486.0f, 31.0f, 1}};
    for (const auto& a : arrows) {
        AnmScript s;
        s.Op(kOpIgnoreParent, 0, {1})
            .Layer(0, kTitlePanelLayer + 1)
            .Sprite(0, arrow + a.turn)
            .Pos(0, a.x, a.y);
        s.Color(0, 240, 210, 120).Alpha(0, 0).FadeTo(0, kTitlePanelFade, 0, 255);
        s.Wait(0).InterruptLabel(0, 2).Color(0, 255, 255, 255).Scale(0, 1.5f, 1.5f);
        s.ScaleTo(0, 10, 0, 1.0f, 1.0f).Wait(0);
        s.InterruptLabel(0, 1).FadeTo(0, kTitlePanelFade, 0, 0).Delete(kTitlePanelFade);
        scripts[static_cast<size_t>(a.script)] = std::move(s);
    }
    const std::vector<DemoTitlePanel>& panels = DemoTitlePanels();
    for (size_t k = 0; k < panels.size(); ++k) {
        const DemoTitlePanel& p = panels[k];
        AnmScript s;
        s.Op(kOpIgnoreParent, 0, {1}).Layer(0, kTitlePanelLayer).Sprite(0, sprite);
        s.Pos(0, (p.left + p.right) / 2, (p.top + p.bottom) / 2);
        s.Scale(0, (p.right - p.left) / kPanelPictureSize, (p.bottom - p.top) / kPanelPictureSize);
        s.Alpha(0, 0).FadeTo(0, kTitlePanelFade, 0, kPanelAlpha).Wait(0);
        s.InterruptLabel(0, 1).FadeTo(0, kTitlePanelFade, 0, 0).Delete(kTitlePanelFade);
        scripts[static_cast<size_t>(kDemoTitlePanelFirst) + k] = std::move(s);
    }
    // The achievements' cursor: on the grid's panel, under the printed cells;
    // it shows once the screen names its cell.
    AnmScript cursor;
    cursor.Op(kOpIgnoreParent, 0, {1}).Layer(0, kTitlePanelLayer + 1).Sprite(0, bar);
    const DemoBox first = DemoAchievementCursorBox(0);
    cursor.Pos(0, (first.left + first.right) / 2, (first.top + first.bottom) / 2);
    cursor.Scale(0, kCellBarW / kBarW, kCellBarH / kBarH).Alpha(0, 0).Wait(0);
    for (int i = 0; i < kDemoAchievementCells; ++i) {
        const DemoBox b = DemoAchievementCursorBox(i);
        cursor.InterruptLabel(0, kDemoAchievementCursorBase + i);
        cursor.MoveTo(0, 4, 1, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
        cursor.FadeTo(0, kTitlePanelFade, 0, kCellBarAlpha).Wait(0);
    }
    cursor.InterruptLabel(0, 1).FadeTo(0, kTitlePanelFade, 0, 0).Delete(kTitlePanelFade);
    scripts[static_cast<size_t>(kDemoAchievementCursor)] = std::move(cursor);
}
