#include "platform/sdl/gl_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gfx_image.h"
#include "platform/sdl/gl_fastpaths.h"
#include "platform/sdl/x11_window.h"

namespace plat {

namespace {

constexpr size_t kInitialStreamBytes = size_t{4} << 20;

GLenum GlBlend(Blend b) {
    switch (b) {
        case Blend::Zero:
            return GL_ZERO;
        case Blend::One:
            return GL_ONE;
        case Blend::SrcColor:
            return GL_SRC_COLOR;
        case Blend::InvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case Blend::SrcAlpha:
            return GL_SRC_ALPHA;
        case Blend::InvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case Blend::DestAlpha:
            return GL_DST_ALPHA;
        case Blend::InvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case Blend::DestColor:
            return GL_DST_COLOR;
        case Blend::InvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

GLenum GlBlendOp(BlendOp op) {
    switch (op) {
        case BlendOp::Add:
            return GL_FUNC_ADD;
        case BlendOp::Subtract:
            return GL_FUNC_SUBTRACT;
        case BlendOp::RevSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOp::Min:
            return GL_MIN;
        case BlendOp::Max:
            return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLenum GlCmpFunc(CmpFunc f) {
    switch (f) {
        case CmpFunc::Never:
            return GL_NEVER;
        case CmpFunc::Less:
            return GL_LESS;
        case CmpFunc::Equal:
            return GL_EQUAL;
        case CmpFunc::LessEqual:
            return GL_LEQUAL;
        case CmpFunc::Greater:
            return GL_GREATER;
        case CmpFunc::NotEqual:
            return GL_NOTEQUAL;
        case CmpFunc::GreaterEqual:
            return GL_GEQUAL;
        case CmpFunc::Always:
            return GL_ALWAYS;
    }
    return GL_ALWAYS;
}

GLint GlWrap(TexAddress a) {
    switch (a) {
        case TexAddress::Wrap:
            return GL_REPEAT;
        case TexAddress::Mirror:
            return GL_MIRRORED_REPEAT;
        case TexAddress::Clamp:
            return GL_CLAMP_TO_EDGE;
    }
    return GL_REPEAT;
}

GLenum GlPrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::PointList:
            return GL_POINTS;
        case PrimitiveType::LineList:
            return GL_LINES;
        case PrimitiveType::LineStrip:
            return GL_LINE_STRIP;
        case PrimitiveType::TriangleList:
            return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan:
            return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

void ArgbToFloats(uint32_t argb, float* rgba) {
    rgba[0] = static_cast<float>((argb >> 16) & 0xffu) / 255.0f;
    rgba[1] = static_cast<float>((argb >> 8) & 0xffu) / 255.0f;
    rgba[2] = static_cast<float>(argb & 0xffu) / 255.0f;
    rgba[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// The largest rectangle of the back buffer's shape centred in the drawable;
// the whole drawable where the shapes differ by less than a back-buffer
// pixel (a render size cut to whole pixels, as the stretched mode's is).
Rect FitRect(int bw, int bh, int dw, int dh) {
    const double scale = std::min(static_cast<double>(dw) / bw, static_cast<double>(dh) / bh);
    if (dw - bw * scale < scale && dh - bh * scale < scale) return {0, 0, dw, dh};
    const int w = std::clamp(static_cast<int>(bw * scale + 0.5), 1, dw);
    const int h = std::clamp(static_cast<int>(bh * scale + 0.5), 1, dh);
    const int left = (dw - w) / 2;
    const int top = (dh - h) / 2;
    return {left, top, left + w, top + h};
}

}  // namespace

GlDevice::GlDevice(SDL_Window* window, SDL_GLContext context, const PresentParams& params)
    : window_(window), context_(context), params_(params) {
    SDL_GL_SetSwapInterval(params_.interval == PresentInterval::One ? 1 : 0);
    ready_ = CreateObjects();
    if (!ready_) std::fprintf(stderr, "GL device: set-up failed\n");
    RestoreDefaultState(params_.backBufferWidth, params_.backBufferHeight);
    target_ = BackSurface();
}

GlDevice::~GlDevice() {
    if (frameFence_ != nullptr) glDeleteSync(frameFence_);
    for (auto& [id, t] : textures_) {
        glDeleteFramebuffers(1, &t->fbo);
        glDeleteFramebuffers(1, &t->fboDepth);
        glDeleteTextures(1, &t->name);
        glDeleteTextures(1, &t->premultiplied);
    }
    DestroyBackBuffer();
    for (ProgramSet* set : {&preTransformed_, &transformed_}) {
        for (const auto& p : *set) {
            if (p != nullptr) glDeleteProgram(p->program.id);
        }
    }
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteSamplers(1, &sampler_);
    SDL_GL_DeleteContext(context_);
}

SDL_GLContext CreateGlContext(SDL_Window* window) {
    for (int profile : {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, SDL_GL_CONTEXT_PROFILE_CORE}) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        if (SDL_GLContext context = SDL_GL_CreateContext(window)) return context;
    }
    return nullptr;
}

bool GlDevice::CreateObjects() {
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    // The window's own channels, read while it is the bound framebuffer.
    GLint bits[4] = {0, 0, 0, 0};
    const GLenum channels[4] = {
        GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
        GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (int i = 0; i < 4; ++i) {
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, channels[i], &bits[i]);
    }
    DrainGlErrors();
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    fixedAlphaTest_ = (profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    splitRectScenes_ = renderer != nullptr && std::strstr(renderer, "llvmpipe") != nullptr;
    premultiply_ = splitRectScenes_;
    // That renderer turns its edge rules with the rows, so that triangles,
    // lines and points cover mirrored pixels; it saves a whole-window copy
    // a frame there, next to nothing on a GPU.
    windowCanBeBack_ = splitRectScenes_ && bits[0] == 8 && bits[1] == 8 && bits[2] == 8 &&
                       bits[3] == 8 &&
                       (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"));
    // The default states' programs, so that a context that cannot build
    // them is known at once.
    const gl::FragmentKey defaults{false, static_cast<int>(StageMode::ModulateFactor), true, false};
    if (ProgramFor(false, defaults) == nullptr || ProgramFor(true, defaults) == nullptr) {
        return false;
    }

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    vboSize_ = kInitialStreamBytes;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboSize_), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(gl::kAttribPosition);

    glGenSamplers(1, &sampler_);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, sampler_);

    // Direct3D culls nothing by the game's defaults, and rows of pixel data
    // are tightly packed 32-bit words.
    glDisable(GL_CULL_FACE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return CreateBackBuffer();
}

bool GlDevice::CreateBackBuffer() {
    const int w = params_.backBufferWidth;
    const int h = params_.backBufferHeight;
    if (w < 1 || h < 1) return false;
    DrainGlErrors();
    // An X8R8G8B8 back buffer has no alpha to blend with: destination alpha
    // reads as one, as it does in Direct3D.
    const bool alpha = params_.backBufferFormat == PixelFormat::A8R8G8B8;
    if (backFbo_ == 0) glGenFramebuffers(1, &backFbo_);
    if (backFboDepth_ == 0) glGenFramebuffers(1, &backFboDepth_);
    const auto attachColor = [&] {
        if (alpha) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   backTexture_, 0);
        } else {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      backColor_);
        }
    };
    // Detached first: the other kind of colour buffer may be attached.
    for (GLuint fbo : {backFbo_, backFboDepth_}) {
        BindFramebuffer(fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    }
    if (alpha) {
        glDeleteRenderbuffers(1, &backColor_);
        backColor_ = 0;
        if (backTexture_ == 0) glGenTextures(1, &backTexture_);
        BindTexture2D(backTexture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, kTextureFormat, w, h, 0, kPixelFormat, kPixelType, nullptr);
    } else {
        if (applied_.texture == backTexture_) applied_.texture = ~0u;
        glDeleteTextures(1, &backTexture_);
        backTexture_ = 0;
        if (backColor_ == 0) glGenRenderbuffers(1, &backColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, backColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, w, h);
    }
    if (depth_ == 0) glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
    depthW_ = w;
    depthH_ = h;
    BindFramebuffer(backFbo_);
    attachColor();
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    BindFramebuffer(backFboDepth_);
    attachColor();
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
         glGetError() == GL_NO_ERROR;
    backPending_ = {};
    depthPending_ = {};
    if (ok) {
        SetScissor(false, {});
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(1.0);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDepthMask(applied_.depthMask ? GL_TRUE : GL_FALSE);
    }
    // Render-target textures share this depth buffer while they fit in it.
    for (auto& [id, t] : textures_) {
        if (t->fboDepth == 0) continue;
        BindFramebuffer(t->fboDepth);
        AttachDepth(*t);
    }
    return ok;
}

void GlDevice::DestroyBackBuffer() {
    glDeleteFramebuffers(1, &backFbo_);
    glDeleteFramebuffers(1, &backFboDepth_);
    glDeleteRenderbuffers(1, &backColor_);
    glDeleteTextures(1, &backTexture_);
    glDeleteRenderbuffers(1, &depth_);
    backFbo_ = backFboDepth_ = backColor_ = backTexture_ = depth_ = 0;
    applied_.fbo = ~0u;
    applied_.texture = ~0u;
}

bool GlDevice::Reset(const PresentParams& params) {
    params_ = params;
    SDL_GL_SetSwapInterval(params_.interval == PresentInterval::One ? 1 : 0);
    if (ready_ && !CreateBackBuffer()) ready_ = false;
    RestoreDefaultState(params_.backBufferWidth, params_.backBufferHeight);
    // The window may have another size by now: Present tells.
    windowBack_ = false;
    frameNeedsOffscreen_ = false;
    target_ = BackSurface();
    return ready_;
}

void GlDevice::BeginScene() {
    // Once the GPU has read every vertex streamed so far, the frame writes
    // over the same store from its start: a fresh store each time the old
    // one fills costs a software renderer an allocation and a clear.
    if (WaitForPreviousFrame() && !streamedSinceFence_) vboUsed_ = 0;
}

// At most one frame in flight: the GPU work of the last presented frame ends
// before the next frame starts drawing. True when that work is known done.
bool GlDevice::WaitForPreviousFrame() {
    if (frameFence_ == nullptr) return false;
    constexpr GLuint64 kSecond = 1'000'000'000;
    const GLenum waited = glClientWaitSync(frameFence_, GL_SYNC_FLUSH_COMMANDS_BIT, kSecond);
    glDeleteSync(frameFence_);
    frameFence_ = nullptr;
    return waited == GL_ALREADY_SIGNALED || waited == GL_CONDITION_SATISFIED;
}

bool GlDevice::WindowFitsBack(int drawableW, int drawableH) const {
    return windowCanBeBack_ && params_.backBufferFormat == PixelFormat::A8R8G8B8 &&
           drawableW == params_.backBufferWidth && drawableH == params_.backBufferHeight;
}

void GlDevice::NeedOffscreenBack() {
    frameNeedsOffscreen_ = true;
    if (!windowBack_) return;
    windowBack_ = false;
    if (target_.texture == nullptr) target_ = BackSurface();
    // A clear still held back lands there instead.
    if (backPending_.on) return;
    const int w = params_.backBufferWidth;
    const int h = params_.backBufferHeight;
    SetScissor(false, {});
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backFbo_);
    applied_.fbo = ~0u;
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

bool GlDevice::Present() {
    if (ready_) FlushClear(BackSurface());
    // A fullscreen window's size on the X server: SDL's may still be the
    // request's, which the picture would then be laid out for. A window of
    // its own size follows the server's configure events in SDL, so the
    // server is asked (a round trip) in the fullscreen modes only.
    int dw = 0;
    int dh = 0;
    if (params_.windowed || !X11WindowSize(window_, dw, dh)) {
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
    }
    if (ready_ && dw > 0 && dh > 0 && !windowBack_) {
        const int bw = params_.backBufferWidth;
        const int bh = params_.backBufferHeight;
        // A window may have another size than its mode's (a full-screen one
        // the desktop's, a window one what another client gave it): keep the
        // picture's shape there, with black bars.
        const Rect whole{0, 0, dw, dh};
        const Rect dst = FitRect(bw, bh, dw, dh);
        SetScissor(false, {});
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
        applied_.fbo = ~0u;
        if (dst != whole) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        const GLenum filter = dst.Width() == bw && dst.Height() == bh ? GL_NEAREST : GL_LINEAR;
        // Row 0 of the back buffer is the top of the picture; the window's
        // row 0 is its bottom.
        glBlitFramebuffer(0, 0, bw, bh, dst.left, dh - dst.top, dst.right, dh - dst.bottom,
                          GL_COLOR_BUFFER_BIT, filter);
    }
    SDL_GL_SwapWindow(window_);
    if (frameFence_ != nullptr) glDeleteSync(frameFence_);
    frameFence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    streamedSinceFence_ = false;
    // Swapped, the window's buffer holds nothing to keep (the back buffer's
    // content is undefined after a present): the next frame is drawn
    // straight into it unless this one needed the off-screen buffer.
    windowBack_ = ready_ && WindowFitsBack(dw, dh) && !frameNeedsOffscreen_;
    frameNeedsOffscreen_ = false;
    if (target_.texture == nullptr) target_ = BackSurface();
    return true;
}

// --- Textures --------------------------------------------------------------

GlDevice::Texture* GlDevice::Find(TextureId id) {
    const auto it = textures_.find(id.value);
    return it == textures_.end() ? nullptr : it->second.get();
}

const GlDevice::Texture* GlDevice::Find(TextureId id) const {
    const auto it = textures_.find(id.value);
    return it == textures_.end() ? nullptr : it->second.get();
}

TextureId GlDevice::CreateTexture(int width, int height, TextureUsage usage) {
    if (!ready_ || width < 1 || height < 1) return {};
    auto t = std::make_unique<Texture>();
    t->width = std::min(width, maxTextureSize_);
    t->height = std::min(height, maxTextureSize_);
    t->usage = usage;
    DrainGlErrors();
    glGenTextures(1, &t->name);
    BindTexture2D(t->name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, kTextureFormat, t->width, t->height, 0, kPixelFormat, kPixelType,
                 nullptr);
    if (glGetError() != GL_NO_ERROR || !EnsureFbo(*t)) {
        if (applied_.texture == t->name) applied_.texture = 0;
        glDeleteFramebuffers(1, &t->fbo);
        glDeleteTextures(1, &t->name);
        return {};
    }
    // New textures start transparent black.
    SetScissor(false, {});
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Only targets and copy destinations keep their framebuffer.
    if (usage != TextureUsage::RenderTarget) {
        t->alpha.assign(static_cast<size_t>(t->width) * static_cast<size_t>(t->height), 0);
        applied_.fbo = ~0u;
        glDeleteFramebuffers(1, &t->fbo);
        t->fbo = 0;
    }
    const TextureId id{nextId_++};
    textures_[id.value] = std::move(t);
    return id;
}

void GlDevice::ReleaseTexture(TextureId id) {
    const auto it = textures_.find(id.value);
    if (it == textures_.end()) return;
    Texture& t = *it->second;
    if (applied_.texture == t.name || applied_.texture == t.premultiplied) applied_.texture = 0;
    if (applied_.fbo == t.fbo || applied_.fbo == t.fboDepth) applied_.fbo = ~0u;
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteFramebuffers(1, &t.fboDepth);
    glDeleteTextures(1, &t.name);
    glDeleteTextures(1, &t.premultiplied);
    textures_.erase(it);
    if (ForgetTexture(id)) target_ = BackSurface();
}

bool GlDevice::GetTextureDesc(TextureId id, TextureDesc& out) const {
    const Texture* t = Find(id);
    if (t == nullptr) return false;
    out = {t->width, t->height, t->usage};
    return true;
}

bool GlDevice::LockRect(TextureId id, const Rect* rect, LockedRect& out) {
    Texture* t = Find(id);
    if (t == nullptr || t->locked) return false;
    const Rect r = rect != nullptr ? *rect : Rect{0, 0, t->width, t->height};
    if (!RectInside(r, t->width, t->height)) return false;
    FlushTextureClear(*t);
    if (!t->shadowValid) {
        t->shadow.Reset(t->width, t->height);
        BindTexture2D(t->name);
        glGetTexImage(GL_TEXTURE_2D, 0, kPixelFormat, kPixelType, t->shadow.pixels.data());
        t->shadowValid = true;
    }
    t->locked = true;
    t->lockRect = r;
    out.bits = reinterpret_cast<uint8_t*>(t->shadow.Row(r.top) + r.left);
    out.pitch = t->width * 4;
    return true;
}

void GlDevice::UnlockRect(TextureId id) {
    Texture* t = Find(id);
    if (t == nullptr || !t->locked) return;
    t->locked = false;
    const Rect& r = t->lockRect;
    BindTexture2D(t->name);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, t->width);
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.Width(), r.Height(), kPixelFormat,
                    kPixelType, t->shadow.Row(r.top) + r.left);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    KeepAlpha(*t, r, t->shadow.Row(r.top) + r.left, t->width);
}

bool GlDevice::LoadImage(TextureId id, const Rect* dstRect, const void* data, size_t size,
                         const Rect* srcRect, ImageFilter filter) {
    Texture* t = Find(id);
    if (t == nullptr || t->locked) return false;
    const Rect d = dstRect != nullptr ? *dstRect : Rect{0, 0, t->width, t->height};
    if (!RectInside(d, t->width, t->height)) return false;
    FlushTextureClear(*t);
    Image image;
    if (!DecodeImage(data, size, image)) return false;
    const Rect s = srcRect != nullptr ? *srcRect : Rect{0, 0, image.width, image.height};
    if (!RectInside(s, image.width, image.height)) return false;
    Image fitted;
    fitted.Reset(d.Width(), d.Height());
    FitImage(image, s, filter, fitted.pixels.data(), fitted.width, fitted.width, fitted.height);
    BindTexture2D(t->name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, d.left, d.top, d.Width(), d.Height(), kPixelFormat,
                    kPixelType, fitted.pixels.data());
    t->shadowValid = false;
    KeepAlpha(*t, d, fitted.pixels.data(), fitted.width);
    return true;
}

bool GlDevice::StretchRect(TextureId src, const Rect* srcRect, TextureId dst, const Rect* dstRect) {
    if (!ready_ || src == dst) return false;
    if (!src || !dst) NeedOffscreenBack();
    Surface from;
    Surface to;
    if (!SurfaceOf(src, from) || !SurfaceOf(dst, to)) return false;
    if ((from.texture != nullptr && from.texture->locked) ||
        (to.texture != nullptr && to.texture->locked)) {
        return false;
    }
    const Rect s = srcRect != nullptr ? *srcRect : Rect{0, 0, from.width, from.height};
    const Rect d = dstRect != nullptr ? *dstRect : Rect{0, 0, to.width, to.height};
    if (!RectInside(s, from.width, from.height) || !RectInside(d, to.width, to.height)) {
        return false;
    }
    FlushClear(from);
    if (d == Rect{0, 0, to.width, to.height}) {
        PendingOf(to).on = false;  // covered whole
    } else {
        FlushClear(to);
    }
    SetScissor(false, {});
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.fbo);
    applied_.fbo = ~0u;
    glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (to.texture != nullptr) ForgetTexels(*to.texture);
    return true;
}

// --- Targets -----------------------------------------------------------------

void GlDevice::AttachDepth(Texture& t) {
    // Direct3D draws every target with the back buffer's depth buffer; a
    // larger target would be cut to its size in GL, so it goes without.
    t.hasDepth = t.width <= depthW_ && t.height <= depthH_;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              t.hasDepth ? depth_ : 0);
}

bool GlDevice::EnsureFbo(Texture& t) {
    if (t.fbo != 0) return true;
    glGenFramebuffers(1, &t.fbo);
    BindFramebuffer(t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.name, 0);
    t.hasDepth = t.width <= depthW_ && t.height <= depthH_;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    applied_.fbo = ~0u;
    glDeleteFramebuffers(1, &t.fbo);
    t.fbo = 0;
    return false;
}

GLuint GlDevice::DepthFbo(const Surface& s) {
    if (s.texture == nullptr) return backFboDepth_;
    Texture& t = *s.texture;
    if (t.fboDepth == 0) {
        glGenFramebuffers(1, &t.fboDepth);
        BindFramebuffer(t.fboDepth);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.name, 0);
        AttachDepth(t);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            applied_.fbo = ~0u;
            glDeleteFramebuffers(1, &t.fboDepth);
            t.fboDepth = 0;
            t.hasDepth = false;
        }
    }
    return t.hasDepth && t.fboDepth != 0 ? t.fboDepth : s.fbo;
}

