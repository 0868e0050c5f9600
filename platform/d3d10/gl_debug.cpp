// KHR_debug callback: prints and counts GL API errors; other message types (performance,
// portability, group markers) and shader-compiler messages are not printed here. Object labels.
#include "platform/d3d10/gl_debug.h"

#include <epoxy/gl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/environment.h"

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
    return win::GetEnvironment().glDebug;
#endif
}

void InstallGlDebugOutput() {
    if (!GlDebugWanted()) return;
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(OnGlMessage, nullptr);
    glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
}

void LabelGlObject(GLenum identifier, GLuint name, std::string_view label) {
    if (name == 0) return;
    // GL_MAX_LABEL_LENGTH is at least 256 with the terminator.
    const std::size_t length = label.size() < 255 ? label.size() : 255;
    glObjectLabel(identifier, name, static_cast<GLsizei>(length), label.data());
}

bool CaptureToolAttached() {
    return epoxy_has_gl_extension("GL_EXT_debug_tool") || epoxy_has_gl_extension("GL_GREMEDY_string_marker") ||
           epoxy_has_gl_extension("GL_GREMEDY_frame_terminator");
}

std::uint64_t GlErrorCount() { return g_errorCount.load(); }

}  // namespace d3d10
