/*
 * Exercises AcquireFileLock, which turns a name and a folder into a lock file and answers
 * Acquired, AlreadyRunning or Failed, and InstanceLockLocation, which picks that folder and name
 * from environment variables. Each test gets its own temporary folder, so "game" can be locked
 * again in the next test although no call here releases a lock. The test with a child process
 * shows when a lock does end: once its holder has exited.
 */
#include "platform/posix/instance_lock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "support/temp_dir.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

class InstanceLockTest : public ::testing::Test {
  protected:
    std::string Dir() const { return temp_.str(); }

    TempDir temp_;
    // Refers into temp_, so temp_ has to be declared first: members are initialised in declaration
    // order.
    const fs::path& dir_ = temp_.path();
};

TEST_F(InstanceLockTest, SecondHolderOfTheSameNameIsRefused) {
    EXPECT_EQ(AcquireFileLock("game", Dir()), InstanceLock::Acquired);
    // The same process asks twice, so a POSIX fcntl record lock alone would not pass: its owner
    // may take it again.
    EXPECT_EQ(AcquireFileLock("game", Dir()), InstanceLock::AlreadyRunning);
    EXPECT_EQ(AcquireFileLock("other", Dir()), InstanceLock::Acquired);
}

TEST_F(InstanceLockTest, NameCannotLeaveTheFolder) {
    // Both slashes and the space turn into underscores while the dots stay, which leaves one plain
    // file name. The count of one entry shows that nothing else was made in the folder.
    EXPECT_EQ(AcquireFileLock("../a b/c", Dir()), InstanceLock::Acquired);
    EXPECT_TRUE(fs::is_regular_file(dir_ / ".._a_b_c.lock"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(InstanceLockTest, FailsWhenTheLockFileCannotBeOpened) {
    std::ofstream(dir_ / "file") << "x";
    // The link points to an existing ordinary file, so an open that followed it would succeed;
    // Failed shows that the link itself is refused.
    fs::create_symlink(dir_ / "file", dir_ / "planted.lock");
    const struct {
        const char* what;
        std::string name;
        std::string folder;
    } cases[] = {
        {"missing folder", "game", (dir_ / "missing").string()},
        {"folder is a file", "game", (dir_ / "file").string()},
        {"lock file is a symlink", "planted", Dir()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AcquireFileLock(c.name, c.folder), InstanceLock::Failed) << c.what;
    }
}

TEST_F(InstanceLockTest, OtherProcessHoldsTheLockUntilItEnds) {
    // The child reports over ready with one byte, and the parent keeps it alive through release,
    // whose closing is the signal to end.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        // The child must drop its own copy of the write end, or its read below would never see end
        // of file.
        close(release[1]);
        const char taken = AcquireFileLock("game", Dir()) == InstanceLock::Acquired ? 1 : 0;
        (void)!write(ready[1], &taken, 1);
        char unused;
        (void)!read(release[0], &unused, 1);
        // Ends the child without running the fixture's destructors or the remaining tests a second
        // time.
        _exit(0);
    }
    // With the parent's write end closed, a child that dies early makes the read return 0 and fail
    // instead of blocking.
    close(ready[1]);
    close(release[0]);
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    ASSERT_EQ(taken, 1);

    EXPECT_EQ(AcquireFileLock("game", Dir()), InstanceLock::AlreadyRunning);

    close(release[1]);
    int status = 0;
    // The wait must come before the retry, since the child holds the lock until it has ended.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ready[0]);
    EXPECT_EQ(AcquireFileLock("game", Dir()), InstanceLock::Acquired);
}

TEST_F(InstanceLockTest, LocationPrefersTheRuntimeFolder) {
    // Outside the runtime folder the user id is added, for example "game-1000" for user 1000,
    // because /tmp is shared and users would otherwise compete for one name.
    const std::string uidName = "game-" + std::to_string(getuid());
    const struct {
        const char* what;
        std::map<std::string, std::string> env;
        std::string folder;
        std::string name;
    } cases[] = {
        {"runtime folder", {{"XDG_RUNTIME_DIR", Dir()}, {"TMPDIR", "/t"}}, Dir(), "game"},
        {"missing runtime folder", {{"XDG_RUNTIME_DIR", Dir() + "/missing"}}, "/tmp", uidName},
        {"empty runtime folder", {{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", "/t"}}, "/t", uidName},
        {"empty TMPDIR", {{"TMPDIR", ""}}, "/tmp", uidName},
    };
    for (const auto& c : cases) {
        // A runtime folder counts only if it exists, hence the real Dir() in the first case;
        // TMPDIR is taken as given unless empty.
        const LockLocation where = InstanceLockLocation("game", LookupIn(c.env));
        EXPECT_EQ(where.folder, c.folder) << c.what;
        EXPECT_EQ(where.name, c.name) << c.what;
    }
}

}  // namespace
}  // namespace plat
