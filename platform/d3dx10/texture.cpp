// Texture loading from DDS files: a 1D, 2D or 3D texture (arrays and cube maps among them) with the
// file's mip chains and a view of it, through the device's CreateTexture1D/2D/3D and
// CreateShaderResourceView. Load info may pick usage, binding, CPU access, the first mip and the
// number of mips, and the sRGB twin of the file's format. A relative file name is looked for where
// win::FindAsset looks (the working directory first).
// Left out: resizing, filtering, format conversion beyond sRGB relabelling, and other file types.
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/d3dx10/asset_record.h"
#include "platform/d3dx10/d3dx10.h"
#include "platform/d3dx10/dds.h"
#include "platform/win/asset_lookup.h"
#include "platform/win/file.h"
#include "platform/win/text.h"

namespace {

bool Given(UINT value) { return value != D3DX10_DEFAULT && value != D3DX10_FROM_FILE && value != 0; }

DXGI_FORMAT SrgbTwin(DXGI_FORMAT format) {
    switch (format) {
        case DXGI_FORMAT_R8G8B8A8_UNORM: return DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
        case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB: return DXGI_FORMAT_R8G8B8A8_UNORM;
        case DXGI_FORMAT_B8G8R8A8_UNORM: return DXGI_FORMAT_B8G8R8A8_UNORM_SRGB;
        case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB: return DXGI_FORMAT_B8G8R8A8_UNORM;
        case DXGI_FORMAT_BC1_UNORM: return DXGI_FORMAT_BC1_UNORM_SRGB;
        case DXGI_FORMAT_BC1_UNORM_SRGB: return DXGI_FORMAT_BC1_UNORM;
        case DXGI_FORMAT_BC2_UNORM: return DXGI_FORMAT_BC2_UNORM_SRGB;
        case DXGI_FORMAT_BC2_UNORM_SRGB: return DXGI_FORMAT_BC2_UNORM;
        case DXGI_FORMAT_BC3_UNORM: return DXGI_FORMAT_BC3_UNORM_SRGB;
        case DXGI_FORMAT_BC3_UNORM_SRGB: return DXGI_FORMAT_BC3_UNORM;
        default: return DXGI_FORMAT_UNKNOWN;
    }
}

// The largest DDS file accepted: an 8192 x 8192 R32G32B32A32 texture is 1 GiB, far beyond any
// asset this loader is for; 256 MiB still holds 8192 x 8192 RGBA8 with its mip chain.
constexpr std::uint64_t kMaxTextureFileBytes = 256ull << 20;

// The loader's messages go through the asset record, so a reloading caller can show them.
[[gnu::format(printf, 1, 2)]] void TextureError(const char* format, ...) {
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    d3dx10::ReportAssetError(text);
}

HRESULT Finish(HRESULT hr, HRESULT* pHResult) {
    if (pHResult) *pHResult = hr;
    return hr;
}

HRESULT CreateFromImage(ID3D10Device* pDevice, const void* pSrcData, SIZE_T SrcDataSize, const std::string& name,
                        D3DX10_IMAGE_LOAD_INFO* pLoadInfo, ID3D10ShaderResourceView** ppView) {
    d3dx10::DdsImage image;
    std::string reason;
    if (!d3dx10::ParseDds(pSrcData, SrcDataSize, &image, &reason)) {
        TextureError("%s: cannot load texture: %s\n", name.c_str(), reason.c_str());
        return D3DX10_ERR_INVALID_DATA;
    }
    if (pLoadInfo && pLoadInfo->pSrcInfo) {
        D3DX10_IMAGE_INFO* info = pLoadInfo->pSrcInfo;
        info->Width = image.width;
        info->Height = image.height;
        info->Depth = image.depth;
        info->ArraySize = image.arraySize;
        info->MipLevels = image.mipLevels;
        info->MiscFlags = image.cube ? UINT{D3D10_RESOURCE_MISC_TEXTURECUBE} : 0u;
        info->Format = image.format;
        info->ResourceDimension = image.dimension;
        info->ImageFileFormat = D3DX10_IFF_DDS;
    }

    // The shape in the 2D description's fields; Depth is the volume's.
    D3D10_TEXTURE2D_DESC desc{};
    desc.Width = image.width;
    desc.Height = image.height;
    desc.MipLevels = image.mipLevels;
    desc.ArraySize = image.arraySize;
    desc.Format = image.format;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D10_USAGE_DEFAULT;
    desc.BindFlags = D3D10_BIND_SHADER_RESOURCE;
    desc.MiscFlags = image.cube ? UINT{D3D10_RESOURCE_MISC_TEXTURECUBE} : 0u;
    UINT depth = image.depth;
    UINT first = 0;
    if (pLoadInfo) {
        const UINT firstMip = pLoadInfo->FirstMipLevel;
        if (firstMip != D3DX10_DEFAULT && firstMip != D3DX10_FROM_FILE) {
            if (firstMip >= image.mipLevels) {
                TextureError("%s: cannot load texture: first mip %u beyond the file's %u levels\n",
                             name.c_str(), firstMip, image.mipLevels);
                return E_INVALIDARG;
            }
            first = firstMip;
        }
        const UINT available = image.mipLevels - first;
        desc.Width = image.mips[first].width;
        desc.Height = image.mips[first].height;
        depth = image.mips[first].depth;
        desc.MipLevels = Given(pLoadInfo->MipLevels) && pLoadInfo->MipLevels < available ? pLoadInfo->MipLevels : available;
        if ((Given(pLoadInfo->Width) && pLoadInfo->Width != desc.Width) ||
            (Given(pLoadInfo->Height) && pLoadInfo->Height != desc.Height) ||
            (Given(pLoadInfo->Depth) && pLoadInfo->Depth != depth)) {
            TextureError("%s: cannot load texture: resizing on load is not supported\n", name.c_str());
            return E_NOTIMPL;
        }
        const DXGI_FORMAT wanted = pLoadInfo->Format;
        if (wanted != DXGI_FORMAT_UNKNOWN && wanted != static_cast<DXGI_FORMAT>(D3DX10_DEFAULT) &&
            wanted != static_cast<DXGI_FORMAT>(D3DX10_FROM_FILE) && wanted != image.format) {
            if (wanted != SrgbTwin(image.format)) {
                TextureError("%s: cannot load texture: conversion to format %u is not supported\n",
                             name.c_str(), static_cast<UINT>(wanted));
                return E_NOTIMPL;
            }
            desc.Format = wanted;
        }
        if (pLoadInfo->Usage != static_cast<D3D10_USAGE>(D3DX10_DEFAULT)) desc.Usage = pLoadInfo->Usage;
        if (pLoadInfo->BindFlags != D3DX10_DEFAULT) desc.BindFlags = pLoadInfo->BindFlags;
        if (pLoadInfo->CpuAccessFlags != D3DX10_DEFAULT) desc.CPUAccessFlags = pLoadInfo->CpuAccessFlags;
        if (pLoadInfo->MiscFlags != D3DX10_DEFAULT) desc.MiscFlags = pLoadInfo->MiscFlags;
    }

    // One entry per subresource, in Direct3D's order (mip + slice * MipLevels); the array size is
    // bounded by the parser, so this is at most 512 x 14 entries.
    std::vector<D3D10_SUBRESOURCE_DATA> initial;
    initial.reserve(std::size_t(desc.MipLevels) * image.arraySize);
    for (UINT slice = 0; slice < image.arraySize; ++slice) {
        for (UINT level = 0; level < desc.MipLevels; ++level) {
            const d3dx10::DdsMip& mip = image.mips[std::size_t(slice) * image.mipLevels + first + level];
            initial.push_back({mip.data, mip.rowPitch, mip.SlicePitch()});
        }
    }
    com::Ptr<ID3D10Resource> texture;
    HRESULT hr = E_INVALIDARG;
    if (image.dimension == D3D10_RESOURCE_DIMENSION_TEXTURE1D) {
        const D3D10_TEXTURE1D_DESC d1{desc.Width, desc.MipLevels, desc.ArraySize, desc.Format, desc.Usage, desc.BindFlags, desc.CPUAccessFlags,
                                      desc.MiscFlags};
        com::Ptr<ID3D10Texture1D> t;
        hr = pDevice->CreateTexture1D(&d1, initial.data(), t.ReleaseAndGetAddressOf());
        texture = t.Get();
    } else if (image.dimension == D3D10_RESOURCE_DIMENSION_TEXTURE3D) {
        const D3D10_TEXTURE3D_DESC d3{desc.Width, desc.Height, depth, desc.MipLevels, desc.Format, desc.Usage, desc.BindFlags, desc.CPUAccessFlags,
                                      desc.MiscFlags};
        com::Ptr<ID3D10Texture3D> t;
        hr = pDevice->CreateTexture3D(&d3, initial.data(), t.ReleaseAndGetAddressOf());
        texture = t.Get();
    } else {
        com::Ptr<ID3D10Texture2D> t;
        hr = pDevice->CreateTexture2D(&desc, initial.data(), t.ReleaseAndGetAddressOf());
        texture = t.Get();
    }
    if (FAILED(hr)) {
        TextureError("%s: cannot load texture: the device refused a %ux%ux%u texture of %u slices, format %u (0x%08x)\n",
                     name.c_str(), desc.Width, desc.Height, depth, desc.ArraySize, static_cast<UINT>(desc.Format),
                     static_cast<unsigned>(hr));
        return hr;
    }
    // Capture tools show the texture by the file it came from.
    SetDebugObjectName(texture.Get(), name.data(), static_cast<UINT>(name.size()));
    if (ppView == nullptr) return S_FALSE;  // validation only, as D3DX allows
    if (!(desc.BindFlags & D3D10_BIND_SHADER_RESOURCE)) {
        TextureError("%s: cannot load texture: a view needs D3D10_BIND_SHADER_RESOURCE\n", name.c_str());
        return E_INVALIDARG;
    }
    return pDevice->CreateShaderResourceView(texture.Get(), nullptr, ppView);
}

// Reads what the header declares, so a file longer than its texture (a sparse 1 GiB file, a
// link to /dev/zero is refused earlier as not regular) costs no more than the texture itself.
HRESULT ReadDdsFile(const win::AssetLocation& asset, const std::string& name, std::string& bytes) {
    win::InputFile file;
    win::FileResult r = file.Open(asset.path);
    if (r) r = file.Read(d3dx10::kDdsMaxHeaderBytes, bytes);
    if (!r) {
        TextureError("%s: cannot load texture: %s%s\n", name.c_str(), win::Describe(r).c_str(),
                     win::PlacesLookedAt(asset).c_str());
        return r.status == win::FileStatus::NotFound ? D3D10_ERROR_FILE_NOT_FOUND : E_FAIL;
    }
    std::uint64_t declared = 0;
    std::string reason;
    if (!d3dx10::DdsDeclaredBytes(bytes.data(), bytes.size(), &declared, &reason)) {
        TextureError("%s: cannot load texture: %s\n", name.c_str(), reason.c_str());
        return D3DX10_ERR_INVALID_DATA;
    }
    if (declared > kMaxTextureFileBytes) {
        TextureError("%s: cannot load texture: its header declares %llu bytes, more than the %llu MiB a texture may have\n",
                     name.c_str(), static_cast<unsigned long long>(declared),
                     static_cast<unsigned long long>(kMaxTextureFileBytes >> 20));
        return D3DX10_ERR_INVALID_DATA;
    }
    if (declared <= bytes.size()) {
        bytes.resize(static_cast<std::size_t>(declared));
        return S_OK;
    }
    r = file.Read(static_cast<std::size_t>(declared) - bytes.size(), bytes);
    if (!r) {
        TextureError("%s: cannot load texture: %s\n", name.c_str(), win::Describe(r).c_str());
        return E_FAIL;
    }
    return S_OK;
}

}  // namespace

