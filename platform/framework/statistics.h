// The statistics texts: the frame-statistics pattern and line, the frame-rate text, the DXGI
// format names and the device-statistics line. The pure builders are here for the framework and
// its tests; the framework's queries (VsyncDisabled, FrameStatsText, DeviceStatsText) are in
// framework.h.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d10/d3d10.h"

namespace framework {

// The enumerator's name without "DXGI_FORMAT_", or "Unknown format".
const char* DxgiFormatName(DXGI_FORMAT format);

// "D3D10 %sVsync off (800x600), R8G8B8A8_UNORM_SRGB (MS1, Q0)": the pattern with "%s" left for
// the frame-rate text. Writes at most `capacity` characters including the terminator.
void FormatFrameStatsPattern(WCHAR* out, std::size_t capacity, bool vsyncOn, const DXGI_SURFACE_DESC& backBuffer);

// "1234.50 fps " (narrow: the pattern's %s takes a narrow string, as wide printf does here).
void FormatFrameRate(char* out, std::size_t capacity, float framesPerSecond);

// The pattern with the frame-rate text in place of its "%s".
void FormatFrameStatsLine(WCHAR* out, std::size_t capacity, const WCHAR* pattern, const char* frameRate);

// "HARDWARE: <description>" (with " (#n)" when another adapter has the same description),
// "REFERENCE" or "WARP". adapterDescriptions holds every adapter of the system by ordinal.
std::wstring DeviceStatsFor(D3D10_DRIVER_TYPE driverType, const std::vector<std::wstring>& adapterDescriptions,
                            UINT adapterOrdinal);

// The framework's stored texts. Rebuilt at device creation and after every resize; the line is
// formatted into a fixed buffer on each query.
struct StatisticsTexts {
    bool enabled = true;  // false with -nostats: every text stays empty
    WCHAR pattern[256] = L"";
    char frameRate[64] = "";
    WCHAR frameLine[512] = L"";
    WCHAR deviceLine[256] = L"";

    void Clear();
    void RebuildPattern(bool vsyncOn, const DXGI_SURFACE_DESC& backBuffer);
    void SetFrameRate(float framesPerSecond);
    void SetDeviceLine(const std::wstring& text);
    const WCHAR* FrameLine(bool includeFrameRate);
};

}  // namespace framework
