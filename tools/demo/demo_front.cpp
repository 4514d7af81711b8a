#include "tools/demo/demo_front.h"

#include <set>
#include <string>

#include "game/stage.h"
#include "tools/demo/demo_panel.h"
#include "tools/demo/demo_pause.h"
#include "tools/format/anm_ops.h"
#include "tools/format/image_builder.h"

namespace {

static_assert(kDemoFrameBandFirst + kDemoFrameBands <= kDemoFrontScripts);

constexpr int kBalloonFirst = 270;
constexpr int kAnchorFirst = 166;
// Balloons and their text anchors: half-pixel units on a screen layer over
// the playfield, where the dialogue places them.
constexpr int kDialogueLayer = 31;
constexpr int kBalloonLayer = 30;    // under the lines, which the text sprites draw on 31
constexpr int kPauseFirstLabel = 4;  // the menus' labels follow the panel's four pictures

// Pictures of the panel file: 0 a pale balloon, 1 a small dark mark, 2 a
// ring segment tint, 3 a banner strip.
AnmEntry PanelEntry() {
    AnmEntry entry = AnmEntry::Embedded(CheckerImage(64, 64, 32, 0xE0FFFFFFu, 0xE0F0F0FFu));
    entry.AddSprite(0, 0, 64, 32);
    entry.AddSprite(0, 32, 8, 8);
    entry.AddSprite(32, 32, 32, 32);
    entry.AddSprite(0, 40, 64, 16);
    return entry;
}

// A banner: shown, faded out after two seconds; interrupt 1 ends it at once.
AnmScript Banner() {
    AnmScript s;
    s.Layer(0, kDialogueLayer).Pos(0, 224.0f, 120.0f, 0.0f);
    s.Sprite(0, 3).Scale(0, 2.0f, 1.0f).FadeTo(120, 60, 0, 0).Delete(180);
    s.InterruptLabel(0, 1).Delete(0);
    return s;
}

// The boss's ring gauge, placed by the panel in half-pixel units from the
// playfield's origin: 374 an arc from the top that the panel's x rotation
// spans (the life left), 375 a faint full track under it, 376 nothing, 377
// a threshold marker. Interrupt 3 fades them while the player is close, 2
// brings them back.
void BossRing(AnmScript& s, int n) {
    constexpr int kRingLayer = 15;  // over the bullets and shots
    constexpr int16_t kOpScreenRing = 600, kOpScreenArc = 602;
    constexpr int kPairs = 65;
    constexpr float kRadius = 112.0f, kTopAngle = -1.5707964f;
    s.Op(kOpResolution, 0, {kHalfPixels}).Layer(0, kRingLayer);
    if (n == 376) {
        s.Stay(0);
        return;
    }
    const int alpha = n == 375 ? 80 : 255;
    if (n == 377) {
        s.Sprite(0, 1).Scale(0, 2.0f, 3.0f).Color(0, 255, 80, 80);
    } else {
        s.Sprite(0, 2).BlendMode(0, kBlendAdd);
        s.Shape(0, n == 374 ? kOpScreenArc : kOpScreenRing, {kPairs});
        s.SetInt(0, AnmScript::Var(10000), kPairs).SetInt(0, AnmScript::Var(10001), 1);
        s.Scale(0, n == 374 ? 8.0f : 4.0f, kRadius).Rotate(0, 0.0f, 0.0f, kTopAngle);
        s.Color(0, 255, 150, 150).Alpha(0, alpha);
    }
    s.Wait(0);
    s.InterruptLabel(0, 3).Alpha(0, alpha / 3).Wait(0);
    s.InterruptLabel(0, 2).Alpha(0, alpha).Wait(0);
}

}  // namespace

