// Driver types from renderer strings, the user's driver choice, the software-driver pin and the
// record of the last refused context. Mesa reads GALLIUM_DRIVER and LIBGL_ALWAYS_SOFTWARE when it
// brings up a display or a context, so the pin has to span those calls, and nothing else.
#include "platform/d3d10/driver_info.h"

#include <cstdlib>
#include <cstring>

namespace d3d10 {
namespace {

// Variables through which a user picks a Mesa driver.
constexpr const char* kDriverChoices[] = {"GALLIUM_DRIVER", "MESA_LOADER_DRIVER_OVERRIDE"};

std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void Put(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

RefusedContext g_refused;

}  // namespace

D3D10_DRIVER_TYPE DriverTypeOfRenderer(const char* renderer) {
    if (renderer == nullptr) return D3D10_DRIVER_TYPE_NULL;
    const auto has = [renderer](const char* word) { return std::strstr(renderer, word) != nullptr; };
    if (has("softpipe")) return D3D10_DRIVER_TYPE_REFERENCE;
    // zink names the Vulkan device it runs on: "zink (llvmpipe (LLVM 15.0.6, 256 bits))" is
    // lavapipe, a CPU rasteriser like llvmpipe itself.
    if (has("llvmpipe") || has("lavapipe") || has("SwiftShader")) return D3D10_DRIVER_TYPE_WARP;
    if (has("swrast")) return D3D10_DRIVER_TYPE_NULL;
    return D3D10_DRIVER_TYPE_HARDWARE;
}

std::string DriverChosenByEnvironment() {
    for (const char* name : kDriverChoices) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return std::string(name) + "=" + value;
    }
    return {};
}

SoftwareDriverPin::SoftwareDriverPin(D3D10_DRIVER_TYPE type) {
    if (type != D3D10_DRIVER_TYPE_WARP && type != D3D10_DRIVER_TYPE_REFERENCE) return;
    if (!DriverChosenByEnvironment().empty()) return;
    m_set = true;
    m_galliumDriver = Get("GALLIUM_DRIVER");
    m_alwaysSoftware = Get("LIBGL_ALWAYS_SOFTWARE");
    setenv("GALLIUM_DRIVER", type == D3D10_DRIVER_TYPE_WARP ? "llvmpipe" : "softpipe", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

SoftwareDriverPin::~SoftwareDriverPin() {
    if (!m_set) return;
    Put("GALLIUM_DRIVER", m_galliumDriver);
    Put("LIBGL_ALWAYS_SOFTWARE", m_alwaysSoftware);
}

const RefusedContext& LastRefusedContext() { return g_refused; }
void ForgetRefusedContext() { g_refused = RefusedContext{}; }

void RecordRefusedContext(const char* renderer, D3D10_DRIVER_TYPE wanted, D3D10_DRIVER_TYPE found) {
    g_refused = RefusedContext{renderer ? renderer : "", wanted, found};
}

}  // namespace d3d10
