#include "tools/demo/demo_title_art.h"

#include <algorithm>
#include <string>
#include <utility>

#include "tools/demo/demo_art.h"
#include "tools/demo/demo_title_panels.h"
#include "tools/format/anm_ops.h"
#include "tools/format/image_builder.h"

namespace {

constexpr int kScripts = 139;
constexpr int kLayer = 29;
constexpr int kBarLayer = 28;  // under the rows the bars carry (children draw first)
constexpr int kFade = 8;

// The sheet: the logo, the panel, a star, the two pilots, the menu words and
// the headers, all white or pale where the scripts tint them.
constexpr int kSheetSize = 512;
constexpr int kLogoW = 192, kLogoH = 64;
constexpr int kWordW = 224, kWordH = 24, kWordTop = 128;
constexpr int kHeaderW = 208, kHeaderH = 16, kHeaderTop = 320;
constexpr int kPilotW = 80, kPilotH = 112, kPilotLeft = 256;
constexpr int kPanelAt = 192, kStarAt = 224;  // x on the top row
constexpr int kPanelSize = 32, kStarSize = 16;
// The records' foot: what its three figures are (play count, play time,
// clear count), one line a figure, each ending left of its figure; painted
// large and shown at the figures' size, their lines 18 apart.
const char* const kFootLines[] = {"PLAYS", "PLAY TIME", "CLEARS"};
constexpr int kFootW = 128, kFootLineH = 26, kFootLeft = 256, kFootTop = 128;
constexpr int kFootH = kFootLineH * static_cast<int>(std::size(kFootLines));
constexpr float kFootScale = 18.0f / kFootLineH;
constexpr float kFootRight = 330.0f, kFootTopY = 375.0f;

const char* const kWords[] = {"EASY",   "NORMAL",      "HARD",        "LUNATIC",
                              "SCORES", "SPELL CARDS", "ACHIEVEMENTS"};
constexpr int kDataWord = 4;  // the player-data menu's first word
constexpr int kDataItems = 3;
const char* const kPilots[] = {"AOZEL", "VELKIN"};
// The pilots' suits (the ships' colours in play) and trims.
constexpr uint32_t kPilotBody[2] = {0x2F7FEF, 0xE8A020};
constexpr uint32_t kPilotTrim[2] = {0xF0F0F0, 0x603010};

// The manual's index and pages stand at x 192 to 576 (the title places them
// at 192): its header is centred over them, the others on the screen.
constexpr float kManualCentreX = 384.0f;

struct Header {
    int script;
    const char* text;
    float x = 320.0f;
};
const Header kHeaders[] = {
    {34, "SELECT DIFFICULTY"},
    {35, "SELECT PLAYER"},
    {36, "EQUIP STONES"},
    {38, "REPLAY"},
    {39, "RECORDS"},
    {40, "MUSIC ROOM"},
    {41, "RANKING"},
    {42, "SAVE REPLAY"},
    {45, "MANUAL", kManualCentreX},
    {46, "PLAYER DATA"},
    {47, "ACHIEVEMENTS"},
};

// The scripts the screens use.
constexpr int kLogo = 0, kCharaPanel = 12, kShotPanel = 13, kMenuPanel = 31;
constexpr int kDifficulty = 58, kDifficultyWords = 64, kRecordsFoot = 71, kPlayerData = 78;
constexpr int kBackdrop = 138;
constexpr int kDifficultyHeader = 34, kPilotHeader = 35, kPlayerDataHeader = 46;
// Children the screens look up: the pilots' clear marks (15 + pilot), the
// difficulty clear marks (17 + d) and confirm flashes (48 + d); then rows of
// our own under the headers: difficulties, pilots' portraits, player data.
constexpr int kPilotMarkChild = 15, kDifficultyMarkChild = 17, kFlashChild = 48;
constexpr int kDifficultyRowChild = kDemoDifficultyRows, kDataRowChild = kDemoPlayerDataRows;
constexpr int kPortraitRowChild = kDemoPilotRows;

int TextWidth(const std::string& text, int scale) {
    return static_cast<int>(text.size()) * 6 * scale - scale;
}

// Text centred in a cell of the sheet.
void CentredText(plat::Image& img, int x, int y, int w, int h, int scale, const std::string& text,
                 uint32_t argb) {
    DrawSmoothText(img, x + (w - TextWidth(text, scale)) / 2, y + (h - 7 * scale) / 2, scale, text,
                   argb);
}

plat::Image Sheet() {
    plat::Image img = SolidImage(kSheetSize, kSheetSize, 0);
    // The logo: gold letters over their dark-red shadow, a gold rule below.
    CentredText(img, 3, 3, kLogoW, kLogoH - 8, 7, "QELO", 0xFF601828u);
    CentredText(img, 0, 0, kLogoW, kLogoH - 8, 7, "QELO", 0xFFF0C860u);
    for (int x = 24; x < kLogoW - 24; ++x) {
        const float edge = std::min(x - 24, kLogoW - 25 - x) / 24.0f;
        for (int y = kLogoH - 6; y < kLogoH - 4; ++y)
            ArtBlend(img, x, y, ArtArgb(std::min(1.0f, edge), 0xF0C860));
    }
    const plat::Image panel = PanelImage(kPanelSize, kPanelSize);
    for (int y = 0; y < kPanelSize; ++y)
        for (int x = 0; x < kPanelSize; ++x) img.Row(y)[kPanelAt + x] = panel.At(x, y);
    PaintBullet(img, kStarAt, 0, kStarSize, 0xFFFFFF, BulletShape::Star);
    for (int p = 0; p < 2; ++p) {
        const int left = kPilotLeft + p * kPilotW;
        PaintPortrait(img, left + (kPilotW - 64) / 2, 0, kPilotBody[p], kPilotTrim[p]);
        CentredText(img, left, 96, kPilotW, 16, 2, kPilots[p], 0xFFFFFFFFu);
    }
    for (int k = 0; k < static_cast<int>(std::size(kWords)); ++k)
        CentredText(img, 0, kWordTop + k * kWordH, kWordW, kWordH, 3, kWords[k], 0xFFFFFFFFu);
    for (int k = 0; k < static_cast<int>(std::size(kHeaders)); ++k)
        CentredText(img, 0, kHeaderTop + k * kHeaderH, kHeaderW, kHeaderH, 2, kHeaders[k].text,
                    0xFFF0E0B0u);
    for (int k = 0; k < static_cast<int>(std::size(kFootLines)); ++k)
        DrawSmoothText(img, kFootLeft + kFootW - TextWidth(kFootLines[k], 2),
                       kFootTop + k * kFootLineH + (kFootLineH - 14) / 2, 2, kFootLines[k],
                       0xFFFFFFFFu);
    return img;
}

struct Sprites {
    int logo, panel, star, pilot[2], word[std::size(kWords)], header[std::size(kHeaders)];
    int foot;
};

Sprites AddSprites(AnmEntry& entry) {
    Sprites s{};
    s.logo = entry.AddSprite(0, 0, kLogoW, kLogoH);
    s.panel = entry.AddSprite(kPanelAt, 0, kPanelSize, kPanelSize);
    s.star = entry.AddSprite(kStarAt, 0, kStarSize, kStarSize);
    for (int p = 0; p < 2; ++p)
        s.pilot[p] = entry.AddSprite(kPilotLeft + p * kPilotW, 0, kPilotW, kPilotH);
    for (size_t k = 0; k < std::size(kWords); ++k)
        s.word[k] = entry.AddSprite(0, kWordTop + static_cast<float>(k) * kWordH, kWordW, kWordH);
    for (size_t k = 0; k < std::size(kHeaders); ++k)
        s.header[k] =
            entry.AddSprite(0, kHeaderTop + static_cast<float>(k) * kHeaderH, kHeaderW, kHeaderH);
    s.foot = entry.AddSprite(kFootLeft, kFootTop, kFootW, kFootH);
    return s;
}

// Ends a script: waits, and interrupt 1 fades it out and deletes it.
void WaitAndClose(AnmScript& s) {
    s.Wait(0).InterruptLabel(0, 1).FadeTo(0, kFade, 0, 0).Delete(kFade);
}

// A script the screens only look up (or carry children on): nothing shows.
AnmScript Unseen(const std::vector<int>& children) {
    AnmScript s;
    s.Layer(0, kLayer);
    for (int child : children) s.Child(0, child);
    s.Wait(0).InterruptLabel(0, 1).Delete(0);
    return s;
}

// A picture placed on the screen whatever carries it, fading in.
AnmScript& Placed(AnmScript& s, int sprite, float x, float y) {
    s.Op(kOpIgnoreParent, 0, {1}).Layer(0, kLayer).Sprite(0, sprite).Pos(0, x, y);
    return s.Alpha(0, 0).FadeTo(0, kFade, 0, 255);
}

// The main menu's items (printed by the title, centred on x 186 from y 230)
// over a dark framed panel.
AnmScript MenuPanel(const Sprites& sp) {
    AnmScript s;
    s.Layer(0, kLayer).Sprite(0, sp.panel).Pos(0, 186.0f, 344.0f);
    s.Scale(0, 300.0f / kPanelSize, 250.0f / kPanelSize);
    s.Tint(0, 0x182038).Alpha(0, 0).FadeTo(0, 20, 0, 200);
    s.Wait(0).InterruptLabel(0, 2).FadeTo(0, kFade, 0, 200).Wait(0);
    s.InterruptLabel(0, 1).FadeTo(0, kFade, 0, 0).Delete(kFade);
    return s;
}

// The logo carries the backdrop; interrupt 3 hides it under a sub-screen,
// interrupt 2 brings it back.
AnmScript Logo(const Sprites& sp) {
    AnmScript s;
    s.Layer(0, kLayer).Child(0, kBackdrop).Sprite(0, sp.logo).Pos(0, 320.0f, kDemoTitleLogoY);
    s.Scale(0, 1.5f, 1.5f).Alpha(0, 0).FadeTo(0, 30, 0, 255);
    s.Wait(0).InterruptLabel(0, 2).FadeTo(0, kFade, 0, 255).Wait(0);
    s.InterruptLabel(0, 3).FadeTo(0, kFade, 0, 0).Wait(0);
    s.InterruptLabel(0, 1).FadeTo(0, kFade, 0, 0).Delete(kFade);
    return s;
}

// A screen's header; it carries the rows the screen shows, so they go when
// the screen closes it (the cursor bars stay on for the next screen).
AnmScript HeaderScript(const Sprites& sp, int k, const std::vector<int>& rows) {
    AnmScript s;
    Placed(s, sp.header[k], kHeaders[k].x, kDemoTitleHeaderY);
    for (int child : rows) s.Child(0, child);
    WaitAndClose(s);
    return s;
}

// A cursor bar moved to the item the interrupt names: items from `first`
// (and from `again`, the same moves; none when it is negative), at
// (x[i], y[i]); interrupt 6 flashes it.
AnmScript CursorBar(const Sprites& sp, const std::vector<int>& children, int items, int first,
                    int again, const float* xs, const float* ys, const uint32_t* rgbs, float w,
                    float h) {
    AnmScript s;
    s.Layer(0, kBarLayer).Sprite(0, sp.panel).Pos(0, xs[0], ys[0]);
    s.Scale(0, w / kPanelSize, h / kPanelSize).Alpha(0, 0);
    for (int child : children) s.Child(0, child);
    s.Wait(0);
    for (int i = 0; i < items; ++i) {
        for (int n : {first + i, again < 0 ? -1 : again + i}) {
            if (n < 0) continue;
            s.InterruptLabel(0, n).MoveTo(0, 6, 1, xs[i], ys[i]);
            s.Tint(0, rgbs[i]).FadeTo(0, 6, 0, 176).Wait(0);
        }
    }
    // Chosen: a flash, then the bar gives way to the next screen.
    s.InterruptLabel(0, 6).Alpha(0, 255).FadeTo(0, 14, 0, 0).Wait(0);
    s.InterruptLabel(0, 1).FadeTo(0, kFade, 0, 0).Delete(kFade);
    return s;
}

AnmScript Row(int sprite, float x, float y, uint32_t rgb, float scale = 1.0f) {
    AnmScript s;
    Placed(s, sprite, x, y);
    if (scale != 1.0f) s.Scale(0, scale, scale);
    s.Tint(0, rgb);
    WaitAndClose(s);
    return s;
}

// A bright copy of a row, lit by interrupt 2 when the row is confirmed.
AnmScript Flash(int sprite, float x, float y) {
    AnmScript s;
    s.Op(kOpIgnoreParent, 0, {1}).Layer(0, kLayer).BlendMode(0, kBlendAdd).Sprite(0, sprite);
    s.Pos(0, x, y).Alpha(0, 0).Wait(0);
    s.InterruptLabel(0, 2).Alpha(0, 255).FadeTo(0, 14, 0, 0).Wait(0);
    s.InterruptLabel(0, 1).Delete(0);
    return s;
}

uint32_t Lighter(uint32_t rgb) {
    return ArtMix(rgb, 0xFFFFFF, 0.55f);
}

}  // namespace