AnmFile DemoFrontAnm() {
    AnmEntry entry = PanelEntry();
    AnmEntry labels = DemoPauseLabels();
    const int art = static_cast<int>(entry.sprites.size() + labels.sprites.size());
    for (int n = 0; n < kDemoFrontScripts; ++n) {
        AnmScript s;
        if (n >= kBalloonFirst && n < kBalloonFirst + kDemoBalloonStyles) {
            // A balloon: its picture, clear of the portrait on its left and
            // wide enough for the demo's longest line; the text anchor; it
            // goes on interrupt 1.
            s.Op(kOpResolution, 0, {kHalfPixels}).Layer(0, kBalloonLayer).Pos(0, 112.0f, 0.0f);
            s.Sprite(0, 0).Scale(0, 7.5f, 3.0f);
            s.Child(0, kAnchorFirst + n - kBalloonFirst);
            s.Stay(0).InterruptLabel(0, 1).Delete(0);
        } else if (n >= kAnchorFirst && n < kAnchorFirst + kDemoBalloonStyles) {
            s.Op(kOpResolution, 0, {kHalfPixels}).Layer(0, kDialogueLayer);
            s.Hide(0).Pos(0, -144.0f, -36.0f).Stay(0);
        } else if (DemoPanelScript(n, art, s)) {
        } else if (DemoPauseScript(n, kPauseFirstLabel, s)) {
        } else if (n == 48 || (n >= 150 && n <= 152)) {
            s = Banner();
        } else if (n == 100) {
            // The boss's position marker: the panel places it in half-pixel
            // units on the screen's bottom edge, over the frame's band.
            s.Op(kOpResolution, 0, {kHalfPixels}).Layer(0, kBalloonLayer);
            s.Sprite(0, 1).Scale(0, 2.0f, 4.0f).Color(0, 220, 40, 40).Stay(0);
        } else if (n >= 374 && n <= 377) {
            BossRing(s, n);
        } else {
            s.Stay(0);
        }
        entry.AddScript(std::move(s));
    }
    AnmFile file;
    file.Add(std::move(entry));
    file.Add(std::move(labels));
    file.Add(DemoPanelArtEntry());
    return file;
}

AnmFile DemoStageLogoAnm() {
    AnmEntry entry =
        AnmEntry::Embedded(GradientImage(128, 32, 0xFFFFFFFFu, 0xFF8080C0u, GradientDir::Vertical));
    entry.AddSprite(0, 0, 128, 32);
    for (int n = 0; n < 3; ++n) {
        AnmScript s;
        s.Sprite(0, 0).FadeTo(90, 30, 0, 0).Delete(120);
        entry.AddScript(std::move(s));
    }
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}

MsgFile DemoStageMsg() {
    using namespace msgfmt;
    MsgScript before;
    before.Op(0, kSetSkippable, {1})
        .Op(0, kLeftEnter, {0})
        .Op(0, kSpeakLeft, {0})
        .Text(0, kBalloonLine, "Something is up ahead.")
        .Op(0, kWaitKey, {300})
        .Op(0, kBossEnter, {0})
        .Op(0, kRightEnter, {0})
        .Op(0, kSpeakRight, {0})
        .Text(0, kBalloonLine, "You came this far?")
        .Text(0, kBalloonLine, "Then show me.")
        .Op(0, kWaitKey, {300})
        .Op(0, kBossMusic)
        .Op(0, kRightLeave, {0})
        .Op(0, kLeftLeave, {0})
        .Op(0, kClearText)
        .End(0);
    // The clear screen ends the stage while the dialogue still runs.
    MsgScript after;
    after.Op(0, kSetSkippable, {1})
        .Op(0, kRightEnter, {0})
        .Op(0, kSpeakRight, {0})
        .Text(0, kBalloonLine, "Well played.")
        .Op(0, kWaitKey, {300})
        .Op(0, kRightLeave, {0})
        .Op(0, kClearText)
        .Op(0, kSetSkippable, {0})
        .Op(0, kStageClear)
        .End(kDemoClearHold);
    MsgFile file;
    file.Add(std::move(before)).Add(std::move(after));
    return file;
}

std::vector<ArcSource> DemoFrontFiles() {
    std::vector<ArcSource> files = {{"fronttr.anm", DemoFrontAnm().Build()}};
    // Every row's logo and dialogue files, so a game goes on from stage to stage.
    std::set<std::string> logos, names;
    for (int r = 0; r < kStageCount; ++r) {
        const StageRowInf* row = stageGetRow(r);
        logos.insert(row->logo);
        for (int slot = 0; slot < StageRowInf::kDialogueSlots; ++slot) {
            if (const char* name = row->GetDialogueSlot(slot)) names.insert(name);
        }
    }
    const std::vector<uint8_t> logo = DemoStageLogoAnm().Build();
    for (const std::string& name : logos) files.push_back({name, logo});
    const std::vector<uint8_t> msg = DemoStageMsg().Build();
    for (const std::string& name : names) files.push_back({name, msg});
    return files;
}
