#include "tools/demo/demo_text.h"

#include <cmath>
#include <string>
#include <utility>

#include "tools/demo/demo_art.h"
#include "tools/demo/demo_panel_art.h"
#include "tools/demo/demo_pause.h"
#include "tools/demo/demo_sig.h"
#include "tools/format/anm_ops.h"
#include "tools/format/image_builder.h"

namespace {

// A run of glyph rectangles sharing one cell size, on a sheet of their own.
struct GlyphRun {
    int first;
    int last;
    float width;  // declared units
    float height;
};

constexpr int kSheetColumns = 16;

constexpr int kDigitRunFirst = 239;
// The proportional styles' runs start here (their rectangles are drawn at
// half their size times the render scale).
constexpr int kProportionalFirst = 320;
// The letter styles' '$': what a card shows once its bonus is lost, in the
// bonus's place (it ends where the bonus's eight digits do).
constexpr int kCardFailedRect = 287;
constexpr uint32_t kCardFailedInk = 0xFFFF9080u;
// The compositions copy whole targets, so they replace what they cover: a
// target's alpha holds the last sprite's (an additive glow's is faint), and
// blending by it would show the black under the copy there.
constexpr int kBlendReplace = 3;

char PrintableOrNone(int c) {
    return c >= ' ' && c <= '~' ? static_cast<char>(c) : '\0';
}

// Capitals share the small letters' cells, which show the small letter.
char LetterChar(int n) {
    if (n >= 213) return static_cast<char>('a' + (n - 213));
    constexpr char kSpecials[] = "/:-*%.+";  // rectangles 206..212
    if (n >= 206) return kSpecials[n - 206];
    return PrintableOrNone(n - 148);
}

char DigitChar(int n) {
    constexpr char kDigitRun[] = "0123456789/.s*,";
    for (int base : {239, 254, 269}) {
        if (n >= base && n < base + 15) return kDigitRun[n - base];
    }
    return '\0';
}

// One entry: a glyph sheet with a cell per rectangle of the run, each showing
// its character (the rest, 288 among them, are clear). The fixed styles'
// glyphs are drawn at the rectangle's own size, so their strokes take the
// render scale times their size at scale 1 (a cell of 18 would hold a
// larger glyph than twice a cell of 9 does, and the text would look
// different in each screen mode); the others take the largest that fits.
AnmEntry GlyphEntry(const GlyphRun& run, float renderScale, bool fixed) {
    const int count = run.last - run.first + 1;
    const int cellW = static_cast<int>(std::ceil(run.width));
    const int cellH = static_cast<int>(std::ceil(run.height));
    const float strokes =
        fixed ? static_cast<float>(CharSheetScale(static_cast<int>(run.width / renderScale),
                                                  static_cast<int>(run.height / renderScale))) *
                    renderScale
              : 0.0f;
    std::string chars(static_cast<size_t>(count), '\0');
    for (int i = 0; i < count; ++i) chars[i] = DemoGlyphChar(run.first + i);
    plat::Image sheet =
        run.first == kDigitRunFirst
            ? DemoDigitSheet(kSheetColumns, cellW, cellH, chars, run.first)
            : SmoothCharSheetImage(kSheetColumns, cellW, cellH, chars, 0xFFFFFFFFu, strokes);
    AnmEntry entry = AnmEntry::Embedded(sheet);
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i % kSheetColumns * cellW);
        const float y = static_cast<float>(i / kSheetColumns * cellH);
        entry.AddSprite(x, y, run.width, run.height);
    }
    return entry;
}

// The lost bonus's mark: "Failed" in the letters' look, a light red.
AnmEntry CardFailedEntry(const GlyphRun& run, float scale) {
    const int w = static_cast<int>(std::ceil(run.width));
    const int h = static_cast<int>(std::ceil(run.height));
    const int k = scale < 2.0f ? 1 : 2;
    const std::string word = "Failed";
    const int textW = (static_cast<int>(word.size()) * (kFontWidth + 1) - 1) * k;
    plat::Image img = SolidImage(w, h, 0);
    DrawSmoothText(img, (w - textW) / 2, (h - kFontHeight * k) / 2, k, word, kCardFailedInk);
    AnmEntry entry = AnmEntry::Embedded(img);
    entry.AddSprite(0, 0, run.width, run.height);
    return entry;
}

