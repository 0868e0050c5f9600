// KHR_debug: GL error reporting, where every GL error message goes to stderr with a "GL error:"
// prefix and is counted, so tests can require a clean run; and object labels. Debug output is on in
// debug builds, and in release builds when GLOWAPP_GL_DEBUG=1 (the test environment sets it);
// otherwise nothing is installed and the count stays 0. Labels are set either way: they cost one
// call at creation and capture tools read them without debug output. Whether a capture tool is
// attached is read from the extensions it adds.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string_view>

namespace d3d10 {

// Whether GL errors are reported: debug builds, or GLOWAPP_GL_DEBUG on (platform/win/environment.h).
bool GlDebugWanted();

// Installs the callback on the current context when GlDebugWanted().
void InstallGlDebugOutput();

// glObjectLabel, cut to the 255 bytes every implementation accepts.
void LabelGlObject(GLenum identifier, GLuint name, std::string_view label);

// A capture tool is attached to the current context: apitrace and RenderDoc add GL extensions of
// their own (GL_GREMEDY_string_marker, GL_GREMEDY_frame_terminator, GL_EXT_debug_tool) to the
// driver's list, which is how a program learns they are there.
bool CaptureToolAttached();

// GL errors reported since the process started.
std::uint64_t GlErrorCount();

}  // namespace d3d10
