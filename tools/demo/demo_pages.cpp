#include "tools/demo/demo_pages.h"

#include <cstdio>
#include <string>
#include <vector>

#include "tools/demo/demo_art.h"
#include "tools/format/anm_ops.h"
#include "tools/format/image_builder.h"

namespace {

// On the overlay list, where 35 draws as 50: over the in-game menus' backdrop
// (34) and all of play under it.
constexpr int kPageLayer = 35;
constexpr int kPageTexture = 512;  // square
constexpr int kPageWidth = 384;
constexpr int kPageHeight = 448;
constexpr int kPages = 9;
constexpr int kIndexWidth = 256;
constexpr int kIndexRow = 40;
constexpr int kDimRow = 190;  // the shade of the rows not chosen

const char* const kTopics[kPages] = {"CONTROLS", "THE SCREEN",  "SHOT AND BOMB",
                                     "STONES",   "STONE GAUGE", "ITEMS",
                                     "SCORE",    "CONTINUES",   "REPLAYS"};
const uint32_t kPageColours[kPages] = {0xFF203060, 0xFF602020, 0xFF205020, 0xFF605010, 0xFF402060,
                                       0xFF105050, 0xFF603010, 0xFF303030, 0xFF501040};

void FillRect(plat::Image& image, int x, int y, int w, int h, uint32_t colour) {
    for (int py = y; py < y + h && py < image.height; ++py)
        for (int px = x; px < x + w && px < image.width; ++px) image.Row(py)[px] = colour;
}

// Interrupt 1 fades the sprite out and deletes it; the others as given.
AnmScript& PageClosing(AnmScript& s) {
    return s.InterruptLabel(0, 1).FadeTo(0, 10, 0, 0).Delete(10);
}

AnmScript Filler() {
    AnmScript s;
    s.Delete(0);
    return s;
}

// The index: nine labelled bars, lit (2) or shaded (3), opaque as the pages
// are: in a game they stand over the frozen playfield.
AnmEntry HelpIndexEntry() {
    plat::Image bars = SolidImage(kIndexWidth, kIndexRow * kPages, 0);
    for (int n = 0; n < kPages; ++n) {
        FillRect(bars, 0, n * kIndexRow + 2, kIndexWidth, kIndexRow - 4, kPageColours[n]);
        char label[32];
        std::snprintf(label, sizeof label, "%d %s", n + 1, kTopics[n]);
        DrawFontText(bars, 10, n * kIndexRow + 13, 2, label, 0xFFFFFFFFu);
    }
    AnmEntry entry = AnmEntry::Embedded(bars);
    for (int n = 0; n < kPages; ++n)
        entry.AddSprite(0, static_cast<float>(n * kIndexRow), kIndexWidth, kIndexRow);
    for (int n = 0; n < kPages; ++n) {
        AnmScript s;
        s.Layer(0, kPageLayer).Op(kOpAnchor, 0, {kAnchorLeftTop}).Sprite(0, n);
        s.Pos(0, 64.0f, 40.0f + static_cast<float>(n * (kIndexRow + 4))).Alpha(0, 255);
        s.Color(0, kDimRow, kDimRow, kDimRow).Wait(0);
        s.InterruptLabel(0, 2).Color(0, 255, 255, 160).Wait(0);
        s.InterruptLabel(0, 3).Color(0, kDimRow, kDimRow, kDimRow).Wait(0);
        PageClosing(s);
        entry.AddScript(std::move(s));
    }
    for (int n = kPages; n < 13; ++n) entry.AddScript(Filler());
    return entry;
}

// The page picture: the page texture, replaced by each page file.
AnmEntry HelpPageEntry() {
    AnmEntry entry = AnmEntry::Embedded(SolidImage(kPageTexture, kPageTexture, 0));
    entry.AddSprite(0, 0, kPageWidth, kPageHeight);
    AnmScript s;
    // Sprites are numbered across the file: the page follows the nine bars.
    s.Layer(0, kPageLayer).Op(kOpAnchor, 0, {kAnchorLeftTop}).Sprite(0, kPages).Pos(0, 0.0f, 16.0f);
    s.Alpha(0, 0).FadeTo(0, 10, 0, 255).Wait(0);
    // Turning to the next page (7) or the previous one (8).
    s.InterruptLabel(0, 7).MoveTo(0, 20, 0, -40.0f, 16.0f).FadeTo(0, 20, 0, 0).Wait(0);
    s.InterruptLabel(0, 8).MoveTo(0, 20, 0, 40.0f, 16.0f).FadeTo(0, 20, 0, 0).Wait(0);
    PageClosing(s);
    entry.AddScript(std::move(s));
    return entry;
}

// Over the title's logo, clear of the menu's items (printed after every
// sprite), which a notice interrupts.
constexpr int kNoticeLayer = 30;

// Every piece opaque: the panel stands over the title's logo.
AnmScript NoticePiece(float x, float y, float w, float h, uint32_t colour, int sprite) {
    AnmScript s;
    s.Layer(0, kNoticeLayer).Op(kOpAnchor, 0, {kAnchorLeftTop}).Sprite(0, sprite).Pos(0, x, y);
    // Pieces without a size are text lines, printed at twice the screen's scale.
    if (w > 0)
        s.Scale(0, w / 16.0f, h / 16.0f);
    else
        s.Scale(0, 0.5f, 0.5f);
    s.Tint(0, colour).Alpha(0, 255).Wait(0);
    PageClosing(s);
    return s;
}

// What each page says, a line of at most 29 characters each.
const std::vector<std::vector<const char*>> kPageLines = {
    {"Arrows: move.", "Shift: move slowly, focused.", "Z: shoot, held down.", "X: bomb.",
     "Escape: the pause menu.", "In menus Z or Enter confirms", "and X goes back."},
    {"Left: the playfield.", "Right: the scores, the lives", "and bombs left, power and",
     "points, the rank and pilot.", "Lower left: the stone gauge."},
    {"Hold Z to fire. Power items", "raise the shot up to 4.00.", "X sets off a bomb: it clears",
     "the bullets around you and", "keeps you safe as it lasts."},
    {"Four stones ride with you:", "main, wide, narrow and sub.", "The main stone sets the",
     "attack and the gauge; pick", "them before a game starts."},
    {"Stone items fill the upper", "bar. Full, the main stone's", "attack runs for a while.",
     "The lower bar fills as you", "play and calls a stone enemy."},
    {"Power items raise the shot.", "Point items add to the score.", "Stone items feed the gauge.",
     "Bullets a bomb or a defeated", "boss clears turn into items."},
    {"Enemies shot down and bullets", "grazed add to the score.", "A spell card taken without",
     "a bomb or a hit pays its", "bonus; each stage clear too."},
    {"Losing the last life opens", "the menu: go on while", "credits remain, or return",
     "to the title."},
    {"After a game, or from the", "pause menu, save a replay", "into one of 25 slots and",
     "watch it from the title's", "Replay menu."},
};

}  // namespace

