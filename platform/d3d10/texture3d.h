// ID3D10Texture3D on the shared texture storage (texture.h): volumes with their mip chains, each
// mip a subresource of depth slices. Left out: block-compressed and depth formats, DYNAMIC usage.
#pragma once

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/texture.h"

namespace d3d10 {

class Texture3D final : public DeviceChild<ID3D10Texture3D>, public Texture {
public:
    static HRESULT Create(Device& device, const D3D10_TEXTURE3D_DESC& desc, const D3D10_SUBRESOURCE_DATA* initialData, Texture3D** out);

    void GetType(D3D10_RESOURCE_DIMENSION* rType) override { *rType = D3D10_RESOURCE_DIMENSION_TEXTURE3D; }
    HRESULT Map(UINT Subresource, D3D10_MAP MapType, UINT MapFlags, D3D10_MAPPED_TEXTURE3D* pMappedTex3D) override;
    void Unmap(UINT Subresource) override { UnmapSub(Subresource); }
    void GetDesc(D3D10_TEXTURE3D_DESC* pDesc) override { *pDesc = m_desc; }

    const D3D10_TEXTURE3D_DESC& Desc() const { return m_desc; }

private:
    Texture3D(Device& device, const D3D10_TEXTURE3D_DESC& desc, const TextureShape& shape, const TextureFormatInfo& format)
        : DeviceChild(device), Texture(device, shape, format, this), m_desc(desc) {}
    void LabelGl(std::string_view label) override { LabelTexture(label); }

    D3D10_TEXTURE3D_DESC m_desc;
};

}  // namespace d3d10
