/*
 * Checks ListFolder on a temporary folder full of near misses: it returns matching files only,
 * sorted by name and cut at the limit, and an empty list for a missing folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/temp_dir.h"

namespace plat {
namespace {

void Touch(const std::filesystem::path& p) {
    std::ofstream(p) << "x";
}

TEST(ListFolder, ExactPatternSortedAndBounded) {
    TempDir dir;
    // Each question mark stands for exactly one character, so 001 and 00001 both miss; 0003 is
    // created before 0001 to make sorting matter.
    for (const char* name : {"qelo_ud0003.rpy", "qelo_ud0001.rpy", "qelo_udabcd.rpy",
                             "qelo_ud001.rpy", "qelo_ud00001.rpy", "qelo_ud0002.rpyx",
                             "xqelo_ud0004.rpy", "qelo_01.rpy"})
        Touch(dir / name);
    std::filesystem::create_directory(dir / "qelo_ud0000.rpy");  // a folder is no file

    const std::vector<std::string> all = ListFolder(dir.str(), "qelo_ud????.rpy", 50);
    EXPECT_EQ(all, (std::vector<std::string>{"qelo_ud0001.rpy", "qelo_ud0003.rpy",
                                              "qelo_udabcd.rpy"}));
    // The limit applies after sorting, so the two lowest of three matches remain.
    EXPECT_EQ(ListFolder(dir.str(), "qelo_ud????.rpy", 2),
              (std::vector<std::string>{"qelo_ud0001.rpy", "qelo_ud0003.rpy"}));
    EXPECT_TRUE(ListFolder((dir / "missing").string(), "*", 50).empty());
}

}  // namespace
}  // namespace plat
