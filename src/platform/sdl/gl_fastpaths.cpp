// The software renderer's fast paths: compositions that copy a target drawn
// as blits, quads cut to the texels they show and to the target, long runs of
// alike quads drawn apart, and premultiplied copies of textures for blends
// that allow them. Each draws what the general path would.
#include "platform/sdl/gl_fastpaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/sdl/gl_device.h"

namespace plat {

namespace {

// Each colour channel times the texel's alpha, c * a / 255 as the software
// renderer's blend works it out: (m + (m >> 8) + 128) >> 8 for m = c * a,
// which for 24 of the 65,536 pairs is a step below the nearest.
void Premultiply(const uint32_t* in, int count, uint32_t* out) {
    for (int i = 0; i < count; ++i) {
        const uint32_t texel = in[i];
        const uint32_t a = texel >> 24;
        uint32_t result = texel & 0xff000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t m = ((texel >> shift) & 0xffu) * a;
            result |= ((m + (m >> 8) + 128u) >> 8) << shift;
        }
        out[i] = result;
    }
}

// A float that holds a whole number small enough for any pixel or texel.
bool Whole(float v, int& out) {
    if (!(std::fabs(v) < 16777216.0f) || std::floor(v) != v) return false;
    out = static_cast<int>(v);
    return true;
}

// Where a copy's pixels come from along one axis: pixels [d0, d1) show
// texels [s0, s1) (s1 < s0 when mirrored), each texel over `scale` pixels.
struct CopyAxis {
    int d0 = 0, d1 = 0, s0 = 0, s1 = 0, scale = 1;
};

// One axis of a copy: edges at pixel positions p0 < p1 (Direct3D's, whose
// pixel centres lie on whole numbers) carrying texture coordinates t0, t1
// over a texture `size` texels long. Nearest sampling keeps magnification
// by a whole factor exact (every pixel centre lies a quarter texel or more
// from a texel edge); filtering keeps only texels shown one to one, each
// sampled at its centre.
bool CopyAxisOf(float p0, float p1, float t0, float t1, int size, bool point, CopyAxis& out) {
    int s0 = 0, s1 = 0;
    if (!Whole(p0 + 0.5f, out.d0) || !Whole(p1 + 0.5f, out.d1) ||
        !Whole(t0 * static_cast<float>(size), s0) || !Whole(t1 * static_cast<float>(size), s1)) {
        return false;
    }
    const int pixels = out.d1 - out.d0;
    const int texels = s1 > s0 ? s1 - s0 : s0 - s1;
    if (pixels <= 0 || texels == 0 || std::min(s0, s1) < 0 || std::max(s0, s1) > size ||
        pixels % texels != 0) {
        return false;
    }
    out.scale = pixels / texels;
    if (out.scale != 1 && !point) return false;
    out.s0 = s0, out.s1 = s1;
    return true;
}

// Clips an axis of a one-to-one copy to [lo, hi); false when nothing is left.
bool ClipCopyAxis(CopyAxis& a, int lo, int hi) {
    const int dir = a.s1 > a.s0 ? 1 : -1;
    if (a.d0 < lo) a.s0 += dir * (lo - a.d0), a.d0 = lo;
    if (a.d1 > hi) a.s1 -= dir * (a.d1 - hi), a.d1 = hi;
    return a.d0 < a.d1;
}

}  // namespace

bool BlendsBySourceAlpha(const RenderStates& rs) {
    const bool op = rs.blendOp == BlendOp::Add || rs.blendOp == BlendOp::Subtract ||
                    rs.blendOp == BlendOp::RevSubtract;
    return op && rs.srcBlend == Blend::SrcAlpha && rs.dstBlend != Blend::SrcColor &&
           rs.dstBlend != Blend::InvSrcColor;
}

