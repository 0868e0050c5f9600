// Centring SDL's X11 message boxes where no window manager places them. SDL computes the box's
// place over its owner in the owner's parent's coordinates and then translates it from the owner's
// own, which without a reparenting window manager counts the owner's position twice (a box owned by
// a centred window starts near the middle of the screen); without an owner it puts the box a third
// of the way down. While a box is up, a connection of its own watches the root for the box's
// window to map and moves it to the middle of its owner (when that is on screen) or of the
// display's usable area, kept on screen. Under a window manager (the box is reparented, so its map
// is never seen on the root) the manager's placement stays. Every call is a no-op on the other
// video drivers. Left out: several screens.
#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <string>

namespace win {

class X11BoxCentring {
public:
    // Starts watching before SDL creates the box: its map cannot be missed.
    X11BoxCentring(SDL_Window* owner, const std::string& caption);
    // Once the box is closed.
    ~X11BoxCentring();
    X11BoxCentring(const X11BoxCentring&) = delete;
    X11BoxCentring& operator=(const X11BoxCentring&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> m_watch;
};

}  // namespace win
