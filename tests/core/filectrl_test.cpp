/*
 * Runs the file layer on real files in a temporary folder and on the entries of a packed archive.
 * fileLoad returns a whole file in a buffer that the caller releases with MemCtrlInf::Free, and
 * its third argument chooses the disk (true) or the open archive (false). fileSave replaces a file
 * whole through a temporary one. The open, read, write and close calls share one current file
 * instead of a handle, so their order matters.
 */
#include "core/filectrl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/memctrl.h"
#include "pack/arc_mngr.h"
#include "support/archive_builder.h"
#include "support/null_platform_test.h"
#include "support/temp_dir.h"

namespace {

class FileLayerTest : public NullPlatformTest {
  protected:
    void TearDown() override {
        // The FIFO test ends with its file still open, and the current file outlives the fixture.
        // Without an open file this does nothing.
        fileClose();
        NullPlatformTest::TearDown();
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string Slurp(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    TempDir dir;
};

}  // namespace

TEST_F(FileLayerTest, LoadsAWholeDiskFile) {
    std::ofstream(Path("a.bin"), std::ios::binary) << "hello";
    // Starts at a value no load gives, so both the 5 and the 0 below are seen to be written by
    // fileLoad.
    int size = -1;
    uint8_t* data = fileLoad(Path("a.bin").c_str(), &size, true);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 5), "hello");
    MemCtrlInf::Free(data);

    EXPECT_EQ(fileLoad(Path("missing").c_str(), &size, true), nullptr);
    EXPECT_EQ(size, 0);
    // The size pointer may be null, on this failing path too.
    EXPECT_EQ(fileLoad(dir.str().c_str(), nullptr, true), nullptr);  // a folder is no file
}

// What stands in a file's place but is no regular file is unreadable, at
// once: a FIFO must not hold the load until some writer comes.
TEST_F(FileLayerTest, SpecialFilesInAFilesPlaceAreUnreadableWithoutWaiting) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    // /dev/zero never reaches an end, so a load that read until the end of the file would not
    // return.
    std::filesystem::create_symlink("/dev/zero", Path("zero"));
    std::filesystem::create_directory(Path("folder"));
    for (const char* name : {"fifo", "zero", "folder"}) {
        SCOPED_TRACE(name);
        int size = -1;
        FileFault fault = FileFault::None;
        EXPECT_EQ(fileLoad(Path(name).c_str(), &size, true, &fault), nullptr);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(fault, FileFault::Unreadable);
    }
    // A plain open of a FIFO for reading waits for a writer. This one must return at once, and the
    // read that finds no bytes then fails.
    EXPECT_EQ(fileOpenRead(Path("fifo").c_str()), 0);
    EXPECT_EQ(fileRead(4), nullptr) << "nobody writes into the FIFO";
}

TEST_F(FileLayerTest, SaveReplacesTheFileWhole) {
    EXPECT_EQ(fileSave(Path("cfg").c_str(), "first", 5), 0);
    // Shorter than the first text on purpose: written over it in place, the file would read
    // "2ndst".
    EXPECT_EQ(fileSave(Path("cfg").c_str(), "2nd", 3), 0);
    EXPECT_EQ(Slurp("cfg"), "2nd");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(FileLayerTest, SaveIntoAMissingFolderFailsAndKeepsNothing) {
    EXPECT_EQ(fileSave(Path("none/cfg").c_str(), "x", 1), -1);
    // The save does not create the missing folder on its way.
    EXPECT_FALSE(fileExists(Path("none").c_str()));
}

TEST_F(FileLayerTest, FailedSaveLeavesTheOldFileAsItWas) {
    EXPECT_EQ(fileSave(Path("cfg").c_str(), "keep", 4), 0);
    // The new contents cannot be written out: the old file stays untouched.
    std::filesystem::create_directory(Path("cfg.tmp" + std::to_string(getpid())));
    // The folder made above has the name fileSave gives its temporary file, cfg.tmp and the
    // process id. If that naming changes, this set-up must follow, or the save succeeds.
    EXPECT_EQ(fileSave(Path("cfg").c_str(), "new", 3), -1);
    EXPECT_EQ(Slurp("cfg"), "keep");
}

TEST_F(FileLayerTest, ExistsSeesFilesAndFolders) {
    std::ofstream(Path("f")) << "x";
    EXPECT_TRUE(fileExists(Path("f").c_str()));
    EXPECT_TRUE(fileExists(dir.str().c_str()));
    EXPECT_FALSE(fileExists(Path("g").c_str()));
}

TEST_F(FileLayerTest, CurrentFileWritesThenReadsInPieces) {
    ASSERT_EQ(fileOpenWrite(Path("piece").c_str()), 0);
    EXPECT_EQ(fileWrite("abc", 3), 0);
    EXPECT_EQ(fileWrite("def", 3), 0);
    fileClose();
    fileClose();  // a second close does nothing

    ASSERT_EQ(fileOpenRead(Path("piece").c_str()), 0);
    // Four of the six bytes, across the border between the two writes.
    uint8_t* first = fileRead(4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(first), 4), "abcd");
    MemCtrlInf::Free(first);
    // Only two bytes remain: a short read is a failure, not a partial success.
    EXPECT_EQ(fileRead(4), nullptr);
    fileClose();
}

TEST_F(FileLayerTest, CurrentFileOperationsWithoutAFile) {
    EXPECT_EQ(fileWrite("x", 1), -1);
    EXPECT_EQ(fileRead(1), nullptr);
    EXPECT_EQ(fileOpenRead(Path("missing").c_str()), -1);
    EXPECT_EQ(fileOpenWrite(Path("none/x").c_str()), -1);
}

TEST_F(FileLayerTest, ArchiveEntriesAreFoundByTheirBaseName) {
    TestArchive archive;
    archive.Add("uqbgm_tr.fmt", "index").Add("text.anm", NoiseBytes(3000));
    ASSERT_TRUE(g_arcMngr.Open(archive.Write().c_str()));
    // The folder part is cut at either kind of slash and case is ignored, so these names all reach
    // the same entry.
    for (const char* name :
         {"uqbgm_tr.fmt", "../../bgm/uqbgm_tr.fmt", "data\\bgm\\uqbgm_tr.fmt", "UQBGM_TR.FMT"}) {
        SCOPED_TRACE(name);
        int size = -1;
        uint8_t* data = fileLoad(name, &size, false);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "index");
        MemCtrlInf::Free(data);
    }
    int size = -1;
    uint8_t* noise = fileLoad("text.anm", &size, false);
    ASSERT_NE(noise, nullptr);
    // The length comes from the load, so a wrong size fails here as well as a wrong byte.
    EXPECT_EQ(std::vector<uint8_t>(noise, noise + size), NoiseBytes(3000));
    MemCtrlInf::Free(noise);

    EXPECT_EQ(fileLoad("missing.anm", &size, false), nullptr);
    EXPECT_EQ(size, 0);
    g_arcMngr.Close();
    // The same name loaded before the archive was closed, so nothing is served from an earlier
    // load.
    EXPECT_EQ(fileLoad("text.anm", &size, false), nullptr);
}
