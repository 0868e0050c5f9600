// ID3D10ShaderResourceView: a mip range (and for arrays a slice range) of a 1D, 2D, 3D or cube
// texture in its own format. A view that is the whole texture as GL knows it samples the texture
// itself; any other becomes a GL texture view (a narrower range, one face or slice of an array, an
// array view of a single texture). Left out: buffer and multisampled views, cube-array views.
#pragma once

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/texture.h"

namespace d3d10 {

class ShaderResourceView final : public DeviceChild<ID3D10ShaderResourceView> {
public:
    static HRESULT Create(Device& device, ID3D10Resource* resource, const D3D10_SHADER_RESOURCE_VIEW_DESC* desc, ShaderResourceView** out);

    void GetResource(ID3D10Resource** ppResource) override;
    void GetDesc(D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc) override { *pDesc = m_desc; }

    d3d10::Texture& Texture() const { return *m_texture; }
    ID3D10Resource* Resource() const { return m_resource.Get(); }
    GLuint GlName() const { return m_view ? m_view : m_texture->GlName(); }
    // UINT and SINT views bind with no sampler object: GL reads integer texels unfiltered only.
    bool Integer() const { return m_integer; }

private:
    ShaderResourceView(Device& device, d3d10::Texture& texture, const D3D10_SHADER_RESOURCE_VIEW_DESC& desc)
        : DeviceChild(device), m_resource(texture.Resource()), m_texture(&texture), m_desc(desc) {}
    ~ShaderResourceView() override;
    void LabelGl(std::string_view label) override;

    com::Ptr<ID3D10Resource> m_resource;
    d3d10::Texture* m_texture;
    D3D10_SHADER_RESOURCE_VIEW_DESC m_desc;
    GLuint m_view = 0;  // a GL texture view, when the view is not the texture as GL holds it
    bool m_integer = false;
};

}  // namespace d3d10
