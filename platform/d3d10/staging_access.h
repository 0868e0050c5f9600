// The CPU-access rules that buffers and textures share: what a STAGING resource's description may
// ask for, and which maps of it are allowed. Left out: DYNAMIC resources, whose rules differ by
// kind (only buffers have them here).
#pragma once

#include "platform/d3d10/d3d10.h"

namespace d3d10 {

// A STAGING resource binds to nothing and asks for CPU reads, writes or both.
inline bool ValidStagingAccess(UINT bindFlags, UINT cpuAccessFlags) {
    return bindFlags == 0 && cpuAccessFlags != 0 && (cpuAccessFlags & ~(D3D10_CPU_ACCESS_READ | D3D10_CPU_ACCESS_WRITE)) == 0;
}

// READ, WRITE or READ_WRITE, each only with the CPU access it needs; the discarding maps are for
// DYNAMIC resources.
inline bool StagingMapAllowed(D3D10_MAP mapType, UINT cpuAccessFlags) {
    const bool reads = mapType == D3D10_MAP_READ || mapType == D3D10_MAP_READ_WRITE;
    const bool writes = mapType == D3D10_MAP_WRITE || mapType == D3D10_MAP_READ_WRITE;
    if (!reads && !writes) return false;
    return (!reads || (cpuAccessFlags & D3D10_CPU_ACCESS_READ) != 0) && (!writes || (cpuAccessFlags & D3D10_CPU_ACCESS_WRITE) != 0);
}

}  // namespace d3d10
