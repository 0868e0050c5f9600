// Event queries on GL fences: End replaces the fence, GetData asks it without waiting (a zero
// timeout), with GL's flush bit unless the caller said not to flush.
#include "platform/d3d10/query.h"

#include <cstring>

#include "platform/d3d10/device.h"

namespace d3d10 {

HRESULT Query::Create(Device& device, const D3D10_QUERY_DESC& desc, Query** out) {
    if (desc.Query != D3D10_QUERY_EVENT) return E_NOTIMPL;
    if (desc.MiscFlags != 0) return E_INVALIDARG;
    *out = new Query(device, desc);
    return S_OK;
}

void Query::End() {
    if (m_fence != nullptr) glDeleteSync(m_fence);
    m_fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

HRESULT Query::GetData(void* pData, UINT DataSize, UINT GetDataFlags) {
    if (DataSize != 0 && DataSize != sizeof(BOOL)) return E_INVALIDARG;
    if (DataSize != 0 && pData == nullptr) return E_INVALIDARG;
    if (FAILED(Owner().GetDeviceRemovedReason())) return DXGI_ERROR_DEVICE_REMOVED;
    // Before any End there is nothing the GPU could report.
    if (m_fence == nullptr) return S_FALSE;
    const GLbitfield flags = (GetDataFlags & D3D10_ASYNC_GETDATA_DONOTFLUSH) ? 0 : GL_SYNC_FLUSH_COMMANDS_BIT;
    const GLenum status = glClientWaitSync(m_fence, flags, 0);
    if (status == GL_TIMEOUT_EXPIRED) return S_FALSE;
    // GL_WAIT_FAILED means the fence is gone with the context; waiting longer would not help.
    if (DataSize != 0) {
        const BOOL done = TRUE;
        std::memcpy(pData, &done, sizeof done);
    }
    return S_OK;
}

void Query::FinalRelease() {
    if (m_fence != nullptr) glDeleteSync(m_fence);
    m_fence = nullptr;
}

}  // namespace d3d10
