// MessageBoxW on SDL2: a modal box with an OK button (centred, on X, where no window manager
// places it), or a line "Caption: text" on stderr when there is no screen to show it on or a sink
// takes the messages.
#include "platform/win/message_box.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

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
    std::string wrapped;
    wrapped.reserve(text.size() + text.size() / columns + 1);
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        std::size_t at = lineStart;
        while (true) {
            // Where `columns` characters from `at` end (continuation bytes are not characters).
            std::size_t limit = at;
            for (std::size_t count = 0; limit < lineEnd && count < columns; ++count) {
                ++limit;
                while (limit < lineEnd && (static_cast<unsigned char>(text[limit]) & 0xC0u) == 0x80u) ++limit;
            }
            if (limit >= lineEnd) {
                wrapped.append(text, at, lineEnd - at);
                break;
            }
            std::size_t cut = text.find_last_of(" ,", limit);
            if (cut == std::string::npos || cut < at) {
                wrapped.append(text, at, limit - at);  // one long word: cut at the width
                at = limit;
            } else {
                std::size_t end = cut + (text[cut] == ',' ? 1 : 0);
                while (end > at && text[end - 1] == ' ') --end;
                wrapped.append(text, at, end - at);
                at = cut + 1;
                while (at < lineEnd && text[at] == ' ') ++at;
            }
            wrapped += '\n';
        }
        if (lineEnd == text.size()) break;
        wrapped += '\n';
        lineStart = lineEnd + 1;
    }
    return wrapped;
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
