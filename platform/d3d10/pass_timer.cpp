// The GPU pass timer: timestamp queries in a ring of frames, read a few frames late.
#include "platform/d3d10/pass_timer.h"

namespace d3d10 {

void PassTimer::Enable(bool on) {
    if (on == m_enabled) return;
    for (Slot& s : m_slots) {
        if (on) {
            glCreateQueries(GL_TIMESTAMP, static_cast<GLsizei>(s.queries.size()), s.queries.data());
        } else {
            glDeleteQueries(static_cast<GLsizei>(s.queries.size()), s.queries.data());
            s.queries.fill(0);
        }
        s.started = s.pending = false;
        s.count = 0;
    }
    m_enabled = on;
    m_open = false;
    m_currentIndex = 0;
    m_current = &m_slots[0];
    m_framesEnded = 0;
}

void PassTimer::StampStart() {
    glQueryCounter(m_current->queries[0], GL_TIMESTAMP);
    m_current->started = true;
}

void PassTimer::Begin(std::uint16_t name) {
    if (!m_enabled || m_open) return;
    FrameStart();
    Slot& s = *m_current;
    if (s.count >= kGroups) return;
    glQueryCounter(s.queries[2 + 2 * s.count], GL_TIMESTAMP);
    s.names[s.count] = name;
    m_open = true;
}

void PassTimer::End(std::uint32_t draws) {
    if (!m_open) return;
    Slot& s = *m_current;
    glQueryCounter(s.queries[3 + 2 * s.count], GL_TIMESTAMP);
    s.draws[s.count] = draws;
    ++s.count;
    m_open = false;
}

void PassTimer::EndFrame() {
    if (!m_enabled) return;
    End(0);
    FrameStart();
    Slot& s = *m_current;
    glQueryCounter(s.queries[1], GL_TIMESTAMP);
    s.pending = true;
    s.frame = m_framesEnded++;
    m_currentIndex = (m_currentIndex + 1) % kFrames;
    m_current = &m_slots[m_currentIndex];
    // A frame nobody read in time is dropped; GL lets a query be issued again before its result
    // was fetched.
    m_current->pending = false;
    m_current->started = false;
    m_current->count = 0;
}

bool PassTimer::Read(bool wait, FrameTimes* out) {
    if (!m_enabled) return false;
    Slot* oldest = nullptr;
    for (Slot& s : m_slots) {
        if (s.pending && (oldest == nullptr || s.frame < oldest->frame)) oldest = &s;
    }
    if (oldest == nullptr) return false;
    if (!wait) {
        if (m_framesEnded - oldest->frame < kLag) return false;
        GLuint available = GL_FALSE;
        glGetQueryObjectuiv(oldest->queries[1], GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available) return false;
    }
    const auto stamp = [&](std::uint32_t i) {
        GLuint64 t = 0;
        glGetQueryObjectui64v(oldest->queries[i], GL_QUERY_RESULT, &t);
        return t;
    };
    const auto ms = [](GLuint64 begin, GLuint64 end) { return end > begin ? static_cast<double>(end - begin) / 1.0e6 : 0.0; };
    out->frame = oldest->frame;
    out->ms = ms(stamp(0), stamp(1));
    out->count = oldest->count;
    for (std::uint32_t g = 0; g < oldest->count; ++g) {
        out->groups[g] = {oldest->names[g], oldest->draws[g], ms(stamp(2 + 2 * g), stamp(3 + 2 * g))};
    }
    oldest->pending = false;
    return true;
}

}  // namespace d3d10
