// Writes the demo data archive into a folder: qelo-demodata FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pack/ArcWriter.h"
#include "tools/lib/demo_data.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qelo-demodata FOLDER\n");
        return 1;
    }
    ArcBuildResult archive = ArcBuild(DemoDataFiles());
    if (!archive.ok) {
        std::fprintf(stderr, "qelo-demodata: %s\n", archive.error.c_str());
        return 1;
    }
    std::filesystem::path out = std::filesystem::path(argv[1]) / "qelotr.dat";
    std::filesystem::path temp = out;
    temp += ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(archive.bytes.data()),
                   static_cast<std::streamsize>(archive.bytes.size()));
        if (!file) {
            std::fprintf(stderr, "qelo-demodata: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    std::filesystem::rename(temp, out);
    return 0;
}
