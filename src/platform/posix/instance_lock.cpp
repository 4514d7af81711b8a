/*
 * Chooses where a lock file lives and takes it with a non-blocking flock, so a second instance
 * gets an answer at once instead of waiting. The folder and name of a LockLocation match the
 * arguments of AcquireFileLock.
 */
#include "platform/posix/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

namespace {

std::string SanitisedName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        // A slash is replaced too, so the name cannot lead out of the folder: "my app/1" becomes
        // "my_app_1".
        if (!keep) c = '_';
    }
    return out;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

InstanceLock AcquireFileLock(std::string_view name, const std::string& folder) {
    const std::string path = JoinPath(folder, SanitisedName(name) + ".lock");
    // No symlinks: in a shared temporary folder another user could plant one.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return InstanceLock::Failed;
    // The lock belongs to this open of the file, so a second call for the same path within one
    // process also gets AlreadyRunning.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close() may overwrite errno.
        const int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? InstanceLock::AlreadyRunning : InstanceLock::Failed;
    }
    // The descriptor stays open on purpose: closing it would drop the lock.
    return InstanceLock::Acquired;
}

LockLocation InstanceLockLocation(std::string_view name, const EnvLookup& env) {
    if (auto runtime = env("XDG_RUNTIME_DIR");
        runtime && !runtime->empty() && IsDirectory(*runtime)) {
        return {*runtime, std::string(name)};
    }
    auto tmp = env("TMPDIR");
    std::string folder = tmp && !tmp->empty() ? *tmp : "/tmp";
    return {std::move(folder), std::string(name) + "-" + std::to_string(getuid())};
}

}  // namespace plat
