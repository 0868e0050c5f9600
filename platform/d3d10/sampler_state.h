// ID3D10SamplerState on a GL sampler object: filters (point, linear, anisotropic, comparison),
// address modes with border colour, LOD bias and range.
#pragma once

#include <epoxy/gl.h>

#include "platform/d3d10/device_child.h"

namespace d3d10 {

class SamplerState final : public DeviceChild<ID3D10SamplerState> {
public:
    static HRESULT Create(Device& device, const D3D10_SAMPLER_DESC& desc, SamplerState** out);
    // A GL sampler for `desc`, or 0 when the description is invalid. Also makes the device's
    // default (null) sampler.
    static GLuint MakeGlSampler(const D3D10_SAMPLER_DESC& desc);

    void GetDesc(D3D10_SAMPLER_DESC* pDesc) override { *pDesc = m_desc; }
    bool SameDesc(const D3D10_SAMPLER_DESC& desc) const;
    GLuint GlName() const { return m_sampler; }

private:
    SamplerState(Device& device, const D3D10_SAMPLER_DESC& desc, GLuint sampler) : DeviceChild(device), m_desc(desc), m_sampler(sampler) {}
    ~SamplerState() override;
    void FinalRelease() override;
    void LabelGl(std::string_view label) override;

    D3D10_SAMPLER_DESC m_desc;
    GLuint m_sampler;
};

}  // namespace d3d10
