// The D3DX10 sprite on an offscreen device: placement under the text projection (pixel (x, y)
// from the viewport's top-left, y down), texture rectangles and colour modulation, texture-sorted
// batches, flushing when the buffer is full, the device state around a flush, and call order.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3dx10/d3dx10.h"
#include "tests/support/test_device.h"

namespace {

using Rgba = std::vector<int>;

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_device.device) GTEST_SKIP() << "no device";
        ASSERT_EQ(D3DX10CreateSprite(Device(), 8, m_sprite.ReleaseAndGetAddressOf()), S_OK);
        D3DXMATRIX projection;
        D3DXMatrixOrthoOffCenterLH(&projection, 0, 64, 0, 64, 0.1f, 10.0f);
        m_sprite->SetProjectionTransform(&projection);
        const FLOAT black[4] = {0, 0, 0, 1};
        Device()->ClearRenderTargetView(m_device.backBufferRTV.Get(), black);
    }
    ID3D10Device* Device() { return m_device.device.Get(); }

    // A w x h texture of the given RGBA texels, rows top to bottom.
    com::Ptr<ID3D10ShaderResourceView> Texture(UINT w, UINT h, const std::vector<std::uint32_t>& texels) {
        const D3D10_TEXTURE2D_DESC desc{w, h, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_IMMUTABLE,
                                        D3D10_BIND_SHADER_RESOURCE, 0, 0};
        const D3D10_SUBRESOURCE_DATA init{texels.data(), w * 4, w * h * 4};
        com::Ptr<ID3D10Texture2D> texture;
        EXPECT_EQ(Device()->CreateTexture2D(&desc, &init, texture.ReleaseAndGetAddressOf()), S_OK);
        com::Ptr<ID3D10ShaderResourceView> view;
        EXPECT_EQ(Device()->CreateShaderResourceView(texture.Get(), nullptr, view.ReleaseAndGetAddressOf()), S_OK);
        return view;
    }

    static D3DX10_SPRITE At(float x, float y, float w, float h, ID3D10ShaderResourceView* texture,
                            D3DXCOLOR colour = {1, 1, 1, 1}) {
        D3DX10_SPRITE s{};
        D3DXMatrixScaling(&s.matWorld, w, h, 1.0f);
        s.matWorld._41 = x;
        s.matWorld._42 = y;
        s.matWorld._43 = 1.0f;
        s.TexCoord = {0, 0};
        s.TexSize = {1, 1};
        s.ColorModulate = colour;
        s.pTexture = texture;
        return s;
    }

    testing_support::Image Pixels() { return testing_support::ReadBack(Device(), m_device.backBuffer.Get()); }
    static Rgba Px(const testing_support::Image& image, UINT x, UINT y) {
        const std::uint8_t* p = image.At(x, y);
        return {p[0], p[1], p[2], p[3]};
    }

    // Made in place: TestDevice's move leaves the moved-from copy owning the window too.
    testing_support::TestDevice m_device = testing_support::CreateTestDevice();
    com::Ptr<ID3DX10Sprite> m_sprite;
};

constexpr std::uint32_t kRed = 0xff0000ffu, kGreen = 0xff00ff00u, kBlue = 0xffff0000u, kWhite = 0xffffffffu;

TEST_F(SpriteTest, PixelsFromTheTopLeftWithYDown) {
    // Without a texture a sprite shows its colour; a 6 x 3 sprite at (10, 5).
    D3DX10_SPRITE s = At(10, 5, 6, 3, nullptr, {1, 0, 0, 1});
    ASSERT_EQ(m_sprite->Begin(D3DX10_SPRITE_SORT_TEXTURE), S_OK);
    ASSERT_EQ(m_sprite->DrawSpritesBuffered(&s, 1), S_OK);
    ASSERT_EQ(m_sprite->End(), S_OK);
    const auto image = Pixels();
    const Rgba red{255, 0, 0, 255}, black{0, 0, 0, 255};
    for (UINT y = 0; y < 64; ++y) {
        for (UINT x = 0; x < 64; ++x) {
            const bool inside = x >= 10 && x < 16 && y >= 5 && y < 8;
            ASSERT_EQ(Px(image, x, y), inside ? red : black) << x << "," << y;
        }
    }
}

