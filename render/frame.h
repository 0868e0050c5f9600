// One frame: clears, the torus into the back buffer and the glow target with stencil marking,
// the blur, the stencil-masked composite and the statistics overlay.
#pragma once

#include "platform/d3d10/d3d10.h"

void OnFrameDraw(ID3D10Device* pd3dDevice, double fTime, float fElapsedTime, void* pUserContext);

// The points inside OnFrameDraw where the frame check (frame_check.h) reads the targets back: the
// torus drawn (back buffer and glow source), the glow blurred, the composite done (before the
// overlay).
enum class FrameStage { SceneDrawn, GlowBlurred, Composited };
using FrameStageObserver = void (*)(FrameStage stage, void* context);

// While an observer is set, OnFrameDraw calls it at each stage; unset (null, the default), each
// stage costs one test.
void ObserveFrameStages(FrameStageObserver observer, void* context);
