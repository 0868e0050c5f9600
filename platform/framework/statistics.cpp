// The statistics texts. The per-frame part (FrameLine) formats into a member array: no
// allocation, no device query. Left out: Direct3D 9 device statistics.
#include "platform/framework/statistics.h"

#include <cstdio>
#include <cwchar>

#include "platform/d3d10/dxgi_format_names.h"

namespace framework {

const char* DxgiFormatName(DXGI_FORMAT format) { return d3d10::DxgiFormatName(format); }

// "%%s" comes out as a literal "%s", so the result is itself a format string: FormatFrameStatsLine
// later fills in the frame rate, while everything else is settled here.
void FormatFrameStatsPattern(WCHAR* out, std::size_t capacity, bool vsyncOn, const DXGI_SURFACE_DESC& backBuffer) {
    // Two ten-digit counts need 28 characters and the terminator, so 48 is ample.
    char multisampling[48];
    std::snprintf(multisampling, sizeof multisampling, " (MS%u, Q%u)", backBuffer.SampleDesc.Count,
                  backBuffer.SampleDesc.Quality);
    // Wide printf on this platform reads %s as a narrow string, so every argument is narrow and
    // the pattern keeps its Windows form.
    std::swprintf(out, capacity, L"D3D10 %%sVsync %s (%dx%d), %s%s", vsyncOn ? "on" : "off",
                  static_cast<int>(backBuffer.Width), static_cast<int>(backBuffer.Height),
                  DxgiFormatName(backBuffer.Format), multisampling);
}

// The trailing space is the only gap before "Vsync" in the pattern; with an empty rate the line
// still reads "D3D10 Vsync off".
void FormatFrameRate(char* out, std::size_t capacity, float framesPerSecond) {
    std::snprintf(out, capacity, "%0.2f fps ", static_cast<double>(framesPerSecond));
}

void FormatFrameStatsLine(WCHAR* out, std::size_t capacity, const WCHAR* pattern, const char* frameRate) {
    // Unlike snprintf, swprintf returns a negative value when the text does not fit, so the last
    // slot is then made the terminator. The capacity test keeps capacity - 1 from wrapping at
    // zero.
    if (std::swprintf(out, capacity, pattern, frameRate) < 0 && capacity > 0) out[capacity - 1] = L'\0';
}

std::wstring DeviceStatsFor(D3D10_DRIVER_TYPE driverType, const std::vector<std::wstring>& adapterDescriptions,
                            UINT adapterOrdinal) {
    switch (driverType) {
        case D3D10_DRIVER_TYPE_REFERENCE: return L"REFERENCE";
        case D3D10_DRIVER_TYPE_WARP: return L"WARP";
        case D3D10_DRIVER_TYPE_HARDWARE: break;
        default: return L"";
    }
    std::wstring text = L"HARDWARE: ";
    // An ordinal outside the list, an empty list included, gives the bare prefix.
    if (adapterOrdinal >= adapterDescriptions.size()) return text;
    const std::wstring& mine = adapterDescriptions[adapterOrdinal];
    text += mine;
    // With adapters {A, B, A}, ordinal 2 gives "HARDWARE: A (#2)" and ordinal 1 plain "HARDWARE:
    // B".
    bool shared = false;
    for (std::size_t i = 0; i < adapterDescriptions.size(); ++i) {
        if (i != adapterOrdinal && adapterDescriptions[i] == mine) shared = true;
    }
    if (shared) {
        // Three characters, at most 11 for an int, the bracket and the terminator make exactly 16.
        WCHAR suffix[16];
        std::swprintf(suffix, 16, L" (#%d)", static_cast<int>(adapterOrdinal));
        text += suffix;
    }
    return text;
}

// Leaves enabled alone, so texts switched off stay off.
void StatisticsTexts::Clear() {
    pattern[0] = L'\0';
    frameRate[0] = '\0';
    frameLine[0] = L'\0';
    deviceLine[0] = L'\0';
}

void StatisticsTexts::RebuildPattern(bool vsyncOn, const DXGI_SURFACE_DESC& backBuffer) {
    if (!enabled) return;
    FormatFrameStatsPattern(pattern, sizeof pattern / sizeof pattern[0], vsyncOn, backBuffer);
}

void StatisticsTexts::SetFrameRate(float framesPerSecond) {
    if (!enabled) return;
    FormatFrameRate(frameRate, sizeof frameRate, framesPerSecond);
}

void StatisticsTexts::SetDeviceLine(const std::wstring& text) {
    if (!enabled) return;
    // The text goes in as an argument, so a percent sign in an adapter's description is not read
    // as a format.
    std::swprintf(deviceLine, sizeof deviceLine / sizeof deviceLine[0], L"%ls", text.c_str());
}

// The pointer returned is to the member buffer, and the next call overwrites its text.
const WCHAR* StatisticsTexts::FrameLine(bool includeFrameRate) {
    // The pattern is empty until RebuildPattern has run and again after Clear; the line is then
    // emptied too, so no earlier one lingers.
    if (!enabled || pattern[0] == L'\0') {
        frameLine[0] = L'\0';
        return frameLine;
    }
    FormatFrameStatsLine(frameLine, sizeof frameLine / sizeof frameLine[0], pattern, includeFrameRate ? frameRate : "");
    return frameLine;
}

}  // namespace framework
