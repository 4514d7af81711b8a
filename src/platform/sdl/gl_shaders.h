// Shader programs of the GL device: one vertex stage for pre-transformed
// vertices, one for transformed ones, each paired with fragment stages that
// emulate texture stage 0, the alpha test and fog. A fragment stage is built
// for one combination of those states, so no fragment branches on them: a
// software renderer would run every branch for every pixel.
#pragma once

#include <epoxy/gl.h>

#include <array>

namespace plat::gl {

// Vertex attribute locations shared by every program.
inline constexpr GLuint kAttribPosition = 0;
inline constexpr GLuint kAttribColor = 1;
inline constexpr GLuint kAttribTexCoord = 2;

enum class ProgramKind { PreTransformed, Transformed };

// The states a fragment stage is built for.
struct FragmentKey {
    bool texture = false;  // a texture is bound (stage mode 2 never reads it)
    int stageMode = 0;     // 0..3, as StageMode
    bool alphaTest = false;
    bool fog = false;  // transformed vertices only
    // Stage modes 0 and 1 with a white colour or factor: the texture alone,
    // with no colour to carry between vertices or multiply by.
    bool untinted = false;

    // Equal keys build equal code: an index below kFragmentKeyCount.
    int Index() const;
};
inline constexpr int kFragmentKeyCount = 64;

// The uniforms of the programs; a program lacks those its stages do not use.
enum Uniform : int {
    kTargetSize,     // pre-transformed: target size in pixels
    kWorldViewProj,  // transformed
    kWorldView,
    kTexMatrix,
    kViewportMap,
    kDepthMap,
    kFogRange,
    kFogColor,  // fragment stages that use them
    kTextureFactor,
    kAlphaRef,
    kSampler,
    kUniformCount,
};

struct Program {
    GLuint id = 0;
    std::array<GLint, kUniformCount> locations{};  // -1 where absent
};

// Compiles and links a program; false (with the compiler's log on stderr)
// when that fails.
bool BuildProgram(ProgramKind kind, const FragmentKey& key, Program& out);

}  // namespace plat::gl
