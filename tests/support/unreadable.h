// A file the program finds but cannot read, for real: a folder in its
// place, or a file without read permission. Root reads such a file anyway, so
// the object also drops this thread's capabilities that override file
// permissions while it lives; threads started meanwhile (a score worker, a
// loading thread) inherit that.
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

class Unreadable {
  public:
    enum Kind { kFolder, kNoPermission };

    Unreadable(const std::filesystem::path& path, Kind kind) : path_(path) {
        if (kind == kFolder) {
            std::filesystem::create_directory(path);
            return;
        }
        std::filesystem::permissions(path, std::filesystem::perms::none);
        if (Caps(&saved_[0], false) != 0) return;
        const uint32_t dacBits = 1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~dacBits;
        dropped_ = Caps(lowered, true) == 0;
    }
    ~Unreadable() {
        if (dropped_) Caps(saved_, true);
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    }
    // Both ways, for a test's table of cases.
    struct Case {
        const char* what;
        Kind kind;
    };
    static constexpr Case kCases[] = {{"a folder in its place", kFolder},
                                      {"no read permission", kNoPermission}};

    // Whether this thread is refused the file now.
    bool Real() const {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno == EACCES;
        struct stat st {};
        const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        ::close(fd);
        return folder;
    }

  private:
    static int Caps(__user_cap_data_struct* data, bool set) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return static_cast<int>(::syscall(set ? SYS_capset : SYS_capget, &header, data));
    }

    std::filesystem::path path_;
    __user_cap_data_struct saved_[2] = {};
    bool dropped_ = false;
};
