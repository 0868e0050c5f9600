// A real device on an offscreen window for tests, and read-back of what it rendered.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d10/d3d10.h"

namespace testing_support {

struct TestDevice {
    HWND window = nullptr;  // a hidden SDL window
    com::Ptr<ID3D10Device> device;
    com::Ptr<IDXGISwapChain> swapChain;
    com::Ptr<ID3D10Texture2D> backBuffer;
    com::Ptr<ID3D10RenderTargetView> backBufferRTV;

    TestDevice() = default;
    TestDevice(TestDevice&& other) noexcept { *this = std::move(other); }
    TestDevice& operator=(TestDevice&& other) noexcept;
    ~TestDevice();  // releases everything, checks nothing
};

// A hidden SDL window of width x height, SDL's video started first when it is not; null, with the
// calling test failed (ADD_FAILURE), when there is none. The caller destroys it.
HWND CreateTestWindow(UINT width, UINT height);

// The swap chain the test devices use: one windowed render-target buffer of width x height in
// `format` on `window` (a width or height of 0 takes the window's).
DXGI_SWAP_CHAIN_DESC TestSwapChainDesc(HWND window, UINT width, UINT height, DXGI_FORMAT format);

// Creates a hidden window and a WARP (llvmpipe) device with a swap chain of width x height in
// `format`, the back buffer's render-target view bound with a full viewport; `flags` are the
// device's creation flags (D3D10_CREATE_DEVICE_DEBUG for a debug device). Fails the calling test
// (ADD_FAILURE) and returns an empty device when that is impossible.
TestDevice CreateTestDevice(UINT width = 64, UINT height = 64, DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM, UINT flags = 0);

// Fails the calling test with every message a debug device's info queue holds, and when the
// device has no queue (it is not a debug device).
void ExpectNoDebugReports(ID3D10Device* device);

// The suite's second pass (ctest label "zink") names the driver its tests must run on in
// GLOWAPP_TEST_RENDERER, the start of the GL renderer string: fails the calling test when the
// current context is another, since a pass on the wrong driver proves nothing.
void ExpectTestRenderer();

// Texels of mip 0 of a 2D texture, rows top to bottom, tightly packed (width * bytes per texel).
struct Image {
    UINT width = 0;
    UINT height = 0;
    UINT bytesPerTexel = 0;
    std::vector<std::uint8_t> data;
    const std::uint8_t* At(UINT x, UINT y) const { return data.data() + (static_cast<size_t>(y) * width + x) * bytesPerTexel; }
};

// Copies the texture into a STAGING texture and maps it for reading.
Image ReadBack(ID3D10Device* device, ID3D10Texture2D* texture);
Image ReadBack(ID3D10Device* device, ID3D10RenderTargetView* view);

// Writes an 8-bit RGBA image as a PNG (for looking at a failing test's output).
bool WritePng(const Image& image, const std::string& path);

}  // namespace testing_support
