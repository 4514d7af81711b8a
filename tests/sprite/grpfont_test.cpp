/*
 * Checks text printing from the choice of fonts to the texels that land in a texture, mostly with
 * box-shaped characters whose edges can be worked out by hand. A print call measures the text and
 * queues a job; the texture stays untouched until grpRunTextJob takes one job on the main thread,
 * copies the rectangle, sets the done flag and runs the callback. So the tests fill a texture with
 * a sentinel, print, run the job and look at which texels changed. The fonts and the queue are
 * global state, which the fixture's teardown clears after each test.
 */
#include "sprite/grpfont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/locktable.h"
#include "core/log.h"
#include "platform/cp932.h"
#include "platform/null/null_font.h"
#include "sprite/sprtlib.h"
#include "support/golden.h"
#include "support/sprite_fixture.h"

namespace {

using golden::kWhite;

// Differs from the text, outline and background colours printed here, so a texel that still holds
// it counts as not written.
constexpr uint32_t kSentinel = 0xDEADBEEFu;
// Half-transparent, with four different bytes, so a swapped channel or a lost alpha shows up in an
// exact comparison.
constexpr uint32_t kOutline = 0x80102030u;

const std::vector<std::string> kMeiryoFonts{"メイリオ", "游明朝"};
const std::vector<std::string> kIpaFonts{"IPAGothic", "IPAMincho"};

// Holds one current texture: MakeTexture and TextSprite both overwrite `texture`, and Fill, Pixels
// and Written work on whichever was set last. A test that uses two textures must keep the first id
// itself.
class GrpFontTest : public SpriteTest {
  protected:
    // Runs before the base teardown so that jobs still queued are dropped while the device exists.
    // Such jobs can hold pointers and callbacks that refer to locals of the finished test, so they
    // must be discarded and not run.
    void TearDown() override {
        grpDeleteFonts();
        SpriteTest::TearDown();
    }

    // The font set over the null rasteriser pretending these families are
    // installed; its fonts draw a box per character.
    void InitFonts(std::vector<std::string> installed) {
        rasterizer = plat::MakeNullFontRasterizer(std::move(installed), true);
        // A failed ASSERT in a helper returns from the helper alone; the calling test carries on.
        ASSERT_TRUE(grpInitFonts(*rasterizer));
    }

    // A texture made directly on the device, filled with the sentinel.
    void MakeTexture(int w, int h) {
        texture = device->CreateTexture(w, h, plat::TextureUsage::Dynamic);
        Fill(kSentinel);
    }

    // A sprite showing the whole of a w x h dynamic texture of an animation file.
    SprtInf* TextSprite(int w, int h) {
        // The entry, its one sprite and the texture share the same size, so pixel positions in the
        // sprite's rectangle are also texel positions in the texture.
        AnmEntry entry = AnmEntry::Dynamic("@text", w, h);
        entry.AddSprite(0, 0, static_cast<float>(w), static_cast<float>(h));
        entry.AddScript(ShowScript(0));
        AnmFile file;
        file.Add(std::move(entry));
        SprtGroupInf* group = LoadAnm(0, "text.anm", file);
        if (group == nullptr) return nullptr;
        // Points the pixel helpers at the texture the sprite prints into. The fill comes after
        // loading, so anything the load wrote is covered.
        texture = group->GetTexture(0);
        Fill(kSentinel);
        SprtInf* sprite = Create(group, 0);
        // Gives the sprite the pixel rectangle that the TextPrintf functions print into; here it
        // is the whole texture.
        if (sprite != nullptr) sprite->SetTexRectPixels(0, 0, w, h);
        return sprite;
    }

    // Takes the size from the device, so it suits textures made by either helper. Rows are reached
    // through Row because the pitch of a locked texture may be wider than its pixels.
    void Fill(uint32_t argb) {
        plat::LockedRect locked;
        ASSERT_TRUE(device->LockRect(texture, nullptr, locked));
        plat::TextureDesc desc;
        device->GetTextureDesc(texture, desc);
        for (int y = 0; y < desc.height; ++y) std::fill_n(locked.Row(y), desc.width, argb);
        device->UnlockRect(texture);
    }

    // Reads the pixels the test device keeps for the current texture, without a lock. The texture
    // must still exist, which is why the released case below skips this check.
    const plat::Image& Pixels() const { return device->Find(texture)->pixels; }

