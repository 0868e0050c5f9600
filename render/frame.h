// One frame: clears, the torus into the back buffer and the glow target with stencil marking,
// the blur, the stencil-masked composite and the statistics overlay.
#pragma once

#include "platform/d3d10/d3d10.h"

void OnFrameDraw(ID3D10Device* pd3dDevice, double fTime, float fElapsedTime, void* pUserContext);
