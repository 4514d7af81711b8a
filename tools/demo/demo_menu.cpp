#include "tools/demo/demo_menu.h"

#include "platform/cp932.h"
#include "tools/demo/demo_art.h"
#include "tools/demo/demo_stone_menu_art.h"
#include "tools/demo/demo_title_art.h"
#include "tools/format/image_builder.h"

namespace {

constexpr int kMenuLayer = 29;

// The gauge bars' strip, as wide as their texture spans reach: white in a
// lit band, shaded below it and rimmed, for the scripts to tint. Under it a
// rounded panel and a gem, and plain white rows for what is scaled flat.
constexpr int kFlatRow = 48;

plat::Image DemoMenuSheet() {
    plat::Image sheet = SolidImage(512, 64, 0);
    static constexpr int kBarShade[16] = {55, 100, 100, 100, 100, 100, 95, 90,
                                          86, 82,  78,  75,  72,  70,  68, 50};
    for (int y = 0; y < 16; ++y) {
        const uint32_t v = 255u * static_cast<uint32_t>(kBarShade[y]) / 100u;
        for (int x = 0; x < 512; ++x) sheet.Row(y)[x] = 0xFF000000u | v << 16 | v << 8 | v;
    }
    for (int y = kFlatRow; y < 64; ++y)
        for (int x = 0; x < 512; ++x) sheet.Row(y)[x] = 0xFFFFFFFFu;
    const plat::Image panel = PanelImage(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) sheet.Row(16 + y)[x] = panel.At(x, y);
    PaintCrystal(sheet, 32, 16, 16, 0xE0E0F0);
    return sheet;
}

enum StoneSprite { kWhiteBar, kPanelSprite, kGemSprite, kBoxSprite, kChainBar };

// Scripts the menu only places or looks up: nothing shows, the place stays
// (the description box sits where the second highlight of a position is).
AnmScript Placeholder(float x, float y) {
    AnmScript s;
    s.Layer(0, kMenuLayer).Pos(0, x, y).Wait(0).InterruptLabel(0, 1).Delete(0);
    return s;
}

AnmFile StoneFile(int scripts) {
    AnmEntry entry = AnmEntry::Embedded(DemoMenuSheet());
    entry.AddSprite(0, 0, 16, 16);         // the gauge bars
    entry.AddSprite(0, 16, 32, 32);        // a panel
    entry.AddSprite(32, 16, 16, 16);       // a gem
    entry.AddSprite(0, kFlatRow, 4, 4);    // the description box, which the menu scales
    entry.AddSprite(0, kFlatRow, 128, 4);  // the kill chain's bar, which the player scales
    for (int n = 0; n < scripts; ++n) entry.AddScript(Placeholder(0.0f, 0.0f));
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}

}  // namespace

AnmFile DemoTitleAnm() {
    AnmFile file = DemoTitleArtAnm();
    DemoTitleBackdrop(file);
    return file;
}

AnmFile DemoTitleVersionAnm() {
    return DemoTitleVersionArtAnm();
}

