// The player's options: rebuilt by power level in the stones' formations,
// glowing at full power, closing 30 % of the way per frame, released at a
// stage's end and restored, and reached by the game's calls.
#include <gtest/gtest.h>

#include <cmath>

#include "game/game_modules.h"
#include "player/player_fixture.h"

namespace {

class PlayerOptionTest : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        PlayerStatusInf& s = g_gameState.stats.status[0];
        s.SetStoneLevel(kStoneNormal, 2);
        s.SetStoneLevel(kStoneSlow, 5);
    }
    void SetPower(int power) { g_gameState.stats.status[0].SetPower(power); }
    static int ScriptOf(SprtID id) {
        SprtInf* s = id.GetSprt();
        return s != nullptr ? s->scriptId : -1;
    }
};

// Entry k of the test formations, in 1/128 pixel (truncated toward zero).
IVector2 Unfocused(int k) {
    return {(k + 1) * 128, -(k + 1) * 128};
}
IVector2 Focused(int k) {
    const float n = static_cast<float>(k + 1);
    return {static_cast<int32_t>((-2.0f * n + 0.3f) * 128.0f),
            static_cast<int32_t>((2.0f * n + 0.3f) * 128.0f)};
}

TEST_F(PlayerOptionTest, ARebuildMakesOneOptionPerPowerLevelInTheStonesFormations) {
    struct Case {
        int power;
        int count;
        bool glow;  // full power
    };
    const Case cases[] = {
        {0, 0, false}, {100, 1, false}, {250, 2, false}, {399, 3, false}, {400, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.power);
        PlayerInf* p = Make();
        ASSERT_NE(p, nullptr);
        p->SetPos(10.0f, 300.0f);
        SetPower(c.power);
        hooks.optionHookIndexes.clear();
        p->shots.flags = 0;
        p->SetupOptions(-1);
        // The shots see the rebuild for the rest of the frame.
        EXPECT_EQ(p->shots.flags, ShotCtrlInf::kFlagOptionsRebuilt);
        EXPECT_EQ(p->optionCount, c.count);
        const int first = c.count * (c.count - 1) / 2;  // n options use entries n(n-1)/2..
        for (int i = 0; i < PlayerInf::kOptionSlots; ++i) {
            SCOPED_TRACE(i);
            PlayerOptionInf& o = *p->OptionAt(i);
            if (i >= c.count) {
                EXPECT_EQ(o.state, 0);
                continue;
            }
            EXPECT_EQ(o.state, 2);
            EXPECT_EQ(o.index, i);
            EXPECT_EQ(o.snap, 1);
            EXPECT_EQ(o.offsets[0], Unfocused(first + i));
            EXPECT_EQ(o.offsets[1], Focused(first + i));
            EXPECT_EQ(o.target, *p->RefFixedPos() + Unfocused(first + i));
            EXPECT_EQ(o.current, o.target);
            EXPECT_EQ(ScriptOf(o.mainSprite), kTestOptionScript);
            // Out of sight until its first update places it.
            EXPECT_EQ(o.mainSprite.GetSprtOrDummy()->ownerOffset.y, -999.0f);
            EXPECT_EQ(ScriptOf(o.glowSprite), c.glow ? kTestGlowScript : -1);
        }
        for (const PlayerOptionInf& o : p->spareOptions) EXPECT_EQ(o.state, 0);
        std::vector<int> indexes;
        for (int i = 0; i < c.count; ++i) indexes.push_back(i);
        EXPECT_EQ(hooks.optionHookIndexes, indexes);
        // One update puts them on their targets.
        p->Calc();
        for (int i = 0; i < c.count; ++i) {
            PlayerOptionInf& o = *p->OptionAt(i);
            EXPECT_EQ(o.current, o.target);
            EXPECT_EQ(o.pos, o.current.ToFVector());
            EXPECT_EQ(o.mainSprite.GetSprtOrDummy()->ownerOffset, o.pos);
        }
        Remove();
    }
}

TEST_F(PlayerOptionTest, TheSameLevelKeepsTheSpritesAndAnotherSetOrLevelChangesThem) {
    hooks.optionSet = 1;
    SetPower(400);
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    p->SetupOptions(-1);
    const SprtID main0 = p->OptionAt(0)->mainSprite;
    EXPECT_EQ(ScriptOf(main0), kTestOptionScript1);
    EXPECT_EQ(ScriptOf(p->OptionAt(0)->glowSprite), kTestGlowScript1);
    // The level is the same: the options stay, the glow is made again.
    const SprtID glow0 = p->OptionAt(0)->glowSprite;
    p->SetupOptions(-1);
    EXPECT_EQ(p->OptionAt(0)->mainSprite.id, main0.id);
    EXPECT_NE(p->OptionAt(0)->glowSprite.id, glow0.id);
    // Below full power the glow goes; fewer levels end the options beyond.
    SetPower(250);
    const SprtID main3 = p->OptionAt(3)->mainSprite;
    p->SetupOptions(-1);
    EXPECT_EQ(p->optionCount, 2);
    EXPECT_EQ(p->OptionAt(0)->glowSprite.id, 0u);
    EXPECT_EQ(p->OptionAt(3)->state, 0);
    SprtID ended = main3;
    ASSERT_TRUE(ended.IsAlive());
    EXPECT_EQ(ended.GetSprt()->pendingInterrupt, 1);
    // A death ends them all; three frames later they are rebuilt for the
    // power that is left.
    p->Die();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(p->OptionAt(i)->state, 0);
    EXPECT_EQ(p->optionCount, 0);
    Frames(p, 4);
    EXPECT_EQ(p->optionCount, 1);
    EXPECT_EQ(p->OptionAt(0)->state, 2);
}

