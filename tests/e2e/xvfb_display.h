// An Xvfb server on a free display number for the end-to-end tests that need real X: started in
// SetUp (the test is skipped when Xvfb or another tool it names is missing), stopped in TearDown.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <initializer_list>

#include "tests/e2e/process.h"

namespace e2e {

inline int FreeDisplayNumber() {
    for (int n = 90 + static_cast<int>(getpid() % 50); n < 400; ++n) {
        struct stat st{};
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (stat(lock.c_str(), &st) != 0 && stat(socket.c_str(), &st) != 0) return n;
    }
    return -1;
}

class XvfbTest : public ::testing::Test {
protected:
    // Starts Xvfb unless one of the tools is missing, in which case the test is skipped.
    void StartXvfb(std::initializer_list<const char*> tools) {
        for (const char* tool : tools) {
            if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        const int n = FreeDisplayNumber();
        ASSERT_GE(n, 0);
        m_display = ":";  // appended, not ":" + ..., which trips GCC 12's -Wrestrict at -O3
        m_display += std::to_string(n);
        m_xvfb = Spawn({"Xvfb", m_display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ASSERT_TRUE(std::filesystem::exists(socket)) << "Xvfb did not start on " << m_display;
    }
    void TearDown() override {
        if (m_program.pid > 0) Wait(m_program, 0);
        if (m_xvfb.pid > 0) {
            kill(m_xvfb.pid, SIGTERM);
            Wait(m_xvfb, 10);
        }
    }
    std::vector<EnvChange> Env() const { return {{"DISPLAY", m_display}, {"SDL_VIDEODRIVER", std::nullopt}, {"LP_NUM_THREADS", "2"}}; }
    std::string X(std::vector<std::string> args) const { return Capture(args, Env()); }

    std::string m_display;
    Child m_xvfb;
    Child m_program;
};

}  // namespace e2e
