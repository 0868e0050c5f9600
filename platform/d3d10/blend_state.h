// ID3D10BlendState: per-target enables and write masks, one pair of blend equations for all
// targets (as Direct3D 10 has), translated to GL at creation.
#pragma once

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/gl_state.h"

namespace d3d10 {

class BlendState final : public DeviceChild<ID3D10BlendState> {
public:
    static bool Translate(const D3D10_BLEND_DESC& desc, GlBlend* out);
    static HRESULT Create(Device& device, const D3D10_BLEND_DESC& desc, BlendState** out);

    void GetDesc(D3D10_BLEND_DESC* pDesc) override { *pDesc = m_desc; }
    bool SameDesc(const D3D10_BLEND_DESC& desc) const;
    const GlBlend& Gl() const { return m_gl; }

private:
    BlendState(Device& device, const D3D10_BLEND_DESC& desc, const GlBlend& gl) : DeviceChild(device), m_desc(desc), m_gl(gl) {}
    void FinalRelease() override;

    D3D10_BLEND_DESC m_desc;
    GlBlend m_gl;
};

}  // namespace d3d10
