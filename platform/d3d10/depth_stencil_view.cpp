// Depth-stencil views: checks of format, dimension and mip slice.
#include "platform/d3d10/depth_stencil_view.h"

#include "platform/d3d10/render_target_view.h"

namespace d3d10 {

HRESULT DepthStencilView::Create(Device& device, ID3D10Resource* resource, const D3D10_DEPTH_STENCIL_VIEW_DESC* descIn,
                                 DepthStencilView** out) {
    Texture2D* texture = AsTexture2D(resource);
    if (texture == nullptr || !(texture->Desc().BindFlags & D3D10_BIND_DEPTH_STENCIL)) return E_INVALIDARG;
    D3D10_DEPTH_STENCIL_VIEW_DESC desc{};
    if (descIn) {
        desc = *descIn;
        if (desc.Format == DXGI_FORMAT_UNKNOWN) desc.Format = texture->Desc().Format;
        if (desc.Format != texture->Desc().Format || desc.ViewDimension != D3D10_DSV_DIMENSION_TEXTURE2D ||
            desc.Texture2D.MipSlice >= texture->Desc().MipLevels) {
            return E_INVALIDARG;
        }
    } else {
        desc.Format = texture->Desc().Format;
        desc.ViewDimension = D3D10_DSV_DIMENSION_TEXTURE2D;
        desc.Texture2D.MipSlice = 0;
    }
    *out = new DepthStencilView(device, *texture, desc);
    return S_OK;
}

void DepthStencilView::GetResource(ID3D10Resource** ppResource) {
    ID3D10Resource* r = m_texture.Get();
    r->AddRef();
    *ppResource = r;
}

}  // namespace d3d10
