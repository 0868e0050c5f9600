// Reference counts: the values Release returns, views keeping textures alive, Get calls adding a
// reference, bindings keeping released objects alive, and the device's count at teardown. Private
// data, and the debug name it carries becoming the GL label.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/d3d10/texture2d.h"
#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

// Checks reference counting through the numbers that Release returns, and the private data kept on
// a texture. CountOf reads a count without changing it, by adding a reference and returning what
// its own Release reports, so it needs an object that is still alive. Views, bindings and Get
// calls add references, and child objects hold the device, so several tests give up their own
// pointer and check what still holds the object. The expected numbers depend on the order of
// calls: a moved or added Release changes the counts after it.
ULONG CountOf(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

class RefCountTest : public DeviceTest {};

TEST_F(RefCountTest, ReleaseReturnsTheRemainingCount) {
    D3D10_TEXTURE2D_DESC d{4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE, 0, 0};
    ID3D10Texture2D* texture = nullptr;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&d, nullptr, &texture));
    EXPECT_EQ(2u, texture->AddRef());
    EXPECT_EQ(1u, texture->Release());
    ID3D10Resource* resource = nullptr;
    ASSERT_EQ(S_OK, texture->QueryInterface(ID3D10Resource::kIid, reinterpret_cast<void**>(&resource)));
    EXPECT_EQ(static_cast<ID3D10Resource*>(texture), resource);
    // QueryInterface added a reference to the same object, so this returns 1, the creation
    // reference, and the next Release ends the texture.
    EXPECT_EQ(1u, resource->Release());
    EXPECT_EQ(0u, texture->Release());
}

TEST_F(RefCountTest, ViewsKeepTheirTextureAlive) {
    D3D10_TEXTURE2D_DESC d{4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE, 0, 0};
    ID3D10Texture2D* texture = nullptr;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&d, nullptr, &texture));
    ID3D10RenderTargetView* rtv = nullptr;
    ID3D10ShaderResourceView* srv = nullptr;
    ASSERT_EQ(S_OK, device->CreateRenderTargetView(texture, nullptr, &rtv));
    ASSERT_EQ(S_OK, device->CreateShaderResourceView(texture, nullptr, &srv));
    // Gives up the test's own reference: 3 falls to 2, and from here the texture lives through rtv
    // and srv.
    EXPECT_EQ(2u, texture->Release()) << "both views hold the texture";

    // The texture still works through its view.
    const float green[4] = {0, 1, 0, 1};
    device->ClearRenderTargetView(rtv, green);
    ID3D10Resource* resource = nullptr;
    rtv->GetResource(&resource);
    // Two views plus the reference GetResource added make 3.
    EXPECT_EQ(3u, CountOf(resource));
    com::Ptr<ID3D10Texture2D> asTexture;
    ASSERT_EQ(S_OK, resource->QueryInterface(ID3D10Texture2D::kIid, reinterpret_cast<void**>(asTexture.ReleaseAndGetAddressOf())));
    EXPECT_EQ(Pack(0, 255, 0, 255), Rgba(Read(device, asTexture.Get()), 1, 1));
    // This has to go before the next Release: asTexture is a fourth reference, and with it still
    // held resource->Release would return 3, not 2.
    asTexture.Reset();
    EXPECT_EQ(2u, resource->Release());
    EXPECT_EQ(0u, rtv->Release());
    EXPECT_EQ(0u, srv->Release());
}

