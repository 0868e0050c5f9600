// The size-dependent objects: created at the back buffer's size and format on every resize,
// released completely (and harmlessly twice), the projection kept.
#include "render/swap_chain_targets.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/win/message_box.h"
#include "render/scene_resources.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_device.h"

namespace {

// Runs the resize and release callbacks against a real test device and inspects the global
// textures, views, states and projection they manage. SetUp first creates the device-level
// objects, each test then resizes through one helper, and TearDown releases in the reverse order.
// The device's reference count, taken before any of this, must be back at its old value at the end
// of each test, so a leak in a test body surfaces in TearDown.
ULONG RefCount(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

// Dereferences its argument, so the texture must exist: call it only after a successful resize.
D3D10_TEXTURE2D_DESC Desc(ID3D10Texture2D* t) {
    D3D10_TEXTURE2D_DESC d{};
    t->GetDesc(&d);
    return d;
}

class SwapChainTargets : public ::testing::Test {
protected:
    void SetUp() override {
        win::SetMessageBoxesToStderr(true);
        m_device = testing_support::CreateTestDevice(64, 64, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
        ASSERT_TRUE(m_device.device);
        // Taken before OnDeviceCreated, so TearDown's comparison covers the device-level objects
        // as well as the size-dependent ones.
        m_baseline = RefCount(m_device.device.Get());
        // Lives only until SetUp returns; the asset files serve OnDeviceCreated, not the later
        // resizes.
        testing_support::ScratchDirectory dir;
        for (const char* name : {"Corvane.hlsl", "Blur.hlsl", "seafloor.dds"}) dir.CopyAsset(name);
        const DXGI_SURFACE_DESC desc{64, 64, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, {1, 0}};
        ASSERT_EQ(OnDeviceCreated(m_device.device.Get(), &desc, nullptr), S_OK);
    }
    void TearDown() override {
        OnSwapChainReleasing(nullptr);
        OnDeviceDestroyed(nullptr);
        // TearDown also runs after a fatal failure in SetUp, when there may be no device to count.
        if (m_device.device) {
            EXPECT_EQ(RefCount(m_device.device.Get()), m_baseline);
        }
    }

    // Only the description changes; the swap chain passed along is still the one made at 64x64.
    // The tests therefore show that sizes and format are taken from the description.
    HRESULT Resize(UINT w, UINT h, DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB) {
        const DXGI_SURFACE_DESC desc{w, h, format, {1, 0}};
        return OnSwapChainResized(m_device.device.Get(), m_device.swapChain.Get(), &desc, nullptr);
    }

    testing_support::TestDevice m_device;
    ULONG m_baseline = 0;
};

TEST_F(SwapChainTargets, EveryResizeMakesAllThreeTexturesAtTheNewSize) {
    struct Size {
        UINT w, h;
    };
    // Besides a common size these are odd sizes, a single pixel and a very narrow strip, where any
    // rounding or minimum size would show.
    for (Size s : {Size{800, 600}, Size{37, 23}, Size{1, 1}, Size{1, 300}, Size{801, 601}}) {
        ASSERT_EQ(Resize(s.w, s.h), S_OK) << s.w << "x" << s.h;
        for (ID3D10Texture2D* t : {g_pSceneDepthTexture, g_pGlowTexture, g_pBlurTexture}) {
            const D3D10_TEXTURE2D_DESC d = Desc(t);
            EXPECT_EQ(d.Width, s.w);
            EXPECT_EQ(d.Height, s.h);
            EXPECT_EQ(d.SampleDesc.Count, 1u);
            EXPECT_EQ(d.MipLevels, 1u);
        }
        EXPECT_EQ(Desc(g_pSceneDepthTexture).Format, DXGI_FORMAT_D24_UNORM_S8_UINT);
        EXPECT_EQ(Desc(g_pSceneDepthTexture).BindFlags, static_cast<UINT>(D3D10_BIND_DEPTH_STENCIL));
        EXPECT_EQ(Desc(g_pGlowTexture).Format, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
        // 0x28 is shader resource (0x8) plus render target (0x20): the texture is drawn into and
        // later sampled.
        EXPECT_EQ(Desc(g_pBlurTexture).BindFlags, 0x28u);
        OnSwapChainReleasing(nullptr);
    }
}

TEST_F(SwapChainTargets, TargetsTakeTheBackBufferFormat) {
    // Differs from the sRGB format used in SetUp, so a fixed format or one remembered from device
    // creation would fail.
    ASSERT_EQ(Resize(64, 32, DXGI_FORMAT_R8G8B8A8_UNORM), S_OK);
    EXPECT_EQ(Desc(g_pGlowTexture).Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(Desc(g_pBlurTexture).Format, DXGI_FORMAT_R8G8B8A8_UNORM);
}

TEST_F(SwapChainTargets, ProjectionFollowsTheAspectAndOutlivesTheRelease) {
    ASSERT_EQ(Resize(800, 600), S_OK);
    // The angle is 45 degrees, so yScale is 1 / tan(22.5 degrees), about 2.414, and _11 is about
    // 2.414 / 1.333 = 1.811. With planes at 0.1 and 100, _33 is 100 / 99.9, and _34 = 1 marks a
    // left-handed projection.
    const float yScale = 1.0f / std::tan(0.785398185f / 2.0f);
    EXPECT_FLOAT_EQ(g_ProjectionMatrix._22, yScale);
    EXPECT_FLOAT_EQ(g_ProjectionMatrix._11, yScale / 1.33333337f);
    EXPECT_FLOAT_EQ(g_ProjectionMatrix._33, 100.0f / (100.0f - 0.1f));
    EXPECT_EQ(g_ProjectionMatrix._34, 1.0f);
    // A copy by value, so a release that reset the global matrix would show in the comparison at
    // the end.
    const D3DXMATRIX kept = g_ProjectionMatrix;

    OnSwapChainReleasing(nullptr);
    OnSwapChainReleasing(nullptr);  // a second release finds nothing and does not fail
    for (void* p : {static_cast<void*>(g_pSceneDepthTexture), static_cast<void*>(g_pSceneDSV),
                    static_cast<void*>(g_pMarkStencilState), static_cast<void*>(g_pOutsideStencilState),
                    static_cast<void*>(g_pNoDepthStencilState), static_cast<void*>(g_pGlowTexture),
                    static_cast<void*>(g_pGlowRTV), static_cast<void*>(g_pGlowSRV), static_cast<void*>(g_pBlurTexture),
                    static_cast<void*>(g_pBlurRTV), static_cast<void*>(g_pBlurSRV)}) {
        EXPECT_EQ(p, nullptr);
    }
    for (int i = 0; i < 16; ++i) EXPECT_EQ((&kept._11)[i], (&g_ProjectionMatrix._11)[i]);
}

TEST_F(SwapChainTargets, AFailedCreationLeavesNothingHoldingTheDevice) {
    // Larger than any texture the device makes: the depth texture fails first.
    EXPECT_TRUE(FAILED(Resize(100000, 16)));
    // The check that no reference remains on the device follows in TearDown.
    EXPECT_EQ(g_pSceneDepthTexture, nullptr);
    EXPECT_EQ(g_pGlowTexture, nullptr);
}

}  // namespace
