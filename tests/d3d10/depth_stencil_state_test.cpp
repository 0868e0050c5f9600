// Depth and stencil: the default LESS test, INCR_SAT saturation, EQUAL against the reference,
// back faces under NEVER, and D24S8 read-back through a staging copy.
#include <gtest/gtest.h>

#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

// Draws quads into the back buffer and a D24S8 texture and reads pixels back on the CPU, to check
// which fragments pass the depth and stencil tests and what they leave behind. The fixture binds
// both targets and clears them to black, depth 1.0 and stencil 0, so drawing tests start from
// known contents. Apart from the one for the default state, those tests bind states built by a
// helper, draw, then compare colour and stencil. The last two tests draw nothing: they check how
// state objects are shared and when creation is refused.
constexpr std::uint32_t kGreen = Pack(0, 255, 0, 255);
constexpr std::uint32_t kBlack = Pack(0, 0, 0, 0);

// Both failure ops are fixed to KEEP, so a stencil value that changed means the fragment passed
// the stencil test and, where depth is enabled, the depth test too.
D3D10_DEPTH_STENCILOP_DESC Face(D3D10_STENCIL_OP pass, D3D10_COMPARISON_FUNC func) {
    return {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, pass, func};
}

class DepthStencilTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ds = MakeTarget(device, 64, 64, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D10_BIND_DEPTH_STENCIL);
        ASSERT_TRUE(ds.dsv);
        kit.Init(device, ColorPS());
        ID3D10RenderTargetView* rtv = t().backBufferRTV.Get();
        device->OMSetRenderTargets(1, &rtv, ds.dsv.Get());
        const float black[4] = {0, 0, 0, 0};
        device->ClearRenderTargetView(rtv, black);
        device->ClearDepthStencilView(ds.dsv.Get(), D3D10_CLEAR_DEPTH | D3D10_CLEAR_STENCIL, 1.0f, 0);
    }

    // Depth is off unless asked for, so by default the stencil test alone decides what is drawn
    // and no depth is written. The check is EXPECT because ASSERT needs a function that returns
    // void.
    com::Ptr<ID3D10DepthStencilState> Stencil(D3D10_DEPTH_STENCILOP_DESC front, D3D10_DEPTH_STENCILOP_DESC back, BOOL depth = FALSE) {
        D3D10_DEPTH_STENCIL_DESC d{depth, D3D10_DEPTH_WRITE_MASK_ALL, D3D10_COMPARISON_LESS, TRUE, 0xff, 0xff, front, back};
        com::Ptr<ID3D10DepthStencilState> s;
        EXPECT_EQ(S_OK, device->CreateDepthStencilState(&d, s.ReleaseAndGetAddressOf()));
        return s;
    }

    // Stencil of one pixel, from a staging copy of the D24S8 texture.
    std::uint32_t StencilAt(UINT x, UINT y) { return Rgba(Read(device, ds.texture.Get()), x, y) >> 24; }

    Target ds;
    DrawKit kit;
};

TEST_F(DepthStencilTest, DefaultStateIsDepthLessWithWrites) {
    struct Step {
        float z;
        float g;  // colour drawn; the survivor's green is checked
        float expected;
    };
    // 0.5 passes against 1.0; 0.7 fails; 0.5 again fails (LESS, not LESS_EQUAL); 0.3 passes.
    const Step steps[] = {{0.5f, 0.2f, 0.2f}, {0.7f, 0.4f, 0.2f}, {0.5f, 0.6f, 0.2f}, {0.3f, 1.0f, 1.0f}};
    // Nothing is cleared between steps, so each draw meets the depth and colour left by the ones
    // before, and the order matters. A failed step leaves the older green: after z 0.7 the pixel
    // still holds 0.2 * 255 = 51.
    for (const Step& s : steps) {
        kit.SetColor(0, 0, s.g, 0, 1);
        kit.Draw(device, Quad(-1, -1, 1, 1, s.z));
        const Image image = Read(device, t().backBuffer.Get());
        EXPECT_NEAR(s.expected * 255, image.At(10, 10)[1], 1) << "z " << s.z;
    }
    const std::uint32_t word = Rgba(Read(device, ds.texture.Get()), 10, 10);
    // Depth sits in the low 24 bits, where 16777215 stands for 1.0. Finding 0.3 shows that the
    // last passing draw wrote its depth as well as its colour.
    const float depth = static_cast<float>(word & 0xffffff) / 16777215.0f;
    EXPECT_NEAR(0.3f, depth, 1e-5f);
}

