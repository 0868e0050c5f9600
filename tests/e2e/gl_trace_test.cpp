// The program as capture tools see it: three frames traced with apitrace in a real X window under
// Xvfb (apitrace's EGL path does not work with libepoxy, so not offscreen), then read back with
// `apitrace dump`. Every texture, buffer, program, sampler and framebuffer the last frame uses
// carries a label, the seafloor texture by its file name, and the frame is grouped by effect pass
// and framework step without GLOWAPP_GL_DEBUG: the device sees the tracer's extensions. Skipped
// when apitrace, Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/framework/framework.h"
#include "tests/e2e/desktop.h"
#include "tests/support/scratch_dir.h"

namespace {

class GlTrace : public e2e::XDesktop {
protected:
    void SetUp() override {
        if (!e2e::OnPath("apitrace")) GTEST_SKIP() << "apitrace is not installed";
        XDesktop::SetUp();
    }
};

TEST_F(GlTrace, LabelsEveryObjectTheFrameUsesAndGroupsItByPass) {
    const std::filesystem::path source = testing_support::SourceDirectory();
    const std::string program = e2e::ProgramPath().string();
    testing_support::ScratchDirectory scratch;  // the current directory from here on
    const std::string trace = (scratch.Path() / "glowapp.trace").string();
    // Without debug output: the groups are there because the tracer is.
    std::vector<e2e::EnvChange> env = Env();
    env.push_back({"GLOWAPP_GL_DEBUG", std::nullopt});
    const e2e::Result run =
        e2e::Run({"apitrace", "trace", "--api", "gl", "-o", trace, program, "-quitafterframe:3", "-constantframetime"}, env, source);
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, kExitOk) << run.err;
    const std::string dump = e2e::Capture({"apitrace", "dump", "--color=never", trace});
    ASSERT_NE(dump.find("glXSwapBuffers"), std::string::npos) << dump.substr(0, 2000);

    // Labels by (kind, name), and the objects the last frame binds, from the call lines.
    std::map<std::string, std::set<std::string>> labelled;
    std::string seafloorLabel;
    const std::regex label(R"(glObjectLabel\(identifier = GL_(\w+), name = (\d+), length = -?\d+, label = \"(.*)\"\))");
    const std::regex uses[] = {
        std::regex(R"(glBindTextureUnit\(unit = \d+, texture = (\d+)\))"),
        std::regex(R"(glNamedFramebufferTexture\(framebuffer = \d+, attachment = \w+, texture = (\d+))"),
        std::regex(R"(glUseProgramStages\(pipeline = \d+, stages = \w+, program = (\d+)\))"),
        std::regex(R"(glVertexArrayVertexBuffer\(vaobj = \d+, bindingindex = \d+, buffer = (\d+))"),
        std::regex(R"(glVertexArrayElementBuffer\(vaobj = \d+, buffer = (\d+)\))"),
        std::regex(R"(glBindBufferBase\(target = GL_UNIFORM_BUFFER, index = \d+, buffer = (\d+)\))"),
        std::regex(R"(glBindSampler\(unit = \d+, sampler = (\d+)\))"),
        std::regex(R"(glBindFramebuffer\(target = \w+, framebuffer = (\d+)\))"),
    };
    const char* kinds[] = {"TEXTURE", "TEXTURE", "PROGRAM", "BUFFER", "BUFFER", "BUFFER", "SAMPLER", "FRAMEBUFFER"};
    std::vector<std::string> groups;
    int depth = 0;
    int swaps = 0;
    std::set<std::pair<std::string, std::string>> used;  // in the last frame
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, label)) {
            labelled[m[1]].insert(m[2]);
            if (m[3].str().find("seafloor.dds") != std::string::npos) seafloorLabel = m[1].str() + " " + m[3].str();
        }
        if (line.find("glXSwapBuffers") != std::string::npos) {
            ++swaps;
            EXPECT_EQ(depth, 0) << "groups left open at the end of frame " << swaps;
            if (swaps < 3) used.clear();
            continue;
        }
        if (swaps != 2) continue;  // the last frame runs between the second and third swap
        if (line.find("glPushDebugGroup") != std::string::npos) {
            ++depth;
            const std::size_t at = line.find("message = \"");
            groups.push_back(line.substr(at + 11, line.rfind('"') - at - 11));
        }
        if (line.find("glPopDebugGroup") != std::string::npos) --depth;
        for (std::size_t i = 0; i < std::size(uses); ++i) {
            if (std::regex_search(line, m, uses[i]) && m[1] != "0") used.insert({kinds[i], m[1]});
        }
    }
    ASSERT_EQ(swaps, 3);
    EXPECT_EQ(seafloorLabel, "TEXTURE Assets/seafloor.dds");
    ASSERT_FALSE(used.empty());
    for (const auto& [kind, name] : used) EXPECT_TRUE(labelled[kind].contains(name)) << "GL_" << kind << " " << name << " has no label";
    const std::vector<std::string> expected = {"Clear", "RenderOutlined/P0", "FullScreenBlur/P0", "FullScreenBlur/P0", "RenderOutlined/P1",
                                               "Statistics text", "Sprite/P0", "Present"};
    EXPECT_EQ(groups, expected);
}

}  // namespace
