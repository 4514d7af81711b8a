#include "tools/demo/demo_stone_menu_art.h"

#include <utility>

#include "tools/demo/demo_art.h"
#include "tools/format/anm_ops.h"
#include "tools/format/image_builder.h"

namespace {

constexpr int16_t kOpScriptOffset = 441;
constexpr int kCardLayer = 29;
constexpr int kGemLayer = 31;
constexpr int kMenuFade = 10;

// Scripts the stone menu and the pyramid create.
constexpr int kGem = 1;
constexpr int kRingFirst = 16;   // + position, positions 0..3
constexpr int kPlaceFirst = 20;  // + position: where the description goes
constexpr int kMarker = 26;
constexpr int kAnchor = 27;
constexpr int kCard = 30;

// The sheet: a white square (the card and the row bar), a gem and a ring,
// white for the scripts to tint; beside them the stone items' gems, one per
// colour in a 2 x 2 block. Clear gutters keep one picture's edge texels out
// of its neighbour's when they are filtered.
constexpr int kSquare = 16, kGemSize = 32, kGutter = 2;
constexpr int kGemAt = kSquare + kGutter, kRingAt = kGemAt + kGemSize + kGutter,
              kItemsAt = kRingAt + kGemSize + kGutter;
constexpr int kItemPitch = kDemoStoneItemSize + kGutter;
// The card's sprite, in half pixels: the menu scales it by 96 across. It is
// cut from the white square's middle, so its edges blend with white texels
// only and the card is plain up to its border.
constexpr int kCardW = 4, kCardH = 4;  // clear of the widened pyramid's left corner
constexpr int kCardAt = (kSquare - kCardW) / 2;

// The stones' colours by id (red, red 2, blue, blue 2, yellow, yellow 2,
// green, green 2, the same as the main one).
constexpr uint32_t kStoneRgb[9] = {0xFF5050, 0xFF2828, 0x6080FF, 0x3050FF, 0xF0E040,
                                   0xE0C000, 0x50E060, 0x20C040, 0xB0B0B0};

// Where colour c's item gem sits on the sheet.
int ItemX(int colour) {
    return kItemsAt + (colour % 2) * kItemPitch;
}
int ItemY(int colour) {
    return (colour / 2) * kItemPitch;
}

plat::Image StoneMenuSheet() {
    plat::Image img = SolidImage(128, 64, 0);
    for (int y = 0; y < kSquare; ++y)
        for (int x = 0; x < kSquare; ++x) img.Row(y)[x] = 0xFFFFFFFFu;
    PaintCrystal(img, kGemAt, 0, kGemSize, 0xF0F0F0);
    PaintBullet(img, kRingAt, 0, kGemSize, 0xFFFFFF, BulletShape::Ring);
    for (int c = 0; c < 4; ++c)
        PaintCrystal(img, ItemX(c), ItemY(c), kDemoStoneItemSize, kDemoStoneItemRgb[c]);
    return img;
}

// The corners of the pyramid by position: main up, normal left, slow right,
// sub down.
void Corner(int position, float& x, float& y) {
    const float dx[4] = {0.0f, -1.0f, 1.0f, 0.0f};
    const float dy[4] = {-1.0f, 0.0f, 0.0f, 1.0f};
    x = kDemoPyramidX + dx[position] * kDemoPyramidReach;
    y = kDemoPyramidY + dy[position] * kDemoPyramidReach;
}

// A pyramid corner's stone: coloured by the stone it holds (interrupt 7 +
// id), larger while its position is chosen (2), back again (3).
AnmScript Gem(int sprite) {
    AnmScript s;
    s.Op(kOpResolution, 0, {kHalfPixels}).Layer(0, kGemLayer).Sprite(0, sprite);
    s.Scale(0, 1.4f, 1.4f).Tint(0, kStoneRgb[8]).Wait(0);
    for (int id = 0; id < 9; ++id) {
        s.InterruptLabel(0, 7 + id).Tint(0, kStoneRgb[id]);
        s.Wait(0);
    }
    s.InterruptLabel(0, 2).ScaleTo(0, 8, 0, 1.9f, 1.9f).Wait(0);
    s.InterruptLabel(0, 3).ScaleTo(0, 8, 0, 1.4f, 1.4f).Wait(0);
    s.InterruptLabel(0, 1).FadeTo(0, kMenuFade, 0, 0).Delete(kMenuFade);
    return s;
}

// The gold ring round the chosen corner, turning slowly; in screen pixels,
// as the pyramid's corners are, at every render scale.
AnmScript Ring(int sprite, int position) {
    float x = 0, y = 0;
    Corner(position, x, y);
    AnmScript s;
    s.Op(kOpResolution, 0, {kScreenPixels}).Layer(0, kGemLayer).Sprite(0, sprite);
    s.BlendMode(0, kBlendAdd).Pos(0, x, y).Scale(0, 1.8f, 1.8f).Color(0, 255, 200, 80);
    s.RotateSpeed(0, 0.0f, 0.0f, 0.03f).Alpha(0, 0).FadeTo(0, kMenuFade, 0, 230).Wait(0);
    s.InterruptLabel(0, 1).FadeTo(0, kMenuFade, 0, 0).Delete(kMenuFade);
    return s;
}

// Where the description goes, in screen pixels (the menu takes the place
// back from the render scale): nothing shows.
AnmScript Place() {
    AnmScript s;
    s.Op(kOpResolution, 0, {kScreenPixels}).Layer(0, kCardLayer);
    s.Pos(0, kDemoStoneCardX, kDemoStoneCardY).Wait(0).InterruptLabel(0, 1).Delete(0);
    return s;
}

// The description's card, which the menu places and sizes (96 wide, 40 a
// line and 80 more, halved, tall, in sprite sizes): a margin round the
// text, a pale ground the dark lines read on.
AnmScript Card(int sprite) {
    AnmScript s;
    s.Op(kOpResolution, 0, {kHalfPixels}).Layer(0, kCardLayer).Op(kOpAnchor, 0, {kAnchorLeftTop});
    s.Op(kOpScriptOffset, 0, {-16.0f, -12.0f, 0.0f}).Sprite(0, sprite);
    s.Tint(0, kDemoStoneCardRgb);
    s.Alpha(0, 0).FadeTo(0, kMenuFade, 0, 235).Wait(0);
    s.InterruptLabel(0, 1).FadeTo(0, kMenuFade, 0, 0).Delete(kMenuFade);
    return s;
}

// The list's bar on the current row (interrupt 7 + id): the rows are 24
// pixels apart from 210 above the list's centre (190 for the main position,
// where the menu puts the bar 10 pixels lower); the bar is placed in half
// pixels, between the two.
AnmScript RowMarker(int sprite) {
    AnmScript s;
    s.Op(kOpResolution, 0, {kHalfPixels}).Layer(0, kCardLayer).Sprite(0, sprite);
    s.Scale(0, 960.0f / kSquare, 48.0f / kSquare).Color(0, 255, 200, 80).Alpha(0, 0);
    s.FadeTo(0, kMenuFade, 0, 110).Wait(0);
    for (int id = 0; id < 9; ++id) {
        const float y = 2.0f * (-197.0f + 24.0f * static_cast<float>(id));
        s.InterruptLabel(0, 7 + id).Op(kOpScriptOffset, 0, {0.0f, y, 0.0f}).Wait(0);
    }
    s.InterruptLabel(0, 1).FadeTo(0, kMenuFade, 0, 0).Delete(kMenuFade);
    return s;
}

// The list's place (its offset, in half pixels, for items 1 to 4 by
// interrupt 6 + item); its window grows from the pyramid's centre.
AnmScript Anchor() {
    AnmScript s;
    s.Layer(0, kCardLayer).Pos(0, kDemoPyramidX * 2.0f, kDemoPyramidY * 2.0f).Wait(0);
    for (int item = 1; item <= 4; ++item) {
        s.InterruptLabel(0, 6 + item);
        s.Op(kOpScriptOffset, 0, {kDemoStoneListX * 2.0f, kDemoStoneListY * 2.0f, 0.0f}).Wait(0);
    }
    s.InterruptLabel(0, 1).Delete(0);
    return s;
}

// A stone item in play: its colour's gem, kept as long as the item lives.
AnmScript StoneItem(int sprite) {
    AnmScript s;
    s.Sprite(0, sprite).Stay(0);
    return s;
}

}  // namespace