    // The texels that differ from the sentinel, as a bounding rectangle;
    // empty when none do.
    plat::Rect Written() const {
        const plat::Image& img = Pixels();
        // Starts inside out, so the first changed texel sets all four sides: one at (3, 5) gives
        // {3, 5, 4, 6}, right and bottom being exclusive. Being a bounding box, the result does
        // not show untouched gaps inside it.
        plat::Rect r{img.width, img.height, 0, 0};
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) {
                if (img.At(x, y) == kSentinel) continue;
                r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                     std::max(r.bottom, y + 1)};
            }
        }
        // With no changed texel the rectangle is still inside out; it becomes the zero rectangle
        // so that tests can compare with plat::Rect{}.
        return r.Empty() ? plat::Rect{} : r;
    }

    // First column of text colour in a row; -1 when none.
    int FirstTextColumn(int y, int from = 0) const {
        const plat::Image& img = Pixels();
        for (int x = from; x < img.width; ++x) {
            // The match is exact, so outline and background texels are passed over.
            if (img.At(x, y) == kWhite) return x;
        }
        return -1;
    }
    // Last row holding text colour in a column; -1 when none.
    int LastTextRow(int x) const {
        const plat::Image& img = Pixels();
        for (int y = img.height - 1; y >= 0; --y) {
            if (img.At(x, y) == kWhite) return y;
        }
        return -1;
    }

    std::unique_ptr<plat::NullFontRasterizer> rasterizer;
    plat::TextureId texture;
};

// ---------------------------------------------------------------------------
// Font set

TEST_F(GrpFontTest, FontSetFollowsTheFamiliesInstalled) {
    // The same font number has its own height in each set: font 8 is 72 pixels with Meiryo but 48
    // with IPA, while the smallest stay at 15 in both. The row mixing the two sets shows that the
    // mincho family is chosen apart from the gothic one, and the empty list shows the fallback
    // family taking the 48-pixel height.
    const struct {
        std::vector<std::string> installed;
        int font;
        const char* family;
        int height;
        int weight;
    } cases[] = {
        {kMeiryoFonts, 2, "メイリオ", 36, 400},
        {kMeiryoFonts, 8, "メイリオ", 72, 400},
        {kMeiryoFonts, 10, "メイリオ", 96, 400},
        {kMeiryoFonts, 11, "メイリオ", 48, 600},
        {kMeiryoFonts, 13, "游明朝", 32, 700},
        {kMeiryoFonts, 18, "メイリオ", 15, 700},
        {kMeiryoFonts, 21, "游明朝", 15, 700},
        {kIpaFonts, 2, "IPAGothic", 24, 400},
        {kIpaFonts, 8, "IPAGothic", 48, 400},
        {kIpaFonts, 9, "IPAGothic", 60, 400},
        {kIpaFonts, 11, "IPAGothic", 32, 600},
        {kIpaFonts, 17, "IPAMincho", 64, 700},
        {kIpaFonts, 19, "IPAGothic", 15, 700},
        {{"メイリオ", "IPAMincho"}, 14, "IPAMincho", 40, 700},
        {{}, 8, "null", 48, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << " font " << c.font);
        // Each round sets the fonts up again without deleting the previous ones, so this also
        // covers replacing a set.
        InitFonts(c.installed);
        const GrpFontInf* f = grpGetFont(c.font);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->font, nullptr);
        EXPECT_EQ(f->font->Match().family, c.family);
        EXPECT_EQ(f->height, c.height);
        EXPECT_EQ(f->weight, c.weight);
        EXPECT_EQ(f->font->LineHeight(), c.height);  // heights are cell heights
        // These numbers lie inside the table but have no font: the entry is returned with a null
        // font pointer, unlike the numbers past either end below, which return null. Callers have
        // to check both.
        for (int absent : {0, 1, 12}) EXPECT_EQ(grpGetFont(absent)->font, nullptr);
    }
    EXPECT_EQ(grpGetFont(22), nullptr);
    EXPECT_EQ(grpGetFont(-1), nullptr);
}

