// The program in a real X window under Xvfb: found by its title, an 800 x 600 client area, the
// window class, and Escape closing it with exit code 0; under -watch, a broken save opens no box
// (the loop goes on to the next reload) and Escape still ends the run with 0. Skipped when Xvfb or
// xdotool is missing.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/framework/framework.h"
#include "tests/e2e/desktop.h"
#include "tests/e2e/live_program.h"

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
        EXPECT_NE(wmClass.find("Direct3DWindowClass"), std::string::npos) << wmClass;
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

}  // namespace
