// A rectangle drawn through an effect pass, for tests of effects and of what they were built from.
#pragma once

#include "platform/d3dx10/d3dx10.h"

namespace testing_support {

// Draws the rectangle (x0, y0) - (x1, y1) at depth z in clip space as a four-vertex triangle strip
// of POSITION (float3) and TEXCOORD0 (float2), the texture coordinates running from (0, 0) at the
// top left to (1, 1), through `pass`. The input layout is built from the vertex shader signature of
// `signature`, or of `pass` itself. Fails the calling test when a step fails.
void DrawEffectRect(ID3D10Device* device, ID3D10EffectPass* pass, float x0, float y0, float x1, float y1, float z = 0.5f,
                    ID3D10EffectPass* signature = nullptr);

}  // namespace testing_support
