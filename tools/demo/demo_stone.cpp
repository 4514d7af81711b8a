#include "tools/demo/demo_stone.h"

#include <string>

#include "core/mathutil.h"
#include "tools/demo/demo_art.h"
#include "tools/demo/demo_stage.h"
#include "tools/format/anm_ops.h"
#include "tools/format/ecl_ops.h"
#include "tools/format/image_builder.h"

namespace {

constexpr int kAuraSize = 64;
constexpr int kAuraLayer = 13;
constexpr int kRingFrames = 60;

constexpr int kAttackLook = 5;
constexpr char kLetters[kDemoStoneColours] = {'R', 'B', 'Y', 'G'};
constexpr const char* kCarriers[kDemoStoneColours] = {"StoneR", "StoneB", "StoneY", "StoneG"};
// Tints of the stone looks (red, blue, yellow, green), 0..255 per channel.
constexpr int kTints[kDemoStoneColours][3] = {
    {255, 64, 64}, {64, 64, 255}, {255, 255, 0}, {64, 255, 64}};

}  // namespace

AnmFile DemoAuraAnm() {
    AnmEntry entry = AnmEntry::Embedded(GlowImage(kAuraSize, 0x80FFE080u, 0x20FF8040u));
    entry.AddSpriteGrid(1, 1, kAuraSize, kAuraSize);
    for (int n = 0; n <= kDemoAuraScript; ++n) {
        AnmScript script;
        if (n == kDemoAuraScript) {
            // Pulses around the player until interrupt 1 fades it out.
            script.Layer(0, kAuraLayer)
                .Sprite(0, 0)
                .BlendMode(0, kBlendAdd)
                .Scale(0, 1.5f, 1.5f)
                .RotateSpeed(0, 0.0f, 0.0f, 0.05f)
                .Wait(0)
                .InterruptLabel(0, 1)
                .FadeTo(0, 10, 0, 0)
                .Delete(10);
        } else {
            script.Delete(0);
        }
        entry.AddScript(std::move(script));
    }
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}

std::vector<ArcSource> DemoStoneFiles() {
    return {{"aura.anm", DemoAuraAnm().Build()}};
}

void DemoAddStoneScripts(std::vector<AnmScript>& s, int ring, int bar) {
    // The band: 384 x 224 below its top edge; interrupt 1 fades it.
    for (int script : kDemoBandScripts) {
        s[script] = AnmScript();
        s[script]
            .Layer(0, kAuraLayer)
            .Sprite(0, bar)
            .BlendMode(0, kBlendAdd)
            .Pos(0, 0.0f, 112.0f)
            .Scale(0, 12.0f, 7.0f)
            .Alpha(0, 96)
            .Wait(0)
            .InterruptLabel(0, 1)
            .FadeTo(0, 12, 0, 0)
            .Delete(12);
    }
    // The closing ring grows to 590 pixels over a second and fades.
    for (int script : kDemoRingScripts) {
        s[script] = AnmScript();
        s[script]
            .Layer(0, kAuraLayer)
            .Sprite(0, ring)
            .BlendMode(0, kBlendAdd)
            .Scale(0, 0.0f, 0.0f)
            .ScaleTo(0, kRingFrames, 0, 37.0f, 37.0f)
            .FadeTo(0, kRingFrames, 0, 0)
            .Delete(kRingFrames);
    }
}

void DemoAddStoneLooks(std::vector<AnmScript>& s, int look) {
    const size_t size = static_cast<size_t>(kDemoStoneLookScript + kDemoStoneColours);
    if (s.size() < size) s.resize(size);
    for (AnmScript& script : s) {
        if (script.InstructionCount() == 0) script.Delete(0);
    }
    for (int c = 0; c < kDemoStoneColours; ++c) {
        AnmScript& script = s[static_cast<size_t>(kDemoStoneLookScript + c)];
        script = AnmScript();
        script.Sprite(0, look)
            .Color(0, kTints[c][0], kTints[c][1], kTints[c][2])
            .Scale(0, 0.75f, 0.75f)
            .RotateSpeed(0, 0.0f, 0.0f, 0.1f)
            .Stay(0);
    }
}

void DemoAddStoneFunctions(EclFile& file) {
    // A carrier drifts down a little, attaches its stone and leaves upwards
    // after twenty seconds.
    for (int c = 0; c < kDemoStoneColours; ++c) {
        file.Add(kCarriers[c])
            .Frame(0)
            .Op(kOpAnmFile, 0, {kDemoEnemyAnmIndex})
            .Op(kOpDirSprite, 0, {0, 0})
            .Op(kOpHurtSize, 0, {32.0, 32.0})
            .Op(kOpStone, 0, {c})
            .Op(kOpAngleSpeed, 0, {kHalfPi, 0.3})
            .Wait(0, 240)
            .Op(kOpAngleSpeed, 0, {kHalfPi, 0.0})
            .Wait(0, 1200)
            .Op(kOpAngleSpeed, 0, {-kHalfPi, 2.0})
            .Wait(0, 600)
            .Return();
    }
    // The attack enemy comes down from the top and fires a ring, with more
    // bullets and faster the higher the level.
    for (int c = 0; c < kDemoStoneColours; ++c) {
        for (int level = 1; level <= 5; ++level) {
            const std::string name =
                std::string("StoneAttackLevel_") + kLetters[c] + static_cast<char>('0' + level);
            const int ways = 6 + 2 * level;
            file.Add(name)
                .Frame(0)
                .Op(kOpAnmFile, 0, {kDemoEnemyAnmIndex})
                .Op(kOpMainSprite, 0, {0, kAttackLook})
                .Op(kOpHurtSize, 0, {28.0, 28.0})
                .Op(kOpLife, 0, {DemoStoneAttackLife(level)})
                .Op(kOpAngleSpeed, 0, {kHalfPi, 1.0})
                .Op(kOpShotType, 0, {0, kDemoBulletType, kDemoBulletColour})
                .Op(kOpShotSpeed, 0, {0, 1.5, 1.5})
                .Op(kOpShotCount, 0, {0, ways, 1})
                .Op(kOpShotAim, 0, {0, 1})
                .Op(kOpShotAngle, 0, {0, 0.0, kTwoPi / static_cast<float>(ways)})
                .Wait(0, 100)
                .Op(kOpAngleSpeed, 0, {kHalfPi, 0.0})
                .Label("fire")
                .Op(kOpFire, 0, {0})
                // Twice the gap on Easy: the rings go on through a dialogue,
                // when the player can neither shoot nor bomb.
                .Op(kOpRankWait, 0,
                    {2 * (70 - 8 * level), 70 - 8 * level, 70 - 8 * level, 70 - 8 * level})
                .Jump(0, "fire", 0)
                .Return();
        }
    }
}
