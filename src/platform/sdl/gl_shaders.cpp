#include "platform/sdl/gl_shaders.h"

#include <cstdio>
#include <string>

namespace plat::gl {

namespace {

// Direct3D puts pixel centres on integer coordinates, GL half a pixel further
// on; targets are stored top row first, so target y needs no flip.
const char* const kPreTransformedVertex = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform vec2 uTargetSize;
out vec4 vColor;
out vec2 vUv;
out float vFog;
void main() {
    float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;
    vec2 ndc = (aPos.xy + 0.5) / uTargetSize * 2.0 - 1.0;
    gl_Position = vec4(ndc * w, (2.0 * aPos.z - 1.0) * w, w);
    vColor = aColor;
    vUv = aUv;
    vFog = 1.0;
}
)";

// Clip space is Direct3D's (depth 0..w, y up); uViewportMap and uDepthMap fold
// the Direct3D viewport (with its half-pixel offset) into GL clip space over
// the whole target. Texture coordinates transform as (u, v, 1, 0).
const char* const kTransformedVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uWorldViewProj;
uniform mat4 uWorldView;
uniform mat4 uTexMatrix;
uniform vec4 uViewportMap;
uniform vec2 uDepthMap;
uniform vec2 uFogRange;
out vec4 vColor;
out vec2 vUv;
out float vFog;
void main() {
    vec4 p = vec4(aPos, 1.0);
    vec4 c = uWorldViewProj * p;
    gl_Position = vec4(uViewportMap.x * c.x + uViewportMap.y * c.w,
                       uViewportMap.w * c.w - uViewportMap.z * c.y,
                       uDepthMap.x * c.w + uDepthMap.y * c.z, c.w);
    vColor = aColor;
    vUv = (uTexMatrix * vec4(aUv, 1.0, 0.0)).xy;
    float depth = (uWorldView * p).z;
    vFog = clamp((uFogRange.x - depth) * uFogRange.y, 0.0, 1.0);
}
)";

// Stage modes: 0 texture x colour, 1 texture x factor, 2 colour, 3 texture x
// colour with the colour's alpha. The alpha test keeps 8-bit alpha >= ref.
// Built with TEXTURE, STAGE_MODE, ALPHA_TEST, FOG and UNTINTED (modes 0 and 1
// with white to multiply by: the texture alone) defined.
const char* const kFragment = R"(
in vec4 vColor;
in vec2 vUv;
in float vFog;
uniform sampler2D uTexture;
uniform vec4 uTextureFactor;
uniform float uAlphaRef;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
#if STAGE_MODE == 2
    vec4 c = vColor;
#else
#if TEXTURE
    vec4 tex = texture(uTexture, vUv);
#else
    vec4 tex = vec4(1.0);
#endif
#if UNTINTED
    vec4 c = tex;
#elif STAGE_MODE == 1
    vec4 c = tex * uTextureFactor;
#elif STAGE_MODE == 3
    vec4 c = vec4(tex.rgb * vColor.rgb, vColor.a);
#else
    vec4 c = tex * vColor;
#endif
#endif
#if ALPHA_TEST
    if (floor(c.a * 255.0 + 0.5) < uAlphaRef) discard;
#endif
#if FOG
    c.rgb = mix(uFogColor, c.rgb, vFog);
#endif
    fragColor = c;
}
)";

GLuint Compile(GLenum type, const char* header, const char* source) {
    GLuint shader = glCreateShader(type);
    const char* const parts[2] = {header, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    std::fprintf(stderr, "GL shader: %s\n", log.c_str());
    glDeleteShader(shader);
    return 0;
}

}  // namespace

int FragmentKey::Index() const {
    const bool sampled = texture && stageMode != 2;
    const bool plain = untinted && (stageMode & 3) <= 1;
    return (sampled ? 1 : 0) | (stageMode & 3) << 1 | (alphaTest ? 8 : 0) | (fog ? 16 : 0) |
           (plain ? 32 : 0);
}

bool BuildProgram(ProgramKind kind, const FragmentKey& key, Program& out) {
    const char* vertexSource =
        kind == ProgramKind::PreTransformed ? kPreTransformedVertex : kTransformedVertex;
    char defines[192];
    std::snprintf(defines, sizeof defines,
                  "#version 330 core\n#define TEXTURE %d\n#define STAGE_MODE %d\n"
                  "#define ALPHA_TEST %d\n#define FOG %d\n#define UNTINTED %d\n",
                  key.texture ? 1 : 0, key.stageMode & 3, key.alphaTest ? 1 : 0,
                  key.fog && kind == ProgramKind::Transformed ? 1 : 0,
                  key.untinted && (key.stageMode & 3) <= 1 ? 1 : 0);
    GLuint vs = Compile(GL_VERTEX_SHADER, "", vertexSource);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, defines, kFragment);
    if (vs == 0 || fs == 0) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        std::fprintf(stderr, "GL program: %s\n", log.c_str());
        glDeleteProgram(program);
        return false;
    }
    static constexpr const char* kNames[kUniformCount] = {
        "uTargetSize",    "uWorldViewProj", "uWorldView", "uTexMatrix",
        "uViewportMap",   "uDepthMap",      "uFogRange",  "uFogColor",
        "uTextureFactor", "uAlphaRef",      "uTexture",
    };
    for (int i = 0; i < kUniformCount; ++i) {
        out.locations[i] = glGetUniformLocation(program, kNames[i]);
    }
    out.id = program;
    return true;
}

}  // namespace plat::gl
