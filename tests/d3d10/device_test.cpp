// Device creation, clears and read-back of the formats the device supports.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>
#include <string>

#include "platform/d3d10/driver_info.h"
#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

class ClearTest : public DeviceTest {};

TEST_F(ClearTest, BackBufferClearReadsBackAsBytes) {
    const float color[4] = {1.0f, 0.5f, 0.0f, 0.25f};
    device->ClearRenderTargetView(t().backBufferRTV.Get(), color);
    const Image image = testing_support::ReadBack(device, t().backBuffer.Get());
    ASSERT_EQ(64u, image.width);
    for (UINT y : {0u, 63u}) {
        const std::uint8_t* p = image.At(y, y);
        EXPECT_EQ(255, p[0]);
        EXPECT_NEAR(128, p[1], 1);
        EXPECT_EQ(0, p[2]);
        EXPECT_NEAR(64, p[3], 1);
    }
}

struct FormatCase {
    DXGI_FORMAT format;
    float value;             // cleared into every channel
    std::uint32_t expected;  // the first channel as stored (bytes for 8-bit formats)
};

TEST_F(ClearTest, ClearStoresEachFormatsEncoding) {
    // 0.5 linear encodes to 188 in sRGB; 10-bit and float formats keep their own widths.
    const FormatCase cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, 0.5f, 128},
        {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 0.5f, 188},
        {DXGI_FORMAT_B8G8R8A8_UNORM, 0.5f, 128},
        {DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, 0.5f, 188},
        {DXGI_FORMAT_R8_UNORM, 0.5f, 128},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        Target target = MakeTarget(device, 8, 8, c.format, D3D10_BIND_RENDER_TARGET);
        ASSERT_TRUE(target.rtv);
        const float color[4] = {c.value, c.value, c.value, 1.0f};
        device->ClearRenderTargetView(target.rtv.Get(), color);
        const Image image = testing_support::ReadBack(device, target.texture.Get());
        EXPECT_NEAR(c.expected, image.At(3, 3)[0], 1);
    }
}

TEST_F(ClearTest, WideFormatsKeepTheirPrecision) {
    Target f32 = MakeTarget(device, 4, 4, DXGI_FORMAT_R32G32B32A32_FLOAT, D3D10_BIND_RENDER_TARGET);
    Target f16 = MakeTarget(device, 4, 4, DXGI_FORMAT_R16G16B16A16_FLOAT, D3D10_BIND_RENDER_TARGET);
    Target r10 = MakeTarget(device, 4, 4, DXGI_FORMAT_R10G10B10A2_UNORM, D3D10_BIND_RENDER_TARGET);
    const float color[4] = {-2.5f, 1000.0f, 0.25f, 1.0f};
    device->ClearRenderTargetView(f32.rtv.Get(), color);
    device->ClearRenderTargetView(f16.rtv.Get(), color);
    device->ClearRenderTargetView(r10.rtv.Get(), color);

    const Image a = testing_support::ReadBack(device, f32.texture.Get());
    float f[4];
    std::memcpy(f, a.At(1, 1), 16);
    EXPECT_EQ(-2.5f, f[0]);
    EXPECT_EQ(1000.0f, f[1]);

    const Image b = testing_support::ReadBack(device, f16.texture.Get());
    std::uint16_t h[4];
    std::memcpy(h, b.At(1, 1), 8);
    EXPECT_EQ(0xc100, h[0]);  // -2.5 as a half
    EXPECT_EQ(0x63d0, h[1]);  // 1000

    const Image c = testing_support::ReadBack(device, r10.texture.Get());
    std::uint32_t packed = Rgba(c, 1, 1);
    EXPECT_EQ(0u, packed & 0x3ff);                    // clamped to 0
    EXPECT_EQ(1023u, (packed >> 10) & 0x3ff);         // clamped to 1
    EXPECT_NEAR(256.0, (packed >> 20) & 0x3ff, 1.0);  // 0.25
    EXPECT_EQ(3u, packed >> 30);
}