bool TexelAligned(const VertexC* v, int count, int width, int height) {
    if (count % 6 != 0) return false;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    int whole = 0;
    for (int q = 0; q < count; q += 6) {
        const VertexC& a = v[q];
        const VertexC& b = v[q + 1];
        const VertexC& c = v[q + 2];
        const VertexC& d = v[q + 5];
        const bool quad = v[q + 3].x == c.x && v[q + 3].y == c.y && v[q + 4].x == b.x &&
                          v[q + 4].y == b.y && v[q + 3].u == c.u && v[q + 3].v == c.v &&
                          v[q + 4].u == b.u && v[q + 4].v == b.v;
        const bool upright = a.y == b.y && c.y == d.y && a.x == c.x && b.x == d.x && a.u == c.u &&
                             b.u == d.u && a.v == b.v && c.v == d.v;
        if (!quad || !upright || a.rhw != b.rhw || a.rhw != c.rhw || a.rhw != d.rhw ||
            b.x - a.x != (b.u - a.u) * w || std::fabs(b.x - a.x) == 0.0f ||
            c.y - a.y != (c.v - a.v) * h || std::fabs(c.y - a.y) == 0.0f ||
            !Whole(a.x + 0.5f, whole) || !Whole(a.y + 0.5f, whole) || !Whole(a.u * w, whole) ||
            !Whole(a.v * h, whole)) {
            return false;
        }
    }
    return true;
}

int UprightQuads(const VertexC* v, int count) {
    if (count % 6 != 0) return 0;
    for (int q = 0; q < count; q += 6) {
        const VertexC& a = v[q];
        const VertexC& b = v[q + 1];
        const VertexC& c = v[q + 2];
        const VertexC& d = v[q + 5];
        if (a.y != b.y || c.y != d.y || a.x != c.x || b.x != d.x || v[q + 3].x != c.x ||
            v[q + 3].y != c.y || v[q + 4].x != b.x || v[q + 4].y != b.y) {
            return 0;
        }
    }
    return count / 6;
}

bool WhiteVertices(VertexFormat format, const void* vertices, int count) {
    if (format == VertexFormat::T3) return true;
    const size_t stride = VertexStride(format);
    const size_t offset = format == VertexFormat::C3 ? 12 : 16;
    const auto* bytes = static_cast<const uint8_t*>(vertices) + offset;
    for (int i = 0; i < count; ++i, bytes += stride) {
        uint32_t color = 0;
        std::memcpy(&color, bytes, sizeof color);
        if (color != 0xffffffffu) return false;
    }
    return true;
}

bool CutQuadsTo(const VertexC* v, int count, float lo, float hi, float top, float bottom,
                std::vector<VertexC>& out) {
    bool cut = false;
    for (int q = 0; q < count && !cut; q += 6) {
        const VertexC& a = v[q];
        const VertexC& d = v[q + 5];
        cut = std::min(a.x, d.x) < lo || std::max(a.x, d.x) > hi || std::min(a.y, d.y) < top ||
              std::max(a.y, d.y) > bottom;
    }
    if (!cut) return false;
    out.clear();
    for (int q = 0; q < count; q += 6) {
        VertexC c[4] = {v[q], v[q + 1], v[q + 2], v[q + 5]};  // corners: 0 1 / 2 3
        const bool oneColour =
            c[0].color == c[1].color && c[0].color == c[2].color && c[0].color == c[3].color;
        const float x0 = c[0].x, x1 = c[1].x, y0 = c[0].y, y1 = c[2].y;
        const float l = std::min(x0, x1), r = std::max(x0, x1);
        const float t = std::min(y0, y1), b = std::max(y0, y1);
        if (r <= lo || l >= hi || b <= top || t >= bottom) continue;  // nothing of it shows
        // Texture coordinates that change evenly across the quad, as the
        // renderer interpolates them, can be taken at the cut corners.
        const bool even = c[3].u - c[2].u == c[1].u - c[0].u && c[3].v - c[2].v == c[1].v - c[0].v;
        if (oneColour && even && x0 != x1 && y0 != y1) {
            const float dux = (c[1].u - c[0].u) / (x1 - x0), dvx = (c[1].v - c[0].v) / (x1 - x0);
            const float duy = (c[2].u - c[0].u) / (y1 - y0), dvy = (c[2].v - c[0].v) / (y1 - y0);
            const VertexC origin = c[0];
            for (VertexC& p : c) {
                const float x = std::clamp(p.x, lo, hi), y = std::clamp(p.y, top, bottom);
                if (x == p.x && y == p.y) continue;
                p.u = origin.u + (x - x0) * dux + (y - y0) * duy;
                p.v = origin.v + (x - x0) * dvx + (y - y0) * dvy;
                p.x = x, p.y = y;
            }
        }
        out.insert(out.end(), {c[0], c[1], c[2], c[2], c[1], c[3]});
    }
    return true;
}

