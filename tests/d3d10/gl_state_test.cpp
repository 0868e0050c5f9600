// The GL shadow: a draw with nothing changed makes no GL state call, and a change costs only the
// calls for what changed.
#include <gtest/gtest.h>

#include <functional>

#include "platform/d3d10/device.h"
#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

// Counts the GL state calls made around draws and binds and compares each count with what really
// changed. SetUp leaves the kit's shaders, a four-vertex quad and a pointer to the device's state
// cache ready, so a test can issue Draw(4, 0) at once. CallsOf brackets a piece of work with two
// readings of the cache's counter, which keeps the cost of set-up out of the results. The later
// tests turn to object lifetime: a name the cache has been told to forget must be bound again, and
// a framebuffer must go when a texture attached to it is released.
class GlStateTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        gl = &dynamic_cast<d3d10::Device*>(device)->Gl();
        kit.Init(device, ColorPS());
        const std::vector<Vertex> q = Quad(-1, -1, 1, 1);
        // An immutable buffer can only be filled at creation, so the vertices go in through init
        // here and the tests never write them again.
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
        // Only the difference matters: a counter that reads 120 before f and 122 after it gives 2,
        // whatever earlier tests or set-up added.
        const std::uint64_t before = gl->GlCalls();
        f();
        return gl->GlCalls() - before;
    }

    // Two states made here differ only in the front face's function, so swapping them isolates
    // that one setting. The back face stays at NEVER, which neither caller passes for the front,
    // so the two faces keep separate functions.
    com::Ptr<ID3D10DepthStencilState> Stencil(D3D10_COMPARISON_FUNC front) {
        D3D10_DEPTH_STENCIL_DESC d{TRUE, D3D10_DEPTH_WRITE_MASK_ALL, D3D10_COMPARISON_LESS, TRUE, 0xff, 0xff,
                                   {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_INCR_SAT, front},
                                   {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_NEVER}};
        com::Ptr<ID3D10DepthStencilState> s;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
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
        // The zero count holds only while these values equal the viewport already in force;
        // another size would be a real change and cost a call.
        const D3D10_VIEWPORT vp{0, 0, 64, 64, 0, 1};
        device->RSSetViewports(1, &vp);
        device->Draw(4, 0);
    }));
}

