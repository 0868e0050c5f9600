// Clears of views the bound framebuffer does not hold wait for the draw that binds them; whatever
// reads or writes the texture first (a copy, a draw sampling it, a draw into it, an update, a later
// clear of another part of it) must find the clear made.
#include <gtest/gtest.h>

#include "platform/d3d10/pending_clears.h"
#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

constexpr float kRed[4] = {1, 0, 0, 1};
constexpr float kGreen[4] = {0, 1, 0, 1};
constexpr float kBlue[4] = {0, 0, 1, 1};
constexpr std::uint32_t kRedTexel = Pack(255, 0, 0, 255);
constexpr std::uint32_t kGreenTexel = Pack(0, 255, 0, 255);
constexpr std::uint32_t kBlueTexel = Pack(0, 0, 255, 255);

class WaitingClear : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // The back buffer is what stays bound, so the other targets' clears wait.
        ID3D10RenderTargetView* back = t().backBufferRTV.Get();
        device->OMSetRenderTargets(1, &back, nullptr);
        const D3D10_VIEWPORT vp{0, 0, 16, 16, 0, 1};
        device->RSSetViewports(1, &vp);
        device->ClearRenderTargetView(back, kBlue);
        target = MakeTarget(device, 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE);
    }
    Target target;
};

TEST_F(WaitingClear, AWaitingClearIsMadeBeforeACopyReadsIt) {
    device->ClearRenderTargetView(target.rtv.Get(), kRed);
    EXPECT_EQ(kRedTexel, Rgba(Read(device, target.texture.Get()), 5, 5));
}

TEST_F(WaitingClear, AWaitingClearIsMadeBeforeADrawSamplesIt) {
    DrawKit kit;
    kit.Init(device, TexturePS());
    device->ClearRenderTargetView(target.rtv.Get(), kGreen);
    ID3D10ShaderResourceView* srv = target.srv.Get();
    device->PSSetShaderResources(0, 1, &srv);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    EXPECT_EQ(kGreenTexel, Rgba(Read(device, t().backBuffer.Get()), 5, 5));
}

TEST_F(WaitingClear, AWaitingClearIsMadeWhereTheDrawThatBindsItsViewDraws) {
    Target depth = MakeTarget(device, 16, 16, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D10_BIND_DEPTH_STENCIL);
    DrawKit kit;
    kit.Init(device, ColorPS(2));
    kit.SetColor(0, 1, 0, 0, 1);
    kit.SetColor(1, 1, 0, 0, 1);
    // Both clears wait; the draw binds the two views with the back buffer, and covers the left
    // half only (depth 0.5 passes against the cleared 1.0, not against a stale 0).
    device->ClearRenderTargetView(target.rtv.Get(), kGreen);
    device->ClearDepthStencilView(depth.dsv.Get(), D3D10_CLEAR_DEPTH | D3D10_CLEAR_STENCIL, 1.0f, 0);
    com::Ptr<ID3D10DepthStencilState> less;
    D3D10_DEPTH_STENCIL_DESC dsd{};
    dsd.DepthEnable = TRUE;
    dsd.DepthWriteMask = D3D10_DEPTH_WRITE_MASK_ALL;
    dsd.DepthFunc = D3D10_COMPARISON_LESS;
    dsd.FrontFace = dsd.BackFace = {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_ALWAYS};
    ASSERT_EQ(S_OK, device->CreateDepthStencilState(&dsd, less.ReleaseAndGetAddressOf()));
    device->OMSetDepthStencilState(less.Get(), 0);
    ID3D10RenderTargetView* rtvs[2] = {t().backBufferRTV.Get(), target.rtv.Get()};
    device->OMSetRenderTargets(2, rtvs, depth.dsv.Get());
    kit.Draw(device, Quad(-1, -1, 0, 1));
    const Image glow = Read(device, target.texture.Get());
    EXPECT_EQ(kRedTexel, Rgba(glow, 2, 5)) << "drawn";
    EXPECT_EQ(kGreenTexel, Rgba(glow, 12, 5)) << "cleared, not drawn";
    EXPECT_EQ(kRedTexel, Rgba(Read(device, t().backBuffer.Get()), 2, 5));
}

