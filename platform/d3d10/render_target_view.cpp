// Render-target views: checks of format, dimension and mip slice.
#include "platform/d3d10/render_target_view.h"

namespace d3d10 {

Texture2D* AsTexture2D(ID3D10Resource* resource) {
    if (resource == nullptr) return nullptr;
    D3D10_RESOURCE_DIMENSION type = D3D10_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&type);
    if (type != D3D10_RESOURCE_DIMENSION_TEXTURE2D) return nullptr;
    return static_cast<Texture2D*>(static_cast<ID3D10Texture2D*>(resource));
}

HRESULT RenderTargetView::Create(Device& device, ID3D10Resource* resource, const D3D10_RENDER_TARGET_VIEW_DESC* descIn,
                                 RenderTargetView** out) {
    Texture2D* texture = AsTexture2D(resource);
    if (texture == nullptr || !(texture->Desc().BindFlags & D3D10_BIND_RENDER_TARGET)) return E_INVALIDARG;
    D3D10_RENDER_TARGET_VIEW_DESC desc{};
    if (descIn) {
        desc = *descIn;
        if (desc.Format == DXGI_FORMAT_UNKNOWN) desc.Format = texture->Desc().Format;
        if (desc.Format != texture->Desc().Format || desc.ViewDimension != D3D10_RTV_DIMENSION_TEXTURE2D ||
            desc.Texture2D.MipSlice >= texture->Desc().MipLevels) {
            return E_INVALIDARG;
        }
    } else {
        desc.Format = texture->Desc().Format;
        desc.ViewDimension = D3D10_RTV_DIMENSION_TEXTURE2D;
        desc.Texture2D.MipSlice = 0;
    }
    *out = new RenderTargetView(device, *texture, desc);
    return S_OK;
}

void RenderTargetView::GetResource(ID3D10Resource** ppResource) {
    ID3D10Resource* r = m_texture.Get();
    r->AddRef();
    *ppResource = r;
}

}  // namespace d3d10
