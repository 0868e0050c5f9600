// 2D textures: description checks, mip chains and views of them, staging maps both ways,
// UpdateSubresource, and BC1-3 data with its block rows.
#include <gtest/gtest.h>

#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

// Creates 2D textures through the device and checks what comes back, as result codes, as sampled
// colours and as raw bytes. Descriptions come from Desc; the device and back buffer come from the
// DeviceTest fixture. Bytes enter as initial data or through UpdateSubresource, and leave either
// by a quad that samples them into the 64 x 64 back buffer or by CopyResource into a staging
// texture. A view has to sit in pixel shader slot 0 before the quad is drawn, and a staging
// texture has to be mapped before its bytes are read.
class TextureTest : public DeviceTest {};

// Array size 1, a single sample and no misc flags are fixed here, so a test that needs a misc flag
// sets it on the result. A mips value of 0 is passed through and asks the device for the full
// chain.
D3D10_TEXTURE2D_DESC Desc(UINT w, UINT h, UINT mips, DXGI_FORMAT format, D3D10_USAGE usage, UINT bind, UINT cpu = 0) {
    return {w, h, mips, 1, format, {1, 0}, usage, bind, cpu, 0};
}

TEST_F(TextureTest, DescriptionsAreChecked) {
    struct Case {
        const char* name;
        D3D10_TEXTURE2D_DESC desc;
        HRESULT expected;
    };
    const UINT rt = D3D10_BIND_RENDER_TARGET, sr = D3D10_BIND_SHADER_RESOURCE, ds = D3D10_BIND_DEPTH_STENCIL;
    // A 64 x 32 texture has 7 levels (widths 64, 32, 16, 8, 4, 2, 1), so 8 is the first count
    // refused, just as 8193 is the first width refused.
    const Case cases[] = {
        {"render target", Desc(64, 32, 1, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, D3D10_USAGE_DEFAULT, rt | sr), S_OK},
        {"largest", Desc(8192, 1, 1, DXGI_FORMAT_R8_UNORM, D3D10_USAGE_DEFAULT, sr), S_OK},
        {"full chain by 0", Desc(64, 32, 0, DXGI_FORMAT_B8G8R8A8_UNORM, D3D10_USAGE_DEFAULT, sr), S_OK},
        {"depth", Desc(16, 16, 1, DXGI_FORMAT_D32_FLOAT, D3D10_USAGE_DEFAULT, ds), S_OK},
        {"staging read", Desc(16, 16, 1, DXGI_FORMAT_BC1_UNORM, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_READ), S_OK},
        {"zero width", Desc(0, 16, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT, sr), E_INVALIDARG},
        {"too wide", Desc(8193, 16, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT, sr), E_INVALIDARG},
        {"too many mips", Desc(64, 32, 8, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT, sr), E_INVALIDARG},
        {"unsupported format", Desc(16, 16, 1, DXGI_FORMAT_R8G8_B8G8_UNORM, D3D10_USAGE_DEFAULT, sr), E_INVALIDARG},
        {"compressed render target", Desc(16, 16, 1, DXGI_FORMAT_BC3_UNORM, D3D10_USAGE_DEFAULT, rt), E_INVALIDARG},
        {"colour as depth", Desc(16, 16, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT, ds), E_INVALIDARG},
        {"depth as render target", Desc(16, 16, 1, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D10_USAGE_DEFAULT, rt), E_INVALIDARG},
        {"staging with bind flags", Desc(16, 16, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_STAGING, sr, D3D10_CPU_ACCESS_READ), E_INVALIDARG},
        {"staging without CPU access", Desc(16, 16, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_STAGING, 0), E_INVALIDARG},
        {"immutable without data", Desc(16, 16, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_IMMUTABLE, sr), E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        com::Ptr<ID3D10Texture2D> texture;
        // No row passes initial data, which is the very thing the immutable row is refused for.
        EXPECT_EQ(c.expected, device->CreateTexture2D(&c.desc, nullptr, texture.ReleaseAndGetAddressOf()));
        // The pointer must be set on success and stay null on failure, so a result code that
        // disagrees with the object is caught too.
        EXPECT_EQ(c.expected == S_OK, static_cast<bool>(texture));
        if (!texture) continue;
        D3D10_TEXTURE2D_DESC back{};
        texture->GetDesc(&back);
        EXPECT_EQ(c.desc.Width, back.Width);
        EXPECT_EQ(c.desc.Format, back.Format);
        EXPECT_EQ(c.desc.BindFlags, back.BindFlags);
        // GetDesc reports the real count where 0 was asked for. The 7 belongs to the one row that
        // passes 0, at 64 x 32; a further row with 0 and another size would need its own number.
        EXPECT_EQ(c.desc.MipLevels ? c.desc.MipLevels : 7u, back.MipLevels);
    }
}

TEST_F(TextureTest, MipDataAndMipRangeViews) {
    // Mip 0 (2 x 2) red, mip 1 (1 x 1) green; a view from mip 1 samples green.
    const std::uint32_t red[4] = {Pack(255, 0, 0, 255), Pack(255, 0, 0, 255), Pack(255, 0, 0, 255), Pack(255, 0, 0, 255)};
    const std::uint32_t green = Pack(0, 255, 0, 255);
    // One entry per mip, largest first. The pitches are in bytes: two 4-byte texels make 8, one
    // makes 4.
    const D3D10_SUBRESOURCE_DATA init[2] = {{red, 8, 0}, {&green, 4, 0}};
    const D3D10_TEXTURE2D_DESC d = Desc(2, 2, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE);
    com::Ptr<ID3D10Texture2D> texture;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&d, init, texture.ReleaseAndGetAddressOf()));
    DrawKit kit;
    kit.Init(device, TexturePS());
    for (UINT first : {0u, 1u}) {
        D3D10_SHADER_RESOURCE_VIEW_DESC sd{};
        sd.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        sd.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
        // First mip and level count. With a count of 1 the sampler has no other level to choose,
        // so the colour read shows which mip the view starts at.
        sd.Texture2D = {first, 1};
        com::Ptr<ID3D10ShaderResourceView> srv;
        ASSERT_EQ(S_OK, device->CreateShaderResourceView(texture.Get(), &sd, srv.ReleaseAndGetAddressOf()));
        ID3D10ShaderResourceView* v = srv.Get();
        device->PSSetShaderResources(0, 1, &v);
        kit.Draw(device, Quad(-1, -1, 1, 1));
        // Each mip is a single colour, so neither filtering nor the exact pixel affects the
        // result.
        EXPECT_EQ(first == 0 ? red[0] : green, Rgba(Read(device, t().backBuffer.Get()), 20, 20)) << "first mip " << first;
    }
}

