// Texture loading from DDS files: a 2D texture with the file's mip chain and a view of it, through
// the device's CreateTexture2D / CreateShaderResourceView. Load info may pick usage, binding, CPU
// access, the first mip and the number of mips, and the sRGB twin of the file's format. A relative
// file name is looked for where win::FindAsset looks (the working directory first).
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
        info->Depth = 1;
        info->ArraySize = 1;
        info->MipLevels = image.mipLevels;
        info->MiscFlags = 0;
        info->Format = image.format;
        info->ResourceDimension = D3D10_RESOURCE_DIMENSION_TEXTURE2D;
        info->ImageFileFormat = D3DX10_IFF_DDS;
    }

    D3D10_TEXTURE2D_DESC desc{};
    desc.Width = image.width;
    desc.Height = image.height;
    desc.MipLevels = image.mipLevels;
    desc.ArraySize = 1;
    desc.Format = image.format;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D10_USAGE_DEFAULT;
    desc.BindFlags = D3D10_BIND_SHADER_RESOURCE;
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
        desc.MipLevels = Given(pLoadInfo->MipLevels) && pLoadInfo->MipLevels < available ? pLoadInfo->MipLevels : available;
        if ((Given(pLoadInfo->Width) && pLoadInfo->Width != desc.Width) ||
            (Given(pLoadInfo->Height) && pLoadInfo->Height != desc.Height)) {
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

    D3D10_SUBRESOURCE_DATA initial[D3D10_REQ_MIP_LEVELS]{};
    for (UINT level = 0; level < desc.MipLevels; ++level) {
        const d3dx10::DdsMip& mip = image.mips[first + level];
        initial[level] = {mip.data, mip.rowPitch, mip.rowPitch * mip.rowCount};
    }
    com::Ptr<ID3D10Texture2D> texture;
    HRESULT hr = pDevice->CreateTexture2D(&desc, initial, texture.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        TextureError("%s: cannot load texture: the device refused a %ux%u texture of format %u (0x%08x)\n",
                     name.c_str(), desc.Width, desc.Height, static_cast<UINT>(desc.Format), static_cast<unsigned>(hr));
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
