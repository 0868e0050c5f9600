// Depth-stencil states: validation, translation, deduplication hooks.
#include "platform/d3d10/depth_stencil_state.h"

#include "platform/d3d10/device.h"
#include "platform/d3d10/gl_formats.h"

namespace d3d10 {
namespace {

// Compares the four enumerations as given. SameDesc calls it once for the front face and once for
// the back.
bool SameFace(const D3D10_DEPTH_STENCILOP_DESC& a, const D3D10_DEPTH_STENCILOP_DESC& b) {
    return a.StencilFailOp == b.StencilFailOp && a.StencilDepthFailOp == b.StencilDepthFailOp &&
           a.StencilPassOp == b.StencilPassOp && a.StencilFunc == b.StencilFunc;
}

// Stops at the first value without a GL counterpart, leaving the fields after it unset. Translate
// therefore passes part of a local and copies that out only on success.
bool TranslateFace(const D3D10_DEPTH_STENCILOP_DESC& d, GlStencilFace* out) {
    return StencilOp(d.StencilFailOp, &out->failOp) && StencilOp(d.StencilDepthFailOp, &out->depthFailOp) &&
           StencilOp(d.StencilPassOp, &out->passOp) && ComparisonFunc(d.StencilFunc, &out->func);
}

}  // namespace

bool DepthStencilState::Translate(const D3D10_DEPTH_STENCIL_DESC& d, GlDepthStencil* out) {
    if (d.DepthWriteMask != D3D10_DEPTH_WRITE_MASK_ZERO && d.DepthWriteMask != D3D10_DEPTH_WRITE_MASK_ALL) return false;
    GlDepthStencil gl;
    gl.depthTest = d.DepthEnable != FALSE;
    gl.depthMask = d.DepthWriteMask == D3D10_DEPTH_WRITE_MASK_ALL ? GL_TRUE : GL_FALSE;
    gl.stencilTest = d.StencilEnable != FALSE;
    gl.readMask = d.StencilReadMask;
    gl.writeMask = d.StencilWriteMask;
    // The depth function and both faces are checked even with DepthEnable or StencilEnable FALSE,
    // so a bad value in a disabled part still refuses the whole description.
    if (!ComparisonFunc(d.DepthFunc, &gl.depthFunc) || !TranslateFace(d.FrontFace, &gl.front) || !TranslateFace(d.BackFace, &gl.back)) {
        return false;
    }
    *out = gl;
    return true;
}

HRESULT DepthStencilState::Create(Device& device, const D3D10_DEPTH_STENCIL_DESC& desc, DepthStencilState** out) {
    GlDepthStencil gl;
    // On failure *out stays as the caller set it and no object is made.
    if (!Translate(desc, &gl)) return E_INVALIDARG;
    *out = new DepthStencilState(device, desc, gl);
    return S_OK;
}

// The cache's test for handing out an existing object. The BOOL fields compare by truth, as
// Translate reads them: DepthEnable 1 and 2 match. The rest must be equal even where disabled, so
// states that draw alike may stay separate objects.
bool DepthStencilState::SameDesc(const D3D10_DEPTH_STENCIL_DESC& d) const {
    const D3D10_DEPTH_STENCIL_DESC& m = m_desc;
    return (m.DepthEnable != FALSE) == (d.DepthEnable != FALSE) && m.DepthWriteMask == d.DepthWriteMask &&
           m.DepthFunc == d.DepthFunc && (m.StencilEnable != FALSE) == (d.StencilEnable != FALSE) &&
           m.StencilReadMask == d.StencilReadMask && m.StencilWriteMask == d.StencilWriteMask && SameFace(m.FrontFace, d.FrontFace) &&
           SameFace(m.BackFace, d.BackFace);
}

// The device's cache must drop this pointer before the object goes, or a later lookup could return
// a dead state.
void DepthStencilState::FinalRelease() { Owner().ForgetState(this); }

}  // namespace d3d10
