// ID3D10DepthStencilState: checked and translated to GL at creation; the stencil reference comes
// with each bind. The description's single stencil masks apply to both faces.
#pragma once

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/gl_state.h"

namespace d3d10 {

class DepthStencilState final : public DeviceChild<ID3D10DepthStencilState> {
public:
    // Checks and translates; false for a value outside the Direct3D enumerations.
    static bool Translate(const D3D10_DEPTH_STENCIL_DESC& desc, GlDepthStencil* out);
    static HRESULT Create(Device& device, const D3D10_DEPTH_STENCIL_DESC& desc, DepthStencilState** out);

    void GetDesc(D3D10_DEPTH_STENCIL_DESC* pDesc) override { *pDesc = m_desc; }
    bool SameDesc(const D3D10_DEPTH_STENCIL_DESC& desc) const;
    const GlDepthStencil& Gl() const { return m_gl; }

private:
    DepthStencilState(Device& device, const D3D10_DEPTH_STENCIL_DESC& desc, const GlDepthStencil& gl)
        : DeviceChild(device), m_desc(desc), m_gl(gl) {}
    void FinalRelease() override;

    D3D10_DEPTH_STENCIL_DESC m_desc;
    GlDepthStencil m_gl;
};

}  // namespace d3d10
