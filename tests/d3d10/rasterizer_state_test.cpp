// Rasterizer: orientation of clip space on the target, winding and culling, scissor, depth clip.
#include <gtest/gtest.h>

#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

// Draws flat red or blue shapes into the back buffer under different rasterizer states and judges
// each state by single pixels read back. SetUp prepares the shared draw kit, a red colour and a
// cleared target, and State builds the state objects that vary in culling, front face, depth clip
// or scissor. A test binds a state, draws, then compares a pixel inside the shape and, where it
// matters, some just outside. The binding must come before the draw, and a target that is drawn to
// twice is cleared in between when the old colour could hide the result.
constexpr std::uint32_t kRed = Pack(255, 0, 0, 255);
constexpr std::uint32_t kClear = Pack(0, 0, 0, 0);

class RasterizerTest : public DeviceTest {
protected:
    // The base SetUp must run first because it provides the device used here. The triangle list
    // suits the three-vertex shapes below; tests that draw a Quad switch to a strip themselves.
    void SetUp() override {
        DeviceTest::SetUp();
        kit.Init(device, ColorPS());
        kit.SetColor(0, 1, 0, 0, 1);
        const float black[4] = {0, 0, 0, 0};
        device->ClearRenderTargetView(t().backBufferRTV.Get(), black);
        device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    }

    // The defaults keep depth clip on and scissor off, so a test names only what it changes. Depth
    // bias stays zero here, which is why the bias test fills in its own description.
    com::Ptr<ID3D10RasterizerState> State(D3D10_CULL_MODE cull, BOOL frontCcw, BOOL depthClip = TRUE, BOOL scissor = FALSE) {
        D3D10_RASTERIZER_DESC d{D3D10_FILL_SOLID, cull, frontCcw, 0, 0.0f, 0.0f, depthClip, scissor, FALSE, FALSE};
        com::Ptr<ID3D10RasterizerState> s;
        EXPECT_EQ(S_OK, device->CreateRasterizerState(&d, s.ReleaseAndGetAddressOf()));
        return s;
    }

    DrawKit kit;
};

// Top-left corner triangle of clip space: (-1, 1), (0, 1), (-1, 0) is clockwise on screen.
const std::vector<Vertex> kClockwise = {{-1, 1, 0.5f, 1, 0, 0}, {0, 1, 0.5f, 1, 0, 0}, {-1, 0, 0.5f, 1, 0, 0}};
// Swapping the last two vertices reverses the winding but covers the same pixels, so one sample
// point serves both orders.
const std::vector<Vertex> kCounterClockwise = {kClockwise[0], kClockwise[2], kClockwise[1]};

// On the 64 x 64 target, clip x 0 lands on column 32 and clip y 0 on row 32, so the triangle fills
// the corner above the line from (32, 0) to (0, 32). A vertical flip would turn (2, 61) red
// instead of (2, 2).
TEST_F(RasterizerTest, TopLeftOfClipSpaceIsTopLeftOfTarget) {
    kit.Draw(device, kClockwise);
    const Image image = Read(device, t().backBuffer.Get());
    EXPECT_EQ(kRed, Rgba(image, 2, 2));
    EXPECT_EQ(kClear, Rgba(image, 2, 61));   // bottom-left
    EXPECT_EQ(kClear, Rgba(image, 61, 2));   // top-right
    EXPECT_EQ(kClear, Rgba(image, 40, 40));  // beyond the diagonal
}

TEST_F(RasterizerTest, WindingAndCulling) {
    struct Case {
        const char* name;
        bool useDefault;  // null state: cull back, clockwise front
        D3D10_CULL_MODE cull;
        BOOL frontCcw;
        bool clockwiseDrawn;
        bool counterClockwiseDrawn;
    };
    const Case cases[] = {
        {"default state", true, D3D10_CULL_BACK, FALSE, true, false},
        {"cull back, cw front", false, D3D10_CULL_BACK, FALSE, true, false},
        {"cull back, ccw front", false, D3D10_CULL_BACK, TRUE, false, true},
        {"cull front", false, D3D10_CULL_FRONT, FALSE, false, true},
        {"cull none", false, D3D10_CULL_NONE, FALSE, true, true},
    };
    const float black[4] = {0, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        com::Ptr<ID3D10RasterizerState> s;
        // For the default row s stays null, and RSSetState(null) selects the built-in state; that
        // row's cull and front values are not used.
        if (!c.useDefault) s = State(c.cull, c.frontCcw);
        device->RSSetState(s.Get());
        for (bool clockwise : {true, false}) {
            // Without this clear, red from the clockwise draw would remain and a culled
            // counter-clockwise triangle would look drawn.
            device->ClearRenderTargetView(t().backBufferRTV.Get(), black);
            kit.Draw(device, clockwise ? kClockwise : kCounterClockwise);
            const Image image = Read(device, t().backBuffer.Get());
            const bool expected = clockwise ? c.clockwiseDrawn : c.counterClockwiseDrawn;
            EXPECT_EQ(expected ? kRed : kClear, Rgba(image, 2, 2)) << (clockwise ? "clockwise" : "counter-clockwise");
        }
    }
}

