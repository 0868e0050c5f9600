// Texture loading on a real device: what the view's texture holds (size, format, mips, usage,
// binding, texels read back), load info, and the HRESULTs of missing, malformed and hostile files.
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/d3dx10/d3dx10.h"
#include "platform/win/text.h"
#include "tests/d3dx10/dds_test_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_device.h"

namespace {

using testing_support::CreateTestDevice;
using testing_support::ReadBack;

// The view hands out its resource as the untyped base interface, so a second query is needed to
// get at the 2D methods. The result of that query is not checked: use this only on views of 2D
// textures, because callers dereference the returned pointer at once. The caller owns the returned
// reference; when it is used as a temporary, it lasts until the end of the full expression.
com::Ptr<ID3D10Texture2D> TextureOf(ID3D10ShaderResourceView* view) {
    com::Ptr<ID3D10Resource> resource;
    view->GetResource(resource.ReleaseAndGetAddressOf());
    com::Ptr<ID3D10Texture2D> texture;
    resource->QueryInterface(ID3D10Texture2D::kIid, reinterpret_cast<void**>(texture.ReleaseAndGetAddressOf()));
    return texture;
}

// One mip of a 4-byte-per-texel texture, through a STAGING copy of the whole chain.
std::vector<std::uint8_t> ReadMip(ID3D10Device* device, ID3D10Texture2D* texture, UINT mip) {
    // Starting from the source's own description keeps size, format, mip count and array size
    // equal, which CopyResource requires of its two textures.
    D3D10_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    // A default-usage texture cannot be mapped. A staging one can, but it may have no bind flags
    // and must ask for CPU read access.
    desc.Usage = D3D10_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
    com::Ptr<ID3D10Texture2D> staging;
    // Failure to create or map the copy comes back as an empty vector, so the caller's size check
    // is where it shows.
    if (FAILED(device->CreateTexture2D(&desc, nullptr, staging.ReleaseAndGetAddressOf()))) return {};
    device->CopyResource(staging.Get(), texture);
    D3D10_MAPPED_TEXTURE2D mapped{};
    if (FAILED(staging->Map(mip, D3D10_MAP_READ, 0, &mapped))) return {};
    // Each level halves the size, rounding down but not below 1. For 8 x 4, mip 3 is 8 >> 3 = 1
    // wide, while 4 >> 3 = 0 is raised to 1.
    const UINT w = std::max(1u, desc.Width >> mip), h = std::max(1u, desc.Height >> mip);
    std::vector<std::uint8_t> out;
    for (UINT y = 0; y < h; ++y) {
        // RowPitch can be larger than w * 4, so rows are located by the pitch and only their
        // texels are copied. The output is therefore tightly packed and can be compared with file
        // bytes directly.
        const auto* row = static_cast<const std::uint8_t*>(mapped.pData) + std::size_t(y) * mapped.RowPitch;
        out.insert(out.end(), row, row + w * 4);
    }
    staging->Unmap(mip);
    return out;
}

// Only size and mip count are set. The remaining fields keep the Header defaults, which the tests
// below expect to load as R8G8B8A8_UNORM, and callers overwrite them for other layouts. Where mips
// stays 0 for a plain 4 x 4 file, the payload holds one level: 4 * 4 * 4 = 64 bytes.
dds_files::Header Rgba(std::uint32_t w, std::uint32_t h, std::uint32_t mips = 0) {
    dds_files::Header hd;
    hd.width = w, hd.height = h, hd.mips = mips;
    return hd;
}

// GoogleTest constructs the fixture anew for each test, so a test gets its own device and cannot
// see state left on another's.
class TextureLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so the tests can use the device
        // without a check of their own.
        if (!m_device.device) GTEST_SKIP() << "no device";
    }
    // The HRESULT goes out through a pointer so that the view can be the return value; failing
    // loads are expected in some tests, and the caller judges the code. The file bytes need to
    // live only for the duration of this call as far as the tests are concerned, since they often
    // pass a temporary.
    com::Ptr<ID3D10ShaderResourceView> Load(const std::vector<std::uint8_t>& file, HRESULT* hr,
                                            D3DX10_IMAGE_LOAD_INFO* info = nullptr) {
        com::Ptr<ID3D10ShaderResourceView> view;
        // Seeded with a value that none of the tests expects, so a loader that leaves this output
        // unwritten is caught by the comparison below.
        HRESULT separate = 1;
        *hr = D3DX10CreateShaderResourceViewFromMemory(m_device.device.Get(), file.data(), file.size(), info, nullptr,
                                                       view.ReleaseAndGetAddressOf(), &separate);
        // The call reports its result twice, as return value and through the last parameter, and
        // both must agree. It has to be an EXPECT: the fatal ASSERT form returns nothing and does
        // not compile in a function that returns a value.
        EXPECT_EQ(*hr, separate);
        return view;
    }
    // Made in place: TestDevice's move leaves the moved-from copy owning the window too.
    testing_support::TestDevice m_device = CreateTestDevice();
};

