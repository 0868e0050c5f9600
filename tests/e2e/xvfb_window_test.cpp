// The program in a real X window under Xvfb: found by its title, an 800 x 600 client area, the
// window class (the program's name), and Escape closing it with exit code 0; the boxes of a run
// without its assets in the middle of a screen no window manager looks after; a window larger than
// the screen starts on it, and a size the window manager cut is said on stderr; under -watch, a broken save opens no box
// (the loop goes on to the next reload) and Escape still ends the run with 0; an X server that goes
// away under the running program ends it at once with kExitDisplayGone and a line naming the
// display, with or without a window manager. Skipped when Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>

#include "platform/framework/framework.h"
#include "tests/e2e/desktop.h"
#include "tests/e2e/live_program.h"
#include "tests/support/scratch_dir.h"

namespace {

// The window check needs no pixels, so the program runs on whatever driver the environment names.
class XvfbWindow : public e2e::XDesktop {};

TEST_F(XvfbWindow, OpensAn800x600WindowAndEscapeClosesIt) {
    m_program = e2e::Spawn({e2e::ProgramPath().string()}, Env(), testing_support::SourceDirectory());

    // As long as the program keeps working at its start-up, however slowly a busy machine runs it.
    std::string window;
    e2e::WaitFor(m_program, 60, [&] {
        window = X({"xdotool", "search", "--onlyvisible", "--name", "^Halvenmere$"});
        return !window.empty();
    });
    ASSERT_FALSE(window.empty()) << "no visible window named Halvenmere";
    window = window.substr(0, window.find('\n'));

    const std::string geometry = X({"xdotool", "getwindowgeometry", window});
    EXPECT_NE(geometry.find("Geometry: 800x600"), std::string::npos) << geometry;
    if (e2e::OnPath("xprop")) {
        const std::string wmClass = X({"xprop", "-id", window, "WM_CLASS"});
        EXPECT_NE(wmClass.find("\"glowapp\", \"glowapp\""), std::string::npos) << wmClass;
    }

    // Let a few frames through, then press Escape in the focused window.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    X({"xdotool", "windowfocus", "--sync", window});
    X({"xdotool", "key", "--clearmodifiers", "Escape"});
    const e2e::Result r = e2e::Wait(m_program, 60);
    EXPECT_FALSE(r.timedOut) << "Escape did not close the window";
    EXPECT_EQ(r.exitCode, kExitOk) << r.err;
}

TEST_F(XvfbWindow, WatchModeShowsABrokenSaveWithoutABoxAndEscapeExitsZero) {
    e2e::LiveProgram p;
    const std::string original = p.Original("Corvane.hlsl");
    p.Start(Env());
    std::string window;
    e2e::WaitFor(60, [&] {
        window = X({"xdotool", "search", "--onlyvisible", "--name", "^Halvenmere$"});
        return !window.empty();
    });
    ASSERT_FALSE(window.empty()) << "no visible window named Halvenmere";
    window = window.substr(0, window.find('\n'));

    p.Write("Corvane.hlsl", e2e::BrokenSemicolon(original));
    const e2e::Reload broken = p.WaitForReload(0, false);
    ASSERT_GT(broken.number, 0) << p.Out() << p.Err();
    // A modal box would hold the loop: the next save would never reach the screen.
    p.Write("Corvane.hlsl", original);
    ASSERT_GT(p.WaitForReload(broken.number, true).number, 0) << "the loop stopped after the error\n" << p.Err();
    const std::string windows = X({"xdotool", "search", "--onlyvisible", "--name", "^(Error|Halvenmere)$"});
    EXPECT_EQ(std::count(windows.begin(), windows.end(), '\n'), 1) << "a window besides the program's: " << windows;

    X({"xdotool", "windowfocus", "--sync", window});
    X({"xdotool", "key", "--clearmodifiers", "Escape"});
    const e2e::Result r = e2e::Wait(p.Process(), 60);
    EXPECT_FALSE(r.timedOut) << "Escape did not close the window";
    EXPECT_EQ(r.exitCode, kExitOk) << r.err;
    EXPECT_EQ(r.err.find("non-zero reference count"), std::string::npos) << r.err;
}

// The message boxes of a run without its assets. With no window manager to place them, SDL put
// the framework's box (owned by the main window, which never showed) with its corner near the
// middle of the screen and the program's a third of the way down: both must sit in the middle.
// Under openbox, SDL's own place is kept, which must still be centred across the screen: the
// hidden owner used to push the framework's box off to the right there too.
TEST_F(XvfbWindow, BoxesSitInTheMiddleOfTheScreen) {
    // Windows with a name and no class: SDL's boxes (the main window's class is the program's,
    // openbox's frames have no name).
    const std::regex box(R"re((0x[0-9a-f]+) "([^"]*)": \(\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))re");
    for (const bool windowManager : {false, true}) {
        SCOPED_TRACE(windowManager ? "under openbox" : "without a window manager");
        if (windowManager && !RestartUnderOpenbox()) GTEST_SKIP() << "openbox is not installed or did not start";
        testing_support::ScratchDirectory empty;
        m_program = e2e::Spawn({e2e::ProgramPath().string()}, Env(), empty.Path());
        const auto findBox = [&](const std::string& caption, std::smatch* found) {
            const std::string tree = X({"xwininfo", "-root", "-tree"});
            for (auto it = std::sregex_iterator(tree.begin(), tree.end(), box); it != std::sregex_iterator(); ++it) {
                if ((*it)[2] != caption) continue;
                if (found != nullptr) *found = *it;
                return true;
            }
            return false;
        };
        for (const std::string caption : {"Error", "Halvenmere"}) {
            SCOPED_TRACE(caption);
            std::smatch m;
            ASSERT_TRUE(e2e::WaitFor(m_program, 60, [&] { return findBox(caption, &m); }))
                << "no box captioned " << caption << "\n" << X({"xwininfo", "-root", "-tree"}) << e2e::ReadAll(m_program.err);
            const std::string id = m[1];
            const int width = std::stoi(m[3]);
            const int height = std::stoi(m[4]);
            // The move follows the map: wait for it rather than take the first place.
            int left = 0;
            int top = 0;
            e2e::WaitFor(5, [&] {
                const std::string info = X({"xwininfo", "-id", id});
                std::smatch at;
                if (!std::regex_search(info, at, std::regex(R"(Absolute upper-left X:\s+(-?\d+)\s+Absolute upper-left Y:\s+(-?\d+))"))) {
                    return false;
                }
                left = std::stoi(at[1]);
                top = std::stoi(at[2]);
                return std::abs(2 * left + width - kScreenWidth) <= 4 && (windowManager || std::abs(2 * top + height - kScreenHeight) <= 2);
            });
            const std::string place = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(left) + "+" + std::to_string(top);
            // openbox's frame border shifts the client by a pixel or two.
            EXPECT_NEAR(left + width / 2.0, kScreenWidth / 2.0, windowManager ? 3.0 : 1.0) << place;
            if (windowManager) {
                EXPECT_GE(top, 0) << place;
                EXPECT_LE(top + height, kScreenHeight) << place;
            } else {
                EXPECT_NEAR(top + height / 2.0, kScreenHeight / 2.0, 1.0) << place;
            }
            X({"xdotool", "key", "--window", id, "Return"});
            // The next box may take the same window id: its caption tells them apart.
            ASSERT_TRUE(e2e::WaitFor(20, [&] { return !findBox(caption, nullptr) || !e2e::Running(m_program); }))
                << "the box did not close";
        }
        const e2e::Result r = e2e::Wait(m_program, 60);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, kExitDeviceCreateFailed) << r.err;
    }
}

// A window asked for at more than the screen holds: SDL centred it at negative coordinates, its
// statistics off the screen, where no window manager moves it; openbox shrinks it to fit, which
// must not pass unsaid.
TEST_F(XvfbWindow, AWindowLargerThanTheScreenStartsOnItAndAShrunkSizeIsSaid) {
    for (const bool windowManager : {false, true}) {
        SCOPED_TRACE(windowManager ? "under openbox" : "without a window manager");
        if (windowManager && !RestartUnderOpenbox()) GTEST_SKIP() << "openbox is not installed or did not start";
        StartProgram({"-width:4096", "-height:4096"});
        const std::string window = WaitForWindow();
        ASSERT_FALSE(window.empty()) << e2e::ReadAll(m_program.err);
        const std::string info = X({"xwininfo", "-id", window});
        std::smatch m;
        ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Absolute upper-left X:\s+(-?\d+)\s+Absolute upper-left Y:\s+(-?\d+))")))
            << info;
        EXPECT_GE(std::stoi(m[1]), 0) << info;
        EXPECT_GE(std::stoi(m[2]), 0) << info;
        ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Width: (\d+)\s+Height: (\d+))"))) << info;
        const std::string given = m[1].str() + "x" + m[2].str();
        if (windowManager) {
            EXPECT_NE(given, "4096x4096") << "openbox kept the size; the line cannot be checked";
            const std::string line = "window: asked for 4096x4096, the window system gave " + given + "\n";
            EXPECT_TRUE(e2e::WaitFor(10, [&] { return e2e::ReadAll(m_program.err).find(line) != std::string::npos; }))
                << e2e::ReadAll(m_program.err);
        } else {
            EXPECT_EQ(given, "4096x4096");
            EXPECT_EQ(e2e::ReadAll(m_program.err).find("window: asked for"), std::string::npos) << e2e::ReadAll(m_program.err);
        }
    }
}

