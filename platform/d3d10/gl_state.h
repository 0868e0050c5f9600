// The device's shadow of the OpenGL context state that draws, clears and the present depend on:
// a call is made only when the value differs from what went through here before, and nothing is
// read back from GL. Outside it: the unpack row length, which uploads set and put back around
// themselves, the transform feedback binding, which a stream-output capture holds only while it
// lasts (stream_output.cpp), the program the stage views draw with and unbind at once, the debug
// output switched on at creation, and the state of objects (texture storage, vertex-array
// formats), set on the objects directly. The translated forms of the Direct3D state objects live here too, so the default
// (null) states are plain values of the same types. Left out: state nobody here uses (logic ops,
// point size, primitive restart, multisample toggles).
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <vector>

namespace d3d10 {

struct GlStencilFace {
    GLenum func = GL_ALWAYS;
    GLenum failOp = GL_KEEP;
    GLenum depthFailOp = GL_KEEP;
    GLenum passOp = GL_KEEP;
    bool operator==(const GlStencilFace&) const = default;
};

struct GlDepthStencil {
    bool depthTest = true;
    GLboolean depthMask = GL_TRUE;
    GLenum depthFunc = GL_LESS;
    bool stencilTest = false;
    GLuint readMask = 0xff;
    GLuint writeMask = 0xff;
    GlStencilFace front;
    GlStencilFace back;
    bool operator==(const GlDepthStencil&) const = default;
};

struct GlBlend {
    bool alphaToCoverage = false;
    std::array<bool, 8> enable{};
    GLenum srcColor = GL_ONE, dstColor = GL_ZERO, opColor = GL_FUNC_ADD;
    GLenum srcAlpha = GL_ONE, dstAlpha = GL_ZERO, opAlpha = GL_FUNC_ADD;
    std::array<std::uint8_t, 8> writeMask{15, 15, 15, 15, 15, 15, 15, 15};
    bool operator==(const GlBlend&) const = default;
};

struct GlRasterizer {
    GLenum polygonMode = GL_FILL;
    bool cull = true;
    GLenum cullFace = GL_BACK;
    GLenum frontFace = GL_CW;
    float depthBias = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    bool depthClamp = false;
    bool scissor = false;
    bool operator==(const GlRasterizer&) const = default;
};

struct GlViewport {
    float x = 0, y = 0, width = 0, height = 0, minDepth = 0, maxDepth = 1;
    bool operator==(const GlViewport&) const = default;
};

struct GlScissor {
    GLint x = 0, y = 0;
    GLsizei width = 0, height = 0;
    bool operator==(const GlScissor&) const = default;
};

class GlStateCache {
public:
    static constexpr std::uint32_t kViewports = 16;
    static constexpr std::uint32_t kUniformBindings = 42;
    static constexpr std::uint32_t kTextureUnits = 48;
    static constexpr std::uint32_t kShadowedBufferBytes = 4096;

    // Sets the state this device always keeps (clip control, sRGB writes, pack/unpack alignment)
    // and takes GL's initial values as the shadow.
    void Initialize();

    void ApplyDepthStencil(const GlDepthStencil& want, GLuint ref);
    void ApplyBlend(const GlBlend& want, const float factor[4], GLuint sampleMask);
    void ApplyRasterizer(const GlRasterizer& want);
    void ApplyViewports(const GlViewport* viewports, std::uint32_t count);
    void ApplyScissors(const GlScissor* scissors, std::uint32_t count);

    // Clears ignore write masks and the scissor rectangle in Direct3D; these open them up.
    void PrepareColorClear(std::uint32_t drawBuffer);
    void PrepareDepthStencilClear(bool depth, bool stencil);
    void SetScissorTest(bool on);
    void SetFramebufferSrgb(bool on);

    void BindDrawFramebuffer(GLuint fbo);
    GLuint DrawFramebuffer() const { return m_drawFbo; }
    void BindReadFramebuffer(GLuint fbo);
    void BindVertexArray(GLuint vao);
    void BindProgramPipeline(GLuint pipeline);
    // Stream output with nothing to draw into: primitives stop before rasterisation.
    void SetRasterizerDiscard(bool on);
    // Binds bytes [offset, offset + size) of `buffer`; the shadow is the name and the offset, as a
    // name's size does not change.
    void BindUniformBuffer(std::uint32_t binding, GLuint buffer, GLintptr offset, GLsizeiptr size);
    void BindTexture(std::uint32_t unit, GLuint texture);
    void BindSampler(std::uint32_t unit, GLuint sampler);