TEST_F(TextureLoad, DefaultsGiveTheFilesSizeFormatAndMipsAsAShaderResource) {
    struct Case {
        const char* name;
        dds_files::Header header;
        // Bytes for the whole mip chain. RGBA 8x4 has 32 + 8 + 2 + 1 texels of 4 bytes, 172 in
        // total. BC1 16x16 is 4 x 4 blocks of 8 bytes, 128. BC3 8x8 has 4 blocks, then one whole
        // 16-byte block for each of the 4x4, 2x2 and 1x1 levels, 112.
        std::size_t payload;
        DXGI_FORMAT format;
        UINT mips;
    } cases[] = {
        {"RGBA 8x4 with mips", Rgba(8, 4, 4), 4 * (32 + 8 + 2 + 1), DXGI_FORMAT_R8G8B8A8_UNORM, 4},
        {"BC1 16x16", [] {
             dds_files::Header h;
             // No mip count is set for this file, and the table expects a texture with a single
             // level.
             h.width = h.height = 16, h.pfFlags = dds_files::kPfFourCC, h.fourCC = dds_files::FourCC("DXT1");
             return h;
         }(), 16 * 8, DXGI_FORMAT_BC1_UNORM, 1},
        {"DX10 BC3 sRGB 8x8 with mips", [] {
             dds_files::Header h;
             // With dx10 set the format is given by its DXGI number, which is how the file can say
             // sRGB; the result must keep that and not fall back to the plain UNORM format.
             h.width = h.height = 8, h.mips = 4, h.dx10 = true, h.dxgiFormat = DXGI_FORMAT_BC3_UNORM_SRGB;
             return h;
         }(), 16 * (4 + 1 + 1 + 1), DXGI_FORMAT_BC3_UNORM_SRGB, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HRESULT hr = E_FAIL;
        auto view = Load(dds_files::Build(c.header, dds_files::Sequence(c.payload)), &hr);
        // A fatal check, because the lines after it dereference the view. It also ends the test,
        // so the cases after a failing one are not run.
        ASSERT_EQ(hr, S_OK);
        ASSERT_TRUE(view);
        D3D10_TEXTURE2D_DESC desc{};
        // Load was given no load info, so what follows is what the defaults produce: the file's
        // own size, format and levels in a default-usage texture bound only as a shader resource.
        TextureOf(view.Get())->GetDesc(&desc);
        EXPECT_EQ(desc.Width, c.header.width);
        EXPECT_EQ(desc.Height, c.header.height);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.MipLevels, c.mips);
        EXPECT_EQ(desc.ArraySize, 1u);
        EXPECT_EQ(desc.Usage, D3D10_USAGE_DEFAULT);
        EXPECT_EQ(desc.BindFlags, UINT(D3D10_BIND_SHADER_RESOURCE));
        EXPECT_EQ(desc.CPUAccessFlags, 0u);
    }
}

TEST_F(TextureLoad, TexelsReachTheDeviceConvertedWhereNeeded) {
    // 3 x 2 BGR, 24 bits per texel: lands as RGBA with alpha 255, rows in file order.
    dds_files::Header h = Rgba(3, 2);
    // Only the RGB flag is set, so the file declares no alpha, and the expected alpha of 255 has
    // to come from the loader.
    h.bitCount = 24, h.pfFlags = dds_files::kPfRgb;
    // The red mask covers the highest of the three bytes. Stored little-endian, that makes the
    // file order blue, green, red, which is why red is expected from in[2] below.
    h.masks[0] = 0xff0000, h.masks[1] = 0xff00, h.masks[2] = 0xff, h.masks[3] = 0;
    // 3 * 2 texels of 3 bytes, with no padding at the end of a row.
    const auto payload = dds_files::Sequence(18);
    HRESULT hr = E_FAIL;
    auto view = Load(dds_files::Build(h, payload), &hr);
    ASSERT_EQ(hr, S_OK);
    const auto image = ReadBack(m_device.device.Get(), TextureOf(view.Get()).Get());
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    for (UINT y = 0; y < 2; ++y) {
        for (UINT x = 0; x < 3; ++x) {
            // Texel (2, 1) is number 1 * 3 + 2 = 5 and starts at byte 15, the last three of the
            // 18.
            const std::uint8_t* in = &payload[(y * 3 + x) * 3];
            const std::uint8_t* t = image.At(x, y);
            EXPECT_EQ((std::vector<int>{t[0], t[1], t[2], t[3]}), (std::vector<int>{in[2], in[1], in[0], 255}))
                << x << "," << y;
        }
    }
}

