// DDS parsing without a device: formats and their conversions, mip chains, every rejection, and
// files written by ImageMagick decoded and compared with ImageMagick's own decode.
#include "platform/d3dx10/dds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/d3dx10/dds_test_files.h"
#include "tests/support/scratch_dir.h"

namespace {

using dds_files::Build;
using dds_files::Header;

// Runs ParseDds on DDS files held in memory and checks the image or the failure text it gives
// back. Legacy, Compressed, Numbered and Dx10 describe a header, Build turns it into bytes, and
// Parse bundles the outcome into one Parsed value. Tables of cases drive most tests, with
// SCOPED_TRACE naming the failing row. The last test takes its files from ImageMagick instead:
// ToRgba and DecodeBc turn the parsed top level into RGBA, which is then compared byte by byte
// with ImageMagick's output.
struct Parsed {
    bool ok = false;
    d3dx10::DdsImage image;
    std::string reason;
};

// For texels that need no conversion, the image's level pointers point straight into `file`, so
// the caller must keep that vector alive while it reads them. Tests that pass a temporary read
// only converted texels, or just the status and reason.
Parsed Parse(const std::vector<std::uint8_t>& file) {
    Parsed p;
    p.ok = d3dx10::ParseDds(file.data(), file.size(), &p.image, &p.reason);
    return p;
}

// `payload` counts the texel bytes stored in the file, while `rowPitch0` is the pitch after any
// conversion. The 3x2 BGR case stores 3 * 2 * 3 = 18 bytes but expects a pitch of 3 * 4 = 12,
// because it becomes four-byte RGBA.
struct GoodCase {
    const char* name;
    Header header;
    std::size_t payload;
    DXGI_FORMAT format;
    UINT mipLevels;
    UINT rowPitch0;
};

// Masks go in red, green, blue, alpha order, and a luminance format passes its mask as red. With
// `mips` at 0, Build leaves the mip-count flag unset, and the parser is expected to report one
// level.
Header Legacy(std::uint32_t w, std::uint32_t h, std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
              std::uint32_t a, std::uint32_t flags = dds_files::kPfRgb | dds_files::kPfAlphaPixels, std::uint32_t mips = 0) {
    Header hd;
    hd.width = w;
    hd.height = h;
    hd.bitCount = bits;
    hd.masks[0] = r, hd.masks[1] = g, hd.masks[2] = b, hd.masks[3] = a;
    hd.pfFlags = flags;
    hd.mips = mips;
    return hd;
}

// The array reference accepts only a literal of four characters plus its terminator, so a code of
// the wrong length does not compile.
Header Compressed(const char (&fourCC)[5], std::uint32_t w, std::uint32_t h, std::uint32_t mips = 0) {
    Header hd;
    hd.width = w;
    hd.height = h;
    hd.pfFlags = dds_files::kPfFourCC;
    hd.fourCC = dds_files::FourCC(fourCC);
    // Header starts with a bit count of 32, which has to be cleared for a format named by its
    // four-CC. The default masks stay in place, but the pixel-format flags no longer announce RGB.
    hd.bitCount = 0;
    hd.mips = mips;
    return hd;
}

// A four-CC field that holds a D3DFORMAT number.
Header Numbered(std::uint32_t d3dFormat, std::uint32_t w, std::uint32_t h) {
    Header hd;
    hd.width = w;
    hd.height = h;
    hd.pfFlags = dds_files::kPfFourCC;
    hd.fourCC = d3dFormat;
    hd.bitCount = 0;
    return hd;
}

// Leaves the pixel-format flags and four-CC alone, since Build writes its own DX10 marker over
// them when `dx10` is set. The defaults describe a single 2D texture; tests change `dimension`,
// `arraySize` or `miscFlag` afterwards for other kinds.
Header Dx10(DXGI_FORMAT format, std::uint32_t w, std::uint32_t h, std::uint32_t mips = 0) {
    Header hd;
    hd.width = w;
    hd.height = h;
    hd.dx10 = true;
    hd.dxgiFormat = format;
    hd.mips = mips;
    return hd;
}

TEST(DdsParse, AcceptsEachFormatWithItsChain) {
    // Payloads are written as sums over the levels. RGBA 8x4 with four levels has 32 + 8 + 2 + 1
    // texels of 4 bytes, 172 in total. DXT5 5x3 rounds up to 2x1 blocks, then needs one block for
    // each of its two smaller levels, so 4 * 16 = 64 bytes.
    const GoodCase cases[] = {
        {"RGBA 32-bit", Legacy(4, 2, 32, 0xff, 0xff00, 0xff0000, 0xff000000u), 32, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 16},
        {"BGRA 32-bit", Legacy(4, 2, 32, 0xff0000, 0xff00, 0xff, 0xff000000u), 32, DXGI_FORMAT_B8G8R8A8_UNORM, 1, 16},
        {"BGR 24-bit", Legacy(3, 2, 24, 0xff0000, 0xff00, 0xff, 0, dds_files::kPfRgb), 18, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 12},
        {"XRGB 32-bit", Legacy(2, 2, 32, 0xff0000, 0xff00, 0xff, 0, dds_files::kPfRgb), 16, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 8},
        {"R5G6B5", Legacy(2, 2, 16, 0xf800, 0x07e0, 0x001f, 0, dds_files::kPfRgb), 8, DXGI_FORMAT_B5G6R5_UNORM, 1, 4},
        {"A1R5G5B5", Legacy(2, 2, 16, 0x7c00, 0x03e0, 0x001f, 0x8000), 8, DXGI_FORMAT_B5G5R5A1_UNORM, 1, 4},
        {"G16R16", Legacy(2, 1, 32, 0xffff, 0xffff0000u, 0, 0, dds_files::kPfRgb), 8, DXGI_FORMAT_R16G16_UNORM, 1, 8},
        {"L16", Legacy(2, 1, 16, 0xffff, 0, 0, 0, dds_files::kPfLuminance), 4, DXGI_FORMAT_R16G16B16A16_UNORM, 1, 16},
        {"A8", Legacy(4, 1, 8, 0, 0, 0, 0xff, dds_files::kPfAlpha), 4, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 16},
        {"ATI1", Compressed("ATI1", 8, 4), 16, DXGI_FORMAT_BC4_UNORM, 1, 16},
        {"BC4U", Compressed("BC4U", 4, 4), 8, DXGI_FORMAT_BC4_UNORM, 1, 8},
        {"BC4S", Compressed("BC4S", 4, 4), 8, DXGI_FORMAT_BC4_SNORM, 1, 8},
        {"ATI2", Compressed("ATI2", 4, 8), 32, DXGI_FORMAT_BC5_UNORM, 1, 16},
        {"BC5U", Compressed("BC5U", 4, 4), 16, DXGI_FORMAT_BC5_UNORM, 1, 16},
        {"BC5S", Compressed("BC5S", 4, 4), 16, DXGI_FORMAT_BC5_SNORM, 1, 16},
        {"D3DFMT 36 A16B16G16R16", Numbered(36, 2, 1), 16, DXGI_FORMAT_R16G16B16A16_UNORM, 1, 16},
        {"D3DFMT 110 Q16W16V16U16", Numbered(110, 1, 1), 8, DXGI_FORMAT_R16G16B16A16_SNORM, 1, 8},
        {"D3DFMT 111 R16F", Numbered(111, 3, 1), 6, DXGI_FORMAT_R16_FLOAT, 1, 6},
        {"D3DFMT 112 G16R16F", Numbered(112, 1, 2), 8, DXGI_FORMAT_R16G16_FLOAT, 1, 4},
        {"D3DFMT 113 A16B16G16R16F", Numbered(113, 1, 1), 8, DXGI_FORMAT_R16G16B16A16_FLOAT, 1, 8},
        {"D3DFMT 114 R32F", Numbered(114, 2, 2), 16, DXGI_FORMAT_R32_FLOAT, 1, 8},
        {"D3DFMT 115 G32R32F", Numbered(115, 1, 1), 8, DXGI_FORMAT_R32G32_FLOAT, 1, 8},
        {"D3DFMT 116 A32B32G32R32F", Numbered(116, 1, 1), 16, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 16},
        {"D3DFMT 23 R5G6B5", Numbered(23, 2, 2), 8, DXGI_FORMAT_B5G6R5_UNORM, 1, 4},
        {"D3DFMT 26 A4R4G4B4, expanded", Numbered(26, 2, 1), 4, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 8},
        {"D3DFMT 50 L8, expanded", Numbered(50, 3, 1), 3, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 12},
        {"DX10 B8G8R8X8, expanded", Dx10(DXGI_FORMAT_B8G8R8X8_UNORM, 2, 1), 8, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 8},
        {"L8", Legacy(4, 4, 8, 0xff, 0, 0, 0, dds_files::kPfLuminance), 16, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 16},
        {"A8L8", Legacy(2, 1, 16, 0xff, 0, 0, 0xff00, dds_files::kPfLuminance | dds_files::kPfAlphaPixels), 4,
         DXGI_FORMAT_R8G8B8A8_UNORM, 1, 8},
        {"RGBA with mips 8x4", Legacy(8, 4, 32, 0xff, 0xff00, 0xff0000, 0xff000000u,
                                      dds_files::kPfRgb | dds_files::kPfAlphaPixels, 4),
         4 * (32 + 8 + 2 + 1), DXGI_FORMAT_R8G8B8A8_UNORM, 4, 32},
        {"DXT1", Compressed("DXT1", 8, 8), 4 * 8, DXGI_FORMAT_BC1_UNORM, 1, 16},
        {"DXT3", Compressed("DXT3", 4, 4), 16, DXGI_FORMAT_BC2_UNORM, 1, 16},
        {"DXT5 5x3 with mips", Compressed("DXT5", 5, 3, 3), 16 * (2 + 1 + 1), DXGI_FORMAT_BC3_UNORM, 3, 32},
        {"DX10 RGBA sRGB", Dx10(DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 2, 2), 16, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 1, 8},
        {"DX10 BC1 with mips", Dx10(DXGI_FORMAT_BC1_UNORM, 16, 16, 5), 8 * (16 + 4 + 1 + 1 + 1), DXGI_FORMAT_BC1_UNORM, 5, 32},
        {"DX10 R8", Dx10(DXGI_FORMAT_R8_UNORM, 3, 1), 3, DXGI_FORMAT_R8_UNORM, 1, 3},
        {"DX10 RGBA16F", Dx10(DXGI_FORMAT_R16G16B16A16_FLOAT, 1, 1), 8, DXGI_FORMAT_R16G16B16A16_FLOAT, 1, 8},
        {"DX10 BC4 SNORM", Dx10(DXGI_FORMAT_BC4_SNORM, 8, 8), 32, DXGI_FORMAT_BC4_SNORM, 1, 16},
        {"DX10 BC5 UNORM", Dx10(DXGI_FORMAT_BC5_UNORM, 4, 4), 16, DXGI_FORMAT_BC5_UNORM, 1, 16},
        {"DX10 RGB32F", Dx10(DXGI_FORMAT_R32G32B32_FLOAT, 2, 1), 24, DXGI_FORMAT_R32G32B32_FLOAT, 1, 24},
        {"DX10 R11G11B10", Dx10(DXGI_FORMAT_R11G11B10_FLOAT, 2, 1), 8, DXGI_FORMAT_R11G11B10_FLOAT, 1, 8},
        {"DX10 A8", Dx10(DXGI_FORMAT_A8_UNORM, 5, 1), 5, DXGI_FORMAT_A8_UNORM, 1, 5},
        {"DX10 R8G8 SNORM", Dx10(DXGI_FORMAT_R8G8_SNORM, 2, 2), 8, DXGI_FORMAT_R8G8_SNORM, 1, 4},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = Build(c.header, dds_files::Sequence(c.payload));
        Parsed p = Parse(file);
        ASSERT_TRUE(p.ok) << p.reason;
        EXPECT_EQ(p.image.width, c.header.width);
        EXPECT_EQ(p.image.height, c.header.height);
        EXPECT_EQ(p.image.format, c.format);
        EXPECT_EQ(p.image.mipLevels, c.mipLevels);
        // Stops the test on a wrong count, because the checks below index the first and last
        // levels.
        ASSERT_EQ(p.image.mips.size(), c.mipLevels);
        EXPECT_EQ(p.image.mips[0].rowPitch, c.rowPitch0);
        const d3dx10::DdsMip& last = p.image.mips.back();
        // The clamp matters for levels where one side has already reached 1. In the 8x4 chain of
        // four levels, the last is 8 >> 3 = 1 wide, while 4 >> 3 gives 0 and must be reported as
        // 1.
        EXPECT_EQ(last.width, std::max(1u, c.header.width >> (c.mipLevels - 1)));
        EXPECT_EQ(last.height, std::max(1u, c.header.height >> (c.mipLevels - 1)));
        // Unconverted levels follow each other in the file with no gap and no overlap.
        if (p.image.converted.empty()) {
            // Counting back from the end finds the first texel whether the header takes 128 bytes
            // or, with the DX10 part, 148.
            const std::uint8_t* expected = file.data() + file.size() - c.payload;
            for (const d3dx10::DdsMip& m : p.image.mips) {
                EXPECT_EQ(m.data, expected);
                // For block formats `rowCount` counts rows of blocks, not texels: DXT1 at 8x8 has
                // a pitch of 16 and two rows, which gives its 32 bytes.
                expected += std::size_t(m.rowPitch) * m.rowCount;
            }
            EXPECT_EQ(expected, file.data() + file.size());
        }
    }
}

TEST(DdsParse, ExpandsNarrowFormatsToRgba) {
    // Expected values show how narrow channels widen. X1R5G5B5 bytes 00 40 form 0x4000, whose red
    // field is 16, and 16 * 255 / 31 rounds to 132. A4R4G4B4 bytes 21 43 form 0x4321, and each
    // digit is doubled: red 3 becomes 0x33 and alpha 4 becomes 0x44. A format without alpha yields
    // 255, and one with only alpha yields black.
    struct Case {
        const char* name;
        Header header;
        std::vector<std::uint8_t> texel;
        std::uint8_t rgba[4];
    } cases[] = {
        {"BGR 24-bit", Legacy(1, 1, 24, 0xff0000, 0xff00, 0xff, 0, dds_files::kPfRgb), {0x10, 0x20, 0x30}, {0x30, 0x20, 0x10, 255}},
        {"XRGB 32-bit", Legacy(1, 1, 32, 0xff0000, 0xff00, 0xff, 0, dds_files::kPfRgb), {1, 2, 3, 4}, {3, 2, 1, 255}},
        {"X1R5G5B5 half red", Legacy(1, 1, 16, 0x7c00, 0x03e0, 0x001f, 0, dds_files::kPfRgb), {0x00, 0x40}, {132, 0, 0, 255}},
        {"A4R4G4B4", Legacy(1, 1, 16, 0x0f00, 0x00f0, 0x000f, 0xf000), {0x21, 0x43}, {0x33, 0x22, 0x11, 0x44}},
        {"A8", Legacy(1, 1, 8, 0, 0, 0, 0xff, dds_files::kPfAlpha), {0x7b}, {0, 0, 0, 0x7b}},
        {"L8", Legacy(1, 1, 8, 0xff, 0, 0, 0, dds_files::kPfLuminance), {0x5a}, {0x5a, 0x5a, 0x5a, 255}},
        {"A8L8", Legacy(1, 1, 16, 0xff, 0, 0, 0xff00, dds_files::kPfLuminance | dds_files::kPfAlphaPixels), {0x40, 0x80},
         {0x40, 0x40, 0x40, 0x80}},
        // A mask without DDPF_ALPHAPIXELS is not alpha.
        {"alpha mask ignored", Legacy(1, 1, 32, 0xff0000, 0xff00, 0xff, 0xff000000u, dds_files::kPfRgb), {1, 2, 3, 4},
         {3, 2, 1, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p = Parse(Build(c.header, c.texel));
        ASSERT_TRUE(p.ok) << p.reason;
        // The four-byte read below depends on this format, so a mismatch ends the test here.
        ASSERT_EQ(p.image.format, DXGI_FORMAT_R8G8B8A8_UNORM);
        const std::uint8_t* t = p.image.mips[0].data;
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::vector<int>{t[0], t[1], t[2], t[3]}),
                  (std::vector<int>{c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]}));
    }
}

