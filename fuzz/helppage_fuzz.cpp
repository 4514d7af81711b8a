// Any bytes as a manual page: the picture goes into the page texture or the
// page stays empty, without touching memory out of bounds.
#include <cstdint>
#include <memory>

#include "core/mother.h"
#include "menu/manual.h"
#include "platform/null/null_gfx.h"
#include "sprite/sprtlib.h"

namespace {

// One manager and one page texture for every input; a small texture limit
// keeps each input cheap whatever size it declares.
SprtGroupTexInf& PageTexture() {
    static SprtGroupTexInf* texture = [] {
        plat::PresentParams params;
        params.backBufferWidth = 64;
        params.backBufferHeight = 48;
        auto device = std::make_unique<plat::NullDevice>(params);
        device->maxTextureSize = 256;
        plat::NullDevice* raw = device.get();
        g_mother.device = std::move(device);
        g_sprtCtrl = new SprtCtrlInf();
        auto* t = new SprtGroupTexInf();
        t->texture = raw->CreateTexture(128, 128, plat::TextureUsage::Managed);
        return t;
    }();
    return *texture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    helpShowPicture(&PageTexture(), data, static_cast<int>(size));
    return 0;
}