// A composition sprite: rectangle n centred on a screen of that width, drawn
// `scale` times its size about that centre; `point`: point sampled.
AnmScript Composition(int rect, int width, float scale, bool point) {
    const float w = static_cast<float>(width);
    AnmScript script;
    script.Sprite(0, rect).RenderType(0, 0).BlendMode(0, kBlendReplace);
    // A target's edge texels repeat: filtered, the frame's border would take
    // in the opposite edge (black beyond the frame in a larger target).
    script.Op(kOpAddressing, 0, {kAddressClamp, kAddressClamp});
    script.Pos(0, w / 2.0f, w * 3.0f / 8.0f);
    if (point) script.Op(311, 0, {1});
    if (scale != 1.0f) script.Scale(0, scale, scale);
    script.Stay(0);
    return script;
}

// The playfield of target B (view 1's area, centred on the logical screen)
// shown at its place in the frame beside the panel, on a screen of that
// width. Rectangle n is that area cut from the target in texels: the target
// has the device's back-buffer size, which in the borderless modes is larger
// than the logical screen, so texture coordinates taken from screen
// positions (instruction 418, across 640 x 480) would miss it there.
AnmScript FieldInFrame(int rect, int width) {
    const float s = static_cast<float>(width) / 640.0f;
    AnmScript script;
    script.Sprite(0, rect).RenderType(0, 0).BlendMode(0, kBlendReplace).Op(311, 0, {1});
    script.Op(kOpAddressing, 0, {kAddressClamp, kAddressClamp});
    script.Pos(0, (kDemoFrameLeft + kDemoFieldWidth / 2.0f) * s,
               (kDemoFieldTop + kDemoFieldHeight / 2.0f) * s);
    script.Stay(0);
    return script;
}

AnmScript Trivial() {
    AnmScript script;
    script.Stay(0);
    return script;
}

}  // namespace

// The inverse of the printer's character-to-rectangle map over printable codes.
char DemoGlyphChar(int n) {
    if (n < 0 || n >= kDemoAsciiRects) return '\0';
    // Style 0, with the name entry's command marks after '~'.
    if (n <= 97) return n + 32 > '~' ? static_cast<char>(n + 32) : PrintableOrNone(n + 32);
    // Style 1's last codes ('s'..'~') reach the letter run's first cells,
    // which the letter styles' own codes there leave to them.
    if (n <= 192) return PrintableOrNone(n - 66);  // style 1
    if (n <= 238) return LetterChar(n);            // styles 2 and 3
    if (n <= 319) return DigitChar(n);             // the digit styles
    // Each later run holds two styles' codes: the first's printable ones,
    // then the second's.
    int offsets[2];
    if (n <= 515) {
        offsets[0] = 288;  // style 6
        offsets[1] = 386;  // style 8
    } else if (n <= 711) {
        offsets[0] = 484;  // style 7
        offsets[1] = 582;  // style 9
    } else {
        offsets[0] = 680;  // style 12
        offsets[1] = 780;  // style 13
    }
    const char first = PrintableOrNone(n - offsets[0]);
    return first != '\0' ? first : PrintableOrNone(n - offsets[1]);
}

