// The separable glow blur: horizontally from the glow target into the blur target, vertically
// back into the glow target. Nothing in it can fail: the result is always S_OK.
#pragma once

#include "platform/d3d10/d3d10.h"

HRESULT RenderGlowBlur(ID3D10Device* pd3dDevice);