void DemoStoneMenuArt(AnmFile& file) {
    AnmEntry entry = AnmEntry::Embedded(StoneMenuSheet());
    entry.AddSprite(0, 0, kSquare, kSquare);
    entry.AddSprite(kGemAt, 0, kGemSize, kGemSize);
    entry.AddSprite(kRingAt, 0, kGemSize, kGemSize);
    entry.AddSprite(kCardAt, kCardAt, kCardW, kCardH);
    for (int c = 0; c < 4; ++c)
        entry.AddSprite(static_cast<float>(ItemX(c)), static_cast<float>(ItemY(c)),
                        kDemoStoneItemSize, kDemoStoneItemSize);
    file.Add(std::move(entry));
    const int art = static_cast<int>(file.entries.size()) - 1;
    const int square = file.SpriteNumber(art, 0);
    const int gem = file.SpriteNumber(art, 1);
    const int ring = file.SpriteNumber(art, 2);
    std::vector<AnmScript>& s = file.entries.front().scripts;
    s[kGem] = Gem(gem);
    for (int p = 0; p < 4; ++p) {
        s[static_cast<size_t>(kRingFirst + p)] = Ring(ring, p);
        s[static_cast<size_t>(kPlaceFirst + p)] = Place();
    }
    s[kCard] = Card(file.SpriteNumber(art, 3));
    s[kMarker] = RowMarker(square);
    s[kAnchor] = Anchor();
    if (s.size() < static_cast<size_t>(kDemoStoneItemScript + 4))
        s.resize(static_cast<size_t>(kDemoStoneItemScript + 4));
    for (int c = 0; c < 4; ++c)
        s[static_cast<size_t>(kDemoStoneItemScript + c)] = StoneItem(file.SpriteNumber(art, 4 + c));
}