AnmFile DemoAsciiAnm(float scale) {
    const float s = scale;
    // Fixed styles: a cell is the advance by the line height, times the scale.
    // Proportional styles: the printer advances by width / (3 - S) / S and
    // draws width / 2 x S, so width = nominal x S x (3 - S) keeps the advance
    // nominal x S; the height is twice the line height.
    const float p = s * (3.0f - s);
    const GlyphRun runs[] = {
        {0, 97, 9 * s, 14 * s},                              // style 0
        {98, 180, 6 * s, 9 * s},                             // style 1
        {181, 238, 7 * s, 10 * s},                           // styles 2 and 3
        {239, kCardFailedRect - 1, 12 * s, 16 * s},          // digits
        {kCardFailedRect, kCardFailedRect, 40 * s, 10 * s},  // a card's lost bonus
        {kCardFailedRect + 1, 319, 12 * s, 16 * s},          // the picture 288, the pop-up digits
        {320, 515, 12 * p, 32},                              // styles 6 and 8
        {516, 711, 17.5f * p, 47},                           // styles 7 and 9
        {712, kDemoAsciiRects - 1, 7 * p, 23},               // styles 12 and 13
    };
    AnmFile file;
    for (const GlyphRun& run : runs) {
        file.Add(run.first == kCardFailedRect ? CardFailedEntry(run, s)
                                              : GlyphEntry(run, s, run.first < kProportionalFirst));
    }
    // The loading mark's picture after the glyphs, at the render scale.
    AnmEntry mark = AnmEntry::Embedded(DemoLoadingMarkImage(s));
    mark.AddSprite(0, 0, kDemoLoadingMarkWidth * s, kDemoLoadingMarkHeight * s);
    file.Add(std::move(mark));

    AnmEntry& first = file.entries.front();
    // The digits' positions are logical pixels, taken to the render scale;
    // their rectangles already are at it (resolution mode 1 would scale
    // them a second time: twice their size at scale 2).
    constexpr int kScreenPixels = 3;
    for (int n = 0; n < kDemoLoadingScript; ++n) {
        // The panel's digit scripts show a digit and stay; the rest stay.
        AnmScript script;
        if (n == 2 || n == 3) {
            // The boss time's tens and units, at the top of the playfield in
            // screen pixels, gold to stand out from the bullets; the panel
            // prints the hundredths to their right in the same colour.
            script.Op(313, 0, {kScreenPixels}).Layer(0, 30).Color(0, 255, 210, 60);
            script.Pos(0, kDemoFrameLeft + kDemoFieldWidth / 2.0f - 14.0f + 11.0f * float(n - 2),
                       kDemoFieldTop + 18.0f);
        }
        if (n >= 2 && n <= 13) script.Sprite(0, 239 + n % 10);
        if (n >= 4 && n <= 13) {
            // The card bonus's digits and separators under its banner, in
            // screen pixels; they fade with it.
            const float left = kDemoFrameLeft + kDemoFieldWidth / 2.0f - 42.0f;
            const float x = n <= 11 ? left + 12.0f * float(n - 4)
                                    : left + 12.0f * float(n == 12 ? 1 : 4) + 11.0f;
            script.Op(313, 0, {kScreenPixels}).Layer(0, 30).Pos(0, x, kDemoFieldTop + 106.0f);
            script.Color(0, 255, 230, 140).FadeTo(120, 60, 0, 0).Delete(180);
            first.AddScript(std::move(script));
            continue;
        }
        script.Stay(0);
        first.AddScript(std::move(script));
    }
    // The loading mark on a screen layer, gone on interrupt 1: placed in
    // half pixels (the printer doubles its place), its picture already at the
    // render scale, so that it is as large at every scale (resolution mode 2
    // would halve it once more below scale 2).
    constexpr int kHalfPixelPlace = 4;
    AnmScript loading;
    loading.Op(313, 0, {kHalfPixelPlace}).Layer(0, 30).Sprite(0, kDemoLoadingMarkRect);
    // It breathes while the wait goes on.
    loading.Label("breathe").FadeTo(0, 30, 0, 112).FadeTo(30, 30, 0, 255).Jump(60, "breathe", 0);
    loading.InterruptLabel(0, 1).Delete(0);
    first.AddScript(std::move(loading));
    return file;
}

