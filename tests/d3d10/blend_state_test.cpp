// Blending: SRC_ALPHA / INV_SRC_ALPHA, per-target write masks and enables, blend factor.
#include <gtest/gtest.h>

#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

// Draws quads over the whole target through different blend states and compares the pixels read
// back with values worked out by hand; the last test only checks that bad descriptions are
// refused. AlphaBlend supplies a valid description, which the tests alter before creating a state
// from it. The fixture's kit holds the shaders and constant colours, so a drawing test creates and
// binds its state, draws, then reads the target. The state has to be bound before the draw that it
// is meant to affect.
D3D10_BLEND_DESC AlphaBlend(BOOL enable0, UINT8 mask0) {
    D3D10_BLEND_DESC d{};
    // The zeroed description leaves blending off for the other targets, so enable0 affects target
    // 0 alone.
    d.BlendEnable[0] = enable0;
    d.SrcBlend = D3D10_BLEND_SRC_ALPHA;
    d.DestBlend = D3D10_BLEND_INV_SRC_ALPHA;
    d.BlendOp = D3D10_BLEND_OP_ADD;
    // ONE and ZERO carry the source alpha through unblended: 0.25 is stored as 64 whatever the
    // target held.
    d.SrcBlendAlpha = D3D10_BLEND_ONE;
    d.DestBlendAlpha = D3D10_BLEND_ZERO;
    d.BlendOpAlpha = D3D10_BLEND_OP_ADD;
    for (auto& m : d.RenderTargetWriteMask) m = D3D10_COLOR_WRITE_ENABLE_ALL;
    // Has to follow the loop, which would otherwise replace mask0 with the full mask.
    d.RenderTargetWriteMask[0] = mask0;
    return d;
}

class BlendTest : public DeviceTest {
protected:
    void SetUp() override {
        // The base creates the device that the kit needs. Two shader outputs let the same kit
        // serve the two-target test.
        DeviceTest::SetUp();
        kit.Init(device, ColorPS(2));
    }
    DrawKit kit;
};

TEST_F(BlendTest, AlphaBlendAndWriteMasks) {
    struct Case {
        const char* name;
        BOOL enable;
        UINT8 mask;
        // With blending, red is 1 * 0.25, stored as 64; green is 0.5 * 0.25 = 0.125, stored as 32;
        // blue is 0 * 0.25 + 1 * 0.75, stored as 191. A channel outside the mask keeps its cleared
        // value.
        std::uint8_t expected[4];
    };
    // Destination (0, 0, 1, 1) under source (1, 0.5, 0, 0.25).
    const Case cases[] = {
        {"blend", TRUE, D3D10_COLOR_WRITE_ENABLE_ALL, {64, 32, 191, 64}},
        {"no blend", FALSE, D3D10_COLOR_WRITE_ENABLE_ALL, {255, 128, 0, 64}},
        {"blend, red and alpha only", TRUE, D3D10_COLOR_WRITE_ENABLE_RED | D3D10_COLOR_WRITE_ENABLE_ALPHA, {64, 0, 255, 64}},
        {"no writes", FALSE, 0, {0, 0, 255, 255}},
    };
    kit.SetColor(0, 1.0f, 0.5f, 0.0f, 0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const D3D10_BLEND_DESC d = AlphaBlend(c.enable, c.mask);
        com::Ptr<ID3D10BlendState> s;
        ASSERT_EQ(S_OK, device->CreateBlendState(&d, s.ReleaseAndGetAddressOf()));
        device->OMSetBlendState(s.Get(), nullptr, 0xffffffffu);
        const float blue[4] = {0, 0, 1, 1};
        // Restores the destination that the previous case drew over. The write mask does not limit
        // a clear, so blue starts at 255 even under the "no writes" state.
        device->ClearRenderTargetView(t().backBufferRTV.Get(), blue);
        kit.Draw(device, Quad(-1, -1, 1, 1));
        const Image image = Read(device, t().backBuffer.Get());
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(c.expected[i], image.At(20, 20)[i], 1) << "channel " << i;
    }
}

