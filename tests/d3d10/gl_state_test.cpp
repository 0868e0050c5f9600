// The GL shadow: a draw with nothing changed makes no GL state call, and a change costs only the
// calls for what changed.
#include <gtest/gtest.h>

#include "platform/d3d10/device.h"
#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

class GlStateTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        gl = &dynamic_cast<d3d10::Device*>(device)->Gl();
        kit.Init(device, ColorPS());
        const std::vector<Vertex> q = Quad(-1, -1, 1, 1);
        D3D10_BUFFER_DESC bd{static_cast<UINT>(q.size() * sizeof(Vertex)), D3D10_USAGE_IMMUTABLE, D3D10_BIND_VERTEX_BUFFER, 0, 0};
        D3D10_SUBRESOURCE_DATA init{q.data(), 0, 0};
        ASSERT_EQ(S_OK, device->CreateBuffer(&bd, &init, vb.ReleaseAndGetAddressOf()));
        ID3D10Buffer* b = vb.Get();
        const UINT stride = sizeof(Vertex), offset = 0;
        device->IASetVertexBuffers(0, 1, &b, &stride, &offset);
    }

    // GL state calls made by `f`.
    template <class F>
    std::uint64_t CallsOf(F f) {
        const std::uint64_t before = gl->GlCalls();
        f();
        return gl->GlCalls() - before;
    }

    com::Ptr<ID3D10DepthStencilState> Stencil(D3D10_COMPARISON_FUNC front) {
        D3D10_DEPTH_STENCIL_DESC d{TRUE, D3D10_DEPTH_WRITE_MASK_ALL, D3D10_COMPARISON_LESS, TRUE, 0xff, 0xff,
                                   {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_INCR_SAT, front},
                                   {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_NEVER}};
        com::Ptr<ID3D10DepthStencilState> s;
        EXPECT_EQ(S_OK, device->CreateDepthStencilState(&d, s.ReleaseAndGetAddressOf()));
        return s;
    }

    d3d10::GlStateCache* gl = nullptr;
    DrawKit kit;
    com::Ptr<ID3D10Buffer> vb;
};

TEST_F(GlStateTest, RepeatedDrawsMakeNoStateCalls) {
    EXPECT_GT(CallsOf([&] { device->Draw(4, 0); }), 0u) << "the first draw sets everything up";
    EXPECT_EQ(0u, CallsOf([&] { device->Draw(4, 0); }));
    // Setting what is already set marks state dirty but still costs nothing in GL.
    ID3D10RenderTargetView* rtv = t().backBufferRTV.Get();
    EXPECT_EQ(0u, CallsOf([&] {
        device->OMSetRenderTargets(1, &rtv, nullptr);
        device->OMSetBlendState(nullptr, nullptr, 0xffffffffu);
        device->OMSetDepthStencilState(nullptr, 0);
        device->RSSetState(nullptr);
        const D3D10_VIEWPORT vp{0, 0, 64, 64, 0, 1};
        device->RSSetViewports(1, &vp);
        device->Draw(4, 0);
    }));
}

TEST_F(GlStateTest, ChangesCostOnlyWhatChanged) {
    com::Ptr<ID3D10DepthStencilState> always = Stencil(D3D10_COMPARISON_ALWAYS);
    com::Ptr<ID3D10DepthStencilState> equal = Stencil(D3D10_COMPARISON_EQUAL);
    device->OMSetDepthStencilState(always.Get(), 0);
    device->Draw(4, 0);
    // A new reference: one glStencilFuncSeparate per face.
    EXPECT_EQ(2u, CallsOf([&] {
        device->OMSetDepthStencilState(always.Get(), 1);
        device->Draw(4, 0);
    }));
    // Another front function with the same reference: only the front face's function.
    EXPECT_EQ(1u, CallsOf([&] {
        device->OMSetDepthStencilState(equal.Get(), 1);
        device->Draw(4, 0);
    }));
    // A clear opens the colour mask and scissor only where they are not open already.
    const float black[4] = {0, 0, 0, 0};
    EXPECT_EQ(0u, CallsOf([&] { device->ClearRenderTargetView(t().backBufferRTV.Get(), black); }));
}

}  // namespace
}  // namespace d3d10_test
