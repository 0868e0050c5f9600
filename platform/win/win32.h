// Windows-style basic types, HRESULT codes and the few Win32 calls the program and the layer use.
// Only what is needed here: no handles beyond opaque pointers, no wide-character API beyond
// MessageBoxW. WCHAR is the platform's wchar_t (32-bit on Linux); L"..." literals work unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using UINT8 = std::uint8_t;
using UINT16 = std::uint16_t;
using UINT64 = std::uint64_t;
using INT64 = std::int64_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using FLOAT = float;
using SIZE_T = std::size_t;
using CHAR = char;
using WCHAR = wchar_t;
using LPCSTR = const char*;
using LPSTR = char*;
using LPCWSTR = const wchar_t*;
using LPWSTR = wchar_t*;
using LPVOID = void*;
using LPCVOID = const void*;
using HRESULT = std::int32_t;
using LRESULT = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

#define ZeroMemory(Destination, Length) std::memset((Destination), 0, (Length))

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Opaque handles. HWND is the layer's window (an SDL_Window underneath); the others are never
// dereferenced and exist so that signatures keep their Windows shape.
struct HWND__;
struct HINSTANCE__;
struct HICON__;
struct HMENU__;
struct HACCEL__;
struct HMONITOR__;
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE__*;
using HICON = HICON__*;
using HMENU = HMENU__*;
using HACCEL = HACCEL__*;
using HMONITOR = HMONITOR__*;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;

struct POINT {
    LONG x;
    LONG y;
};

// HRESULT codes. The values are the Windows ones so that a printed code means what it does there.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// The Win32 error behind a missing file, as HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) gives it.
constexpr HRESULT HRESULT_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT HRESULT_PATH_NOT_FOUND = static_cast<HRESULT>(0x80070003u);

// D3D10 / DXGI / D3DX10 codes.
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT D3D10_ERROR_FILE_NOT_FOUND = static_cast<HRESULT>(0x88790002u);
constexpr HRESULT D3D10_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS = static_cast<HRESULT>(0x88790001u);
constexpr HRESULT DXGI_ERROR_INVALID_CALL = static_cast<HRESULT>(0x887A0001u);
constexpr HRESULT DXGI_ERROR_NOT_FOUND = static_cast<HRESULT>(0x887A0002u);
constexpr HRESULT DXGI_ERROR_MORE_DATA = static_cast<HRESULT>(0x887A0003u);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004u);
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = static_cast<HRESULT>(0x887A0005u);
constexpr HRESULT DXGI_ERROR_DEVICE_RESET = static_cast<HRESULT>(0x887A0007u);
constexpr HRESULT DXGI_STATUS_OCCLUDED = static_cast<HRESULT>(0x087A0001);
constexpr HRESULT D3DX10_ERR_INVALID_DATA = static_cast<HRESULT>(0x88760B59u);
constexpr HRESULT D3DX10_ERR_CANNOT_CREATE_FONT = E_FAIL;

// MessageBoxW flags and results.
constexpr UINT MB_OK = 0x00000000u;
constexpr UINT MB_OKCANCEL = 0x00000001u;
constexpr UINT MB_ICONERROR = 0x00000010u;
constexpr UINT MB_ICONWARNING = 0x00000030u;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// DrawText formats, font weights, character sets and precisions as the font API takes them.
constexpr UINT DT_TOP = 0x00000000u;
constexpr UINT DT_LEFT = 0x00000000u;
constexpr UINT DT_CENTER = 0x00000001u;
constexpr UINT DT_RIGHT = 0x00000002u;
constexpr UINT DT_VCENTER = 0x00000004u;
constexpr UINT DT_BOTTOM = 0x00000008u;
constexpr UINT DT_WORDBREAK = 0x00000010u;
constexpr UINT DT_SINGLELINE = 0x00000020u;
constexpr UINT DT_EXPANDTABS = 0x00000040u;
constexpr UINT DT_NOCLIP = 0x00000100u;
constexpr UINT DT_CALCRECT = 0x00000400u;

constexpr UINT FW_NORMAL = 400;
constexpr UINT FW_BOLD = 700;
constexpr UINT DEFAULT_CHARSET = 1;
constexpr UINT OUT_DEFAULT_PRECIS = 0;
constexpr UINT DEFAULT_QUALITY = 0;
constexpr UINT DEFAULT_PITCH = 0;
constexpr UINT FF_DONTCARE = 0;

// Shows a modal message box and returns the button pressed. With a display it is a real SDL box;
// without one (or when boxes are turned off, see SetMessageBoxesToStderr) it writes one line
// "Caption: text" to stderr and returns IDOK.
int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// The client area of the window as the window system has it, in pixels, with left = top = 0.
// Under X this asks the X server, which can differ from what SDL last recorded (a full-screen
// request that no window manager carried out). FALSE for a null or gone window.
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);

// The program's entry point; main() in platform/win/entry.cpp calls it with the process command
// line as wide text (the arguments after the program name, joined by blanks, quoted as Windows
// quotes them).
int wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd);

// The process command line as Windows gives it: the program name, then the arguments, joined by
// blanks (arguments with blanks quoted). main() sets it; tests may set their own.
LPWSTR GetCommandLineW();
void SetProcessCommandLine(int argc, const char* const* argv);
