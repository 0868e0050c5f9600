// -validate's side in the framework: the run is pinned to its frame whatever the command line
// asked (800 x 600, frame 15 at 0.0333 s a frame), that frame goes to the program's check instead
// of OnFrameDraw, and the check's answer, or its absence, is the exit code.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/framework/framework_testing.h"

namespace ft = framework::testing;

namespace {

struct Seen {
    int draws = 0;
    int checks = 0;
    double checkedTime = -1.0;
    UINT checkedWidth = 0;
    UINT checkedHeight = 0;
    bool answer = true;
};
Seen g_seen;

void Draw(ID3D10Device*, double, float, void*) { ++g_seen.draws; }

bool Check(ID3D10Device*, double time, float, void*) {
    ++g_seen.checks;
    g_seen.checkedTime = time;
    g_seen.checkedWidth = CurrentBackBufferDesc()->Width;
    g_seen.checkedHeight = CurrentBackBufferDesc()->Height;
    return g_seen.answer;
}

}  // namespace

TEST(ValidateRun, TheFixedFrameGoesToTheProgramsCheckAndItsAnswerIsTheExitCode) {
    const struct {
        const char* what;
        bool registered;
        bool answer;
        int exitCode;
        const char* says;
    } cases[] = {
        {"a check that passes", true, true, kExitOk, "validate: the frame matches its definition"},
        {"a check that fails", true, false, kExitValidationFailed, "validate: the frame does NOT match its definition"},
        {"no check registered", false, true, kExitValidationFailed, "validate: this program registers no frame check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ft::ResetFramework();
        g_seen = Seen{};
        g_seen.answer = c.answer;
        RegisterFrameDraw(Draw, nullptr);
        if (c.registered) RegisterFrameValidation(Check, nullptr);
        // What the command line asks for is overruled, with one line saying so.
        ft::SetCommandLine({"glowapp", "-validate", "-width:64", "-height:48", "-quitafterframe:3", "-nostats"});
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        StartFramework(true, true, nullptr, false);
        OpenMainWindow(L"Validate", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);
        RequestDevice(true, 64, 48);
        RunFrameLoop(nullptr);
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(QueryExitCode(), c.exitCode) << out << err;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_NE(err.find("command line: -validate draws its own frame"), std::string::npos) << err;
        if (c.registered) {
            EXPECT_EQ(g_seen.checks, 1);
            EXPECT_EQ(g_seen.draws, 14) << "the frames before the checked one are drawn as ever";
            EXPECT_NEAR(g_seen.checkedTime, 15 * 0.0333, 1e-9);
            EXPECT_EQ(g_seen.checkedWidth, 800u);
            EXPECT_EQ(g_seen.checkedHeight, 600u);
        } else {
            EXPECT_EQ(g_seen.draws, 15) << "without a check the frame is still drawn";
        }
    }
    ft::ResetFramework();
}
