// "-screenshot:FILE": the back buffer, copied through a STAGING texture, written as an 8-bit RGB
// PNG with libpng, row 0 at the top. Reads 8-bit RGBA and BGRA back buffers (the _SRGB ones keep
// their stored bytes, which is what the window showed); other formats are refused. The file is
// replaced whole or not at all (see platform/win/file.h). The F9 key writes the same PNG under a
// numbered name.
#include <png.h>

#include <cstring>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/framework/framework_state.h"
#include "platform/win/file.h"
#include "platform/win/text.h"

namespace framework {
namespace {

bool IsBgra(DXGI_FORMAT f) {
    return f == DXGI_FORMAT_B8G8R8A8_UNORM || f == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB || f == DXGI_FORMAT_B8G8R8X8_UNORM;
}
bool IsRgba(DXGI_FORMAT f) { return f == DXGI_FORMAT_R8G8B8A8_UNORM || f == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB; }

void AppendToString(png_structp png, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

// The PNG is made in memory first, so nothing reaches the file system until it is complete.
bool EncodeRgbPng(UINT width, UINT height, const std::vector<png_byte>& rgb, std::string& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr;
    if (ok && setjmp(png_jmpbuf(png)) != 0) ok = false;
    if (ok) {
        png_set_write_fn(png, &out, AppendToString, nullptr);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (UINT y = 0; y < height; ++y) png_write_row(png, rgb.data() + static_cast<size_t>(y) * width * 3);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

}  // namespace

HRESULT WriteScreenshot(ID3D10Device* device, IDXGISwapChain* swapChain, const std::wstring& path, std::string* reason) {
    com::Ptr<ID3D10Texture2D> backBuffer;
    HRESULT hr = swapChain->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(backBuffer.ReleaseAndGetAddressOf()));
    if (FAILED(hr)) {
        *reason = "the swap chain has no back buffer";
        return hr;
    }
    D3D10_TEXTURE2D_DESC desc{};
    backBuffer->GetDesc(&desc);
    const bool bgra = IsBgra(desc.Format);
    if (!bgra && !IsRgba(desc.Format)) {
        *reason = "the back buffer's format has no PNG form here";
        return DXGI_ERROR_UNSUPPORTED;
    }

    UINT width = 0;
    UINT height = 0;
    std::vector<BYTE> texels;
    hr = ::ReadTexels(device, backBuffer.Get(), &width, &height, &texels);
    if (FAILED(hr)) {
        *reason = "the back buffer could not be read back";
        return hr;
    }
    std::vector<png_byte> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        const BYTE* texel = &texels[i * 4];
        rgb[i * 3 + 0] = bgra ? texel[2] : texel[0];
        rgb[i * 3 + 1] = texel[1];
        rgb[i * 3 + 2] = bgra ? texel[0] : texel[2];
    }
    std::string png;
    if (!EncodeRgbPng(width, height, rgb, png)) {
        *reason = "libpng failed";
        return E_FAIL;
    }
    const win::FileResult written = win::WriteFileAtomically(win::PathFromWindows(path), png);
    if (!written) {
        *reason = win::Describe(written);
        return E_FAIL;
    }
    return S_OK;
}

void WriteNumberedScreenshot() {
    // The title as a file name: "Halvenmere" -> "halvenmere"; what no file name should hold, '-'.
    std::string stem;
    for (const wchar_t c : Fw().window->title) {
        const bool keep = (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'.';
        if (keep) stem += static_cast<char>(c);
        else if (c >= L'A' && c <= L'Z') stem += static_cast<char>(c - L'A' + L'a');
        else if (!stem.empty() && stem.back() != '-') stem += '-';
    }
    while (!stem.empty() && (stem.back() == '-' || stem.back() == '.')) stem.pop_back();
    if (stem.empty() || stem.front() == '.') stem.insert(0, "screenshot");

    // A link, even a dangling one, counts as taken: the write would replace it.
    std::string name;
    std::error_code error;
    for (unsigned n = 1; n != 0; ++n) {
        name = stem + "-" + std::to_string(n) + ".png";
        if (!std::filesystem::exists(std::filesystem::symlink_status(name, error))) break;
    }
    std::string reason;
    if (!Fw().device->device || !Fw().device->swapChain) {
        reason = "there is no device";
    } else if (SUCCEEDED(WriteScreenshot(Fw().device->device.Get(), Fw().device->swapChain.Get(), win::FromUtf8(name), &reason))) {
        WriteToStdout("screenshot: " + name + "\n");
        return;
    }
    std::fprintf(stderr, "F9: %s could not be written: %s\n", name.c_str(), reason.c_str());
    std::fflush(stderr);
}

}  // namespace framework

HRESULT ReadTexels(ID3D10Device* device, ID3D10Texture2D* texture, UINT* width, UINT* height, std::vector<BYTE>* texels) {
    if (device == nullptr || texture == nullptr || width == nullptr || height == nullptr || texels == nullptr) return E_INVALIDARG;
    D3D10_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    if (desc.MipLevels != 1 || desc.ArraySize != 1) return E_INVALIDARG;
    D3D10_TEXTURE2D_DESC stagingDesc = desc;
    stagingDesc.SampleDesc = {1, 0};
    stagingDesc.Usage = D3D10_USAGE_STAGING;
    stagingDesc.BindFlags = 0;
    stagingDesc.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
    stagingDesc.MiscFlags = 0;
    com::Ptr<ID3D10Texture2D> staging;
    HRESULT hr = device->CreateTexture2D(&stagingDesc, nullptr, staging.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    device->CopyResource(staging.Get(), texture);
    D3D10_MAPPED_TEXTURE2D mapped{};
    hr = staging->Map(0, D3D10_MAP_READ, 0, &mapped);
    if (FAILED(hr)) return hr;
    const size_t row = static_cast<size_t>(desc.Width) * 4;
    texels->resize(row * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
        std::memcpy(texels->data() + y * row, static_cast<const BYTE*>(mapped.pData) + static_cast<size_t>(y) * mapped.RowPitch, row);
    }
    staging->Unmap(0);
    *width = desc.Width;
    *height = desc.Height;
    return S_OK;
}