TEST_F(PlayerOptionTest, AfterAFocusChangeOptionsCloseThirtyPercentPerFrameAndLand) {
    AddEnemy();
    SetPower(400);
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    p->SetupOptions(-1);
    Frames(p, 4);  // focusing is allowed from the fourth frame on
    PlayerOptionInf& o = *p->OptionAt(0);
    const IVector2 home = *p->RefFixedPos();
    ASSERT_EQ(o.current, home + Unfocused(6));  // four options use entries 6..9
    const SprtID main = o.mainSprite;
    const SprtID glow = o.glowSprite;

    Hold(kButtonSlow);
    p->Calc();
    ASSERT_TRUE(p->IsFocused());
    EXPECT_EQ(*p->RefFixedPos(), home);
    // Made again for the new focus, glow included at full power.
    EXPECT_TRUE(o.focused);
    EXPECT_NE(o.mainSprite.id, main.id);
    EXPECT_NE(o.glowSprite.id, glow.id);
    EXPECT_EQ(ScriptOf(o.glowSprite), kTestGlowScript);
    // From (896, -896) towards (-1753, 1830): 30 %, rounded toward zero.
    EXPECT_EQ(o.target, home + Focused(6));
    EXPECT_EQ(o.current, home + IVector2(896 - 794, -896 + 817));

    IVector2 before = o.current;
    int frames = 1;
    while (o.current != o.target && frames < 100) {
        p->Calc();
        ++frames;
        // Every step closes in on the target on both axes.
        EXPECT_LE(std::abs(o.target.x - o.current.x), std::abs(o.target.x - before.x));
        EXPECT_LE(std::abs(o.target.y - o.current.y), std::abs(o.target.y - before.y));
        before = o.current;
    }
    EXPECT_EQ(o.current, o.target);
    EXPECT_LT(frames, 100);
    EXPECT_EQ(o.pos, o.target.ToFVector());
}

void ToTheRight(PlayerOptionInf* o) {
    o->target.x += 1000 * (o->index + 1);
}

TEST_F(PlayerOptionTest, StoneHooksMoveTheTargetExceptWhileReleased) {
    hooks.optionHook = &ToTheRight;
    SetPower(200);
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    p->SetupOptions(-1);
    p->Calc();
    const IVector2 home = *p->RefFixedPos();
    EXPECT_EQ(p->OptionAt(1)->current, home + Unfocused(2) + IVector2(2000, 0));
    // Released, they head for the player and leave the hooks uncalled.
    p->ReleaseOptionSprites();
    p->Calc();
    EXPECT_EQ(p->OptionAt(1)->target, home);
}

TEST_F(PlayerOptionTest, ReleasedOptionsConvergeAndEndAfterThirtyFramesThenComeBack) {
    SetPower(300);
    PlayerInf* p = Make();
    ASSERT_NE(p, nullptr);
    GameModuleRow row;
    GameCalls calls;
    playerFillModuleRow(row, calls);
    calls.setupOptions(-1);  // the game's set-up
    ASSERT_EQ(p->optionCount, 3);
    p->Calc();

    calls.releaseOptionSprites();  // the end of a stage
    EXPECT_NE(p->playerFlags & PlayerInf::kFlagOptionsReleased, 0u);
    EXPECT_EQ(p->optionReleaseCount, 0);
    for (int i = 0; i < 3; ++i) {
        SprtID s = p->OptionAt(i)->mainSprite;
        ASSERT_TRUE(s.IsAlive());
        EXPECT_EQ(s.GetSprt()->pendingInterrupt, 3);
    }
    const IVector2 home = *p->RefFixedPos();
    Frames(p, 29);
    EXPECT_EQ(p->OptionAt(2)->state, 2);
    EXPECT_EQ(p->OptionAt(2)->current, home);  // closed in long since
    EXPECT_EQ(p->optionCount, 3);
    p->Calc();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p->OptionAt(i)->state, 0) << i;
    EXPECT_EQ(p->optionCount, 0);

    // The next stage's reset restores and rebuilds them.
    p->ResetForStage();
    EXPECT_EQ(p->playerFlags & PlayerInf::kFlagOptionsReleased, 0u);
    EXPECT_EQ(p->optionCount, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p->OptionAt(i)->state, 2) << i;
}

}  // namespace
