// A display that goes away under a running program (the X server ends or crashes, a forwarded
// connection drops, the Wayland compositor quits) ends the process at once with kExitDisplayGone
// and one line naming the display. Nothing may go through the dead connection afterwards: the
// ordinary teardown would (SDL's window and GL context, the driver's surface) and there it can
// block for ever, so the process leaves with _exit and the exit-time cleanup is skipped too.
//
// X: Xlib calls its I/O error handler from inside whatever request found the connection gone (a
// driver's XSync in the middle of a swap, SDL's event pump); the handler may not return (Xlib
// would exit() and run the exit handlers from inside that request), and no call into the driver
// is safe from there, so the screenshot is not taken. Wayland: libwayland only marks the
// connection as failed and SDL turns that into SDL_QUIT; the loop asks the connection, and the
// back buffer, a texture in a context that needs no compositor to be read, is still written.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/framework/framework_state.h"
#include "platform/win/text.h"

namespace framework {
namespace {

XIOErrorHandler g_previousIOHandler = nullptr;
bool g_watchingX = false;
volatile bool g_exitingFromWindowSystem = false;

[[noreturn]] void EndForGoneDisplay(const std::string& display, const char* what, bool frameReadable) {
    const std::string line = "the display " + display + " went away (" + what + "); ending the run";
    WriteEndingLine(line.c_str());
    const std::wstring& shot = Fw().startup->options.screenshot;
    if (!shot.empty()) {
        const std::string path = win::PathFromWindows(shot).string();
        std::string reason = "the display went away and the frame could not be read safely";
        bool written = false;
        if (frameReadable && Fw().device->device && Fw().device->swapChain && Fw().loop->framesPresented > 0) {
            written = SUCCEEDED(WriteScreenshot(Fw().device->device.Get(), Fw().device->swapChain.Get(), shot, &reason));
        } else if (Fw().loop->framesPresented == 0) {
            reason = "no frame was presented";
        }
        if (!written) std::fprintf(stderr, "-screenshot: %s could not be written: %s\n", path.c_str(), reason.c_str());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(kExitDisplayGone);
}

// Called by Xlib with the connection already dead; it must not return.
extern "C" int OnXIOError(Display* display) {
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    EndForGoneDisplay(name != nullptr && *name != '\0' ? name : "(unnamed)", "X connection broken", false);
}

using GetErrorFn = int (*)(void*);

// libwayland-client is SDL's, loaded by it at run time (not linked here): looked up in the process.
int WaylandError(void* display) {
    static GetErrorFn getError = [] {
        void* lib = ::dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
        return lib != nullptr ? reinterpret_cast<GetErrorFn>(::dlsym(lib, "wl_display_get_error")) : nullptr;
    }();
    return getError != nullptr && display != nullptr ? getError(display) : 0;
}

}  // namespace

// Process-wide in Xlib, so it covers every connection SDL and the GL driver open; harmless on the
// other video drivers, which make no Xlib calls.
void WatchXConnection() {
    if (g_watchingX) return;
    g_previousIOHandler = XSetIOErrorHandler(OnXIOError);
    g_watchingX = true;
}

void UnwatchXConnection() {
    if (!g_watchingX) return;
    XSetIOErrorHandler(g_previousIOHandler);
    g_previousIOHandler = nullptr;
    g_watchingX = false;
}

void EndIfWaylandConnectionBroken() {
    if (Fw().window->window == nullptr) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(Fw().window->window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) return;
    const int error = WaylandError(info.info.wl.display);
    if (error == 0) return;
    const char* name = SDL_getenv("WAYLAND_DISPLAY");
    EndForGoneDisplay(name != nullptr && *name != '\0' ? name : "wayland-0",
                      ("Wayland connection broken: " + std::string(std::strerror(error))).c_str(), true);
}

bool ExitingFromWindowSystem() { return g_exitingFromWindowSystem; }
void SetExitingFromWindowSystem(bool exiting) { g_exitingFromWindowSystem = exiting; }

}  // namespace framework
