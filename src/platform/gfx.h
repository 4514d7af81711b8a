// The graphics device: the stand-in for the Direct3D device the game draws
// with. Its conventions are Direct3D's: colours are ARGB words (blue in the low
// byte), pixel rows run top-down, pixel centres lie on integer coordinates and
// matrices take row vectors (see gfx_math.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gfx_math.h"

namespace plat {

enum class PixelFormat { Unknown, X8R8G8B8, A8R8G8B8, R5G6B5 };

enum class PresentInterval { One, Immediate };

struct PresentParams {
    int backBufferWidth = 640;
    int backBufferHeight = 480;
    PixelFormat backBufferFormat = PixelFormat::A8R8G8B8;
    bool windowed = true;
    PresentInterval interval = PresentInterval::One;
};

enum class DeviceState { Ok, Lost, NotReset };

// Pixel rectangle, right and bottom exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The overlap of two rectangles; empty when they do not meet.
Rect Intersect(const Rect& a, const Rect& b);

// 32-bit A8R8G8B8 pixels, rows top-down without padding.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    void Reset(int w, int h, uint32_t fill = 0);
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
    const uint32_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
};

// A texture handle. Ids are never reused, so a released one stays invalid.
struct TextureId {
    uint32_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend bool operator==(TextureId, TextureId) = default;
};

// Where a render target or a copy source is the back buffer.
inline constexpr TextureId kBackBuffer{};

enum class TextureUsage : uint8_t { Managed, Dynamic, RenderTarget };

struct TextureDesc {
    int width = 0;
    int height = 0;
    TextureUsage usage = TextureUsage::Managed;
};

// A locked area: pitch is in bytes, every pixel an A8R8G8B8 word.
struct LockedRect {
    uint8_t* bits = nullptr;
    int pitch = 0;

    uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(bits + y * pitch); }
};

// How an image is fitted into a destination rectangle of another size.
enum class ImageFilter : uint8_t {
    None,    // no scaling: copied from the top-left, the rest transparent black
    Point,   // nearest pixel
    Linear,  // triangle filter
};

enum ClearFlag : uint32_t { kClearTarget = 1, kClearZBuffer = 2 };

// In target pixels from the top-left. Pre-transformed vertices are clipped to
// it; transformed ones are also mapped onto it, their depth onto minZ..maxZ.
struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};

// A point through world x view x projection onto the viewport (Project in
// gfx_math.h).
inline Vec3 Project(const Vec3& p, const Matrix& worldViewProj, const Viewport& vp) {
    return Project(p, worldViewProj, static_cast<float>(vp.x), static_cast<float>(vp.y),
                   static_cast<float>(vp.width), static_cast<float>(vp.height), vp.minZ, vp.maxZ);
}

enum class Blend : uint8_t {
    Zero,
    One,
    SrcColor,
    InvSrcColor,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColor,
    InvDestColor,
};

// Min and Max ignore the blend factors.
enum class BlendOp : uint8_t { Add, Subtract, RevSubtract, Min, Max };

enum class CmpFunc : uint8_t {
    Never,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always
};

enum class TexFilter : uint8_t { Point, Linear };

enum class TexAddress : uint8_t { Wrap, Mirror, Clamp };

// How texture stage 0 combines the texture with the vertex colour.
enum class StageMode : uint8_t {
    Modulate = 0,             // texture x vertex colour
    ModulateFactor = 1,       // texture x texture factor
    Diffuse = 2,              // vertex colour alone
    ModulateVertexAlpha = 3,  // colour texture x vertex colour, alpha of the vertex
};

// The game's stage numbers 0..3; any other number acts as 0.
constexpr StageMode StageModeFromIndex(int mode) {
    return mode >= 0 && mode <= 3 ? static_cast<StageMode>(mode) : StageMode::Modulate;
}

// Render and sampler states. The initial values are the game's default states,
// which the device holds after creation and after every reset. Alpha always
// blends with its own factors; cull is always none and lighting always off.
struct RenderStates {
    bool blendEnable = true;
    Blend srcBlend = Blend::SrcAlpha;
    Blend dstBlend = Blend::InvSrcAlpha;
    BlendOp blendOp = BlendOp::Add;
    Blend srcBlendAlpha = Blend::One;
    Blend dstBlendAlpha = Blend::Zero;
    BlendOp blendOpAlpha = BlendOp::Add;
    // A pixel is kept when its 8-bit alpha is at least the reference.
    bool alphaTest = true;
    uint8_t alphaRef = 1;
    bool zEnable = true;
    bool zWrite = true;
    CmpFunc zFunc = CmpFunc::Always;
    // Linear fog by view-space depth, on transformed vertices only.
    bool fogEnable = true;
    uint32_t fogColor = 0xffa0a0a0;
    float fogStart = 1000.0f;
    float fogEnd = 5000.0f;
    StageMode stageMode = StageMode::ModulateFactor;
    uint32_t textureFactor = 0xffffffff;
    TexFilter filter = TexFilter::Linear;
    TexAddress addressU = TexAddress::Wrap;
    TexAddress addressV = TexAddress::Wrap;

