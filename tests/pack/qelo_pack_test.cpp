// The packer tool end to end: create from a folder, list, extract, compare.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The build can name the tool's path outright; otherwise it is looked for beside the main binary.
fs::path PackBinary() {
#ifdef QELO_PACK_BINARY
    return QELO_PACK_BINARY;
#else
    return fs::path(QELO_BINARY).parent_path() / "qelo-pack";
#endif
}

// Status stays -1 if the tool could not be started or did not exit by itself, which matches
// neither the 0 nor the 1 that tests expect.
struct PackRun {
    int status = -1;
    std::string out;
};

// Runs the tool with the arguments (single-quoted); stderr goes to the test's output.
PackRun Pack(const std::vector<std::string>& args) {
    // popen passes the line to a shell, so the quotes keep a path with spaces in one piece.
    // Arguments must not contain a single quote.
    std::string command = "'" + PackBinary().string() + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    PackRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    // The output is read to its end first; closing earlier could cut off a tool that is still
    // writing. pclose returns a wait status, from which the exit code has to be extracted.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class QeloPackTest : public ::testing::Test {
  protected:
    // Each source file covers one case: mixed letter case in a name, noise that does not shrink,
    // an empty file, a long run that does, and a file in a subfolder that packing the parent must
    // leave out.
    void SetUp() override {
        ASSERT_TRUE(fs::exists(PackBinary())) << PackBinary() << " is not built";
        fs::create_directories(src / "sub");
        WriteBytes(src / "alpha.txt", ToBytes("alpha alpha alpha alpha"));
        WriteBytes(src / "Beta.BIN", NoiseBytes(5000));
        WriteBytes(src / "empty.dat", {});
        WriteBytes(src / "run.bin", Bytes(20000, 'r'));
        WriteBytes(src / "sub" / "skipped.txt", ToBytes("not packed"));
    }

    // Declared first because the initialisers of src and archive use it.
    TempDir dir;
    fs::path src = dir / "src";
    std::string archive = (dir / "out.dat").string();
};

}  // namespace

TEST_F(QeloPackTest, CreateListExtract) {
    ASSERT_EQ(Pack({"create", archive, src.string()}).status, 0);
    // Only the archive and the sources: the temporary file is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

    const PackRun list = Pack({"list", archive});
    ASSERT_EQ(list.status, 0);
    std::istringstream lines(list.out);
    std::vector<std::string> names;
    std::string name;
    unsigned size, packed;
    // Each line holds a name and two numbers, split at white space. Parsing stops at the first
    // line that does not fit, and the comparison of names below catches a list that ended early.
    while (lines >> name >> size >> packed) {
        names.push_back(name);
        EXPECT_EQ(size, fs::file_size(src / name)) << name;
        // Content that does not get smaller is listed with equal sizes, the empty file with 0 and
        // 0.
        if (name == "Beta.BIN" || name == "empty.dat") {
            EXPECT_EQ(packed, size) << name;
        }
        if (name == "run.bin") {
            EXPECT_LT(packed, size / 4);
        }
    }
    // Entries come in byte order, where capitals precede small letters: 'B' is 0x42 and 'a' is
    // 0x61.
    EXPECT_EQ(names, (std::vector<std::string>{"Beta.BIN", "alpha.txt", "empty.dat", "run.bin"}));

    const fs::path out = dir / "out";
    ASSERT_EQ(Pack({"extract", archive, out.string()}).status, 0);
    for (const std::string& n : names) EXPECT_EQ(ReadBytes(out / n), ReadBytes(src / n)) << n;
    EXPECT_FALSE(fs::exists(out / "skipped.txt"));

    const fs::path one = dir / "one";
    // The lookup ignores case, but the file is written under its stored name, and nothing else is
    // extracted.
    ASSERT_EQ(Pack({"extract", archive, one.string(), "BETA.bin"}).status, 0);
    EXPECT_EQ(ReadBytes(one / "Beta.BIN"), ReadBytes(src / "Beta.BIN"));
    EXPECT_EQ(std::distance(fs::directory_iterator(one), fs::directory_iterator()), 1);
}

// The second create must replace the archive, not add to it, so run.bin is gone from the list. A
// folder given by name contributes its own files, which is how skipped.txt gets in here.
TEST_F(QeloPackTest, SingleFilesAndReplacingAnArchive) {
    ASSERT_EQ(Pack({"create", archive, (src / "run.bin").string()}).status, 0);
    ASSERT_EQ(
        Pack({"create", archive, (src / "alpha.txt").string(), (src / "sub").string()}).status, 0);
    const PackRun list = Pack({"list", archive});
    EXPECT_NE(list.out.find("skipped.txt"), std::string::npos);
    EXPECT_EQ(list.out.find("run.bin"), std::string::npos);
}

TEST_F(QeloPackTest, FailuresExitWithOneAndLeaveNoArchive) {
    WriteBytes(dir / "ALPHA.TXT", ToBytes("clash"));
    WriteBytes(dir / "junk.dat", NoiseBytes(64));
    // These run while no archive exists yet; listing it is one of the failures, and the check
    // after the loop relies on none having been created.
    const std::vector<std::vector<std::string>> failing = {
        {"create", archive, src.string(), (dir / "ALPHA.TXT").string()},  // duplicate by case
        {"create", archive, (dir / "absent").string()},
        {"create", archive},
        {"list", (dir / "junk.dat").string()},
        {"list", archive},
        {"extract", (dir / "junk.dat").string(), (dir / "x").string()},
        {"frobnicate", archive},
        {},
    };
    for (const auto& args : failing) {
        // The case without arguments has no first element to read.
        SCOPED_TRACE(args.empty() ? std::string("(none)") : args[0]);
        EXPECT_EQ(Pack(args).status, 1);
    }
    EXPECT_FALSE(fs::exists(archive));

    // With a valid archive in place, the missing entry name is the only reason left for the
    // failure.
    ASSERT_EQ(Pack({"create", archive, src.string()}).status, 0);
    EXPECT_EQ(Pack({"extract", archive, (dir / "x").string(), "absent.txt"}).status, 1);
}
