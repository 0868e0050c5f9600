// MessageBoxW on SDL2: a modal box with an OK button (centred, on X, where no window manager
// places it), or a line "Caption: text" on stderr when there is no screen to show it on or a sink
// takes the messages.
#include "platform/win/message_box.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/message_box_x11.h"
#include "platform/win/text.h"
#include "platform/win/win32.h"

namespace win {
namespace {
bool g_toStderr = false;
MessageSink g_sink = nullptr;

bool HaveScreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr) return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    const char* forced = SDL_getenv("SDL_VIDEODRIVER");
    if (forced != nullptr && (std::strcmp(forced, "offscreen") == 0 || std::strcmp(forced, "dummy") == 0)) return false;
    return SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr;
}
}  // namespace

void SetMessageBoxesToStderr(bool toStderr) { g_toStderr = toStderr; }
bool MessageBoxesToStderr() { return g_toStderr; }
void SetMessageSink(MessageSink sink) { g_sink = sink; }

std::string WrapBoxText(const std::string& text, std::size_t columns) {
    if (columns == 0) return text;
    const auto characters = [](std::wstring_view line) { return static_cast<int>(line.size()); };
    const std::vector<std::wstring> lines = WrapText(FromUtf8(text), static_cast<int>(columns), characters, L",");
    std::wstring wrapped;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) wrapped += L'\n';
        wrapped += lines[i];
    }
    return ToUtf8(wrapped);
}

}  // namespace win

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    const std::string text = win::ToUtf8(lpText ? lpText : L"");
    const std::string caption = win::ToUtf8(lpCaption ? lpCaption : L"Error");
    if (win::g_sink != nullptr || win::g_toStderr || !win::HaveScreen()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        if (win::g_sink != nullptr) win::g_sink(caption.c_str(), text.c_str());
        return IDOK;
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((uType & 0xF0u) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
    if ((uType & 0xF0u) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
    SDL_Window* owner = reinterpret_cast<SDL_Window*>(hWnd);
    // SDL places an owned box from its owner's place on the screen, which a window that never
    // showed (the device failed first) does not have: a window manager has not framed it, so the
    // box would land off to the side. Such a box goes where one without an owner does.
    if (owner != nullptr && (SDL_GetWindowFlags(owner) & SDL_WINDOW_HIDDEN) != 0) owner = nullptr;
    int shown = 0;
    {
        const win::X11BoxCentring centring(owner, caption);
        shown = SDL_ShowSimpleMessageBox(flags, caption.c_str(), win::WrapBoxText(text).c_str(), owner);
    }
    if (shown != 0) {
        // No way to show it (e.g. the display went away): the text must still reach the user.
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
    }
    return IDOK;
}