TEST_F(ClearTest, ClearIgnoresScissorAndWriteMask) {
    D3D10_BLEND_DESC bd{};
    for (int i = 0; i < 8; ++i) bd.RenderTargetWriteMask[i] = 0;
    bd.SrcBlend = bd.SrcBlendAlpha = D3D10_BLEND_ONE;
    bd.DestBlend = bd.DestBlendAlpha = D3D10_BLEND_ZERO;
    bd.BlendOp = bd.BlendOpAlpha = D3D10_BLEND_OP_ADD;
    com::Ptr<ID3D10BlendState> noWrites;
    ASSERT_EQ(S_OK, device->CreateBlendState(&bd, noWrites.ReleaseAndGetAddressOf()));
    D3D10_RASTERIZER_DESC rd{D3D10_FILL_SOLID, D3D10_CULL_BACK, FALSE, 0, 0, 0, TRUE, TRUE, FALSE, FALSE};
    com::Ptr<ID3D10RasterizerState> scissor;
    ASSERT_EQ(S_OK, device->CreateRasterizerState(&rd, scissor.ReleaseAndGetAddressOf()));
    const D3D10_RECT rect{0, 0, 1, 1};
    device->RSSetScissorRects(1, &rect);
    device->RSSetState(scissor.Get());
    device->OMSetBlendState(noWrites.Get(), nullptr, 0xffffffffu);

    // A draw applies both states to GL before the clear.
    DrawKit kit;
    kit.Init(device, ColorPS());
    kit.Draw(device, Quad(-1, -1, 1, 1));
    const float color[4] = {0, 1, 0, 1};
    device->ClearRenderTargetView(t().backBufferRTV.Get(), color);
    const Image image = testing_support::ReadBack(device, t().backBuffer.Get());
    EXPECT_EQ(0xff00ff00u, Rgba(image, 40, 40));
}

TEST_F(ClearTest, DepthAndStencilClearSeparately) {
    Target ds = MakeTarget(device, 4, 4, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D10_BIND_DEPTH_STENCIL);
    ASSERT_TRUE(ds.dsv);
    auto read = [&] {
        const Image image = testing_support::ReadBack(device, ds.texture.Get());
        return Rgba(image, 2, 2);
    };
    device->ClearDepthStencilView(ds.dsv.Get(), D3D10_CLEAR_DEPTH | D3D10_CLEAR_STENCIL, 1.0f, 7);
    EXPECT_EQ(0x07ffffffu, read());  // DXGI order: depth in the low 24 bits, stencil above
    device->ClearDepthStencilView(ds.dsv.Get(), D3D10_CLEAR_STENCIL, 0.0f, 200);
    EXPECT_EQ(0xc8ffffffu, read());
    device->ClearDepthStencilView(ds.dsv.Get(), D3D10_CLEAR_DEPTH, 0.0f, 0);
    EXPECT_EQ(0xc8000000u, read());

    Target d32 = MakeTarget(device, 4, 4, DXGI_FORMAT_D32_FLOAT, D3D10_BIND_DEPTH_STENCIL);
    device->ClearDepthStencilView(d32.dsv.Get(), D3D10_CLEAR_DEPTH, 0.375f, 0);
    const Image image = testing_support::ReadBack(device, d32.texture.Get());
    float depth = 0;
    std::memcpy(&depth, image.At(0, 0), 4);
    EXPECT_EQ(0.375f, depth);
}

