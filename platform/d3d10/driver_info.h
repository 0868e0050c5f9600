// Which GL driver a device runs on, in Direct3D's terms, and the environment that makes Mesa load
// a software rasteriser. A device's type is what its context is, read from the renderer string:
// any software rasteriser (llvmpipe, or zink over lavapipe) is WARP, softpipe is REFERENCE, and
// the rest - zink over a GPU's Vulkan driver included - is HARDWARE.
// Left out: telling GPUs apart (one adapter), and drivers that do not name themselves.
#pragma once

#include <optional>
#include <string>

#include "platform/d3d10/d3d10.h"

namespace d3d10 {

// The driver type the device was created with; D3D10_DRIVER_TYPE_NULL for a null or foreign device.
D3D10_DRIVER_TYPE GetDriverType(ID3D10Device* device);

// What a context with this GL_RENDERER string is; D3D10_DRIVER_TYPE_NULL for a software
// rasteriser that is neither (Mesa's old swrast).
D3D10_DRIVER_TYPE DriverTypeOfRenderer(const char* renderer);

// The driver the user chose in the environment ("GALLIUM_DRIVER=zink"), or empty when they
// chose none. A chosen driver is never replaced, only checked.
std::string DriverChosenByEnvironment();

// Points Mesa at the software rasteriser of `type` (llvmpipe for WARP, softpipe for REFERENCE)
// for as long as it lives, unless the user chose a driver in the environment or the type is
// HARDWARE; then it changes nothing. At its end the two variables are exactly as they were.
class SoftwareDriverPin {
public:
    explicit SoftwareDriverPin(D3D10_DRIVER_TYPE type);
    ~SoftwareDriverPin();
    SoftwareDriverPin(const SoftwareDriverPin&) = delete;
    SoftwareDriverPin& operator=(const SoftwareDriverPin&) = delete;

private:
    bool m_set = false;
    std::optional<std::string> m_galliumDriver;
    std::optional<std::string> m_alwaysSoftware;
};

// The renderer of the last context that was made and refused because it was not of the type asked
// for, with that type; empty when none was. For the message that says why no device was found.
struct RefusedContext {
    std::string renderer;
    D3D10_DRIVER_TYPE wanted = D3D10_DRIVER_TYPE_NULL;
    D3D10_DRIVER_TYPE found = D3D10_DRIVER_TYPE_NULL;
};
const RefusedContext& LastRefusedContext();
void ForgetRefusedContext();
void RecordRefusedContext(const char* renderer, D3D10_DRIVER_TYPE wanted, D3D10_DRIVER_TYPE found);  // device.cpp

}  // namespace d3d10
