// ID3D10Texture2D on the shared texture storage (texture.h): single textures, arrays and cube maps
// (D3D10_RESOURCE_MISC_TEXTURECUBE: 6·n square faces). STAGING textures are CPU memory only:
// CopyResource reads the GPU texture into them, Map hands a subresource out with row 0 = top row.
// Left out: multisampling, DYNAMIC usage.
#pragma once

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/texture.h"

namespace d3d10 {

class Texture2D final : public DeviceChild<ID3D10Texture2D>, public Texture {
public:
    static HRESULT Create(Device& device, const D3D10_TEXTURE2D_DESC& desc, const D3D10_SUBRESOURCE_DATA* initialData, Texture2D** out);

    void GetType(D3D10_RESOURCE_DIMENSION* rType) override { *rType = D3D10_RESOURCE_DIMENSION_TEXTURE2D; }
    HRESULT Map(UINT Subresource, D3D10_MAP MapType, UINT MapFlags, D3D10_MAPPED_TEXTURE2D* pMappedTex2D) override;
    void Unmap(UINT Subresource) override { UnmapSub(Subresource); }
    void GetDesc(D3D10_TEXTURE2D_DESC* pDesc) override { *pDesc = m_desc; }

    const D3D10_TEXTURE2D_DESC& Desc() const { return m_desc; }

private:
    Texture2D(Device& device, const D3D10_TEXTURE2D_DESC& desc, const TextureShape& shape, const TextureFormatInfo& format)
        : DeviceChild(device), Texture(device, shape, format, this), m_desc(desc) {}
    void LabelGl(std::string_view label) override { LabelTexture(label); }

    D3D10_TEXTURE2D_DESC m_desc;
};

}  // namespace d3d10
