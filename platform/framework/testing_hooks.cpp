// The test hooks of framework_testing.h. Each goes through the same path as the real event or
// failure it stands for (SDL's event queue, the resize handler, the device-change request).
#include <SDL2/SDL.h>

#include <vector>

#include "platform/framework/framework_state.h"
#include "platform/framework/framework_testing.h"
#include "platform/framework/window_messages.h"

namespace framework::testing {
namespace {
SDL_Keycode KeycodeFor(UINT vk) {
    // Virtual-key letters are upper case and SDL's keycodes lower case, so the offset carries
    // over: 'C' is 2 past 'A' and gives SDLK_c.
    if (vk >= 'A' && vk <= 'Z') return SDLK_a + static_cast<SDL_Keycode>(vk - 'A');
    // Stops at F12 because SDL's keycodes for F13 and up do not follow on from it.
    if (vk >= VK_F1 && vk < VK_F1 + 12) return SDLK_F1 + static_cast<SDL_Keycode>(vk - VK_F1);
    switch (vk) {
        case VK_ESCAPE: return SDLK_ESCAPE;
        case VK_PAUSE: return SDLK_PAUSE;
        case VK_RETURN: return SDLK_RETURN;
        case VK_SPACE: return SDLK_SPACE;
        default: return SDLK_UNKNOWN;
    }
}

// Only queues the event; the caller has to pump before it takes effect. Without a window it does
// nothing.
void PushWindowEvent(Uint8 event, int data1 = 0, int data2 = 0) {
    if (Fw().window->window == nullptr) return;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(Fw().window->window);
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    SDL_PushEvent(&e);
}
}  // namespace

void SetCommandLine(std::initializer_list<const char*> args) {
    std::vector<const char*> argv(args);
    SetProcessCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Returns the frames really run, which can be fewer than asked: if the third pump brings a quit,
// RunFrames(5) returns 2.
int RunFrames(int frames) {
    int run = 0;
    while (run < frames && !Fw().loop->quit && Fw().device->device) {
        PumpEvents();
        // Tested again because the events just pumped may have asked to quit or cost the device.
        if (Fw().loop->quit || !Fw().device->device) break;
        // Leaves instead of waiting, since a minimised window would keep this loop from ever
        // counting up.
        if (Fw().window->minimised) break;
        RunFrame();
        ++run;
    }
    return run;
}

// The qualification matters: unqualified, the name would find this function and call itself.
void ClearQuitRequest() { framework::ClearQuitRequest(); }

void RequestResize(int width, int height) {
    if (Fw().window->window == nullptr) return;
    SDL_SetWindowSize(Fw().window->window, width, height);
    // Queued by hand so that the pump below finds a size change with these numbers, whatever the
    // window system reports and when.
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, width, height);
    PumpEvents();
}

void RequestDeviceChange() { framework::RequestDeviceChange(); }

// Queues without pumping, so the keys are handled at the next PumpEvents, such as the one in
// RunFrames. With repeats = 2 the queue gets a press, two repeated presses and one release; zero
// gives a plain press and release.
void SendKey(UINT virtualKey, bool alt, int repeats) {
    const auto push = [&](Uint32 type, bool repeat) {
        SDL_Event e{};
        e.type = type;
        // Without a window the event is still sent, under window ID 0.
        e.key.windowID = Fw().window->window ? SDL_GetWindowID(Fw().window->window) : 0;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = KeycodeFor(virtualKey);
        e.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
        SDL_PushEvent(&e);
    };
    push(SDL_KEYDOWN, false);
    for (int i = 0; i < repeats; ++i) push(SDL_KEYDOWN, true);
    push(SDL_KEYUP, false);
}

void SetMinimised(bool minimised) {
    PushWindowEvent(minimised ? SDL_WINDOWEVENT_MINIMIZED : SDL_WINDOWEVENT_RESTORED);
    PumpEvents();
}

void ResetFramework() {
    ShutdownFramework();
    // After the teardown, so that events still queued, those from closing the window included, do
    // not reach the next run.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Null until there are settings. The pointer leads into the framework's own state, so it must not
// be kept across ResetFramework.
const DeviceConfig* CurrentDeviceSettings() { return Fw().device->haveSettings ? &Fw().device->settings : nullptr; }
bool QuitRequested() { return Fw().loop->quit; }
bool TimePaused() { return Fw().loop->timer.Paused(); }
bool FullScreen() { return Fw().window->fullScreen; }
std::wstring ErrorScreenText() { return Fw().live->errors.Showing() ? Fw().live->errors.Text() : std::wstring(); }

}  // namespace framework::testing
