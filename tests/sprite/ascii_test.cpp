// The text printer on the recording device: glyph layout in every style
// family, alignment and render scale, the queue's rules, number printing, the
// five text layers, menu colours, the loading mark and a missing glyph file.
#include "sprite/ascii.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/func.h"
#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "menu/nameentry.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_art.h"
#include "tools/demo/demo_panel_art.h"
#include "tools/demo/demo_text.h"
#include "tools/format/image_builder.h"

namespace {

using plat::VertexC;

// One drawn glyph: its rectangle (found from its texture coordinates), its
// top-left corner before snapping and its size.
struct Glyph {
    int rect = -1;
    float x = 0, y = 0, w = 0, h = 0;
    uint32_t color = 0;
};

const char* GlyphFile(float scale) {
    return scale == 1.0f ? "ascii.anm" : scale == 1.5f ? "ascii_960.anm" : "ascii1280.anm";
}

class AsciiTest : public SpriteTest {
  protected:
    void SetUp() override { SpriteTest::SetUp(); }
    void TearDown() override {
        printer_ = taskDelete(printer_);
        SpriteTest::TearDown();
    }

    // The layout and views of a render scale, the glyph file loaded and the
    // printer made and enabled.
    void Start(float scale = 1.0f) {
        const int mode = scale == 1.0f   ? kModeWindow640
                         : scale == 1.5f ? kModeWindow960
                                         : kModeFullscreen1280;
        g_app.desktopWidth = 1920;
        g_app.desktopHeight = 1080;
        g_app.SetWindowMode(mode);
        g_app.ApplyWindowMode(true);
        ASSERT_EQ(g_app.GetRenderScale(), scale);
        plat::PresentParams params;
        params.backBufferWidth = g_app.layout.renderWidth;
        params.backBufferHeight = g_app.layout.renderHeight;
        g_mother.presentParams = params;
        device->Reset(params);
        g_mother.SetupViews();
        group_ = LoadAnm(AsciiInf::kAnmSlot, GlyphFile(scale), DemoAsciiAnm(scale));
        ASSERT_NE(group_, nullptr);
        printer_ = AsciiInf::Create();
        ASSERT_NE(printer_, nullptr);
        printer_->Enable();
        manager->BeginFrame();
    }

    // Draws layer 0 as its callback does; the glyphs drawn.
    std::vector<Glyph> DrawLayer0() {
        return DrawWith([&] { printer_->OnDrawLayer0(); });
    }

    // The draw callback of a text layer.
    void DrawCallback(int layer) {
        switch (layer) {
            case 0:
                printer_->OnDrawLayer0();
                break;
            case 1:
                printer_->OnDrawLayer1();
                break;
            case 2:
                printer_->OnDrawLayer2();
                break;
            case 3:
                printer_->OnDrawLayer3();
                break;
            default:
                printer_->OnDrawLayer4();
                break;
        }
    }

    template <class F>
    std::vector<Glyph> DrawWith(F draw) {
        const size_t before = device->draws.size();
        draw();
        std::vector<Glyph> glyphs;
        for (size_t d = before; d < device->draws.size(); ++d) {
            const auto& rec = device->draws[d];
            for (int q = 0; q + 6 <= rec.vertexCount; q += 6) {
                const VertexC tl = rec.Vertex<VertexC>(q);
                const VertexC br = rec.Vertex<VertexC>(q + 5);
                glyphs.push_back({RectOf(rec.state.texture, tl.u, tl.v, br.u, br.v), tl.x + 0.5f,
                                  tl.y + 0.5f, br.x - tl.x, br.y - tl.y, tl.color});
            }
        }
        return glyphs;
    }

    int RectOf(plat::TextureId texture, float u0, float v0, float u1, float v1) const {
        for (int n = 0; n < group_->spriteCount; ++n) {
            const SprtDataInf& r = group_->sprites[n];
            if (manager->GetTexture(r.textureId) == texture && r.u0 == u0 && r.v0 == v0 &&
                r.u1 == u1 && r.v1 == v1) {
                return n;
            }
        }
        return -1;
    }

