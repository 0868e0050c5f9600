// Desktops for the end-to-end tests: an Xvfb server on a display of its choosing (optionally with openbox as
// window manager), X windows found by title, captures of a window's own pixels (ImageMagick's
// import), and the checks that a captured client area shows the program's frame. Header-only, as
// process.h is. Left out: real displays, several screens.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/process.h"
#include "tests/support/png_file.h"
#include "tests/support/scratch_dir.h"

namespace e2e {

// The window's pixels are read from the X server: Mesa's zink leaves an Xvfb window black (its
// frames never reach the server), so what is checked there is llvmpipe's presentation.
inline const std::vector<EnvChange> kWindowPixelDriver{{"GALLIUM_DRIVER", "llvmpipe"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}};

// Polls `done` every 50 ms until it holds or `seconds` have passed; true when it held. For the
// servers around the program; waits on the program itself follow its progress (process.h).
inline bool WaitFor(double seconds, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// An Xvfb server for one test; stopped (with its window manager) when the fixture ends.
class XDesktop : public ::testing::Test {
protected:
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;

    void SetUp() override {
        if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        // Xvfb picks a free display itself and names it on descriptor 3: tests started side by
        // side cannot take the same one.
        const std::filesystem::path named =
            std::filesystem::temp_directory_path() / ("glowapp_display_" + std::to_string(getpid()) + "_" + std::to_string(++m_serial));
        std::filesystem::remove(named);
        const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
        m_xvfb = Spawn({"sh", "-c", "exec Xvfb -displayfd 3 -screen 0 " + screen + " -nolisten tcp 3>\"$0\"", named.string()});
        std::string number;
        const bool started = WaitFor(20, [&] {
            number = ReadAll(named);
            return number.find('\n') != std::string::npos || !Running(m_xvfb);
        });
        std::filesystem::remove(named);
        ASSERT_TRUE(started && number.find('\n') != std::string::npos) << "Xvfb did not start";
        m_display = ":";  // appended, not ":" + ..., which trips GCC 12's -Wrestrict at -O3
        m_display += number.substr(0, number.find('\n'));
    }
    void TearDown() override {
        for (Child* c : {&m_program, &m_windowManager}) {
            if (c->pid > 0 && Running(*c)) kill(c->pid, SIGTERM);
            if (c->pid > 0) Wait(*c, 20);
        }
        if (m_xvfb.pid > 0) {
            kill(m_xvfb.pid, SIGTERM);
            Wait(m_xvfb, 10);
        }
    }

    // A fresh X server, this time with openbox on it (for the second round of a test that runs
    // without and then with a window manager); false when openbox is not there or did not start.
    bool RestartUnderOpenbox() {
        TearDown();
        m_program = {};
        m_windowManager = {};
        SetUp();
        return StartOpenbox();
    }

    // openbox as window manager; true once it has taken the screen.
    bool StartOpenbox() {
        if (!OnPath("openbox")) return false;
        m_windowManager = Spawn({"openbox", "--sm-disable"}, Env());
        return WaitFor(20, [&] { return X({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos; });
    }

    std::vector<EnvChange> Env() const {
        return {{"DISPLAY", m_display}, {"SDL_VIDEODRIVER", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"LP_NUM_THREADS", "2"}};
    }
    std::string X(std::vector<std::string> args) const { return Capture(args, Env()); }

    // The program in this desktop, from the repository root, on the driver whose window pixels
    // can be read back.
    void StartProgram(std::vector<std::string> args, std::vector<EnvChange> env = {}) {
        args.insert(args.begin(), ProgramPath().string());
        std::vector<EnvChange> all = Env();
        all.insert(all.end(), kWindowPixelDriver.begin(), kWindowPixelDriver.end());
        all.insert(all.end(), env.begin(), env.end());
        m_program = Spawn(args, all, testing_support::SourceDirectory());
    }

    // The id of the visible window named Halvenmere, empty when there is none before the program
    // ends or is given up on (see ProgressWatch: `seconds` of its CPU time, or none for as long).
    std::string WaitForWindow(double seconds = 60) {
        std::string window;
        WaitFor(m_program, seconds, [&] {
            window = X({"xdotool", "search", "--onlyvisible", "--name", "^Halvenmere$"});
            return !window.empty();
        });
        return window.substr(0, window.find('\n'));
    }

    // The window's own pixels as the X server has them.
    testing_support::PngFile CaptureWindow(const std::string& window) const {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("glowapp_capture_" + std::to_string(getpid()) + ".png");
        std::filesystem::remove(file);
        X({"import", "-window", window, "PNG24:" + file.string()});
        testing_support::PngFile png = testing_support::ReadPngFile(file);
        std::filesystem::remove(file);
        return png;
    }

    std::string m_display;
    int m_serial = 0;
    Child m_xvfb;
    Child m_windowManager;
    Child m_program;
};

// A region of a capture: the program's client area inside it.
struct ClientArea {
    const testing_support::PngFile* png = nullptr;
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    const std::uint8_t* At(std::uint32_t x, std::uint32_t y) const { return png->At(left + x, top + y); }
};

inline bool IsClearBlue(const std::uint8_t* c) { return c[0] <= 2 && c[1] <= 2 && c[2] >= 253; }
inline bool IsMagenta(const std::uint8_t* c) { return c[0] > 200 && c[1] < 80 && c[2] > 200; }
// The glow lies on the blue clear colour outside the silhouette: blue stays high, red and green
// rise together.
inline bool IsGlow(const std::uint8_t* c) {
    return c[2] >= 235 && c[0] >= 30 && c[0] <= 220 && c[1] >= 30 && std::abs(int{c[0]} - int{c[1]}) < 40;
}

// What is wrong with the 800 x 600 client area for it to be the program's frame: the blue clear
// colour in the corners, the torus over the ring's top and bottom, a glow band, the two magenta
// statistics lines at the top and no magenta below them. Empty when it is the frame.
inline std::string WhatIsNotTheFrame(const ClientArea& area) {
    std::string wrong;
    for (const auto& [x, y] : {std::pair{799u, 599u}, std::pair{0u, 599u}, std::pair{799u, 40u}}) {
        if (!IsClearBlue(area.At(x, y))) wrong += " no clear colour at " + std::to_string(x) + "," + std::to_string(y) + ";";
    }
    for (const auto& [x, y] : {std::pair{400u, 170u}, std::pair{400u, 430u}}) {
        // The seafloor texture, lit or in shade, is never as blue as the clear colour or the glow.
        const std::uint8_t* c = area.At(x, y);
        if (c[2] > c[0] + 60) wrong += " no torus at " + std::to_string(x) + "," + std::to_string(y) + ";";
    }
    int glow = 0;
    int magentaLine1 = 0;
    int magentaLine2 = 0;
    int magentaBelow = 0;
    for (std::uint32_t y = 0; y < 600; ++y) {
        for (std::uint32_t x = 0; x < 800; ++x) {
            const std::uint8_t* c = area.At(x, y);
            if (IsGlow(c) && y >= 40) ++glow;
            if (!IsMagenta(c)) continue;
            if (y < 15) ++magentaLine1;
            else if (y < 32) ++magentaLine2;
            else if (y >= 40) ++magentaBelow;
        }
    }
    if (glow < 2000) wrong += " glow band of only " + std::to_string(glow) + " pixels;";
    if (magentaLine1 < 300) wrong += " statistics line 1 has " + std::to_string(magentaLine1) + " magenta pixels;";
    if (magentaLine2 < 20) wrong += " statistics line 2 has " + std::to_string(magentaLine2) + " magenta pixels;";
    if (magentaBelow > 0) wrong += " " + std::to_string(magentaBelow) + " magenta pixels below the statistics;";
    return wrong;
}

}  // namespace e2e
