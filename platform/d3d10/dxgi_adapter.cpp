// The adapter description. GL reports no vendor/device ids or memory sizes in core 4.5, so
// those fields stay 0.
#include "platform/d3d10/dxgi_adapter.h"

#include <cstring>

namespace d3d10 {

HRESULT Adapter::GetDesc(DXGI_ADAPTER_DESC* pDesc) {
    if (pDesc == nullptr) return E_INVALIDARG;
    std::memset(pDesc, 0, sizeof(*pDesc));
    const std::size_t n = m_renderer.size() < 127 ? m_renderer.size() : 127;
    for (std::size_t i = 0; i < n; ++i) pDesc->Description[i] = m_renderer[i];
    return S_OK;
}

}  // namespace d3d10
