#include "tools/lib/demo_data.h"

#include <string>

namespace {

ArcSource Text(std::string name, const std::string& text) {
    return {std::move(name), std::vector<uint8_t>(text.begin(), text.end())};
}

}  // namespace

std::vector<ArcSource> DemoDataFiles() {
    std::vector<ArcSource> files;
    // Only its presence is checked; its bytes are kept but not examined.
    files.push_back(Text("qelo_0001a.ver", "qelo demo data 0001a\n"));
    return files;
}