AnmFile DemoStoneMenuAnm() {
    AnmFile file = StoneFile(37);
    // The gauge panel (31) at the playfield's lower left during play, in
    // half-pixel units: the charge bar and the stone-enemy bar (the menu
    // sets their texture spans, colours and fill), each over a faint back,
    // and a gem marking them at their left. Interrupts 5 and 4 dim and
    // restore the panel while the player passes over it.
    constexpr int kGaugeLayer = 30;
    constexpr int kHalfPixels = 2;
    constexpr int kAnchorLeftTop = 1 | (1 << 16);
    std::vector<AnmScript>& scripts = file.entries.front().scripts;
    // The pyramid's main stones (0 in the menu, 4 once it bursts beside the
    // panel) steer it: their offset moves the whole pyramid, their scale and
    // colour are its own. Each stays at the origin, white and unseen; the
    // menu's widens the pyramid to its corners' reach. When the player
    // leaves the menu for a game (interrupt 27), the menu's pyramid draws
    // in to its centre and fades, clear of the loading mark below it before
    // the title shows the mark.
    for (int steer : {kDemoPyramidMainScript, kDemoPyramidBurstScript}) {
        AnmScript s;
        s.Layer(0, kMenuLayer).Hide(0);
        if (steer == kDemoPyramidMainScript) {
            const float widen = kDemoPyramidReach / kDemoPyramidSpawnReach;
            s.Scale(0, widen, widen).Wait(0);
            s.InterruptLabel(0, kDemoPyramidLeaveInterrupt);
            s.ScaleTo(0, kDemoPyramidLeaveFrames, 0, 0.0f, 0.0f);
            s.FadeTo(0, kDemoPyramidLeaveFrames, 0, 0);
        }
        s.Wait(0);
        scripts[static_cast<size_t>(steer)] = std::move(s);
    }
    // The pyramid's stones, at its corners: gems the pyramid's faces colour.
    for (int stone : {1, 5}) {
        AnmScript s;
        s.Layer(0, kMenuLayer).Sprite(0, kGemSprite).Wait(0);
        s.InterruptLabel(0, 1).FadeTo(0, 10, 0, 0).Delete(10);
        scripts[static_cast<size_t>(stone)] = std::move(s);
    }
    // A position's description: its box left of the pyramid, on a dark panel.
    for (int item = 1; item <= 4; ++item)
        scripts[static_cast<size_t>(19 + item)] = Placeholder(170.0f, 260.0f);
    AnmScript box;
    box.Op(313, 0, {kHalfPixels}).Layer(0, kMenuLayer).Op(421, 0, {kAnchorLeftTop});
    box.Sprite(0, kBoxSprite).Color(0, 16, 20, 40).Alpha(0, 200);
    box.Wait(0).InterruptLabel(0, 1).FadeTo(0, 10, 0, 0).Delete(10);
    scripts[30] = std::move(box);
    // The kill chain's time: a thin gold bar under its banner.
    AnmScript chain;
    chain.Layer(0, kMenuLayer).Sprite(0, kChainBar).Pos(0, 112.0f, 84.0f).Color(0, 255, 210, 90);
    chain.Alpha(0, 200).Wait(0).InterruptLabel(0, 1).Delete(0);
    scripts[14] = std::move(chain);
    AnmScript panel;
    panel.Op(313, 0, {kHalfPixels}).Layer(0, kGaugeLayer).Pos(0, 80.0f, 880.0f);
    for (int child = 0x20; child <= 0x24; ++child) panel.Child(0, child);
    panel.Wait(0).InterruptLabel(0, 1).Delete(0);
    scripts[31] = std::move(panel);
    // The list's anchor only places the list; it stays over play, so it draws nothing.
    constexpr int kAnchor = 27;
    scripts[kAnchor] = AnmScript();
    scripts[kAnchor].Layer(0, kMenuLayer).Wait(0).InterruptLabel(0, 1).Delete(0);
    struct Piece {
        float x, y;
        int alpha;
    };
    const Piece pieces[] = {{-16, 0, 255}, {0, 0, 255}, {0, 20, 255}, {0, 0, 64}, {0, 20, 64}};
    for (int n = 0; n < 5; ++n) {
        AnmScript piece;
        piece.Op(313, 0, {kHalfPixels}).Layer(0, kGaugeLayer).Op(421, 0, {kAnchorLeftTop});
        piece.Sprite(0, n == 0 ? kGemSprite : kWhiteBar).Pos(0, pieces[n].x, pieces[n].y);
        piece.Alpha(0, pieces[n].alpha).Wait(0);
        piece.InterruptLabel(0, 5).FadeTo(0, 8, 0, pieces[n].alpha / 4).Wait(0);
        piece.InterruptLabel(0, 4).FadeTo(0, 8, 0, pieces[n].alpha).Wait(0);
        piece.InterruptLabel(0, 1).Delete(0);
        scripts[0x20 + n] = std::move(piece);
    }
    DemoStoneMenuArt(file);
    return file;
}

std::vector<uint8_t> BuildTextTable(const std::vector<std::string>& utf8Lines) {
    std::string out;
    for (const std::string& line : utf8Lines) out += plat::Utf8ToCp932(line) + "\r\n";
    return {out.begin(), out.end()};
}

std::vector<uint8_t> DemoStoneText() {
    static const char* kCharas[] = {"AOZEL", "VELKIN"};
    static const char* kPositions[] = {"MAIN", "WIDE", "NARROW", "SUB"};
    static const char* kStones[] = {"RED",     "RED2",  "BLUE",   "BLUE2", "YELLOW",
                                    "YELLOW2", "GREEN", "GREEN2", "COMMON"};
    static const char* kNames[] = {"紅石",     "紅石・改", "蒼石",     "蒼石・改", "黄石",
                                   "黄石・改", "翠石",     "翠石・改", "同じ石"};
    // What each colour's shots do, and what each position makes of them:
    // short lines, each within the description's card.
    static const char* kKinds[] = {"Spreads burning shots.", "Pierces with needles.",
                                   "Homes in with sparks.", "Rends with a beam.",
                                   "Follows the main stone."};
    static const char* kUses[] = {"Sets attack and gauge.", "Fires while moving.",
                                  "Fires while focused.", "Aids the main stone."};
    std::vector<std::string> lines = {"# demo stone texts"};
    for (int c = 0; c < 2; ++c) {
        for (int s = 0; s < 9; ++s) {
            for (int p = 0; p < 4; ++p) {
                lines.push_back(std::string("@") + kCharas[c] + "_" + kPositions[p] + "_" +
                                kStones[s]);
                if (p == 0) lines.push_back(kNames[s]);
                lines.push_back(kKinds[s / 2]);
                lines.push_back(kUses[p]);
            }
        }
    }
    lines.push_back("\\");
    return BuildTextTable(lines);
}

std::vector<ArcSource> DemoMenuFiles() {
    return {
        {"titletr.anm", DemoTitleAnm().Build()},
        {"title_v_tr.anm", DemoTitleVersionAnm().Build()},
        {"stone.anm", DemoStoneMenuAnm().Build()},
        {"stonetext.txt", DemoStoneText()},
    };
}