    friend bool operator==(const RenderStates&, const RenderStates&) = default;
};

enum class TransformKind : uint8_t { World, View, Projection, Texture };
inline constexpr int kTransformKinds = 4;

// Everything a draw depends on.
struct DrawState {
    RenderStates states;
    TextureId texture;  // none: texture reads give opaque white
    TextureId target;   // kBackBuffer or a render-target texture
    Viewport viewport;
    Matrix transforms[kTransformKinds] = {Matrix::Identity(), Matrix::Identity(),
                                          Matrix::Identity(), Matrix::Identity()};

    const Matrix& Transform(TransformKind kind) const { return transforms[static_cast<int>(kind)]; }
};

enum class PrimitiveType : uint8_t {
    PointList,
    LineList,
    LineStrip,
    TriangleList,
    TriangleStrip,
    TriangleFan,
};

// Vertices the primitive count stands for; 0 when the count is below 1.
int VertexCountFor(PrimitiveType type, int primitiveCount);

// Vertex layouts. Pre-transformed positions (C, D) are target pixels with
// depth 0..1 and rhw = 1/w; transformed ones (C3, T3) pass through
// world x view x projection and the viewport. The texture transform applies to
// the coordinates of transformed vertices as (u, v, 1, 0) x M.
enum class VertexFormat : uint8_t { C, D, C3, T3 };

struct VertexC {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

struct VertexD {
    float x, y, z, rhw;
    uint32_t color;
};

struct VertexC3 {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// No colour: it reads as opaque white.
struct VertexT3 {
    float x, y, z;
    float u, v;
};

static_assert(sizeof(VertexC) == 28 && sizeof(VertexD) == 20);
static_assert(sizeof(VertexC3) == 24 && sizeof(VertexT3) == 20);

size_t VertexStride(VertexFormat format);

template <class V>
struct VertexFormatOf;
template <>
struct VertexFormatOf<VertexC> {
    static constexpr VertexFormat value = VertexFormat::C;
};
template <>
struct VertexFormatOf<VertexD> {
    static constexpr VertexFormat value = VertexFormat::D;
};
template <>
struct VertexFormatOf<VertexC3> {
    static constexpr VertexFormat value = VertexFormat::C3;
};
template <>
struct VertexFormatOf<VertexT3> {
    static constexpr VertexFormat value = VertexFormat::T3;
};

// A device lives on the thread that made it; it is used from that thread only.
class GfxDevice {
  public:
    GfxDevice() = default;
    virtual ~GfxDevice() = default;
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // --- Lifecycle -------------------------------------------------------

    virtual DeviceState TestCooperativeLevel() = 0;
    // Resizes the back buffer and restores the default states, the back buffer
    // as render target, a full viewport, identity transforms and no texture.
    // Textures survive.
    virtual bool Reset(const PresentParams& params) = 0;
    virtual const PresentParams& Params() const = 0;
    int BackBufferWidth() const { return Params().backBufferWidth; }
    int BackBufferHeight() const { return Params().backBufferHeight; }
    PixelFormat BackBufferFormat() const { return Params().backBufferFormat; }
    // Largest texture width and height.
    virtual int MaxTextureSize() const = 0;
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    // Shows the back buffer; false when the device needs a reset.
    virtual bool Present() = 0;
    // True while the display is in its vertical blank, and when the raster
    // status is unavailable (so a wait for the blank ends at once).
    virtual bool InVerticalBlank() = 0;

    // --- Textures (always A8R8G8B8, one level) ---------------------------

