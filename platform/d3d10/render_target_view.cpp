// Render-target views: defaults and checks by view dimension, and the GL attachment of a slice
// or a range of slices.
#include "platform/d3d10/render_target_view.h"

#include "platform/d3d10/device.h"
#include "platform/d3d10/texture2d.h"

namespace d3d10 {

// The static casts check nothing at run time, so the resource is first asked for its dimension;
// only a 2D texture gets as far as the cast.
Texture2D* AsTexture2D(ID3D10Resource* resource) {
    if (resource == nullptr) return nullptr;
    D3D10_RESOURCE_DIMENSION type = D3D10_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&type);
    if (type != D3D10_RESOURCE_DIMENSION_TEXTURE2D) return nullptr;
    return static_cast<Texture2D*>(static_cast<ID3D10Texture2D*>(resource));
}

// Picks the cheapest attachment that covers the slices. With an array of 6: slices 0-5 attach the
// whole texture (layer -1), slice 2 alone attaches as layer 2, and slices 2-4 need a GL texture
// view of 3 layers, whose name the caller then owns through ownView.
HRESULT MakeAttachment(Texture& texture, UINT mip, UINT first, UINT count, TargetAttachment* out) {
    const bool volume = texture.Dimension() == D3D10_RESOURCE_DIMENSION_TEXTURE3D;
    // A volume loses depth with each mip: 8 slices at mip 0 are 4 at mip 1, so "all slices"
    // depends on the mip.
    const UINT layers = volume ? texture.MipDepth(mip) : texture.ArraySize();
    const GLenum target = texture.GlTarget();
    out->name = texture.GlName();
    out->level = static_cast<GLint>(mip);
    out->layer = -1;
    if (target == GL_TEXTURE_1D || target == GL_TEXTURE_2D || (first == 0 && count == layers)) return S_OK;
    if (count == 1) {
        out->layer = static_cast<GLint>(first);
        return S_OK;
    }
    // A texture view selects a range of array layers, and a volume has none. Returning here,
    // before a name is generated, leaves nothing to clean up.
    if (volume) return E_NOTIMPL;
    // A cube is viewed as a 2D array, since a range of its faces need not be six. The name comes
    // from glGenTextures because glTextureView needs one that has no target yet.
    const GLenum viewTarget = target == GL_TEXTURE_1D_ARRAY ? GL_TEXTURE_1D_ARRAY : GL_TEXTURE_2D_ARRAY;
    glGenTextures(1, &out->ownView);
    glTextureView(out->ownView, viewTarget, texture.GlName(), texture.Format().internalFormat, mip, 1, first, count);
    out->name = out->ownView;
    // The view holds a single mip, which is its level 0 whatever `mip` was in the texture.
    out->level = 0;
    return S_OK;
}

