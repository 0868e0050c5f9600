// Blend states: validation, translation, deduplication hooks.
#include "platform/d3d10/blend_state.h"

#include "platform/d3d10/device.h"
#include "platform/d3d10/gl_formats.h"

namespace d3d10 {

// Builds the result in a local and copies it to *out only once every check has passed, so a false
// return leaves *out as it was.
bool BlendState::Translate(const D3D10_BLEND_DESC& d, GlBlend* out) {
    GlBlend gl;
    gl.alphaToCoverage = d.AlphaToCoverageEnable != FALSE;
    for (int i = 0; i < 8; ++i) {
        gl.enable[i] = d.BlendEnable[i] != FALSE;
        // One bit per colour channel, so 15 writes all four and 16 is rejected, even for a target
        // whose blending is off.
        if (d.RenderTargetWriteMask[i] > 15) return false;
        gl.writeMask[i] = d.RenderTargetWriteMask[i];
    }
    // *_COLOR factors are not allowed for alpha, which the alpha table enforces.
    if (!BlendFactor(d.SrcBlend, false, &gl.srcColor) || !BlendFactor(d.DestBlend, false, &gl.dstColor) ||
        !BlendOp(d.BlendOp, &gl.opColor) || !BlendFactor(d.SrcBlendAlpha, true, &gl.srcAlpha) ||
        !BlendFactor(d.DestBlendAlpha, true, &gl.dstAlpha) || !BlendOp(d.BlendOpAlpha, &gl.opAlpha)) {
        return false;
    }
    *out = gl;
    return true;
}

// A description that Translate refuses gives E_INVALIDARG before anything is allocated, and *out
// is not written.
HRESULT BlendState::Create(Device& device, const D3D10_BLEND_DESC& desc, BlendState** out) {
    GlBlend gl;
    if (!Translate(desc, &gl)) return E_INVALIDARG;
    *out = new BlendState(device, desc, gl);
    return S_OK;
}

// BOOLs are compared by truth, as Translate reads them: BlendEnable values 1 and 2 match.
bool BlendState::SameDesc(const D3D10_BLEND_DESC& d) const {
    const D3D10_BLEND_DESC& m = m_desc;
    if ((m.AlphaToCoverageEnable != FALSE) != (d.AlphaToCoverageEnable != FALSE)) return false;
    for (int i = 0; i < 8; ++i) {
        if ((m.BlendEnable[i] != FALSE) != (d.BlendEnable[i] != FALSE) || m.RenderTargetWriteMask[i] != d.RenderTargetWriteMask[i]) {
            return false;
        }
    }
    // Compared even when no target blends, so descriptions differing only in an unused factor
    // count as different.
    return m.SrcBlend == d.SrcBlend && m.DestBlend == d.DestBlend && m.BlendOp == d.BlendOp && m.SrcBlendAlpha == d.SrcBlendAlpha &&
           m.DestBlendAlpha == d.DestBlendAlpha && m.BlendOpAlpha == d.BlendOpAlpha;
}

void BlendState::FinalRelease() { Owner().ForgetState(this); }

}  // namespace d3d10
