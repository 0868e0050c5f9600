// The layer's requirements of a GL driver, read from the current context or from a probe context.
#include "platform/d3d10/gl_requirements.h"

#include <epoxy/gl.h>

#include <cstdio>

#include "platform/d3d10/d3d10.h"

namespace d3d10 {
namespace {

struct Extension {
    const char* names[2];  // the ARB name and an older one that gives the same
    bool required;
    const char* without;
};

constexpr Extension kExtensions[] = {
    {{"GL_ARB_texture_filter_anisotropic", "GL_EXT_texture_filter_anisotropic"}, false,
     "anisotropic samplers filter as linear ones"},
    {{"GL_EXT_texture_compression_s3tc", nullptr}, false, "BC1-BC3 textures (DXT1-DXT5 DDS files) cannot be created"},
};

struct Limit {
    GLenum name;
    const char* label;
    int needed;
    const char* why;
};

// What Direct3D 10 lets a program count on; GL 4.5 promises each, a driver that claims 4.5 and
// gives less is broken, and the report says which.
constexpr Limit kLimits[] = {
    {GL_MAX_DRAW_BUFFERS, "GL_MAX_DRAW_BUFFERS", static_cast<int>(D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT), "render targets"},
    {GL_MAX_COLOR_ATTACHMENTS, "GL_MAX_COLOR_ATTACHMENTS", static_cast<int>(D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT), "render targets"},
    {GL_MAX_VERTEX_ATTRIB_BINDINGS, "GL_MAX_VERTEX_ATTRIB_BINDINGS", static_cast<int>(D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT),
     "vertex buffers"},
    {GL_MAX_VERTEX_ATTRIBS, "GL_MAX_VERTEX_ATTRIBS", 16, "vertex shader inputs"},
    {GL_MAX_TRANSFORM_FEEDBACK_BUFFERS, "GL_MAX_TRANSFORM_FEEDBACK_BUFFERS", static_cast<int>(D3D10_SO_BUFFER_SLOT_COUNT),
     "stream-output buffers"},
    {GL_MAX_TEXTURE_SIZE, "GL_MAX_TEXTURE_SIZE", static_cast<int>(D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION), "texture size"},
    {GL_MAX_FRAGMENT_UNIFORM_BLOCKS, "GL_MAX_FRAGMENT_UNIFORM_BLOCKS", 14, "constant buffers"},
    {GL_MAX_VERTEX_UNIFORM_BLOCKS, "GL_MAX_VERTEX_UNIFORM_BLOCKS", 14, "constant buffers"},
};

const char* Text(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

void ReadVersion(GlDriverReport& r) {
    r.context = true;
    r.renderer = Text(GL_RENDERER);
    r.version = Text(GL_VERSION);
    r.major = epoxy_gl_version() / 10;
    r.minor = epoxy_gl_version() % 10;
    GLint mask = 0;
    // The profile mask exists from 3.2; before it every context is a compatibility one.
    if (epoxy_gl_version() >= 32) glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    r.core = (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
}

SDL_GLContext MakeProbe(SDL_Window* window, int major, int minor, int profile) {
    SDL_GL_ResetAttributes();
    if (major > 0) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    }
    if (profile != 0) SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
    return SDL_GL_CreateContext(window);
}

}  // namespace

bool CurrentContextMeetsRequiredVersion() {
    if (epoxy_gl_version() < kRequiredGlMajor * 10 + kRequiredGlMinor) return false;
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    return (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
}

GlDriverReport DescribeCurrentContext() {
    GlDriverReport r;
    ReadVersion(r);
    if (!CurrentContextMeetsRequiredVersion()) return r;
    for (const Extension& e : kExtensions) {
        GlRequirement q;
        q.name = e.names[0];
        q.needed = "present";
        q.met = epoxy_has_gl_extension(e.names[0]) || (e.names[1] != nullptr && epoxy_has_gl_extension(e.names[1]));
        // Core in 4.6 under the ARB name.
        if (!q.met && q.name == "GL_ARB_texture_filter_anisotropic" && epoxy_gl_version() >= 46) q.met = true;
        q.found = q.met ? "present" : "missing";
        q.required = e.required;
        q.without = e.without;
        r.requirements.push_back(std::move(q));
    }
    for (const Limit& l : kLimits) {
        GLint value = 0;
        glGetIntegerv(l.name, &value);
        GlRequirement q;
        q.name = l.label;
        q.needed = ">= " + std::to_string(l.needed);
        q.found = std::to_string(value);
        q.met = value >= l.needed;
        q.required = true;
        q.without = std::string("fewer ") + l.why + " than Direct3D 10 promises";
        r.requirements.push_back(std::move(q));
    }
    return r;
}

GlDriverReport ProbeDriver(SDL_Window* window) {
    GlDriverReport r;
    if (window == nullptr) {
        r.error = "no window";
        return r;
    }
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    // Mesa gives its highest core version for a 3.2 core request; a driver with no core profile
    // answers the plain request with what it has.
    SDL_GLContext context = MakeProbe(window, 3, 2, SDL_GL_CONTEXT_PROFILE_CORE);
    if (context == nullptr) context = MakeProbe(window, 0, 0, 0);
    if (context == nullptr) {
        r.error = SDL_GetError();
    } else if (SDL_GL_MakeCurrent(window, context) != 0) {
        r.error = SDL_GetError();
    } else {
        r = DescribeCurrentContext();
    }
    if (context != nullptr) SDL_GL_DeleteContext(context);
    SDL_GL_ResetAttributes();
    if (previous != nullptr) SDL_GL_MakeCurrent(previousWindow, previous);
    return r;
}

}  // namespace d3d10