    SprtGroupInf* group_ = nullptr;
    AsciiInf* printer_ = nullptr;
};

// ---------------------------------------------------------------------------
// Layout

struct LayoutCase {
    const char* name;
    int style;
    int alignH;
    const char* text;
    // Per glyph: rectangle, x and y offsets from the position in logical pixels.
    std::vector<std::array<float, 3>> glyphs;
};

class AsciiLayoutTest : public AsciiTest, public testing::WithParamInterface<float> {};

TEST_P(AsciiLayoutTest, GlyphsFollowTheStyleTable) {
    const float S = GetParam();
    Start(S);
    // Proportional advances are the nominal ones whatever the scale.
    const LayoutCase cases[] = {
        {"style 0", 0, 1, "ABC", {{33, 0, 0}, {34, 9, 0}, {35, 18, 0}}},
        {"centred", 0, 0, "AB", {{33, -9, 0}, {34, 0, 0}}},
        {"right", 0, 2, "AB", {{33, -18, 0}, {34, -9, 0}}},
        {"digits with comma",
         4,
         1,
         "1,234",
         {{240, 0, 0}, {253, 12, 3}, {241, 16, 0}, {242, 28, 0}, {243, 40, 0}}},
        {"letters narrow dot", 2, 1, "A.b", {{213, 0, 0}, {211, 7, 0}, {214, 11, 0}}},
        {"space keeps the advance before it", 4, 1, ". 1", {{250, 0, 0}, {240, 8, 0}}},
        {"new line", 0, 1, "A\nB", {{33, 0, 0}, {34, 0, 14}}},
        {"style 1", 1, 1, "AB", {{131, 0, 0}, {132, 6, 0}}},
        {"out-of-range byte skipped",
         0,
         1,
         "A\x01"
         "B",
         {{33, 0, 0}, {34, 18, 0}}},
        {"style 13 proportional", 13, 1, "AB", {{845, 0, 0}, {846, 7, 0}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        printer_->ResetStyle();
        printer_->SetStyle(c.style);
        printer_->SetAlign(c.alignH, 1);
        printer_->PrintStr(FVector{100, 50, 0}, c.text);
        const std::vector<Glyph> glyphs = DrawLayer0();
        ASSERT_EQ(glyphs.size(), c.glyphs.size());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(glyphs[i].rect, static_cast<int>(c.glyphs[i][0])) << i;
            EXPECT_NEAR(glyphs[i].x, std::round((100 + c.glyphs[i][1]) * S), 0.51f) << i;
            EXPECT_NEAR(glyphs[i].y, std::round((50 + c.glyphs[i][2]) * S), 0.51f) << i;
        }
        RunFrame();  // lifetime 0: gone
    }
}

TEST_P(AsciiLayoutTest, ProportionalStylesAdvanceByTheNominalWidth) {
    const float S = GetParam();
    Start(S);
    printer_->SetStyle(6);
    printer_->SetShadowColor(0xFF102030u);
    printer_->PrintStr(FVector{100, 50, 0}, "AB");
    const std::vector<Glyph> glyphs = DrawLayer0();
    ASSERT_EQ(glyphs.size(), 4u);
    // The backing copy in style 8 and the second colour, under the text.
    const int rects[] = {'A' + 386, 'B' + 386, 'A' + 288, 'B' + 288};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(glyphs[i].rect, rects[i]) << i;
        EXPECT_NEAR(glyphs[i].x, std::round((100 + 12 * static_cast<float>(i % 2)) * S), 0.51f);
        // Drawn at half the rectangle times the scale: as tall as the line.
        EXPECT_NEAR(glyphs[i].h, 16 * S, 1.0f) << i;
    }
    EXPECT_EQ(glyphs[0].color, 0xFF102030u);
    EXPECT_EQ(glyphs[2].color, 0xFFFFFFFFu);
}

// Where rectangle n of a glyph file lies: its sheet and its cell there.
struct Cell {
    plat::Image sheet;
    int x = 0, y = 0, w = 0, h = 0;
};

Cell CellOf(const AnmFile& file, int n) {
    for (const AnmEntry& entry : file.entries) {
        if (n >= static_cast<int>(entry.sprites.size())) {
            n -= static_cast<int>(entry.sprites.size());
            continue;
        }
        const AnmSprite& r = entry.sprites[n];
        std::optional<plat::Image> sheet = DecodePng(entry.image);
        if (!sheet) break;
        return {std::move(*sheet), static_cast<int>(r.x), static_cast<int>(r.y),
                static_cast<int>(std::ceil(r.w)), static_cast<int>(std::ceil(r.h))};
    }
    ADD_FAILURE() << "no rectangle " << n;
    return {};
}

// The cell's ink (its bright, mostly opaque pixels: the dark outline and
// the smoothed edges are not ink), cut to its bounds, is the font's glyph of
// c cut to its bounds, magnified (by a half-whole factor in the fixed styles
// at scale 1.5): the bounds agree within the smoothing's pixel, each dot's
// block of the magnified glyph is mostly ink where the font has the dot, and
// the blocks' middles are mostly clear where it has none.
void ExpectCellShows(const Cell& cell, char c) {
    auto ink = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= cell.w || y >= cell.h) return false;
        const uint32_t p = cell.sheet.At(cell.x + x, cell.y + y);
        return (p >> 24) >= 128 && ((p >> 16) & 0xFF) >= 128;
    };
    int left = cell.w, right = -1, top = cell.h, bottom = -1;
    for (int y = 0; y < cell.h; ++y) {
        for (int x = 0; x < cell.w; ++x) {
            if (!ink(x, y)) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    int fontLeft = kFontWidth, fontRight = -1, fontTop = kFontHeight, fontBottom = -1;
    for (int y = 0; y < kFontHeight; ++y) {
        for (int x = 0; x < kFontWidth; ++x) {
            if (!(FontRow(c, y) & (0x10 >> x))) continue;
            fontLeft = std::min(fontLeft, x), fontRight = std::max(fontRight, x);
            fontTop = std::min(fontTop, y), fontBottom = std::max(fontBottom, y);
        }
    }
    ASSERT_GE(right, 0) << "no ink for '" << c << "'";
    const int fontRows = fontBottom - fontTop + 1;
    const int fontColumns = fontRight - fontLeft + 1;
    // Whole or half-whole; a glyph of one row (a dash) is too thin to tell.
    const float k =
        std::max(1.0f, std::round(2.0f * static_cast<float>(bottom - top + right - left + 2) /
                                  static_cast<float>(fontRows + fontColumns)) /
                           2.0f);
    ASSERT_NEAR(bottom - top + 1, k * static_cast<float>(fontRows), 1.0f) << c;
    ASSERT_NEAR(right - left + 1, k * static_cast<float>(fontColumns), 1.0f) << c;
    // The share of a square's area that is ink, pixels weighed by how much
    // of them the square covers.
    const auto cover = [&](float x0, float y0, float size) {
        float sum = 0.0f;
        for (int y = static_cast<int>(std::floor(y0)); y < static_cast<int>(std::ceil(y0 + size));
             ++y) {
            for (int x = static_cast<int>(std::floor(x0));
                 x < static_cast<int>(std::ceil(x0 + size)); ++x) {
                const float w = std::min(x0 + size, x + 1.0f) - std::max(x0, static_cast<float>(x));
                const float h = std::min(y0 + size, y + 1.0f) - std::max(y0, static_cast<float>(y));
                if (ink(x, y)) sum += w * h;
            }
        }
        return sum / (size * size);
    };
    // The ink's bounds lie round the blocks' by the smoothing, evenly.
    const float x0 =
        (static_cast<float>(left + right + 1) - k * static_cast<float>(fontColumns)) / 2.0f;
    const float y0 =
        (static_cast<float>(top + bottom + 1) - k * static_cast<float>(fontRows)) / 2.0f;
    // Strokes join diagonal dots, so a few empty blocks may take ink.
    int dots = 0, empty = 0, inked = 0;
    for (int fy = fontTop; fy <= fontBottom; ++fy) {
        for (int fx = fontLeft; fx <= fontRight; ++fx) {
            const float bx = x0 + static_cast<float>(fx - fontLeft) * k;
            const float by = y0 + static_cast<float>(fy - fontTop) * k;
            if (FontRow(c, fy) & (0x10 >> fx)) {
                ASSERT_GE(cover(bx, by, k), 0.5f) << "'" << c << "' dot " << fx << "," << fy;
                ++dots;
            } else {
                ++empty;
                inked += cover(bx + k / 4.0f, by + k / 4.0f, k / 2.0f) >= 0.5f;
            }
        }
    }
    if (k == std::floor(k)) {
        EXPECT_LE(inked, std::max(1, empty / 4)) << c;
        return;
    }
    // At a half-whole factor a stroke straddles pixel edges and spills into
    // the next block, whose middle then tells nothing: the ink as a whole is
    // no blot instead.
    int pixels = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) pixels += ink(x, y);
    EXPECT_LE(static_cast<float>(pixels), 2.0f * static_cast<float>(dots) * k * k) << c;
}

