// Sampling: point vs linear, clamp vs wrap vs border, the top-left texel of a rendered target
// at (0, 0), sRGB decode on read, and the linear-clamp default for a null sampler.
#include <gtest/gtest.h>

#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

// 2 x 2 texels: red, green / blue, white (rows top to bottom).
const std::uint32_t kTexels[4] = {Pack(255, 0, 0, 255), Pack(0, 255, 0, 255), Pack(0, 0, 255, 255), Pack(255, 255, 255, 255)};

// Every test draws a textured full-screen quad into the 64 x 64 back buffer and compares single
// pixels with values worked out from the texel grid. SetUp leaves the 2 x 2 texture in pixel slot
// 0; a test then builds a sampler and passes it with a texture coordinate range to DrawWith, which
// returns the finished image. Tests that need another texture replace slot 0 before they draw.
class SamplerTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        kit.Init(device, TexturePS());
        D3D10_TEXTURE2D_DESC d{2, 2, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE, 0, 0};
        // The row pitch is 8 bytes: 2 texels of 4 bytes. An immutable texture must get its
        // contents at creation, since nothing can write to it later.
        D3D10_SUBRESOURCE_DATA init{kTexels, 8, 0};
        ASSERT_EQ(S_OK, device->CreateTexture2D(&d, &init, texture.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, device->CreateShaderResourceView(texture.Get(), nullptr, srv.ReleaseAndGetAddressOf()));
        ID3D10ShaderResourceView* v = srv.Get();
        device->PSSetShaderResources(0, 1, &v);
    }

    com::Ptr<ID3D10SamplerState> Sampler(D3D10_FILTER filter, D3D10_TEXTURE_ADDRESS_MODE address) {
        // The border colour is magenta, which matches no texel in kTexels, so a border read cannot
        // be mistaken for a texture read. The LOD range is left open, and the texture has a single
        // mip.
        D3D10_SAMPLER_DESC d{filter, address, address, address, 0.0f, 1, D3D10_COMPARISON_NEVER, {1, 0, 1, 1}, 0.0f, D3D10_FLOAT32_MAX};
        com::Ptr<ID3D10SamplerState> s;
        // EXPECT rather than ASSERT: a fatal gtest assertion returns void and does not compile in
        // a function that returns a value.
        EXPECT_EQ(S_OK, device->CreateSamplerState(&d, s.ReleaseAndGetAddressOf()));
        return s;
    }

    // Full-screen quad with texture coordinates from (u0, v0) at the top left to (u1, v1).
    Image DrawWith(ID3D10SamplerState* sampler, float u0, float v0, float u1, float v1) {
        // With a null sampler this passes an array holding one null, which leaves slot 0 without a
        // sampler object; NullSamplerIsLinearClamp depends on that.
        device->PSSetSamplers(0, 1, &sampler);
        std::vector<Vertex> q = Quad(-1, -1, 1, 1);
        // Vertices run top left, top right, bottom left, bottom right. Pixel x therefore samples u
        // = u0 + (x + 0.5) / 64 * (u1 - u0), and v follows the same rule going down.
        q[0].u = q[2].u = u0;
        q[1].u = q[3].u = u1;
        q[0].v = q[1].v = v0;
        q[2].v = q[3].v = v1;
        kit.Draw(device, q);
        return Read(device, t().backBuffer.Get());
    }

    DrawKit kit;
    com::Ptr<ID3D10Texture2D> texture;
    com::Ptr<ID3D10ShaderResourceView> srv;
};

TEST_F(SamplerTest, PointSamplesTexelsInPlace) {
    com::Ptr<ID3D10SamplerState> point = Sampler(D3D10_FILTER_MIN_MAG_MIP_POINT, D3D10_TEXTURE_ADDRESS_CLAMP);
    const Image image = DrawWith(point.Get(), 0, 0, 1, 1);
    EXPECT_EQ(kTexels[0], Rgba(image, 0, 0));
    EXPECT_EQ(kTexels[1], Rgba(image, 63, 0));
    EXPECT_EQ(kTexels[2], Rgba(image, 0, 63));
    EXPECT_EQ(kTexels[3], Rgba(image, 63, 63));
    // Pixel 31 has its centre at 31.5 / 64 = 0.492, just short of the texel boundary at 0.5, so it
    // still reads the first texel on both axes. An offset of one pixel in the mapping would show
    // here.
    EXPECT_EQ(kTexels[0], Rgba(image, 31, 31));
}