AnmFile DemoTextAnm() {
    // Rectangles: target A at widths 640, 960, 1280 (0..2), target B (3..5),
    // the playfield of target B (6..8), then the text texture (9..47; 22 and
    // 47 are the Japanese strings').
    constexpr int kWidths[] = {640, 960, 1280};
    AnmFile file;
    AnmEntry a = AnmEntry::RenderTarget(640, 480, "@R0");
    AnmEntry b = AnmEntry::RenderTarget(640, 480, "@R1");
    for (int w : kWidths) {
        const float fw = static_cast<float>(w);
        a.AddSprite(0, 0, fw, fw * 3.0f / 4.0f);
        b.AddSprite(0, 0, fw, fw * 3.0f / 4.0f);
    }
    for (int w : kWidths) {
        const float s = static_cast<float>(w) / 640.0f;
        b.AddSprite(kDemoFieldLeft * s, kDemoFieldTop * s, kDemoFieldWidth * s,
                    kDemoFieldHeight * s);
    }
    AnmEntry text = AnmEntry::Dynamic("@text", kDemoTextTextureSize, kDemoTextTextureSize);
    for (int n = kDemoTextFirstRect; n <= 47; ++n) text.AddSprite(0, 0, 256, 32);
    // The dialogue's four lines (48..51), at the texture's foot, clear of the
    // areas the Japanese strings take from its top; beside them the two
    // sides' card names (52, 53).
    for (int n = 0; n < 4; ++n) {
        text.AddSprite(0, kDemoTextTextureSize - (4 - n) * 48.0f, 1024, 48);
    }
    const int firstCardName = kDemoTextFirstRect + static_cast<int>(text.sprites.size());
    for (int side = 0; side < 2; ++side) {
        text.AddSprite(1024, kDemoTextTextureSize - (2 - side) * kDemoCardNameHeight,
                       kDemoCardNameWidth, kDemoCardNameHeight);
    }

    // Compositions by back-buffer width: sprites 0 and 2 compose A into B
    // (scripts 0-2, 4-6), sprite 1 B into A (7-9), the final sprites B into
    // the back buffer (10-12, 13-15). The playfield's layers draw at scale 1
    // around the target's centre, the logical screen's place at scale 1:
    // sprite 2 takes that up to the render scale. The game's final sprite
    // shows only the playfield of B, in its frame beside the panel.
    constexpr int kCompositionRect[16] = {0, 1, 2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 3, 4, 5};
    for (int n = 0; n < 16; ++n) {
        const int rect = kCompositionRect[n];
        if (rect < 0) {
            a.AddScript(Trivial());
            continue;
        }
        const int width = kWidths[rect % 3];
        if (n >= 10 && n <= 12) {
            a.AddScript(FieldInFrame(rect, width));
            continue;
        }
        const float scale = n >= 4 && n <= 6 ? static_cast<float>(width) / 640.0f : 1.0f;
        // Point sampled (311) where texels land on whole pixels (the program
        // makes sprite 2 bilinear at render scale 1.5); the screen mesh
        // samples through 13-15 and warps, so those stay smooth.
        a.AddScript(Composition(rect, width, scale, n < 13));
    }
    for (int n = 16; n < 20; ++n) a.AddScript(Trivial());
    // Dialogue lines, script 20 the balloon's and 21 the placed ones: each
    // prints into its own area, the second line's (under the first) chosen
    // by interrupt 7; the place the dialogue gives them is the text's top
    // left corner.
    constexpr int kAnchorLeftTop = 1 | (1 << 16);
    for (int n = 20; n < kDemoCardNameScript; ++n) {
        const int first = 48 + (n - 20) * 2;
        AnmScript line;
        line.Op(313, 0, {2}).Layer(0, 31).Op(421, 0, {kAnchorLeftTop}).Sprite(0, first).Wait(0);
        line.InterruptLabel(0, 7).Sprite(0, first + 1).Pos(0, 0.0f, 40.0f).Wait(0);
        a.AddScript(std::move(line));
    }
    // A card's name: along the playfield's top under the bonus row, ending
    // at its right margin; gone on interrupt 1. The name is right-aligned in
    // its half-size area.
    const float nameX = kDemoFrameLeft + kDemoFieldWidth / 2.0f;
    for (int n = kDemoCardNameScript; n < kDemoTextScripts; ++n) {
        AnmScript name;
        name.Layer(0, 31).Sprite(0, firstCardName + n - kDemoCardNameScript);
        name.Pos(0, nameX, 60.0f, 0.0f).Scale(0, 0.5f, 0.5f).Wait(0);
        name.InterruptLabel(0, 1).Delete(0);
        a.AddScript(std::move(name));
    }
    file.Add(std::move(a));
    file.Add(std::move(b));
    file.Add(std::move(text));
    DemoPauseTextScripts(file);
    return file;
}

std::vector<ArcSource> DemoTextFiles() {
    return {
        {"ascii.anm", DemoAsciiAnm(1.0f).Build()},
        {"ascii_960.anm", DemoAsciiAnm(1.5f).Build()},
        {"ascii1280.anm", DemoAsciiAnm(2.0f).Build()},
        {"text.anm", DemoTextAnm().Build()},
    };
}
