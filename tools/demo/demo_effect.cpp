#include "tools/demo/demo_effect.h"

#include "tools/format/anm_ops.h"
#include "tools/format/image_builder.h"

namespace {

constexpr int kFlashSize = 32;
constexpr int kFlashFrames = 20;
constexpr int kItemFlashFrames = 12;
constexpr int kSparkFrames = 8;
constexpr int kCarrierAlpha = 48;
// Screen switch: a 16-pixel square scaled to a quarter of the 640x480 screen.
constexpr int kSwitchSquare = 16;
constexpr float kQuarterX = 160.0f;
constexpr float kQuarterY = 120.0f;

// The effect kinds' carrier: it waits for its effect or owner and draws
// nothing of its own, as effects colour their carriers (the pyramid in its
// stones' colour) and scale them (the menu window to its size). Its blend
// and alpha are the effects' states and the charge point's particles'.
AnmScript CarrierScript() {
    AnmScript s;
    s.BlendMode(0, kBlendAdd).Alpha(0, kCarrierAlpha).Wait(0);
    return s;
}

// A charge point particle: it flies two legs of I0 frames (I0 is set after
// its first frame), then ends.
AnmScript ParticleScript(bool alternate) {
    AnmScript s;
    s.Sprite(0, 0)
        .BlendMode(0, kBlendAdd)
        .Scale(0, alternate ? 0.375f : 0.25f, alternate ? 0.375f : 0.25f)
        .Op(116, 1, {AnmScript::Var(kI1), AnmScript::Var(kI0), 2})
        .Op(102, 1, {AnmScript::Var(kI1), 2})
        .Delay(1, AnmScript::Var(kI1))
        .Delete(1);
    return s;
}

}  // namespace

AnmFile DemoEffectAnm() {
    AnmEntry entry = AnmEntry::Embedded(
        GradientImage(kFlashSize, kFlashSize, 0xFFFFF0C0u, 0x40FF8040u, GradientDir::Vertical));
    entry.AddSpriteGrid(1, 1, kFlashSize, kFlashSize);
    for (int n = 0; n < kDemoEffectScripts; ++n) {
        AnmScript flash;
        if (n == kDemoEffectCarrierScript) {
            flash = CarrierScript();
        } else if (n == kDemoParticleScripts[0] || n == kDemoParticleScripts[1]) {
            flash = ParticleScript(n == kDemoParticleScripts[1]);
        } else if (n == kDemoSparkScript) {
            flash.Sprite(0, 0)
                .BlendMode(0, kBlendAdd)
                .Scale(0, 0.25f, 0.25f)
                .ScaleTo(0, kSparkFrames, 0, 0.5f, 0.5f)
                .FadeTo(0, kSparkFrames, 0, 0)
                .Delete(kSparkFrames);
        } else if (n == kDemoItemEnterScript) {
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
    // Masks are white and multiply, so that they leave the picture as it is
    // and only write their alpha; the cover is dark where that alpha is set.
    AnmEntry entry = AnmEntry::Embedded(SolidImage(kSwitchSquare, kSwitchSquare, 0xFFFFFFFFu));
    entry.AddSpriteGrid(1, 1, kSwitchSquare, kSwitchSquare);
    const float full[2] = {2.0f * kQuarterX / kSwitchSquare, 2.0f * kQuarterY / kSwitchSquare};
    const float corner[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int n = 0; n < kDemoScreenSwitchScripts; ++n) {
        AnmScript s;
        if (n >= 3 && n <= 10) {
            const int k = (n - 3) % 4;
            const bool opening = n <= 6;
            s.Sprite(0, 0)
                .BlendMode(0, kBlendMultiply)
                .Pos(0, corner[k][0] * kQuarterX / 2.0f, corner[k][1] * kQuarterY / 2.0f)
                .Scale(0, opening ? full[0] : 0.0f, opening ? full[1] : 0.0f)
                .ScaleTo(0, kDemoMaskCloseFrames, 0, opening ? 0.0f : full[0],
                         opening ? 0.0f : full[1]);
            if (opening) {
                s.Wait(0);
            } else {
                s.Delete(kDemoMaskCloseFrames + 10);
            }
        } else if (n == 11) {
            s.Sprite(0, 0)
                .BlendMode(0, kBlendDestAlpha)
                .Color(0, 0, 0, 0)
                .Pos(0, 320.0f, 240.0f)
                .Scale(0, 2.0f * full[0], 2.0f * full[1])
                .Wait(0);
        } else {
            s.Wait(0);  // the carrier draws nothing of its own
        }
        entry.AddScript(std::move(s));
    }
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}

std::vector<ArcSource> DemoEffectFiles() {
    return {{"effect.anm", DemoEffectAnm().Build()},
            {"screenswitch.anm", DemoScreenSwitchAnm().Build()}};
}