AnmFile DemoTitleArtAnm() {
    AnmEntry entry = AnmEntry::Embedded(Sheet());
    const Sprites sp = AddSprites(entry);
    std::vector<AnmScript> s(kScripts);
    for (int n = 0; n < kScripts; ++n) s[static_cast<size_t>(n)] = Unseen({});

    s[kLogo] = Logo(sp);
    s[kMenuPanel] = MenuPanel(sp);
    const std::vector<int> headerRows[] = {
        {kDifficultyRowChild, kDifficultyRowChild + 1, kDifficultyRowChild + 2,
         kDifficultyRowChild + 3},
        {kPortraitRowChild, kPortraitRowChild + 1},
    };
    for (size_t k = 0; k < std::size(kHeaders); ++k) {
        std::vector<int> rows;
        if (kHeaders[k].script == kDifficultyHeader) rows = headerRows[0];
        if (kHeaders[k].script == kPilotHeader) rows = headerRows[1];
        if (kHeaders[k].script == kPlayerDataHeader)
            for (int i = 0; i < kDataItems; ++i) rows.push_back(kDataRowChild + i);
        for (int panel : DemoTitlePanelChildren(kHeaders[k].script)) rows.push_back(panel);
        s[static_cast<size_t>(kHeaders[k].script)] = HeaderScript(sp, static_cast<int>(k), rows);
    }

    // Difficulty: four rows under the cursor bar, a clear mark right of each.
    float rowX[4], rowY[4];
    uint32_t dark[4];
    std::vector<int> difficultyChildren;
    for (int d = 0; d < 4; ++d) {
        rowX[d] = 320.0f;
        rowY[d] = kDemoDifficultyRowY + kDemoDifficultyRowStep * static_cast<float>(d);
        dark[d] = ArtMix(kDemoDifficultyRgb[d], 0x000000, 0.55f);
        s[static_cast<size_t>(kDifficultyRowChild + d)] =
            Row(sp.word[d], rowX[d], rowY[d], Lighter(kDemoDifficultyRgb[d]));
        s[static_cast<size_t>(kDifficultyMarkChild + d)] =
            Row(sp.star, rowX[d] + 108.0f, rowY[d], 0xFFE080);
        s[static_cast<size_t>(kFlashChild + d)] = Flash(sp.word[d], rowX[d], rowY[d]);
        // Records and ranking: the difficulty shown, at the upper right.
        s[static_cast<size_t>(kDifficultyWords + d)] =
            Row(sp.word[d], 552.0f, kDemoTitleHeaderY, Lighter(kDemoDifficultyRgb[d]), 0.67f);
        for (int child : {kDifficultyMarkChild + d, kFlashChild + d})
            difficultyChildren.push_back(child);
    }
    s[kDifficulty] = CursorBar(sp, difficultyChildren, 4, 7, 13, rowX, rowY, dark, 280.0f, 44.0f);

    // Player data: three rows under the cursor bar.
    float dataX[kDataItems], dataY[kDataItems];
    uint32_t dataDark[kDataItems];
    const std::vector<int> dataChildren;
    for (int i = 0; i < kDataItems; ++i) {
        dataX[i] = 320.0f;
        dataY[i] = 200.0f + 56.0f * static_cast<float>(i);
        dataDark[i] = 0x304070;
        s[static_cast<size_t>(kDataRowChild + i)] =
            Row(sp.word[kDataWord + i], dataX[i], dataY[i], 0xE0E8FF);
    }
    s[kPlayerData] =
        CursorBar(sp, dataChildren, kDataItems, 7, -1, dataX, dataY, dataDark, 300.0f, 44.0f);

    // The pilots side by side, the chosen one framed; a clear mark under each.
    float pilotY[2] = {kDemoPilotY, kDemoPilotY};
    uint32_t pilotDark[2];
    std::vector<int> pilotChildren = {4, 5, 6, 7, 8, 9};
    for (int p = 0; p < 2; ++p) {
        pilotDark[p] = ArtMix(kPilotBody[p], 0x000000, 0.45f);
        s[static_cast<size_t>(kPortraitRowChild + p)] =
            Row(sp.pilot[p], kDemoPilotX[p], kDemoPilotY, 0xFFFFFF, 1.5f);
        s[static_cast<size_t>(kPilotMarkChild + p)] =
            Row(sp.star, kDemoPilotX[p], kDemoPilotY + 100.0f, 0xFFE080);
        pilotChildren.push_back(kPilotMarkChild + p);
    }
    s[kCharaPanel] =
        CursorBar(sp, pilotChildren, 2, 7, 13, kDemoPilotX, pilotY, pilotDark, 150.0f, 190.0f);

    s[kRecordsFoot] = Row(sp.foot, kFootRight - kFootScale * kFootW / 2.0f,
                          kFootTopY + kFootScale * kFootH / 2.0f, 0xF0E0B0, kFootScale);

    // The stone screen's shot panel only carries its marks; the stone menu
    // draws the rest.
    s[kShotPanel] = Unseen({22, 23, 24, 25, 26, 27, 28, 29});

    for (AnmScript& script : s) entry.AddScript(std::move(script));
    AnmFile file;
    file.Add(std::move(entry));
    DemoTitlePanelScripts(file);
    return file;
}

AnmFile DemoTitleVersionArtAnm() {
    plat::Image img = SolidImage(64, 16, 0);
    CentredText(img, 0, 0, 64, 16, 1, "VER 1.00", 0xFFC0B8A0u);
    AnmEntry entry = AnmEntry::Embedded(img);
    const int sprite = entry.AddSprite(0, 0, 64, 16);
    AnmScript s;
    s.Layer(0, kLayer).Sprite(0, sprite).Pos(0, 600.0f, 12.0f).Alpha(0, 0).FadeTo(0, 20, 0, 255);
    WaitAndClose(s);
    entry.AddScript(std::move(s));
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}