    // Writes bytes [offset, offset + size) of a buffer of bufferSize bytes, sending GL only the
    // 16-byte-aligned span that differs from what went through here before, or nothing when all of
    // it is the same. A buffer's bytes are known once it has been written whole through here (up to
    // kShadowedBufferBytes); until then, and for bigger buffers, every write goes to GL as it is.
    // Whole-buffer writes of unchanged constants cost a driver a buffer reallocation or a copy.
    void UpdateBuffer(GLuint buffer, std::uint32_t bufferSize, std::uint32_t offset, std::uint32_t size, const void* data);
    // Points the uniform block that `program` declares at binding `declared` to `binding` (which
    // may be `declared` again). The block's index is looked up once per program and binding; a
    // program without such a block is left alone.
    void PointUniformBlock(GLuint program, std::uint32_t declared, std::uint32_t binding);

    // The buffer's bytes were changed by another path (a copy): its next write goes through whole.
    void ForgetBufferContents(GLuint buffer);

    // GL state calls made through the shadow so far: what a redundant Set cost (nothing, ideally).
    std::uint64_t GlCalls() const { return m_glCalls; }

    // Drops every shadow entry that names `texture` / `buffer` (GL may reuse the name).
    void ForgetTexture(GLuint texture);
    void ForgetBuffer(GLuint buffer);
    void ForgetFramebuffer(GLuint fbo);
    void ForgetVertexArray(GLuint vao);
    void ForgetProgram(GLuint program);
    void ForgetPipeline(GLuint pipeline);
    void ForgetSampler(GLuint sampler);

private:
    void SetCap(GLenum cap, bool& shadow, bool on);
    void SetColorMask(std::uint32_t target, std::uint8_t mask);

    std::uint64_t m_glCalls = 0;

    struct StencilFaceShadow {
        GLenum func = GL_ALWAYS;
        GLint ref = 0;
        GLuint readMask = 0xffffffffu;
        GLenum failOp = GL_KEEP, depthFailOp = GL_KEEP, passOp = GL_KEEP;
        GLuint writeMask = 0xffffffffu;
    };
    bool m_depthTestOn = false;  // GL drops depth writes with the test, as Direct3D does
    GLenum m_depthFunc = GL_LESS;
    GLboolean m_depthMask = GL_TRUE;
    bool m_stencilOn = false;
    StencilFaceShadow m_faces[2];  // front, back

    std::array<bool, 8> m_blendOn{};
    bool m_alphaToCoverage = false;
    GLenum m_blendFunc[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
    GLenum m_blendEq[2] = {GL_FUNC_ADD, GL_FUNC_ADD};
    std::array<std::uint8_t, 8> m_colorMask{15, 15, 15, 15, 15, 15, 15, 15};
    float m_blendColor[4] = {0, 0, 0, 0};
    bool m_sampleMaskOn = false;
    GLuint m_sampleMask = 0xffffffffu;

    GLenum m_polygonMode = GL_FILL;
    bool m_cullOn = false;
    GLenum m_cullFace = GL_BACK;
    GLenum m_frontFace = GL_CCW;
    bool m_offsetOn = false;
    float m_offset[2] = {0, 0};
    bool m_depthClamp = false;
    bool m_scissorOn = false;
    bool m_srgbOn = false;

    std::array<GlViewport, kViewports> m_viewports{};
    std::array<bool, kViewports> m_viewportKnown{};
    std::array<GlScissor, kViewports> m_scissors{};
    std::array<bool, kViewports> m_scissorKnown{};

    GLuint m_drawFbo = 0;
    GLuint m_readFbo = 0;
    GLuint m_vao = 0;
    GLuint m_pipeline = 0;
    bool m_rasterizerDiscard = false;
    std::array<GLuint, kUniformBindings> m_uniformBuffers{};
    std::array<GLintptr, kUniformBindings> m_uniformOffsets{};
    std::array<GLuint, kTextureUnits> m_textures{};
    std::array<GLuint, kTextureUnits> m_samplers{};

    struct BlockBinding {
        GLuint program = 0;
        std::uint32_t declared = 0;
        GLuint index = GL_INVALID_INDEX;
        std::uint32_t current = 0;
    };
    std::vector<BlockBinding> m_blockBindings;  // an entry for each block ever pointed elsewhere

    struct BufferContents {
        GLuint buffer = 0;
        std::vector<std::uint8_t> bytes;  // made at the buffer's first whole write, never resized
    };
    std::vector<BufferContents> m_bufferContents;
};

}  // namespace d3d10
