// Single-instance lock of the desktop build: flock() on a lock file. The
// system drops the lock when the process ends, however it ends.
#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/paths.h"

namespace plat {

// Takes an exclusive lock on "<folder>/<name>.lock" for the life of the
// process. Characters outside [A-Za-z0-9._-] in the name become '_'.
InstanceLock AcquireFileLock(std::string_view name, const std::string& folder);

struct LockLocation {
    std::string folder;
    std::string name;
};

// Where the lock called `name` lives: XDG_RUNTIME_DIR when it is an existing
// folder, else the temporary folder with the user id added to the name, since
// that folder is shared by all users.
LockLocation InstanceLockLocation(std::string_view name, const EnvLookup& env = GetEnv);

}  // namespace plat
