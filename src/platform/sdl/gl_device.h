// The graphics device over OpenGL 3.3 core. Every render-target texture
// stores its top row first, so textures, targets and read-back agree with
// Direct3D. The back buffer is an off-screen buffer stored the same way,
// which Present flips onto the window; on the software renderer, while the
// window has the back buffer's size and an alpha channel, a frame is drawn
// straight into the window instead, its rows turned so that every pixel
// gets what the off-screen buffer would, until the frame draws on the back
// buffer with depth or reads it.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/gfx.h"
#include "platform/sdl/gl_shaders.h"

namespace plat {

// A context for the device, current on the window: OpenGL 3.3 in the
// compatibility profile where the driver offers it (its fixed alpha test
// keeps alpha-tested drawing on a software renderer's fast paths), else in
// the core profile; null when neither can be made.
SDL_GLContext CreateGlContext(SDL_Window* window);

class GlDevice : public GfxDevice {
  public:
    // Takes the context, current on this thread, and deletes it at the end.
    GlDevice(SDL_Window* window, SDL_GLContext context, const PresentParams& params);
    ~GlDevice() override;

    // False when the GL objects could not be made; the device is then unusable.
    bool Initialized() const { return ready_; }
    // The window is this frame's back buffer (see the class comment).
    bool DrawsIntoWindow() const { return windowBack_; }

    // GL has no device loss.
    DeviceState TestCooperativeLevel() override { return DeviceState::Ok; }
    bool Reset(const PresentParams& params) override;
    const PresentParams& Params() const override { return params_; }
    int MaxTextureSize() const override { return maxTextureSize_; }
    void BeginScene() override;
    void EndScene() override {}
    bool Present() override;
    // No raster status in OpenGL: a wait for the blank ends at once.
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

  protected:
    void OnStateChange() override {
        statesDirty_ = true;
        ++stateGeneration_;
    }

  private:
    // A clear of a whole target held back until the target is next used: a
    // second clear of the target before then replaces it.
    struct PendingClear {
        bool on = false;
        uint32_t argb = 0;
        float z = 1.0f;
    };

    struct Texture {
        GLuint name = 0;
        GLuint fbo = 0;  // made when the texture is first a target or copied into or from
        // The same with the shared depth buffer, made for the first draw that
        // tests or writes depth; drawing without depth binds `fbo`, which
        // lets the renderer take its faster paths.
        GLuint fboDepth = 0;
        int width = 0;
        int height = 0;
        TextureUsage usage = TextureUsage::Managed;
        bool hasDepth = false;
        PendingClear pending;
        // The texels' alpha as uploaded (not kept for render targets, which
        // the GPU writes): quads that discard transparent texels are cut to
        // the part of their picture that shows.
        std::vector<uint8_t> alpha;
        // By texel area and alpha reference: the part kept by the alpha test.
        std::unordered_map<uint64_t, Rect> shown;
        uint8_t shownRef = 0;  // the reference `shown` holds areas for
        // The same texels with their colour times their alpha, made when first
        // drawn so and kept while `alpha` is (see PremultipliedTexture).
        GLuint premultiplied = 0;
        // CPU copy for locking, made at the first lock; stale after GPU writes.
        Image shadow;
        bool shadowValid = false;
        bool locked = false;
        Rect lockRect;
    };

    // A surface to draw into or copy from.
    struct Surface {
        GLuint fbo = 0;  // colour only
        int width = 0;
        int height = 0;
        Texture* texture = nullptr;  // null for the back buffer
    };

