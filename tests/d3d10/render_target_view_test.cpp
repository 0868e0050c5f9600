// Render targets and views: two targets from one draw, view checks, viewport Get/Set semantics,
// and the input/output hazard rules.
#include <gtest/gtest.h>

#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

// Binds textures as render targets, depth buffers and shader inputs, and checks both what the
// device reports back and what a draw leaves in the texels. SetUp clears the back buffer to zero,
// so an untouched pixel reads as 0. The drawing tests bind targets and viewports first, then draw
// with a kit whose pixel shader writes one constant colour per target, then read the textures
// back. The view and hazard tests need no draw: they look at result codes and at the pointers the
// Get calls return.
class TargetTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        const float black[4] = {0, 0, 0, 0};
        device->ClearRenderTargetView(t().backBufferRTV.Get(), black);
    }
};

TEST_F(TargetTest, OneDrawWritesTwoTargets) {
    Target glow = MakeTarget(device, 64, 64, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE);
    Target ds = MakeTarget(device, 64, 64, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D10_BIND_DEPTH_STENCIL);
    ID3D10RenderTargetView* rtvs[2] = {t().backBufferRTV.Get(), glow.rtv.Get()};
    device->OMSetRenderTargets(2, rtvs, ds.dsv.Get());
    device->ClearDepthStencilView(ds.dsv.Get(), D3D10_CLEAR_DEPTH, 1.0f, 0);
    // A new texture's texels are undefined (on zink they are whatever the memory held before).
    const float black[4] = {0, 0, 0, 0};
    device->ClearRenderTargetView(glow.rtv.Get(), black);
    DrawKit kit;
    kit.Init(device, ColorPS(2));
    kit.SetColor(0, 1, 0, 0, 1);
    kit.SetColor(1, 0, 0, 1, 1);
    // The quad spans clip x -1 to 0, which is columns 0 to 31 of 64: column 10 is covered in both
    // targets and column 50 in neither.
    kit.Draw(device, Quad(-1, -1, 0, 1));
    EXPECT_EQ(Pack(255, 0, 0, 255), Rgba(Read(device, t().backBuffer.Get()), 10, 10));
    EXPECT_EQ(Pack(0, 0, 255, 255), Rgba(Read(device, glow.texture.Get()), 10, 10));
    EXPECT_EQ(0u, Rgba(Read(device, glow.texture.Get()), 50, 10) & 0xffffffu) << "the right half was not drawn";

    com::Ptr<ID3D10RenderTargetView> got[2];
    com::Ptr<ID3D10DepthStencilView> gotDs;
    // OMGetRenderTargets fills a plain pointer array and adds a reference to each view it returns.
    // Attach takes over that reference without adding another, so the smart pointers release it
    // exactly once.
    ID3D10RenderTargetView* raw[2] = {};
    device->OMGetRenderTargets(2, raw, gotDs.ReleaseAndGetAddressOf());
    got[0].Attach(raw[0]);
    got[1].Attach(raw[1]);
    EXPECT_EQ(rtvs[0], got[0].Get());
    EXPECT_EQ(rtvs[1], got[1].Get());
    EXPECT_EQ(ds.dsv.Get(), gotDs.Get());
}

TEST_F(TargetTest, DrawsIntoSrgbTargetsAreEncoded) {
    Target srgb = MakeTarget(device, 8, 8, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, D3D10_BIND_RENDER_TARGET);
    Target linear = MakeTarget(device, 8, 8, DXGI_FORMAT_B8G8R8A8_UNORM, D3D10_BIND_RENDER_TARGET);
    ID3D10RenderTargetView* rtvs[2] = {srgb.rtv.Get(), linear.rtv.Get()};
    device->OMSetRenderTargets(2, rtvs, nullptr);
    // Binding targets does not change the viewport, so it has to be set to the 8 x 8 size of these
    // textures by hand.
    const D3D10_VIEWPORT vp{0, 0, 8, 8, 0, 1};
    device->RSSetViewports(1, &vp);
    DrawKit kit;
    kit.Init(device, ColorPS(2));
    // Both targets get the same colour from one draw, so a difference between their bytes can come
    // only from the format.
    kit.SetColor(0, 0.5f, 0.0f, 1.0f, 0.5f);
    kit.SetColor(1, 0.5f, 0.0f, 1.0f, 0.5f);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    // B8G8R8A8 in memory: blue, green, red, alpha; alpha is never encoded.
    const Image encoded = Read(device, srgb.texture.Get());
    EXPECT_EQ(255, encoded.At(4, 4)[0]);
    // The sRGB curve takes 0.5 to about 0.735, and 0.735 x 255 is close to 187.5. Either rounding
    // is acceptable, hence the tolerance of one.
    EXPECT_NEAR(188, encoded.At(4, 4)[2], 1);  // 0.5 encodes to 187.5
    EXPECT_EQ(128, encoded.At(4, 4)[3]);
    // Rgba packs the bytes in memory order, so for this format the first value is blue (255) and
    // the third is red: 0.5 x 255 = 127.5, stored as 128.
    EXPECT_EQ(Pack(255, 0, 128, 128), Rgba(Read(device, linear.texture.Get()), 4, 4));
}

