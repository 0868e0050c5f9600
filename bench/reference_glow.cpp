// A straightforward implementation of the same frame written directly on OpenGL 4.5, used as the
// yardstick for glowapp's benchmark: clears, the torus into the back buffer and a glow target with
// stencil marking, a 15-tap blur in two directions, and the stencil-masked composite, at the same
// sizes and formats. Linear filtering everywhere, no state filtering, no overlay.
//
//   reference_glow [-width:W] [-height:H] [-benchmark:N] [-benchmarkfile:F.csv] [-startup]
//
// Each frame is presented as the layer's swap chain presents it: the blit, a fence and a flush, the
// swap, then a wait for the fence of the frame three back (three frames in flight), so both
// programs throttle alike and their frame times compare.
//
// Prints the same summary line as glowapp's benchmark mode. -startup exits right after the first
// SwapWindow, which is what bench/startup times against glowapp's -quitafterframe:1.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_switches.h"
#include "raw_gl.h"

namespace {

// The frame count covers measured frames only; the warm-up in main comes on top. An empty csv name
// means that no file is written.
struct Options {
    int width = 800;
    int height = 600;
    int frames = 600;
    std::string csv;
    bool startup = false;
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (*a == '-' || *a == '/') ++a;
        auto value = [&](const char* name) { return bench::SwitchValue(a, name); };
        // A name matches only if a colon follows it directly, so "benchmarkfile:x.csv" is not
        // taken for "benchmark" and the order of the tests does not matter. Text that is not a
        // number reads as 0 and is raised to 1. Unknown switches are ignored.
        if (const char* v = value("width")) o.width = std::max(1, std::atoi(v));
        else if (const char* v2 = value("height")) o.height = std::max(1, std::atoi(v2));
        else if (const char* v3 = value("benchmark")) o.frames = std::max(1, std::atoi(v3));
        else if (const char* v4 = value("benchmarkfile")) o.csv = v4;
        else if (strcasecmp(a, "startup") == 0) o.startup = true;
    }
    return o;
}

GLuint Compile(GLenum type, const char* source) { return bench::CompileShader(type, source, "reference_glow"); }

// Compile already ends the process on a bad shader, so only the link is tested here. The caller
// gets a program that has linked.
GLuint Program(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    glAttachShader(p, Compile(GL_VERTEX_SHADER, vs));
    glAttachShader(p, Compile(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::fprintf(stderr, "reference_glow: link failed\n");
        std::exit(1);
    }
    return p;
}

// The normal is computed from the position: ring is the direction to the nearest point of the
// tube's centre circle, which has radius 10 in the xy plane. For (15, 0, 0) that point is (10, 0,
// 0) and the normal (1, 0, 0). The tiny offset keeps normalize from dividing by zero on the axis.
// The 10 must stay equal to the ring radius used to build the torus in main.
const char* kSceneVS = R"(#version 450
layout(location=0) in vec3 inPos;
layout(location=1) in vec2 inTex;
uniform mat4 uWorldViewProj;
uniform mat4 uWorld;
out vec2 vTex; out vec3 vNormal; out vec3 vWorld;
void main() {
    vec4 w = uWorld * vec4(inPos, 1.0);
    gl_Position = uWorldViewProj * vec4(inPos, 1.0);
    vec2 ring = normalize(inPos.xy + vec2(1e-6, 0.0));
    vNormal = mat3(uWorld) * normalize(inPos - vec3(ring * 10.0, 0.0));
    vWorld = w.xyz; vTex = inTex;
})";

// Writes the lit colour and a constant glow colour in one pass; the two locations follow the draw
// buffer order set on sceneFbo. The point (0, 3, -50) is the eye position and must agree with ex,
// ey and ez in main, or highlights and rim light shift.
const char* kSceneFS = R"(#version 450
in vec2 vTex; in vec3 vNormal; in vec3 vWorld;
uniform sampler2D uTex;
layout(location=0) out vec4 outColour;
layout(location=1) out vec4 outGlow;
void main() {
    vec3 n = normalize(vNormal), l = normalize(vec3(-0.45, 0.65, -0.62));
    vec3 e = normalize(vec3(0.0, 3.0, -50.0) - vWorld), h = normalize(l + e);
    vec3 albedo = texture(uTex, vTex).rgb;
    float d = clamp(dot(n, l), 0.0, 1.0);
    float s = pow(clamp(dot(n, h), 0.0, 1.0), 48.0) * 0.35;
    float r = pow(1.0 - clamp(dot(n, e), 0.0, 1.0), 3.0) * 0.25;
    outColour = vec4(albedo * (0.22 + 0.85 * d) + s + r * vec3(1.0, 0.62, 0.22), 1.0);
    outGlow = vec4(1.0, 0.62, 0.22, 1.0);
})";

