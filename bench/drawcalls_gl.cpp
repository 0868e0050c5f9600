// The draw-call benchmark's scene written as a careful OpenGL 4.5 program would draw it: the
// yardstick for bench/drawcalls. Direct state access; one uniform buffer mapped persistently and
// coherently, a region of it per frame in flight, each object's 80 bytes written in place and bound
// with one glBindBufferRange; a sampler object; the texture and blend changes as calls of their own.
// The frame is presented as the layer's swap chain presents it: a blit of the 256x256 target to the
// window with the row flip, a fence and a flush, the swap, and a wait for the fence of the frame
// three back, so both programs throttle alike.
//
//   drawcalls_gl [-draws:N] [-frames:F] [-warmup:W]
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>

#include "drawcalls_scene.h"
#include "raw_gl.h"

namespace {

constexpr int kFramesInFlight = 3;

const char* kVertexShader = R"(#version 450
layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inUv;
layout(std140, binding = 0) uniform Object { mat4 transform; vec4 colour; };
out vec2 uv;
void main() { gl_Position = transform * vec4(inPosition, 0.0, 1.0); uv = inUv; })";

const char* kPixelShader = R"(#version 450
layout(std140, binding = 0) uniform Object { mat4 transform; vec4 colour; };
layout(binding = 0) uniform sampler2D tex;
in vec2 uv;
layout(location = 0) out vec4 result;
void main() { result = texture(tex, uv) * colour; })";

GLuint Compile(GLenum type, const char* source) { return bench::CompileShader(type, source, "drawcalls_gl"); }

}  // namespace

int main(int argc, char** argv) {
    using namespace drawcalls;
    const Options opt = ParseOptions(argc, argv);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "drawcalls_gl: %s\n", SDL_GetError());
        return 2;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("drawcalls_gl", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kTargetSize, kTargetSize,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        std::fprintf(stderr, "drawcalls_gl: %s\n", SDL_GetError());
        return 3;
    }
    SDL_GL_SetSwapInterval(0);

    const std::vector<ObjectConstants> objects = MakeObjects(opt.draws);

    GLuint vao, vertices, indices;
    glCreateVertexArrays(1, &vao);
    glCreateBuffers(1, &vertices);
    glCreateBuffers(1, &indices);
    glNamedBufferStorage(vertices, sizeof kQuadVertices, kQuadVertices, 0);
    glNamedBufferStorage(indices, sizeof kQuadIndices, kQuadIndices, 0);
    glVertexArrayVertexBuffer(vao, 0, vertices, 0, 16);
    glVertexArrayElementBuffer(vao, indices);
    for (GLuint a = 0; a < 2; ++a) {
        glEnableVertexArrayAttrib(vao, a);
        glVertexArrayAttribFormat(vao, a, 2, GL_FLOAT, GL_FALSE, a * 8);
        glVertexArrayAttribBinding(vao, a, 0);
    }

    const GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kPixelShader));
    glLinkProgram(program);

    std::array<GLuint, kTextures> textures{};
    glCreateTextures(GL_TEXTURE_2D, kTextures, textures.data());
    for (int t = 0; t < kTextures; ++t) {
        const std::vector<std::uint8_t> texels = MakeTexels(t);
        glTextureStorage2D(textures[static_cast<size_t>(t)], 1, GL_RGBA8, kTextureSize, kTextureSize);
        glTextureSubImage2D(textures[static_cast<size_t>(t)], 0, 0, 0, kTextureSize, kTextureSize, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    GLuint sampler;
    glCreateSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLuint target, framebuffer;
    glCreateTextures(GL_TEXTURE_2D, 1, &target);
    glTextureStorage2D(target, 1, GL_RGBA8, kTargetSize, kTargetSize);
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, target, 0);

    // One region of the uniform ring per frame in flight: the throttle's fence of a frame also
    // says when its region may be written again.
    GLint alignment = 16;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    const GLsizeiptr stride = (sizeof(ObjectConstants) + alignment - 1) / alignment * alignment;
    const GLsizeiptr region = stride * opt.draws;
    constexpr GLbitfield kMapFlags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    GLuint ring;
    glCreateBuffers(1, &ring);
    glNamedBufferStorage(ring, region * (kFramesInFlight + 1), nullptr, kMapFlags);
    auto* ringBytes = static_cast<std::uint8_t*>(glMapNamedBufferRange(ring, 0, region * (kFramesInFlight + 1), kMapFlags));

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, kTargetSize, kTargetSize);
    glUseProgram(program);
    glBindVertexArray(vao);
    glBindSampler(0, sampler);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float clear[4] = {0, 0, 0, 1};

    std::array<GLsync, kFramesInFlight> fences{};
    int nextFence = 0;
    double start = 0;
    // The frame loop is a function of its own, so a profile can count it apart from start-up and
    // shutdown (bench/drawcalls_profile).
    const auto runFrames = [&]() __attribute__((noinline)) {
        for (int frame = 0; frame < opt.warmup + opt.frames; ++frame) {
            if (frame == opt.warmup) start = CpuMicroseconds();
            std::uint8_t* base = ringBytes + region * (frame % (kFramesInFlight + 1));
            const GLintptr baseOffset = region * (frame % (kFramesInFlight + 1));
            glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, clear);
            for (int i = 0; i < opt.draws; ++i) {
                if (i % kTextureEvery == 0) glBindTextureUnit(0, textures[static_cast<size_t>((i / kTextureEvery) % kTextures)]);
                if (i % kBlendEvery == 0) {
                    if ((i / kBlendEvery) % 2) {
                        glEnable(GL_BLEND);
                    } else {
                        glDisable(GL_BLEND);
                    }
                }
                std::memcpy(base + stride * i, &objects[static_cast<size_t>(i)], sizeof(ObjectConstants));
                glBindBufferRange(GL_UNIFORM_BUFFER, 0, ring, baseOffset + stride * i, sizeof(ObjectConstants));
                glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
            }
            // Present: the blit with the row flip, then the throttle.
            glDisable(GL_BLEND);
            glBlitNamedFramebuffer(framebuffer, 0, 0, 0, kTargetSize, kTargetSize, 0, kTargetSize, kTargetSize, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            const GLsync oldest = fences[static_cast<size_t>(nextFence)];
            fences[static_cast<size_t>(nextFence)] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            nextFence = (nextFence + 1) % kFramesInFlight;
            glFlush();
            SDL_GL_SwapWindow(window);
            if (oldest != nullptr) {
                while (glClientWaitSync(oldest, 0, 1000000000u) == GL_TIMEOUT_EXPIRED) {
                }
                glDeleteSync(oldest);
            }
        }
    };
    runFrames();
    PrintSummary(opt, CpuMicroseconds() - start);
    for (GLsync f : fences) {
        if (f != nullptr) glDeleteSync(f);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
