// The GPU pass timer: timestamp queries in a ring of frames, read a few frames late.
#include "platform/d3d10/pass_timer.h"

namespace d3d10 {

// A call that changes nothing returns early, so it does not disturb frames in flight. A real
// switch resets the whole ring and drops an open group; both directions issue GL calls and need
// the context current.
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
        s.used = 0;
    }
    m_workSinceStamp = true;
    m_enabled = on;
    m_open = false;
    m_currentIndex = 0;
    m_current = &m_slots[0];
    m_framesEnded = 0;
}

// Returns the stamp's index in the current slot. A frame takes at most 1 start, 2 * 32 group
// stamps and 1 end, 66 in all, which is the size of `queries` and fits the 8-bit index.
std::uint8_t PassTimer::Stamp() {
    Slot& s = *m_current;
    m_lastStamp = static_cast<std::uint8_t>(s.used);
    glQueryCounter(s.queries[s.used++], GL_TIMESTAMP);
    m_workSinceStamp = false;
    return m_lastStamp;
}

// Stamp() clears m_workSinceStamp, so a group that begins right after this shares stamp 0.
void PassTimer::StampStart() {
    m_current->used = 0;
    Stamp();
    m_current->started = true;
}

void PassTimer::Begin(std::uint16_t name) {
    if (!m_enabled || m_open) return;
    Slot& s = *m_current;
    if (!s.started) StampStart();
    // m_open stays false for a group past the limit, so its End() does nothing.
    if (s.count >= kGroups) return;
    s.beginAt[s.count] = SharedStamp();
    s.names[s.count] = name;
    m_open = true;
}

void PassTimer::End(std::uint32_t draws) {
    if (!m_open) return;
    Slot& s = *m_current;
    // Always a stamp of its own: a group may hold work nothing notes (Present's blit).
    s.endAt[s.count] = Stamp();
    s.draws[s.count] = draws;
    // The count moves only here, so Read() never sees a group without its end stamp.
    ++s.count;
    m_open = false;
}

void PassTimer::EndFrame() {
    if (!m_enabled) return;
    // Closes a group still open, with a draw count of 0; it does nothing when none is open.
    End(0);
    Slot& s = *m_current;
    // A frame with no commands still gets a start stamp, which its end then shares, so it reads as
    // 0 ms.
    if (!s.started) StampStart();
    s.frameEndAt = SharedStamp();
    s.pending = true;
    s.frame = m_framesEnded++;
    m_currentIndex = (m_currentIndex + 1) % kFrames;
    m_current = &m_slots[m_currentIndex];
    // A frame nobody read in time is dropped; GL lets a query be issued again before its result
    // was fetched.
    m_current->pending = false;
    m_current->started = false;
    m_current->count = 0;
    m_current->used = 0;
    m_workSinceStamp = true;
}

bool PassTimer::Read(bool wait, FrameTimes* out) {
    if (!m_enabled) return false;
    Slot* oldest = nullptr;
    for (Slot& s : m_slots) {
        if (s.pending && (oldest == nullptr || s.frame < oldest->frame)) oldest = &s;
    }
    if (oldest == nullptr) return false;
    if (!wait) {
        // Frame 0 becomes due once m_framesEnded is 3, that is, after frames 1 and 2 have ended as
        // well.
        if (m_framesEnded - oldest->frame < kLag) return false;
        GLuint available = GL_FALSE;
        // The frame's end refers to the last stamp issued, and timestamp queries complete in
        // order, so its result being there means the earlier ones are too.
        glGetQueryObjectuiv(oldest->queries[oldest->frameEndAt], GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available) return false;
    }
    // Each stamp once, however many boundaries share it.
    std::array<GLuint64, 2 + 2 * kGroups> stamps{};
    for (std::uint32_t i = 0; i < oldest->used; ++i) glGetQueryObjectui64v(oldest->queries[i], GL_QUERY_RESULT, &stamps[i]);
    const auto ms = [&](std::uint8_t begin, std::uint8_t end) {
        // Nanoseconds to milliseconds: a difference of 2,500,000 gives 2.5. An end not after its
        // begin gives 0 instead of wrapping around as unsigned.
        return stamps[end] > stamps[begin] ? static_cast<double>(stamps[end] - stamps[begin]) / 1.0e6 : 0.0;
    };
    out->frame = oldest->frame;
    out->ms = ms(0, oldest->frameEndAt);
    out->count = oldest->count;
    for (std::uint32_t g = 0; g < oldest->count; ++g) {
        out->groups[g] = {oldest->names[g], oldest->draws[g], ms(oldest->beginAt[g], oldest->endAt[g])};
    }
    oldest->pending = false;
    return true;
}

}  // namespace d3d10