// Subresource `sub` of any texture kind, read back through a STAGING copy: rows of
// `rowBytes` bytes, `rows` of them per depth slice, `depth` slices.
std::vector<std::uint8_t> ReadSubresource(ID3D10Device* device, ID3D10Resource* resource, UINT sub, UINT rowBytes, UINT rows, UINT depth) {
    // Each texture kind has its own description, creation call and mapped type, so the dimension
    // picks one of three similar paths, with 2D as the fall-through. The sizes are taken on trust
    // from the caller and must fit the subresource; for block formats, rows means rows of blocks.
    // A failed creation or Map yields an empty vector, which then differs from the expected bytes.
    D3D10_RESOURCE_DIMENSION type{};
    resource->GetType(&type);
    void* data = nullptr;
    std::vector<std::uint8_t> out;
    if (type == D3D10_RESOURCE_DIMENSION_TEXTURE1D) {
        com::Ptr<ID3D10Texture1D> t, s;
        resource->QueryInterface(ID3D10Texture1D::kIid, reinterpret_cast<void**>(t.ReleaseAndGetAddressOf()));
        D3D10_TEXTURE1D_DESC d{};
        t->GetDesc(&d);
        // The flags are cleared along with the binding because some of them, such as mip
        // generation, demand bind flags that a staging texture may not have.
        d.Usage = D3D10_USAGE_STAGING, d.BindFlags = 0, d.CPUAccessFlags = D3D10_CPU_ACCESS_READ, d.MiscFlags = 0;
        if (FAILED(device->CreateTexture1D(&d, nullptr, s.ReleaseAndGetAddressOf()))) return {};
        device->CopyResource(s.Get(), t.Get());
        if (FAILED(s->Map(sub, D3D10_MAP_READ, 0, &data))) return {};
        // A 1D subresource is a single row, so mapping gives a bare pointer without a pitch, and
        // rows and depth play no part here.
        out.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + rowBytes);
        s->Unmap(sub);
        return out;
    }
    if (type == D3D10_RESOURCE_DIMENSION_TEXTURE3D) {
        com::Ptr<ID3D10Texture3D> t, s;
        resource->QueryInterface(ID3D10Texture3D::kIid, reinterpret_cast<void**>(t.ReleaseAndGetAddressOf()));
        D3D10_TEXTURE3D_DESC d{};
        t->GetDesc(&d);
        d.Usage = D3D10_USAGE_STAGING, d.BindFlags = 0, d.CPUAccessFlags = D3D10_CPU_ACCESS_READ, d.MiscFlags = 0;
        if (FAILED(device->CreateTexture3D(&d, nullptr, s.ReleaseAndGetAddressOf()))) return {};
        device->CopyResource(s.Get(), t.Get());
        D3D10_MAPPED_TEXTURE3D m{};
        if (FAILED(s->Map(sub, D3D10_MAP_READ, 0, &m))) return {};
        for (UINT z = 0; z < depth; ++z) {
            for (UINT y = 0; y < rows; ++y) {
                // Slices are DepthPitch apart and rows RowPitch apart, and either may include
                // padding. The bytes come out slice by slice, row by row, which is the order of a
                // volume level in the file.
                const auto* row = static_cast<const std::uint8_t*>(m.pData) + std::size_t(z) * m.DepthPitch + std::size_t(y) * m.RowPitch;
                out.insert(out.end(), row, row + rowBytes);
            }
        }
        s->Unmap(sub);
        return out;
    }
    com::Ptr<ID3D10Texture2D> t, s;
    resource->QueryInterface(ID3D10Texture2D::kIid, reinterpret_cast<void**>(t.ReleaseAndGetAddressOf()));
    D3D10_TEXTURE2D_DESC d{};
    t->GetDesc(&d);
    // Unlike the other two paths, MiscFlags stays as it is, so the staging copy of a cube is
    // described as a cube too.
    d.Usage = D3D10_USAGE_STAGING, d.BindFlags = 0, d.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
    if (FAILED(device->CreateTexture2D(&d, nullptr, s.ReleaseAndGetAddressOf()))) return {};
    device->CopyResource(s.Get(), t.Get());
    D3D10_MAPPED_TEXTURE2D m{};
    if (FAILED(s->Map(sub, D3D10_MAP_READ, 0, &m))) return {};
    for (UINT y = 0; y < rows; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(m.pData) + std::size_t(y) * m.RowPitch;
        out.insert(out.end(), row, row + rowBytes);
    }
    s->Unmap(sub);
    return out;
}

