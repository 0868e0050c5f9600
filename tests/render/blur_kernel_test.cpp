// The blur kernel against its published tables, bit for bit.
#include "render/blur_kernel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cmath>

namespace {

// Builds the kernel for a number of sizes and compares its tables with fixed values. Each Kernel
// fills both tables once, in its constructor, with the same two float arguments, so only the size
// varies between tests. Tap 7 is the centre, and the taps k steps to either side are 7 - k and 7 +
// k.
struct Kernel {
    D3DXVECTOR4 offsets[BLUR_SAMPLE_COUNT]{};
    D3DXVECTOR4 weights[BLUR_SAMPLE_COUNT]{};
    explicit Kernel(UINT size) { EXPECT_EQ(BuildBlurKernel(size, offsets, weights, 3.0f, 1.25f), S_OK); }
};

// Comparing bits tells 0.0 from -0.0, which == on floats does not.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(BlurKernel, WeightsMatchTheirBitPatterns) {
    // k = 0 .. 7: the centre (norm itself, unscaled), then taps 7 - k and 7 + k; the weights sum
    // to about 1.2017.
    const std::uint32_t expected[8] = {0x3E082C1B, 0x3E21044F, 0x3E084C3C, 0x3DCE7B4E,
                                       0x3D8BF48B, 0x3D29C639, 0x3CB84A06, 0x3C330210};
    // The expected table is the same for every size, as the weights must not depend on it.
    for (UINT size : {1u, 300u, 400u, 512u, 4096u}) {
        Kernel kernel(size);
        for (int k = 0; k <= 7; ++k) {
            for (int tap : {7 - k, 7 + k}) {
                const D3DXVECTOR4& w = kernel.weights[tap];
                EXPECT_EQ(Bits(w.x), expected[k]) << "size " << size << " tap " << tap;
                EXPECT_EQ(Bits(w.y), expected[k]);
                EXPECT_EQ(Bits(w.z), expected[k]);
                EXPECT_EQ(Bits(w.w), expected[k]);
            }
        }
    }
}

TEST(BlurKernel, OffsetsForTheTwoHalvedSizesOfEightHundredBySixHundred) {
    const float at400[8] = {0.0f, 0.00249999994f, 0.00499999989f, 0.00749999983f,
                            0.00999999978f, 0.0124999993f, 0.0149999997f, 0.0175000001f};
    const float at300[8] = {0.0f, 0.00333333341f, 0.00666666683f, 0.00999999978f,
                            0.0133333337f, 0.0166666675f, 0.0199999996f, 0.0233333334f};
    Kernel k400(400), k300(300);
    // Starts at 1 because the centre has its own test. One step is 1 / size, so 1 / 400 gives
    // 0.0025.
    for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(k400.offsets[7 + k].x, at400[k]) << k;
        EXPECT_EQ(k400.offsets[7 - k].x, -at400[k]) << k;
        EXPECT_EQ(k300.offsets[7 + k].x, at300[k]) << k;
        EXPECT_EQ(k300.offsets[7 - k].x, -at300[k]) << k;
    }
}

TEST(BlurKernel, OffsetsAreExactlyAntisymmetricAndTheCentreIsPositiveZero) {
    for (UINT size : {1u, 3u, 300u, 400u, 512u, 801u, 1920u}) {
        Kernel kernel(size);
        EXPECT_EQ(Bits(kernel.offsets[7].x), 0u) << size;
        for (int k = 1; k <= 7; ++k) {
            // The XOR flips only the sign bit, so both sides must have exactly the same magnitude.
            EXPECT_EQ(Bits(kernel.offsets[7 + k].x), Bits(kernel.offsets[7 - k].x) ^ 0x80000000u) << size;
            EXPECT_LT(kernel.offsets[7 - k].x, 0.0f);
        }
    }
}

TEST(BlurKernel, SizeOneGivesWholeStepsAndPowersOfTwoAreExact) {
    Kernel one(1), p512(512);
    for (int k = -7; k <= 7; ++k) {
        EXPECT_EQ(one.offsets[7 + k].x, static_cast<float>(k));
        // Dividing by a power of two only changes the exponent, so 3 / 512 is exactly 0.005859375.
        EXPECT_EQ(p512.offsets[7 + k].x, static_cast<float>(k) / 512.0f);
    }
}

}  // namespace
