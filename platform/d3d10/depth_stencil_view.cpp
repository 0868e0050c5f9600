// Depth-stencil views: defaults and checks by view dimension; the attachment as render targets
// make theirs.
#include "platform/d3d10/depth_stencil_view.h"

#include "platform/d3d10/device.h"

namespace d3d10 {

HRESULT DepthStencilView::Create(Device& device, ID3D10Resource* resource, const D3D10_DEPTH_STENCIL_VIEW_DESC* descIn,
                                 DepthStencilView** out) {
    d3d10::Texture* texture = AsTexture(resource);
    if (texture == nullptr || !(texture->BindFlags() & D3D10_BIND_DEPTH_STENCIL)) return E_INVALIDARG;
    const bool oneD = texture->Dimension() == D3D10_RESOURCE_DIMENSION_TEXTURE1D;
    const bool array = texture->ArraySize() > 1;
    D3D10_DEPTH_STENCIL_VIEW_DESC desc{};
    if (descIn) {
        desc = *descIn;
        // An unnamed format becomes the texture's own, then has to pass the same fit check as a
        // named one.
        if (desc.Format == DXGI_FORMAT_UNKNOWN) desc.Format = texture->Shape().format;
        if (!ViewFormatFits(texture->Format(), desc.Format, D3D10_BIND_DEPTH_STENCIL)) return E_INVALIDARG;
    } else {
        // A typeless texture has no format a view could take by default.
        if (texture->Format().depthView != DXGI_FORMAT_UNKNOWN) return E_INVALIDARG;
        desc.Format = texture->Shape().format;
        desc.ViewDimension = oneD ? (array ? D3D10_DSV_DIMENSION_TEXTURE1DARRAY : D3D10_DSV_DIMENSION_TEXTURE1D)
                                  : (array ? D3D10_DSV_DIMENSION_TEXTURE2DARRAY : D3D10_DSV_DIMENSION_TEXTURE2D);
        // The view dimensions share a union whose members begin with the mip slice, followed in
        // the array forms by first slice and count. This one assignment therefore fills whichever
        // member the switch reads: mip 0, all slices.
        desc.Texture2DArray = {0, 0, texture->ArraySize()};
    }
    // The non-array cases set only the mip and keep slice 0, count 1.
    UINT mip = 0, first = 0, count = 1;
    switch (desc.ViewDimension) {
        case D3D10_DSV_DIMENSION_TEXTURE1D:
            // A non-array view needs a texture of one slice, while the array cases below also
            // accept a one-slice texture.
            if (!oneD || array) return E_INVALIDARG;
            mip = desc.Texture1D.MipSlice;
            break;
        case D3D10_DSV_DIMENSION_TEXTURE1DARRAY:
            if (!oneD) return E_INVALIDARG;
            mip = desc.Texture1DArray.MipSlice, first = desc.Texture1DArray.FirstArraySlice, count = desc.Texture1DArray.ArraySize;
            break;
        case D3D10_DSV_DIMENSION_TEXTURE2D:
            if (oneD || array) return E_INVALIDARG;
            mip = desc.Texture2D.MipSlice;
            break;
        case D3D10_DSV_DIMENSION_TEXTURE2DARRAY:
            if (oneD) return E_INVALIDARG;
            mip = desc.Texture2DArray.MipSlice, first = desc.Texture2DArray.FirstArraySlice, count = desc.Texture2DArray.ArraySize;
            break;
        default:
            return E_INVALIDARG;
    }
    // Subtracting avoids the wrap that first + count could have: with 6 slices and first 4, count
    // may be at most 2, and 0xFFFFFFFF is refused. The test on first comes earlier, so the
    // difference cannot go below zero.
    if (mip >= texture->MipLevels() || count == 0 || first >= texture->ArraySize() || count > texture->ArraySize() - first) {
        return E_INVALIDARG;
    }
    TargetAttachment attachment;
    // Made before the view object, so a failure here leaves no view to destroy.
    const HRESULT hr = MakeAttachment(*texture, mip, first, count, &attachment);
    if (FAILED(hr)) return hr;
    auto* view = new DepthStencilView(device, *texture, desc);
    view->m_attachment = attachment;
    *out = view;
    return S_OK;
}

DepthStencilView::~DepthStencilView() {
    // Nonzero only when the attachment has a GL texture name of its own to delete.
    if (m_attachment.ownView) {
        // The device drops its records of the name before GL frees it, since GL may give the same
        // name to a later texture.
        Owner().ForgetTexture(m_attachment.ownView);
        glDeleteTextures(1, &m_attachment.ownView);
    }
}

}  // namespace d3d10
