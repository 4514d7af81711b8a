// Writes the demo data archive and the music archive into a folder:
// qelo-demodata FOLDER
#include <cstdio>
#include <string>

#include "tools/demo/demo_data.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qelo-demodata FOLDER\n");
        return 1;
    }
    std::string error;
    if (!WriteDemoData(argv[1], DemoDataFiles(), &error)) {
        std::fprintf(stderr, "qelo-demodata: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