TEST_F(GrpFontTest, FontChoiceIsLoggedOncePerFaceWithoutAnError) {
    InitFonts(kIpaFonts);
    // The line count below covers the whole log, so a line logged while the fixture is set up
    // would also break it.
    const std::string log = g_log.Text();
    EXPECT_NE(log.find("IPAGothic"), std::string::npos) << log;
    EXPECT_NE(log.find("IPAMincho"), std::string::npos) << log;
    // One line per face and weight: gothic 400, 600, 700; mincho 700.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
    EXPECT_FALSE(g_log.HasError());
}

// ---------------------------------------------------------------------------
// Bitmaps

TEST(AflDIB, CreateChecksFormatAndSize) {
    // The stride is the row's bytes rounded up to a multiple of 4: three 16-bit pixels take 6
    // bytes and become 8, five take 10 and become 12. A new 32-bit bitmap starts as opaque black,
    // a 16-bit one as zero bytes; a fill of 0 in a row selects the check of the raw bytes.
    const struct {
        int w, h, format;
        bool ok;
        int stride;
        uint32_t fill;
    } cases[] = {
        {7, 7, kAflA8R8G8B8, true, 28, 0xFF000000u},
        {3, 2, kAflX8R8G8B8, true, 12, 0xFF000000u},
        {3, 2, kAflR5G6B5, true, 8, 0},  // rows padded to 4 bytes
        {5, 1, kAflA4R4G4B4, true, 12, 0},
        {0, 5, kAflA8R8G8B8, false, 0, 0},
        {5, -1, kAflA8R8G8B8, false, 0, 0},
        {AflDIB::kMaxSide + 1, 1, kAflA8R8G8B8, false, 0, 0},
        {4, 4, 20, false, 0, 0},  // a format outside the table
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << c.format);
        AflDIB dib;
        EXPECT_EQ(dib.Create(c.w, c.h, c.format), c.ok);
        EXPECT_EQ(dib.Empty(), !c.ok);
        // A refused bitmap stays empty, so there is no stride or pixel to look at.
        if (!c.ok) continue;
        EXPECT_EQ(dib.stride, c.stride);
        EXPECT_EQ(dib.size, c.stride * c.h);
        if (c.fill != 0) {
            EXPECT_EQ(dib.At(c.w - 1, c.h - 1), c.fill);
        } else {
            EXPECT_TRUE(
                std::all_of(dib.bits.begin(), dib.bits.end(), [](uint8_t b) { return b == 0; }));
        }
    }
}

