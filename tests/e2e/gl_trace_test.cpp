// The program as capture tools see it: three frames traced with apitrace in a real X window under
// Xvfb (apitrace's EGL path does not work with libepoxy, so not offscreen), then read back with
// `apitrace dump`. Every texture, buffer, program, sampler and framebuffer the last frame uses
// carries a label, the seafloor texture by its file name, the glow targets by their role, objects
// the effects share by every user's name, and the frame is grouped by effect pass and framework
// step without GLOWAPP_GL_DEBUG: the device sees the tracer's extensions. Skipped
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
        std::regex(R"(glBindProgramPipeline\(pipeline = (\d+)\))"),
    };
    const char* kinds[] = {"TEXTURE", "TEXTURE", "PROGRAM", "BUFFER", "BUFFER", "BUFFER", "SAMPLER", "FRAMEBUFFER", "PROGRAM_PIPELINE"};
    std::vector<std::string> groups;
    int depth = 0;
    int swaps = 0;
    std::set<std::pair<std::string, std::string>> used;  // in the last frame
    // What each draw of the last frame reads, by the labels its objects carry by then: the group it
    // is in, its vertex program, and every bound texture and sampler.
    struct Draw {
        std::string group, vertexProgram;
        std::set<std::string> textures, samplers;
    };
    std::vector<Draw> draws;
    std::map<std::string, std::string> current;  // "KIND name" -> its latest label
    std::string vertexProgram;
    std::map<std::string, std::string> textureUnits, samplerUnits;  // unit -> name
    // A pipeline is given its stages once, when it is made; a frame binds it.
    const std::regex stage(R"(glUseProgramStages\(pipeline = (\d+), stages = (\w+), program = (\d+)\))");
    const std::regex pipelineBind(R"(glBindProgramPipeline\(pipeline = (\d+)\))");
    std::map<std::string, std::set<std::string>> pipelinePrograms;
    std::map<std::string, std::string> pipelineVertex;
    const std::regex textureUnit(R"(glBindTextureUnit\(unit = (\d+), texture = (\d+)\))");
    const std::regex samplerUnit(R"(glBindSampler\(unit = (\d+), sampler = (\d+)\))");
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, label)) {
            labelled[m[1]].insert(m[2]);
            if (swaps < 3) current[m[1].str() + " " + m[2].str()] = m[3];
            if (m[3].str().find("seafloor.dds") != std::string::npos) seafloorLabel = m[1].str() + " " + m[3].str();
        }
        if (std::regex_search(line, m, stage)) {
            pipelinePrograms[m[1]].insert(m[3]);
            if (m[2] == "GL_VERTEX_SHADER_BIT") pipelineVertex[m[1]] = m[3];
        }
        if (std::regex_search(line, m, pipelineBind)) {
            vertexProgram = pipelineVertex[m[1]];
            if (swaps == 2) {
                for (const std::string& program : pipelinePrograms[m[1]]) used.insert({"PROGRAM", program});
            }
        }
        if (std::regex_search(line, m, textureUnit)) textureUnits[m[1]] = m[2];
        if (std::regex_search(line, m, samplerUnit)) samplerUnits[m[1]] = m[2];
        if (swaps == 2 && line.find("glDraw") != std::string::npos && !groups.empty()) {
            Draw d{groups.back(), current["PROGRAM " + vertexProgram], {}, {}};
            for (const auto& [unit, name] : textureUnits) {
                if (name != "0") d.textures.insert(current["TEXTURE " + name]);
            }
            for (const auto& [unit, name] : samplerUnits) {
                if (name != "0") d.samplers.insert(current["SAMPLER " + name]);
            }
            draws.push_back(std::move(d));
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

    // The glow's two targets by their role, and objects two effects share (one sampler state per
    // description, one program per shader text) named for both, whichever effect came last.
    const std::string glow = "Glow: torus colour, then blurred both ways";
    const std::string across = "Glow blurred horizontally";
    const std::string sharedSampler = "samGlow (Corvane.hlsl) / samPointClamp (Blur.hlsl)";
    std::vector<const Draw*> blur, composite;
    for (const Draw& d : draws) {
        if (d.group == "FullScreenBlur/P0") blur.push_back(&d);
        if (d.group == "RenderOutlined/P1") composite.push_back(&d);
    }
    ASSERT_EQ(blur.size(), 2u);
    ASSERT_EQ(composite.size(), 1u);
    const auto reads = [](const std::set<std::string>& labels, const std::string& what) { return labels.contains(what); };
    EXPECT_TRUE(reads(blur[0]->textures, glow) && !reads(blur[0]->textures, across)) << "the first blur reads the glow";
    EXPECT_TRUE(reads(blur[1]->textures, across)) << "the second blur reads the horizontal result";
    EXPECT_TRUE(reads(composite[0]->textures, glow)) << "the composite reads the glow";
    for (const Draw* d : {blur[0], blur[1], composite[0]}) {
        SCOPED_TRACE(d->group);
        std::string seen;
        for (const std::string& l : d->samplers) seen += " [" + l + "]";
        EXPECT_TRUE(reads(d->samplers, sharedSampler)) << seen;
    }
    EXPECT_NE(blur[0]->vertexProgram.find("BlurVS"), std::string::npos) << blur[0]->vertexProgram;
    EXPECT_NE(composite[0]->vertexProgram.find("CompositeVS"), std::string::npos) << composite[0]->vertexProgram;
}

}  // namespace