TEST_F(RasterizerTest, ScissorAppliesOnlyWhenEnabled) {
    // Right and bottom are exclusive: the rectangle holds columns 8 to 15 and rows 4 to 11. So
    // (15, 11) is the last pixel drawn, while (16, 11) and (8, 12) are the first ones cut off.
    const D3D10_RECT rect{8, 4, 16, 12};
    device->RSSetScissorRects(1, &rect);
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    EXPECT_EQ(kRed, Rgba(Read(device, t().backBuffer.Get()), 40, 40)) << "scissor is off by default";

    const float black[4] = {0, 0, 0, 0};
    device->ClearRenderTargetView(t().backBufferRTV.Get(), black);
    com::Ptr<ID3D10RasterizerState> s = State(D3D10_CULL_BACK, FALSE, TRUE, TRUE);
    device->RSSetState(s.Get());
    kit.Draw(device, Quad(-1, -1, 1, 1));
    const Image image = Read(device, t().backBuffer.Get());
    EXPECT_EQ(kRed, Rgba(image, 8, 4));
    EXPECT_EQ(kRed, Rgba(image, 15, 11));
    EXPECT_EQ(kClear, Rgba(image, 16, 11));
    EXPECT_EQ(kClear, Rgba(image, 8, 12));
    EXPECT_EQ(kClear, Rgba(image, 7, 3));
}

TEST_F(RasterizerTest, DepthClipDiscardsBeyondFarPlaneUnlessDisabled) {
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    // Depth 1.5 lies beyond the far plane at 1, so the whole quad is clipped away until a state
    // with depth clip off is bound.
    const std::vector<Vertex> farQuad = Quad(-1, -1, 1, 1, 1.5f);
    kit.Draw(device, farQuad);
    EXPECT_EQ(kClear, Rgba(Read(device, t().backBuffer.Get()), 30, 30));
    com::Ptr<ID3D10RasterizerState> s = State(D3D10_CULL_BACK, FALSE, FALSE);
    device->RSSetState(s.Get());
    kit.Draw(device, farQuad);
    EXPECT_EQ(kRed, Rgba(Read(device, t().backBuffer.Get()), 30, 30));
}

TEST_F(RasterizerTest, NegativeDepthBiasWinsTheDepthTie) {
    Target ds = MakeTarget(device, 64, 64, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D10_BIND_DEPTH_STENCIL);
    ID3D10RenderTargetView* rtv = t().backBufferRTV.Get();
    device->OMSetRenderTargets(1, &rtv, ds.dsv.Get());
    device->ClearDepthStencilView(ds.dsv.Get(), D3D10_CLEAR_DEPTH, 1.0f, 0);
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    kit.Draw(device, Quad(-1, -1, 1, 1));  // red at z 0.5
    kit.SetColor(0, 0, 0, 1, 1);
    kit.Draw(device, Quad(-1, -1, 1, 1));  // same depth: LESS fails
    EXPECT_EQ(kRed, Rgba(Read(device, t().backBuffer.Get()), 30, 30));
    // A bias of -16 counts in the smallest steps of the depth format. With 24 bits that is about
    // 16 / 2^24, or 0.000001, which moves 0.5 just far enough forward for LESS to pass and the
    // blue quad to show.
    D3D10_RASTERIZER_DESC d{D3D10_FILL_SOLID, D3D10_CULL_BACK, FALSE, -16, 0.0f, 0.0f, TRUE, FALSE, FALSE, FALSE};
    com::Ptr<ID3D10RasterizerState> biased;
    ASSERT_EQ(S_OK, device->CreateRasterizerState(&d, biased.ReleaseAndGetAddressOf()));
    device->RSSetState(biased.Get());
    kit.Draw(device, Quad(-1, -1, 1, 1));
    EXPECT_EQ(Pack(0, 0, 255, 255), Rgba(Read(device, t().backBuffer.Get()), 30, 30));
}

TEST_F(RasterizerTest, InvalidDescriptionsAreRejected) {
    // Fill modes start at 2 and cull modes at 1, so the values 1 and 0 are outside their enums.
    // The fill mode is made valid before the second call so that only the cull mode can cause that
    // rejection.
    D3D10_RASTERIZER_DESC d{static_cast<D3D10_FILL_MODE>(1), D3D10_CULL_BACK, FALSE, 0, 0, 0, TRUE, FALSE, FALSE, FALSE};
    com::Ptr<ID3D10RasterizerState> s;
    EXPECT_EQ(E_INVALIDARG, device->CreateRasterizerState(&d, s.ReleaseAndGetAddressOf()));
    d.FillMode = D3D10_FILL_SOLID;
    d.CullMode = static_cast<D3D10_CULL_MODE>(0);
    EXPECT_EQ(E_INVALIDARG, device->CreateRasterizerState(&d, s.ReleaseAndGetAddressOf()));
}

}  // namespace
}  // namespace d3d10_test
