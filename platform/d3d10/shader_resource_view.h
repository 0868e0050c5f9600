// ID3D10ShaderResourceView: a mip range of a 2D texture in its own format. A range narrower than
// the texture becomes a GL texture view. Left out: buffer, array, cube and multisampled views.
#pragma once

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/texture2d.h"

namespace d3d10 {

class ShaderResourceView final : public DeviceChild<ID3D10ShaderResourceView> {
public:
    static HRESULT Create(Device& device, ID3D10Resource* resource, const D3D10_SHADER_RESOURCE_VIEW_DESC* desc, ShaderResourceView** out);

    void GetResource(ID3D10Resource** ppResource) override;
    void GetDesc(D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc) override { *pDesc = m_desc; }

    Texture2D& Texture() const { return *m_texture; }
    ID3D10Resource* Resource() const { return m_texture.Get(); }
    GLuint GlName() const { return m_view ? m_view : m_texture->GlName(); }

private:
    ShaderResourceView(Device& device, Texture2D& texture, const D3D10_SHADER_RESOURCE_VIEW_DESC& desc)
        : DeviceChild(device), m_texture(&texture), m_desc(desc) {}
    ~ShaderResourceView() override;
    void LabelGl(std::string_view label) override;

    com::Ptr<Texture2D> m_texture;
    D3D10_SHADER_RESOURCE_VIEW_DESC m_desc;
    GLuint m_view = 0;  // a GL texture view, when the mip range is not the whole texture
};

}  // namespace d3d10
