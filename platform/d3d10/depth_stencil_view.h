// ID3D10DepthStencilView: one mip of a D24_UNORM_S8_UINT or D32_FLOAT texture. Left out: array
// and multisampled views.
#pragma once

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/texture2d.h"

namespace d3d10 {

class DepthStencilView final : public DeviceChild<ID3D10DepthStencilView> {
public:
    static HRESULT Create(Device& device, ID3D10Resource* resource, const D3D10_DEPTH_STENCIL_VIEW_DESC* desc, DepthStencilView** out);

    void GetResource(ID3D10Resource** ppResource) override;
    void GetDesc(D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc) override { *pDesc = m_desc; }

    Texture2D& Texture() const { return *m_texture; }
    ID3D10Resource* Resource() const { return m_texture.Get(); }
    GLint Level() const { return static_cast<GLint>(m_desc.Texture2D.MipSlice); }
    bool HasStencil() const { return m_texture->Format().stencil; }

private:
    DepthStencilView(Device& device, Texture2D& texture, const D3D10_DEPTH_STENCIL_VIEW_DESC& desc)
        : DeviceChild(device), m_texture(&texture), m_desc(desc) {}

    com::Ptr<Texture2D> m_texture;
    D3D10_DEPTH_STENCIL_VIEW_DESC m_desc;
};

}  // namespace d3d10
