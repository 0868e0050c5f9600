// The committed seafloor texture against its generator: the same bytes from the default seed, a sane
// DDS header with the full mip chain, mips filtered in linear light, a seamless tile, and the
// generator's argument checks. Whether the loader accepts the file is the DDS loader's tests' concern.
#define MAKE_SEAFLOOR_NO_MAIN
#include "tools/make_seafloor.cpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Compares the committed texture with what the generator, compiled into this test, produces in
// memory, and checks the generator's options separately. The fixture rereads the file for each of
// its tests through a relative path, so the working directory must be the repository root. Pixel
// tests address the bytes directly: level 0 starts at offset 128 and each level of side s takes s
// * s * 4 bytes, with the next one right behind it. The SeafloorGenerator tests do not read the
// file at all.
const char* const kAssetPath = "Assets/seafloor.dds";

// A file that cannot be opened gives an empty vector, not an error; callers have to check for
// that. Binary mode keeps the bytes free of newline translation.
std::vector<std::uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Assembles a little-endian value: the bytes 44 44 53 20 become 0x20534444. The top byte is cast
// before its shift because 0x80 or more shifted by 24 would not fit a signed int. The caller must
// ensure that offset + 3 lies inside the file.
std::uint32_t Dword(const std::vector<std::uint8_t>& file, std::size_t offset) {
    return file[offset] | file[offset + 1] << 8 | file[offset + 2] << 16 | static_cast<std::uint32_t>(file[offset + 3]) << 24;
}

// Checks the header field by field (offsets from the start of the file, after the 4-byte magic).
void ExpectSaneHeader(const std::vector<std::uint8_t>& file, std::uint32_t size) {
    // The 4-byte magic plus the 124-byte header must be there before any Dword call. A fatal
    // failure leaves only this helper; the calling test carries on.
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(Dword(file, 0), 0x20534444u) << "magic \"DDS \"";
    EXPECT_EQ(Dword(file, 4), 124u) << "header size";
    const std::uint32_t flags = Dword(file, 8);
    // Only the required bits are masked, so further flags may be set without failing.
    EXPECT_EQ(flags & 0x21007u, 0x21007u) << "CAPS|HEIGHT|WIDTH|PIXELFORMAT|MIPMAPCOUNT, got " << std::hex << flags;
    EXPECT_EQ(flags & 0x800000u, 0u) << "no DDSD_DEPTH";
    EXPECT_EQ(Dword(file, 12), size) << "height";
    EXPECT_EQ(Dword(file, 16), size) << "width";
    EXPECT_EQ(Dword(file, 24), 0u) << "depth";
    const std::uint32_t levels = Dword(file, 28);
    // 256 gives 8 + 1 = 9 levels and 16 gives 5; the formula relies on a power of two.
    EXPECT_EQ(levels, static_cast<std::uint32_t>(std::log2(size)) + 1) << "full chain down to 1x1";
    EXPECT_EQ(Dword(file, 76), 32u) << "pixel format size";
    EXPECT_EQ(Dword(file, 80), 0x41u) << "DDPF_RGB|DDPF_ALPHAPIXELS";
    EXPECT_EQ(Dword(file, 84), 0u) << "no fourCC";
    EXPECT_EQ(Dword(file, 88), 32u) << "bits per pixel";
    // With red in the lowest byte, a pixel lies in the file as R, G, B, A, which is why the mip
    // test reads alpha at index 3.
    EXPECT_EQ(Dword(file, 92), 0x000000ffu);
    EXPECT_EQ(Dword(file, 96), 0x0000ff00u);
    EXPECT_EQ(Dword(file, 100), 0x00ff0000u);
    EXPECT_EQ(Dword(file, 104), 0xff000000u);
    EXPECT_EQ(Dword(file, 108), 0x401008u) << "MIPMAP|COMPLEX|TEXTURE";
    EXPECT_EQ(Dword(file, 112), 0u) << "caps2: not a cube map or volume";
    std::size_t expected = 128;
    // For size 16 this is 128 + 4 * (256 + 64 + 16 + 4 + 1) = 1492. The loop ends because 1 / 2 is
    // 0 in integers.
    for (std::uint32_t s = size; s >= 1; s /= 2) expected += static_cast<std::size_t>(s) * s * 4;
    EXPECT_EQ(file.size(), expected) << "header plus every level, nothing more";
}

