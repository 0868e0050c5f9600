// The program's real X window under Xvfb, alone and with openbox: the window's own pixels are the
// frame the back buffer holds, its placement, Alt+Enter without a window manager, a destroyed
// window, and a key held since before the window had the focus. Skipped without Xvfb and xdotool
// (openbox for its cases).
#include <gtest/gtest.h>

#include <regex>

#include "platform/framework/framework.h"
#include "tests/e2e/desktop.h"

namespace {

using e2e::ClientArea;
using testing_support::PngFile;

struct Geometry {
    int x = -1;
    int y = -1;
    int width = -1;
    int height = -1;
};

class XWindow : public e2e::XDesktop {
protected:
    void TearDown() override {
        e2e::XDesktop::TearDown();
        if (!m_screenshot.empty()) std::filesystem::remove(m_screenshot);
    }

    std::filesystem::path Screenshot() {
        m_screenshot = std::filesystem::temp_directory_path() / ("glowapp_xwindow_" + std::to_string(getpid()) + ".png");
        std::filesystem::remove(m_screenshot);
        return m_screenshot;
    }

    Geometry WindowGeometry(const std::string& window) const {
        const std::string info = X({"xwininfo", "-id", window});
        Geometry g;
        std::smatch m;
        if (std::regex_search(info, m, std::regex("Absolute upper-left X: +(-?\\d+)"))) g.x = std::stoi(m[1]);
        if (std::regex_search(info, m, std::regex("Absolute upper-left Y: +(-?\\d+)"))) g.y = std::stoi(m[1]);
        if (std::regex_search(info, m, std::regex("Width: +(\\d+)"))) g.width = std::stoi(m[1]);
        if (std::regex_search(info, m, std::regex("Height: +(\\d+)"))) g.height = std::stoi(m[1]);
        return g;
    }

    // Frames are being presented once the window shows the program's frame. Empty when it did,
    // else what the last capture showed instead.
    std::string WaitForTheFrame(const std::string& window, double seconds = 60) {
        std::string wrong;
        e2e::WaitFor(m_program, seconds, [&] {
            const PngFile png = CaptureWindow(window);
            wrong = png.width == 800 && png.height == 600 ? e2e::WhatIsNotTheFrame({&png, 0, 0})
                                                           : "a capture of " + std::to_string(png.width) + " x " + std::to_string(png.height);
            return wrong.empty();
        });
        return wrong;
    }

    void Key(const std::string& window, const std::string& key) {
        X({"xdotool", "windowfocus", "--sync", window});
        X({"xdotool", "key", "--clearmodifiers", key});
    }

    std::filesystem::path m_screenshot;
};

TEST_F(XWindow, ShowsTheFrameTheBackBufferHoldsCentredOnTheScreen) {
    const std::filesystem::path shot = Screenshot();
    StartProgram({"-constantframetime", "-screenshot:" + shot.string()});
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty()) << "no visible window named Halvenmere";

    // Made at its final size, so the centring is for that size.
    const Geometry g = WindowGeometry(window);
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
    EXPECT_EQ(g.x, (kScreenWidth - 800) / 2);
    EXPECT_EQ(g.y, (kScreenHeight - 600) / 2);

    ASSERT_EQ(WaitForTheFrame(window), "");
    // With the time paused every frame is the same one, so the window must hold exactly what the
    // back buffer holds at exit; the frame-rate text alone may still change.
    Key(window, "Pause");
    PngFile still;
    const bool steady = e2e::WaitFor(m_program, 60, [&] {
        PngFile next = CaptureWindow(window);
        const bool same = next.width == 800 && next.rgb.size() == still.rgb.size() &&
                          std::equal(next.rgb.begin() + 800 * 3 * 40, next.rgb.end(), still.rgb.begin() + 800 * 3 * 40);
        still = std::move(next);
        return same;
    });
    ASSERT_TRUE(steady) << "the window kept changing after Pause";
    EXPECT_EQ(e2e::WhatIsNotTheFrame({&still, 0, 0}), "");

