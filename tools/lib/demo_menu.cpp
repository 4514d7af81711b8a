#include "tools/lib/demo_menu.h"

#include "platform/cp932.h"
#include "tools/lib/demo_art.h"
#include "tools/lib/image_builder.h"

namespace {

constexpr int kMenuLayer = 29;

// Children the title looks up by script, per parent script.
struct ChildSet {
    int parent;
    std::vector<int> children;
};
const ChildSet kTitleChildren[] = {
    {0, {kDemoTitleBackdropScript}},
    {58, {17, 18, 19, 20, 48, 49, 50, 51}},
    {12, {4, 5, 6, 7, 8, 9, 15, 16}},
    {13, {22, 23, 24, 25, 26, 27, 28, 29}},
};

// A white strip as wide as the gauge bars' texture spans reach, over a
// rounded panel (both white for the scripts to tint).
plat::Image DemoMenuSheet() {
    plat::Image sheet = SolidImage(512, 48, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 512; ++x) sheet.Row(y)[x] = 0xFFFFFFFFu;
    const plat::Image panel = PanelImage(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) sheet.Row(16 + y)[x] = panel.At(x, y);
    return sheet;
}

// A hue per screen, so each screenshot tells which screen shows.
uint32_t ScreenColour(int script) {
    static const uint32_t kColours[] = {0xFF4060C0, 0xFFC04040, 0xFF40A040, 0xFFC0A020,
                                        0xFF8040C0, 0xFF20A0A0, 0xFFC06020};
    return kColours[script % 7];
}

// A square at a place derived from its number; interrupt 1 fades it out, any
// interrupt from 2 up flashes it (so every interrupt the screens send lands).
AnmScript Panel(int script, const std::vector<int>& children) {
    AnmScript s;
    const uint32_t c = ScreenColour(script);
    s.Layer(0, kMenuLayer)
        .Sprite(0, 1)
        .Pos(0, 80.0f + static_cast<float>(script % 10) * 48.0f,
             60.0f + static_cast<float>(script / 10 % 7) * 56.0f)
        .Scale(0, children.empty() ? 1.0f : 2.0f, children.empty() ? 1.0f : 1.5f)
        .Color(0, static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
               static_cast<int>(c & 0xFF));
    for (int child : children) s.Child(0, child);
    s.Wait(0);
    s.InterruptLabel(0, 1).FadeTo(0, 10, 0, 0).Delete(10);
    return s;
}

AnmFile SquareFile(int scripts, const std::vector<ChildSet>& sets) {
    AnmEntry entry = AnmEntry::Embedded(DemoMenuSheet());
    entry.AddSprite(0, 0, 16, 16);   // 0 plain white (bars)
    entry.AddSprite(0, 16, 32, 32);  // 1 the panel
    for (int n = 0; n < scripts; ++n) {
        std::vector<int> children;
        for (const ChildSet& set : sets)
            if (set.parent == n) children = set.children;
        entry.AddScript(Panel(n, children));
    }
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}

}  // namespace

AnmFile DemoTitleAnm() {
    AnmFile file = SquareFile(139, {std::begin(kTitleChildren), std::end(kTitleChildren)});
    DemoTitleBackdrop(file);
    return file;
}

AnmFile DemoTitleVersionAnm() {
    return SquareFile(1, {});
}

AnmFile DemoStoneMenuAnm() {
    AnmFile file = SquareFile(37, {});
    // The gauge panel (31) at the playfield's lower left during play, in
    // half-pixel units: the charge bar and the stone-enemy bar (the menu
    // sets their texture spans, colours and fill), each over a faint back,
    // and the frame mark at their left.
    constexpr int kGaugeLayer = 30;
    constexpr int kHalfPixels = 2;
    constexpr int kAnchorLeftTop = 1 | (1 << 16);
    std::vector<AnmScript>& scripts = file.entries.front().scripts;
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
        piece.Sprite(0, 0).Pos(0, pieces[n].x, pieces[n].y).Alpha(0, pieces[n].alpha);
        piece.Wait(0).InterruptLabel(0, 1).Delete(0);
        scripts[0x20 + n] = std::move(piece);
    }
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
    static const char* kStones[] = {"RED",     "RED2",   "BLUE",   "BLUE2", "YELLOW",
                                    "YELLOW2", "GREEN",  "GREEN2", "COMMON"};
    static const char* kNames[] = {"紅石",   "紅石・改", "蒼石",   "蒼石・改", "黄石",
                                   "黄石・改", "翠石",   "翠石・改", "同じ石"};
    std::vector<std::string> lines = {"# demo stone texts"};
    for (int c = 0; c < 2; ++c) {
        for (int s = 0; s < 9; ++s) {
            for (int p = 0; p < 4; ++p) {
                lines.push_back(std::string("@") + kCharas[c] + "_" + kPositions[p] + "_" + kStones[s]);
                if (p == 0) lines.push_back(kNames[s]);
                lines.push_back(std::string(kNames[s]) + " " + kPositions[p]);
                lines.push_back("demo line");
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
