// GetClientRect on SDL2: the X server's own geometry of an X11 window, the GL drawable's size on
// every other video driver. Left out: window decorations and screen coordinates (the client
// origin is always 0, 0).
#include "platform/win/win32.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstring>

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
    auto* window = reinterpret_cast<SDL_Window*>(hWnd);
    if (window == nullptr || lpRect == nullptr) return FALSE;
    int width = 0;
    int height = 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        // SDL records the size it asked for; only the server knows whether a window manager
        // (or the lack of one) gave it.
        XWindowAttributes attributes;
        std::memset(&attributes, 0, sizeof attributes);
        if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) return FALSE;
        width = attributes.width;
        height = attributes.height;
    } else {
        SDL_GL_GetDrawableSize(window, &width, &height);
    }
    *lpRect = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    return TRUE;
}