// Each kind and each format the loader takes as it is: the texture the view shows has the file's
// shape, and a chosen subresource reads back as the file's bytes for it.
TEST_F(TextureLoad, EachKindAndFormatReadsBackAsTheFilesBytes) {
    using dds_files::Header;
    // The code goes into the header's FourCC field either as four characters or as a plain number
    // such as 111, which older float formats use. The bit count is cleared because the code alone
    // determines the format.
    auto fourCC = [](std::uint32_t code, std::uint32_t w, std::uint32_t h) {
        Header hd = Rgba(w, h);
        hd.pfFlags = dds_files::kPfFourCC, hd.fourCC = code, hd.bitCount = 0;
        return hd;
    };
    // The dimension uses the D3D10 numbering: 2 for a 1D texture, 3 for 2D and 4 for 3D.
    auto dx10 = [](DXGI_FORMAT f, std::uint32_t w, std::uint32_t h, std::uint32_t dimension = 3, std::uint32_t array = 1) {
        Header hd = Rgba(w, h);
        hd.dx10 = true, hd.dxgiFormat = f, hd.dimension = dimension, hd.arraySize = array;
        return hd;
    };
    // Always 4 x 2, so the payload is bits / 8 * 8 bytes: 16 for the 16-bit layouts and 32 for the
    // 32-bit one.
    auto masks = [](std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a, std::uint32_t flags) {
        Header hd = Rgba(4, 2);
        hd.bitCount = bits, hd.pfFlags = flags;
        hd.masks[0] = r, hd.masks[1] = g, hd.masks[2] = b, hd.masks[3] = a;
        return hd;
    };
    // One face holds 16 + 4 + 1 = 21 texels, or 84 bytes, and its full mip chain comes before the
    // next face. Face n therefore starts at n * 84.
    Header cube = Rgba(4, 4, 3);
    cube.caps2 = dds_files::kCaps2Cube | dds_files::kCaps2AllFaces;
    // Depth halves along with width and height: mip 0 is 4 x 2 x 4 = 32 texels and mip 1 is 2 x 1
    // x 2 = 4 texels, starting at byte 128.
    Header volume = Rgba(4, 2, 2);
    volume.caps2 = dds_files::kCaps2Volume, volume.depth = 4;
    Header array = dx10(DXGI_FORMAT_R8G8B8A8_UNORM, 2, 2, 3, 3);
    Header lines = dx10(DXGI_FORMAT_R16G16_UNORM, 4, 1, 2, 2);
    // An 8 x 8 BC1 face is four blocks of 8 bytes, so faces are 32 bytes apart, and each reads
    // back as two block rows of 16 bytes.
    Header dxtCube = fourCC(dds_files::FourCC("DXT1"), 8, 8);
    dxtCube.caps2 = dds_files::kCaps2Cube | dds_files::kCaps2AllFaces;
    constexpr UINT kRgb = dds_files::kPfRgb, kAlpha = dds_files::kPfAlphaPixels;
    const struct Case {
        const char* name;
        Header header;
        std::size_t payload;
        D3D10_RESOURCE_DIMENSION dimension;
        DXGI_FORMAT format;
        // Counted as slice * mip count + mip. Mip 1 of face +Y, the third face, in a cube with 3
        // levels is 2 * 3 + 1 = 7.
        UINT sub;                         // the subresource read back
        // For that same +Y mip 1, two whole faces and the 64 bytes of the face's own mip 0 come
        // first: 2 * 84 + 64 = 232.
        std::size_t at;                   // where its bytes start in the payload
        UINT rowBytes, rows, depth;       // its size
        // Six also marks the cube cases for the view check in the loop, so a plain array of six
        // slices could not be added here without changing that check. Volumes keep 1; their slices
        // count as depth.
        UINT arraySize = 1;
    } cases[] = {
        {"cube face -Z", cube, 6 * 4 * 21, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R8G8B8A8_UNORM, 5 * 3, 5 * 84, 16, 4, 1, 6},
        {"cube face +Y mip 1", cube, 6 * 4 * 21, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R8G8B8A8_UNORM, 2 * 3 + 1, 2 * 84 + 64, 8, 2, 1, 6},
        {"BC1 cube face -X", dxtCube, 6 * 8 * 4, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_BC1_UNORM, 1, 32, 16, 2, 1, 6},
        {"volume", volume, 4 * (32 + 4), D3D10_RESOURCE_DIMENSION_TEXTURE3D, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 0, 16, 2, 4},
        {"volume mip 1", volume, 4 * (32 + 4), D3D10_RESOURCE_DIMENSION_TEXTURE3D, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 128, 8, 1, 2},
        {"2D array slice 2", array, 3 * 16, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R8G8B8A8_UNORM, 2, 32, 8, 2, 1, 3},
        {"1D array slice 1", lines, 2 * 16, D3D10_RESOURCE_DIMENSION_TEXTURE1D, DXGI_FORMAT_R16G16_UNORM, 1, 16, 16, 1, 1, 2},
        {"ATI1", fourCC(dds_files::FourCC("ATI1"), 8, 4), 16, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_BC4_UNORM, 0, 0, 16, 1, 1},
        {"BC4S", fourCC(dds_files::FourCC("BC4S"), 4, 4), 8, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_BC4_SNORM, 0, 0, 8, 1, 1},
        {"ATI2", fourCC(dds_files::FourCC("ATI2"), 4, 8), 32, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_BC5_UNORM, 0, 0, 16, 2, 1},
        {"BC5S", fourCC(dds_files::FourCC("BC5S"), 4, 4), 16, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_BC5_SNORM, 0, 0, 16, 1, 1},
        {"R16F (111)", fourCC(111, 4, 2), 16, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R16_FLOAT, 0, 0, 8, 2, 1},
        {"G16R16F (112)", fourCC(112, 4, 2), 32, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R16G16_FLOAT, 0, 0, 16, 2, 1},
        {"A16B16G16R16F (113)", fourCC(113, 2, 2), 32, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R16G16B16A16_FLOAT, 0, 0, 16, 2, 1},
        {"R32F (114)", fourCC(114, 4, 2), 32, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R32_FLOAT, 0, 0, 16, 2, 1},
        {"G32R32F (115)", fourCC(115, 2, 2), 32, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R32G32_FLOAT, 0, 0, 16, 2, 1},
        {"A32B32G32R32F (116)", fourCC(116, 1, 2), 32, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, 16, 2, 1},
        {"A16B16G16R16 (36)", fourCC(36, 2, 2), 32, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R16G16B16A16_UNORM, 0, 0, 16, 2, 1},
        {"G16R16", masks(32, 0xffff, 0xffff0000u, 0, 0, kRgb), 32, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R16G16_UNORM, 0, 0, 16, 2, 1},
        {"R5G6B5", masks(16, 0xf800, 0x07e0, 0x001f, 0, kRgb), 16, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_B5G6R5_UNORM, 0, 0, 8, 2, 1},
        {"A1R5G5B5", masks(16, 0x7c00, 0x03e0, 0x001f, 0x8000, kRgb | kAlpha), 16, D3D10_RESOURCE_DIMENSION_TEXTURE2D,
         DXGI_FORMAT_B5G5R5A1_UNORM, 0, 0, 8, 2, 1},
        {"DX10 A8", dx10(DXGI_FORMAT_A8_UNORM, 4, 2), 8, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_A8_UNORM, 0, 0, 4, 2, 1},
        {"DX10 R8G8", dx10(DXGI_FORMAT_R8G8_UNORM, 4, 2), 16, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R8G8_UNORM, 0, 0, 8, 2, 1},
        {"DX10 R16", dx10(DXGI_FORMAT_R16_UNORM, 4, 2), 16, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R16_UNORM, 0, 0, 8, 2, 1},
        {"DX10 R11G11B10", dx10(DXGI_FORMAT_R11G11B10_FLOAT, 4, 2), 32, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R11G11B10_FLOAT, 0, 0, 16, 2, 1},
        {"DX10 RGB32F", dx10(DXGI_FORMAT_R32G32B32_FLOAT, 1, 2), 24, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, 12, 2, 1},
        {"DX10 RGBA16 SNORM", dx10(DXGI_FORMAT_R16G16B16A16_SNORM, 2, 1), 16, D3D10_RESOURCE_DIMENSION_TEXTURE2D, DXGI_FORMAT_R16G16B16A16_SNORM, 0, 0, 16, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto payload = dds_files::Sequence(c.payload);
        HRESULT hr = E_FAIL;
        D3DX10_IMAGE_INFO info{};
        D3DX10_IMAGE_LOAD_INFO load{};
        // Zero is not the "use the file's value" marker, so after zero-initialisation each field
        // has to be set to D3DX10_DEFAULT. The enum fields need a cast because the marker is an
        // integer.
        load.Width = load.Height = load.Depth = load.FirstMipLevel = load.MipLevels = D3DX10_DEFAULT;
        load.Usage = static_cast<D3D10_USAGE>(D3DX10_DEFAULT);
        load.BindFlags = load.CpuAccessFlags = load.MiscFlags = D3DX10_DEFAULT;
        load.Format = static_cast<DXGI_FORMAT>(D3DX10_DEFAULT);
        load.Filter = load.MipFilter = D3DX10_DEFAULT;
        // The loader writes its description of the file here, and the checks on info below read
        // it.
        load.pSrcInfo = &info;
        auto view = Load(dds_files::Build(c.header, payload), &hr, &load);
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.ResourceDimension, c.dimension);
        EXPECT_EQ(info.ArraySize, c.arraySize);
        com::Ptr<ID3D10Resource> resource;
        view->GetResource(resource.ReleaseAndGetAddressOf());
        D3D10_RESOURCE_DIMENSION type{};
        resource->GetType(&type);
        EXPECT_EQ(type, c.dimension);
        D3D10_SHADER_RESOURCE_VIEW_DESC vd{};
        view->GetDesc(&vd);
        // A cube's texture is a 2D one with six slices, so the bytes alone would also match an
        // ordinary array view; only the view's dimension tells the two apart.
        if (c.arraySize == 6) {
            EXPECT_EQ(vd.ViewDimension, D3D10_SRV_DIMENSION_TEXTURECUBE);
        }
        // The end of the range follows from the subresource's packed size. For volume mip 1 that
        // is bytes 128 to 128 + 8 * 1 * 2 = 144.
        const std::vector<std::uint8_t> want(payload.begin() + std::ptrdiff_t(c.at),
                                             payload.begin() + std::ptrdiff_t(c.at + std::size_t(c.rowBytes) * c.rows * c.depth));
        EXPECT_EQ(ReadSubresource(m_device.device.Get(), resource.Get(), c.sub, c.rowBytes, c.rows, c.depth), want);
    }
}

