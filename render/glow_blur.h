// The separable glow blur: horizontally from the glow target into the blur target, vertically
// back into the glow target. Nothing in it can fail: the result is always S_OK.
#pragma once

#include "platform/d3d10/d3d10.h"
#include "render/blur_kernel.h"

HRESULT RenderGlowBlur(ID3D10Device* pd3dDevice);

// The kernel of one blur direction over a back-buffer dimension of `size` pixels: the 15-tap
// Gaussian built for half that size (so its taps lie two pixels apart on the full-size targets),
// with the glow's deviation and multiplier. False, with nothing written, when half the size is 0
// (no step; the glow then stays unblurred). The frame check computes the glow with the same kernel.
bool BuildGlowKernel(UINT size, D3DXVECTOR4 sampleOffsets[BLUR_SAMPLE_COUNT], D3DXVECTOR4 sampleWeights[BLUR_SAMPLE_COUNT]);