// The digit styles' three runs (rectangles 239 to 283) hold the side panel's
// round digits where it paints one: such a cell is that digit's picture in
// its run's look, not the font's glyph. Answers whether `rect` is one.
bool ExpectRoundDigit(const Cell& cell, int rect, char c) {
    constexpr int kRunsFirst = 239, kRunsEnd = 239 + 3 * 15;
    if (rect < kRunsFirst || rect >= kRunsEnd) return false;
    const std::string one(1, c);
    const plat::Image digit = DemoDigitSheet(1, cell.w, cell.h, one, rect);
    const plat::Image font = SmoothCharSheetImage(1, cell.w, cell.h, one);
    bool painted = false;
    for (int y = 0; y < cell.h && !painted; ++y)
        for (int x = 0; x < cell.w; ++x) painted |= digit.At(x, y) != font.At(x, y);
    if (!painted) return false;
    int differing = 0;
    for (int y = 0; y < cell.h; ++y)
        for (int x = 0; x < cell.w; ++x)
            differing += cell.sheet.At(cell.x + x, cell.y + y) != digit.At(x, y);
    EXPECT_EQ(differing, 0) << "'" << c << "' in rectangle " << rect;
    return true;
}

TEST_P(AsciiLayoutTest, EachGlyphCellShowsItsCharacter) {
    const float S = GetParam();
    Start(S);
    const AnmFile file = DemoAsciiAnm(S);
    // Letters share their cells in styles 2 and 3, which show small letters.
    const struct {
        int style;
        const char* text;
        const char* shown;
    } cases[] = {
        {0, "Az09", "Az09"},
        {0, "Hi~{@}", "Hi~{@}"},
        {1, "60.0fps", "60.0fps"},
        {1, "Score:xyz~", "Score:xyz~"},
        {2, "Stage:1-2", "stage:1-2"},
        {3, "x%+y*z", "x%+y*z"},
        {4, "1,234.5/6", "1,234.5/6"},
        {5, "78s*90", "78s*90"},
        {6, "Pause", "Pause"},
        {7, "Q&A?", "Q&A?"},
        {10, "12.5s", "12.5s"},
        {11, "3/4,", "3/4,"},
        {12, "Ok!#", "Ok!#"},
        {13, "[_]|", "[_]|"},
        // The name entry's back, end and blank marks.
        {0, "\x7f\x80\x81", "\x7f\x80\x81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        printer_->ResetStyle();
        printer_->SetStyle(c.style);
        printer_->PrintStr(FVector{100, 50, 0}, c.text);
        const std::vector<Glyph> glyphs = DrawLayer0();
        // Backed styles draw their copy first.
        const size_t length = std::string(c.shown).size();
        ASSERT_FALSE(glyphs.empty());
        ASSERT_EQ(glyphs.size() % length, 0u);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const char shown = c.shown[i % length];
            EXPECT_EQ(DemoGlyphChar(glyphs[i].rect), shown) << i;
            const Cell cell = CellOf(file, glyphs[i].rect);
            if (ExpectRoundDigit(cell, glyphs[i].rect, shown)) continue;
            ASSERT_NO_FATAL_FAILURE(ExpectCellShows(cell, shown)) << i;
        }
        RunFrame();
    }
}

