// <d3d10.h>: the layer's Direct3D 10 (platform/d3d10/d3d10.h) on OpenGL 4.5 core: the device,
// its resources, views, states and shaders, D3D10CreateDeviceAndSwapChain, D3D10CreateDevice and
// blobs. Shader code comes from D3DCompile (<d3dcompiler.h>) or effects (<d3dx10.h>).
#pragma once

#include <dxgi.h>
#include <windows.h>

#include "platform/d3d10/d3d10.h"
