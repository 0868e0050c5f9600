// The device's framebuffers: one GL framebuffer per set of attachments, made at the first bind of
// that set and kept until one of its textures goes. It also remembers which of them is bound for
// drawing, so a clear knows at once whether its view is attached there. A hit allocates nothing; a
// miss makes a GL framebuffer and may grow the list past the 16 entries reserved up front.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <vector>

#include "platform/d3d10/d3d10.h"

namespace d3d10 {

class DepthStencilView;
class GlStateCache;
class RenderTargetView;
class Texture;

class FramebufferCache {
public:
    // What a framebuffer has attached, by GL texture name, level and layer (-1: every layer, or
    // a texture without layers).
    struct Key {
        std::array<GLuint, D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT> color{};
        std::array<GLint, D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT> colorLevel{};
        std::array<GLint, D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT> colorLayer{-1, -1, -1, -1, -1, -1, -1, -1};
        GLuint depth = 0;
        GLint depthLevel = 0;
        GLint depthLayer = -1;
        bool stencil = false;
        bool operator==(const Key&) const = default;
    };
    static Key KeyOf(const RenderTargetView* const* colors, UINT colorCount, const DepthStencilView* depth);
    static Key KeyOf(const Texture& colorTexture);

    explicit FramebufferCache(GlStateCache& gl);
    FramebufferCache(const FramebufferCache&) = delete;
    FramebufferCache& operator=(const FramebufferCache&) = delete;

    // The framebuffer with exactly these attachments.
    GLuint Find(const Key& key);
    // Binds it for drawing through the GL shadow.
    void Bind(const Key& key);
    // What the bound draw framebuffer has attached; null when it is none of these (another bind
    // through the shadow, or its framebuffer went).
    const Key* Bound() const;
    // Deletes every framebuffer `texture` is attached to; true when there was one.
    bool Forget(GLuint texture);
    // Deletes them all; the device calls it while its context is current.
    void Release();

private:
    struct Entry {
        Key key;
        GLuint fbo;
    };
    GLuint Make(const Key& key);

    GlStateCache& m_gl;
    std::vector<Entry> m_entries;
    Key m_boundKey;
    GLuint m_boundFbo = 0;
};

}  // namespace d3d10
