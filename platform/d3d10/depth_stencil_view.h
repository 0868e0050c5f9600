// ID3D10DepthStencilView: one mip of a D24_UNORM_S8_UINT, D32_FLOAT or D16_UNORM 1D or 2D texture,
// and of arrays a range of slices, attached to GL as the render-target views are. Left out:
// multisampled views.
#pragma once

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/render_target_view.h"

namespace d3d10 {

class DepthStencilView final : public DeviceChild<ID3D10DepthStencilView> {
public:
    static HRESULT Create(Device& device, ID3D10Resource* resource, const D3D10_DEPTH_STENCIL_VIEW_DESC* desc, DepthStencilView** out);

    void GetResource(ID3D10Resource** ppResource) override { m_resource.CopyTo(ppResource); }
    void GetDesc(D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc) override { *pDesc = m_desc; }

    d3d10::Texture& Texture() const { return *m_texture; }
    ID3D10Resource* Resource() const { return m_resource.Get(); }
    GLuint GlName() const { return m_attachment.name; }
    GLint Level() const { return m_attachment.level; }
    GLint Layer() const { return m_attachment.layer; }
    bool HasStencil() const { return m_texture->Format().stencil; }

private:
    DepthStencilView(Device& device, d3d10::Texture& texture, const D3D10_DEPTH_STENCIL_VIEW_DESC& desc)
        : DeviceChild(device), m_resource(texture.Resource()), m_texture(&texture), m_desc(desc) {}
    ~DepthStencilView() override;

    com::Ptr<ID3D10Resource> m_resource;
    d3d10::Texture* m_texture;
    D3D10_DEPTH_STENCIL_VIEW_DESC m_desc;
    TargetAttachment m_attachment;
};

}  // namespace d3d10
