// Render states of sprites: blend modes, texture filter and addressing, and the
// texture-stage combination, each cached so that equal states cost no device
// call and break no quad run.
#include <cstdint>

#include "core/mother.h"
#include "sprite/sprtlib.h"

namespace {

using plat::Blend;
using plat::BlendOp;

struct BlendRow {
    Blend src;
    Blend dst;
    BlendOp op;
};

// Colour blending of modes 0..9; alpha always takes the source's.
constexpr BlendRow kBlendModes[10] = {
    {Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add},      // 0 alpha blending
    {Blend::SrcAlpha, Blend::One, BlendOp::Add},              // 1 additive
    {Blend::SrcAlpha, Blend::One, BlendOp::RevSubtract},      // 2 subtractive
    {Blend::One, Blend::Zero, BlendOp::Add},                  // 3 replace
    {Blend::InvDestColor, Blend::InvSrcColor, BlendOp::Add},  // 4 exclusion
    {Blend::DestColor, Blend::Zero, BlendOp::Add},            // 5 multiply
    {Blend::InvSrcColor, Blend::InvSrcAlpha, BlendOp::Add},   // 6
    {Blend::DestAlpha, Blend::InvDestAlpha, BlendOp::Add},    // 7 masked by the target's alpha
    {Blend::SrcAlpha, Blend::One, BlendOp::Min},              // 8 minimum
    {Blend::SrcAlpha, Blend::One, BlendOp::Max},              // 9 maximum
};

constexpr int kReplaceMode = 3;
constexpr int kAddressLeave = 3;

constexpr plat::TexAddress kAddress[3] = {plat::TexAddress::Wrap, plat::TexAddress::Clamp,
                                          plat::TexAddress::Mirror};

}  // namespace

void SprtCtrlInf::SetSprtStates(const SprtInf* s) {
    plat::GfxDevice* dev = g_mother.device.get();
    const int blend = s->blendMode;
    if (blend != blendCache) {
        Flush();
        blendCache = blend;
        if (dev != nullptr) {
            // Unknown modes blend as mode 0 but stay cached as themselves.
            const BlendRow& row = kBlendModes[blend <= 9 ? blend : 0];
            dev->SetAlphaTest(blend != kReplaceMode);
            dev->SetAlphaBlendFunc(Blend::One, Blend::Zero, BlendOp::Add);
            dev->SetBlendFunc(row.src, row.dst, row.op);
        }
    }
    const int filter = s->Filter();
    if (filter != filterCache) {
        Flush();
        filterCache = filter;
        if (dev != nullptr)
            dev->SetFilter(filter != 0 ? plat::TexFilter::Point : plat::TexFilter::Linear);
    }
    const int addressU = s->AddressU();
    if (addressU != addressUCache) {
        Flush();
        addressUCache = addressU;
        if (dev != nullptr && addressU != kAddressLeave) dev->SetAddressU(kAddress[addressU]);
    }
    const int addressV = s->AddressV();
    if (addressV != addressVCache) {
        Flush();
        addressVCache = addressV;
        if (dev != nullptr && addressV != kAddressLeave) dev->SetAddressV(kAddress[addressV]);
    }
    ++counters[2];
}

void SprtCtrlInf::SetTexStageMode(int mode) {
    const auto cached = static_cast<uint8_t>(mode);
    if (cached == stageModeCache) return;
    Flush();
    if (plat::GfxDevice* dev = g_mother.device.get())
        dev->SetStageMode(plat::StageModeFromIndex(mode));
    stageModeCache = cached;
}

void SprtCtrlInf::ForgetDeviceStates() {
    InvalidateStateCacheA();
    InvalidateStateByte();
    InvalidateVertexFormatCache();
    InvalidateTextureCache();
    InvalidateTransformCache();
    // No forcing value here: back to what a fresh device holds.
    filterCache = 0;
    addressUCache = 0;
    addressVCache = 0;
    // Whatever the device holds now, so the next different factor is set.
    const plat::GfxDevice* dev = g_mother.device.get();
    textureFactorCache = dev != nullptr ? dev->State().states.textureFactor : 0xffffffffu;
}
