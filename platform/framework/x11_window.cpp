// What only the X server tells about the main window, for the window code: its destruction from
// outside (a DestroyNotify, or the errors that requests on the dead window raise, which Xlib's
// default handler would answer by ending the process with exit code 1), every real change of its
// size (ConfigureNotify: SDL's own size events can carry the size it asked for, not the one the
// window got), placement by the window manager when the program leaves the position to the
// system, and keys held since before the window had the focus (SDL takes the server's repeats of
// such a key for a fresh press, so a held Escape would close a program just started). Every call
// is a no-op on the other video drivers. Left out: other windows, multiple displays.
#include "platform/framework/framework_state.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>

#include <bitset>

namespace framework {
namespace {

struct X11Window {
    Display* display = nullptr;
    Window window = 0;
    XErrorHandler previousHandler = nullptr;
    bool gone = false;
    std::bitset<256> heldAtFocus;  // by X keycode
};
X11Window g_x11;

// Called by Xlib in the middle of whatever request read the error: no X call may be made here.
int OnXError(Display* display, XErrorEvent* error) {
    const bool windowError = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (display == g_x11.display && windowError && error->resourceid == g_x11.window) g_x11.gone = true;
    // Once the window is gone, SDL's event handling goes on asking about it and then about the
    // parent and frame windows those failed requests returned as garbage.
    if (display == g_x11.display && windowError && g_x11.gone) return 0;
    if (g_x11.previousHandler == nullptr) return 0;
    // Xlib's default handler (behind SDL's, which hands over to it) prints the error and calls
    // exit(1) from inside this request: the exit handlers must not start the teardown here.
    SetExitingFromWindowSystem(true);
    const int result = g_x11.previousHandler(display, error);
    SetExitingFromWindowSystem(false);
    return result;
}

}  // namespace

void AttachX11Window(bool placeBySystem) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (g_state.window == nullptr || SDL_GetWindowWMInfo(g_state.window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    g_x11.display = info.info.x11.display;
    g_x11.window = info.info.x11.window;
    g_x11.gone = false;
    if (g_x11.previousHandler == nullptr) g_x11.previousHandler = XSetErrorHandler(OnXError);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    if (placeBySystem) {
        // SDL marks its centred position as chosen by the user, which window managers obey; a
        // position nobody asked for is the window manager's to choose.
        XSizeHints* hints = XAllocSizeHints();
        long supplied = 0;
        if (hints != nullptr && XGetWMNormalHints(g_x11.display, g_x11.window, hints, &supplied) != 0) {
            hints->flags &= ~(USPosition | PPosition);
            XSetWMNormalHints(g_x11.display, g_x11.window, hints);
        }
        if (hints != nullptr) XFree(hints);
    }
}

void RememberX11KeysHeldAtFocus() {
    g_x11.heldAtFocus.reset();
    if (g_x11.display == nullptr || g_x11.gone) return;
    char keys[32] = {};
    XQueryKeymap(g_x11.display, keys);
    for (std::size_t code = 0; code < g_x11.heldAtFocus.size(); ++code) {
        if ((keys[code / 8] >> (code % 8)) & 1) g_x11.heldAtFocus.set(code);
    }
}

X11Notice HandleX11Event(const SDL_SysWMmsg& msg) {
    if (msg.subsystem != SDL_SYSWM_X11 || g_x11.display == nullptr) return X11Notice::kNone;
    const XEvent& e = msg.msg.x11.event;
    if ((e.type == KeyPress || e.type == KeyRelease) && e.xkey.keycode < g_x11.heldAtFocus.size() &&
        g_x11.heldAtFocus.test(e.xkey.keycode)) {
        if (e.type == KeyRelease) g_x11.heldAtFocus.reset(e.xkey.keycode);
        return X11Notice::kKeyHeldAtFocus;
    }
    if (e.type == DestroyNotify && e.xdestroywindow.window == g_x11.window) {
        g_x11.gone = true;
        return X11Notice::kDestroyed;
    }
    if (e.type == ConfigureNotify && e.xconfigure.window == g_x11.window) return X11Notice::kResized;
    return X11Notice::kNone;
}

bool X11WindowGone() { return g_x11.gone; }

void DetachX11Window() {
    if (g_x11.display == nullptr) return;
    // The errors that destroying an already destroyed window raises arrive here, while the
    // handler still knows the window.
    XSync(g_x11.display, False);
    if (g_x11.previousHandler != nullptr) XSetErrorHandler(g_x11.previousHandler);
    g_x11 = X11Window{};
}

}  // namespace framework