void GlDevice::FlushClear(const Surface& s) {
    PendingClear& p = PendingOf(s);
    if (!p.on) return;
    p.on = false;
    BindFramebuffer(s.fbo);
    SetScissor(false, {});
    float c[4];
    ArgbToFloats(p.argb, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    if (s.texture != nullptr) s.texture->shadowValid = false;
}

void GlDevice::FlushTextureClear(Texture& t) {
    if (t.pending.on) FlushClear(Surface{t.fbo, t.width, t.height, &t});
}

void GlDevice::FlushDepthClear() {
    if (!depthPending_.on) return;
    depthPending_.on = false;
    BindFramebuffer(backFboDepth_);
    SetScissor(false, {});
    glClearDepth(depthPending_.z);
    if (!applied_.depthMask) glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (!applied_.depthMask) glDepthMask(GL_FALSE);
}

bool GlDevice::SurfaceOf(TextureId id, Surface& out) {
    if (!id) {
        out = BackSurface();
        return true;
    }
    Texture* t = Find(id);
    if (t == nullptr || !EnsureFbo(*t)) return false;
    out = {t->fbo, t->width, t->height, t};
    return true;
}

bool GlDevice::SetRenderTarget(TextureId target) {
    if (!ready_) return false;
    if (target) {
        Texture* t = Find(target);
        if (t == nullptr || t->usage != TextureUsage::RenderTarget) return false;
    }
    Surface s;
    if (!SurfaceOf(target, s)) return false;
    target_ = s;
    TargetChanged(target, s.width, s.height);
    return true;
}

void GlDevice::MarkTargetWritten() {
    if (target_.texture != nullptr) target_.texture->shadowValid = false;
}

void GlDevice::Clear(uint32_t flags, uint32_t argb, float z, std::span<const Rect> rects) {
    if (!ready_) return;
    const Viewport& vp = State().viewport;
    const Rect whole{0, 0, target_.width, target_.height};
    const Rect area = Intersect({vp.x, vp.y, vp.x + vp.width, vp.y + vp.height}, whole);
    bool coversWhole = area == whole && rects.empty();
    for (const Rect& r : rects) coversWhole = coversWhole || Intersect(r, area) == whole;
    // The cleared parts, each inside the viewport, on a framebuffer of the target.
    const auto clearRects = [&](GLuint fbo, GLbitfield mask) {
        BindFramebuffer(fbo);
        const auto clearRect = [&](const Rect& r) {
            if (r.Empty()) return;
            SetScissor(true, r);
            glClear(mask);
        };
        if (rects.empty()) {
            clearRect(area);
        } else {
            for (const Rect& r : rects) clearRect(Intersect(r, area));
        }
    };
    if (flags & kClearTarget) {
        // A whole target's clear waits for the target's next use: a target
        // cleared twice before it is drawn, copied or read is cleared once.
        PendingClear& pending = PendingOf(target_);
        if (coversWhole) {
            pending = {true, argb};
        } else if (!pending.on || pending.argb != argb) {
            FlushClear(target_);
            float c[4];
            ArgbToFloats(argb, c);
            glClearColor(c[0], c[1], c[2], c[3]);
            clearRects(target_.fbo, GL_COLOR_BUFFER_BIT);
        }
        MarkTargetWritten();
    }
    const bool hasDepth = target_.texture == nullptr || target_.texture->hasDepth;
    if ((flags & kClearZBuffer) && hasDepth) {
        // The depth buffer is shared by every target: a whole clear of it
        // waits the same way, until a draw tests or writes depth.
        const float depth = std::clamp(z, 0.0f, 1.0f);
        if (coversWhole && target_.width == depthW_ && target_.height == depthH_) {
            depthPending_ = {true, 0, depth};
        } else if (!depthPending_.on || depthPending_.z != depth) {
            FlushDepthClear();
            glClearDepth(depth);
            // A Direct3D clear ignores the depth write state.
            if (!applied_.depthMask) glDepthMask(GL_TRUE);
            clearRects(DepthFbo(target_), GL_DEPTH_BUFFER_BIT);
            if (!applied_.depthMask) glDepthMask(GL_FALSE);
        }
    }
}

bool GlDevice::ReadBack(TextureId target, Image& out) {
    if (!ready_) return false;
    if (target) {
        const Texture* t = Find(target);
        if (t == nullptr || t->usage != TextureUsage::RenderTarget) return false;
    } else {
        NeedOffscreenBack();
    }
    Surface s;
    if (!SurfaceOf(target, s)) return false;
    FlushClear(s);
    out.Reset(s.width, s.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
    applied_.fbo = ~0u;
    // Row 0 of a target is its top row, which is what read-back starts with.
    glReadPixels(0, 0, s.width, s.height, kPixelFormat, kPixelType, out.pixels.data());
    return true;
}

// --- Drawing -----------------------------------------------------------------

void GlDevice::BindFramebuffer(GLuint fbo) {
    if (applied_.fbo == fbo) return;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    applied_.fbo = fbo;
    // The window's row 0 is its bottom: drawn with the clip origin at the
    // top, each pixel gets what the same row of a target gets, mirrored (a
    // flipped projection would move edges that fall on pixel centres).
    const bool upperLeft = fbo == 0 && windowCanBeBack_;
    if (applied_.clipUpperLeft != upperLeft) {
        glClipControl(upperLeft ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
        applied_.clipUpperLeft = upperLeft;
    }
}

void GlDevice::SetScissor(bool on, const Rect& r) {
    if (on != applied_.scissorTest) {
        if (on) {
            glEnable(GL_SCISSOR_TEST);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        applied_.scissorTest = on;
    }
    if (!on) return;
    const int h = params_.backBufferHeight;
    const Rect gl = applied_.fbo == 0 ? Rect{r.left, h - r.bottom, r.right, h - r.top} : r;
    if (gl != applied_.scissor) {
        glScissor(gl.left, gl.top, gl.Width(), gl.Height());
        applied_.scissor = gl;
    }
}

void GlDevice::BindTexture2D(GLuint name) {
    if (applied_.texture == name) return;
    glBindTexture(GL_TEXTURE_2D, name);
    applied_.texture = name;
}

void GlDevice::ApplyTarget(bool depth) {
    BindFramebuffer(depth ? DepthFbo(target_) : target_.fbo);
    if (applied_.viewportW != target_.width || applied_.viewportH != target_.height) {
        glViewport(0, 0, target_.width, target_.height);
        applied_.viewportW = target_.width;
        applied_.viewportH = target_.height;
    }
}

bool GlDevice::ApplyStates(VertexFormat format, bool texelAligned, bool whiteVertices) {
    const bool transformed = format == VertexFormat::C3 || format == VertexFormat::T3;
    const RenderStates& states = State().states;
    const bool depthTest = UsesDepth(states);
    if (depthTest) FlushDepthClear();
    FlushClear(target_);
    if (Texture* sampled = Find(State().texture)) FlushTextureClear(*sampled);
    ApplyTarget(depthTest);
    // Pre-transformed depth is used as given, never clipped.
    if (applied_.depthClamp != !transformed) {
        if (transformed) {
            glDisable(GL_DEPTH_CLAMP);
        } else {
            glEnable(GL_DEPTH_CLAMP);
        }
        applied_.depthClamp = !transformed;
    }
    SetVertexFormat(format);

    // Direct3D clips to the viewport: the GL viewport covers the whole target
    // and the scissor does the clipping.
    const DrawState& ds = State();
    const Viewport& vp = ds.viewport;
    const Rect clip = Intersect({vp.x, vp.y, vp.x + vp.width, vp.y + vp.height},
                                {0, 0, target_.width, target_.height});
    SetScissor(true, clip);

    const RenderStates& rs = ds.states;
    if (statesDirty_) {
        const PlainWrite plain = PlainWriteOf(rs);
        const bool blend = rs.blendEnable && plain == PlainWrite::None;
        keepColor_ = rs.blendEnable && plain == PlainWrite::AlphaOnly;
        if (applied_.blend != blend) {
            if (blend) {
                glEnable(GL_BLEND);
            } else {
                glDisable(GL_BLEND);
            }
            applied_.blend = blend;
        }
        if (applied_.depthTest != depthTest) {
            if (depthTest) {
                glEnable(GL_DEPTH_TEST);
            } else {
                glDisable(GL_DEPTH_TEST);
            }
            applied_.depthTest = depthTest;
        }
        if (applied_.depthMask != rs.zWrite) {
            glDepthMask(rs.zWrite ? GL_TRUE : GL_FALSE);
            applied_.depthMask = rs.zWrite;
        }
        const GLenum depthFunc = GlCmpFunc(rs.zFunc);
        if (applied_.depthFunc != depthFunc) {
            glDepthFunc(depthFunc);
            applied_.depthFunc = depthFunc;
        }
        if (applied_.wrapS != GlWrap(rs.addressU)) {
            applied_.wrapS = GlWrap(rs.addressU);
            glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, applied_.wrapS);
        }
        if (applied_.wrapT != GlWrap(rs.addressV)) {
            applied_.wrapT = GlWrap(rs.addressV);
            glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, applied_.wrapT);
        }
        hasTexture_ = Find(ds.texture) != nullptr;
        statesDirty_ = false;
    }
    // Texels drawn one to one onto whole pixels are sampled at their centres,
    // where filtering gives the texel itself: the nearest one is cheaper.
    const GLint filter = rs.filter == TexFilter::Linear && !texelAligned ? GL_LINEAR : GL_NEAREST;
    if (applied_.minMagFilter != filter) {
        glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, filter);
        glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, filter);
        applied_.minMagFilter = filter;
    }
    if (fixedAlphaTest_) {
        // Kept when the 8-bit alpha is at least the reference: a little
        // above half a step below it, which rounds to the reference where
        // the renderer compares 8-bit values.
        const bool test = rs.alphaTest && rs.alphaRef > 0;
        if (applied_.alphaTest != test) {
            if (test) {
                glEnable(GL_ALPHA_TEST);
            } else {
                glDisable(GL_ALPHA_TEST);
            }
            applied_.alphaTest = test;
        }
        const float ref = (static_cast<float>(rs.alphaRef) - 0.5f + 1.0f / 1024.0f) / 255.0f;
        if (test && applied_.alphaRef != ref) {
            glAlphaFunc(GL_GEQUAL, ref);
            applied_.alphaRef = ref;
        }
    }
    const bool untinted =
        (rs.stageMode == StageMode::Modulate && whiteVertices) ||
        (rs.stageMode == StageMode::ModulateFactor && rs.textureFactor == 0xffffffffu);
    // Which texels, and blended how: those the blend would multiply by
    // their alpha as they stand may come with the product made.
    Texture* t = Find(ds.texture);
    GLuint texels = t != nullptr ? t->name : 0;
    GLenum srcBlend = GlBlend(rs.srcBlend);
    if (premultiply_ && t != nullptr && untinted && filter == GL_NEAREST && applied_.blend &&
        BlendsBySourceAlpha(rs) && !(transformed && rs.fogEnable)) {
        if (const GLuint copy = PremultipliedTexture(*t); copy != 0) {
            texels = copy;
            srcBlend = GL_ONE;
        }
    }
    BindTexture2D(texels);
    const std::array<GLenum, 6> funcs = {srcBlend,
                                         GlBlend(rs.dstBlend),
                                         GlBlend(rs.srcBlendAlpha),
                                         GlBlend(rs.dstBlendAlpha),
                                         GlBlendOp(rs.blendOp),
                                         GlBlendOp(rs.blendOpAlpha)};
    if (funcs != applied_.blendFuncs) {
        glBlendFuncSeparate(funcs[0], funcs[1], funcs[2], funcs[3]);
        glBlendEquationSeparate(funcs[4], funcs[5]);
        applied_.blendFuncs = funcs;
    }
    const gl::FragmentKey key{hasTexture_, static_cast<int>(rs.stageMode),
                              rs.alphaTest && !fixedAlphaTest_, transformed && rs.fogEnable,
                              untinted};
    ProgramState* p = ProgramFor(transformed, key);
    if (p == nullptr) return false;
    if (applied_.program != p->program.id) {
        glUseProgram(p->program.id);
        applied_.program = p->program.id;
    }
    if (p->generation != stateGeneration_) ApplyUniforms(*p, transformed);
    return true;
}

