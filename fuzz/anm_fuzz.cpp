// Any bytes as an animation file: loading must refuse it cleanly or build it
// without touching memory out of bounds; a built file then has a sprite made
// from each of its scripts, and the sprites run for a few frames.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/mother.h"
#include "pack/arc_mngr.h"
#include "pack/arc_writer.h"
#include "platform/null/null_gfx.h"
#include "sprite/sprtlib.h"

namespace {

constexpr int kSlot = 3;
constexpr int kMaxScripts = 64;
constexpr int kFrames = 4;

const std::string& ArchivePath() {
    static const std::string path = "/tmp/qelo-anm-fuzz-" + std::to_string(getpid()) + ".dat";
    return path;
}

bool WriteArchive(const uint8_t* data, size_t size) {
    const ArcBuildResult archive =
        ArcBuild({{"fuzz.anm", std::vector<uint8_t>(data, data + size)}});
    if (!archive.ok) return false;
    FILE* f = std::fopen(ArchivePath().c_str(), "wb");
    if (!f) return false;
    const bool ok =
        std::fwrite(archive.bytes.data(), 1, archive.bytes.size(), f) == archive.bytes.size();
    return std::fclose(f) == 0 && ok;
}

// One manager for every input (its pool is large); small textures keep each
// input cheap whatever sizes it declares.
SprtCtrlInf& Manager() {
    static SprtCtrlInf* manager = [] {
        plat::PresentParams params;
        params.backBufferWidth = 64;
        params.backBufferHeight = 48;
        auto device = std::make_unique<plat::NullDevice>(params);
        device->maxTextureSize = 256;
        g_mother.device = std::move(device);
        auto* m = new SprtCtrlInf();
        g_sprtCtrl = m;
        return m;
    }();
    return *manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SprtCtrlInf& manager = Manager();
    if (WriteArchive(data, size) && g_arcMngr.Open(ArchivePath().c_str())) {
        if (SprtGroupInf* group = preloadAnimAsync(kSlot, "fuzz.anm")) {
            // One entry per tick; at most 256 entries.
            for (int tick = 0; tick <= 257 && !manager.IsAnimLoadDone(); ++tick) {
                manager.postloadAnimTick();
            }
            if (group->IsReady()) {
                for (int j = 0; j < group->scriptCount && j < kMaxScripts; ++j) {
                    group->CreateSprt(nullptr, nullptr, j, -1);
                }
                for (int frame = 0; frame < kFrames; ++frame) {
                    manager.UpdateOverlayList();
                    manager.UpdateMainList();
                }
            }
        }
        manager.ReleaseAnim(kSlot);
        manager.FreeAll();
        g_arcMngr.Close();
    }
    std::remove(ArchivePath().c_str());
    return 0;
}