TEST_F(DepthStencilTest, IncrSatSaturatesAt255) {
    // Depth stays off here: with it on, the second draw at the same depth would fail LESS and take
    // the KEEP op, and the count would stop at 1.
    com::Ptr<ID3D10DepthStencilState> mark = Stencil(Face(D3D10_STENCIL_OP_INCR_SAT, D3D10_COMPARISON_ALWAYS), Face(D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_NEVER));
    device->OMSetDepthStencilState(mark.Get(), 0);
    const std::vector<Vertex> left = Quad(-1, -1, 0, 1);
    D3D10_BUFFER_DESC bd{static_cast<UINT>(left.size() * sizeof(Vertex)), D3D10_USAGE_IMMUTABLE, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    D3D10_SUBRESOURCE_DATA init{left.data(), 0, 0};
    com::Ptr<ID3D10Buffer> vb;
    ASSERT_EQ(S_OK, device->CreateBuffer(&bd, &init, vb.ReleaseAndGetAddressOf()));
    ID3D10Buffer* b = vb.Get();
    const UINT stride = sizeof(Vertex), offset = 0;
    // The test sets only the vertex buffer; the bare Draw calls below rely on the shaders, layout
    // and topology that SetUp left bound.
    device->IASetVertexBuffers(0, 1, &b, &stride, &offset);
    // 300 goes past the 8-bit range: saturation holds at 255, while a wrapping increment would end
    // at 300 - 256 = 44.
    for (int i = 0; i < 300; ++i) device->Draw(4, 0);
    EXPECT_EQ(255u, StencilAt(5, 5));
    EXPECT_EQ(0u, StencilAt(60, 5));

    // Reading it back through the stencil test: EQUAL 255 passes on the left only.
    kit.SetColor(0, 0, 1, 0, 1);
    // 254 has to come before 255: colour is not cleared between passes, so green from the passing
    // reference would still be there when the failing one is checked. KEEP leaves the stencil at
    // 255 for both.
    for (UINT ref : {254u, 255u}) {
        com::Ptr<ID3D10DepthStencilState> equal = Stencil(Face(D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_EQUAL), Face(D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_NEVER));
        device->OMSetDepthStencilState(equal.Get(), ref);
        kit.Draw(device, Quad(-1, -1, 1, 1));
        const Image image = Read(device, t().backBuffer.Get());
        EXPECT_EQ(ref == 255 ? kGreen : kBlack, Rgba(image, 5, 5)) << "ref " << ref;
        EXPECT_EQ(kBlack, Rgba(image, 60, 5)) << "ref " << ref;
    }
}

TEST_F(DepthStencilTest, EqualPassesOnlyWhereStencilMatchesReference) {
    // Left half gets stencil 1 (REPLACE with ref 1); then EQUAL 0 must draw only the right half.
    com::Ptr<ID3D10DepthStencilState> replace = Stencil(Face(D3D10_STENCIL_OP_REPLACE, D3D10_COMPARISON_ALWAYS), Face(D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_NEVER));
    device->OMSetDepthStencilState(replace.Get(), 1);
    // The marking draw writes colour too, so it uses the clear value; the left half can then be
    // compared with kBlack below.
    kit.SetColor(0, 0, 0, 0, 0);
    kit.Draw(device, Quad(-1, -1, 0, 1));
    // Depth is on here without affecting the result: the marking draw ran with depth disabled and
    // wrote none, so this quad passes LESS against 1.0 everywhere.
    com::Ptr<ID3D10DepthStencilState> equal = Stencil(Face(D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_EQUAL), Face(D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_NEVER), TRUE);
    device->OMSetDepthStencilState(equal.Get(), 0);
    kit.SetColor(0, 0, 1, 0, 1);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    const Image image = Read(device, t().backBuffer.Get());
    EXPECT_EQ(kBlack, Rgba(image, 5, 30));
    EXPECT_EQ(kGreen, Rgba(image, 60, 30));
    EXPECT_EQ(1u, StencilAt(5, 30));
    EXPECT_EQ(0u, StencilAt(60, 30));
}

TEST_F(DepthStencilTest, BackFacesFollowTheBackFaceOps) {
    // The default CULL_BACK would drop the quad before the stencil test. FrontCounterClockwise is
    // FALSE, so counter-clockwise triangles count as back-facing.
    D3D10_RASTERIZER_DESC rd{D3D10_FILL_SOLID, D3D10_CULL_NONE, FALSE, 0, 0, 0, TRUE, FALSE, FALSE, FALSE};
    com::Ptr<ID3D10RasterizerState> noCull;
    ASSERT_EQ(S_OK, device->CreateRasterizerState(&rd, noCull.ReleaseAndGetAddressOf()));
    device->RSSetState(noCull.Get());
    // A counter-clockwise (back-facing) full-screen quad: the strip with its rows swapped.
    std::vector<Vertex> back = Quad(-1, -1, 1, 1);
    std::swap(back[0], back[2]);
    std::swap(back[1], back[3]);
    kit.SetColor(0, 0, 1, 0, 1);

    struct Case {
        D3D10_COMPARISON_FUNC backFunc;
        std::uint32_t color;
        std::uint32_t stencil;
    };
    const Case cases[] = {{D3D10_COMPARISON_NEVER, kBlack, 0}, {D3D10_COMPARISON_ALWAYS, kGreen, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backFunc);
        const float black[4] = {0, 0, 0, 0};
        device->ClearRenderTargetView(t().backBufferRTV.Get(), black);
        device->ClearDepthStencilView(ds.dsv.Get(), D3D10_CLEAR_DEPTH | D3D10_CLEAR_STENCIL, 1.0f, 0);
        // The front face increments under ALWAYS in both cases, so if the quad were tested by the
        // front-face settings, the NEVER case would give green and stencil 1 instead of black and
        // 0.
        com::Ptr<ID3D10DepthStencilState> s = Stencil(Face(D3D10_STENCIL_OP_INCR_SAT, D3D10_COMPARISON_ALWAYS), Face(D3D10_STENCIL_OP_INCR_SAT, c.backFunc), TRUE);
        device->OMSetDepthStencilState(s.Get(), 0);
        kit.Draw(device, back);
        EXPECT_EQ(c.color, Rgba(Read(device, t().backBuffer.Get()), 20, 20));
        EXPECT_EQ(c.stencil, StencilAt(20, 20));
        const std::uint32_t depthBits = Rgba(Read(device, ds.texture.Get()), 20, 20) & 0xffffff;
        // Depth is written only when the stencil test passes.
        if (c.stencil) {
            EXPECT_NEAR(0.5, depthBits / 16777215.0, 1e-5);
        } else {
            EXPECT_EQ(0xffffffu, depthBits);
        }
    }
}

TEST_F(DepthStencilTest, StagingDepthStencilUploadsInDxgiOrder) {
    // Depth 0.25 (low 24 bits), stencil 0x5a (high 8) written on the CPU, copied up and back.
    const std::uint32_t word = (0x5au << 24) | 0x400000u;
    std::vector<std::uint32_t> words(64 * 64, word);
    D3D10_TEXTURE2D_DESC sd{64, 64, 1, 1, DXGI_FORMAT_D24_UNORM_S8_UINT, {1, 0}, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_WRITE, 0};
    D3D10_SUBRESOURCE_DATA init{words.data(), 64 * 4, 0};
    com::Ptr<ID3D10Texture2D> upload;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&sd, &init, upload.ReleaseAndGetAddressOf()));
    device->CopyResource(ds.texture.Get(), upload.Get());
    EXPECT_EQ(word, Rgba(Read(device, ds.texture.Get()), 33, 17));
    // The GPU sees that stencil: EQUAL 0x5a passes.
    com::Ptr<ID3D10DepthStencilState> equal = Stencil(Face(D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_EQUAL), Face(D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_NEVER));
    // This state has depth off, which matters: the uploaded depth is 0.25, and a quad at the
    // default 0.5 would fail LESS against it.
    device->OMSetDepthStencilState(equal.Get(), 0x5a);
    kit.SetColor(0, 0, 1, 0, 1);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    EXPECT_EQ(kGreen, Rgba(Read(device, t().backBuffer.Get()), 33, 17));
}

