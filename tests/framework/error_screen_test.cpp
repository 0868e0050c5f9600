// The live-editing error screen: wrapping as a table of cases with a fixed-width measure, and the
// screen drawn for real on a device (cleared background, text inside the margins, long lines
// wrapped to the width, re-wrapped after a resize, nothing left referencing the device).
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/framework/error_screen.h"
#include "tests/support/test_device.h"

namespace {

using framework::WrapText;

struct WrapCase {
    const wchar_t* text;
    int width;  // in characters: the measure gives each character one unit
    std::vector<std::wstring> lines;
};

TEST(WrapText, BreaksAtNewlinesThenBlanksThenInsideWordsTooLong) {
    const WrapCase cases[] = {
        {L"short", 10, {L"short"}},
        {L"exactly ten", 11, {L"exactly ten"}},
        {L"one two three", 7, {L"one two", L"three"}},
        {L"one   two", 4, {L"one", L"two"}},  // blanks at a break are dropped, not carried
        {L"abcdefghij", 4, {L"abcd", L"efgh", L"ij"}},
        {L"a:1: error\nb:2: error\n", 40, {L"a:1: error", L"b:2: error"}},
        {L"first\n\nthird", 10, {L"first", L"", L"third"}},
        {L"\tx", 10, {L"    x"}},
        {L"crlf\r\nend", 10, {L"crlf", L"end"}},
        {L"wide", 0, {L"w", L"i", L"d", L"e"}},  // narrower than any character: one a line, still ends
        {L"", 10, {}},
    };
    const auto measure = [](std::wstring_view s) { return static_cast<int>(s.size()); };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "text \"" << std::wstring(c.text).size() << " chars\", width " << c.width);
        EXPECT_EQ(WrapText(c.text, c.width, measure), c.lines);
    }
}

bool IsText(const std::uint8_t* p) { return p[0] > 150 && p[1] > 110 && p[2] < 120; }

TEST(ErrorScreen, DrawsTheTextWrappedOverAClearedFrameAndLetsGoOfTheDevice) {
    testing_support::TestDevice d = testing_support::CreateTestDevice(320, 120);
    if (!d.device) GTEST_SKIP() << "no device";
    const DXGI_SURFACE_DESC desc{320, 120, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}};
    const auto deviceRefs = [&d] {
        d.device->AddRef();
        return d.device->Release();
    };
    const ULONG before = deviceRefs();
    framework::ErrorScreen screen;
    // Too long for one row at 320 pixels: the wrap must bring the rest onto the rows below.
    screen.Show(L"Assets/Corvane.hlsl:124:13: error: ';' : Expected and a great deal more text after it");
    ASSERT_TRUE(screen.Showing());

    const FLOAT green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    d.device->ClearRenderTargetView(d.backBufferRTV.Get(), green);
    screen.Draw(d.device.Get(), d.backBufferRTV.Get(), desc);
    testing_support::Image image = testing_support::ReadBack(d.device.Get(), d.backBufferRTV.Get());

    const std::uint8_t* corner = image.At(319, 119);
    EXPECT_LT(corner[0], 60);
    EXPECT_LT(corner[1], 60);
    EXPECT_LT(corner[2], 60);
    int rowsWithText = 0;
    int rightmost = 0;
    for (UINT y = 0; y < image.height; ++y) {
        bool any = false;
        for (UINT x = 0; x < image.width; ++x) {
            if (!IsText(image.At(x, y))) continue;
            any = true;
            rightmost = std::max(rightmost, static_cast<int>(x));
        }
        rowsWithText += any;
    }
    EXPECT_GT(rowsWithText, 16) << "one row only: the long line was not wrapped";
    EXPECT_LT(rightmost, 320 - 4) << "text ran into the right margin";

    // A narrower window wraps again, into more rows.
    const DXGI_SURFACE_DESC narrow{160, 120, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}};
    d.device->ClearRenderTargetView(d.backBufferRTV.Get(), green);
    screen.Draw(d.device.Get(), d.backBufferRTV.Get(), narrow);
    image = testing_support::ReadBack(d.device.Get(), d.backBufferRTV.Get());
    int narrowRightmost = 0;
    for (UINT y = 0; y < image.height; ++y) {
        for (UINT x = 0; x < image.width; ++x) {
            if (IsText(image.At(x, y))) narrowRightmost = std::max(narrowRightmost, static_cast<int>(x));
        }
    }
    EXPECT_LT(narrowRightmost, 160 - 4);
    EXPECT_GT(narrowRightmost, 80);

    EXPECT_GT(deviceRefs(), before);
    screen.ReleaseDeviceObjects();
    d.device->ClearState();
    EXPECT_EQ(deviceRefs(), before) << "the screen's font, sprite or blend state still holds the device";
}

}  // namespace
