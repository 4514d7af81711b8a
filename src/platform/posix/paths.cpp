/*
 * Finds the base folders from the environment and from /proc, and holds the small file-system
 * helpers around them. Failures come back as empty or false results, not as error codes.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace plat {

namespace {

bool IsSet(const std::optional<std::string>& value) {
    return value && !value->empty();
}

bool IsAbsolute(const std::optional<std::string>& value) {
    return IsSet(value) && value->front() == '/';
}

}  // namespace

std::optional<std::string> GetEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::string UserDataBase(const EnvLookup& env) {
    if (auto appData = env("APPDATA"); IsSet(appData)) return *appData;
    // The XDG rules say relative values are invalid and must be ignored.
    if (auto xdg = env("XDG_DATA_HOME"); IsAbsolute(xdg)) return *xdg;
    if (auto home = env("HOME"); IsAbsolute(home)) return JoinPath(*home, ".local/share");
    return {};
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // The slash is added only where one is lacking: "a" and "a/" joined with "b" both give "a/b".
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

bool MakeDir(const std::string& path) {
    // The result is ignored because the folder may already exist; the stat below decides. Missing
    // parents are not made, so the call then returns false.
    mkdir(path.c_str(), 0755);
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ProgramFolder() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink cuts silently and adds no terminator, so a full buffer proves nothing: a path
        // of exactly 256 bytes is read again with 512.
        if (static_cast<size_t>(n) < buffer.size()) {
            const std::string exe(buffer.data(), static_cast<size_t>(n));
            const size_t slash = exe.rfind('/');
            if (slash == std::string::npos) return {};
            return slash == 0 ? "/" : exe.substr(0, slash);
        }
        // The link may have been cut short; try again with more room.
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> ListFolder(const std::string& folder, const char* pattern,
                                    size_t limit) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        // With FNM_PERIOD a leading dot must be matched by a dot in the pattern, so "*" passes
        // over hidden files.
        if (fnmatch(pattern, entry->d_name, FNM_PERIOD) != 0) continue;
        struct stat st {};
        // stat follows links, so a link to a plain file is listed.
        if (stat(JoinPath(folder, entry->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    // readdir promises no order, so the limit is applied only after sorting all the names.
    std::sort(names.begin(), names.end());
    if (names.size() > limit) names.resize(limit);
    return names;
}

}  // namespace plat