GlDevice::ProgramState* GlDevice::ProgramFor(bool transformed, const gl::FragmentKey& key) {
    std::unique_ptr<ProgramState>& slot =
        (transformed ? transformed_ : preTransformed_)[key.Index()];
    if (slot != nullptr) return slot.get();
    auto p = std::make_unique<ProgramState>();
    const auto kind = transformed ? gl::ProgramKind::Transformed : gl::ProgramKind::PreTransformed;
    if (!gl::BuildProgram(kind, key, p->program)) return nullptr;
    glUseProgram(p->program.id);
    applied_.program = p->program.id;
    SetUniformInt(*p, gl::kSampler, 0);
    slot = std::move(p);
    return slot.get();
}

void GlDevice::SetUniform(ProgramState& p, gl::Uniform u, int count, const float* v) {
    const GLint location = p.program.locations[u];
    if (location < 0) return;
    if (p.set[u] && std::equal(v, v + count, p.values[u].begin())) return;
    std::copy(v, v + count, p.values[u].begin());
    p.set[u] = true;
    switch (count) {
        case 1:
            glUniform1f(location, v[0]);
            break;
        case 2:
            glUniform2fv(location, 1, v);
            break;
        case 3:
            glUniform3fv(location, 1, v);
            break;
        case 4:
            glUniform4fv(location, 1, v);
            break;
        case 16:
            // Row-major Direct3D matrices read as column-major are their
            // transposes, so the shader's M * v is Direct3D's v x M.
            glUniformMatrix4fv(location, 1, GL_FALSE, v);
            break;
        default:
            break;
    }
}

