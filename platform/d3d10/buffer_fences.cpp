// The DYNAMIC-buffer fence timeline (buffer_fences.h).
#include "platform/d3d10/buffer_fences.h"

namespace d3d10 {

void BufferFences::EndEpoch() {
    if (m_count == kPending) RetireOldest(true);
    Pending& p = m_pending[(m_head + m_count) % kPending];
    p.sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    p.epoch = m_current;
    p.flushed = false;
    ++m_count;
    ++m_current;
    m_slotsLeft = false;
}

void BufferFences::EndFrameOn(GLsync frameFence) {
    if (!m_slotsLeft || frameFence == nullptr) return;
    if (m_count == kPending) RetireOldest(true);
    // The swap chain flushed after fencing.
    m_pending[(m_head + m_count) % kPending] = Pending{frameFence, m_current, true, false};
    ++m_count;
    ++m_current;
    m_slotsLeft = false;
}

void BufferFences::FenceDone(GLsync frameFence) {
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (m_pending[(m_head + i) % kPending].sync != frameFence) continue;
        // The GPU runs in order: everything fenced before it is done too.
        for (std::uint32_t k = 0; k <= i; ++k) RetireHead();
        return;
    }
}

void BufferFences::RetireHead() {
    Pending& p = m_pending[m_head];
    if (p.owned) glDeleteSync(p.sync);
    m_completed = p.epoch;
    p = Pending{};
    m_head = (m_head + 1) % kPending;
    --m_count;
}

bool BufferFences::RetireOldest(bool wait) {
    if (m_count == 0) return false;
    Pending& p = m_pending[m_head];
    GLenum status = GL_TIMEOUT_EXPIRED;
    if (wait) {
        // A second at a time with the flush bit, so that a lost context (GL_WAIT_FAILED) ends it.
        do status = glClientWaitSync(p.sync, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000u);
        while (status == GL_TIMEOUT_EXPIRED);
    } else {
        status = glClientWaitSync(p.sync, p.flushed ? 0 : GL_SYNC_FLUSH_COMMANDS_BIT, 0);
        p.flushed = true;
        if (status == GL_TIMEOUT_EXPIRED) return false;
    }
    // GL_WAIT_FAILED: the context is gone with its fences; nothing will read the buffers again.
    RetireHead();
    return true;
}

bool BufferFences::Poll(std::uint64_t epoch) {
    if (epoch >= m_current) return false;
    while (epoch > m_completed && RetireOldest(false)) {
    }
    return epoch <= m_completed;
}

void BufferFences::WaitFor(std::uint64_t epoch) {
    if (epoch >= m_current) EndEpoch();
    while (epoch > m_completed && RetireOldest(true)) {
    }
}

void BufferFences::Release() {
    while (m_count > 0) RetireHead();
    m_completed = m_current - 1;
}

}  // namespace d3d10