TEST_F(TextureTest, StagingRoundTripAndUpdateSubresource) {
    // Rows are written with a pitch wider than the texture, as many callers do.
    const UINT w = 3, h = 2, pitch = 16;
    // A row uses 12 of its 16 bytes and the rest keep 0xee. If the pitch were ignored, row 1 would
    // start at byte 12 and its first byte would read 0xee, not 100.
    std::vector<std::uint8_t> rows(pitch * h, 0xee);
    for (UINT y = 0; y < h; ++y) {
        // The value names its place: row 0 holds 0 to 11 and row 1 holds 100 to 111, all within a
        // byte.
        for (UINT x = 0; x < w * 4; ++x) rows[y * pitch + x] = static_cast<std::uint8_t>(y * 100 + x);
    }
    D3D10_TEXTURE2D_DESC sd = Desc(w, h, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_WRITE);
    D3D10_SUBRESOURCE_DATA init{rows.data(), pitch, 0};
    com::Ptr<ID3D10Texture2D> upload;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&sd, &init, upload.ReleaseAndGetAddressOf()));
    const D3D10_TEXTURE2D_DESC gd = Desc(w, h, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE);
    com::Ptr<ID3D10Texture2D> gpu;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&gd, nullptr, gpu.ReleaseAndGetAddressOf()));
    device->CopyResource(gpu.Get(), upload.Get());
    Image image = Read(device, gpu.Get());
    EXPECT_EQ(0, image.At(0, 0)[0]);
    // Channel 3 of texel 2 is byte 2 * 4 + 3 = 11 of its row; in row 1 the same place holds 111.
    EXPECT_EQ(11, image.At(2, 0)[3]);
    EXPECT_EQ(100, image.At(0, 1)[0]);
    EXPECT_EQ(111, image.At(2, 1)[3]);

    const std::uint32_t patch = Pack(1, 2, 3, 4);
    // The order is left, top, front, right, bottom, back, with the last three exclusive, so this
    // box holds texel (1, 1) alone.
    const D3D10_BOX box{1, 1, 0, 2, 2, 1};
    device->UpdateSubresource(gpu.Get(), 0, &box, &patch, 4, 0);
    image = Read(device, gpu.Get());
    EXPECT_EQ(patch, Rgba(image, 1, 1));
    // The left neighbour keeps its old value, so the update stayed inside the box.
    EXPECT_EQ(100, image.At(0, 1)[0]);

    D3D10_MAPPED_TEXTURE2D mapped{};
    EXPECT_EQ(E_INVALIDARG, gpu->Map(0, D3D10_MAP_READ, 0, &mapped)) << "only staging textures map";
    EXPECT_EQ(E_INVALIDARG, upload->Map(0, D3D10_MAP_READ, 0, &mapped)) << "no CPU read access";
    EXPECT_EQ(E_INVALIDARG, upload->Map(0, D3D10_MAP_WRITE_DISCARD, 0, &mapped)) << "discarding is for dynamic resources";
    // This also shows that the refused calls above left the texture unmapped.
    ASSERT_EQ(S_OK, upload->Map(0, D3D10_MAP_WRITE, 0, &mapped));
    upload->Unmap(0);
}

