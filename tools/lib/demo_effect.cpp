/*
 * Builds two animation files in memory, each with one embedded picture, one sprite and the scripts
 * that show it. Every script starts its changes at time 0 and deletes itself at the frame its fade
 * ends, so nothing stays behind. The serialised results are returned under their archive names.
 */
#include "tools/lib/demo_effect.h"

#include "tools/lib/image_builder.h"

namespace {

constexpr int kFlashSize = 32;
constexpr int kFlashFrames = 20;
constexpr int kItemFlashFrames = 12;
constexpr int kSparkFrames = 8;
constexpr int kBlendAdd = 1;

}  // namespace

AnmFile DemoEffectAnm() {
    // The picture runs from opaque to about a quarter alpha (0x40 of 0xFF), so it is uneven even
    // before the fade.
    AnmEntry entry = AnmEntry::Embedded(
        GradientImage(kFlashSize, kFlashSize, 0xFFFFF0C0u, 0x40FF8040u, GradientDir::Vertical));
    entry.AddSpriteGrid(1, 1, kFlashSize, kFlashSize);
    // Each number up to the count gets a script, since a skipped one would shift the numbers after
    // it.
    for (int n = 0; n < kDemoEffectScripts; ++n) {
        AnmScript flash;
        // The 32-pixel picture grows from 8 to 16 pixels in 8 frames.
        if (n == kDemoSparkScript) {
            flash.Sprite(0, 0)
                .BlendMode(0, kBlendAdd)
                .Scale(0, 0.25f, 0.25f)
                .ScaleTo(0, kSparkFrames, 0, 0.5f, 0.5f)
                .FadeTo(0, kSparkFrames, 0, 0)
                .Delete(kSparkFrames);
        } else if (n == kDemoItemEnterScript) {
            // Grows from 16 to 40 pixels in 12 frames.
            flash.Sprite(0, 0)
                .BlendMode(0, kBlendAdd)
                .Scale(0, 0.5f, 0.5f)
                .ScaleTo(0, kItemFlashFrames, 0, 1.25f, 1.25f)
                .FadeTo(0, kItemFlashFrames, 0, 0)
                .Delete(kItemFlashFrames);
        } else {
            flash.Sprite(0, 0)
                .BlendMode(0, kBlendAdd)
                .ScaleTo(0, kFlashFrames, 0, 2.0f, 2.0f)
                .FadeTo(0, kFlashFrames, 0, 0)
                .Delete(kFlashFrames);
        }
        entry.AddScript(std::move(flash));
    }
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}

AnmFile DemoScreenSwitchAnm() {
    AnmEntry entry = AnmEntry::Embedded(SolidImage(16, 16, 0xFF000000u));
    entry.AddSpriteGrid(1, 1, 16, 16);
    AnmScript veil;
    // Scaling the 16-pixel square by 40 and 30 covers 640 x 480.
    veil.Sprite(0, 0).Scale(0, 40.0f, 30.0f).FadeTo(0, kFlashFrames, 0, 0).Delete(kFlashFrames);
    entry.AddScript(std::move(veil));
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}

std::vector<ArcSource> DemoEffectFiles() {
    return {{"effect.anm", DemoEffectAnm().Build()},
            {"screenswitch.anm", DemoScreenSwitchAnm().Build()}};
}
