// Buffers: creation checks, initial data, Map/Unmap. UpdateSubresource and CopyResource live with
// the other copies in resource_copies.cpp.
#include "platform/d3d10/buffer.h"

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
    } else {
        glCreateBuffers(1, &buffer->m_buffer);
        const GLbitfield flags = desc.Usage == D3D10_USAGE_IMMUTABLE ? 0 : GL_DYNAMIC_STORAGE_BIT;
        glNamedBufferStorage(buffer->m_buffer, desc.ByteWidth, data, flags);
        if (desc.Usage == D3D10_USAGE_DYNAMIC) buffer->m_cpu.assign(desc.ByteWidth, 0);
    }
    static constexpr const char* kUsage[] = {"DEFAULT", "IMMUTABLE", "DYNAMIC", "STAGING"};
    buffer->SetDefaultLabel("Buffer " + std::to_string(desc.ByteWidth) + " B " + BindFlagNames(desc.BindFlags) + " " +
                            kUsage[desc.Usage <= D3D10_USAGE_STAGING ? static_cast<UINT>(desc.Usage) : 0u]);
    *out = buffer;
    return S_OK;
}

void Buffer::LabelGl(std::string_view label) { LabelGlObject(GL_BUFFER, m_buffer, label); }

GLuint Buffer::Feedback() {
    if (m_feedback == 0 && m_buffer != 0 && (m_desc.BindFlags & D3D10_BIND_STREAM_OUTPUT)) glCreateTransformFeedbacks(1, &m_feedback);
    return m_feedback;
}

Buffer::~Buffer() {
    if (m_feedback) glDeleteTransformFeedbacks(1, &m_feedback);
    if (m_buffer) {
        Owner().Gl().ForgetBuffer(m_buffer);
        glDeleteBuffers(1, &m_buffer);
    }
}

HRESULT Buffer::Map(D3D10_MAP MapType, UINT MapFlags, void** ppData) {
    (void)MapFlags;
    if (ppData == nullptr || m_mapped) return E_INVALIDARG;
    *ppData = nullptr;
    switch (m_desc.Usage) {
        case D3D10_USAGE_DYNAMIC:
            if (MapType != D3D10_MAP_WRITE_DISCARD && MapType != D3D10_MAP_WRITE_NO_OVERWRITE) return E_INVALIDARG;
            break;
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
    if (!m_mapped) return;
    m_mapped = false;
    if (m_desc.Usage == D3D10_USAGE_DYNAMIC) {
        glNamedBufferSubData(m_buffer, 0, m_desc.ByteWidth, m_cpu.data());
    }
}

}  // namespace d3d10