// A clear goes to the framebuffer that is bound when its view is attached there, at the view's own
// draw buffer, and to a framebuffer of its own otherwise; the binding a clear leaves must not fool
// the next clear or draw, nor outlive the texture it was made for.
TEST_F(ClearTest, ClearsFindTheirViewWhateverTheDrawBindingHolds) {
    const UINT colour = D3D10_BIND_RENDER_TARGET;
    Target a = MakeTarget(device, 8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, colour);
    Target b = MakeTarget(device, 8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, colour);
    Target c = MakeTarget(device, 8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, colour);
    Target depth = MakeTarget(device, 8, 8, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D10_BIND_DEPTH_STENCIL);
    Target otherDepth = MakeTarget(device, 8, 8, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D10_BIND_DEPTH_STENCIL);
    auto at = [&](const Target& target) { return Rgba(Read(device, target.texture.Get()), 4, 4); };
    constexpr float kRed[4] = {1, 0, 0, 1}, kGreen[4] = {0, 1, 0, 1}, kBlue[4] = {0, 0, 1, 1}, kWhite[4] = {1, 1, 1, 1};

    DrawKit kit;
    kit.Init(device, ColorPS(2));
    ID3D10RenderTargetView* both[2] = {a.rtv.Get(), b.rtv.Get()};
    device->OMSetRenderTargets(2, both, depth.dsv.Get());
    device->ClearDepthStencilView(depth.dsv.Get(), D3D10_CLEAR_DEPTH, 1.0f, 0);
    kit.SetColor(0, 1, 0, 0, 1);
    kit.SetColor(1, 1, 0, 0, 1);
    kit.Draw(device, Quad(-1, -1, 1, 1));  // binds the framebuffer of a, b and depth
    device->ClearRenderTargetView(b.rtv.Get(), kGreen);
    EXPECT_EQ(Pack(255, 0, 0, 255), at(a)) << "the clear of the second target reached the first";
    EXPECT_EQ(Pack(0, 255, 0, 255), at(b));

    // Bound for output but not yet drawn to: GL still holds a and b.
    ID3D10RenderTargetView* rtv = c.rtv.Get();
    device->OMSetRenderTargets(1, &rtv, nullptr);
    device->ClearRenderTargetView(c.rtv.Get(), kBlue);
    device->ClearRenderTargetView(a.rtv.Get(), kWhite);
    EXPECT_EQ(Pack(0, 0, 255, 255), at(c));
    EXPECT_EQ(Pack(255, 255, 255, 255), at(a));
    EXPECT_EQ(Pack(0, 255, 0, 255), at(b));

    device->ClearDepthStencilView(otherDepth.dsv.Get(), D3D10_CLEAR_DEPTH | D3D10_CLEAR_STENCIL, 1.0f, 3);
    device->ClearDepthStencilView(depth.dsv.Get(), D3D10_CLEAR_DEPTH | D3D10_CLEAR_STENCIL, 0.0f, 5);
    EXPECT_EQ(0x03ffffffu, at(otherDepth));
    EXPECT_EQ(0x05000000u, at(depth));

    // The draw after the clears goes to what OMSetRenderTargets bound, not to what they left bound.
    kit.SetColor(0, 0, 1, 1, 1);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    EXPECT_EQ(Pack(0, 255, 255, 255), at(c));
    EXPECT_EQ(Pack(255, 255, 255, 255), at(a));

    // A texture made after the bound one went may get its GL name: it is cleared all the same.
    device->ClearRenderTargetView(a.rtv.Get(), kRed);
    device->OMSetRenderTargets(0, nullptr, nullptr);
    a = Target{};
    Target d = MakeTarget(device, 8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, colour);
    device->ClearRenderTargetView(d.rtv.Get(), kGreen);
    EXPECT_EQ(Pack(0, 255, 0, 255), at(d));
}

TEST(DeviceCreation, WarpIsLlvmpipeAndDescribesItsAdapter) {
    const std::uint64_t errors = d3d10::GlErrorCount();
    testing_support::TestDevice t(testing_support::CreateTestDevice(16, 16));
    ASSERT_TRUE(t.device);
    EXPECT_EQ(D3D10_DRIVER_TYPE_WARP, d3d10::GetDriverType(t.device.Get()));
    com::Ptr<IDXGIDevice> dxgi;
    ASSERT_EQ(S_OK, t.device->QueryInterface(IDXGIDevice::kIid, reinterpret_cast<void**>(dxgi.ReleaseAndGetAddressOf())));
    com::Ptr<IDXGIAdapter> adapter;
    ASSERT_EQ(S_OK, dxgi->GetAdapter(adapter.ReleaseAndGetAddressOf()));
    DXGI_ADAPTER_DESC desc{};
    ASSERT_EQ(S_OK, adapter->GetDesc(&desc));
    EXPECT_NE(nullptr, std::wcsstr(desc.Description, L"llvmpipe"));
    EXPECT_EQ(errors, d3d10::GlErrorCount());
}

