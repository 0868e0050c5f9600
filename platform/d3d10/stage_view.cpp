// Stage views: the bookkeeping of what a frame's passes read, the copy of the chosen image, and
// the device's ShowStageView, which draws it (or the stencil) with a program of its own through
// the GL shadow and leaves every Direct3D binding as it was.
#include "platform/d3d10/stage_view.h"

#include <cstdio>

#include "platform/d3d10/device.h"
#include "platform/d3d10/gl_debug.h"

namespace d3d10 {
namespace {

// One triangle over the whole target; each pixel fetches the texel under it, scaled when the image
// and the target differ in size.
constexpr char kVertexSource[] = R"(#version 450
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The scale is the image's size over the target's. gl_FragCoord sits at pixel centres: at scale 2,
// pixel 10 gives 10.5 * 2 = 21 and so texel 21; at scale 1 the cast drops the half and gives texel
// 10.
constexpr char kImageSource[] = R"(#version 450
layout(binding = 0) uniform sampler2D image;
layout(location = 0) uniform vec2 scale;
layout(location = 0) out vec4 colour;
void main() { colour = texelFetch(image, ivec2(gl_FragCoord.xy * scale), 0); }
)";

// These are the grey levels of StencilGrey in the header, so the two must change together: 1 gives
// 64, 3 gives 192, and 4 or more gives 255. The sampler is unsigned because a stencil index is
// read as an integer.
constexpr char kStencilSource[] = R"(#version 450
layout(binding = 0) uniform usampler2D stencil;
layout(location = 0) uniform vec2 scale;
layout(location = 0) out vec4 colour;
void main() {
    uint s = texelFetch(stencil, ivec2(gl_FragCoord.xy * scale), 0).r;
    float grey = float(min(s * 64u, 255u)) / 255.0;
    colour = vec4(grey, grey, grey, 1.0);
}
)";

GLuint MakeProgram(const char* fragment, const char* label) {
    const GLuint vs = glCreateShader(GL_VERTEX_SHADER);
    const GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
    const char* vertex = kVertexSource;
    glShaderSource(vs, 1, &vertex, nullptr);
    glShaderSource(fs, 1, &fragment, nullptr);
    glCompileShader(vs);
    glCompileShader(fs);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here and go when the program does. A compile
    // error is not checked separately: it makes the link fail, and the caller gets 0.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        std::fprintf(stderr, "d3d10: the %s program does not link\n", label);
        glDeleteProgram(program);
        return 0;
    }
    LabelGlObject(GL_PROGRAM, program, label);
    return program;
}

// FNV-1a over the text, continuing from h so that several names can be chained; the multiplication
// wraps at 32 bits.
std::uint32_t Hash(std::uint32_t h, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) h = (h ^ static_cast<std::uint8_t>(*c)) * 16777619u;
    return (h ^ 0xffu) * 16777619u;  // the separator: "ab"+"c" and "a"+"bc" differ
}

const char* OrdinalSuffix(std::uint32_t n) {
    if (n % 100 >= 11 && n % 100 <= 13) return "th";
    switch (n % 10) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

}  // namespace