HRESULT D3DX10CreateShaderResourceViewFromMemory(ID3D10Device* pDevice, LPCVOID pSrcData, SIZE_T SrcDataSize,
                                                  D3DX10_IMAGE_LOAD_INFO* pLoadInfo, ID3DX10ThreadPump* pPump,
                                                  ID3D10ShaderResourceView** ppShaderResourceView, HRESULT* pHResult) {
    if (ppShaderResourceView) *ppShaderResourceView = nullptr;
    if (pDevice == nullptr || pSrcData == nullptr || pPump != nullptr) return Finish(E_INVALIDARG, pHResult);
    return Finish(CreateFromImage(pDevice, pSrcData, SrcDataSize, "<memory>", pLoadInfo, ppShaderResourceView),
                  pHResult);
}

HRESULT D3DX10CreateShaderResourceViewFromFileW(ID3D10Device* pDevice, LPCWSTR pSrcFile,
                                                 D3DX10_IMAGE_LOAD_INFO* pLoadInfo, ID3DX10ThreadPump* pPump,
                                                 ID3D10ShaderResourceView** ppShaderResourceView, HRESULT* pHResult) {
    if (ppShaderResourceView) *ppShaderResourceView = nullptr;
    if (pDevice == nullptr || pSrcFile == nullptr || pPump != nullptr) return Finish(E_INVALIDARG, pHResult);
    const win::AssetLocation asset = win::FindAsset(win::PathFromWindows(pSrcFile));
    const std::string name = asset.path.string();
    d3dx10::RecordAssetFile(asset.path);
    std::string bytes;
    const HRESULT read = ReadDdsFile(asset, name, bytes);
    if (FAILED(read)) return Finish(read, pHResult);
    return Finish(CreateFromImage(pDevice, bytes.data(), bytes.size(), name, pLoadInfo, ppShaderResourceView),
                  pHResult);
}
