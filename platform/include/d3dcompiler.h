// <d3dcompiler.h>: D3DCompile and the blob and macro types it takes
// (platform/d3dx10/d3dcompiler.h), on the layer's effect compiler.
#pragma once

#include <d3d10.h>

#include "platform/d3dx10/d3dcompiler.h"
