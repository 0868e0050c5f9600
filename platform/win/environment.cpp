// The environment switches' table and record (see environment.h). One thread reads the record at
// a time, as everywhere in the layer; the first use is the only initialisation.
#include "platform/win/environment.h"

#include <strings.h>

#include <cstdlib>

namespace win {
namespace {

constexpr EnvironmentSwitch kSwitches[] = {
    {"GLOWAPP_GL_DEBUG", &Environment::glDebug, false, "report OpenGL errors on stderr (always on in debug builds)"},
    {"GLOWAPP_D3D10_DEBUG", &Environment::d3d10Debug, false,
     "report misuse of the Direct3D 10 API on stderr, as a debug device does"},
    {"GLOWAPP_GPU_TIMING", &Environment::gpuTiming, true,
     "a benchmark leaves the GPU pass timer off (to measure what its queries cost)"},
    {"GLOWAPP_SHADER_CACHE", &Environment::shaderCache, true,
     "compile every shader afresh and store none in ~/.cache/glowapp"},
    {"GLOWAPP_TRACE_STARTUP", &Environment::traceStartup, false, "print where start-up spends its time on stderr"},
};

bool Parse(const char* value, bool defaultValue) {
    if (value == nullptr || value[0] == '\0') return defaultValue;
    for (const char* off : {"0", "off", "false", "no"}) {
        if (strcasecmp(value, off) == 0) return false;
    }
    return true;
}

Environment FromProcess() {
    Environment e{};
    for (const EnvironmentSwitch& s : kSwitches) e.*s.value = Parse(std::getenv(s.name), s.defaultValue);
    return e;
}

Environment& Record() {
    static Environment record = FromProcess();
    return record;
}

}  // namespace

std::span<const EnvironmentSwitch> EnvironmentSwitches() { return kSwitches; }

const Environment& GetEnvironment() { return Record(); }

void ReadEnvironment() { Record() = FromProcess(); }

}  // namespace win
