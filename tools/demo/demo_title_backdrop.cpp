#include "tools/demo/demo_title_backdrop.h"

#include <utility>

#include "tools/format/anm_ops.h"
#include "tools/format/image_builder.h"

namespace {

// Drawn into the frame's second target through the view of the frame's own
// pixels (no render offset), where the final composition and the title's wave
// take it from: the whole logical screen on every desktop.
constexpr int kFrameLayer = 24;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

}  // namespace

void DemoTitleBackdrop(AnmFile& title) {
    AnmEntry picture = AnmEntry::Embedded(GradientImage(
        kWidth, kHeight, kDemoTitleBackdropTop, kDemoTitleBackdropBottom, GradientDir::Vertical));
    picture.AddSprite(0, 0, kWidth, kHeight);
    title.Add(std::move(picture));
    const int sprite = title.SpriteNumber(static_cast<int>(title.entries.size()) - 1, 0);
    AnmScript s;
    // Placed on the screen, not by the sprite that carries it.
    s.Op(kOpIgnoreParent, 0, {1}).Op(kOpResolution, 0, {kScreenPixels}).Layer(0, kFrameLayer);
    // Stretched over the screen: clamped, so the filtered edges do not take
    // the colour of the opposite edge.
    s.Sprite(0, sprite).Op(kOpAddressing, 0, {kAddressClamp, kAddressClamp});
    s.Pos(0, 320.0f, 240.0f).Scale(0, 640.0f / kWidth, 480.0f / kHeight).Stay(0);
    std::vector<AnmScript>& scripts = title.entries.front().scripts;
    if (static_cast<int>(scripts.size()) > kDemoTitleBackdropScript)
        scripts[kDemoTitleBackdropScript] = std::move(s);
}