TEST_F(BlendTest, EnableAndMaskArePerTarget) {
    Target second = MakeTarget(device, 64, 64, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET);
    ID3D10RenderTargetView* rtvs[2] = {t().backBufferRTV.Get(), second.rtv.Get()};
    device->OMSetRenderTargets(2, rtvs, nullptr);
    D3D10_BLEND_DESC d = AlphaBlend(TRUE, D3D10_COLOR_WRITE_ENABLE_ALL);
    // BlendEnable[1] is still FALSE, so white replaces the clear colour, but only in green: (0, 0,
    // 255, 255) becomes (0, 255, 255, 255).
    d.RenderTargetWriteMask[1] = D3D10_COLOR_WRITE_ENABLE_GREEN;
    com::Ptr<ID3D10BlendState> s;
    ASSERT_EQ(S_OK, device->CreateBlendState(&d, s.ReleaseAndGetAddressOf()));
    device->OMSetBlendState(s.Get(), nullptr, 0xffffffffu);
    const float blue[4] = {0, 0, 1, 1};
    device->ClearRenderTargetView(rtvs[0], blue);
    device->ClearRenderTargetView(rtvs[1], blue);
    kit.SetColor(0, 1.0f, 0.0f, 0.0f, 0.5f);
    kit.SetColor(1, 1.0f, 1.0f, 1.0f, 0.5f);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    const Image a = Read(device, t().backBuffer.Get());
    // Half of 255 is 127.5, so the tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(128, a.At(5, 5)[0], 1);
    EXPECT_NEAR(127, a.At(5, 5)[2], 1);
    const Image b = Read(device, second.texture.Get());
    EXPECT_EQ(Pack(0, 255, 255, 255), Rgba(b, 5, 5)) << "target 1: no blending, green only";
}

TEST_F(BlendTest, BlendFactorAndItsDefault) {
    D3D10_BLEND_DESC d = AlphaBlend(TRUE, D3D10_COLOR_WRITE_ENABLE_ALL);
    d.SrcBlend = D3D10_BLEND_BLEND_FACTOR;
    // With a zero destination factor the result is just colour times blend factor, so no clear is
    // needed: white gives 0.25 as 64 and 0.75 as 191.
    d.DestBlend = D3D10_BLEND_ZERO;
    com::Ptr<ID3D10BlendState> s;
    ASSERT_EQ(S_OK, device->CreateBlendState(&d, s.ReleaseAndGetAddressOf()));
    kit.SetColor(0, 1, 1, 1, 1);
    const float factor[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    device->OMSetBlendState(s.Get(), factor, 0xffffffffu);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    Image image = Read(device, t().backBuffer.Get());
    EXPECT_NEAR(64, image.At(1, 1)[0], 1);
    EXPECT_NEAR(191, image.At(1, 1)[2], 1);
    device->OMSetBlendState(s.Get(), nullptr, 0xffffffffu);  // a null factor is (1, 1, 1, 1)
    kit.Draw(device, Quad(-1, -1, 1, 1));
    image = Read(device, t().backBuffer.Get());
    EXPECT_EQ(255, image.At(1, 1)[0]);
    FLOAT got[4] = {};
    UINT mask = 0;
    com::Ptr<ID3D10BlendState> bound;
    // The getter adds a reference to the state it returns, which the smart pointer releases.
    device->OMGetBlendState(bound.ReleaseAndGetAddressOf(), got, &mask);
    EXPECT_EQ(s.Get(), bound.Get());
    EXPECT_EQ(1.0f, got[0]);
    EXPECT_EQ(0xffffffffu, mask);
}

TEST_F(BlendTest, ColourFactorsAreRejectedForAlpha) {
    D3D10_BLEND_DESC d = AlphaBlend(TRUE, D3D10_COLOR_WRITE_ENABLE_ALL);
    d.SrcBlendAlpha = D3D10_BLEND_SRC_COLOR;
    com::Ptr<ID3D10BlendState> s;
    EXPECT_EQ(E_INVALIDARG, device->CreateBlendState(&d, s.ReleaseAndGetAddressOf()));
    // Starts again from a valid description so that the mask is the only fault: 16 is the first
    // bit above the four channel bits, whose sum is 15.
    d = AlphaBlend(TRUE, 16);
    EXPECT_EQ(E_INVALIDARG, device->CreateBlendState(&d, s.ReleaseAndGetAddressOf()));
}

}  // namespace
}  // namespace d3d10_test
