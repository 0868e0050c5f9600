// ID3D10RasterizerState: fill, cull, winding, depth bias, depth clip (GL_DEPTH_CLAMP when off)
// and scissor. Left out: DepthBiasClamp (no clamp in GL 4.5 core), multisample and antialiased
// lines (everything is single-sampled here).
#pragma once

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/gl_state.h"

namespace d3d10 {

class RasterizerState final : public DeviceChild<ID3D10RasterizerState> {
public:
    static bool Translate(const D3D10_RASTERIZER_DESC& desc, GlRasterizer* out);
    static HRESULT Create(Device& device, const D3D10_RASTERIZER_DESC& desc, RasterizerState** out);

    void GetDesc(D3D10_RASTERIZER_DESC* pDesc) override { *pDesc = m_desc; }
    bool SameDesc(const D3D10_RASTERIZER_DESC& desc) const;
    const GlRasterizer& Gl() const { return m_gl; }

private:
    RasterizerState(Device& device, const D3D10_RASTERIZER_DESC& desc, const GlRasterizer& gl)
        : DeviceChild(device), m_desc(desc), m_gl(gl) {}
    void FinalRelease() override;

    D3D10_RASTERIZER_DESC m_desc;
    GlRasterizer m_gl;
};

}  // namespace d3d10
