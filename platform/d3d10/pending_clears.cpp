// The waiting clears: a short list in arrival order, searched by texture.
#include "platform/d3d10/pending_clears.h"

namespace d3d10 {

// Texture, level and layer must all agree: a waiting clear of level 1 does not match a framebuffer
// that holds level 0 of the same texture. A colour match returns the first index that fits.
int PendingClears::AttachedAt(const FramebufferCache::Key& key, const Entry& entry) {
    if (!entry.color) {
        return key.depth == entry.texture && key.depthLevel == entry.level && key.depthLayer == entry.layer ? -1 : kNotAttached;
    }
    for (std::size_t c = 0; c < key.color.size(); ++c) {
        if (key.color[c] == entry.texture && key.colorLevel[c] == entry.level && key.colorLayer[c] == entry.layer) return static_cast<int>(c);
    }
    return kNotAttached;
}

// At most one entry per texture can wait, since a second clear either merges into it or is
// refused, so the first match decides. A refusal leaves the list unchanged.
bool PendingClears::Add(const Entry& entry) {
    for (std::size_t i = 0; i < m_count; ++i) {
        Entry& e = m_entries[i];
        if (e.texture != entry.texture) continue;
        if (e.level != entry.level || e.layer != entry.layer || e.color != entry.color) return false;
        // The same attachment again: the later clear's values win where it writes.
        if (entry.color) {
            for (int c = 0; c < 4; ++c) e.rgba[c] = entry.rgba[c];
        } else {
            // Depth and stencil merge separately: a depth clear followed by a stencil clear leaves
            // one entry that does both.
            if (entry.depth) e.depth = true, e.depthValue = entry.depthValue;
            if (entry.stencil) e.stencil = true, e.stencilValue = entry.stencilValue;
        }
        return true;
    }
    if (m_count == kCapacity) return false;
    m_entries[m_count++] = entry;
    return true;
}

bool PendingClears::Touches(GLuint texture) const {
    for (std::size_t i = 0; i < m_count; ++i) {
        if (m_entries[i].texture == texture) return true;
    }
    return false;
}

void PendingClears::Forget(GLuint texture) {
    for (std::size_t i = 0; i < m_count;) {
        if (m_entries[i].texture == texture) {
            // The next entry has moved into position i, so i must not advance.
            Erase(i);
        } else {
            ++i;
        }
    }
}

void PendingClears::Erase(std::size_t index) {
    // Shifts down instead of swapping in the last entry, which keeps the arrival order.
    for (std::size_t i = index + 1; i < m_count; ++i) m_entries[i - 1] = m_entries[i];
    --m_count;
}

}  // namespace d3d10
