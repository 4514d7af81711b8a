// The demo files of the manual, the notice pages and the in-game menus load
// through the real loader with the scripts and textures those screens use.
#include "tools/demo/demo_pages.h"
#include "support/build_demo_data.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "menu/manual.h"
#include "menu/notice.h"
#include "menu/pause.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_front.h"
#include "tools/demo/demo_pause.h"
#include "tools/demo/demo_text.h"
#include "tools/format/image_builder.h"

namespace {

// Fixture that keeps a handle for each sprite made through Make, so a test can delete them all
// before it releases the animation file they came from.
class DemoPagesTest : public SpriteTest {
  protected:
    // The sprite created from the script, or null.
    SprtInf* Make(SprtGroupInf* group, int script) {
        // The handle's slot is added first because Create fills it through the pointer. That
        // pointer holds only until the next emplace_back, which may move the vector's storage.
        ids.emplace_back();
        return Create(group, script, &ids.back());
    }
    // Handles in the order of creation: back() belongs to the sprite made last, which the opacity
    // test relies on when it sends interrupts.
    std::vector<SprtID> ids;
};

TEST_F(DemoPagesTest, TheManualAndNoticeFilesHoldTheScreensScriptsAndPageTexture) {
    struct Case {
        const char* file;
        AnmFile anm;
        std::vector<int> scripts;
        int pictureScript;  // drawn from texture 1
    } cases[] = {
        {HelpInf::kFile, DemoHelpAnm(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 13}, HelpInf::kPageSprite},
        {NoticeInf::kFile, DemoNoticeAnm(), {0, 4, 5, 6}, NoticeInf::kTitleSprite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Both files go into the manual's slot in turn, so each pass has to empty it before the
        // next one loads.
        SprtGroupInf* group = LoadAnm(HelpInf::kSlot, c.file, c.anm);
        ASSERT_NE(group, nullptr);
        // Entries count from 0, so at least two are needed for the picture script to draw from
        // entry 1 below.
        ASSERT_GE(group->entryCount, 2);
        for (int script : c.scripts) {
            SprtInf* sprite = Make(group, script);
            ASSERT_NE(sprite, nullptr) << script;
            ASSERT_NE(sprite->GetSprtData(), nullptr) << script;
        }
        EXPECT_EQ(Make(group, c.pictureScript)->GetSprtData()->entry, 1);
        // Sprites go before their group: they are deleted while the file is still loaded, and only
        // then is the slot released.
        for (SprtID& id : ids) id.Delete();
        ids.clear();
        manager->ReleaseAnim(HelpInf::kSlot);
        TickUntilLoaded();
    }
}

// The manual's index bars, lit or not, stand opaque over whatever lies under
// them (in a game, the frozen playfield), as its pages do; so does the
// notice's panel over the title's logo.
TEST_F(DemoPagesTest, TheManualsIndexAndTheNoticesPanelAreOpaque) {
    SprtGroupInf* help = LoadAnm(HelpInf::kSlot, HelpInf::kFile, DemoHelpAnm());
    ASSERT_NE(help, nullptr);
    const plat::NullDevice::Texture* bars = device->Find(help->GetTexture(0));
    ASSERT_NE(bars, nullptr);
    // Scripts 0 to kPages - 1 are the index bars, one for each page, all cut from the texture of
    // entry 0.
    for (int n = 0; n < HelpInf::kPages; ++n) {
        SCOPED_TRACE(n);
        SprtInf* bar = Make(help, n);
        ASSERT_NE(bar, nullptr);
        // The bar's texels, but for the two rows it leaves clear above and below.
        const SprtDataInf* rect = bar->GetSprtData();
        // Counts texels with alpha below 0xFF, so a half-transparent one fails as well as an empty
        // one. For a bar from y0 = 32 to y1 = 48, rows 34 to 45 are read.
        int clear = 0;
        for (int y = static_cast<int>(rect->y0) + 2; y < static_cast<int>(rect->y1) - 2; ++y)
            for (int x = static_cast<int>(rect->x0); x < static_cast<int>(rect->x1); ++x)
                clear += (bars->pixels.At(x, y) >> 24) != 0xFF;
        EXPECT_EQ(clear, 0);
        // The order 3, 2, 3 takes the bar through the change in both directions. One frame after
        // each interrupt the alpha must already be 255, so a fade between the two looks would
        // fail.
        for (int lit : {3, 2, 3}) {
            ids.back().InterruptNow(lit);
            RunFrame();
            EXPECT_EQ(bar->GetAlpha(), 255u) << "interrupt " << lit;
        }
    }
    for (SprtID& id : ids) id.Delete();
    ids.clear();
    manager->ReleaseAnim(HelpInf::kSlot);
    TickUntilLoaded();

    SprtGroupInf* notice = LoadAnm(NoticeInf::kSlot, NoticeInf::kFile, DemoNoticeAnm());
    ASSERT_NE(notice, nullptr);
    SprtInf* panel = Make(notice, 0);
    ASSERT_NE(panel, nullptr);
    RunFrame();
    EXPECT_EQ(panel->GetAlpha(), 255u);
}

TEST(DemoPages, NinePagesEachItsOwnPictureInTheArchive) {
    std::set<std::string> names;
    for (const ArcSource& f : BuildDemoDataFiles()) names.insert(f.name);
    for (const char* name : {HelpInf::kFile, NoticeInf::kFile}) EXPECT_TRUE(names.count(name));
    // A set drops equal pictures, so its size reaches kPages only if every page's pixels differ
    // from all the others.
    std::set<std::vector<uint32_t>> pictures;
    for (int page = 0; page < HelpInf::kPages; ++page) {
        EXPECT_TRUE(names.count(HelpInf::PageFileName(page))) << page;
        const plat::Image image = DemoHelpPage(page);
        // Encoding and decoding must give back exactly the same pixels, which shows that the page
        // survives being stored as a PNG.
        const std::optional<plat::Image> decoded = DecodePng(EncodePng(image));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->pixels, image.pixels);
        pictures.insert(image.pixels);
    }
    EXPECT_EQ(pictures.size(), static_cast<size_t>(HelpInf::kPages)) << "no two pages alike";
}

TEST_F(DemoPagesTest, TheInGameMenusHaveTheirItemChildrenAndTheCaptureTarget) {
    SprtGroupInf* panel = LoadAnm(5, "fronttr.anm", DemoFrontAnm());
    ASSERT_NE(panel, nullptr);
    struct Case {
        int script;
        std::vector<int> children;  // those the menu code looks up
    } cases[] = {
        {PauseInf::kPauseScript, {120, 121, 122, 123, 124, 142, 143}},
        {PauseInf::kPauseReplayScript, {126, 127, 128, 129, 142, 143}},
        {PauseInf::kEndScript, {132}},
        {PauseInf::kGameOverScript, {135, 138}},
        {PauseInf::kClearScript, {137, 138}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The menu has its own handle outside ids and is deleted at the end of each pass. Children
        // are looked up through it, so 142 and 143, listed for both pause menus, must be found
        // under each of them.
        SprtID menu;
        ASSERT_NE(Create(panel, c.script, &menu), nullptr);
        for (int child : c.children) EXPECT_TRUE(menu.FindChildID(child, 0).IsAlive()) << child;
        menu.Delete();
    }
    SprtGroupInf* text = LoadAnm(6, "text.anm", DemoTextAnm());
    ASSERT_NE(text, nullptr);
    SprtInf* backdrop = Make(text, PauseInf::kBackdropScript);
    ASSERT_NE(backdrop, nullptr);
    const SprtDataInf* rect = backdrop->GetSprtData();
    ASSERT_NE(rect, nullptr);
    // The playfield in texels at the render scale (here 1).
    EXPECT_EQ(rect->x1 - rect->x0, 384.0f);
    EXPECT_EQ(rect->y1 - rect->y0, 448.0f);
    // The fade only has to start from the same text file; its look is not checked here.
    EXPECT_NE(Make(text, PauseInf::kFadeScript), nullptr);
}

}  // namespace