TEST_F(TextureLoad, ImageMagickFileMatchesImageMagicksDecodeOnTheDevice) {
    testing_support::ScratchDirectory dir;
    const auto png = dir.Path() / "source.png";
    // The tool is an outside program, so its absence skips the test, whereas a conversion that
    // fails afterwards is a real failure.
    if (!dds_files::WriteSourcePng(png)) GTEST_SKIP() << "ImageMagick's convert is not available";
    const auto dds = dir.Path() / "bgra.dds";
    ASSERT_TRUE(dds_files::Run("convert '" + png.string() + "' -define dds:compression=none '" + dds.string() + "'"));
    // The load below names the file relative to the current directory although it was written
    // under dir, so it depends on the scratch directory being the working directory for as long as
    // dir lives.
    com::Ptr<ID3D10ShaderResourceView> view;
    // Through the file entry point with a Windows-style relative path.
    ASSERT_EQ(D3DX10CreateShaderResourceViewFromFileW(m_device.device.Get(), L".\\bgra.dds", nullptr, nullptr,
                                                      view.ReleaseAndGetAddressOf(), nullptr),
              S_OK);
    // ReadMip assumes 4 bytes per texel, which holds because the file was written uncompressed
    // with alpha.
    const auto image = ReadMip(m_device.device.Get(), TextureOf(view.Get()).Get(), 0);
    const auto reference = dds_files::DecodeWithImageMagick(dds);
    // Must pass before the loop, which indexes both buffers with the same offset.
    ASSERT_EQ(reference.size(), image.size());
    for (std::size_t i = 0; i < reference.size(); i += 4) {
        // B8G8R8A8 on the device: blue first.
        const std::uint8_t* t = &image[i];
        // The reference is in red, green, blue, alpha order, so the device's bytes 0 and 2 are
        // swapped for the comparison. The test stops at the first texel that differs.
        ASSERT_EQ((std::vector<int>{t[2], t[1], t[0], t[3]}),
                  (std::vector<int>{reference[i], reference[i + 1], reference[i + 2], reference[i + 3]}))
            << "texel " << i / 4;
    }
}