TEST_F(GlStateTest, ChangesCostOnlyWhatChanged) {
    com::Ptr<ID3D10DepthStencilState> always = Stencil(D3D10_COMPARISON_ALWAYS);
    com::Ptr<ID3D10DepthStencilState> equal = Stencil(D3D10_COMPARISON_EQUAL);
    device->OMSetDepthStencilState(always.Get(), 0);
    // This draw applies the whole stencil state with reference 0 before counting starts, so the
    // next count sees only the step from reference 0 to 1.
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

// A name GL deleted may come back for a new object; whatever the shadow remembered under it must
// not make the new object's first bind look redundant.
TEST_F(GlStateTest, AForgottenNameIsBoundAgain) {
    GLuint texture = 0, sampler = 0, buffer = 0, fbo = 0, vao = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGBA8, 4, 4);
    glCreateSamplers(1, &sampler);
    glCreateBuffers(1, &buffer);
    glNamedBufferStorage(buffer, 256, nullptr, 0);
    glCreateFramebuffers(1, &fbo);
    glCreateVertexArrays(1, &vao);
    d3d10::Device& owner = *dynamic_cast<d3d10::Device*>(device);

    struct Case {
        const char* name;
        // Forgetting clears what is remembered about the name but leaves the GL object alive,
        // which is why bind can use the same name again afterwards.
        std::function<void()> bind, forget;
    };
    const Case cases[] = {
        {"texture", [&] { gl->BindTexture(5, texture); }, [&] { owner.ForgetTexture(texture); }},
        {"sampler", [&] { gl->BindSampler(5, sampler); }, [&] { owner.ForgetSampler(sampler); }},
        {"uniform buffer", [&] { gl->BindUniformBuffer(3, buffer, 0, 256); }, [&] { gl->ForgetBuffer(buffer); }},
        {"framebuffer", [&] { gl->BindDrawFramebuffer(fbo); }, [&] { gl->ForgetFramebuffer(fbo); }},
        {"vertex array", [&] { gl->BindVertexArray(vao); }, [&] { owner.ForgetVertexArray(vao); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This first bind is not counted, since its cost depends on what was bound before. It
        // fixes the starting point for the two counts that follow: 0 while the name is remembered,
        // 1 after it is forgotten.
        c.bind();
        EXPECT_EQ(0u, CallsOf(c.bind)) << "bound already";
        c.forget();
        EXPECT_EQ(1u, CallsOf(c.bind));
    }
    // The last bind of each case put its name back into the shadow, so all of them are forgotten
    // once more before the glDelete calls free the names for reuse.
    for (const Case& c : cases) c.forget();
    device->ClearState();
    glDeleteTextures(1, &texture);
    glDeleteSamplers(1, &sampler);
    glDeleteBuffers(1, &buffer);
    glDeleteFramebuffers(1, &fbo);
    glDeleteVertexArrays(1, &vao);
}

TEST_F(GlStateTest, AReleasedTexturesFramebuffersAreDeleted) {
    const auto make = [&](DXGI_FORMAT format, UINT bind) {
        D3D10_TEXTURE2D_DESC d{64, 64, 1, 1, format, {1, 0}, D3D10_USAGE_DEFAULT, bind, 0, 0};
        com::Ptr<ID3D10Texture2D> texture;
        EXPECT_EQ(S_OK, device->CreateTexture2D(&d, nullptr, texture.ReleaseAndGetAddressOf()));
        return texture;
    };
    com::Ptr<ID3D10Texture2D> colour = make(DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET);
    com::Ptr<ID3D10Texture2D> depth = make(DXGI_FORMAT_D24_UNORM_S8_UINT, D3D10_BIND_DEPTH_STENCIL);
    com::Ptr<ID3D10RenderTargetView> rtv;
    ASSERT_EQ(S_OK, device->CreateRenderTargetView(colour.Get(), nullptr, rtv.ReleaseAndGetAddressOf()));
    com::Ptr<ID3D10DepthStencilView> dsv;
    ASSERT_EQ(S_OK, device->CreateDepthStencilView(depth.Get(), nullptr, dsv.ReleaseAndGetAddressOf()));

    // Draws into colour + depth and into the colour alone: two framebuffers.
    ID3D10RenderTargetView* target = rtv.Get();
    device->OMSetRenderTargets(1, &target, dsv.Get());
    device->Draw(4, 0);
    // The name is read after the draw, once the targets set above are in use, and kept so that GL
    // can be asked about it after the textures are gone.
    const GLuint withDepth = gl->DrawFramebuffer();
    device->OMSetRenderTargets(1, &target, nullptr);
    device->Draw(4, 0);
    const GLuint colourOnly = gl->DrawFramebuffer();
    ASSERT_NE(withDepth, colourOnly);
    ASSERT_TRUE(glIsFramebuffer(withDepth));
    ASSERT_TRUE(glIsFramebuffer(colourOnly));

    // A view holds a reference to its texture, so both must be dropped. The depth view is already
    // unbound, because the second OMSetRenderTargets passed null for it.
    dsv.Reset();
    depth.Reset();
    EXPECT_FALSE(glIsFramebuffer(withDepth)) << "the depth texture's framebuffer outlived it";
    EXPECT_TRUE(glIsFramebuffer(colourOnly));
    ID3D10RenderTargetView* back = t().backBufferRTV.Get();
    // The colour view is still bound at this point. Binding the back buffer instead takes it out
    // of the pipeline, so that the two resets below can release the texture.
    device->OMSetRenderTargets(1, &back, nullptr);
    rtv.Reset();
    colour.Reset();
    EXPECT_FALSE(glIsFramebuffer(colourOnly)) << "the colour texture's framebuffer outlived it";
}

}  // namespace
}  // namespace d3d10_test
