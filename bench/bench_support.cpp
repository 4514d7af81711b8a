/*
 * Builds an archive in memory, writes it to a uniquely named temporary file and, through Open,
 * hands that file's path to g_arcMngr.
 */
#include "bench_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "pack/arc_mngr.h"

BenchArchive::~BenchArchive() {
    // After Write alone the manager was not opened here, so it is left as it is.
    if (opened_) g_arcMngr.Close();
    if (!path_.empty()) std::remove(path_.c_str());
}

bool BenchArchive::Open(const std::vector<ArcSource>& files) {
    if (!Write(files)) return false;
    if (!g_arcMngr.Open(path_.c_str())) return Fail("cannot open the archive");
    opened_ = true;
    return true;
}

bool BenchArchive::Write(const std::vector<ArcSource>& files) {
    const ArcBuildResult archive = ArcBuild(files);
    if (!archive.ok) return Fail(archive.error);

    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) return Fail("no temporary folder: " + ec.message());
    std::string path = (dir / "qelo_bench_XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0) return Fail("cannot create a temporary file in " + dir.string());
    // Set only once the file exists, so the destructor removes it even when a later step fails.
    path_ = path;
    FILE* f = fdopen(fd, "wb");
    if (f == nullptr) {
        // A failed fdopen leaves the descriptor open.
        close(fd);
        return Fail("cannot write the archive");
    }
    const bool written =
        std::fwrite(archive.bytes.data(), 1, archive.bytes.size(), f) == archive.bytes.size();
    // fclose stands first so that it runs even after a short write; it flushes buffered bytes, so
    // it can fail too.
    if (std::fclose(f) != 0 || !written) return Fail("cannot write the archive");
    return true;
}

bool BenchArchive::Fail(std::string why) {
    error_ = std::move(why);
    return false;
}