TEST_F(TextureTest, CompressedBlocksDecodeInPlace) {
    // An 8 x 4 texture of two BC blocks: left solid red, right solid blue (colour endpoints in
    // R5G6B5, all indices 0). BC2/BC3 put 8 bytes of alpha before the colour block.
    const std::uint8_t bc1Red[8] = {0x00, 0xf8, 0x00, 0xf8, 0, 0, 0, 0};
    const std::uint8_t bc1Blue[8] = {0x1f, 0x00, 0x1f, 0x00, 0, 0, 0, 0};
    const std::uint8_t bc2Alpha[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    const std::uint8_t bc3Alpha[8] = {0xff, 0xff, 0, 0, 0, 0, 0, 0};
    struct Case {
        DXGI_FORMAT format;
        const std::uint8_t* alpha;
    };
    // The sRGB formats can share the expected colours because 0 and full intensity are the same
    // before and after the conversion.
    const Case cases[] = {{DXGI_FORMAT_BC1_UNORM, nullptr}, {DXGI_FORMAT_BC1_UNORM_SRGB, nullptr}, {DXGI_FORMAT_BC2_UNORM, bc2Alpha},
                          {DXGI_FORMAT_BC3_UNORM_SRGB, bc3Alpha}};
    DrawKit kit;
    kit.Init(device, TexturePS());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<std::uint8_t> blocks;
        for (const std::uint8_t* colour : {bc1Red, bc1Blue}) {
            // BC1 has no separate alpha block, so two blocks take 16 bytes there and 32 in BC2 and
            // BC3.
            if (c.alpha) blocks.insert(blocks.end(), c.alpha, c.alpha + 8);
            blocks.insert(blocks.end(), colour, colour + 8);
        }
        const D3D10_TEXTURE2D_DESC d = Desc(8, 4, 1, c.format, D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE);
        // The pitch of a compressed texture spans a row of blocks. Four texel rows are one block
        // row here, so the pitch equals the whole data size.
        const D3D10_SUBRESOURCE_DATA init{blocks.data(), static_cast<UINT>(blocks.size()), 0};
        com::Ptr<ID3D10Texture2D> texture;
        ASSERT_EQ(S_OK, device->CreateTexture2D(&d, &init, texture.ReleaseAndGetAddressOf()));
        com::Ptr<ID3D10ShaderResourceView> srv;
        ASSERT_EQ(S_OK, device->CreateShaderResourceView(texture.Get(), nullptr, srv.ReleaseAndGetAddressOf()));
        ID3D10ShaderResourceView* v = srv.Get();
        device->PSSetShaderResources(0, 1, &v);
        kit.Draw(device, Quad(-1, -1, 1, 1));
        const Image image = Read(device, t().backBuffer.Get());
        // The blocks meet at column 32 of the back buffer. Columns 2 and 61 are far from it, where
        // filtering can't mix the two colours.
        EXPECT_EQ(Pack(255, 0, 0, 255), Rgba(image, 2, 30));
        EXPECT_EQ(Pack(0, 0, 255, 255), Rgba(image, 61, 30));

        // The blocks read back unchanged through a staging copy.
        D3D10_TEXTURE2D_DESC sd = d;
        // Staging textures allow no bind flags and need CPU access. Size, format and mips stay as
        // copied from d, which CopyResource requires.
        sd.Usage = D3D10_USAGE_STAGING;
        sd.BindFlags = 0;
        sd.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
        com::Ptr<ID3D10Texture2D> staging;
        ASSERT_EQ(S_OK, device->CreateTexture2D(&sd, nullptr, staging.ReleaseAndGetAddressOf()));
        device->CopyResource(staging.Get(), texture.Get());
        D3D10_MAPPED_TEXTURE2D mapped{};
        ASSERT_EQ(S_OK, staging->Map(0, D3D10_MAP_READ, 0, &mapped));
        EXPECT_EQ(blocks.size(), mapped.RowPitch);
        // The pitch was just checked to equal the data size, so one comparison covers the only
        // block row without stepping over padding.
        EXPECT_EQ(0, std::memcmp(blocks.data(), mapped.pData, blocks.size()));
        staging->Unmap(0);
    }
}

