// ID3D10RenderTargetView: one mip of a 2D texture, in the texture's own format. Left out: buffer,
// array and multisampled views, and views that reinterpret the format.
#pragma once

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/texture2d.h"

namespace d3d10 {

class RenderTargetView final : public DeviceChild<ID3D10RenderTargetView> {
public:
    static HRESULT Create(Device& device, ID3D10Resource* resource, const D3D10_RENDER_TARGET_VIEW_DESC* desc, RenderTargetView** out);

    void GetResource(ID3D10Resource** ppResource) override;
    void GetDesc(D3D10_RENDER_TARGET_VIEW_DESC* pDesc) override { *pDesc = m_desc; }

    Texture2D& Texture() const { return *m_texture; }
    ID3D10Resource* Resource() const { return m_texture.Get(); }
    GLint Level() const { return static_cast<GLint>(m_desc.Texture2D.MipSlice); }

private:
    RenderTargetView(Device& device, Texture2D& texture, const D3D10_RENDER_TARGET_VIEW_DESC& desc)
        : DeviceChild(device), m_texture(&texture), m_desc(desc) {}

    com::Ptr<Texture2D> m_texture;
    D3D10_RENDER_TARGET_VIEW_DESC m_desc;
};

// The Texture2D behind a resource pointer, or null when it is none of ours or not a 2D texture.
Texture2D* AsTexture2D(ID3D10Resource* resource);

}  // namespace d3d10