TEST_F(TextureLoad, ImageMagickFilesSampleAsImageMagickDecodesThem) {
    // Each file drawn one texel per pixel through a sprite, so the device's own decoding of the
    // blocks is what the back buffer shows.
    testing_support::ScratchDirectory dir;
    const auto png = dir.Path() / "source.png";
    if (!dds_files::WriteSourcePng(png)) GTEST_SKIP() << "ImageMagick's convert is not available";
    com::Ptr<ID3DX10Sprite> sprite;
    ASSERT_EQ(D3DX10CreateSprite(m_device.device.Get(), 4, sprite.ReleaseAndGetAddressOf()), S_OK);
    D3DXMATRIX projection;
    // The visible volume is 64 by 64 units, with depths from 0.1 to 10. The sprite's scale below
    // is in these units, so one texel covers one pixel only with a back buffer of 64 x 64.
    D3DXMatrixOrthoOffCenterLH(&projection, 0, 64, 0, 64, 0.1f, 10.0f);
    sprite->SetProjectionTransform(&projection);
    struct Case {
        const char* name;
        const char* options;
        // The largest difference allowed in a channel. Block formats interpolate colours, and two
        // decoders may round those differently, while uncompressed texels have to match exactly.
        int tolerance;
    } cases[] = {
        {"dxt1", "-define dds:compression=dxt1", 4},
        {"dxt5", "-define dds:compression=dxt5", 4},
        {"bgra", "-define dds:compression=none", 0},
        {"rgb24", "-alpha off -define dds:compression=none", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.Path() / (std::string(c.name) + ".dds");
        ASSERT_TRUE(dds_files::Run("convert '" + png.string() + "' " + c.options + " '" + file.string() + "'"));
        com::Ptr<ID3D10ShaderResourceView> view;
        // Widening char by char is enough because the case names are ASCII. The detour through
        // Assets and back checks that backslashes and parent steps in a path lead to the same
        // file.
        const std::wstring wide = L"Assets\\..\\" + std::wstring(c.name, c.name + std::strlen(c.name)) + L".dds";
        ASSERT_EQ(D3DX10CreateShaderResourceViewFromFileW(m_device.device.Get(), wide.c_str(), nullptr, nullptr,
                                                          view.ReleaseAndGetAddressOf(), nullptr),
                  S_OK);
        // Cleared for each file, so pixels left by the previous case cannot pass for this one's.
        const FLOAT clear[4] = {0, 0, 0, 0};
        m_device.device->ClearRenderTargetView(m_device.backBufferRTV.Get(), clear);
        D3DX10_SPRITE s{};
        // Stretches the sprite's unit square to the source image's 16 x 8 texels.
        D3DXMatrixScaling(&s.matWorld, 16, 8, 1);
        // Moves the sprite to depth 1, between the near and far planes; at depth 0 it would be
        // clipped away.
        s.matWorld._43 = 1;
        // The texture coordinates start at zero from the initialisation, so a size of 1 by 1 shows
        // the whole texture. A white modulation leaves the sampled colours as they are; the zeros
        // it replaces would turn them black.
        s.TexSize = {1, 1};
        s.ColorModulate = {1, 1, 1, 1};
        s.pTexture = view.Get();
        ASSERT_EQ(sprite->DrawSpritesImmediate(&s, 1, 0, 0), S_OK);
        const auto image = ReadBack(m_device.device.Get(), m_device.backBuffer.Get());
        const auto reference = dds_files::DecodeWithImageMagick(file);
        // Guards the indexing below, which assumes 16 x 8 texels of 4 bytes, 512 in total.
        ASSERT_EQ(reference.size(), 16u * 8 * 4);
        // Keeping only the largest difference gives one result per file instead of up to 512
        // separate failures.
        int worst = 0;
        for (UINT y = 0; y < 8; ++y) {
            for (UINT x = 0; x < 16; ++x) {
                for (int k = 0; k < 4; ++k) {
                    worst = std::max(worst, std::abs(int(image.At(x, y)[k]) - int(reference[(y * 16 + x) * 4 + k])));
                }
            }
        }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_F(TextureLoad, LoadInfoPicksMipsUsageAndTheSrgbTwin) {
    const auto file = dds_files::Build(Rgba(8, 4, 4), dds_files::Sequence(4 * (32 + 8 + 2 + 1)));
    D3DX10_IMAGE_INFO src{};
    // Filled by position: width, height and depth by default, first mip 1, two mips, then usage,
    // bind, CPU and misc flags, format, the two filters, and where to write the file's
    // description. The sRGB format has the same texel bytes as the file's UNORM one, so asking for
    // it needs no conversion.
    D3DX10_IMAGE_LOAD_INFO info{D3DX10_DEFAULT, D3DX10_DEFAULT, D3DX10_DEFAULT, 1, 2,
                                D3D10_USAGE_IMMUTABLE, D3D10_BIND_SHADER_RESOURCE, 0, 0,
                                DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, D3DX10_DEFAULT, D3DX10_DEFAULT, &src};
    HRESULT hr = E_FAIL;
    auto view = Load(file, &hr, &info);
    ASSERT_EQ(hr, S_OK);
    D3D10_TEXTURE2D_DESC desc{};
    TextureOf(view.Get())->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 4u);  // starting at mip 1
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.MipLevels, 2u);
    EXPECT_EQ(desc.Usage, D3D10_USAGE_IMMUTABLE);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
    // The source description is about the file, not the texture made from it: it still says 8
    // wide, four levels and UNORM after two levels were picked and the format replaced.
    EXPECT_EQ(src.Width, 8u);
    EXPECT_EQ(src.MipLevels, 4u);
    EXPECT_EQ(src.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(src.ImageFileFormat, D3DX10_IFF_DDS);

    // Mips 1 and 2 of the file are what the texture's two levels hold.
    const auto expected = dds_files::Sequence(4 * (32 + 8 + 2));
    const auto top = ReadMip(m_device.device.Get(), TextureOf(view.Get()).Get(), 0);
    const auto next = ReadMip(m_device.device.Get(), TextureOf(view.Get()).Get(), 1);
    ASSERT_EQ(top.size(), 32u);
    ASSERT_EQ(next.size(), 8u);
    EXPECT_TRUE(std::equal(top.begin(), top.end(), expected.begin() + 128));
    EXPECT_TRUE(std::equal(next.begin(), next.end(), expected.begin() + 160));

    D3DX10_IMAGE_LOAD_INFO resize = info;
    resize.pSrcInfo = nullptr;
    // Back to the top level, whose width is 8, so the requested 16 is plainly a resize.
    resize.FirstMipLevel = 0;
    resize.Width = 16;
    ::testing::internal::CaptureStderr();
    Load(file, &hr, &resize);
    // Fetching the text also ends the capture. GoogleTest allows one stderr capture at a time, so
    // each has to be closed before the next begins.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("resizing"), std::string::npos);
    EXPECT_EQ(hr, E_NOTIMPL);
    D3DX10_IMAGE_LOAD_INFO convert = info;
    convert.pSrcInfo = nullptr;
    // BC1 stores blocks and not texels, so unlike the sRGB format it cannot be had by reusing the
    // file's bytes.
    convert.Format = DXGI_FORMAT_BC1_UNORM;
    ::testing::internal::CaptureStderr();
    Load(file, &hr, &convert);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("conversion"), std::string::npos);
    EXPECT_EQ(hr, E_NOTIMPL);
}

// Files that are not what a texture file should be: each ends in its HRESULT and one line that
// names the file as it was opened and the reason, and none is read further than the texture needs.
TEST_F(TextureLoad, FailuresComeBackAsTheirHresults) {
    testing_support::ScratchDirectory dir;
    const std::vector<std::uint8_t> small = dds_files::Build(Rgba(4, 4), dds_files::Sequence(64));
    // Also creates Assets itself if it is not there, which mkfifo and the symlink below need, as
    // neither makes parent directories.
    std::filesystem::create_directories("Assets/folder.dds");
    // Nothing writes to this FIFO, so a plain blocking open for reading would hang the test; the
    // loader has to turn it down without waiting.
    ASSERT_EQ(mkfifo("Assets/fifo.dds", 0644), 0);
    // The link leads to a device that supplies zeros without end, so the expected refusal depends
    // on checking the type of the target, not of the link.
    std::filesystem::create_symlink("/dev/zero", "Assets/zero.dds");
    dir.WriteAsset("bad.dds", "DDS not really");
    dir.WriteAsset("locked.dds", std::string(small.begin(), small.end()));
    // The content is a valid texture, so the file's mode is the only thing that can make this case
    // fail to load.
    ASSERT_EQ(chmod("Assets/locked.dds", 0), 0);
    {
        // A 4 x 4 header at the start of a 1 GiB sparse file: only what the header declares is read.
        dir.WriteAsset("sparse.dds", std::string(small.begin(), small.end()));
        // Growing the file leaves a hole, so it reports 1 GiB without taking up that much disk.
        std::filesystem::resize_file("Assets/sparse.dds", 1ull << 30);
        // An 8192 x 8192 R32G32B32A32 texture (1 GiB) that the sparse file even holds: past the cap.
        dds_files::Header huge = Rgba(8192, 8192);
        huge.dx10 = true;
        huge.dxgiFormat = DXGI_FORMAT_R32G32B32A32_FLOAT;
        const std::vector<std::uint8_t> header = dds_files::Build(huge, {});
        dir.WriteAsset("huge.dds", std::string(header.begin(), header.end()));
        std::filesystem::resize_file("Assets/huge.dds", header.size() + (1ull << 30));
    }
    struct Case {
        const wchar_t* file;
        HRESULT hr;
        // Text the error line must contain. Null marks a case that has to load, produce a view and
        // print nothing.
        const char* reason;
    };
    const Case cases[] = {
        {L"Assets\\missing.dds", D3D10_ERROR_FILE_NOT_FOUND, "file not found"},
        {L"Assets\\bad.dds", D3DX10_ERR_INVALID_DATA, "header"},
        {L"Assets\\folder.dds", E_FAIL, "it is a directory"},
        {L"Assets\\fifo.dds", E_FAIL, "not a regular file"},
        {L"Assets\\zero.dds", E_FAIL, "not a regular file"},
        {L"Assets\\locked.dds", E_FAIL, "permission denied"},
        {L"Assets\\huge.dds", D3DX10_ERR_INVALID_DATA, "more than the 256 MiB a texture may have"},
        {L"Assets\\sparse.dds", S_OK, nullptr},
    };
    for (const Case& c : cases) {
        // The loader's message starts with the path in its converted form, so the same conversion
        // provides the expected prefix.
        const std::string name = win::PathFromWindows(c.file).string();
        SCOPED_TRACE(name);
        // Root reads any file whatever its mode; the file-system user of this thread does not.
        const bool dropRights = geteuid() == 0 && name.find("locked") != std::string::npos;
        // Leaving user 0 for file access also drops the capability that lets root ignore file
        // modes. The change applies to this thread only, so it works as long as the loader opens
        // the file on the calling thread.
        if (dropRights) setfsuid(65534);
        com::Ptr<ID3D10ShaderResourceView> view;
        HRESULT separate = 1;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(D3DX10CreateShaderResourceViewFromFileW(m_device.device.Get(), c.file, nullptr, nullptr,
                                                          view.ReleaseAndGetAddressOf(), &separate),
                  c.hr);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Restored before any check, so that the remaining cases and the clean-up run with full
        // rights. No fatal assertion may be put between the two calls, since it would return with
        // the rights still dropped.
        if (dropRights) setfsuid(0);
        EXPECT_EQ(separate, c.hr);
        EXPECT_EQ(bool(view), c.reason == nullptr);
        if (c.reason == nullptr) {
            EXPECT_EQ(err, "");
            continue;
        }
        // A search limited to position 0 succeeds only if the message begins with this prefix.
        EXPECT_EQ(err.rfind(name + ": cannot load texture: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }

    // Hostile headers of the new kinds are refused from the header, before anything is allocated:
    // a cube lacking a face, an array of 2^31 slices, a volume whose size would not fit 64 bits.
    dds_files::Header cube = Rgba(4, 4);
    // 0x4000 is the flag for the +Z face, so the header claims a cube with five faces.
    cube.caps2 = dds_files::kCaps2Cube | (dds_files::kCaps2AllFaces & ~0x4000u);
    dds_files::Header slices = Rgba(4, 4);
    // At 64 bytes a slice the total is 2^37 bytes, which would wrap to 0 in 32-bit arithmetic.
    slices.dx10 = true, slices.dxgiFormat = DXGI_FORMAT_R8G8B8A8_UNORM, slices.arraySize = 0x80000000u;
    dds_files::Header volume = Rgba(0xffffffffu, 0xffffffffu);
    // Three extents of nearly 2^32 at 16 bytes a texel come to about 2^100 bytes, so a size check
    // that simply multiplies in 64 bits would see a wrapped value.
    volume.dx10 = true, volume.dxgiFormat = DXGI_FORMAT_R32G32B32A32_FLOAT, volume.dimension = 4, volume.depth = 0xffffffffu;
    for (const auto& header : {cube, slices, volume}) {
        HRESULT hr = S_OK;
        ::testing::internal::CaptureStderr();
        // The 384 bytes would fill six 4 x 4 faces, so the cube is refused for its missing face
        // and not for a lack of data.
        EXPECT_FALSE(Load(dds_files::Build(header, dds_files::Sequence(6 * 64)), &hr));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(hr, D3DX10_ERR_INVALID_DATA) << err;
    }
}

TEST_F(TextureLoad, ReleasingTheViewReleasesTheTexture) {
    ID3D10Device* device = m_device.device.Get();
    // Release returns the count that remains, so a matched AddRef and Release reads the reference
    // count without changing it.
    device->AddRef();
    const ULONG before = device->Release();
    HRESULT hr = E_FAIL;
    {
        auto view = Load(dds_files::Build(Rgba(4, 4), dds_files::Sequence(64)), &hr);
        ASSERT_EQ(hr, S_OK);
    }
    // The view went out of scope with the block above. If it or its texture were still alive and
    // holding the device, the count read here would be higher than before.
    device->AddRef();
    EXPECT_EQ(device->Release(), before);
}

}  // namespace