TEST_F(TextureTest, GenerateMipsFillsTheChain) {
    D3D10_TEXTURE2D_DESC d = Desc(4, 4, 3, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE);
    d.MiscFlags = D3D10_RESOURCE_MISC_GENERATE_MIPS;
    com::Ptr<ID3D10Texture2D> texture;
    ASSERT_EQ(S_OK, device->CreateTexture2D(&d, nullptr, texture.ReleaseAndGetAddressOf()));
    com::Ptr<ID3D10RenderTargetView> rtv;
    com::Ptr<ID3D10ShaderResourceView> srv;
    ASSERT_EQ(S_OK, device->CreateRenderTargetView(texture.Get(), nullptr, rtv.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, device->CreateShaderResourceView(texture.Get(), nullptr, srv.ReleaseAndGetAddressOf()));
    const float magenta[4] = {1, 0, 1, 1};
    // The default view covers mip 0 only, so magenta can reach the smaller levels only through
    // GenerateMips, which has to come after this clear.
    device->ClearRenderTargetView(rtv.Get(), magenta);
    device->GenerateMips(srv.Get());
    D3D10_SHADER_RESOURCE_VIEW_DESC sd{};
    sd.Format = d.Format;
    sd.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
    // Level 2 is the last of the chain 4, 2, 1. Sampling it alone proves that generation ran to
    // the end.
    sd.Texture2D = {2, 1};
    com::Ptr<ID3D10ShaderResourceView> last;
    ASSERT_EQ(S_OK, device->CreateShaderResourceView(texture.Get(), &sd, last.ReleaseAndGetAddressOf()));
    DrawKit kit;
    kit.Init(device, TexturePS());
    ID3D10ShaderResourceView* v = last.Get();
    device->PSSetShaderResources(0, 1, &v);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    EXPECT_EQ(Pack(255, 0, 255, 255), Rgba(Read(device, t().backBuffer.Get()), 9, 9));

    // The misc flag is still set, so dropping the render target bind is the only change from the
    // description accepted above.
    d.BindFlags = D3D10_BIND_SHADER_RESOURCE;
    EXPECT_EQ(E_INVALIDARG, device->CreateTexture2D(&d, nullptr, texture.ReleaseAndGetAddressOf())) << "needs RT and SRV binds";
}

}  // namespace
}  // namespace d3d10_test
