// -doctor and -validate as a user runs them: the table and the exit code a start would give (a
// machine that can run the program, one whose driver stops below OpenGL 4.5, a folder without the
// assets, a shader cache others may write), and the frame check passing on the driver the
// environment chooses (the suite's zink pass runs these again on zink).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "platform/framework/framework.h"
#include "tests/e2e/process.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::vector<e2e::EnvChange> kOffscreen{{"SDL_VIDEODRIVER", "offscreen"}, {"LP_NUM_THREADS", "2"}};

// The table's line for `name` ("  opengl         ok   llvmpipe ..."), or empty.
std::string Line(const std::string& out, const std::string& name) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  " + name + " ", 0) == 0) return line;
    }
    return {};
}

std::string Status(const std::string& line) {
    std::istringstream in(line);
    std::string name, status;
    in >> name;
    // Two-word names ("hlsl compiler", "shader cache") push the status one word on.
    if (name == "hlsl" || name == "shader" || name == "mesa") in >> name;
    in >> status;
    return status;
}

// The renderer the suite's environment asks for ("zink" in the zink pass), else llvmpipe.
std::string ExpectedRenderer() {
    const char* r = std::getenv("GLOWAPP_TEST_RENDERER");
    return r != nullptr && r[0] != '\0' ? r : "llvmpipe";
}

}  // namespace

TEST(Doctor, AMachineThatCanRunTheProgramGetsEveryLineOkAndExitCode0) {
    const e2e::Result r = e2e::Run({e2e::ProgramPath().string(), "-doctor"}, kOffscreen, testing_support::SourceDirectory(), 120);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, kExitOk) << r.out << r.err;
    for (const char* name : {"display", "opengl", "extensions", "limits", "depth-stencil", "hlsl compiler", "fonts", "shader cache", "mesa cache"}) {
        SCOPED_TRACE(name);
        const std::string line = Line(r.out, name);
        ASSERT_FALSE(line.empty()) << r.out;
        EXPECT_EQ(Status(line), "ok") << line;
    }
    EXPECT_TRUE(std::regex_search(Line(r.out, "opengl"), std::regex("^  opengl +ok +" + ExpectedRenderer() + " ")))
        << Line(r.out, "opengl");
    EXPECT_NE(Line(r.out, "opengl").find("OpenGL 4."), std::string::npos);
    EXPECT_NE(Line(r.out, "display").find("SDL picked offscreen"), std::string::npos);
    // Each asset the program read, where it was found.
    for (const char* asset : {"Assets/Corvane.hlsl", "Assets/Blur.hlsl", "Assets/seafloor.dds"}) {
        const std::string found = std::string(asset) + " -> " + (testing_support::SourceDirectory() / asset).string();
        EXPECT_NE(r.out.find(found), std::string::npos) << r.out;
    }
    EXPECT_NE(r.out.find("result: the program can run (exit code 0)"), std::string::npos);
    EXPECT_EQ(r.out.find("FAIL"), std::string::npos);
}