TEST_F(TargetTest, ViewDescriptionsAreChecked) {
    // Each texture carries a single bind flag. A null description asks for the default view, so
    // the three calls below can fail only because the flag for that kind of view is absent.
    Target colour = MakeTarget(device, 8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET);
    Target sampled = MakeTarget(device, 8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_SHADER_RESOURCE);
    Target depth = MakeTarget(device, 8, 8, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D10_BIND_DEPTH_STENCIL);
    com::Ptr<ID3D10RenderTargetView> rtv;
    com::Ptr<ID3D10ShaderResourceView> srv;
    com::Ptr<ID3D10DepthStencilView> dsv;
    EXPECT_EQ(E_INVALIDARG, device->CreateRenderTargetView(sampled.texture.Get(), nullptr, rtv.ReleaseAndGetAddressOf())) << "no RT bind flag";
    EXPECT_EQ(E_INVALIDARG, device->CreateShaderResourceView(colour.texture.Get(), nullptr, srv.ReleaseAndGetAddressOf())) << "no SRV bind flag";
    EXPECT_EQ(E_INVALIDARG, device->CreateDepthStencilView(colour.texture.Get(), nullptr, dsv.ReleaseAndGetAddressOf())) << "no DS bind flag";

    D3D10_RENDER_TARGET_VIEW_DESC rd{};
    rd.Format = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    rd.ViewDimension = D3D10_RTV_DIMENSION_TEXTURE2D;
    EXPECT_EQ(E_INVALIDARG, device->CreateRenderTargetView(colour.texture.Get(), &rd, rtv.ReleaseAndGetAddressOf())) << "other format";
    // UNKNOWN is itself valid, as the successful call below shows, so the mip slice is the only
    // thing wrong here. The same pattern holds for the dimension: one field is spoilt at a time
    // and then restored.
    rd.Format = DXGI_FORMAT_UNKNOWN;
    rd.Texture2D.MipSlice = 1;
    EXPECT_EQ(E_INVALIDARG, device->CreateRenderTargetView(colour.texture.Get(), &rd, rtv.ReleaseAndGetAddressOf())) << "mip out of range";
    rd.Texture2D.MipSlice = 0;
    rd.ViewDimension = D3D10_RTV_DIMENSION_TEXTURE2DARRAY;
    EXPECT_EQ(E_INVALIDARG, device->CreateRenderTargetView(colour.texture.Get(), &rd, rtv.ReleaseAndGetAddressOf())) << "dimension";
    rd.ViewDimension = D3D10_RTV_DIMENSION_TEXTURE2D;
    ASSERT_EQ(S_OK, device->CreateRenderTargetView(colour.texture.Get(), &rd, rtv.ReleaseAndGetAddressOf()));
    D3D10_RENDER_TARGET_VIEW_DESC back{};
    rtv->GetDesc(&back);
    EXPECT_EQ(DXGI_FORMAT_R8G8B8A8_UNORM, back.Format) << "UNKNOWN takes the texture's format";

    D3D10_SHADER_RESOURCE_VIEW_DESC sd{};
    sd.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    sd.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
    // The fields are the first mip and the mip count; two mips are asked for from a texture that
    // has one.
    sd.Texture2D = {0, 2};
    EXPECT_EQ(E_INVALIDARG, device->CreateShaderResourceView(sampled.texture.Get(), &sd, srv.ReleaseAndGetAddressOf())) << "too many mips";
    D3D10_DEPTH_STENCIL_VIEW_DESC dd{};
    dd.Format = DXGI_FORMAT_D32_FLOAT;
    dd.ViewDimension = D3D10_DSV_DIMENSION_TEXTURE2D;
    EXPECT_EQ(E_INVALIDARG, device->CreateDepthStencilView(depth.texture.Get(), &dd, dsv.ReleaseAndGetAddressOf())) << "other format";
}