// While drawing, alpha is stored upside down: the fresh bitmap has FF and drawn text 00.
// InvertAlpha comes last and turns the text opaque and the untouched background transparent. The
// order matters, since MakeOutline finds the text by what the first pass drew.
TEST(AflDIB, OutlineRingsTheTextAndInversionMakesItOpaque) {
    AflDIB dib;
    ASSERT_TRUE(dib.Create(7, 7, kAflA8R8G8B8));
    const uint32_t text = 0x00FFFFFFu;  // drawn text: alpha 0
    dib.Row32(3)[3] = text;
    // The rows 0 to 6 include the last one: the loop below also expects the outline's RGB in row
    // 6.
    dib.MakeOutline(7, 0, 6, kOutline, 2.0f);
    dib.Row32(3)[3] = text;  // the second text pass
    dib.InvertAlpha(7, 0, 6);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Radius 2 reaches one pixel across, diagonals included.
            const bool ring = std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1;
            if (x == 3 && y == 3) {
                EXPECT_EQ(dib.At(x, y), 0xFFFFFFFFu);
            } else if (ring) {
                EXPECT_EQ(dib.At(x, y), kOutline);
            } else {
                EXPECT_EQ(dib.At(x, y), kOutline & 0x00FFFFFFu);  // transparent, outline RGB
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Printing and the copy queue

TEST_F(GrpFontTest, TextsAreUploadedOnePerFrameInCallOrder) {
    InitFonts(kIpaFonts);
    MakeTexture(256, 128);
    bool done[2] = {false, false};
    std::vector<int> order;
    // The rectangles leave rows 40 to 59 free between them, so the first job's area can be told
    // from the second's.
    const plat::Rect first{0, 0, 100, 40}, second{0, 60, 100, 100};
    const GrpSize size = grpPrint(&first, 0, kWhite, 0, "AB", texture, 8, 0, 0, &done[0],
                                  [&] { order.push_back(0); });
    grpPrint(&second, 0, kWhite, 0, "CD", texture, 8, 0, 0, &done[1], [&] { order.push_back(1); });
    EXPECT_EQ(size, (GrpSize{48, 48}));  // two narrow characters of a 48-pixel cell
    EXPECT_EQ(grpPendingTextJobs(), 2u);
    EXPECT_EQ(Written(), plat::Rect{});  // nothing before the main thread runs a job

    ASSERT_TRUE(grpRunTextJob());
    EXPECT_TRUE(done[0]);
    EXPECT_FALSE(done[1]);
    // The whole 100 x 40 rectangle is copied, background included, although the text measures 48 x
    // 48; what reaches below row 40 is cut off.
    EXPECT_EQ(Written(), first);
    EXPECT_EQ(order, std::vector<int>{0});

    ASSERT_TRUE(grpRunTextJob());
    EXPECT_TRUE(done[1]);
    EXPECT_EQ(Written(), (plat::Rect{0, 0, 100, 100}));
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    // An empty queue is reported by false and is not an error.
    EXPECT_FALSE(grpRunTextJob());

    // Text opaque in its colour at x + 2, background transparent black.
    EXPECT_EQ(FirstTextColumn(20), 2);
    // Column 1 is just left of the text, so it shows the copied background rather than the
    // sentinel.
    EXPECT_EQ(Pixels().At(1, 20), 0x00000000u);
}

TEST_F(GrpFontTest, MeiryoSetCopiesFromRowSixExceptForTheSmallGothicFonts) {
    // The ascents are four fifths of the cell, cut to a whole number: 72 gives 57. Font 8 of the
    // Meiryo set then ends at 3 + 57 - 1 = 59 in the bitmap, and at row 53 in the texture because
    // the copy starts from row 6.
    const struct {
        std::vector<std::string> installed;
        int font;
        int lastRow;  // last text row: offset + ascent - 1 in the bitmap, less 6 when shifted
    } cases[] = {
        {kIpaFonts, 8, 3 + 38 - 1},         // 48-pixel cell, ascent 38
        {kMeiryoFonts, 8, 3 + 57 - 1 - 6},  // 72-pixel cell, ascent 57
        {kMeiryoFonts, 18, 2 + 12 - 1},     // 15-pixel cell, ascent 12, not shifted
        {kMeiryoFonts, 20, 7 + 12 - 1 - 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.installed.front() << " font " << c.font);
        InitFonts(c.installed);
        MakeTexture(256, 128);
        const plat::Rect rect{0, 0, 200, 100};
        grpPrint(&rect, 0, kWhite, 0, "A", texture, c.font, 0, 0, nullptr, nullptr);
        ASSERT_TRUE(grpRunTextJob());
        // Column 4 lies inside the box of the letter, which starts at column 2.
        EXPECT_EQ(LastTextRow(4), c.lastRow);
        device->ReleaseTexture(texture);
    }
}

TEST_F(GrpFontTest, BadRectanglesAndLostTexturesSkipTheCopyButStillSignal) {
    InitFonts(kIpaFonts);
    // What happens to the texture between the print call and the job, a gap in which the game can
    // release or lock it.
    enum class Before { Nothing, Release, Lock };
    const struct {
        const char* name;
        std::optional<plat::Rect> rect;
        Before before;
        plat::Rect written;
        // The written areas are the rectangle clipped to the 2048 x 64 texture and to 1024
        // columns: {1900, 30, 2100, 90} leaves {1900, 30, 2048, 64}. The last three rows yield no
        // bitmap, yet their jobs are queued and must still signal, or a caller waiting on the flag
        // would wait forever.
        bool measured;  // a bitmap was made, the text measured
    } cases[] = {
        {"wider than 1024", plat::Rect{0, 0, 1500, 40}, Before::Nothing, {0, 0, 1024, 40}, true},
        {"partly outside",
         plat::Rect{1900, 30, 2100, 90},
         Before::Nothing,
         {1900, 30, 2048, 64},
         true},
        {"wholly outside", plat::Rect{3000, 0, 3100, 10}, Before::Nothing, {}, true},
        {"negative corner", plat::Rect{-50, -10, 50, 20}, Before::Nothing, {0, 0, 50, 20}, true},
        {"texture released", plat::Rect{0, 0, 100, 20}, Before::Release, {}, true},
        {"texture locked", plat::Rect{0, 0, 100, 20}, Before::Lock, {}, true},
        {"too large for a bitmap", plat::Rect{0, 0, 5000, 10}, Before::Nothing, {}, false},
        {"inside out", plat::Rect{100, 10, 50, 20}, Before::Nothing, {}, false},
        {"no rectangle", std::nullopt, Before::Nothing, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTexture(2048, 64);
        bool done = false;
        int calls = 0;
        const GrpSize size = grpPrint(c.rect ? &*c.rect : nullptr, 0, kWhite, kOutline, "Ab",
                                      texture, 8, 0, 1, &done, [&] { ++calls; });
        EXPECT_EQ(size.cx != 0, c.measured);
        EXPECT_FALSE(done);  // always in turn, on the main thread
        if (c.before == Before::Release) device->ReleaseTexture(texture);
        plat::LockedRect locked;
        if (c.before == Before::Lock) {
            // Holding this lock makes the job's own lock fail. It is given back after the job,
            // before the pixels are read and the texture released.
            ASSERT_TRUE(device->LockRect(texture, nullptr, locked));
        }
        ASSERT_TRUE(grpRunTextJob());
        EXPECT_TRUE(done);
        EXPECT_EQ(calls, 1);
        if (c.before == Before::Lock) device->UnlockRect(texture);
        // A released texture can be neither read nor released again.
        if (c.before != Before::Release) {
            EXPECT_EQ(Written(), c.written);
            device->ReleaseTexture(texture);
        }
    }
}

TEST_F(GrpFontTest, LongTextsAreCutNotOverflowed) {
    InitFonts(kIpaFonts);
    SprtInf* sprite = TextSprite(256, 64);
    ASSERT_NE(sprite, nullptr);
    // Drawn text stops at 256 characters (narrow: 24 pixels each in font 8).
    const std::string many(300, 'a');
    const plat::Rect rect{0, 0, 256, 64};
    // The measured width ignores the 256-pixel rectangle: 256 characters of 24 pixels give 6144.
    EXPECT_EQ(grpPrint(&rect, 0, kWhite, 0, many.c_str(), texture, 8, 0, 0, nullptr, nullptr).cx,
              256 * 24);
    // Formatting stops at 1279 bytes; a double-byte character cut in two is dropped.
    const std::string longText = std::string(1278, 'a') + "\x89\xBC";
    GrpSize size;
    g_sprtCtrl->TextPrintf(&size, sprite, kWhite, 0, 8, 0, 0, nullptr, nullptr, "%s",
                           longText.c_str());
    EXPECT_EQ(size.cx, 256 * 24);
    const std::string huge(5000, 'b');
    g_sprtCtrl->TextPrintfCenter(&size, sprite, kWhite, 0, 8, 0, nullptr, nullptr, "%s%s",
                                 huge.c_str(), huge.c_str());
    EXPECT_EQ(size.cx, 256 * 24);
    // None of the three jobs is run; the teardown drops them.
    EXPECT_EQ(grpPendingTextJobs(), 3u);
}

TEST_F(GrpFontTest, TextPrintfPlacesTextByAlignmentInTheSpritesRectangle) {
    InitFonts(kIpaFonts);
    SprtInf* sprite = TextSprite(256, 64);
    ASSERT_NE(sprite, nullptr);
    enum class Align { Left, Center, Right };
    // Spacing does not enter the centring: "AB" starts at (int)(128 - 2 * 47 / 4) = 104 with or
    // without it, and its second character follows at the doubled spacing, 60 further. In the
    // right-aligned row 138 + 2 + 120 would end at 260, so the text is moved left to start at 133
    // and end at 253.
    const struct {
        Align align;
        int x;  // TextPrintf only
        int spacing;
        const char* text;
        int firstColumn;   // of the text colour (x + 2 drawn in one piece)
        int secondColumn;  // where the second character starts, when spaced
    } cases[] = {
        {Align::Left, 5, 0, "A", 5 * 2 + 2, -1},
        {Align::Left, 5, 20, "AB", 5 * 2, 5 * 2 + 40},    // x and spacing doubled
        {Align::Center, 0, 0, "0123456789", 10 + 2, -1},  // (int)(128 - 10 * 47 / 4)
        // (int)(256 - 5 * 47 / 2) = 138 would run the five 24-wide boxes
        // past the edge: they end there, their outline (3) included.
        {Align::Right, 0, 0, "01234", 256 - 3 - 5 * 24, -1},
        {Align::Center, 0, 30, "AB", 104, 104 + 60},  // spaced: no + 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Wipes the previous case, so that the written area belongs to this print alone.
        Fill(kSentinel);
        // Cleared so that the check after the switch shows the print call itself activating the
        // sprite, before any job has run.
        sprite->state = 0;
        bool done = false;
        switch (c.align) {
            case Align::Left:
                g_sprtCtrl->TextPrintf(nullptr, sprite, kWhite, kOutline, 8, c.x, c.spacing, &done,
                                       nullptr, "%s", c.text);
                break;
            case Align::Center:
                g_sprtCtrl->TextPrintfCenter(nullptr, sprite, kWhite, kOutline, 8, c.spacing, &done,
                                             nullptr, "%s", c.text);
                break;
            case Align::Right:
                g_sprtCtrl->TextPrintfRight(nullptr, sprite, kWhite, kOutline, 8, c.spacing, &done,
                                            nullptr, "%s", c.text);
                break;
        }
        EXPECT_TRUE(sprite->IsActive());
        ASSERT_TRUE(grpRunTextJob());
        EXPECT_TRUE(done);
        EXPECT_EQ(Written(), (plat::Rect{0, 0, 256, 64}));
        EXPECT_EQ(FirstTextColumn(20), c.firstColumn);
        // In text drawn in one piece the boxes touch, so a second start can be found only where
        // spacing separates them.
        if (c.secondColumn >= 0) {
            // The box of the first character ends before the next one starts.
            EXPECT_EQ(FirstTextColumn(20, c.firstColumn + 24), c.secondColumn);
        }
        // The outline ring: outline colour just left of the text.
        EXPECT_EQ(Pixels().At(c.firstColumn - 1, 20), kOutline);
    }
}

TEST_F(GrpFontTest, CallbacksRunWithoutTheTextLocks) {
    InitFonts(kIpaFonts);
    MakeTexture(64, 64);
    const plat::Rect rect{0, 0, 32, 32};
    bool lockFree = false;
    // The locks are taken on another thread because a lock that its owner may take twice would let
    // the same thread through and prove nothing. If either were held during the callback, get()
    // would hang instead of the check failing.
    grpPrint(&rect, 0, kWhite, 0, "A", texture, 8, 0, 0, nullptr, [&] {
        // Another thread can take both locks while the callback runs.
        lockFree = std::async(std::launch::async, [] {
                       auto text = LockSlotGuard(kLockText);
                       auto font = LockSlotGuard(kLockFont);
                       return true;
                   }).get();
    });
    ASSERT_TRUE(grpRunTextJob());
    EXPECT_TRUE(lockFree);
}

TEST_F(GrpFontTest, OtherThreadsPrintWhileTheMainThreadUploads) {
    InitFonts(kIpaFonts);
    SprtInf* sprite = TextSprite(256, 64);
    ASSERT_NE(sprite, nullptr);
    constexpr int kPerThread = 20;
    // One flag for each print, indexed across both threads, so a lost or doubled signal is not
    // hidden by another job's.
    bool done[2 * kPerThread] = {};
    // Needs no atomic: the printing threads only hand over callbacks that refer to it, and the
    // main thread both increments and reads it.
    int calls = 0;  // callbacks run on the main thread
    auto printer = [&](int first, bool viaSprite) {
        for (int i = first; i < first + kPerThread; ++i) {
            const plat::Rect rect{0, 0, 128, 32};
            if (viaSprite) {
                // The sprite lock, then the text locks.
                g_sprtCtrl->TextPrintf(
                    nullptr, sprite, kWhite, kOutline, 18, 0, 0, &done[i], [&] { ++calls; }, "%d",
                    i);
            } else {
                grpPrint(&rect, 0, kWhite, 0, "x", texture, 18, 0, 1, &done[i], [&] { ++calls; });
            }
        }
    };
    // The index ranges 0 to 19 and 20 to 39 do not overlap. No ASSERT may stand between here and
    // the joins, since returning with a joinable thread ends the process.
    std::thread a(printer, 0, true), b(printer, kPerThread, false);
    // Turns a lost job into a failed count instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (calls < 2 * kPerThread && std::chrono::steady_clock::now() < deadline) {
        // The main thread's frame: the sprite lists, then an upload.
        {
            // The sprite lock is dropped at the end of this block, before the job takes the text
            // locks. The printing thread takes them in the order sprite, then text, so the main
            // thread must not hold them the other way round.
            auto guard = LockSlotGuard(kLockSprite);
            sprite->SetTexRectPixels(0, 0, 256, 64);
        }
        // An empty queue means the printers are behind, so the rest of the time slice goes to
        // them.
        if (!grpRunTextJob()) std::this_thread::yield();
    }
    a.join();
    b.join();
    EXPECT_EQ(calls, 2 * kPerThread);
    EXPECT_TRUE(std::all_of(std::begin(done), std::end(done), [](bool d) { return d; }));
}

TEST_F(GrpFontTest, DiscardedJobsNeitherCopyNorSignal) {
    InitFonts(kIpaFonts);
    MakeTexture(64, 64);
    // Saved because the next MakeTexture overwrites the member.
    const plat::TextureId kept = texture;
    MakeTexture(64, 64);
    const plat::TextureId dropped = texture;
    const plat::Rect rect{0, 0, 32, 32};
    // Its use count shows whether callbacks are alive: the test's own copy and the two captured
    // ones make 3, and each discarded job has to give its copy back.
    auto owner = std::make_shared<int>(0);
    bool done[3] = {};
    grpPrint(&rect, 0, kWhite, 0, "A", dropped, 8, 0, 0, &done[0], [owner] {});
    grpPrint(&rect, 0, kWhite, 0, "B", kept, 8, 0, 0, &done[1], nullptr);
    grpPrint(&rect, 0, kWhite, 0, "C", dropped, 8, 0, 0, &done[2], [owner] {});
    EXPECT_EQ(owner.use_count(), 3);

    // The dropped texture's jobs stand on both sides of the kept one, so removal has to search the
    // whole queue and leave the middle job in place.
    EXPECT_EQ(grpDiscardTextJobs(dropped), 2);
    EXPECT_EQ(owner.use_count(), 1);  // the callbacks are gone with their jobs
    EXPECT_EQ(grpPendingTextJobs(), 1u);
    ASSERT_TRUE(grpRunTextJob());
    EXPECT_FALSE(grpRunTextJob());
    EXPECT_EQ(done[0], false);
    EXPECT_EQ(done[1], true);
    EXPECT_EQ(done[2], false);
    EXPECT_EQ(Written(), plat::Rect{});  // `texture` is the dropped one

    // Deleting the fonts drops whatever is still queued.
    grpPrint(&rect, 0, kWhite, 0, "D", kept, 8, 0, 0, &done[0], [owner] {});
    grpDeleteFonts();
    EXPECT_EQ(grpPendingTextJobs(), 0u);
    EXPECT_EQ(owner.use_count(), 1);
    EXPECT_FALSE(done[0]);
}

TEST_F(GrpFontTest, TextSizeAddsFourAndStandsInForFontsNeverCreated) {
    // Widths add up per character and then gain 4: two narrow ones of 24 and a double-byte one of
    // 48 make 100, and the height is 48 + 4. Numbers without a font, inside the table or outside
    // it, measure as a 16-pixel font with narrow characters of 8.
    const struct {
        const char* text;
        int font;
        GrpSize size;
    } cases[] = {
        {"ab\x89\xBC", 8, {24 + 24 + 48 + 4, 48 + 4}},  // narrow, narrow, full width
        {"", 8, {4, 48 + 4}},
        {"ab", 0, {8 + 8 + 4, 16 + 4}},  // the 16-pixel stand-in
        {"ab", 12, {8 + 8 + 4, 16 + 4}},
        {"ab", 99, {8 + 8 + 4, 16 + 4}},
        {"ab", -1, {8 + 8 + 4, 16 + 4}},
    };
    // Without fonts: nothing measured.
    EXPECT_EQ(grpGetTextSize("ab", 8), (GrpSize{4, 4}));
    InitFonts(kIpaFonts);
    for (const auto& c : cases) {
        EXPECT_EQ(grpGetTextSize(c.text, c.font), c.size) << c.text << " font " << c.font;
    }
}

TEST_F(GrpFontTest, PrintingWithoutFontsClearsTheArea) {
    MakeTexture(64, 64);
    const plat::Rect rect{0, 0, 32, 16};
    bool done = false;
    // The size is zero but a job is still queued, so old text in the area is wiped and the caller
    // still gets its signal.
    EXPECT_EQ(grpPrint(&rect, 0, kWhite, 0, "A", texture, 8, 0, 1, &done, nullptr), GrpSize{});
    ASSERT_TRUE(grpRunTextJob());
    EXPECT_TRUE(done);
    EXPECT_EQ(Written(), rect);
    EXPECT_EQ(Pixels().At(5, 5), 0x00000000u);
}

TEST_F(GrpFontTest, SetTexRectPixelsShowsThatAreaOfTheTexture) {
    SprtInf* sprite = TextSprite(256, 128);
    ASSERT_NE(sprite, nullptr);
    // The arguments are left, top, width and height. Over a 256 x 128 texture, 64 / 256 and 32 /
    // 128 both give 0.25, and the far corner is 192 / 256 = 0.75 and 48 / 128 = 0.375.
    sprite->SetTexRectPixels(64, 32, 128, 16);
    EXPECT_FLOAT_EQ(sprite->cornerUV[0][0], 0.25f);
    EXPECT_FLOAT_EQ(sprite->cornerUV[0][1], 0.25f);
    EXPECT_FLOAT_EQ(sprite->cornerUV[3][0], 0.75f);
    EXPECT_FLOAT_EQ(sprite->cornerUV[3][1], 0.375f);
    EXPECT_FLOAT_EQ(sprite->uvExtent.x, 0.5f);
    EXPECT_FLOAT_EQ(sprite->size.x, 128.0f);
    EXPECT_FLOAT_EQ(sprite->size.y, 16.0f);
    EXPECT_FLOAT_EQ(sprite->baseMatrix.m[0][0], 0.5f);
    // The base matrix scales by 256 on both axes, whatever the texture's height, while the texture
    // matrix below divides by the real height: 16 / 128 = 0.125.
    EXPECT_FLOAT_EQ(sprite->baseMatrix.m[1][1], 16.0f / 256.0f);
    EXPECT_FLOAT_EQ(sprite->texMatrix.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(sprite->texMatrix.m[1][1], 0.125f);
    EXPECT_FLOAT_EQ(sprite->worldMatrix.m[0][0], 0.5f);
    // Stored as left, top, right and bottom, not as a size: 64 + 128 = 192 and 32 + 16 = 48.
    const int expected[4] = {64, 32, 192, 48};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sprite->texelRect[i], expected[i]);
}

// The real fonts: skipped where the IPA fonts are not installed.
TEST_F(GrpFontTest, SystemFontsDrawJapaneseText) {
    auto system = plat::MakeSystemFontRasterizer();
    const auto gothic = system->Find({"IPAGothic"});
    if (!gothic || !gothic->requested) GTEST_SKIP() << "IPA fonts not installed";
    ASSERT_TRUE(grpInitFonts(*system));
    // On a machine that also has Meiryo the other set is chosen, so the family is checked only for
    // the IPA set.
    if (!grpMeiryoSet()) {
        EXPECT_EQ(grpGetFont(8)->font->Match().family, "IPAGothic");
    }
    MakeTexture(256, 128);
    const plat::Rect rect{0, 0, 200, 100};
    // The print functions take CP932 bytes, while the literal here is UTF-8.
    const std::string text = plat::Utf8ToCp932("仮");
    bool done = false;
    const GrpSize size =
        grpPrint(&rect, 0, kWhite, kOutline, text.c_str(), texture, 8, 0, 1, &done, nullptr);
    EXPECT_GT(size.cx, 20);
    EXPECT_EQ(size.cy, grpGetFont(8)->height);
    ASSERT_TRUE(grpRunTextJob());
    EXPECT_TRUE(done);
    // Exact colours are counted against low limits because the shape depends on the installed
    // font; texels of a blended colour count for neither.
    int textPixels = 0, outlinePixels = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            textPixels += Pixels().At(x, y) == kWhite;
            outlinePixels += Pixels().At(x, y) == kOutline;
        }
    }
    EXPECT_GT(textPixels, 50);
    EXPECT_GT(outlinePixels, 50);
}

}  // namespace
