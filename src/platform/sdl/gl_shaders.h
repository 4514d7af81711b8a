// Shader programs of the GL device: one for pre-transformed vertices, one for
// transformed ones. Both emulate texture stage 0, the alpha test and fog.
#pragma once

#include <epoxy/gl.h>

#include <array>

namespace plat::gl {

// Vertex attribute locations shared by both programs.
inline constexpr GLuint kAttribPosition = 0;
inline constexpr GLuint kAttribColor = 1;
inline constexpr GLuint kAttribTexCoord = 2;

enum class ProgramKind { PreTransformed, Transformed };

// The uniforms of the programs; a program lacks those of the other kind.
enum Uniform : int {
    kTargetSize,     // pre-transformed: target size in pixels
    kWorldViewProj,  // transformed
    kWorldView,
    kTexMatrix,
    kViewportMap,
    kDepthMap,
    kFogRange,
    kFogEnable,  // both
    kFogColor,
    kStageMode,
    kTextureFactor,
    kHasTexture,
    kAlphaTest,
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
bool BuildProgram(ProgramKind kind, Program& out);

}  // namespace plat::gl
