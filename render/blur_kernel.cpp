// The Gaussian kernel, with the rounding of every step fixed: values are narrowed to single
// precision exactly where noted, so the weights match their published bit patterns.
#include "render/blur_kernel.h"

#include <cmath>

namespace {

// 2 pi as the single-precision constant 6.2831855 (0x40C90FDB), held as a double.
constexpr double kTwoPiSingle = static_cast<double>(6.2831855f);

float Narrow(double value) { return static_cast<float>(value); }

}  // namespace

HRESULT BuildBlurKernel(UINT textureSize, D3DXVECTOR4 sampleOffsets[BLUR_SAMPLE_COUNT],
                        D3DXVECTOR4 sampleWeights[BLUR_SAMPLE_COUNT], float deviation, float multiplier) {
    constexpr int kCentre = static_cast<int>(BLUR_SAMPLE_COUNT) / 2;

    const float texel = Narrow(1.0 / static_cast<double>(textureSize));
    const double sigma = deviation;
    const double spread = (sigma + sigma) * sigma;
    const float normArg = Narrow(kTwoPiSingle * sigma * sigma);
    const float norm = Narrow(1.0 / static_cast<double>(Narrow(std::sqrt(static_cast<double>(normArg)))));

    const float centreWeight = Narrow(std::exp(-0.0 / spread) * static_cast<double>(norm));
    sampleOffsets[kCentre].x = 0.0f;
    sampleWeights[kCentre] = {centreWeight, centreWeight, centreWeight, centreWeight};

    for (int k = 1; k <= kCentre; ++k) {
        const float kf = static_cast<float>(k);
        const float arg = Narrow(-static_cast<double>(kf * kf) / spread);
        const float e = Narrow(std::exp(static_cast<double>(arg)));
        const float g = Narrow(static_cast<double>(e) * static_cast<double>(norm));
        const float w = Narrow(static_cast<double>(g) * static_cast<double>(multiplier));
        sampleOffsets[kCentre - k].x = Narrow(-static_cast<double>(kf) * static_cast<double>(texel));
        sampleWeights[kCentre - k] = {w, w, w, w};
    }

    for (int k = 1; k <= kCentre; ++k) {
        sampleOffsets[kCentre + k].x = -sampleOffsets[kCentre - k].x;
        sampleWeights[kCentre + k] = sampleWeights[kCentre - k];
    }
    return S_OK;
}
