// The main window on SDL2: video start-up (falling back to the offscreen driver when no display
// opens), OpenMainWindow, full-screen switching with the cursor policy, and the event pump that
// turns SDL events into window messages for the program's hooks before the framework's own
// handling (the keys of keys.h: Escape closes, Pause pauses the time, Alt+Enter switches full
// screen, V the stage view; minimising pauses, a new client size resizes the swap chain, a window
// destroyed from outside ends the run as a close).
// Sizes are always the window system's own (GetClientRect), never what SDL last asked for; when
// that is not the size asked for as the window shows, stderr says so. A window nobody placed is
// centred on the first display with its top-left corner kept inside the usable area. Keys already
// down when the window gets the focus are ignored until released. The window's icon is the
// program's (program_icon.h). Left out: menus, accelerators, other monitors.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/framework/framework_state.h"
#include "platform/framework/keys.h"
#include "platform/framework/program_icon.h"
#include "platform/framework/window_messages.h"
#include "platform/win/message_box.h"
#include "platform/win/text.h"

namespace framework {

class WindowOwner {
public:
    static WindowPart& Get() { return Fw().window.m_part; }
};

namespace {
WindowPart& Own() { return WindowOwner::Get(); }

bool InitVideoWith(const char* driver) {
    if (driver != nullptr) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

UINT VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<UINT>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<UINT>(key - SDLK_F1);
    switch (key) {
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_PAUSE: return VK_PAUSE;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return VK_RETURN;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_UP: return VK_UP;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_HOME: return VK_HOME;
        case SDLK_END: return VK_END;
        case SDLK_INSERT: return VK_INSERT;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VK_MENU;
        default: return 0;
    }
}

// The program's hook first; true when it asked for no further processing.
bool OfferToHook(UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto& hook = Fw().callbacks->message;
    if (hook.fn == nullptr) return false;
    bool noFurtherProcessing = false;
    hook.fn(reinterpret_cast<HWND>(Own().window), msg, wParam, lParam, &noFurtherProcessing, hook.context);
    return noFurtherProcessing;
}

void Close() {
    if (OfferToHook(WM_CLOSE, 0, 0)) return;
    RequestQuit();
}

void OnKey(const SDL_KeyboardEvent& e) {
    const bool down = e.type == SDL_KEYDOWN;
    const bool alt = (e.keysym.mod & KMOD_ALT) != 0;
    const UINT vk = VirtualKey(e.keysym.sym);
    const UINT msg = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    // lParam as Windows builds it: repeat count 1, bit 30 for a held key, bit 31 for a release.
    LPARAM lParam = 1;
    if (e.repeat) lParam |= LPARAM{1} << 30;
    if (!down) lParam |= static_cast<LPARAM>(std::uintptr_t{1} << 31);
    if (OfferToHook(msg, vk, lParam)) return;
    if (vk == 0) return;
    if (Fw().callbacks->keyboard.fn) Fw().callbacks->keyboard.fn(vk, down, alt, Fw().callbacks->keyboard.context);
    if (!down || e.repeat) return;
    const KeyBinding* binding = FindKeyBinding(vk, alt);
    if (binding == nullptr) return;
    switch (binding->action) {
        case KeyAction::kClose: Close(); break;
        case KeyAction::kPauseTime: {
            SetTimePaused(FrameTimer::kPauseKey, !Fw().loop->timer.PausedFor(FrameTimer::kPauseKey));
            break;
        }
        case KeyAction::kSwitchFullScreen: SetFullScreen(!Own().fullScreen); break;
        case KeyAction::kNextStageView: CycleStageView(); break;
        case KeyAction::kScreenshot: RequestScreenshot(); break;
    }
}

// The client size the window system gave; false while there is none to ask (no window, gone).
bool ClientSize(int* width, int* height) {
    RECT client{};
    if (X11WindowGone() || !GetClientRect(reinterpret_cast<HWND>(Own().window), &client)) return false;
    *width = client.right - client.left;
    *height = client.bottom - client.top;
    return true;
}

void OnClientSize(int width, int height) {
    if (Own().minimised || width <= 0 || height <= 0 || !Fw().device->swapChain) return;
    if (static_cast<UINT>(width) == Fw().device->backBufferDesc.Width &&
        static_cast<UINT>(height) == Fw().device->backBufferDesc.Height) {
        return;
    }
    ResizeSwapChain(static_cast<UINT>(width), static_cast<UINT>(height));
}

void SetMinimised(bool minimised) {
    if (minimised == Own().minimised) return;
    Own().minimised = minimised;
    SetLoopMinimised(minimised);
}

// A size event, from SDL or straight from the X server: the window's real client size decides.
void OnSizeEvent() {
    int w = 0;
    int h = 0;
    if (!ClientSize(&w, &h)) return;
    const WPARAM kind = Own().minimised ? SIZE_MINIMIZED : SIZE_RESTORED;
    if (OfferToHook(WM_SIZE, kind, MakeLParam(w, h))) return;
    OnClientSize(w, h);
}

// Nothing of the window is left to draw on or close: the run ends as after a close.
void OnDestroyedFromOutside() {
    OfferToHook(WM_DESTROY, 0, 0);
    RequestQuit();
}

void OnWindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: OnSizeEvent(); break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (OfferToHook(WM_SIZE, SIZE_MINIMIZED, 0)) return;
            SetMinimised(true);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: {
            int w = 0;
            int h = 0;
            if (!ClientSize(&w, &h)) return;
            const WPARAM kind = e.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED;
            if (OfferToHook(WM_SIZE, kind, MakeLParam(w, h))) return;
            SetMinimised(false);
            OnClientSize(w, h);
            break;
        }
        case SDL_WINDOWEVENT_HIDDEN: Own().hidden = true; break;
        case SDL_WINDOWEVENT_SHOWN: Own().hidden = false; break;
        case SDL_WINDOWEVENT_EXPOSED: OfferToHook(WM_PAINT, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            RememberX11KeysHeldAtFocus();
            OfferToHook(WM_ACTIVATEAPP, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: OfferToHook(WM_ACTIVATEAPP, 0, 0); break;
        case SDL_WINDOWEVENT_CLOSE: Close(); break;
        default: break;
    }
}

void OnMouse(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEMOTION: OfferToHook(WM_MOUSEMOVE, 0, MakeLParam(e.motion.x, e.motion.y)); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            UINT msg = 0;
            if (e.button.button == SDL_BUTTON_LEFT) msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            if (e.button.button == SDL_BUTTON_RIGHT) msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            if (e.button.button == SDL_BUTTON_MIDDLE) msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            if (msg != 0) OfferToHook(msg, 0, MakeLParam(e.button.x, e.button.y));
            break;
        }
        case SDL_MOUSEWHEEL: {
            // One notch is 120 in the high word of wParam.
            const auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(e.wheel.y * 120));
            OfferToHook(WM_MOUSEWHEEL, static_cast<WPARAM>(delta) << 16, 0);
            break;
        }
        default: break;
    }
}

}  // namespace

