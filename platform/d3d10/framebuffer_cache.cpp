// The framebuffer cache: look-up by attachments, creation with a label that names the attached
// textures (their own labels say what they are), and the memory of the bound one.
#include "platform/d3d10/framebuffer_cache.h"

#include <cstdio>

#include "platform/d3d10/depth_stencil_view.h"
#include "platform/d3d10/gl_debug.h"
#include "platform/d3d10/gl_state.h"
#include "platform/d3d10/render_target_view.h"
#include "platform/d3d10/texture.h"

namespace d3d10 {
namespace {

// Finds or makes the GL framebuffer for a set of attachments. Views are reduced to a key of
// texture names, levels and layers; Find looks that key up and calls Make on a miss, and Bind
// records the result so that Bound can answer later. Keys hold bare GL names, which GL may reuse
// after deletion, so Forget has to run for a texture that goes away before its name can turn up in
// a new key.
void Attach(GLuint fbo, GLenum attachment, GLuint texture, GLint level, GLint layer) {
    // A negative layer attaches the whole level, which for an array texture makes a layered
    // attachment; otherwise just the one layer is attached.
    if (layer < 0) {
        glNamedFramebufferTexture(fbo, attachment, texture, level);
    } else {
        glNamedFramebufferTextureLayer(fbo, attachment, texture, level, layer);
    }
}

}  // namespace

FramebufferCache::FramebufferCache(GlStateCache& gl) : m_gl(gl) { m_entries.reserve(16); }

FramebufferCache::Key FramebufferCache::KeyOf(const RenderTargetView* const* colors, UINT colorCount, const DepthStencilView* depth) {
    Key key;
    // An empty slot keeps the key's defaults, so a view with a count of 1 and the same view
    // followed by a null with a count of 2 give equal keys and share a framebuffer.
    for (UINT i = 0; i < colorCount && i < D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT; ++i) {
        if (colors[i]) {
            key.color[i] = colors[i]->GlName();
            key.colorLevel[i] = colors[i]->Level();
            key.colorLayer[i] = colors[i]->Layer();
        }
    }
    if (depth) {
        key.depth = depth->GlName();
        key.depthLevel = depth->Level();
        key.depthLayer = depth->Layer();
        key.stencil = depth->HasStencil();
    }
    return key;
}

FramebufferCache::Key FramebufferCache::KeyOf(const Texture& colorTexture) {
    Key key;
    key.color[0] = colorTexture.GlName();
    return key;
}

GLuint FramebufferCache::Find(const Key& key) {
    // The first colour and the depth tell most entries apart before the whole key is compared.
    for (const Entry& e : m_entries) {
        if (e.key.color[0] == key.color[0] && e.key.depth == key.depth && e.key == key) return e.fbo;
    }
    return Make(key);
}

void FramebufferCache::Bind(const Key& key) {
    const GLuint fbo = Find(key);
    m_gl.BindDrawFramebuffer(fbo);
    m_boundKey = key;
    m_boundFbo = fbo;
}

const FramebufferCache::Key* FramebufferCache::Bound() const {
    // Zero is tested on its own: it means nothing is remembered, and it is also GL's name for the
    // default framebuffer, so the comparison alone could match wrongly.
    return m_boundFbo != 0 && m_gl.DrawFramebuffer() == m_boundFbo ? &m_boundKey : nullptr;
}

GLuint FramebufferCache::Make(const Key& key) {
    GLuint fbo = 0;
    glCreateFramebuffers(1, &fbo);
    GLenum drawBuffers[D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT];
    GLsizei drawCount = 0;
    for (UINT i = 0; i < D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT; ++i) {
        if (key.color[i]) {
            Attach(fbo, GL_COLOR_ATTACHMENT0 + i, key.color[i], key.colorLevel[i], key.colorLayer[i]);
            drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
            // One past the highest used slot: colours in 0 and 2 give a count of 3 with GL_NONE in
            // slot 1, so shader outputs keep their slot numbers. Depth alone gives 0.
            drawCount = static_cast<GLsizei>(i + 1);
        } else {
            drawBuffers[i] = GL_NONE;
        }
    }
    glNamedFramebufferDrawBuffers(fbo, drawCount, drawBuffers);
    glNamedFramebufferReadBuffer(fbo, key.color[0] ? GL_COLOR_ATTACHMENT0 : GL_NONE);
    if (key.depth) {
        Attach(fbo, key.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, key.depth, key.depthLevel, key.depthLayer);
    }
    const GLenum status = glCheckNamedFramebufferStatus(fbo, GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) std::fprintf(stderr, "d3d10: framebuffer incomplete (0x%x)\n", status);
    // By GL texture names, written in place: eight names of ten digits and the depth fit.
    char label[160];
    int at = std::snprintf(label, sizeof label, "Framebuffer colour");
    for (GLuint c : key.color) {
        at += c ? std::snprintf(label + at, sizeof label - at, " %u", c) : std::snprintf(label + at, sizeof label - at, " -");
    }
    if (key.depth == 0) {
        at += std::snprintf(label + at, sizeof label - at, " no depth");
    } else {
        at += std::snprintf(label + at, sizeof label - at, key.stencil ? " depth-stencil %u" : " depth %u", key.depth);
    }
    // The longest label is 18 + 8 * 11 + 25 = 131 characters, so snprintf never truncates and the
    // summed return values are the true length.
    LabelGlObject(GL_FRAMEBUFFER, fbo, std::string_view(label, static_cast<std::size_t>(at)));
    m_entries.push_back({key, fbo});
    return fbo;
}

bool FramebufferCache::Forget(GLuint texture) {
    bool forgot = false;
    for (std::size_t i = 0; i < m_entries.size();) {
        const Key& k = m_entries[i].key;
        bool uses = k.depth == texture;
        for (GLuint c : k.color) uses = uses || c == texture;
        if (uses) {
            if (m_entries[i].fbo == m_boundFbo) m_boundFbo = 0;
            // GL drops the binding of a deleted framebuffer and may hand its name out again, so
            // the shadow must not go on holding it.
            m_gl.ForgetFramebuffer(m_entries[i].fbo);
            glDeleteFramebuffers(1, &m_entries[i].fbo);
            // The last entry fills the gap and i stays put, so the moved entry is examined next.
            m_entries[i] = m_entries.back();
            m_entries.pop_back();
            forgot = true;
        } else {
            ++i;
        }
    }
    return forgot;
}

void FramebufferCache::Release() {
    for (const Entry& e : m_entries) glDeleteFramebuffers(1, &e.fbo);
    m_entries.clear();
    m_boundFbo = 0;
}

}  // namespace d3d10
