// 2D textures: the description in the shared form, its checks, and maps of one subresource.
#include "platform/d3d10/texture2d.h"

namespace d3d10 {

// Resolves the format, sample count and mip count first, then validates the shape before anything
// is constructed, so a rejected description leaves nothing to free and `*out` untouched.
HRESULT Texture2D::Create(Device& device, const D3D10_TEXTURE2D_DESC& descIn, const D3D10_SUBRESOURCE_DATA* initialData, Texture2D** out) {
    D3D10_TEXTURE2D_DESC desc = descIn;
    const TextureFormatInfo* format = FindTextureFormat(desc.Format);
    if (format == nullptr) return E_INVALIDARG;
    // The count must be exactly 1, so a zeroed SampleDesc is refused as well.
    if (desc.SampleDesc.Count != 1 || desc.SampleDesc.Quality != 0) return E_INVALIDARG;
    // The longer side sets the chain length: 256x64 gets 9 levels, and the height stays at 1 for
    // the last two.
    if (desc.MipLevels == 0) desc.MipLevels = FullMipCount(desc.Width > desc.Height ? desc.Width : desc.Height);
    TextureShape shape = ShapeOf(D3D10_RESOURCE_DIMENSION_TEXTURE2D, desc);
    shape.height = desc.Height;
    shape.arraySize = desc.ArraySize;
    const HRESULT hr = Validate(shape, *format, initialData);
    if (FAILED(hr)) return hr;

    auto* texture = new Texture2D(device, desc, shape, *format);
    texture->Allocate(initialData);
    const std::string kind = texture->IsCube() ? "TextureCube " : "Texture2D ";
    texture->SetDefaultLabel(TextureLabel(kind + std::to_string(desc.Width) + "x" + std::to_string(desc.Height), desc.ArraySize, desc.Format,
                                          desc.BindFlags));
    *out = texture;
    return S_OK;
}

HRESULT Texture2D::Map(UINT Subresource, D3D10_MAP MapType, UINT MapFlags, D3D10_MAPPED_TEXTURE2D* pMappedTex2D) {
    (void)MapFlags;
    // Checked here because the call below forms the addresses of members of this struct.
    if (pMappedTex2D == nullptr) return E_INVALIDARG;
    return MapSub(Subresource, MapType, &pMappedTex2D->pData, &pMappedTex2D->RowPitch, nullptr);
}

}  // namespace d3d10
