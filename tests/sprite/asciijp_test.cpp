// Japanese strings: rendered once into an area of the text texture, shown from
// there while printed, shared when printed twice in a frame, placed first-fit,
// and freed safely whichever of the record and its render job goes first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/main.h"
#include "core/mother.h"
#include "platform/cp932.h"
#include "platform/null/null_font.h"
#include "sprite/ascii.h"
#include "sprite/grpfont.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_text.h"

namespace {

using plat::VertexC;

struct Area {
    int x, y, w, h;
    friend bool operator==(const Area&, const Area&) = default;
};

class AsciiJpTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        g_app.SetWindowMode(kModeWindow640);
        g_app.ApplyWindowMode(true);
        g_mother.SetupViews();
        fonts_ = plat::MakeNullFontRasterizer();
        ASSERT_TRUE(grpInitFonts(*fonts_));
        ASSERT_NE(LoadAnm(AsciiInf::kAnmSlot, "ascii.anm", DemoAsciiAnm(1.0f)), nullptr);
        text_ = LoadAnm(AsciiInf::kTextAnmSlot, "text.anm", DemoTextAnm());
        ASSERT_NE(text_, nullptr);
        textTexture_ = text_->GetTexture(kDemoTextEntry);
        printer_ = AsciiInf::Create();
        ASSERT_NE(printer_, nullptr);
        printer_->Enable();
        manager->BeginFrame();
    }
    void TearDown() override {
        printer_ = taskDelete(printer_);
        grpDeleteFonts();
        SpriteTest::TearDown();
    }

    // One frame: the calculation, then the prints of later tasks, then the
    // text layer's drawing; the quads drawn from the text texture.
    template <class Print>
    std::vector<VertexC> Frame(Print print) {
        RunFrame();
        print();
        return Draw();
    }
    std::vector<VertexC> Frame() {
        return Frame([] {});
    }
    std::vector<VertexC> Draw() {
        const size_t before = device->draws.size();
        printer_->OnDrawLayer0();
        std::vector<VertexC> quads;
        for (size_t d = before; d < device->draws.size(); ++d) {
            const auto& rec = device->draws[d];
            if (rec.state.texture != textTexture_) continue;
            for (int q = 0; q + 6 <= rec.vertexCount; q += 6) {
                quads.push_back(rec.Vertex<VertexC>(q));
            }
        }
        return quads;
    }

    // Texts in the game's encoding.
    static std::string Jp(const char* utf8) { return plat::Utf8ToCp932(utf8); }
    void Print(const std::string& text, float x = 100, float y = 50) {
        printer_->JPrintf(FVector{x, y, 0}, "%s", text.c_str());
    }

    std::vector<Area> Areas() const {
        std::vector<Area> areas;
        for (const JapaneseStrInf& r : printer_->JapaneseStrs()) {
            areas.push_back({r.area->x, r.area->y, r.area->w, r.area->h});
        }
        return areas;
    }

    std::unique_ptr<plat::NullFontRasterizer> fonts_;
    SprtGroupInf* text_ = nullptr;
    plat::TextureId textTexture_{};
    AsciiInf* printer_ = nullptr;
};

TEST_F(AsciiJpTest, ATextPrintedEveryFrameIsRenderedOnceAndShownFromItsArea) {
    const std::string text = Jp("テスト");
    const GrpSize size = grpGetTextSize(text.c_str(), 2);
    // Not yet rendered: nothing drawn.
    EXPECT_TRUE(Frame([&] { Print(text); }).empty());
    EXPECT_EQ(printer_->PendingJobs(), 1u);
    for (int frame = 2; frame <= 10; ++frame) {
        SCOPED_TRACE(frame);
        const std::vector<VertexC> quads = Frame([&] { Print(text); });
        EXPECT_EQ(printer_->PendingJobs(), 0u);  // no second rendering
        ASSERT_EQ(quads.size(), 1u);
        // Left and top at the position; half the texels wide at scale 1.
        EXPECT_NEAR(quads[0].x, 99.5f, 0.01f);
        EXPECT_NEAR(quads[0].y, 49.5f, 0.01f);
        EXPECT_EQ(quads[0].u, 0.0f);
        EXPECT_EQ(quads[0].v, 0.0f);
        ASSERT_EQ(printer_->JapaneseStrs().size(), 1u);
        EXPECT_EQ(Areas().front(), (Area{0, 0, size.cx, size.cy}));
    }
    EXPECT_EQ(grpPendingTextJobs(), 0u);
    // Not printed any more: shown no more, and gone a frame later.
    EXPECT_TRUE(Frame().empty());
    EXPECT_TRUE(printer_->JapaneseStrs().empty());
}