// Xlib's default answer to a dead connection is exit(1) from inside the request that found it,
// whose exit handlers then tore the window down through that connection and could spin there for
// ever. The run has to end by itself, promptly, saying why, and leave the screenshot it cannot
// take safely unwritten, with a line.
TEST_F(XvfbWindow, AnXServerThatGoesAwayEndsTheRunAtOnceWithItsCodeAndALine) {
    for (const bool windowManager : {false, true}) {
        SCOPED_TRACE(windowManager ? "under openbox" : "without a window manager");
        if (windowManager && !RestartUnderOpenbox()) GTEST_SKIP() << "openbox is not installed or did not start";
        const std::filesystem::path shot =
            std::filesystem::temp_directory_path() / ("glowapp_display_gone_" + std::to_string(getpid()) + ".png");
        std::filesystem::remove(shot);
        m_program = e2e::Spawn({e2e::ProgramPath().string(), "-screenshot:" + shot.string()}, Env(),
                               testing_support::SourceDirectory());
        std::string window;
        e2e::WaitFor(m_program, 60, [&] {
            window = X({"xdotool", "search", "--onlyvisible", "--name", "^Halvenmere$"});
            return !window.empty();
        });
        ASSERT_FALSE(window.empty()) << "no visible window named Halvenmere";
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // frames under way

        ASSERT_EQ(kill(m_xvfb.pid, SIGKILL), 0);
        const auto killed = std::chrono::steady_clock::now();
        e2e::Wait(m_xvfb, 10);
        const e2e::Result r = e2e::Wait(m_program, 20);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
        EXPECT_FALSE(r.timedOut) << "the program did not end after its X server went away\n" << r.err;
        EXPECT_LT(seconds, 5.0) << r.err;
        EXPECT_EQ(r.signal, 0) << r.err;
        EXPECT_EQ(r.exitCode, kExitDisplayGone) << r.err;
        EXPECT_NE(r.err.find("Halvenmere: the display " + m_display + " went away (X connection broken); ending the run\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("-screenshot: " + shot.string() + " could not be written"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(shot));
        std::filesystem::remove(shot);
    }
}

}  // namespace