bool StartVideo() {
    if (Own().videoStarted) return true;
    // Mesa chooses its rasteriser once, when SDL's video brings up EGL/GLX, long before a device
    // exists: a pinned software driver type has to be in the environment by then, and stays
    // there until the video goes (a driver the user chose in the environment stays untouched).
    if (Fw().startup->options.forceDriverType) {
        Own().driverPin = std::make_unique<d3d10::SoftwareDriverPin>(*Fw().startup->options.forceDriverType);
    }
    // Desktops group windows and find their desktop entry (StartupWMClass) by the X class and the
    // Wayland app id, which SDL reads from the environment when it creates the window: the
    // program's name, not the framework's registered class. A user's own choice stays.
    setenv("SDL_VIDEO_X11_WMCLASS", "glowapp", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "glowapp", 0);
    // With no display to talk to, go straight to the offscreen driver: probing the others only
    // prints their complaints (Wayland's about XDG_RUNTIME_DIR) before falling back anyway.
    const bool noDisplay = SDL_getenv("SDL_VIDEODRIVER") == nullptr && SDL_getenv("DISPLAY") == nullptr &&
                           SDL_getenv("WAYLAND_DISPLAY") == nullptr;
    // Before SDL opens the X connection: it can break while SDL's start-up is still using it.
    WatchXConnection();
    if (!InitVideoWith(noDisplay ? "offscreen" : nullptr)) {
        const std::string first = SDL_GetError();
        if (!InitVideoWith("offscreen")) {
            std::fprintf(stderr,
                         "No display could be opened (%s) and SDL's offscreen video driver is not available (%s).\n",
                         first.c_str(), SDL_GetError());
            std::fflush(stderr);
            UnwatchXConnection();
            return false;
        }
    }
    Own().videoStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        win::SetMessageBoxesToStderr(true);
    }
    return true;
}

void PumpEvents() {
    SDL_Event e;
    // SDL queues the X event itself just before the key event it makes of it.
    bool dropNextKey = false;
    // Once the window is closing, what is left in the queue is for nobody.
    while (!Fw().loop->quit && SDL_PollEvent(&e)) {
        const bool dropKey = std::exchange(dropNextKey, false);
        if (e.type == SDL_WINDOWEVENT && Own().window != nullptr && e.window.windowID != SDL_GetWindowID(Own().window)) {
            continue;
        }
        switch (e.type) {
            case SDL_QUIT:
                // SDL's Wayland driver reports a dead compositor as a quit.
                EndIfWaylandConnectionBroken();
                Close();
                break;
            case SDL_WINDOWEVENT: OnWindowEvent(e.window); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (!dropKey) OnKey(e.key);
                break;
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEWHEEL: OnMouse(e); break;
            case SDL_SYSWMEVENT:
                if (e.syswm.msg == nullptr) break;
                switch (HandleX11Event(*e.syswm.msg)) {
                    case X11Notice::kResized: OnSizeEvent(); break;
                    case X11Notice::kDestroyed: OnDestroyedFromOutside(); break;
                    case X11Notice::kKeyHeldAtFocus: dropNextKey = true; break;
                    case X11Notice::kNone: break;
                }
                break;
            default: break;
        }
    }
    // A request on the dead window can report its end before the DestroyNotify comes.
    if (!Fw().loop->quit && X11WindowGone()) OnDestroyedFromOutside();
}

