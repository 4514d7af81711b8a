/*
 * Checks the path helpers: choosing the base folder for user data, joining paths, making a folder
 * and finding the running program's folder. The variable cases pass a lookup over a map, so they
 * do not depend on the real environment, and the MakeDir cases work in a fresh temporary folder.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/temp_dir.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

using Env = std::map<std::string, std::string>;

struct BaseCase {
    const char* what;
    Env env;
    // Empty when no variable is usable.
    std::string expected;
};

TEST(UserDataBase, PicksTheFirstUsableVariable) {
    // The order is APPDATA, XDG_DATA_HOME, then HOME with /.local/share added; "/h/" must not
    // produce a double slash.
    const BaseCase cases[] = {
        {"APPDATA wins", {{"APPDATA", "/a"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/a"},
        {"empty APPDATA is unset", {{"APPDATA", ""}, {"XDG_DATA_HOME", "/x"}}, "/x"},
        {"relative XDG_DATA_HOME is ignored",
         {{"XDG_DATA_HOME", "x"}, {"HOME", "/h"}},
         "/h/.local/share"},
        {"empty XDG_DATA_HOME is ignored",
         {{"XDG_DATA_HOME", ""}, {"HOME", "/h/"}},
         "/h/.local/share"},
        {"relative HOME is ignored", {{"HOME", "h"}}, ""},
        {"empty HOME is ignored", {{"HOME", ""}}, ""},
        {"nothing set", {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserDataBase(LookupIn(c.env)), c.expected) << c.what;
    }
}

TEST(JoinPath, AddsOneSeparatorOnlyBetweenParts) {
    // An empty first part adds no separator, since "/x" would turn a relative path into an
    // absolute one.
    EXPECT_EQ(JoinPath("", "x"), "x");
    EXPECT_EQ(JoinPath("a", "x"), "a/x");
    EXPECT_EQ(JoinPath("a/", "x"), "a/x");
    EXPECT_EQ(JoinPath("/", "x"), "/x");
}

class TempDirTest : public ::testing::Test {
  protected:
    TempDir temp_;
    const fs::path& dir_ = temp_.path();
};

using MakeDirTest = TempDirTest;

TEST_F(MakeDirTest, CreatesOneLevelAndAcceptsAnExistingFolder) {
    const std::string path = (dir_ / "data").string();
    EXPECT_TRUE(MakeDir(path));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_TRUE(MakeDir(path));
}

TEST_F(MakeDirTest, FailsWhenTheFolderCannotExist) {
    // The parent is missing too, and MakeDir does not create it.
    EXPECT_FALSE(MakeDir((dir_ / "missing" / "data").string()));
    std::ofstream(dir_ / "file") << "x";
    // The path exists but is a file, so "already exists" alone must not count as success.
    EXPECT_FALSE(MakeDir((dir_ / "file").string()));
    EXPECT_FALSE(MakeDir(""));
}

TEST(ProgramFolder, IsTheAbsoluteFolderOfTheRunningProgram) {
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
}  // namespace plat
