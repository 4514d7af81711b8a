// Notices over the playfield in the program on the demo data, a game started
// through the scene switch: the rank's start label and the notice of a stone
// enemy that a preset counter brings at once stay apart while both show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/mother.h"
#include "enemy/stoneenemy.h"
#include "game/front.h"
#include "game/game.h"
#include "game/gamestate.h"
#include "sprite/ascii.h"
#include "support/program_run_fixture.h"

namespace {

class DemoNoticeTest : public ProgramRunTest {
  protected:
    // The title's Game Start with the stone-enemy counter preset to the
    // stage's threshold: played until the stage runs.
    bool StartWithStoneEnemy() {
        setenv("QELO_STONE_PRESET", "0,99999", 1);
        const bool started = PlayStage1(1);
        unsetenv("QELO_STONE_PRESET");
        return started;
    }
};

struct Band {
    float top = 1e9f, bottom = -1e9f;
    bool Empty() const { return top > bottom; }
};

// The rows the notice's lines and their growing copies cover this frame, in
// render pixels; each line no taller than the lines' pitch times its scale.
Band NoticeBand() {
    constexpr float kPitch = 16.0f;
    Band band;
    if (g_ascii == nullptr) return band;
    for (int i = 0; i < g_ascii->QueuedCount(); ++i) {
        const AsciiEntryInf& e = g_ascii->Entry(i);
        if (std::strcmp(e.text, "Velum Stone Appeared!") != 0 &&
            std::strncmp(e.text, "Level ", 6) != 0)
            continue;
        band.top = std::min(band.top, e.y);
        band.bottom = std::max(band.bottom, e.y + kPitch * e.scaleY);
    }
    return band;
}

TEST_F(DemoNoticeTest, TheStartLabelStandsClearOfTheStoneEnemysNotice) {
    ASSERT_TRUE(RunToTitle()) << g_log.Text();
    ASSERT_TRUE(StartWithStoneEnemy());
    StoneEnemyCtrlInf* stones = StoneEnemyCtrlInf::GetInstance();
    FrontInf* front = FrontInf::GetInstance();
    ASSERT_NE(stones, nullptr);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(g_ascii, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return stones->NoticeShown(); }, 600));
    int together = 0;
    while (stones->NoticeShown()) {
        SprtInf* label = front->startLabel.GetSprt();
        if (label == nullptr || !label->IsActive()) break;
        const Band notice = NoticeBand();
        ASSERT_FALSE(notice.Empty());
        FVector at;
        label->GetWorldPos(at);
        const float half = label->GetDrawHeight() / 2.0f;
        EXPECT_TRUE(at.y - half >= notice.bottom || at.y + half <= notice.top)
            << "frame " << together << ": label " << at.y - half << ".." << at.y + half
            << ", notice " << notice.top << ".." << notice.bottom;
        ++together;
        Frame();
    }
    EXPECT_GT(together, 0) << "the start label was gone before the notice came";
}

}  // namespace