TEST_F(AsciiJpTest, ADeviceResetRendersTheTextsAgain) {
    const std::string text = Jp("テスト");
    for (int frame = 0; frame < 3; ++frame) Frame([&] { Print(text); });
    ASSERT_EQ(printer_->JapaneseStrs().size(), 1u);
    ASSERT_TRUE(printer_->JapaneseStrs().front().IsReady());
    // The texture was made anew, blank: the text is not shown from it until
    // it has been rendered into it again.
    g_mother.flags |= MotherInf::kDeviceWasReset;
    EXPECT_TRUE(Frame([&] { Print(text); }).empty());
    g_mother.flags &= ~MotherInf::kDeviceWasReset;
    EXPECT_EQ(printer_->PendingJobs(), 1u);
    EXPECT_EQ(Frame([&] { Print(text); }).size(), 1u);
}

TEST_F(AsciiJpTest, TheSameTextTwiceInAFrameSharesOneArea) {
    const std::string text = Jp("同じ");
    auto twice = [&] {
        Print(text, 100, 50);
        Print(text, 100, 150);
    };
    EXPECT_TRUE(Frame(twice).empty());
    ASSERT_EQ(printer_->JapaneseStrs().size(), 2u);
    const std::vector<Area> areas = Areas();
    EXPECT_EQ(areas[0], areas[1]);
    EXPECT_EQ(printer_->JapaneseStrs().back().area, printer_->JapaneseStrs().front().area);
    EXPECT_EQ(printer_->PendingJobs(), 1u);  // one rendering

    const std::vector<VertexC> quads = Frame(twice);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].u, quads[1].u);
    EXPECT_EQ(quads[0].v, quads[1].v);
    EXPECT_NEAR(quads[1].y - quads[0].y, 100.0f, 0.01f);
    EXPECT_EQ(printer_->JapaneseStrs().size(), 2u);
}

TEST_F(AsciiJpTest, AreasAreFoundFirstFit) {
    // Widths set by the fixed advance: the width of one character plus the
    // advance per byte.
    const GrpSize one = grpGetTextSize(Jp("仮").c_str(), 2);
    auto printWide = [&](const std::string& text, int width) {
        printer_->SetFixedAdvance((width - one.cx) / static_cast<int>(text.size()));
        Print(text);
    };
    printWide("aaaaaaaaaa", one.cx + 10 * 100);  // 0, 0
    printWide("bbbbbbbbbb", one.cx + 10 * 50);   // to its right
    printWide("cccccccccc", one.cx + 10 * 60);   // no room to the right: a new row
    const std::vector<Area> areas = Areas();
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0], (Area{0, 0, one.cx + 1000, one.cy}));
    EXPECT_EQ(areas[1], (Area{one.cx + 1000, 0, one.cx + 500, one.cy}));
    EXPECT_EQ(areas[2], (Area{0, one.cy + 1, one.cx + 600, one.cy}));

    // Wider than the texture: refused, nothing kept (it would be rendered
    // past the texture's edge).
    printWide("dddddddddd", 2100);
    EXPECT_EQ(printer_->JapaneseStrs().size(), 3u);
    EXPECT_EQ(printer_->PendingJobs(), 3u);
}

