// GL error reporting through KHR_debug: in debug builds every GL error message goes to stderr with
// a "GL error:" prefix and is counted, so tests can require a clean run. Release builds install
// nothing and the count stays 0.
#pragma once

#include <cstdint>

namespace d3d10 {

// Installs the callback on the current context (debug builds only).
void InstallGlDebugOutput();

// GL errors reported since the process started.
std::uint64_t GlErrorCount();

}  // namespace d3d10
