// What the layer needs of an OpenGL driver, as one list that device creation checks and -doctor
// reports: OpenGL 4.5 core (without it no device is made), the extensions the layer uses where a
// driver has them (anisotropic filtering, S3TC for the BC formats), and the limits Direct3D 10
// promises a program (render targets, vertex buffers, stream-output buffers, texture size, constant
// buffers), each with the value the driver gives. Left out: limits GL 4.5 cannot meet at all
// (Direct3D 10's 128 shader resources per stage; the layer maps the first GL's units give).
#pragma once

#include <SDL2/SDL.h>

#include <string>
#include <vector>

namespace d3d10 {

// The version every device's context must have, core profile.
constexpr int kRequiredGlMajor = 4;
constexpr int kRequiredGlMinor = 5;

// Whether the current context is OpenGL 4.5 or later, core profile: the check device creation makes.
bool CurrentContextMeetsRequiredVersion();

struct GlRequirement {
    std::string name;     // "GL_ARB_texture_filter_anisotropic", "GL_MAX_DRAW_BUFFERS"
    std::string needed;   // "present", ">= 8"
    std::string found;    // "present", "missing", "16"
    bool met = false;
    bool required = false;  // false: the layer works without it, with what `without` says
    std::string without;    // what a program loses without it
};

struct GlDriverReport {
    bool context = false;  // a context could be made at all
    std::string renderer;  // GL_RENDERER
    std::string version;   // GL_VERSION as the driver spells it
    int major = 0;
    int minor = 0;
    bool core = false;
    std::string error;     // why no context could be made
    std::vector<GlRequirement> requirements;  // only when the version is met
};

// Reads the current context: renderer, version, and every extension and limit of the list.
GlDriverReport DescribeCurrentContext();

// For a machine where no device could be made: a context of the highest version the driver gives
// (core 3.2 or later asked first, then whatever it offers), read and deleted again. Only while no
// device lives (the device's context would stop being current).
GlDriverReport ProbeDriver(SDL_Window* window);

}  // namespace d3d10
