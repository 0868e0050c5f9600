// The program on Mesa's two software drivers as a user picks them in the environment: zink over
// lavapipe (asynchronous, strict) draws the frame llvmpipe draws, ends cleanly, and is the
// driver that runs whatever -force switch is given; a type it is not is refused with the driver
// named as it is.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/framework/framework.h"
#include "tests/e2e/process.h"
#include "tests/support/png_file.h"
#include "tests/support/scratch_dir.h"

namespace {

const e2e::EnvChange kOffscreen{"SDL_VIDEODRIVER", "offscreen"};
const std::vector<e2e::EnvChange> kZink{kOffscreen, {"GALLIUM_DRIVER", "zink"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}};
const std::vector<e2e::EnvChange> kLlvmpipe{kOffscreen, {"GALLIUM_DRIVER", "llvmpipe"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}};

struct DriverRun {
    e2e::Result result;
    std::string renderer;  // from the benchmark CSV; empty without one
    testing_support::PngFile shot;
};

// A benchmark run of one timed frame (61 frames of constant frame time in all), which names its
// renderer in the CSV, with the last frame as a screenshot.
DriverRun RunProgram(const std::vector<e2e::EnvChange>& env, std::vector<std::string> switches) {
    testing_support::ScratchDirectory dir;
    const std::filesystem::path csv = dir.Path() / "frames.csv";
    const std::filesystem::path png = dir.Path() / "frame.png";
    std::vector<std::string> args{e2e::ProgramPath().string(), "-benchmark:1", "-benchmarkfile:" + csv.string(),
                                  "-screenshot:" + png.string()};
    args.insert(args.end(), switches.begin(), switches.end());
    DriverRun run;
    run.result = e2e::Run(args, env, testing_support::SourceDirectory(), 300);
    const std::string text = e2e::ReadAll(csv);
    const std::string tag = "# renderer: ";
    if (text.rfind(tag, 0) == 0) run.renderer = text.substr(tag.size(), text.find('\n') - tag.size());
    if (std::filesystem::exists(png)) run.shot = testing_support::ReadPngFile(png);
    return run;
}

TEST(Drivers, ZinkDrawsTheFrameLlvmpipeDraws) {
    const DriverRun lp = RunProgram(kLlvmpipe, {});
    const DriverRun zink = RunProgram(kZink, {});
    ASSERT_EQ(lp.result.exitCode, kExitOk) << lp.result.err;
    ASSERT_EQ(zink.result.exitCode, kExitOk) << "zink over lavapipe (package mesa-vulkan-drivers) is needed\n" << zink.result.err;
    EXPECT_EQ(lp.renderer.rfind("llvmpipe", 0), 0u) << lp.renderer;
    EXPECT_EQ(zink.renderer.rfind("zink", 0), 0u) << zink.renderer;
    ASSERT_EQ(lp.shot.width, 800u);
    ASSERT_EQ(zink.shot.width, lp.shot.width);
    ASSERT_EQ(zink.shot.height, lp.shot.height);
    // Within one level everywhere but at a handful of edge pixels, where the two rasterisers may
    // round a coverage or a texel differently. The first statistics line is left out: it holds
    // each run's own measured frame rate.
    int off = 0;
    int offByMoreThanOne = 0;
    for (std::uint32_t y = 15; y < lp.shot.height; ++y) {
        for (std::uint32_t x = 0; x < lp.shot.width; ++x) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(lp.shot.At(x, y)[c]) - int(zink.shot.At(x, y)[c])));
            off += worst > 0;
            offByMoreThanOne += worst > 1;
        }
    }
    std::printf("zink against llvmpipe: %d pixels differ, %d by more than one level\n", off, offByMoreThanOne);
    EXPECT_LE(offByMoreThanOne, 20);
    // Not a black or empty frame: the clear colour is in the corner.
    const std::uint8_t* corner = zink.shot.At(799, 599);
    EXPECT_EQ(corner[2], 255);
}

TEST(Drivers, ADriverChosenInTheEnvironmentIsKeptAndNamedWhenRefused) {
    const struct {
        const char* force;
        int exitCode;
    } cases[] = {
        {nullptr, kExitOk},
        {"-forcewarp", kExitOk},
        {"-forcehal", kExitNoCompatibleDevice},
        {"-forceref", kExitNoCompatibleDevice},
    };
    for (const auto& c : cases) {
        std::vector<std::string> switches{"-width:64", "-height:64"};
        if (c.force) switches.push_back(c.force);
        const DriverRun run = RunProgram(kZink, switches);
        const std::string label = c.force ? c.force : "(no switch)";
        ASSERT_FALSE(run.result.timedOut) << label;
        EXPECT_EQ(run.result.exitCode, c.exitCode) << label << "\n" << run.result.err;
        if (c.exitCode == kExitOk) {
            EXPECT_EQ(run.renderer.rfind("zink", 0), 0u) << label << ": " << run.renderer;
        } else {
            // The driver that answered, as it is, and where the choice came from; never a claim
            // that a driver failed which was never loaded.
            EXPECT_NE(run.result.err.find("the context was \"zink"), std::string::npos) << label << "\n" << run.result.err;
            EXPECT_NE(run.result.err.find("GALLIUM_DRIVER=zink in the environment"), std::string::npos) << run.result.err;
            EXPECT_EQ(run.result.err.find("Mesa llvmpipe"), std::string::npos) << run.result.err;
        }
    }
}

}  // namespace