TEST_F(TargetTest, ViewportsRoundTripThroughGetAndSet) {
    const D3D10_VIEWPORT two[2] = {{32, 0, 32, 64, 0.0f, 1.0f}, {0, 0, 8, 8, 0.25f, 0.75f}};
    device->RSSetViewports(2, two);
    UINT count = 0;
    // With a null array the call only reports how many viewports are bound.
    device->RSGetViewports(&count, nullptr);
    EXPECT_EQ(2u, count);
    // Room for one although two are bound: just the first is written, and the count still matches
    // the array when both are passed back to RSSetViewports.
    count = 1;
    D3D10_VIEWPORT saved{};
    device->RSGetViewports(&count, &saved);
    EXPECT_EQ(1u, count) << "the count passed in is left alone";
    EXPECT_EQ(32, saved.TopLeftX);
    EXPECT_EQ(64u, saved.Height);

    // A different viewport is bound in between so that the draw below can succeed only if
    // restoring the saved one worked. The saved one covers columns 32 to 63, so column 31 stays
    // clear.
    const D3D10_VIEWPORT other{0, 0, 1, 1, 0, 1};
    device->RSSetViewports(1, &other);
    device->RSSetViewports(count, &saved);
    DrawKit kit;
    kit.Init(device, ColorPS());
    kit.SetColor(0, 0, 1, 0, 1);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    const Image image = Read(device, t().backBuffer.Get());
    EXPECT_EQ(0u, Rgba(image, 31, 10));
    EXPECT_EQ(Pack(0, 255, 0, 255), Rgba(image, 32, 10));
    EXPECT_EQ(Pack(0, 255, 0, 255), Rgba(image, 63, 63));

    // TopLeftY counts down from the top row, as TopLeftX counts from the left.
    const D3D10_VIEWPORT lower{0, 48, 64, 16, 0, 1};
    device->RSSetViewports(1, &lower);
    const float black[4] = {0, 0, 0, 0};
    device->ClearRenderTargetView(t().backBufferRTV.Get(), black);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    const Image lowerImage = Read(device, t().backBuffer.Get());
    EXPECT_EQ(0u, Rgba(lowerImage, 10, 47));
    EXPECT_EQ(Pack(0, 255, 0, 255), Rgba(lowerImage, 10, 48));
}

TEST_F(TargetTest, OutputBindingUnbindsInputsAndInputsYieldToOutputs) {
    Target a = MakeTarget(device, 8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE);
    Target b = MakeTarget(device, 8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE);
    // Texture a sits on both sides of b, which shows that binding it as a target clears every slot
    // it occupies and leaves the neighbour alone. The vertex shader call takes the first entry, so
    // a is bound in a second stage as well.
    ID3D10ShaderResourceView* views[3] = {a.srv.Get(), b.srv.Get(), a.srv.Get()};
    device->PSSetShaderResources(0, 3, views);
    device->VSSetShaderResources(5, 1, views);
    ID3D10RenderTargetView* rtv = a.rtv.Get();
    device->OMSetRenderTargets(1, &rtv, nullptr);

    ID3D10ShaderResourceView* got[3] = {};
    device->PSGetShaderResources(0, 3, got);
    EXPECT_EQ(nullptr, got[0]);
    EXPECT_EQ(b.srv.Get(), got[1]);
    EXPECT_EQ(nullptr, got[2]);
    // The Get call added a reference to each view it returned, and these raw pointers have no
    // owner to drop it.
    for (ID3D10ShaderResourceView* v : got) {
        if (v) v->Release();
    }
    device->VSGetShaderResources(5, 1, got);
    EXPECT_EQ(nullptr, got[0]);

    // While `a` is a render target, binding it for reading binds null.
    device->PSSetShaderResources(3, 1, views);
    device->PSGetShaderResources(3, 1, got);
    EXPECT_EQ(nullptr, got[0]);
}

}  // namespace
}  // namespace d3d10_test
