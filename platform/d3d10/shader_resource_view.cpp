// Shader-resource views: checks, and a GL texture view for partial mip ranges.
#include "platform/d3d10/shader_resource_view.h"

#include "platform/d3d10/device.h"
#include "platform/d3d10/gl_debug.h"
#include "platform/d3d10/render_target_view.h"

namespace d3d10 {

HRESULT ShaderResourceView::Create(Device& device, ID3D10Resource* resource, const D3D10_SHADER_RESOURCE_VIEW_DESC* descIn,
                                   ShaderResourceView** out) {
    Texture2D* texture = AsTexture2D(resource);
    if (texture == nullptr || !(texture->Desc().BindFlags & D3D10_BIND_SHADER_RESOURCE)) return E_INVALIDARG;
    const UINT mips = texture->Desc().MipLevels;
    D3D10_SHADER_RESOURCE_VIEW_DESC desc{};
    if (descIn) {
        desc = *descIn;
        if (desc.Format == DXGI_FORMAT_UNKNOWN) desc.Format = texture->Desc().Format;
        if (desc.Format != texture->Desc().Format || desc.ViewDimension != D3D10_SRV_DIMENSION_TEXTURE2D) return E_INVALIDARG;
        if (desc.Texture2D.MostDetailedMip >= mips) return E_INVALIDARG;
        const UINT left = mips - desc.Texture2D.MostDetailedMip;
        if (desc.Texture2D.MipLevels == static_cast<UINT>(-1)) desc.Texture2D.MipLevels = left;
        if (desc.Texture2D.MipLevels == 0 || desc.Texture2D.MipLevels > left) return E_INVALIDARG;
    } else {
        desc.Format = texture->Desc().Format;
        desc.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
        desc.Texture2D.MostDetailedMip = 0;
        desc.Texture2D.MipLevels = mips;
    }
    auto* view = new ShaderResourceView(device, *texture, desc);
    if (desc.Texture2D.MostDetailedMip != 0 || desc.Texture2D.MipLevels != mips) {
        glGenTextures(1, &view->m_view);
        glTextureView(view->m_view, GL_TEXTURE_2D, texture->GlName(), texture->Format().internalFormat,
                      desc.Texture2D.MostDetailedMip, desc.Texture2D.MipLevels, 0, 1);
    }
    view->SetDefaultLabel("ShaderResourceView mips " + std::to_string(desc.Texture2D.MostDetailedMip) + "+" +
                          std::to_string(desc.Texture2D.MipLevels));
    *out = view;
    return S_OK;
}

// Only a view of its own (a narrower mip range) is a GL object; otherwise the texture's label shows.
void ShaderResourceView::LabelGl(std::string_view label) { LabelGlObject(GL_TEXTURE, m_view, label); }

ShaderResourceView::~ShaderResourceView() {
    if (m_view) {
        Owner().ForgetTexture(m_view);
        glDeleteTextures(1, &m_view);
    }
}

void ShaderResourceView::GetResource(ID3D10Resource** ppResource) {
    ID3D10Resource* r = m_texture.Get();
    r->AddRef();
    *ppResource = r;
}

}  // namespace d3d10