void StageViews::NoteRead(const Texture& texture, const std::string& variable, const char* pass, std::uint32_t serial) {
    const GLuint name = texture.GlName();
    // A pass that reads one texture in several draws, or under several variables, makes one view,
    // captioned with the first variable.
    for (std::uint32_t i = 0; i < m_seenCount; ++i) {
        if (m_seen[i].serial == serial && m_seen[i].texture == name) return;
    }
    const char* passName = pass ? pass : "(no pass)";
    const std::uint32_t key = Hash(Hash(2166136261u, passName), variable.c_str());
    if (m_seenCount < kSeen) m_seen[m_seenCount++] = {serial, name, key};
    // Numbering starts at 1, so the 0 that means no view never matches. Only the chosen read goes
    // on to the copy.
    if (++m_reads != m_selected) return;

    const TextureFormatInfo& format = texture.Format();
    const std::uint32_t w = texture.Width();
    const std::uint32_t h = texture.Height();
    // The storage is immutable, so a new size or format needs a new texture. On first use the name
    // is 0, which GL ignores when deleting.
    if (m_capture == 0 || m_captureFormat != format.internalFormat || m_captureWidth != w || m_captureHeight != h) {
        glDeleteTextures(1, &m_capture);
        glCreateTextures(GL_TEXTURE_2D, 1, &m_capture);
        glTextureStorage2D(m_capture, 1, format.internalFormat, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        glTextureParameteri(m_capture, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTextureParameteri(m_capture, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        LabelGlObject(GL_TEXTURE, m_capture, "Stage view copy");
        m_captureFormat = format.internalFormat;
        m_captureWidth = w;
        m_captureHeight = h;
    }
    // This copies the first mip's texels as they are stored, with no conversion and no
    // framebuffer. It needs compatible formats, which is why the copy has the texture's own
    // internal format.
    glCopyImageSubData(name, GL_TEXTURE_2D, 0, 0, 0, 0, m_capture, GL_TEXTURE_2D, 0, 0, 0, 0, static_cast<GLsizei>(w),
                       static_cast<GLsizei>(h), 1);
    m_captured = true;
    // "·" in UTF-8.
    std::snprintf(m_read.data(), m_read.size(), "%s \xc2\xb7 %s", passName, variable.c_str());
    m_readKey = key;
}

// The last stencil-tested target of the frame wins, and the stencil adds a single view however
// many there were.
void StageViews::NoteStencil(const Texture& depthStencil) {
    m_stencilSource = depthStencil.GlName();
    m_stencilWidth = depthStencil.Width();
    m_stencilHeight = depthStencil.Height();
}

// Images are views 1 to m_reads and the stencil, if any, comes after them: with 5 reads and a
// stencil, view 6 is the stencil and view 7 gives false.
bool StageViews::Find(Source* out) {
    if (m_selected == 0) return false;
    const std::uint32_t views = m_reads + (m_stencilSource ? 1 : 0);
    if (m_selected <= m_reads) {
        // The number can be in range with no copy made, when the choice moved to an earlier view
        // after that view's read had passed.
        if (!m_captured) return false;
        // Reads past the record's end are not counted; the frames here have a handful.
        std::uint32_t ordinal = 0, of = 0;
        for (std::uint32_t i = 0; i < m_seenCount; ++i) {
            if (m_seen[i].key != m_readKey) continue;
            ++of;
            // Entry i holds read i + 1, so ordinal stops at the chosen read while of runs on. With
            // keys A, B, B and view 2 chosen, ordinal ends at 1 and of at 2, shown as "1st of 2".
            if (i < m_selected) ordinal = of;
        }
        if (of > 1 && m_selected <= m_seenCount) {
            std::snprintf(m_caption.data(), m_caption.size(), "View %u of %u: %s (%u%s of %u)", m_selected, views,
                          m_read.data(), ordinal, OrdinalSuffix(ordinal), of);
        } else {
            std::snprintf(m_caption.data(), m_caption.size(), "View %u of %u: %s", m_selected, views, m_read.data());
        }
        *out = {m_capture, false, m_captureWidth, m_captureHeight};
        return true;
    }
    if (m_selected != m_reads + 1 || m_stencilSource == 0) return false;
    // The view is kept across frames by its source's name. Forget has to drop it when that texture
    // goes, since GL may give the same name to another one.
    if (m_stencilViewOf != m_stencilSource) {
        glDeleteTextures(1, &m_stencilView);
        glGenTextures(1, &m_stencilView);
        glTextureView(m_stencilView, GL_TEXTURE_2D, m_stencilSource, GL_DEPTH24_STENCIL8, 0, 1, 0, 1);
        glTextureParameteri(m_stencilView, GL_DEPTH_STENCIL_TEXTURE_MODE, GL_STENCIL_INDEX);
        glTextureParameteri(m_stencilView, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTextureParameteri(m_stencilView, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        LabelGlObject(GL_TEXTURE, m_stencilView, "Stage view stencil");
        m_stencilViewOf = m_stencilSource;
    }
    std::snprintf(m_caption.data(), m_caption.size(), "View %u of %u: Stencil", m_selected, views);
    *out = {m_stencilView, true, m_stencilWidth, m_stencilHeight};
    return true;
}

void StageViews::EndFrame() {
    // The extra one is the plain frame, view 0: 5 reads and a stencil give 7, for choices 0 to 6.
    // Find uses the counters reset below, so it has to run before this.
    m_lastCount = m_reads + (m_stencilSource ? 1 : 0) + 1;
    m_reads = 0;
    m_seenCount = 0;
    m_captured = false;
    m_stencilSource = 0;
}

GLuint StageViews::Program(bool stencil) {
    GLuint& program = stencil ? m_stencilProgram : m_imageProgram;
    // A failed build leaves 0 in place, so the next call tries again.
    if (program == 0) program = MakeProgram(stencil ? kStencilSource : kImageSource, stencil ? "Stage view stencil program" : "Stage view program");
    return program;
}

void StageViews::Forget(GLuint texture) {
    if (texture == 0) return;
    if (m_stencilSource == texture) m_stencilSource = 0;
    if (m_stencilViewOf == texture) {
        glDeleteTextures(1, &m_stencilView);
        m_stencilView = 0;
        m_stencilViewOf = 0;
    }
}

void StageViews::Release() {
    glDeleteTextures(1, &m_capture);
    glDeleteTextures(1, &m_stencilView);
    glDeleteProgram(m_imageProgram);
    glDeleteProgram(m_stencilProgram);
    *this = StageViews{};
}

// ---------------------------------------------------------------------------------------------
// The device's side

void Device::SetStageView(UINT View) {
    // A view shows the targets as the passes leave them: every clear is made where it is called.
    MakeClearsNow();
    m_stageViews.Select(View);
    m_markers.SetStageViewsOn(m_stageViews.On());
}

void Device::NoteDraw() {
    m_markers.NoteDraw();
    if (!m_stageViews.On()) return;
    const char* pass = m_markers.GroupName();
    // The array is in ShaderStage order, so the index also picks the stage's bindings.
    const GlShaderProgram* programs[3] = {m_vertexStage, m_geometryStage, m_state.pixelShader ? &m_state.pixelShader->Gl() : nullptr};
    for (int stage = 0; stage < 3; ++stage) {
        if (programs[stage] == nullptr) continue;
        const StageBindings& s = m_state.stages[stage];
        for (const ShaderCombinedSampler& cs : programs[stage]->Samplers()) {
            const ShaderResourceView* view = cs.textureSlot < s.resources.size() ? s.resources[cs.textureSlot].Get() : nullptr;
            // The target test matters to NoteRead, which copies its source as a plain
            // GL_TEXTURE_2D.
            if (view && (view->Texture().BindFlags() & D3D10_BIND_RENDER_TARGET) && view->Texture().GlTarget() == GL_TEXTURE_2D) {
                m_stageViews.NoteRead(view->Texture(), cs.textureName, pass, m_markers.PassSerial());
            }
        }
    }
    const DepthStencilState* dss = m_state.depthStencilState.Get();
    if (dss && dss->Gl().stencilTest && m_state.depthStencil && m_state.depthStencil->HasStencil()) {
        m_stageViews.NoteStencil(m_state.depthStencil->Texture());
    }
}

UINT Device::GetStageView() { return m_stageViews.Selected(); }

UINT Device::GetStageViewCount() { return m_stageViews.LastCount(); }

HRESULT Device::ShowStageView(ID3D10RenderTargetView* pTarget, char* pCaption, UINT CaptionSize) {
    // Cleared first, so that each early return leaves an empty caption.
    if (pCaption != nullptr && CaptionSize > 0) pCaption[0] = '\0';
    if (pTarget == nullptr) return E_INVALIDARG;
    StageViews::Source source{};
    // The view and its program are settled before the draw state is touched, so a call that stops
    // here leaves the target and tests as they were.
    if (!m_stageViews.Find(&source)) return S_FALSE;
    const GLuint program = m_stageViews.Program(source.stencil);
    if (program == 0) return E_FAIL;

    const auto* target = static_cast<const RenderTargetView*>(pTarget);
    const UINT width = target->Texture().MipWidth(target->Mip());
    const UINT height = target->Texture().MipHeight(target->Mip());
    const RenderTargetView* colors[1] = {target};
    m_framebuffers.Bind(FramebufferCache::KeyOf(colors, 1, nullptr));
    GlDepthStencil noTests;
    noTests.depthTest = false;
    m_gl.ApplyDepthStencil(noTests, 0);
    static constexpr float kNoFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_gl.ApplyBlend(GlBlend{}, kNoFactor, 0xffffffffu);
    GlRasterizer noCulling;
    noCulling.cull = false;
    m_gl.ApplyRasterizer(noCulling);
    const GlViewport viewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
    m_gl.ApplyViewports(&viewport, 1);
    // Stencil grey levels are exact bytes; an image goes back through the encoding its target
    // applies, so an sRGB image in an sRGB target keeps its bytes.
    m_gl.SetFramebufferSrgb(!source.stencil);
    // The vertices come from gl_VertexID alone, but a core profile draws only with a vertex array
    // bound.
    m_gl.BindVertexArray(m_emptyVao);
    m_gl.BindTexture(0, source.texture);
    // With no sampler object the texture's own nearest filters apply; an integer texture such as
    // the stencil view would be incomplete under linear ones.
    m_gl.BindSampler(0, 0);
    glUseProgram(program);
    glProgramUniform2f(program, 0, static_cast<float>(source.width) / static_cast<float>(width),
                       static_cast<float>(source.height) / static_cast<float>(height));
    // Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), a triangle that contains the
    // whole target.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Zero hands the stages back to the program pipeline the shadow knows is bound.
    glUseProgram(0);
    m_gl.SetFramebufferSrgb(true);
    // The calls above replaced what the Direct3D state had put in place, so the next draw has to
    // apply all of it again.
    m_dirty = kDirtyAll;
    if (pCaption != nullptr && CaptionSize > 0) std::snprintf(pCaption, CaptionSize, "%s", m_stageViews.Caption());
    return S_OK;
}

}  // namespace d3d10