TEST_F(AsciiJpTest, AFullTextureDrawsNothingAndKeepsNoRecord) {
    const GrpSize one = grpGetTextSize(Jp("仮").c_str(), 2);
    printer_->SetFixedAdvance(60);
    // Rows of one text each: y = k (h + 1) while y + h fits.
    const size_t rows = static_cast<size_t>((2048 - one.cy) / (one.cy + 1) + 1);
    for (size_t k = 0; k <= rows; ++k) Print("row " + std::to_string(k) + " xxxxxxxxxxxx");
    EXPECT_EQ(printer_->JapaneseStrs().size(), rows);
    const Area last = Areas().back();
    EXPECT_EQ(last.x, 0);
    EXPECT_LE(last.y + last.h, 2048);
    EXPECT_EQ(printer_->PendingJobs(), rows);
}

TEST_F(AsciiJpTest, ARecordGoneBeforeItsRenderingIsNeitherRenderedNorRevived) {
    const std::string text = Jp("消える");
    RunFrame();
    Print(text);
    Draw();  // lifetime used up
    Draw();  // gone, not yet rendered
    EXPECT_TRUE(printer_->JapaneseStrs().empty());
    RunFrame();  // its job finds nobody showing the area
    EXPECT_EQ(grpPendingTextJobs(), 0u);
    // Printed again: a fresh record, rendered, then shown.
    EXPECT_TRUE(Frame([&] { Print(text); }).empty());
    ASSERT_EQ(printer_->JapaneseStrs().size(), 1u);
    EXPECT_FALSE(printer_->JapaneseStrs().front().IsReady());
    EXPECT_EQ(Frame([&] { Print(text); }).size(), 1u);
}

TEST_F(AsciiJpTest, ACopyStillQueuedWhenItsRecordsGoOnlyFillsItsOwnArea) {
    // Two texts: both rendered in one calculation, one copy per frame.
    Frame([&] {
        Print(Jp("一"));
        Print(Jp("二"), 100, 100);
    });
    // Both rendered, one copied; not printed again, both records go.
    EXPECT_EQ(Frame().size(), 0u);
    EXPECT_EQ(grpPendingTextJobs(), 1u);
    RunFrame();  // the second copy still lands, in an area nobody shows
    Draw();
    EXPECT_TRUE(printer_->JapaneseStrs().empty());
    EXPECT_EQ(grpPendingTextJobs(), 0u);
}

TEST_F(AsciiJpTest, DestroyingThePrinterDropsItsQueuedCopies) {
    Frame([&] {
        Print(Jp("一"));
        Print(Jp("二"), 100, 100);
        Print(Jp("三"), 100, 150);
    });
    RunFrame();  // three renderings, one copy
    EXPECT_EQ(grpPendingTextJobs(), 2u);
    printer_ = taskDelete(printer_);
    EXPECT_EQ(grpPendingTextJobs(), 0u);
}

TEST_F(AsciiJpTest, ShadowScaleAndAlignmentOfAString) {
    const std::string text = Jp("影");
    const GrpSize size = grpGetTextSize(text.c_str(), 2);
    auto print = [&] {
        printer_->SetStateB(1);
        printer_->SetAlign(2, 2);
        printer_->SetScale(2.0f, 2.0f);
        printer_->SetColor(0xFF00FF00u);
        Print(text, 300, 200);
    };
    Frame(print);
    const std::vector<VertexC> quads = Frame(print);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].color, 0xC0000000u);
    EXPECT_EQ(quads[1].color, 0xFF00FF00u);
    // Anchored right and bottom; scale 2 x S / 2 = 1: the area's own size.
    EXPECT_NEAR(quads[1].x, 300.0f - static_cast<float>(size.cx) - 0.5f, 0.01f);
    EXPECT_NEAR(quads[1].y, 200.0f - static_cast<float>(size.cy) - 0.5f, 0.01f);
    EXPECT_NEAR(quads[0].x - quads[1].x, 2.0f, 0.01f);
}

}  // namespace