// The cases a start fails in, each with the start's own code and the line that says why and what
// to do.
TEST(Doctor, AFailedStartGivesItsExitCodeAndTheLineThatSaysWhy) {
    testing_support::ScratchDirectory empty;
    struct Case {
        const char* what;
        std::vector<e2e::EnvChange> env;
        bool fromEmptyFolder;
        int exitCode;
        const char* line;
        std::vector<std::string> says;
    };
    const std::vector<Case> cases = {
        {"OpenGL capped at 3.3", {{"MESA_GL_VERSION_OVERRIDE", "3.3"}}, false, kExitNoCompatibleDevice, "opengl",
         {"FAIL", "needs OpenGL 4.5 core", "offers OpenGL 3.3", "-> MESA_GL_VERSION_OVERRIDE=3.3 caps the version"}},
        {"no assets in the working directory", {}, true, kExitDeviceCreateFailed, "asset",
         {"FAIL", "Assets/Corvane.hlsl not found (looked at " + (empty.Path() / "Assets/Corvane.hlsl").string() + ", ",
          "/share/glowapp/Assets/Corvane.hlsl",
          "-> start the program from the folder that holds Assets/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<e2e::EnvChange> env = kOffscreen;
        env.insert(env.end(), c.env.begin(), c.env.end());
        const e2e::Result r = e2e::Run({e2e::ProgramPath().string(), "-doctor"}, env,
                                       c.fromEmptyFolder ? empty.Path() : testing_support::SourceDirectory(), 120);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        const std::string line = Line(r.out, c.line);
        const std::size_t at = r.out.find(line);
        ASSERT_FALSE(line.empty()) << r.out;
        // The remedy is on the line after.
        const std::string lines = r.out.substr(at, r.out.find('\n', r.out.find('\n', at) + 1) - at);
        for (const std::string& s : c.says) EXPECT_NE(lines.find(s), std::string::npos) << s << " in\n" << lines;
        EXPECT_NE(r.out.find("result: a start would end with exit code " + std::to_string(c.exitCode)), std::string::npos) << r.out;
        // The other checks still report: one look shows everything.
        EXPECT_FALSE(Line(r.out, "hlsl compiler").empty()) << r.out;
        EXPECT_FALSE(Line(r.out, "mesa cache").empty()) << r.out;
    }
}

// A shader cache others may write is not used, which costs start-up time but not the run: a note
// with the folder's owner and mode and the fix, and exit code 0.
TEST(Doctor, AShaderCacheOthersMayWriteIsANoteWithItsModeAndTheRunGoesOn) {
    testing_support::ScratchDirectory cache;
    std::filesystem::create_directories(cache.Path() / "glowapp" / "shaders");
    ASSERT_EQ(::chmod((cache.Path() / "glowapp").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((cache.Path() / "glowapp" / "shaders").c_str(), 0700), 0);
    std::vector<e2e::EnvChange> env = kOffscreen;
    env.push_back({"XDG_CACHE_HOME", cache.Path().string()});
    env.push_back({"MESA_SHADER_CACHE_DISABLE", "true"});
    const e2e::Result r = e2e::Run({e2e::ProgramPath().string(), "-doctor"}, env, testing_support::SourceDirectory(), 120);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, kExitOk) << r.out << r.err;
    const std::string line = Line(r.out, "shader cache");
    EXPECT_EQ(Status(line), "note") << line;
    EXPECT_NE(line.find("mode 0700"), std::string::npos) << line;  // the shaders folder itself
    EXPECT_NE(line.find("may be written by others (mode 0777)"), std::string::npos) << line;
    EXPECT_NE(r.out.find("-> the program runs without it"), std::string::npos) << r.out;
    EXPECT_NE(Line(r.out, "mesa cache").find("disabled (MESA_SHADER_CACHE_DISABLE=true)"), std::string::npos) << r.out;
}

// The frame check on the driver the environment chooses: every check passes, exit code 0, and the
// screenshot is the frame that was checked.
TEST(Validate, TheFramePassesEveryCheckOnThisDriver) {
    testing_support::ScratchDirectory out;
    const std::filesystem::path shot = out.Path() / "validated.png";
    const e2e::Result r = e2e::Run({e2e::ProgramPath().string(), "-validate", "-screenshot:" + shot.string()}, kOffscreen,
                                   testing_support::SourceDirectory(), 300);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, kExitOk) << r.out << r.err;
    const std::regex check("validate: (pass|FAIL) .+ \\(limit: .+\\)");
    int checks = 0;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        if (!std::regex_match(line, check)) continue;
        ++checks;
        EXPECT_EQ(line.rfind("validate: pass", 0), 0u) << line;
    }
    EXPECT_GE(checks, 10) << r.out;
    EXPECT_NE(r.out.find("validate: Halvenmere, frame 15 at 0.4995 s, 800x600"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("validate: the frame matches its definition"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(shot));
}
