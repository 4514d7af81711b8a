/*
 * Fresh LogInf objects are filled through Printf and ErrorPrintf, then checked by their text or by
 * the boxes the null host recorded. ShowOnError comes after the writes because it adds the closing
 * line to any log with text, but opens a box only if an error was logged.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <string>

#include "support/null_platform_test.h"

using LogTest = NullPlatformTest;

TEST_F(LogTest, OrdinaryLinesShowNothingAtExit) {
    LogInf log;
    log.Printf("line %d\r\n", 1);
    log.ShowOnError(host);
    EXPECT_TRUE(host.Boxes().empty());
    EXPECT_FALSE(log.HasError());
    EXPECT_EQ(log.Text(),
              "line 1\r\n---------------------------------------------------------- \r\n");
}

TEST_F(LogTest, ErrorShowsTheWholeLogInABoxTitledLog) {
    LogInf log;
    log.Printf("header\r\n");
    log.ErrorPrintf("二つは起動できません\r\n");
    log.ShowOnError(host);
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].title, "log");
    EXPECT_EQ(host.Boxes()[0].text,
              "header\r\n二つは起動できません\r\n"
              "---------------------------------------------------------- \r\n");
}

TEST_F(LogTest, ClearKeepsTheErrorFlag) {
    LogInf log;
    log.ErrorPrintf("before restart\r\n");
    log.Clear();
    log.Printf("after\r\n");
    EXPECT_TRUE(log.HasError());
    log.ShowOnError(host);
    ASSERT_EQ(host.Boxes().size(), 1u);
    // A search limited to position 0 is a prefix test: the cleared text must be gone, while the
    // closing line may follow.
    EXPECT_EQ(host.Boxes()[0].text.rfind("after\r\n", 0), 0u);
}

TEST_F(LogTest, EmptyLogGetsNoClosingLine) {
    LogInf log;
    log.ShowOnError(host);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(LogTest, OverlongLineIsCutTo1023Characters) {
    LogInf log;
    log.Printf("%s", std::string(5000, 'x').c_str());
    // Read without ShowOnError, so no closing line adds to the count.
    EXPECT_EQ(log.Text().size(), 1023u);
}

TEST_F(LogTest, BoxShowsAtMost8000CharactersAndNeverSplitsOne) {
    LogInf log;
    std::string line(1000, 'a');
    // Each line stays under the 1023 cut, so eight fill the box's 8000 exactly and the error text
    // falls outside.
    for (int i = 0; i < 8; ++i) log.Printf("%s", line.c_str());
    log.ErrorPrintf("碧碧碧");
    log.ShowOnError(host);
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].text, std::string(8000, 'a'));
}