    // A size above the maximum is clamped to it (TextureDesc tells the real
    // size); none when a side is below 1 or the texture cannot be made. The
    // content starts transparent black.
    virtual TextureId CreateTexture(int width, int height, TextureUsage usage) = 0;
    // Unbinds it where it is the texture or the render target.
    virtual void ReleaseTexture(TextureId id) = 0;
    virtual bool GetTextureDesc(TextureId id, TextureDesc& out) const = 0;
    // Read-modify-write access to a rectangle (null: the whole texture) until
    // UnlockRect. Fails when the rectangle is empty or not inside the texture,
    // or when the texture is locked already.
    virtual bool LockRect(TextureId id, const Rect* rect, LockedRect& out) = 0;
    virtual void UnlockRect(TextureId id) = 0;
    // Decodes an image file held in memory (PNG, BMP, JPEG, TGA, ...) and
    // fits its source rectangle (null: all of it) into the destination
    // rectangle (null: the whole texture). Fails on bad data or rectangles
    // outside the image or texture.
    virtual bool LoadImage(TextureId id, const Rect* dstRect, const void* data, size_t size,
                           const Rect* srcRect, ImageFilter filter) = 0;
    // A new texture from an image in memory: of the image's (or the source
    // rectangle's) size when width or height is 0, the image fitted into it.
    TextureId CreateTextureFromImage(const void* data, size_t size, TextureUsage usage,
                                     int width = 0, int height = 0, const Rect* srcRect = nullptr,
                                     ImageFilter filter = ImageFilter::Linear);
    // Copies a rectangle of the back buffer or a texture (null: all of it)
    // into a rectangle of another texture or of the back buffer (null: all of
    // it) with point filtering.
    virtual bool StretchRect(TextureId src, const Rect* srcRect, TextureId dst,
                             const Rect* dstRect) = 0;

    // --- Render targets --------------------------------------------------

    // The back buffer or a render-target texture; the viewport becomes the
    // whole target. All targets share the back buffer's depth buffer, which a
    // target larger than the back buffer goes without.
    virtual bool SetRenderTarget(TextureId target) = 0;
    TextureId RenderTarget() const { return state_.target; }
    // Clears the viewport, or the parts of the rectangles inside it, whatever
    // the write states are.
    virtual void Clear(uint32_t flags, uint32_t argb, float z, std::span<const Rect> rects) = 0;
    // Target and depth (1.0) of the whole viewport.
    void Clear(uint32_t argb) { Clear(kClearTarget | kClearZBuffer, argb, 1.0f, {}); }
    // The pixels of the back buffer or of a render-target texture.
    virtual bool ReadBack(TextureId target, Image& out) = 0;

    // --- States (a value equal to the current one costs nothing) ---------

    const DrawState& State() const { return state_; }
    void SetBlendEnable(bool on);
    void SetBlendFunc(Blend src, Blend dst, BlendOp op = BlendOp::Add);
    void SetAlphaBlendFunc(Blend src, Blend dst, BlendOp op = BlendOp::Add);
    void SetAlphaTest(bool on);
    void SetAlphaRef(uint8_t ref);
    void SetZEnable(bool on);
    void SetZWrite(bool on);
    void SetZFunc(CmpFunc func);
    void SetFogEnable(bool on);
    void SetFog(uint32_t color, float start, float end);
    void SetStageMode(StageMode mode);
    void SetTextureFactor(uint32_t argb);
    void SetFilter(TexFilter filter);
    void SetAddressU(TexAddress address);
    void SetAddressV(TexAddress address);
    void SetTexture(TextureId id);
    void SetTransform(TransformKind kind, const Matrix& m);
    // Clipped to the target when drawing.
    void SetViewport(const Viewport& viewport);

    // --- Drawing from user memory ----------------------------------------

    // Draws primitiveCount primitives from the vertices. Nothing is drawn (and
    // false returned) when the count is below 1 or needs more vertices than
    // vertexCount.
    virtual bool DrawPrimitiveUP(PrimitiveType type, int primitiveCount, VertexFormat format,
                                 const void* vertices, size_t vertexCount) = 0;
    template <class V>
    bool DrawUP(PrimitiveType type, int primitiveCount, std::span<const V> vertices) {
        return DrawPrimitiveUP(type, primitiveCount, VertexFormatOf<V>::value, vertices.data(),
                               vertices.size());
    }

  protected:
    // Called after every state that changed value.
    virtual void OnStateChange() {}
    // Default states, back buffer as target, full viewport (creation, reset).
    void RestoreDefaultState(int backBufferWidth, int backBufferHeight);
    // After a successful SetRenderTarget: the viewport becomes the target.
    void TargetChanged(TextureId target, int width, int height);
    // Forgets a released texture wherever it is bound; true when it was the
    // render target, which is then the back buffer again.
    bool ForgetTexture(TextureId id);
    // Vertices the draw needs, or 0 when it must not be drawn.
    static int CheckedVertexCount(PrimitiveType type, int primitiveCount, const void* vertices,
                                  size_t vertexCount);

  private:
    template <class T>
    void Change(T& field, const T& value);

    DrawState state_;
};

}  // namespace plat