TEST(DeviceCreation, OneDeviceLivesAtATimeAndTheFirstKeepsItsContext) {
    testing_support::TestDevice first(testing_support::CreateTestDevice(16, 16));
    ASSERT_TRUE(first.device);
    HWND window = testing_support::CreateTestWindow(16, 16);
    ASSERT_NE(nullptr, window);
    DXGI_SWAP_CHAIN_DESC sd = testing_support::TestSwapChainDesc(window, 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM);
    IDXGISwapChain* chain = nullptr;
    ID3D10Device* second = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(DXGI_ERROR_UNSUPPORTED,
              D3D10CreateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_WARP, nullptr, 0, D3D10_SDK_VERSION, &sd, &chain, &second));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("another device is still alive"), std::string::npos) << err;
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(nullptr, chain);

    // The first device's calls still reach its own context.
    const std::uint64_t errors = d3d10::GlErrorCount();
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    first.device->ClearRenderTargetView(first.backBufferRTV.Get(), green);
    const Image image = testing_support::ReadBack(first.device.Get(), first.backBuffer.Get());
    ASSERT_EQ(16u, image.width);
    EXPECT_EQ(0, image.At(5, 5)[0]);
    EXPECT_EQ(255, image.At(5, 5)[1]);
    EXPECT_EQ(errors, d3d10::GlErrorCount());

    // Once it is gone, the next one can be made.
    first = testing_support::TestDevice{};
    ASSERT_EQ(S_OK, D3D10CreateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_WARP, nullptr, 0, D3D10_SDK_VERSION, &sd, &chain, &second));
    chain->Release();
    EXPECT_EQ(0u, second->Release());
    SDL_DestroyWindow(reinterpret_cast<SDL_Window*>(window));
}

#ifndef NDEBUG
TEST(DeviceCreation, GlErrorsAreReportedAndCounted) {
    // Every device test relies on this count staying put; make sure it moves on a real error.
    testing_support::TestDevice t(testing_support::CreateTestDevice(16, 16));
    ASSERT_TRUE(t.device);
    const std::uint64_t before = d3d10::GlErrorCount();
    glEnable(0x1234);  // GL_INVALID_ENUM
    EXPECT_EQ(before + 1, d3d10::GlErrorCount());
}
#endif

TEST(DeviceCreation, SoftwareDriversCannotPassAsHardwareOrReference) {
    // Only llvmpipe exists on this machine: HARDWARE must refuse it, and REFERENCE (softpipe)
    // must either work for real or fail cleanly.
    for (D3D10_DRIVER_TYPE type : {D3D10_DRIVER_TYPE_HARDWARE, D3D10_DRIVER_TYPE_REFERENCE}) {
        HWND window = testing_support::CreateTestWindow(16, 16);
        ASSERT_NE(nullptr, window);
        DXGI_SWAP_CHAIN_DESC sd = testing_support::TestSwapChainDesc(window, 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM);
        IDXGISwapChain* chain = nullptr;
        ID3D10Device* device = nullptr;
        const HRESULT hr = D3D10CreateDeviceAndSwapChain(nullptr, type, nullptr, 0, D3D10_SDK_VERSION, &sd, &chain, &device);
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(type, d3d10::GetDriverType(device));
            chain->Release();
            EXPECT_EQ(0u, device->Release());
        } else {
            EXPECT_EQ(DXGI_ERROR_UNSUPPORTED, hr);
            EXPECT_EQ(nullptr, device);
            EXPECT_EQ(nullptr, chain);
        }
        SDL_DestroyWindow(reinterpret_cast<SDL_Window*>(window));
    }
}

}  // namespace
}  // namespace d3d10_test