// The name entry's grid on the demo glyphs: the current entry, the only one
// in yellow, shows ink wherever the cursor is, the command entries too, and
// also when the grid opens on the end entry with a kept name.
TEST_P(AsciiLayoutTest, TheNameGridShowsItsCurrentEntryEverywhere) {
    const float S = GetParam();
    Start(S);
    const AnmFile file = DemoAsciiAnm(S);
    constexpr uint32_t kYellow = 0xFFFFFF00u;
    const struct {
        const char* kept;
        int moveLeft;  // from where the grid opens
        int entry;
    } cases[] = {
        {"ABC     ", 0, NameEntryInf::kEndEntry},
        {"ABC     ", 1, NameEntryInf::kBackEntry},
        {"ABC     ", 2, NameEntryInf::kBlankEntry},
        {"        ", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        NameEntryInf names;
        names.Begin(c.kept);
        for (int n = 0; n < c.moveLeft; ++n) names.MoveHorizontal(-1);
        ASSERT_EQ(names.Cursor(), c.entry);
        printer_->ResetStyle();
        names.Draw(FVector{100, 50, 0}, FVector{212, 360, 0});
        std::vector<Glyph> current;
        for (const Glyph& g : DrawLayer0())
            if (g.color == kYellow && g.y > 300 * S) current.push_back(g);
        ASSERT_EQ(current.size(), 1u);
        EXPECT_EQ(DemoGlyphChar(current[0].rect), static_cast<char>(NameEntryInf::Glyph(c.entry)));
        const Cell cell = CellOf(file, current[0].rect);
        int ink = 0;
        for (int y = 0; y < cell.h; ++y)
            for (int x = 0; x < cell.w; ++x) ink += cell.sheet.At(cell.x + x, cell.y + y) >> 31;
        EXPECT_GT(ink, 0) << "nothing shows the cursor";
        RunFrame();
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, AsciiLayoutTest, testing::Values(1.0f, 1.5f, 2.0f));

TEST_F(AsciiTest, DropShadowAndRotation) {
    Start(2.0f);
    printer_->SetStateB(1);
    printer_->SetColor(0x80FFFFFFu);
    printer_->PrintStr(FVector{100, 50, 0}, "A");
    std::vector<Glyph> glyphs = DrawLayer0();
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].color, 0x40000000u);  // black, half the alpha
    EXPECT_EQ(glyphs[0].x, glyphs[1].x + 4);  // +2 x S
    EXPECT_EQ(glyphs[0].y, glyphs[1].y + 4);
    EXPECT_EQ(glyphs[1].color, 0x80FFFFFFu);
    RunFrame();

    // A quarter turn: the second glyph lies below the first.
    printer_->ResetStyle();
    printer_->SetRotation(kHalfPi);
    printer_->PrintStr(FVector{100, 50, 0}, "AB");
    const size_t before = device->draws.size();
    printer_->OnDrawLayer0();
    ASSERT_EQ(device->draws.size(), before + 1);
    const auto& rec = device->draws.back();
    ASSERT_EQ(rec.vertexCount, 12);
    const VertexC a = rec.Vertex<VertexC>(0);
    const VertexC b = rec.Vertex<VertexC>(6);
    EXPECT_NEAR(a.x, 200.0f, 0.01f);
    EXPECT_NEAR(b.x, 200.0f, 0.01f);
    EXPECT_NEAR(b.y - a.y, 18.0f, 0.01f);
}