TEST_F(RefCountTest, GetCallsAddAReferenceAndBindingsHoldOne) {
    D3D10_DEPTH_STENCIL_DESC d{FALSE, D3D10_DEPTH_WRITE_MASK_ZERO, D3D10_COMPARISON_ALWAYS, FALSE, 0xff, 0xff,
                               {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_ALWAYS},
                               {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_ALWAYS}};
    ID3D10DepthStencilState* state = nullptr;
    ASSERT_EQ(S_OK, device->CreateDepthStencilState(&d, &state));
    device->OMSetDepthStencilState(state, 3);
    // A binding counts in Release's return value just as a caller's reference does, so 1 remains
    // and not 0.
    EXPECT_EQ(1u, state->Release()) << "the binding keeps it";

    ID3D10DepthStencilState* got = nullptr;
    UINT ref = 0;
    device->OMGetDepthStencilState(&got, &ref);
    EXPECT_EQ(state, got);
    EXPECT_EQ(3u, ref);
    EXPECT_EQ(2u, CountOf(got));
    // After this the test owns no reference; got stays usable for GetDevice below because the
    // state is still bound.
    EXPECT_EQ(1u, got->Release());

    const ULONG deviceCount = CountOf(device);
    ID3D10Device* owner = nullptr;
    got->GetDevice(&owner);
    EXPECT_EQ(device, owner);
    EXPECT_EQ(deviceCount + 1, CountOf(device));
    // GetDevice added a reference, which has to be given back or the device would never reach a
    // count of 0.
    owner->Release();

    device->OMSetDepthStencilState(nullptr, 0);  // drops the last reference
    // Unbinding ended the object, so both pointers are stale and are cleared before reuse.
    got = state = nullptr;
    device->OMGetDepthStencilState(&got, &ref);
    EXPECT_EQ(nullptr, got);
}

TEST_F(RefCountTest, ChildrenHoldTheDeviceAndClearStateDropsBindings) {
    // The device already has references at this point, so later counts are compared with this base
    // and not with fixed numbers.
    const ULONG base = CountOf(device);
    Target target = MakeTarget(device, 4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE);
    EXPECT_EQ(base + 3, CountOf(device)) << "texture and two views";
    ID3D10ShaderResourceView* srv = target.srv.Get();
    device->PSSetShaderResources(0, 1, &srv);
    ID3D10RenderTargetView* rtv = target.rtv.Get();
    device->OMSetRenderTargets(1, &rtv, nullptr);
    EXPECT_EQ(2u, CountOf(target.rtv.Get())) << "ours and the binding's";
    // ClearState has to come before target is dropped: bound views would stay alive, keep the
    // texture alive too, and hold the device's count at base + 3.
    device->ClearState();
    EXPECT_EQ(1u, CountOf(target.rtv.Get()));
    target = Target{};
    EXPECT_EQ(base, CountOf(device));
}

TEST_F(RefCountTest, StateObjectsAreSharedByDescription) {
    // Each kind: two creations of one description give one object; another description does not.
    D3D10_BLEND_DESC blend{};
    blend.SrcBlend = blend.SrcBlendAlpha = D3D10_BLEND_ONE;
    blend.DestBlend = blend.DestBlendAlpha = D3D10_BLEND_ZERO;
    blend.BlendOp = blend.BlendOpAlpha = D3D10_BLEND_OP_ADD;
    D3D10_RASTERIZER_DESC raster{D3D10_FILL_SOLID, D3D10_CULL_BACK, FALSE, 0, 0, 0, TRUE, FALSE, FALSE, FALSE};
    D3D10_SAMPLER_DESC sampler{D3D10_FILTER_MIN_MAG_MIP_LINEAR, D3D10_TEXTURE_ADDRESS_CLAMP, D3D10_TEXTURE_ADDRESS_CLAMP,
                               D3D10_TEXTURE_ADDRESS_CLAMP, 0, 1, D3D10_COMPARISON_NEVER, {0, 0, 0, 0}, 0, D3D10_FLOAT32_MAX};
    {
        ID3D10BlendState *a = nullptr, *b = nullptr, *c = nullptr;
        ASSERT_EQ(S_OK, device->CreateBlendState(&blend, &a));
        ASSERT_EQ(S_OK, device->CreateBlendState(&blend, &b));
        // One element of one array differs, which is enough for a separate object.
        blend.BlendEnable[3] = TRUE;
        ASSERT_EQ(S_OK, device->CreateBlendState(&blend, &c));
        EXPECT_EQ(a, b);
        EXPECT_NE(a, c);
        // a and b are one object with two references, so their releases return 1 and then 0; c has
        // a count of its own.
        EXPECT_EQ(1u, b->Release());
        EXPECT_EQ(0u, a->Release());
        EXPECT_EQ(0u, c->Release());
    }
    {
        ID3D10RasterizerState *a = nullptr, *b = nullptr, *c = nullptr;
        ASSERT_EQ(S_OK, device->CreateRasterizerState(&raster, &a));
        ASSERT_EQ(S_OK, device->CreateRasterizerState(&raster, &b));
        raster.DepthBias = 1;
        ASSERT_EQ(S_OK, device->CreateRasterizerState(&raster, &c));
        EXPECT_EQ(a, b);
        EXPECT_NE(a, c);
        EXPECT_EQ(1u, b->Release());
        EXPECT_EQ(0u, a->Release());
        EXPECT_EQ(0u, c->Release());
    }
    {
        ID3D10SamplerState *a = nullptr, *b = nullptr, *c = nullptr;
        ASSERT_EQ(S_OK, device->CreateSamplerState(&sampler, &a));
        ASSERT_EQ(S_OK, device->CreateSamplerState(&sampler, &b));
        // Clamp addressing does not use the border colour, yet the changed field still gives a new
        // object: sharing goes by the description, not by its effect.
        sampler.BorderColor[2] = 1.0f;
        ASSERT_EQ(S_OK, device->CreateSamplerState(&sampler, &c));
        EXPECT_EQ(a, b);
        EXPECT_NE(a, c);
        EXPECT_EQ(1u, b->Release());
        EXPECT_EQ(0u, a->Release());
        EXPECT_EQ(0u, c->Release());
    }
}

