// The statistics texts: the frame line's exact form (with and without a frame rate, vsync on and
// off), format names, the device line's driver types and duplicate adapters, and -nostats.
#include "platform/framework/statistics.h"

#include <gtest/gtest.h>

#include <string>

namespace framework {
namespace {

// Checks the statistics strings by exact comparison, with no device created. A StatisticsTexts is
// fed in two parts: RebuildPattern supplies the vsync flag and the surface's size, format and
// sampling, while SetFrameRate supplies the number. FrameLine then joins them, and its argument
// selects whether the rate appears. The device line's wording is tested apart, through the free
// function DeviceStatsFor.
constexpr DXGI_SURFACE_DESC k800x600Srgb{800, 600, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, {1, 0}};

TEST(FrameStatistics, ExampleLineWithFrameRate) {
    StatisticsTexts s;
    s.RebuildPattern(false, k800x600Srgb);
    s.SetFrameRate(1234.5f);
    EXPECT_STREQ(s.FrameLine(true), L"D3D10 1234.50 fps Vsync off (800x600), R8G8B8A8_UNORM_SRGB (MS1, Q0)");
}

// With no rate set, asking for one drops the whole fps part instead of printing zero.
TEST(FrameStatistics, NoFrameRateYetOrNotAskedFor) {
    StatisticsTexts s;
    s.RebuildPattern(false, k800x600Srgb);
    EXPECT_STREQ(s.FrameLine(true), L"D3D10 Vsync off (800x600), R8G8B8A8_UNORM_SRGB (MS1, Q0)");
    s.SetFrameRate(60.0f);
    // The 60 set just before must outlive this rebuild, since a new surface or vsync setting does
    // not reset the rate.
    s.RebuildPattern(true, {1024, 768, DXGI_FORMAT_B8G8R8A8_UNORM, {4, 2}});
    EXPECT_STREQ(s.FrameLine(false), L"D3D10 Vsync on (1024x768), B8G8R8A8_UNORM (MS4, Q2)");
    EXPECT_STREQ(s.FrameLine(true), L"D3D10 60.00 fps Vsync on (1024x768), B8G8R8A8_UNORM (MS4, Q2)");
}

TEST(FrameStatistics, FormatNamesComeFromTheTable) {
    const struct {
        DXGI_FORMAT format;
        const char* name;
    } cases[] = {
        {DXGI_FORMAT_UNKNOWN, "UNKNOWN"},
        {DXGI_FORMAT_R32G32B32A32_FLOAT, "R32G32B32A32_FLOAT"},
        {DXGI_FORMAT_R10G10B10A2_UNORM, "R10G10B10A2_UNORM"},
        {DXGI_FORMAT_D24_UNORM_S8_UINT, "D24_UNORM_S8_UINT"},
        {static_cast<DXGI_FORMAT>(12345), "Unknown format"},
        {DXGI_FORMAT_FORCE_UINT, "Unknown format"},
    };
    for (const auto& c : cases) EXPECT_STREQ(DxgiFormatName(c.format), c.name);

    StatisticsTexts s;
    // An unlisted format must also give the fallback name inside the frame line, not only from a
    // direct lookup.
    s.RebuildPattern(false, {64, 32, static_cast<DXGI_FORMAT>(999), {1, 0}});
    EXPECT_STREQ(s.FrameLine(false), L"D3D10 Vsync off (64x32), Unknown format (MS1, Q0)");
}

TEST(DeviceStatistics, DriverTypesAndDuplicateAdapterDescriptions) {
    const std::vector<std::wstring> one{L"llvmpipe (LLVM 15.0.6, 256 bits)"};
    // The suffix is the adapter's index in the whole list, not its count among equals: the second
    // Radeon is #2, not #1. GeForce is unique and gets none.
    const std::vector<std::wstring> twins{L"Radeon", L"GeForce", L"Radeon"};
    EXPECT_EQ(DeviceStatsFor(D3D10_DRIVER_TYPE_HARDWARE, one, 0), L"HARDWARE: llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(DeviceStatsFor(D3D10_DRIVER_TYPE_HARDWARE, twins, 0), L"HARDWARE: Radeon (#0)");
    EXPECT_EQ(DeviceStatsFor(D3D10_DRIVER_TYPE_HARDWARE, twins, 2), L"HARDWARE: Radeon (#2)");
    EXPECT_EQ(DeviceStatsFor(D3D10_DRIVER_TYPE_HARDWARE, twins, 1), L"HARDWARE: GeForce");
    // Only HARDWARE names the adapter; these types ignore the description passed in.
    EXPECT_EQ(DeviceStatsFor(D3D10_DRIVER_TYPE_REFERENCE, one, 0), L"REFERENCE");
    EXPECT_EQ(DeviceStatsFor(D3D10_DRIVER_TYPE_WARP, one, 0), L"WARP");
}

TEST(Statistics, NoStatsLeavesEveryTextEmpty) {
    StatisticsTexts s;
    s.enabled = false;
    s.RebuildPattern(false, k800x600Srgb);
    s.SetFrameRate(99.0f);
    s.SetDeviceLine(L"WARP");
    EXPECT_STREQ(s.FrameLine(true), L"");
    EXPECT_STREQ(s.FrameLine(false), L"");
    EXPECT_STREQ(s.deviceLine, L"");
}

// EXPECT_STREQ tells null from empty, so a fresh object must already hold real empty strings.
TEST(Statistics, BeforeAnyDeviceTheLinesAreEmpty) {
    StatisticsTexts s;
    EXPECT_STREQ(s.FrameLine(true), L"");
    EXPECT_STREQ(s.deviceLine, L"");
}

}  // namespace
}  // namespace framework
