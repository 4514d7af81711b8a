/*
 * Moves whole files or pieces of them between disk, archive and memory, in buffers the caller then
 * owns. A save goes to a temporary file that is renamed at the end, and fileRemoveStaleTemps
 * recognises leftovers by the name TempName builds. The piecewise calls share g_currentFile: open,
 * read or write, close. Opening calls fileClose with the file lock already held, so that lock has
 * to admit the same thread twice.
 */
#include "core/filectrl.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/locktable.h"
#include "core/memctrl.h"
#include "pack/arc_mngr.h"

namespace {

// -1 means no file is open. The lock covers single calls, not the stretch from open to close, so
// two users at once would disturb each other's position.
int g_currentFile = -1;

// Reads up to `count` bytes, riding out interruptions; answers the bytes read.
long ReadAll(int fd, uint8_t* buffer, long count) {
    long done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, buffer + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

// One write may take just part of the data, so the loop carries on from `done`; a total below
// `count` tells the caller it failed.
long WriteAll(int fd, const uint8_t* data, long count) {
    long done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, data + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

const char* BaseName(const char* name) {
    const char* base = name;
    for (const char* p = name; *p; ++p) {
        if (*p == '/' || *p == '\\') base = p + 1;
    }
    return base;
}

constexpr std::string_view kTempMark = ".tmp";

std::string TempName(const char* name) {
    return std::string(name) + std::string(kTempMark) + std::to_string(::getpid());
}

// The process id of a temporary name as fileSave writes it (digits, no
// leading zero), else -1.
long TempOwner(std::string_view suffix) {
    // At most nine digits keep the value below 1000000000, which fits a 32-bit id. Refusing a
    // leading zero also refuses 0, which kill would take as the caller's own process group.
    if (suffix.empty() || suffix.size() > 9 || suffix[0] == '0') return -1;
    long pid = 0;
    for (char c : suffix) {
        if (c < '0' || c > '9') return -1;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// Another process of that id may still be writing the file.
bool ProcessRuns(long pid) {
    if (pid == ::getpid()) return true;
    // Signal 0 delivers nothing and just tests for the process. A failure other than ESRCH, such
    // as EPERM for another user's process, counts as running, so the file is kept.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// `sizeOut` is filled before the buffer is obtained, so it can be positive although the result is
// null; the pointer decides success. An empty entry gives null here, unlike an empty disk file.
uint8_t* LoadFromArchive(const char* name, int* sizeOut) {
    const char* key = BaseName(name);
    int size = g_arcMngr.GetSize(key);
    if (sizeOut) *sizeOut = size;
    if (size <= 0) return nullptr;
    auto* buffer = static_cast<uint8_t*>(MemCtrlInf::Malloc(static_cast<size_t>(size), name));
    if (!buffer) return nullptr;
    if (!g_arcMngr.Read(key, buffer)) {
        MemCtrlInf::Free(buffer);
        return nullptr;
    }
    return buffer;
}

uint8_t* LoadFromDisk(const char* name, int* sizeOut, int64_t maxSize, FileFault& fault) {
    if (sizeOut) *sizeOut = 0;
    // Without O_NONBLOCK a FIFO in the file's place would hold the open until
    // a writer came; the checks below turn it (and any other special file) away.
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fault = errno == ENOENT ? FileFault::Missing : FileFault::Unreadable;
        return nullptr;
    }
    // Set ahead, so a special file, a failed allocation and a short read all report it; the size
    // limit and full success replace it.
    fault = FileFault::Unreadable;
    struct stat st {};
    uint8_t* buffer = nullptr;
    const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (plain && st.st_size > std::min<int64_t>(maxSize, INT32_MAX)) {
        fault = FileFault::TooLarge;
    } else if (plain) {
        long size = static_cast<long>(st.st_size);
        // A zero-byte allocation still answers a buffer, so an empty file loads.
        buffer = static_cast<uint8_t*>(MemCtrlInf::Malloc(static_cast<size_t>(size), name));
        if (buffer && ReadAll(fd, buffer, size) != size) {
            // A short read is a failure: the caller would take a partial file for a whole one.
            MemCtrlInf::Free(buffer);
            buffer = nullptr;
        } else if (buffer) {
            if (sizeOut) *sizeOut = static_cast<int>(size);
            fault = FileFault::None;
        }
    }
    ::close(fd);
    return buffer;
}

}  // namespace

uint8_t* fileLoad(const char* name, int* sizeOut, bool fromDisk, FileFault* fault,
                  int64_t maxSize) {
    auto guard = LockSlotGuard(kLockFile);
    FileFault why = FileFault::None;
    uint8_t* data =
        fromDisk ? LoadFromDisk(name, sizeOut, maxSize, why) : LoadFromArchive(name, sizeOut);
    if (data == nullptr && !fromDisk) why = FileFault::Missing;
    if (fault != nullptr) *fault = why;
    return data;
}

int fileSave(const char* name, const void* data, int length) {
    auto guard = LockSlotGuard(kLockFile);
    if (length < 0) return -2;
    // Per process: two copies of the program never share a temporary file.
    const std::string temp = TempName(name);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    // Write, flush, close, then rename: the data is flushed before the final name points to it.
    // Each call stands left of `&& whole`, so the descriptor is flushed and closed even after a
    // short write, and the earlier failure is still remembered.
    bool whole = WriteAll(fd, static_cast<const uint8_t*>(data), length) == length;
    whole = ::fsync(fd) == 0 && whole;
    whole = ::close(fd) == 0 && whole;
    if (!whole || ::rename(temp.c_str(), name) != 0) {
        ::unlink(temp.c_str());
        return whole ? -1 : -2;
    }
    return 0;
}

int fileRemoveStaleTemps(const std::string& folder, bool (*ours)(std::string_view name)) {
    auto guard = LockSlotGuard(kLockFile);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view file = entry->d_name;
        // The last mark counts, so a name may contain the mark itself: "a.tmp.tmp12" is the file
        // "a.tmp" saved by process 12.
        const size_t mark = file.rfind(kTempMark);
        if (mark == std::string_view::npos || mark == 0) continue;
        const long pid = TempOwner(file.substr(mark + kTempMark.size()));
        if (pid <= 0 || !ours(file.substr(0, mark)) || ProcessRuns(pid)) continue;
        const std::string path = folder + "/" + std::string(file);
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link is left alone, as is a folder.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool fileExists(const char* name) {
    auto guard = LockSlotGuard(kLockFile);
    struct stat st {};
    return ::stat(name, &st) == 0;
}

int fileOpenRead(const char* name) {
    auto guard = LockSlotGuard(kLockFile);
    fileClose();
    g_currentFile = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return g_currentFile < 0 ? -1 : 0;
}

int fileOpenWrite(const char* name) {
    auto guard = LockSlotGuard(kLockFile);
    fileClose();
    g_currentFile = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return g_currentFile < 0 ? -1 : 0;
}

uint8_t* fileRead(int count) {
    auto guard = LockSlotGuard(kLockFile);
    if (g_currentFile < 0 || count < 0) return nullptr;
    auto* buffer =
        static_cast<uint8_t*>(MemCtrlInf::Malloc(static_cast<size_t>(count), "fileRead"));
    if (!buffer) {
        fileClose();
        return nullptr;
    }
    // A short read frees the buffer but leaves the file open, its position past the bytes taken;
    // the failed allocation above closes it.
    if (ReadAll(g_currentFile, buffer, count) != count) {
        MemCtrlInf::Free(buffer);
        return nullptr;
    }
    return buffer;
}

int fileWrite(const void* data, int count) {
    auto guard = LockSlotGuard(kLockFile);
    if (g_currentFile < 0) return -1;
    if (count < 0 || WriteAll(g_currentFile, static_cast<const uint8_t*>(data), count) != count) {
        fileClose();
        return -2;
    }
    return 0;
}

void fileClose() {
    auto guard = LockSlotGuard(kLockFile);
    if (g_currentFile >= 0) ::close(g_currentFile);
    // Back to -1, so a second close does nothing and cannot hit a descriptor number the system has
    // since reused.
    g_currentFile = -1;
}