TEST(DeviceTeardown, DeviceCountReachesZeroAfterClearStateAndReleases) {
    // A plain TEST without the fixture, because a device reference held elsewhere would keep the
    // final count from reaching 0.
    HWND window = testing_support::CreateTestWindow(32, 32);
    ASSERT_NE(nullptr, window);
    DXGI_SWAP_CHAIN_DESC sd = testing_support::TestSwapChainDesc(window, 0, 0, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
    IDXGISwapChain* chain = nullptr;
    ID3D10Device* device = nullptr;
    ASSERT_EQ(S_OK, D3D10CreateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_WARP, nullptr, 0, D3D10_SDK_VERSION, &sd, &chain, &device));
    ID3D10Texture2D* back = nullptr;
    ASSERT_EQ(S_OK, chain->GetBuffer(0, ID3D10Texture2D::kIid, reinterpret_cast<void**>(&back)));
    D3D10_TEXTURE2D_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(32u, desc.Width) << "width 0 takes the window's";
    ID3D10RenderTargetView* rtv = nullptr;
    ASSERT_EQ(S_OK, device->CreateRenderTargetView(back, nullptr, &rtv));
    EXPECT_EQ(2u, back->Release()) << "the swap chain and the view hold it";
    device->OMSetRenderTargets(1, &rtv, nullptr);
    D3D10_SAMPLER_DESC samp{D3D10_FILTER_MIN_MAG_MIP_POINT, D3D10_TEXTURE_ADDRESS_WRAP, D3D10_TEXTURE_ADDRESS_WRAP, D3D10_TEXTURE_ADDRESS_WRAP,
                            0, 1, D3D10_COMPARISON_NEVER, {0, 0, 0, 0}, 0, D3D10_FLOAT32_MAX};
    ID3D10SamplerState* sampler = nullptr;
    ASSERT_EQ(S_OK, device->CreateSamplerState(&samp, &sampler));
    device->PSSetSamplers(0, 1, &sampler);
    IDXGIDevice* dxgi = nullptr;
    ASSERT_EQ(S_OK, device->QueryInterface(IDXGIDevice::kIid, reinterpret_cast<void**>(&dxgi)));
    EXPECT_EQ(S_OK, chain->Present(0, 0));

    // The device now has six references: device, dxgi, the swap chain, its back buffer, the view
    // and the sampler. These two releases leave the view and sampler to their bindings; ClearState
    // then ends both, and dxgi->Release takes 4 to 3.
    EXPECT_EQ(1u, sampler->Release());
    EXPECT_EQ(1u, rtv->Release());
    device->ClearState();
    // Left: ours, the swap chain's and its back buffer's.
    EXPECT_EQ(3u, dxgi->Release());
    // The chain goes before the device: its own reference and its back buffer's go with it, 3 to
    // 1, so the test's last Release returns 0.
    EXPECT_EQ(0u, chain->Release());
    EXPECT_EQ(0u, device->Release());
    // The HWND is the SDL window pointer under another type. The window goes last, after the swap
    // chain that presents to it.
    SDL_DestroyWindow(reinterpret_cast<SDL_Window*>(window));
}

