// The registered icon and its hand-over to SDL (SDL copies the pixels into the window system's
// property, so the surface lives only for the call).
#include "platform/framework/program_icon.h"

#include <cstdio>

namespace framework {
namespace {
const ProgramIcon* g_icon = nullptr;
}  // namespace

void SetProgramIcon(const ProgramIcon* icon) { g_icon = icon; }

const ProgramIcon* GetProgramIcon() { return g_icon; }

void ApplyProgramIcon(SDL_Window* window) {
    if (window == nullptr || g_icon == nullptr || g_icon->width <= 0 || g_icon->height <= 0) return;
    // Bytes R, G, B, A in memory whatever the machine's byte order: SDL's RGBA32.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(g_icon->rgba), g_icon->width,
                                                              g_icon->height, 32, g_icon->width * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        std::fprintf(stderr, "The window's icon could not be set: %s\n", SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

}  // namespace framework