const char* kQuadVS = R"(#version 450
layout(location=0) in vec4 inPos;
layout(location=1) in vec2 inTex;
out vec2 vTex;
void main() { gl_Position = inPos; vTex = inTex; })";

// The same program runs both blur directions, and only uOffsets differs between them. The count of
// 15 is tied to the 60-float arrays that Kernel fills, four floats per tap.
const char* kBlurFS = R"(#version 450
in vec2 vTex;
uniform sampler2D uTex;
uniform vec4 uOffsets[15];
uniform vec4 uWeights[15];
out vec4 outColour;
void main() {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 15; ++i) sum += texture(uTex, vTex + uOffsets[i].xy) * uWeights[i];
    outColour = sum;
})";

// Alpha is passed on because the blend in main multiplies the colour by it. The clamp matters only
// if a blurred value leaves the 0 to 1 range.
const char* kCompositeFS = R"(#version 450
in vec2 vTex;
uniform sampler2D uTex;
out vec4 outColour;
void main() { vec4 g = texture(uTex, vTex); outColour = vec4(g.rgb, clamp(g.a, 0.0, 1.0)); })";

// Fills 15 taps of a Gaussian with a standard deviation of 3, hence 2 x 9 = 18 in the exponent.
// Every tap but the centre is raised by 1.25, so the weights add up to about 1.2 and each pass
// brightens. Only the first float of each offset is written, so the caller must pass zeroed
// offsets.
void Kernel(unsigned size, float* offsets, float* weights) {
    const float texel = 1.0f / static_cast<float>(size);
    const float norm = 1.0f / std::sqrt(6.2831855f * 9.0f);
    for (int k = -7; k <= 7; ++k) {
        const float g = norm * std::exp(-static_cast<float>(k * k) / 18.0f) * (k == 0 ? 1.0f : 1.25f);
        // main passes half the target's size, so one step is two pixels: for a width of 800,
        // 1/400, and the outer taps reach 14 pixels. Tap -7 goes to slot 0 and tap 7 to slot 56.
        offsets[(k + 7) * 4] = static_cast<float>(k) * texel;
        for (int c = 0; c < 4; ++c) weights[(k + 7) * 4 + c] = g;
    }
}

// The result is written while the inputs are still being read, so out must not be the same array
// as a or b.
void Multiply(const float* a, const float* b, float* out) {  // column-major 4x4: out = a * b
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = s;
        }
}

}  // namespace

