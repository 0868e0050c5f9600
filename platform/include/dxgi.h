// <dxgi.h>: DXGI as the layer has it (platform/d3d10/d3d10.h): formats, swap chains, the device's
// IDXGIDevice and its parent chain IDXGIAdapter -> IDXGIFactory.
#pragma once

#include <windows.h>

#include "platform/d3d10/d3d10.h"
