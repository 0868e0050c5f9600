// The program as a Wayland client of weston, run with weston's X11 back end inside Xvfb (its
// headless back end makes SDL fail inside SDL_Init): the window has the title bar SDL draws through
// libdecor's plugin, its client area shows the frame, and Escape or the title bar's close button
// ends the run with 0; its app id is the program's name; a compositor that goes away ends it with kExitDisplayGone, a line naming
// the display, and the screenshot asked for. Skipped when Xvfb, xdotool or weston is missing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/framework/framework.h"
#include "tests/e2e/desktop.h"

namespace {

using testing_support::PngFile;

// The program's client area within a capture of the desktop: the box of the clear colour, the
// only pure blue there is.
bool FindClientArea(const PngFile& png, e2e::ClientArea* area) {
    std::uint32_t left = png.width, top = png.height, right = 0, bottom = 0;
    for (std::uint32_t y = 0; y < png.height; ++y) {
        for (std::uint32_t x = 0; x < png.width; ++x) {
            if (!e2e::IsClearBlue(png.At(x, y))) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < left || right - left + 1 != 800 || bottom - top + 1 != 600) return false;
    *area = {&png, left, top};
    return true;
}

// A title bar above the client area: a dark band across its width with light title text and
// buttons in it; without decorations the desktop's light grey wallpaper is there.
std::string WhatIsNotATitleBar(const e2e::ClientArea& area) {
    if (area.top < 24) return "no room above the client area";
    int dark = 0;
    int light = 0;
    int all = 0;
    for (std::uint32_t y = area.top - 20; y < area.top - 4; ++y) {
        for (std::uint32_t x = area.left + 10; x < area.left + 790; ++x) {
            const std::uint8_t* c = area.png->At(x, y);
            ++all;
            if (c[0] < 90 && c[1] < 90 && c[2] < 90) ++dark;
            if (c[0] > 200 && c[1] > 200 && c[2] > 200) ++light;
        }
    }
    std::string wrong;
    if (dark * 10 < all * 6) wrong += " only " + std::to_string(dark) + " of " + std::to_string(all) + " pixels above are dark;";
    if (light < 30) wrong += " only " + std::to_string(light) + " light pixels (title, buttons) above;";
    return wrong;
}

class WaylandWindow : public e2e::XDesktop {
protected:
    void SetUp() override {
        e2e::XDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!e2e::OnPath("weston")) GTEST_SKIP() << "weston is not installed";
        m_runtimeDir = std::filesystem::temp_directory_path() / ("glowapp_wayland_" + std::to_string(getpid()));
        std::filesystem::remove_all(m_runtimeDir);
        std::filesystem::create_directory(m_runtimeDir);
        chmod(m_runtimeDir.c_str(), 0700);
        m_socket = "glowapp-" + std::to_string(getpid());
        // No screen blanking, and no on-screen keyboard: as the input method it would see the keys
        // before the window does.
        const std::filesystem::path config = m_runtimeDir / "weston.ini";
        std::ofstream(config) << "[core]\nidle-time=0\n\n[input-method]\npath=\n";
        std::vector<e2e::EnvChange> env = Env();
        env.push_back({"XDG_RUNTIME_DIR", m_runtimeDir.string()});
        m_windowManager = e2e::Spawn({"weston", "--backend=x11-backend.so", "--socket=" + m_socket, "--width=1200",
                                      "--height=960", "--config=" + config.string()},
                                     env);
        ASSERT_TRUE(e2e::WaitFor(60, [&] {
            m_output = X({"xdotool", "search", "--class", "^Weston Compositor$"});
            return std::filesystem::exists(m_runtimeDir / m_socket) && !m_output.empty();
        })) << "weston did not start";
        m_output = m_output.substr(0, m_output.find('\n'));
    }
    void TearDown() override {
        e2e::XDesktop::TearDown();
        if (!m_runtimeDir.empty()) std::filesystem::remove_all(m_runtimeDir);
    }

    void StartWaylandProgram(std::vector<std::string> args = {}, std::vector<e2e::EnvChange> extra = {}) {
        std::vector<e2e::EnvChange> env{{"DISPLAY", std::nullopt},
                                        {"WAYLAND_DISPLAY", m_socket},
                                        {"SDL_VIDEODRIVER", "wayland"},
                                        {"XDG_RUNTIME_DIR", m_runtimeDir.string()}};
        env.insert(env.end(), extra.begin(), extra.end());
        StartProgram(std::move(args), env);
    }

    // Waits until the desktop shows the program's window; empty when it does with its title bar
    // and the frame, else what was wrong at the last look.
    std::string WaitForTheWindow() {
        std::string wrong = "no 800 x 600 client area on the desktop";
        e2e::WaitFor(m_program, 60, [&] {
            m_capture = CaptureWindow(m_output);
            if (!FindClientArea(m_capture, &m_client)) return false;
            wrong = e2e::WhatIsNotTheFrame(m_client) + WhatIsNotATitleBar(m_client);
            return wrong.empty();
        });
        return wrong;
    }

    // A click at a point of weston's picture. Its X11 back end moves its pointer by the X
    // pointer's motion, so the pointer goes to the corner first, where both meet.
    void ClickAt(std::uint32_t x, std::uint32_t y) {
        X({"xdotool", "mousemove", "--window", m_output, "0", "0"});
        X({"xdotool", "mousemove", "--window", m_output, std::to_string(x), std::to_string(y)});
        X({"xdotool", "click", "1"});
    }

    std::filesystem::path m_runtimeDir;
    std::string m_socket;
    PngFile m_capture;
    e2e::ClientArea m_client;  // in m_capture
    std::string m_output;  // weston's X window: its picture is the Wayland desktop
};

TEST_F(WaylandWindow, HasATitleBarShowsTheFrameAndEscapeExitsZero) {
    StartWaylandProgram();
    const std::string wrong = WaitForTheWindow();
    ASSERT_EQ(wrong, "");
    ASSERT_TRUE(e2e::Running(m_program));

    // weston passes the keys its X window gets to the surface with the keyboard focus, which it
    // gives to the surface it activates. Under load it now and then leaves a new surface
    // unactivated for a while, a click included: Escape then reaches nobody, while after a later
    // click into the frame the same Escape closes the window (seen 4 times of 4). So the frame is
    // clicked and Escape pressed every 2 s, as a user would, until the run ends.
    for (int attempt = 0; attempt < 15 && e2e::Running(m_program); ++attempt) {
        ClickAt(m_client.left + 400, m_client.top + 300);
        X({"xdotool", "windowfocus", "--sync", m_output});
        X({"xdotool", "key", "Escape"});
        e2e::WaitFor(m_program, 2, [] { return false; });
    }
    const e2e::Result r = e2e::Wait(m_program, 60);
    EXPECT_FALSE(r.timedOut) << "Escape did not close the window\n" << r.out << r.err;
    EXPECT_EQ(r.exitCode, kExitOk) << r.err;
}

// The client's requests on stderr (libwayland's WAYLAND_DEBUG) show the app id the window gets,
// which desktops match with the desktop entry.
TEST_F(WaylandWindow, TheTitleBarsCloseButtonEndsTheRunWithZeroAndTheAppIdIsTheProgramsName) {
    StartWaylandProgram({}, {{"WAYLAND_DEBUG", "client"}});
    ASSERT_EQ(WaitForTheWindow(), "");
    // The close button is the title bar's last, at its right end.
    const std::uint32_t x = m_client.left + 800 - 17;
    const std::uint32_t y = m_client.top - 12;
    ClickAt(x, y);
    const e2e::Result r = e2e::Wait(m_program, 60);
    EXPECT_FALSE(r.timedOut) << "the close button at " << x << "," << y << " did not close the window";
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.substr(0, 4000);
    EXPECT_NE(r.err.find(".set_app_id(\"glowapp\")"), std::string::npos) << r.err.substr(0, 4000);
}

// SDL turns a broken connection into an ordinary quit: without a look at the connection the run
// would end with 0 as if the window had been closed. The frame is a texture of a context that
// needs no compositor, so the screenshot is still taken.
TEST_F(WaylandWindow, ACompositorThatGoesAwayEndsTheRunWithItsCodeALineAndTheScreenshot) {
    const std::filesystem::path shot =
        std::filesystem::temp_directory_path() / ("glowapp_wayland_gone_" + std::to_string(getpid()) + ".png");
    std::filesystem::remove(shot);
    StartWaylandProgram({"-screenshot:" + shot.string()});
    ASSERT_EQ(WaitForTheWindow(), "");

    ASSERT_EQ(kill(m_windowManager.pid, SIGKILL), 0);
    const auto killed = std::chrono::steady_clock::now();
    e2e::Wait(m_windowManager, 10);
    const e2e::Result r = e2e::Wait(m_program, 20);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    EXPECT_FALSE(r.timedOut) << "the program did not end after weston went away\n" << r.err;
    EXPECT_LT(seconds, 5.0) << r.err;
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exitCode, kExitDisplayGone) << r.err;
    EXPECT_NE(r.err.find("Halvenmere: the display " + m_socket + " went away (Wayland connection broken"), std::string::npos)
        << r.err;
    const PngFile png = testing_support::ReadPngFile(shot);
    ASSERT_EQ(png.width, 800u) << r.err;
    ASSERT_EQ(png.height, 600u);
    EXPECT_EQ(e2e::WhatIsNotTheFrame(e2e::ClientArea{&png, 0, 0}), "");
    std::filesystem::remove(shot);
}

}  // namespace
