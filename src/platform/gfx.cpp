/*
 * Keeps the part of the device that is independent of how drawing is done: sizing draws, building
 * a texture from an image in memory, and the current draw state. The setters pass through Change,
 * which stores a differing value in state_ and then calls the OnStateChange hook, so an override
 * sees the new value in place. The protected helpers update the same state_ when a derived device
 * resets, switches target or releases a texture.
 */
#include "platform/gfx.h"

#include "platform/gfx_image.h"

namespace plat {

// Lists use separate vertices for each primitive, while strips and fans share them: 10 triangles
// take 30 vertices as a list but 12 as a strip or fan.
int VertexCountFor(PrimitiveType type, int primitiveCount) {
    if (primitiveCount < 1) return 0;
    // Counts up to INT_MAX / 3 keep every product inside an int.
    if (primitiveCount > (1 << 28)) return 0;
    switch (type) {
        case PrimitiveType::PointList:
            return primitiveCount;
        case PrimitiveType::LineList:
            return primitiveCount * 2;
        case PrimitiveType::LineStrip:
            return primitiveCount + 1;
        case PrimitiveType::TriangleList:
            return primitiveCount * 3;
        case PrimitiveType::TriangleStrip:
        case PrimitiveType::TriangleFan:
            return primitiveCount + 2;
    }
    // Reached only by a value outside the enumerators; CheckedVertexCount turns this 0 into a
    // refused draw.
    return 0;
}

size_t VertexStride(VertexFormat format) {
    switch (format) {
        case VertexFormat::C:
            return sizeof(VertexC);
        case VertexFormat::D:
            return sizeof(VertexD);
        case VertexFormat::C3:
            return sizeof(VertexC3);
        case VertexFormat::T3:
            return sizeof(VertexT3);
    }
    return 0;
}

TextureId GfxDevice::CreateTextureFromImage(const void* data, size_t size, TextureUsage usage,
                                            int width, int height, const Rect* srcRect,
                                            ImageFilter filter) {
    int imageW = 0;
    int imageH = 0;
    if (!ImageSizeFromMemory(data, size, imageW, imageH)) return {};
    // One missing side replaces both, so a caller giving only a width gets the natural size, not a
    // proportional one.
    if (width <= 0 || height <= 0) {
        width = srcRect != nullptr ? srcRect->Width() : imageW;
        height = srcRect != nullptr ? srcRect->Height() : imageH;
    }
    const TextureId id = CreateTexture(width, height, usage);
    if (!id) return {};
    // The null destination means the whole texture, so the image still fills it if CreateTexture
    // clamped the size. On failure the new texture is released here, because the caller never
    // receives its id.
    if (!LoadImage(id, nullptr, data, size, srcRect, filter)) {
        ReleaseTexture(id);
        return {};
    }
    return id;
}

// The early return keeps redundant sets from reaching the hook. A NaN float never equals itself,
// so setting one notifies every time.
template <class T>
void GfxDevice::Change(T& field, const T& value) {
    if (field == value) return;
    field = value;
    OnStateChange();
}

void GfxDevice::SetBlendEnable(bool on) {
    Change(state_.states.blendEnable, on);
}

// Each field is compared and announced separately, so one call can fire the hook up to three
// times, the earlier ones with a mix of new and old factors.
void GfxDevice::SetBlendFunc(Blend src, Blend dst, BlendOp op) {
    Change(state_.states.srcBlend, src);
    Change(state_.states.dstBlend, dst);
    Change(state_.states.blendOp, op);
}

void GfxDevice::SetAlphaBlendFunc(Blend src, Blend dst, BlendOp op) {
    Change(state_.states.srcBlendAlpha, src);
    Change(state_.states.dstBlendAlpha, dst);
    Change(state_.states.blendOpAlpha, op);
}

void GfxDevice::SetAlphaTest(bool on) {
    Change(state_.states.alphaTest, on);
}

void GfxDevice::SetAlphaRef(uint8_t ref) {
    Change(state_.states.alphaRef, ref);
}

void GfxDevice::SetZEnable(bool on) {
    Change(state_.states.zEnable, on);
}

void GfxDevice::SetZWrite(bool on) {
    Change(state_.states.zWrite, on);
}

void GfxDevice::SetZFunc(CmpFunc func) {
    Change(state_.states.zFunc, func);
}

void GfxDevice::SetFogEnable(bool on) {
    Change(state_.states.fogEnable, on);
}

void GfxDevice::SetFog(uint32_t color, float start, float end) {
    Change(state_.states.fogColor, color);
    Change(state_.states.fogStart, start);
    Change(state_.states.fogEnd, end);
}

void GfxDevice::SetStageMode(StageMode mode) {
    Change(state_.states.stageMode, mode);
}

void GfxDevice::SetTextureFactor(uint32_t argb) {
    Change(state_.states.textureFactor, argb);
}

void GfxDevice::SetFilter(TexFilter filter) {
    Change(state_.states.filter, filter);
}

void GfxDevice::SetAddressU(TexAddress address) {
    Change(state_.states.addressU, address);
}

void GfxDevice::SetAddressV(TexAddress address) {
    Change(state_.states.addressV, address);
}

void GfxDevice::SetTexture(TextureId id) {
    Change(state_.texture, id);
}

void GfxDevice::SetTransform(TransformKind kind, const Matrix& m) {
    Change(state_.transforms[static_cast<int>(kind)], m);
}

void GfxDevice::SetViewport(const Viewport& viewport) {
    Change(state_.viewport, viewport);
}

// Notifies once without comparing, even if the state already held the defaults. The fresh
// DrawState also unbinds the texture and selects the back buffer.
void GfxDevice::RestoreDefaultState(int backBufferWidth, int backBufferHeight) {
    state_ = DrawState{};
    state_.viewport = {0, 0, backBufferWidth, backBufferHeight, 0.0f, 1.0f};
    OnStateChange();
}

void GfxDevice::TargetChanged(TextureId target, int width, int height) {
    Change(state_.target, target);
    Change(state_.viewport, Viewport{0, 0, width, height, 0.0f, 1.0f});
}

// A texture can be bound in both roles, so the two are tested independently. The result tells the
// caller that the target moved and its own target binding must follow.
bool GfxDevice::ForgetTexture(TextureId id) {
    if (state_.texture == id) SetTexture({});
    if (state_.target != id) return false;
    TargetChanged(kBackBuffer, BackBufferWidth(), BackBufferHeight());
    return true;
}

// Surplus vertices are accepted: a strip of 2 triangles needs 4, so 6 supplied return 4 and 3
// supplied return 0.
int GfxDevice::CheckedVertexCount(PrimitiveType type, int primitiveCount, const void* vertices,
                                  size_t vertexCount) {
    const int needed = VertexCountFor(type, primitiveCount);
    if (needed == 0 || vertices == nullptr || static_cast<size_t>(needed) > vertexCount) return 0;
    return needed;
}

}  // namespace plat
