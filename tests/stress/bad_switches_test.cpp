// Malformed switches through the whole start-up in this process (argv as UTF-8, as main() hands
// it over, to wWinMain and one frame): each bad value of a known switch says so in one line on
// stderr and the run goes on with the value it had; unknown or odd tokens are ignored, with one line each.
// The parser's own cases (numbers, prefixes, quoting) are in tests/framework/command_line_test.cpp
// and the process-level ones (-width:abc, -quitafterframe:-3, -adapter:1) in tests/e2e.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "platform/framework/framework_testing.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace ft = framework::testing;

struct Case {
    std::string label;
    std::string token;
    int warnings;         // lines of "command line: " on stderr
    UINT width, height;   // the back buffer the run ends with
};

std::vector<Case> Cases() {
    const std::string digits(100000, '7');
    const std::string name(100000, 'x');
    return {
        {"negative width", "-width:-5", 1, 800, 48},
        {"height beyond int", "-height:99999999999", 1, 64, 600},
        {"frame time not a number", "-constantframetime:xyz", 1, 64, 48},
        {"Direct3D 9", "-forceapi:9", 1, 64, 48},
        {"screenshot without a name", "-screenshot:", 1, 64, 48},
        {"adapter beyond int", "-adapter:99999999999", 1, 64, 48},
        {"100000-digit width", "-width:" + digits, 1, 800, 48},
        {"100000-letter name", "-" + name + ":1", 1, 64, 48},
        {"only a dash", "-", 1, 64, 48},
        {"slash colon", "/:", 1, 64, 48},
        {"colon only value", "-width::", 1, 800, 48},
        {"accented name", "-w\xc3\xadth:7", 1, 64, 48},
        {"full-width digits", "-height:\xef\xbc\x91\xef\xbc\x92", 1, 64, 600},
        {"invalid UTF-8", "-width:\xff\xfe", 1, 800, 48},
        {"zero-width space in the name", "-\xe2\x80\x8bwidth:7", 1, 64, 48},
        {"embedded newline", "-height:4\n8", 1, 64, 600},
    };
}

class BadSwitches : public ::testing::Test {
protected:
    void SetUp() override {
        ft::ResetFramework();
        std::filesystem::current_path(testing_support::SourceDirectory());
    }
    void TearDown() override { ft::ResetFramework(); }
};

std::size_t CountLines(const std::string& text, const std::string& prefix) {
    std::size_t n = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (text.compare(at, prefix.size(), prefix) == 0) ++n;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return n;
}

TEST_F(BadSwitches, EachBadValueGetsOneLineAndTheRunKeepsItsValue) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.label);
        ft::ResetFramework();
        // A size only where the case does not test it, so that the defaults show (800 x 600).
        std::vector<std::string> args{"glowapp", "-quitafterframe:1", "-nostats"};
        if (c.width != 800) args.push_back("-width:64");
        if (c.height != 600) args.push_back("-height:48");
        args.push_back(c.token);
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        SetProcessCommandLine(static_cast<int>(argv.size()), argv.data());

        ::testing::internal::CaptureStderr();
        const int code = wWinMain(nullptr, nullptr, nullptr, 1);
        const UINT width = CurrentBackBufferDesc()->Width, height = CurrentBackBufferDesc()->Height;
        ShutdownFramework();
        const std::string err = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(code, kExitOk) << err.substr(0, 2000);
        EXPECT_EQ(CountLines(err, "command line: "), static_cast<std::size_t>(c.warnings)) << err.substr(0, 2000);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(err.find("An error occurred"), std::string::npos) << err.substr(0, 2000);
    }
}

TEST_F(BadSwitches, AllAtOnceEachStillSaysSoAndTheRunIsNormal) {
    std::vector<std::string> args{"glowapp", "-width:64", "-height:48", "-quitafterframe:2"};
    int warnings = 0;
    for (const Case& c : Cases()) {
        if (c.width == 800 || c.height == 600) continue;  // those would change the size
        args.push_back(c.token);
        warnings += c.warnings;
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    SetProcessCommandLine(static_cast<int>(argv.size()), argv.data());
    ::testing::internal::CaptureStderr();
    const int code = wWinMain(nullptr, nullptr, nullptr, 1);
    ShutdownFramework();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, kExitOk) << err.substr(0, 2000);
    EXPECT_EQ(CountLines(err, "command line: "), static_cast<std::size_t>(warnings)) << err.substr(0, 2000);
}

// An argument holding a double quote is escaped in the Windows-form command line, so the switches
// after it are still read.
TEST_F(BadSwitches, AQuoteInsideAnArgumentDoesNotSwallowTheSwitchesAfterIt) {
    const std::filesystem::path shot =
        std::filesystem::temp_directory_path() / ("glowapp-quote-" + std::to_string(getpid()) + "-a\"b.png");
    const std::string screenshot = "-screenshot:" + shot.string();
    ft::SetCommandLine({"glowapp", "-quitafterframe:1", screenshot.c_str(), "-width:64", "-height:48"});
    ::testing::internal::CaptureStderr();
    const int code = wWinMain(nullptr, nullptr, nullptr, 1);
    const UINT width = CurrentBackBufferDesc()->Width;
    ShutdownFramework();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, kExitOk);
    EXPECT_EQ(width, 64u);
    EXPECT_TRUE(std::filesystem::exists(shot)) << "the screenshot goes to the file named, quote and all";
    std::filesystem::remove(shot);
}

}  // namespace
