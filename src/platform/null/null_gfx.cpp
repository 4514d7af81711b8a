/*
 * Keeps the back buffer, depth values and textures in ordinary memory and really carries out
 * clears, copies, image loads and readbacks on them, while draws are only recorded. An empty
 * texture id stands for the back buffer wherever a surface is looked up; other ids go through the
 * texture map. Public flags make chosen calls fail, and public counters and records show what was
 * asked of the device.
 */
#include "platform/null/null_gfx.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx_image.h"

namespace plat {

NullDevice::NullDevice(const PresentParams& params) : params_(params) {
    backBuffer_.Reset(params_.backBufferWidth, params_.backBufferHeight);
    depth_.assign(backBuffer_.pixels.size(), 1.0f);
    RestoreDefaultState(params_.backBufferWidth, params_.backBufferHeight);
    // Zeroed after the defaults are set, so the count starts from nothing for the caller.
    stateChanges = 0;
}

bool NullDevice::Reset(const PresentParams& params) {
    ++resets;
    // A refused reset is still counted but leaves the parameters, device state and buffers as they
    // were.
    if (failResets) return false;
    params_ = params;
    state = DeviceState::Ok;
    backBuffer_.Reset(params_.backBufferWidth, params_.backBufferHeight);
    depth_.assign(backBuffer_.pixels.size(), 1.0f);
    RestoreDefaultState(params_.backBufferWidth, params_.backBufferHeight);
    return true;
}

bool NullDevice::Present() {
    ++presents;
    if (failNextPresent) {
        // The flag works once: the next present succeeds again unless it is set anew.
        failNextPresent = false;
        return false;
    }
    return true;
}

TextureId NullDevice::CreateTexture(int width, int height, TextureUsage usage) {
    if (failTextureCreation || width < 1 || height < 1) return {};
    // The counter moves on with each creation, so releasing a texture does not free its id for the
    // next one.
    const TextureId id{nextId_++};
    Texture& t = textures_[id.value];
    t.usage = usage;
    // Oversized requests are cut per side instead of failing: with a limit of 2048, 4096 x 100
    // becomes 2048 x 100. GetTextureDesc reports the cut size.
    t.pixels.Reset(std::min(width, maxTextureSize), std::min(height, maxTextureSize));
    return id;
}

void NullDevice::ReleaseTexture(TextureId id) {
    // An unknown id ends here, so ForgetTexture runs only for a texture that was really removed.
    if (textures_.erase(id.value) == 0) return;
    ForgetTexture(id);
}

bool NullDevice::GetTextureDesc(TextureId id, TextureDesc& out) const {
    const Texture* t = Find(id);
    if (t == nullptr) return false;
    out = {t->pixels.width, t->pixels.height, t->usage};
    return true;
}

bool NullDevice::LockRect(TextureId id, const Rect* rect, LockedRect& out) {
    Texture* t = FindMutable(id);
    // One lock at a time per texture; LoadImage is refused too until UnlockRect clears the flag.
    if (t == nullptr || t->locked) return false;
    const Rect r = rect != nullptr ? *rect : Rect{0, 0, t->pixels.width, t->pixels.height};
    if (!RectInside(r, t->pixels.width, t->pixels.height)) return false;
    t->locked = true;
    t->lockRect = r;
    // This points straight into the texture's pixels, so writes take effect at once and unlocking
    // has nothing to copy back.
    out.bits = reinterpret_cast<uint8_t*>(t->pixels.Row(r.top) + r.left);
    // The pitch is in bytes and spans the whole texture row even for a partial rectangle: a
    // 64-pixel-wide texture gives 256.
    out.pitch = t->pixels.width * 4;
    return true;
}

void NullDevice::UnlockRect(TextureId id) {
    if (Texture* t = FindMutable(id)) t->locked = false;
}

bool NullDevice::LoadImage(TextureId id, const Rect* dstRect, const void* data, size_t size,
                           const Rect* srcRect, ImageFilter filter) {
    Texture* t = FindMutable(id);
    if (t == nullptr || t->locked) return false;
    Image& pixels = t->pixels;
    const Rect d = dstRect != nullptr ? *dstRect : Rect{0, 0, pixels.width, pixels.height};
    if (!RectInside(d, pixels.width, pixels.height)) return false;
    Image image;
    // Decoding goes into a separate image, so a bad file or source rectangle leaves the texture's
    // pixels untouched.
    if (!DecodeImage(data, size, image)) return false;
    const Rect s = srcRect != nullptr ? *srcRect : Rect{0, 0, image.width, image.height};
    if (!RectInside(s, image.width, image.height)) return false;
    // The row distance here is the full texture width in pixels, not the byte pitch that LockRect
    // gives out.
    FitImage(image, s, filter, pixels.Row(d.top) + d.left, pixels.width, d.Width(), d.Height());
    return true;
}

bool NullDevice::StretchRect(TextureId src, const Rect* srcRect, TextureId dst,
                             const Rect* dstRect) {
    // Source and destination must differ; this also turns down the back buffer copied onto itself.
    if (src == dst) return false;
    const Image* from = Surface(src);
    Image* to = Surface(dst);
    if (from == nullptr || to == nullptr) return false;
    const Rect s = srcRect != nullptr ? *srcRect : Rect{0, 0, from->width, from->height};
    const Rect d = dstRect != nullptr ? *dstRect : Rect{0, 0, to->width, to->height};
    if (!RectInside(s, from->width, from->height) || !RectInside(d, to->width, to->height)) {
        return false;
    }
    StretchPoint(*from, s, *to, d);
    return true;
}

bool NullDevice::SetRenderTarget(TextureId target) {
    if (!target) {
        TargetChanged(kBackBuffer, params_.backBufferWidth, params_.backBufferHeight);
        return true;
    }
    const Texture* t = Find(target);
    // A refused target leaves the current one in place.
    if (t == nullptr || t->usage != TextureUsage::RenderTarget) return false;
    TargetChanged(target, t->pixels.width, t->pixels.height);
    return true;
}

void NullDevice::Clear(uint32_t flags, uint32_t argb, float z, std::span<const Rect> rects) {
    ++clears;
    lastClear = argb;
    Image* target = Surface(RenderTarget());
    // The current target may have no surface; the call has been counted by then, but no pixels
    // change.
    if (target == nullptr) return;
    const Viewport& vp = State().viewport;
    // Clearing is limited to the part of the viewport that lies on the target, whether or not
    // rectangles are given.
    const Rect area = Intersect({vp.x, vp.y, vp.x + vp.width, vp.y + vp.height},
                                {0, 0, target->width, target->height});
    // Like the GL device, a target larger than the depth buffer has none.
    const bool hasDepth =
        target->width <= params_.backBufferWidth && target->height <= params_.backBufferHeight;
    const auto clearRect = [&](const Rect& r) {
        if (r.Empty()) return;
        if (flags & kClearTarget) FillRect(*target, r, argb);
        // Depth rows are always one back buffer width apart, even for a narrower target: with a
        // 640-wide back buffer, row 2 starts at index 1280.
        if ((flags & kClearZBuffer) && hasDepth)
            FillBlock(depth_.data(), static_cast<size_t>(params_.backBufferWidth), r, z);
    };
    if (rects.empty()) {
        clearRect(area);
    } else {
        for (const Rect& r : rects) clearRect(Intersect(r, area));
    }
}

bool NullDevice::ReadBack(TextureId target, Image& out) {
    const Image* surface = Surface(target);
    if (surface == nullptr) return false;
    if (target) {
        // Surface has already found this id, so the lookup cannot come back null.
        const Texture* t = Find(target);
        if (t->usage != TextureUsage::RenderTarget) return false;
    }
    out = *surface;
    return true;
}

bool NullDevice::DrawPrimitiveUP(PrimitiveType type, int primitiveCount, VertexFormat format,
                                 const void* vertices, size_t vertexCount) {
    const int count = CheckedVertexCount(type, primitiveCount, vertices, vertexCount);
    // A zero count refuses the draw before a record is added.
    if (count == 0) return false;
    DrawRecord& record = draws.emplace_back();
    record.type = type;
    record.primitiveCount = primitiveCount;
    record.format = format;
    record.vertexCount = count;
    // The state is stored with each draw, so later state changes do not alter earlier records.
    record.state = State();
    const auto* bytes = static_cast<const std::byte*>(vertices);
    // Copies the bytes of just the counted vertices, so the caller's array need not outlive the
    // call.
    record.vertices.assign(bytes, bytes + count * VertexStride(format));
    return true;
}

const NullDevice::Texture* NullDevice::Find(TextureId id) const {
    const auto it = textures_.find(id.value);
    return it == textures_.end() ? nullptr : &it->second;
}

NullDevice::Texture* NullDevice::FindMutable(TextureId id) {
    const auto it = textures_.find(id.value);
    return it == textures_.end() ? nullptr : &it->second;
}

// The pointer leads into the device's own storage and is no longer valid once that texture is
// released.
Image* NullDevice::Surface(TextureId id) {
    if (!id) return &backBuffer_;
    Texture* t = FindMutable(id);
    return t == nullptr ? nullptr : &t->pixels;
}

}  // namespace plat
