// A graphics device for tests: textures and the back buffer are CPU pixels,
// clears and copies change them, draws are recorded instead of rasterised,
// and it keeps counts of what it is asked.
#pragma once

#include <cstddef>
#include <cstring>
#include <map>
#include <vector>

#include "platform/gfx.h"

namespace plat {

class NullDevice : public GfxDevice {
  public:
    struct Texture {
        TextureUsage usage = TextureUsage::Managed;
        Image pixels;
        bool locked = false;
        Rect lockRect;
    };

    struct DrawRecord {
        PrimitiveType type = PrimitiveType::TriangleList;
        int primitiveCount = 0;
        VertexFormat format = VertexFormat::C;
        int vertexCount = 0;
        DrawState state;
        std::vector<std::byte> vertices;  // the vertices the draw used

        template <class V>
        V Vertex(int i) const {
            V v;
            std::memcpy(&v, vertices.data() + static_cast<size_t>(i) * sizeof(V), sizeof(V));
            return v;
        }
    };

    explicit NullDevice(const PresentParams& params);

    DeviceState TestCooperativeLevel() override { return state; }
    bool Reset(const PresentParams& params) override;
    const PresentParams& Params() const override { return params_; }
    int MaxTextureSize() const override { return maxTextureSize; }
    void BeginScene() override {
        ++beginScenes;
        inScene = true;
    }
    void EndScene() override {
        ++endScenes;
        inScene = false;
    }
    bool Present() override;
    bool InVerticalBlank() override { return true; }

    TextureId CreateTexture(int width, int height, TextureUsage usage) override;
    void ReleaseTexture(TextureId id) override;
    bool GetTextureDesc(TextureId id, TextureDesc& out) const override;
    bool LockRect(TextureId id, const Rect* rect, LockedRect& out) override;
    void UnlockRect(TextureId id) override;
    bool LoadImage(TextureId id, const Rect* dstRect, const void* data, size_t size,
                   const Rect* srcRect, ImageFilter filter) override;
    bool StretchRect(TextureId src, const Rect* srcRect, TextureId dst,
                     const Rect* dstRect) override;

    bool SetRenderTarget(TextureId target) override;
    using GfxDevice::Clear;
    void Clear(uint32_t flags, uint32_t argb, float z, std::span<const Rect> rects) override;
    bool ReadBack(TextureId target, Image& out) override;

    bool DrawPrimitiveUP(PrimitiveType type, int primitiveCount, VertexFormat format,
                         const void* vertices, size_t vertexCount) override;

    // The texture's record, or null.
    const Texture* Find(TextureId id) const;
    size_t TextureCount() const { return textures_.size(); }
    // Colour of the back buffer, and depth shared by every target (its size).
    const Image& BackBuffer() const { return backBuffer_; }
    float Depth(int x, int y) const {
        return depth_[static_cast<size_t>(y) * params_.backBufferWidth + x];
    }

    DeviceState state = DeviceState::Ok;
    bool failNextPresent = false;
    bool failResets = false;
    bool failTextureCreation = false;
    int maxTextureSize = 4096;
    bool inScene = false;
    int beginScenes = 0;
    int endScenes = 0;
    int clears = 0;
    uint32_t lastClear = 0;
    int presents = 0;
    int resets = 0;
    // States that changed value (render, sampler, texture, transform, viewport,
    // target).
    int stateChanges = 0;
    std::vector<DrawRecord> draws;

  protected:
    void OnStateChange() override { ++stateChanges; }

  private:
    Texture* FindMutable(TextureId id);
    // Pixels of the back buffer or a texture; null for an unknown id.
    Image* Surface(TextureId id);

    PresentParams params_;
    Image backBuffer_;
    std::vector<float> depth_;
    std::map<uint32_t, Texture> textures_;
    uint32_t nextId_ = 1;
};

}  // namespace plat