// The value 0x1234 has different high and low bytes, so a conversion that passed through eight
// bits or swapped the bytes would show. It must be repeated in red, green and blue with alpha at
// 0xffff.
TEST(DdsParse, WidensSixteenBitLuminance) {
    Parsed p = Parse(Build(Legacy(1, 1, 16, 0xffff, 0, 0, 0, dds_files::kPfLuminance), {0x34, 0x12}));
    ASSERT_TRUE(p.ok) << p.reason;
    ASSERT_EQ(p.image.format, DXGI_FORMAT_R16G16B16A16_UNORM);
    const std::vector<std::uint8_t> texel(p.image.mips[0].data, p.image.mips[0].data + 8);
    EXPECT_EQ(texel, (std::vector<std::uint8_t>{0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0xff, 0xff}));
}

// Every kind's subresources in Direct3D's order (each slice's or face's chain in turn; a volume's
// mips each with all its depth slices), tiling the file's texels with no gap and no overlap.
TEST(DdsParse, ReadsEachKindInSubresourceOrder) {
    // Each face holds 16 + 4 + 1 texels over three levels, so six faces of 4-byte texels take 504
    // bytes.
    Header cube = Legacy(4, 4, 32, 0xff, 0xff00, 0xff0000, 0xff000000u, dds_files::kPfRgb | dds_files::kPfAlphaPixels, 3);
    cube.caps2 = dds_files::kCaps2Cube | dds_files::kCaps2AllFaces;
    Header volume = Legacy(4, 2, 32, 0xff, 0xff00, 0xff0000, 0xff000000u, dds_files::kPfRgb | dds_files::kPfAlphaPixels, 3);
    // A non-zero depth also makes Build set the depth flag. Depth halves along with the other
    // sides, giving levels of 4x2x8, 2x1x4 and 1x1x2.
    volume.caps2 = dds_files::kCaps2Volume, volume.depth = 8;
    Header array = Dx10(DXGI_FORMAT_BC1_UNORM, 8, 8, 2);
    array.arraySize = 3;
    Header cubes = Dx10(DXGI_FORMAT_R8_UNORM, 2, 2, 2);
    // The 0x4 bit marks a cube map, and the file's array size then counts whole cubes: 2 here must
    // come back as 12 faces.
    cubes.miscFlag = 0x4, cubes.arraySize = 2;
    Header capsCubes = Dx10(DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1);
    // `miscFlag` stays 0, so only the legacy caps say that this is a cube map. The array size must
    // still be multiplied by six.
    capsCubes.caps2 = dds_files::kCaps2Cube | dds_files::kCaps2AllFaces, capsCubes.arraySize = 2;
    Header lines = Dx10(DXGI_FORMAT_R16_FLOAT, 8, 1, 4);
    // Dimension 2 selects a 1D texture and, further down, 4 selects a volume; the Header default
    // of 3 is 2D.
    lines.dimension = 2, lines.arraySize = 2;
    Header dx10Volume = Dx10(DXGI_FORMAT_R16G16_FLOAT, 2, 2, 2);
    dx10Volume.dimension = 4, dx10Volume.depth = 3;
    // `arraySize` is the count expected from the parser, with cube faces included, and `depth` is
    // that of the largest level. Both are 1 where they do not apply.
    const struct Case {
        const char* name;
        Header header;
        std::size_t payload;
        D3D10_RESOURCE_DIMENSION dimension;
        UINT arraySize, depth;
        bool cube;
    } cases[] = {
        {"legacy cube with mips", cube, 6 * 4 * (16 + 4 + 1), D3D10_RESOURCE_DIMENSION_TEXTURE2D, 6, 1, true},
        {"legacy volume with mips", volume, 4 * (4 * 2 * 8 + 2 * 1 * 4 + 1 * 1 * 2), D3D10_RESOURCE_DIMENSION_TEXTURE3D, 1, 8, false},
        {"DX10 BC1 array", array, 3 * 8 * (4 + 1), D3D10_RESOURCE_DIMENSION_TEXTURE2D, 3, 1, false},
        {"DX10 two cubes", cubes, 12 * (4 + 1), D3D10_RESOURCE_DIMENSION_TEXTURE2D, 12, 1, true},
        {"DX10 cubes marked in the legacy caps only", capsCubes, 12 * 4, D3D10_RESOURCE_DIMENSION_TEXTURE2D, 12, 1, true},
        {"DX10 1D array", lines, 2 * 2 * (8 + 4 + 2 + 1), D3D10_RESOURCE_DIMENSION_TEXTURE1D, 2, 1, false},
        {"DX10 volume", dx10Volume, 4 * (2 * 2 * 3 + 1), D3D10_RESOURCE_DIMENSION_TEXTURE3D, 1, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = Build(c.header, dds_files::Sequence(c.payload));
        Parsed p = Parse(file);
        ASSERT_TRUE(p.ok) << p.reason;
        EXPECT_EQ(p.image.dimension, c.dimension);
        EXPECT_EQ(p.image.arraySize, c.arraySize);
        EXPECT_EQ(p.image.depth, c.depth);
        EXPECT_EQ(p.image.cube, c.cube);
        // A volume adds no entries for its depth slices: its array size is 1, and each level is
        // one entry holding its full depth.
        ASSERT_EQ(p.image.mips.size(), std::size_t(p.image.mipLevels) * c.arraySize);
        const std::uint8_t* expected = file.data() + file.size() - c.payload;
        for (std::size_t i = 0; i < p.image.mips.size(); ++i) {
            const d3dx10::DdsMip& m = p.image.mips[i];
            // Levels run fastest, so the remainder is the level and the quotient is the slice or
            // face. With two levels, entry 5 is level 1 of face 2.
            const UINT mip = UINT(i % p.image.mipLevels);
            EXPECT_EQ(m.width, std::max(1u, c.header.width >> mip));
            EXPECT_EQ(m.depth, std::max(1u, c.depth >> mip));
            EXPECT_EQ(m.data, expected) << "subresource " << i;
            // The volume's first level takes 4 * 2 * 4 = 32 bytes per slice and 8 slices, so the
            // next level must start 256 bytes later. For other kinds the depth is 1 and this is
            // simply the size of one surface.
            expected += std::size_t(m.SlicePitch()) * m.depth;
        }
        EXPECT_EQ(expected, file.data() + file.size());
        // One byte less is an error, not a short read.
        EXPECT_FALSE(Parse(std::vector<std::uint8_t>(file.begin(), file.end() - 1)).ok);
    }
}

TEST(DdsParse, RejectsMalformedFilesWithAReason) {
    const Header rgba = Legacy(4, 4, 32, 0xff, 0xff00, 0xff0000, 0xff000000u);
    const auto good = Build(rgba, dds_files::Sequence(64));
    // Proves the base file parses, so a rejection of an altered copy comes from the alteration.
    ASSERT_TRUE(Parse(good).ok);
    // Overwrites one little-endian 32-bit field in a copy and leaves `good` intact for the next
    // case.
    auto with = [&](std::size_t at, std::uint32_t value) {
        auto f = good;
        dds_files::Put(f, at, value);
        return f;
    };
    // The payload stays at 64 bytes whatever the arguments, which is why asking for two slices
    // ends in a truncation error. Huge array sizes must be refused by the limit instead, before
    // the missing data is noticed.
    auto dx10 = [](std::uint32_t format, std::uint32_t dimension, std::uint32_t misc, std::uint32_t array) {
        Header h = Dx10(static_cast<DXGI_FORMAT>(format), 4, 4);
        h.dimension = dimension, h.miscFlag = misc, h.arraySize = array;
        return Build(h, dds_files::Sequence(64));
    };
    // Takes the file by value, so shortening it does not touch the caller's copy. Cutting at 100
    // ends inside the 128-byte legacy header, and cutting at 140 ends inside the DX10 part that
    // follows it.
    auto cut = [](std::vector<std::uint8_t> f, std::size_t n) {
        f.resize(n);
        return f;
    };
    Header tooManyMips = rgba;
    // The payload in the table includes data for the surplus level, 64 + 16 + 4 + 4 bytes, so the
    // refusal must come from the count and not from missing bytes.
    tooManyMips.mips = 4;  // 4x4 has three levels
    Header deep = rgba;
    deep.caps2 = dds_files::kCaps2Volume, deep.depth = 2049;
    // Multiplying these sides together would overflow 64 bits. The expected reason is the 2048
    // limit, so the sides have to be checked before a size is computed from them.
    Header vast = Dx10(DXGI_FORMAT_R32G32B32A32_FLOAT, 0xffffffffu, 0xffffffffu);
    vast.dimension = 4, vast.depth = 0xffffffffu;
    Header bcVolume = Dx10(DXGI_FORMAT_BC1_UNORM, 4, 4);
    bcVolume.dimension = 4, bcVolume.depth = 4;
    Header bigMips = rgba;
    // 8192 is 2^13, so 14 levels is exactly a full chain and both limits are met. The only thing
    // left to reject is the absent data.
    bigMips.width = 8192, bigMips.height = 8192, bigMips.mips = 14;
    // `reason` is a fragment of the expected message, often the limit itself: a width of 8193 must
    // be refused with text that mentions 8192.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        const char* reason;
    } cases[] = {
        {"empty", {}, "magic"},
        {"wrong magic", with(0, 0x20534443), "magic"},
        {"header cut", cut(good, 100), "header"},
        {"header size", with(dds_files::kOffHeaderSize, 128), "header size"},
        {"pixel-format size", with(dds_files::kOffPfSize, 0), "pixel-format size"},
        {"texels one byte short", cut(good, good.size() - 1), "truncated"},
        {"zero width", with(dds_files::kOffWidth, 0), "zero"},
        {"zero height", with(dds_files::kOffHeight, 0), "zero"},
        {"width 8193", with(dds_files::kOffWidth, 8193), "8192"},
        {"height 4 billion", with(dds_files::kOffHeight, 0xffffffffu), "8192"},
        {"too many mips", Build(tooManyMips, dds_files::Sequence(64 + 16 + 4 + 4)), "mip"},
        {"8192 square, data missing", Build(bigMips, {}), "truncated"},
        {"cube map without -X", with(dds_files::kOffCaps2, dds_files::kCaps2Cube | (dds_files::kCaps2AllFaces & ~0x800u)), "six faces"},
        {"cube map, faces missing from the file", with(dds_files::kOffCaps2, dds_files::kCaps2Cube | dds_files::kCaps2AllFaces), "truncated"},
        {"volume 2049 deep", Build(deep, {}), "2048"},
        {"volume of 2^32-1 on every side", Build(vast, {}), "2048"},
        {"unknown four-CC", Build(Compressed("XYZW", 4, 4), dds_files::Sequence(16)), "four-CC XYZW"},
        {"overlapping masks", Build(Legacy(4, 4, 32, 0xff, 0xff, 0xff0000, 0), dds_files::Sequence(64)), "masks"},
        {"mask beyond texel", Build(Legacy(4, 4, 16, 0xff0000, 0xff00, 0xff, 0, dds_files::kPfRgb), dds_files::Sequence(32)),
         "masks"},
        {"odd bit count", Build(Legacy(4, 4, 12, 0xf00, 0xf0, 0xf, 0, dds_files::kPfRgb), dds_files::Sequence(64)), "bit count"},
        {"DX10 header cut", cut(dx10(28, 3, 0, 1), 140), "DX10"},
        {"DX10 array of 2^31 slices", dx10(28, 3, 0, 0x80000000u), "beyond the 512"},
        {"DX10 array of 513 slices", dx10(28, 3, 0, 513), "beyond the 512"},
        {"DX10 array, slices missing from the file", dx10(28, 3, 0, 2), "truncated"},
        {"DX10 array size 0", dx10(28, 3, 0, 0), "array size 0"},
        {"DX10 2^31 cubes", dx10(28, 3, 0x4, 0x80000000u), "beyond the 512"},
        {"DX10 cube map in 1D", dx10(28, 2, 0x4, 1), "cube"},
        {"DX10 array of volumes", dx10(28, 4, 0, 2), "volume"},
        {"DX10 1D of height 4", dx10(28, 2, 0, 1), "height"},
        {"DX10 buffer", dx10(28, 1, 0, 1), "no texture"},
        {"DX10 BC1 volume", Build(bcVolume, dds_files::Sequence(64)), "block-compressed"},
        {"DX10 BC7", dx10(98, 3, 0, 1), "BC7_UNORM needs Direct3D 11"},
        {"DX10 BC6H", dx10(95, 3, 0, 1), "BC6H_UF16 needs Direct3D 11"},
        {"DX10 unsupported format", dx10(DXGI_FORMAT_R8G8_B8G8_UNORM, 3, 0, 1), "format 68"},
        {"DX10 format beyond the enumeration", dx10(0x7fffffff, 3, 0, 1), "format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p = Parse(c.file);
        EXPECT_FALSE(p.ok);
        // Checking the text shows which test in the parser fired. Without it, a case could pass
        // because the file was refused for some unrelated cause.
        EXPECT_NE(p.reason.find(c.reason), std::string::npos) << p.reason;
    }
}

// ---------------------------------------------------------------------------------------------
// Block decoding, to compare what the loader hands the device with ImageMagick's reading.

void Colour565(std::uint16_t c, int out[3]) {
    // Multiplying before dividing keeps the precision and maps the top value 31 to 255. The
    // division rounds down, so 16 becomes 131. Alpha is left for the caller to fill in.
    out[0] = ((c >> 11) & 31) * 255 / 31;
    out[1] = ((c >> 5) & 63) * 255 / 63;
    out[2] = (c & 31) * 255 / 31;
}

// Decodes BC1 (alphaBytes 0), BC2 (explicit alpha) or BC3 (interpolated alpha) into RGBA rows.
std::vector<std::uint8_t> DecodeBc(const d3dx10::DdsMip& mip, DXGI_FORMAT format) {
    const bool bc1 = format == DXGI_FORMAT_BC1_UNORM;
    const int blockBytes = bc1 ? 8 : 16;
    // Sized for the real width and height, not for whole blocks, so the rows come out without
    // padding.
    std::vector<std::uint8_t> out(std::size_t(mip.width) * mip.height * 4);
    for (UINT by = 0; by < mip.rowCount; ++by) {
        // The pitch covers whole blocks, so dividing it by the block size gives the number of
        // blocks across: a 16-wide BC1 row has 32 / 8 = 4.
        for (UINT bx = 0; bx < mip.rowPitch / blockBytes; ++bx) {
            const std::uint8_t* b = mip.data + by * mip.rowPitch + bx * blockBytes;
            int alpha[16];
            std::fill(alpha, alpha + 16, 255);
            if (format == DXGI_FORMAT_BC2_UNORM) {
                // Two texels share a byte, the even one in the low half. Multiplying by 17 spreads
                // 0 to 15 over 0 to 255.
                for (int i = 0; i < 16; ++i) alpha[i] = ((b[i / 2] >> (4 * (i % 2))) & 15) * 17;
            } else if (format == DXGI_FORMAT_BC3_UNORM) {
                int a[8] = {b[0], b[1]};
                for (int i = 2; i < 8; ++i) {
                    // The order of the endpoints picks the ramp. With 255 and 0, six values lie
                    // between them, the first being 6 * 255 / 7 = 218. With 0 and 255, or equal
                    // endpoints, only four lie between, the first being 51, and the last two
                    // entries are fixed at 0 and 255.
                    a[i] = a[0] > a[1] ? ((8 - i) * a[0] + (i - 1) * a[1]) / 7
                           : i < 6      ? ((6 - i) * a[0] + (i - 1) * a[1]) / 5
                                        : (i == 6 ? 0 : 255);
                }
                // The 3-bit indices cross byte boundaries (texel 2 uses bits 6 to 8), so the six
                // bytes are joined into one number before they are picked apart.
                std::uint64_t bits = 0;
                for (int i = 0; i < 6; ++i) bits |= std::uint64_t(b[2 + i]) << (8 * i);
                for (int i = 0; i < 16; ++i) alpha[i] = a[(bits >> (3 * i)) & 7];
            }
            const std::uint8_t* c = bc1 ? b : b + 8;
            const std::uint16_t c0 = std::uint16_t(c[0] | c[1] << 8), c1 = std::uint16_t(c[2] | c[3] << 8);
            int pal[4][4];
            Colour565(c0, pal[0]);
            Colour565(c1, pal[1]);
            pal[0][3] = pal[1][3] = pal[2][3] = pal[3][3] = 255;
            // Only BC1 has a three-colour mode, chosen when the first endpoint is not the greater.
            // The packed 16-bit values are compared, not the widened colours.
            const bool four = !bc1 || c0 > c1;
            for (int k = 0; k < 3; ++k) {
                pal[2][k] = four ? (2 * pal[0][k] + pal[1][k]) / 3 : (pal[0][k] + pal[1][k]) / 2;
                pal[3][k] = four ? (pal[0][k] + 2 * pal[1][k]) / 3 : 0;
            }
            // In three-colour mode the last entry is transparent black; its colour was already set
            // to 0 in the loop.
            if (!four) pal[3][3] = 0;
            // The top byte is cast before the shift because, as a signed int, a value of 128 or
            // more would not fit after moving up 24 bits.
            const std::uint32_t idx = std::uint32_t(c[4]) | c[5] << 8 | c[6] << 16 | std::uint32_t(c[7]) << 24;
            for (int i = 0; i < 16; ++i) {
                const UINT x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Blocks at the right and bottom edges can reach past the image. A 5-wide level
                // has two blocks covering 8 columns, and writing the last three would spill into
                // the next row or past the buffer.
                if (x >= mip.width || y >= mip.height) continue;
                const int* p = pal[(idx >> (2 * i)) & 3];
                std::uint8_t* o = &out[(std::size_t(y) * mip.width + x) * 4];
                o[0] = std::uint8_t(p[0]), o[1] = std::uint8_t(p[1]), o[2] = std::uint8_t(p[2]);
                o[3] = std::uint8_t(bc1 ? p[3] : alpha[i]);
            }
        }
    }
    return out;
}

// Converts only the largest level. The default branch copies the bytes as they are, so it suits
// only images already in RGBA order, such as the 24-bit files the parser expands. The uncompressed
// branches also take the pitch to be exactly four bytes per texel.
std::vector<std::uint8_t> ToRgba(const d3dx10::DdsImage& image) {
    const d3dx10::DdsMip& m = image.mips[0];
    switch (image.format) {
        case DXGI_FORMAT_BC1_UNORM:
        case DXGI_FORMAT_BC2_UNORM:
        case DXGI_FORMAT_BC3_UNORM: return DecodeBc(m, image.format);
        case DXGI_FORMAT_B8G8R8A8_UNORM: {
            std::vector<std::uint8_t> out(m.data, m.data + std::size_t(m.rowPitch) * m.rowCount);
            for (std::size_t i = 0; i < out.size(); i += 4) std::swap(out[i], out[i + 2]);
            return out;
        }
        default: return std::vector<std::uint8_t>(m.data, m.data + std::size_t(m.rowPitch) * m.rowCount);
    }
}

TEST(DdsParse, ReadsImageMagickFilesAsImageMagickDoes) {
    testing_support::ScratchDirectory dir;
    const auto png = dir.Path() / "source.png";
    if (!dds_files::WriteSourcePng(png)) GTEST_SKIP() << "ImageMagick's convert is not available";
    // A full chain from the 16x8 source has five levels: 16, 8, 4, 2 and 1 wide. Uncompressed
    // files get a tolerance of 0, because reordering or copying channels involves no rounding.
    struct Case {
        const char* name;
        const char* options;
        DXGI_FORMAT format;
        UINT mips;
        int tolerance;  // per channel: BC interpolation rounds differently from one decoder to the next
    } cases[] = {
        {"dxt1", "-define dds:compression=dxt1 -define dds:mipmaps=0", DXGI_FORMAT_BC1_UNORM, 1, 3},
        {"dxt1-mips", "-define dds:compression=dxt1", DXGI_FORMAT_BC1_UNORM, 5, 3},
        {"dxt5", "-define dds:compression=dxt5 -define dds:mipmaps=0", DXGI_FORMAT_BC3_UNORM, 1, 3},
        {"dxt5-mips", "-define dds:compression=dxt5", DXGI_FORMAT_BC3_UNORM, 5, 3},
        {"bgra", "-define dds:compression=none -define dds:mipmaps=0", DXGI_FORMAT_B8G8R8A8_UNORM, 1, 0},
        {"bgra-mips", "-define dds:compression=none", DXGI_FORMAT_B8G8R8A8_UNORM, 5, 0},
        {"rgb24-mips", "-alpha off -define dds:compression=none", DXGI_FORMAT_R8G8B8A8_UNORM, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.Path() / (std::string(c.name) + ".dds");
        // The paths are quoted for the shell, while the options stay unquoted so that they split
        // into separate arguments.
        ASSERT_TRUE(dds_files::Run("convert '" + png.string() + "' " + c.options + " '" + file.string() + "'"));
        // Kept in a named variable because the parsed levels may point into it until ToRgba has
        // copied them.
        const auto bytes = dds_files::ReadFile(file);
        Parsed p = Parse(bytes);
        ASSERT_TRUE(p.ok) << p.reason;
        EXPECT_EQ(p.image.format, c.format);
        EXPECT_EQ(p.image.mipLevels, c.mips);
        ASSERT_EQ(p.image.width, 16u);
        ASSERT_EQ(p.image.height, 8u);
        const auto reference = dds_files::DecodeWithImageMagick(file);
        const auto ours = ToRgba(p.image);
        // A failed ImageMagick decode returns an empty vector, so it is caught here before the
        // loop indexes `reference`.
        ASSERT_EQ(reference.size(), ours.size());
        int worst = 0;
        std::size_t worstAt = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const int d = std::abs(int(ours[i]) - int(reference[i]));
            // Keeps only the largest difference, so a bad decode produces one message instead of
            // hundreds. On a tie the first position stays.
            if (d > worst) worst = d, worstAt = i;
        }
        // Four channels per texel let the byte index be split for the message: index 37 is texel
        // 9, channel 1.
        EXPECT_LE(worst, c.tolerance) << "texel " << worstAt / 4 << " channel " << worstAt % 4 << ": ours "
                                      << int(ours[worstAt]) << ", ImageMagick " << int(reference[worstAt]);
    }
}

}  // namespace
