// IDXGIAdapter: the one adapter, described by the GL renderer string. It keeps a copy of the
// description and no reference to the device.
#pragma once

#include <string>

#include "platform/d3d10/d3d10.h"

namespace d3d10 {

class Adapter final : public com::Object<IDXGIAdapter> {
public:
    explicit Adapter(const std::wstring& renderer) : m_renderer(renderer) {}
    HRESULT GetDesc(DXGI_ADAPTER_DESC* pDesc) override;

private:
    std::wstring m_renderer;
};

}  // namespace d3d10