// Direct3D's rules for the size in and out, and a name that is the GL label while it is set.
TEST_F(RefCountTest, PrivateDataRoundTripsAndTheDebugNameIsTheGlLabel) {
    D3D10_TEXTURE2D_DESC d{4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE, 0, 0};
    com::Ptr<ID3D10Texture2D> texture;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&d, nullptr, texture.ReleaseAndGetAddressOf()));
    // The label belongs to the GL object, so the test casts to the implementation class to get its
    // GL name.
    const GLuint name = static_cast<d3d10::Texture2D*>(texture.Get())->GlName();
    const auto label = [&] {
        char text[256] = {};
        glGetObjectLabel(GL_TEXTURE, name, sizeof text, nullptr, text);
        return std::string(text);
    };
    // The label given at creation follows the description: kind, size, format, then bind flags,
    // with SHADER_RESOURCE first although it is ORed in second above.
    const std::string initial = "Texture2D 4x4 R8G8B8A8_UNORM SHADER_RESOURCE|RENDER_TARGET";
    EXPECT_EQ(label(), initial);

    // 99 is a marker: finding 0 afterwards shows that the failed lookup wrote the size.
    UINT size = 99;
    EXPECT_EQ(DXGI_ERROR_NOT_FOUND, texture->GetPrivateData(WKPDID_D3DDebugObjectName, &size, nullptr));
    EXPECT_EQ(0u, size);
    // 11 is the length of the text without its terminator.
    ASSERT_EQ(S_OK, texture->SetPrivateData(WKPDID_D3DDebugObjectName, 11, "glow target"));
    EXPECT_EQ(label(), "glow target");
    // With a null buffer the call is a size query: it succeeds and reports 11 although size came
    // in as 0.
    EXPECT_EQ(S_OK, texture->GetPrivateData(WKPDID_D3DDebugObjectName, &size, nullptr));
    EXPECT_EQ(11u, size);
    char small[4];
    size = sizeof small;
    // Four bytes cannot hold 11, so the call fails but still reports the size needed.
    EXPECT_EQ(DXGI_ERROR_MORE_DATA, texture->GetPrivateData(WKPDID_D3DDebugObjectName, &size, small));
    EXPECT_EQ(11u, size);
    char whole[16] = {};
    size = sizeof whole;
    EXPECT_EQ(S_OK, texture->GetPrivateData(WKPDID_D3DDebugObjectName, &size, whole));
    // The stored bytes carry no terminator, so the string is built with the returned size.
    EXPECT_EQ(std::string(whole, size), "glow target");

    // Other ids are kept apart and do not touch the label.
    constexpr GUID kOther{0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const std::uint32_t value = 42;
    ASSERT_EQ(S_OK, texture->SetPrivateData(kOther, sizeof value, &value));
    EXPECT_EQ(label(), "glow target");
    // Size 0 with null data removes the entry, while null data with a non-zero size is an error,
    // as the last check shows.
    ASSERT_EQ(S_OK, texture->SetPrivateData(WKPDID_D3DDebugObjectName, 0, nullptr));
    EXPECT_EQ(label(), initial) << "removing the name gives the label back";
    std::uint32_t back = 0;
    size = sizeof back;
    // Read after the name is gone, to show that the removal took only the name's entry.
    EXPECT_EQ(S_OK, texture->GetPrivateData(kOther, &size, &back));
    EXPECT_EQ(42u, back);
    EXPECT_EQ(E_INVALIDARG, texture->SetPrivateData(kOther, 4, nullptr));
}

}  // namespace
}  // namespace d3d10_test
