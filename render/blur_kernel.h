// The 15-tap Gaussian blur kernel: sample offsets and weights for one blur direction.
#pragma once

#include "platform/d3dx10/d3dx10_math.h"

constexpr UINT BLUR_SAMPLE_COUNT = 15;

// Writes the signed offset of each tap (in texture-coordinate units, one step = 1 / textureSize)
// into component x of sampleOffsets[i], and the tap's weight into all four components of
// sampleWeights[i]. Every tap but the centre is scaled by multiplier; the weights are not
// normalised. Always S_OK.
HRESULT BuildBlurKernel(UINT textureSize, D3DXVECTOR4 sampleOffsets[BLUR_SAMPLE_COUNT],
                        D3DXVECTOR4 sampleWeights[BLUR_SAMPLE_COUNT], float deviation, float multiplier);