void GlDevice::KeepAlpha(Texture& t, const Rect& area, const uint32_t* rows, int pitch) {
    if (t.alpha.empty()) return;
    for (int y = 0; y < area.Height(); ++y) {
        const uint32_t* row = rows + static_cast<ptrdiff_t>(y) * pitch;
        uint8_t* out = t.alpha.data() + static_cast<ptrdiff_t>(area.top + y) * t.width + area.left;
        for (int x = 0; x < area.Width(); ++x) out[x] = static_cast<uint8_t>(row[x] >> 24);
    }
    t.shown.clear();
    if (t.premultiplied != 0) {
        std::vector<uint32_t> texels(static_cast<size_t>(area.Width()) *
                                     static_cast<size_t>(area.Height()));
        for (int y = 0; y < area.Height(); ++y) {
            Premultiply(rows + static_cast<ptrdiff_t>(y) * pitch, area.Width(),
                        texels.data() + static_cast<ptrdiff_t>(y) * area.Width());
        }
        BindTexture2D(t.premultiplied);
        glTexSubImage2D(GL_TEXTURE_2D, 0, area.left, area.top, area.Width(), area.Height(),
                        kPixelFormat, kPixelType, texels.data());
    }
}

void GlDevice::ForgetTexels(Texture& t) {
    t.shadowValid = false;
    t.alpha.clear();
    t.shown.clear();
    if (t.premultiplied != 0) {
        if (applied_.texture == t.premultiplied) applied_.texture = ~0u;
        glDeleteTextures(1, &t.premultiplied);
        t.premultiplied = 0;
    }
}

GLuint GlDevice::PremultipliedTexture(Texture& t) {
    if (t.premultiplied != 0 || t.alpha.empty() || t.locked) return t.premultiplied;
    std::vector<uint32_t> texels(static_cast<size_t>(t.width) * static_cast<size_t>(t.height));
    if (t.shadowValid) {
        std::copy(t.shadow.pixels.begin(), t.shadow.pixels.end(), texels.begin());
    } else {
        BindTexture2D(t.name);
        glGetTexImage(GL_TEXTURE_2D, 0, kPixelFormat, kPixelType, texels.data());
    }
    Premultiply(texels.data(), static_cast<int>(texels.size()), texels.data());
    DrainGlErrors();
    GLuint name = 0;
    glGenTextures(1, &name);
    BindTexture2D(name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, kTextureFormat, t.width, t.height, 0, kPixelFormat, kPixelType,
                 texels.data());
    if (glGetError() != GL_NO_ERROR) {
        applied_.texture = ~0u;
        glDeleteTextures(1, &name);
        return 0;
    }
    t.premultiplied = name;
    return name;
}