// sRGB the textbook way (libm's pow), independent of the generator's own arithmetic.
double Decode(std::uint8_t b) {
    // The linear piece covers bytes up to 10 (10 / 255 is about 0.0392); from 11 on the power
    // curve applies.
    const double c = b / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// The result stays fractional so that the caller can measure the rounding error of a stored byte.
double EncodeUnrounded(double l) {
    return 255.0 * (l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055);
}

class SeafloorAsset : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests may index m_file
    // without finding it empty.
    void SetUp() override {
        m_file = ReadFile(kAssetPath);
        ASSERT_FALSE(m_file.empty()) << kAssetPath << " is missing (run from the repository root)";
    }
    std::vector<std::uint8_t> m_file;
};

TEST_F(SeafloorAsset, IsExactlyWhatTheGeneratorMakesFromTheDefaultSeed) {
    const std::vector<std::uint8_t> made = seafloor::MakeSeafloorDds();
    // Equal sizes are required first, since the loop below bounds its index by made.size() alone
    // while reading both vectors.
    ASSERT_EQ(m_file.size(), made.size());
    std::size_t first = 0;
    while (first < made.size() && m_file[first] == made[first]) ++first;
    EXPECT_EQ(first, made.size()) << "first differing byte at offset " << first
                                  << "; regenerate with: build/make_seafloor (from the repository root)";
}

TEST_F(SeafloorAsset, HeaderDescribesA256x256TextureWithItsFullMipChain) {
    ExpectSaneHeader(m_file, 256);
}

TEST_F(SeafloorAsset, MipsAreBoxFilteredInLinearLightAndOpaque) {
    // The nine levels hold 87381 pixels, times 4 bytes is 349524. With the exact size known, the
    // indexing below needs no bounds checks.
    ASSERT_EQ(m_file.size(), 128u + 349524u);
    std::size_t offset = 128;
    double worst = 0;
    // Each pass checks the level of side size / 2 against the one of side size, so the last pass
    // compares 1x1 with 2x2. The source is the stored, already rounded level, so a chain filtered
    // from unrounded values could miss the tolerance.
    for (std::uint32_t size = 256; size > 1; size /= 2) {
        const std::size_t next = offset + static_cast<std::size_t>(size) * size * 4;
        const std::uint32_t half = size / 2;
        for (std::uint32_t y = 0; y < half; ++y) {
            for (std::uint32_t x = 0; x < half; ++x) {
                const std::uint8_t* out = &m_file[next + (static_cast<std::size_t>(y) * half + x) * 4];
                ASSERT_EQ(out[3], 255) << "alpha at level of size " << half;
                for (int c = 0; c < 3; ++c) {
                    double sum = 0;
                    // Output pixel (3, 5) averages the source pixels at x 6 and 7, y 10 and 11.
                    for (std::uint32_t j = 0; j < 2; ++j)
                        for (std::uint32_t i = 0; i < 2; ++i)
                            sum += Decode(m_file[offset + ((2 * y + j) * static_cast<std::size_t>(size) + 2 * x + i) * 4 + c]);
                    // Two black and two white pixels average to 0.5 in linear light, which encodes
                    // to about 187.5; averaging their bytes would give 127.5.
                    const double expected = EncodeUnrounded(sum / 4);
                    worst = std::max(worst, std::abs(out[c] - expected));
                }
            }
        }
        offset = next;
    }
    // Rounding alone stays within half a code; averaging the sRGB bytes would be off by several.
    EXPECT_LE(worst, 0.5 + 1e-6);
}