void SetFullScreen(bool fullScreen) {
    if (Own().window == nullptr || fullScreen == Own().fullScreen) return;
    // The windowed client size comes back on leaving full screen; not every driver keeps it.
    if (fullScreen) SDL_GetWindowSize(Own().window, &Own().windowedWidth, &Own().windowedHeight);
    // The swap chain switches the window itself and keeps its description in step.
    const bool switched = Fw().device->swapChain
                              ? SUCCEEDED(Fw().device->swapChain->SetFullscreenState(fullScreen ? TRUE : FALSE, nullptr))
                              : SDL_SetWindowFullscreen(Own().window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
    if (!switched) {
        std::fprintf(stderr, "full screen: %s\n", SDL_GetError());
        return;
    }
    Own().fullScreen = fullScreen;
    if (!fullScreen && Own().windowedWidth > 0) {
        SDL_SetWindowSize(Own().window, Own().windowedWidth, Own().windowedHeight);
    }
    SwapChainWentFullScreen(fullScreen);
    SDL_ShowCursor(!fullScreen || Fw().startup->showCursorWhenFullScreen ? SDL_ENABLE : SDL_DISABLE);
    SDL_SetWindowGrab(Own().window, fullScreen && Fw().startup->clipCursorWhenFullScreen ? SDL_TRUE : SDL_FALSE);
    // The new client size arrives as a size event on some drivers and not on others; resizing
    // here, through the same path, covers both (the event then finds the size already right).
    // Without a window manager nothing carries out the request and the window keeps its size,
    // whatever SDL now records; with one, the real size also comes later as a size event.
    int w = 0;
    int h = 0;
    if (ClientSize(&w, &h)) OnClientSize(w, h);
}

void DestroyMainWindow() {
    if (Own().window != nullptr) {
        SDL_SetWindowGrab(Own().window, SDL_FALSE);
        SDL_DestroyWindow(Own().window);
        Own().window = nullptr;
        DetachX11Window();
    }
    Own().windowOpened = false;
    if (Own().videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Own().videoStarted = false;
        UnwatchXConnection();
    }
    Own().driverPin.reset();
}

bool CreateMainWindow(int width, int height) {
    if (Own().window != nullptr) return true;
    // SDL centres a window nobody placed, which for one larger than the screen puts its top-left
    // corner (and the statistics drawn there) off the screen where no window manager moves it.
    // Centred it stays, but no further up or left than the display's usable area begins.
    int left = Own().requestedLeft;
    int top = Own().requestedTop;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        if (SDL_WINDOWPOS_ISUNDEFINED(left) || SDL_WINDOWPOS_ISCENTERED(left)) left = usable.x + std::max(0, (usable.w - width) / 2);
        if (SDL_WINDOWPOS_ISUNDEFINED(top) || SDL_WINDOWPOS_ISCENTERED(top)) top = usable.y + std::max(0, (usable.h - height) / 2);
    }
    // Hidden until the device exists; RequestDevice shows it.
    Own().window = SDL_CreateWindow(win::ToUtf8(Own().title).c_str(), left, top, width, height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (Own().window == nullptr) {
        std::fprintf(stderr, "The window could not be created: %s\n", SDL_GetError());
        Fail(kExitNoDisplay, nullptr);
        return false;
    }
    ApplyProgramIcon(Own().window);
    AttachX11Window(Own().placeBySystem);
    return true;
}

void ReportGivenSize(int width, int height) {
    int w = 0;
    int h = 0;
    if (Own().fullScreen || !ClientSize(&w, &h) || (w == width && h == height)) return;
    // The program goes on at the size it got (its swap chain follows the window); a user who asked
    // for more than the screen holds learns why the frames are smaller.
    std::fprintf(stderr, "window: asked for %dx%d, the window system gave %dx%d\n", width, height, w, h);
    std::fflush(stderr);
}

}  // namespace framework

using framework::Fw;
using framework::Own;

HRESULT OpenMainWindow(const WCHAR* strWindowTitle, HINSTANCE, HICON, HMENU, int x, int y) {
    if (framework::EndIfSignalled() || Fw().loop->quit) return E_ABORT;
    if (Own().windowOpened) return S_OK;
    Own().title = strWindowTitle ? strWindowTitle : L"";
    framework::SetEndingCaption(Own().title);
    if (!framework::StartVideo()) {
        framework::Fail(kExitNoDisplay, nullptr);
        return E_FAIL;
    }
    const framework::CommandLineOptions& o = Fw().startup->options;
    Own().placeBySystem = !o.startX && !o.startY && x == CW_USEDEFAULT && y == CW_USEDEFAULT;
    Own().requestedLeft = o.startX ? *o.startX : (x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x);
    Own().requestedTop = o.startY ? *o.startY : (y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y);
    // The window is made by RequestDevice, once its size is known: one made at a default size and
    // resized before it shows is placed for the wrong size, and the offscreen driver's surface
    // keeps the size it was created with.
    Own().windowOpened = true;
    return S_OK;
}
