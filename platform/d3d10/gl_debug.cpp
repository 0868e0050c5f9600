// KHR_debug callback: prints and counts GL API errors; other message types (performance,
// portability) and shader-compiler messages are not printed here.
#include "platform/d3d10/gl_debug.h"

#include <epoxy/gl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace d3d10 {
namespace {

std::atomic<std::uint64_t> g_errorCount{0};

void GLAPIENTRY OnGlMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                            const GLchar* message, const void* userParam) {
    (void)severity;
    (void)length;
    (void)userParam;
    // Compile failures come back through the shader's own log, with the stage named.
    if (type != GL_DEBUG_TYPE_ERROR || source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
    ++g_errorCount;
    std::fprintf(stderr, "GL error: [id %u] %s\n", id, message);
}

}  // namespace

bool GlDebugWanted() {
#ifndef NDEBUG
    return true;
#else
    const char* wanted = std::getenv("GLOWAPP_GL_DEBUG");
    return wanted != nullptr && *wanted != '\0' && std::strcmp(wanted, "0") != 0;
#endif
}

void InstallGlDebugOutput() {
    if (!GlDebugWanted()) return;
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(OnGlMessage, nullptr);
    glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
}

std::uint64_t GlErrorCount() { return g_errorCount.load(); }

}  // namespace d3d10
