// Buffers: creation checks, initial data, Map/Unmap and the ring of a DYNAMIC buffer.
// UpdateSubresource and CopyResource live with the other copies in resource_copies.cpp.
#include "platform/d3d10/buffer.h"

#include <atomic>
#include <cstring>

#include "platform/d3d10/device.h"
#include "platform/d3d10/gl_debug.h"
#include "platform/d3d10/staging_access.h"

namespace d3d10 {

HRESULT Buffer::Create(Device& device, const D3D10_BUFFER_DESC& desc, const D3D10_SUBRESOURCE_DATA* initialData, Buffer** out) {
    constexpr UINT kKnownBinds = D3D10_BIND_VERTEX_BUFFER | D3D10_BIND_INDEX_BUFFER | D3D10_BIND_CONSTANT_BUFFER |
                                 D3D10_BIND_SHADER_RESOURCE | D3D10_BIND_STREAM_OUTPUT;
    if (desc.ByteWidth == 0 || (desc.BindFlags & ~kKnownBinds) != 0) return E_INVALIDARG;
    if ((desc.BindFlags & D3D10_BIND_CONSTANT_BUFFER) &&
        (desc.BindFlags != D3D10_BIND_CONSTANT_BUFFER || desc.ByteWidth % 16 != 0 || desc.ByteWidth > 65536)) {
        return E_INVALIDARG;
    }
    // The GPU writes stream output, so only DEFAULT buffers can take it.
    if ((desc.BindFlags & D3D10_BIND_STREAM_OUTPUT) && desc.Usage != D3D10_USAGE_DEFAULT) return E_INVALIDARG;
    switch (desc.Usage) {
        case D3D10_USAGE_DEFAULT:
            if (desc.CPUAccessFlags != 0) return E_INVALIDARG;
            break;
        case D3D10_USAGE_IMMUTABLE:
            if (desc.CPUAccessFlags != 0 || initialData == nullptr || initialData->pSysMem == nullptr) return E_INVALIDARG;
            break;
        case D3D10_USAGE_DYNAMIC:
            if (desc.CPUAccessFlags != D3D10_CPU_ACCESS_WRITE || desc.BindFlags == 0) return E_INVALIDARG;
            break;
        case D3D10_USAGE_STAGING:
            if (!ValidStagingAccess(desc.BindFlags, desc.CPUAccessFlags)) return E_INVALIDARG;
            break;
        default:
            return E_INVALIDARG;
    }
    if (initialData && initialData->pSysMem == nullptr) return E_INVALIDARG;

    auto* buffer = new Buffer(device, desc);
    const void* data = initialData ? initialData->pSysMem : nullptr;
    if (desc.Usage == D3D10_USAGE_STAGING) {
        buffer->m_cpu.assign(desc.ByteWidth, 0);
        if (data) std::memcpy(buffer->m_cpu.data(), data, desc.ByteWidth);
    } else if (desc.Usage == D3D10_USAGE_DYNAMIC) {
        const std::uint32_t align = device.DynamicBufferFences().SlotAlignment();
        buffer->m_slotSize = (desc.ByteWidth + align - 1) / align * align;
        buffer->MakeRing(kFirstRingSlots);
        if (buffer->m_ring == nullptr) {
            buffer->Release();
            return E_OUTOFMEMORY;
        }
        // The first slot holds the initial data (zeros without any) until the first discard.
        if (data) {
            std::memcpy(buffer->m_ring, data, desc.ByteWidth);
        } else {
            std::memset(buffer->m_ring, 0, desc.ByteWidth);
        }
    } else {
        glCreateBuffers(1, &buffer->m_buffer);
        buffer->m_storage = NewStorage();
        const GLbitfield flags = desc.Usage == D3D10_USAGE_IMMUTABLE ? 0 : GL_DYNAMIC_STORAGE_BIT;
        glNamedBufferStorage(buffer->m_buffer, desc.ByteWidth, data, flags);
    }
    static constexpr const char* kUsage[] = {"DEFAULT", "IMMUTABLE", "DYNAMIC", "STAGING"};
    buffer->SetDefaultLabel("Buffer " + std::to_string(desc.ByteWidth) + " B " + BindFlagNames(desc.BindFlags) + " " +
                            kUsage[desc.Usage <= D3D10_USAGE_STAGING ? static_cast<UINT>(desc.Usage) : 0u]);
    *out = buffer;
    return S_OK;
}

std::uint64_t Buffer::NewStorage() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

void Buffer::LabelGl(std::string_view label) {
    if (m_desc.Usage == D3D10_USAGE_DYNAMIC) m_label.assign(label);
    LabelGlObject(GL_BUFFER, m_buffer, label);
}

void Buffer::MakeRing(std::uint32_t slots) {
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(slots) * m_slotSize;
    constexpr GLbitfield kFlags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glCreateBuffers(1, &m_buffer);
    m_storage = NewStorage();
    // Dynamic storage too: a copy from a STAGING buffer writes the current slot through GL.
    glNamedBufferStorage(m_buffer, bytes, nullptr, kFlags | GL_DYNAMIC_STORAGE_BIT);
    m_ring = static_cast<std::uint8_t*>(glMapNamedBufferRange(m_buffer, 0, bytes, kFlags));
    m_slots = slots;
    m_slot = 0;
    m_quarter = CanGrow() ? 0 : slots / 4;
    m_slotEpochs.assign(slots, 0);
}

void Buffer::DropRing() {
    if (m_buffer == 0) return;
    // GL keeps the storage while earlier draws still read it; only the name goes now.
    Owner().Gl().ForgetBuffer(m_buffer);
    glUnmapNamedBuffer(m_buffer);
    glDeleteBuffers(1, &m_buffer);
    m_buffer = 0;
    m_ring = nullptr;
}

void Buffer::Discard() {
    BufferFences& fences = Owner().DynamicBufferFences();
    // The slot being left may be read by every draw recorded until now, and by none after: it is
    // free again once the current epoch is done.
    m_slotEpochs[m_slot] = fences.Current();
    fences.NoteSlotLeft();
    const std::uint32_t next = (m_slot + 1) % m_slots;
    if (!fences.Completed(m_slotEpochs[next])) {
        if (CanGrow()) {
            // The GPU may still read every other slot: a new GL buffer of twice the slots. Nothing
            // of the old one need move, since a discarded buffer's contents are undefined.
            const std::uint32_t slots = m_slots * 2;
            DropRing();
            MakeRing(slots);
            if (m_ring != nullptr && !m_label.empty()) LabelGlObject(GL_BUFFER, m_buffer, m_label);
            Owner().NoteBufferMoved(m_desc.BindFlags, true);
            return;
        }
        fences.WaitFor(m_slotEpochs[next]);
    }
    m_slot = next;
    // A ring that cannot grow ends an epoch every quarter turn, so that the slots it comes back to
    // carry a fence from three quarters of a turn ago, not one placed just before the wait.
    if (AtQuarterTurn(next)) fences.EndEpoch();
    Owner().NoteBufferMoved(m_desc.BindFlags, false);
}

GLuint Buffer::Feedback() {
    if (m_feedback == 0 && m_buffer != 0 && (m_desc.BindFlags & D3D10_BIND_STREAM_OUTPUT)) glCreateTransformFeedbacks(1, &m_feedback);
    return m_feedback;
}

Buffer::~Buffer() {
    if (m_feedback) glDeleteTransformFeedbacks(1, &m_feedback);
    if (m_ring != nullptr) {
        DropRing();
    } else if (m_buffer) {
        Owner().Gl().ForgetBuffer(m_buffer);
        glDeleteBuffers(1, &m_buffer);
    }
}

HRESULT Buffer::Map(D3D10_MAP MapType, UINT MapFlags, void** ppData) {
    (void)MapFlags;
    if (ppData == nullptr || m_mapped) return E_INVALIDARG;
    // The streaming case first, and without a call when the next slot is free.
    if (MapType == D3D10_MAP_WRITE_DISCARD && m_ring != nullptr) {
        BufferFences& fences = Owner().DynamicBufferFences();
        const std::uint32_t next = m_slot + 1 == m_slots ? 0 : m_slot + 1;
        if (fences.Completed(m_slotEpochs[next]) && !AtQuarterTurn(next)) {
            m_slotEpochs[m_slot] = fences.Current();
            fences.NoteSlotLeft();
            m_slot = next;
            Owner().NoteBufferMoved(m_desc.BindFlags, false);
        } else {
            Discard();
            if (m_ring == nullptr) return E_OUTOFMEMORY;
        }
        m_mapped = true;
        m_mapType = MapType;
        *ppData = m_ring + GlOffset();
        return S_OK;
    }
    *ppData = nullptr;
    switch (m_desc.Usage) {
        case D3D10_USAGE_DYNAMIC:
            if (MapType != D3D10_MAP_WRITE_DISCARD && MapType != D3D10_MAP_WRITE_NO_OVERWRITE) return E_INVALIDARG;
            // A lost context mapped nothing; the map fails as a removed device's would.
            if (m_ring == nullptr) return DXGI_ERROR_DEVICE_REMOVED;
            m_mapped = true;
            m_mapType = MapType;
            *ppData = m_ring + GlOffset();
            return S_OK;
        case D3D10_USAGE_STAGING:
            if (!StagingMapAllowed(MapType, m_desc.CPUAccessFlags)) return E_INVALIDARG;
            break;
        default:
            return E_INVALIDARG;
    }
    m_mapped = true;
    m_mapType = MapType;
    *ppData = m_cpu.data();
    return S_OK;
}

void Buffer::Unmap() {
    // The ring's mapping is coherent: what was written is what the next draw reads.
    m_mapped = false;
}

}  // namespace d3d10