void GlDevice::SetUniformInt(ProgramState& p, gl::Uniform u, int v) {
    const GLint location = p.program.locations[u];
    if (location < 0) return;
    const float f = static_cast<float>(v);
    if (p.set[u] && p.values[u][0] == f) return;
    p.values[u][0] = f;
    p.set[u] = true;
    glUniform1i(location, v);
}

void GlDevice::ApplyUniforms(ProgramState& p, bool transformed) {
    const DrawState& ds = State();
    const RenderStates& rs = ds.states;
    const float tw = static_cast<float>(target_.width);
    const float th = static_cast<float>(target_.height);
    if (transformed) {
        const Matrix worldView =
            Multiply(ds.Transform(TransformKind::World), ds.Transform(TransformKind::View));
        const Matrix wvp = Multiply(worldView, ds.Transform(TransformKind::Projection));
        SetUniform(p, gl::kWorldViewProj, 16, &wvp.m[0][0]);
        SetUniform(p, gl::kWorldView, 16, &worldView.m[0][0]);
        SetUniform(p, gl::kTexMatrix, 16, &ds.Transform(TransformKind::Texture).m[0][0]);
        // Direct3D's viewport puts clip x = -w at the centre of pixel vp.x
        // (GL's vp.x + 0.5) and clip y = +w at the centre of row vp.y.
        const Viewport& vp = ds.viewport;
        const float sx = static_cast<float>(vp.width) / tw;
        const float sy = static_cast<float>(vp.height) / th;
        const float map[4] = {sx, 2.0f * (static_cast<float>(vp.x) + 0.5f) / tw + sx - 1.0f, sy,
                              2.0f * (static_cast<float>(vp.y) + 0.5f) / th + sy - 1.0f};
        SetUniform(p, gl::kViewportMap, 4, map);
        const float depth[2] = {2.0f * vp.minZ - 1.0f, 2.0f * (vp.maxZ - vp.minZ)};
        SetUniform(p, gl::kDepthMap, 2, depth);
        const float span = rs.fogEnd - rs.fogStart;
        const float fogRange[2] = {rs.fogEnd, span > 0.0f ? 1.0f / span : 1e30f};
        SetUniform(p, gl::kFogRange, 2, fogRange);
    } else {
        const float size[2] = {tw, th};
        SetUniform(p, gl::kTargetSize, 2, size);
    }
    float fog[4];
    ArgbToFloats(rs.fogColor, fog);
    SetUniform(p, gl::kFogColor, 3, fog);
    float factor[4];
    ArgbToFloats(rs.textureFactor, factor);
    SetUniform(p, gl::kTextureFactor, 4, factor);
    const float ref = rs.alphaRef;
    SetUniform(p, gl::kAlphaRef, 1, &ref);
    p.generation = stateGeneration_;
}

