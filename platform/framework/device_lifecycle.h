// The device's life once selection has produced a proposal: creation and the creation
// callbacks, the framework's own views, resizes, device changes and release. Internal.
#pragma once

#include "platform/framework/framework_state.h"

namespace framework {

// Creates the device and swap chain for settings.d3d10 (no callbacks, no views).
HRESULT CreateDeviceAndSwapChain(const DeviceConfig& settings, com::Ptr<ID3D10Device>* device,
                                 com::Ptr<IDXGISwapChain>* swapChain);

// Adopts a created device as the framework's current one and runs the creation sequence:
// statistics, OnDeviceCreated, views and viewport, OnSwapChainResized. Failures are reported
// (box, exit code) and the device is released.
HRESULT AdoptDevice(const DeviceConfig& settings, com::Ptr<ID3D10Device> device, com::Ptr<IDXGISwapChain> swapChain);

}  // namespace framework
