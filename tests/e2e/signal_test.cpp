// The program ended by SIGTERM, SIGINT or SIGHUP once it is drawing: it exits with 128 + N after
// its teardown, and the screenshot asked for is written. (Signals during start-up are tested in
// tests/framework/lifecycle_test.cpp, where they can be raised at an exact phase.)
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/framework/framework.h"
#include "tests/e2e/process.h"
#include "tests/support/png_file.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(ProgramSignals, EndTheRunWithTeardownScreenshotAndExitCode128PlusN) {
    for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signo));
        const std::filesystem::path shot =
            std::filesystem::temp_directory_path() / ("glowapp_signal_" + std::to_string(getpid()) + ".png");
        std::filesystem::remove(shot);
        e2e::Child c = e2e::Spawn({e2e::ProgramPath().string(), "-nostats", "-screenshot:" + shot.string()},
                                  {{"SDL_VIDEODRIVER", "offscreen"}, {"LP_NUM_THREADS", "2"}, {"GLOWAPP_TRACE_STARTUP", "1"}},
                                  testing_support::SourceDirectory());
        // The run has presented a frame once the start-up trace says so.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (e2e::ReadAll(c.err).find("startup: first frame presented") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(kill(c.pid, signo), 0);
        const auto sent = std::chrono::steady_clock::now();
        const e2e::Result r = e2e::Wait(c, 30);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count(), 10.0);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, kExitSignalBase + signo) << r.err;
        EXPECT_NE(r.err.find("Halvenmere: ended by signal " + std::to_string(signo)), std::string::npos) << r.err;
        const testing_support::PngFile png = testing_support::ReadPngFile(shot);
        EXPECT_EQ(png.width, 800u) << r.err;
        EXPECT_EQ(png.height, 600u);
        std::filesystem::remove(shot);
    }
}

}  // namespace
