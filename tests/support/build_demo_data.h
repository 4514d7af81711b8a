// The demo data as this build made it (the archives beside the program):
// read back instead of painted again, which costs a test that needs the
// whole set seconds under the sanitizers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pack/arc_writer.h"

// Every file of the build's data archive, in its order.
std::vector<ArcSource> BuildDemoDataFiles();

// Writes the data archive of `files` (stored, unpacked) and a copy of the
// build's music archive into the folder, as the program finds them beside
// it. False with the reason in `error` when either cannot be written.
bool WriteBuildDemoData(const std::filesystem::path& folder, const std::vector<ArcSource>& files,
                        std::string* error);
