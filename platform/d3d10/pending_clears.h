// Clears that wait for their framebuffer. A clear of a view the bound framebuffer does not hold
// would cost GL a framebuffer bind of its own; a frame's clears come just before the draws into
// the same views, so the device keeps such a clear here and makes it when a draw binds a
// framebuffer that holds the view (there, without a bind), or, before anything else reads or
// writes the texture (a draw sampling it, a copy, an update, mipmap generation, a present), in
// the view's own framebuffer as it would have been made at once. The result is the same as
// clearing at once: nothing can see the texture in between.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>

#include "platform/d3d10/framebuffer_cache.h"

namespace d3d10 {

class PendingClears {
public:
    // What a clear writes: one attachment of a texture (as a framebuffer key names it) and the
    // values. A depth-stencil entry clears the depth, the stencil or both.
    struct Entry {
        GLuint texture = 0;
        GLint level = 0;
        GLint layer = -1;
        bool color = true;
        bool hasStencil = false;  // depth-stencil: the texture has a stencil aspect
        bool depth = false, stencil = false;
        float rgba[4] = {};
        float depthValue = 1.0f;
        GLint stencilValue = 0;
    };
    static constexpr std::size_t kCapacity = 16;
    // Where the framebuffer with attachments `key` holds what `entry` clears: its draw buffer, -1
    // for the depth-stencil attachment, kNotAttached when it does not.
    static constexpr int kNotAttached = -2;
    static int AttachedAt(const FramebufferCache::Key& key, const Entry& entry);

    bool Empty() const { return m_count == 0; }
    // Keeps a clear; false when it cannot wait (the list is full, or another clear of a different
    // part of the same texture waits, whose order against this one must hold): make the waiting
    // ones and this one now.
    bool Add(const Entry& entry);
    // Whether a waiting clear writes `texture`.
    bool Touches(GLuint texture) const;
    // Takes out the entries the framebuffer with attachments `key` holds, calling
    // clear(entry, drawBuffer) for each (drawBuffer -1: the depth-stencil attachment), in the order
    // they came.
    template <class Clear>
    void TakeAttached(const FramebufferCache::Key& key, Clear&& clear);
    // Takes out every entry, calling clear(entry) for each in the order they came.
    template <class Clear>
    void TakeAll(Clear&& clear);
    // Drops the entries of a texture that goes (GL may reuse its name).
    void Forget(GLuint texture);

private:
    void Erase(std::size_t index);
    std::array<Entry, kCapacity> m_entries{};
    std::size_t m_count = 0;
};

template <class Clear>
void PendingClears::TakeAttached(const FramebufferCache::Key& key, Clear&& clear) {
    for (std::size_t i = 0; i < m_count;) {
        const int drawBuffer = AttachedAt(key, m_entries[i]);
        if (drawBuffer == kNotAttached) {
            ++i;
            continue;
        }
        clear(m_entries[i], drawBuffer);
        Erase(i);
    }
}

template <class Clear>
void PendingClears::TakeAll(Clear&& clear) {
    for (std::size_t i = 0; i < m_count; ++i) clear(m_entries[i]);
    m_count = 0;
}

}  // namespace d3d10
