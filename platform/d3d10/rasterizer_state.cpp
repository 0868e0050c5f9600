// Rasterizer states: validation, translation, deduplication hooks. With the upper-left clip
// origin GL's winding test sees triangles as Direct3D does, so clockwise fronts are GL_CW.
#include "platform/d3d10/rasterizer_state.h"

#include "platform/d3d10/device.h"
#include "platform/d3d10/gl_formats.h"

namespace d3d10 {

// Builds the GL form in a local and assigns *out only at the end, so a fill or cull mode that
// FillMode or CullMode refuses leaves the caller's struct as it was.
bool RasterizerState::Translate(const D3D10_RASTERIZER_DESC& d, GlRasterizer* out) {
    GlRasterizer gl;
    if (!FillMode(d.FillMode, &gl.polygonMode) || !CullMode(d.CullMode, &gl.cull, &gl.cullFace)) return false;
    gl.frontFace = d.FrontCounterClockwise ? GL_CCW : GL_CW;
    gl.depthBias = static_cast<float>(d.DepthBias);
    gl.slopeScaledDepthBias = d.SlopeScaledDepthBias;
    // The sense is inverted: depth clip on means no clamp, and only DepthClipEnable FALSE turns
    // depthClamp on.
    gl.depthClamp = d.DepthClipEnable == FALSE;
    gl.scissor = d.ScissorEnable != FALSE;
    *out = gl;
    return true;
}

HRESULT RasterizerState::Create(Device& device, const D3D10_RASTERIZER_DESC& desc, RasterizerState** out) {
    GlRasterizer gl;
    if (!Translate(desc, &gl)) return E_INVALIDARG;
    *out = new RasterizerState(device, desc, gl);
    return S_OK;
}

// BOOL fields are compared by truth, so 1 and 2 count as the same. Fields that Translate ignores,
// such as DepthBiasClamp, still take part, because GetDesc has to return them as they were given.
// A NaN bias equals nothing, itself included.
bool RasterizerState::SameDesc(const D3D10_RASTERIZER_DESC& d) const {
    const D3D10_RASTERIZER_DESC& m = m_desc;
    return m.FillMode == d.FillMode && m.CullMode == d.CullMode && (m.FrontCounterClockwise != FALSE) == (d.FrontCounterClockwise != FALSE) &&
           m.DepthBias == d.DepthBias && m.DepthBiasClamp == d.DepthBiasClamp && m.SlopeScaledDepthBias == d.SlopeScaledDepthBias &&
           (m.DepthClipEnable != FALSE) == (d.DepthClipEnable != FALSE) && (m.ScissorEnable != FALSE) == (d.ScissorEnable != FALSE) &&
           (m.MultisampleEnable != FALSE) == (d.MultisampleEnable != FALSE) &&
           (m.AntialiasedLineEnable != FALSE) == (d.AntialiasedLineEnable != FALSE);
}

// The device is told while the pointer is still valid, so it can drop what it holds for this
// state.
void RasterizerState::FinalRelease() { Owner().ForgetState(this); }

}  // namespace d3d10
