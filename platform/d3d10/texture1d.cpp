// 1D textures: the description in the shared form and maps of one subresource.
#include "platform/d3d10/texture1d.h"

namespace d3d10 {

// Works on a copy of the description because a zero mip count is replaced in it; the texture keeps
// that resolved copy, so GetDesc reports the real count. Every failure returns before `*out` is
// written.
HRESULT Texture1D::Create(Device& device, const D3D10_TEXTURE1D_DESC& descIn, const D3D10_SUBRESOURCE_DATA* initialData, Texture1D** out) {
    D3D10_TEXTURE1D_DESC desc = descIn;
    const TextureFormatInfo* format = FindTextureFormat(desc.Format);
    if (format == nullptr) return E_INVALIDARG;
    // Must come before ShapeOf, so that shape and description agree on the count. Width 256 makes
    // 9 levels, 256 down to 1.
    if (desc.MipLevels == 0) desc.MipLevels = FullMipCount(desc.Width);
    TextureShape shape = ShapeOf(D3D10_RESOURCE_DIMENSION_TEXTURE1D, desc);
    shape.arraySize = desc.ArraySize;
    const HRESULT hr = Validate(shape, *format, initialData);
    if (FAILED(hr)) return hr;

    auto* texture = new Texture1D(device, desc, shape, *format);
    texture->Allocate(initialData);
    texture->SetDefaultLabel(TextureLabel("Texture1D " + std::to_string(desc.Width), desc.ArraySize, desc.Format, desc.BindFlags));
    *out = texture;
    return S_OK;
}

HRESULT Texture1D::Map(UINT Subresource, D3D10_MAP MapType, UINT MapFlags, void** ppData) {
    (void)MapFlags;
    // The two nulls are the row and depth pitch, which a 1D map has no place to return.
    return MapSub(Subresource, MapType, ppData, nullptr, nullptr);
}

}  // namespace d3d10
