/*
 * Gives tests the build's own archives without making them again. The data archive is unpacked
 * through ArcMngr on the first call and kept for the rest of the process; a test can alter its
 * copy of the list and have WriteBuildDemoData pack it into another folder.
 */
#include "support/build_demo_data.h"

#include <gtest/gtest.h>

#include <fstream>

#include "pack/arc_mngr.h"
#include "tools/demo/demo_data.h"

namespace {

std::filesystem::path BuildFolder() {
    return std::filesystem::path(QELO_BINARY).parent_path();
}

std::vector<ArcSource> ReadArchive() {
    const std::string path = (BuildFolder() / kDemoDataArchive).string();
    ArcMngr archive;
    std::vector<ArcSource> files;
    if (!archive.Open(path.c_str())) {
        ADD_FAILURE() << "the build's demo data cannot be read: " << path;
        return files;
    }
    for (int i = 0; i < archive.Count(); ++i) {
        ArcSource file{archive.Entry(i).name, {}};
        file.data.resize(static_cast<size_t>(archive.GetSize(file.name.c_str())));
        if (archive.Read(file.name.c_str(), file.data.data()) == nullptr) {
            // The entry is still added after a failed read, so the list keeps the archive's order
            // and count.
            ADD_FAILURE() << "cannot unpack " << file.name << " from " << path;
        }
        files.push_back(std::move(file));
    }
    return files;
}

}  // namespace

std::vector<ArcSource> BuildDemoDataFiles() {
    // Read once per process: if that read fails, later calls return the same incomplete list
    // without reporting a failure again. The return by value keeps a test's edits out of the
    // cache.
    static const std::vector<ArcSource> files = ReadArchive();
    return files;
}

bool WriteBuildDemoData(const std::filesystem::path& folder, const std::vector<ArcSource>& files,
                        std::string* error) {
    const ArcBuildResult archive = ArcBuild(files, ArcPacking::kStored);
    if (!archive.ok) {
        if (error) *error = archive.error;
        return false;
    }
    std::ofstream out(folder / kDemoDataArchive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(archive.bytes.data()),
              static_cast<std::streamsize>(archive.bytes.size()));
    out.close();
    // With an error code the copy reports failure instead of throwing, and both writes share the
    // check below.
    std::error_code failed;
    std::filesystem::copy_file(BuildFolder() / kDemoMusicArchive, folder / kDemoMusicArchive,
                               std::filesystem::copy_options::overwrite_existing, failed);
    if (!out || failed) {
        if (error) *error = "cannot write the demo data into " + folder.string();
        return false;
    }
    return true;
}