void GlDevice::SetVertexFormat(VertexFormat format) {
    if (applied_.format == static_cast<int>(format)) return;
    applied_.format = static_cast<int>(format);
    const auto stride = static_cast<GLsizei>(VertexStride(format));
    const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    const bool pre = format == VertexFormat::C || format == VertexFormat::D;
    glVertexAttribPointer(gl::kAttribPosition, pre ? 4 : 3, GL_FLOAT, GL_FALSE, stride, at(0));
    // Colour words are B, G, R, A bytes in memory, which GL_BGRA reads as is.
    const bool hasColor = format != VertexFormat::T3;
    if (hasColor) {
        glEnableVertexAttribArray(gl::kAttribColor);
        glVertexAttribPointer(gl::kAttribColor, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              at(pre ? 16 : 12));
    } else {
        // Direct3D's vertex colour is opaque white when a format has none.
        glDisableVertexAttribArray(gl::kAttribColor);
        glVertexAttrib4f(gl::kAttribColor, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    const bool hasUv = format != VertexFormat::D;
    if (hasUv) {
        const size_t uvOffset = format == VertexFormat::C    ? 20
                                : format == VertexFormat::C3 ? 16
                                                             : 12;
        glEnableVertexAttribArray(gl::kAttribTexCoord);
        glVertexAttribPointer(gl::kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride, at(uvOffset));
    } else {
        glDisableVertexAttribArray(gl::kAttribTexCoord);
        glVertexAttrib2f(gl::kAttribTexCoord, 0.0f, 0.0f);
    }
}

GLint GlDevice::StreamVertices(const void* data, size_t bytes, size_t stride) {
    // The stream only moves forward until it is full or a frame starts with
    // the GPU done with it (BeginScene), then starts over, in a fresh store
    // when full, so a range being written is never one the GPU still reads.
    size_t offset = (vboUsed_ + stride - 1) / stride * stride;
    if (offset + bytes > vboSize_) {
        while (vboSize_ < bytes) vboSize_ *= 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboSize_), nullptr, GL_STREAM_DRAW);
        offset = 0;
    }
    void* dst = glMapBufferRange(
        GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (dst != nullptr) {
        std::memcpy(dst, data, bytes);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset),
                        static_cast<GLsizeiptr>(bytes), data);
    }
    vboUsed_ = offset + bytes;
    streamedSinceFence_ = true;
    return static_cast<GLint>(offset / stride);
}