TEST_F(WaitingClear, AnUpdateAfterAWaitingClearLandsOnTheClearedTexels) {
    device->ClearRenderTargetView(target.rtv.Get(), kRed);
    const std::uint32_t white = 0xffffffffu;
    const D3D10_BOX box{0, 0, 0, 1, 1, 1};
    device->UpdateSubresource(target.texture.Get(), 0, &box, &white, 4, 4);
    const Image image = Read(device, target.texture.Get());
    EXPECT_EQ(white, Rgba(image, 0, 0));
    EXPECT_EQ(kRedTexel, Rgba(image, 5, 5));
}

TEST_F(WaitingClear, ClearsOfOverlappingPartsOfOneTextureKeepTheirOrder) {
    D3D10_TEXTURE2D_DESC d{16, 16, 1, 2, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET, 0, 0};
    com::Ptr<ID3D10Texture2D> layers;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&d, nullptr, layers.ReleaseAndGetAddressOf()));
    D3D10_RENDER_TARGET_VIEW_DESC all{DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_RTV_DIMENSION_TEXTURE2DARRAY, {}};
    all.Texture2DArray = {0, 0, 2};
    D3D10_RENDER_TARGET_VIEW_DESC second = all;
    second.Texture2DArray = {0, 1, 1};
    com::Ptr<ID3D10RenderTargetView> allView, secondView;
    ASSERT_EQ(S_OK, device->CreateRenderTargetView(layers.Get(), &all, allView.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, device->CreateRenderTargetView(layers.Get(), &second, secondView.ReleaseAndGetAddressOf()));
    device->ClearRenderTargetView(allView.Get(), kRed);
    device->ClearRenderTargetView(secondView.Get(), kBlue);
    Target copy = MakeTarget(device, 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_SHADER_RESOURCE);
    for (UINT layer = 0; layer < 2; ++layer) {
        device->CopySubresourceRegion(copy.texture.Get(), 0, 0, 0, 0, layers.Get(), D3D10CalcSubresource(0, layer, 1), nullptr);
        EXPECT_EQ(layer == 0 ? kRedTexel : kBlueTexel, Rgba(Read(device, copy.texture.Get()), 5, 5)) << "layer " << layer;
    }
}

// GL may hand a deleted texture's name to the next one (Mesa does not, so this is the list's own
// test): a texture that goes drops its waiting clears, and clears of one attachment merge.
TEST(PendingClearList, AGoneTextureLeavesNoClearBehindAndOneAttachmentsClearsMerge) {
    d3d10::PendingClears clears;
    d3d10::PendingClears::Entry color;
    color.texture = 5;
    d3d10::PendingClears::Entry depth;
    depth.texture = 6;
    depth.color = false;
    depth.depth = true;
    depth.depthValue = 0.25f;
    ASSERT_TRUE(clears.Add(color));
    ASSERT_TRUE(clears.Add(depth));
    d3d10::PendingClears::Entry stencil = depth;
    stencil.depth = false;
    stencil.stencil = true;
    stencil.stencilValue = 7;
    ASSERT_TRUE(clears.Add(stencil));
    clears.Forget(5);
    EXPECT_FALSE(clears.Touches(5));
    int taken = 0;
    clears.TakeAll([&](const d3d10::PendingClears::Entry& e) {
        ++taken;
        EXPECT_EQ(6u, e.texture);
        EXPECT_TRUE(e.depth && e.stencil);
        EXPECT_EQ(0.25f, e.depthValue);
        EXPECT_EQ(7, e.stencilValue);
    });
    EXPECT_EQ(1, taken);
    EXPECT_TRUE(clears.Empty());
}

}  // namespace
}  // namespace d3d10_test