bool GlDevice::DrawAsCopy(PrimitiveType type, VertexFormat format, const void* vertices,
                          int count) {
    if (type != PrimitiveType::TriangleList || format != VertexFormat::C || count != 6) {
        return false;
    }
    const DrawState& ds = State();
    const RenderStates& rs = ds.states;
    Texture* src = Find(ds.texture);
    // The texels themselves, colour and alpha, written over whatever is there.
    if (src == nullptr || src->usage != TextureUsage::RenderTarget || src == target_.texture ||
        src->locked || (rs.blendEnable && PlainWriteOf(rs) != PlainWrite::All) ||
        (rs.alphaTest && rs.alphaRef > 0) || UsesDepth(rs)) {
        return false;
    }
    const auto* v = static_cast<const VertexC*>(vertices);
    if (rs.stageMode == StageMode::ModulateFactor) {
        if (rs.textureFactor != 0xffffffffu) return false;
    } else if (rs.stageMode == StageMode::Modulate) {
        for (int i = 0; i < 6; ++i) {
            if (v[i].color != 0xffffffffu) return false;
        }
    } else {
        return false;
    }
    // Two triangles that make one upright rectangle, with texture
    // coordinates that follow its edges.
    float left = v[0].x, right = v[0].x, top = v[0].y, bottom = v[0].y;
    for (int i = 1; i < 6; ++i) {
        left = std::min(left, v[i].x), right = std::max(right, v[i].x);
        top = std::min(top, v[i].y), bottom = std::max(bottom, v[i].y);
    }
    float u[2] = {0, 0}, w[2] = {0, 0};
    bool uSet[2] = {false, false}, wSet[2] = {false, false};
    int missing[2] = {0, 0};  // the corner each triangle leaves out
    for (int tri = 0; tri < 2; ++tri) {
        int corners = 0;
        for (int i = tri * 3; i < tri * 3 + 3; ++i) {
            const VertexC& p = v[i];
            if ((p.x != left && p.x != right) || (p.y != top && p.y != bottom) ||
                p.rhw != v[0].rhw || !(p.rhw > 0.0f)) {
                return false;
            }
            const int cx = p.x == right ? 1 : 0;
            const int cy = p.y == bottom ? 1 : 0;
            if ((uSet[cx] && u[cx] != p.u) || (wSet[cy] && w[cy] != p.v)) return false;
            u[cx] = p.u, uSet[cx] = true;
            w[cy] = p.v, wSet[cy] = true;
            corners |= 1 << (cx + 2 * cy);
        }
        if (__builtin_popcount(static_cast<unsigned>(corners)) != 3) return false;
        missing[tri] = __builtin_ctz(static_cast<unsigned>(~corners & 15));
    }
    // The corners left out are opposite: the triangles share a diagonal.
    if ((missing[0] ^ missing[1]) != 3) return false;
    const bool point = rs.filter == TexFilter::Point;
    CopyAxis x, y;
    if (!CopyAxisOf(left, right, u[0], u[1], src->width, point, x) ||
        !CopyAxisOf(top, bottom, w[0], w[1], src->height, point, y)) {
        return false;
    }
    // Mesa's software renderer blits magnified copies with a drawn quad of
    // its own, slower than the same quad drawn on its rectangle path here;
    // into the window a blit is turned over, which it draws the same way.
    if (splitRectScenes_ && (x.scale != 1 || y.scale != 1)) return false;
    if (target_.fbo == 0) return false;
    const Viewport& vp = ds.viewport;
    const Rect clip = Intersect({vp.x, vp.y, vp.x + vp.width, vp.y + vp.height},
                                {0, 0, target_.width, target_.height});
    const Rect drawn = Intersect({x.d0, y.d0, x.d1, y.d1}, clip);
    if (drawn.Empty()) return true;
    // One-to-one copies are cut to the clip; magnified ones keep the scissor.
    bool scissor = drawn != Rect{x.d0, y.d0, x.d1, y.d1};
    if (scissor && x.scale == 1 && y.scale == 1) {
        ClipCopyAxis(x, clip.left, clip.right);
        ClipCopyAxis(y, clip.top, clip.bottom);
        scissor = false;
    }
    FlushTextureClear(*src);
    if (drawn == Rect{0, 0, target_.width, target_.height}) {
        PendingOf(target_).on = false;  // covered whole
    } else {
        FlushClear(target_);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src->fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_.fbo);
    applied_.fbo = ~0u;
    SetScissor(scissor, clip);
    glBlitFramebuffer(x.s0, y.s0, x.s1, y.s1, x.d0, y.d0, x.d1, y.d1, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    MarkTargetWritten();
    return true;
}

Rect GlDevice::ShownTexels(Texture& t, const Rect& area, uint8_t ref) {
    if (t.shownRef != ref) {
        t.shown.clear();
        t.shownRef = ref;
    }
    const auto edge = [](int v) { return static_cast<uint64_t>(static_cast<uint16_t>(v)); };
    const uint64_t key =
        edge(area.left) | edge(area.top) << 16 | edge(area.right) << 32 | edge(area.bottom) << 48;
    if (const auto it = t.shown.find(key); it != t.shown.end()) return it->second;
    Rect r{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y) {
        const uint8_t* row = t.alpha.data() + static_cast<ptrdiff_t>(y) * t.width;
        for (int x = area.left; x < area.right; ++x) {
            if (row[x] < ref) continue;
            r.left = std::min(r.left, x), r.right = std::max(r.right, x + 1);
            r.top = std::min(r.top, y), r.bottom = std::max(r.bottom, y + 1);
        }
    }
    if (r.Empty()) r = {};
    t.shown.emplace(key, r);
    return r;
}

bool GlDevice::CutQuadsToShown(const VertexC* v, int count, Texture& t, uint8_t ref,
                               std::vector<VertexC>& out) {
    // Textures this large have no 16-bit area keys.
    if (t.width > 32768 || t.height > 32768) return false;
    const float w = static_cast<float>(t.width);
    const float h = static_cast<float>(t.height);
    bool cut = false;
    out.clear();
    for (int q = 0; q < count; q += 6) {
        VertexC c[4] = {v[q], v[q + 1], v[q + 2], v[q + 5]};  // corners: 0 1 / 2 3
        const auto keep = [&] { out.insert(out.end(), {c[0], c[1], c[2], c[2], c[1], c[3]}); };
        // The quad's texels (whole numbers, see TexelAligned), each axis
        // from its first corner to its second.
        const float su[2] = {c[0].u * w, c[1].u * w};
        const float sv[2] = {c[0].v * h, c[2].v * h};
        const Rect area{
            static_cast<int>(std::min(su[0], su[1])), static_cast<int>(std::min(sv[0], sv[1])),
            static_cast<int>(std::max(su[0], su[1])), static_cast<int>(std::max(sv[0], sv[1]))};
        // One colour, and no texel past the texture's edges (wrapped).
        if (c[0].color != c[1].color || c[0].color != c[2].color || c[0].color != c[3].color ||
            area.left < 0 || area.top < 0 || area.right > t.width || area.bottom > t.height) {
            keep();
            continue;
        }
        const Rect s = ShownTexels(t, area, ref);
        if (s.Empty()) {
            cut = true;  // the alpha test discards all of it
            continue;
        }
        if (s == area) {
            keep();
            continue;
        }
        cut = true;
        // Each axis's new ends in texels, in the order of its corners; the
        // pixels follow them one to one.
        const float nu[2] = {static_cast<float>(su[0] < su[1] ? s.left : s.right),
                             static_cast<float>(su[0] < su[1] ? s.right : s.left)};
        const float nv[2] = {static_cast<float>(sv[0] < sv[1] ? s.top : s.bottom),
                             static_cast<float>(sv[0] < sv[1] ? s.bottom : s.top)};
        const float x0 = c[0].x, dx = (c[1].x - x0) / (su[1] - su[0]);
        const float y0 = c[0].y, dy = (c[2].y - y0) / (sv[1] - sv[0]);
        for (int i = 0; i < 4; ++i) {
            c[i].x = x0 + (nu[i & 1] - su[0]) * dx;
            c[i].u = nu[i & 1] / w;
            c[i].y = y0 + (nv[i >> 1] - sv[0]) * dy;
            c[i].v = nv[i >> 1] / h;
        }
        keep();
    }
    return cut;
}

void GlDevice::SplitScene(bool rects, int quads) {
    // Runs this long are worth a flush of their own.
    constexpr int kLongRun = 64;
    if (!splitRectScenes_) return;
    if (applied_.fbo != sceneFbo_) {
        sceneFbo_ = applied_.fbo;
        sceneTriangles_ = sceneRects_ = false;
    }
    const bool longRun = rects && quads >= kLongRun;
    if ((longRun && sceneTriangles_) || (!rects && sceneRects_)) {
        glFlush();
        sceneTriangles_ = sceneRects_ = false;
    }
    if (!rects) sceneTriangles_ = true;
    if (longRun) sceneRects_ = true;
}

bool GlDevice::DrawQuadRuns(const VertexC* v, int count) {
    // Runs this long are worth a draw of their own.
    constexpr int kLongRun = 16;
    const Texture* t = Find(State().texture);
    if (count % 6 != 0 || count < 12 * kLongRun || t == nullptr) {
        return DrawList(PrimitiveType::TriangleList, VertexFormat::C, v, count);
    }
    // A quad shown texel for pixel, or untinted, is drawn on cheaper paths,
    // but only when every quad of its draw is: one turned or fading sprite
    // would hold back a whole batch. Long runs of quads alike are drawn
    // apart from the rest, in order.
    const bool linear = State().states.filter == TexFilter::Linear;
    const auto kind = [&](int at) {
        return (linear && TexelAligned(v + at, 6, t->width, t->height) ? 1 : 0) |
               (WhiteVertices(VertexFormat::C, v + at, 6) ? 2 : 0);
    };
    int from = 0;  // the first vertex not yet drawn
    const auto drawTo = [&](int end) {
        const bool ok = end == from || DrawList(PrimitiveType::TriangleList, VertexFormat::C,
                                                v + from, end - from);
        from = end;
        return ok;
    };
    int runStart = 0;
    int runKind = kind(0);
    for (int at = 6; at <= count; at += 6) {
        const int k = at < count ? kind(at) : -1;
        if (k == runKind) continue;
        if (at - runStart >= 6 * kLongRun && (!drawTo(runStart) || !drawTo(at))) return false;
        runStart = at;
        runKind = k;
    }
    return drawTo(count);
}

}  // namespace plat
