// Swap chain: the back buffer and its references, resize rules, present (including the row flip
// onto the window's framebuffer and the limit of three frames in flight) and the description.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "platform/d3d10/device.h"
#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

class SwapChainTest : public DeviceTest {};

TEST_F(SwapChainTest, GetBufferAddsAReference) {
    IDXGISwapChain* chain = t().swapChain.Get();
    ID3D10Texture2D* a = nullptr;
    ID3D10Texture2D* b = nullptr;
    ASSERT_EQ(S_OK, chain->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(&a)));
    ASSERT_EQ(S_OK, chain->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(&b)));
    EXPECT_EQ(a, b);
    EXPECT_EQ(t().backBuffer.Get(), a);
    // The chain, the test device's pointer and its view, and these two.
    EXPECT_EQ(4u, a->Release());
    EXPECT_EQ(3u, b->Release());
    void* none = nullptr;
    EXPECT_EQ(E_NOINTERFACE, chain->GetBuffer(0, ID3D10Buffer::kIid, &none));
    EXPECT_EQ(DXGI_ERROR_INVALID_CALL, chain->GetBuffer(1, ID3D10Texture2D::kIid, &none));
}

TEST_F(SwapChainTest, ResizeWaitsUntilTheBackBufferIsFree) {
    IDXGISwapChain* chain = t().swapChain.Get();
    EXPECT_EQ(DXGI_ERROR_INVALID_CALL, chain->ResizeBuffers(1, 32, 16, DXGI_FORMAT_UNKNOWN, 0));
    device->ClearState();
    t().backBufferRTV.Reset();
    EXPECT_EQ(DXGI_ERROR_INVALID_CALL, chain->ResizeBuffers(1, 32, 16, DXGI_FORMAT_UNKNOWN, 0)) << "t().backBuffer is still held";
    t().backBuffer.Reset();
    ASSERT_EQ(S_OK, chain->ResizeBuffers(1, 32, 16, DXGI_FORMAT_B8G8R8A8_UNORM, 0));
    DXGI_SWAP_CHAIN_DESC desc{};
    ASSERT_EQ(S_OK, chain->GetDesc(&desc));
    EXPECT_EQ(32u, desc.BufferDesc.Width);
    EXPECT_EQ(16u, desc.BufferDesc.Height);
    EXPECT_EQ(DXGI_FORMAT_B8G8R8A8_UNORM, desc.BufferDesc.Format);
    ASSERT_EQ(S_OK, chain->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(t().backBuffer.ReleaseAndGetAddressOf())));
    D3D10_TEXTURE2D_DESC td{};
    t().backBuffer->GetDesc(&td);
    EXPECT_EQ(32u, td.Width);
    EXPECT_EQ(DXGI_FORMAT_B8G8R8A8_UNORM, td.Format);

    t().backBuffer.Reset();
    ASSERT_EQ(S_OK, chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, 0));
    ASSERT_EQ(S_OK, chain->GetDesc(&desc));
    EXPECT_EQ(64u, desc.BufferDesc.Width) << "0 takes the window's size";
    EXPECT_EQ(64u, desc.BufferDesc.Height);
}

TEST_F(SwapChainTest, PresentPutsRowZeroAtTheTopOfTheWindow) {
    // Top half red, bottom half blue in the back buffer.
    DrawKit kit;
    kit.Init(device, ColorPS());
    kit.SetColor(0, 1, 0, 0, 1);
    kit.Draw(device, Quad(-1, 0, 1, 1));
    kit.SetColor(0, 0, 0, 1, 1);
    kit.Draw(device, Quad(-1, -1, 1, 0));
    ASSERT_EQ(S_OK, t().swapChain->Present(0, 0));
    ASSERT_EQ(S_OK, t().swapChain->Present(1, 0));
    EXPECT_EQ(S_OK, device->GetDeviceRemovedReason());

    // GL's window rows start at the bottom: row 0 there must be the back buffer's last row.
    // (The offscreen driver keeps the window's contents after a swap.)
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::uint32_t bottom = 0, top = 0;
    glReadPixels(5, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &bottom);
    glReadPixels(5, 63, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &top);
    // Restore what the device's shadow believes is bound.
    const float c[4] = {0, 0, 0, 0};
    device->ClearRenderTargetView(t().backBufferRTV.Get(), c);
    EXPECT_EQ(Pack(0, 0, 255, 255), bottom);
    EXPECT_EQ(Pack(255, 0, 0, 255), top);
}