TEST_F(DepthStencilTest, EqualDescriptionsShareOneObject) {
    D3D10_DEPTH_STENCIL_DESC d{TRUE, D3D10_DEPTH_WRITE_MASK_ALL, D3D10_COMPARISON_LESS, TRUE, 0xff, 0xff,
                               Face(D3D10_STENCIL_OP_INCR_SAT, D3D10_COMPARISON_ALWAYS), Face(D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_NEVER)};
    ID3D10DepthStencilState* a = nullptr;
    ID3D10DepthStencilState* b = nullptr;
    ASSERT_EQ(S_OK, device->CreateDepthStencilState(&d, &a));
    ASSERT_EQ(S_OK, device->CreateDepthStencilState(&d, &b));
    EXPECT_EQ(a, b);
    // The second creation returned the same object with one more reference, so releasing b leaves
    // a's. Raw pointers are used so that the test controls and reads each count itself.
    EXPECT_EQ(1u, b->Release());
    d.FrontFace.StencilFunc = D3D10_COMPARISON_EQUAL;
    ASSERT_EQ(S_OK, device->CreateDepthStencilState(&d, &b));
    EXPECT_NE(a, b);
    EXPECT_EQ(0u, b->Release());
    EXPECT_EQ(0u, a->Release());
    // The cache let go of both: creating again gives a live object (ASan would catch a stale one).
    ASSERT_EQ(S_OK, device->CreateDepthStencilState(&d, &a));
    D3D10_DEPTH_STENCIL_DESC back{};
    a->GetDesc(&back);
    EXPECT_EQ(D3D10_COMPARISON_EQUAL, back.FrontFace.StencilFunc);
    EXPECT_EQ(0u, a->Release());
}

