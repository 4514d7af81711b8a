/*
 * Checks the file wrapper on real files in a temporary folder: opening by mode, reading, seeking,
 * appending and loading a whole file. One File object serves each test and may be opened again
 * without closing it first. A file is open either for reading or for appending, and calls that
 * don't fit the mode, or come while it is closed, fail quietly with 0, false or null.
 */
#include "pack/kro_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/memctrl.h"
#include "platform/paths.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

class KroFileTest : public ::testing::Test {
  protected:
    std::string Make(const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        WriteBytes(path, ToBytes(text));
        return path;
    }

    TempDir dir;
    Kro::File file;
};

}  // namespace

TEST_F(KroFileTest, ReadsFromThePositionAndStopsAtTheEnd) {
    ASSERT_TRUE(file.Open(Make("a.txt", "0123456789").c_str(), "rb"));
    EXPECT_EQ(file.GetSize(), 10);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.Tell(), 4);
    // The second argument is the origin: 0 for the start, 1 for the current position, 2 for the
    // end. Three back from the end of ten bytes is position 7, so a request for 16 bytes gets the
    // 3 that remain.
    EXPECT_TRUE(file.Seek(-3, 2));
    EXPECT_EQ(file.Read(buffer, 16), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.Read(buffer, 16), 0);
    EXPECT_TRUE(file.Seek(1, 0));
    EXPECT_TRUE(file.Seek(2, 1));
    EXPECT_EQ(file.Tell(), 3);
    // From position 3 this would lead to -17, before the start of the file.
    EXPECT_FALSE(file.Seek(-20, 1));
    EXPECT_FALSE(file.Seek(0, 3));
    EXPECT_FALSE(file.Write("x", 1));
}

TEST_F(KroFileTest, AppendModeCreatesAndWritesAtTheEnd) {
    const std::string path = (dir / "log.txt").string();
    ASSERT_TRUE(file.Open(path.c_str(), "wa"));  // the first 'r' or 'a' counts
    EXPECT_TRUE(file.Write("abc", 3));
    ASSERT_TRUE(file.Open(path.c_str(), "a+"));  // reopening closes the first
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_TRUE(file.Write("de", 2));
    char byte;
    EXPECT_EQ(file.Read(&byte, 1), 0);
    EXPECT_EQ(file.ReadWhole(100), nullptr);
    file.Close();
    // Here 'r' comes first, so the file is open for reading and the later 'a' does not allow
    // writing.
    ASSERT_TRUE(file.Open(path.c_str(), "ra"));
    EXPECT_EQ(file.GetSize(), 5);
    EXPECT_FALSE(file.Write("f", 1));
}

TEST_F(KroFileTest, OpenFailures) {
    EXPECT_FALSE(file.Open((dir / "absent").c_str(), "r"));
    // The mode has neither 'r' nor 'a', so it is refused even though the file exists.
    EXPECT_FALSE(file.Open(Make("b.txt", "x").c_str(), "wb"));
    EXPECT_FALSE(file.Open(dir.str().c_str(), "r"));
    EXPECT_FALSE(file.Open((dir / "no/such/folder").c_str(), "a"));
}

TEST_F(KroFileTest, ClosedFileDoesNothing) {
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 0);
    EXPECT_FALSE(file.Write(&byte, 1));
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_FALSE(file.Seek(0, 0));
    EXPECT_EQ(file.ReadWhole(100), nullptr);
    file.Close();
}

TEST_F(KroFileTest, ReadWholeTakesTheWholeFileAndKeepsThePosition) {
    ASSERT_TRUE(file.Open(Make("c.txt", "whole file").c_str(), "r"));
    ASSERT_TRUE(file.Seek(6, 0));
    EXPECT_EQ(file.ReadWhole(9), nullptr);  // over the limit
    uint8_t* whole = file.ReadWhole(10);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(whole), 10), "whole file");
    // The buffer belongs to the caller and comes from the program's own allocator, so it goes back
    // through that.
    MemCtrlInf::Free(whole);
    EXPECT_EQ(file.Tell(), 6);

    ASSERT_TRUE(file.Open(Make("empty", "").c_str(), "r"));
    // An empty file gives null just like one over the limit.
    EXPECT_EQ(file.ReadWhole(100), nullptr);
}

// A name without a leading '/' is taken from the executable's folder, not the current one.
TEST_F(KroFileTest, RelativeNamesResolveAgainstTheProgramFolder) {
    // The process id keeps test processes running at the same time from sharing a file in the
    // program's folder.
    const std::string name = "kro-file-test-" + std::to_string(getpid()) + ".txt";
    const std::filesystem::path beside = std::filesystem::path(plat::ProgramFolder()) / name;
    WriteBytes(beside, ToBytes("beside"));
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    Make(name, "current folder");

    // The result is only recorded here. An ASSERT that failed now would leave the test with the
    // current folder changed and the file still beside the program, so the checks wait until both
    // are put right.
    const bool opened = file.Open(name.c_str(), "r");
    char buffer[16] = {};
    const int n = opened ? file.Read(buffer, sizeof buffer) : 0;
    file.Close();
    std::filesystem::current_path(cwd);
    std::filesystem::remove(beside);
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::string(buffer, n), "beside");
}
