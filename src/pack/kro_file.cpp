/*
 * Wraps one POSIX descriptor, with loops that carry on after short transfers and interrupted
 * calls. Open settles the mode: Read and ReadWhole then work only in read mode and Write only in
 * write mode, while Tell, GetSize and Seek need just an open descriptor. fd_ and mode_ change
 * together, so a closed object holds -1 and None, and calls that need a file return 0, false or
 * null.
 */
#include "pack/kro_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "core/memctrl.h"
#include "platform/paths.h"

namespace Kro {

namespace {

// A leading '/' plays the part of a drive letter: such a name is already complete.
std::string Resolve(const char* name) {
    if (name[0] == '/') return name;
    return plat::JoinPath(plat::ProgramFolder(), name);
}

// Positions and sizes are ints in this interface; a value that does not fit is
// reported as -1 rather than cut.
int ToInt(off_t value) {
    return value >= 0 && value <= INT_MAX ? static_cast<int>(value) : -1;
}

}  // namespace

File::~File() {
    Close();
}

bool File::Open(const char* name, const char* mode) {
    Close();
    if (!name || !*name || !mode) return false;
    Mode wanted = Mode::None;
    for (const char* m = mode; *m && wanted == Mode::None; ++m) {
        if (*m == 'r') wanted = Mode::Read;
        if (*m == 'a') wanted = Mode::Write;
    }
    if (wanted == Mode::None) return false;

    const std::string path = Resolve(name);
    // Without O_TRUNC existing bytes stay; without O_APPEND the end is only the starting position,
    // and a Seek moves later writes.
    const int flags = wanted == Mode::Read ? O_RDONLY : O_WRONLY | O_CREAT;
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;

    struct stat st {};
    // Opening a directory read-only can succeed, so it is turned away here. The descriptor is
    // still local and must be closed by hand on failure.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
        (wanted == Mode::Write && ::lseek(fd, 0, SEEK_END) < 0)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    mode_ = wanted;
    return true;
}

void File::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    mode_ = Mode::None;
}

// A count below the request means the end of the file or an error, which look the same to the
// caller.
int File::Read(void* buffer, int count) {
    if (mode_ != Mode::Read || !buffer || count <= 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, out + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int>(n);
    }
    return done;
}

// On false, part of the buffer may already be in the file and the position moved past it.
bool File::Write(const void* buffer, int count) {
    if (mode_ != Mode::Write || count < 0 || (!buffer && count > 0)) return false;
    const auto* in = static_cast<const uint8_t*>(buffer);
    int done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, in + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<int>(n);
    }
    return true;
}

int File::Tell() {
    if (fd_ < 0) return 0;
    return ToInt(::lseek(fd_, 0, SEEK_CUR));
}

int File::GetSize() {
    if (fd_ < 0) return 0;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return ToInt(st.st_size);
}

bool File::Seek(int position, int origin) {
    if (fd_ < 0) return false;
    int whence;
    switch (origin) {
        case 0:
            whence = SEEK_SET;
            break;
        case 1:
            whence = SEEK_CUR;
            break;
        case 2:
            whence = SEEK_END;
            break;
        default:
            return false;
    }
    // lseek accepts a position past the end, so true does not mean there are bytes to read; a
    // result before the start fails.
    return ::lseek(fd_, position, whence) >= 0;
}

uint8_t* File::ReadWhole(unsigned limit) {
    if (mode_ != Mode::Read) return nullptr;
    const int size = GetSize();
    // The sign is tested before the cast: a -1 from GetSize would become 4294967295 and pass a
    // limit of that value.
    if (size <= 0 || static_cast<unsigned>(size) > limit) return nullptr;
    auto* buffer =
        static_cast<uint8_t*>(MemCtrlInf::Malloc(static_cast<size_t>(size), "Kro::File"));
    if (!buffer) return nullptr;
    // Read from the start without moving the current position; anything short of
    // the whole file would hand back bytes that were never read.
    int done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, buffer + done, static_cast<size_t>(size - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int>(n);
    }
    if (done != size) {
        MemCtrlInf::Free(buffer);
        return nullptr;
    }
    // The caller owns the buffer and releases it with MemCtrlInf::Free.
    return buffer;
}

}  // namespace Kro
