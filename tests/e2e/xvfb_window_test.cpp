// The program in a real X window under Xvfb: found by its title, an 800 x 600 client area, the
// window class, and Escape closing it with exit code 0; under -watch, a broken save opens no box
// (the loop goes on to the next reload) and Escape still ends the run with 0. Skipped when Xvfb or
// xdotool is missing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <regex>

#include "platform/framework/framework.h"
#include "tests/e2e/live_program.h"
#include "tests/e2e/process.h"
#include "tests/support/scratch_dir.h"

namespace {

int FreeDisplayNumber() {
    for (int n = 90 + static_cast<int>(getpid() % 50); n < 400; ++n) {
        struct stat st{};
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (stat(lock.c_str(), &st) != 0 && stat(socket.c_str(), &st) != 0) return n;
    }
    return -1;
}

class XvfbWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::OnPath("Xvfb") || !e2e::OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        const int n = FreeDisplayNumber();
        ASSERT_GE(n, 0);
        m_display = ":";  // appended, not ":" + ..., which trips GCC 12's -Wrestrict at -O3
        m_display += std::to_string(n);
        m_xvfb = e2e::Spawn({"Xvfb", m_display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ASSERT_TRUE(std::filesystem::exists(socket)) << "Xvfb did not start on " << m_display;
    }
    void TearDown() override {
        if (m_program.pid > 0) e2e::Wait(m_program, 0);
        if (m_xvfb.pid > 0) {
            kill(m_xvfb.pid, SIGTERM);
            e2e::Wait(m_xvfb, 10);
        }
    }
    std::vector<e2e::EnvChange> Env() const {
        return {{"DISPLAY", m_display}, {"SDL_VIDEODRIVER", std::nullopt}, {"LP_NUM_THREADS", "2"}};
    }
    std::string X(std::vector<std::string> args) const { return e2e::Capture(args, Env()); }

    std::string FindWindow() const {
        std::string window;
        for (int i = 0; i < 600 && window.empty(); ++i) {
            window = X({"xdotool", "search", "--onlyvisible", "--name", "^Halvenmere$"});
            if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return window.substr(0, window.find('\n'));
    }

    void PressEscape(const std::string& window) const {
        X({"xdotool", "windowfocus", "--sync", window});
        X({"xdotool", "key", "--clearmodifiers", "Escape"});
    }

    std::string m_display;
    e2e::Child m_xvfb;
    e2e::Child m_program;
};

TEST_F(XvfbWindow, OpensAn800x600WindowAndEscapeClosesIt) {
    m_program = e2e::Spawn({e2e::ProgramPath().string()}, Env(), testing_support::SourceDirectory());

    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty()) << "no visible window named Halvenmere";

    const std::string geometry = X({"xdotool", "getwindowgeometry", window});
    EXPECT_NE(geometry.find("Geometry: 800x600"), std::string::npos) << geometry;
    if (e2e::OnPath("xprop")) {
        const std::string wmClass = X({"xprop", "-id", window, "WM_CLASS"});
        EXPECT_NE(wmClass.find("Direct3DWindowClass"), std::string::npos) << wmClass;
    }

    // Let a few frames through, then press Escape in the focused window.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    PressEscape(window);
    const e2e::Result r = e2e::Wait(m_program, 60);
    EXPECT_FALSE(r.timedOut) << "Escape did not close the window";
    EXPECT_EQ(r.exitCode, kExitOk) << r.err;
}

TEST_F(XvfbWindow, WatchModeShowsABrokenSaveWithoutABoxAndEscapeExitsZero) {
    e2e::LiveProgram p;
    const std::string original = p.Original("Corvane.hlsl");
    p.Start(Env());
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty()) << "no visible window named Halvenmere";

    p.Write("Corvane.hlsl", e2e::BrokenSemicolon(original));
    const e2e::Reload broken = p.WaitForReload(0, false);
    ASSERT_GT(broken.number, 0) << p.Out() << p.Err();
    // A modal box would hold the loop: the next save would never reach the screen.
    p.Write("Corvane.hlsl", original);
    ASSERT_GT(p.WaitForReload(broken.number, true).number, 0) << "the loop stopped after the error\n" << p.Err();
    const std::string boxes = X({"xdotool", "search", "--onlyvisible", "--name", "^(Error|Halvenmere)$"});
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1) << "a window besides the program's: " << boxes;

    PressEscape(window);
    const e2e::Result r = e2e::Wait(p.Process(), 60);
    EXPECT_FALSE(r.timedOut) << "Escape did not close the window";
    EXPECT_EQ(r.exitCode, kExitOk) << r.err;
    EXPECT_EQ(r.err.find("non-zero reference count"), std::string::npos) << r.err;
}

}  // namespace