TEST_F(SpriteTest, TextureRectangleAndColourModulation) {
    // 2 x 2 texels: red, green / blue, white. Mapped one texel per pixel, the sprite's (0,0)
    // corner shows the rectangle's top-left texel.
    auto texture = Texture(2, 2, {kRed, kGreen, kBlue, kWhite});
    D3DX10_SPRITE whole = At(4, 4, 2, 2, texture.Get());
    D3DX10_SPRITE rightColumn = At(20, 4, 1, 2, texture.Get(), {0.5f, 1, 1, 1});
    rightColumn.TexCoord = {0.5f, 0};
    rightColumn.TexSize = {0.5f, 1};
    ASSERT_EQ(m_sprite->Begin(0), S_OK);
    D3DX10_SPRITE both[2] = {whole, rightColumn};
    ASSERT_EQ(m_sprite->DrawSpritesBuffered(both, 2), S_OK);
    ASSERT_EQ(m_sprite->End(), S_OK);
    const auto image = Pixels();
    EXPECT_EQ(Px(image, 4, 4), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(Px(image, 5, 4), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(Px(image, 4, 5), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(Px(image, 5, 5), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(Px(image, 20, 4), (Rgba{0, 255, 0, 255}));    // green, red halved to nothing
    EXPECT_EQ(Px(image, 20, 5), (Rgba{128, 255, 255, 255}));  // white with red halved
}

TEST_F(SpriteTest, SortingByTextureKeepsEachTexturesOrder) {
    auto a = Texture(1, 1, {kRed});
    auto b = Texture(1, 1, {kGreen});
    // Queued a1, b, a2 with a2 and b overlapping at (12..15, 0..3) and a1 under both.
    D3DX10_SPRITE sprites[3] = {At(8, 0, 8, 8, a.Get()), At(12, 0, 4, 4, b.Get()), At(12, 0, 2, 2, a.Get())};
    const bool aFirst = std::less<>()(a.Get(), b.Get());
    for (UINT flags : {0u, UINT(D3DX10_SPRITE_SORT_TEXTURE)}) {
        SCOPED_TRACE(flags);
        ASSERT_EQ(m_sprite->Begin(flags), S_OK);
        ASSERT_EQ(m_sprite->DrawSpritesBuffered(sprites, 3), S_OK);
        ASSERT_EQ(m_sprite->End(), S_OK);
        const auto image = Pixels();
        const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255};
        // Unsorted, a2 lies on b and b on a1. Sorted, the texture that sorts later lies on top
        // wherever the two overlap.
        const bool aLater = flags == 0 || !aFirst;
        EXPECT_EQ(Px(image, 12, 0), aLater ? red : green);
        EXPECT_EQ(Px(image, 14, 2), flags == 0 || aFirst ? green : red);
        EXPECT_EQ(Px(image, 9, 1), red);
    }
}

TEST_F(SpriteTest, AFullBufferFlushesAndEverySpriteIsDrawn) {
    // The buffer holds 8 sprites; 20 go in, each a pixel of its own.
    std::vector<D3DX10_SPRITE> sprites;
    for (int i = 0; i < 20; ++i) sprites.push_back(At(float(i * 3), 10, 1, 1, nullptr, {0, 0, 1, 1}));
    ASSERT_EQ(m_sprite->Begin(D3DX10_SPRITE_SORT_TEXTURE), S_OK);
    for (int i = 0; i < 20; i += 5) ASSERT_EQ(m_sprite->DrawSpritesBuffered(&sprites[i], 5), S_OK);
    ASSERT_EQ(m_sprite->End(), S_OK);
    // And the immediate path, past the buffer's size in one call.
    for (auto& s : sprites) s.matWorld._42 = 20;
    ASSERT_EQ(m_sprite->DrawSpritesImmediate(sprites.data(), 20, 0, 0), S_OK);
    const auto image = Pixels();
    for (UINT i = 0; i < 20; ++i) {
        EXPECT_EQ(image.At(i * 3, 10)[2], 255) << "buffered sprite " << i;
        EXPECT_EQ(image.At(i * 3 + 1, 10)[2], 0) << "between sprites " << i;
        EXPECT_EQ(image.At(i * 3, 20)[2], 255) << "immediate sprite " << i;
    }
}

// Flushes of different sizes fill vertex buffers of different sizes: frame after frame, a long
// batch then short ones (and the largest the sprite allows), each shows all of its sprites and
// nothing of the frame before.
TEST_F(SpriteTest, LongAndShortBatchesInConsecutiveFramesDrawEverySprite) {
    constexpr UINT kCapacity = 100;
    com::Ptr<ID3DX10Sprite> sprite;
    ASSERT_EQ(D3DX10CreateSprite(Device(), kCapacity, sprite.ReleaseAndGetAddressOf()), S_OK);
    D3DXMATRIX projection;
    D3DXMatrixOrthoOffCenterLH(&projection, 0, 64, 0, 64, 0.1f, 10.0f);
    sprite->SetProjectionTransform(&projection);
    // One pixel each, on a grid of 25 a row, 2 pixels apart.
    std::vector<D3DX10_SPRITE> sprites;
    for (UINT i = 0; i < kCapacity; ++i) sprites.push_back(At(float(i % 25 * 2), float(10 + i / 25 * 2), 1, 1, nullptr, {0, 0, 1, 1}));
    const FLOAT black[4] = {0, 0, 0, 1};
    for (const UINT count : {90u, 5u, 40u, kCapacity, 1u, 33u}) {
        Device()->ClearRenderTargetView(m_device.backBufferRTV.Get(), black);
        ASSERT_EQ(sprite->Begin(D3DX10_SPRITE_SORT_TEXTURE), S_OK);
        ASSERT_EQ(sprite->DrawSpritesBuffered(sprites.data(), count), S_OK);
        ASSERT_EQ(sprite->End(), S_OK);
        const auto image = Pixels();
        for (UINT i = 0; i < kCapacity; ++i) {
            EXPECT_EQ(image.At(i % 25 * 2, 10 + i / 25 * 2)[2], i < count ? 255 : 0) << count << " sprites, sprite " << i;
        }
    }
}

TEST_F(SpriteTest, PutsBackTheDeviceStateItChanges) {
    // A state of the caller's in every place a flush touches.
    D3D10_RASTERIZER_DESC rd{D3D10_FILL_SOLID, D3D10_CULL_FRONT, FALSE, 0, 0, 0, TRUE, FALSE, FALSE, FALSE};
    com::Ptr<ID3D10RasterizerState> rs;
    ASSERT_EQ(Device()->CreateRasterizerState(&rd, rs.ReleaseAndGetAddressOf()), S_OK);
    D3D10_DEPTH_STENCIL_DESC dd{TRUE, D3D10_DEPTH_WRITE_MASK_ZERO, D3D10_COMPARISON_GREATER, FALSE, 0xff, 0xff,
                                {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_ALWAYS},
                                {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_ALWAYS}};
    com::Ptr<ID3D10DepthStencilState> ds;
    ASSERT_EQ(Device()->CreateDepthStencilState(&dd, ds.ReleaseAndGetAddressOf()), S_OK);
    const D3D10_BUFFER_DESC bd{64, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    com::Ptr<ID3D10Buffer> vb;
    ASSERT_EQ(Device()->CreateBuffer(&bd, nullptr, vb.ReleaseAndGetAddressOf()), S_OK);
    auto srv = Texture(1, 1, {kWhite});

    Device()->RSSetState(rs.Get());
    Device()->OMSetDepthStencilState(ds.Get(), 3);
    ID3D10Buffer* vbs[1] = {vb.Get()};
    const UINT stride = 12, offset = 4;
    Device()->IASetVertexBuffers(0, 1, vbs, &stride, &offset);
    Device()->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_LINELIST);
    ID3D10ShaderResourceView* views[1] = {srv.Get()};
    Device()->PSSetShaderResources(0, 1, views);

    D3DX10_SPRITE s = At(0, 0, 4, 4, nullptr);
    ASSERT_EQ(m_sprite->Begin(D3DX10_SPRITE_SORT_TEXTURE), S_OK);
    ASSERT_EQ(m_sprite->DrawSpritesBuffered(&s, 1), S_OK);
    ASSERT_EQ(m_sprite->End(), S_OK);
    // Drawn despite the caller's front culling and GREATER depth test (no depth buffer bound).
    EXPECT_EQ(Pixels().At(1, 1)[0], 255);

    com::Ptr<ID3D10RasterizerState> rsNow;
    Device()->RSGetState(rsNow.ReleaseAndGetAddressOf());
    EXPECT_EQ(rsNow.Get(), rs.Get());
    com::Ptr<ID3D10DepthStencilState> dsNow;
    UINT ref = 0;
    Device()->OMGetDepthStencilState(dsNow.ReleaseAndGetAddressOf(), &ref);
    EXPECT_EQ(dsNow.Get(), ds.Get());
    EXPECT_EQ(ref, 3u);
    com::Ptr<ID3D10Buffer> vbNow;
    UINT strideNow = 0, offsetNow = 0;
    Device()->IAGetVertexBuffers(0, 1, vbNow.ReleaseAndGetAddressOf(), &strideNow, &offsetNow);
    EXPECT_EQ(vbNow.Get(), vb.Get());
    EXPECT_EQ(strideNow, 12u);
    EXPECT_EQ(offsetNow, 4u);
    D3D10_PRIMITIVE_TOPOLOGY topology{};
    Device()->IAGetPrimitiveTopology(&topology);
    EXPECT_EQ(topology, D3D10_PRIMITIVE_TOPOLOGY_LINELIST);
    com::Ptr<ID3D10ShaderResourceView> srvNow;
    Device()->PSGetShaderResources(0, 1, srvNow.ReleaseAndGetAddressOf());
    EXPECT_EQ(srvNow.Get(), srv.Get());
    com::Ptr<ID3D10BlendState> blend;
    Device()->OMGetBlendState(blend.ReleaseAndGetAddressOf(), nullptr, nullptr);
    EXPECT_FALSE(blend) << "the sprite sets no blend state of its own";
}

TEST_F(SpriteTest, CallsOutOfOrderFailAndTransformsRoundTrip) {
    D3DX10_SPRITE s = At(0, 0, 1, 1, nullptr);
    EXPECT_EQ(m_sprite->DrawSpritesBuffered(&s, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_sprite->Flush(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_sprite->End(), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_sprite->Begin(0), S_OK);
    EXPECT_EQ(m_sprite->Begin(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_sprite->End(), S_OK);

    D3DXMATRIX view, back;
    D3DXMatrixTranslation(&view, 1, 2, 3);
    ASSERT_EQ(m_sprite->SetViewTransform(&view), S_OK);
    ASSERT_EQ(m_sprite->GetViewTransform(&back), S_OK);
    EXPECT_EQ(back._42, 2.0f);
    com::Ptr<ID3D10Device> device;
    ASSERT_EQ(m_sprite->GetDevice(device.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(device.Get(), Device());

    // The view moves sprites: (1, 2) further right and down.
    D3DX10_SPRITE dot = At(5, 5, 1, 1, nullptr, {0, 1, 0, 1});
    ASSERT_EQ(m_sprite->DrawSpritesImmediate(&dot, 1, sizeof(dot), 0), S_OK);
    EXPECT_EQ(Pixels().At(6, 7)[1], 255);
}

}  // namespace