    Key(window, "Escape");
    const e2e::Result r = e2e::Wait(m_program, 60);
    ASSERT_EQ(r.exitCode, kExitOk) << r.err;
    const PngFile backBuffer = testing_support::ReadPngFile(shot);
    ASSERT_EQ(backBuffer.width, 800u) << r.err;
    ASSERT_EQ(backBuffer.height, 600u);
    int differing = 0;
    for (std::uint32_t y = 40; y < 600; ++y) {
        for (std::uint32_t x = 0; x < 800; ++x) {
            for (int c = 0; c < 3; ++c) differing += still.At(x, y)[c] != backBuffer.At(x, y)[c] ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0) << "window and back buffer differ below the statistics";
}

// With no window manager nothing carries out the full-screen request: the window keeps its size
// and the back buffer must keep it too, or the picture is cropped.
TEST_F(XWindow, AltEnterWithoutAWindowManagerKeepsTheBackBufferAtTheWindowsSize) {
    const std::filesystem::path shot = Screenshot();
    StartProgram({"-screenshot:" + shot.string()});
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty()) << "no visible window named Halvenmere";
    ASSERT_EQ(WaitForTheFrame(window), "");

    Key(window, "alt+Return");
    // Watched for a while: a cropped frame shows up at the first frame after the switch.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int captures = 0;
    while (std::chrono::steady_clock::now() < until || captures < 3) {
        const PngFile png = CaptureWindow(window);
        ASSERT_EQ(png.width, 800u);
        ASSERT_EQ(png.height, 600u);
        ASSERT_EQ(e2e::WhatIsNotTheFrame({&png, 0, 0}), "") << "capture " << captures << " after Alt+Enter";
        ++captures;
    }
    Key(window, "Escape");
    const e2e::Result r = e2e::Wait(m_program, 60);
    EXPECT_EQ(r.exitCode, kExitOk) << r.err;
    const PngFile backBuffer = testing_support::ReadPngFile(shot);
    EXPECT_EQ(backBuffer.width, 800u);
    EXPECT_EQ(backBuffer.height, 600u);
}

TEST_F(XWindow, DestroyedFromOutsideEndsAsACloseWithoutAnXError) {
    // After a full-screen request SDL's own handling of the dead window asks about windows that
    // do not exist; both paths must end quietly.
    for (const bool afterAltEnter : {false, true}) {
        SCOPED_TRACE(afterAltEnter ? "after Alt+Enter" : "windowed");
        StartProgram({});
        const std::string window = WaitForWindow();
        ASSERT_FALSE(window.empty()) << "no visible window named Halvenmere";
        ASSERT_EQ(WaitForTheFrame(window), "");
        if (afterAltEnter) {
            Key(window, "alt+Return");
            ASSERT_EQ(WaitForTheFrame(window), "");
        }
        X({"xdotool", "windowclose", window});
        const e2e::Result r = e2e::Wait(m_program, 60);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, kExitOk) << r.err;
        EXPECT_EQ(r.err.find("X Error"), std::string::npos) << r.err;
    }
}

TEST_F(XWindow, UnderOpenboxAKeyHeldSinceBeforeTheFocusIsNoPress) {
    if (!StartOpenbox()) GTEST_SKIP() << "openbox is not installed or did not start";
    X({"xdotool", "keydown", "Escape"});
    StartProgram({});
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty()) << "no visible window named Halvenmere (a held Escape closed it?)";
    ASSERT_EQ(WaitForTheFrame(window), "");
    // The window manager places the window; made at its final size, it is centred across.
    const Geometry g = WindowGeometry(window);
    EXPECT_EQ(g.width, 800);
    EXPECT_NEAR(g.x, (kScreenWidth - 800) / 2, 2);
    EXPECT_EQ(X({"xdotool", "getwindowfocus"}).substr(0, window.size()), window) << "openbox did not focus the window";

    // The X server repeats a held key after its autorepeat delay (660 ms on Xvfb): by two
    // seconds the repeats have reached the focused window.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(e2e::Running(m_program)) << "the held Escape closed the window";
    X({"xdotool", "keyup", "Escape"});
    // A fresh press still closes it.
    Key(window, "Escape");
    const e2e::Result r = e2e::Wait(m_program, 60);
    EXPECT_EQ(r.exitCode, kExitOk) << r.err;
}

}  // namespace
