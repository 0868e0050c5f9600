// Offscreen test devices and read-back through STAGING textures.
#include "tests/support/test_device.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testing_support {
namespace {

// Sets up a device and swap chain on a hidden SDL window, and copies textures back into packed
// memory that tests can compare or save. The window is made first because the swap chain is tied
// to it, and Release takes things down in the opposite order. Setup and read-back failures go
// through ADD_FAILURE, which does not stop the test, so callers still receive a value and must
// check it. Read-back sizes its rows with BytesPerTexel, which counts a format it does not list as
// 4 bytes.
UINT BytesPerTexel(DXGI_FORMAT format) {
    switch (format) {
        case DXGI_FORMAT_R32G32B32A32_FLOAT: return 16;
        case DXGI_FORMAT_R16G16B16A16_FLOAT: return 8;
        case DXGI_FORMAT_R8_UNORM: return 1;
        default: return 4;
    }
}

// ClearState unbinds the render target first, so the pipeline no longer refers to the view. The
// window goes last, after the swap chain that uses it. Its handle is exchanged for null, so a
// second call finds nothing to destroy.
void Release(TestDevice& t) {
    if (t.device) t.device->ClearState();
    t.backBufferRTV.Reset();
    t.backBuffer.Reset();
    t.swapChain.Reset();
    t.device.Reset();
    if (t.window) SDL_DestroyWindow(reinterpret_cast<SDL_Window*>(std::exchange(t.window, nullptr)));
}

}  // namespace

// Frees what this object held before taking the other's parts; without the self check, a self-move
// would destroy them. The raw window handle must be nulled in the source, or both destructors
// would destroy the same window. The move constructor relies on this too, starting from null
// members.
TestDevice& TestDevice::operator=(TestDevice&& other) noexcept {
    if (this != &other) {
        Release(*this);
        window = std::exchange(other.window, nullptr);
        device = std::move(other.device);
        swapChain = std::move(other.swapChain);
        backBuffer = std::move(other.backBuffer);
        backBufferRTV = std::move(other.backBufferRTV);
    }
    return *this;
}

TestDevice::~TestDevice() { Release(*this); }


HWND CreateTestWindow(UINT width, UINT height) {
    // Video that is already running is left alone, so SDL's count for the subsystem does not grow
    // with each window.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        ADD_FAILURE() << "SDL_InitSubSystem: " << SDL_GetError();
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          static_cast<int>(width), static_cast<int>(height),
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) ADD_FAILURE() << "SDL_CreateWindow: " << SDL_GetError();
    return reinterpret_cast<HWND>(window);
}

DXGI_SWAP_CHAIN_DESC TestSwapChainDesc(HWND window, UINT width, UINT height, DXGI_FORMAT format) {
    DXGI_SWAP_CHAIN_DESC sd{};
    sd.BufferDesc.Width = width;
    sd.BufferDesc.Height = height;
    sd.BufferDesc.Format = format;
    sd.BufferDesc.RefreshRate = {60, 1};
    sd.SampleDesc = {1, 0};
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sd.BufferCount = 1;
    sd.OutputWindow = window;
    sd.Windowed = TRUE;
    return sd;
}

void ExpectTestRenderer() {
    const char* wanted = std::getenv("GLOWAPP_TEST_RENDERER");
    if (wanted == nullptr || wanted[0] == '\0') return;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Searching backwards from position 0 can only match at the start, so this is a prefix test. A
    // null renderer string becomes an empty one, which cannot match since wanted is not empty
    // here.
    EXPECT_EQ(std::string(renderer ? renderer : "").rfind(wanted, 0), 0u)
        << "this pass is for " << wanted << " but the context is " << (renderer ? renderer : "(none)");
}

void ExpectNoDebugReports(ID3D10Device* device) {
    com::Ptr<ID3D10InfoQueue> queue;
    if (device->QueryInterface(IID_ID3D10InfoQueue, reinterpret_cast<void**>(queue.ReleaseAndGetAddressOf())) != S_OK) {
        ADD_FAILURE() << "the device is not a debug device";
        return;
    }
    for (UINT64 i = 0; i < queue->GetNumStoredMessages(); ++i) {
        SIZE_T length = 0;
        // The first call passes no buffer and only asks for the length in bytes; the second fills
        // the storage.
        if (queue->GetMessage(i, nullptr, &length) != S_OK) continue;
        // 64-bit words give the message suitable alignment. The extra word covers the division's
        // remainder: 20 bytes give 20 / 8 + 1 = 3 words, or 24 bytes.
        std::vector<std::uint64_t> storage(length / sizeof(std::uint64_t) + 1);
        auto* m = reinterpret_cast<D3D10_MESSAGE*>(storage.data());
        if (queue->GetMessage(i, m, &length) == S_OK) ADD_FAILURE() << "the device reported #" << m->ID << ": " << m->pDescription;
    }
}

