/*
 * Checks the menu cursor's rules for clamping, skipping disabled items, wrapping and its push and
 * pop stacks, with no fixture and no frames. Each test sets up a cursor through one helper, makes
 * a few calls and reads the position back. Moving and disabling act on the same current index, so
 * the order of the calls decides the outcome.
 */
#include "menu/menucursor.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// The position is set before the items are disabled, so the cursor first lands on `current` and
// leaves it only if that item is then disabled.
MenuCursorInf Cursor(int count, int wrap, std::initializer_list<int> disabled, int current = 0) {
    MenuCursorInf c;
    c.SetCount(count);
    c.SetWrap(wrap);
    c.SetCurrent(current);
    for (int n : disabled) c.Disable(n);
    return c;
}

TEST(MenuCursor, SetCurrentClampsAndSkipsDisabled) {
    struct Case {
        int count;
        std::initializer_list<int> disabled;
        int request;
        int expected;
    };
    // With 4 items and 0 and 3 disabled, 9 clamps to 3, wraps to 0 and settles on 1. A count of 0
    // clamps nothing, so 7 stays 7.
    const Case cases[] = {
        {3, {}, 5, 2},        {3, {}, -4, 0},     {0, {}, 7, 7},
        {10, {1, 2, 3}, 2, 4}, {4, {3}, 3, 0},     {4, {0, 3}, 9, 1},
    };
    for (const Case& c : cases) {
        MenuCursorInf cursor = Cursor(c.count, 1, c.disabled);
        EXPECT_EQ(cursor.SetCurrent(c.request), c.expected) << "count " << c.count << " n " << c.request;
    }
}

TEST(MenuCursor, MovesSkipDisabledAndWrapOrStop) {
    struct Case {
        int count, wrap;
        std::initializer_list<int> disabled;
        int from, step, expected;
    };
    // 85 + 13 is 98, less 91 gives 7; 3 - 13 is -10, plus 91 gives 81. Without wrap, a step onto
    // the disabled last item stays at 3.
    const Case cases[] = {
        {10, 1, {1, 2, 3}, 0, 1, 4},  {10, 1, {1, 2, 3}, 0, -1, 9}, {10, 1, {1, 2, 3}, 4, -1, 0},
        {5, 0, {}, 4, 1, 4},          {5, 0, {}, 0, -1, 0},         {5, 1, {}, 4, 1, 0},
        {91, 1, {}, 85, 13, 7},        {91, 1, {}, 3, -13, 81},      {5, 0, {4}, 3, 1, 3},
    };
    for (const Case& c : cases) {
        MenuCursorInf cursor = Cursor(c.count, c.wrap, {}, c.from);
        for (int n : c.disabled) cursor.Disable(n);
        EXPECT_EQ(cursor.Move(c.step), c.expected) << "from " << c.from << " step " << c.step;
    }
}

TEST(MenuCursor, NothingEnabledKeepsCurrent) {
    MenuCursorInf c = Cursor(3, 1, {}, 1);
    c.Disable(0);
    c.Disable(2);
    // The last enabled item is the current one: with nowhere to go, the cursor stays on it.
    c.Disable(1);
    EXPECT_EQ(c.GetCurrent(), 1);
    EXPECT_EQ(c.Next(), 1);
    EXPECT_EQ(c.Prev(), 1);
    EXPECT_EQ(c.SetCurrent(2), 2);  // clamped, then no enabled item to move to
}

TEST(MenuCursor, DisablingTheCurrentItemMovesOff) {
    MenuCursorInf first = Cursor(4, 1, {});
    first.Disable(0);
    EXPECT_EQ(first.GetCurrent(), 1);

    MenuCursorInf last = Cursor(4, 1, {}, 3);
    last.Disable(0);
    EXPECT_EQ(last.GetCurrent(), 3);
    last.Disable(3);
    EXPECT_EQ(last.GetCurrent(), 1);  // to 0, then on past the disabled 0
}

TEST(MenuCursor, PushAndPopRestorePositionAndClearDisabled) {
    MenuCursorInf c = Cursor(10, 1, {1, 2, 3}, 4);
    c.Push();
    EXPECT_FALSE(c.IsDisabled(1));
    c.SetCount(3);
    c.SetCurrent(2);
    c.Disable(0);
    c.Pop();
    EXPECT_EQ(c.GetCurrent(), 4);
    EXPECT_EQ(c.GetCount(), 10);
    EXPECT_FALSE(c.IsDisabled(0));

    c.Disable(5);
    c.Pop();  // empty stacks: only the disabled items go
    EXPECT_EQ(c.GetCurrent(), 4);
    EXPECT_EQ(c.GetCount(), 10);
    EXPECT_FALSE(c.IsDisabled(5));
}

TEST(MenuCursor, ChangedComparesWithTheSavedPosition) {
    MenuCursorInf c = Cursor(5, 1, {});
    c.SavePrevious();
    EXPECT_FALSE(c.Changed());
    c.Next();
    EXPECT_TRUE(c.Changed());
    EXPECT_TRUE(c.IsCurrent(1));
}

}  // namespace