    // GL state as last set, so that only differences reach GL.
    struct Applied {
        GLuint fbo = ~0u;
        bool clipUpperLeft = false;  // the window's rows, drawn top row first
        int viewportW = -1;
        int viewportH = -1;
        bool scissorTest = false;
        Rect scissor{-1, -1, -1, -1};  // in GL's window coordinates
        GLuint program = 0;
        int format = -1;
        bool depthClamp = false;
        bool alphaTest = false;  // the fixed alpha test
        float alphaRef = -1.0f;
        bool blend = false;
        std::array<GLenum, 6> blendFuncs{};  // src, dst, srcA, dstA, op, opA
        bool depthTest = false;
        bool depthMask = true;
        GLenum depthFunc = GL_LESS;
        GLuint texture = ~0u;
        GLint minMagFilter = 0;
        GLint wrapS = 0;
        GLint wrapT = 0;
    };

    // Last values sent to the uniforms of one program.
    struct ProgramState {
        gl::Program program;
        std::array<std::array<float, 16>, gl::kUniformCount> values{};
        std::array<bool, gl::kUniformCount> set{};
        uint64_t generation = 0;  // of the device states its uniforms were set from
    };
    // The programs of one vertex kind, built when first needed.
    using ProgramSet = std::array<std::unique_ptr<ProgramState>, gl::kFragmentKeyCount>;

    bool CreateObjects();
    bool CreateBackBuffer();
    void DestroyBackBuffer();
    void AttachDepth(Texture& t);
    bool EnsureFbo(Texture& t);
    Texture* Find(TextureId id);
    const Texture* Find(TextureId id) const;
    bool SurfaceOf(TextureId id, Surface& out);
    // The back buffer as it is this frame: the window or the off-screen one.
    Surface BackSurface() const {
        return {windowBack_ ? 0u : backFbo_, params_.backBufferWidth, params_.backBufferHeight,
                nullptr};
    }
    // Whether the window can be the back buffer: its size and channels.
    bool WindowFitsBack(int drawableW, int drawableH) const;
    // This frame needs the off-screen back buffer: what the window holds so
    // far moves there, and the next frame starts there too.
    void NeedOffscreenBack();

    // Binds for drawing and reading; the window (0) is drawn upside down.
    void BindFramebuffer(GLuint fbo);
    // A rectangle of the bound framebuffer, top row first (see BindFramebuffer).
    void SetScissor(bool on, const Rect& r);
    void BindTexture2D(GLuint name);
    // The framebuffer of a surface with the depth buffer attached, or its
    // colour-only one when it has none.
    GLuint DepthFbo(const Surface& s);
    void ApplyTarget(bool depth = false);
    PendingClear& PendingOf(const Surface& s) {
        return s.texture != nullptr ? s.texture->pending : backPending_;
    }
    // Carries out a held-back clear before the surface is drawn, copied or read.
    void FlushClear(const Surface& s);
    void FlushTextureClear(Texture& t);
    void FlushDepthClear();
    // The software renderer's fast paths (gl_fastpaths.cpp), from here to
    // DrawQuadRuns.
    // A draw that only copies a texture's texels onto whole pixels, done as a
    // framebuffer blit; false when the draw is not such a copy.
    bool DrawAsCopy(PrimitiveType type, VertexFormat format, const void* vertices, int count);
    // Keeps a texture's alpha (and its premultiplied copy) after an upload
    // of `area` from `rows`.
    void KeepAlpha(Texture& t, const Rect& area, const uint32_t* rows, int pitch);
    // Texels whose blend multiplies their colour by their alpha, sampled
    // whole and untinted, can be drawn from a copy with that product made
    // once, blended by one instead: the sums are the same to the bit on
    // Mesa's software renderer, which blends that way a fifth faster. The
    // copy's name (made on first use), or 0 where the texels are not known.
    GLuint PremultipliedTexture(Texture& t);
    // Drops what is known of a texture's texels: the GPU wrote them.
    void ForgetTexels(Texture& t);
    // The texels of [area] whose alpha is at least `ref`, as a rectangle
    // (empty when none is).
    Rect ShownTexels(Texture& t, const Rect& area, uint8_t ref);
    // Cuts the quads of a list that shows its texels one to one to the
    // texels the alpha test keeps (those at least `ref`); false when none
    // needed it.
    bool CutQuadsToShown(const VertexC* v, int count, Texture& t, uint8_t ref,
                         std::vector<VertexC>& out);
    // Draws a list of quads as the sprite batch sends them, long runs of
    // quads alike apart.
    bool DrawQuadRuns(const VertexC* v, int count);
    // Draws a checked primitive list.
    bool DrawList(PrimitiveType type, VertexFormat format, const void* vertices, int count);
    // False when the program the states need cannot be built. `texelAligned`:
    // the draw shows its texels one to one on whole pixels; `whiteVertices`:
    // every vertex colour is opaque white.
    bool ApplyStates(VertexFormat format, bool texelAligned = false, bool whiteVertices = false);
    ProgramState* ProgramFor(bool transformed, const gl::FragmentKey& key);
    void ApplyUniforms(ProgramState& p, bool transformed);
    void SetUniform(ProgramState& p, gl::Uniform u, int count, const float* v);
    void SetUniformInt(ProgramState& p, gl::Uniform u, int v);
    void SetVertexFormat(VertexFormat format);
    // Copies vertices into the stream buffer; the first vertex's index.
    GLint StreamVertices(const void* data, size_t bytes, size_t stride);
    // True when the last presented frame's GPU work is known to be done.
    bool WaitForPreviousFrame();
    void MarkTargetWritten();