void DrawFontText(plat::Image& image, int x, int y, int scale, const std::string& text,
                  uint32_t ink) {
    DrawSmoothText(image, x, y, scale, text, ink);
}

AnmFile DemoHelpAnm() {
    AnmFile file;
    file.Add(HelpIndexEntry());
    file.Add(HelpPageEntry());
    return file;
}

plat::Image DemoHelpPage(int page) {
    plat::Image image = SolidImage(kPageTexture, kPageTexture, 0);
    const uint32_t colour = kPageColours[page % kPages];
    FillRect(image, 0, 0, kPageWidth, kPageHeight, colour);
    FillRect(image, 0, 0, kPageWidth, 4, 0xFFFFFFFFu);
    FillRect(image, 0, kPageHeight - 4, kPageWidth, 4, 0xFFFFFFFFu);
    char heading[32];
    std::snprintf(heading, sizeof heading, "MANUAL %d/9", page + 1);
    DrawFontText(image, 16, 20, 4, heading, 0xFFFFFF80u);
    DrawFontText(image, 16, 70, 3, kTopics[page % kPages], 0xFFFFFFFFu);
    const std::vector<const char*>& lines = kPageLines[static_cast<size_t>(page % kPages)];
    for (size_t n = 0; n < lines.size(); ++n)
        DrawFontText(image, 16, 130 + static_cast<int>(n) * 30, 2, lines[n], 0xFFE0E0E0u);
    // The pages in a row along the bottom, this one filled, the others framed.
    for (int n = 0; n < kPages; ++n) {
        const int x = 16 + n * 38;
        if (n == page % kPages) {
            FillRect(image, x, 380, 30, 30, 0xFFFFFFFFu);
        } else {
            FillRect(image, x, 380, 30, 2, 0xFF909090u);
            FillRect(image, x, 408, 30, 2, 0xFF909090u);
            FillRect(image, x, 380, 2, 30, 0xFF909090u);
            FillRect(image, x + 28, 380, 2, 30, 0xFF909090u);
        }
    }
    return image;
}

AnmFile DemoNoticeAnm() {
    AnmEntry frame = AnmEntry::Embedded(SolidImage(16, 16, 0xFFFFFFFFu));
    frame.AddSprite(0, 0, 16, 16);
    frame.AddScript(NoticePiece(56.0f, 40.0f, 528.0f, 120.0f, 0x102040, 0));
    for (int n = 1; n < 4; ++n) frame.AddScript(Filler());
    frame.AddScript(NoticePiece(52.0f, 36.0f, 536.0f, 4.0f, 0xFFD080, 0));
    // Two lines of 1024 x 64 texels, shown at half size across the panel.
    AnmEntry lines = AnmEntry::Dynamic("@notice", 1024, 128);
    lines.AddSprite(0, 0, 1024, 64);
    lines.AddSprite(0, 64, 1024, 64);
    // Sprites are numbered across the file: the lines follow the frame's one.
    lines.AddScript(NoticePiece(64.0f, 60.0f, 0, 0, 0xFFFFFF, 1));
    lines.AddScript(NoticePiece(64.0f, 110.0f, 0, 0, 0xFFFFFF, 2));
    AnmFile file;
    file.Add(std::move(frame));
    file.Add(std::move(lines));
    return file;
}

std::vector<ArcSource> DemoPagesFiles() {
    std::vector<ArcSource> files = {{"help.anm", DemoHelpAnm().Build()},
                                    {"notice.anm", DemoNoticeAnm().Build()}};
    for (int n = 0; n < kPages; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "help_%.2d.png", n + 1);
        files.push_back({name, EncodePng(DemoHelpPage(n))});
    }
    return files;
}