// ---------------------------------------------------------------------------
// The queue

TEST_F(AsciiTest, BackedStylesQueueTheirCopyFirst) {
    Start();
    const struct { int style, backing; } cases[] = {{6, 8}, {7, 9}, {10, 11}, {12, 13}};
    printer_->SetShadowColor(0xFF00FF00u);
    printer_->SetColor(0xFFFF0000u);
    for (const auto& c : cases) {
        printer_->SetStyle(c.style);
        printer_->PrintStr(FVector{10, 20, 0}, "12");
        const int n = printer_->QueuedCount();
        ASSERT_GE(n, 2);
        const AsciiEntryInf& copy = printer_->Entry(n - 2);
        const AsciiEntryInf& text = printer_->Entry(n - 1);
        EXPECT_EQ(copy.style, c.backing);
        EXPECT_EQ(copy.color, 0xFF00FF00u);
        EXPECT_STREQ(copy.text, "12");
        EXPECT_EQ(text.style, c.style);
        EXPECT_EQ(text.color, 0xFFFF0000u);
        EXPECT_STREQ(text.text, "12");
        EXPECT_EQ(text.x, copy.x);
    }
    // The state is as it was.
    EXPECT_EQ(printer_->Style().style, 12);
    EXPECT_EQ(printer_->Style().color, 0xFFFF0000u);
}