int main(int argc, char** argv) {
    const Options opt = ParseOptions(argc, argv);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "reference_glow: %s\n", SDL_GetError());
        return 2;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("reference", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, opt.width,
                                          opt.height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // The context is not stored: creating it makes it current on this thread, and all GL calls
    // below rely on that.
    if (!window || !SDL_GL_CreateContext(window)) {
        std::fprintf(stderr, "reference_glow: %s\n", SDL_GetError());
        return 3;
    }
    // No waiting for vertical sync, which would otherwise cap the frame times being measured.
    SDL_GL_SetSwapInterval(0);
    const int W = opt.width, H = opt.height;

    // Torus: the same 2500 vertices and 15000 indices as the program's.
    std::vector<float> vertices;
    std::vector<unsigned short> indices;
    const int S = 50, N = 50;
    const float pi = 3.14159274f;
    // The outer loop goes round the ring and the inner one round the tube, so vertex (i, j) has
    // index i * S + j. The distance from the axis runs from 5 to 15. Six floats are stored per
    // vertex: position, then outward direction.
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < S; ++j) {
            const float t = 2.0f * pi * i / N, p = 2.0f * pi * j / S;
            const float rr = 5.0f * std::cos(p) + 10.0f;
            const float v[6] = {rr * std::cos(t), -rr * std::sin(t), 5.0f * std::sin(p),
                                std::cos(t) * std::cos(p), -std::sin(t) * std::cos(p), std::sin(p)};
            vertices.insert(vertices.end(), v, v + 6);
        }
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < S; ++j) {
            // The last row and column wrap to the first, so the seams share vertices and leave no
            // gap. Both triangles of a cell wind the same way, which culling and the front-face
            // stencil operation depend on. The highest index is 2499, well within 16 bits.
            const int i1 = (i + 1) % N, j1 = (j + 1) % S;
            const unsigned short tri[6] = {static_cast<unsigned short>(i * S + j), static_cast<unsigned short>(i * S + j1),
                                           static_cast<unsigned short>(i1 * S + j), static_cast<unsigned short>(i1 * S + j),
                                           static_cast<unsigned short>(i * S + j1), static_cast<unsigned short>(i1 * S + j1)};
            indices.insert(indices.end(), tri, tri + 6);
        }

    GLuint torusVao, torusVbo, torusIbo;
    glCreateVertexArrays(1, &torusVao);
    glCreateBuffers(1, &torusVbo);
    glCreateBuffers(1, &torusIbo);
    glNamedBufferData(torusVbo, vertices.size() * 4, vertices.data(), GL_STATIC_DRAW);
    glNamedBufferData(torusIbo, indices.size() * 2, indices.data(), GL_STATIC_DRAW);
    glVertexArrayVertexBuffer(torusVao, 0, torusVbo, 0, 24);
    glVertexArrayElementBuffer(torusVao, torusIbo);
    glEnableVertexArrayAttrib(torusVao, 0);
    glVertexArrayAttribFormat(torusVao, 0, 3, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(torusVao, 0, 0);
    glEnableVertexArrayAttrib(torusVao, 1);
    // The texture coordinate is the first two floats of the outward direction, so it runs from -1
    // to 1. The normal is not read from the buffer, because kSceneVS derives it.
    glVertexArrayAttribFormat(torusVao, 1, 2, GL_FLOAT, GL_FALSE, 12);
    glVertexArrayAttribBinding(torusVao, 1, 0);

    // Four corners in strip order, top left, top right, bottom left, bottom right, each with a
    // clip-space position and a uv whose v is 1 at the top. In this order the quad counts as
    // back-facing under GL_CCW, which matters for culling and stencil in the frame loop.
    const float quad[24] = {-1, 1, 0.5f, 1, 0, 1, 1, 1, 0.5f, 1, 1, 1, -1, -1, 0.5f, 1, 0, 0, 1, -1, 0.5f, 1, 1, 0};
    GLuint quadVao, quadVbo;
    glCreateVertexArrays(1, &quadVao);
    glCreateBuffers(1, &quadVbo);
    glNamedBufferData(quadVbo, sizeof quad, quad, GL_STATIC_DRAW);
    glVertexArrayVertexBuffer(quadVao, 0, quadVbo, 0, 24);
    glEnableVertexArrayAttrib(quadVao, 0);
    glVertexArrayAttribFormat(quadVao, 0, 4, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(quadVao, 0, 0);
    glEnableVertexArrayAttrib(quadVao, 1);
    glVertexArrayAttribFormat(quadVao, 1, 2, GL_FLOAT, GL_FALSE, 16);
    glVertexArrayAttribBinding(quadVao, 1, 0);

    auto makeTarget = [&](GLenum format) {
        GLuint t;
        glCreateTextures(GL_TEXTURE_2D, 1, &t);
        glTextureStorage2D(t, 1, format, W, H);
        glTextureParameteri(t, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTextureParameteri(t, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Blur taps beyond the border read the edge texel instead of wrapping to the opposite
        // side.
        glTextureParameteri(t, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTextureParameteri(t, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return t;
    };
    // The depth texture comes from the same helper, but it is only attached and never sampled, so
    // its filter settings have no effect.
    const GLuint backBuffer = makeTarget(GL_SRGB8_ALPHA8), glow = makeTarget(GL_SRGB8_ALPHA8),
                 blur = makeTarget(GL_SRGB8_ALPHA8), depth = makeTarget(GL_DEPTH24_STENCIL8);

    // A small procedural texture stands in for the seafloor (same size as the asset).
    std::vector<unsigned char> texels(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            unsigned char* p = &texels[(y * 256 + x) * 4];
            // The ranges are 140 to 220 here and 120 to 180 below, so the casts to a byte cannot
            // overflow.
            p[0] = static_cast<unsigned char>(180 + 40 * std::sin(x * 0.1f));
            p[1] = static_cast<unsigned char>(150 + 30 * std::sin(y * 0.13f));
            p[2] = 100;
            p[3] = 255;
        }
    GLuint seafloor;
    glCreateTextures(GL_TEXTURE_2D, 1, &seafloor);
    // Nine levels is the full chain for 256: 256, 128 and so on down to 1. Level 0 must be
    // uploaded before the mipmaps are generated from it. The wrap mode stays at the default
    // repeat, which the negative texture coordinates need.
    glTextureStorage2D(seafloor, 9, GL_SRGB8_ALPHA8, 256, 256);
    glTextureSubImage2D(seafloor, 0, 0, 0, 256, 256, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glGenerateTextureMipmap(seafloor);
    glTextureParameteri(seafloor, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);

    // Each blur pass reads one texture while drawing into another, so glow and blur have
    // framebuffers of their own. The composite shares the scene's depth-stencil texture, which is
    // how the stencil marks reach it.
    GLuint sceneFbo, blurFbo, glowFbo, compositeFbo;
    glCreateFramebuffers(1, &sceneFbo);
    glNamedFramebufferTexture(sceneFbo, GL_COLOR_ATTACHMENT0, backBuffer, 0);
    glNamedFramebufferTexture(sceneFbo, GL_COLOR_ATTACHMENT1, glow, 0);
    glNamedFramebufferTexture(sceneFbo, GL_DEPTH_STENCIL_ATTACHMENT, depth, 0);
    const GLenum two[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // By default only attachment 0 is drawn to, and the glow output would be lost.
    glNamedFramebufferDrawBuffers(sceneFbo, 2, two);
    glCreateFramebuffers(1, &blurFbo);
    glNamedFramebufferTexture(blurFbo, GL_COLOR_ATTACHMENT0, blur, 0);
    glCreateFramebuffers(1, &glowFbo);
    glNamedFramebufferTexture(glowFbo, GL_COLOR_ATTACHMENT0, glow, 0);
    glCreateFramebuffers(1, &compositeFbo);
    glNamedFramebufferTexture(compositeFbo, GL_COLOR_ATTACHMENT0, backBuffer, 0);
    glNamedFramebufferTexture(compositeFbo, GL_DEPTH_STENCIL_ATTACHMENT, depth, 0);

    const GLuint sceneProgram = Program(kSceneVS, kSceneFS);
    const GLuint blurProgram = Program(kQuadVS, kBlurFS);
    const GLuint compositeProgram = Program(kQuadVS, kCompositeFS);

    // Projection and view as the program builds them (column-major for GL, GL clip depth).
    const float f = 1.0f / std::tan(pi / 8.0f), aspect = static_cast<float>(W) / static_cast<float>(H);
    const float zn = 0.1f, zf = 100.0f;
    const float proj[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (zf + zn) / (zf - zn), 1, 0, 0, -2 * zn * zf / (zf - zn), 0};
    const float ex = 0, ey = 3, ez = -50, ax = 0, ay = 0.5f, az = 0;
    // The forward axis points from the eye to the target: (0, -2.5, 50) before it is normalised.
    // The right axis follows as up cross forward, and the view's up as forward cross right.
    float zx = ax - ex, zy = ay - ey, zz = az - ez;
    const float zl = std::sqrt(zx * zx + zy * zy + zz * zz);
    zx /= zl; zy /= zl; zz /= zl;
    float xx = zz, xy = 0, xz = -zx;  // up x z
    const float xl = std::sqrt(xx * xx + xz * xz);
    xx /= xl; xz /= xl;
    const float yx = zy * xz - zz * xy, yy = zz * xx - zx * xz, yz = zx * xy - zy * xx;
    // Each of the first three columns holds one component of all three axes; the last moves the
    // eye to the origin.
    const float view[16] = {xx, yx, zx, 0, xy, yy, zy, 0, xz, yz, zz, 0,
                            -(xx * ex + xy * ey + xz * ez), -(yx * ex + yy * ey + yz * ez), -(zx * ex + zy * ey + zz * ez), 1};

    float offsetsH[60] = {}, weights[60] = {}, offsetsV[60] = {};
    Kernel(static_cast<unsigned>(W >> 1), offsetsH, weights);
    // The weights do not depend on the size, so this second call writes the same values again.
    Kernel(static_cast<unsigned>(H >> 1), offsetsV, weights);
    for (int i = 0; i < 15; ++i) {
        // Kernel puts the step in x; the vertical pass needs it in y. The copy has to come before
        // x is cleared.
        offsetsV[i * 4 + 1] = offsetsV[i * 4];
        offsetsV[i * 4] = 0.0f;
    }

    // Shaders and blending work in linear light, and values are encoded as they are stored in the
    // sRGB targets.
    glEnable(GL_FRAMEBUFFER_SRGB);
    glFrontFace(GL_CCW);
    // Alpha is 0, so glow texels that the blur does not reach from the torus add nothing in the
    // composite.
    const float blue[4] = {0, 0, 1, 0};
    std::vector<double> frameMs;
    // Reserved up front so that no reallocation falls inside a timed frame.
    frameMs.reserve(static_cast<size_t>(opt.frames));
    const int warmup = 60;
    GLsync fences[3] = {};
    int nextFence = 0;
    auto last = std::chrono::steady_clock::now();
    // The frame loop is a function of its own, so a profile can count it apart from start-up
    // (bench/glow_profile). False: -startup, after the first frame.
    const auto runFrames = [&]() __attribute__((noinline)) {
        for (int frame = 0; frame < warmup + opt.frames; ++frame) {
            // Events, as a program with a window takes them every frame.
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
            // Time follows the frame number, not the clock, so every run draws the same pictures
            // whatever its speed. At 60 degrees per second one frame turns the torus by about 2
            // degrees.
            const float t = static_cast<float>(frame) * 0.0333f;
            const float a = t * pi / 180.0f * 60.0f, c = std::cos(a), s = std::sin(a);
            const float world[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
            float wv[16], wvp[16];
            Multiply(view, world, wv);
            Multiply(proj, wv, wvp);

            glViewport(0, 0, W, H);
            glClearNamedFramebufferfv(sceneFbo, GL_COLOR, 0, blue);
            // The glow texture is cleared as attachment 1 of the scene; the blur passes then
            // overwrite their targets completely.
            glClearNamedFramebufferfv(sceneFbo, GL_COLOR, 1, blue);
            glClearNamedFramebufferfv(blurFbo, GL_COLOR, 0, blue);
            glClearNamedFramebufferfi(sceneFbo, GL_DEPTH_STENCIL, 0, 1.0f, 0);

            glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            glEnable(GL_STENCIL_TEST);
            // The test always passes, and a visible front-facing fragment raises the stencil from
            // 0. Where a nearer part is drawn later the count can reach 2 or more, but the
            // composite only asks whether it is still 0.
            glStencilFuncSeparate(GL_FRONT, GL_ALWAYS, 0, 0xFF);
            glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR);
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            glUseProgram(sceneProgram);
            // GL_FALSE because the matrices are already column-major.
            glUniformMatrix4fv(glGetUniformLocation(sceneProgram, "uWorldViewProj"), 1, GL_FALSE, wvp);
            glUniformMatrix4fv(glGetUniformLocation(sceneProgram, "uWorld"), 1, GL_FALSE, world);
            // The sampler uniforms are never set and keep their default of unit 0, so each pass
            // binds its input there.
            glBindTextureUnit(0, seafloor);
            glBindVertexArray(torusVao);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);

            glDisable(GL_DEPTH_TEST);
            glDisable(GL_STENCIL_TEST);
            // The quad is back-facing, so with culling left on neither the blur nor the composite
            // would draw anything. It stays off until the next frame's scene pass.
            glDisable(GL_CULL_FACE);
            glUseProgram(blurProgram);
            glBindVertexArray(quadVao);
            // Both directions use the same weights, so one upload serves the two draws; uniforms
            // stay with the program.
            glUniform4fv(glGetUniformLocation(blurProgram, "uWeights"), 15, weights);
            glBindFramebuffer(GL_FRAMEBUFFER, blurFbo);
            glUniform4fv(glGetUniformLocation(blurProgram, "uOffsets"), 15, offsetsH);
            glBindTextureUnit(0, glow);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            // The second pass writes back into glow, so the finished blur ends up there for the
            // composite.
            glBindFramebuffer(GL_FRAMEBUFFER, glowFbo);
            glUniform4fv(glGetUniformLocation(blurProgram, "uOffsets"), 15, offsetsV);
            glBindTextureUnit(0, blur);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

            glBindFramebuffer(GL_FRAMEBUFFER, compositeFbo);
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_STENCIL_TEST);
            // Only pixels the torus did not mark pass, so the halo appears around it and not on
            // it. Both faces must be set because the quad is back-facing. It also passes the depth
            // test there: its z of 0.5 becomes depth 0.75, below the cleared 1.0.
            glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_EQUAL, 0, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            glEnable(GL_BLEND);
            // Adds the glow colour scaled by its alpha to what is there; the factors zero and one
            // leave the back buffer's alpha unchanged.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            glUseProgram(compositeProgram);
            glBindTextureUnit(0, glow);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            // Blending must be off again before the next frame, whose scene and blur draws are
            // meant to replace pixels.
            glDisable(GL_BLEND);

            // With the conversion off, the blit copies the encoded bytes unchanged. It is turned
            // on again at once for the next frame's passes.
            glDisable(GL_FRAMEBUFFER_SRGB);
            glBlitNamedFramebuffer(compositeFbo, 0, 0, 0, W, H, 0, H, W, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glEnable(GL_FRAMEBUFFER_SRGB);
            // The slot about to be reused holds the fence from three frames back. Frames 0 to 2
            // find it empty and do not wait; frame 3 waits for frame 0.
            const GLsync oldest = fences[nextFence];
            fences[nextFence] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            nextFence = (nextFence + 1) % 3;
            // The wait below passes no flush flag, so the fence has to be sent to the GPU here.
            glFlush();
            SDL_GL_SwapWindow(window);
            if (oldest != nullptr) {
                // The timeout is one second in nanoseconds, and the wait is repeated as long as it
                // expires.
                while (glClientWaitSync(oldest, 0, 1000000000u) == GL_TIMEOUT_EXPIRED) {
                }
                glDeleteSync(oldest);
            }
            if (opt.startup) return false;

            const auto now = std::chrono::steady_clock::now();
            // A frame is timed from the end of the previous one, so the swap and the fence wait
            // count too. Since last is also updated during the warm-up, the first sample covers
            // frame 60 alone.
            if (frame >= warmup) frameMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        return true;
    };
    if (!runFrames()) {
        SDL_Quit();
        return 0;
    }

    // A copy is sorted because the CSV below needs the times in frame order.
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (double ms : frameMs) total += ms;
    // Picks a measured time without interpolating: of 600 samples, 0.50 gives index 300. The limit
    // keeps the index inside the array, which holds at least one entry because frames is at least
    // 1.
    auto pct = [&](double p) { return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())))]; };
    std::printf("frames=%d seconds=%.3f fps=%.2f p50_ms=%.3f p95_ms=%.3f p99_ms=%.3f max_ms=%.3f\n", opt.frames,
                total / 1000.0, opt.frames / (total / 1000.0), pct(0.50), pct(0.95), pct(0.99), sorted.back());
    if (!opt.csv.empty()) {
        // If the file cannot be opened it is skipped without a message; the summary line is
        // already printed by then. Rows are numbered from the first measured frame.
        if (FILE* f2 = std::fopen(opt.csv.c_str(), "w")) {
            std::fprintf(f2, "# reference_glow renderer=%s size=%dx%d\nframe,ms\n",
                         reinterpret_cast<const char*>(glGetString(GL_RENDERER)), W, H);
            for (size_t i = 0; i < frameMs.size(); ++i) std::fprintf(f2, "%zu,%.4f\n", i, frameMs[i]);
            std::fclose(f2);
        }
    }
    for (GLsync fence : fences) {
        if (fence != nullptr) glDeleteSync(fence);
    }
    SDL_Quit();
    return 0;
}
