// The side panel's painted sheet: every picture lies on the sheet apart from
// the others and is painted, the icons' fills grow from empty to full, and
// the digit run draws its three looks (outlined, halo, ink) in that order of
// size.
#include "tools/demo/demo_panel_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Named {
    std::string name;
    PanelArtRect r;
};

std::vector<Named> AllPictures() {
    std::vector<Named> all;
    for (int fill = 0; fill < kPanelIconFills; ++fill) {
        all.push_back({"life " + std::to_string(fill), PanelLifeRect(fill)});
        all.push_back({"bomb " + std::to_string(fill), PanelBombRect(fill)});
    }
    all.push_back({"mark", PanelMarkRect()});
    all.push_back({"gauge", PanelGaugeFrameRect()});
    all.push_back({"divider", PanelDividerRect()});
    for (int n = 0; n < static_cast<int>(PanelLabel::Count); ++n)
        all.push_back({PanelLabelText(static_cast<PanelLabel>(n)),
                       PanelLabelRect(static_cast<PanelLabel>(n))});
    for (int rank = 0; rank < kPanelRanks; ++rank)
        all.push_back({PanelRankText(rank), PanelRankRect(rank)});
    for (int chara = 0; chara < kPanelPilots; ++chara)
        all.push_back({PanelPilotText(chara), PanelPilotRect(chara)});
    for (int banner = 0; banner < kPanelBanners; ++banner)
        all.push_back({PanelBannerText(banner), PanelBannerRect(banner)});
    return all;
}

int Opaque(const plat::Image& img, const PanelArtRect& r, uint32_t minAlpha = 128) {
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) n += (img.At(x, y) >> 24) >= minAlpha;
    }
    return n;
}

// Pixels of the icon lit in its own colour (not the grey of an empty part).
int Coloured(const plat::Image& img, const PanelArtRect& r) {
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            const uint32_t p = img.At(x, y);
            const int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
            const int spread = std::max({red, green, blue}) - std::min({red, green, blue});
            n += (p >> 24) >= 200 && spread >= 60;
        }
    }
    return n;
}

TEST(DemoPanelArt, EveryPictureLiesOnTheSheetApartAndPainted) {
    const plat::Image sheet = DemoPanelSheet();
    const std::vector<Named> all = AllPictures();
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name);
        const PanelArtRect& r = all[i].r;
        ASSERT_GE(r.x, 0);
        ASSERT_GE(r.y, 0);
        ASSERT_LE(r.x + r.width, sheet.width);
        ASSERT_LE(r.y + r.height, sheet.height);
        EXPECT_GT(Opaque(sheet, r), 0);
        for (size_t j = i + 1; j < all.size(); ++j) {
            const PanelArtRect& o = all[j].r;
            const bool apart = r.x + r.width <= o.x || o.x + o.width <= r.x ||
                               r.y + r.height <= o.y || o.y + o.height <= r.y;
            EXPECT_TRUE(apart) << "overlaps " << all[j].name;
        }
    }
}

TEST(DemoPanelArt, IconsFillFromEmptyToFullAndEmptyShowsNoColour) {
    const plat::Image sheet = DemoPanelSheet();
    for (bool life : {true, false}) {
        SCOPED_TRACE(life ? "life" : "bomb");
        std::vector<int> coloured;
        for (int fill = 0; fill < kPanelIconFills; ++fill)
            coloured.push_back(Coloured(sheet, life ? PanelLifeRect(fill) : PanelBombRect(fill)));
        EXPECT_EQ(coloured.front(), 0);
        for (int fill = 1; fill < kPanelIconFills; ++fill)
            EXPECT_GT(coloured[fill], coloured[fill - 1]);
        // An empty icon keeps its shape: a solid outline.
        EXPECT_GT(Opaque(sheet, life ? PanelLifeRect(0) : PanelBombRect(0), 250), 0);
    }
}

TEST(DemoPanelArt, DigitsComeOutlinedAsHaloOrAsInkByTheirRun) {
    // A 12 x 16 cell of the same digit in each look's run.
    const plat::Image outlined = DemoDigitSheet(16, 12, 16, "8", 239);
    const plat::Image halo = DemoDigitSheet(16, 12, 16, "8", 254);
    const plat::Image ink = DemoDigitSheet(16, 12, 16, "8", 269);
    const PanelArtRect cell{0, 0, 12, 16};
    const int o = Opaque(outlined, cell), h = Opaque(halo, cell), i = Opaque(ink, cell);
    EXPECT_GT(i, 20);
    EXPECT_GT(o, i);  // the outline round the ink
    EXPECT_GT(h, i);  // the halo round the glyph's place
    // Ink and halo are white, to take the printer's two colours; the
    // outlined look keeps a dark ring.
    EXPECT_EQ(halo.At(6, 8) & 0xFFFFFFu, 0xFFFFFFu);
    bool dark = false;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 12; ++x) {
            const uint32_t p = outlined.At(x, y);
            dark = dark || ((p >> 24) >= 128 && (p & 0xFF) < 64);
        }
    }
    EXPECT_TRUE(dark);
    // A character outside the digit font still shows.
    const plat::Image other = DemoDigitSheet(16, 12, 16, "s", 239);
    EXPECT_GT(Opaque(other, cell), 0);
}

}  // namespace