    SDL_Window* window_;
    SDL_GLContext context_;
    PresentParams params_;
    bool ready_ = false;
    int maxTextureSize_ = 0;

    GLuint backFbo_ = 0;
    GLuint backFboDepth_ = 0;
    GLuint backColor_ = 0;    // renderbuffer of an X8R8G8B8 back buffer
    GLuint backTexture_ = 0;  // texture of an A8R8G8B8 one
    GLuint depth_ = 0;
    // The window's channels fit an A8R8G8B8 back buffer, and GL can turn its
    // rows (clip control).
    bool windowCanBeBack_ = false;
    bool windowBack_ = false;           // the window is this frame's back buffer
    bool frameNeedsOffscreen_ = false;  // see NeedOffscreenBack
    PendingClear backPending_;
    PendingClear depthPending_;  // of the whole shared depth buffer
    int depthW_ = 0;
    int depthH_ = 0;

    ProgramSet preTransformed_;
    ProgramSet transformed_;
    uint64_t stateGeneration_ = 1;
    // The context has the fixed alpha test: programs then never discard,
    // which a software renderer needs for its fast paths.
    bool fixedAlphaTest_ = false;
    // Mesa's software renderer shades a tile on its fast path only when all
    // that the tile holds of the pending work is upright rectangles: long
    // runs of them are kept apart from triangles by flushing in between.
    bool splitRectScenes_ = false;
    // Draws may use premultiplied copies of textures (that renderer only:
    // a GPU blends for nothing, and rounds the product in its own way).
    bool premultiply_ = false;
    GLuint sceneFbo_ = 0;  // where the pending work below is drawn
    bool sceneTriangles_ = false;
    bool sceneRects_ = false;
    std::vector<VertexC> cutQuads_;  // a list's quads cut to the target
    std::vector<VertexC> shownQuads_;  // a list's quads cut to their shown texels
    void SplitScene(bool rects, int quads);
    bool hasTexture_ = false;  // the current texture exists
    bool keepColor_ = false;   // the states write the target's alpha alone
    GLuint vao_ = 0;
    GLuint vbo_ = 0;
    size_t vboSize_ = 0;
    size_t vboUsed_ = 0;
    bool streamedSinceFence_ = false;  // vertices streamed after the last frame's fence
    GLuint sampler_ = 0;
    GLsync frameFence_ = nullptr;

    std::unordered_map<uint32_t, std::unique_ptr<Texture>> textures_;
    uint32_t nextId_ = 1;
    Surface target_;
    Applied applied_;
    bool statesDirty_ = true;
};

}  // namespace plat