TEST_F(SamplerTest, LinearBlendsNeighbours) {
    com::Ptr<ID3D10SamplerState> linear = Sampler(D3D10_FILTER_MIN_MAG_MIP_LINEAR, D3D10_TEXTURE_ADDRESS_CLAMP);
    const Image image = DrawWith(linear.Get(), 0, 0, 1, 1);
    // Between red and green on the top row, half way: (128, 128, 0).
    EXPECT_NEAR(128, image.At(32, 0)[0], 6);
    // Pixel 32 samples u = 0.508, which is 0.516 of the way from the red centre to the green one:
    // about 124 red and 132 green, hence the tolerance. Row 0 lies above the first texel centres,
    // so clamping keeps blue and white out.
    EXPECT_NEAR(128, image.At(32, 0)[1], 6);
    // Corners are clamped, so they keep their texel.
    EXPECT_EQ(kTexels[0], Rgba(image, 0, 0));
}

TEST_F(SamplerTest, AddressModes) {
    struct Case {
        D3D10_TEXTURE_ADDRESS_MODE mode;
        std::uint32_t expected;  // at u = 1.27, v = 0.27
    };
    // Only u leaves the 0 to 1 range. Wrapping turns 1.27 into 0.27, the red texel; clamping stops
    // at the right column, green; border ignores the texture.
    const Case cases[] = {
        {D3D10_TEXTURE_ADDRESS_WRAP, kTexels[0]},
        {D3D10_TEXTURE_ADDRESS_CLAMP, kTexels[1]},
        {D3D10_TEXTURE_ADDRESS_BORDER, Pack(255, 0, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        com::Ptr<ID3D10SamplerState> s = Sampler(D3D10_FILTER_MIN_MAG_MIP_POINT, c.mode);
        const Image image = DrawWith(s.Get(), 0, 0, 2, 2);
        EXPECT_EQ(c.expected, Rgba(image, 40, 8));
    }
}

TEST_F(SamplerTest, NullSamplerIsLinearClamp) {
    // Coordinates up to 2 put pixel 63 at 1.98. Linear wrapping would mix the last texel with the
    // first there, so pure white proves clamping. The red and green boundary moves to pixel 16,
    // where u = 0.516.
    const Image image = DrawWith(nullptr, 0, 0, 2, 2);
    EXPECT_EQ(kTexels[3], Rgba(image, 63, 63));  // clamped to the last texel, not wrapped
    // Filtered: between the red and green texels neither colour is whole.
    EXPECT_NEAR(128, image.At(16, 0)[0], 16);
    EXPECT_NEAR(128, image.At(16, 0)[1], 16);
}

// A vertical flip between rendering and sampling would move the yellow quarter to the bottom left,
// so pixel (1, 62) is the one that catches it.
TEST_F(SamplerTest, OriginOfARenderedTargetIsItsTopLeft) {
    Target target = MakeTarget(device, 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE);
    const float black[4] = {0, 0, 0, 1};
    device->ClearRenderTargetView(target.rtv.Get(), black);
    DrawKit colour;
    colour.Init(device, ColorPS());
    colour.SetColor(0, 1, 1, 0, 1);
    ID3D10RenderTargetView* rtv = target.rtv.Get();
    device->OMSetRenderTargets(1, &rtv, nullptr);
    // The viewport has to match the 16 x 16 target, so that the clip-space quarter covers its
    // pixels 0 to 7 on both axes.
    const D3D10_VIEWPORT small{0, 0, 16, 16, 0, 1};
    device->RSSetViewports(1, &small);
    colour.Draw(device, Quad(-1, 0, 0, 1));  // top-left quarter in clip space

    // The target must leave the output stage before it is bound as a shader resource, because
    // Direct3D 10 does not allow both at once.
    rtv = t().backBufferRTV.Get();
    device->OMSetRenderTargets(1, &rtv, nullptr);
    const D3D10_VIEWPORT full{0, 0, 64, 64, 0, 1};
    device->RSSetViewports(1, &full);
    // colour.Init put its own pixel shader on the device, so the textured one has to be set up
    // again before DrawWith.
    kit.Init(device, TexturePS());
    ID3D10ShaderResourceView* v = target.srv.Get();
    device->PSSetShaderResources(0, 1, &v);
    com::Ptr<ID3D10SamplerState> point = Sampler(D3D10_FILTER_MIN_MAG_MIP_POINT, D3D10_TEXTURE_ADDRESS_CLAMP);
    const Image image = DrawWith(point.Get(), 0, 0, 1, 1);
    EXPECT_EQ(Pack(255, 255, 0, 255), Rgba(image, 1, 1));
    EXPECT_EQ(Pack(0, 0, 0, 255), Rgba(image, 1, 62));
    EXPECT_EQ(Pack(0, 0, 0, 255), Rgba(image, 62, 1));
}

TEST_F(SamplerTest, SrgbTexturesDecodeOnRead) {
    const std::uint8_t texel[4] = {188, 188, 188, 188};
    D3D10_TEXTURE2D_DESC d{1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, {1, 0}, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    D3D10_SUBRESOURCE_DATA init{texel, 4, 0};
    com::Ptr<ID3D10Texture2D> srgb;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&d, &init, srgb.ReleaseAndGetAddressOf()));
    com::Ptr<ID3D10ShaderResourceView> view;
    ASSERT_EQ(S_OK, device->CreateShaderResourceView(srgb.Get(), nullptr, view.ReleaseAndGetAddressOf()));
    ID3D10ShaderResourceView* v = view.Get();
    device->PSSetShaderResources(0, 1, &v);
    // The texture is a single texel, so under clamping the filter and the coordinates make no
    // difference and the default sampler will do.
    const Image image = DrawWith(nullptr, 0, 0, 1, 1);
    EXPECT_NEAR(128, image.At(5, 5)[0], 1);  // 188 encoded is 0.5 linear
    EXPECT_EQ(188, image.At(5, 5)[3]);       // alpha is never encoded
}

TEST_F(SamplerTest, LodBiasAndRangePickTheMip) {
    // 2 x 2 red over a 1 x 1 green mip; drawn 32 times magnified, so the natural LOD is mip 0.
    const std::uint32_t red[4] = {kTexels[0], kTexels[0], kTexels[0], kTexels[0]};
    const std::uint32_t green = Pack(0, 255, 0, 255);
    const D3D10_SUBRESOURCE_DATA init[2] = {{red, 8, 0}, {&green, 4, 0}};
    D3D10_TEXTURE2D_DESC d{2, 2, 2, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE, 0, 0};
    com::Ptr<ID3D10Texture2D> mips;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&d, init, mips.ReleaseAndGetAddressOf()));
    com::Ptr<ID3D10ShaderResourceView> view;
    ASSERT_EQ(S_OK, device->CreateShaderResourceView(mips.Get(), nullptr, view.ReleaseAndGetAddressOf()));
    ID3D10ShaderResourceView* v = view.Get();
    device->PSSetShaderResources(0, 1, &v);
    struct Case {
        const char* name;
        float bias, minLod, maxLod;
        std::uint32_t expected;
    };
    // The natural LOD is log2(2 / 64) = -5. A bias of 8 makes it 3, which is limited to the last
    // mip, 1. The final row shows that the bias is added before the MinLOD to MaxLOD clamp, as
    // MaxLOD 0 still wins.
    const Case cases[] = {
        {"natural", 0.0f, 0.0f, D3D10_FLOAT32_MAX, kTexels[0]},
        {"MinLOD 1", 0.0f, 1.0f, D3D10_FLOAT32_MAX, green},
        {"bias 8", 8.0f, 0.0f, D3D10_FLOAT32_MAX, green},
        {"bias 8, MaxLOD 0", 8.0f, 0.0f, 0.0f, kTexels[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3D10_SAMPLER_DESC sd{D3D10_FILTER_MIN_MAG_MIP_POINT, D3D10_TEXTURE_ADDRESS_CLAMP, D3D10_TEXTURE_ADDRESS_CLAMP, D3D10_TEXTURE_ADDRESS_CLAMP,
                              c.bias, 1, D3D10_COMPARISON_NEVER, {0, 0, 0, 0}, c.minLod, c.maxLod};
        com::Ptr<ID3D10SamplerState> s;
        ASSERT_EQ(S_OK, device->CreateSamplerState(&sd, s.ReleaseAndGetAddressOf()));
        EXPECT_EQ(c.expected, Rgba(DrawWith(s.Get(), 0, 0, 1, 1), 10, 10));
    }
}

TEST_F(SamplerTest, InvalidDescriptionsAreRejected) {
    D3D10_SAMPLER_DESC good{D3D10_FILTER_ANISOTROPIC, D3D10_TEXTURE_ADDRESS_WRAP, D3D10_TEXTURE_ADDRESS_WRAP, D3D10_TEXTURE_ADDRESS_WRAP,
                            0.0f, 4, D3D10_COMPARISON_NEVER, {0, 0, 0, 0}, 0.0f, D3D10_FLOAT32_MAX};
    com::Ptr<ID3D10SamplerState> s;
    EXPECT_EQ(S_OK, device->CreateSamplerState(&good, s.ReleaseAndGetAddressOf()));
    // Each copy breaks one field of a description that was just accepted, so a rejection can only
    // come from that field: a filter value outside the enumeration, an address mode past the last
    // one, anisotropy above 16, and MinLOD greater than MaxLOD.
    D3D10_SAMPLER_DESC cases[4] = {good, good, good, good};
    cases[0].Filter = static_cast<D3D10_FILTER>(0x2);
    cases[1].AddressV = static_cast<D3D10_TEXTURE_ADDRESS_MODE>(6);
    cases[2].MaxAnisotropy = 17;
    cases[3].MinLOD = 5.0f, cases[3].MaxLOD = 1.0f;
    for (const D3D10_SAMPLER_DESC& d : cases) EXPECT_EQ(E_INVALIDARG, device->CreateSamplerState(&d, s.ReleaseAndGetAddressOf()));
}

}  // namespace
}  // namespace d3d10_test
