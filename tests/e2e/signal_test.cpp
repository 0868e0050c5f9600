// The program ended by SIGTERM, SIGINT or SIGHUP once it is drawing: it exits with 128 + N after
// its teardown, and the screenshot asked for is written; a program stuck where the signal cannot
// reach the loop still ends within the watchdog's time, with 128 + N and a line. (Signals during
// start-up are tested in tests/framework/lifecycle_test.cpp, where they can be raised at an exact
// phase.)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

// stdout a pipe that is full and never read (a pager held, a consumer stuck): the write blocks,
// restarted after the signal's handler, so the run's own check of the signal is never reached.
// At start-up (-help is written by StartFramework) and once the run is over (the benchmark's
// summary follows the loop), the process has to end by the deadline all the same.
TEST(ProgramSignals, AProgramStuckInAWriteStillEndsWithinTheDeadline) {
    struct Case {
        const char* where;
        std::vector<std::string> args;
        const char* caption;  // -help is written before there is a window title
    };
    const Case cases[] = {{"start-up", {"-help"}, ""}, {"after the loop", {"-benchmark:30", "-nostats"}, "Halvenmere: "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        const std::string chunk(4096, 'x');
        while (write(fds[1], chunk.data(), chunk.size()) > 0) {
        }
        fcntl(fds[1], F_SETFL, 0);
        std::vector<std::string> args{e2e::ProgramPath().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        e2e::Limits limits;
        limits.stdoutFile = "/proc/self/fd/" + std::to_string(fds[1]);
        e2e::Child child = e2e::Spawn(args, {{"SDL_VIDEODRIVER", "offscreen"}, {"LP_NUM_THREADS", "2"}},
                                      testing_support::SourceDirectory(), limits);
        close(fds[1]);
        // Blocked in the write, as the kernel says.
        const bool blocked = e2e::WaitFor(child, 60, [&] {
            return e2e::ReadAll("/proc/" + std::to_string(child.pid) + "/wchan").find("pipe_write") != std::string::npos;
        });
        ASSERT_TRUE(blocked) << e2e::ReadAll(child.err);
        ASSERT_EQ(kill(child.pid, SIGTERM), 0);
        const auto sent = std::chrono::steady_clock::now();
        const e2e::Result r = e2e::Wait(child, 30);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        close(fds[0]);
        EXPECT_FALSE(r.timedOut) << "SIGTERM did not end the stuck program\n" << r.err;
        EXPECT_GT(seconds, 4.0) << "ended before the deadline, so it was not stuck\n" << r.err;
        EXPECT_LT(seconds, 8.0) << r.err;
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, kExitSignalBase + SIGTERM) << r.err;
        EXPECT_NE(r.err.find(std::string(c.caption) +
                             "the teardown did not finish within 5 s of signal 15 (Terminated); ending the process\n"),
                  std::string::npos)
            << r.err;
    }
}

}  // namespace
