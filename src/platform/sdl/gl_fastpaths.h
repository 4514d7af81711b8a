// What the OpenGL device shares with its software renderer's fast paths
// (gl_fastpaths.cpp): the texel layout, the blends' kinds, and the tests
// the draws make of their vertices.
#pragma once

#include <epoxy/gl.h>

#include <vector>

#include "platform/gfx.h"

namespace plat {

enum class PlainWrite { None, All, AlphaOnly };

// ARGB words are BGRA bytes in memory; this pair reads and writes them as is.
inline constexpr GLenum kPixelFormat = GL_BGRA;
inline constexpr GLenum kPixelType = GL_UNSIGNED_INT_8_8_8_8_REV;
// Unsized, so that the driver may keep the texels in that same order: uploads
// and read-back are then plain copies, and a software renderer draws into and
// samples such textures on its faster paths.
inline constexpr GLint kTextureFormat = GL_RGBA;

// Blending whose result is the source's alpha with the source's colour, or
// with the target's colour kept, is a plain write: no target pixel is read.
// (Minimum and maximum ignore the factors, so they never are.)
inline PlainWrite PlainWriteOf(const RenderStates& rs) {
    const bool alphaCopied =
        rs.srcBlendAlpha == Blend::One && rs.dstBlendAlpha == Blend::Zero &&
        (rs.blendOpAlpha == BlendOp::Add || rs.blendOpAlpha == BlendOp::Subtract);
    if (!alphaCopied) return PlainWrite::None;
    if (rs.srcBlend == Blend::One && rs.dstBlend == Blend::Zero &&
        (rs.blendOp == BlendOp::Add || rs.blendOp == BlendOp::Subtract)) {
        return PlainWrite::All;
    }
    if (rs.srcBlend == Blend::Zero && rs.dstBlend == Blend::One &&
        (rs.blendOp == BlendOp::Add || rs.blendOp == BlendOp::RevSubtract)) {
        return PlainWrite::AlphaOnly;
    }
    return PlainWrite::None;
}

// A test that always passes and writes nothing is no test: without it the
// renderer reads no depth, and the target is drawn without its depth buffer.
inline bool UsesDepth(const RenderStates& rs) {
    return rs.zEnable && (rs.zWrite || rs.zFunc != CmpFunc::Always);
}

inline void DrainGlErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

// Whether a blend takes the source colour only times the source alpha, so
// that a premultiplied source blended by one gives the same sums.
bool BlendsBySourceAlpha(const RenderStates& rs);

// Whether every quad of a list (the triangles (0, 1, 2) and (2, 1, 3) of its
// corners) is upright and shows its texels one to one on whole pixels, so
// that every pixel centre samples a texel centre.
bool TexelAligned(const VertexC* v, int count, int width, int height);

// Whether a list is quads as the sprite batch sends them (the triangles
// (0, 1, 2) and (2, 1, 3) of the corners), each upright; their number.
int UprightQuads(const VertexC* v, int count);

// Whether every vertex's colour is opaque white (as it reads in a format
// without colour).
bool WhiteVertices(VertexFormat format, const void* vertices, int count);

// Cuts the upright quads of a list (as UprightQuads) that reach past
// [lo, hi) x [top, bottom) (pixel edges in Direct3D's coordinates) back to
// it, their texture coordinates following; quads wholly outside go. Quads
// with more than one colour are left whole. False when none needed it.
bool CutQuadsTo(const VertexC* v, int count, float lo, float hi, float top, float bottom,
                std::vector<VertexC>& out);

}  // namespace plat