TEST_F(SeafloorAsset, TilesWithoutASeam) {
    // Mean colour step across the wrap edge against the steps between neighbours inside the image:
    // a field that did not repeat at the tile's edge makes the wrap step far larger than typical.
    const int n = 256;
    // Reads level 0 only. The bytes promote to int when subtracted, so the differences below can
    // be negative before std::abs.
    auto px = [&](int x, int y, int c) { return m_file[128 + (static_cast<std::size_t>(y) * n + x) * 4 + c]; };
    for (bool columns : {true, false}) {
        // Mean absolute difference between two whole columns or two whole rows, over n pixels and
        // 3 channels.
        auto step = [&](int a, int b) {
            double sum = 0;
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < 3; ++c)
                    sum += columns ? std::abs(px(a, k, c) - px(b, k, c)) : std::abs(px(k, a, c) - px(k, b, c));
            return sum / (3 * n);
        };
        std::vector<double> inner;
        // Stops at the pair 254 and 255, leaving the wrap pair out of the reference values. That
        // makes 255 steps, so index 127 is the exact median.
        for (int i = 0; i + 1 < n; ++i) inner.push_back(step(i, i + 1));
        std::sort(inner.begin(), inner.end());
        const double median = inner[inner.size() / 2];
        // With a median step of 4, the step from the last line back to the first must stay below
        // 6.
        EXPECT_LT(step(n - 1, 0), 1.5 * median) << (columns ? "left/right" : "top/bottom") << " edge, median step "
                                                << median;
    }
}

TEST(SeafloorGenerator, OtherSizesAndSeedsGiveSaneFilesOfTheirOwn) {
    const std::vector<std::uint8_t> a = seafloor::MakeSeafloorDds(1, 16);
    ExpectSaneHeader(a, 16);
    const std::vector<std::uint8_t> b = seafloor::MakeSeafloorDds(2, 16);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a, b) << "the seed must change the image";
    // Made after the seed 2 image, so state carried over from one call to the next would show
    // here.
    EXPECT_EQ(a, seafloor::MakeSeafloorDds(1, 16)) << "same seed, same bytes";
}

TEST(SeafloorGenerator, RejectsBadArgumentsNamingTheCulprit) {
    struct Case {
        std::vector<std::string_view> args;
        // Text the message must contain: the rejected value in quotes, or the option whose value
        // is missing or empty.
        const char* mentions;
    };
    // 300 lies between the accepted sizes 16 and 4096 but is not a power of two, while 8 and 8192
    // lie outside them. The long seed is 2^64, one more than 64 bits can hold.
    const Case cases[] = {
        {{"--size", "300"}, "'300'"},       {{"--size", "8"}, "'8'"},          {{"--size", "8192"}, "'8192'"},
        {{"--size", "0"}, "'0'"},           {{"--size", "256px"}, "'256px'"}, {{"--seed", "-1"}, "'-1'"},
        {{"--seed", "0x"}, "'0x'"},         {{"--seed", "18446744073709551616"}, "'18446744073709551616'"},
        {{"--seed"}, "--seed"},             {{"--out", ""}, "--out"},          {{"--frobnicate"}, "'--frobnicate'"},
        {{"256"}, "'256'"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so an earlier message cannot satisfy the search.
        std::string error;
        const auto options = seafloor::ParseArguments(c.args, error);
        EXPECT_FALSE(options.has_value()) << c.mentions;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << "message: " << error;
    }
}

TEST(SeafloorGenerator, ParsesGoodArguments) {
    std::string error;
    auto options = seafloor::ParseArguments({}, error);
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->seed, seafloor::kDefaultSeed);
    EXPECT_EQ(options->size, 256);
    // The same path as kAssetPath, so a default run from the repository root writes the file these
    // tests read.
    EXPECT_EQ(options->out, "Assets/seafloor.dds");

    // The largest seed and size that must pass, with the seed in hexadecimal; the next parse takes
    // the smallest size and a decimal seed.
    options = seafloor::ParseArguments({"--seed", "0xFFFFFFFFFFFFFFFF", "--size", "4096", "--out", "x.dds"}, error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->seed, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(options->size, 4096);
    EXPECT_EQ(options->out, "x.dds");

    options = seafloor::ParseArguments({"--seed", "42", "--size", "16"}, error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->seed, 42u);
    EXPECT_EQ(options->size, 16);
}

}  // namespace
