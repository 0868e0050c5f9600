// 3D textures: the description in the shared form and maps of one mip.
#include "platform/d3d10/texture3d.h"

namespace d3d10 {

// Same order as for the other dimensions: resolve, validate, construct, allocate, label. The
// volume has no array size to copy into the shape; its depth goes there instead, and the label is
// given a count of 1.
HRESULT Texture3D::Create(Device& device, const D3D10_TEXTURE3D_DESC& descIn, const D3D10_SUBRESOURCE_DATA* initialData, Texture3D** out) {
    D3D10_TEXTURE3D_DESC desc = descIn;
    const TextureFormatInfo* format = FindTextureFormat(desc.Format);
    if (format == nullptr) return E_INVALIDARG;
    if (desc.MipLevels == 0) {
        // The largest of all three sides decides the chain, since depth halves along with width
        // and height. For 64x32x128 this holds 64, the next line picks 128, and the result is 8
        // levels.
        UINT largest = desc.Width > desc.Height ? desc.Width : desc.Height;
        desc.MipLevels = FullMipCount(largest > desc.Depth ? largest : desc.Depth);
    }
    TextureShape shape = ShapeOf(D3D10_RESOURCE_DIMENSION_TEXTURE3D, desc);
    shape.height = desc.Height;
    shape.depth = desc.Depth;
    const HRESULT hr = Validate(shape, *format, initialData);
    if (FAILED(hr)) return hr;

    auto* texture = new Texture3D(device, desc, shape, *format);
    texture->Allocate(initialData);
    texture->SetDefaultLabel(TextureLabel("Texture3D " + std::to_string(desc.Width) + "x" + std::to_string(desc.Height) + "x" +
                                              std::to_string(desc.Depth),
                                          1, desc.Format, desc.BindFlags));
    *out = texture;
    return S_OK;
}

HRESULT Texture3D::Map(UINT Subresource, D3D10_MAP MapType, UINT MapFlags, D3D10_MAPPED_TEXTURE3D* pMappedTex3D) {
    (void)MapFlags;
    if (pMappedTex3D == nullptr) return E_INVALIDARG;
    // Both pitches are returned: RowPitch steps between rows, DepthPitch between slices.
    return MapSub(Subresource, MapType, &pMappedTex3D->pData, &pMappedTex3D->RowPitch, &pMappedTex3D->DepthPitch);
}

}  // namespace d3d10
