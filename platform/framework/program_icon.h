// The program's icon for its windows: the executable hands over pixels made at build time from a
// frame of the program (a generated source that registers them during static initialisation), and
// every main window gets them. On X that is the window's _NET_WM_ICON; Wayland has no per-window
// icon (SDL 2.26 sets none there), and the desktop takes the icon from the entry matching the
// window's app_id instead. A process that registers none (the tests, the frame the icon is made
// from) gets the window system's default.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

namespace framework {

struct ProgramIcon {
    int width;
    int height;
    const std::uint8_t* rgba;  // width * height pixels, rows top to bottom, R, G, B, A bytes
};

// Keeps the pointer (the pixels are the caller's, for the whole run); null takes the icon away.
// Safe during static initialisation: the slot is constant-initialised.
void SetProgramIcon(const ProgramIcon* icon);
const ProgramIcon* GetProgramIcon();

// Gives the window the registered icon, if there is one.
void ApplyProgramIcon(SDL_Window* window);

}  // namespace framework