TEST_F(AsciiTest, AFullQueueDropsTexts) {
    Start();
    for (int i = 0; i < 319; ++i) printer_->PutChar(FVector{0, 0, 0}, 'A');
    // One slot left: the backed text goes in alone.
    printer_->SetStyle(6);
    printer_->PrintStr(FVector{0, 0, 0}, "B");
    ASSERT_EQ(printer_->QueuedCount(), 320);
    EXPECT_EQ(printer_->Entry(319).style, 6);
    EXPECT_STREQ(printer_->Entry(319).text, "B");
    // The 321st text goes nowhere.
    printer_->SetStyle(0);
    printer_->Printf(FVector{0, 0, 0}, "%s", "dropped");
    EXPECT_EQ(printer_->QueuedCount(), 320);
    EXPECT_STREQ(printer_->Entry(319).text, "B");
}

TEST_F(AsciiTest, EntriesLiveForTheirLifetimePlusOneCalculation) {
    Start();
    // Printed before the calculation: lifetime 1 is drawn once.
    printer_->SetLifetime(1);
    printer_->PrintStr(FVector{0, 0, 0}, "early");
    printer_->SetLifetime(0);
    printer_->PrintStr(FVector{0, 0, 0}, "lost");
    RunFrame();
    // Printed after it: lifetime 0 is drawn once.
    printer_->PrintStr(FVector{0, 0, 0}, "late");
    ASSERT_EQ(printer_->QueuedCount(), 2);
    EXPECT_STREQ(printer_->Entry(0).text, "early");
    EXPECT_STREQ(printer_->Entry(1).text, "late");
    RunFrame();
    EXPECT_EQ(printer_->QueuedCount(), 0);
    EXPECT_EQ(printer_->FrameCount(), 2u);
}

TEST_F(AsciiTest, PostedJobsRunOnceInOrder) {
    Start();
    std::vector<int> ran;
    printer_->PostJob([&] {
        ran.push_back(1);
        // Posted while the jobs run: runs in the next frame.
        printer_->PostJob([&] { ran.push_back(3); });
    });
    printer_->PostJob([&] { ran.push_back(2); });
    RunFrame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    RunFrame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(printer_->PendingJobs(), 0u);
}

// ---------------------------------------------------------------------------
// Numbers

TEST_F(AsciiTest, NumbersPrintAsTheirText) {
    Start();
    const FVector at{0, 0, 0};
    const struct {
        const char* expected;
        std::function<void()> print;
    } cases[] = {
        {"1,234,567", [&] { printer_->PrintScore(at, 123456, 7); }},
        {"-50", [&] { printer_->PrintScore(at, -5, 0); }},
        {"0", [&] { printer_->PrintScore(at, 0, 0); }},
        {"00042", [&] { printer_->PrintIntPadded(at, 42, 5, '0'); }},
        {"   42", [&] { printer_->PrintIntPadded(at, 42, 5, ' '); }},
        {"123456", [&] { printer_->PrintIntPadded(at, 123456, 3, '0'); }},
        {"60.0fps", [&] { printer_->PrintFloatStr(at, 59.96f, "fps", 1); }},
        {"-7", [&] { printer_->PrintInt(at, -7); }},
        {"12 x", [&] { printer_->PrintIntStr(at, 12, " x"); }},
        {"a 3 b", [&] { printer_->PrintStrIntStr(at, "a ", 3, " b"); }},
        {"n=4", [&] { printer_->PrintStrInt(at, "n=", 4); }},
        {"%", [&] { printer_->PutChar(at, '%'); }},
        {"50%", [&] { printer_->PrintStr(at, "50%"); }},
    };
    for (const auto& c : cases) {
        const int before = printer_->QueuedCount();
        c.print();
        ASSERT_EQ(printer_->QueuedCount(), before + 1) << c.expected;
        EXPECT_STREQ(printer_->Entry(before).text, c.expected);
    }
}