bool GlDevice::DrawPrimitiveUP(PrimitiveType type, int primitiveCount, VertexFormat format,
                               const void* vertices, size_t vertexCount) {
    const int count = CheckedVertexCount(type, primitiveCount, vertices, vertexCount);
    if (count == 0 || !ready_) return false;
    // Compositions that copy a whole target are blits, not full-screen draws.
    if (DrawAsCopy(type, format, vertices, count)) return true;
    if (type == PrimitiveType::TriangleList && format == VertexFormat::C && splitRectScenes_) {
        return DrawQuadRuns(static_cast<const VertexC*>(vertices), count);
    }
    return DrawList(type, format, vertices, count);
}

bool GlDevice::DrawList(PrimitiveType type, VertexFormat format, const void* vertices, int count) {
    // The window has no depth buffer of its own to share.
    if (target_.texture == nullptr && UsesDepth(State().states)) NeedOffscreenBack();
    bool aligned = false;
    if (type == PrimitiveType::TriangleList && format == VertexFormat::C &&
        State().states.filter == TexFilter::Linear) {
        if (const Texture* t = Find(State().texture)) {
            aligned =
                TexelAligned(static_cast<const VertexC*>(vertices), count, t->width, t->height);
        }
    }
    if (!ApplyStates(format, aligned, WhiteVertices(format, vertices, count))) return false;
    int quads = type == PrimitiveType::TriangleList && format == VertexFormat::C
                    ? UprightQuads(static_cast<const VertexC*>(vertices), count)
                    : 0;
    const RenderStates& rs = State().states;
    if (quads > 0 && aligned && rs.alphaTest && rs.alphaRef > 0 &&
        (rs.stageMode == StageMode::Modulate || rs.stageMode == StageMode::ModulateFactor)) {
        // The alpha test discards texels whose alpha is under the reference
        // whatever the vertex colour or factor: quads are cut to the rest.
        // Only quads that show their texels one to one, cut on texel edges,
        // keep every sample as it was.
        Texture* t = Find(State().texture);
        if (t != nullptr && !t->alpha.empty() &&
            CutQuadsToShown(static_cast<const VertexC*>(vertices), count, *t, rs.alphaRef,
                            shownQuads_)) {
            if (shownQuads_.empty()) return true;
            vertices = shownQuads_.data();
            count = static_cast<int>(shownQuads_.size());
            quads = count / 6;
        }
    }
    if (quads > 0 && splitRectScenes_) {
        // A vertex past the target sends the whole draw through Mesa's
        // clipping, which breaks its quads into loose triangles: cut them
        // to the target first (what is cut off was never drawn).
        const float w = static_cast<float>(target_.width);
        const float h = static_cast<float>(target_.height);
        if (CutQuadsTo(static_cast<const VertexC*>(vertices), count, -0.5f, w - 0.5f, -0.5f,
                       h - 0.5f, cutQuads_)) {
            if (cutQuads_.empty()) return true;
            vertices = cutQuads_.data();
            count = static_cast<int>(cutQuads_.size());
            quads = count / 6;
        }
    }
    SplitScene(quads > 0, quads);
    const size_t stride = VertexStride(format);
    const GLint first = StreamVertices(vertices, static_cast<size_t>(count) * stride, stride);
    // The colour is masked for this draw alone: clears and copies write it all.
    if (keepColor_) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if (type == PrimitiveType::TriangleList) {
        // Mesa's draw module cuts longer lists at 4095 vertices, which splits
        // a quad; whole quads per call let its software renderer take each
        // upright pair of triangles for a rectangle.
        constexpr GLint kListChunk = 4092;
        for (GLint at = 0; at < count; at += kListChunk) {
            glDrawArrays(GL_TRIANGLES, first + at, std::min(kListChunk, count - at));
        }
    } else {
        glDrawArrays(GlPrimitive(type), first, count);
    }
    if (keepColor_) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    MarkTargetWritten();
    return true;
}

}  // namespace plat
