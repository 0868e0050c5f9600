// ID3D10Texture1D on the shared texture storage (texture.h): single textures and arrays, sampled
// through GL 1D and 1D-array textures. Left out: block-compressed formats (Direct3D 10 has none
// in 1D either), DYNAMIC usage.
#pragma once

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/texture.h"

namespace d3d10 {

class Texture1D final : public DeviceChild<ID3D10Texture1D>, public Texture {
public:
    static HRESULT Create(Device& device, const D3D10_TEXTURE1D_DESC& desc, const D3D10_SUBRESOURCE_DATA* initialData, Texture1D** out);

    void GetType(D3D10_RESOURCE_DIMENSION* rType) override { *rType = D3D10_RESOURCE_DIMENSION_TEXTURE1D; }
    HRESULT Map(UINT Subresource, D3D10_MAP MapType, UINT MapFlags, void** ppData) override;
    void Unmap(UINT Subresource) override { UnmapSub(Subresource); }
    void GetDesc(D3D10_TEXTURE1D_DESC* pDesc) override { *pDesc = m_desc; }

    const D3D10_TEXTURE1D_DESC& Desc() const { return m_desc; }

private:
    Texture1D(Device& device, const D3D10_TEXTURE1D_DESC& desc, const TextureShape& shape, const TextureFormatInfo& format)
        : DeviceChild(device), Texture(device, shape, format, this), m_desc(desc) {}
    void LabelGl(std::string_view label) override { LabelTexture(label); }

    D3D10_TEXTURE1D_DESC m_desc;
};

}  // namespace d3d10