TEST_F(AsciiTest, LongTextsAreCut) {
    Start();
    const std::string longText(400, 'x');
    printer_->Printf(FVector{0, 0, 0}, "%s", longText.c_str());
    printer_->PrintStr(FVector{0, 0, 0}, longText.c_str());
    EXPECT_EQ(std::string(printer_->Entry(0).text), std::string(255, 'x'));
    EXPECT_EQ(std::string(printer_->Entry(1).text), std::string(255, 'x'));
}

// ---------------------------------------------------------------------------
// Layers

TEST_F(AsciiTest, EachLayerCallbackDrawsItsOwnEntriesInQueueOrder) {
    Start();
    for (int layer = 0; layer < AsciiInf::kLayers; ++layer) {
        printer_->SetLayer(layer);
        for (int k = 0; k < 2; ++k) {
            printer_->SetColor(0xFF000000u | static_cast<uint32_t>(layer * 16 + k));
            printer_->PutChar(FVector{100, 100, 0}, 'A');
        }
    }
    for (int layer = 0; layer < AsciiInf::kLayers; ++layer) {
        SCOPED_TRACE(layer);
        const std::vector<Glyph> glyphs = DrawWith([&] { DrawCallback(layer); });
        ASSERT_EQ(glyphs.size(), 2u);
        EXPECT_EQ(glyphs[0].color, 0xFF000000u | static_cast<uint32_t>(layer * 16));
        EXPECT_EQ(glyphs[1].color, 0xFF000000u | static_cast<uint32_t>(layer * 16 + 1));
        EXPECT_EQ(printer_->GlyphSprite()->OriginMode(), 0);
    }
}

TEST_F(AsciiTest, TheCallbacksRunAtTheirPriorities) {
    Start();
    std::vector<int> order;
    for (int layer = 0; layer < AsciiInf::kLayers; ++layer) {
        printer_->SetLayer(layer);
        printer_->SetColor(0xFF000000u | static_cast<uint32_t>(layer));
        printer_->PutChar(FVector{100, 100, 0}, 'A');
    }
    const size_t before = device->draws.size();
    chains.RunDraw();
    for (size_t d = before; d < device->draws.size(); ++d) {
        order.push_back(static_cast<int>(device->draws[d].Vertex<VertexC>(0).color & 0xFF));
    }
    // Priorities 61, 75, 84, 85, 102.
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 4, 0}));

    // Disabled, nothing is drawn.
    printer_->Disable();
    const size_t after = device->draws.size();
    chains.RunDraw();
    EXPECT_EQ(device->draws.size(), after);
}

// ---------------------------------------------------------------------------
// Menu colours

