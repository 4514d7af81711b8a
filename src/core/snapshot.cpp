// Screenshots: the snapshot key picks the next free file name, the back buffer
// is captured on the main thread, and the snapshot thread writes the logical
// screen out of it as a PNG file.
#include <stb_image_write.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "core/filectrl.h"
#include "core/frametrace.h"
#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "core/pad.h"
#include "platform/paths.h"
#include "sprite/sprtlib.h"

namespace {

constexpr int kMaxSnapshots = 10000;

// The logical screen (width x height at (x, y)) cut out of a captured back
// buffer. Parts of it outside the capture (a desktop smaller than the
// logical screen puts the offset below 0) stay black.
struct SnapshotJob {
    std::string path;
    plat::Image capture;
    int x = 0, y = 0;
    int width = 0, height = 0;
};

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

void WriteSnapshot(const SnapshotJob& job) {
    if (job.width <= 0 || job.height <= 0) return;
    std::vector<uint8_t> rgb(static_cast<size_t>(job.width) * job.height * 3, 0);
    const plat::Image& capture = job.capture;
    for (int row = 0; row < job.height; ++row) {
        const int sy = job.y + row;
        if (sy < 0 || sy >= capture.height) continue;
        const uint32_t* src = capture.Row(sy);
        uint8_t* dst = rgb.data() + static_cast<size_t>(row) * job.width * 3;
        for (int col = 0; col < job.width; ++col) {
            const int sx = job.x + col;
            if (sx < 0 || sx >= capture.width) continue;
            const uint32_t argb = src[sx];
            dst[col * 3 + 0] = static_cast<uint8_t>(argb >> 16);
            dst[col * 3 + 1] = static_cast<uint8_t>(argb >> 8);
            dst[col * 3 + 2] = static_cast<uint8_t>(argb);
        }
    }
    std::vector<uint8_t> png;
    if (stbi_write_png_to_func(&AppendBytes, &png, job.width, job.height, 3, rgb.data(),
                               job.width * 3) == 0) {
        return;
    }
    // The write holds the file lock like every file access.
    fileSave(job.path.c_str(), png.data(), static_cast<int>(png.size()));
}

}  // namespace

std::string snapshotNextPath(const std::string& folder) {
    for (int i = 0; i < kMaxSnapshots; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "qelo_%.3d.png", i);
        std::string path = plat::JoinPath(folder, name);
        if (!fileExists(path.c_str())) return path;
    }
    return {};
}

int snapShotScreen(const char* path) {
    MotherInf& mother = g_mother;
    mother.snapshotThread.StopAndJoin();
    if (!mother.device) return -1;
    plat::GfxDevice& device = *mother.device;
    mother.snapshotPath = path;
    switch (device.BackBufferFormat()) {
        case plat::PixelFormat::A8R8G8B8:
        case plat::PixelFormat::X8R8G8B8: {
            SnapshotJob job;
            if (!device.ReadBack(plat::kBackBuffer, job.capture)) return -1;
            job.path = path;
            // The frame, where the back buffer has it.
            const ScreenSpace space = ScreenSpace::Current();
            job.x = space.OffsetX();
            job.y = space.OffsetY();
            job.width = space.FrameWidth();
            job.height = space.FrameHeight();
            mother.snapshotThread.Start([job = std::move(job)] { WriteSnapshot(job); });
            break;
        }
        case plat::PixelFormat::R5G6B5:
            g_log.Printf("16bit は取り込めない\r\n");
            break;
        default:
            g_log.Printf("error : snapShotScreen\n");
            return 1;
    }
    return 0;
}

void AppInf::CheckSnapshotKey() {
    if (g_sprtCtrl != nullptr) {
        for (SprtCopyRequest& request : g_sprtCtrl->copyRequests) {
            if (request.slot < 0) continue;
            g_sprtCtrl->CopySurfaceToTexture(request);
            request.slot = -1;
        }
    }
    uint32_t pressed = g_inputState[InputInf::kRecordPlayer1]->pressed;
    if (g_inputTask != nullptr) pressed |= g_inputTask->TakePressesSinceLastTaken();
    if ((pressed & kButtonSnapshot) == 0) return;
    // The previous screenshot is written first, so that its name counts as taken.
    g_mother.snapshotThread.StopAndJoin();
    const std::string folder = plat::JoinPath(dataFolder, "snapshot");
    plat::MakeDir(folder);
    const std::string path = snapshotNextPath(folder);
    if (!path.empty() && snapShotScreen(path.c_str()) == 0) frameTraceSnapshot();
}
