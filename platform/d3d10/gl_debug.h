// GL error reporting through KHR_debug: every GL error message goes to stderr with a "GL error:"
// prefix and is counted, so tests can require a clean run. On in debug builds, and in release
// builds when GLOWAPP_GL_DEBUG=1 (the test environment sets it); otherwise nothing is installed and
// the count stays 0.
#pragma once

#include <cstdint>

namespace d3d10 {

// Whether GL errors are reported: debug builds, or GLOWAPP_GL_DEBUG set to anything but 0.
bool GlDebugWanted();

// Installs the callback on the current context when GlDebugWanted().
void InstallGlDebugOutput();

// GL errors reported since the process started.
std::uint64_t GlErrorCount();

}  // namespace d3d10