TEST_F(AsciiTest, MenuItemColours) {
    Start();
    const struct {
        const char* name;
        AsciiMenuItem item;
        int blink;
        uint32_t color, color2;
    } cases[] = {
        {"disabled", {true, true}, 0, 0xFF808080u, 0x40FFFFFFu},
        {"current, blink 0", {false, true}, 0, 0xFF80FFFFu, 0xFF000000u},
        {"current, blink 5", {false, true}, 5, 0xFF000000u, 0xFFFFFF80u},
        {"current, blink 6", {false, true}, 6, 0xFF80FFFFu, 0xFFFFFFFFu},
        {"current, blink -2", {false, true}, -2, 0xFF000000u, 0xFFFFFF80u},
        {"other", {false, false}, 6, 0xFF608080u, 0xFF404040u},
    };
    for (const auto& c : cases) {
        FVector pos{10, 10, 0};
        asciiSetMenuItemColor(&pos, c.item, c.blink, 0);
        EXPECT_EQ(printer_->Style().color, c.color) << c.name;
        EXPECT_EQ(printer_->Style().color2, c.color2) << c.name;
        EXPECT_EQ(pos.x, 10.0f) << c.name;
    }

    const float shake[8][2] = {{-1, 2}, {0, 2}, {3, 1}, {-3, -1}, {2, 3}, {-2, 2}, {0, -4}, {2, 0}};
    for (int n = 1; n <= 8; ++n) {
        FVector pos{10, 10, 0};
        asciiSetMenuItemColor(&pos, AsciiMenuItem{false, true}, 0, n);
        EXPECT_EQ(pos.x, 10 + shake[n - 1][0] / 2) << n;
        EXPECT_EQ(pos.y, 10 + shake[n - 1][1] / 2) << n;
        // Only the current item shakes.
        FVector other{10, 10, 0};
        asciiSetMenuItemColor(&other, AsciiMenuItem{true, true}, 0, n);
        EXPECT_EQ(other.x, 10.0f);
    }

    // Through a menu cursor.
    struct Cursor {
        int current;
        bool IsDisabled(int item) const { return item == 3; }
        bool IsCurrent(int item) const { return item == current; }
    } cursor{2};
    asciiSetMenuItemColor(nullptr, 2, cursor, 0, 0);
    EXPECT_EQ(printer_->Style().color, 0xFF80FFFFu);
    asciiSetMenuItemColor(nullptr, 3, cursor, 0, 0);
    EXPECT_EQ(printer_->Style().color, 0xFF808080u);
}

// ---------------------------------------------------------------------------
// Loading mark, set-up and failure

TEST_F(AsciiTest, TheLoadingMarkShowsOnceAndEndsOnHide) {
    Start();
    printer_->ShowLoading(100, 80);
    const SprtID mark = printer_->LoadingMark();
    ASSERT_NE(mark.id, 0u);
    SprtID copy = mark;
    SprtInf* sprite = copy.GetSprt();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->ownerOffset.x, 200.0f);
    EXPECT_EQ(sprite->ownerOffset.y, 160.0f);
    printer_->ShowLoading(0, 0);  // one mark only
    EXPECT_EQ(printer_->LoadingMark().id, mark.id);

    printer_->HideLoading();
    EXPECT_FALSE(printer_->IsLoadingShown());
    for (int i = 0; i < 3; ++i) RunFrame();
    EXPECT_FALSE(copy.IsAlive());
}

TEST_F(AsciiTest, InitRegistersDisabledCallbacksAndSetsUpTheSprites) {
    Start();
    printer_ = taskDelete(printer_);
    // Created again on the main thread: the file must be in place already.
    group_ = LoadAnm(AsciiInf::kAnmSlot, "ascii.anm", DemoAsciiAnm(1.0f));
    ASSERT_NE(group_, nullptr);
    printer_ = AsciiInf::Create();
    ASSERT_NE(printer_, nullptr);
    EXPECT_EQ(g_ascii, printer_);
    EXPECT_EQ(printer_->calcEntry->priority, 8);
    EXPECT_EQ(printer_->drawEntry->priority, 102);
    EXPECT_FALSE(printer_->calcEntry->Runs());
    EXPECT_FALSE(printer_->drawEntry->Runs());
    RunFrame();
    EXPECT_EQ(printer_->FrameCount(), 0u);
    printer_->Enable();
    RunFrame();
    EXPECT_EQ(printer_->FrameCount(), 1u);
    EXPECT_EQ(printer_->GetAnmGroup(), group_);
    printer_ = taskDelete(printer_);
    EXPECT_EQ(g_ascii, nullptr);
    EXPECT_EQ(manager->Group(AsciiInf::kAnmSlot), nullptr);
}

TEST_F(AsciiTest, AMissingGlyphFileFailsCreation) {
    AddFile("other.bin", {1, 2, 3});
    g_log.Clear();
    EXPECT_EQ(AsciiInf::Create(), nullptr);
    EXPECT_NE(g_log.Text().find("データが壊れています\r\n"), std::string::npos);
    EXPECT_EQ(g_ascii, nullptr);
}

}  // namespace