TestDevice CreateTestDevice(UINT width, UINT height, DXGI_FORMAT format, UINT flags) {
    TestDevice t;
    t.window = CreateTestWindow(width, height);
    if (t.window == nullptr) return t;

    DXGI_SWAP_CHAIN_DESC sd = TestSwapChainDesc(t.window, width, height, format);
    const HRESULT hr = D3D10CreateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_WARP, nullptr, flags, D3D10_SDK_VERSION, &sd,
                                                     t.swapChain.ReleaseAndGetAddressOf(), t.device.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        ADD_FAILURE() << "D3D10CreateDeviceAndSwapChain failed: 0x" << std::hex << static_cast<std::uint32_t>(hr);
        return t;
    }
    t.swapChain->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(t.backBuffer.ReleaseAndGetAddressOf()));
    t.device->CreateRenderTargetView(t.backBuffer.Get(), nullptr, t.backBufferRTV.ReleaseAndGetAddressOf());
    ID3D10RenderTargetView* rtv = t.backBufferRTV.Get();
    t.device->OMSetRenderTargets(1, &rtv, nullptr);
    D3D10_VIEWPORT vp{0, 0, width, height, 0.0f, 1.0f};
    t.device->RSSetViewports(1, &vp);
    // Reading the GL renderer string needs a current context, so this waits until the device
    // exists.
    ExpectTestRenderer();
    return t;
}

// Every failure returns an image with empty data, which is how NextFrameIsDrawn recognises one.
// Width, height and texel size are filled in only after the map succeeds.
Image ReadBack(ID3D10Device* device, ID3D10Texture2D* texture) {
    Image image;
    D3D10_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    // A staging texture may have no bind flags and needs CPU read access. Size and format stay as
    // in the source because CopyResource needs them to match.
    D3D10_TEXTURE2D_DESC staging = desc;
    staging.MipLevels = 1;
    staging.Usage = D3D10_USAGE_STAGING;
    staging.BindFlags = 0;
    staging.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
    staging.MiscFlags = 0;
    com::Ptr<ID3D10Texture2D> copy;
    if (FAILED(device->CreateTexture2D(&staging, nullptr, copy.ReleaseAndGetAddressOf()))) {
        ADD_FAILURE() << "could not create a staging texture";
        return image;
    }
    // CopyResource also needs equal mip counts, and the staging texture has one level.
    if (desc.MipLevels == 1) {
        device->CopyResource(copy.Get(), texture);
    } else {
        ADD_FAILURE() << "ReadBack takes single-level textures";
        return image;
    }
    D3D10_MAPPED_TEXTURE2D mapped{};
    if (FAILED(copy->Map(0, D3D10_MAP_READ, 0, &mapped))) {
        ADD_FAILURE() << "could not map the staging texture";
        return image;
    }
    image.width = desc.Width;
    image.height = desc.Height;
    image.bytesPerTexel = BytesPerTexel(desc.Format);
    const size_t row = static_cast<size_t>(desc.Width) * image.bytesPerTexel;
    image.data.resize(row * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
        // RowPitch may be larger than the texels need: a row of 10 four-byte texels is 40 bytes,
        // but the next may start 64 bytes on. Copying row by row drops that padding, so Image::At
        // can index by width alone.
        std::memcpy(image.data.data() + y * row, static_cast<const std::uint8_t*>(mapped.pData) + static_cast<size_t>(y) * mapped.RowPitch, row);
    }
    copy->Unmap(0);
    return image;
}

// Reads the texture behind the view, so the format used is the texture's and not the view's. The
// two Ptr objects own the references that GetResource and QueryInterface hand out.
Image ReadBack(ID3D10Device* device, ID3D10RenderTargetView* view) {
    com::Ptr<ID3D10Resource> resource;
    view->GetResource(resource.ReleaseAndGetAddressOf());
    com::Ptr<ID3D10Texture2D> texture;
    resource->QueryInterface(ID3D10Texture2D::kIid, reinterpret_cast<void**>(texture.ReleaseAndGetAddressOf()));
    return ReadBack(device, texture.Get());
}

bool WritePng(const Image& image, const std::string& path) {
    // Image does not record its format, so only the texel size can be checked; the bytes are
    // written as R, G, B, A in memory order.
    if (image.bytesPerTexel != 4) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error in the calls below jumps back here with a non-zero result, and this branch
    // frees the structs and closes the file. A partly written file stays on disk.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (UINT y = 0; y < image.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(image.At(0, y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

}  // namespace testing_support
