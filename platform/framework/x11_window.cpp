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

// The framework object's X11 part, from AttachX11Window to DetachX11Window (or the object's end).
struct X11Part {
    Display* display = nullptr;
    Window window = 0;
    XErrorHandler previousHandler = nullptr;
    bool gone = false;
    std::bitset<256> heldAtFocus;  // by X keycode
};

void DestroyX11Part(X11Part* part) {
    // A handler left installed would read a part that is no more.
    if (part != nullptr && part->previousHandler != nullptr) XSetErrorHandler(part->previousHandler);
    delete part;
}

namespace {

// Null while no X11 window is attached.
X11Part* Attached() {
    Framework* f = CurrentFramework();
    return f != nullptr ? f->x11.get() : nullptr;
}

// Called by Xlib in the middle of whatever request read the error: no X call may be made here.
int OnXError(Display* display, XErrorEvent* error) {
    X11Part* x11 = Attached();
    if (x11 == nullptr) return 0;
    const bool windowError = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (display == x11->display && windowError && error->resourceid == x11->window) x11->gone = true;
    // Once the window is gone, SDL's event handling goes on asking about it and then about the
    // parent and frame windows those failed requests returned as garbage.
    if (display == x11->display && windowError && x11->gone) return 0;
    if (x11->previousHandler == nullptr) return 0;
    // Xlib's default handler (behind SDL's, which hands over to it) prints the error and calls
    // exit(1) from inside this request: the exit handlers must not start the teardown here.
    SetExitingFromWindowSystem(true);
    const int result = x11->previousHandler(display, error);
    SetExitingFromWindowSystem(false);
    return result;
}

}  // namespace

void AttachX11Window(bool placeBySystem) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (Fw().window->window == nullptr || SDL_GetWindowWMInfo(Fw().window->window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    if (!Fw().x11) Fw().x11.reset(new X11Part);
    X11Part& x11 = *Fw().x11;
    x11.display = info.info.x11.display;
    x11.window = info.info.x11.window;
    x11.gone = false;
    if (x11.previousHandler == nullptr) x11.previousHandler = XSetErrorHandler(OnXError);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    if (placeBySystem) {
        // SDL marks its centred position as chosen by the user, which window managers obey; a
        // position nobody asked for is the window manager's to choose.
        XSizeHints* hints = XAllocSizeHints();
        long supplied = 0;
        if (hints != nullptr && XGetWMNormalHints(x11.display, x11.window, hints, &supplied) != 0) {
            hints->flags &= ~(USPosition | PPosition);
            XSetWMNormalHints(x11.display, x11.window, hints);
        }
        if (hints != nullptr) XFree(hints);
    }
}

void RememberX11KeysHeldAtFocus() {
    X11Part* x11 = Attached();
    if (x11 == nullptr) return;
    x11->heldAtFocus.reset();
    if (x11->display == nullptr || x11->gone) return;
    char keys[32] = {};
    XQueryKeymap(x11->display, keys);
    for (std::size_t code = 0; code < x11->heldAtFocus.size(); ++code) {
        if ((keys[code / 8] >> (code % 8)) & 1) x11->heldAtFocus.set(code);
    }
}

X11Notice HandleX11Event(const SDL_SysWMmsg& msg) {
    X11Part* x11 = Attached();
    if (msg.subsystem != SDL_SYSWM_X11 || x11 == nullptr || x11->display == nullptr) return X11Notice::kNone;
    const XEvent& e = msg.msg.x11.event;
    if ((e.type == KeyPress || e.type == KeyRelease) && e.xkey.keycode < x11->heldAtFocus.size() &&
        x11->heldAtFocus.test(e.xkey.keycode)) {
        if (e.type == KeyRelease) x11->heldAtFocus.reset(e.xkey.keycode);
        return X11Notice::kKeyHeldAtFocus;
    }
    if (e.type == DestroyNotify && e.xdestroywindow.window == x11->window) {
        x11->gone = true;
        return X11Notice::kDestroyed;
    }
    if (e.type == ConfigureNotify && e.xconfigure.window == x11->window) return X11Notice::kResized;
    return X11Notice::kNone;
}

bool X11WindowGone() {
    const X11Part* x11 = Attached();
    return x11 != nullptr && x11->gone;
}

void DetachX11Window() {
    X11Part* x11 = Attached();
    if (x11 == nullptr) return;
    // The errors that destroying an already destroyed window raises arrive here, while the
    // handler still knows the window.
    if (x11->display != nullptr) XSync(x11->display, False);
    Fw().x11.reset();  // and the process's handler back
}

}  // namespace framework
