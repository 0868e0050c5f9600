// The environment switches of the whole layer (GLOWAPP_*): one table of name, help text and default,
// and the one record their values are parsed into. Every layer reads the record, none calls getenv
// for these. It lives here, in the lowest layer, because the device and the helper library read it
// as well as the framework. The record is filled once, on first use, so a program that uses the
// device or the helper library without the framework gets it too; the framework fills it again at
// each StartFramework, so a run sees the environment it was started in. A test that changes the
// environment calls ReadEnvironment itself.
#pragma once

#include <span>

namespace win {

struct Environment {
    // The defaults are the table's.
    bool glDebug;       // GLOWAPP_GL_DEBUG: report OpenGL errors (always on in debug builds)
    bool d3d10Debug;    // GLOWAPP_D3D10_DEBUG: every device reports API misuse
    bool gpuTiming;     // GLOWAPP_GPU_TIMING: a benchmark times each pass on the GPU
    bool shaderCache;   // GLOWAPP_SHADER_CACHE: compiled shaders are kept on disk
    bool traceStartup;  // GLOWAPP_TRACE_STARTUP: start-up phase times on stderr
};

struct EnvironmentSwitch {
    const char* name;
    bool Environment::*value;
    bool defaultValue;
    const char* help;  // what setting it to the opposite of its default does
};

// Every switch, in the order -help lists them.
std::span<const EnvironmentSwitch> EnvironmentSwitches();

// The record, read from the environment at the first call.
const Environment& GetEnvironment();

// Reads every switch from the environment now. Unset or empty keeps the default; "0", "off",
// "false" or "no" (any case) is off; any other value is on.
void ReadEnvironment();

}  // namespace win