TEST_F(DepthStencilTest, InvalidDescriptionsAreRejected) {
    D3D10_DEPTH_STENCIL_DESC good{TRUE, D3D10_DEPTH_WRITE_MASK_ALL, D3D10_COMPARISON_LESS, TRUE, 0xff, 0xff,
                                  Face(D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_ALWAYS), Face(D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_ALWAYS)};
    // Each copy breaks one field of a valid description, so a rejection can be put down to that
    // field. The values lie just outside the enums: comparison functions and stencil ops run from
    // 1 to 8, write masks are 0 or 1.
    D3D10_DEPTH_STENCIL_DESC cases[4] = {good, good, good, good};
    cases[0].DepthFunc = static_cast<D3D10_COMPARISON_FUNC>(0);
    cases[1].DepthWriteMask = static_cast<D3D10_DEPTH_WRITE_MASK>(2);
    cases[2].FrontFace.StencilPassOp = static_cast<D3D10_STENCIL_OP>(9);
    cases[3].BackFace.StencilFunc = static_cast<D3D10_COMPARISON_FUNC>(9);
    for (const D3D10_DEPTH_STENCIL_DESC& d : cases) {
        com::Ptr<ID3D10DepthStencilState> s;
        EXPECT_EQ(E_INVALIDARG, device->CreateDepthStencilState(&d, s.ReleaseAndGetAddressOf()));
        EXPECT_FALSE(s);
    }
}

}  // namespace
}  // namespace d3d10_test