// Settles the description first (given or by default), then checks it against the texture, and
// only then makes GL objects and the view. *out is written on success alone.
HRESULT RenderTargetView::Create(Device& device, ID3D10Resource* resource, const D3D10_RENDER_TARGET_VIEW_DESC* descIn,
                                 RenderTargetView** out) {
    d3d10::Texture* texture = AsTexture(resource);
    if (texture == nullptr || !(texture->BindFlags() & D3D10_BIND_RENDER_TARGET)) return E_INVALIDARG;
    const D3D10_RESOURCE_DIMENSION kind = texture->Dimension();
    const bool array = texture->ArraySize() > 1;
    D3D10_RENDER_TARGET_VIEW_DESC desc{};
    if (descIn) {
        desc = *descIn;
        // The real format replaces UNKNOWN in the stored copy, so GetDesc reports it.
        if (desc.Format == DXGI_FORMAT_UNKNOWN) desc.Format = texture->Shape().format;
        if (!ViewFormatFits(texture->Format(), desc.Format, D3D10_BIND_RENDER_TARGET)) return E_INVALIDARG;
    } else {
        // A typeless texture has no format a view could take by default.
        if (texture->Format().depthView != DXGI_FORMAT_UNKNOWN) return E_INVALIDARG;
        desc.Format = texture->Shape().format;
        switch (kind) {
            case D3D10_RESOURCE_DIMENSION_TEXTURE1D:
                desc.ViewDimension = array ? D3D10_RTV_DIMENSION_TEXTURE1DARRAY : D3D10_RTV_DIMENSION_TEXTURE1D;
                // The view structs share a union and start with MipSlice, so filling the array
                // form also sets mip 0 for the plain 1D form. The 2D case below relies on the
                // same.
                desc.Texture1DArray = {0, 0, texture->ArraySize()};
                break;
            case D3D10_RESOURCE_DIMENSION_TEXTURE3D:
                desc.ViewDimension = D3D10_RTV_DIMENSION_TEXTURE3D;
                desc.Texture3D = {0, 0, texture->MipDepth(0)};
                break;
            default:
                desc.ViewDimension = array ? D3D10_RTV_DIMENSION_TEXTURE2DARRAY : D3D10_RTV_DIMENSION_TEXTURE2D;
                desc.Texture2DArray = {0, 0, texture->ArraySize()};
                break;
        }
    }
    // These defaults, one slice from slice 0, stand for the plain 1D and 2D views, which set only
    // the mip.
    UINT mip = 0, first = 0, count = 1, layers = texture->ArraySize();
    switch (desc.ViewDimension) {
        case D3D10_RTV_DIMENSION_TEXTURE1D:
            if (kind != D3D10_RESOURCE_DIMENSION_TEXTURE1D || array) return E_INVALIDARG;
            mip = desc.Texture1D.MipSlice;
            break;
        case D3D10_RTV_DIMENSION_TEXTURE1DARRAY:
            if (kind != D3D10_RESOURCE_DIMENSION_TEXTURE1D) return E_INVALIDARG;
            mip = desc.Texture1DArray.MipSlice, first = desc.Texture1DArray.FirstArraySlice, count = desc.Texture1DArray.ArraySize;
            break;
        case D3D10_RTV_DIMENSION_TEXTURE2D:
            if (kind != D3D10_RESOURCE_DIMENSION_TEXTURE2D || array) return E_INVALIDARG;
            mip = desc.Texture2D.MipSlice;
            break;
        case D3D10_RTV_DIMENSION_TEXTURE2DARRAY:
            if (kind != D3D10_RESOURCE_DIMENSION_TEXTURE2D) return E_INVALIDARG;
            mip = desc.Texture2DArray.MipSlice, first = desc.Texture2DArray.FirstArraySlice, count = desc.Texture2DArray.ArraySize;
            break;
        case D3D10_RTV_DIMENSION_TEXTURE3D:
            if (kind != D3D10_RESOURCE_DIMENSION_TEXTURE3D) return E_INVALIDARG;
            mip = desc.Texture3D.MipSlice, first = desc.Texture3D.FirstWSlice, count = desc.Texture3D.WSize;
            // MipDepth is asked only for a mip that exists; a bad one falls through to the range
            // check below.
            if (mip < texture->MipLevels()) {
                layers = texture->MipDepth(mip);
                // WSize -1 means all slices from FirstWSlice on. At a mip 4 deep with FirstWSlice
                // 1 it becomes 3, also in the stored description.
                if (count == static_cast<UINT>(-1) && first < layers) count = desc.Texture3D.WSize = layers - first;
            }
            break;
        default:
            return E_INVALIDARG;
    }
    // Testing `first` before subtracting keeps layers - first from wrapping. A sum would wrap
    // instead: first 4 plus count 0xFFFFFFFF gives 3, which would pass for 6 layers.
    if (mip >= texture->MipLevels() || count == 0 || first >= layers || count > layers - first) return E_INVALIDARG;
    TargetAttachment attachment;
    const HRESULT hr = MakeAttachment(*texture, mip, first, count, &attachment);
    if (FAILED(hr)) return hr;
    auto* view = new RenderTargetView(device, *texture, desc);
    view->m_mip = mip;
    // From here the view owns attachment.ownView, and its destructor deletes it.
    view->m_attachment = attachment;
    *out = view;
    return S_OK;
}

// Deletes only the GL view made for this object; the texture's own name belongs to the texture.
// The device forgets the name first, as GL may hand the same number out again for another texture.
RenderTargetView::~RenderTargetView() {
    if (m_attachment.ownView) {
        Owner().ForgetTexture(m_attachment.ownView);
        glDeleteTextures(1, &m_attachment.ownView);
    }
}

}  // namespace d3d10