TEST_F(SwapChainTest, PresentLeavesTheBoundStateInForce) {
    // The present blit turns the scissor test off; the next draw must still be scissored.
    D3D10_RASTERIZER_DESC rd{D3D10_FILL_SOLID, D3D10_CULL_BACK, FALSE, 0, 0, 0, TRUE, TRUE, FALSE, FALSE};
    com::Ptr<ID3D10RasterizerState> scissor;
    ASSERT_EQ(S_OK, device->CreateRasterizerState(&rd, scissor.ReleaseAndGetAddressOf()));
    device->RSSetState(scissor.Get());
    const D3D10_RECT rect{0, 0, 8, 8};
    device->RSSetScissorRects(1, &rect);
    DrawKit kit;
    kit.Init(device, ColorPS());
    kit.SetColor(0, 1, 0, 0, 1);
    const std::vector<Vertex> quad = Quad(-1, -1, 1, 1);
    D3D10_BUFFER_DESC bd{static_cast<UINT>(quad.size() * sizeof(Vertex)), D3D10_USAGE_IMMUTABLE, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    D3D10_SUBRESOURCE_DATA init{quad.data(), 0, 0};
    com::Ptr<ID3D10Buffer> vb;
    ASSERT_EQ(S_OK, device->CreateBuffer(&bd, &init, vb.ReleaseAndGetAddressOf()));
    ID3D10Buffer* b = vb.Get();
    const UINT stride = sizeof(Vertex), offset = 0;
    device->IASetVertexBuffers(0, 1, &b, &stride, &offset);
    device->Draw(4, 0);
    ASSERT_EQ(S_OK, t().swapChain->Present(0, 0));
    device->Draw(4, 0);
    const Image image = Read(device, t().backBuffer.Get());
    EXPECT_EQ(Pack(255, 0, 0, 255), Rgba(image, 3, 3));
    EXPECT_EQ(0u, Rgba(image, 30, 30));
}

TEST_F(SwapChainTest, DescriptionAndFullScreenState) {
    DXGI_SWAP_CHAIN_DESC desc{};
    ASSERT_EQ(S_OK, t().swapChain->GetDesc(&desc));
    EXPECT_EQ(64u, desc.BufferDesc.Width);
    EXPECT_EQ(DXGI_FORMAT_R8G8B8A8_UNORM, desc.BufferDesc.Format);
    EXPECT_EQ(TRUE, desc.Windowed);
    EXPECT_EQ(t().window, desc.OutputWindow);
    BOOL fullscreen = TRUE;
    ASSERT_EQ(S_OK, t().swapChain->GetFullscreenState(&fullscreen, nullptr));
    EXPECT_EQ(FALSE, fullscreen);
    EXPECT_EQ(S_OK, t().swapChain->Present(0, DXGI_PRESENT_TEST));
}

// The reset query runs only every few presents; a healthy context must never read as lost in
// between, and a removed device answers every present, test or not, from the first one.
TEST_F(SwapChainTest, PresentsReportRemovalOnlyWhenTheDeviceIsRemoved) {
    for (int i = 0; i < 100; ++i) ASSERT_EQ(S_OK, t().swapChain->Present(0, 0)) << "present " << i;
    EXPECT_EQ(S_OK, t().swapChain->Present(0, DXGI_PRESENT_TEST));
    EXPECT_EQ(S_OK, device->GetDeviceRemovedReason());
    dynamic_cast<d3d10::Device*>(device)->MarkRemoved(DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(DXGI_ERROR_DEVICE_REMOVED, t().swapChain->Present(0, 0));
    EXPECT_EQ(DXGI_ERROR_DEVICE_REMOVED, t().swapChain->Present(0, DXGI_PRESENT_TEST));
}

// Frames far heavier for the GPU than for the CPU: an asynchronous driver (zink) would queue all
// of them at once without the throttle. An event issued after present n - 4 comes before the
// fence of present n - 3, so once present n has returned it must have been reached, even without
// a flush.
TEST_F(SwapChainTest, PresentKeepsAtMostThreeFramesInFlight) {
    D3D10_TEXTURE2D_DESC td{512, 512, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET, 0, 0};
    com::Ptr<ID3D10Texture2D> target;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&td, nullptr, target.ReleaseAndGetAddressOf()));
    com::Ptr<ID3D10RenderTargetView> rtv;
    ASSERT_EQ(S_OK, device->CreateRenderTargetView(target.Get(), nullptr, rtv.ReleaseAndGetAddressOf()));
    ID3D10RenderTargetView* targets[] = {rtv.Get()};
    device->OMSetRenderTargets(1, targets, nullptr);
    const D3D10_VIEWPORT viewport{0, 0, 512, 512, 0.0f, 1.0f};
    device->RSSetViewports(1, &viewport);
    DrawKit kit;
    kit.Init(device, ColorPS());
    kit.SetColor(0, 0, 1, 0, 1);
    const std::vector<Vertex> quad = Quad(-1, -1, 1, 1);
    D3D10_BUFFER_DESC bd{static_cast<UINT>(quad.size() * sizeof(Vertex)), D3D10_USAGE_IMMUTABLE, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    D3D10_SUBRESOURCE_DATA init{quad.data(), 0, 0};
    com::Ptr<ID3D10Buffer> vb;
    ASSERT_EQ(S_OK, device->CreateBuffer(&bd, &init, vb.ReleaseAndGetAddressOf()));
    ID3D10Buffer* b = vb.Get();
    const UINT stride = sizeof(Vertex), offset = 0;
    device->IASetVertexBuffers(0, 1, &b, &stride, &offset);

    constexpr int kFrames = 12;
    com::Ptr<ID3D10Query> afterPresent[kFrames];
    const D3D10_QUERY_DESC event{D3D10_QUERY_EVENT, 0};
    for (int n = 0; n < kFrames; ++n) {
        for (int i = 0; i < 60; ++i) device->Draw(4, 0);
        ASSERT_EQ(S_OK, t().swapChain->Present(0, 0));
        if (n >= 4) {
            EXPECT_EQ(S_OK, afterPresent[n - 4]->GetData(nullptr, 0, D3D10_ASYNC_GETDATA_DONOTFLUSH))
                << "present " << n << " returned while frame " << n - 3 << " was still in flight";
        }
        ASSERT_EQ(S_OK, device->CreateQuery(&event, afterPresent[n].ReleaseAndGetAddressOf()));
        afterPresent[n]->End();
    }
    const Image image = Read(device, target.Get());
    EXPECT_EQ(Pack(0, 255, 0, 255), Rgba(image, 500, 500));
}

}  // namespace
}  // namespace d3d10_test
