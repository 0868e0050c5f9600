// Which GL driver a device runs on, in Direct3D's terms (HARDWARE, WARP = llvmpipe,
// REFERENCE = softpipe), for the framework's device statistics.
#pragma once

#include "platform/d3d10/d3d10.h"

namespace d3d10 {

// The driver type the device was created with; D3D10_DRIVER_TYPE_NULL for a null or foreign device.
D3D10_DRIVER_TYPE GetDriverType(ID3D10Device* device);

}  // namespace d3d10
